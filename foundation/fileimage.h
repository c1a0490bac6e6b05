// Whole-file access: CPageImage, an abstract source of 4096-byte pages, and
// CImageFile, a page image over a named file, a borrowed handle or a block of
// memory, seen through a movable window.
#pragma once

#include <cstdint>

#include "foundation/pathfunc.h"
#include "foundation/tstring.h"

constexpr int kPageBytes = 4096;

class CPageImage {
 public:
  CPageImage() = default;
  virtual ~CPageImage() = default;
  virtual bool ReadPage(int64_t position, void* page) = 0;
  virtual bool WritePage(int64_t position, const void* page) { return false; }
  virtual int GetTypeCode() { return 2; }

  int64_t m_nImageSize = 0;
  int64_t m_nWindowStart = 0;
  int64_t m_nWindowEnd = 0;
  TStringW m_strName;  // empty for a borrowed handle or memory
};

class CImageFile;
// Reads or writes count bytes at a window position; returns the bytes moved.
typedef DWORD (*ImageIoCallback)(int64_t position, void* buffer, DWORD count, CImageFile* context);

class CImageFile : public CPageImage {
 public:
  enum : DWORD {
    kDeleteOnClose = 0x10000,
    kBorrowedHandle = 0x20000,
    kWritable = 0x40000,
    kOwnedMemory = 0x1000000,
    kCallerMemory = 0x2000000,
  };

  CImageFile();
  ~CImageFile() override;

  bool ReadPage(int64_t position, void* page) override;
  bool WritePage(int64_t position, const void* page) override;
  int GetTypeCode() override { return m_nTypeCode; }
  // Caller's block (flag clear), or an owned zeroed block of the size; with
  // the flag set the owned block is made and false returned.
  virtual bool AttachMemory(int64_t size, void* block, bool flag);
  virtual bool Create(const WCHAR* path, int64_t size);
  // With a path: opens it for reading. Without: adopts the caller's handle
  // (never closed here), or keeps an attached memory block.
  virtual bool Open(const WCHAR* path, FILEHANDLE handle = INVALID_FILE_HANDLE);
  // May delete the object when kDeleteOnClose is set.
  virtual void Close();
  virtual DWORD ReadRange(int64_t position, void* buffer, DWORD count);
  virtual DWORD WriteRange(int64_t position, const void* buffer, DWORD count);
  virtual int64_t ShiftWindow(int64_t newStart);
  virtual void SetReadCallback(ImageIoCallback callback, CImageFile* context);
  virtual void SetWriteCallback(ImageIoCallback callback, CImageFile* context);
  virtual bool IsOutsideWindow(int64_t position);
  virtual DWORD CallRead(int64_t position, void* buffer, DWORD count);
  virtual DWORD CallWrite(int64_t position, const void* buffer, DWORD count);

  bool ReadAt(int64_t position, void* buffer, DWORD count);
  bool WriteAt(int64_t position, const void* buffer, DWORD count);
  bool ReadNext(void* buffer, DWORD count);
  bool WriteNext(const void* buffer, DWORD count);
  void Reset();
  int64_t GetSize();
  bool SetSize(int64_t length);
  bool IsOpen() const { return m_hFile != INVALID_FILE_HANDLE || m_pMemory; }
  bool DeleteNamedFile();
  void SetUserValue(uint64_t v) { m_nUserValue = v; }
  uint64_t GetUserValue() const { return m_nUserValue; }
  DWORD GetFlags() const { return m_dwFlags; }
  void SetFlags(DWORD flags) { m_dwFlags = flags; }
  const WCHAR* GetPath() const { return m_szPath; }
  const BYTE* GetMemory() const { return m_pMemory; }

 protected:
  // Closes the handle and memory, keeps the object and its flags.
  void ReleaseResources();
  bool ReopenForWriting();

  ImageIoCallback m_pfnRead;
  ImageIoCallback m_pfnWrite;
  CImageFile* m_pReadContext;
  CImageFile* m_pWriteContext;
  FILEHANDLE m_hFile = INVALID_FILE_HANDLE;
  WCHAR m_szPath[kMaxPathChars] = {0};
  int64_t m_nShiftTotal = 0;
  int32_t m_nPageValue = 1;
  DWORD m_dwFlags = 0;
  int32_t m_nTypeCode = 22;
  int64_t m_nSize = 0;
  int64_t m_nBaseOffset = 0;
  int64_t m_nPosition = 0;
  BYTE* m_pMemory = nullptr;
  uint64_t m_nUserValue = 0;
};
