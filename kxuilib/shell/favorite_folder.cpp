/*
 * Keeps an ordered list of favourite records in memory and mirrors it to numbered registry
 * sub-keys. Load throws the list away and rebuilds it; Save deletes the stored tree and writes the
 * list again, so calling Add, UpdateKey or Remove before Load replaces the stored favourites with
 * whatever is in memory. Lookups hand out raw pointers to records the list owns through
 * unique_ptr: growing the list leaves them valid, while Remove and Load destroy the records behind
 * them.
 */
#include "kxuilib/shell/favorite_folder.h"

#include <algorithm>
#include <string>

#include "platform/win/registry.h"

namespace {

const WCHAR kFavoritesKey[] = u"Software\\Nortaven\\Quorvane\\Favorites";

// "/a//" becomes "/a"; stopping at length one keeps the root "/" from turning into an empty path.
TStringW Normalized(const WCHAR* path) {
  TStringW p(path);
  while (p.GetLength() > 1 && (p.c_str()[p.GetLength() - 1] == u'/' || p.c_str()[p.GetLength() - 1] == u'\\'))
    p.SetLength(p.GetLength() - 1);
  return p;
}

// Asks for type and byte size first, then reads into a buffer of that size; on failure out keeps
// its old value. "AB" is stored in 6 bytes: the buffer starts at 4 units, shrinks to 3, and the
// loop drops the stored terminator, leaving 2.
bool ReadString(HKEY key, const WCHAR* name, TStringW& out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
  std::u16string buf(size / 2 + 1, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&buf[0]), &size) != ERROR_SUCCESS) return false;
  buf.resize(size / 2);
  while (!buf.empty() && buf.back() == 0) buf.pop_back();
  out = reinterpret_cast<const WCHAR*>(buf.c_str());
  return true;
}

int64_t ReadNumber(HKEY key, const WCHAR* name) {
  DWORD type = 0;
  int64_t v = 0;
  DWORD size = sizeof(v);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS) return 0;
  // A four-byte value is sign-extended, so 0xFFFFFFFF comes back as -1.
  if (type == REG_DWORD && size == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
  return type == REG_QWORD ? v : 0;
}

bool WriteString(HKEY key, const WCHAR* name, const TStringW& v) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), 2 * v.GetLength() + 2) ==
         ERROR_SUCCESS;
}

bool WriteNumber(HKEY key, const WCHAR* name, int64_t v) {
  return RegSetValueExW(key, name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&v), 8) == ERROR_SUCCESS;
}

}  // namespace

bool CFavoriteFolder::Load() {
  items_.clear();
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kFavoritesKey, 0, KEY_READ, &root) != ERROR_SUCCESS) return true;  // none yet
  // Sub-keys are numbers; they are read in their numeric order.
  std::vector<std::pair<long, std::u16string>> keys;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kRegMaxKeyName + 1];
    // The call overwrites n with the length of the name, so the full buffer size has to be set
    // again on each round.
    DWORD n = kRegMaxKeyName + 1;
    if (RegEnumKeyExW(root, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::u16string s(reinterpret_cast<const char16_t*>(name), n);
    long number = 0;
    bool digits = !s.empty();
    for (char16_t c : s) {
      if (c < u'0' || c > u'9') digits = false;
      else number = number * 10 + (c - u'0');
    }
    if (digits) keys.emplace_back(number, s);
  }
  // By number 2 comes before 10; text order would reverse them and lose the list order that Save
  // wrote.
  std::sort(keys.begin(), keys.end());
  for (auto& k : keys) {
    HKEY sub = nullptr;
    if (RegOpenKeyExW(root, reinterpret_cast<const WCHAR*>(k.second.c_str()), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    auto f = std::make_unique<ST_FavFolder>();
    ReadString(sub, u"Path", f->strPath);
    ReadString(sub, u"Name", f->strName);
    ReadString(sub, u"Device", f->strDevice);
    f->nIcon = static_cast<int>(ReadNumber(sub, u"Icon"));
    if (f->nIcon < 0 || f->nIcon >= kFavoriteIconCount) f->nIcon = 0;
    f->nLastImport = ReadNumber(sub, u"LastImport");
    f->nLastBackup = ReadNumber(sub, u"LastBackup");
    RegCloseKey(sub);
    // Favourites are looked up by path, so an entry whose Path is missing or empty is dropped.
    if (!f->strPath.IsEmpty()) items_.push_back(std::move(f));
  }
  RegCloseKey(root);
  return true;
}

bool CFavoriteFolder::Save() {
  // Sub-keys are named by position, so without this a list cut from three records to two would
  // leave the old "2" to be loaded again.
  RegDeleteTreeW(HKEY_CURRENT_USER, kFavoritesKey);
  HKEY root = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kFavoritesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = true;
  for (size_t i = 0; i < items_.size(); ++i) {
    std::u16string name = u"";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    HKEY sub = nullptr;
    if (RegCreateKeyExW(root, reinterpret_cast<const WCHAR*>(name.c_str()), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                        nullptr) != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    const ST_FavFolder& f = *items_[i];
    // The write stands left of && so that the remaining values are still written after one has
    // failed.
    ok = WriteString(sub, u"Path", f.strPath) && ok;
    ok = WriteString(sub, u"Name", f.strName) && ok;
    ok = WriteString(sub, u"Device", f.strDevice) && ok;
    ok = WriteNumber(sub, u"Icon", f.nIcon) && ok;
    ok = WriteNumber(sub, u"LastImport", f.nLastImport) && ok;
    ok = WriteNumber(sub, u"LastBackup", f.nLastBackup) && ok;
    RegCloseKey(sub);
  }
  RegCloseKey(root);
  return ok;
}

ST_FavFolder* CFavoriteFolder::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? items_[index].get() : nullptr;
}

int CFavoriteFolder::IndexOf(const ST_FavFolder* record) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == record) return static_cast<int>(i);
  return -1;
}

ST_FavFolder* CFavoriteFolder::GetFavFolder(const WCHAR* path) const {
  if (!path || !*path) return nullptr;
  TStringW p = Normalized(path);
  for (auto& f : items_)
    if (Normalized(f->strPath.c_str()) == p.c_str()) return f.get();
  return nullptr;
}

ST_FavFolder* CFavoriteFolder::GetFavFolderByDevice(const WCHAR* device) const {
  if (!device || !*device) return nullptr;
  for (auto& f : items_)
    if (f->strDevice == device) return f.get();
  return nullptr;
}

const WCHAR* CFavoriteFolder::FindPathByName(const WCHAR* name) const {
  if (!name || !*name) return nullptr;
  for (auto& f : items_)
    if (StrCmpNoCaseW(f->strName.c_str(), name) == 0) return f->strPath.c_str();
  return nullptr;
}

// Callers must have ruled out a null or empty path, for which the lookup finds nothing and a
// record without a path would be appended. Saving is left to them as well.
ST_FavFolder* CFavoriteFolder::FindOrAppend(const WCHAR* path) {
  if (ST_FavFolder* f = GetFavFolder(path)) return f;
  items_.push_back(std::make_unique<ST_FavFolder>());
  ST_FavFolder* f = items_.back().get();
  f->strPath = Normalized(path);
  f->strName = f->strPath;
  return f;
}

// Overwrites an existing record: an empty name falls back to the path and an icon out of range to
// 0, but the backup time stays. The record is returned even when Save fails.
ST_FavFolder* CFavoriteFolder::Add(const WCHAR* path, const WCHAR* name, const WCHAR* device, int icon, int64_t lastImport) {
  if (!path || !*path) return nullptr;
  ST_FavFolder* f = FindOrAppend(path);
  f->strName = name && *name ? TStringW(name) : TStringW(f->strPath);
  f->strDevice = device;
  f->nIcon = icon >= 0 && icon < kFavoriteIconCount ? icon : 0;
  f->nLastImport = lastImport;
  Save();
  return f;
}

// Unlike Add, an empty name or device or an icon out of range keeps the value the record already
// has.
ST_FavFolder* CFavoriteFolder::UpdateKey(const WCHAR* path, const WCHAR* name, const WCHAR* device, int icon, int64_t time,
                                         bool backup) {
  if (!path || !*path) return nullptr;
  ST_FavFolder* f = FindOrAppend(path);
  if (name && *name) f->strName = name;
  if (device && *device) f->strDevice = device;
  if (icon >= 0 && icon < kFavoriteIconCount) f->nIcon = icon;
  f->nLastImport = time;
  if (backup) f->nLastBackup = time;
  Save();
  return f;
}

bool CFavoriteFolder::Remove(const ST_FavFolder* record) {
  int i = IndexOf(record);
  if (i < 0) return false;
  items_.erase(items_.begin() + i);
  return Save();
}

// With no favourite of this path the lookup gives null, which IndexOf answers with -1, so the
// result is false and nothing is saved.
bool CFavoriteFolder::Remove(const WCHAR* path) { return Remove(GetFavFolder(path)); }
