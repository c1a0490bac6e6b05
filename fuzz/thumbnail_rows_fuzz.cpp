// Thumbnail cache rows: a database with rows of any type and value (and a
// table without its constraints) read by the cache as a program starts and
// shows a folder: never a crash, never a thumbnail larger than thumbnails are.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kxuilib/lists/list_items.h"
#include "kxuilib/lists/qvimagefile.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "platform/win/text.h"
#include "gui_app.h"
#include "seeds.h"

namespace {

const std::string& Scratch() {
  static const std::string dir = [] {
    // In memory where there is such a folder: each input makes a database, and syncs on a disk would dominate.
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
    std::string d = base + "/thumbnail_rows_fuzz." + std::to_string(getpid());
    static char made[4096];
    std::snprintf(made, sizeof(made), "%s", d.c_str());
    std::atexit([] { QDir(QString::fromLocal8Bit(made)).removeRecursively(); });
    QDir().mkpath(QString::fromStdString(d + "/pics"));
    QDir().mkpath(QString::fromStdString(d + "/db"));
    CKXImage pic;
    pic.Create(32, 24, 24);
    pic.SaveFile(reinterpret_cast<const WCHAR*>(qv::FromUtf8(d + "/pics/p.jpg").c_str()));
    return d;
  }();
  return dir;
}

std::string Pics() { return Scratch() + "/pics"; }
std::string Picture() { return Pics() + "/p.jpg"; }

// Input: a schema byte, then rows of a flag byte and typed values.
class Reader {
 public:
  Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool done() const { return at_ >= n_; }
  uint8_t Byte() { return at_ < n_ ? d_[at_++] : 0; }
  std::string Bytes(size_t len) {
    len = std::min(len, n_ - at_);
    std::string s(reinterpret_cast<const char*>(d_ + at_), len);
    at_ += len;
    return s;
  }

 private:
  const uint8_t* d_;
  size_t n_, at_ = 0;
};

// Binds the next value: NULL, an integer, a real, text or a blob.
void BindValue(Reader& r, sqlite3_stmt* st, int i) {
  switch (r.Byte() % 5) {
    case 0: sqlite3_bind_null(st, i); break;
    case 1: {
      int64_t v = 0;
      const std::string b = r.Bytes(8);
      std::memcpy(&v, b.data(), b.size());
      sqlite3_bind_int64(st, i, v);
      break;
    }
    case 2: {
      double v = 0;
      const std::string b = r.Bytes(8);
      std::memcpy(&v, b.data(), b.size());
      sqlite3_bind_double(st, i, v);
      break;
    }
    case 3: {
      const std::string b = r.Bytes(r.Byte());
      sqlite3_bind_text(st, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      break;
    }
    default: {
      const size_t len = (size_t(r.Byte()) << 8) | r.Byte();
      const std::string b = r.Bytes(len);
      sqlite3_bind_blob(st, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
  }
}

// Encodes one row for the seeds: flags 7 (this folder, the picture, its stamp).
void PutInt(std::string& s, int64_t v) {
  s += char(1);
  s.append(reinterpret_cast<const char*>(&v), 8);
}
void PutBlob(std::string& s, const std::string& b) {
  s += char(4);
  s += char(b.size() >> 8);
  s += char(b.size() & 0xFF);
  s += b;
}

}  // namespace

void QvFuzzSeeds(std::vector<std::string>& seeds) {
  EnsureGuiApplication();
  CKXImage pic;
  pic.Create(24, 16, 24);
  std::vector<BYTE> jpg;
  pic.SetJpegQuality(85);
  pic.Encode(jpg, CXIMAGE_FORMAT_JPG);
  CKXImage big;
  big.Create(512, 512, 1);
  std::vector<BYTE> png;
  big.Encode(png, CXIMAGE_FORMAT_PNG);
  for (const auto& data : {std::string(jpg.begin(), jpg.end()), std::string(png.begin(), png.end())}) {
    std::string s(1, char(0));
    s += char(7);
    PutInt(s, 640);
    PutInt(s, 480);
    PutInt(s, 1);
    PutBlob(s, data.substr(0, 0xFFFF));
    PutInt(s, 1);
    seeds.push_back(s);
  }
  // No NOT NULL, a NULL name, a text size and a failure's row.
  std::string s(1, char(1));
  s += char(5);
  s += char(0);  // name
  s += char(3);
  s += char(3);
  s += "abc";  // mtime as text
  PutInt(s, 1);
  PutInt(s, 1);
  PutInt(s, 2);
  s += char(0);
  PutInt(s, 1);
  seeds.push_back(s);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureGuiApplication();
  const std::string dbFolder = Scratch() + "/db";
  for (const QString& f : QDir(QString::fromStdString(dbFolder)).entryList(QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(QString::fromStdString(dbFolder) + "/" + f);
  Reader r(data, size);
  const bool constrained = r.Byte() % 2 == 0;
  sqlite3* db = nullptr;
  if (sqlite3_open((dbFolder + "/QVThumbs.db").c_str(), &db) != SQLITE_OK) std::abort();
  const char* schema = constrained
      ? "CREATE TABLE thumbs(folder TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL, mtime INTEGER NOT NULL,"
        " width INTEGER, height INTEGER, state INTEGER NOT NULL, data BLOB, used INTEGER NOT NULL,"
        " PRIMARY KEY(folder, name)); CREATE TABLE kept(folder TEXT PRIMARY KEY)"
      : "CREATE TABLE thumbs(folder TEXT, name TEXT, size INTEGER, mtime INTEGER, width INTEGER, height INTEGER,"
        " state INTEGER, data BLOB, used INTEGER, PRIMARY KEY(folder, name))";
  // The rows are written at once (no sync a row), as a program's last batch would be.
  sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  struct stat st;
  stat(Picture().c_str(), &st);
  const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO thumbs VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)", -1, &ins, nullptr);
  for (int rows = 0; !r.done() && rows < 16; ++rows) {
    const uint8_t flags = r.Byte();
    if (flags & 1) sqlite3_bind_text(ins, 1, Pics().c_str(), -1, SQLITE_TRANSIENT);
    else BindValue(r, ins, 1);
    if (flags & 2) sqlite3_bind_text(ins, 2, "p.jpg", -1, SQLITE_STATIC);
    else BindValue(r, ins, 2);
    if (flags & 4) {
      sqlite3_bind_int64(ins, 3, st.st_size);
      sqlite3_bind_int64(ins, 4, mtime);
    } else {
      BindValue(r, ins, 3);
      BindValue(r, ins, 4);
    }
    for (int i = 5; i <= 9; ++i) BindValue(r, ins, i);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    sqlite3_clear_bindings(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  CQVThumbnailCache cache;
  if (!cache.Init(reinterpret_cast<const WCHAR*>(qv::FromUtf8(dbFolder).c_str()))) return 0;
  const std::u16string pics = qv::FromUtf8(Pics()), picture = qv::FromUtf8(Picture());
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) cache.PrefetchFolder(reinterpret_cast<const WCHAR*>(pics.c_str()));
    CQVListFile record;
    CQVImageFile* img = cache.LoadImageIcon(reinterpret_cast<const WCHAR*>(picture.c_str()), &record, false);
    if (img && (img->GetWidth() > DWORD(kThumbnailSide) || img->GetHeight() > DWORD(kThumbnailSide))) std::abort();
    delete img;
  }
  cache.HasThumbnail(reinterpret_cast<const WCHAR*>(picture.c_str()));
  cache.CheckOnAppExit(int64_t(1) << 30, 200);
  cache.Release();
  return 0;
}
