// Distortions and artistic filters: known results on small fixtures.
#include <gtest/gtest.h>

#include <set>

#include "effects_support.h"

// Size 4 splits the 8 x 4 ramp into exactly two cells. The left one is checked against a computed
// mean, (217 + 2) / 4 = 54, where the 2 rounds to nearest.
TEST(EffectDistort, MosaicCellsHoldTheirMean) {
  CKXImage img = kxe::GreyRamp(8, 4);  // levels 0, 36, 72, ... 255 by column
  ASSERT_TRUE(img.EffectMosaic(4));
  // Columns 0..3 average (0 + 36 + 72 + 109) / 4; the cells are uniform.
  const int left = (0 + 36 + 72 + 109 + 2) / 4;
  for (long y = 0; y < 4; ++y)
    for (long x = 0; x < 4; ++x) EXPECT_EQ(img.GetPixelColor(x, y).rgbGreen, left);
  // Opposite corners of the right cell, so it is uniform across both columns and rows.
  EXPECT_EQ(img.GetPixelColor(4, 0).rgbGreen, img.GetPixelColor(7, 3).rgbGreen);
  // Size 0 is refused, whereas size 1 is a valid call that changes nothing.
  EXPECT_FALSE(img.EffectMosaic(0));
}

// Every cell the rounded mean of the block's pixels in the picture, blended
// by a soft selection; the alpha byte of 32-bit pixels kept.
TEST(EffectDistort, MosaicGivesThePlainBlockMeans) {
  // The sizes mostly do not divide the picture: 97 x 61 at size 10 leaves a last column of cells 7
  // wide and a last row 1 high. Size 500 is larger than the whole picture.
  const struct {
    long w, h;
    WORD bpp;
    long size;
    bool select;
  } cases[] = {{97, 61, 24, 10, false}, {97, 61, 32, 7, false}, {97, 61, 24, 3, true}, {97, 61, 32, 10, true},
               {1, 9, 24, 2, false},    {9, 1, 32, 4, false},   {40, 30, 24, 500, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << " x " << k.h << " at " << k.bpp << ", size " << k.size);
    const CKXImage src = kxt::Pattern(k.w, k.h, k.bpp);
    CKXImage img(src);
    if (k.select) {
      // The two rectangles overlap and differ in strength. The expected values read the mask back
      // from the picture, so the test need not know how overlaps combine.
      ASSERT_TRUE(img.SelectionAddRect(RECT{10, 40, 50, 20}, 255));
      ASSERT_TRUE(img.SelectionAddRect(RECT{45, 30, 80, 5}, 100));
    }
    ASSERT_TRUE(img.EffectMosaic(k.size));
    const int c = k.bpp / 8;
    // Size 500 on 40 x 30 becomes 40, which still makes one cell of the whole picture.
    const long size = std::min(k.size, std::max(k.w, k.h));
    const BYTE* mask = img.GetSelectionMask();
    int worst = 0;
    for (long y = 0; y < k.h; ++y)
      for (long x = 0; x < k.w; ++x)
        for (int ch = 0; ch < c; ++ch) {
          // For x = 95 and size 10 the block starts at 90 and ends at the picture's edge, and n
          // counts only the pixels really there. Sums come from src, since img is already changed.
          const long x0 = x / size * size, y0 = y / size * size;
          long sum = 0, n = 0;
          for (long j = y0; j < std::min(k.h, y0 + size); ++j)
            for (long i = x0; i < std::min(k.w, x0 + size); ++i, ++n) sum += src.GetBits(j)[i * c + ch];
          const int mean = int((sum + n / 2) / n), d = src.GetBits(y)[x * c + ch];
          const int m = mask ? mask[y * k.w + x] : 255;
          // Partial selection blends in integers, truncating towards zero: d = 200, mean = 100, m
          // = 100 gives 200 - 10000 / 255 = 161.
          const int want = ch == 3 || !m ? d : m == 255 ? mean : d + ((mean - d) * m) / 255;
          worst = std::max(worst, std::abs(want - img.GetBits(y)[x * c + ch]));
        }
    EXPECT_EQ(worst, 0);
  }
}

// Collects the source colours as packed 24-bit keys and requires each result pixel to be one of
// them, so an effect that blends neighbours would fail. Where a pixel lands is not checked.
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

// With 61 x 61 pixels, (30, 30) is the exact middle, so the centre falls on a pixel.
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

// Mid-grey leaves room to go lighter and darker. The probes sit one pixel in from the middle of
// each side, away from the corners where two sides meet.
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
  // The source has unequal red and blue, 90 and 30, so equality shows that the colour is gone.
  EXPECT_EQ(c.rgbRed, c.rgbBlue);
}

TEST(EffectDistort, InvertedImageAddsAFadingReflection) {
  CKXImage img = kxe::GreyRamp(20, 10);
  img.SetRectColor(0, 9, 20, 10, RGBQUAD{0, 0, 255, 255});  // top row red
  // Selected beforehand so that the check below can show the selection is dropped when the picture
  // grows.
  ASSERT_TRUE(img.SelectionAddRect(RECT{0, 5, 5, 0}, 255));
  // Half of 10 rows adds 5. The reflection takes rows 0 to 4 and the picture moves up to rows 5 to
  // 14, so the red row 9 is found at 14.
  ASSERT_TRUE(img.EffectInvertedImage(0.5f, 0.8f, 0.0f));
  ASSERT_EQ(img.GetHeight(), 15u);
  EXPECT_TRUE(img.IsValid32bits());
  EXPECT_FALSE(img.SelectionIsValid());
  EXPECT_EQ(img.GetPixelColor(3, 14).rgbRed, 255);  // the picture on top, unchanged
  EXPECT_EQ(img.AlphaGet(3, 14), 255);
  // Right under the picture its bottom row mirrors at 80 % alpha, fading out.
  EXPECT_EQ(img.GetPixelColor(7, 4).rgbGreen, img.GetPixelColor(7, 5).rgbGreen);
  // 0.8 * 255 = 204.
  EXPECT_NEAR(img.AlphaGet(7, 4), 204, 1);
  EXPECT_LT(img.AlphaGet(7, 0), 60);
  CKXImage same = kxe::GreyRamp(20, 10);
  // A share of 0 succeeds and adds no rows, whatever the two alpha arguments are here.
  ASSERT_TRUE(same.EffectInvertedImage(0.0f, 1.0f, 1.0f));
  EXPECT_EQ(same.GetHeight(), 10u);
}
