// Denoising, in-painting, marks and the hinted cut-out.
#include <gtest/gtest.h>

#include "effects_support.h"

namespace {
const RGBQUAD kSkyBlue{200, 150, 90, 255};

// A 32-bit hint picture of w x h, clear, with filled boxes of colour.
CKXImage Hints(long w, long h) {
  CKXImage m;
  m.Create(w, h, 32);
  m.SetRectColor(0, 0, w, h, RGBQUAD{0, 0, 0, 0}, true);
  return m;
}
}  // namespace

TEST(EffectPhoto, DenoisingBringsANoisyFlatPictureBack) {
  CKXImage flat = kxe::Flat(80, 60, kSkyBlue), noisy(flat);
  noisy.EffectNoisify(20, false);
  const double before = kxt::MeanDiff(noisy, flat);
  ASSERT_TRUE(noisy.NlMeansDenoising(20.0f));
  EXPECT_LT(kxt::MeanDiff(noisy, flat), before / 3);
  EXPECT_FALSE(noisy.NlMeansDenoising(0.0f));
}

TEST(EffectPhoto, InPaintFillsTheMarkedPixels) {
  CKXImage img = kxe::Flat(60, 40, kSkyBlue);
  CKXImage mask = kxe::Flat(60, 40, RGBQUAD{0, 0, 0, 255});
  for (long x = 10; x < 50; ++x) {
    img.SetPixelColor(x, 20, RGBQUAD{255, 255, 255, 255});
    mask.SetPixelColor(x, 20, RGBQUAD{255, 255, 255, 255});
  }
  ASSERT_TRUE(img.InPaint(&mask, 3.0, 1));
  EXPECT_LE(kxt::MaxDiff(img, kxe::Flat(60, 40, kSkyBlue)), 3);
  // An empty mask changes nothing; a mask of another size is refused.
  CKXImage clean = kxe::Flat(60, 40, kSkyBlue), empty = kxe::Flat(60, 40, RGBQUAD{0, 0, 0, 255});
  EXPECT_TRUE(clean.InPaint(&empty, 3.0, 1));
  CKXImage small = kxe::Flat(10, 10, RGBQUAD{255, 255, 255, 255});
  EXPECT_FALSE(clean.InPaint(&small, 3.0, 1));
  EXPECT_FALSE(clean.InPaint(nullptr, 3.0, 1));
}

TEST(EffectPhoto, ImageMaskIsTheSelectionOrTheOverlays) {
  CKXImage img = kxe::Flat(80, 60, kSkyBlue);
  for (long x = 20; x < 60; ++x) img.SetPixelColor(x, 30, RGBQUAD{255, 255, 255, 255});
  CxImage mask;
  ASSERT_TRUE(img.GetImageMask(&mask));
  EXPECT_EQ(mask.GetBpp(), 8);
  EXPECT_GT(mask.GetPixelColor(40, 30).rgbRed, 0);
  EXPECT_EQ(mask.GetPixelColor(5, 5).rgbRed, 0);
  // The selection wins when there is one.
  img.SelectionAddRect(RECT{0, 10, 10, 0}, 255);
  ASSERT_TRUE(img.GetImageMask(&mask));
  EXPECT_GT(mask.GetPixelColor(5, 5).rgbRed, 0);
  EXPECT_EQ(mask.GetPixelColor(40, 30).rgbRed, 0);
  EXPECT_FALSE(img.GetImageMask(nullptr));
}

TEST(EffectPhoto, CutoutKeepsTheHintedForeground) {
  // An orange disc on a grey, slightly textured background.
  CKXImage img = kxe::Flat(120, 90, RGBQUAD{120, 120, 120, 255});
  img.EffectNoisify(10, true);
  for (long y = 0; y < 90; ++y)
    for (long x = 0; x < 120; ++x)
      if ((x - 60) * (x - 60) + (y - 45) * (y - 45) < 25 * 25) img.SetPixelColor(x, y, RGBQUAD{20, 140, 250, 255});
  CKXImage mask = Hints(120, 90);
  mask.SetRectColor(0, 0, 12, 90, RGBQUAD{0, 0, 255, 255}, true);     // red: background
  mask.SetRectColor(108, 0, 120, 90, RGBQUAD{0, 0, 255, 255}, true);
  mask.SetRectColor(55, 40, 65, 50, RGBQUAD{0, 255, 0, 255}, true);   // green: keep
  CKXImage cut(img);
  ASSERT_TRUE(cut.Cutout(&mask, 500, 500));
  ASSERT_TRUE(cut.IsValid32bits());
  EXPECT_GT(cut.AlphaGet(60, 45), 0);
  EXPECT_GT(cut.AlphaGet(40, 45), 0);   // inside the disc, unmarked
  EXPECT_EQ(cut.AlphaGet(5, 5), 0);
  EXPECT_EQ(cut.AlphaGet(25, 80), 0);   // background, unmarked
  // Without anything marked to keep nothing happens.
  CKXImage none(img);
  EXPECT_FALSE(none.Cutout(&mask, 0, 0));
  CKXImage blank = Hints(120, 90);
  EXPECT_FALSE(none.Cutout(&blank, 500, 500));
  EXPECT_EQ(kxt::MaxDiff(none, img), 0);
  // Everything marked to keep leaves OpenCV no background: a failure result,
  // never an exception out of the library.
  CKXImage all = Hints(120, 90);
  all.SetRectColor(0, 0, 120, 90, RGBQUAD{0, 255, 0, 255}, true);
  CKXImage kept(img);
  bool ok = true;
  EXPECT_NO_THROW(ok = kept.Cutout(&all, 500, 500));
  if (!ok) {
    EXPECT_EQ(kxt::MaxDiff(kept, img), 0);
  }
}

TEST(EffectPhoto, ResynthesizerFillsTheRedArea) {
  CKXImage img = kxe::Flat(80, 60, kSkyBlue);
  img.SetRectColor(30, 20, 50, 40, RGBQUAD{0, 0, 0, 255});
  CKXImage mask = Hints(80, 60);
  mask.SetRectColor(28, 18, 52, 42, RGBQUAD{0, 0, 255, 160}, true);
  ASSERT_TRUE(img.Resynthesizer(&mask));
  RGBQUAD c = img.GetPixelColor(40, 30);
  EXPECT_NEAR(c.rgbBlue, kSkyBlue.rgbBlue, 12);
  EXPECT_NEAR(c.rgbRed, kSkyBlue.rgbRed, 12);
  EXPECT_EQ(img.GetPixelColor(5, 5).rgbBlue, kSkyBlue.rgbBlue);
}

TEST(EffectPhoto, ResynthesizerCarriesASmoothGradientAcrossAWideHole) {
  // Light from left to right and from top to bottom; a hole of 200 × 160 in it.
  const long w = 400, h = 300;
  CKXImage img;
  ASSERT_TRUE(img.Create(w, h, 24));
  auto value = [](long x, long y) { return BYTE(30 + x * 150 / 400 + y * 60 / 300); };
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) img.SetPixelColor(x, y, RGBQUAD{value(x, y), value(x, y), value(x, y), 0});
  const CKXImage before(img);
  img.SetRectColor(100, 70, 300, 230, RGBQUAD{0, 0, 255, 255});
  CKXImage mask = Hints(w, h);
  mask.SetRectColor(100, 70, 300, 230, RGBQUAD{0, 0, 255, 160}, true);
  ASSERT_TRUE(img.Resynthesizer(&mask));
  int worst = 0;
  for (long y = 70; y < 230; ++y)
    for (long x = 100; x < 300; ++x)
      worst = std::max(worst, std::abs(int(img.GetPixelColor(x, y).rgbGreen) - int(before.GetPixelColor(x, y).rgbGreen)));
  EXPECT_LE(worst, 4);
}
