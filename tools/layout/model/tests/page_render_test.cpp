// The render workers: what a pass queues, what it produces, how it ends and
// what it does with pages and layers that change under it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <set>
#include <thread>

#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/tests/fake_pages_owner.h"

using namespace layouttest;

namespace {

const RGBQUAD kRed{0, 0, 255, 255};

// The processor count the next collection sees.
struct Processors {
  explicit Processors(const char* n) { setenv("NUMBER_OF_PROCESSORS", n, 1); }
  ~Processors() { unsetenv("NUMBER_OF_PROCESSORS"); }
};

struct Fixture {
  Fixture(const std::vector<Box>& boxes, int sct, int userPages) {
    pages.SetOwnerClientRect(RECT{0, 0, 400, 300});
    owner.canvas.CreateCanvas(RGBQUAD{255, 255, 255, 255}, 1200, 800);
    const QString tpl = dir.filePath("tpl.xml");
    WriteTemplate(tpl, boxes);
    if (!boxes.empty()) owner.canvas.CreateSlotFromPageXML(U(tpl).c_str(), pages.GetParser());
    pages.m_nSCT = sct;
    for (int i = 0; i < userPages; ++i) {
      CKXImage img = Solid(300 + i, 200, kRed);
      pages.AddImagePage(img, false, 0, nullptr);
    }
  }
  // Waits for the pass to end and its notice to arrive.
  bool WaitPass(int notices = 1) {
    return WaitFor([&] { return !pages.IsRendering() && owner.view.got[0x8007] >= notices; });
  }
  std::vector<ST_PageResult> Results() {
    std::vector<ST_PageResult> r;
    pages.TakeRenderResults(r);
    return r;
  }
  static std::multiset<int> PagesOf(const std::vector<ST_PageResult>& r) {
    std::multiset<int> s;
    for (const auto& x : r) s.insert(x.nPage);
    return s;
  }
  QTemporaryDir dir;
  FakeOwner owner;
  CPagesManage pages{&owner};
};

std::vector<Box> Slots(int n) { return RowOfSlots(n, 200, 150); }

}  // namespace

TEST(PageRender, WorkerCountFollowsTheProcessors) {
  {
    Processors p("1");
    CPagesManage one;
    EXPECT_EQ(one.GetWorkerCount(), 1);
  }
  {
    Processors p("8");
    CPagesManage eight;
    EXPECT_EQ(eight.GetWorkerCount(), 7);
  }
}

TEST(PageRender, WhatAPassQueuesAndProducesByKindOfPage) {
  struct Row {
    int sct;
    bool combine;
    int kind;
    std::multiset<int> pages;
  } rows[] = {
      {2, false, 2, {0, 1, 2}},        // template: three slots of five pages, into their layers
      {1, false, 2, {0, 1, 2}},        // scene: the same
      {0, false, 0, {0, 1, 2, 3, 4}},  // free scene: every page, for new layers (kind 1 below)
      {2, true, 0, {0, 1, 2}},         // collage: new slot layers
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "SCT " << r.sct << " combine " << r.combine);
    Processors p("1");
    Fixture f(Slots(3), r.sct, 5);
    f.pages.GetParser().m_bCombine = r.combine;
    f.pages.MatchPagesToSlots();
    f.pages.RenderAllPages();
    ASSERT_TRUE(f.WaitPass());
    const auto res = f.Results();
    EXPECT_EQ(Fixture::PagesOf(res), r.pages);
    for (const auto& x : res) {
      EXPECT_EQ(x.nKind, r.sct == 0 ? 1 : r.kind);
      ASSERT_TRUE(x.pImage && x.pImage->IsValid());
      if (r.sct != 0) {
        EXPECT_EQ(x.pImage->GetWidth(), 200u);  // stretched to the slot
        EXPECT_EQ(x.pImage->GetHeight(), 150u);
      }
      if (x.nKind == 2) {
        EXPECT_EQ(x.nLayerId, f.pages.GetPageLayer(x.nPage));
      }
    }
    // The end of the pass tells the view, the page list and the main bar.
    EXPECT_TRUE(f.WaitPass());
    EXPECT_TRUE(WaitFor([&] { return f.owner.list.got[0x0C00] >= 1 && f.owner.bar.got[0x0C00] >= 1; }));
    EXPECT_TRUE(f.owner.changed);
  }
}

TEST(PageRender, RenderPageDuringAndAfterAPass) {
  Processors p("2");
  Fixture f(Slots(3), 2, 3);
  f.pages.MatchPagesToSlots();
  // Held results keep the single worker inside its first task.
  std::unique_lock<std::mutex> hold(f.pages.m_ResultMutex);
  f.pages.RenderAllPages();
  ASSERT_TRUE(f.pages.IsRendering());
  f.pages.RenderPage(1);  // taken by the running pass
  hold.unlock();
  ASSERT_TRUE(f.WaitPass());
  EXPECT_EQ(f.owner.view.got[0x8007], 1);
  EXPECT_EQ(Fixture::PagesOf(f.Results()), (std::multiset<int>{0, 1, 1, 2}));
  f.pages.RenderPage(2);  // a new pass
  ASSERT_TRUE(f.WaitPass(2));
  EXPECT_EQ(Fixture::PagesOf(f.Results()), (std::multiset<int>{2}));
}

TEST(PageRender, APageQueuedAfterAWorkerEndedIsRenderedByTheOthers) {
  Processors p("3");
  Fixture f({}, 0, 1);
  ASSERT_EQ(f.pages.GetWorkerCount(), 2);
  std::unique_lock<std::mutex> hold(f.pages.m_ResultMutex);
  f.pages.RenderAllPages();
  // One worker holds the only task, the other finds none and ends.
  ASSERT_TRUE(WaitFor([&] { return f.pages.GetEndedWorkerCount() == 1; }));
  f.pages.RenderPage(0);
  hold.unlock();
  ASSERT_TRUE(f.WaitPass());
  EXPECT_EQ(Fixture::PagesOf(f.Results()), (std::multiset<int>{0, 0}));
}

TEST(PageRender, AStopEndsThePassAndDropsItsOtherTasks) {
  Processors p("2");
  Fixture f({}, 0, 30);
  std::unique_lock<std::mutex> hold(f.pages.m_ResultMutex);
  f.pages.RenderAllPages();
  // A second full render from another thread: it stops and joins the first
  // (whose worker, when it had not begun yet, ends at once on the stop).
  std::atomic<bool> queued{false};
  std::thread again([&] {
    f.pages.RenderAllPages();
    queued = true;
  });
  const bool stopping = WaitFor([&] { return f.pages.IsStopRequested() || queued; });
  hold.unlock();
  if (!stopping) again.join();
  ASSERT_TRUE(stopping);
  again.join();
  ASSERT_TRUE(WaitFor([&] { return !f.pages.IsRendering(); }));
  const auto res = f.Results();
  // At most the one task the worker had taken before the stop, then all
  // thirty of the second pass: the rest of the first pass is gone.
  EXPECT_GE(res.size(), 30u);
  EXPECT_LE(res.size(), 31u);
  const auto seen = Fixture::PagesOf(res);
  for (int i = 1; i < 30; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
}

TEST(PageRender, APageRemovedMidPassIsSkippedAndTheWorkerGoesOn) {
  Processors p("1");
  Fixture f({}, 0, 5);
  std::unique_lock<std::mutex> hold(f.pages.m_ResultMutex);
  f.pages.RenderAllPages();
  f.pages.RemovePage(1);
  f.pages.RemovePage(1);  // tasks 3 and 4 now name no page
  f.pages.RenderPage(0);  // queued after them
  hold.unlock();
  ASSERT_TRUE(f.WaitPass());
  EXPECT_EQ(Fixture::PagesOf(f.Results()), (std::multiset<int>{0, 0, 1, 2}));
}

TEST(PageRender, SceneSlotsTurnTemplateSlotsDoNot) {
  for (int sct : {1, 2}) {
    SCOPED_TRACE(sct);
    Processors p("1");
    Box b{10, 10, 200, 150, 15.0};
    Fixture f({b}, sct, 1);
    f.pages.MatchPagesToSlots();
    f.pages.RenderAllPages();
    ASSERT_TRUE(f.WaitPass());
    auto res = f.Results();
    ASSERT_EQ(res.size(), 1u);
    // The corner of a turned picture is the rotation's empty background.
    const RGBQUAD corner = res[0].pImage->GetPixelColor(1, 1);
    if (sct == 1)
      EXPECT_LT(int(corner.rgbRed) + corner.rgbReserved, 2 * 255 - 40);
    else
      EXPECT_EQ(corner.rgbRed, 255);
  }
}

TEST(PageRender, BordersAndOutlinesCutTheSlotPicture) {
  Processors p("1");
  Box b{10, 10, 200, 150};
  b.border = 6;
  Fixture f({b}, 2, 1);
  f.pages.MatchPagesToSlots();
  f.pages.RenderAllPages();
  ASSERT_TRUE(f.WaitPass());
  auto res = f.Results();
  ASSERT_EQ(res.size(), 1u);
  const CKXImage& pic = *res[0].pImage;
  // The border colour (opaque blue) inside the edge, the photo in the middle.
  const RGBQUAD edge = pic.GetPixelColor(2, 75), mid = pic.GetPixelColor(100, 75);
  EXPECT_GT(edge.rgbBlue, 200);
  EXPECT_LT(edge.rgbRed, 60);
  EXPECT_EQ(mid.rgbRed, 255);
  EXPECT_EQ(mid.rgbReserved, 255);
}

TEST(PageRender, UntouchedCollageCellsGoInWholeAndEmptyCropsGiveNothing) {
  Processors p("1");
  Fixture f({}, 2, 1);
  CPageParser& parser = f.pages.GetParser();
  parser.m_bCombine = true;
  parser.AddLayerCombineRect(150, 100, 5, 2, 0);
  parser.AddLayerCombineRect(150, 100, 5, 2, 1);
  f.pages.MatchPagesToSlots();  // page 1 is a shared placeholder
  {
    // Page 0's outline lies beside its picture: an empty crop.
    std::lock_guard<std::mutex> g(f.pages.m_PageMutex);
    const POINT pts[5] = {{500, 500}, {600, 500}, {600, 600}, {500, 600}, {0, 0}};
    f.pages.PageAt(0)->outline.CreateHitPoints(pts, 5);
  }
  f.pages.RenderAllPages();
  ASSERT_TRUE(f.WaitPass());
  auto res = f.Results();
  ASSERT_EQ(res.size(), 1u);
  EXPECT_EQ(res[0].nPage, 1);
  EXPECT_EQ(res[0].nKind, 0);
  EXPECT_EQ(res[0].pImage->GetWidth(), f.pages.GetSharedPlaceholder().GetWidth());
  EXPECT_EQ(res[0].pImage->GetHeight(), f.pages.GetSharedPlaceholder().GetHeight());
}

TEST(PageRender, AResultWhoseLayerWentIsDropped) {
  Processors p("1");
  Fixture f(Slots(3), 2, 3);
  f.pages.MatchPagesToSlots();
  f.pages.RenderAllPages();
  ASSERT_TRUE(f.WaitPass());
  auto res = f.Results();
  ASSERT_EQ(res.size(), 3u);
  {
    CQVCanvasLock lock(f.owner.canvas);
    CLayeredManage& list = f.owner.canvas.GetLayeredManage();
    ASSERT_TRUE(list.RemoveLayer(list.FindById(f.pages.GetPageLayer(1))));
  }
  EXPECT_EQ(CPagesManage::ApplyLayerResults(f.owner.canvas, res), 2);
  EXPECT_TRUE(res.empty());
  CQVCanvasLock lock(f.owner.canvas);
  const CLayerInfo* l = f.owner.canvas.GetLayeredManage().FindById(f.pages.GetPageLayer(0));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->Image().GetPixelColor(100, 75).rgbRed, 255);
}
