// Transition steps: how much of each picture a step shows, and where.
#include <gtest/gtest.h>

#include "effects_support.h"

namespace {
const RGBQUAD kRed{0, 0, 255, 255}, kBlue{255, 0, 0, 255}, kBlack{0, 0, 0, 255};
bool IsRed(const CxImage& i, long x, long y) { return i.GetPixelColor(x, y).rgbRed == 255 && i.GetPixelColor(x, y).rgbBlue == 0; }
}  // namespace

TEST(EffectTransition, EraseRevealsFromTheChosenSide) {
  // Step 5 of 5 shows 1/6 of the frame, step 1 shows 5/6.
  struct Case {
    long type;
    bool forward;
    long x, y;  // a pixel inside the revealed part at step 5
    long ox, oy;  // a pixel still covered
  } cases[] = {{1, true, 5, 30, 50, 30}, {1, false, 55, 30, 10, 30}, {0, true, 30, 55, 30, 10}, {0, false, 30, 5, 30, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 2 + c.forward);
    CKXImage frame = kxe::Flat(60, 60, kRed), prev = kxe::Flat(60, 60, kBlue);
    CKXImage withColour(frame);
    ASSERT_TRUE(frame.AnimationScreen(c.type, 5, &prev, c.forward, 5));
    EXPECT_TRUE(IsRed(frame, c.x, c.y));
    EXPECT_FALSE(IsRed(frame, c.ox, c.oy));
    EXPECT_EQ(frame.GetPixelColor(c.ox, c.oy).rgbBlue, 255);
    ASSERT_TRUE(withColour.AnimationScreen(c.type, 5, kBlack, c.forward, 5));
    EXPECT_EQ(withColour.GetPixelColor(c.ox, c.oy).rgbRed, 0);
  }
  CKXImage frame = kxe::Flat(60, 60, kRed), prev = kxe::Flat(60, 60, kBlue);
  ASSERT_TRUE(frame.AnimationScreen(1, 1, &prev, true, 5));
  EXPECT_TRUE(IsRed(frame, 49, 30));  // 5/6 of 60 = 50 columns
  EXPECT_FALSE(IsRed(frame, 51, 30));
}

TEST(EffectTransition, BadStepsAndSizesAreRefused) {
  CKXImage frame = kxe::Flat(60, 60, kRed), small = kxe::Flat(30, 30, kBlue);
  EXPECT_FALSE(frame.AnimationScreen(1, 3, &small, true, 5));
  EXPECT_FALSE(frame.AnimationScreen(1, 6, kBlack, true, 5));
  EXPECT_FALSE(frame.AnimationScreen(2, 3, kBlack, true, 5));
  EXPECT_FALSE(frame.AnimationScreen2(1, 3, nullptr, true, 5));
  EXPECT_FALSE(frame.AnimationGradient(kBlack, 0, 5));
}

TEST(EffectTransition, SlidePushesThePreviousPictureOut) {
  // The frame is a horizontal ramp so its columns can be told apart.
  CKXImage frame = kxe::GreyRamp(60, 10), prev = kxe::Flat(60, 10, kBlue);
  ASSERT_TRUE(frame.AnimationScreen2(1, 3, &prev, true, 5));  // 3/6: 30 columns shown
  // The left 30 columns show the right half of the frame.
  EXPECT_EQ(frame.GetPixelColor(0, 5).rgbGreen, kxe::GreyRamp(60, 10).GetPixelColor(30, 5).rgbGreen);
  EXPECT_EQ(frame.GetPixelColor(35, 5).rgbBlue, 255);
  EXPECT_EQ(frame.GetPixelColor(35, 5).rgbGreen, 0);
}

TEST(EffectTransition, GradientFadesFromTheColour) {
  CKXImage first = kxe::Flat(10, 10, RGBQUAD{240, 240, 240, 255}), last(first);
  ASSERT_TRUE(first.AnimationGradient(kBlack, 5, 5));
  ASSERT_TRUE(last.AnimationGradient(kBlack, 1, 5));
  EXPECT_NEAR(first.GetPixelColor(3, 3).rgbGreen, 40, 2);
  EXPECT_NEAR(last.GetPixelColor(3, 3).rgbGreen, 200, 2);
}
