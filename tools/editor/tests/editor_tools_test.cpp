// The canvas view's tools driven in process: handles, selections, crop,
// brush stamps and flood fill, checked by geometry and by pixels.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QSet>
#include <QTest>

#include "core/qvfolder.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/brush_tools.h"
#include "tools/editor/tools/effect_brush_tools.h"
#include "tools/editor/tools/warp_tools.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

// Without a length argument, fromUtf16 reads up to the terminating zero, so text behind an
// embedded zero would be dropped.
QString U(const TStringW& s) { return QString::fromUtf16(s.c_str()); }

// The brush files of the build put where the program copies its data.
void InstallBrushes() {
  // The source folder comes from the environment. If it does not exist, entryList is empty and
  // nothing is copied; that first shows in the tests that ask for a brush image or a tip.
  const QString from = qEnvironmentVariable("QV_BIN_DIR") + "/Data/Editor/Brushes";
  const QString to = U(GetQVDataFolder(u"Data/Editor/Brushes"));
  QDir().mkpath(to);
  for (const QString& f : QDir(from).entryList({"*.webp"})) {
    // QFile::copy refuses to overwrite, so a file left from an earlier test goes first; otherwise
    // a changed brush file would not get through.
    QFile::remove(to + "/" + f);
    QFile::copy(from + "/" + f, to + "/" + f);
  }
}

// Each test starts with its own view: a white opaque 200 by 200 canvas at zoom 1 in a 400 by 400
// window. At that zoom one canvas pixel is one client pixel, which the pixel counts in the tests
// build on. Points go through C(), because the canvas need not start at the client origin.
class ToolsTest : public ::testing::Test {
 protected:
  // A failed ASSERT in here makes gtest skip the test body but still run TearDown, so the tests
  // may use view without a null check.
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    InstallBrushes();
    view = new CPicEditView;
    view->resize(400, 400);
    view->show();
    ASSERT_TRUE(view->CreateBlankCanvas(RGBQUAD{255, 255, 255, 255}, 200, 200, 96, 255));
    view->SetZoom(1.f);
    shelltest::Pump(10);
  }
  // If SetUp stopped before the view was made, view is still null and the delete does nothing.
  void TearDown() override { delete view; }

  // Client point of a canvas point.
  QPoint C(int x, int y) const {
    const POINT c = view->GetCanvas().CanvasToClient(POINT{x, y});
    return QPoint(c.x, c.y);
  }
  // Presses at a, sends evenly spaced moves and releases at b. The last move (i == steps) lands
  // exactly on b, so the tool has seen the end point before the release. The release drops bit 0,
  // the left button, and keeps the rest: flags 5 (button and Shift) end as 4.
  void Drag(QPoint a, QPoint b, unsigned flags = 1, int steps = 8) {
    view->OnLButtonDown(flags, a);
    for (int i = 1; i <= steps; ++i) view->OnMouseMove(flags, a + (b - a) * i / steps);
    view->OnLButtonUp(flags & ~1u, b);
  }
  // Reads the current layer, not the composed canvas, so the result depends on which layer is
  // current. Row 0 is the top row here, while SetPixelColor and SelectionIsInside count rows from
  // the bottom. The fixed format makes pixel values comparable between calls.
  QImage Layer() const {
    CLayerInfo* l = view->GetCanvas().GetCurrentLayer();
    return l->Image().ToQImage().convertToFormat(QImage::Format_ARGB32);
  }
  // Counts the pixels that differ in any channel, alpha included. It walks the size of a, so b
  // must be at least as large.
  int Changed(const QImage& a, const QImage& b) const {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }

  // The current tool as its class (the test fails on another class).
  template <class T>
  T& ToolAs() const {
    // The cast to a reference throws std::bad_cast on a mismatch, which gtest reports as a
    // failure. It goes through GetTool(), so a pending tool change happens here; fetch the
    // reference anew after each change instead of keeping it.
    return dynamic_cast<T&>(view->GetTool());
  }

  CPicEditView* view = nullptr;
};

TEST_F(ToolsTest, HandleTableMoveAcrossAndLimits) {
  view->m_nHandleMode = 1;
  view->SetHandleRect(10, 20, 100, 40);
  // Order of the handles for the rectangle (10, 20) sized 100 by 40: corners 0 to 3 clockwise from
  // the top left, then the middles of the left, top, right and bottom sides. Handle 4 is thus at y
  // = 20 + 40 / 2 = 40.
  const float want[8][2] = {{10, 20}, {110, 20}, {110, 60}, {10, 60}, {10, 40}, {60, 20}, {110, 40}, {60, 60}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(view->m_ptHandles[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(view->m_ptHandles[i].y, want[i][1]) << i;
  }
  // Other modes leave the side handles alone.
  view->m_nHandleMode = 2;
  // Handle 4 still has y 40 from the rectangle before; had it been placed anew, it would be at 5.
  view->SetHandleRect(0, 0, 10, 10);
  EXPECT_FLOAT_EQ(view->m_ptHandles[4].y, 40);
  // Handle 0 dragged past handle 1: a normal rectangle again.
  view->m_nHandleMode = 1;
  view->SetHandleRect(10, 20, 100, 40);
  // Handle 0 goes from x 10 to 160, past the right edge at 110. The rectangle now spans 110 to
  // 160, and the handles are numbered again, so handle 0 is the new top left corner and not the
  // point that was dragged.
  view->MoveHandle(0, CKXPointF(150, 0));
  CKXRectF b = view->GetHandleBounds();
  EXPECT_FLOAT_EQ(b.x, 110);
  EXPECT_FLOAT_EQ(b.w, 50);
  EXPECT_FLOAT_EQ(view->m_ptHandles[0].x, 110);
  EXPECT_FLOAT_EQ(view->m_ptHandles[0].y, 20);
  // A move that leaves no width is refused.
  view->SetHandleRect(10, 20, 100, 40);
  // Handle 6 is the middle of the right side at x 110. Moving it by -50 leaves a width of 50;
  // moving it by -100 puts it on the left edge at 10, a width of 0.
  EXPECT_TRUE(view->CanMoveHandle(6, CKXPointF(110, 40), CKXPointF(-50, 0)));
  EXPECT_FALSE(view->CanMoveHandle(6, CKXPointF(110, 40), CKXPointF(-100, 0)));
  // The handle table ends at 7, so index 9 is refused whatever the offset.
  EXPECT_FALSE(view->CanMoveHandle(9, CKXPointF(0, 0), CKXPointF(0, 0)));
  // Ratio: the height follows the width; 0 changes nothing.
  view->SetHandleRect(0, 0, 100, 40);
  view->SetHandleRatio(0);
  EXPECT_FLOAT_EQ(view->GetHandleBounds().h, 40);
  // Height = width * ratio: 100 * 1.5 = 150.
  view->SetHandleRatio(1.5f);
  EXPECT_FLOAT_EQ(view->GetHandleBounds().h, 150);
  view->m_fHandleRatio = 0;
}

// Checks the grab square of a handle and the answer for the body of the rectangle. The square is
// half open around its point: an offset of -4 hits and +4 misses.
TEST_F(ToolsTest, HitEdgesBodyAndConvexity) {
  view->m_nHandleMode = 1;
  view->SetHandleRect(50, 50, 100, 100);
  const QPoint c = C(50, 50);
  EXPECT_EQ(view->HitTestHandle(c), 0);
  EXPECT_EQ(view->HitTestHandle(c + QPoint(-4, -4)), 0);
  // Right and bottom edges of a square are outside it.
  EXPECT_EQ(view->HitTestHandle(c + QPoint(4, 0)), -1);
  EXPECT_EQ(view->HitTestHandle(c + QPoint(0, 4)), -1);
  EXPECT_EQ(view->HitTestHandle(C(100, 100)), -1);
  view->m_nHandleMode = 2;
  // The same point in the middle of the rectangle gives -1 in mode 1 and 8 in mode 2: 8 is the
  // body, one past the last handle index.
  EXPECT_EQ(view->HitTestHandle(C(100, 100)), 8);
  // A corner dragged across the opposite side makes the quad concave.
  EXPECT_TRUE(view->IsHandleQuadConvex());
  // The handle is written directly, past MoveHandle. Corner 0 now lies beyond the opposite corner
  // (150, 150), so the turns along the outline change sign and the quad is no longer convex.
  view->m_ptHandles[0] = CKXPointF(160, 160);
  EXPECT_FALSE(view->IsHandleQuadConvex());
}

TEST_F(ToolsTest, OutlineBecomesLayerSelectionYTurnedOver) {
  view->SetTool(5);
  Drag(C(10, 20), C(60, 50));
  CLayerInfo* l = view->GetCanvas().GetCurrentLayer();
  ASSERT_TRUE(l->Image().SelectionIsValid());
  // Canvas (20, 25) is inside; rows of the picture count from the bottom.
  EXPECT_TRUE(l->Image().SelectionIsInside(20, 200 - 1 - 25));
  // Row 25 counted from the bottom is canvas row 174, far below the dragged rectangle (20 to 50).
  // The check would fail if the selection were stored with its rows the other way up.
  EXPECT_FALSE(l->Image().SelectionIsInside(20, 25));
  EXPECT_FALSE(l->Image().SelectionIsInside(70, 200 - 1 - 25));
  // The handle rectangle is the selection's box.
  const CKXRectF b = view->GetHandleBounds();
  EXPECT_FLOAT_EQ(b.x, 10);
  EXPECT_FLOAT_EQ(b.w, 50);
  // A degenerate rectangle adds nothing and reports 0.
  const std::vector<CKXPointF> flat = {{10, 10}, {10, 10}, {40, 40}, {40, 40}, {10, 10}};
  // Empties the mask left by the drag, so that the box measured at the end can only come from the
  // outlines added below.
  l->Image().SelectionClear(0);
  EXPECT_EQ(view->AddOutlineToLayerSelection(l, flat, 255), 0);
  // Wholly left of the layer: nothing added, but no failure.
  const std::vector<CKXPointF> left = {{-30, 10}, {-10, 10}, {-10, 40}, {-30, 40}, {-30, 10}};
  EXPECT_EQ(view->AddOutlineToLayerSelection(l, left, 255), 1);
  RECT box;
  // The box is worked out from the mask again before it is read, so a width of 0 tells about the
  // mask and not about an older box.
  l->Image().SelectionRebuildBox();
  l->Image().SelectionGetBox(box);
  EXPECT_EQ(box.right - box.left, 0);
}

// The two squares, 10 to 60 and 40 to 100, overlap between 40 and 60. Points in the first part,
// the overlap and the second part tell the union from the difference.
TEST_F(ToolsTest, UniteAndSubtract) {
  CQVCanvas& c = view->GetCanvas();
  view->SetTool(5);
  // The multi selection switch decides whether SelectionRect writes the first or the second
  // outline. It is turned off again at once, so the calls that follow run in the normal state.
  auto select = [&](bool second, float l, float t, float r, float b) {
    c.SetMultiSelection(second);
    c.SelectionRect(l, t, r, b);
    c.SetMultiSelection(false);
  };
  CLayerInfo* l = c.GetCurrentLayer();
  select(false, 10, 10, 60, 60);
  select(true, 40, 40, 100, 100);
  view->UniteOutlineSelection();
  view->ApplySelection();
  EXPECT_TRUE(l->Image().SelectionIsInside(90, 200 - 1 - 90));
  EXPECT_TRUE(l->Image().SelectionIsInside(15, 200 - 1 - 15));
  EXPECT_TRUE(c.GetSecondOutline().empty());
  // Both outlines are set anew, because the union has used up the second one.
  select(false, 10, 10, 60, 60);
  select(true, 40, 40, 100, 100);
  view->SubtractOutlineSelection();
  view->ApplySelection();
  EXPECT_TRUE(l->Image().SelectionIsInside(15, 200 - 1 - 15));
  EXPECT_FALSE(l->Image().SelectionIsInside(50, 200 - 1 - 50));
  // This point was inside after the union above, so the check also shows that ApplySelection
  // replaces the layer's earlier selection instead of adding to it.
  EXPECT_FALSE(l->Image().SelectionIsInside(90, 200 - 1 - 90));
}

TEST_F(ToolsTest, ShiftSquareAndSmallRoundRect) {
  CQVCanvas& c = view->GetCanvas();
  view->SetTool(5);
  // Left button with Shift (flags 5): a square from the horizontal extent.
  Drag(C(10, 10), C(70, 30), 5);
  // The drag is 60 wide and 20 high; with Shift the height is raised to the width, giving 60 by
  // 60.
  CKXRectF s = c.GetSelectionRect();
  EXPECT_FLOAT_EQ(s.w, 60);
  EXPECT_FLOAT_EQ(s.h, 60);
  view->ClearToolState();
  // Below 8 px the rounded rectangle has square corners: a 5-point outline.
  view->SetTool(10);
  // 107 - 100 = 7 px wide, just under the limit, though the height is 50: one short side is enough
  // for square corners. Five points are the four corners and the first one repeated to close the
  // outline.
  Drag(C(100, 100), C(107, 150));
  EXPECT_EQ(c.GetOutline().size(), 5u);
  view->ClearToolState();
  Drag(C(100, 100), C(180, 150));
  EXPECT_GT(c.GetOutline().size(), 5u);
}

// The outline must end on its own first point, and the area it encloses must reach the layer as a
// selection. Escape then has to take the outline away.
TEST_F(ToolsTest, LassoClosedAndEscapeCancels) {
  CQVCanvas& c = view->GetCanvas();
  view->SetTool(6);
  view->OnLButtonDown(1, C(20, 20));
  for (QPoint p : {C(80, 25), C(85, 80), C(25, 85)}) view->OnMouseMove(1, p);
  view->OnLButtonUp(0, C(25, 85));
  ASSERT_GE(c.GetOutline().size(), 4u);
  EXPECT_EQ(c.GetOutline().front(), c.GetOutline().back());
  EXPECT_TRUE(c.GetCurrentLayer()->Image().SelectionIsInside(70, 200 - 1 - 65));
  // The key goes through keyPressEvent, which asks the tool first and calls CancelOutlineEdit if
  // an outline is still there.
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_TRUE(c.GetOutline().empty());
}

TEST_F(ToolsTest, MagicWandSelectsTheRegion) {
  // A dark square on white: the wand inside it selects the square only.
  CLayerInfo* l = view->GetCanvas().GetCurrentLayer();
  // Rows are turned over when painting, so the dark square covers canvas rows 50 to 99, where the
  // click at (70, 70) falls.
  for (long y = 50; y < 100; ++y)
    for (long x = 50; x < 100; ++x) l->Image().SetPixelColor(x, 200 - 1 - y, RGBQUAD{10, 10, 10, 255});
  view->SetTool(13);
  view->OnLButtonDown(1, C(70, 70));
  view->OnLButtonUp(0, C(70, 70));
  const CKXRectF s = view->GetCanvas().GetSelectionRect();
  // One pixel of play is allowed, as the outline may run along either side of the edge pixels.
  EXPECT_NEAR(s.x, 50, 1);
  EXPECT_NEAR(s.w, 50, 1);
}

TEST_F(ToolsTest, DeleteFillsTheSelectionWhite) {
  CLayerInfo* l = view->GetCanvas().GetCurrentLayer();
  // The layer is made black first; on the fixture's white canvas a white fill could not be seen.
  l->Image().Clear(0);
  view->SetTool(5);
  Drag(C(10, 10), C(50, 50));
  ASSERT_TRUE(view->DeleteSelection());
  const QImage img = Layer();
  EXPECT_EQ(qRed(img.pixel(30, 30)), 255);
  EXPECT_EQ(qRed(img.pixel(70, 70)), 0);
  EXPECT_TRUE(view->GetCanvas().GetOutline().empty());
}

// The ratio rules the height while dragging, and the double click carries out the crop. The other
// layers must then move with the new canvas origin, so that they stay over the same part of the
// picture.
TEST_F(ToolsTest, CropDragWithRatioAndLayersMoved) {
  CQVCanvas& c = view->GetCanvas();
  CKXImage small;
  small.Create(20, 20, 24);
  CLayerInfo* top = c.AddLayerImage(small);
  ASSERT_TRUE(top);
  top->SetReal(CKXPointF(50, 80));
  c.UpdateRealToLocation(top);
  view->SetTool(14);
  view->m_fHandleRatio = 0.75f;
  // The pointer covers 100 by 40, but the height is taken from the width: 100 * 0.75 = 75.
  Drag(C(10, 10), C(110, 50));
  CKXRectF b = view->GetHandleBounds();
  EXPECT_FLOAT_EQ(b.x, 10);
  EXPECT_FLOAT_EQ(b.y, 10);
  EXPECT_FLOAT_EQ(b.w, 100);
  EXPECT_FLOAT_EQ(b.h, 75);
  view->OnLButtonDblClk(1, C(50, 50));
  EXPECT_EQ(c.GetWidth(), 100);
  EXPECT_EQ(c.GetHeight(), 75);
  // The canvas now starts at the old point (10, 10), so the layer at (50, 80) is found at (40,
  // 70).
  EXPECT_FLOAT_EQ(top->GetReal().x, 40);
  EXPECT_FLOAT_EQ(top->GetReal().y, 70);
  EXPECT_FALSE(view->HasHandleRect());
}

// A refused crop must leave everything as it was: canvas size, layer positions and the handle
// rectangle. Layers may therefore not stay shifted when the cut itself fails.
TEST_F(ToolsTest, CropThatCannotCutChangesNothing) {
  CQVCanvas& c = view->GetCanvas();
  CKXImage small;
  small.Create(20, 20, 24);
  CLayerInfo* top = c.AddLayerImage(small);
  top->SetReal(CKXPointF(50, 80));
  view->m_nHandleMode = 2;
  // Typed crop size beyond the canvas.
  view->SetHandleRect(10, 10, 50, 50);
  // Both sizes are 0 while the handle rectangle itself is a usable 50 by 50, so the refusal does
  // not come from the rectangle.
  view->m_nCropWidth = 0;
  view->m_nCropHeight = 0;
  EXPECT_FALSE(view->CropToHandles());
  EXPECT_EQ(c.GetWidth(), 200);
  EXPECT_FLOAT_EQ(top->GetReal().x, 50);
  EXPECT_TRUE(view->HasHandleRect());
}

TEST_F(ToolsTest, StampSpacingAndSingleClick) {
  view->SetTool(18);
  view->SetBrush(1, 10, 1, 255, 1, 0);
  EXPECT_EQ(view->m_nBrushSpacing, 2);
  // Size 1 at zoom 1: the smallest cursor radius.
  view->SetBrush(1, 1, 1, 255, 1, 0);
  EXPECT_EQ(view->m_nBrushRadius, 8);
  view->SetBrush(1, 10, 1, 255, 1, 0);
  // A press prepares the brush as well; doing it here makes missing brush files stop the test with
  // a clear message instead of a wrong stamp count.
  view->PrepareBrushImage();
  ASSERT_TRUE(view->m_imgBrush.IsValid()) << "brush files missing";
  const QImage before = Layer();
  view->OnLButtonDown(1, C(100, 100));
  view->OnLButtonUp(0, C(100, 100));
  // The press sets the one stamp; the release at the same point adds none.
  EXPECT_EQ(ToolAs<CPaintBrushTool>().StampCount(), 1);
  EXPECT_GT(Changed(before, Layer()), 20);
  // A 30 px horizontal drag, one mouse step: stamps at every third pixel.
  view->OnLButtonDown(1, C(20, 50));
  // One single move covers the whole 30 px, as with a fast mouse, so the tool has to fill in the
  // stamps between the two points itself.
  view->OnMouseMove(1, C(50, 50));
  view->OnLButtonUp(0, C(50, 50));
  // A spacing of 2 leaves two pixels between stamps, a step of 3: 30 / 3 = 10 stamps, and one from
  // the press. The count starts over with each press, or the click above would make it 12.
  EXPECT_EQ(ToolAs<CPaintBrushTool>().StampCount(), 1 + 10);
}

TEST_F(ToolsTest, EveryTipOfEverySetPaints) {
  // Tips per brush set. These must agree with the number of tips in the brush files, which the
  // BrushFiles test below checks.
  const int counts[5] = {8, 8, 16, 16, 8};
  view->SetTool(18);
  for (int set = 0; set < 5; ++set) {
    for (int tip = 0; tip < counts[set]; ++tip) {
      ASSERT_TRUE(CPicEditView::GetBrushTip(set, tip)) << set << " " << tip;
      view->m_nBrushSet = set;
      view->SetBrush(1, 40, tip, 255, 1, 0);
      // Taken anew for each tip, because the strokes are 10 px apart with a brush size of 40 and
      // run over each other. Earlier paint is thus not counted.
      const QImage before = Layer();
      // Each tip gets its own row; the last one of a 16 tip set is at 30 + 15 * 10 = 180, still on
      // the canvas.
      Drag(C(30, 30 + tip * 10), C(170, 30 + tip * 10), 1, 4);
      EXPECT_GT(Changed(before, Layer()), 50) << set << " " << tip;
    }
    // The index equal to the count is one past the last tip and must give nothing.
    EXPECT_FALSE(CPicEditView::GetBrushTip(set, counts[set]));
    // Back to white, so that the next set does not paint over a filled layer.
    view->GetCanvas().GetCurrentLayer()->Image().Clear(255);
  }
}

// Reads the files of the build directly, without a view. Each file is one row of square tips, so a
// tip is found by its index times the picture height alone.
TEST(BrushFiles, RowsOfSquareTipsWithCoverageInTheMiddle) {
  const struct {
    const char* name;
    int tips;
  } files[] = {{"Default", 8}, {"pen", 8}, {"Nature", 16}, {"Animals", 16}, {"Kisses", 8}};
  const QString dir = qEnvironmentVariable("QV_BIN_DIR") + "/Data/Editor/Brushes/";
  for (const auto& f : files) {
    const QString path = dir + f.name + ".webp";
    QProcess id;
    id.start("identify", {"-format", "%m %w %h %A", path});
    // Also false when the identify program cannot be started, so a machine without it fails here
    // instead of passing unchecked.
    ASSERT_TRUE(id.waitForFinished(20000));
    const QStringList v = QString::fromUtf8(id.readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(v.size(), 4) << f.name;
    EXPECT_EQ(v[0], "WEBP");
    // The width is the number of tips times the height: 8 * 256 = 2048 or 16 * 256 = 4096.
    EXPECT_EQ(v[1].toInt(), f.tips * v[2].toInt()) << f.name;
    EXPECT_EQ(v[2].toInt(), 256);
    EXPECT_EQ(v[3], "True") << f.name;  // alpha
    const QImage img = QImage(path).convertToFormat(QImage::Format_ARGB32);
    // Reading WebP needs Qt's image plugin for it; without the plugin the picture is null and the
    // loops below would have nothing to read.
    ASSERT_FALSE(img.isNull());
    const int h = img.height();
    QSet<QByteArray> distinct;
    for (int i = 0; i < f.tips; ++i) {
      const QImage tip = img.copy(i * h, 0, h, h);
      int centre = 0;
      // A 40 by 40 window around the middle, 108 to 147 for a height of 256. One pixel that is not
      // fully transparent is enough.
      for (int y = h / 2 - 20; y < h / 2 + 20; ++y)
        for (int x = h / 2 - 20; x < h / 2 + 20; ++x) centre += qAlpha(tip.pixel(x, y)) > 0;
      EXPECT_GT(centre, 0) << f.name << " " << i;
      // Clear corners keep a stamp from showing the square it was cut from.
      for (QPoint c : {QPoint(0, 0), QPoint(h - 1, 0), QPoint(0, h - 1), QPoint(h - 1, h - 1)})
        EXPECT_EQ(qAlpha(tip.pixel(c)), 0) << f.name << " " << i;
      // The bytes are copied into the set, so they outlive tip. Two equal tips would fall together
      // and leave the set smaller than the tip count.
      distinct.insert(QByteArray(reinterpret_cast<const char*>(tip.constBits()), int(tip.sizeInBytes())));
    }
    EXPECT_EQ(distinct.size(), f.tips) << f.name;
  }
}

TEST_F(ToolsTest, CopyTakesTheSelectedPixels) {
  // A red square at (20, 30) to (60, 70) on white.
  CLayerInfo* l = view->GetCanvas().GetCurrentLayer();
  // RGBQUAD lists blue, green, red, so {0, 0, 255, 255} is opaque red.
  for (long y = 30; y < 70; ++y)
    for (long x = 20; x < 60; ++x) l->Image().SetPixelColor(x, 200 - 1 - y, RGBQUAD{0, 0, 255, 255});
  view->SetTool(5);
  Drag(C(20, 30), C(60, 70));
  ASSERT_EQ(view->CopySelection(), 1);
  QImage got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
  // The drag from (20, 30) to (60, 70) gives 40 by 40 pixels: columns 20 to 59, with the end point
  // left out. Pixel (39, 39) below would be white if one more row or column were taken.
  ASSERT_EQ(got.size(), QSize(40, 40));
  EXPECT_EQ(got.pixel(0, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(got.pixel(39, 39), qRgba(255, 0, 0, 255));
  // An ellipse: its box, transparent in the corners.
  view->ClearToolState();
  view->SetTool(9);
  Drag(C(20, 30), C(60, 70));
  ASSERT_EQ(view->CopySelection(), 1);
  got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
  EXPECT_NEAR(got.width(), 40, 1);
  // The clipboard picture is a rectangle, so what lies outside the ellipse has to be marked by
  // alpha 0.
  EXPECT_EQ(qAlpha(got.pixel(1, 1)), 0);
  EXPECT_EQ(qAlpha(got.pixel(20, 20)), 255);
}

TEST_F(ToolsTest, EraseSelectionMakesItTransparent) {
  view->SetTool(9);
  Drag(C(40, 40), C(120, 120));
  ASSERT_TRUE(view->EraseSelection());
  const QImage img = Layer();
  EXPECT_EQ(qAlpha(img.pixel(80, 80)), 0);
  // The ellipse has its centre at (80, 80) and a radius of 40. This point is 38 away both ways,
  // about 54 in a straight line: inside the box but outside the ellipse.
  EXPECT_EQ(qAlpha(img.pixel(42, 42)), 255);  // outside the ellipse
  EXPECT_EQ(qAlpha(img.pixel(150, 150)), 255);
  EXPECT_TRUE(view->m_bHasTransparency);
}

TEST_F(ToolsTest, FloodFillStopsAtEdges) {
  CLayerInfo* l = view->GetCanvas().GetCurrentLayer();
  // The black column runs through all 200 rows, so the fill cannot get round its ends to the right
  // half.
  for (long y = 0; y < 200; ++y) l->Image().SetPixelColor(100, y, RGBQUAD{0, 0, 0, 255});
  view->SetTool(25);
  view->m_clrFore = RGBQUAD{0, 0, 255, 0};  // red, alpha made opaque by the fill
  view->OnLButtonDown(1, C(40, 40));
  view->OnLButtonUp(0, C(40, 40));
  const QImage img = Layer();
  EXPECT_EQ(img.pixel(40, 40), qRgba(255, 0, 0, 255));
  EXPECT_EQ(img.pixel(150, 40), qRgba(255, 255, 255, 255));
  // One undo step takes the fill back.
  EXPECT_TRUE(view->Undo());
  EXPECT_EQ(Layer().pixel(40, 40), qRgba(255, 255, 255, 255));
}

TEST_F(ToolsTest, ObjectPointerBandSelectsLayers) {
  CQVCanvas& c = view->GetCanvas();
  CKXImage small;
  small.Create(20, 20, 24);
  CLayerInfo* a = c.AddLayerImage(small);
  a->SetReal(CKXPointF(30, 30));
  CLayerInfo* b = c.AddLayerImage(small);
  b->SetReal(CKXPointF(150, 150));
  c.UpdateAllLayersRealToLocation();
  view->SetTool(4);
  // Layer a covers 30 to 50 both ways and lies wholly in the band; b starts at 150. The canvas
  // layer is under the band too but must not be picked, and the band itself must not stay as a
  // selection outline.
  Drag(C(10, 10), C(60, 60));
  EXPECT_TRUE(a->Attr().bSelected);
  EXPECT_FALSE(b->Attr().bSelected);
  EXPECT_FALSE(c.GetCanvasLayer()->Attr().bSelected);
  EXPECT_TRUE(c.GetOutline().empty());
}

TEST_F(ToolsTest, LineAndGradientChangeOnlyTheirPath) {
  view->SetTool(17);
  view->m_clrFore = RGBQUAD{0, 0, 0, 255};
  const QImage before = Layer();
  Drag(C(20, 40), C(180, 40));
  const QImage after = Layer();
  EXPECT_EQ(qRed(after.pixel(100, 40)), 0);
  // Row 160 is next to 200 - 1 - 40 = 159, where the line would land if its rows were counted from
  // the wrong end.
  EXPECT_EQ(after.pixel(100, 160), before.pixel(100, 160));
  EXPECT_EQ(after.pixel(100, 10), before.pixel(100, 10));
  // A release without a drag draws nothing.
  view->OnLButtonDown(1, C(50, 50));
  view->OnLButtonUp(0, C(50, 50));
  EXPECT_EQ(Changed(after, Layer()), 0);
  view->SetTool(21);
  view->m_clrFore = RGBQUAD{255, 0, 0, 255};
  view->m_clrGradientEnd = RGBQUAD{0, 0, 255, 255};
  Drag(C(0, 0), C(199, 0));
  const QImage g = Layer();
  // The drag runs along row 0 but row 50 is read: the gradient fills the layer across the drag
  // direction as well. It goes from the fore colour, blue here, to the end colour, red.
  EXPECT_GT(qBlue(g.pixel(5, 50)), 200);
  EXPECT_GT(qRed(g.pixel(195, 50)), 200);
}

TEST_F(ToolsTest, PerspectiveWarpsIntoTheCornersKeepingUpUp) {
  CQVCanvas& c = view->GetCanvas();
  QImage q(100, 100, QImage::Format_RGB32);
  q.fill(Qt::blue);
  // Red on top and blue below, so a result turned upside down can be told from a correct one.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) q.setPixel(x, y, qRgb(255, 0, 0));
  CKXImage pic;
  pic.CreateFromQImage(q);
  CLayerInfo* l = c.AddLayerImage(pic);
  l->SetReal(CKXPointF(50, 50));
  c.UpdateRealToLocation(l);
  view->SetTool(15);
  // Acts on the perspective tool alone, so the tool has to be chosen first; with another tool the
  // call does nothing.
  view->BeginPerspective();
  EXPECT_FLOAT_EQ(view->GetHandleBounds().w, 100);
  // A corner dragged across the opposite side snaps back.
  Drag(C(50, 50), C(170, 170), 1, 1);
  EXPECT_FLOAT_EQ(view->m_ptHandles[0].x, 50);
  // The top-right corner pulled out: the layer grows to the corners' box.
  view->BeginPerspective();
  Drag(C(150, 50), C(170, 30));
  // Fetched again, as the pointer from before the warp need not be the layer that is current now.
  l = c.GetCurrentLayer();
  // The corners now span x 50 to 170 and y 30 to 150, so the layer is 120 by 120 with its top at
  // 30.
  EXPECT_EQ(l->GetWidth(), 120);
  EXPECT_EQ(l->GetHeight(), 120);
  EXPECT_FLOAT_EQ(l->GetReal().y, 30);
  const QImage out = l->Image().ToQImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qRed(out.pixel(10, 30)), 255);   // top stays red
  EXPECT_EQ(qBlue(out.pixel(10, 110)), 255);  // bottom stays blue
  // In the new layer the top edge rises from (0, 20) to (120, 0). At x = 5 it is at about row 19,
  // so row 5 is above it and stays clear.
  EXPECT_EQ(qAlpha(out.pixel(5, 5)), 0);  // above the top edge
}

// The steps build on each other: each works on the layers, the current layer and the lock as the
// step before left them, so they cannot be put in another order freely.
TEST_F(ToolsTest, LayerCommands) {
  CQVCanvas& c = view->GetCanvas();
  CKXImage small;
  small.Create(40, 20, 24);
  small.Clear(200);
  CLayerInfo* l = c.AddLayerImage(small);
  ASSERT_TRUE(l);
  // A quarter turn is exactly pi / 2.
  ASSERT_TRUE(view->RotateLayer(90));
  EXPECT_FLOAT_EQ(c.GetCurrentLayer()->GetAngle(), float(3.14159265358979323846 / 2));
  view->RotateLayer(0);
  // Horizontal transparency: opaque at the left, clear at the right.
  ASSERT_TRUE(view->ApplyTransparentGradient(0));
  QImage img = c.GetCurrentLayer()->Image().ToQImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_GT(qAlpha(img.pixel(0, 10)), 240);
  EXPECT_LT(qAlpha(img.pixel(39, 10)), 15);
  ASSERT_TRUE(view->RemoveLayerTransparency());
  img = c.GetCurrentLayer()->Image().ToQImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(img.pixel(39, 10)), 255);
  // Visibility is one undo step.
  ASSERT_TRUE(view->OnLayerVisible());
  EXPECT_FALSE(c.GetCurrentLayer()->GetVisible());
  ASSERT_TRUE(view->Undo());
  EXPECT_TRUE(c.GetCurrentLayer()->GetVisible());
  const int n = c.LayerListCount();
  ASSERT_TRUE(view->OnLayerDuplicate());
  EXPECT_EQ(c.LayerListCount(), n + 1);
  ASSERT_TRUE(view->OnLayerDelete());
  EXPECT_EQ(c.LayerListCount(), n);
  ASSERT_TRUE(view->OnLayerLocked());
  EXPECT_TRUE(c.GetLocked());
  // Neither the canvas layer goes, nor does it hide.
  c.SetCurrentLayer(0);
  EXPECT_FALSE(view->OnLayerDelete());
  EXPECT_FALSE(view->OnLayerVisible());
  // Text layers of the text sheet: added on top, then redrawn in place.
  c.SetLocked(false);
  CWordArtInfo text;
  text.m_strText = u"Tools";
  ASSERT_TRUE(view->AddTextLayer(text));
  EXPECT_EQ(c.GetCurrentLayer()->GetType(), LAYER_TEXT);
  text.m_strText = u"Tools and more";
  // Measured before the update: the longer text has to widen the layer.
  const int before = c.GetCurrentLayer()->GetWidth();
  ASSERT_TRUE(view->UpdateTextLayer(text, true));
  EXPECT_GT(c.GetCurrentLayer()->GetWidth(), before);
  ASSERT_TRUE(view->OnLayerDelete());
  // Options: opacity and size, the scale pair remembered.
  c.SetCurrentLayer(1);
  c.SetLocked(false);
  ASSERT_TRUE(view->SetLayerOptions(128, 80, 40));
  EXPECT_EQ(c.GetCurrentLayer()->GetWidth(), 80);
  // The scale is the 40 px of the picture over the 80 px asked for, 0.5.
  EXPECT_FLOAT_EQ(view->m_fLayerScale[0], 0.5f);
}

// The first click picks the source (state 2) and must not paint; the second fixes the distance and
// paints (state 3).
TEST_F(ToolsTest, CloneStatesPickThenPaint) {
  // Left half black, right half white: cloning from the left paints dark.
  CLayerInfo* l = view->GetCanvas().GetCurrentLayer();
  for (long y = 0; y < 200; ++y)
    for (long x = 0; x < 100; ++x) l->Image().SetPixelColor(x, y, RGBQUAD{0, 0, 0, 255});
  view->SetTool(20);
  view->SetBrush(16, 100, 0, 255, 1, 0);
  const QImage before = Layer();
  view->OnLButtonDown(1, C(50, 100));
  view->OnLButtonUp(0, C(50, 100));
  EXPECT_EQ(ToolAs<CCloneStampTool>().State(), 2);
  EXPECT_EQ(Changed(before, Layer()), 0);
  view->OnLButtonDown(1, C(150, 100));
  view->OnLButtonUp(0, C(150, 100));
  EXPECT_EQ(ToolAs<CCloneStampTool>().State(), 3);
  // Target minus source: 150 - 50 = 100. The brush at (150, 100) therefore reads around (50, 100),
  // in the black half.
  EXPECT_EQ(ToolAs<CCloneStampTool>().Offset().x, 100);
  EXPECT_LT(qRed(Layer().pixel(150, 100)), 100);
  EXPECT_EQ(Layer().pixel(150, 30), qRgba(255, 255, 255, 255));
}

TEST_F(ToolsTest, CircleEffectsInsideTheCircleOnly) {
  CLayerInfo* l = view->GetCanvas().GetCurrentLayer();
  // Middle grey leaves room for a change in either direction.
  l->Image().Clear(128);
  view->SetTool(32);  // darken
  view->SetBrush(10, 20, 0, 255, 1, 0);
  view->OnLButtonDown(1, C(100, 100));
  // The moves stay on one point, so everything that changes must lie in the one circle around
  // (100, 100).
  for (int i = 0; i < 5; ++i) view->OnMouseMove(1, C(100, 100));
  view->OnLButtonUp(0, C(100, 100));
  const QImage img = Layer();
  EXPECT_LT(qRed(img.pixel(100, 100)), 128);
  EXPECT_EQ(qRed(img.pixel(150, 150)), 128);
  // A circle wholly beside the canvas changes nothing.
  const QImage before = Layer();
  // The circle lies wholly at negative coordinates; the effect has to cope with an area that
  // shares no pixel with the layer.
  view->GetCanvas().SelectionCircle(-60, -60, 10);
  view->ApplyCircleEffect(l);
  EXPECT_EQ(Changed(before, Layer()), 0);
}

TEST_F(ToolsTest, WarpPushesOnlyAroundTheStroke) {
  CLayerInfo* l = view->GetCanvas().GetCurrentLayer();
  // A black bar in columns 90 to 109 gives the push something to move; on plain white no pixel
  // would change.
  for (long y = 0; y < 200; ++y)
    for (long x = 90; x < 110; ++x) l->Image().SetPixelColor(x, y, RGBQUAD{0, 0, 0, 255});
  view->SetTool(39);
  view->SetBrush(20, 40, 0, 255, 1, 0);
  const QImage before = Layer();
  view->OnLButtonDown(1, C(100, 100));
  view->OnMouseMove(1, C(115, 100));
  view->OnMouseMove(1, C(130, 100));
  view->OnLButtonUp(0, C(130, 100));
  const QImage after = Layer();
  EXPECT_GT(Changed(before, after), 50);
  // Rows far from the stroke keep their pixels.
  for (int x = 0; x < 200; ++x) EXPECT_EQ(after.pixel(x, 10), before.pixel(x, 10)) << x;
  EXPECT_FALSE(ToolAs<CWarpTool>().IsWarping());
  // Grow beside the layer's picture leaves no history step.
  CKXImage small;
  small.Create(40, 40, 24);
  CLayerInfo* top = view->GetCanvas().AddLayerImage(small);
  top->SetReal(CKXPointF(120, 120));
  view->GetCanvas().UpdateRealToLocation(top);
  view->SetTool(40);
  // Counted after the layer is in place, so that whatever adding it recorded does not matter.
  const int steps = view->GetCanvas().GetHistory().Count();
  // The layer covers 120 to 160 both ways. This click is beside it and must record nothing; the
  // one at (140, 140) is in its middle and must record exactly one step.
  view->OnLButtonDown(1, C(20, 20));
  view->OnLButtonUp(0, C(20, 20));
  EXPECT_EQ(view->GetCanvas().GetHistory().Count(), steps);
  view->OnLButtonDown(1, C(140, 140));
  view->OnLButtonUp(0, C(140, 140));
  EXPECT_EQ(view->GetCanvas().GetHistory().Count(), steps + 1);
}

// The number in the table, that of the made tool and that found by MakeEditTool must agree,
// because GetTool() compares Number() with the wanted number on each call and replaces the tool
// when they differ.
TEST(EditToolTable, EachRowMakesItsOwnNumberOnce) {
  QSet<int> seen;
  for (const EditToolRow& row : EditToolTable()) {
    EXPECT_FALSE(seen.contains(row.number)) << row.number;
    seen.insert(row.number);
    EXPECT_EQ(row.make()->Number(), row.number);
    EXPECT_EQ(MakeEditTool(row.number)->Number(), row.number);
  }
  // Every number the menus and the effect window use has a row.
  for (int n = 0; n <= 41; ++n) EXPECT_EQ(seen.contains(n), n != 8) << n;
  // Number 8 has no row, yet the tool made for it must answer 8; with another answer GetTool()
  // would make a new tool on each call.
  EXPECT_EQ(MakeEditTool(8)->Number(), 8);
}

TEST_F(ToolsTest, ToolFollowsTheNumberAndStartsOverWhenPickedAgain) {
  view->SetTool(20);
  view->SetBrush(16, 20, 0, 255, 1, 0);
  view->OnLButtonDown(1, C(50, 100));
  view->OnLButtonUp(0, C(50, 100));
  EXPECT_EQ(ToolAs<CCloneStampTool>().State(), 2);
  // The same number keeps the tool; another number written by a window
  // makes a new one.
  EXPECT_EQ(&view->GetTool(), &view->GetTool());
  view->m_nToolType = 5;
  // This call matters for the next step: tools are swapped in GetTool(), so without it the number
  // would go from 20 to 5 and back unnoticed, and the old clone tool would still be in state 2.
  EXPECT_EQ(view->GetTool().Number(), 5);
  view->m_nToolType = 20;
  EXPECT_EQ(ToolAs<CCloneStampTool>().State(), 1);
  view->OnLButtonDown(1, C(50, 100));
  view->OnLButtonUp(0, C(50, 100));
  EXPECT_EQ(ToolAs<CCloneStampTool>().State(), 2);
  // Picked again from the menu: the source is chosen anew.
  view->SetTool(20);
  EXPECT_EQ(ToolAs<CCloneStampTool>().State(), 1);
}

TEST_F(ToolsTest, PerspectiveEndsFromItsOwnReleaseBesideTheCorners) {
  // The tool picks the pointer while its release still runs.
  CQVCanvas& c = view->GetCanvas();
  CKXImage pic;
  pic.Create(60, 40, 24);
  CLayerInfo* l = c.AddLayerImage(pic);
  l->SetReal(CKXPointF(20, 20));
  c.UpdateRealToLocation(l);
  view->SetTool(15);
  view->BeginPerspective();
  // The layer covers 20 to 80 by 20 to 60, so this press is far from each corner. The release then
  // changes to tool 3 and leaves the layer's size and place alone.
  view->OnLButtonDown(1, C(150, 150));
  view->OnLButtonUp(0, C(150, 150));
  EXPECT_EQ(view->m_nToolType, 3);
  EXPECT_EQ(view->GetTool().Number(), 3);
  EXPECT_EQ(c.GetCurrentLayer()->GetWidth(), 60);
  EXPECT_FLOAT_EQ(c.GetCurrentLayer()->GetReal().x, 20);
}

}  // namespace
