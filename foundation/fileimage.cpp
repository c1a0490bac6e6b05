/*
 * Gives page and byte-range access to one store, which is either a memory block or a file handle.
 * Page reads go through a replaceable callback whose default leads back to ReadRange and from
 * there to ReadAt, while page writes go straight to WriteAt. ReadAt and WriteAt look for memory
 * first, then for the handle, and leave the shared m_nPosition where ReadNext and WriteNext go on.
 * Reset makes the window span the whole store, so the size must be known before it runs.
 */
#include "foundation/fileimage.h"

#include <cstring>
#include <new>

namespace {
DWORD DefaultRead(int64_t position, void* buffer, DWORD count, CImageFile* context) {
  return context ? context->ReadRange(position, buffer, count) : 0;
}
DWORD DefaultWrite(int64_t position, void* buffer, DWORD count, CImageFile* context) {
  return context ? context->WriteRange(position, buffer, count) : 0;
}
}  // namespace

CImageFile::CImageFile()
    : m_pfnRead(DefaultRead), m_pfnWrite(DefaultWrite), m_pReadContext(this), m_pWriteContext(this) {}

CImageFile::~CImageFile() { ReleaseResources(); }

// The page is cleared first, so what the callback does not deliver reads as zero, and the result
// is true even then. With a 5000-byte image and the window at 0, the page at 4096 gets 904 bytes
// and 3192 zeros.
bool CImageFile::ReadPage(int64_t position, void* page) {
  std::memset(page, 0, kPageBytes);
  CallRead(position - m_nWindowStart, page, kPageBytes);
  return true;
}

bool CImageFile::WritePage(int64_t position, const void* page) {
  return WriteAt(position - m_nWindowStart, page, kPageBytes);
}

bool CImageFile::AttachMemory(int64_t size, void* block, bool flag) {
  if (size < 0) return false;
  ReleaseResources();
  if (block && !flag) {
    m_pMemory = static_cast<BYTE*>(block);
    m_dwFlags |= kCallerMemory;
  } else {
    // Size 0 still gets one byte, because a non-null m_pMemory is what marks a memory store. The
    // empty parentheses zero the block.
    m_pMemory = new (std::nothrow) BYTE[size ? size : 1]();
    if (!m_pMemory) return false;
    m_dwFlags |= kOwnedMemory;
    if (flag) return false;
  }
  m_nSize = size;
  m_nPosition = 0;
  Reset();
  return true;
}

bool CImageFile::Create(const WCHAR* path, int64_t size) {
  FILEHANDLE h;
  // The new file is made before the old store is released, so a failure here leaves the object as
  // it was.
  if (!FileCreate(path, &h, 0)) return false;
  ReleaseResources();
  m_hFile = h;
  m_strName = path;
  // Must be set before SetSize, which goes through ReopenForWriting and would otherwise open the
  // file a second time by name.
  m_dwFlags = kWritable;
  if (!SetSize(size)) {
    ReleaseResources();
    m_strName.Empty();
    return false;
  }
  GetSize();
  Reset();
  // Reset empties m_szPath, so the path is copied after it.
  StrCopyW(m_szPath, path);
  return true;
}

bool CImageFile::Open(const WCHAR* path, FILEHANDLE handle) {
  if (path && *path) {
    FILEHANDLE h;
    if (!FileOpen(path, &h, FILE_OPEN_READ)) return false;
    ReleaseResources();
    m_dwFlags = 0;
    m_hFile = h;
    m_strName = path;
  } else {
    // Added to the flags, not assigned, so an attached block keeps its ownership bit and is still
    // freed later.
    m_dwFlags |= kWritable;
    if (m_pMemory) return true;
    if (handle == INVALID_FILE_HANDLE) return false;
    m_hFile = handle;
    m_dwFlags |= kBorrowedHandle;
    m_strName.Empty();
  }
  m_nPosition = 0;
  m_nSize = FileGetSize(m_hFile);
  if (m_nSize < 0) m_nSize = 0;
  Reset();
  StrCopyW(m_szPath, path);
  return true;
}

void CImageFile::ReleaseResources() {
  // A caller's block does not carry kOwnedMemory and is merely forgotten. The ownership bits are
  // read here before the mask below clears them.
  if (m_dwFlags & kOwnedMemory) delete[] m_pMemory;
  m_pMemory = nullptr;
  if (m_hFile != INVALID_FILE_HANDLE && !(m_dwFlags & kBorrowedHandle)) FileClose(m_hFile);
  m_hFile = INVALID_FILE_HANDLE;
  m_dwFlags &= ~(kOwnedMemory | kCallerMemory | kBorrowedHandle | kWritable);
}

void CImageFile::Close() {
  m_strName.Empty();
  ReleaseResources();
  m_nWindowStart = m_nWindowEnd = m_nImageSize = 0;
  m_nPosition = 0;
  // ReleaseResources leaves this bit alone, so it can still be tested. The object must come from
  // new, and nothing may touch a member after the delete.
  if (m_dwFlags & kDeleteOnClose) {
    delete this;
    return;
  }
  m_dwFlags = 0;
}

// In memory a read across the end is shortened and succeeds; from a file it returns false, though
// the bytes that were there are in the buffer.
bool CImageFile::ReadAt(int64_t position, void* buffer, DWORD count) {
  if (position < 0 || !buffer) return false;
  if (m_pMemory) {
    if (position >= m_nSize) return false;
    if (count > m_nSize - position) count = static_cast<DWORD>(m_nSize - position);
    std::memcpy(buffer, m_pMemory + m_nBaseOffset + position, count);
    m_nPosition = position + count;
    return true;
  }
  if (m_hFile == INVALID_FILE_HANDLE) return false;
  if (m_nSize == 0) GetSize();
  if (position > m_nSize) return false;
  DWORD n = FileReadAt(m_hFile, buffer, count, position + m_nBaseOffset);
  m_nPosition = m_nBaseOffset + position + n;
  return n == count;
}

bool CImageFile::ReopenForWriting() {
  if (m_dwFlags & kWritable) return true;
  if (m_strName.IsEmpty()) return false;
  FILEHANDLE h;
  // The second handle is opened before the first is closed, so a refused open leaves reading
  // intact.
  if (!FileOpen(m_strName.c_str(), &h, FILE_OPEN_READWRITE)) return false;
  if (m_hFile != INVALID_FILE_HANDLE) FileClose(m_hFile);
  m_hFile = h;
  m_dwFlags |= kWritable;
  return true;
}

bool CImageFile::WriteAt(int64_t position, const void* buffer, DWORD count) {
  if (position < 0 || !buffer) return false;
  if (m_pMemory) {
    if (position >= m_nSize) return false;
    if (count > m_nSize - position) count = static_cast<DWORD>(m_nSize - position);
    std::memcpy(m_pMemory + m_nBaseOffset + position, buffer, count);
    m_nPosition = position + count;
    return true;
  }
  if (m_hFile == INVALID_FILE_HANDLE || !ReopenForWriting()) return false;
  DWORD n = FileWriteAt(m_hFile, buffer, count, position + m_nBaseOffset);
  m_nPosition = m_nBaseOffset + position + n;
  // Growth is recorded in m_nSize alone. The window keeps its end, so ReadRange does not reach the
  // new bytes until the window is set again.
  if (m_nPosition > m_nSize) m_nSize = m_nPosition;
  return n == count;
}

bool CImageFile::ReadNext(void* buffer, DWORD count) { return ReadAt(m_nPosition, buffer, count); }
bool CImageFile::WriteNext(const void* buffer, DWORD count) { return WriteAt(m_nPosition, buffer, count); }

DWORD CImageFile::ReadRange(int64_t position, void* buffer, DWORD count) {
  if (IsOutsideWindow(position)) return 0;
  if (count > m_nWindowEnd - position) count = static_cast<DWORD>(m_nWindowEnd - position);
  return ReadAt(position - m_nWindowStart, buffer, count) ? count : 0;
}

DWORD CImageFile::WriteRange(int64_t position, const void* buffer, DWORD count) {
  if (IsOutsideWindow(position)) return 0;
  if (count > m_nWindowEnd - position) count = static_cast<DWORD>(m_nWindowEnd - position);
  return WriteAt(position - m_nWindowStart, buffer, count) ? count : 0;
}

// Both ends move by the same distance, so the length stays. A window of 0 to 100 moved to 50
// becomes 50 to 150, and position 60 then means byte 10 of the store.
int64_t CImageFile::ShiftWindow(int64_t newStart) {
  int64_t distance = newStart - m_nWindowStart;
  m_nWindowStart = newStart;
  m_nWindowEnd += distance;
  m_nShiftTotal += distance;
  return distance;
}

void CImageFile::SetReadCallback(ImageIoCallback callback, CImageFile* context) {
  m_pfnRead = callback;
  m_pReadContext = context;
}

void CImageFile::SetWriteCallback(ImageIoCallback callback, CImageFile* context) {
  m_pfnWrite = callback;
  m_pWriteContext = context;
}

bool CImageFile::IsOutsideWindow(int64_t position) {
  return position < m_nWindowStart || position >= m_nWindowEnd;
}

DWORD CImageFile::CallRead(int64_t position, void* buffer, DWORD count) {
  return m_pfnRead ? m_pfnRead(position, buffer, count, m_pReadContext) : 0;
}

DWORD CImageFile::CallWrite(int64_t position, const void* buffer, DWORD count) {
  return m_pfnWrite ? m_pfnWrite(position, const_cast<void*>(buffer), count, m_pWriteContext) : 0;
}

void CImageFile::Reset() {
  m_nPosition = 0;
  m_nShiftTotal = 0;
  m_nBaseOffset = 0;
  m_nWindowStart = 0;
  m_nImageSize = m_nWindowEnd = m_nSize;
  m_nTypeCode = 22;
  m_nPageValue = 1;
  m_szPath[0] = 0;
}

int64_t CImageFile::GetSize() {
  if (m_pMemory) return m_nSize;
  int64_t n = FileGetSize(m_hFile);
  // A failed query keeps the last known size.
  if (n >= 0) m_nSize = n;
  return m_nSize;
}

bool CImageFile::SetSize(int64_t length) {
  if (m_pMemory || m_hFile == INVALID_FILE_HANDLE || !ReopenForWriting()) return false;
  if (!FileSetSize(m_hFile, length)) return false;
  GetSize();
  return true;
}

bool CImageFile::DeleteNamedFile() { return FileDelete(m_strName.c_str()); }
