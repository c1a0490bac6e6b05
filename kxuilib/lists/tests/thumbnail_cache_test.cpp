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
