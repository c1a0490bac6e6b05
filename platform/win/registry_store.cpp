#include "platform/win/registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/win/case_fold.h"

namespace qv {
namespace {

// Milliseconds a call waits for another process's write to finish.
constexpr int kBusyTimeoutMs = 15000;
// What a write waits while the store has been locked since this process
// opened it: the program starts with what it read instead of waiting.
constexpr int kLockedAtOpenWaitMs = 250;
// How long the clean-up at open waits for another program's write: long
// enough that writers merely taking turns do not count as a held lock.
constexpr int kOpenProbeWaitMs = 1000;
constexpr int kSchemaVersion = 1;

struct OpenKey {
  int64_t id;
  REGSAM access;
};

struct Store {
  std::mutex mutex;
  sqlite3* db = nullptr;
  std::string path;
  std::unordered_map<const char*, sqlite3_stmt*> statements;
  std::unordered_map<uintptr_t, OpenKey> handles;
  uintptr_t nextHandle = 0x1000;
  bool bootCleanPending = false;  // the store was locked when it was opened
  bool lockedAtOpen = false;      // ... and no write of ours went through since
  bool lockReported = false;
};

Store& TheStore() {
  static Store* store = new Store;  // never destroyed: handles may outlive statics
  return *store;
}

void CloseDb(Store& s) {
  for (auto& it : s.statements) sqlite3_finalize(it.second);
  s.statements.clear();
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
  s.path.clear();
  // Handles name rows of the old database: they are no longer valid.
  s.handles.clear();
}

bool MakeDirs(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      const std::string part = dir.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

LSTATUS MapSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return ERROR_ACCESS_DENIED;
    case SQLITE_FULL:
    case SQLITE_IOERR:
      return ERROR_CANTWRITE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name BLOB NOT NULL,"          // UTF-16LE as created
    " fold BLOB NOT NULL,"          // upper-case fold, UTF-16BE
    " class BLOB,"
    " mtime INTEGER NOT NULL,"      // FILETIME units
    " boot BLOB,"                   // volatile keys: the boot they belong to
    " UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"  // values list in the order they were made
    " key INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " fold BLOB NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "CREATE INDEX IF NOT EXISTS vals_order ON vals(key, seq);";

const char16_t* const kRootNames[regstore::kRootIds] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER",
                                                        u"HKEY_LOCAL_MACHINE", u"HKEY_USERS",
                                                        u"HKEY_CURRENT_CONFIG", u"HKEY_DYN_DATA"};

// The journal is reset only by a checkpoint that finds no reader on older
// frames, which the passive one never waits for: with writers back to back
// the file would grow without end. Past kWalResetPages the committing
// connection waits (busy time-out) for readers to move on and resets it;
// journal_size_limit then cuts the file back. A reset finding another
// connection's checkpoint under way fails at once, without waiting; on a busy
// machine the others' passive checkpoints then kept every reset from running,
// so the committing connection tries again until it succeeds (bounded by the
// busy time-out). The writers waiting there are what lets it through.
constexpr int kWalCheckpointPages = 250;
constexpr int kWalResetPages = 1000;
constexpr const char* kJournalLimit = "PRAGMA journal_size_limit=16777216";

int WalHook(void*, sqlite3* db, const char* schema, int pages) {
  if (pages >= kWalResetPages) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    int delayMs = 1;
    for (;;) {
      const int rc = sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      const int primary = rc & 0xFF;
      if (rc == SQLITE_OK || (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
          std::chrono::steady_clock::now() >= until)
        break;
      usleep(static_cast<useconds_t>(delayMs) * 1000);
      delayMs = std::min(delayMs * 2, 20);
    }
  } else if (pages >= kWalCheckpointPages) {
    sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  return SQLITE_OK;  // a checkpoint that could not finish is tried at the next commit
}

// Volatile keys of an earlier boot are gone, as after a restart of Windows.
// Their sub-keys are volatile and of the same boot too.
int CleanEarlierBoots(sqlite3* db) {
  const std::string& boot = regstore::BootId();
  int rc = SQLITE_OK;
  for (const char* sql : {"DELETE FROM vals WHERE key IN (SELECT id FROM keys WHERE boot <> ?1)",
                          "DELETE FROM keys WHERE boot <> ?1"}) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_blob(st, 1, boot.data(), static_cast<int>(boot.size()), SQLITE_STATIC);
      rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) break;
  }
  return rc;
}

// The clean-up in a transaction of its own; SQLITE_BUSY when another writer holds the store.
int CleanEarlierBootsNow(sqlite3* db) {
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = CleanEarlierBoots(db);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

// Whether the store was set up by this version already (WAL, this schema):
// reading it then takes no lock that another program's write holds.
bool IsSetUp(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  bool wal = false, current = false;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* mode = sqlite3_column_text(st, 0);
    wal = mode && std::strcmp(reinterpret_cast<const char*>(mode), "wal") == 0;
  }
  sqlite3_finalize(st);
  st = nullptr;
  if (wal && sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    current = sqlite3_column_int64(st, 0) == kSchemaVersion;
  sqlite3_finalize(st);
  return current;
}

// Opens the database and makes sure the tables and root rows exist.
LSTATUS OpenDb(Store& s, const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) return ERROR_PATH_NOT_FOUND;
  // Made here so it is private to the user; SQLite gives its journal files the same mode.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
  close(fd);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    if (db) sqlite3_close_v2(db);
    return MapSqlite(rc);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_exec(db, kJournalLimit, nullptr, nullptr, nullptr);
  sqlite3_wal_hook(db, WalHook, nullptr);
  // A store set up before is opened without waiting long for another
  // program's write: the start-up reads what is there. The clean-up of earlier boots
  // then runs when the store is free, else before this process's first write.
  if (IsSetUp(db)) {
    sqlite3_busy_timeout(db, kOpenProbeWaitMs);
    const int clean = CleanEarlierBootsNow(db);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    s.bootCleanPending = clean != SQLITE_OK;
    s.lockedAtOpen = (clean & 0xFF) == SQLITE_BUSY;
    s.db = db;
    s.path = path;
    return ERROR_SUCCESS;
  }
  // WAL: readers never block the writer; NORMAL sync keeps every commit
  // through a crashed process (only power loss may drop the last commits).
  // Several processes opening a new store at once race for the switch to WAL
  // and the schema; SQLite answers some of those with BUSY at once instead of
  // waiting, so the whole set-up is tried again until the busy time-out.
  auto setUp = [&]() -> int {
    int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      rc = sqlite3_prepare_v2(db,
                              "INSERT OR IGNORE INTO keys(id, parent, name, fold, class, mtime) "
                              "VALUES(?1, 0, ?2, ?3, NULL, 0)",
                              -1, &st, nullptr);
      for (int64_t i = 0; rc == SQLITE_OK && i < regstore::kRootIds; ++i) {
        std::u16string name(kRootNames[i]);
        std::u16string be(name.size(), u'\0');
        for (size_t k = 0; k < name.size(); ++k)
          be[k] = static_cast<char16_t>(((name[k] & 0xFF) << 8) | (name[k] >> 8));
        sqlite3_bind_int64(st, 1, i + 1);
        sqlite3_bind_blob(st, 2, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 3, be.data(), static_cast<int>(be.size() * 2), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
    if (rc == SQLITE_OK) rc = CleanEarlierBoots(db);
    if (rc == SQLITE_OK) {
      const std::string v = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
      rc = sqlite3_exec(db, v.c_str(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
  };
  for (int waited = 0;; waited += 10) {
    rc = setUp();
    const int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || waited >= kBusyTimeoutMs) break;
    usleep(10 * 1000);
  }
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return MapSqlite(rc);
  }
  s.db = db;
  s.path = path;
  return ERROR_SUCCESS;
}

}  // namespace

std::string RegistryDatabasePath() {
  std::string base;
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
      struct passwd* pw = getpwuid(geteuid());
      home = pw ? pw->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.config";
  }
  return base + "/Nortaven/registry.db";
}

void RegistryResetForTests() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  CloseDb(s);
}

namespace regstore {

const std::string& BootId() {
  static const std::string id = [] {
    std::string s = "unknown boot";
    if (FILE* f = fopen("/proc/sys/kernel/random/boot_id", "re")) {
      char buf[64];
      if (fgets(buf, sizeof buf, f)) {
        s = buf;
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
      }
      fclose(f);
    }
    return s;
  }();
  return id;
}

Session::Session(bool write) : lock_(TheStore().mutex) {
  Store& s = TheStore();
  const std::string path = RegistryDatabasePath();
  if (s.db && s.path != path) CloseDb(s);
  if (!s.db) {
    status_ = OpenDb(s, path);
    if (status_ != ERROR_SUCCESS) return;
  }
  const bool shortWait = write && s.lockedAtOpen;
  // After one refusal the next writes only try: each finds the store free the moment it is.
  if (shortWait) sqlite3_busy_timeout(s.db, s.lockReported ? 0 : kLockedAtOpenWaitMs);
  if (write && s.bootCleanPending) s.bootCleanPending = CleanEarlierBootsNow(s.db) != SQLITE_OK;
  const int rc = sqlite3_exec(s.db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
  if (shortWait) {
    sqlite3_busy_timeout(s.db, kBusyTimeoutMs);
    if (rc == SQLITE_OK) s.lockedAtOpen = false;
  }
  if (rc != SQLITE_OK) {
    status_ = MapSqlite(rc);
    // Said once: the program goes on with what it read, its changes are not kept.
    if (status_ == ERROR_BUSY && !s.lockReported) {
      s.lockReported = true;
      std::fprintf(stderr, "Settings store %s stays locked by another program: changes are not saved\n", s.path.c_str());
    }
    return;
  }
  open_ = true;
}

Session::~Session() {
  if (open_) sqlite3_exec(TheStore().db, "ROLLBACK", nullptr, nullptr, nullptr);
}

LSTATUS Session::Commit() {
  if (status_ != ERROR_SUCCESS) return status_;
  const int rc = sqlite3_exec(TheStore().db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(rc);
  open_ = false;
  return ERROR_SUCCESS;
}

sqlite3* Session::db() const { return TheStore().db; }

LSTATUS Session::Fail(int rc) {
  const LSTATUS e = MapSqlite(rc);
  if (status_ == ERROR_SUCCESS) status_ = e == ERROR_SUCCESS ? ERROR_GEN_FAILURE : e;
  return status_;
}

sqlite3_stmt* Session::Prepare(const char* sql) {
  Store& s = TheStore();
  auto it = s.statements.find(sql);
  if (it != s.statements.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  const int rc = sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (rc != SQLITE_OK) {
    Fail(rc);
    return nullptr;
  }
  s.statements.emplace(sql, st);
  return st;
}

LSTATUS Session::Resolve(HKEY h, KeyRef* key) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v >= 0x80000000u && v <= 0x80000006u && v != 0x80000004u) {
    // HKEY_PERFORMANCE_DATA (…04) has no store.
    key->id = v == 0x80000005u || v == 0x80000006u ? static_cast<int64_t>(v - 0x80000000u)
                                                    : static_cast<int64_t>(v - 0x80000000u + 1);
    key->access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  Store& s = TheStore();
  auto it = s.handles.find(v);
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  key->id = it->second.id;
  key->access = it->second.access;
  if (status_ != ERROR_SUCCESS) return status_;
  Stmt st(*this, "SELECT 1 FROM keys WHERE id = ?1");
  st.Bind(1, key->id);
  if (st.Step()) return ERROR_SUCCESS;
  return status_ != ERROR_SUCCESS ? status_ : ERROR_KEY_DELETED;
}

HKEY Session::NewHandle(int64_t id, REGSAM access) {
  Store& s = TheStore();
  // Handle values stay far below the predefined roots at 0x80000000.
  for (int tries = 0; tries < 4; ++tries) {
    uintptr_t v = s.nextHandle;
    s.nextHandle = s.nextHandle >= 0x7FFFFFF0u ? 0x1000 : s.nextHandle + 4;
    if (s.handles.count(v)) continue;
    s.handles.emplace(v, OpenKey{id, access});
    return reinterpret_cast<HKEY>(v);
  }
  return nullptr;
}

LSTATUS CloseHandle(HKEY h) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.handles.erase(reinterpret_cast<uintptr_t>(h)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

Stmt::Stmt(Session& s, const char* sql) : s_(s), st_(s.status() == ERROR_SUCCESS ? s.Prepare(sql) : nullptr) {}

Stmt::~Stmt() {
  if (st_) {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
}

Stmt& Stmt::Bind(int i, int64_t v) {
  if (st_) sqlite3_bind_int64(st_, i, v);
  return *this;
}

Stmt& Stmt::Bind(int i, const std::u16string& text) { return Bind(i, text.data(), text.size() * 2); }

Stmt& Stmt::Bind(int i, const void* data, size_t n) {
  static const char kEmpty = 0;
  if (st_) sqlite3_bind_blob64(st_, i, n ? data : &kEmpty, n, SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::BindNull(int i) {
  if (st_) sqlite3_bind_null(st_, i);
  return *this;
}

Stmt& Stmt::BindFolded(int i, const std::u16string& name) {
  std::u16string f = FoldCase(name.data(), name.size());
  for (auto& c : f) c = static_cast<char16_t>(((c & 0xFF) << 8) | (c >> 8));
  return Bind(i, f.data(), f.size() * 2);
}

bool Stmt::Step() {
  if (!st_ || s_.status() != ERROR_SUCCESS) return false;
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) s_.Fail(rc);
  return false;
}

bool Stmt::Run() {
  while (Step()) {
  }
  return st_ && s_.status() == ERROR_SUCCESS;
}

int64_t Stmt::Int(int col) const { return sqlite3_column_int64(st_, col); }

bool Stmt::IsNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

std::u16string Stmt::Text(int col) const {
  const void* p = sqlite3_column_blob(st_, col);
  const size_t n = static_cast<size_t>(sqlite3_column_bytes(st_, col)) / 2;
  std::u16string out(n, u'\0');
  if (n) memcpy(&out[0], p, n * 2);
  return out;
}

const void* Stmt::Blob(int col) const { return sqlite3_column_blob(st_, col); }

size_t Stmt::Size(int col) const { return static_cast<size_t>(sqlite3_column_bytes(st_, col)); }

}  // namespace regstore
}  // namespace qv
