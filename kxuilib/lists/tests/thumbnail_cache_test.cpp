// The thumbnail cache database: answers on a second visit, files that
// changed, failures kept, removing and renaming, the exit check, the
// desktop's own thumbnails, the background decode into a list, and its
// release while jobs still arrive.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QImage>
#include <QUrl>

#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <functional>
#include <atomic>
#include <ctime>
#include <future>
#include <thread>

#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/tests/lists_fixture.h"
#include "kxuilib/lists/thumbnail_cache.h"

using namespace liststest;

namespace {

// A PNG with tEXt chunks added before its end (Qt's writer cannot name keys with "::").
QByteArray PngWithTexts(const QImage& img, const std::vector<std::pair<std::string, std::string>>& texts) {
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  QByteArray chunks;
  for (const auto& t : texts) {
    QByteArray body = QByteArray("tEXt") + QByteArray::fromStdString(t.first) + '\0' + QByteArray::fromStdString(t.second);
    quint32 len = static_cast<quint32>(body.size() - 4);
    quint32 crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size()));
    for (int s = 24; s >= 0; s -= 8) chunks += static_cast<char>((len >> s) & 0xFF);
    chunks += body;
    for (int s = 24; s >= 0; s -= 8) chunks += static_cast<char>((crc >> s) & 0xFF);
  }
  png.insert(png.size() - 12, chunks);  // before IEND
  return png;
}

class CacheTest : public qvtest::AppTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cache.Init(W(db.path()).c_str()));
  }
  // What the cache answers for path: 0 miss (to decode), 1 database, 2 system, -1 a kept failure.
  int Ask(const std::string& path, CQVImageFile** out = nullptr) {
    CQVListFile rec;
    CQVImageFile* img = cache.LoadImageIcon(W(path).c_str(), &rec, true);
    int answer = img ? CQVThumbnailCache::LastAnswer() : (rec.m_nLoadState == QVLOAD_FAILED ? -1 : 0);
    if (out)
      *out = img;
    else
      delete img;
    return answer;
  }
  bool Store(const std::string& path) {
    CKXImage t;
    SIZE full;
    if (!t.LoadThumbnail(W(path).c_str(), kThumbnailSide, &full)) return cache.SaveThumbnail(W(path).c_str(), nullptr, 0, 0);
    return cache.SaveThumbnail(W(path).c_str(), &t, full.cx, full.cy);
  }
  TempFolder db, pics;
  CQVThumbnailCache cache;
};

TEST_F(CacheTest, SecondVisitFromTheDatabaseAChangedFileAgain) {
  const std::string p = pics / "photo.jpg";
  ASSERT_TRUE(WritePicture(p, 1200, 900, 1));
  EXPECT_EQ(Ask(p), 0);
  ASSERT_TRUE(Store(p));
  // Answered while the row waits for the writer, and after it is written.
  CQVImageFile* img = nullptr;
  EXPECT_EQ(Ask(p, &img), 1);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->GetWidth(), 256u);
  EXPECT_EQ(img->GetHeight(), 192u);
  delete img;
  cache.Flush();
  EXPECT_EQ(cache.GetRowCount(), 1);
  CQVListFile rec;
  img = cache.LoadImageIcon(W(p).c_str(), &rec, false);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(rec.m_info.nWidth, 1200);
  EXPECT_EQ(rec.m_info.nHeight, 900);
  delete img;
  // Another program opening the same database sees the rows.
  CQVThumbnailCache other;
  ASSERT_TRUE(other.Init(W(db.path()).c_str()));
  CQVListFile rec2;
  img = other.LoadImageIcon(W(p).c_str(), &rec2, false);
  EXPECT_NE(img, nullptr);
  delete img;
  other.Release();
  // Rewritten (same second, other size): decoded again.
  ASSERT_TRUE(WritePicture(p, 800, 600, 2));
  EXPECT_EQ(Ask(p), 0);
  // The row is JPEG without alpha, PNG with it.
  const std::string png = pics / "alpha.png";
  CKXImage a;
  a.Create(300, 200, 32);
  a.AlphaSet32(100);
  ASSERT_TRUE(a.SaveFile(W(png).c_str()));
  ASSERT_TRUE(Store(png));
  cache.Flush();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((db / "QVThumbs.db").c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT name, hex(substr(data, 1, 4)) FROM thumbs ORDER BY name", -1, &q, nullptr), SQLITE_OK);
  std::map<std::string, std::string> heads;
  while (sqlite3_step(q) == SQLITE_ROW)
    heads[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))] = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
  sqlite3_finalize(q);
  sqlite3_close(raw);
  EXPECT_EQ(heads["photo.jpg"].substr(0, 4), "FFD8");
  EXPECT_EQ(heads["alpha.png"], "89504E47");
}

TEST_F(CacheTest, FailuresKeptUntilTheFileChanges) {
  const std::string p = pics / "broken.jpg";
  ASSERT_TRUE(WriteBytes(p, "no picture in here"));
  ASSERT_TRUE(Store(p));
  EXPECT_EQ(Ask(p), -1);
  EXPECT_EQ(Ask(p), -1);
  ASSERT_TRUE(WritePicture(p, 100, 80));
  EXPECT_EQ(Ask(p), 0);
  ASSERT_TRUE(Store(p));
  EXPECT_EQ(Ask(p), 1);
  // A file that is gone is no hit either.
  ASSERT_EQ(unlink(p.c_str()), 0);
  EXPECT_EQ(Ask(p), -1);
}

TEST_F(CacheTest, RemoveAndRenameFilesAndFolderTrees) {
  ASSERT_EQ(mkdir((pics / "trip").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((pics / "trip/day1").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((pics / "tripod").c_str(), 0755), 0);  // shares the name's start only
  for (const char* f : {"trip/a.jpg", "trip/day1/b.jpg", "tripod/c.jpg", "top.jpg"}) {
    ASSERT_TRUE(WritePicture(pics / f, 60, 40));
    ASSERT_TRUE(Store(pics / f));
  }
  cache.Flush();
  ASSERT_EQ(cache.GetRowCount(), 4);
  // A file renamed keeps its thumbnail under the new name.
  ASSERT_EQ(rename((pics / "top.jpg").c_str(), (pics / "renamed.jpg").c_str()), 0);
  ASSERT_TRUE(cache.RenameCache(W(pics / "top.jpg").c_str(), W(pics / "renamed.jpg").c_str(), false));
  EXPECT_EQ(Ask(pics / "renamed.jpg"), 1);
  // A folder renamed carries its sub-folders with it.
  ASSERT_EQ(rename((pics / "trip").c_str(), (pics / "holiday").c_str()), 0);
  ASSERT_TRUE(cache.RenameCache(W(pics / "trip").c_str(), W(pics / "holiday").c_str(), true));
  EXPECT_EQ(Ask(pics / "holiday/a.jpg"), 1);
  EXPECT_EQ(Ask(pics / "holiday/day1/b.jpg"), 1);
  EXPECT_EQ(Ask(pics / "tripod/c.jpg"), 1);
  // Removing a folder tree removes nothing beside it.
  ASSERT_TRUE(cache.RemoveCache(W(pics / "holiday").c_str(), true));
  EXPECT_EQ(Ask(pics / "holiday/a.jpg"), 0);
  EXPECT_EQ(Ask(pics / "holiday/day1/b.jpg"), 0);
  EXPECT_EQ(Ask(pics / "tripod/c.jpg"), 1);
  ASSERT_TRUE(cache.RemoveCache(W(pics / "renamed.jpg").c_str(), false));
  EXPECT_EQ(Ask(pics / "renamed.jpg"), 0);
  EXPECT_EQ(cache.GetRowCount(), 1);
  ASSERT_TRUE(cache.ClearAll());
  EXPECT_EQ(cache.GetRowCount(), 0);
}

TEST_F(CacheTest, ExitCheckDropsVanishedFilesThenOldestOutsideKeptFolders) {
  ASSERT_EQ(mkdir((pics / "fav").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((pics / "other").c_str(), 0755), 0);
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(WritePicture(pics / ("fav/" + std::to_string(i) + ".jpg"), 500, 400, i));
    ASSERT_TRUE(WritePicture(pics / ("other/" + std::to_string(i) + ".jpg"), 500, 400, i + 10));
    ASSERT_TRUE(Store(pics / ("fav/" + std::to_string(i) + ".jpg")));
    ASSERT_TRUE(Store(pics / ("other/" + std::to_string(i) + ".jpg")));
  }
  ASSERT_TRUE(WritePicture(pics / "gone.jpg", 300, 200));
  ASSERT_TRUE(Store(pics / "gone.jpg"));
  cache.Flush();
  ASSERT_TRUE(CThumbFolder::CreateQuorvaneThumbFolder(W(pics / "fav").c_str()) || cache.KeepFolder(W(pics / "fav").c_str(), true));
  ASSERT_TRUE(cache.KeepFolder(W(pics / "fav").c_str(), true));
  EXPECT_TRUE(cache.IsFolderKept(W(pics / "fav").c_str()));
  ASSERT_EQ(unlink((pics / "gone.jpg").c_str()), 0);
  const int64_t all = cache.GetDataBytes();
  // Within a cap the vanished file is the only loss.
  EXPECT_EQ(cache.CheckOnAppExit(all * 2), 1);
  EXPECT_EQ(cache.GetRowCount(), 12);
  // A cap of half: rows outside the kept folder go, the kept ones stay.
  EXPECT_GT(cache.CheckOnAppExit(all / 2), 0);
  EXPECT_LE(cache.GetDataBytes(), all / 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Ask(pics / ("fav/" + std::to_string(i) + ".jpg")), 1) << i;
  EXPECT_EQ(Ask(pics / "other/0.jpg"), 0);
}

TEST_F(CacheTest, CurrentDesktopThumbnailAnswersAFirstVisit) {
  const std::string p = pics / "shot.jpg";
  ASSERT_TRUE(WritePicture(p, 900, 600, 4));
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(p)).toEncoded();
  QString md5 = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex();
  std::string cacheHome = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : (std::string(std::getenv("HOME")) + "/.cache");
  std::string large = cacheHome + "/thumbnails/large";
  ASSERT_EQ(RunTool({"mkdir", "-p", large}), 0);
  auto write = [&](long long mtime) {
    QImage t(256, 171, QImage::Format_RGB32);
    t.fill(QColor(10, 200, 30));
    QByteArray png = PngWithTexts(t, {{"Thumb::URI", uri.toStdString()},
                                      {"Thumb::MTime", std::to_string(mtime)},
                                      {"Thumb::Image::Width", "900"},
                                      {"Thumb::Image::Height", "600"}});
    return WriteBytes(large + "/" + md5.toStdString() + ".png", png.toStdString());
  };
  // An old one (another time stamp) is no answer.
  ASSERT_TRUE(write(st.st_mtim.tv_sec - 100));
  EXPECT_EQ(Ask(p), 0);
  ASSERT_TRUE(write(st.st_mtim.tv_sec));
  CQVImageFile* img = nullptr;
  EXPECT_EQ(Ask(p, &img), 2);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->GetWidth(), 256u);
  RGBQUAD c = img->GetPixelColor(10, 10);
  EXPECT_GT(c.rgbGreen, 180);
  delete img;
  // It went into our own cache; the desktop's file is left as it was.
  EXPECT_EQ(Ask(p), 1);
  unlink((large + "/" + md5.toStdString() + ".png").c_str());
}

TEST_F(CacheTest, ListFillsFromTheBackgroundTaskThenFromTheDatabase) {
  ThumbFolder();  // the list uses the program's one cache
  const int n = 40;
  for (int i = 0; i < n; ++i) ASSERT_TRUE(WritePicture(pics / ("p" + std::to_string(i) + ".jpg"), 640, 480, i));
  auto visit = [&](int* fromDb) {
    CQVPicListView list;
    list.resize(900, 700);
    EXPECT_TRUE(list.Create(nullptr));
    EXPECT_TRUE(list.UpdateFolder(W(pics.path()).c_str(), 0));
    bool done = qvtest::WaitUntil([&] {
      if (list.IsSearching()) return false;
      for (int i = 0; i < list.GetFileCount(); ++i)
        if (list.GetListFile(i)->m_nLoadState != QVLOAD_DONE) return false;
      return list.GetFileCount() == n;
    });
    EXPECT_TRUE(done);
    *fromDb = static_cast<int>(gThumbBKTask.GetDecodedCount());
  };
  const int before = static_cast<int>(gThumbBKTask.GetDecodedCount());
  int decoded;
  visit(&decoded);
  EXPECT_EQ(decoded - before, n);
  gThumbnailCache.Flush();
  EXPECT_GE(gThumbnailCache.GetRowCount(), n);
  // The second visit decodes nothing.
  int again;
  visit(&again);
  EXPECT_EQ(again, decoded);
}

TEST_F(CacheTest, TheBackgroundTaskEndsWhenReleasedWhileJobsStillArrive) {
  // At exit a list's loader may still hand in files while the program
  // releases the task: the release must end, never wait for workers that
  // a new job woke into waiting again.
  ThumbFolder();
  const int n = 6;
  for (int i = 0; i < n; ++i) ASSERT_TRUE(WritePicture(pics / ("r" + std::to_string(i) + ".jpg"), 320, 240, i));
  CQVPicListView list;
  list.resize(600, 400);
  ASSERT_TRUE(list.Create(nullptr));
  ASSERT_TRUE(list.UpdateFolder(W(pics.path()).c_str(), 0));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !list.IsSearching() && list.GetFileCount() == n; }));
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    while (feeding)
      for (int i = 0; i < n && feeding; ++i)
        gThumbBKTask.AddFiles(list.GetListFile(i), W(pics / ("r" + std::to_string(i) + ".jpg")).c_str(), i);
  });
  for (int round = 0; round < 100; ++round) {
    auto released = std::make_shared<std::promise<void>>();
    std::future<void> done = released->get_future();
    std::thread([released] {
      gThumbBKTask.Release(true);
      released->set_value();
    }).detach();
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the release never ended (round " << round << ")";
      std::_Exit(1);  // the stuck workers would hold the process at exit too
    }
  }
  feeding = false;
  feeder.join();
  gThumbBKTask.Release(true);
}

}  // namespace

namespace {

// Runs SQL on a connection of its own; false on any error.
bool RawSql(const std::string& dbPath, const std::string& sql) {
  sqlite3* raw = nullptr;
  bool ok = sqlite3_open(dbPath.c_str(), &raw) == SQLITE_OK &&
            sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(raw);
  return ok;
}

int64_t RawCount(const std::string& dbPath) {
  sqlite3* raw = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(dbPath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM thumbs", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
      n = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
  }
  sqlite3_close(raw);
  return n;
}

std::vector<std::string> SetAside(const std::string& folder) {
  std::vector<std::string> out;
  for (const QString& n : QDir(QString::fromStdString(folder)).entryList({"QVThumbs.db.*"}, QDir::Files | QDir::System))
    if (!n.endsWith("-wal") && !n.endsWith("-shm")) out.push_back(n.toStdString());
  return out;
}

}  // namespace

// Databases another hand left in the cache's place: each is set aside under
// a time stamp and a new one made, and the cache then works; a newer
// program's cache and an unusable folder are left alone.
TEST_F(CacheTest, UnusableDatabasesAreSetAsideOnceAndANewOneMade) {
  cache.Release();
  const std::string p = pics / "photo.jpg";
  ASSERT_TRUE(WritePicture(p, 640, 480, 3));
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  const std::string stamp = std::to_string(st.st_size) + ", " +
                            std::to_string(int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  const std::string outside = pics / "elsewhere.db";
  struct Case {
    const char* what;
    std::function<bool(const std::string& dbPath)> make;
  };
  const std::vector<Case> cases = {
      {"no NOT NULL and a NULL name",
       [&](const std::string& d) {
         return RawSql(d, "CREATE TABLE thumbs(folder TEXT, name TEXT, size INTEGER, mtime INTEGER, width INTEGER,"
                          " height INTEGER, state INTEGER, data BLOB, used INTEGER, PRIMARY KEY(folder, name));"
                          "INSERT INTO thumbs VALUES('" + pics.path() + "', NULL, 1, 1, 1, 1, 1, NULL, 1);"
                          "INSERT INTO thumbs VALUES('" + pics.path() + "', 'photo.jpg', " + stamp + ", 1, 1, 1, x'00', 1)");
       }},
      {"a column missing",
       [&](const std::string& d) { return RawSql(d, "CREATE TABLE thumbs(folder TEXT NOT NULL, name TEXT NOT NULL)"); }},
      {"not a database", [&](const std::string& d) { return WriteBytes(d, std::string(4096, 'x')); }},
      {"a link to a file elsewhere",
       [&](const std::string& d) { return WriteBytes(outside, "") && symlink(outside.c_str(), d.c_str()) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string dbPath = folder / "QVThumbs.db";
    ASSERT_TRUE(c.make(dbPath));
    CQVThumbnailCache hostile;
    ASSERT_TRUE(hostile.Init(W(folder.path()).c_str()));
    const std::vector<std::string> aside = SetAside(folder.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(U8(hostile.GetSetAsidePath().c_str()), folder / aside[0]);
    EXPECT_EQ(hostile.PrefetchFolder(W(pics.path()).c_str()), 0);
    CQVListFile rec;
    EXPECT_EQ(hostile.LoadImageIcon(W(p).c_str(), &rec, false), nullptr);
    CKXImage t;
    SIZE full;
    ASSERT_TRUE(t.LoadThumbnail(W(p).c_str(), kThumbnailSide, &full));
    ASSERT_TRUE(hostile.SaveThumbnail(W(p).c_str(), &t, full.cx, full.cy));
    hostile.Flush();
    EXPECT_EQ(hostile.GetRowCount(), 1);
    hostile.Release();
    ASSERT_EQ(lstat(dbPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The next start finds its own database: nothing more is set aside.
    CQVThumbnailCache again;
    ASSERT_TRUE(again.Init(W(folder.path()).c_str()));
    EXPECT_TRUE(again.GetSetAsidePath().IsEmpty());
    EXPECT_EQ(SetAside(folder.path()).size(), 1u);
    CQVListFile rec2;
    CQVImageFile* img = again.LoadImageIcon(W(p).c_str(), &rec2, false);
    EXPECT_NE(img, nullptr);
    delete img;
  }
  // The link's target was never written.
  ASSERT_EQ(stat(outside.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // A newer program's cache stays as it is, and the cache is off.
  TempFolder newer;
  ASSERT_TRUE(RawSql(newer / "QVThumbs.db", "PRAGMA user_version=99"));
  CQVThumbnailCache later;
  EXPECT_FALSE(later.Init(W(newer.path()).c_str()));
  EXPECT_TRUE(SetAside(newer.path()).empty());
}

// Rows with values of other types (SQLite keeps what it is given) are misses
// made again, never read as what they are not.
TEST_F(CacheTest, RowsOfOtherTypesAndOversizedThumbnailsAreMadeAgain) {
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) {
    names.push_back(pics / ("p" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(WritePicture(names.back(), 400, 300, i));
  }
  auto stampOf = [](const std::string& path) {
    struct stat st;
    stat(path.c_str(), &st);
    return std::make_pair(std::to_string(st.st_size),
                          std::to_string(int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec));
  };
  // A valid thumbnail, and one of 4096 pixels (tiny as PNG, huge decoded).
  CKXImage small;
  ASSERT_TRUE(small.LoadThumbnail(W(names[0]).c_str(), kThumbnailSide, nullptr));
  std::vector<BYTE> good;
  small.SetJpegQuality(85);
  ASSERT_TRUE(small.Encode(good, CXIMAGE_FORMAT_JPG));
  QByteArray huge;
  {
    QBuffer buf(&huge);
    buf.open(QIODevice::WriteOnly);
    QImage big(4096, 4096, QImage::Format_Mono);
    big.fill(0);
    ASSERT_TRUE(big.save(&buf, "PNG"));
  }
  auto hex = [](const void* p, size_t n) {
    return "x'" + QByteArray(static_cast<const char*>(p), int(n)).toHex().toStdString() + "'";
  };
  const std::string f = "'" + pics.path() + "'";
  std::string sql = "BEGIN;";
  auto row = [&](const std::string& name, const std::string& size, const std::string& mtime,
                 const std::string& w, const std::string& state, const std::string& data) {
    sql += "INSERT INTO thumbs VALUES(" + f + ", " + name + ", " + size + ", " + mtime + ", " + w + ", 300, " + state +
           ", " + data + ", 1);";
  };
  auto s0 = stampOf(names[0]), s1 = stampOf(names[1]), s2 = stampOf(names[2]), s3 = stampOf(names[3]),
       s4 = stampOf(names[4]), s5 = stampOf(names[5]);
  const std::string goodData = hex(good.data(), good.size());
  row("'p0.jpg'", s0.first, s0.second, "NULL", "1", goodData);                  // fine: width unknown
  row("'p1.jpg'", "'big'", s1.second, "400", "1", goodData);       // size as text
  row("'p2.jpg'", s2.first, s2.second, "400", "7", goodData);                   // no such state
  row("'p3.jpg'", s3.first, s3.second, "400", "1", "'not a blob'");             // data as text
  row("'p4.jpg'", s4.first, s4.second, "400", "1", hex(huge.data(), huge.size()));  // 4096 pixels
  row("'p5.jpg'", s5.first, s5.second, "99999999999", "1", goodData);           // width beyond 32 bits
  sql += "INSERT INTO thumbs VALUES(" + f + ", x'70352e6a7067', 1, 1, 1, 1, 1, NULL, 1);";  // name as a blob
  sql += "INSERT INTO thumbs VALUES(" + f + ", 'x.jpg', 1, 1, 1, 1, 2, NULL, 1);";
  sql += "COMMIT;";
  cache.Release();
  ASSERT_TRUE(RawSql(db / "QVThumbs.db", sql));
  ASSERT_TRUE(cache.Init(W(db.path()).c_str()));
  EXPECT_TRUE(cache.GetSetAsidePath().IsEmpty());
  // Read ahead and one by one alike.
  for (bool prefetch : {true, false}) {
    SCOPED_TRACE(prefetch ? "read ahead" : "one by one");
    EXPECT_EQ(cache.PrefetchFolder(W(prefetch ? pics.path() : db.path()).c_str()), prefetch ? 3 : 0);
    EXPECT_EQ(Ask(names[0]), 1);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(Ask(names[i]), 0) << i;
  }
  // The oversized one is made again and then answers from the database.
  ASSERT_TRUE(Store(names[4]));
  cache.Flush();
  CQVImageFile* img = nullptr;
  EXPECT_EQ(Ask(names[4], &img), 1);
  ASSERT_NE(img, nullptr);
  EXPECT_LE(img->GetWidth(), DWORD(kThumbnailSide));
  delete img;
  // The exit check passes over the blob name too.
  EXPECT_GE(cache.CheckOnAppExit(), 1);
}

// A part batch (fewer rows than one write) reaches the database while the
// program runs: once the rows stop coming, and at once at a folder change.
TEST_F(CacheTest, APartBatchIsWrittenWhenRowsStopAndAtAFolderChange) {
  const std::string dbPath = db / "QVThumbs.db";
  for (int i = 0; i < 5; ++i) {
    const std::string p = pics / ("q" + std::to_string(i) + ".jpg");
    ASSERT_TRUE(WritePicture(p, 300, 200, i));
    ASSERT_TRUE(Store(p));
  }
  // Another connection sees them without a flush or an exit.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return RawCount(dbPath) == 5; }, 20000));
  // Rows keep coming: a folder change writes what is pending.
  ASSERT_EQ(mkdir((pics / "next").c_str(), 0755), 0);
  const std::string last = pics / "q9.jpg";
  ASSERT_TRUE(WritePicture(last, 300, 200, 9));
  ASSERT_TRUE(Store(last));
  cache.PrefetchFolder(W(pics / "next").c_str());
  ASSERT_TRUE(qvtest::WaitUntil([&] { return RawCount(dbPath) == 6; }, 20000));
}
