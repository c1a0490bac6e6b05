// The combine window in-process on the offscreen platform: its bars and
// zoom, the layouts on real pages, the view's cells (swaps, corners, a
// re-rendered cell), and the commands: adding, cutting, deleting, saving,
// e-mail, backgrounds, the hand-overs of the split tool and the camera.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QTest>

#include "foundation/regpath.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/status_bar.h"
#include "tools/effects/lists/src_listview.h"
#include "tools/layout/combine/main_frame_combine.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/fake_tools.h"
#include "tools/shell/tests/shell_test_env.h"

// Declared outside the unnamed namespace: inside it, this would name a different function with
// internal linkage.
void RegisterCombineTool();

namespace {

// The pointer leads into the string's own buffer and is good only while that string lives
// unchanged. Callers therefore build the TStringW in the same expression, before a temporary
// QString is destroyed.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// Returns the path so that a call can be nested where a file name is wanted. The check is an
// EXPECT because an ASSERT returns without a value, which does not compile in a function that
// returns one.
QString SavePicture(const QString& path, int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  EXPECT_TRUE(img.save(path)) << path.toStdString();
  return path;
}

class CombineWindow : public ::testing::Test {
 protected:
  // The private home comes first so that the stored values are deleted there, and the deletion
  // comes before the window is made. A test may call this again after its window has closed, to go
  // on with a fresh one.
  void SetUp() override {
    shelltest::PrivateHome();
    // Each test starts from the default settings (a window stores its own when it goes).
    for (const char16_t* name : {u"Columns", u"Rows", u"CellWidth", u"CellHeight", u"Outer", u"Thickness", u"Round",
                                 u"Opacity"})
      RegDeletePathValueW(CombineSettingPath(name).c_str());
    shelltest::App();
    // Tool windows made by the shell end the program when the last one goes.
    theToolsApp.m_onQuit = [] {};
    frame = new CMainFrameCombine;
    ASSERT_TRUE(frame->LoadFrame());
    frame->resize(1300, 900);
    frame->show();
    // The shell would set these pointers when it opens the tool; here the window is made directly,
    // so the fixture sets them.
    theToolsApp.m_pMainWnd = frame;
    theToolsApp.m_pCombineFrame = frame;
    view = frame->GetView();
    shelltest::Pump(50);
  }
  // Also called by tests that want the shell to open the window itself. A second run is harmless
  // to a window already gone, because the pointer was cleared and the block is skipped.
  void TearDown() override {
    // After a test has closed its window, frame may point to a destroyed object; the comparison
    // reads only the pointer value, never the object.
    if (theToolsApp.m_pCombineFrame == frame) {
      // The mark is cleared so that no unsaved change is left at destruction, and the workers are
      // stopped while the pages they work on still exist.
      frame->SetModifiedFlag(0);
      frame->GetCombinePages().StopWorkers();
      frame->DestroyWindow();
    }
    theToolsApp.m_pMainWnd = nullptr;
    theToolsApp.m_pCombineFrame = nullptr;
    shelltest::Pump(20);
  }
  QString Temp(const QString& name) const { return dir.path() + "/" + name; }
  // n pictures of distinct colours, w x h.
  TStringList Pictures(int n, int w = 400, int h = 300) {
    TStringList list;
    // The hue step of 47 gives different colours within a call, but every call starts again at hue
    // 0. The serial number keeps file names apart across calls: after two pictures, the next call
    // begins with p0_2.png.
    for (int i = 0; i < n; ++i)
      list.AddTail(TStringW(W(SavePicture(Temp(QStringLiteral("p%1_%2.png").arg(i).arg(serial++)), w, h,
                                          QColor::fromHsv((i * 47) % 360, 200, 220)))));
    return list;
  }
  CPagesManage& Pages() { return frame->GetCombinePages(); }
  ST_CombineSettings& Settings() { return frame->GetBasicForm()->m_set; }
  // Counts the slot layers only, which leaves out the canvas layer that shares the list.
  int CellLayers() {
    int n = 0;
    CLayeredManage& lm = view->GetCanvas().GetLayeredManage();
    for (int i = 0; i < lm.GetCount(); ++i)
      if (lm.GetLayer(i)->GetType() == LAYER_SLOT) ++n;
    return n;
  }
  // Every cell drawn: as many cell layers as rectangles, and the pass over.
  bool WaitCells() {
    // Three conditions must hold at once: no rendering, one slot layer per rectangle, and at least
    // one cell. An empty collage therefore fails after the 15 seconds instead of passing at once.
    // On a timeout the comma expression records the counts and yields false, so callers can wrap
    // the call in ASSERT_TRUE.
    return shelltest::WaitUntil(
        [&] {
          // The rectangle count is read under the parser's lock, and the lock is released before
          // the layers are counted.
          CPageParser& p = Pages().GetParser();
          p.Lock();
          const int cells = int(p.m_arrRect.size());
          p.UnLock();
          return !Pages().IsRendering() && CellLayers() == cells && cells > 0;
        },
        15000) || (ADD_FAILURE() << "cells " << CellLayers() << " pages " << Pages().GetPageCount() << " rendering "
                                 << Pages().IsRendering(), false);
  }
  // Goes through the page's current layer id on each call. A new layout gives the pages new
  // layers, so look the cell up again after one instead of keeping the pointer.
  CLayerInfo* CellOf(int page) {
    return view->GetCanvas().GetLayeredManage().FindById(Pages().GetPageLayer(page));
  }
  // Layer positions are in canvas coordinates, while mouse events need the view's; RealToClient
  // converts the centre between the two.
  QPoint CentreOf(CLayerInfo* l) {
    const CKXPointF c = view->GetCanvas().RealToClient(
        CKXPointF(l->GetReal().x + l->GetWidth() / 2.f, l->GetReal().y + l->GetHeight() / 2.f));
    return QPoint(int(c.x), int(c.y));
  }
  // Reads the page's own picture, not the drawn cell, so a swap shows here before the cells are
  // rendered again. A page without a picture gives 0.
  QRgb PageColour(int page) {
    CKXImage pic;
    if (!Pages().GetPagePicture(page, pic)) return 0;
    return pic.ToQImage().pixel(int(pic.GetWidth()) / 2, int(pic.GetHeight()) / 2);
  }
  // A command that nobody handles counts as disabled. One that is handled but whose handler never
  // sets the state counts as enabled.
  bool Enabled(UINT id) {
    qv::CCmdUpdater u(frame);
    bool handled = false;
    const qv::CCmdUI& ui = u.Query(id, &handled);
    return handled && (!ui.IsEnableSet() || ui.IsEnabled());
  }
  // Sets the reply for dialogs that come later, and it stays until replaced. An empty path stands
  // for Cancel. The path is captured by value because the dialog runs after this function has
  // returned.
  void AnswerSaveWith(const QString& path) {
    boxes.other = [path](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd || path.isEmpty()) return int(QDialog::Rejected);
      fd->selectFile(path);
      return int(QDialog::Accepted);
    };
  }
  void AnswerOpenWith(const QStringList& paths) {
    boxes.other = [paths](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd) return int(QDialog::Rejected);
      // Several files go into the dialog as one string of quoted names separated by spaces; a
      // single path is passed as it is.
      QString joined;
      for (const QString& p : paths) joined += QLatin1Char('"') + p + QStringLiteral("\" ");
      fd->selectFile(paths.size() == 1 ? paths.first() : joined.trimmed());
      return int(QDialog::Accepted);
    };
  }
  QImage Composed() { return view->GetCanvas().GetImageCanvas().ToQImage(); }
  // The window the shell opened becomes the one under test; null when none.
  CMainFrameCombine* AdoptShellsFrame() {
    // The cast gives null for a fake tool's window as well, so a non-null result proves that the
    // real window was opened. Storing it in frame lets TearDown destroy it.
    auto* opened = dynamic_cast<CMainFrameCombine*>(theToolsApp.m_pCombineFrame);
    if (!opened) return nullptr;
    frame = opened;
    view = opened->GetView();
    theToolsApp.m_pMainWnd = opened;
    return opened;
  }

  // Removed with the fixture object, after TearDown, so the picture files outlast the window that
  // uses them.
  QTemporaryDir dir;
  shelltest::Boxes boxes;
  CMainFrameCombine* frame = nullptr;
  CCombineView* view = nullptr;
  int serial = 0;
};

}  // namespace

// ---------------------------------------------------------------- window

TEST(CombineBarsWidth, FollowTheWorkArea) {
  // A quarter of the work area's width, but at least 470: 1883 / 4 is 470 with the fraction
  // dropped, and 1884 / 4 is the first to exceed it.
  const std::pair<int, int> rows[] = {{1024, 470}, {1883, 470}, {1884, 471}, {2560, 640}};
  for (const auto& r : rows) EXPECT_EQ(CombineBarWidth(r.first), r.second) << r.first;
}

// The scale has two parts that meet at 1500. Up to 100% the position is zoom x 1500, so 0.1 gives
// 150; above it each 100 steps add 100%, so 1.5 gives 1550 and 2200 gives 1 + 700 / 100 = 8.
TEST_F(CombineWindow, ZoomSliderAndZoomFollowEachOther) {
  frame->RebuildLayout();
  ASSERT_TRUE(WaitCells());
  qv::CZoomSlider* slider = frame->GetZoomSlider();
  ASSERT_NE(slider, nullptr);
  const std::pair<float, int> toSlider[] = {{1.f, 1500}, {1.5f, 1550}, {0.1f, 150}};
  for (const auto& r : toSlider) {
    view->SetZoom(r.first);
    frame->UpdateZoomSlider();
    EXPECT_EQ(slider->GetPos(), r.second) << r.first;
  }
  // The position is set from code, so the test sends the slider's command itself to have the view
  // take it over.
  slider->SetPos(2200);
  frame->RunCommand(ID_TOOL_STATUS_ZOOM_SLIDER);
  EXPECT_FLOAT_EQ(view->GetZoom(), 8.f);
  EXPECT_EQ(frame->GetZoomPane()->GetText(), QStringLiteral(" 800%"));
  // Position 0 is ignored.
  slider->SetPos(0);
  frame->RunCommand(ID_TOOL_STATUS_ZOOM_SLIDER);
  EXPECT_FLOAT_EQ(view->GetZoom(), 8.f);
}

TEST_F(CombineWindow, AddingNoFilesChangesNothing) {
  frame->SetModifiedFlag(0);
  frame->AddPictureFiles(TStringList());
  EXPECT_EQ(frame->IsModified(), 0);
  // Not even placeholders are made: the empty list returns before a layout.
  EXPECT_EQ(Pages().GetPageCount(), 0);
}

TEST_F(CombineWindow, TheCloseQuestionComesOnlyWithUserPictures) {
  // A layout of placeholders marks the collage changed, but there is nothing to lose.
  frame->RebuildLayout();
  ASSERT_TRUE(WaitCells());
  ASSERT_EQ(frame->IsModified(), 1);
  CMainFrameCombine* first = frame;
  first->close();
  shelltest::Pump(20);
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_EQ(theToolsApp.m_pCombineFrame, nullptr);
  // The first window is gone, so the fixture builds a new one, which also clears the settings the
  // closed window stored.
  SetUp();
  frame->AddPictureFiles(Pictures(2));
  ASSERT_TRUE(WaitCells());
  // Cancel keeps the window; Yes with the save dialog cancelled keeps it too.
  for (int answer : {qv::IDCANCEL, qv::IDYES}) {
    boxes.texts.clear();
    boxes.answer = answer;
    AnswerSaveWith(QString());
    frame->close();
    shelltest::Pump(20);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Save changes before continuing ?")});
    EXPECT_EQ(theToolsApp.m_pCombineFrame, frame) << answer;
    EXPECT_TRUE(frame->isVisible()) << answer;
    // Two user pictures plus seven placeholders; a refused close must leave all of them.
    EXPECT_EQ(Pages().GetPageCount(), 9);
  }
}

// ---------------------------------------------------------------- layouts

TEST_F(CombineWindow, AGridOfFourPicturesHasFivePlaceholderCells) {
  frame->AddPictureFiles(Pictures(4));
  ASSERT_TRUE(WaitCells());
  EXPECT_EQ(view->GetCanvas().GetWidth(), 1040);
  EXPECT_EQ(view->GetCanvas().GetHeight(), 800);
  ASSERT_EQ(Pages().GetPageCount(), 9);
  for (int i = 0; i < 9; ++i) {
    // The update flag tells the two sorts of page apart: 1 for a user's picture, 0 for a
    // placeholder.
    EXPECT_EQ(Pages().GetPageUpdate(i), i < 4 ? 1 : 0) << i;
    CLayerInfo* cell = CellOf(i);
    ASSERT_NE(cell, nullptr) << i;
    // Row by row: cell i at 20 + (i % 3) x 340, 20 + (i / 3) x 260.
    EXPECT_EQ(int(cell->GetReal().x), 20 + (i % 3) * 340) << i;
    EXPECT_EQ(int(cell->GetReal().y), 20 + (i / 3) * 260) << i;
    EXPECT_EQ(cell->GetWidth(), 320);
    EXPECT_EQ(cell->GetHeight(), 240);
  }
  EXPECT_EQ(view->GetResultTimerInterval(), 50);
}

// The limit is checked before the old collage is given up, so the canvas size and the layer count
// stay as the first layout left them. The second row comes to 768,000,000 pixels, although its
// grid settings are small in number.
TEST_F(CombineWindow, LayoutsPastTheLimitKeepTheCollage) {
  frame->AddPictureFiles(Pictures(3, 400, 100));
  ASSERT_TRUE(WaitCells());
  const int layers = view->GetCanvas().LayerListCount();
  struct Row {
    int kind, rows, cols, w, h, outer;
  };
  const Row rows[] = {
      {COMBINE_KIND_REFERENCE, 100, 100, 2000, 2000, 0},
      // Three 4:1 pictures in one row 8,000 high: 96,000 x 8,000.
      {COMBINE_KIND_WATERFALL_LANDSCAPE, 1, 3, 100, 8000, 0},
  };
  for (const Row& r : rows) {
    boxes.texts.clear();
    frame->GetBasicForm()->SelectCanvasKind(r.kind);
    ST_CombineSettings& s = Settings();
    // Written straight into the form's settings, since the edit rules would hold the values within
    // the limit before the layout could refuse them.
    s.nRows = r.rows;
    s.nColumns = r.cols;
    s.nCellWidth = r.w;
    s.nCellHeight = r.h;
    s.nOuter = r.outer;
    frame->RebuildLayout();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("The canvas is too large, adjust parameters!")}) << r.kind;
    EXPECT_EQ(view->GetCanvas().GetWidth(), 1040);
    EXPECT_EQ(view->GetCanvas().LayerListCount(), layers);
  }
}

// The two files come from separate calls because each call makes pictures of one size. With one
// row and three columns there is room for both, and a waterfall adds no placeholders, so two pages
// remain.
TEST_F(CombineWindow, ALandscapeWaterfallKeepsProportions) {
  TStringList files = Pictures(1, 200, 100);
  const TStringList square = Pictures(1, 100, 100);
  files.AddTail(TStringList::GetAt(square.GetFirst()));
  frame->AddPictureFiles(files);
  ASSERT_TRUE(WaitCells());
  CCombineBasicForm* f = frame->GetBasicForm();
  f->SelectCanvasKind(COMBINE_KIND_WATERFALL_LANDSCAPE);
  f->SelectReferenceIndex(0);
  f->ApplyCanvasKind();  // rows 240 high
  Settings().nRows = 1;
  frame->RebuildLayout();
  ASSERT_TRUE(WaitCells());
  // 200 x 100 and 100 x 100 at 240 high: 480 + 240 wide.
  EXPECT_EQ(view->GetCanvas().GetWidth(), 20 + 480 + 20 + 240 + 20);
  EXPECT_EQ(view->GetCanvas().GetHeight(), 280);
  EXPECT_EQ(Pages().GetPageCount(), 2);
}

// ---------------------------------------------------------------- view

TEST_F(CombineWindow, DraggingACellOntoAnotherSwapsTheirPictures) {
  frame->AddPictureFiles(Pictures(3));
  ASSERT_TRUE(WaitCells());
  // The test needs two different colours, otherwise a swap could not be seen.
  const QRgb c0 = PageColour(0), c1 = PageColour(1);
  ASSERT_NE(c0, c1);
  CLayerInfo* a = CellOf(0);
  CLayerInfo* b = CellOf(1);
  const CKXPointF before = a->GetReal();
  const QPoint pa = CentreOf(a), pb = CentreOf(b);
  // Onto itself, and onto the canvas margin: nothing changes, nothing moves.
  for (QPoint end : {pa + QPoint(5, 5), QPoint(CentreOf(a).x(), int(view->GetCanvas().RealToClient(CKXPointF(0, 5)).y))}) {
    // The first end point is still inside cell 0, the second lies at canvas y = 5, in the margin
    // above the cells that start at 20. Neither is another cell, so the dragged layer has to
    // return to its place.
    QTest::mousePress(view, Qt::LeftButton, {}, pa);
    QTest::mouseMove(view, end);
    QTest::mouseRelease(view, Qt::LeftButton, {}, end);
    shelltest::Pump(20);
    EXPECT_EQ(PageColour(0), c0);
    EXPECT_EQ(view->GetCanvas().GetCurrentLayer(), CellOf(0));
    EXPECT_FLOAT_EQ(CellOf(0)->GetReal().x, before.x);
    EXPECT_FLOAT_EQ(CellOf(0)->GetReal().y, before.y);
  }
  QTest::mousePress(view, Qt::LeftButton, {}, pa);
  // A move halfway comes first, so that the drag passes through the space between the cells as a
  // real one does.
  QTest::mouseMove(view, (pa + pb) / 2);
  QTest::mouseMove(view, pb);
  QTest::mouseRelease(view, Qt::LeftButton, {}, pb);
  EXPECT_EQ(PageColour(0), c1);
  EXPECT_EQ(PageColour(1), c0);
  // The current page follows the picture to the cell it was dropped on.
  EXPECT_EQ(Pages().m_nCurPage, 1);
  // The two cells come back drawn anew, in place.
  ASSERT_TRUE(shelltest::WaitUntil([&] { return !Pages().IsRendering(); }));
  // The end of rendering does not yet mean that the results are shown; 120 ms cover two of the
  // view's 50 ms result intervals.
  shelltest::Pump(120);
  EXPECT_FLOAT_EQ(CellOf(0)->GetReal().x, before.x);
  const QImage shown = CellOf(0)->Image().ToQImage();
  EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), c1);
}

TEST_F(CombineWindow, RoundedCellsAreClearOutsideTheirCorners) {
  frame->AddPictureFiles(Pictures(1));
  Settings().nRound = 60;
  Settings().nThickness = 6;
  frame->RebuildLayout();
  ASSERT_TRUE(WaitCells());
  // ARGB32 holds colours not multiplied by alpha, so alpha and colour can be read from a pixel
  // independently.
  const QImage cell = CellOf(0)->Image().ToQImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(cell.size(), QSize(320, 240));
  for (QPoint corner : {QPoint(1, 1), QPoint(318, 1), QPoint(1, 238), QPoint(318, 238)})
    EXPECT_EQ(qAlpha(cell.pixel(corner)), 0) << corner.x() << "," << corner.y();
  // The 400 x 300 picture has the cell's 4:3 shape, so it fills the cell and its centre is opaque.
  EXPECT_EQ(qAlpha(cell.pixel(160, 120)), 255);
  // The outline colour, opaque, at the edge inside the corners.
  EXPECT_EQ(qAlpha(cell.pixel(160, 2)), 255);
  EXPECT_EQ(qRgb(qRed(cell.pixel(160, 2)), qGreen(cell.pixel(160, 2)), qBlue(cell.pixel(160, 2))), qRgb(0, 192, 255));
  // Square cells at full opacity stay as they were rendered.
  Settings().nRound = 0;
  Settings().nThickness = 0;
  frame->RebuildLayout();
  ASSERT_TRUE(WaitCells());
  const QImage plain = CellOf(0)->Image().ToQImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(plain.pixel(1, 1)), 255);
}

// A style change lays the style over the cells already rendered: the same
// layers, and pixel for pixel what a fresh layout of that style draws.
TEST_F(CombineWindow, AStyleChangeRestylesTheCellsAsAFreshLayoutWould) {
  TStringList files;
  for (int i = 0; i < 3; ++i) {
    QImage img(500, 350, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 500, 350);
    g.setColorAt(0, QColor::fromHsv(i * 100, 220, 240));
    g.setColorAt(1, QColor::fromHsv(i * 100 + 60, 160, 90));
    p.fillRect(img.rect(), g);
    // The painter must let go of the image before it is saved.
    p.end();
    files.AddTail(TStringW(W(Temp(QStringLiteral("g%1.png").arg(i)))));
    ASSERT_TRUE(img.save(Temp(QStringLiteral("g%1.png").arg(i))));
  }
  frame->AddPictureFiles(files);
  ASSERT_TRUE(WaitCells());
  CCombineAdvancedForm* adv = frame->GetAdvancedForm();
  auto* round = qobject_cast<QSlider*>(adv->GetDlgItem(1563));
  auto* opacity = qobject_cast<QSlider*>(adv->GetDlgItem(1061));
  auto* thickness = qobject_cast<QSlider*>(adv->GetDlgItem(1562));
  ASSERT_TRUE(round && opacity && thickness);
  struct Style {
    int round, opacity, thickness, shadow;
  };
  // Back to plain cells last: the kept pictures carry no earlier style.
  const Style styles[] = {{40, 100, 0, 0}, {25, 70, 6, 1}, {0, 100, 0, 0}};
  for (const Style& st : styles) {
    SCOPED_TRACE(st.round);
    // The ids are noted after the previous round's full layout. Restyling has to keep them, while
    // the layout at the end of the round has to replace them, which proves that the two images
    // came by different routes.
    std::vector<uint64_t> ids;
    for (int i = 0; i < Pages().GetPageCount(); ++i) ids.push_back(Pages().GetPageLayer(i));
    // The shadow has no slider here, so it is set on the view before the slider handlers redraw
    // the cells with it.
    view->m_bShadow = st.shadow;
    opacity->setValue(st.opacity);
    // Setting a value does not stand for the user letting go; the release handler is called to
    // apply it.
    adv->OnSliderReleased(1061);
    thickness->setValue(st.thickness);
    adv->OnSliderReleased(1562);
    round->setValue(st.round);
    adv->OnSliderReleased(1563);
    // Restyling is finished when the handlers return, without a new rendering pass.
    EXPECT_FALSE(Pages().IsRendering());
    for (int i = 0; i < Pages().GetPageCount(); ++i) EXPECT_EQ(Pages().GetPageLayer(i), ids[size_t(i)]) << i;
    EXPECT_EQ(Settings().nRound, st.round);
    // Taken before the new layout, which replaces the layers it shows.
    const QImage restyled = Composed().convertToFormat(QImage::Format_ARGB32);
    const QImage cell = CellOf(0)->Image().ToQImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(cell.pixel(1, 1)), st.round ? 0 : 255);
    frame->RebuildLayout();
    ASSERT_TRUE(WaitCells());
    EXPECT_NE(Pages().GetPageLayer(0), ids[0]);
    EXPECT_TRUE(restyled == Composed().convertToFormat(QImage::Format_ARGB32));
  }
}

TEST_F(CombineWindow, FrontAndBackDoNothing) {
  frame->AddPictureFiles(Pictures(2));
  ASSERT_TRUE(WaitCells());
  CQVCanvas& c = view->GetCanvas();
  // A cell that is neither the first above the canvas nor the last.
  c.SetCurrentLayer(2);
  std::vector<uint64_t> order;
  for (int i = 0; i < c.LayerListCount(); ++i) order.push_back(c.GetLayeredManage().GetLayer(i)->GetId());
  EXPECT_TRUE(Enabled(ID_COMBINE_LAYER_FRONT));
  // The commands stay enabled even though they leave the order alone.
  EXPECT_TRUE(Enabled(ID_COMBINE_LAYER_BACK));
  frame->RunCommand(ID_COMBINE_LAYER_FRONT);
  frame->RunCommand(ID_COMBINE_LAYER_BACK);
  for (int i = 0; i < c.LayerListCount(); ++i) EXPECT_EQ(c.GetLayeredManage().GetLayer(i)->GetId(), order[size_t(i)]);
}

// The background belongs to the frame, not to one layout, so it has to be drawn again at each new
// canvas size: 700 x 540 for a 2 x 2 grid and 1380 x 1060 for 4 x 4.
TEST_F(CombineWindow, ABackgroundPictureFollowsEveryLayout) {
  frame->AddPictureFiles(Pictures(2));
  ASSERT_TRUE(WaitCells());
  ASSERT_TRUE(frame->SetBackgroundPicture(TStringW(W(SavePicture(Temp("bg.png"), 64, 48, QColor(10, 200, 30))))));
  // A picture that does not load says so and keeps the old background.
  EXPECT_FALSE(frame->SetBackgroundPicture(TStringW(W(Temp("missing.png")))));
  EXPECT_EQ(boxes.texts.size(), 1);
  for (int n : {2, 4}) {
    frame->GetBasicForm()->OnGridButton(n);
    ASSERT_TRUE(WaitCells());
    const int w = 20 + n * 340, h = 20 + n * 260;
    EXPECT_EQ(view->GetCanvas().GetWidth(), w);
    CLayerInfo* canvas = view->GetCanvas().GetCanvasLayer();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetWidth(), w);
    EXPECT_EQ(canvas->GetHeight(), h);
    const QImage bg = canvas->Image().ToQImage();
    // Pixel (5, 5) lies in the 20-pixel margin, where no cell covers the background.
    EXPECT_EQ(bg.pixel(5, 5), qRgb(10, 200, 30)) << n;
  }
  // A colour background follows the next layouts too.
  frame->OnTransparentBackground();
  frame->GetBasicForm()->OnGridButton(3);
  ASSERT_TRUE(WaitCells());
  EXPECT_EQ(qAlpha(view->GetCanvas().GetCanvasLayer()->Image().ToQImage().pixel(5, 5)), 0);
}

TEST_F(CombineWindow, ARerenderedCellChangesOnlyItsRectangle) {
  frame->AddPictureFiles(Pictures(3));
  view->m_bShadow = 1;
  frame->RebuildLayout();
  ASSERT_TRUE(WaitCells());
  shelltest::Pump(100);
  const QImage before = Composed().convertToFormat(QImage::Format_ARGB32);
  CLayerInfo* cell = CellOf(1);
  // The permitted area is the cell plus its shadow to the right and below, because the shadow is
  // drawn outside the cell's own rectangle.
  const QRect r(int(cell->GetReal().x), int(cell->GetReal().y), cell->GetWidth() + view->m_nShadowX,
                cell->GetHeight() + view->m_nShadowY);
  Pages().m_nCurPage = 1;
  CKXImage red;
  red.CreateFromQImage(QImage(400, 300, QImage::Format_RGB32));
  // RGBQUAD lists blue, green, red, so this is opaque red.
  red.SetRectColor(0, 0, 400, 300, RGBQUAD{0, 0, 255, 255}, true);
  frame->SetCurrentPagePicture(red);
  // Waits for the red to appear in the cell itself, since the old layer could still be showing
  // when the call returns.
  ASSERT_TRUE(shelltest::WaitUntil([&] {
    const QImage now = CellOf(1)->Image().ToQImage();
    return now.pixel(now.width() / 2, now.height() / 2) == qRgb(255, 0, 0);
  }));
  const QImage after = Composed().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(after.size(), before.size());
  int outside = 0, inside = 0;
  // Every second pixel in both directions is enough: the 320 x 240 cell alone still has 160 x 120
  // = 19,200 samples, far above the 1000 asked for.
  for (int y = 0; y < after.height(); y += 2)
    for (int x = 0; x < after.width(); x += 2) {
      const bool changed = after.pixel(x, y) != before.pixel(x, y);
      (r.contains(x, y) ? inside : outside) += changed;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 1000);
  EXPECT_EQ(after.pixel(r.center()), qRgb(255, 0, 0));
}

// ---------------------------------------------------------------- commands

TEST_F(CombineWindow, AddDropsThePlaceholdersFirst) {
  frame->AddPictureFiles(Pictures(2));
  ASSERT_TRUE(WaitCells());
  ASSERT_EQ(Pages().GetPageCount(), 9);
  const QString a = SavePicture(Temp("added_a.png"), 300, 200, QColor(1, 2, 3));
  const QString b = SavePicture(Temp("added_b.png"), 300, 200, QColor(4, 5, 6));
  AnswerOpenWith({a, b});
  frame->RunCommand(ID_COMBINE_ADD);
  ASSERT_TRUE(WaitCells());
  ASSERT_EQ(Pages().GetPageCount(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Pages().GetPageUpdate(i), i < 4 ? 1 : 0) << i;
  EXPECT_EQ(QString::fromStdU16String(std::u16string(frame->GetSourceFileName(2).c_str())), "added_a.png");
  EXPECT_EQ(QString::fromStdU16String(std::u16string(frame->GetSourceFileName(3).c_str())), "added_b.png");
}

// One good file, one with no picture data and one that does not exist: a single message covers
// both failures, and only the good file becomes a user's page.
TEST_F(CombineWindow, UnreadableFilesAreNamedOnce) {
  QFile junk(Temp("junk.jpg"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  TStringList files = Pictures(1);
  files.AddTail(TStringW(W(Temp("junk.jpg"))));
  files.AddTail(TStringW(W(Temp("gone.png"))));
  frame->AddPictureFiles(files);
  ASSERT_TRUE(WaitCells());
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains("junk.jpg"));
  EXPECT_EQ(Pages().GetPageUpdate(0), 1);
  EXPECT_EQ(Pages().GetPageUpdate(1), 0);
}

TEST_F(CombineWindow, CutKeepsTheCellAndDeleteRemovesIt) {
  frame->AddPictureFiles(Pictures(4));
  ASSERT_TRUE(WaitCells());
  // Emptied first, so that a picture found there can only come from the cut.
  QGuiApplication::clipboard()->clear();
  CQVCanvas& c = view->GetCanvas();
  c.SetCurrentLayer(c.GetLayeredManage().IndexOf(CellOf(1)));
  frame->RunCommand(ID_COMBINE_CUT);
  EXPECT_TRUE(IsClipboardPictureThere());
  // Cutting turns the page into a placeholder in the same place, so the later pages keep their
  // numbers.
  EXPECT_EQ(Pages().GetPageCount(), 9);
  EXPECT_EQ(Pages().GetPageUpdate(1), 0);
  EXPECT_EQ(Pages().GetPageUpdate(2), 1);
  ASSERT_TRUE(WaitCells());
  // Delete on a cell: its page goes and the collage is laid out again.
  const QRgb third = PageColour(2);
  c.SetCurrentLayer(c.GetLayeredManage().IndexOf(CellOf(0)));
  frame->RunCommand(ID_COMBINE_LAYER_DELETE);
  ASSERT_TRUE(WaitCells());
  EXPECT_EQ(Pages().GetPageCount(), 9);
  // Deleting page 0 lays out the user's pictures anew. The placeholder left by the cut goes as
  // well, so the old page 2 moves to the front rather than to page 1.
  EXPECT_EQ(PageColour(0), third);
  int users = 0;
  for (int i = 0; i < 9; ++i) users += Pages().GetPageUpdate(i);
  // Four pictures less one cut and one deleted.
  EXPECT_EQ(users, 2);
  // No cell shows a page that is gone.
  CLayeredManage& lm = c.GetLayeredManage();
  for (int i = 0; i < lm.GetCount(); ++i)
    if (lm.GetLayer(i)->GetType() == LAYER_SLOT) {
      // A slot whose layer id belongs to no page would give a negative index.
      EXPECT_GE(Pages().FindPageByLayer(lm.GetLayer(i)->GetId()), 0);
    }
}

TEST_F(CombineWindow, SavingWritesProjectsOrPicturesAndAFailureKeepsTheMark) {
  frame->AddPictureFiles(Pictures(2));
  ASSERT_TRUE(WaitCells());
  struct Row {
    const char* name;
    const char* magic;
  };
  // The extension picks the format, whatever its case. The first bytes prove it: PK starts a zip
  // container, the other two are the PNG and JPEG signatures.
  const Row rows[] = {{"a.qvd", "PK"}, {"b.QNimage", "PK"}, {"c.QvD", "PK"}, {"d.png", "\x89PNG"}, {"e.jpg", "\xFF\xD8"}};
  for (const Row& r : rows) {
    AnswerSaveWith(Temp(r.name));
    // Marked as changed before each save, so that the cleared mark afterwards is this save's
    // doing.
    frame->SetModifiedFlag(1);
    ASSERT_TRUE(frame->OnSaveAs()) << r.name;
    QFile f(Temp(r.name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << r.name;
    EXPECT_TRUE(f.read(4).startsWith(r.magic)) << r.name;
    EXPECT_EQ(frame->IsModified(), 0);
    EXPECT_EQ(QString::fromUtf16(frame->GetDocumentPath().c_str()), Temp(r.name));
  }
  // A save that cannot write: the message, the old path and the mark stay.
  boxes.texts.clear();
  frame->SetModifiedFlag(1);
  AnswerSaveWith(Temp("no/such/folder/x.png"));
  EXPECT_FALSE(frame->OnSaveAs());
  EXPECT_EQ(boxes.texts.size(), 1);
  EXPECT_EQ(frame->IsModified(), 1);
  // The path is still that of the last row saved above.
  EXPECT_EQ(QString::fromUtf16(frame->GetDocumentPath().c_str()), Temp("e.jpg"));
}

TEST_F(CombineWindow, EmailSendsOnlyAWrittenCollage) {
  // A fake mail composer that notes what it was given.
  const QString bin = Temp("bin");
  QDir().mkpath(bin);
  QFile script(bin + "/xdg-email");
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > %1\n").arg(Temp("mail.log")).toUtf8());
  script.close();
  // Without the execute permission the script could not be started as a program.
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH");
  // The folder goes in front of the old path, so the fake is found before an installed xdg-email.
  qputenv("PATH", bin.toUtf8() + ":" + oldPath);
  // An empty collage: nothing is asked, nothing sent.
  int dialogs = 0;
  boxes.other = [&](QDialog*) {
    ++dialogs;
    return int(QDialog::Rejected);
  };
  // The status bar's command and the menu's have different ids; both are used in this test.
  frame->RunCommand(ID_LAYOUT_STATUS_EMAIL);
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(boxes.texts.isEmpty());
  frame->AddPictureFiles(Pictures(1));
  ASSERT_TRUE(WaitCells());
  // The save dialog cancelled: nothing sent.
  frame->RunCommand(ID_COMBINE_EMAIL);
  EXPECT_EQ(dialogs, 1);
  AnswerSaveWith(Temp("mailed.png"));
  frame->RunCommand(ID_COMBINE_EMAIL);
  EXPECT_TRUE(shelltest::WaitUntil([&] { return QFile::exists(Temp("mail.log")); }));
  // The shell creates the log before echo writes to it, so an existing file may still be empty.
  // The second wait reads it until there is text.
  QString sent;
  EXPECT_TRUE(shelltest::WaitUntil([&] {
    QFile log(Temp("mail.log"));
    if (log.open(QIODevice::ReadOnly)) sent = QString::fromUtf8(log.readAll()).trimmed();
    return !sent.isEmpty();
  }));
  EXPECT_EQ(sent, "--attach " + Temp("mailed.png"));
  // The environment belongs to the whole process, so the tests that follow would otherwise inherit
  // the fake.
  qputenv("PATH", oldPath);
}

TEST_F(CombineWindow, TheSplitToolsPiecesBecomeTheGrid) {
  fake::RegisterFakeTools(false, false);
  theToolsApp.OpenSplitTool();
  ASSERT_NE(theToolsApp.m_pSplitFrame, nullptr);
  // The split tool hides itself as it hands over.
  theToolsApp.m_pSplitFrame->GetFrame()->hide();
  shelltest::Pump(20);
  // The fixture's window is made the main window again after the split tool was opened.
  theToolsApp.m_pMainWnd = frame;
  std::vector<CKXImage> pieces(6);
  for (size_t i = 0; i < pieces.size(); ++i) {
    QImage img(100, 80, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(int(i) * 50, 200, 200));
    pieces[i].CreateFromQImage(img);
  }
  // Without pieces the hand-over is refused. The last two arguments are rows, then columns, as the
  // settings below show.
  EXPECT_FALSE(frame->TakeSplitPieces({}, 100, 80, 2, 3));
  ASSERT_TRUE(frame->TakeSplitPieces(pieces, 100, 80, 2, 3));
  ASSERT_TRUE(WaitCells());
  EXPECT_EQ(Pages().GetPageCount(), 6);
  EXPECT_EQ(Settings().nColumns, 3);
  EXPECT_EQ(Settings().nRows, 2);
  // The cells take the size of a piece and keep the gap of 20: 380 x 220 in all.
  EXPECT_EQ(view->GetCanvas().GetWidth(), 20 + 3 * 120);
  EXPECT_EQ(view->GetCanvas().GetHeight(), 20 + 2 * 100);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Pages().GetPageUpdate(i), 1);
  // Closing shows the split tool again.
  fake::ClearLog();
  boxes.answer = qv::IDNO;
  frame->close();
  shelltest::Pump(20);
  EXPECT_TRUE(fake::Log().contains("Split Shown"));
  qv::CFrameWnd* split = theToolsApp.m_pSplitFrame->GetFrame();
  // The fake window is destroyed while its tool is still registered.
  split->DestroyWindow();
  shelltest::Pump(20);
  fake::UnregisterFakeTools();
}

TEST_F(CombineWindow, TheCamerasOpenWithCombineOpensTheRealWindow) {
  // The fixture's own window has to go first; otherwise the shell would already have a combine
  // window and the test could not see it open one.
  TearDown();
  fake::RegisterFakeTools(false, true);
  RegisterCombineTool();
  fake::gCameraSnapshot = SavePicture(Temp("snap.png"), 640, 480, QColor(90, 30, 160));
  fake::gCameraOpenWith = 4;
  theToolsApp.OpenCamera();
  CMainFrameCombine* opened = AdoptShellsFrame();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetOpenMode(), COMBINE_OPEN_CMDLINE);
  // The snapshot is loaded on opening, with no call to AddPictureFiles from the test.
  ASSERT_TRUE(WaitCells());
  EXPECT_EQ(Pages().GetPageUpdate(0), 1);
  EXPECT_EQ(QString::fromStdU16String(std::u16string(opened->GetSourceFileName(0).c_str())), "snap.png");
  fake::UnregisterFakeTools();
}

TEST_F(CombineWindow, TheEditorHandedACellGetsNoneOfTheCommandLinesPictures) {
  TearDown();
  fake::RegisterFakeTools(false, false);
  RegisterCombineTool();
  fake::ClearLog();
  // Stands for files given on the command line. The combine tool takes them when it opens, and
  // page 1 being a user's picture shows that both arrived.
  theToolsApp.m_cmdUI.m_lstFiles = Pictures(2);
  theToolsApp.OpenCombineTool();
  CMainFrameCombine* opened = AdoptShellsFrame();
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(WaitCells());
  EXPECT_EQ(Pages().GetPageUpdate(1), 1);
  // The editor command acts on the current page, so one is chosen first.
  Pages().m_nCurPage = 0;
  opened->RunCommand(ID_COMBINE_EDITOR);
  // Only the cell's picture goes over.
  EXPECT_TRUE(fake::Log().filter("OpenFileInEditor").isEmpty()) << fake::Log().join(" | ").toStdString();
  EXPECT_EQ(fake::Log().filter("NewDocumentFromImage").size(), 1) << fake::Log().join(" | ").toStdString();
  // The editor's window is put away and the combine window made the main one again before TearDown
  // runs.
  if (theToolsApp.m_pEditorFrame) theToolsApp.m_pEditorFrame->GetFrame()->hide();
  theToolsApp.m_pMainWnd = opened;
  fake::UnregisterFakeTools();
}
