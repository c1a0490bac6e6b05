// The suite's application folders: defaults from the user's standard folders,
// overrides kept in the registry store, and the path in force for the run
// cached in gNRCore. Paths use "/" and are at most 259 characters.
#pragma once

#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

enum QV_FOLDER_TYPE {
  QV_FOLDER_USERDATA = 0,    // Documents/Quorvane
  QV_FOLDER_WALLPAPER = 1,   // user data/Wallpaper
  QV_FOLDER_THUMBNAIL = 2,   // user data/Thumbnail
  QV_FOLDER_CACHE = 3,       // user data/Quorvane/Cache
  QV_FOLDER_IMAGECACHE = 4,  // temporary folder/QuorvaneImageCache_<pid>
  QV_FOLDER_IMPORTDES = 5,   // where imported pictures go
  QV_FOLDER_COUNT = 6
};

// Writes the folder into a buffer of MAX_PATH characters; false for a bad
// type or a path that does not fit (the buffer is then empty).
bool GetQVFolder(WCHAR* buffer, int type, bool forceDefault, bool trailingSlash, bool create);
TStringW GetQVFolder(int type, bool forceDefault, bool trailingSlash, bool create);
// Sets a folder (stored as its override) or, with null, puts the default back
// and deletes the override. The folder is created when missing.
bool SetQVFolder(const WCHAR* path, int type);
// Reads the stored overrides into the cache (missing ones leave it empty).
void LoadQVFolder();
// The per-user data folder of the suite, with "/" and the sub-folder when one
// is given (an empty one leaves a trailing "/"); not created.
TStringW GetQVDataFolder(const WCHAR* subFolder);
// The default user-data folder, created when missing; false when it does not fit.
bool GetAppSavePath(WCHAR* buffer);
// "<temp>/_<prefix>_<thread id>_.<ext>" (no "." part without an extension);
// the prefix defaults to the tick count as eight hexadecimal digits.
bool GetQVTempFileName(WCHAR* buffer, const WCHAR* extension, const WCHAR* prefix);
TStringW GetQVTempFileName(const WCHAR* extension, const WCHAR* prefix);

// The registry path of a type's override; null for type 4 and bad types.
const WCHAR* QVFolderRegistryPath(int type);
