// A small in-memory registry for these tests while the registry store is not
// in the build: keys under HKEY_CURRENT_USER, names without case, typed values.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/registry.h"

namespace {

struct Value {
  DWORD type;
  std::vector<BYTE> data;
};
// Paths are flat map keys, so a parent need not exist for a subkey to be created.
struct Key {
  std::map<std::u16string, Value> values;
};

// Guards gKeys, which the functions below may reach from different threads.
std::mutex gLock;
std::map<std::u16string, Key> gKeys;

// Lowers ASCII letters only, so "Layout" and "LAYOUT" meet while other letters keep their case.
// Null gives an empty name.
std::u16string Fold(LPCWSTR s) {
  std::u16string out;
  for (; s && *s; ++s) out += (*s >= u'A' && *s <= u'Z') ? char16_t(*s + 32) : *s;
  return out;
}

// An HKEY handed out by Open is a pointer to one of these, owned by the caller until RegCloseKey.
struct Handle {
  std::u16string path;
};

LSTATUS Open(HKEY root, LPCWSTR sub, bool create, PHKEY out) {
  if (root != HKEY_CURRENT_USER || !out) return ERROR_INVALID_HANDLE;
  std::u16string path = Fold(sub);
  std::lock_guard<std::mutex> lock(gLock);
  if (!gKeys.count(path)) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    // Indexing the map is enough to create the key, with no values yet.
    gKeys[path];
  }
  *out = reinterpret_cast<HKEY>(new Handle{path});
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
  return Open(hKey, lpSubKey, false, phkResult);
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY phkResult,
                        LPDWORD) {
  return Open(hKey, lpSubKey, true, phkResult);
}

// Without a data buffer only type and size are reported. If a 20-byte value meets an 8-byte
// buffer, nothing is copied, the size becomes 20 and ERROR_MORE_DATA is returned.
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  auto* h = reinterpret_cast<Handle*>(hKey);
  std::lock_guard<std::mutex> lock(gLock);
  auto& values = gKeys[h->path].values;
  auto it = values.find(Fold(lpValueName));
  if (it == values.end()) return ERROR_FILE_NOT_FOUND;
  if (lpType) *lpType = it->second.type;
  DWORD size = static_cast<DWORD>(it->second.data.size());
  if (lpData) {
    if (!lpcbData || *lpcbData < size) {
      if (lpcbData) *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    std::copy(it->second.data.begin(), it->second.data.end(), lpData);
  }
  if (lpcbData) *lpcbData = size;
  return ERROR_SUCCESS;
}

// Replaces type and data together. A length of 0 stores an empty value, which a query still finds.
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  auto* h = reinterpret_cast<Handle*>(hKey);
  std::lock_guard<std::mutex> lock(gLock);
  gKeys[h->path].values[Fold(lpValueName)] = Value{dwType, std::vector<BYTE>(lpData, lpData + cbData)};
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  auto* h = reinterpret_cast<Handle*>(hKey);
  std::lock_guard<std::mutex> lock(gLock);
  return gKeys[h->path].values.erase(Fold(lpValueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Frees the handle only; the key and its values stay for the next open.
LSTATUS RegCloseKey(HKEY hKey) {
  delete reinterpret_cast<Handle*>(hKey);
  return ERROR_SUCCESS;
}
