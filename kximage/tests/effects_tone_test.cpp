// Tone and colour operations: known results on small fixtures and the
// same operations of ImageMagick.
#include <gtest/gtest.h>

#include "effects_support.h"

namespace {
BYTE Level(const CxImage& img, long x, long y = 0) { return img.GetPixelColor(x, y).rgbGreen; }
}  // namespace

TEST(EffectTone, InvertTwiceIsTheIdentity) {
  CKXImage img = kxt::Pattern(33, 17, 24);
  const CKXImage before(img);
  ASSERT_TRUE(img.EffectInvert());
  EXPECT_EQ(img.GetPixelColor(3, 4).rgbRed, 255 - before.GetPixelColor(3, 4).rgbRed);
  ASSERT_TRUE(img.EffectInvert());
  EXPECT_EQ(kxt::MaxDiff(img, before), 0);
}

TEST(EffectTone, KnownTables) {
  CKXImage ramp = kxe::GreyRamp(256, 1);
  struct Case {
    const char* name;
    std::function<bool(CKXImage&)> run;
    std::vector<std::pair<int, int>> expect;  // input level, output level
  } cases[] = {
      {"Threshold 128", [](CKXImage& i) { return i.EffectThreshold(128); }, {{0, 0}, {127, 0}, {128, 255}, {255, 255}}},
      {"Posterize 2", [](CKXImage& i) { return i.EffectPosterize(2); }, {{0, 0}, {127, 0}, {128, 255}, {255, 255}}},
      {"Posterize 3", [](CKXImage& i) { return i.EffectPosterize(3); }, {{0, 0}, {63, 0}, {64, 128}, {191, 128}, {192, 255}}},
      {"Gamma 200", [](CKXImage& i) { return i.EffectGamma(200); }, {{0, 0}, {64, 128}, {255, 255}}},
      {"Gamma 50", [](CKXImage& i) { return i.EffectGamma(50); }, {{128, 64}, {255, 255}}},
      {"Solarize 128", [](CKXImage& i) { return i.EffectSolarize(128); }, {{100, 100}, {128, 128}, {129, 126}, {255, 0}}},
      {"Levels", [](CKXImage& i) { return i.EffectColorLevel(50, 1.0f, 150, 0, 255, 7); },
       {{0, 0}, {50, 0}, {100, 128}, {150, 255}, {200, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKXImage img(ramp);
    ASSERT_TRUE(c.run(img));
    for (auto [in, out] : c.expect) EXPECT_EQ(Level(img, in), out) << "level " << in;
  }
}

TEST(EffectTone, CurveTableOnTheChosenChannelsOnly) {
  CKXImage img = kxt::Pattern(40, 20, 24);
  const CKXImage before(img);
  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = BYTE(i / 2);
  ASSERT_TRUE(img.EffectCurve(table, 2));  // green
  for (long y = 0; y < 20; y += 7)
    for (long x = 0; x < 40; x += 9) {
      RGBQUAD a = img.GetPixelColor(x, y), b = before.GetPixelColor(x, y);
      EXPECT_EQ(a.rgbGreen, b.rgbGreen / 2);
      EXPECT_EQ(a.rgbRed, b.rgbRed);
      EXPECT_EQ(a.rgbBlue, b.rgbBlue);
    }
  EXPECT_FALSE(img.EffectCurve(nullptr, 7));
}

TEST(EffectTone, AutoLevelStretchesANarrowHistogram) {
  CKXImage img;
  img.Create(100, 10, 24);
  for (long x = 0; x < 100; ++x) img.SetRectColor(x, 0, x + 1, 10, RGBQUAD{BYTE(100 + x / 2), BYTE(80 + x / 4), BYTE(120 + x / 3), 0});
  ASSERT_TRUE(img.AutoLevel());
  for (int k = 0; k < 3; ++k) {
    int lo, hi;
    kxe::Range(img, k, lo, hi);
    EXPECT_EQ(lo, 0) << k;
    EXPECT_EQ(hi, 255) << k;
  }
  CKXImage grey = kxe::GreyRamp(64, 4);
  for (long x = 0; x < 64; ++x) grey.SetRectColor(x, 0, x + 1, 4, RGBQUAD{BYTE(90 + x), BYTE(90 + x), BYTE(90 + x), 0});
  ASSERT_TRUE(grey.AutoControst());
  int lo, hi;
  kxe::Range(grey, 1, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
}

TEST(EffectTone, ThresholdTwoKeepsColoursBelowTheLevel) {
  CKXImage img = kxe::Flat(4, 1, RGBQUAD{10, 20, 30, 255}, 32);
  img.SetPixelColor(3, 0, RGBQUAD{200, 200, 200, 90}, true);
  ASSERT_TRUE(img.EffectThreshold2(128, true, RGBQUAD{255, 255, 255, 255}, true));
  EXPECT_EQ(img.GetPixelColor(0, 0).rgbRed, 30);
  RGBQUAD c = img.GetPixelColor(3, 0, true);
  EXPECT_EQ(c.rgbRed, 255);
  EXPECT_EQ(c.rgbReserved, 255);
}

TEST(EffectTone, TransparentColourWithinTolerance) {
  CKXImage img = kxe::Flat(6, 2, RGBQUAD{200, 100, 50, 255}, 24);
  img.SetPixelColor(5, 1, RGBQUAD{10, 10, 10, 255});
  ASSERT_TRUE(img.SetTransparentColor(RGBQUAD{205, 100, 50, 255}, 5, 0));
  EXPECT_TRUE(img.IsValid32bits());
  EXPECT_EQ(img.AlphaGet(0, 0), 0);
  EXPECT_EQ(img.AlphaGet(5, 1), 255);
}

TEST(EffectTone, FillGradientRunsFromTheFirstColourOnTheBottomRow) {
  CKXImage img = kxe::Flat(3, 11, RGBQUAD{0, 0, 0, 255}, 32);
  ASSERT_TRUE(img.FillGradient(RGBQUAD{0, 0, 200, 255}, RGBQUAD{200, 0, 0, 255}, 1));
  EXPECT_EQ(img.GetPixelColor(1, 0).rgbRed, 200);
  EXPECT_EQ(img.GetPixelColor(1, 10).rgbBlue, 200);
  EXPECT_EQ(img.GetPixelColor(1, 5).rgbRed, 100);
}

TEST(EffectTone, MatchesImageMagick) {
  if (!kxt::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  CKXImage ramp = kxe::GreyRamp(256, 4);
  struct Case {
    const char* name;
    std::function<bool(CKXImage&)> run;
    std::vector<std::string> args;
    int tolerance;
  } cases[] = {
      {"posterize", [](CKXImage& i) { return i.EffectPosterize(4); }, {"+dither", "-posterize", "4"}, 1},
      {"gamma", [](CKXImage& i) { return i.EffectGamma(220); }, {"-gamma", "2.2"}, 1},
      {"solarize", [](CKXImage& i) { return i.EffectSolarize(127); }, {"-solarize", "49.9%"}, 0},
      {"threshold", [](CKXImage& i) { return i.EffectThreshold(128); }, {"-threshold", "49.9%"}, 0},
      {"negate", [](CKXImage& i) { return i.Negative(); }, {"-negate"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKXImage ours(ramp), theirs;
    ASSERT_TRUE(c.run(ours));
    ASSERT_TRUE(kxe::Magick(ramp, c.args, theirs));
    EXPECT_LE(kxt::MaxDiff(ours, theirs), c.tolerance);
  }
}

TEST(EffectTone, HueTurnsAndSaturationDrains) {
  CKXImage red = kxe::Flat(2, 2, RGBQUAD{0, 0, 255, 255});
  ASSERT_TRUE(red.EffectHueSaturation(67, 0));  // about 120 degrees: green
  RGBQUAD c = red.GetPixelColor(0, 0);
  EXPECT_GT(c.rgbGreen, 200);
  EXPECT_LT(c.rgbRed, 60);
  CKXImage grey = kxe::Flat(2, 2, RGBQUAD{40, 90, 200, 255});
  ASSERT_TRUE(grey.EffectHueSaturation(0, -100));
  c = grey.GetPixelColor(0, 0);
  EXPECT_EQ(c.rgbRed, c.rgbGreen);
  EXPECT_EQ(c.rgbGreen, c.rgbBlue);
}
