// Distortions and artistic filters: known results on small fixtures.
#include <gtest/gtest.h>

#include <set>

#include "effects_support.h"

TEST(EffectDistort, MosaicCellsHoldTheirMean) {
  CKXImage img = kxe::GreyRamp(8, 4);  // levels 0, 36, 72, ... 255 by column
  ASSERT_TRUE(img.EffectMosaic(4));
  // Columns 0..3 average (0 + 36 + 72 + 109) / 4; the cells are uniform.
  const int left = (0 + 36 + 72 + 109 + 2) / 4;
  for (long y = 0; y < 4; ++y)
    for (long x = 0; x < 4; ++x) EXPECT_EQ(img.GetPixelColor(x, y).rgbGreen, left);
  EXPECT_EQ(img.GetPixelColor(4, 0).rgbGreen, img.GetPixelColor(7, 3).rgbGreen);
  EXPECT_FALSE(img.EffectMosaic(0));
}

TEST(EffectDistort, ShiftAndSplashOnlyMovePixels) {
  CKXImage img = kxt::Pattern(40, 30, 24);
  std::set<uint32_t> colours;
  for (long y = 0; y < 30; ++y)
    for (long x = 0; x < 40; ++x) {
      RGBQUAD c = img.GetPixelColor(x, y);
      colours.insert(uint32_t(c.rgbRed) << 16 | c.rgbGreen << 8 | c.rgbBlue);
    }
  for (int which = 0; which < 2; ++which) {
    CKXImage moved(img);
    ASSERT_TRUE(which ? moved.EffectSplash(4) : moved.EffectShift(6));
    EXPECT_GT(kxt::MaxDiff(moved, img), 0);
    for (long y = 0; y < 30; ++y)
      for (long x = 0; x < 40; ++x) {
        RGBQUAD c = moved.GetPixelColor(x, y);
        EXPECT_TRUE(colours.count(uint32_t(c.rgbRed) << 16 | c.rgbGreen << 8 | c.rgbBlue)) << x << "," << y;
      }
  }
}

TEST(EffectDistort, BulgeAndTwistKeepTheCentreAndTheFarCorners) {
  CKXImage img = kxt::Pattern(61, 61, 24);
  for (int which = 0; which < 2; ++which) {
    CKXImage out(img);
    ASSERT_TRUE(which ? out.EffectTwist(20, 50, 30, 30) : out.EffectBulge(80, 30, 30));
    EXPECT_EQ(out.GetPixelColor(30, 30).rgbRed, img.GetPixelColor(30, 30).rgbRed);
    EXPECT_EQ(out.GetPixelColor(0, 0).rgbRed, img.GetPixelColor(0, 0).rgbRed);
    EXPECT_GT(kxt::MaxDiff(out, img), 0);
  }
  EXPECT_FALSE(img.EffectBulge(300, 30, 30));
}

TEST(EffectDistort, RaisedFrameIsLitFromTheTopLeft) {
  CKXImage img = kxe::Flat(40, 30, RGBQUAD{128, 128, 128, 255});
  ASSERT_TRUE(img.EffectRaiseFrame(5));
  EXPECT_GT(img.GetPixelColor(1, 15).rgbRed, 128);   // left edge
  EXPECT_GT(img.GetPixelColor(20, 28).rgbRed, 128);  // top edge (rows from the bottom)
  EXPECT_LT(img.GetPixelColor(38, 15).rgbRed, 128);  // right edge
  EXPECT_LT(img.GetPixelColor(20, 1).rgbRed, 128);   // bottom edge
  EXPECT_EQ(img.GetPixelColor(20, 15).rgbRed, 128);
}

TEST(EffectDistort, PencilSketchOfAFlatPictureIsWhite) {
  CKXImage img = kxe::Flat(30, 20, RGBQUAD{90, 60, 30, 255});
  ASSERT_TRUE(img.EffectPencilSketch(3, 0));
  RGBQUAD c = img.GetPixelColor(15, 10);
  EXPECT_EQ(c.rgbRed, 255);
  EXPECT_EQ(c.rgbRed, c.rgbBlue);
}
