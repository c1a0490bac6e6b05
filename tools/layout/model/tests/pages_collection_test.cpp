// The page collection: placeholders, fitting to slots, loading, binding to
// slot layers, swapping and removing.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/tests/fake_pages_owner.h"
#include "tools/layout/model/tests/test_app_env.h"

using namespace layouttest;

namespace {

const auto* gEnv = ::testing::AddGlobalTestEnvironment(new TestAppEnv<QGuiApplication>);

const RGBQUAD kRed{0, 0, 255, 255};
const RGBQUAD kGrey{128, 128, 128, 255};

CKXImage RedIcon() { return Solid(128, 128, kRed); }

bool Same(RGBQUAD a, RGBQUAD b) {
  return std::abs(a.rgbRed - b.rgbRed) < 3 && std::abs(a.rgbGreen - b.rgbGreen) < 3 && std::abs(a.rgbBlue - b.rgbBlue) < 3;
}

// A collection over a canvas with slot layers from boxes.
struct Fixture {
  explicit Fixture(const std::vector<Box>& boxes, int canvasW = 1000, int canvasH = 800) {
    pages.SetLoadingIcon(RedIcon());
    pages.SetOwnerClientRect(RECT{0, 0, 400, 300});
    owner.canvas.CreateCanvas(RGBQUAD{255, 255, 255, 255}, canvasW, canvasH);
    if (!boxes.empty()) {
      const QString tpl = dir.filePath("tpl.xml");
      WriteTemplate(tpl, boxes);
      owner.canvas.CreateSlotFromPageXML(U(tpl).c_str(), pages.GetParser());
      pages.m_nSCT = 2;
    }
  }
  uint64_t SlotLayer(int j) {
    CQVCanvasLock lock(owner.canvas);
    return owner.canvas.GetLayeredManage().GetLayer(pages.GetParser().m_arrItem[size_t(j)].layer)->GetId();
  }
  void AddUser(int w, int h, RGBQUAD c = RGBQUAD{0, 255, 0, 255}) {
    CKXImage img = Solid(w, h, c);
    pages.AddImagePage(img, false, 0, u"/some/where/photo.jpg");
  }
  QTemporaryDir dir;
  FakeOwner owner;
  CPagesManage pages{&owner};
};

std::vector<Box> Slots(int n) { return RowOfSlots(n, 100, 80); }

}  // namespace

TEST(PagesCollection, PlaceholderSizesAndTheirIcons) {
  struct Row {
    int w, h;
    bool minimum;
    int outW, outH, icon;
  } rows[] = {
      {40, 300, true, 128, 959, 64},
      {300, 40, true, 960, 128, 64},
      {200, 100, true, 256, 128, 64},
      {40, 40, false, 40, 40, 16},     // a shared collage placeholder keeps its size
      {90, 400, false, 90, 400, 32},
      {500, 400, false, 500, 400, 128},
  };
  Fixture f({});
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
    CKXImage pic;
    ASSERT_TRUE(f.pages.MakePlaceholder(kGrey, r.w, r.h, r.minimum, pic));
    EXPECT_EQ(int(pic.GetWidth()), r.outW);
    EXPECT_EQ(int(pic.GetHeight()), r.outH);
    // The icon covers exactly k pixels across the middle row.
    const long y = r.outH / 2;
    const long x0 = (r.outW - r.icon) / 2;
    EXPECT_TRUE(Same(pic.GetPixelColor(x0, y), kRed));
    EXPECT_TRUE(Same(pic.GetPixelColor(x0 + r.icon - 1, y), kRed));
    if (x0 > 0) {
      EXPECT_TRUE(Same(pic.GetPixelColor(x0 - 1, y), kGrey));
    }
    EXPECT_TRUE(Same(pic.GetPixelColor(x0 + r.icon, y), kGrey));
  }
  // The public road: a page is added with the minimum applied and no user picture.
  ASSERT_TRUE(f.pages.AddPlaceholderPage(kGrey, 40, 300));
  ASSERT_EQ(f.pages.GetPageCount(), 1);
  CKXImage got;
  ASSERT_TRUE(f.pages.GetPagePicture(0, got));
  EXPECT_EQ(got.GetHeight(), 959u);
  EXPECT_FALSE(f.pages.HasUserPictures());
  // An owner that is not the main window adds nothing and says so.
  f.owner.main = false;
  EXPECT_FALSE(f.pages.AddPlaceholderPage(kGrey, 40, 300));
  EXPECT_EQ(f.pages.GetPageCount(), 1);
}

TEST(PagesCollection, FitToSlotKeepsTheSlotRatioInsideThePicture) {
  struct Row {
    int picW, picH;
    Box slot;
    RECT want;  // outline P0..P2 in the 400 x 300 client area
  } rows[] = {
      // 2400 x 1600 fills 400 x 266 at (0, 17); a square slot takes its middle.
      {2400, 1600, {0, 0, 100, 100}, RECT{67, 17, 333, 283}},
      // A square box is fitted by its width: 300 x 300 box, a 2:1 slot.
      {300, 300, {0, 0, 200, 100}, RECT{50, 75, 350, 225}},
      // A tall slot in a wide picture.
      {800, 300, {0, 0, 50, 100}, RECT{162, 75, 237, 225}},
  };
  for (const Row& r : rows) {
    Fixture f({r.slot});
    f.AddUser(r.picW, r.picH);
    ASSERT_TRUE(f.pages.MatchPagesToSlots());
    CKXHitTest o;
    ASSERT_TRUE(f.pages.GetPageOutline(0, o));
    const auto& p = o.GetPoints();
    SCOPED_TRACE(testing::Message() << r.picW << "x" << r.picH);
    const float w = p[2].x - p[0].x, h = p[2].y - p[0].y;
    EXPECT_NEAR(w / h, float(r.slot.w) / float(r.slot.h), 0.02f);
    EXPECT_NEAR(p[0].x, r.want.left, 1);
    EXPECT_NEAR(p[0].y, r.want.top, 1);
    EXPECT_NEAR(p[2].x, r.want.right, 1);
    EXPECT_NEAR(p[2].y, r.want.bottom, 1);
  }
}

TEST(PagesCollection, AddingBindsSlotLayersAndMatchingFillsTheRest) {
  Fixture f(Slots(4));
  // Four slots, one user page: three placeholders after it, each on its slot.
  f.AddUser(300, 200);
  ASSERT_TRUE(f.pages.MatchPagesToSlots());
  ASSERT_EQ(f.pages.GetPageCount(), 4);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(f.pages.GetPageLayer(j), f.SlotLayer(j));
    EXPECT_EQ(f.pages.GetPageUpdate(j), j == 0 ? 1 : 0);
  }
  EXPECT_EQ(f.pages.m_nCurPage, 3);
  // Six user pages keep all six; the first four carry the slot layers.
  Fixture g(Slots(4));
  for (int i = 0; i < 6; ++i) g.AddUser(300 + i, 200);
  ASSERT_TRUE(g.pages.MatchPagesToSlots());
  ASSERT_EQ(g.pages.GetPageCount(), 6);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(g.pages.GetPageLayer(j), g.SlotLayer(j));
  EXPECT_EQ(g.pages.GetPageLayer(4), 0u);
  // A page added while page 2 of five is current binds to slot 3 until matched.
  Fixture h(Slots(6));
  for (int i = 0; i < 5; ++i) h.AddUser(300, 200);
  h.pages.m_nCurPage = 2;
  h.AddUser(320, 200);
  EXPECT_EQ(h.pages.m_nCurPage, 3);
  EXPECT_EQ(h.pages.GetPageLayer(5), h.SlotLayer(3));
  h.pages.MatchPagesToSlots();
  EXPECT_EQ(h.pages.GetPageLayer(5), h.SlotLayer(5));
}

TEST(PagesCollection, CollagePlaceholdersOfOneSizeShareOnePicture) {
  Fixture f({});
  CPageParser& p = f.pages.GetParser();
  p.Lock();
  p.m_bCombine = true;
  for (int i = 0; i < 3; ++i) p.AddLayerCombineRect(40, 40, 5, 4, i);
  p.AddLayerCombineRect(60, 40, 5, 4, 3);
  p.UnLock();
  f.pages.m_nSCT = 2;
  f.AddUser(300, 200);
  ASSERT_TRUE(f.pages.MatchPagesToSlots());
  ASSERT_EQ(f.pages.GetPageCount(), 4);
  std::lock_guard<std::mutex> g(f.pages.m_PageMutex);
  EXPECT_EQ(f.pages.PageAt(1)->pImage, &f.pages.GetSharedPlaceholder());
  EXPECT_EQ(f.pages.PageAt(2)->pImage, &f.pages.GetSharedPlaceholder());
  EXPECT_EQ(f.pages.PageAt(1)->bShared, 1);
  EXPECT_EQ(f.pages.GetSharedPlaceholder().GetWidth(), 40u);
  // The wider cell gets its own picture, raised to the minimum size.
  EXPECT_NE(f.pages.PageAt(3)->pImage, &f.pages.GetSharedPlaceholder());
  EXPECT_EQ(f.pages.PageAt(3)->bShared, 0);
  EXPECT_EQ(f.pages.PageAt(3)->pImage->GetHeight(), 128u);
}

TEST(PagesCollection, TheSharedPlaceholderDrawnAsAThumbnailLeavesTheWorkersAlone) {
  // On the heap: should a reader never come back, nothing it uses is freed.
  auto f = std::make_unique<Fixture>(std::vector<Box>{});
  CPageParser& p = f->pages.GetParser();
  p.Lock();
  p.m_bCombine = true;
  for (int i = 0; i < 3; ++i) p.AddLayerCombineRect(400, 300, 5, 3, i);
  p.UnLock();
  f->pages.m_nSCT = 2;
  f->AddUser(300, 200);
  ASSERT_TRUE(f->pages.MatchPagesToSlots());
  CQVImageFile* shown;
  {
    std::lock_guard<std::mutex> g(f->pages.m_PageMutex);
    ASSERT_EQ(f->pages.PageAt(1)->bShared, 1);
    // The page thumbnails take every page picture as a list picture.
    shown = f->pages.PageAt(1)->pImage;
  }
  // The thumbnail list draws the placeholder at changing sizes, its reduced
  // copy made again and again, while a worker reads the client rectangle.
  std::atomic<bool> stop{false};
  std::atomic<int> drawn{0};
  std::thread list([&] {
    QImage target(64, 64, QImage::Format_ARGB32);
    QPainter painter(&target);
    for (int k = 0; !stop; ++k, ++drawn)
      shown->DrawAutoFit(&painter, RECT{0, 0, 30 + (k & 1) * 20, 30 + (k & 1) * 20});
  });
  std::atomic<bool> read{false};
  std::thread worker([&] {
    while (drawn < 500) f->pages.GetOwnerClientRect();
    read = true;
  });
  const bool done = WaitFor([&] { return read.load(); });
  stop = true;
  list.join();
  if (!done) {
    worker.detach();
    f.release();
  } else {
    worker.join();
  }
  EXPECT_TRUE(done);
}

TEST(PagesCollection, LoadingLimitsWidthsAndKeepsTheCallersOrder) {
  Fixture f({});
  const QString d = f.dir.path();
  struct File {
    const char* name;
    int w, h;
    int wantW, wantH;
  } files[] = {
      {"wide.jpg", 2400, 1600, 600, 400},
      {"tall.png", 500, 3000, 500, 3000},
      {"odd.jpg", 2401, 1601, 600, 400},
      {"big.jpg", 6000, 4000, 600, 400},
  };
  std::vector<std::u16string> paths;
  for (const File& fl : files) {
    CKXImage img = Solid(fl.w, fl.h, RGBQUAD{30, 60, 90, 255});
    const QString path = d + "/" + fl.name;
    ASSERT_TRUE(img.SaveFile(U(path).c_str()));
    paths.push_back(U(path));
  }
  paths.insert(paths.begin() + 1, U(d + "/missing.jpg"));
  std::vector<std::u16string> failed;
  EXPECT_EQ(f.pages.LoadPicturesIntoPages(paths, &failed), 4);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0], U(d + "/missing.jpg"));
  ASSERT_EQ(f.pages.GetPageCount(), 4);
  for (int i = 0; i < 4; ++i) {
    CKXImage got;
    ASSERT_TRUE(f.pages.GetPagePicture(i, got));
    SCOPED_TRACE(files[i].name);
    EXPECT_EQ(int(got.GetWidth()), files[i].wantW);
    EXPECT_EQ(int(got.GetHeight()), files[i].wantH);
    EXPECT_EQ(got.GetBpp(), 32);
    std::lock_guard<std::mutex> g(f.pages.m_PageMutex);
    EXPECT_EQ(f.pages.PageAt(i)->strFileName, U(files[i].name));
  }
  // One file on its own gives the same size as the pool.
  Fixture one({});
  ASSERT_TRUE(one.pages.LoadPictureIntoPage(paths[4].c_str()));
  CKXImage single;
  ASSERT_TRUE(one.pages.GetPagePicture(0, single));
  EXPECT_EQ(single.GetWidth(), 600u);
  EXPECT_EQ(single.GetHeight(), 400u);
}

TEST(PagesCollection, EveryGifFrameBecomesAPageLimitedByItsOwnWidth) {
  Fixture f({});
  const QString gif = f.dir.filePath("five.gif");
  ASSERT_EQ(QProcess::execute("convert", {"-size", "1200x300", "xc:red", "xc:green", "xc:blue", "xc:yellow",
                                          "xc:white", gif}),
            0);
  ASSERT_TRUE(f.pages.LoadPictureIntoPage(U(gif).c_str()));
  ASSERT_EQ(f.pages.GetPageCount(), 5);
  for (int i = 0; i < 5; ++i) {
    CKXImage got;
    ASSERT_TRUE(f.pages.GetPagePicture(i, got));
    EXPECT_EQ(got.GetWidth(), 600u);
    EXPECT_EQ(got.GetHeight(), 150u);
  }
}

TEST(PagesCollection, SwapsAndRemovalsKeepSlotLayersWithPositions) {
  Fixture f(Slots(4));
  f.AddUser(300, 200, RGBQUAD{255, 0, 0, 255});
  f.AddUser(310, 200, RGBQUAD{0, 255, 0, 255});
  ASSERT_TRUE(f.pages.MatchPagesToSlots());  // pages 2 and 3 are placeholders
  CKXImage before2, before3;
  f.pages.GetPagePicture(2, before2);
  f.pages.SwapPages(2, 3);  // two placeholders: nothing
  EXPECT_EQ(f.pages.GetPageUpdate(2), 0);
  f.pages.SwapPages(1, 3);  // a user page and a placeholder change places
  EXPECT_EQ(f.pages.GetPageUpdate(1), 0);
  EXPECT_EQ(f.pages.GetPageUpdate(3), 1);
  CKXImage moved;
  f.pages.GetPagePicture(3, moved);
  EXPECT_EQ(moved.GetWidth(), 310u);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(f.pages.GetPageLayer(j), f.SlotLayer(j));
  // Removing page 1 of 4: pages 0, 2, 3 remain with the layers of 0, 1, 2.
  f.pages.RemovePage(1);
  ASSERT_EQ(f.pages.GetPageCount(), 3);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(f.pages.GetPageLayer(j), f.SlotLayer(j));
  CKXImage last;
  f.pages.GetPagePicture(2, last);
  EXPECT_EQ(last.GetWidth(), 310u);
  EXPECT_EQ(f.owner.relayouts, 1);
  // Out of range or another main window: nothing.
  f.pages.RemovePage(7);
  f.owner.main = false;
  f.pages.RemovePage(0);
  EXPECT_EQ(f.pages.GetPageCount(), 3);
}

TEST(PagesCollection, CropOfTheCurrentPageFollowsItsOutlineAndSlot) {
  Fixture f({{0, 0, 120, 60}});
  // Left half red, right half blue; the outline takes the right half.
  CKXImage img = Solid(400, 300, RGBQUAD{0, 0, 255, 255});
  img.SetRectColor(200, 300, 400, 0, RGBQUAD{255, 0, 0, 255}, true);
  f.pages.AddImagePage(img, false, 0, nullptr);
  CKXHitTest o;
  const POINT pts[5] = {{200, 0}, {400, 0}, {400, 300}, {200, 300}, {0, 0}};
  o.CreateHitPoints(pts, 5);
  f.pages.m_nCurPage = 0;
  ASSERT_TRUE(f.pages.SetCurrentPageOutline(o));
  CKXImage out;
  ASSERT_TRUE(f.pages.CropCurrentPagePicture(out));
  EXPECT_EQ(out.GetWidth(), 120u);
  EXPECT_EQ(out.GetHeight(), 60u);
  EXPECT_TRUE(Same(out.GetPixelColor(5, 30), RGBQUAD{255, 0, 0, 255}));
  EXPECT_TRUE(Same(out.GetPixelColor(115, 30), RGBQUAD{255, 0, 0, 255}));
  f.pages.m_nCurPage = 3;
  EXPECT_FALSE(f.pages.CropCurrentPagePicture(out));
}

TEST(PagesCollection, ClearingTheCurrentSlotPutsAPlaceholderBack) {
  Fixture f(Slots(2));
  f.AddUser(300, 200);
  f.AddUser(300, 200);
  f.pages.MatchPagesToSlots();
  f.pages.m_nCurPage = 1;
  EXPECT_TRUE(f.pages.ClearCurrentSlotPicture());
  EXPECT_EQ(f.pages.GetPageCount(), 2);
  EXPECT_EQ(f.pages.GetPageUpdate(1), 0);
  // In a free scene the page goes.
  f.pages.m_nSCT = 0;
  f.pages.m_nCurPage = 0;
  EXPECT_FALSE(f.pages.ClearCurrentSlotPicture());
  EXPECT_EQ(f.pages.GetPageCount(), 1);
}
