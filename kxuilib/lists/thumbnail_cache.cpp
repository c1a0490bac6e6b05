/*
 * Stores picture thumbnails in an SQLite database keyed by folder and name, and answers for a file
 * only while its size and modification time match the stored ones. SaveThumbnail puts rows in
 * pending_, and one writer thread moves them to the database in batches over its own connection.
 * Lookups try pending_, then the folders read ahead into prefetched_, then the database. mutex_
 * guards those maps, db_ and the writer's flags. Methods that delete, rename or count rows call
 * Flush first, before locking, since Flush takes the same mutex. Release lets the writer drain
 * pending_ before db_ is closed.
 */
#include "kxuilib/lists/thumbnail_cache.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>

#include "foundation/pathfunc.h"
#include "foundation/sysfunc.h"
#include "kximage/kximage.h"
#include "platform/win/text.h"

CQVThumbnailCache gThumbnailCache;

namespace {

// Kept in the database's user_version. OpenSchema refuses a file with a higher number and leaves
// it untouched.
constexpr int kSchemaVersion = 1;
constexpr int kStateOk = 1;
// A row in this state has no data and remembers that the file could not be decoded, so
// LoadImageIcon answers at once until the file's size or time changes.
constexpr int kStateFailed = 2;
constexpr size_t kWriterBatch = 64;
// Rows wait for a full batch only while more keep coming.
constexpr auto kWriterDelay = std::chrono::milliseconds(150);
// Far above any thumbnail of kThumbnailSide pixels, JPEG or PNG with alpha.
constexpr int kMaxThumbBytes = 1 << 20;

// The columns as this program makes them: name, type, NOT NULL, key position.
struct Column {
  const char* name;
  const char* type;
  int notNull, pk;
};
constexpr Column kThumbsColumns[] = {{"folder", "TEXT", 1, 1}, {"name", "TEXT", 1, 2},   {"size", "INTEGER", 1, 0},
                                     {"mtime", "INTEGER", 1, 0}, {"width", "INTEGER", 0, 0}, {"height", "INTEGER", 0, 0},
                                     {"state", "INTEGER", 1, 0}, {"data", "BLOB", 0, 0},     {"used", "INTEGER", 1, 0}};
// NOT NULL is 0 here because SQLite lets a TEXT primary key hold NULL unless told otherwise; the
// trimming query in CheckOnAppExit filters such rows for that reason.
constexpr Column kKeptColumns[] = {{"folder", "TEXT", 0, 1}};

// Written by LoadImageIcon and read by LastAnswer on the same thread, so parallel loaders do not
// overwrite each other's answer: 0 for no image, 1 for one from this cache, 2 for one from the
// system's thumbnails.
thread_local int tLastAnswer = 0;

// Folder (without a trailing separator) and name of a path, in UTF-8.
bool SplitPath(const WCHAR* path, std::string& folder, std::string& name) {
  if (!path || !*path) return false;
  std::string p = qv::ToUtf8(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // "/a/b/" gives folder "/a" and name "b"; "/x" gives "/" and "x"; "/" alone leaves an empty name
  // and fails.
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return false;
  folder = slash == 0 ? std::string("/") : p.substr(0, slash);
  name = p.substr(slash + 1);
  return !name.empty();
}

// Trims trailing slashes just as SplitPath does, so "/a/" and "/a" reach the same rows. A null
// folder gives an empty key, which most callers refuse.
std::string FolderKey(const WCHAR* folder) {
  std::string f = qv::ToUtf8(folder ? folder : u"");
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// Size and modification time (nanoseconds) of a regular file.
bool FileStamp(const std::string& path, int64_t* size, int64_t* mtime) {
  struct stat st;
  // stat follows links, so a linked picture is stamped by its target. Folders and devices fail
  // here and get no row.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<int64_t>(st.st_size);
  *mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// The columns ReadRow takes, in its order.
constexpr const char kRowQuery[] =
    "SELECT name, size, mtime, width, height, state, data FROM thumbs WHERE folder=?1 AND name=?2";
// Same columns in the same order as kRowQuery, because ReadRow takes them by position.
constexpr const char kFolderQuery[] = "SELECT name, size, mtime, width, height, state, data FROM thumbs WHERE folder=?1";

// Bounds of the rows below a folder: "<f>/" up to (not including) "<f>0".
std::string Below(const std::string& f) { return f == "/" ? "/" : f + "/"; }
// '0' is the character right after '/', so for "/a" the range "/a/" to "/a0" takes in "/a/b" but
// neither "/ab" nor "/a-b". For the root, "/" to "0" covers every absolute path.
std::string BelowEnd(const std::string& f) { return f == "/" ? "0" : f + "0"; }

// Owns one prepared statement and finalizes it when the scope ends, which must come before its
// connection is closed. With a null db or SQL that does not compile, s_ stays null, and Step and
// Run report failure instead of running.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
  }
  ~Stmt() { sqlite3_finalize(s_); }
  bool ok() const { return s_ != nullptr; }
  Stmt& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string such as the result of
    // Below may be passed.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Stmt& Bind(int i, const std::vector<unsigned char>& v) {
    // No data is stored as NULL, which ColBlob reads back as an empty vector; this is how a
    // failure's row looks.
    if (v.empty())
      sqlite3_bind_null(s_, i);
    else
      sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  int Step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
  bool Run() {
    int r = Step();
    return r == SQLITE_DONE || r == SQLITE_ROW;
  }
  void Reset() {
    // A reset alone keeps the old bindings, so they are cleared as well before the next row is
    // bound.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// A link in the database's place is never followed: the cache writes only
// where its folder says.
sqlite3* OpenDb(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  close(fd);
  sqlite3* db = nullptr;
  // NOMUTEX means the connection does no locking of its own, so one thread at a time may use it:
  // db_ under mutex_, the writer's and PrefetchFolder's connections on the one thread that opened
  // them.
  if (sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when the open fails, and it still has to be closed.
    sqlite3_close(db);
    return nullptr;
  }
  // Several connections share this file, so a statement that meets another's lock waits up to ten
  // seconds before it fails.
  sqlite3_busy_timeout(db, 10000);
  return db;
}

// Column readers: a value of another type (or NULL where the schema has
// none) makes the row unusable, never a crash.
bool ColText(sqlite3_stmt* q, int i, std::string& out) {
  // The type is asked first because sqlite3_column_text would convert a number to text and hide
  // the mismatch.
  if (sqlite3_column_type(q, i) != SQLITE_TEXT) return false;
  const unsigned char* t = sqlite3_column_text(q, i);
  if (!t) return false;
  out.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(q, i)));
  // A zero byte inside would cut the name short wherever it is later passed as a C string, as in
  // the stat call of CheckOnAppExit.
  return out.find('\0') == std::string::npos;
}

bool ColInt(sqlite3_stmt* q, int i, int64_t& out) {
  if (sqlite3_column_type(q, i) != SQLITE_INTEGER) return false;
  out = sqlite3_column_int64(q, i);
  return true;
}

// NULL reads as 0 (the picture's size may be unknown).
bool ColInt32(sqlite3_stmt* q, int i, int32_t& out) {
  out = 0;
  if (sqlite3_column_type(q, i) == SQLITE_NULL) return true;
  int64_t v = 0;
  if (!ColInt(q, i, v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// NULL reads as no data (a failure's row).
bool ColBlob(sqlite3_stmt* q, int i, std::vector<unsigned char>& out) {
  out.clear();
  const int type = sqlite3_column_type(q, i);
  if (type == SQLITE_NULL) return true;
  if (type != SQLITE_BLOB) return false;
  const int n = sqlite3_column_bytes(q, i);
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(q, i));
  // The limit is checked before the copy. A null pointer is fine for a blob of length zero, but
  // not for a longer one.
  if (n > kMaxThumbBytes || (n > 0 && !p)) return false;
  out.assign(p, p + n);
  return true;
}

// Whether the table is there as this program makes it; false when it is
// missing (exists = false) or differs.
bool TableMatches(sqlite3* db, const char* table, const Column* cols, size_t count, bool* exists) {
  Stmt q(db, (std::string("PRAGMA table_info(") + table + ")").c_str());
  size_t i = 0;
  bool same = q.ok();
  while (same && q.Step() == SQLITE_ROW) {
    std::string name, type;
    int64_t notNull = 0, pk = 0;
    if (i >= count || !ColText(q.get(), 1, name) || !ColText(q.get(), 2, type) || !ColInt(q.get(), 3, notNull) ||
        !ColInt(q.get(), 5, pk) || name != cols[i].name || type != cols[i].type || notNull != cols[i].notNull ||
        pk != cols[i].pk)
      same = false;
    // Counted for a differing column too, so a table that is wrong from its first column on still
    // reports that it exists.
    ++i;
  }
  *exists = i > 0;
  // The count catches a table that matches as far as it goes but lacks the last columns.
  return same && i == count;
}

// The picture size a thumbnail's PNG or JPEG header declares.
bool DeclaredSize(const std::vector<unsigned char>& d, int* w, int* h) {
  const size_t n = d.size();
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // IHDR is the first chunk: its type stands at byte 12, the width at 16 and the height at 20, so
  // 24 bytes are enough.
  if (n >= 24 && std::equal(kPng, kPng + 8, d.begin()) && std::equal(d.begin() + 12, d.begin() + 16, "IHDR")) {
    // The top byte is widened to 64 bits first, so a value with the high bit set stays positive
    // and is refused by the INT32_MAX test below.
    auto be32 = [&](size_t at) { return (int64_t(d[at]) << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3]; };
    const int64_t pw = be32(16), ph = be32(20);
    if (pw > INT32_MAX || ph > INT32_MAX) return false;
    *w = static_cast<int>(pw);
    *h = static_cast<int>(ph);
    return true;
  }
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  // Walks the JPEG segments from just after the two-byte start marker until a frame header gives
  // the size. A length that points past the end simply ends the loop.
  for (size_t at = 2; at + 4 <= n;) {
    if (d[at] != 0xFF) return false;
    const unsigned char m = d[at + 1];
    // Extra FF bytes may pad a marker, so step by one and look again.
    if (m == 0xFF) {
      ++at;
      continue;
    }
    // These markers carry no length field; reading one would take the following marker for a
    // length.
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      at += 2;
      continue;
    }
    const size_t len = (size_t(d[at + 2]) << 8) | d[at + 3];
    // Start of frame (not DHT, JPG, DAC): precision, height, width.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // The length covers its own two bytes, one of precision and two each for height and width,
      // hence at least 7. The last byte read is at + 8.
      if (at + 9 > n || len < 7) return false;
      *h = (d[at + 5] << 8) | d[at + 6];
      *w = (d[at + 7] << 8) | d[at + 8];
      return true;
    }
    // Scan data or the end of the picture before a frame header means no size can be had. A length
    // below 2 would not even cover itself.
    if (m == 0xDA || m == 0xD9 || len < 2) return false;
    // The length leaves out the two marker bytes: a segment at 2 with length 16 puts the next
    // marker at 20.
    at += 2 + len;
  }
  return false;
}

}  // namespace

// Looks in the desktop's shared thumbnail cache, where a picture's file is named by the MD5 of its
// URI. The width and height handed back are those of the original picture, 0 if the thumbnail does
// not tell, and are set only on success.
bool LoadSystemThumbnail(const std::string& pathUtf8, CKXImage& out, int32_t* width, int32_t* height) {
  struct stat st;
  if (stat(pathUtf8.c_str(), &st) != 0) return false;
  QString path = QString::fromUtf8(pathUtf8.c_str());
  QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
  QString hash = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
  QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  for (const char* size : {"large", "x-large"}) {
    QImageReader reader(cache + "/thumbnails/" + size + "/" + hash + ".png", "png");
    if (!reader.canRead()) continue;
    // The keys may stand after the pixels: read the whole picture first.
    QImage img = reader.read();
    if (img.isNull()) continue;
    // The time stored there is in whole seconds, so only tv_sec is compared. A missing key reads
    // as 0 and so fails for a file with an ordinary time.
    if (img.text("Thumb::MTime").toLongLong() != static_cast<long long>(st.st_mtim.tv_sec)) continue;
    QString thumbUri = img.text("Thumb::URI");
    // A thumbnail without the URI key is accepted; one that names another file is not.
    if (!thumbUri.isEmpty() && thumbUri.toUtf8() != uri) continue;
    const int w = img.text("Thumb::Image::Width").toInt(), h = img.text("Thumb::Image::Height").toInt();
    if (img.width() > kThumbnailSide || img.height() > kThumbnailSide)
      img = img.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!out.CreateFromQImage(img)) continue;
    *width = w;
    *height = h;
    return true;
  }
  return false;
}

CQVThumbnailCache::CQVThumbnailCache() = default;

// The writer must be joined before writer_ is destroyed, since destroying a joinable std::thread
// ends the program.
CQVThumbnailCache::~CQVThumbnailCache() { Release(); }

bool CQVThumbnailCache::Init(const WCHAR* folder) {
  // Ends an earlier writer first: it writes out its rows, and writer_ can then take a new thread.
  Release();
  if (!folder || !*folder || !CreateFolderPath(folder)) return false;
  TStringW path(folder);
  if (!path.IsEmpty() && path.c_str()[path.GetLength() - 1] != u'/') path += u"/";
  path += u"QVThumbs.db";
  const std::string p = qv::ToUtf8(path.c_str());
  std::lock_guard<std::mutex> lk(mutex_);
  setAside_.Empty();
  path_ = path;
  Opened opened = OpenSchema(p);
  if (opened == Opened::kSetAside) {
    // Kept beside under a time stamp (its journal with it), and a new one made, once.
    const std::string aside = p + "." + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
    if (std::rename(p.c_str(), aside.c_str()) == 0) {
      // The write-ahead log goes with its database; left behind, it would lie beside the new file
      // of the same name. The -shm file is only an index that SQLite rebuilds from the log.
      std::rename((p + "-wal").c_str(), (aside + "-wal").c_str());
      unlink((p + "-shm").c_str());
      setAside_ = TStringW(qv::FromUtf8(aside).c_str());
      opened = OpenSchema(p);
    }
  }
  if (opened != Opened::kOk) {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    path_.Empty();
    return false;
  }
  // Release leaves writerStop_ set, and a writer started with it would end at once. The new thread
  // first waits for mutex_, which this method holds until it returns.
  writerStop_ = false;
  writeNow_ = false;
  writer_ = std::thread(&CQVThumbnailCache::WriterLoop, this);
  return true;
}

// Called with mutex_ held. kSetAside means the file is damaged or shaped differently and may be
// moved away; kFailed means it must stay where it is. After a failure db_ may still be open, and
// Init closes it.
CQVThumbnailCache::Opened CQVThumbnailCache::OpenSchema(const std::string& p) {
  if (db_) sqlite3_close(db_);
  db_ = OpenDb(p);
  if (!db_) {
    // A link or anything but a file in the database's place goes aside; an
    // unwritable folder leaves the cache off.
    struct stat st;
    // lstat looks at the link itself, not at its target.
    return lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? Opened::kSetAside : Opened::kFailed;
  }
  auto broken = [this] {
    // The mask reduces an extended code to its primary one. Only a damaged file or one that is no
    // database goes aside; a busy or full disk leaves the cache where it is.
    const int rc = sqlite3_errcode(db_) & 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ? Opened::kSetAside : Opened::kFailed;
  };
  int64_t version = 0;
  {
    // SQLite opens the file lazily, so this first read is where a file that is no database shows
    // itself. The block finalizes the statement before the schema is changed.
    Stmt v(db_, "PRAGMA user_version");
    if (!v.ok() || v.Step() != SQLITE_ROW) return broken();
    if (!ColInt(v.get(), 0, version)) return Opened::kSetAside;
  }
  if (version > kSchemaVersion) return Opened::kFailed;  // a newer program's cache: leave it alone
  bool thumbs = false, kept = false;
  const bool thumbsSame = TableMatches(db_, "thumbs", kThumbsColumns, std::size(kThumbsColumns), &thumbs);
  const bool keptSame = TableMatches(db_, "kept", kKeptColumns, std::size(kKeptColumns), &kept);
  // A table that is missing altogether is fine and is made below; a new file has version 0 and
  // neither table.
  if ((thumbs && !thumbsSame) || (kept && !keptSame)) return Opened::kSetAside;
  // With a write-ahead log, lookups through db_ can go on while the writer commits on its own
  // connection.
  if (!Exec("PRAGMA journal_mode=WAL")) return broken();
  Exec("PRAGMA synchronous=NORMAL");
  // The version is written last, so a creation broken off midway leaves 0, and the next Init
  // completes the tables.
  const bool ok =
      Exec("CREATE TABLE IF NOT EXISTS thumbs(folder TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL,"
           " mtime INTEGER NOT NULL, width INTEGER, height INTEGER, state INTEGER NOT NULL, data BLOB,"
           " used INTEGER NOT NULL, PRIMARY KEY(folder, name))") &&
      Exec("CREATE INDEX IF NOT EXISTS thumbs_used ON thumbs(used)") &&
      Exec("CREATE TABLE IF NOT EXISTS kept(folder TEXT PRIMARY KEY)") &&
      (version != 0 || Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str()));
  return ok ? Opened::kOk : broken();
}

// Fills everything but folder and seq, which are the caller's. On false, r may be partly filled
// and must not be used.
bool CQVThumbnailCache::ReadRow(sqlite3_stmt* q, Pending& r) {
  int64_t state = 0;
  if (!ColText(q, 0, r.name) || !ColInt(q, 1, r.size) || !ColInt(q, 2, r.mtime) || !ColInt32(q, 3, r.width) ||
      !ColInt32(q, 4, r.height) || !ColInt(q, 5, state) || !ColBlob(q, 6, r.data))
    return false;
  if (state != kStateOk && state != kStateFailed) return false;
  r.state = static_cast<int>(state);
  return true;
}

void CQVThumbnailCache::Release() {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    writerStop_ = true;
  }
  writerCv_.notify_all();
  // Joined without mutex_ held, because the writer needs it to drain pending_. A row saved after
  // the join has no writer left and is dropped by the clear below.
  if (writer_.joinable()) writer_.join();
  std::lock_guard<std::mutex> lk(mutex_);
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  pending_.clear();
  prefetched_.clear();
  path_.Empty();
}

bool CQVThumbnailCache::IsOpen() const {
  std::lock_guard<std::mutex> lk(mutex_);
  return db_ != nullptr;
}

TStringW CQVThumbnailCache::GetDatabasePath() const {
  std::lock_guard<std::mutex> lk(mutex_);
  return path_;
}

// Release keeps this path, so it can still be asked for after the cache is closed.
TStringW CQVThumbnailCache::GetSetAsidePath() const {
  std::lock_guard<std::mutex> lk(mutex_);
  return setAside_;
}

// Uses db_, so the caller must hold mutex_.
bool CQVThumbnailCache::Exec(const char* sql) { return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

int CQVThumbnailCache::LastAnswer() { return tLastAnswer; }

// The caller must hold mutex_ for as long as it uses the pointer, since the writer erases from
// both maps. pending_ comes first because its rows are the newest.
const CQVThumbnailCache::Pending* CQVThumbnailCache::FindPending(const std::string& folder, const std::string& name) const {
  auto it = pending_.find({folder, name});
  if (it != pending_.end()) return &it->second;
  for (const auto& f : prefetched_) {
    if (f.first != folder) continue;
    auto r = f.second.find(name);
    return r == f.second.end() ? nullptr : &r->second;
  }
  return nullptr;
}

int CQVThumbnailCache::PrefetchFolder(const WCHAR* folder) {
  std::string f = FolderKey(folder);
  std::map<std::string, Pending> rows;
  {
    // The lock ends with this block because GetDatabasePath below takes the same mutex.
    std::lock_guard<std::mutex> lk(mutex_);
    if (!db_ || f.empty()) return 0;
    // A new folder: what the last one left pending is written now, not at its next batch.
    writeNow_ = !pending_.empty();
  }
  writerCv_.notify_all();
  // A connection of its own, so lookups go on while the folder is read.
  sqlite3* db = OpenDb(qv::ToUtf8(GetDatabasePath().c_str()));
  if (!db) return 0;
  {
    // Scoped so that the statement is finalized before sqlite3_close, which refuses to close a
    // connection with statements left.
    Stmt q(db, kFolderQuery);
    q.Bind(1, f);
    while (q.Step() == SQLITE_ROW) {
      Pending r;
      r.folder = f;
      // A row this program would not have written is no answer.
      if (ReadRow(q.get(), r)) rows.emplace(r.name, std::move(r));
    }
  }
  sqlite3_close(db);
  const int n = static_cast<int>(rows.size());
  std::lock_guard<std::mutex> lk(mutex_);
  // A folder read again replaces its old copy and moves to the back; beyond two, the front goes.
  // With A and B held, reading A gives B, A, and then reading C gives A, C.
  prefetched_.erase(std::remove_if(prefetched_.begin(), prefetched_.end(), [&](const auto& e) { return e.first == f; }),
                    prefetched_.end());
  prefetched_.emplace_back(f, std::move(rows));
  while (prefetched_.size() > 2) prefetched_.erase(prefetched_.begin());
  return n;
}

// The caller owns the returned image. On null, the record's load state tells why: QVLOAD_FAILED
// for a file that is gone or known to be bad, QVLOAD_DECODE when nothing usable was found.
CQVImageFile* CQVThumbnailCache::LoadImageIcon(const WCHAR* path, CQVListFile* record, bool fromSystem) {
  tLastAnswer = 0;
  std::string folder, name;
  int64_t size = 0, mtime = 0;
  if (!SplitPath(path, folder, name) || !FileStamp(folder + "/" + name, &size, &mtime)) {
    if (record) record->m_nLoadState = QVLOAD_FAILED;
    return nullptr;
  }
  std::vector<unsigned char> data;
  int state = 0;
  int32_t width = 0, height = 0;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    if (const Pending* p = FindPending(folder, name)) {
      // A row found with another stamp leaves state at 0 and the database is not asked; the file
      // counts as having no thumbnail here.
      if (p->size == size && p->mtime == mtime) {
        state = p->state;
        // Copied, since the writer may erase the row once the lock is gone. Decoding then runs
        // without holding up other threads.
        data = p->data;
        width = p->width;
        height = p->height;
      }
    } else if (db_) {
      Stmt q(db_, kRowQuery);
      q.Bind(1, folder).Bind(2, name);
      Pending r;
      if (q.Step() == SQLITE_ROW && ReadRow(q.get(), r) && r.size == size && r.mtime == mtime) {
        state = r.state;
        data = std::move(r.data);
        width = r.width;
        height = r.height;
      }
    }
  }
  if (state == kStateFailed) {
    if (record) record->m_nLoadState = QVLOAD_FAILED;
    return nullptr;
  }
  // A thumbnail larger than thumbnails are is dropped unread and made again.
  int declaredW = 0, declaredH = 0;
  if (state == kStateOk && !data.empty() && DeclaredSize(data, &declaredW, &declaredH) && declaredW > 0 &&
      declaredH > 0 && declaredW <= kThumbnailSide && declaredH <= kThumbnailSide) {
    auto* img = new CQVImageFile;
    if (img->Decode(data.data(), data.size())) {
      if (record) {
        record->m_info.nWidth = width;
        record->m_info.nHeight = height;
      }
      tLastAnswer = 1;
      return img;
    }
    delete img;  // a damaged row is made again
  }
  if (fromSystem) {
    CKXImage sys;
    if (LoadSystemThumbnail(folder + "/" + name, sys, &width, &height)) {
      // Stored as this cache's own, so later lookups need not search the system's. SaveThumbnail
      // locks mutex_, which is why it is not held here.
      SaveThumbnail(path, &sys, width, height);
      auto* img = new CQVImageFile;
      img->Transfer(sys);
      if (record) {
        record->m_info.nWidth = width;
        record->m_info.nHeight = height;
      }
      tLastAnswer = 2;
      return img;
    }
  }
  if (record) record->m_nLoadState = QVLOAD_DECODE;
  return nullptr;
}

// True for a failure's row as well: the state is not looked at, only whether the file has been
// dealt with in its present form.
bool CQVThumbnailCache::HasThumbnail(const WCHAR* path) {
  std::string folder, name;
  int64_t size = 0, mtime = 0;
  if (!SplitPath(path, folder, name) || !FileStamp(folder + "/" + name, &size, &mtime)) return false;
  std::lock_guard<std::mutex> lk(mutex_);
  if (const Pending* p = FindPending(folder, name)) return p->size == size && p->mtime == mtime;
  Stmt q(db_, "SELECT 1 FROM thumbs WHERE folder=?1 AND name=?2 AND size=?3 AND mtime=?4");
  return q.ok() && q.Bind(1, folder).Bind(2, name).Bind(3, size).Bind(4, mtime).Step() == SQLITE_ROW;
}

// A null or invalid thumb records a failure. True means that the row is queued, not that it is in
// the database yet.
bool CQVThumbnailCache::SaveThumbnail(const WCHAR* path, const CxImage* thumb, int32_t width, int32_t height) {
  Pending row;
  if (!SplitPath(path, row.folder, row.name) || !FileStamp(row.folder + "/" + row.name, &row.size, &row.mtime)) return false;
  row.width = width;
  row.height = height;
  row.state = kStateFailed;
  if (thumb && thumb->IsValid()) {
    // Works on a copy, since the caller's picture is const and may have to be shrunk.
    CKXImage small(*thumb);
    long w = small.GetWidth(), h = small.GetHeight();
    if (w > kThumbnailSide || h > kThumbnailSide) small.ResampleInFrame(kThumbnailSide, kThumbnailSide, true);
    std::vector<BYTE> bytes;
    // JPEG has no alpha channel, so a picture with one is kept as PNG.
    bool alpha = small.AlphaIsValid();
    small.SetJpegQuality(85);
    // An encoder error stores nothing, so the file is not marked as undecodable on account of it.
    if (!small.Encode(bytes, alpha ? CXIMAGE_FORMAT_PNG : CXIMAGE_FORMAT_JPG)) return false;
    row.data.assign(bytes.begin(), bytes.end());
    row.state = kStateOk;
  }
  {
    std::lock_guard<std::mutex> lk(mutex_);
    if (!db_) return false;
    // Lets the writer see that a row was replaced while its older version was being written.
    row.seq = ++seq_;
    const bool first = pending_.empty();
    pending_[{row.folder, row.name}] = std::move(row);
    // The writer sleeps while nothing is pending; the first row starts its clock.
    if (!first && pending_.size() < kWriterBatch) return true;
  }
  // Reached by a first row or from 64 rows on; the second to the 63rd return above without waking
  // the writer.
  writerCv_.notify_all();
  return true;
}

// Runs until a stop is asked and pending_ is empty, so rows queued before Release still get their
// turn at the database. The mutex is given up only while waiting and while writing.
void CQVThumbnailCache::WriterLoop() {
  std::unique_lock<std::mutex> lk(mutex_);
  sqlite3* wdb = OpenDb(qv::ToUtf8(path_.c_str()));
  while (!writerStop_ || !pending_.empty()) {
    if (pending_.empty()) {
      writerCv_.wait(lk);
      continue;
    }
    // A part batch goes once no row came for a moment (the decoders are idle).
    for (uint64_t seen = seq_; !writerStop_ && !writeNow_ && pending_.size() < kWriterBatch; seen = seq_) {
      // Ends the wait on a stop, a flush, a full batch, or 150 ms without a new row. With rows at
      // 0, 100 and 200 ms, the checks at 150 and 300 see a changed seq_, and the one at 450 sends
      // all three.
      if (writerCv_.wait_for(lk, kWriterDelay,
                             [this] { return writerStop_ || writeNow_ || pending_.size() >= kWriterBatch; }) ||
          seq_ == seen)
        break;
    }
    // Cleared before the rows are taken, so a request made during the write counts for the next
    // round.
    writeNow_ = false;
    std::vector<Pending> batch;
    batch.reserve(pending_.size());
    for (auto& kv : pending_) batch.push_back(kv.second);
    lk.unlock();
    // Rows stay pending (and answer lookups) until they are in the database.
    bool written = false;
    if (wdb) {
      // Takes the write lock at the start, so waiting for another connection happens here and not
      // halfway through the rows.
      sqlite3_exec(wdb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      Stmt ins(wdb,
               "INSERT OR REPLACE INTO thumbs(folder, name, size, mtime, width, height, state, data, used)"
               " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
      written = ins.ok();
      const int64_t now = Now();
      for (const Pending& r : batch) {
        if (!written) break;
        ins.Bind(1, r.folder).Bind(2, r.name).Bind(3, r.size).Bind(4, r.mtime).Bind(5, int64_t(r.width));
        ins.Bind(6, int64_t(r.height)).Bind(7, int64_t(r.state)).Bind(8, r.data).Bind(9, now);
        // One failed row stops the loop and the whole batch is rolled back.
        written = ins.Run();
        ins.Reset();
      }
      written = sqlite3_exec(wdb, written ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && written;
    }
    lk.lock();
    // Rows leave pending_ even when the write failed; otherwise a database that cannot be written
    // would keep this loop, and the join in Release, from ever ending. Such files are just decoded
    // again later.
    for (const Pending& r : batch) {
      auto it = pending_.find({r.folder, r.name});
      // A newer row of the same file came meanwhile: it stays for the next batch.
      if (it != pending_.end() && it->second.seq == r.seq) pending_.erase(it);
      // A copy read ahead is older than what was just written.
      for (auto& f : prefetched_)
        if (f.first == r.folder) f.second.erase(r.name);
    }
    (void)written;
    // Flush waits on this same condition for pending_ to become empty.
    writerCv_.notify_all();
  }
  lk.unlock();
  if (wdb) sqlite3_close(wdb);
}

// Must be called without mutex_ held. The wait is limited to 20 seconds, so a caller goes on even
// if the writer has not finished.
void CQVThumbnailCache::Flush() {
  std::unique_lock<std::mutex> lk(mutex_);
  if (!writer_.joinable()) return;
  // Spares the writer its 150 ms of waiting for more rows. With nothing pending the flag stays
  // off, so it does not cut short a later batch.
  writeNow_ = !pending_.empty();
  writerCv_.notify_all();
  // The writer takes everything pending at once; wait for it to be written.
  writerCv_.wait_for(lk, std::chrono::seconds(20), [this] { return pending_.empty(); });
}

bool CQVThumbnailCache::RemoveCache(const WCHAR* path, bool recursive) {
  std::string folder, name;
  std::string f = FolderKey(path);
  bool split = SplitPath(path, folder, name);
  // A row still pending would otherwise be written after the delete and bring the thumbnail back.
  Flush();
  std::lock_guard<std::mutex> lk(mutex_);
  prefetched_.clear();
  if (!db_ || f.empty()) return false;
  bool ok = true;
  // Success means that the statement ran; a path without a row is no failure.
  if (split) ok = Stmt(db_, "DELETE FROM thumbs WHERE folder=?1 AND name=?2").Bind(1, folder).Bind(2, name).Run();
  if (recursive) {
    ok = Stmt(db_, "DELETE FROM thumbs WHERE folder=?1 OR (folder>=?2 AND folder<?3)")
             .Bind(1, f)
             .Bind(2, Below(f))
             .Bind(3, BelowEnd(f))
             .Run() &&
         ok;
  }
  return ok;
}

bool CQVThumbnailCache::RenameCache(const WCHAR* oldPath, const WCHAR* newPath, bool isFolder) {
  std::string of, on, nf, nn;
  if (!SplitPath(oldPath, of, on) || !SplitPath(newPath, nf, nn)) return false;
  Flush();
  std::lock_guard<std::mutex> lk(mutex_);
  prefetched_.clear();
  if (!db_) return false;
  // OR REPLACE lets the moved row take the place of one already stored under the new name, where a
  // plain UPDATE would fail on the key.
  if (!isFolder)
    return Stmt(db_, "UPDATE OR REPLACE thumbs SET folder=?3, name=?4 WHERE folder=?1 AND name=?2")
        .Bind(1, of)
        .Bind(2, on)
        .Bind(3, nf)
        .Bind(4, nn)
        .Run();
  std::string o = FolderKey(oldPath), n = FolderKey(newPath);
  // One transaction for both tables, so the thumbnails and the kept marks move together or not at
  // all.
  bool ok = Exec("BEGIN IMMEDIATE");
  // The folder itself and every folder below it, in both tables.
  for (const char* table : {"thumbs", "kept"}) {
    // Swaps the leading part only. Renaming "/a" to "/b" takes "/a/c" from its third character,
    // "/c", and gives "/b/c"; "/a" itself leaves nothing over and becomes "/b".
    std::string sql = std::string("UPDATE OR REPLACE ") + table +
                      " SET folder=?2 || substr(folder, length(?1) + 1) WHERE folder=?1 OR (folder>=?3 AND folder<?4)";
    ok = ok && Stmt(db_, sql.c_str()).Bind(1, o).Bind(2, n).Bind(3, Below(o)).Bind(4, BelowEnd(o)).Run();
  }
  return Exec(ok ? "COMMIT" : "ROLLBACK") && ok;
}

bool CQVThumbnailCache::ClearAll() {
  Flush();
  std::lock_guard<std::mutex> lk(mutex_);
  prefetched_.clear();
  // DELETE only marks pages as free; VACUUM rebuilds the file without them. The marks in the kept
  // table remain.
  return Exec("DELETE FROM thumbs") && Exec("PRAGMA wal_checkpoint(TRUNCATE)") && Exec("VACUUM");
}

// A kept folder is spared when CheckOnAppExit trims to the cap, though rows of files that are gone
// are still removed. The mark holds for this one folder, not for those below it.
bool CQVThumbnailCache::KeepFolder(const WCHAR* folder, bool keep) {
  std::string f = FolderKey(folder);
  std::lock_guard<std::mutex> lk(mutex_);
  if (!db_ || f.empty()) return false;
  if (keep) return Stmt(db_, "INSERT OR IGNORE INTO kept(folder) VALUES(?1)").Bind(1, f).Run();
  return Stmt(db_, "DELETE FROM kept WHERE folder=?1").Bind(1, f).Run();
}

bool CQVThumbnailCache::IsFolderKept(const WCHAR* folder) {
  std::string f = FolderKey(folder);
  std::lock_guard<std::mutex> lk(mutex_);
  Stmt q(db_, "SELECT 1 FROM kept WHERE folder=?1");
  return q.ok() && q.Bind(1, f).Step() == SQLITE_ROW;
}

// Moves the folder's rows to the end of the order in which CheckOnAppExit trims. Rows still
// pending are not reached, but the writer stamps them with the time of writing.
void CQVThumbnailCache::TouchFolder(const WCHAR* folder) {
  std::string f = FolderKey(folder);
  std::lock_guard<std::mutex> lk(mutex_);
  if (db_) Stmt(db_, "UPDATE thumbs SET used=?2 WHERE folder=?1").Bind(1, f).Bind(2, Now()).Run();
}

// Returns how many rows were removed. The time budget limits only the search for missing files,
// which touches the disk once per row; trimming to the cap runs to its end.
int CQVThumbnailCache::CheckOnAppExit(int64_t capBytes, int timeBudgetMs) {
  Flush();
  std::lock_guard<std::mutex> lk(mutex_);
  if (!db_) return 0;
  auto start = std::chrono::steady_clock::now();
  auto out = [&] {
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeBudgetMs);
  };
  int removed = 0;
  // Rows of files that are gone, oldest use first, as far as time allows.
  std::vector<std::pair<std::string, std::string>> gone;
  {
    Stmt q(db_, "SELECT folder, name FROM thumbs ORDER BY used");
    while (q.Step() == SQLITE_ROW && !out()) {
      std::string folder, name;
      if (!ColText(q.get(), 0, folder) || !ColText(q.get(), 1, name)) continue;
      struct stat st;
      if (stat((folder + "/" + name).c_str(), &st) != 0) gone.emplace_back(folder, name);
    }
  }
  Exec("BEGIN IMMEDIATE");
  {
    Stmt del(db_, "DELETE FROM thumbs WHERE folder=?1 AND name=?2");
    // Deleted only after the SELECT above is finalized, so the scan never runs over a table that
    // is changing.
    for (auto& g : gone) {
      del.Bind(1, g.first).Bind(2, g.second).Run();
      del.Reset();
      ++removed;
    }
  }
  // Then the least recently used rows outside kept folders, until within the cap.
  for (;;) {
    // Summed anew after each round of up to 256 deletions. Failure rows hold NULL and add nothing.
    Stmt total(db_, "SELECT coalesce(sum(length(data)), 0) FROM thumbs");
    int64_t bytes = total.Step() == SQLITE_ROW ? sqlite3_column_int64(total.get(), 0) : 0;
    if (bytes <= capBytes) break;
    // The NULL filter matters: with a NULL in the list, NOT IN is never true, and nothing would be
    // deleted.
    Stmt del(db_,
             "DELETE FROM thumbs WHERE rowid IN (SELECT rowid FROM thumbs WHERE folder NOT IN"
             " (SELECT folder FROM kept WHERE folder IS NOT NULL)"
             " ORDER BY used LIMIT 256)");
    // When only rows of kept folders are left, nothing changes any more; without this test the
    // loop would not end while they exceed the cap.
    if (!del.Run() || sqlite3_changes(db_) == 0) break;
    removed += sqlite3_changes(db_);
  }
  Exec("COMMIT");
  // Comes after the COMMIT because a checkpoint cannot run inside a transaction. It moves the log
  // into the database and cuts the log file to zero length.
  Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  return removed;
}

// Flushes first so that pending rows count too. Gives 0 when the cache is closed or the query
// fails.
int64_t CQVThumbnailCache::QueryNumber(const char* sql) {
  Flush();
  std::lock_guard<std::mutex> lk(mutex_);
  Stmt q(db_, sql);
  return q.Step() == SQLITE_ROW ? sqlite3_column_int64(q.get(), 0) : 0;
}

int64_t CQVThumbnailCache::GetRowCount() { return QueryNumber("SELECT count(*) FROM thumbs"); }
int64_t CQVThumbnailCache::GetDataBytes() { return QueryNumber("SELECT coalesce(sum(length(data)), 0) FROM thumbs"); }

// Only sets the kept mark in the database; no folder is made on disk.
bool CThumbFolder::CreateQuorvaneThumbFolder(const WCHAR* folder) { return gThumbnailCache.KeepFolder(folder, true); }

int CThumbFolder::CheckOnAppExit() { return gThumbnailCache.CheckOnAppExit(); }
