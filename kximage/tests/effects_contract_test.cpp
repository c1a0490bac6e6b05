// What every effect owes its callers: the selection is respected, the alpha
// kept, the escape flag honoured, progress reported, and zero strength is
// no change at all.
#include <gtest/gtest.h>

#include <functional>

#include "effects_support.h"
#include "kximage/effect_descriptions.h"

namespace {

// Pairs a label with one effect call at fixed arguments. The tests pass the label to SCOPED_TRACE,
// so a failed check names the effect, and they read the returned bool as done (true) or refused
// and stopped (false).
struct Op {
  const char* name;
  std::function<bool(CKXImage&)> run;
};

// R16(b) expands to sixteen consecutive values, and its sixteen uses start at 0, 16, ... 240, so
// entry i holds i. R16(32), for example, fills entries 32 to 47 with 32 to 47. As a curve it maps
// each level to itself, which is what the zero-strength run of EffectCurve needs.
const BYTE kIdentity[256] = {
#define R16(b) b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9, b + 10, b + 11, b + 12, b + 13, b + 14, b + 15
    R16(0), R16(16), R16(32), R16(48), R16(64), R16(80), R16(96), R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240)
#undef R16
};

// Effects at ordinary strengths (each changes the pattern somewhere).
std::vector<Op> Effects() {
  // The kernels and the curve are static because the lambdas below run after this function has
  // returned. Statics also need no capture. The soften weights add up to 16 (eight ones and an 8),
  // the same number as the 16 passed to Filter with them.
  static const long soften[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
  static const long emboss[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0};
  static BYTE curve[256];
  // An inverting curve, level 100 becoming 155. It is refilled with the same values on each call,
  // so calling Effects() again does no harm.
  for (int i = 0; i < 256; ++i) curve[i] = BYTE(255 - i);
  // A new entry must return true on a 64 x 48 picture, change at least one selected pixel, keep
  // the alpha and leave the picture's size alone, since the tests compare the result with a copy
  // taken before. Where an effect takes a position, choose one inside the box that the selection
  // test uses, as (20, 20) and (30, 30) are.
  return {
      {"Filter", [](CKXImage& i) { return i.Filter(emboss, 3, -1, 127); }},
      {"FilterSoften", [](CKXImage& i) { return i.Filter(soften, 3, 16, 0); }},
      {"Edge", [](CKXImage& i) { return i.Edge(2); }},
      {"Negative", [](CKXImage& i) { return i.Negative(); }},
      {"Noise", [](CKXImage& i) { return i.Noise(40); }},
      {"GaussianBlur", [](CKXImage& i) { return i.GaussianBlur(2.0f); }},
      {"GaussianBlurLarge", [](CKXImage& i) { return i.GaussianBlur(6.0f); }},
      {"ShiftRGB", [](CKXImage& i) { return i.ShiftRGB(20, -10, 5); }},
      {"GrayScale", [](CKXImage& i) { return i.EffectGrayScale(); }},
      {"Threshold", [](CKXImage& i) { return i.EffectThreshold(128); }},
      {"Threshold2", [](CKXImage& i) { return i.EffectThreshold2(128, true, RGBQUAD{255, 255, 255, 255}, false); }},
      {"Posterize", [](CKXImage& i) { return i.EffectPosterize(3); }},
      {"Solarize", [](CKXImage& i) { return i.EffectSolarize(128); }},
      {"HalftoneM3", [](CKXImage& i) { return i.EffectHalftoneM3(); }},
      {"Gamma", [](CKXImage& i) { return i.EffectGamma(180); }},
      {"ColorTone", [](CKXImage& i) { return i.EffectColorTone(RGBQUAD{0, 255, 0, 0}, 200); }},
      {"BrightnessContrast", [](CKXImage& i) { return i.EffectBrightnessContrast(20, 30); }},
      {"HueSaturation", [](CKXImage& i) { return i.EffectHueSaturation(30, 40); }},
      {"AdjustRGB", [](CKXImage& i) { return i.EffectAdjustRGB(30, 0, -30); }},
      {"ColorBalance", [](CKXImage& i) { return i.EffectColorBalance(false, 1, 50, 0, -50); }},
      {"ColorLevel", [](CKXImage& i) { return i.EffectColorLevel(30, 1.4f, 220, 10, 240, 7); }},
      {"Curve", [](CKXImage& i) { return i.EffectCurve(curve, 7); }},
      {"AutoLevel", [](CKXImage& i) { return i.AutoLevel(); }},
      {"AutoControst", [](CKXImage& i) { return i.AutoControst(); }},
      {"FillGradient", [](CKXImage& i) { return i.FillGradient(RGBQUAD{0, 0, 255, 255}, RGBQUAD{255, 0, 0, 255}, 1); }},
      {"Blinds", [](CKXImage& i) { return i.EffectBlinds(0, 8, 100, RGBQUAD{255, 255, 255, 255}); }},
      {"Supernova", [](CKXImage& i) { return i.EffectSupernova(POINT{20, 20}, RGBQUAD{255, 255, 60, 255}, 5, 100); }},
      {"LensFlare", [](CKXImage& i) { return i.EffectLensFlare(POINT{30, 30}); }},
      {"BlurRadial", [](CKXImage& i) { return i.EffectBlurRadial(10); }},
      {"BlurZoom", [](CKXImage& i) { return i.EffectBlurZoom(30); }},
      {"BlurMotion", [](CKXImage& i) { return i.EffectBlurMotion(20, 30); }},
      {"Bulge", [](CKXImage& i) { return i.EffectBulge(100, 32, 24); }},
      {"Twist", [](CKXImage& i) { return i.EffectTwist(20, 200); }},
      {"Wave", [](CKXImage& i) { return i.EffectWave(6, 6); }},
      {"Ripple", [](CKXImage& i) { return i.EffectRipple(8, 15, true); }},
      {"Ribbon", [](CKXImage& i) { return i.EffectRibbon(30, 30); }},
      {"Shift", [](CKXImage& i) { return i.EffectShift(10); }},
      {"Illusion", [](CKXImage& i) { return i.EffectIllusion(3); }},
      {"Mosaic", [](CKXImage& i) { return i.EffectMosaic(10); }},
      {"Splash", [](CKXImage& i) { return i.EffectSplash(3); }},
      {"TileReflection", [](CKXImage& i) { return i.EffectTileReflection(16, 20, 45); }},
      {"RaiseFrame", [](CKXImage& i) { return i.EffectRaiseFrame(8); }},
      {"3DGrid", [](CKXImage& i) { return i.Effect3DGrid(10, 128); }},
      {"Noisify", [](CKXImage& i) { return i.EffectNoisify(50, false); }},
      {"OilPaint", [](CKXImage& i) { return i.EffectOilPaint(4, 20.0f); }},
      {"PencilSketch", [](CKXImage& i) { return i.EffectPencilSketch(5, 3); }},
      {"NlMeansDenoising", [](CKXImage& i) { return i.NlMeansDenoising(10.0f); }},
      {"DetailEnhance", [](CKXImage& i) { return i.DetailEnhance(10.0f, 0.15f); }},
      {"Transition", [](CKXImage& i) { return i.AnimationScreen(1, 3, RGBQUAD{0, 0, 255, 255}, true, 5); }},
      {"Gradient", [](CKXImage& i) { return i.AnimationGradient(RGBQUAD{0, 0, 255, 255}, 3, 5); }},
      {"WarperGrow", [](CKXImage& i) { return i.WarperGrow(24.0f, 24.0f, 30); }},
  };
}

// The same effects with no strength.
std::vector<Op> ZeroStrength() {
  // No strength is not the same as zero arguments: gamma is neutral at 100, the mosaic at cell
  // size 1, the colour level at 0, 1.0, 255, 0, 255, and the curve at the identity table.
  // InvertedImage is listed here and not in Effects(), because with a positive first argument it
  // adds rows to the picture.
  return {
      {"Noise", [](CKXImage& i) { return i.Noise(0); }},
      {"GaussianBlur", [](CKXImage& i) { return i.GaussianBlur(0.0f); }},
      {"ShiftRGB", [](CKXImage& i) { return i.ShiftRGB(0, 0, 0); }},
      {"InvertedImage", [](CKXImage& i) { return i.EffectInvertedImage(0, 0.5f, 0); }},
      {"Gamma", [](CKXImage& i) { return i.EffectGamma(100); }},
      {"ColorTone", [](CKXImage& i) { return i.EffectColorTone(RGBQUAD{0, 255, 0, 0}, 0); }},
      {"BrightnessContrast", [](CKXImage& i) { return i.EffectBrightnessContrast(0, 0); }},
      {"HueSaturation", [](CKXImage& i) { return i.EffectHueSaturation(0, 0); }},
      {"AdjustRGB", [](CKXImage& i) { return i.EffectAdjustRGB(0, 0, 0); }},
      {"ColorBalance", [](CKXImage& i) { return i.EffectColorBalance(true, 0, 0, 0, 0); }},
      {"ColorLevel", [](CKXImage& i) { return i.EffectColorLevel(0, 1.0f, 255, 0, 255, 7); }},
      {"Curve", [](CKXImage& i) { return i.EffectCurve(kIdentity, 7); }},
      {"Blinds", [](CKXImage& i) { return i.EffectBlinds(0, 8, 0, RGBQUAD{255, 255, 255, 255}); }},
      {"BlurRadial", [](CKXImage& i) { return i.EffectBlurRadial(0); }},
      {"BlurZoom", [](CKXImage& i) { return i.EffectBlurZoom(0); }},
      {"BlurMotion", [](CKXImage& i) { return i.EffectBlurMotion(0, 30); }},
      {"Bulge", [](CKXImage& i) { return i.EffectBulge(0, 32, 24); }},
      {"Twist", [](CKXImage& i) { return i.EffectTwist(0, 200); }},
      {"Wave", [](CKXImage& i) { return i.EffectWave(6, 0); }},
      {"Ripple", [](CKXImage& i) { return i.EffectRipple(8, 0, true); }},
      {"Ribbon", [](CKXImage& i) { return i.EffectRibbon(0, 30); }},
      {"Mosaic", [](CKXImage& i) { return i.EffectMosaic(1); }},
      {"TileReflection", [](CKXImage& i) { return i.EffectTileReflection(16, 0, 45); }},
      {"3DGrid", [](CKXImage& i) { return i.Effect3DGrid(10, 0); }},
      {"Noisify", [](CKXImage& i) { return i.EffectNoisify(0, false); }},
      {"OilPaint", [](CKXImage& i) { return i.EffectOilPaint(0, 20.0f); }},
  };
}

}  // namespace

// Each effect gets a fresh 32-bit pattern and a copy to compare with. Three checks work together:
// nothing moves outside the box, something moves inside it, and the alpha bytes stay as they were.
TEST(EffectContract, EachChangesOnlyTheSelectionAndKeepsAlpha) {
  for (const Op& op : Effects()) {
    SCOPED_TRACE(op.name);
    CKXImage img = kxt::Pattern(64, 48, 32);
    const CKXImage before(img);
    // The box is 48 columns by 24 rows and leaves 16 columns free on the right, 12 rows above and
    // 12 below. An effect that writes past the selection on one of these three sides is caught by
    // the outside check.
    RECT box{0, 36, 48, 12};  // left, top, right, bottom (rows from the bottom)
    ASSERT_TRUE(img.SelectionCreate());
    ASSERT_TRUE(img.SelectionAddRect(box, 255));
    // A failed ASSERT leaves the whole test function, not just this round of the loop, so the
    // effects later in the list are then not run.
    ASSERT_TRUE(op.run(img));
    EXPECT_EQ(img.GetProgress(), 100);
    EXPECT_EQ(kxe::MaxDiffOutside(img, before, box), 0);
    // Without this check an effect that did nothing would pass both the outside check and the
    // alpha check.
    EXPECT_GT(kxt::MaxDiff(img, before), 0) << "nothing changed inside the selection";
    // Alpha of every pixel kept.
    int alphaDiff = 0;
    // Covers selected and unselected pixels alike. Keeping only the largest difference gives one
    // report per effect instead of up to 3072.
    for (long y = 0; y < 48; ++y)
      for (long x = 0; x < 64; ++x)
        alphaDiff = std::max(alphaDiff, std::abs(img.AlphaGet(x, y) - before.AlphaGet(x, y)));
    EXPECT_EQ(alphaDiff, 0);
  }
}

// There is no selection here, so the whole picture is open to change and a single early write
// would show.
TEST(EffectContract, EscapeFlagStopsBeforeAnyChange) {
  for (const Op& op : Effects()) {
    SCOPED_TRACE(op.name);
    CKXImage img = kxt::Pattern(64, 48, 24);
    const CKXImage before(img);
    // The flag is raised before the call, so an effect has to look at it before its first write
    // and report the stop by returning false.
    img.SetEscape(1);
    EXPECT_FALSE(op.run(img));
    img.SetEscape(0);
    EXPECT_EQ(kxt::MaxDiff(img, before), 0);
  }
}

// Zero strength counts as success: the effect returns true, unlike an escaped run, and the pixels
// must match exactly. An effect that resamples may not even lose a level to rounding.
TEST(EffectContract, ZeroStrengthChangesNothing) {
  for (const Op& op : ZeroStrength()) {
    SCOPED_TRACE(op.name);
    CKXImage img = kxt::Pattern(64, 48, 24);
    const CKXImage before(img);
    EXPECT_TRUE(op.run(img));
    EXPECT_EQ(kxt::MaxDiff(img, before), 0);
  }
}

// A default-constructed picture has no pixels, so each effect must return false before it touches
// any.
TEST(EffectContract, InvalidPictureIsRefused) {
  for (const Op& op : Effects()) {
    SCOPED_TRACE(op.name);
    CKXImage empty;
    EXPECT_FALSE(op.run(empty));
  }
}

// The order matters: the inversion has to run while the picture still has its palette, because the
// blur raises it to 24 bits. A blur mixes neighbouring pixels into colours that a palette need not
// hold.
TEST(EffectContract, PalettePicturesAreRaisedTo24Bits) {
  CKXImage img = kxt::Pattern(20, 10, 8);
  const CKXImage before(img);
  ASSERT_TRUE(img.EffectInvert());
  EXPECT_EQ(img.GetBpp(), 8);  // inverting a palette needs no more bits
  ASSERT_TRUE(img.EffectBlurMotion(6, 0));
  EXPECT_EQ(img.GetBpp(), 24);
}

// Every row of the effect description table, at its start values (the
// opener-chosen ones at an ordinary strength): an invalid picture is
// refused, the escape flag stops it before any change, and a run keeps the
// picture valid.
TEST(EffectContract, DescribedEffectsKeepTheContract) {
  int n = 0;
  const ST_EffectDescription* table = GetEffectDescriptions(&n);
  // Keeps the loop below from passing on an empty or badly shortened table.
  ASSERT_GT(n, 50);
  for (int i = 0; i < n; ++i) {
    const ST_EffectDescription& d = table[i];
    SCOPED_TRACE(d.name);
    // The address is compared, not the contents. A lookup returns one row, so if two rows shared a
    // name, at least one of them would fail here. The next line asks the same of the pair of
    // family and type.
    EXPECT_EQ(FindEffectDescription(d.name), &d) << "names are unique";
    EXPECT_EQ(FindEffectDescription(d.family, d.nType), &d);
    ST_EffectArgs a = d.StartArgs();
    // Rows of this family get four argument slots overwritten, and the other slots keep what
    // StartArgs() gave.
    if (d.family == EFFECT_NO_OPTION) {
      a.v[0] = 40;
      a.v[4] = 128;
      a.d[0] = 4.0;
      a.d[1] = 8.0;
    }
    // Range is asked with the 64 x 48 size of the pictures used below, and each value in use must
    // have a label.
    for (int k = 0; k < d.nValues; ++k) {
      int lo = 0, hi = 0;
      d.Range(k, 64, 48, lo, hi);
      EXPECT_LE(lo, hi);
      ASSERT_NE(d.values[k].label, nullptr);
    }
    CKXImage empty;
    EXPECT_FALSE(d.run(empty, a));
    CKXImage img = kxt::Pattern(64, 48, 24);
    const CKXImage before(img);
    img.SetEscape(1);
    // The returned value is ignored here, and only the pixels are compared.
    d.run(img, a);
    img.SetEscape(0);
    EXPECT_EQ(kxt::MaxDiff(img, before), 0) << "escaped, yet changed";
    // A second, fresh pattern, so this run does not depend on the escaped one. Only validity is
    // required afterwards, not a visible change.
    CKXImage run = kxt::Pattern(64, 48, 24);
    d.run(run, a);
    EXPECT_TRUE(run.IsValid());
  }
}

TEST(EffectContract, DescribedRangesFollowThePicture) {
  int lo = 0, hi = 0;
  // The upper limit is half the shorter side, 120 / 2 = 60.
  FindEffectDescription(EFFECT_ONE_OPTION, 6)->Range(0, 300, 120, lo, hi);  // raise frame
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 60);
  // Here the limit equals the shorter side itself, 60 of 90 x 60.
  FindEffectDescription(EFFECT_TWO_OPTION, 2)->Range(0, 90, 60, lo, hi);  // glass tile
  EXPECT_EQ(hi, 60);
  // A 1 x 1 picture would put the upper limit under the minimum of 2, so it is lifted to 2 and the
  // range holds a single value.
  FindEffectDescription(EFFECT_TWO_OPTION, 1)->Range(0, 1, 1, lo, hi);  // too small: min kept
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 2);
  // An unknown type or name gives a null pointer. Adding a row with type 16 to this family would
  // make the first check fail.
  EXPECT_EQ(FindEffectDescription(EFFECT_ONE_OPTION, 16), nullptr);
  EXPECT_EQ(FindEffectDescription("NoSuchEffect"), nullptr);
}
