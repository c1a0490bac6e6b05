// Line text files: CTXTFile (8-bit, UTF-8 here) and CUTXTFile (UTF-16LE with
// a byte-order mark). A file is read whole and split into lines at a set of
// separators (CR and LF by default; the zero character always counts, and a
// run of separators ends one line); saved with CR LF after each line.
#pragma once

#include "foundation/fileimage.h"
#include "foundation/tlist.h"

template <class T>
class TTXTFile : public CImageFile {
 public:
  typedef TList<T*> LineList;  // each line a buffer of its own, owned by the file

  TTXTFile();
  ~TTXTFile() override;

  // Adds the lines of the data to those already held; true.
  virtual bool LoadFromBuffer(const void* data, DWORD bytes) = 0;
  // Splits bytes / sizeof(T) characters; returns the number of lines held.
  virtual int SplitLines(const void* data, DWORD bytes);
  // Writes every line and CR LF through a replacing write; a file saved over
  // its own name is reopened. False when the file was not completely written.
  virtual bool Save(const WCHAR* path) = 0;
  // Inserts into line n at the clamped position; past the end adds a line.
  virtual bool InsertText(int n, int position, const T* text);
  // Replaces count characters of line n at position (at least one character
  // must follow them); the result is split again in the line's place.
  virtual bool ReplaceText(int n, int position, int count, const T* text);
  virtual bool AddLine(const T* text);
  // Empties the list without releasing the line buffers.
  virtual void DetachLines();
  // From pos, skips empty lines; false at the end.
  virtual bool NextNonEmptyLine(TListIter& pos);
  // Adds separator characters (127 at most in all); false when they do not fit.
  virtual bool AddSeparators(const T* chars);
  void Close() override;

  int GetLineCount() const { return m_lines.GetCount(); }
  // Line i, or null past the end.
  const T* GetLine(int i);
  const T* GetLastAddedLine() const { return m_pLastAdded; }
  LineList& Lines() { return m_lines; }

 protected:
  bool IsSeparator(T c) const;
  // Splits chars characters into new line buffers linked after `after`.
  int SplitInto(const T* chars, size_t count, TListIter after);
  void FreeLines();
  // Opens and reads size + pad bytes, zero-filled behind the data.
  bool ReadAll(const WCHAR* path, FILEHANDLE handle, size_t pad, BYTE*& data, size_t& size);
  bool SaveBytes(const WCHAR* path, const void* data, size_t bytes);

  T m_szSeparators[128];
  LineList m_lines;
  T* m_pLastAdded = nullptr;
};

class CTXTFile : public TTXTFile<char> {
 public:
  // Refuses (and closes) a file that starts with the UTF-16LE byte-order mark.
  bool Open(const WCHAR* path, FILEHANDLE handle = INVALID_FILE_HANDLE) override;
  bool LoadFromBuffer(const void* data, DWORD bytes) override;
  bool Save(const WCHAR* path) override;
};

class CUTXTFile : public TTXTFile<WCHAR> {
 public:
  // Refuses (and closes) a file without the UTF-16LE byte-order mark.
  bool Open(const WCHAR* path, FILEHANDLE handle = INVALID_FILE_HANDLE) override;
  // Skips a leading byte-order-mark character.
  bool LoadFromBuffer(const void* data, DWORD bytes) override;
  bool Save(const WCHAR* path) override;
};

// The first min(size, 10240) bytes are UTF-8 (a sequence cut by that limit
// counts as valid); false for an empty or unreadable file.
bool IsUtf8File(const WCHAR* path);
// The first two bytes are FF FE.
bool HasUtf16Bom(const WCHAR* path);
