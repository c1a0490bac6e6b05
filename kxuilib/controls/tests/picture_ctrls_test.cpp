/*
 * Checks the picture controls, the selection tracker and the memory picture by sending them mouse
 * events or data and comparing the results with numbers worked out by hand. Window sizes are
 * mostly chosen so that a pixel equals one level or one hue, which lets a mouse position be read
 * directly as the expected value. Drag supplies the press, move and release, and Owner collects
 * the control ids that arrive with WM_HSCROLL. The last test also has an external program read the
 * saved file, if it is installed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "kxuilib/controls/picture_ctrls.h"
#include "kxuilib/controls/rect_tracker.h"
#include "platform/ui/tests/ui_test_app.h"

namespace {

class PictureCtrlsTest : public qvtest::AppTest {};

// A drag with the left button held (QTest's move only moves the cursor).
void Drag(QWidget* w, QPoint from, QPoint to) {
  QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // A move has no button of its own but lists the left one as held, which is how a control tells a
  // drag from mere hovering.
  QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // sendEvent delivers before it returns, so the events may live on the stack and the control's
  // new state can be checked right after Drag.
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &move);
  QApplication::sendEvent(w, &release);
}

class Owner : public QObject, public qv::CMsgWnd {
 public:
  Owner() : qv::CMsgWnd(this) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override {
    // wParam carries the id given to SetOwner; other messages are left out of the record.
    if (msg == WM_HSCROLL) ids.push_back(static_cast<UINT>(wParam));
    return 0;
  }
  std::vector<UINT> ids;
};

TEST_F(PictureCtrlsTest, CurveLevelsPassThroughTheirPointsAndStayMonotone) {
  CQVCurveWnd curve;
  BYTE levels[256];
  curve.GetImageLevel(levels);
  // A new curve changes nothing: each input gives itself.
  for (int v = 0; v < 256; ++v) ASSERT_EQ(levels[v], v);
  // The slope drops from 2 to 0.5 and rises again to about 0.75. A smooth curve could overshoot at
  // such bends, which the monotone check below would catch.
  ASSERT_TRUE(curve.SetPoints({{0, 0}, {64, 128}, {128, 160}, {255, 255}}));
  curve.GetImageLevel(levels);
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[64], 128);
  EXPECT_EQ(levels[128], 160);
  EXPECT_EQ(levels[255], 255);
  for (int v = 1; v < 256; ++v) ASSERT_GE(levels[v], levels[v - 1]) << v;
  // Flat outside the end points; bad points are refused.
  ASSERT_TRUE(curve.SetPoints({{50, 20}, {200, 240}}));
  curve.GetImageLevel(levels);
  EXPECT_EQ(levels[10], 20);
  EXPECT_EQ(levels[250], 240);
  EXPECT_FALSE(curve.SetPoints({{0, 0}}));
  EXPECT_FALSE(curve.SetPoints({{0, 0}, {300, 10}}));
  // The refused calls leave the two points set before them in place.
  EXPECT_EQ(curve.GetPoints().size(), 2u);
}

TEST_F(PictureCtrlsTest, DraggingTheCurveTellsTheOwner) {
  CQVCurveWnd curve;
  curve.resize(256, 256);
  Owner owner;
  curve.SetOwner(&owner, 1195);
  Drag(&curve, QPoint(128, 127), QPoint(128, 60));  // a new point mid-way, pulled up
  ASSERT_EQ(curve.GetPoints().size(), 3u);
  // Window rows count downwards and output levels upwards, so row 60 of 256 lies near level 195.
  EXPECT_GT(curve.GetPoints()[1].y(), 180);
  // Adding the point and pulling it up must both be told; the lower bound leaves open whether the
  // release tells again.
  EXPECT_GE(owner.ids.size(), 2u);
  EXPECT_EQ(owner.ids.front(), 1195u);
  const size_t told = owner.ids.size();
  curve.ResetCurve();
  EXPECT_EQ(owner.ids.size(), told);  // setters are silent
}

TEST_F(PictureCtrlsTest, HistogramCountsAndLevels) {
  QImage img(4, 2, QImage::Format_RGB32);
  img.fill(QColor(10, 20, 30));
  img.setPixelColor(0, 0, QColor(255, 255, 255));
  // Seven of the eight pixels have red 10, the white one has 255.
  auto red = CQVHistogramWnd::CountImage(img, 2);
  EXPECT_EQ(red[10], 7u);
  EXPECT_EQ(red[255], 1u);
  auto luma = CQVHistogramWnd::CountImage(img, 3);
  // The weights give (2990 + 11740 + 3420 + 500) / 1000 = 18; the 500 rounds to the nearest level.
  EXPECT_EQ(luma[(10 * 299 + 20 * 587 + 30 * 114 + 500) / 1000], 7u);
  CQVHistogramWnd hist;
  hist.resize(256, 80);
  hist.SetLevels(200, 1.0, 100);  // white below black is pushed above it
  EXPECT_EQ(hist.GetBlack(), 200);
  EXPECT_EQ(hist.GetWhite(), 201);
  hist.SetLevels(0, 1.0, 255);
  QSignalSpy changed(&hist, &CQVPictureCtrl::changed);
  // The window is 256 wide, one pixel for each level, so black ends at the x of the release.
  Drag(&hist, QPoint(0, 75), QPoint(40, 75));
  EXPECT_EQ(hist.GetBlack(), 40);
  // Depends on the drag before it: with black at 40 and white at 255, a gamma of 1 puts the marker
  // midway, at 147.5.
  Drag(&hist, QPoint(147, 75), QPoint(100, 75));  // the gamma marker, mid-way, to the left
  EXPECT_GT(hist.GetGamma(), 1.0);
  EXPECT_GE(changed.count(), 2);
}

TEST_F(PictureCtrlsTest, GrayLevelsAndHueSlider) {
  CQVGrayLevelWnd gray;
  gray.resize(256, 30);
  // Starts and ends at one point, so the press alone must move a marker: 30 lies close to black at
  // 0, and 220 further down close to white at 255.
  Drag(&gray, QPoint(30, 25), QPoint(30, 25));
  EXPECT_EQ(gray.GetBlack(), 30);
  Drag(&gray, QPoint(220, 25), QPoint(220, 25));
  EXPECT_EQ(gray.GetWhite(), 220);
  CQVRGBSliderCtrl hue;
  hue.resize(360, 20);
  hue.SetColor(QColor(0, 255, 0));
  EXPECT_EQ(hue.GetPos(), 120);
  hue.SetColor(QColor(128, 128, 128));  // no hue: the position stays
  EXPECT_EQ(hue.GetPos(), 120);
  Drag(&hue, QPoint(100, 5), QPoint(240, 5));
  EXPECT_EQ(hue.GetPos(), 240);
  EXPECT_EQ(hue.GetColor().rgb(), QColor(0, 0, 255).rgb());
  // Hues form a circle, so a position below 0 wraps to 360 - 30 instead of stopping at the end.
  hue.SetPos(-30);
  EXPECT_EQ(hue.GetPos(), 330);
}

TEST_F(PictureCtrlsTest, PreviewFitsAndMapsPoints) {
  // Scaled by a quarter to 100 by 50, which leaves 50 rows free, 25 of them above the picture.
  EXPECT_EQ(CalcFitRect(QSize(400, 200), QRect(0, 0, 100, 100)), QRect(0, 25, 100, 50));
  EXPECT_EQ(CalcFitRect(QSize(40, 20), QRect(0, 0, 100, 100)), QRect(30, 40, 40, 20));  // never enlarged
  EXPECT_TRUE(CalcFitRect(QSize(), QRect(0, 0, 10, 10)).isNull());
  CKXPreviewWnd preview;
  preview.resize(100, 100);
  preview.SetImage(QImage(400, 200, QImage::Format_RGB32));
  QPoint at;
  ASSERT_TRUE(preview.WindowToImage(QPoint(50, 50), &at));
  // The picture starts at row 25 at a quarter of its size: 50 * 4 = 200 and (50 - 25) * 4 = 100.
  EXPECT_EQ(at, QPoint(200, 100));
  EXPECT_FALSE(preview.WindowToImage(QPoint(50, 10), &at));  // above the picture
  QSignalSpy clicked(&preview, &CKXPreviewWnd::imageClicked);
  QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(0, 25));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked[0][0].toPoint(), QPoint(0, 0));
}

TEST_F(PictureCtrlsTest, TrackerHitsHandlesAndKeepsInsideItsBounds) {
  CQVRectTracker t;
  t.Reset(20, 1);
  EXPECT_EQ(t.HitTest({5, 5}), CQVRectTracker::hitNothing);
  t.SetRect(RECT{100, 100, 300, 200});
  t.SetBounds(QRect(0, 0, 400, 300));
  struct Case {
    POINT pt;
    int hit;
  };
  // Handles of 20 reach from 10 before their point to 9 after it, so (305, 95) still hits the
  // corner at (300, 100), and (91, 209) lies just inside the one at (100, 200).
  const Case cases[] = {
      {{100, 100}, CQVRectTracker::hitTopLeft},   {{305, 95}, CQVRectTracker::hitTopRight},
      {{300, 200}, CQVRectTracker::hitBottomRight}, {{91, 209}, CQVRectTracker::hitBottomLeft},
      {{200, 100}, CQVRectTracker::hitTop},       {{300, 150}, CQVRectTracker::hitRight},
      {{200, 200}, CQVRectTracker::hitBottom},    {{100, 150}, CQVRectTracker::hitLeft},
      {{150, 130}, CQVRectTracker::hitMiddle},    {{350, 250}, CQVRectTracker::hitNothing},
  };
  for (const Case& c : cases) EXPECT_EQ(t.HitTest(c.pt), c.hit) << c.pt.x << "," << c.pt.y;
  ASSERT_TRUE(t.BeginTrack(CQVRectTracker::hitMiddle, {150, 150}));
  // The move of 250 would put the corner at (350, 350). A rectangle of 200 by 100 within 400 by
  // 300 can start no further than (200, 200), and its size is kept.
  t.Track({400, 400});  // pushed against the bounds' corner
  EXPECT_EQ(t.m_rect.left, 200);
  EXPECT_EQ(t.m_rect.top, 200);
  EXPECT_EQ(t.m_rect.right, 400);
  EXPECT_EQ(t.m_rect.bottom, 300);
  t.EndTrack();
  ASSERT_TRUE(t.BeginTrack(CQVRectTracker::hitLeft, {200, 250}));
  // The left edge would go to 200 + 300 = 500 but stops at 399, one short of the right edge at
  // 400.
  t.Track({500, 250});  // past the right edge: one pixel kept
  EXPECT_EQ(t.m_rect.right - t.m_rect.left, 1);
  t.EndTrack();
  EXPECT_FALSE(t.IsTracking());
  QImage canvas(400, 300, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter p(&canvas);
  t.SetRect(RECT{10, 10, 100, 100});
  t.Draw(&p);
  p.end();
  // The hit square spans 0 to 19 with its centre at 9; the drawn one has a side of 6 and starts at
  // 9 - 3 = 6, so (10, 10) lies in its white fill.
  EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white));  // a handle at the corner
}

TEST_F(PictureCtrlsTest, MemoryPictureTakesDeviceRowsAndSavesABitmap) {
  CQVMemDC dc;
  EXPECT_FALSE(dc.AdjustGDIBitmap(3, 2, 16));
  ASSERT_TRUE(dc.AdjustGDIBitmap(3, 2, 24));
  EXPECT_EQ(dc.GetByteSize(), 24u);  // 9 bytes a row, aligned to 12
  // Bottom-up BGR rows: the first row in memory is the bottom one.
  std::vector<BYTE> data(24, 0);
  data[0] = 255;          // bottom-left blue
  // The second row starts at byte 12, after 9 bytes of pixels and 3 of padding; red is the third
  // byte of a pixel.
  data[12 + 2] = 255;     // top-left red
  // One byte less than the 24 needed is refused as a whole.
  EXPECT_FALSE(dc.CopyData(data.data(), 23, true));
  ASSERT_TRUE(dc.CopyData(data.data(), data.size(), true));
  EXPECT_EQ(dc.GetImage().pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(dc.GetImage().pixelColor(0, 1), QColor(0, 0, 255));
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/snap.bmp";
  ASSERT_TRUE(dc.SaveToFile(path));
  // The directory does not exist, so the temporary file cannot be opened.
  EXPECT_FALSE(dc.SaveToFile(tmp.path() + "/missing/snap.bmp"));
  const QString identify = QStandardPaths::findExecutable("identify");
  // Comes after the checks that need no outside program, so those still count when the rest is
  // skipped.
  if (identify.isEmpty()) GTEST_SKIP() << "ImageMagick identify is not installed";
  QProcess im;
  // A second decoder reads the file, so an error shared by Qt's writer and reader would not go
  // unnoticed. It prints the type, the size and the top-left pixel.
  im.start(identify, {"-format", "%m %w %h %[pixel:p{0,0}]", path});
  ASSERT_TRUE(im.waitForFinished(10000));
  const QString out = QString::fromUtf8(im.readAllStandardOutput());
  EXPECT_TRUE(out.startsWith("BMP3 3 2")) << out.toStdString();
  EXPECT_TRUE(out.contains("red") || out.contains("255,0,0")) << out.toStdString();
}

}  // namespace
