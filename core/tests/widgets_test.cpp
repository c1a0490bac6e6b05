// The core's exported widgets: tone curve, level widgets, colour box, preview
// and label, driven offscreen with the numbers they are specified by.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "core/nrcore.h"
#include "core/tests/core_fixture.h"
#include "core/widgets/rzcolorcombox.h"
#include "core/widgets/rzcurvewnd.h"
#include "core/widgets/rzhistogramwnd.h"
#include "core/widgets/rzpreviewwnd.h"
#include "platform/ui/dialog.h"

using namespace coretest;

namespace {

// Drives the widgets without a user: the tests set public members or send mouse events, then
// compare state, signals and grabbed pixels with numbers worked out by hand. ShowAt comes before
// mouse input because positions are turned into levels and points by the widget's current size.
// Drag supplies the moves between a press and a release. TearDown clears the dialog hook, which is
// not tied to one test and would otherwise answer dialogs in later ones.
class Widgets : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  void TearDown() override { qv::SetDialogHook(nullptr); }
  // Shows w at the size so that resize and paint events arrive.
  static void ShowAt(QWidget& w, int width, int height) {
    w.resize(width, height);
    w.show();
    QCoreApplication::processEvents();
  }
  // A move with the left button held.
  static void Drag(QWidget& w, QPoint pos) {
    // A move names no button of its own; the held one appears only in the buttons state, which is
    // how Qt reports a drag.
    QMouseEvent e(QEvent::MouseMove, pos, w.mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
  }
};

// A w x h picture whose upper half (as seen) is red and lower half blue.
CKXImage TwoBands(int w, int h, WORD bpp) {
  CKXImage img;
  img.Create(w, h, bpp);
  // Rows count from the bottom.
  img.SetRectColor(0, 0, w, h / 2, RGBQUAD{255, 0, 0, 255});
  // RGBQUAD lists blue first, so this fill is red. It covers the higher row numbers, which are the
  // upper half as seen.
  img.SetRectColor(0, h / 2, w, h, RGBQUAD{0, 0, 255, 255});
  return img;
}

TEST_F(Widgets, CurveSamplerThroughItsKnots) {
  CRZCurveSampler s;
  s.knots = {{0, 0}, {10, 20}, {20, 0}};
  s.ComputeControlPoints();
  ASSERT_EQ(s.controls.size(), 3u);
  // With the end knots as end controls the middle one follows from 4 B = 6 K - ends: x is (60 -
  // 20) / 4 = 10 and y is 120 / 4 = 30.
  EXPECT_DOUBLE_EQ(s.controls[1].x(), 10);
  EXPECT_DOUBLE_EQ(s.controls[1].y(), 30);
  // Four knots: the inner control points solve B[k-1] + 4 B[k] + B[k+1] = 6 K[k].
  s.knots = {{0, 0}, {10, 30}, {20, 10}, {30, 40}};
  s.ComputeControlPoints();
  for (int k = 1; k <= 2; ++k) {
    QPointF lhs = s.controls[k - 1] + 4 * s.controls[k] + s.controls[k + 1];
    EXPECT_NEAR(lhs.x(), 6 * s.knots[k].x(), 1e-9);
    EXPECT_NEAR(lhs.y(), 6 * s.knots[k].y(), 1e-9);
  }
  s.step = 1.0;
  s.Sample();
  // Segments of 10 steps each; the curve passes through the inner knots.
  ASSERT_EQ(s.samples.size(), 30u);
  // Samples 10 and 20 are the first of the second and third segments. The last knot is not
  // sampled, or there would be 31.
  EXPECT_NEAR(s.samples[10].y(), 30, 1e-9);
  EXPECT_NEAR(s.samples[20].y(), 10, 1e-9);
}

TEST_F(Widgets, CurvePathAndLevelTable) {
  CRZCurveWnd w;
  ShowAt(w, 200, 100);
  // Two points 23 pixels apart: samples at t = 0, .25, .5, .75, then a line to the point.
  w.m_points = {QPoint(10, 50), QPoint(33, 20)};
  QPainterPath path = w.CurvePath();
  ASSERT_EQ(w.m_sampler.samples.size(), 4u);
  // The sample at t = 0.75 lies at x = 27.25. The path has five elements, these four samples and
  // the closing line, so it still ends exactly on the point.
  EXPECT_DOUBLE_EQ(w.m_sampler.samples[3].x(), 10 + 0.75 * 23);
  ASSERT_EQ(path.elementCount(), 5);
  EXPECT_EQ(QPointF(path.elementAt(4)), QPointF(33, 20));

  w.GetImageLevel();  // two points stay; no points would be the identity
  w.m_points.clear();
  w.GetImageLevel();
  for (int i : {0, 77, 255}) EXPECT_EQ(w.m_level[i], i);

  // (100, 50) in 200 x 100 is the level point (127, 128).
  w.m_points = {QPoint(100, 50)};
  w.GetImageLevel();
  // x gives 100 * 255 / 200 = 127.5, cut to 127. y counts from the bottom, so level 128 is the
  // upper half of the same split. With one point both flat ends meet, and the whole table takes
  // its level.
  EXPECT_EQ(w.m_level[127], 128);
  EXPECT_EQ(w.m_level[0], 128);
  EXPECT_EQ(w.m_level[255], 128);

  // (40, 80) and (160, 20) are (51, 51) and (204, 204): flat ends, the line between.
  w.m_points = {QPoint(40, 80), QPoint(160, 20)};
  w.GetImageLevel();
  struct {
    int index, level;
  } cases[] = {{0, 51}, {50, 51}, {51, 51}, {100, 100}, {203, 203}, {204, 204}, {255, 204}};
  // Both points lie on the diagonal, so level equals index between them. Indexes 0, 50 and 255
  // show the flat ends: 0 and 50 give 51, and 255 gives 204.
  for (auto c : cases) EXPECT_EQ(w.m_level[c.index], c.level) << c.index;
}

TEST_F(Widgets, CurveHistogramsThenDefaultPoints) {
  // The widget gets only a pointer to the picture, so the picture is declared first and outlives
  // it.
  CKXImage img = TwoBands(64, 32, 24);
  CRZCurveWnd w;
  w.m_pImage = &img;
  w.m_nChannel = 1;
  w.Init();
  EXPECT_FALSE(w.m_bShowGreen);
  EXPECT_EQ(w.m_clrRed, 0x323280u);
  ShowAt(w, 200, 100);
  // Runs the event loop for a while, so posted or timed work can finish before the state is read.
  QTest::qWait(50);
  EXPECT_EQ(w.m_nHistogramMax, 64 * 32);  // no green anywhere
  // Only the red half counts here, 1024 of the 2048 pixels.
  EXPECT_EQ(w.m_nRed[255], 64 * 16);
  ASSERT_EQ(w.m_points.size(), 2u);
  // The default points are the bottom left and top right corners. The last pixel is 99 down and
  // 199 across in a widget of 200 x 100.
  EXPECT_EQ(w.m_points[0], QPoint(0, 99));
  EXPECT_EQ(w.m_points[1], QPoint(199, 0));
}

TEST_F(Widgets, CurvePointsAreInsertedAndDragged) {
  CRZCurveWnd w;
  ShowAt(w, 200, 100);
  w.m_points = {QPoint(0, 99), QPoint(199, 0)};
  QSignalSpy moved(&w, &CRZCurveWnd::mouseMoveLine);
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
  // The press is 100 pixels from the left point and 99 from the right one, far enough to insert.
  // The points stay ordered by x, so the new one gets index 1.
  ASSERT_EQ(w.m_points.size(), 3u);
  EXPECT_EQ(w.m_points[1], QPoint(100, 80));
  EXPECT_EQ(w.m_nSelected, 1);
  EXPECT_EQ(moved.count(), 1);
  Drag(w, QPoint(120, 60));
  EXPECT_EQ(w.m_points[1], QPoint(120, 60));
  // Within 20 pixels of the last point: the drag stops where it was.
  Drag(w, QPoint(185, 60));
  EXPECT_EQ(w.m_points[1], QPoint(120, 60));
  EXPECT_FALSE(w.m_bDragging);
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(185, 60));
  // 15 pixels right of a point: nothing inserted, that point selected.
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(135, 60));
  EXPECT_EQ(w.m_points.size(), 3u);
  EXPECT_EQ(w.m_nSelected, 1);
  EXPECT_TRUE(w.m_bDragging);
  QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(135, 60));
  EXPECT_FALSE(w.m_bDragging);
  // Other buttons do nothing.
  QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, QPoint(60, 90));
  // x = 60 is 60 pixels from the nearest points, where a left press would have inserted one.
  EXPECT_EQ(w.m_points.size(), 3u);
}

TEST_F(Widgets, CurvePointsFollowResizes) {
  CRZCurveWnd w;
  w.m_points = {QPoint(10, 30), QPoint(150, 70)};
  ShowAt(w, 200, 100);  // the first size scales nothing
  EXPECT_EQ(w.m_points[0], QPoint(10, 30));
  w.resize(400, 200);
  QCoreApplication::processEvents();
  // Both sides double, so both coordinates do: (10, 30) becomes (20, 60). The new size is kept in
  // m_curSize.
  EXPECT_EQ(w.m_points[0], QPoint(20, 60));
  EXPECT_EQ(w.m_points[1], QPoint(300, 140));
  EXPECT_EQ(w.m_curSize, QSize(400, 200));
}

TEST_F(Widgets, HistogramSliders) {
  CRZHistogramWnd w;
  w.m_bInteractive = true;
  ShowAt(w, 540, 100);
  // Leaving 14 pixels free at each side, 512 remain for 256 levels, 2 pixels each.
  ASSERT_FLOAT_EQ(w.GetScaleHistogramWidth(), 2.0f);
  QSignalSpy moved(&w, &CRZHistogramWnd::mouseMoveLine);
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(300, 50));
  // (300 - 14) / 2 = 143, and the white slider is the nearest one.
  EXPECT_EQ(w.m_nWhite, 143);
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(539, 50));
  // (539 - 14) / 2 would be 262, so the level is held at 255.
  EXPECT_EQ(w.m_nWhite, 255);
  // With the midtone slider on the black point, a tie goes to the midtone.
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
  EXPECT_EQ(w.m_nBlack, 0);
  // The midtone slider has its own scale, 989 positions over the 510 pixels between black and
  // white. 26 pixels from the left end give position 50.
  EXPECT_EQ(w.m_nMidPos, static_cast<int>(26 / (255 * 2.0f / 989)));
  // Moves the midtone slider to the middle, about 255 pixels from the left end, so the same press
  // is now nearest to the black point and gives 26 / 2 = 13.
  w.m_nMidPos = 494;
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
  EXPECT_EQ(w.m_nBlack, 13);
  EXPECT_EQ(moved.count(), 4);
  // Between black and white the midtone slider follows.
  w.m_nBlack = 0;
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(14 + 255, 50));
  // 255 pixels give 494.5, cut to 494, the place where the midtone value is about 1.
  EXPECT_EQ(w.m_nMidPos, static_cast<int>(255 / (255 * 2.0f / 989)));
  EXPECT_FLOAT_EQ(w.m_fMidtones, CRZHistogramWnd::MidtonesAt(w.m_nMidPos));
  // Not interactive: no reaction.
  w.m_bInteractive = false;
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(300, 50));
  EXPECT_EQ(w.m_nWhite, 255);
  // Five presses so far have each sent one signal; the ignored one adds none.
  EXPECT_EQ(moved.count(), 5);
}

TEST_F(Widgets, HistogramMidtonesRangeAndChannels) {
  struct {
    int pos;
    float value;
  } mid[] = {{0, 9.988f}, {494, 1.0f}, {989, 0.1f}};
  // The value falls as the slider moves right, from nearly 10 through 1 in the middle to 0.1.
  for (auto m : mid) EXPECT_NEAR(CRZHistogramWnd::MidtonesAt(m.pos), m.value, 0.005) << m.pos;
  EXPECT_FLOAT_EQ(CRZHistogramWnd::MidtonesAt(989), 0.1f);
  CRZHistogramWnd w;
  w.m_nMidPos = 7;
  // 5 lies outside the starting range, so the call is ignored and the 7 set directly stays, while
  // 0 is accepted.
  w.SetPos(5);
  EXPECT_EQ(w.GetPos(), 7);
  w.SetPos(0);
  EXPECT_EQ(w.GetPos(), 0);
  // The bounds come in the wrong order and are swapped, giving 2 to 10 with a size of 8. That
  // makes 5 a valid position below.
  w.SetRange(10, 2);
  EXPECT_EQ(w.GetRangeMin(), 2);
  EXPECT_EQ(w.GetRangeSize(), 8);
  w.SetPos(5);
  EXPECT_EQ(w.GetPos(), 5);
  // An accepted position also updates the midtone value, so the two stay in step.
  EXPECT_FLOAT_EQ(w.GetMidtones(), CRZHistogramWnd::MidtonesAt(5));
  w.m_nChannel = 2;
  w.Init();
  EXPECT_FALSE(w.m_bShowRed);
  EXPECT_EQ(w.m_clrGreen, QColor(0, 255, 0));
  w.m_nChannel = 5;
  // Init runs a second time on the same widget, so it has to set the flags anew from the channel.
  w.Init();
  EXPECT_TRUE(w.m_bShowGreen);
  EXPECT_FALSE(w.m_bShowBlue);
}

TEST_F(Widgets, GrayLevelSliders) {
  CRZGrayLevelWnd w;
  ShowAt(w, 540, 60);
  QSignalSpy moved(&w, &CRZGrayLevelWnd::mouseMoveLine);
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(14 + 255, 30));  // halfway: a tie
  // The sliders stand at 14 and 524, so the press at 269 is 255 pixels from both, and neither
  // moves.
  EXPECT_EQ(w.m_nLow, 0);
  EXPECT_EQ(w.m_nHigh, 255);
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(14 + 100, 30));
  // 100 pixels from the margin at 2 pixels a level is level 50.
  EXPECT_EQ(w.m_nLow, 50);
  QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(539, 30));
  EXPECT_EQ(w.m_nHigh, 255);
  // The tie moved nothing but still sent its signal.
  EXPECT_EQ(moved.count(), 3);
  // The gradient runs from the start colour to the end colour.
  w.m_clrStart = 0x0000FF;
  // The low byte is red in these values, so the gradient starts red and ends blue.
  w.m_clrEnd = 0xFF0000;
  QImage shot = w.grab().toImage();
  // Pixel 15 is one past the margin, so red has already dropped by one from 255. Pixel 524 is the
  // other end, 510 pixels on.
  EXPECT_EQ(QColor(shot.pixel(15, 20)).red(), 254);
  EXPECT_GT(QColor(shot.pixel(524, 20)).blue(), 250);
}

TEST_F(Widgets, ColourBoxGridAutomaticAndOther) {
  CRZColorCombox box;
  EXPECT_EQ(box.GetColor(), QColor(Qt::color0));
  // Every grid cell by the rule, row 0 column 7 excepted.
  QList<QToolButton*> cells;
  // The 24 x 24 size tells the grid cells from the other buttons of the menu.
  for (QToolButton* b : box.menu()->findChildren<QToolButton*>())
    if (b->size() == QSize(24, 24)) cells << b;
  ASSERT_EQ(cells.size(), 48);
  int checked = 0;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c) {
      // Rows 3 to 5 add 85 to red and odd columns add 170. Green rises by 85 for each pair of
      // columns, and blue goes through 0, 127 and 255 by row.
      QColor want((r < 3 ? 0 : 85) + (c % 2 ? 170 : 0), 85 * (c / 2), r % 3 == 0 ? 0 : r % 3 == 1 ? 127 : 255);
      // The rule would give green 255 here; the grid has 250.
      if (r == 0 && c == 7) want = QColor(170, 250, 0);
      EXPECT_EQ(CRZColorCombox::GridColor(r, c), want) << r << "," << c;
      // Relies on the cells being found row by row, so index r * 8 + c is the cell in row r and
      // column c.
      EXPECT_EQ(cells[r * 8 + c]->defaultAction()->data().value<QColor>(), want) << r << "," << c;
      ++checked;
    }
  EXPECT_EQ(checked, 48);
  EXPECT_EQ(CRZColorCombox::GridColor(5, 7), QColor(255, 255, 255));

  QSignalSpy changed(&box, &CRZColorCombox::sigColorChanged);
  // Cell 13 is row 1, column 5: red 170, green 85 * 2 = 170, blue 127.
  cells[13]->defaultAction()->trigger();
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.last().at(0).value<QColor>(), QColor(170, 170, 127));
  box.findChild<QAction*>("automatic")->trigger();
  ASSERT_EQ(changed.count(), 2);
  // The automatic choice is reported as a fully transparent colour, so receivers can tell it from
  // opaque black by the alpha.
  EXPECT_EQ(changed.last().at(0).value<QColor>().alpha(), 0);
  EXPECT_EQ(box.GetColor(), QColor(0, 0, 0, 0));

  // Other: cancelled changes nothing; accepted takes the chosen colour.
  box.SetColor(QColor(1, 2, 3));
  QColor initial;
  // The hook stands in for the user: it gets the dialog, can read or change it, and its return
  // value is the dialog's result.
  qv::SetDialogHook([&initial](QDialog* d) {
    initial = static_cast<QColorDialog*>(d)->currentColor();
    return static_cast<int>(QDialog::Rejected);
  });
  QTest::mouseClick(box.menu()->findChild<QToolButton*>("otherButton"), Qt::LeftButton);
  // The dialog starts from black and not from the box's current colour (1, 2, 3).
  EXPECT_EQ(initial, QColor(Qt::black));
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(box.GetColor(), QColor(1, 2, 3));
  qv::SetDialogHook([](QDialog* d) {
    // The colour has to be set before the hook returns, as the box reads it after acceptance.
    static_cast<QColorDialog*>(d)->setCurrentColor(QColor(10, 200, 30));
    return static_cast<int>(QDialog::Accepted);
  });
  box.OnShowColorBoard();
  ASSERT_EQ(changed.count(), 3);
  EXPECT_EQ(box.GetColor(), QColor(10, 200, 30));
}

TEST_F(Widgets, ColourBoxPaintsItsColour) {
  CRZColorCombox box;
  box.SetColor(QColor(0, 255, 0));
  ShowAt(box, 80, 30);
  QImage shot = box.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(10, 15)), QColor(0, 255, 0));
  // The corner belongs to the frame around the colour, so it must differ.
  EXPECT_NE(QColor(shot.pixel(1, 1)), QColor(0, 255, 0));
  QIcon icon = box.createColorToolButtonIcon(QString(), QColor(255, 0, 0));
  QImage pm = icon.pixmap(16, 18).toImage();
  EXPECT_EQ(pm.size(), QSize(16, 18));
  // Row 17 is the last of the 18, so the colour has to reach the bottom edge of the icon.
  EXPECT_EQ(QColor(pm.pixel(8, 17)), QColor(255, 0, 0));
}

TEST_F(Widgets, FitRect) {
  // Spans are right minus left, so a rectangle 400 wide has span 399, and a picture 100 wide
  // starts at 299 / 2 = 149. With always set, 100 x 50 in spans of 400 x 300 grows four times to
  // 400 x 200 and starts at (300 - 200) / 2 = 50. An offset rectangle adds its corner.
  struct {
    int w, h;
    QRect r;
    bool always;
    int left, top, right, bottom;
  } cases[] = {
      {100, 50, QRect(0, 0, 400, 300), false, 149, 124, 249, 174},
      {800, 600, QRect(0, 0, 401, 301), false, 0, 0, 400, 300},
      {100, 50, QRect(0, 0, 401, 301), true, 0, 50, 400, 250},
      {100, 50, QRect(10, 20, 400, 300), false, 159, 144, 259, 194},
      {1000, 1, QRect(0, 0, 11, 11), false, 0, 4, 10, 5},  // never below one pixel
  };
  for (auto c : cases) {
    QRect f = GetFitRect(c.w, c.h, c.r, c.always);
    EXPECT_EQ(f.left(), c.left) << c.w << "x" << c.h;
    EXPECT_EQ(f.top(), c.top) << c.w << "x" << c.h;
    EXPECT_EQ(f.right(), c.right) << c.w << "x" << c.h;
    EXPECT_EQ(f.bottom(), c.bottom) << c.w << "x" << c.h;
  }
  // A picture without width, a target one pixel wide, whose span is 0, and an empty target all
  // give an empty rectangle at the origin, not at the target's corner.
  for (QRect f : {GetFitRect(0, 50, QRect(0, 0, 400, 300), false), GetFitRect(10, 5, QRect(0, 0, 1, 300), true),
                  GetFitRect(10, 5, QRect(), false)}) {
    EXPECT_EQ(f.topLeft(), QPoint(0, 0));
    EXPECT_EQ(f.size(), QSize(0, 0));
  }
}

TEST_F(Widgets, PreviewShowsPicturesUprightInTheirColours) {
  for (WORD bpp : {24, 32}) {
    CRZPreviewWnd w;
    w.m_image = TwoBands(40, 20, bpp);
    ShowAt(w, 100, 60);
    QImage shot = w.grab().toImage();
    // Fitted unscaled at (29, 19).
    EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(Qt::white)) << bpp;
    // Row 2 as seen must be red and row 17 blue, though the picture stores its rows from the
    // bottom; drawn without turning, the colours would swap.
    EXPECT_EQ(QColor(shot.pixel(29 + 5, 19 + 2)), QColor(255, 0, 0)) << bpp;
    EXPECT_EQ(QColor(shot.pixel(29 + 35, 19 + 17)), QColor(0, 0, 255)) << bpp;
    // The picture is 40 wide, so x = 41 is already background.
    EXPECT_EQ(QColor(shot.pixel(29 + 41, 19 + 10)), QColor(Qt::white)) << bpp;
    QSignalSpy clicked(&w, &CRZPreviewWnd::mouseLClicked);
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
    QTest::mouseClick(&w, Qt::RightButton, Qt::NoModifier, QPoint(9, 9));
    // Only the left click is reported, with its position in the widget.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toPoint(), QPoint(7, 8));
  }
  // Larger than the widget: drawn at full size from the fitted corner, clipped.
  CRZPreviewWnd big;
  big.m_image = TwoBands(200, 120, 32);
  ShowAt(big, 100, 60);
  QImage shot = big.grab().toImage();
  // The fitted corner is (0, 0), so this is row 59 of the picture, the last red one. Scaled down
  // to fit, the bottom of the widget would not be red.
  EXPECT_EQ(QColor(shot.pixel(99, 59)), QColor(255, 0, 0));
}

TEST_F(Widgets, LabelReportsDoubleClicks) {
  QDClickLabel label;
  label.setText("x");
  ShowAt(label, 50, 20);
  QSignalSpy clicks(&label, &QDClickLabel::SignalLabelClick);
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 0);
  // Includes the press and release of an ordinary click before the second press, yet one signal is
  // expected for the whole sequence.
  QTest::mouseDClick(&label, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
