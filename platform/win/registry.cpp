// Win32 registry calls over the SQLite store (registry_store.cpp). Each call
// is one transaction; names are compared through their upper-case fold
// (case_fold.h) and kept as first written.
#include "platform/win/registry.h"

#include <sys/time.h>

#include <cstring>
#include <vector>

#include "platform/win/registry_store.h"
#include "platform/win/text.h"

using qv::regstore::KeyRef;
using qv::regstore::Session;
using qv::regstore::Stmt;

namespace {

// FILETIME counts 100 ns steps from 1601; Unix time starts 11644473600 s later.
int64_t NowFiletime() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // A microsecond is ten 100 ns steps, hence the last factor. The Unix epoch itself gives
  // 116444736000000000.
  return (static_cast<int64_t>(tv.tv_sec) + 11644473600LL) * 10000000LL + tv.tv_usec * 10LL;
}

void ToFiletime(int64_t t, FILETIME* ft) {
  if (!ft) return;
  ft->dwLowDateTime = static_cast<DWORD>(t & 0xFFFFFFFFu);
  ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(t) >> 32);
}

// Splits a sub-key path at backslashes. One leading and any trailing
// backslashes are accepted; an empty part inside or a part longer than
// kRegMaxKeyName is refused.
LSTATUS SplitPath(LPCWSTR sub, std::vector<std::u16string>* parts) {
  // An empty result means the handle's own key; null, an empty text and a lone backslash all give
  // it. "\A\B\" yields A and B, while "A\\B" and "\\A" leave a part of length 0 and are refused.
  parts->clear();
  if (!sub) return ERROR_SUCCESS;
  std::u16string path(sub);
  if (!path.empty() && path[0] == u'\\') path.erase(0, 1);
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  if (path.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(u'\\', start);
    const size_t len = (end == std::u16string::npos ? path.size() : end) - start;
    if (len == 0 || len > kRegMaxKeyName) return ERROR_INVALID_PARAMETER;
    parts->push_back(path.substr(start, len));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// The id of the child named `name` of `parent`, 0 when there is none.
int64_t FindChild(Session& s, int64_t parent, const std::u16string& name) {
  // 0 can stand for "none" because row ids start at 1. A failed statement gives 0 as well, so
  // callers look at s.status() before they take 0 to mean a missing key.
  Stmt st(s, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  st.Bind(1, parent).BindFolded(2, name);
  return st.Step() ? st.Int(0) : 0;
}

// With no parts the result is `from` itself. *id is written only on success.
LSTATUS Walk(Session& s, int64_t from, const std::vector<std::u16string>& parts, int64_t* id) {
  int64_t cur = from;
  for (const auto& p : parts) {
    cur = FindChild(s, cur, p);
    // Tested ahead of the id, or a busy or damaged store would be reported as a missing key.
    if (s.status() != ERROR_SUCCESS) return s.status();
    if (!cur) return ERROR_FILE_NOT_FOUND;
  }
  *id = cur;
  return ERROR_SUCCESS;
}

// Runs inside the caller's transaction, so the new time is kept or rolled back together with the
// change it marks.
bool Touch(Session& s, int64_t id) {
  Stmt st(s, "UPDATE keys SET mtime = ?2 WHERE id = ?1");
  return st.Bind(1, id).Bind(2, NowFiletime()).Run();
}

// Copies a name into a caller's buffer of *cch units (terminator included);
// ERROR_MORE_DATA when it does not fit. *cch becomes the length without it.
LSTATUS CopyName(const std::u16string& name, LPWSTR buf, LPDWORD cch) {
  // A name of 5 units needs *cch of at least 6 and leaves 5 there. When it does not fit, neither
  // the buffer nor *cch is changed.
  if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
  if (!name.empty()) memcpy(buf, name.data(), name.size() * 2);
  buf[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Hands out value data as RegQueryValueExW does: the size alone for a null
// buffer, ERROR_MORE_DATA with the needed size for a short one.
LSTATUS CopyData(const Stmt& st, int col, LPBYTE data, LPDWORD cb) {
  // Data of 10 bytes with a 4-byte buffer copies nothing, sets *cb to 10 and returns
  // ERROR_MORE_DATA. The statement must still stand on its row, since the bytes are read straight
  // from it.
  const size_t n = st.Size(col);
  if (!cb) return ERROR_SUCCESS;
  LSTATUS r = ERROR_SUCCESS;
  if (data) {
    if (n > *cb) {
      r = ERROR_MORE_DATA;
    } else if (n) {
      memcpy(data, st.Blob(col), n);
    }
  }
  *cb = static_cast<DWORD>(n);
  return r;
}

// Deletes the values and sub-keys below `id`; the key itself too unless keepSelf.
bool DeleteSubtree(Session& s, int64_t id, bool keepSelf) {
  // Values go first: the recursive query finds the tree through the rows of keys, so once those
  // were deleted the values below could no longer be found.
  Stmt vals(s,
            "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id) "
            "DELETE FROM vals WHERE key IN t");
  if (!vals.Bind(1, id).Run()) return false;
  Stmt keys(s,
            "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id) "
            "DELETE FROM keys WHERE id IN t AND id <> ?2");
  // No row has id 0, so binding 0 excludes nothing and the key itself is deleted too.
  return keys.Bind(1, id).Bind(2, keepSelf ? id : 0).Run();
}

// The boot column is filled only for volatile keys; the root rows leave it null and so count as
// permanent.
bool IsVolatile(Session& s, int64_t id) {
  Stmt st(s, "SELECT boot IS NOT NULL FROM keys WHERE id = ?1");
  st.Bind(1, id);
  return st.Step() && st.Int(0) != 0;
}

int64_t ParentOf(Session& s, int64_t id) {
  Stmt st(s, "SELECT parent FROM keys WHERE id = ?1");
  st.Bind(1, id);
  return st.Step() ? st.Int(0) : 0;
}

// Null and the empty text both name the key's unnamed value, which is stored under an empty name.
std::u16string ValueName(LPCWSTR name) { return name ? std::u16string(name) : std::u16string(); }

// The key a handle names, when the handle grants `need`.
LSTATUS KeyFor(Session& s, HKEY h, REGSAM need, KeyRef* key) {
  const LSTATUS r = s.Resolve(h, key);
  if (r != ERROR_SUCCESS) return r;
  // All the bits of `need` must be present. A handle opened with KEY_READ (0x20019) holds the
  // query bit 0x1 but not KEY_SET_VALUE (0x2), so it can read values and not write them.
  return (key->access & need) == need ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The key at a sub-key path below a handle's key; *self tells the path was empty.
LSTATUS FindSubKey(Session& s, HKEY h, LPCWSTR sub, int64_t* id, bool* self = nullptr) {
  std::vector<std::u16string> parts;
  // The path is checked before the handle, so a malformed path is reported even when the handle is
  // bad too.
  LSTATUS r = SplitPath(sub, &parts);
  if (r != ERROR_SUCCESS) return r;
  KeyRef key;
  if ((r = s.Resolve(h, &key)) != ERROR_SUCCESS) return r;
  if (self) *self = parts.empty();
  return Walk(s, key.id, parts, id);
}

// Commits and hands out a new handle to a key.
LSTATUS HandOut(Session& s, int64_t id, REGSAM access, PHKEY out) {
  // The commit comes first so that no handle is given out for a key whose creation was rolled
  // back. It also reports a session that failed to start: Resolve accepts a predefined root
  // without looking at the status, and an empty path runs no statement that would show it.
  const LSTATUS r = s.Commit();
  if (r != ERROR_SUCCESS) return r;
  HKEY h = s.NewHandle(id, access);
  if (!h) return ERROR_OUTOFMEMORY;
  *out = h;
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Session s(false);
  int64_t id = 0;
  // samDesired is not judged here; it is stored with the new handle, and KeyFor tests it in later
  // calls.
  const LSTATUS r = FindSubKey(s, hKey, lpSubKey, &id);
  return r != ERROR_SUCCESS ? r : HandOut(s, id, samDesired, phkResult);
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::u16string> parts;
  LSTATUS r = SplitPath(lpSubKey, &parts);
  if (r != ERROR_SUCCESS) return r;
  // A writing session takes SQLite's write lock at once, so no other process can create the same
  // key between the lookup and the insert. Any return before a successful commit lets the
  // session's destructor roll back, so a path is never left half made.
  Session s(true);
  KeyRef key;
  if ((r = s.Resolve(hKey, &key)) != ERROR_SUCCESS) return r;
  int64_t cur = key.id;
  bool created = false;
  const bool isVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
  const int64_t now = NowFiletime();
  for (const auto& p : parts) {
    int64_t child = FindChild(s, cur, p);
    if (s.status() != ERROR_SUCCESS) return s.status();
    if (!child) {
      // Checked only at the first missing part, since the keys below it are made by this call with
      // the same volatility. For A\B\C with A present, the checks run before B and not before C.
      // Opening a path that exists in full needs no KEY_CREATE_SUB_KEY.
      if (!created) {
        if (!(key.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // A volatile parent is deleted after the next boot, and a permanent child would be left
        // pointing at a row that is gone.
        if (!isVolatile && IsVolatile(s, cur)) return ERROR_CHILD_MUST_BE_VOLATILE;
      }
      // The class belongs to the key the caller named, the last one made.
      Stmt ins(s, "INSERT INTO keys(parent, name, fold, class, mtime, boot) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
      // Prepared statements are cached by the address of their SQL text, so each round reuses this
      // one. The Stmt must end with the round, as its destructor resets the statement and clears
      // the bindings.
      ins.Bind(1, cur).Bind(2, p).BindFolded(3, p).Bind(5, now);
      // Compares addresses, not text: in A\A only the second part receives the class. The loop
      // variable has to stay a reference for this to work.
      if (lpClass && &p == &parts.back()) {
        ins.Bind(4, std::u16string(lpClass));
      } else {
        ins.BindNull(4);
      }
      if (isVolatile) {
        // The clean-up of earlier boots deletes the rows whose boot differs from the current one.
        ins.Bind(6, qv::regstore::BootId().data(), qv::regstore::BootId().size());
      } else {
        ins.BindNull(6);
      }
      if (!ins.Run()) return s.status();
      // Has to be read before another insert on this connection replaces it.
      child = sqlite3_last_insert_rowid(s.db());
      if (!Touch(s, cur)) return s.status();
      created = true;
    }
    cur = child;
  }
  if ((r = HandOut(s, cur, samDesired, phkResult)) != ERROR_SUCCESS) return r;
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData) {
  // A buffer without its size is refused, since CopyData could not tell how much fits. Asking for
  // the type alone, with both null, is allowed.
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  Session s(false);
  KeyRef key;
  LSTATUS r = KeyFor(s, hKey, KEY_QUERY_VALUE, &key);
  if (r != ERROR_SUCCESS) return r;
  Stmt st(s, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
  st.Bind(1, key.id).BindFolded(2, ValueName(lpValueName));
  // Step returns false for no row and for a failure alike; the status tells them apart.
  if (!st.Step()) return s.status() != ERROR_SUCCESS ? s.status() : ERROR_FILE_NOT_FOUND;
  // Set before the data is copied, so the caller learns the type even when the buffer is too
  // short.
  if (lpType) *lpType = static_cast<DWORD>(st.Int(0));
  return CopyData(st, 1, lpData, lpcbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
  const std::u16string name = ValueName(lpValueName);
  if (name.size() > kRegMaxValueName || (!lpData && cbData)) return ERROR_INVALID_PARAMETER;
  Session s(true);
  KeyRef key;
  LSTATUS r = KeyFor(s, hKey, KEY_SET_VALUE, &key);
  if (r != ERROR_SUCCESS) return r;
  // An existing value keeps its name as first written and its place in the list.
  Stmt st(s,
          "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  // Null data with a count of 0 is stored as an empty blob: Bind puts a valid pointer in place of
  // the null one, which the NOT NULL column requires.
  st.Bind(1, key.id).Bind(2, name).BindFolded(3, name).Bind(4, dwType).Bind(5, lpData, cbData);
  if (!st.Run() || !Touch(s, key.id)) return s.status();
  return s.Commit();
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  Session s(true);
  KeyRef key;
  LSTATUS r = KeyFor(s, hKey, KEY_SET_VALUE, &key);
  if (r != ERROR_SUCCESS) return r;
  Stmt st(s, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
  if (!st.Bind(1, key.id).BindFolded(2, ValueName(lpValueName)).Run()) return s.status();
  // Deleting no row is a success for SQLite, so the count decides. It must be read before Touch,
  // whose UPDATE would replace it.
  if (sqlite3_changes(s.db()) == 0) return ERROR_FILE_NOT_FOUND;
  if (!Touch(s, key.id)) return s.status();
  return s.Commit();
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  // Null is refused, but an empty text passes and names the handle's own key, which is then
  // deleted.
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  Session s(true);
  int64_t id = 0;
  const LSTATUS r = FindSubKey(s, hKey, lpSubKey, &id);
  if (r != ERROR_SUCCESS) return r;
  // The root keys hold the ids from 1 to kRootIds and cannot be removed.
  if (id <= qv::regstore::kRootIds) return ERROR_ACCESS_DENIED;
  {
    Stmt kids(s, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    if (kids.Bind(1, id).Step()) return ERROR_ACCESS_DENIED;
    if (s.status() != ERROR_SUCCESS) return s.status();
  }
  // Read before the deletion, which removes the row that holds the parent's id. Handles still open
  // on the key then get ERROR_KEY_DELETED from Resolve, and AUTOINCREMENT does not give the id to
  // a later key.
  const int64_t parent = ParentOf(s, id);
  if (!DeleteSubtree(s, id, false) || !Touch(s, parent)) return s.status();
  return s.Commit();
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  Session s(true);
  int64_t id = 0;
  // Without a sub-key the key's contents go and the key stays.
  bool keepSelf = false;
  const LSTATUS r = FindSubKey(s, hKey, lpSubKey, &id, &keepSelf);
  if (r != ERROR_SUCCESS) return r;
  // A root may be emptied but not removed.
  if (!keepSelf && id <= qv::regstore::kRootIds) return ERROR_ACCESS_DENIED;
  // The key that changed is the emptied one itself, or else the parent that lost a child.
  const int64_t touched = keepSelf ? id : ParentOf(s, id);
  if (!DeleteSubtree(s, id, keepSelf) || !Touch(s, touched)) return s.status();
  return s.Commit();
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  Session s(false);
  KeyRef key;
  LSTATUS r = KeyFor(s, hKey, KEY_ENUMERATE_SUB_KEYS, &key);
  if (r != ERROR_SUCCESS) return r;
  // The index is counted afresh in each call, so a deletion moves later keys down: after deleting
  // number 0, asking for number 1 skips one. The fold is stored big-endian, so comparing bytes
  // gives code unit order: 00 D7 sorts before 01 00.
  Stmt st(s, "SELECT name, class, mtime FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
  if (!st.Bind(1, key.id).Bind(2, dwIndex).Step()) {
    return s.status() != ERROR_SUCCESS ? s.status() : ERROR_NO_MORE_ITEMS;
  }
  if (lpClass) {
    DWORD cch = *lpcchClass;
    // A key without a class reads as an empty text. The class goes before the name, so a short
    // class buffer ends the call with the name's buffer and count untouched.
    if ((r = CopyName(st.Text(1), lpClass, &cch)) != ERROR_SUCCESS) return r;
    *lpcchClass = cch;
  }
  if ((r = CopyName(st.Text(0), lpName, lpcchName)) != ERROR_SUCCESS) return r;
  ToFiletime(st.Int(2), lpftLastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  Session s(false);
  KeyRef key;
  LSTATUS r = KeyFor(s, hKey, KEY_QUERY_VALUE, &key);
  if (r != ERROR_SUCCESS) return r;
  // Setting an existing value keeps its seq, so overwriting during an enumeration does not move
  // it; deleting one does shift those after it.
  Stmt st(s, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq LIMIT 1 OFFSET ?2");
  if (!st.Bind(1, key.id).Bind(2, dwIndex).Step()) {
    return s.status() != ERROR_SUCCESS ? s.status() : ERROR_NO_MORE_ITEMS;
  }
  // A short name buffer ends the call before type and data are touched. With a short data buffer
  // the name and type have already been delivered.
  if ((r = CopyName(st.Text(0), lpValueName, lpcchValueName)) != ERROR_SUCCESS) return r;
  if (lpType) *lpType = static_cast<DWORD>(st.Int(1));
  return CopyData(st, 2, lpData, lpcbData);
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  Session s(false);
  KeyRef key;
  LSTATUS r = KeyFor(s, hKey, KEY_QUERY_VALUE, &key);
  if (r != ERROR_SUCCESS) return r;
  // Name lengths in code units without the terminator, data lengths in bytes.
  Stmt kids(s,
            "SELECT count(*), coalesce(max(length(name)), 0) / 2, coalesce(max(length(class)), 0) / 2 "
            "FROM keys WHERE parent = ?1");
  // An aggregate query gives a row even for no matches, so false here means a failure. Names are
  // blobs, whose length() is in bytes, hence the halving: sub-keys Run and Fonts take 6 and 10
  // bytes and give a longest name of 5.
  if (!kids.Bind(1, key.id).Step()) return s.status();
  Stmt vals(s,
            "SELECT count(*), coalesce(max(length(name)), 0) / 2, coalesce(max(length(data)), 0) "
            "FROM vals WHERE key = ?1");
  if (!vals.Bind(1, key.id).Step()) return s.status();
  Stmt self(s, "SELECT class, mtime FROM keys WHERE id = ?1");
  // Unlike the two counts, this query gives no row when the key is missing.
  if (!self.Bind(1, key.id).Step()) return s.status() != ERROR_SUCCESS ? s.status() : ERROR_KEY_DELETED;
  if (lpClass) {
    if ((r = CopyName(self.Text(0), lpClass, lpcchClass)) != ERROR_SUCCESS) return r;
  } else if (lpcchClass) {
    *lpcchClass = static_cast<DWORD>(self.Size(0) / 2);
  }
  if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(kids.Int(0));
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(kids.Int(1));
  if (lpcbMaxClassLen) *lpcbMaxClassLen = static_cast<DWORD>(kids.Int(2));
  if (lpcValues) *lpcValues = static_cast<DWORD>(vals.Int(0));
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(vals.Int(1));
  if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(vals.Int(2));
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  ToFiletime(self.Int(1), lpftLastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(hKey);
  if (v >= 0x80000000u && v <= 0x80000006u) return ERROR_SUCCESS;  // predefined keys stay open
  if (!hKey) return ERROR_INVALID_HANDLE;
  // CloseHandle locks the store's mutex itself, so it must not be called while this thread holds a
  // Session. Closing a handle removes its entry, and closing it again returns ERROR_INVALID_HANDLE
  // unless the number has been given out anew.
  return qv::regstore::CloseHandle(hKey);
}
