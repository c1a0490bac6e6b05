// The page view's interaction: drag-to-swap of slot pictures and its ends
// (another slot, itself, the canvas, leaving the view), presses on layers of
// no page, the delete, lock, shadow and outline rules, the context menu, and
// files dropped or opened on the view.
#include <QMenu>

#include <cmath>

#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/outline_dialog.h"
#include "tools/layout/page/tests/page_view_test_env.h"

namespace {

using namespace pagetest;

// Drives a page view inside a fake window with mouse events and direct calls, then checks its
// layers, the page pictures and what the window was told. Each test builds its own windows, so no
// layer or page carries over from one case to the next. Checks on rendered colours wait for the
// slots to be drawn, while several tests that look only at state stop the workers first. Where a
// question or dialog is expected, a Boxes object must exist before the call that opens it, since
// it supplies the answer and keeps the text.
const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0);

// Samples only the centre pixel, which is enough for pages of one solid colour. A page without a
// picture gives 0, whose alpha is 0 too, so it can't equal a qRgb colour, which has alpha 255.
QRgb PageColour(CPagesManage& pages, int i) {
  CKXImage pic;
  if (!pages.GetPagePicture(i, pic)) return 0;
  const RGBQUAD q = pic.GetPixelColor(long(pic.GetWidth()) / 2, long(pic.GetHeight()) / 2);
  return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

class PageViewTest : public ::testing::Test {
 protected:
  void SetUp() override { Init(); }
};

// Runs the same press and move four times and varies only where the drag ends. The ghost must go
// and the layer count must return to its old value in all four; only the drop on the other slot
// may exchange pictures.
TEST_F(PageViewTest, SlotDroppedOnAnotherSlotSwapsThePagesAndOtherEndsChangeNothing) {
  enum End { OtherSlot, Itself, Canvas, LeaveView };
  for (End end : {OtherSlot, Itself, Canvas, LeaveView}) {
    FakePageWindow w;
    TwoSlotPage page(w);
    ASSERT_TRUE(page.Rendered(w, kRed, kGreen)) << end;
    CQVCanvas& c = w.view.GetCanvas();
    // Counted before the press, so that a ghost left behind would show as one layer too many.
    const int layers = c.LayerListCount();
    CLayerInfo* first = Nth(c, LAYER_SLOT, 0);
    CLayerInfo* second = Nth(c, LAYER_SLOT, 1);
    const QPoint from = MiddleOf(w.view, first);
    QTest::mousePress(&w.view, Qt::LeftButton, {}, from);
    EXPECT_EQ(w.view.m_bSwapDrag, 1) << end;
    EXPECT_EQ(CountKind(c, LAYER_SWAP_GHOST), 1) << "the ghost follows the pointer";
    EXPECT_EQ(w.pages.m_nCurPage.load(), 0);
    QPoint to = MiddleOf(w.view, second);
    // Five pixels from the press point: the pointer has moved, but the drop is meant to land on
    // the slot it came from.
    if (end == Itself) to = from + QPoint(5, 5);
    // Mouse events need view coordinates, so the canvas point is converted. Its x of 200 lies left
    // of the second slot, which starts at 220.
    if (end == Canvas) to = QPoint(int(c.RealToClient(CKXPointF(200, 250)).x), int(c.RealToClient(CKXPointF(200, 250)).y));
    QTest::mouseMove(&w.view, to);
    // The pointer is over the second slot by now, a valid target, so this shows that leaving
    // cancels the drag instead of completing the swap. No release is sent.
    if (end == LeaveView) {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(&w.view, &leave);
    } else {
      QTest::mouseRelease(&w.view, Qt::LeftButton, {}, to);
    }
    EXPECT_EQ(w.view.m_bSwapDrag, 0) << end;
    EXPECT_EQ(CountKind(c, LAYER_SWAP_GHOST), 0) << end;
    EXPECT_EQ(c.LayerListCount(), layers) << end;
    if (end == OtherSlot) {
      // The selection follows the picture to its new slot: the second slot is now current, and
      // page 1 with it.
      EXPECT_EQ(c.GetCurrentLayer(), second);
      EXPECT_EQ(w.pages.m_nCurPage.load(), 1);
      // The pictures change pages while the slot layers stay in place: page 0 held red and now
      // holds green.
      EXPECT_EQ(PageColour(w.pages, 0), kGreen);
      EXPECT_EQ(PageColour(w.pages, 1), kRed);
      EXPECT_TRUE(page.Rendered(w, kGreen, kRed)) << "both slots rendered again";
    } else {
      EXPECT_EQ(c.GetCurrentLayer(), first) << end;
      EXPECT_EQ(PageColour(w.pages, 0), kRed) << end;
      EXPECT_EQ(PageColour(w.pages, 1), kGreen) << end;
    }
    // A slot never moves with the pointer.
    EXPECT_FLOAT_EQ(first->GetReal().x, 20.f);
    EXPECT_FLOAT_EQ(second->GetReal().x, 220.f);
  }
}

// A drag needs both a slot mode, 1 or 2, and the switch. The last two cases each take away one of
// these conditions and expect no drag.
TEST_F(PageViewTest, SwapDragStartsOnlyInSlotModesWithTheSwapSwitch) {
  struct Case {
    int mode;
    bool swap;
    int drag;
  } cases[] = {{2, true, 1}, {1, true, 1}, {2, false, 0}, {0, true, 0}};
  for (const Case& k : cases) {
    FakePageWindow w;
    TwoSlotPage page(w, k.mode, k.swap);
    // Only the drag state and the selection are checked here, so no slot has to be rendered.
    w.pages.StopWorkers();
    CQVCanvas& c = w.view.GetCanvas();
    CLayerInfo* first = Nth(c, LAYER_SLOT, 0);
    ASSERT_TRUE(first) << k.mode;
    QTest::mousePress(&w.view, Qt::LeftButton, {}, MiddleOf(w.view, first));
    EXPECT_EQ(w.view.m_bSwapDrag, k.drag) << k.mode << k.swap;
    EXPECT_EQ(c.GetCurrentLayer(), first) << "the slot is selected in every mode";
    QTest::mouseRelease(&w.view, Qt::LeftButton, {}, MiddleOf(w.view, first));
    EXPECT_EQ(CountKind(c, LAYER_SWAP_GHOST), 0);
  }
}

TEST_F(PageViewTest, PressOnALayerOfNoPageRefreshesTheListAndKeepsTheCurrentPage) {
  FakePageWindow w;
  TwoSlotPage page(w);
  ASSERT_TRUE(page.Rendered(w, kRed, kGreen));
  // Set away from page 0, so that a press which wrongly chose the first page would be noticed.
  w.pages.m_nCurPage = 1;
  CWordArtInfo art;
  art.m_strText = TStringW(u"Hello");
  ASSERT_TRUE(w.view.AddTextLayer(art));
  CLayerInfo* text = Nth(w.view.GetCanvas(), LAYER_TEXT);
  // Read after the text layer is added, so a refresh caused by adding it isn't counted as one from
  // the press.
  const int refreshes = w.listRefreshes;
  QTest::mousePress(&w.view, Qt::LeftButton, {}, MiddleOf(w.view, text));
  QTest::mouseRelease(&w.view, Qt::LeftButton, {}, MiddleOf(w.view, text));
  EXPECT_EQ(w.listRefreshes, refreshes + 1);
  EXPECT_EQ(w.pages.m_nCurPage.load(), 1);
  EXPECT_EQ(w.view.GetCurrentKind(), LAYER_TEXT);
  EXPECT_TRUE(w.changed);
  // The same press outside the page tool touches nothing of the window.
  w.main = false;
  // The earlier press set this flag, so it has to be cleared before it can prove that nothing was
  // touched.
  w.changed = false;
  QTest::mousePress(&w.view, Qt::LeftButton, {}, MiddleOf(w.view, text));
  EXPECT_FALSE(w.changed);
}

TEST_F(PageViewTest, DeleteLockAndMenuStatesFollowTheCurrentLayerKind) {
  FakePageWindow w;
  TwoSlotPage page(w);
  w.pages.StopWorkers();
  CQVCanvas& c = w.view.GetCanvas();
  // Passing a CCmdUI asks the view for the command's state without running it; a null pointer in
  // its place runs the command, as the delete test does.
  auto enabled = [&](UINT id) {
    qv::CCmdUI ui(id);
    w.view.OnCmdMsg(id, &ui);
    return ui.IsEnabled();
  };
  // A slot: no duplicate, no options, no outline, no menu, never deleted as a free layer.
  QTest::mousePress(&w.view, Qt::LeftButton, {}, MiddleOf(w.view, Nth(c, LAYER_SLOT, 0)));
  QTest::mouseRelease(&w.view, Qt::LeftButton, {}, MiddleOf(w.view, Nth(c, LAYER_SLOT, 0)));
  EXPECT_FALSE(enabled(ID_PAGEVIEW_OUTLINE));
  EXPECT_FALSE(enabled(ID_PAGEVIEW_DUPLICATE));
  EXPECT_TRUE(enabled(ID_PAGEVIEW_SHADOW));
  w.view.OnLayerContextMenu(QPoint(10, 10));
  EXPECT_EQ(w.view.findChild<QMenu*>("Layer List View"), nullptr);
  // A slot is refused here although it is the current layer. Its removal goes through the delete
  // command, which asks first and leaves the work to the window.
  EXPECT_FALSE(w.view.DeleteFreeLayer());
  // A material picture: no outline; the menu shows.
  QTemporaryDir dir;
  QImage m(60, 40, QImage::Format_RGB32);
  m.fill(Qt::yellow);
  m.save(dir.filePath("m.png"));
  // The added picture becomes the current layer, and the checks below depend on that. The string
  // made by U lives until the end of this statement, so the pointer is good only for the call.
  ASSERT_TRUE(w.view.AddPictureLayer(reinterpret_cast<const WCHAR*>(U(dir.filePath("m.png")).c_str())));
  EXPECT_FALSE(enabled(ID_PAGEVIEW_OUTLINE));
  EXPECT_TRUE(enabled(ID_PAGEVIEW_DUPLICATE));
  w.view.OnLayerContextMenu(QPoint(10, 10));
  QMenu* menu = w.view.findChild<QMenu*>("Layer List View");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().front()->text(), "Locked");
  EXPECT_EQ(menu->actions().last()->text(), "Options...");
  menu->close();
  // Locked: no shadow, no deletion; unlocked again it goes.
  w.view.ToggleLock();
  // The same command was enabled for the unlocked slot above, so a lock can switch off what the
  // layer's kind allows.
  EXPECT_FALSE(enabled(ID_PAGEVIEW_SHADOW));
  EXPECT_FALSE(w.view.DeleteFreeLayer());
  w.view.ToggleLock();
  EXPECT_TRUE(w.view.DeleteFreeLayer());
  EXPECT_EQ(CountKind(c, LAYER_MATERIAL), 0);
  // The canvas: nothing to delete, no delete command.
  c.GetLayeredManage().SetCanvasLayer();
  EXPECT_FALSE(enabled(ID_PAGEVIEW_DELETE));
  EXPECT_FALSE(w.view.DeleteFreeLayer());
}

TEST_F(PageViewTest, DeleteAsksAndOnlyYesReachesTheWindow) {
  for (int answer : {qv::IDNO, qv::IDYES}) {
    FakePageWindow w;
    TwoSlotPage page(w);
    w.pages.StopWorkers();
    // Selects the slot directly, without a mouse press, so no drag is started before the command
    // runs.
    w.view.GetCanvas().GetLayeredManage().SetCurrentLayer(Nth(w.view.GetCanvas(), LAYER_SLOT, 1));
    shelltest::Boxes boxes;
    boxes.answer = answer;
    w.view.OnCmdMsg(ID_PAGEVIEW_DELETE, nullptr);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.front(), "Are you sure to delete the layer ?");
    // The view itself only passes the request on: the window's counter goes up for Yes and stays
    // at 0 for No.
    EXPECT_EQ(w.deletes, answer == qv::IDYES ? 1 : 0);
  }
}

// One picture must not raise the question and two must. The answer decides whether the dialog's
// values reach one layer or all of them, and whether they become the view's defaults.
TEST_F(PageViewTest, ShadowAndOutlineAskForAllLayersOnlyAboveTwoLayers) {
  QTemporaryDir dir;
  const QString free = WritePage(dir.path(), "free", 600, 400, {}, qRgb(0, 0, 255), false, false);
  struct Case {
    int pictures;
    bool asked;
  } cases[] = {{1, false}, {2, true}};
  for (const Case& k : cases) {
    FakePageWindow w;
    w.pages.m_nSCT = 0;
    // Keeps a watermark from adding to the layers, because the question depends on how many there
    // are.
    theToolsApp.m_bAddWatermark = 0;
    ASSERT_TRUE(w.view.OpenTemplate(reinterpret_cast<const WCHAR*>(U(free).c_str())));
    for (int i = 0; i < k.pictures; ++i) ASSERT_TRUE(w.view.AddFreePictureLayer(Solid(80, 60, 10, 20, 30)));
    CQVCanvas& c = w.view.GetCanvas();
    CLayerInfo* cur = c.GetCurrentLayer();
    shelltest::Boxes boxes;
    boxes.answer = qv::IDYES;
    // Stands in for the user in dialogs that aren't plain questions: it fills in the fields and
    // returns OK. The cast leaves any other dialog's fields alone.
    boxes.other = [](QDialog* d) {
      if (auto* s = dynamic_cast<CDlgShadowOption*>(d)) {
        s->m_nShadowX = 7;
        s->m_nShadowY = 9;
        s->m_bShadow = 1;
      }
      return qv::IDOK;
    };
    w.view.OnAddShadow();
    EXPECT_EQ(boxes.texts.size(), k.asked ? 1 : 0) << k.pictures;
    // Asked and answered Yes: every free picture; else the current one alone.
    for (int i = 0; CLayerInfo* l = Nth(c, LAYER_IMAGE, i); ++i)
      EXPECT_EQ(l->Shadow().nX, 7) << k.pictures << " layer " << i;
    // With one picture nothing is asked and the default stays at 15, even though that layer itself
    // got 7.
    EXPECT_EQ(w.view.m_nShadowX, k.asked ? 7 : 15) << "defaults follow only the all-layers answer";

    // Outline OK with neither thickness nor roundness: defaults stored, no layer changed.
    boxes.texts.clear();
    // A copy, not a reference, so it keeps the old values whatever the dialog does to the layer.
    const CLayerOutline before = cur->Outline();
    boxes.other = [](QDialog* d) {
      if (auto* o = dynamic_cast<CDlgOutline*>(d)) {
        o->m_nThickness = 0;
        o->m_nRound = 0;
        o->m_nShape = 3;
      }
      return qv::IDOK;
    };
    w.view.OnAddOutline();
    // Not asked even with two pictures: an outline with thickness 0 and roundness 0 has nothing to
    // apply to any layer.
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(w.view.m_nOutlineThickness, 0);
    EXPECT_EQ(w.view.m_nOutlineShape, 3);
    EXPECT_EQ(cur->Outline().nIndex, before.nIndex);
    EXPECT_EQ(cur->Outline().nThick, before.nThick);
  }
}

TEST_F(PageViewTest, RotationAndOptionsTurnByDegreesAndLockedLayersStay) {
  FakePageWindow w;
  QTemporaryDir dir;
  w.pages.m_nSCT = 0;
  ASSERT_TRUE(w.view.OpenTemplate(reinterpret_cast<const WCHAR*>(U(WritePage(dir.path(), "f", 600, 400, {}, qRgb(0, 0, 255), false, false)).c_str())));
  CLayerInfo* l = w.view.AddFreePictureLayer(Solid(80, 60, 10, 20, 30));
  ASSERT_TRUE(l);
  w.view.RotateCurrentLayer(90);
  // The call takes degrees and the layer keeps radians: 90 becomes about 1.5708.
  EXPECT_NEAR(l->GetAngle(), M_PI / 2, 1e-6) << "a quarter turn";
  w.view.SetLayerOption(128, 40, 30);
  EXPECT_EQ(l->GetAlpha(), 128);
  EXPECT_EQ(l->GetWidth(), 40);
  w.view.ToggleLock();
  w.view.RotateCurrentLayer(45);
  // Each value differs from the one set before the lock, so a call that got through would change
  // the width from 40 to 80.
  w.view.SetLayerOption(255, 80, 60);
  EXPECT_NEAR(l->GetAngle(), M_PI / 2, 1e-6);
  EXPECT_EQ(l->GetWidth(), 40);
}

// Opens one file four times over three empty pages, with page 1 current. The picture goes to page
// 1, then 0, then 2, and the fourth time a fourth page is made.
TEST_F(PageViewTest, FileOnTheViewFillsTheCurrentEmptyPageThenTheFirstEmptyThenANewOne) {
  QTemporaryDir dir;
  QImage a(120, 80, QImage::Format_RGB32);
  a.fill(qRgb(250, 200, 10));
  a.save(dir.filePath("a.png"));
  const std::u16string file = U(dir.filePath("a.png"));
  const QString tpl = WritePage(dir.path(), "three", 600, 300,
                                {{10, 10, 180, 120}, {210, 10, 180, 120}, {410, 10, 180, 120}});
  FakePageWindow w;
  w.pages.m_nSCT = 2;
  ASSERT_TRUE(w.view.OpenTemplate(reinterpret_cast<const WCHAR*>(U(tpl).c_str())));
  ASSERT_EQ(w.pages.GetPageCount(), 3) << "a placeholder per slot";
  w.pages.m_nCurPage = 1;
  // The current page is empty: it takes the picture.
  ASSERT_TRUE(w.view.OnOpenFile(file.c_str()));
  EXPECT_EQ(w.pages.GetPageUpdate(1), 1);
  // Exactly one entry, so the window heard once about page 1 and about no other page.
  EXPECT_EQ(w.mainBarShown, std::vector<int>{1});
  EXPECT_EQ(w.clearedCache, std::vector<int>{1});
  // It holds one now: the first empty page takes the next.
  ASSERT_TRUE(w.view.OnOpenFile(file.c_str()));
  EXPECT_EQ(w.pages.GetPageUpdate(0), 1);
  // The page that took the picture becomes the current one, so the current page moves from 1 to 0.
  EXPECT_EQ(w.pages.m_nCurPage.load(), 0);
  ASSERT_TRUE(w.view.OnOpenFile(file.c_str()));
  EXPECT_EQ(w.pages.GetPageUpdate(2), 1);
  // Every page holds one: a new page.
  ASSERT_TRUE(w.view.OnOpenFile(file.c_str()));
  EXPECT_EQ(w.pages.GetPageCount(), 4);
  // A file that is no picture changes nothing.
  QFile bad(dir.filePath("bad.png"));
  bad.open(QIODevice::WriteOnly);
  // The name ends in .png but the content is no image, so the file has to be refused by what it
  // holds.
  bad.write("not a picture");
  bad.close();
  EXPECT_FALSE(w.view.OnOpenFile(U(dir.filePath("bad.png")).c_str()));
  EXPECT_EQ(w.pages.GetPageCount(), 4);
}

TEST_F(PageViewTest, SeveralDroppedFilesFillEmptySlotsAndTheUnreadOneIsNamed) {
  QTemporaryDir dir;
  QStringList files;
  for (int i = 0; i < 2; ++i) {
    QImage img(100, 70, QImage::Format_RGB32);
    img.fill(i ? qRgb(0, 255, 0) : qRgb(255, 0, 0));
    img.save(dir.filePath(QString("p%1.png").arg(i)));
    files << dir.filePath(QString("p%1.png").arg(i));
  }
  QFile bad(dir.filePath("broken.jpg"));
  bad.open(QIODevice::WriteOnly);
  bad.write("garbage");
  bad.close();
  // The broken file goes between the two good ones, giving red, broken, green. Green must still
  // land in the second slot, with no gap left for the failed file.
  files.insert(1, bad.fileName());
  const QString tpl = WritePage(dir.path(), "two", 400, 300, {{20, 20, 150, 100}, {220, 20, 150, 100}});
  FakePageWindow w;
  w.pages.m_nSCT = 2;
  ASSERT_TRUE(w.view.OpenTemplate(reinterpret_cast<const WCHAR*>(U(tpl).c_str())));
  shelltest::Boxes boxes;
  EXPECT_TRUE(w.view.acceptDrops());
  w.view.OnDropFiles(files);
  // One message for the whole drop, not one for each file.
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts.front().contains("broken.jpg")) << boxes.texts.front().toStdString();
  EXPECT_EQ(w.pages.GetPageCount(), 2) << "the two pictures took the two placeholders";
  EXPECT_EQ(w.pages.GetPageUpdate(0), 1);
  EXPECT_EQ(w.pages.GetPageUpdate(1), 1);
  // The middle of the first slot: 20 + 150 / 2 = 95 and 20 + 100 / 2 = 70. The second slot starts
  // at 220, which gives 295. Rendering takes time, so the check waits for the colour.
  EXPECT_TRUE(WaitForColour(w.view.GetCanvas(), 95, 70, qRgb(255, 0, 0)));
  EXPECT_TRUE(WaitForColour(w.view.GetCanvas(), 295, 70, qRgb(0, 255, 0)));
}

}  // namespace
