// Path texts, files, attributes and times, folder enumeration and folder
// trees. Paths are UTF-16 and at most kMaxPathChars - 1 characters; a longer
// path fails like a bad one and is never cut. "/" separates; splitting also
// accepts "\". Failures are results (false, 0, -1), never exceptions.
#pragma once

#include <cstdint>

#include "foundation/tlist.h"
#include "foundation/tmap.h"
#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

constexpr int kMaxPathChars = MAX_PATH;  // path buffers, terminator included

// ---- Path texts (no disk access)

// After the last "\", else after the last "/", else the whole text; null for
// a null or empty path.
const WCHAR* GetFileNamePtr(const WCHAR* path);
WCHAR* GetFileNamePtr(WCHAR* path);
// After the last "." of the file name; null without a dot or with nothing after it.
const WCHAR* GetFileExtPtr(const WCHAR* path);
// Folder part without the separators before the name; copied into buffer
// (kMaxPathChars) when given; returns its length (0 without separator).
int GetFileFolder(const WCHAR* path, WCHAR* buffer);
// File name without its last "." and what follows; returns the length.
int GetFileTitleNoExt(const WCHAR* path, WCHAR* buffer);
// Two backslashes and a name without further backslash.
bool IsUncServerOnly(const WCHAR* path);
bool IsFileExtInList(const WCHAR* path, const WCHAR* list);
// ";"-separated patterns (at most 1023 characters, one trailing ";" dropped);
// null or empty list matches, null text does not, an empty piece matches all.
bool MatchWildcardList(const WCHAR* list, const WCHAR* text);
// "*" and "?", A-Z folded. A non-empty pattern that ends while text remains
// does not match; an empty (rest of a) pattern matches.
bool MatchWildcard(const WCHAR* pattern, const WCHAR* text);

// The running program's folder (from /proc/self/exe), with its trailing "/"
// when asked; returns the length, 0 when it does not fit the buffer.
int GetModuleFolderW(WCHAR* buffer, bool keepSlash);

// The running program's folder with a trailing "/", for naming sibling files.
class CModulePathStr : public TStringW {
 public:
  CModulePathStr();
};

// ---- Files

typedef int FILEHANDLE;
constexpr FILEHANDLE INVALID_FILE_HANDLE = -1;

enum : DWORD {
  FILE_OPEN_READ = 1,
  FILE_OPEN_READWRITE = 2,     // existing file
  FILE_OPEN_CREATE = 4,        // create always, truncating
  FILE_OPEN_CREATE_NEW = 8,    // fails when the file exists
  FILE_OPEN_FLAG_NONE = 0x10000,  // ignored; callers add it
  FILE_OPEN_SHARE_WRITE = 0x20000,
};

enum : DWORD {
  QV_ATTR_READONLY = 1,  // the caller's permission class cannot write
  QV_ATTR_HIDDEN = 2,    // the name starts with a dot
  QV_ATTR_SYSTEM = 4,    // never set on Linux
  QV_ATTR_FOLDER = 0x10,
  QV_ATTR_COMPRESSED = 0x20,
  QV_ATTR_INVALID = 0xFFFFFFFFu,
};

bool FileOpen(const WCHAR* path, FILEHANDLE* handle, DWORD flags);
bool FileCreate(const WCHAR* path, FILEHANDLE* handle, DWORD flags);
bool FileClose(FILEHANDLE handle);
// method 0 begin, 1 current, 2 end; the new position or -1.
int64_t FileSeek(FILEHANDLE handle, int64_t distance, int method);
DWORD FileReadAt(FILEHANDLE handle, void* buffer, DWORD count, int64_t position);
DWORD FileWriteAt(FILEHANDLE handle, const void* buffer, DWORD count, int64_t position);
DWORD FileRead(FILEHANDLE handle, void* buffer, DWORD count);
DWORD FileWrite(FILEHANDLE handle, const void* buffer, DWORD count);
int64_t FileGetSize(FILEHANDLE handle);
bool FileSetSize(FILEHANDLE handle, int64_t length);
bool FileFlush(FILEHANDLE handle);
// Up to count bytes from the start; the bytes read (0 when the file cannot be
// opened, or when count is 0: the buffer's size must be known).
DWORD ReadWholeFile(const WCHAR* path, void* buffer, DWORD count);
// Writes through a temporary file renamed over the target; false when any
// byte was not written or the file could not be completed.
bool WriteWholeFile(const WCHAR* path, const void* data, DWORD count);
bool FileCopy(const WCHAR* source, const WCHAR* target);  // overwrites
bool FileMove(const WCHAR* source, const WCHAR* target);  // fails when target exists
bool FileDelete(const WCHAR* path);
bool IsFile(const WCHAR* path);
bool IsFolder(const WCHAR* path);
bool IsFileWritable(const WCHAR* path);
// QV_ATTR_* bits; 0 for a null or empty path, QV_ATTR_INVALID when unreadable.
DWORD GetFileAttr(const WCHAR* path);
bool SetFileAttr(const WCHAR* path, DWORD bits);  // only read-only can change
bool ClearReadOnlyAttr(const WCHAR* path);
// Any of the times may be null. Creation is the birth time where the file
// system keeps it, else the change time; it cannot be set on Linux.
bool GetFileTimes(const WCHAR* path, FILETIME* lastWrite, FILETIME* creation, FILETIME* lastAccess);
bool SetFileTimes(const WCHAR* path, const FILETIME* lastWrite, const FILETIME* creation,
                  const FILETIME* lastAccess);
bool TouchFile(const WCHAR* path, bool alsoCreation);
// 0 for a null or empty path, -1 when it is not a readable file.
int64_t GetFileSizeByPath(const WCHAR* path);
// Bytes available to the caller on the file system holding the path.
uint64_t GetDiskFreeBytes(const WCHAR* path);
// "<1K", "%dK", "%.2fM" or "%.2fG"; returns the length (0 when it does not fit).
int FormatDiskSize(uint64_t bytes, WCHAR* buffer, int size);
int64_t GetPathSizeText(const WCHAR* path, WCHAR* buffer, int size);

// ---- Enumeration

struct ST_FindFile {
  WCHAR szName[kMaxPathChars];  // entry name without folder
  DWORD dwAttr;                 // QV_ATTR_READONLY, HIDDEN, SYSTEM, FOLDER
  void* hFind;
  void* pFindData;              // owned
  int64_t nSize;
};

// A folder without "*" or "?" gets "/*". "." and ".." are delivered too.
bool FileFindFirst(const WCHAR* path, ST_FindFile* state);
bool FileFindNext(ST_FindFile* state);
void FileFindClose(ST_FindFile* state);

// Answers: 0 take (for a folder: descend), 1 stop everything, 2 skip.
typedef int (*WalkFolderCallback)(const WCHAR* path, int64_t size, void* user);
// Returns the number of files taken; *stopFlag becomes 1 when stopped.
int WalkFolder(const WCHAR* path, WalkFolderCallback callback, void* user, bool recursive, int* stopFlag,
               bool reportFolders);
int ListSubFolderNames(const WCHAR* folder, TStringSet& names);

// ---- Folder trees

bool CreateFolder(const WCHAR* path);      // parents first; false when it exists
bool CreateFolderPath(const WCHAR* path);  // true when the folder exists afterwards
// Deletes the content (and the folder unless kept); false when anything stays.
bool DeleteFolder(const WCHAR* folder, bool keepFolder);
bool RemoveFolder(const WCHAR* path);
bool DeletePath(const WCHAR* path);
// Deletes every listed path, then empties the list; true when all went.
bool DeleteListedPaths(TStringList& list);

// A list of paths deleted, with folders' content, when it is destroyed.
class DeletePathList : public TStringList {
 public:
  DeletePathList() = default;
  DeletePathList(const DeletePathList&) = delete;
  DeletePathList& operator=(const DeletePathList&) = delete;
  ~DeletePathList() { DeleteListedPaths(*this); }
};

// Answers: 1 skip the file, 2 fail, anything else copy.
typedef int (*CopyFolderCallback)(const WCHAR* source, const WCHAR* target, int64_t size, void* user);
// True only when everything was copied.
bool CopyFolder(const WCHAR* source, const WCHAR* target);
bool CopyFolderEx(const WCHAR* source, const WCHAR* target, CopyFolderCallback callback, void* user);

// Path buffer of kMaxPathChars. True: no such file, path unchanged. False: the
// buffer holds a free name (or is emptied when no free name fits).
bool MakeUniqueFileName(WCHAR* path, const WCHAR* prefix, WCHAR separator);
bool MakeUniqueFolderName(WCHAR* path, const WCHAR* prefix, WCHAR separator);
