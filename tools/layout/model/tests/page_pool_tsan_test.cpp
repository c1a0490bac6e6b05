// The render pool and the parallel loader beside the interface thread's
// changes, run under ThreadSanitizer: any data race fails the program.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/tests/fake_pages_owner.h"

using namespace layouttest;

TEST(PagePoolTsan, PassesLoadsAndEditsTogether) {
  static int argc = 1;
  static char name[] = "layout_pages_tsan_test";
  static char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  setenv("NUMBER_OF_PROCESSORS", "4", 1);
  QTemporaryDir dir;
  FakeOwner owner;
  owner.canvas.CreateCanvas(RGBQUAD{255, 255, 255, 255}, 1200, 800);
  const QString tpl = dir.filePath("tpl.xml");
  std::vector<Box> boxes;
  for (int i = 0; i < 6; ++i) boxes.push_back({10 + 150 * i, 10, 140, 100, 0, 3});
  ASSERT_TRUE(WriteTemplate(tpl, boxes));
  std::vector<std::u16string> files;
  for (int i = 0; i < 6; ++i) {
    CKXImage img = Solid(900 + 10 * i, 600, RGBQUAD{BYTE(40 * i), 90, 200, 255});
    const QString f = dir.filePath(QString("p%1.jpg").arg(i));
    ASSERT_TRUE(img.SaveFile(U(f).c_str()));
    files.push_back(U(f));
  }
  CPagesManage pages(&owner);
  EXPECT_EQ(pages.GetWorkerCount(), 3);
  pages.SetOwnerClientRect(RECT{0, 0, 300, 200});
  owner.canvas.CreateSlotFromPageXML(U(tpl).c_str(), pages.GetParser());
  pages.m_nSCT = 2;
  for (int round = 0; round < 6; ++round) {
    EXPECT_EQ(pages.LoadPicturesIntoPages(files), 6);
    pages.MatchPagesToSlots();
    pages.RenderAllPages();
    // Outlines edited while the workers read them.
    for (int k = 0; k < 200 && pages.IsRendering(); ++k)
      for (int i = 0; i < pages.GetPageCount(); ++i) {
        pages.m_nCurPage = i;
        CKXHitTest o;
        pages.GetPageOutline(i, o);
        pages.SetCurrentPageOutline(o);
        pages.RenderPage(i);
      }
    for (int i = 0; i < 6; ++i) {
      pages.RenderPage(i);
      pages.m_nCurPage = i;
      CKXHitTest o;
      pages.GetPageOutline(i, o);
      o.OffsetRgn(2, 1);
      pages.SetCurrentPageOutline(o);
      std::vector<ST_PageResult> r;
      pages.TakeRenderResults(r);
      CPagesManage::ApplyLayerResults(owner.canvas, r);
    }
    pages.ExchangePages(0, 1);
    pages.RemovePage(int(pages.GetPageCount()) - 1);
    pages.RenderAllPages();
    pages.RemovePage(0);
  }
  // A long free-scene pass whose outlines change under it.
  pages.StopWorkers();
  pages.ClearPages();
  pages.m_nSCT = 0;
  pages.m_nMaxPictureSide = 1600;
  for (int i = 0; i < 4; ++i) pages.LoadPicturesIntoPages(files);
  pages.RenderAllPages();
  for (int k = 0; k < 100000 && pages.IsRendering(); ++k) {
    const int i = k % pages.GetPageCount();
    pages.m_nCurPage = i;
    CKXHitTest o;
    pages.GetPageOutline(i, o);
    pages.SetCurrentPageOutline(o);
  }
  ASSERT_TRUE(WaitFor([&] { return !pages.IsRendering(); }));
  pages.StopWorkers();
  unsetenv("NUMBER_OF_PROCESSORS");
}
