// TString, the string class of every deliverable, and the null-safe text
// functions it is built on. A null text always counts as the empty text.
#pragma once

#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/win/wintypes.h"

// ---- Null-safe text functions (wide W, 8-bit A). Output is not bounded
// unless a count is named: the caller provides room.

int StrLenW(const WCHAR* s);
int StrLenA(const char* s);
int StrCopyW(WCHAR* dst, const WCHAR* src);           // characters copied; 0 for a null dst
int StrCopyA(char* dst, const char* src);
int StrCopyNW(WCHAR* dst, const WCHAR* src, int n);   // at most n - 1, terminated
int StrCopyNA(char* dst, const char* src, int n);
WCHAR* StrNCopyW(WCHAR* dst, const WCHAR* src, int n);  // exactly n, zero-filled, maybe unterminated
char* StrNCopyA(char* dst, const char* src, int n);
WCHAR* StrCatW(WCHAR* dst, const WCHAR* src);
char* StrCatA(char* dst, const char* src);
WCHAR* StrCatAtoW(WCHAR* dst, const char* src);       // each byte widened on its own
int StrCopyAtoW(WCHAR* dst, const char* src);         // byte by byte, bytes above 0x7F sign-extended
WCHAR* StrChrW(const WCHAR* s, char c);               // ASCII characters only
WCHAR* FindWideChar(const WCHAR* s, WCHAR c);         // zero finds the terminator
char* StrChrA(const char* s, char c);
WCHAR* StrRChrW(const WCHAR* s, WCHAR c);
int StrCmpW(const WCHAR* a, const WCHAR* b);          // difference of the first differing units
int StrCmpNoCaseW(const WCHAR* a, const WCHAR* b);    // A-Z folded to a-z, nothing else
int StrCmpA(const char* a, const char* b);
int StrCmpNoCaseA(const char* a, const char* b);

// Printf-style formatting with the Windows conventions (%s own width, %S and
// %hs 8-bit, %ls/%ws wide, %c own character, %I64d, widths, precisions, flags).
// 8-bit text is UTF-8. Returns the length, or -1 when the format is bad or the
// result does not fit in cap - 1 characters (nothing is cut).
int FormatTextV(WCHAR* out, int cap, const WCHAR* fmt, va_list args);
int FormatTextV(char* out, int cap, const char* fmt, va_list args);

// Largest text Format produces; longer results are refused.
constexpr int kFormatMaxChars = 16383;

namespace tstr {
inline int Len(const WCHAR* s) { return StrLenW(s); }
inline int Len(const char* s) { return StrLenA(s); }
inline int Cmp(const WCHAR* a, const WCHAR* b) { return StrCmpW(a, b); }
inline int Cmp(const char* a, const char* b) { return StrCmpA(a, b); }
inline int CmpNoCase(const WCHAR* a, const WCHAR* b) { return StrCmpNoCaseW(a, b); }
inline int CmpNoCase(const char* a, const char* b) { return StrCmpNoCaseA(a, b); }
}  // namespace tstr

// ---- TString<T, bNoCase, nGrow>: buffer, length and capacity in characters.
// Capacity 0 with a buffer marks text the string refers to and does not own;
// the first operation that needs room copies it into a buffer of its own.
template <class T, int bNoCase, int nGrow>
class TString {
 public:
  typedef T CharType;

  TString() = default;
  TString(const T* text) {
    if (text) AllocBuffer(tstr::Len(text) + 1, text);
  }
  TString(const TString& other) { Copy(other); }
  TString(TString&& other) noexcept
      : m_pBuffer(other.m_pBuffer), m_nLength(other.m_nLength), m_nCapacity(other.m_nCapacity) {
    other.m_pBuffer = nullptr;
    other.m_nLength = other.m_nCapacity = 0;
  }
  virtual ~TString() {
    if (m_nCapacity) delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_nLength = m_nCapacity = 0;
  }

  // Room for n characters (terminator included); copies at most n - 1 of the
  // text when one is given. Null when memory runs out (the string is unchanged).
  virtual T* AllocBuffer(int n, const T* text = nullptr) {
    T* chosen = m_pBuffer;
    int capacity = m_nCapacity;
    if (n > m_nCapacity || !m_pBuffer) {
      if (n < 1) n = 1;
      capacity = n - (n % nGrow) + nGrow;
      chosen = new (std::nothrow) T[capacity];
      if (!chosen) return nullptr;
      chosen[0] = 0;
    }
    if (text && text != chosen) {
      int i = 0;
      for (; i < n - 1 && text[i]; ++i) chosen[i] = text[i];
      chosen[i] = 0;
      m_nLength = i;
    }
    if (m_pBuffer && m_pBuffer != chosen && m_nCapacity) delete[] m_pBuffer;
    m_pBuffer = chosen;
    m_nCapacity = capacity;
    return chosen;
  }

  // Releases an owned buffer; the string is empty without buffer afterwards.
  virtual int Empty() {
    if (m_nCapacity) delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_nLength = m_nCapacity = 0;
    return 0;
  }

  void Copy(const TString& other) {
    if (&other == this) return;
    if (!other.m_pBuffer || !other.m_pBuffer[0]) {
      Empty();
      return;
    }
    AllocBuffer(tstr::Len(other.m_pBuffer) + 1, other.m_pBuffer);
  }

  // Makes the string refer to a text it does not own (capacity 0).
  void Refer(const T* text) {
    Empty();
    m_pBuffer = const_cast<T*>(text);
    m_nLength = tstr::Len(text);
  }

  TString& operator=(const T* text) {
    if (text && text == m_pBuffer) return *this;
    if (!text) {
      Empty();
      return *this;
    }
    if (IsInside(text)) {  // a tail of our own text: keep it alive while copying
      TString tmp(text);
      Swap(tmp);
      return *this;
    }
    AllocBuffer(tstr::Len(text) + 1, text);
    return *this;
  }
  TString& operator=(const TString& other) {
    if (&other == this) return *this;
    if (!other.m_pBuffer || !other.m_pBuffer[0]) {
      Empty();
      return *this;
    }
    AllocBuffer(other.m_nLength + 1, other.m_pBuffer);
    return *this;
  }
  TString& operator=(TString&& other) noexcept {
    if (&other == this) return *this;
    Empty();
    if (other.m_pBuffer && other.m_pBuffer[0]) Swap(other);
    return *this;
  }

  TString& Append(const T* text) {
    int n = tstr::Len(text);
    if (n == 0) {
      if (!m_nCapacity) AllocBuffer(m_nLength + 1, m_pBuffer);
      return *this;
    }
    AppendN(text, n);
    return *this;
  }
  TString& operator+=(const TString& other) { return Append(other.m_pBuffer); }
  TString& operator+=(const T* text) { return Append(text); }
  TString operator+(const TString& other) const {
    TString r(*this);
    r += other;
    return r;
  }
  TString operator+(const T* text) const {
    TString r(*this);
    r.Append(text);
    return r;
  }

  // Exact code-unit equality; no buffer equals null and the empty text.
  bool operator==(const T* text) const { return tstr::Cmp(m_pBuffer, text) == 0; }
  bool operator!=(const T* text) const { return !(*this == text); }
  // Folds A-Z in the no-case instantiations.
  bool operator==(const TString& other) const { return Compare(other.m_pBuffer) == 0; }
  bool operator!=(const TString& other) const { return !(*this == other); }
  bool operator<(const TString& other) const { return Compare(other.m_pBuffer) < 0; }
  // Order of this instantiation: exact, or with A-Z folded.
  int Compare(const T* text) const {
    return bNoCase ? tstr::CmpNoCase(m_pBuffer, text) : tstr::Cmp(m_pBuffer, text);
  }

  // Replaces the content; a result of 0 characters or an error (-1) leaves it.
  int Format(const T* format, ...) {
    va_list args;
    va_start(args, format);
    int r = FormatV(format, args);
    va_end(args);
    return r;
  }
  int FormatV(const T* format, va_list args) {
    T scratch[kFormatMaxChars + 1];
    int r = FormatTextV(scratch, kFormatMaxChars + 1, format, args);
    if (r <= 0) return r < 0 ? -1 : 0;
    if (!AllocBuffer(r + 1)) return -1;
    std::memcpy(m_pBuffer, scratch, sizeof(T) * (r + 1));
    m_nLength = r;
    return r;
  }

  // Replaces every occurrence, searching again from the start after each, so
  // text made by a replacement is searched too. An empty from does nothing; a
  // to that holds from is replaced in one pass so the loop ends. Returns the
  // number of replacements.
  int Replace(const T* from, const T* to) {
    if (tstr::Cmp(from, to) == 0) return 0;
    int k = tstr::Len(from);
    if (k == 0 || !m_pBuffer) return 0;
    int toLen = tstr::Len(to);
    bool onePass = Find(to, toLen, from, k, 0) >= 0;
    int count = 0;
    int start = 0;
    while (m_nLength >= k) {
      int at = Find(m_pBuffer, m_nLength, from, k, onePass ? start : 0);
      if (at < 0) break;
      int newLen = m_nLength - k + toLen;
      T* nb = new (std::nothrow) T[newLen + 1];
      if (!nb) break;
      std::memcpy(nb, m_pBuffer, sizeof(T) * at);
      if (toLen) std::memcpy(nb + at, to, sizeof(T) * toLen);
      std::memcpy(nb + at + toLen, m_pBuffer + at + k, sizeof(T) * (m_nLength - at - k));
      nb[newLen] = 0;
      if (m_nCapacity) delete[] m_pBuffer;
      m_pBuffer = nb;
      m_nLength = newLen;
      m_nCapacity = newLen + 1;
      start = at + toLen;
      ++count;
    }
    return count;
  }

  // Inserts before index (clamped to 0..length); returns the new length.
  int Insert(int index, const T* text) {
    int n = tstr::Len(text);
    if (index < 0) index = 0;
    if (index > m_nLength) index = m_nLength;
    if (n == 0) return m_nLength;
    TString keep;
    if (IsInside(text)) {
      keep = text;
      text = keep.m_pBuffer;
    }
    if (!m_pBuffer && !AllocBuffer(index + 1)) return m_nLength;
    if (m_nLength + n >= m_nCapacity && !AllocBuffer(m_nLength + n + 1, m_pBuffer)) return m_nLength;
    for (int i = m_nLength; i >= index; --i) m_pBuffer[i + n] = m_pBuffer[i];
    for (int i = 0; i < n; ++i) m_pBuffer[index + i] = text[i];
    m_nLength += n;
    m_pBuffer[m_nLength] = 0;
    return m_nLength;
  }

  // Removes every trailing occurrence of c; true when one was removed.
  bool TrimRight(T c) {
    if (!m_pBuffer || c == 0) return false;
    if (!m_nCapacity) AllocBuffer(m_nLength + 1, m_pBuffer);
    bool removed = false;
    m_nLength = tstr::Len(m_pBuffer);
    while (m_nLength > 0 && m_pBuffer[m_nLength - 1] == c) {
      m_pBuffer[--m_nLength] = 0;
      m_nLength = tstr::Len(m_pBuffer);
      removed = true;
    }
    return removed;
  }

  void Swap(TString& other) noexcept {
    T* b = m_pBuffer;
    int l = m_nLength, c = m_nCapacity;
    m_pBuffer = other.m_pBuffer;
    m_nLength = other.m_nLength;
    m_nCapacity = other.m_nCapacity;
    other.m_pBuffer = b;
    other.m_nLength = l;
    other.m_nCapacity = c;
  }

  // Null when the string has no buffer; c_str() is never null.
  T* GetBuffer() const { return m_pBuffer; }
  const T* c_str() const {
    static const T empty[1] = {0};
    return m_pBuffer ? m_pBuffer : empty;
  }
  operator const T*() const { return m_pBuffer; }
  int GetLength() const { return m_nLength; }
  int GetCapacity() const { return m_nCapacity; }
  bool IsEmpty() const { return !m_pBuffer || !m_pBuffer[0]; }
  bool IsOwned() const { return m_nCapacity != 0; }
  // For callers that write into the buffer themselves (after AllocBuffer).
  void SetLength(int n) {
    if (m_pBuffer && n >= 0 && n < m_nCapacity) {
      m_nLength = n;
      m_pBuffer[n] = 0;
    }
  }

  T* m_pBuffer = nullptr;
  int m_nLength = 0;
  int m_nCapacity = 0;

 private:
  bool IsInside(const T* p) const {
    return m_pBuffer && p >= m_pBuffer && p <= m_pBuffer + m_nLength;
  }
  void AppendN(const T* text, int n) {
    TString keep;
    if (IsInside(text)) {  // growing would free the text we append
      keep = text;
      text = keep.m_pBuffer;
    }
    if (!AllocBuffer(m_nLength + n + 1, m_pBuffer)) return;
    std::memcpy(m_pBuffer + m_nLength, text, sizeof(T) * n);
    m_nLength += n;
    m_pBuffer[m_nLength] = 0;
  }
  static int Find(const T* hay, int hayLen, const T* needle, int k, int from) {
    for (int i = from; i + k <= hayLen; ++i) {
      if (std::memcmp(hay + i, needle, sizeof(T) * k) == 0) return i;
    }
    return -1;
  }
};

// A text followed by a string.
template <class T, int bNoCase, int nGrow>
TString<T, bNoCase, nGrow> operator+(const T* text, const TString<T, bNoCase, nGrow>& s) {
  TString<T, bNoCase, nGrow> r(text);
  r += s;
  return r;
}

typedef TString<WCHAR, 0, 8> TStringW;
typedef TString<WCHAR, 1, 8> TStringNoCaseW;
typedef TString<char, 0, 8> TStringA;
