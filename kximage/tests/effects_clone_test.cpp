// Seamless cloning: the seam disappears, the texture stays, and only the
// covered, selected pixels change.
#include <gtest/gtest.h>

#include <cstdlib>

#include "effects_support.h"

namespace {
const RGBQUAD kGrey{100, 100, 100, 255};

// n x n red cloth: a one-pixel checkerboard of +-20 around (60, 60, 200).
CKXImage Cloth(long n, WORD bpp = 24) {
  CKXImage img;
  img.Create(n, n, bpp);
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      int d = (x + y) % 2 ? 20 : -20;
      img.SetPixelColor(x, y, RGBQUAD{BYTE(60 + d), BYTE(60 + d), BYTE(200 + d), 255}, true);
    }
  return img;
}

// src copied over dst at (x, y), no blending.
CKXImage Paste(const CKXImage& dst, const CKXImage& src, long x, long y) {
  CKXImage out(dst);
  for (long j = 0; j < long(src.GetHeight()); ++j)
    for (long i = 0; i < long(src.GetWidth()); ++i) out.SetPixelColor(x + i, y + j, src.GetPixelColor(i, j));
  return out;
}

// Mean distance of red and blue from the grey over the ring of a box.
double SeamDistance(const CxImage& img, long x0, long y0, long n) {
  double s = 0;
  int count = 0;
  for (long y = y0; y < y0 + n; ++y)
    for (long x = x0; x < x0 + n; ++x) {
      if (x != x0 && y != y0 && x != x0 + n - 1 && y != y0 + n - 1) continue;
      RGBQUAD c = img.GetPixelColor(x, y);
      s += std::abs(c.rgbRed - 100) + std::abs(c.rgbBlue - 100);
      ++count;
    }
  return s / count;
}

// Pixels that differ between a and b inside [x0, x1) x [y0, y1).
int Changed(const CxImage& a, const CxImage& b, long x0, long y0, long x1, long y1) {
  int n = 0;
  for (long y = y0; y < y1; ++y)
    for (long x = x0; x < x1; ++x) {
      RGBQUAD p = a.GetPixelColor(x, y, true), q = b.GetPixelColor(x, y, true);
      n += p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue || p.rgbReserved != q.rgbReserved;
    }
  return n;
}
}  // namespace

TEST(EffectClone, SeamlessCloneMeetsTheSurroundAndKeepsTheTexture) {
  const CKXImage bg = kxe::Flat(64, 64, kGrey), cloth = Cloth(24);
  CKXImage clone(bg);
  const CKXImage paste = Paste(bg, cloth, 20, 20);
  ASSERT_TRUE(clone.SeamlessClone(&cloth, 20, 20));
  // At the seam the result is much nearer the grey than a plain paste.
  EXPECT_LT(SeamDistance(clone, 20, 20, 24), SeamDistance(paste, 20, 20, 24) / 3);
  // Inside, neighbours differ as in the cloth (the checkerboard's 40 steps).
  for (long y = 26; y < 38; ++y)
    for (long x = 26; x < 38; ++x) {
      int got = clone.GetPixelColor(x + 1, y).rgbRed - clone.GetPixelColor(x, y).rgbRed;
      int want = cloth.GetPixelColor(x - 19, y - 20).rgbRed - cloth.GetPixelColor(x - 20, y - 20).rgbRed;
      ASSERT_NEAR(got, want, 6) << x << "," << y;
    }
  // The red cast is pulled towards the surround.
  EXPECT_LT(clone.GetPixelColor(32, 32).rgbRed + clone.GetPixelColor(33, 32).rgbRed, 2 * 200 - 40);
  // Nothing outside the covered square changes.
  EXPECT_EQ(Changed(clone, bg, 0, 0, 64, 20) + Changed(clone, bg, 0, 44, 64, 64) + Changed(clone, bg, 0, 20, 20, 44) +
                Changed(clone, bg, 44, 20, 64, 44),
            0);

  // Hanging over the picture's corner: clipped, still cloned.
  CKXImage corner(bg);
  ASSERT_TRUE(corner.SeamlessClone(&cloth, -6, 50));
  EXPECT_GT(Changed(corner, bg, 0, 50, 18, 64), 200);
  EXPECT_EQ(Changed(corner, bg, 18, 0, 64, 64) + Changed(corner, bg, 0, 0, 18, 50), 0);

  // A transparent 32-bit picture becomes opaque where it was cloned into.
  CKXImage clear = kxe::Flat(64, 64, RGBQUAD{100, 100, 100, 0}, 32);
  ASSERT_TRUE(clear.SeamlessClone(&cloth, 20, 20));
  EXPECT_EQ(clear.GetPixelColor(30, 30, true).rgbReserved, 255);
  EXPECT_EQ(clear.GetPixelColor(10, 10, true).rgbReserved, 0);
}

TEST(EffectClone, SeamlessCloneStaysInsideTheSourceAlphaAndTheSelection) {
  const CKXImage bg = kxe::Flat(64, 64, kGrey);
  // The cloth's left half transparent: only its right half is laid in.
  CKXImage half = Cloth(24, 32);
  for (long y = 0; y < 24; ++y)
    for (long x = 0; x < 12; ++x) half.AlphaSet(x, y, 0);
  CKXImage a(bg);
  ASSERT_TRUE(a.SeamlessClone(&half, 20, 20));
  EXPECT_EQ(Changed(a, bg, 0, 0, 32, 64), 0);
  EXPECT_GT(Changed(a, bg, 32, 20, 44, 44), 200);

  // Selected: the rows below 31 only.
  const CKXImage cloth = Cloth(24);
  CKXImage b(bg);
  ASSERT_TRUE(b.SelectionAddRect(RECT{0, 31, 64, 0}, 255));
  ASSERT_TRUE(b.SeamlessClone(&cloth, 20, 20));
  EXPECT_EQ(Changed(b, bg, 0, 31, 64, 64), 0);
  EXPECT_GT(Changed(b, bg, 20, 20, 44, 31), 200);

  // Escape, missing pictures and a source beside the picture.
  CKXImage c(bg);
  c.SetEscape(1);
  EXPECT_FALSE(c.SeamlessClone(&cloth, 20, 20));
  c.SetEscape(0);
  EXPECT_EQ(kxt::MaxDiff(c, bg), 0);
  CKXImage empty;
  EXPECT_FALSE(c.SeamlessClone(nullptr, 0, 0));
  EXPECT_FALSE(c.SeamlessClone(&empty, 0, 0));
  EXPECT_FALSE(empty.SeamlessClone(&cloth, 0, 0));
  EXPECT_TRUE(c.SeamlessClone(&cloth, 64, 10));
  EXPECT_EQ(kxt::MaxDiff(c, bg), 0);
}
