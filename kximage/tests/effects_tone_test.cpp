// Tone and colour operations: known results on small fixtures and the
// same operations of ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "effects_support.h"

namespace {
// Compares tone and colour effects with hand-worked values, with ImageMagick and, for hue and
// saturation, with a plain one-pixel calculation. The table tests use a grey ramp 256 wide, where
// column n holds level n, so reading column n after an effect gives the output for input n; green
// stands for all three channels there. For hue and saturation, ExpectPlainHueSaturation runs the
// effect on a copy and recomputes each pixel with PlainHueSaturation, while two tests feed it
// every 24-bit colour and a set of awkward shapes.
BYTE Level(const CxImage& img, long x, long y = 0) { return img.GetPixelColor(x, y).rgbGreen; }
}  // namespace

TEST(EffectTone, InvertTwiceIsTheIdentity) {
  CKXImage img = kxt::Pattern(33, 17, 24);
  const CKXImage before(img);
  ASSERT_TRUE(img.EffectInvert());
  // An effect that did nothing would also pass the identity check below, so one pixel is checked
  // after a single inversion.
  EXPECT_EQ(img.GetPixelColor(3, 4).rgbRed, 255 - before.GetPixelColor(3, 4).rgbRed);
  ASSERT_TRUE(img.EffectInvert());
  EXPECT_EQ(kxt::MaxDiff(img, before), 0);
}

TEST(EffectTone, KnownTables) {
  CKXImage ramp = kxe::GreyRamp(256, 1);
  // The expected levels follow from short sums. Gamma 200 takes 64 to 255 * (64 / 255)^(1 / 2) =
  // 127.7, rounded to 128, and gamma 50 squares instead, taking 128 to 64. Solarize leaves 128
  // alone and turns 129 into 255 - 129 = 126. Levels maps 50..150 onto 0..255, so 100 becomes
  // 127.5, rounded to 128.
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
  // The 2 selects green alone; red and blue must come through untouched.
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
  // Blue spans 100..149, green 80..104 and red 120..153, three different narrow ranges.
  for (long x = 0; x < 100; ++x) img.SetRectColor(x, 0, x + 1, 10, RGBQUAD{BYTE(100 + x / 2), BYTE(80 + x / 4), BYTE(120 + x / 3), 0});
  ASSERT_TRUE(img.AutoLevel());
  // Each channel has to be stretched on its own. One common stretch of 80..153 would leave blue's
  // lowest level near 70 instead of 0.
  for (int k = 0; k < 3; ++k) {
    int lo, hi;
    kxe::Range(img, k, lo, hi);
    EXPECT_EQ(lo, 0) << k;
    EXPECT_EQ(hi, 255) << k;
  }
  CKXImage grey = kxe::GreyRamp(64, 4);
  // The ramp already spans 0..255 and would prove nothing, so its columns are overwritten with
  // levels 90..153.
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
  // The replaced pixel had alpha 90, so 255 shows that the alpha is replaced along with the
  // colour.
  EXPECT_EQ(c.rgbReserved, 255);
}

TEST(EffectTone, TransparentColourWithinTolerance) {
  CKXImage img = kxe::Flat(6, 2, RGBQUAD{200, 100, 50, 255}, 24);
  img.SetPixelColor(5, 1, RGBQUAD{10, 10, 10, 255});
  // Blue differs by 205 - 200 = 5, exactly the tolerance, so the limit itself counts as a match.
  // The 24-bit picture has to become 32-bit to hold the resulting alpha.
  ASSERT_TRUE(img.SetTransparentColor(RGBQUAD{205, 100, 50, 255}, 5, 0));
  EXPECT_TRUE(img.IsValid32bits());
  EXPECT_EQ(img.AlphaGet(0, 0), 0);
  EXPECT_EQ(img.AlphaGet(5, 1), 255);
}

TEST(EffectTone, FillGradientRunsFromTheFirstColourOnTheBottomRow) {
  // Eleven rows make ten steps, so row 5 is the exact middle and red there is 200 * 5 / 10 = 100.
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
    // 49.9% of 255 is about 127.2, between two levels, so both programs split between 127 and 128
    // however they treat equality. +dither turns off dithering, which would scatter the posterized
    // levels.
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
  // 67 * 1.8 = 120.6 degrees, slightly past pure green, hence bounds rather than exact values.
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

namespace {

// The hue/saturation turn one pixel at a time, in plain floats: the form the
// effect's many-pixel kernel must give byte for byte.
void PlainHueSaturation(BYTE& b, BYTE& g, BYTE& r, long hue, long saturation) {
  // 100 stands for 180 degrees, and hue is counted in sixths of the circle, so dh lies in -3..3.
  // Regrouping the float expressions in this function can change a rounded byte and break the
  // exact comparison.
  const float dh = std::min(100L, std::max(-100L, hue)) * 1.8f / 60.0f;
  const float ds = std::min(100L, std::max(-100L, saturation)) / 100.0f;
  const float rf = r / 255.0f, gf = g / 255.0f, bf = b / 255.0f;
  const float mx = std::max(rf, std::max(gf, bf)), mn = std::min(rf, std::min(gf, bf));
  const float l = (mx + mn) / 2, d = mx - mn;
  float h = 0, s = 0;
  // A grey pixel has d = 0; skipping it avoids dividing by zero and leaves its saturation at 0.
  if (d > 0.0f) {
    s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == rf) h = (gf - bf) / d + (gf < bf ? 6 : 0);
    else if (mx == gf) h = (bf - rf) / d + 2;
    else h = (rf - gf) / d + 4;
  }
  h += dh;
  // h starts within 0..6 and moves by at most 3, so a single wrap either way is enough.
  if (h < 0) h += 6;
  if (h >= 6) h -= 6;
  // The gain is scaled by s itself, so greys stay grey: s = 0.5 with ds = 0.4 gives 0.5 + 0.5 *
  // 0.4 * 0.5 = 0.6. A negative ds scales s down, reaching 0 at -1.
  s = ds >= 0 ? s + (1 - s) * ds * s : s * (1 + ds);
  s = std::min(1.0f, std::max(0.0f, s));
  if (s <= 0.0f) {
    r = g = b = BYTE(int(l * 255 + 0.5f));
    return;
  }
  const float q = l < 0.5f ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
  // Over the six sectors a channel climbs from p to q, holds q for two, falls back, then holds p
  // for two. Red and blue read the same curve two sectors either side of green.
  auto channel = [&](float t) {
    if (t < 0) t += 6;
    if (t >= 6) t -= 6;
    const float v = t < 1 ? p + (q - p) * t : t < 3 ? q : t < 4 ? p + (q - p) * (4 - t) : p;
    return BYTE(std::min(255, std::max(0, int(v * 255 + 0.5f))));
  };
  r = channel(h + 2);
  g = channel(h);
  b = channel(h - 2);
}

// Runs the effect on img and checks every pixel against the plain form,
// blended by the selection where there is one; alpha is kept.
void ExpectPlainHueSaturation(const CKXImage& before, long hue, long saturation, const char* what) {
  CKXImage img = before;
  ASSERT_TRUE(img.EffectHueSaturation(hue, saturation)) << what;
  // Mismatches are all counted but only the first three printed, since a broken kernel could
  // otherwise report millions.
  long wrong = 0;
  for (long y = 0; y < long(before.GetHeight()); ++y)
    for (long x = 0; x < long(before.GetWidth()); ++x) {
      const RGBQUAD o = before.GetPixelColor(x, y, true);
      BYTE b = o.rgbBlue, g = o.rgbGreen, r = o.rgbRed;
      PlainHueSaturation(b, g, r, hue, saturation);
      const int s = before.SelectionIsValid() ? before.SelectionGet(x, y) : 255;
      // Integer division truncates toward zero, so going from 200 to 100 at selection 90 gives
      // -9000 / 255 = -35 and a result of 165.
      auto mix = [s](BYTE from, BYTE to) { return BYTE(from + ((int(to) - from) * s) / 255); };
      const RGBQUAD want{mix(o.rgbBlue, b), mix(o.rgbGreen, g), mix(o.rgbRed, r), o.rgbReserved};
      const RGBQUAD got = img.GetPixelColor(x, y, true);
      if (std::memcmp(&want, &got, sizeof want) != 0 && ++wrong <= 3)
        ADD_FAILURE() << what << " (" << hue << ", " << saturation << ") at " << x << "," << y << ": rgb "
                      << int(o.rgbRed) << " " << int(o.rgbGreen) << " " << int(o.rgbBlue) << " gave "
                      << int(got.rgbRed) << " " << int(got.rgbGreen) << " " << int(got.rgbBlue) << ", not "
                      << int(want.rgbRed) << " " << int(want.rgbGreen) << " " << int(want.rgbBlue);
    }
  EXPECT_EQ(wrong, 0) << what;
}

}  // namespace

TEST(EffectTone, HueSaturationGivesThePlainFormsBytesForEveryColour) {
  CKXImage all;
  // 4096 x 4096 is 2^24 pixels, one for each 24-bit colour.
  ASSERT_TRUE(all.Create(4096, 4096, 24));
  for (long y = 0; y < 4096; ++y) {
    BYTE* row = all.GetBits(y);
    for (long x = 0; x < 4096; ++x) {
      const long i = y * 4096 + x;
      // The bytes of the pixel's index become blue, green and red, so no colour repeats: x = 5, y
      // = 1 gives i = 4101, hence blue 5, green 16, red 0.
      row[3 * x] = BYTE(i), row[3 * x + 1] = BYTE(i >> 8), row[3 * x + 2] = BYTE(i >> 16);
    }
  }
  for (auto hs : {std::pair<long, long>{30, 40}, {-100, 100}, {67, -60}, {100, -100}, {-7, 0}})
    ExpectPlainHueSaturation(all, hs.first, hs.second, "every colour");
}

TEST(EffectTone, HueSaturationGivesThePlainFormsBytesOnEveryShape) {
  // The odd widths are no multiple of a power of two above 1, so a kernel working on such groups
  // has pixels left over at the row's end.
  struct Case {
    const char* what;
    long w, h;
    WORD bpp;
    bool selection;
  } cases[] = {
      {"one row", 37, 1, 24, false},  {"one column", 1, 29, 24, false},     {"32 bit", 23, 19, 32, false},
      {"selection", 41, 23, 24, true}, {"32 bit, selection", 9, 31, 32, true}, {"one pixel", 1, 1, 24, false},
  };
  for (const Case& c : cases) {
    CKXImage img = kxt::Pattern(c.w, c.h, c.bpp);
    if (c.bpp == 32)  // alpha that differs from pixel to pixel, which the effect keeps
      for (long y = 0; y < c.h; ++y)
        for (long x = 0; x < c.w; ++x) img.AlphaSet(x, y, BYTE(x * 37 + y * 11));
    if (c.selection) {
      // levels 0, partial and full, in runs shorter and longer than the kernel's width
      ASSERT_TRUE(img.SelectionClear(90));
      // The zero test comes first and cuts the longer runs: row 0 starts 0, then four pixels at
      // 255, 0, four at 90, 0.
      for (long y = 0; y < c.h; ++y)
        for (long x = 0; x < c.w; ++x)
          if ((x + y) % 5 == 0) img.SelectionAddPixel(x, y, 0);
          else if (x % 11 < 6) img.SelectionAddPixel(x, y, 255);
    }
    for (auto hs : {std::pair<long, long>{45, 60}, {-80, -30}})
      ExpectPlainHueSaturation(img, hs.first, hs.second, c.what);
  }
}
