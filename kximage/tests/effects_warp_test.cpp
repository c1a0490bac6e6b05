// Point warps and the push warper of the liquify tools.
#include <gtest/gtest.h>

#include <cstring>

#include "effects_support.h"
#include "kximage/warper.h"

// Checks that the grow and shrink brushes change pixels only within their reach, and takes the
// push warper through one stroke. The stroke needs sized and filled image data, then BeginWarp,
// then UpdateWarp with a moved point, then EndWarp. UpdateWarp changes the data in place and
// returns the touched region with its own copy of the pixels, so the test compares both.
TEST(EffectWarp, GrowAndShrinkStayInsideTheBrush) {
  for (bool grow : {true, false}) {
    SCOPED_TRACE(grow);
    CKXImage img = kxt::Pattern(80, 60, 24);
    const CKXImage before(img);
    ASSERT_TRUE(grow ? img.WarperGrow(40.0f, 30.0f, 30) : img.WarperShrink(40.0f, 30.0f, 30));
    EXPECT_GT(kxt::MaxDiff(img, before), 0);
    // The box is 40 ± 16 by 30 ± 16, so the 30 acts as a diameter: radius 15 plus one pixel of
    // margin.
    EXPECT_EQ(kxe::MaxDiffOutside(img, before, RECT{24, 47, 57, 14}), 0);
  }
  CKXImage img = kxt::Pattern(80, 60, 24);
  EXPECT_FALSE(img.WarperGrow(-100.0f, 10.0f, 30));
  struct P { float x, y; } p{40, 30};
  EXPECT_TRUE(img.WarperGrow(p, 20));  // any point type with x and y
}

TEST(EffectWarp, PushMovesThePixelsUnderTheBrush) {
  CKXImage img = kxt::Pattern(64, 48, 24);
  ImageWarper::ImageData data;
  ASSERT_FALSE(data.Resize(0, 10, 3, 30));
  // Sharing the picture's stride lets whole rows be copied, padding included.
  ASSERT_TRUE(data.Resize(64, 48, 3, int(img.GetEffWidth())));
  for (int y = 0; y < 48; ++y) std::memcpy(data.Row(y), img.GetBits(y), img.GetEffWidth());
  // Taken before the stroke, because the warper writes into data itself.
  const std::vector<BYTE> original = data.pixels;
  ImageWarper::Warper warper(data);
  EXPECT_EQ(warper.UpdateWarp(POINT{10, 10}), nullptr);  // not begun
  ASSERT_TRUE(warper.BeginWarp(POINT{32, 24}, 20, 0));
  EXPECT_EQ(warper.UpdateWarp(POINT{32, 24}), nullptr);  // no move
  const ImageWarper::Region* r = warper.UpdateWarp(POINT{38, 24});
  ASSERT_NE(r, nullptr);
  EXPECT_GE(r->x, 0);
  EXPECT_LE(r->x + r->width, 64);
  EXPECT_LE(r->y + r->height, 48);
  // Pixels changed only inside the region, and the region holds them.
  bool changed = false;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64 * 3; ++x) {
      bool differs = data.Row(y)[x] != original[size_t(y) * data.stride + x];
      changed |= differs;
      if (differs) {
        EXPECT_TRUE(x / 3 >= r->x && x / 3 < r->x + r->width && y >= r->y && y < r->y + r->height);
      }
    }
  EXPECT_TRUE(changed);
  for (int y = 0; y < r->height; ++y)
    EXPECT_EQ(std::memcmp(&r->pixels[size_t(y) * r->stride], data.Row(r->y + y) + r->x * 3, size_t(r->width) * 3), 0);
  EXPECT_TRUE(warper.EndWarp(r));
  EXPECT_FALSE(warper.EndWarp(nullptr));
}
