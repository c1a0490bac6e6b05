// CQVImageFile drawn fitted and filled, its loading animation, frame clock and copies.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <thread>

#include "core/qvimagefile.h"
#include "core/tests/core_fixture.h"

using namespace coretest;

namespace {

// w x h with three vertical bands: blue, green, red (a quarter, a half, a quarter).
void Bands(CQVImageFile& img, long w, long h) {
  img.Create(w, h, 24);
  // RGBQUAD lists blue first, so {255, 0, 0} is blue here and {0, 0, 255} further down is red.
  img.SetRectColor(0, h, w / 4, 0, RGBQUAD{255, 0, 0, 0});
  // The middle band ends at w - w / 4, so it takes any remainder of the division; for w = 1000 it
  // covers columns 250 to 749.
  img.SetRectColor(w / 4, h, w - w / 4, 0, RGBQUAD{0, 255, 0, 0});
  img.SetRectColor(w - w / 4, h, w, 0, RGBQUAD{0, 0, 255, 0});
}

QImage Canvas(int w, int h) {
  QImage c(w, h, QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels; the black fill lets the tests read black as "nothing
  // was drawn here".
  c.fill(Qt::black);
  return c;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(QVImageFile, FittedCentredAndEnlargedOnlyWhenAsked) {
  App();
  CQVImageFile img;
  img.Create(400, 300, 24);
  img.SetRectColor(0, 300, 400, 0, RGBQUAD{0, 0, 255, 0});
  QImage c = Canvas(1000, 1000);
  RECT out{};
  {
    // The inner scope ends the painter before the canvas pixels are read.
    QPainter p(&c);
    EXPECT_TRUE(img.DrawAutoFit(&p, RECT{0, 0, 1000, 1000}, &out));
  }
  // Drawn at its own size and centred: (1000 - 400) / 2 = 300 and (1000 - 300) / 2 = 350. Right
  // and bottom are exclusive, so pixel (699, 649) is the last red one.
  EXPECT_TRUE(Same(out, RECT{300, 350, 700, 650}));
  EXPECT_EQ(c.pixel(300, 350), qRgb(255, 0, 0));
  EXPECT_EQ(c.pixel(699, 649), qRgb(255, 0, 0));
  EXPECT_EQ(c.pixel(299, 500), qRgb(0, 0, 0));
  EXPECT_EQ(c.pixel(500, 650), qRgb(0, 0, 0));
  EXPECT_EQ(img.GetSmallImage(), nullptr);  // not larger than the target: drawn itself
  // With a null painter only the rectangle is worked out. Enlarging scales by min(1000 / 400, 1000
  // / 300) = 2.5 to 1000 x 750, which leaves 125 rows above and below.
  img.DrawAutoFit(nullptr, RECT{0, 0, 1000, 1000}, &out, false, true);
  EXPECT_TRUE(Same(out, RECT{0, 125, 1000, 875}));
}

TEST(QVImageFile, ReducedCopyAndFilling) {
  App();
  CQVImageFile img;
  Bands(img, 1000, 500);
  RECT out{};
  QImage c = Canvas(200, 200);
  {
    QPainter p(&c);
    img.DrawAutoFit(&p, RECT{0, 0, 200, 200}, &out);
  }
  // The width limits the scale to 200 / 1000 = 0.2, giving 200 x 100 with 50 empty rows above and
  // below.
  EXPECT_TRUE(Same(out, RECT{0, 50, 200, 150}));
  ASSERT_NE(img.GetSmallImage(), nullptr);
  EXPECT_EQ(img.GetSmallImage()->GetWidth(), 200u);
  EXPECT_EQ(img.GetSmallImage()->GetHeight(), 100u);
  EXPECT_EQ(c.pixel(10, 100), qRgb(0, 0, 255));
  EXPECT_EQ(c.pixel(100, 100), qRgb(0, 255, 0));
  EXPECT_EQ(c.pixel(190, 100), qRgb(255, 0, 0));
  EXPECT_EQ(c.pixel(100, 30), qRgb(0, 0, 0));
  const CKXImage* small = img.GetSmallImage();
  img.DrawAutoFit(nullptr, RECT{0, 0, 200, 200});
  EXPECT_EQ(img.GetSmallImage(), small);  // same size: kept

  // Filling: covered and the middle cropped, so only the green band shows.
  QImage f = Canvas(200, 200);
  {
    QPainter p(&f);
    EXPECT_TRUE(img.DrawFullSupport(&p, RECT{0, 0, 200, 200}));
  }
  // Covering scales by 200 / 500 = 0.4 to 400 x 200, where green spans columns 100 to 299. That is
  // exactly the middle 200 columns kept, so the checks near the edges allow for some blending with
  // blue and red.
  ASSERT_NE(img.GetSmallImage(), nullptr);
  EXPECT_EQ(img.GetSmallImage()->GetWidth(), 200u);
  EXPECT_EQ(img.GetSmallImage()->GetHeight(), 200u);
  for (QPoint pt : {QPoint(2, 2), QPoint(197, 2), QPoint(2, 197), QPoint(197, 197), QPoint(100, 100)})
    EXPECT_GE(qGreen(f.pixel(pt)), 250) << pt.x() << "," << pt.y();
  EXPECT_LT(qRed(f.pixel(197, 100)), 40);

  // A larger rectangle shows the whole picture fitted into it.
  QImage big = Canvas(2000, 2000);
  {
    QPainter p(&big);
    img.DrawFullSupport(&p, RECT{0, 0, 2000, 2000});
  }
  // Doubled to 2000 x 1000, the picture occupies rows 500 to 1499.
  EXPECT_EQ(big.pixel(1000, 499), qRgb(0, 0, 0));
  EXPECT_EQ(big.pixel(1000, 501), qRgb(0, 255, 0));
  EXPECT_EQ(big.pixel(1000, 1501), qRgb(0, 0, 0));

  // A copy rebuilds its own reduced copy.
  CQVImageFile copy(img);
  EXPECT_EQ(copy.GetSmallImage(), nullptr);
  EXPECT_EQ(copy.GetWidth(), 1000u);
  CQVImageFile assigned;
  // Set beforehand so that the assignment has a name to replace with the empty one of img.
  assigned.m_strName = u"x";
  assigned = img;
  EXPECT_EQ(assigned.GetSmallImage(), nullptr);
  EXPECT_TRUE(assigned.m_strName.IsEmpty());
  img.ClearSmallImage();
  EXPECT_EQ(img.GetSmallImage(), nullptr);
}

TEST(QVImageFile, LoadingAnimationAndClock) {
  App();
  CQVImageFile img;
  img.Create(320, 320, 24);
  EXPECT_FALSE(img.IsNeedAnimate());
  EXPECT_FALSE(img.ElapseTime(1000));
  img.EnableLoadingAnimate();
  EXPECT_TRUE(img.IsNeedAnimate());
  // Elapsed time adds up over calls: 40 is not yet enough, 41 is.
  EXPECT_FALSE(img.ElapseTime(40));
  EXPECT_TRUE(img.ElapseTime(1));
  RECT out{};
  img.DrawAutoFit(nullptr, RECT{0, 0, 160, 160}, &out, true);
  // The first of eight loading steps draws at an eighth of the final size, 160 / 8 = 20, centred
  // at 70; the eighth reaches the full 160.
  EXPECT_TRUE(Same(out, RECT{70, 70, 90, 90}));
  for (int i = 0; i < 7; ++i) img.DrawAutoFit(nullptr, RECT{0, 0, 160, 160}, &out, true);
  EXPECT_TRUE(Same(out, RECT{0, 0, 160, 160}));
  EXPECT_EQ(img.m_nLoadingSteps, 0);
  EXPECT_FALSE(img.IsNeedAnimate());  // one frame only
}

TEST(QVImageFile, AnimatedGifFramesAndTiming) {
  App();
  std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  // GIF delays count hundredths of a second: 20 gives 200 ms, while 5 is held at 100 ms instead of
  // 50.
  struct { int delay; int interval; } cases[] = {{5, 100}, {20, 200}};
  for (auto& c : cases) {
    std::string gif = dir + "/qvanim_" + std::to_string(c.delay) + "_" + std::to_string(getpid()) + ".gif";
    std::string cmd = "convert -delay " + std::to_string(c.delay) +
                      " -size 8x8 xc:red xc:blue xc:lime " + gif + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    CQVImageFile img;
    std::u16string w = W(gif);
    ASSERT_TRUE(img.LoadFile(w.c_str()));
    std::remove(gif.c_str());
    EXPECT_EQ(img.GetNumFrames(), 3);
    EXPECT_TRUE(img.IsAnimateFile());
    img.EnableLoadingAnimate();
    // Uses up the eight loading steps, which leave the first frame current.
    for (int i = 0; i < 8; ++i) img.DrawAutoFit(nullptr, RECT{0, 0, 8, 8}, nullptr, true);
    // Adding the negated count brings the clock back to zero, so the interval is measured exactly.
    img.ElapseTime(-img.m_nElapsed);
    EXPECT_FALSE(img.ElapseTime(c.interval)) << c.delay;
    EXPECT_TRUE(img.ElapseTime(1)) << c.delay;
    // Each animated draw shows the next frame.
    QRgb expected[] = {qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 0, 0)};
    // The file holds red, blue, lime; the first draw moves on to blue and the third wraps round to
    // red.
    for (QRgb e : expected) {
      QImage canvas = Canvas(8, 8);
      QPainter p(&canvas);
      img.DrawAutoFit(&p, RECT{0, 0, 8, 8}, nullptr, true);
      p.end();
      EXPECT_EQ(canvas.pixel(4, 4), e);
    }
  }
}

TEST(QVImageFile, TransparencyFlagAndSharedReducedCopy) {
  App();
  CQVImageFile img;
  img.Create(64, 64, 32);
  EXPECT_TRUE(img.IsTransparent());
  img.m_bAllowTransparent = false;
  EXPECT_FALSE(img.IsTransparent());
  // One thread keeps rebuilding the reduced copy while another frees it.
  Bands(img, 800, 600);
  std::atomic<bool> stop{false};
  std::thread drawer([&] {
    // The width changes on each pass, from 100 to 106, so a reduced copy of the previous size
    // cannot be kept.
    for (int i = 0; i < 200 && !stop; ++i) img.DrawAutoFit(nullptr, RECT{0, 0, 100 + i % 7, 80});
  });
  for (int i = 0; i < 50; ++i) img.ClearSmallImage();
  stop = true;
  // The thread uses img and stop by reference, so it must finish before either goes away.
  drawer.join();
  // The drawer may have rebuilt the copy after the last clearing in the loop.
  img.ClearSmallImage();
  EXPECT_EQ(img.GetSmallImage(), nullptr);
}

}  // namespace
