// Shell file operations on a list of paths: delete (to the freedesktop trash,
// $XDG_DATA_HOME/Trash or the mount's .Trash-$uid, or for good), copy and move into a folder, with renaming on collision.
// There is no progress window and no question: what the flags do not allow
// (replacing an existing target) is skipped and counts as aborted.
#pragma once

#include "foundation/tmap.h"
#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

typedef WORD FILEOP_FLAGS;

enum : UINT { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3 };

enum : FILEOP_FLAGS {
  FOF_SILENT = 0x0004,
  FOF_RENAMEONCOLLISION = 0x0008,  // "name (2).ext" when the target exists
  FOF_NOCONFIRMATION = 0x0010,     // an existing target is replaced
  FOF_ALLOWUNDO = 0x0040,          // deletes go to the trash
  FOF_FILESONLY = 0x0080,
  FOF_SIMPLEPROGRESS = 0x0100,
  FOF_NOCONFIRMMKDIR = 0x0200,
  FOF_NOERRORUI = 0x0400,
};

struct SHFILEOPSTRUCTW {
  void* hwnd;                   // owner window; not used
  UINT wFunc;                   // FO_*
  const WCHAR* pFrom;           // paths, each zero-terminated, and one more zero
  const WCHAR* pTo;             // the target folder of a copy or move
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;   // set when a path was skipped
  void* hNameMappings;
  const WCHAR* lpszProgressTitle;
};

// Runs the operation; 0 when every path was handled.
int SHFileOperationW(SHFILEOPSTRUCTW* op);

void InitFileOperation(SHFILEOPSTRUCTW* op);  // zero-fills the record
bool ShellDeleteFiles(SHFILEOPSTRUCTW* op, const TStringSet& paths, bool toRecycleBin);
bool ShellDeleteFile(SHFILEOPSTRUCTW* op, const WCHAR* path, bool toRecycleBin);
// True only when every path was copied (or moved) and none was skipped.
bool ShellCopyFiles(SHFILEOPSTRUCTW* op, const WCHAR* targetFolder, const TStringSet& paths, bool move,
                    bool renameOnCollision);
bool ShellCopyFile(SHFILEOPSTRUCTW* op, const WCHAR* targetFolder, const WCHAR* path, bool move,
                   bool renameOnCollision);
