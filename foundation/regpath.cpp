/*
 * Reads, writes and deletes registry values addressed by one path text, and adds a few helpers
 * that work on open keys. A path call first splits the text into root, key and value name, then
 * opens the key with the access it asks for, does its one operation and closes the key. The typed
 * getters sit on the raw query and fall back to the caller's default, and the typed setters end in
 * the raw write.
 */
#include "foundation/regpath.h"

#include <cstring>

namespace {

// The key is a copy because it needs its own terminator in the middle of the path. The name points
// into the caller's path, which must therefore outlive this record.
struct RegPath {
  HKEY root = nullptr;
  WCHAR key[kRegPathMaxChars + 1];
  const WCHAR* name = nullptr;
};

// Root, key path (between the first and the last backslash) and value name
// (after the last one). With a single backslash the key and the name are the
// same text.
bool SplitRegPath(const WCHAR* path, RegPath& out) {
  int n = StrLenW(path);
  if (n == 0 || n > kRegPathMaxChars) return false;
  // A working copy, so that the root can be cut off with a zero while the caller's text stays
  // untouched.
  WCHAR text[kRegPathMaxChars + 1];
  StrCopyW(text, path);
  int first = -1, last = -1;
  for (int i = 0; i < n; ++i) {
    if (text[i] == u'\\') {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return false;
  text[first] = 0;
  static const struct {
    const char16_t* prefix;
    HKEY root;
  } kRoots[] = {{u"HKCR", HKEY_CLASSES_ROOT}, {u"HKCU", HKEY_CURRENT_USER}, {u"HKLM", HKEY_LOCAL_MACHINE},
                {u"HKU", HKEY_USERS},         {u"HKCC", HKEY_CURRENT_CONFIG}, {u"HKDD", HKEY_DYN_DATA}};
  out.root = nullptr;
  for (const auto& r : kRoots) {
    if (StrCmpW(text, r.prefix) == 0) out.root = r.root;
  }
  if (!out.root) return false;
  int keyStart = first + 1;
  // In "HKCU\Soft\App\Size" the backslashes that matter are at 4 and 13, so the key is characters
  // 5 to 12, "Soft\App", and the name is "Size". A path ending in a backslash gives an empty name.
  int keyEnd = first == last ? n : last;
  std::memcpy(out.key, path + keyStart, sizeof(WCHAR) * (keyEnd - keyStart));
  out.key[keyEnd - keyStart] = 0;
  out.name = path + (first == last ? keyStart : last + 1);
  return true;
}

}  // namespace

int RegQueryPathValueW(const WCHAR* path, void* buffer, int size) {
  RegPath p;
  if (!buffer || size <= 0 || !SplitRegPath(path, p)) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(p.root, p.key, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  // Goes in as the capacity and comes back as the number of bytes stored. A value of zero bytes
  // therefore looks the same as a failure.
  DWORD cb = static_cast<DWORD>(size);
  LSTATUS r = RegQueryValueExW(key, p.name, nullptr, nullptr, static_cast<BYTE*>(buffer), &cb);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? static_cast<int>(cb) : 0;
}

bool RegSetPathValueW(const WCHAR* path, const void* data, DWORD type, DWORD size) {
  RegPath p;
  if (!SplitRegPath(path, p)) return false;
  if (size == 0) {
    if (type == REG_SZ) {
      if (!data) return false;  // a null text is no value
      // The terminator is included: "ab" takes 2 x 2 + 2 = 6 bytes.
      size = 2u * static_cast<DWORD>(StrLenW(static_cast<const WCHAR*>(data))) + 2u;
    } else if (type == REG_DWORD) {
      size = 4;
    } else if (type == REG_QWORD) {
      size = 8;
    }
  }
  // Checked after the size is derived, so a null REG_DWORD is refused, while a type without a
  // derived size may be written empty.
  if (!data && size) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(p.root, p.key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  LSTATUS r = RegSetValueExW(key, p.name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

bool RegDeletePathValueW(const WCHAR* path) {
  RegPath p;
  if (!SplitRegPath(path, p)) return false;
  HKEY key = nullptr;
  // The key is opened and not created, so deleting below a missing key fails without leaving a new
  // key behind.
  if (RegOpenKeyExW(p.root, p.key, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  LSTATUS r = RegDeleteValueW(key, p.name);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

bool RegGetStringByPath(const WCHAR* path, TStringW& out, const WCHAR* defaultText) {
  out = defaultText;
  // The query may fill 4096 bytes, which is 2048 characters; the extra one keeps the terminator
  // written below inside the buffer. A longer text fails and leaves the default.
  WCHAR text[2048 + 1];
  int bytes = RegQueryPathValueW(path, text, 4096);
  if (bytes <= 0) return false;
  text[bytes / 2] = 0;  // a text stored without its terminator still ends
  out = text;
  return true;
}

bool RegGetDWordByPath(const WCHAR* path, int& out, int defaultValue) {
  int32_t v = defaultValue;
  out = defaultValue;
  // Only 4 bytes are offered, so a larger value such as a REG_QWORD fails and the default stays.
  if (RegQueryPathValueW(path, &v, 4) <= 0) return false;
  out = v;
  return true;
}

bool RegGetBoolByPath(const WCHAR* path, bool& out, bool defaultValue) {
  int v = 0;
  bool read = RegGetDWordByPath(path, v, defaultValue ? 1 : 0);
  // Without a read, v holds the default as 0 or 1, so this line serves both cases. Any stored
  // number but 0 is true.
  out = v != 0;
  return read;
}

bool RegSetDWordByPath(const WCHAR* path, int value) {
  int32_t v = value;
  return RegSetPathValueW(path, &v, REG_DWORD, 4);
}

bool RegSetBoolByPath(const WCHAR* path, bool value) { return RegSetDWordByPath(path, value ? 1 : 0); }

// A key that exists but can't be opened for reading is reported as missing too.
bool RegKeyExists(HKEY root, const WCHAR* subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

HKEY CreateRegKeyW(HKEY parent, const WCHAR* subKey) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

bool SetRegValueW(HKEY key, const WCHAR* name, const void* data, DWORD type) {
  DWORD size = 0;
  if (type == REG_SZ) {
    if (!data) return false;
    // Unlike RegSetPathValueW, the terminator is left out: "ab" stores 4 bytes. RegGetStringByPath
    // can still read it, as it ends the text itself.
    size = 2u * static_cast<DWORD>(StrLenW(static_cast<const WCHAR*>(data)));
  } else if (type == REG_DWORD) {
    if (!data) return false;
    size = 4;
  }
  return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

void AddWallpaperFolder(const WCHAR* folder) {
  // An empty folder would become an empty value name, so it is turned away before the key is
  // created.
  if (!folder || !folder[0]) return;
  HKEY key = CreateRegKeyW(HKEY_CURRENT_USER,
                           u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers\\KnownFolders\\0\\"
                           u"Windows Wallpapers\\MergeFolders");
  if (!key) return;
  SetRegValueW(key, folder, u"", REG_SZ);
  RegCloseKey(key);
}
