// Registry values named by one path text: a root prefix ("HKCR", "HKCU",
// "HKLM", "HKU", "HKCC", "HKDD", exact case), the key path and the value name,
// joined by backslashes, at most 255 characters. Every call opens and closes
// its own key; failures are 0 or false.
#pragma once

#include "foundation/tstring.h"
#include "platform/win/registry.h"
#include "platform/win/wintypes.h"

constexpr int kRegPathMaxChars = 255;

// Bytes stored into the buffer; 0 for a missing key or value, a value larger
// than the buffer or a bad path. The value's type is not checked.
int RegQueryPathValueW(const WCHAR* path, void* buffer, int size);
// Creates missing keys and writes the value. A size of 0 is derived from the
// type: REG_SZ 2 x length + 2, REG_DWORD 4, REG_QWORD 8, others 0.
bool RegSetPathValueW(const WCHAR* path, const void* data, DWORD type, DWORD size);
// Deletes the value; the key stays.
bool RegDeletePathValueW(const WCHAR* path);

// The out value holds the default unless something was read (result true).
bool RegGetStringByPath(const WCHAR* path, TStringW& out, const WCHAR* defaultText);
bool RegGetDWordByPath(const WCHAR* path, int& out, int defaultValue);
bool RegGetBoolByPath(const WCHAR* path, bool& out, bool defaultValue);
bool RegSetDWordByPath(const WCHAR* path, int value);
bool RegSetBoolByPath(const WCHAR* path, bool value);

// Open-key helpers.
bool RegKeyExists(HKEY root, const WCHAR* subKey);
HKEY CreateRegKeyW(HKEY parent, const WCHAR* subKey);  // all access; the caller closes it
// REG_SZ stores 2 x length bytes (no terminator), REG_DWORD 4, others 0.
bool SetRegValueW(HKEY key, const WCHAR* name, const void* data, DWORD type);

// Lists a folder among the wallpaper folders kept in the store (an empty
// REG_SZ named by the folder). Nothing on the desktop reads it.
void AddWallpaperFolder(const WCHAR* folder);
