/*
 * Reads a text file whole, cuts it into separately allocated, zero-terminated lines in a linked
 * list, edits them there and writes them back as one block. Both Open methods get the bytes from
 * ReadAll, test the byte-order mark and reach SplitInto, which also splits an edited line again;
 * both Save methods join the lines for SaveBytes. The list holds bare pointers, so removing an
 * entry does not free its buffer, and m_pLastAdded points at a buffer the list owns.
 */
#include "foundation/txtfile.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/convert.h"

namespace {

template <class T>
T* CopyLine(const T* text, size_t n) {
  T* line = new (std::nothrow) T[n + 1];
  if (!line) return nullptr;
  for (size_t i = 0; i < n; ++i) line[i] = text[i];
  line[n] = 0;
  return line;
}

template <class T>
size_t LineLen(const T* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

}  // namespace

template <class T>
TTXTFile<T>::TTXTFile() {
  m_szSeparators[0] = '\r';
  m_szSeparators[1] = '\n';
  m_szSeparators[2] = 0;
}

template <class T>
TTXTFile<T>::~TTXTFile() {
  FreeLines();
}

template <class T>
void TTXTFile<T>::FreeLines() {
  for (T* line : m_lines) delete[] line;
  m_lines.RemoveAll();
  m_pLastAdded = nullptr;
}

template <class T>
void TTXTFile<T>::Close() {
  FreeLines();
  CImageFile::Close();  // last: it may delete the object
}

template <class T>
bool TTXTFile<T>::IsSeparator(T c) const {
  // Zero ends the separator list, so it cannot be stored there and is tested apart.
  if (c == 0) return true;
  for (const T* s = m_szSeparators; *s; ++s)
    if (*s == c) return true;
  return false;
}

// A line is emitted at the first separator of a run and the rest of the run is skipped:
// "a\r\n\r\nb" gives "a" and "b". A separator at the very start still emits an empty line, while
// one at the end adds nothing, since start then equals count.
template <class T>
int TTXTFile<T>::SplitInto(const T* chars, size_t count, TListIter after) {
  int added = 0;
  size_t start = 0, i = 0;
  auto emit = [&](size_t from, size_t to) {
    T* line = CopyLine(chars + from, to - from);
    if (!line) return;
    after = m_lines.InsertAfter(after, line);
    ++added;
  };
  while (i < count) {
    if (IsSeparator(chars[i])) {
      emit(start, i);
      while (i < count && IsSeparator(chars[i])) ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < count) emit(start, count);
  return added;
}

template <class T>
int TTXTFile<T>::SplitLines(const void* data, DWORD bytes) {
  if (data) SplitInto(static_cast<const T*>(data), bytes / sizeof(T), m_lines.GetLast());
  return m_lines.GetCount();
}

template <class T>
const T* TTXTFile<T>::GetLine(int i) {
  TListIter it = m_lines.FindIndex(i);
  return it == m_lines.End() ? nullptr : LineList::GetAt(it);
}

template <class T>
bool TTXTFile<T>::InsertText(int n, int position, const T* text) {
  if (n < 0) return false;
  TListIter it = n < m_lines.GetCount() ? m_lines.FindIndex(n) : m_lines.AddTail(nullptr);
  if (it == m_lines.End()) return false;
  T*& line = LineList::GetAt(it);
  if (!line) {
    line = CopyLine(text, LineLen(text));
    return line != nullptr;
  }
  TString<T, 0, 8> s(line);
  s.Insert(position, text);
  // The new buffer is made before the old one is freed, so a failed allocation leaves the line as
  // it was.
  T* copy = CopyLine(s.c_str(), static_cast<size_t>(s.GetLength()));
  if (!copy) return false;
  delete[] line;
  line = copy;
  return true;
}

template <class T>
bool TTXTFile<T>::ReplaceText(int n, int position, int count, const T* text) {
  if (n < 0 || position < 0 || count < 0 || n >= m_lines.GetCount()) return false;
  TListIter it = m_lines.FindIndex(n);
  T* line = LineList::GetAt(it);
  size_t len = LineLen(line);
  // For "hello", position 1 with count 2 passes (3 < 5), but position 3 with count 2 is refused (5
  // >= 5).
  if (static_cast<size_t>(position) + static_cast<size_t>(count) >= len) return false;
  // The text may hold separators: putting "\n" over the "e" of "hello" leaves two lines, "h" and
  // "llo".
  std::vector<T> joined(line, line + position);
  joined.insert(joined.end(), text, text + LineLen(text));
  joined.insert(joined.end(), line + position + count, line + len);
  if (m_pLastAdded == line) m_pLastAdded = nullptr;
  TListIter prev = m_lines.RemoveAt(it);
  delete[] line;
  SplitInto(joined.data(), joined.size(), prev);
  return true;
}

template <class T>
bool TTXTFile<T>::AddLine(const T* text) {
  T* line = CopyLine(text, LineLen(text));
  if (!line) return false;
  if (m_lines.AddTail(line) == m_lines.End()) {
    delete[] line;
    return false;
  }
  m_pLastAdded = line;
  return true;
}

template <class T>
void TTXTFile<T>::DetachLines() {
  m_lines.RemoveAll();
  m_pLastAdded = nullptr;
}

template <class T>
bool TTXTFile<T>::NextNonEmptyLine(TListIter& pos) {
  while (pos != m_lines.End() && !LineList::GetAt(pos)[0]) pos = pos->pNext;
  return pos != m_lines.End();
}

template <class T>
bool TTXTFile<T>::AddSeparators(const T* chars) {
  size_t have = LineLen(m_szSeparators), add = LineLen(chars);
  // One of the 128 places is kept for the ending zero, so 125 characters fit beside the default CR
  // and LF.
  if (have + add > 127) return false;
  for (size_t i = 0; i < add; ++i) m_szSeparators[have + i] = chars[i];
  m_szSeparators[have + add] = 0;
  return true;
}

// On success the file stays open and the caller must delete[] data; on failure data is null.
template <class T>
bool TTXTFile<T>::ReadAll(const WCHAR* path, FILEHANDLE handle, size_t pad, BYTE*& data, size_t& size) {
  data = nullptr;
  if (!CImageFile::Open(path, handle)) return false;
  int64_t n = GetSize();
  // Keeps size plus pad within 31 bits, so the later casts to DWORD lose nothing.
  if (n < 0 || n > 0x7FFFFFFF - static_cast<int64_t>(pad)) {
    CImageFile::Close();
    return false;
  }
  size = static_cast<size_t>(n);
  data = new (std::nothrow) BYTE[size + pad]();
  if (!data || (size && !ReadAt(0, data, static_cast<DWORD>(size)))) {
    delete[] data;
    data = nullptr;
    CImageFile::Close();
    return false;
  }
  return true;
}

template <class T>
bool TTXTFile<T>::SaveBytes(const WCHAR* path, const void* data, size_t bytes) {
  if (!path || StrLenW(path) >= kMaxPathChars || bytes > 0xFFFFFFFFu) return false;
  bool own = !m_strName.IsEmpty() && StrCmpW(path, m_strName.c_str()) == 0;
  if (own) {
    // Closed so the replacing write is not fighting our own handle; the lines stay.
    m_strName.Empty();
    ReleaseResources();
  }
  bool written = WriteWholeFile(path, data, static_cast<DWORD>(bytes));
  // Open stands first in the test so that the file is reopened even after a failed write. The base
  // version is named because the derived Open would split the file into lines again.
  if (own) return CImageFile::Open(path) && written;
  StrCopyW(m_szPath, path);
  return written;
}

// The template bodies are in this source file, so other sources can link only against these two
// instances.
template class TTXTFile<char>;
template class TTXTFile<WCHAR>;

// ---- CTXTFile

bool CTXTFile::Open(const WCHAR* path, FILEHANDLE handle) {
  BYTE* data;
  size_t size;
  if (!ReadAll(path, handle, 1, data, size)) return false;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    delete[] data;
    CImageFile::Close();
    return false;
  }
  m_pLastAdded = nullptr;
  SplitLines(data, static_cast<DWORD>(size));
  delete[] data;
  return true;
}

bool CTXTFile::LoadFromBuffer(const void* data, DWORD bytes) {
  SplitLines(data, bytes);
  return true;
}

// Blank lines lost in splitting are not restored: "a\n\nb" is saved as "a\r\nb\r\n".
bool CTXTFile::Save(const WCHAR* path) {
  std::string out;
  for (const char* line : m_lines) {
    out += line;
    out += "\r\n";
  }
  return SaveBytes(path, out.data(), out.size());
}

// ---- CUTXTFile

namespace {
// Joins the bytes low one first, whatever the host's byte order: 41 00 gives 0x0041. An odd last
// byte is dropped.
std::vector<WCHAR> DecodeUtf16Le(const BYTE* data, size_t bytes) {
  std::vector<WCHAR> chars(bytes / 2);
  for (size_t i = 0; i < chars.size(); ++i)
    chars[i] = static_cast<WCHAR>(data[2 * i] | (data[2 * i + 1] << 8));
  return chars;
}
void PutUtf16Le(std::string& out, const WCHAR* s) {
  for (; s && *s; ++s) {
    out += static_cast<char>(*s & 0xFF);
    out += static_cast<char>(*s >> 8);
  }
}
}  // namespace

bool CUTXTFile::Open(const WCHAR* path, FILEHANDLE handle) {
  BYTE* data;
  size_t size;
  if (!ReadAll(path, handle, 2, data, size)) return false;
  if (size < 2 || data[0] != 0xFF || data[1] != 0xFE) {
    delete[] data;
    CImageFile::Close();
    return false;
  }
  m_pLastAdded = nullptr;
  std::vector<WCHAR> chars = DecodeUtf16Le(data + 2, size - 2);
  delete[] data;
  SplitInto(chars.data(), chars.size(), m_lines.GetLast());
  return true;
}

bool CUTXTFile::LoadFromBuffer(const void* data, DWORD bytes) {
  if (!data) return true;
  const WCHAR* chars = static_cast<const WCHAR*>(data);
  if (bytes >= 2 && chars[0] == 0xFEFF) {
    ++chars;
    bytes -= 2;
  }
  SplitLines(chars, bytes);
  return true;
}

bool CUTXTFile::Save(const WCHAR* path) {
  // With no lines the file is just the mark, which Open accepts.
  std::string out("\xFF\xFE", 2);
  for (const WCHAR* line : m_lines) {
    PutUtf16Le(out, line);
    PutUtf16Le(out, u"\r\n");
  }
  return SaveBytes(path, out.data(), out.size());
}

// ---- Checks

bool IsUtf8File(const WCHAR* path) {
  std::vector<char> head(10240);
  DWORD n = ReadWholeFile(path, head.data(), static_cast<DWORD>(head.size()));
  // A full buffer means the text may have been cut inside a sequence, which the last argument
  // tells the check.
  return n > 0 && IsUtf8Text(head.data(), static_cast<int>(n), n == head.size());
}

bool HasUtf16Bom(const WCHAR* path) {
  BYTE bom[2];
  return ReadWholeFile(path, bom, 2) == 2 && bom[0] == 0xFF && bom[1] == 0xFE;
}
