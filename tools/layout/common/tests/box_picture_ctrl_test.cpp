// The box picture control: outline drags, the release that writes the page,
// the pane resize, the empty state and the main bar's refresh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/ui/skin.h"
#include "tools/layout/common/page_main_bar.h"
#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/tests/fake_pages_owner.h"
#include "tools/layout/model/tests/test_app_env.h"

using namespace layouttest;

namespace {

// Registered while statics are initialised, so the application object can be set up before the
// first test runs; the test framework owns the environment and deletes it.
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new TestAppEnv<QApplication>);

// Builds an outline whose points 0 to 3 run clockwise from the top left: (l, t), (r, t), (r, b),
// (l, b). Points() and the expected rows below use the same order.
CKXHitTest Rect(int l, int t, int r, int b) {
  CKXHitTest o;
  const POINT p[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {0, 0}};
  o.CreateHitPoints(p, 5);
  o.Rotate(0);
  o.InitHitRect();
  return o;
}

// A control of 400 x 300 showing a 400 x 300 page (scale 1) with outline o.
struct ShownPage {
  // The control gets its size and pages before the picture is added, and the outline is set before
  // ShowPage, which makes the control take it over. With picture and control both 400 x 300, mouse
  // positions and outline points are the same numbers.
  explicit ShownPage(const CKXHitTest& o, int picW = 400, int picH = 300) {
    ctrl.resize(400, 300);
    ctrl.SetPages(&pages);
    ctrl.show();
    pages.SetOwnerClientRect(RECT{0, 0, 400, 300});
    CKXImage img = Solid(picW, picH, RGBQUAD{200, 100, 50, 255});
    pages.AddImagePage(img, false, 0, nullptr);
    pages.SetCurrentPageOutline(o);
    ctrl.ShowPage(0);
  }
  // The workers stop before the members go away, since they may still be using the pages and the
  // owner.
  ~ShownPage() { pages.StopWorkers(); }
  std::vector<int> Points() const {
    std::vector<int> v;
    for (int i = 0; i < 4; ++i) {
      v.push_back(int(ctrl.GetOutline().GetPoints()[size_t(i)].x));
      v.push_back(int(ctrl.GetOutline().GetPoints()[size_t(i)].y));
    }
    return v;
  }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(&ctrl, Qt::LeftButton, Qt::NoModifier, from);
    // The move is built by hand so that it carries the pressed left button, as a real drag does.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ctrl, &move);
    QTest::mouseRelease(&ctrl, Qt::LeftButton, Qt::NoModifier, to);
  }
  // Declared before pages, which holds its address, and so destroyed after it.
  FakeOwner owner;
  CPagesManage pages{&owner};
  CKXShotsCtrl ctrl;
};

}  // namespace

// Dragging an edge keeps the ratio of the sides, while a corner moves freely. In the first row the
// width goes from 150 to 180, so the height becomes 180 / 1.5 = 120 and the bottom lands on 220.
// In the second the height goes from 100 to 110, so the width becomes 110 * 2 = 220 and the right
// edge lands on 320.
TEST(BoxPictureCtrl, DragsChangeTheOutlineAsTheHandleSays) {
  struct Row {
    const char* what;
    RECT outline;
    QPoint from, to;
    // Corners give 0 for top left and 3 for bottom right; edges give 4 top, 5 bottom, 6 left and 7
    // right. Inside and outside both give -1, so the hit value alone does not tell a move from a
    // miss.
    int hit;
    std::vector<int> want;  // x0 y0 x1 y1 x2 y2 x3 y3
  } rows[] = {
      {"right edge 30 at ratio 1.5", {100, 100, 250, 200}, {250, 150}, {280, 150}, 7,
       {100, 100, 280, 100, 280, 220, 100, 220}},
      {"top edge 10 up at ratio 2", {100, 100, 300, 200}, {200, 100}, {200, 90}, 4,
       {100, 90, 320, 90, 320, 200, 100, 200}},
      {"bottom edge 10 down at ratio 2", {100, 100, 300, 200}, {200, 200}, {200, 210}, 5,
       {100, 100, 320, 100, 320, 210, 100, 210}},
      {"left edge 30 left at ratio 1.5", {100, 100, 250, 200}, {100, 150}, {70, 150}, 6,
       {70, 100, 250, 100, 250, 220, 70, 220}},
      {"top-left corner, freely", {100, 100, 250, 200}, {100, 100}, {80, 120}, 0,
       {80, 120, 250, 120, 250, 200, 80, 200}},
      {"bottom-right corner", {100, 100, 250, 200}, {250, 200}, {260, 230}, 3,
       {100, 100, 260, 100, 260, 230, 100, 230}},
      {"inside moves it", {100, 100, 250, 200}, {150, 150}, {170, 160}, -1,
       {120, 110, 270, 110, 270, 210, 120, 210}},
      {"outside changes nothing", {100, 100, 250, 200}, {20, 20}, {40, 40}, -1,
       {100, 100, 250, 100, 250, 200, 100, 200}},
      // A top edge of no length: ratio 0, only the dragged edge moves.
      {"right edge at ratio 0", {100, 100, 100, 200}, {100, 150}, {130, 150}, 7,
       {100, 100, 130, 100, 130, 200, 100, 200}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ShownPage b(Rect(r.outline.left, r.outline.top, r.outline.right, r.outline.bottom));
    EXPECT_EQ(b.ctrl.HitTestOutline(POINT{r.from.x(), r.from.y()}), r.hit);
    b.Drag(r.from, r.to);
    EXPECT_EQ(b.Points(), r.want);
    // The release wrote it into the page and marked the window changed.
    CKXHitTest page;
    ASSERT_TRUE(b.pages.GetPageOutline(0, page));
    EXPECT_EQ(int(page.GetPoints()[2].x), r.want[4]);
    EXPECT_EQ(int(page.GetPoints()[2].y), r.want[5]);
    // This holds for the row outside the outline too: a release writes the page even when nothing
    // moved.
    EXPECT_TRUE(b.owner.modified);
    // The message reaches the owner's view some time after the release, so the test waits for it
    // instead of reading the count once.
    EXPECT_TRUE(WaitFor([&] { return b.owner.view.got[0x8007] >= 1; }));
  }
}

TEST(BoxPictureCtrl, CursorsFollowTheHandleUnderThePointer) {
  ShownPage b(Rect(100, 100, 250, 200));
  struct Row {
    QPoint at;
    // Unlike the hit value, the cursor index separates inside (0) from outside (-1).
    int cursor;
    Qt::CursorShape shape;
  } rows[] = {{{100, 100}, 4, Qt::SizeFDiagCursor}, {{250, 100}, 3, Qt::SizeBDiagCursor},
              {{175, 100}, 2, Qt::SizeVerCursor},   {{250, 150}, 1, Qt::SizeHorCursor},
              {{175, 150}, 0, Qt::PointingHandCursor}, {{20, 20}, -1, Qt::ArrowCursor}};
  for (const Row& r : rows) {
    QTest::mouseMove(&b.ctrl, r.at);
    QMouseEvent move(QEvent::MouseMove, r.at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&b.ctrl, &move);
    EXPECT_EQ(b.ctrl.GetCursorIndex(), r.cursor);
    EXPECT_EQ(b.ctrl.cursor().shape(), r.shape);
  }
}

TEST(BoxPictureCtrl, AWiderPaneScalesEveryOutlineWithItsOwnPicture) {
  ShownPage b(Rect(100, 100, 250, 200));
  // A square picture sits in the middle: its own fit moves its outline.
  CKXImage sq = Solid(300, 300, RGBQUAD{0, 0, 0, 255});
  b.pages.AddImagePage(sq, false, 0, nullptr);
  b.pages.m_nCurPage = 0;
  b.ctrl.resize(800, 600);
  // The pane doubles from 400 x 300 to 800 x 600, so each coordinate of this outline doubles.
  EXPECT_EQ(b.Points(), (std::vector<int>{200, 200, 500, 200, 500, 400, 200, 400}));
  CKXHitTest other;
  ASSERT_TRUE(b.pages.GetPageOutline(1, other));
  // The 300 x 300 picture now fits as 600 x 600, with its left edge at (800 - 600) / 2 = 100, so
  // the outline runs from 100 to 700 across and from 0 to 600 down.
  EXPECT_EQ(int(other.GetPoints()[0].x), 100);
  EXPECT_EQ(int(other.GetPoints()[0].y), 0);
  EXPECT_EQ(int(other.GetPoints()[2].x), 700);
  EXPECT_EQ(int(other.GetPoints()[2].y), 600);
  EXPECT_EQ(b.pages.GetOwnerClientRect().right, 800);
  // While a pass runs the outlines stay as they are.
  std::unique_lock<std::mutex> hold(b.pages.m_ResultMutex);
  // Holding the result mutex keeps the pass from finishing, so the resize below falls in the
  // middle of it.
  b.pages.RenderAllPages();
  b.ctrl.resize(400, 300);
  EXPECT_EQ(b.Points(), (std::vector<int>{200, 200, 500, 200, 500, 400, 200, 400}));
  // The lock must go before the wait, or the pass could not end and the wait would fail.
  hold.unlock();
  // The refresh after the pass catches the resize up.
  ASSERT_TRUE(WaitFor([&] { return !b.pages.IsRendering(); }));
  b.ctrl.ShowPage(0);
  EXPECT_EQ(b.Points(), (std::vector<int>{100, 100, 250, 100, 250, 200, 100, 200}));
}

TEST(BoxPictureCtrl, WithoutAPageItPaintsTheEmptyStateAndAReleaseDoesNothing) {
  FakeOwner owner;
  CPagesManage pages(&owner);
  CPageMainBar bar;
  bar.SetPages(&pages);
  bar.resize(300, 300);
  bar.show();
  CKXShotsCtrl& ctrl = bar.GetShotsCtrl();
  EXPECT_EQ(bar.ShowPage(0), 0);
  QTest::mouseClick(&ctrl, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_FALSE(owner.modified);
  EXPECT_EQ(pages.GetPageCount(), 0);
  const QImage shot = ctrl.grab().toImage();
  const QColor face = qv::GetGlobalColors().clrBtnFace;
  // The empty ground is the button face mixed half and half with grey 128: a channel of 240 gives
  // (240 + 128) / 2 = 184.
  const QColor want((face.red() + 128) / 2, (face.green() + 128) / 2, (face.blue() + 128) / 2);
  EXPECT_EQ(shot.pixelColor(2, 2), want);
  // A page, then the refresh a render pass posts: the bar shows it.
  CKXImage img = Solid(200, 100, RGBQUAD{0, 0, 255, 255});
  pages.AddImagePage(img, false, 0, nullptr);
  pages.m_nCurPage = 0;
  // Posted, not sent: the refresh happens only once the event loop runs, which the wait below lets
  // it do.
  bar.PostMessage(0x0C00, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return ctrl.GetPicture().IsValid(); }));
  EXPECT_EQ(ctrl.GetPicture().GetWidth(), 200u);
  const QImage page = ctrl.grab().toImage();
  // RGBQUAD lists blue, green, red, so the picture filled with {0, 0, 255, 255} shows as pure red.
  // The point is the middle of the 300 x 300 bar, inside the fitted picture.
  EXPECT_EQ(page.pixelColor(150, 150), QColor(255, 0, 0));
  // A double click asks the window for a new picture for the slot.
  QTest::mouseDClick(&ctrl, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
  EXPECT_EQ(owner.openRequests, 1);
  owner.main = false;
  QTest::mouseDClick(&ctrl, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
  // The count stays at 1: once the owner is no longer the main window, a double click asks for
  // nothing.
  EXPECT_EQ(owner.openRequests, 1);
  EXPECT_EQ(bar.ShowCurrentPage(), 0);
}
