// Blurs: flat stays flat, the mean is kept, ImageMagick's -blur agrees, and
// the directional blurs spread along their direction only.
#include <gtest/gtest.h>

#include "effects_support.h"

TEST(EffectBlur, GaussianKeepsFlatFlatAndTheMean) {
  for (float sigma : {0.8f, 2.0f, 5.0f, 12.0f}) {
    SCOPED_TRACE(sigma);
    CKXImage flat = kxe::Flat(50, 30, RGBQUAD{17, 128, 233, 255});
    const CKXImage before(flat);
    ASSERT_TRUE(flat.GaussianBlur(sigma));
    EXPECT_EQ(kxt::MaxDiff(flat, before), 0);
    CKXImage img = kxt::Pattern(160, 120, 24);
    const double mean = kxe::Mean(img, 2);
    ASSERT_TRUE(img.GaussianBlur(sigma));
    EXPECT_NEAR(kxe::Mean(img, 2), mean, 1.5);
  }
}

TEST(EffectBlur, GaussianIntoADestinationLeavesTheSource) {
  CKXImage img = kxt::Pattern(40, 30, 24);
  const CKXImage before(img);
  CxImage dst;
  ASSERT_TRUE(img.GaussianBlur(3.0f, &dst));
  EXPECT_EQ(kxt::MaxDiff(img, before), 0);
  EXPECT_GT(kxt::MaxDiff(dst, before), 0);
}

TEST(EffectBlur, GaussianAgreesWithImageMagick) {
  if (!kxt::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  CKXImage src = kxt::Pattern(96, 64, 24);
  for (auto [sigma, arg] : {std::pair<float, const char*>{1.5f, "0x1.5"}, {8.0f, "0x8"}}) {
    SCOPED_TRACE(arg);
    CKXImage ours(src), theirs;
    ASSERT_TRUE(ours.GaussianBlur(sigma));
    ASSERT_TRUE(kxe::Magick(src, {"-virtual-pixel", "edge", "-blur", arg}, theirs));
    EXPECT_LT(kxt::MeanDiff(ours, theirs), 1.5);
  }
}

TEST(EffectBlur, MotionBlurSpreadsAlongItsAngleOnly) {
  CKXImage img = kxe::Flat(61, 61, RGBQUAD{0, 0, 0, 255});
  img.SetPixelColor(30, 30, RGBQUAD{255, 255, 255, 255});
  CKXImage vertical(img);
  ASSERT_TRUE(img.EffectBlurMotion(16, 0));
  EXPECT_GT(img.GetPixelColor(36, 30).rgbRed, 0);
  EXPECT_EQ(img.GetPixelColor(30, 36).rgbRed, 0);
  ASSERT_TRUE(vertical.EffectBlurMotion(16, 90));
  EXPECT_GT(vertical.GetPixelColor(30, 36).rgbRed, 0);
  EXPECT_EQ(vertical.GetPixelColor(36, 30).rgbRed, 0);
}

TEST(EffectBlur, RadialAndZoomKeepTheirCentre) {
  CKXImage img = kxt::Pattern(64, 64, 24);
  CKXImage spin(img), zoom(img);
  ASSERT_TRUE(spin.EffectBlurRadial(30, 32, 32));
  ASSERT_TRUE(zoom.EffectBlurZoom(50, 32, 32));
  // The centre pixel hardly moves; the corners are smeared.
  EXPECT_LE(std::abs(spin.GetPixelColor(32, 32).rgbRed - img.GetPixelColor(32, 32).rgbRed), 8);
  EXPECT_LE(std::abs(zoom.GetPixelColor(32, 32).rgbRed - img.GetPixelColor(32, 32).rgbRed), 8);
  EXPECT_GT(kxt::MeanDiff(spin, img), 2.0);
  EXPECT_GT(kxt::MeanDiff(zoom, img), 2.0);
}

TEST(EffectBlur, FeatherFadesTheEdgesOfTheAlpha) {
  CKXImage img = kxe::Flat(60, 40, RGBQUAD{10, 200, 30, 255}, 24);
  ASSERT_TRUE(img.EffectFeather(8));
  EXPECT_TRUE(img.IsValid32bits());
  EXPECT_LT(img.AlphaGet(0, 20), 40);
  EXPECT_EQ(img.AlphaGet(30, 20), 255);
  EXPECT_EQ(img.GetPixelColor(0, 20).rgbGreen, 200);  // colour untouched
}

TEST(EffectBlur, SelectiveFocusKeepsTheSelectionSharp) {
  CKXImage img = kxt::Pattern(80, 60, 24);
  img.Noise(120);
  const CKXImage before(img);
  RECT r{20, 45, 60, 15};
  ASSERT_TRUE(img.SelectionAddEllipse(r, 255));
  ASSERT_TRUE(img.EffectBackgroundDeficiency(4.0f));
  EXPECT_EQ(img.GetPixelColor(40, 30).rgbRed, before.GetPixelColor(40, 30).rgbRed);
  EXPECT_NE(kxt::MaxDiff(img, before), 0);
  int far = std::abs(img.GetPixelColor(2, 2).rgbRed - before.GetPixelColor(2, 2).rgbRed) +
            std::abs(img.GetPixelColor(77, 57).rgbBlue - before.GetPixelColor(77, 57).rgbBlue);
  EXPECT_GT(far, 0);
}
