// The picture cache: answers through the callback, at most n pictures
// within a memory budget, least recently used first, never a held one, two
// loads at a time (one for devices), failures with a text, and the wait
// before deletions.
#include <QFile>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>

#include "kxuilib/lists/image_cache.h"
#include "kxuilib/lists/tests/lists_fixture.h"

using namespace liststest;

namespace {

class Recorder : public CQVImageCacheCB {
 public:
  std::mutex m;
  std::vector<std::string> ready, failed, messages;
  std::atomic<int> running{0}, most{0}, loaded{0};
  bool hold = false;
  std::vector<CKXCacheImage*> held;
  int slowMs = 0;
  bool OnTaskStart(const WCHAR*) override {
    int now = ++running;
    int m0 = most.load();
    while (now > m0 && !most.compare_exchange_weak(m0, now)) {
    }
    if (slowMs) QThread::msleep(slowMs);
    return true;
  }
  // Called while the load still counts as running.
  bool OnImageLoaded(CKXCacheImage* image, const WCHAR*) override {
    image->m_nUserType = 7;
    ++loaded;
    --running;
    return true;
  }
  bool OnImageReady(CKXCacheImage* image, const WCHAR* path) override {
    std::lock_guard<std::mutex> lk(m);
    ready.push_back(U8(path));
    if (hold) {
      image->AddRef();
      held.push_back(image);
    }
    return true;
  }
  bool OnImageFailed(const WCHAR* path, const WCHAR* message) override {
    std::lock_guard<std::mutex> lk(m);
    failed.push_back(U8(path));
    messages.push_back(U8(message));
    --running;
    return true;
  }
  size_t Answers() {
    std::lock_guard<std::mutex> lk(m);
    return ready.size() + failed.size();
  }
};

class ImageCacheTest : public qvtest::AppTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(WritePicture(Pic(i), 200 + i, 150, i));
    cache.Init(3);
    cache.SetCB(&rec);
  }
  void TearDown() override {
    cache.SetCB(nullptr);
    for (CKXCacheImage* h : rec.held) h->Release();
    cache.Release(true);
  }
  std::string Pic(int i) { return dir / ("p" + std::to_string(i) + ".jpg"); }
  bool LoadAndWait(int i) {
    size_t before = rec.Answers();
    if (cache.LoadRealImage(nullptr, W(Pic(i)).c_str())) return true;
    return qvtest::WaitUntil([&] { return rec.Answers() > before; });
  }
  TempFolder dir;
  CQVImageCache cache;
  Recorder rec;
};

TEST_F(ImageCacheTest, AnswersAtOnceWhenHereLeastRecentlyUsedGoesFirst) {
  EXPECT_FALSE(cache.LoadRealImage(nullptr, W(Pic(0)).c_str()));  // loading
  ASSERT_TRUE(qvtest::WaitUntil([&] { return rec.Answers() == 1; }));
  CKXCacheImage* first = cache.GetImage(W(Pic(0)).c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 200u);
  EXPECT_EQ(first->m_nUserType, 7);  // the owner's note made on loading
  EXPECT_TRUE(cache.LoadRealImage(nullptr, W(Pic(0)).c_str()));  // here: answered at once
  EXPECT_EQ(rec.ready.size(), 2u);
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(LoadAndWait(i));
  // Four loaded, three kept: the least recently used (p0) went.
  EXPECT_EQ(cache.GetCount(), 3);
  EXPECT_EQ(cache.GetImage(W(Pic(0)).c_str()), nullptr);
  // Using p1 again keeps it over p2.
  EXPECT_NE(cache.GetImage(W(Pic(1)).c_str()), nullptr);
  ASSERT_TRUE(LoadAndWait(4));
  EXPECT_NE(cache.GetImage(W(Pic(1)).c_str()), nullptr);
  EXPECT_EQ(cache.GetImage(W(Pic(2)).c_str()), nullptr);
  // A size or time that no longer fits is no hit.
  EXPECT_EQ(cache.GetImage(W(Pic(1)).c_str(), 12345, 0), nullptr);
}

TEST_F(ImageCacheTest, HeldPicturesStayBeyondTheLimitsUntilLetGo) {
  rec.hold = true;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(LoadAndWait(i));
  EXPECT_EQ(cache.GetCount(), 5);  // every one is held by the window
  rec.hold = false;
  for (CKXCacheImage* h : rec.held) h->Release();
  rec.held.clear();
  ASSERT_TRUE(LoadAndWait(5));
  EXPECT_EQ(cache.GetCount(), 3);
  // The memory budget trims too, the most recent staying.
  cache.SetMemoryBudget(cache.GetImage(W(Pic(5)).c_str())->GetSize() * 3 / 2);
  EXPECT_EQ(cache.GetCount(), 1);
  EXPECT_NE(cache.GetImage(W(Pic(5)).c_str()), nullptr);
  // ResetRef lets a closed window's pictures go as well.
  rec.hold = true;
  ASSERT_TRUE(LoadAndWait(6));
  ASSERT_TRUE(LoadAndWait(7));
  EXPECT_GE(cache.GetCount(), 2);
  rec.hold = false;
  cache.ResetRef();
  EXPECT_EQ(cache.GetCount(), 1);
  rec.held.clear();  // their references were reset with the window: nothing to release
}

TEST_F(ImageCacheTest, TwoLoadsAtATimeOneForDevicesAndTheWaitBeforeDeletions) {
  cache.Init(20);
  rec.slowMs = 80;
  for (int i = 0; i < 6; ++i) cache.LoadRealImage(nullptr, W(Pic(i)).c_str());
  EXPECT_TRUE(cache.IsImageTaskExist(W(Pic(0)).c_str()));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return rec.Answers() == 6; }));
  EXPECT_EQ(rec.most.load(), 2);
  cache.ClearCache();
  rec.most = 0;
  cache.ChangeMaxTaskCount(1);
  for (int i = 0; i < 4; ++i) cache.LoadShellImage(nullptr, W(Pic(i)).c_str());
  ASSERT_TRUE(qvtest::WaitUntil([&] { return rec.Answers() == 10; }));
  EXPECT_EQ(rec.most.load(), 1);
  EXPECT_TRUE(cache.GetImage(W(Pic(3)).c_str())->m_bShellItem);
  cache.ChangeMaxTaskCount(0);
  // The call before deletions: queued loads forgotten, running ones waited for.
  cache.ClearCache();
  rec.slowMs = 60;
  for (int i = 0; i < 6; ++i) cache.LoadRealImage(nullptr, W(Pic(i)).c_str());
  QThread::msleep(20);
  EXPECT_TRUE(cache.WaitForTasks(100));
  EXPECT_FALSE(cache.IsImageTaskExist(W(Pic(5)).c_str()));
  qvtest::Pump(200);
  EXPECT_LE(rec.Answers(), 10u + 2u);
}

TEST_F(ImageCacheTest, FailuresComeWithATextAndReducedLoadsStay) {
  ASSERT_TRUE(WriteBytes(dir / "bad.jpg", "not a picture"));
  cache.LoadRealImage(nullptr, W(dir / "bad.jpg").c_str());
  cache.LoadRealImage(nullptr, W(dir / "missing.jpg").c_str());
  ASSERT_TRUE(qvtest::WaitUntil([&] { return rec.Answers() == 2; }));
  ASSERT_EQ(rec.failed.size(), 2u);
  EXPECT_NE(rec.messages[0].find("Fail to load"), std::string::npos);
  EXPECT_EQ(cache.GetCount(), 0);
  // Loaded now, reduced, and kept for the next ask.
  CKXCacheImage* small = cache.LoadImageW(W(Pic(2)).c_str(), 64, 64);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->GetWidth(), 64u);
  EXPECT_EQ(small->m_nUserType, 7);
  EXPECT_EQ(cache.LoadImageW(W(Pic(2)).c_str(), 64, 64), small);
  EXPECT_EQ(cache.LoadImageW(W(dir / "bad.jpg").c_str(), 64, 64), nullptr);
}

}  // namespace

namespace {

// Pictures larger than the fit box come with their fitted copy, made as a
// window fitting them would make it; smaller ones and a box set later don't.
TEST_F(ImageCacheTest, LargePicturesArriveFittedToTheWindow) {
  ASSERT_TRUE(WritePicture(dir / "wide.jpg", 400, 100, 1));
  ASSERT_TRUE(WritePicture(dir / "tall.jpg", 120, 300, 2));
  cache.SetFitBox(150, 100);
  struct Case {
    std::string file;
    QSize fitted;  // empty: none made
  // p0 (200 x 150) is shown 133 x 100 and rendered at the width's scale, 133 x 99, as a window does.
  } cases[] = {{dir / "wide.jpg", QSize(150, 37)}, {dir / "tall.jpg", QSize(40, 100)}, {Pic(0), QSize(133, 99)}};
  for (const Case& c : cases) {
    const size_t before = rec.Answers();
    cache.LoadRealImage(nullptr, W(c.file).c_str());
    ASSERT_TRUE(qvtest::WaitUntil([&] { return rec.Answers() > before; }));
    CKXCacheImage* img = cache.GetImage(W(c.file).c_str());
    ASSERT_NE(img, nullptr) << c.file;
    EXPECT_EQ(img->m_fitted.size(), c.fitted) << c.file;
    // The same pixels as shrinking the whole picture on the spot.
    CKXImage direct;
    ASSERT_TRUE(img->Zoom(c.fitted.width(), c.fitted.height(), &direct));
    const QImage want = direct.ToQImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img->m_fitted.convertToFormat(QImage::Format_RGB32), want) << c.file;
  }
  // The fitted copies count toward the memory the cache holds.
  int64_t pixels = 0;
  for (const Case& c : cases) pixels += cache.GetImage(W(c.file).c_str())->GetSize();
  EXPECT_GT(cache.GetMemoryBytes(), pixels);
  // The JPEGs came at the largest DCT reduction still at least their fit
  // (one that turns would fit too); the whole picture replaces it when asked.
  EXPECT_EQ(cache.GetImage(W(dir / "wide.jpg").c_str())->m_nJpegScale, 2);
  EXPECT_EQ(cache.GetImage(W(dir / "tall.jpg").c_str())->m_nJpegScale, 2);
  EXPECT_EQ(cache.GetImage(W(Pic(0)).c_str())->m_nJpegScale, 1);
  CKXCacheImage* wide = cache.GetImage(W(dir / "wide.jpg").c_str());
  EXPECT_EQ(wide->GetWidth(), 200u);
  EXPECT_EQ(wide->FullWidth(), 400);
  EXPECT_EQ(wide->FullHeight(), 100);
  wide->AddRef();  // held by a window: stays valid after it is replaced
  CKXCacheImage* whole = cache.LoadImageW(W(dir / "wide.jpg").c_str(), 0, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(whole, wide);
  EXPECT_FALSE(whole->IsReduced());
  EXPECT_EQ(whole->GetWidth(), 400u);
  EXPECT_EQ(cache.GetImage(W(dir / "wide.jpg").c_str()), whole);
  EXPECT_EQ(wide->GetWidth(), 200u);
  wide->Release();
  // Asked of the threads, the whole picture comes as an answer and takes the reduced one's place.
  const TStringW tall = W(dir / "tall.jpg");
  ASSERT_TRUE(cache.GetImage(tall.c_str())->IsReduced());
  size_t before = rec.Answers();
  EXPECT_FALSE(cache.LoadWholeImage(nullptr, tall.c_str()));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return rec.Answers() > before; }));
  EXPECT_FALSE(cache.GetImage(tall.c_str())->IsReduced());
  EXPECT_EQ(cache.GetImage(tall.c_str())->GetWidth(), 120u);
  before = rec.Answers();
  EXPECT_TRUE(cache.LoadWholeImage(nullptr, tall.c_str()));
  EXPECT_EQ(rec.Answers(), before + 1);
  // A JPEG that says it is turned (EXIF orientation 6): the reduction does
  // for the upright picture, whose full size is the turned one.
  {
    ASSERT_TRUE(WritePicture(dir / "turn.jpg", 400, 100, 3));
    QFile f(QString::fromStdString(dir / "turn.jpg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    const char exif[] = "Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0";
    const int n = static_cast<int>(sizeof(exif) - 1);
    QByteArray app1("\xFF\xE1", 2);
    app1.append(static_cast<char>((n + 2) >> 8)).append(static_cast<char>((n + 2) & 0xFF)).append(exif, n);
    bytes.insert(2, app1);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const size_t before = rec.Answers();
    cache.LoadRealImage(nullptr, W(dir / "turn.jpg").c_str());
    ASSERT_TRUE(qvtest::WaitUntil([&] { return rec.Answers() > before; }));
    CKXCacheImage* t = cache.GetImage(W(dir / "turn.jpg").c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_nJpegScale, 2);
    EXPECT_EQ(QSize(t->GetWidth(), t->GetHeight()), QSize(50, 200));
    EXPECT_EQ(QSize(t->FullWidth(), t->FullHeight()), QSize(100, 400));
    EXPECT_EQ(t->m_fitted.size(), QSize(25, 100));
  }
  // Small enough already: nothing extra.
  cache.SetFitBox(1000, 1000);
  ASSERT_TRUE(LoadAndWait(3));
  EXPECT_TRUE(cache.GetImage(W(Pic(3)).c_str())->m_fitted.isNull());
}

}  // namespace
