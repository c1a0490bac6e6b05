// Object, layout, pixels, conversions and the shared row loop.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <thread>

#include "fixtures.h"
#include "kximage/core/first_touch.h"
#include "kximage/core/parallel.h"
#include "kximage/quantizer.h"
#include <cstring>

TEST(Layout, RowsAreBottomUpAndAligned) {
  CxImage img;
  ASSERT_NE(img.Create(5, 3, 24), nullptr);
  EXPECT_EQ(img.GetEffWidth(), 16u);  // 15 bytes padded to 16
  img.SetPixelColor(0, 0, RGBQUAD{1, 2, 3, 0});
  img.SetPixelColor(4, 2, RGBQUAD{7, 8, 9, 0});
  // Row 0 is the first in memory and the bottom row on screen.
  const BYTE* bits = img.GetBits();
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[1], 2);
  EXPECT_EQ(bits[2], 3);
  EXPECT_EQ(bits[2 * 16 + 12], 7);
  QImage q = img.ToQImage();
  EXPECT_EQ(q.pixel(0, 2), qRgb(3, 2, 1));  // bottom-left on screen
  EXPECT_EQ(q.pixel(4, 0), qRgb(9, 8, 7));  // top-right
  const BITMAPINFOHEADER* bi = static_cast<const BITMAPINFOHEADER*>(img.GetDIB());
  EXPECT_EQ(bi->biHeight, 3);
  EXPECT_EQ(bi->biBitCount, 24);
}

TEST(Layout, CreateRefusesBadSizes) {
  CxImage img;
  EXPECT_EQ(img.Create(0, 10, 24), nullptr);
  EXPECT_EQ(img.Create(70000, 10, 24), nullptr);
  EXPECT_FALSE(img.IsValid());
  EXPECT_EQ(img.GetWidth(), 0u);
}

TEST(Layout, IndexedPixelsPackLikeWindows) {
  struct Case {
    WORD bpp;
    DWORD stride;
  } cases[] = {{1, 4}, {4, 8}, {8, 12}};
  for (auto c : cases) {
    CxImage img;
    ASSERT_TRUE(img.Create(10, 2, c.bpp));
    EXPECT_EQ(img.GetEffWidth(), c.stride) << c.bpp;
    EXPECT_EQ(img.GetNumColors(), 1u << c.bpp);
    img.SetPixelIndex(1, 1, 1);
    EXPECT_EQ(img.GetPixelIndex(1, 1), 1);
    EXPECT_EQ(img.GetPixelIndex(0, 1), 0);
    if (c.bpp == 1) {
      EXPECT_EQ(img.GetBits(1)[0], 0x40);
    }
    if (c.bpp == 4) {
      EXPECT_EQ(img.GetBits(1)[0], 0x01);
    }
  }
}

TEST(Object, CopyFlagsAndTransfer) {
  CKXImage a = kxt::Pattern(20, 10, 24);
  a.SelectionAddRect(RECT{2, 8, 6, 2}, 255);
  a.AlphaCreate();
  a.AlphaSet(3, 3, 10);
  a.SetFrameDelay(7);
  a.SetJpegQuality(55);
  a.SetEscape(1);
  CKXImage full;
  ASSERT_TRUE(full.Copy(a, true, true, true, true));
  EXPECT_EQ(kxt::MaxDiff(a, full, true), 0);
  EXPECT_TRUE(full.SelectionIsValid());
  EXPECT_EQ(full.AlphaGet(3, 3), 10);
  EXPECT_EQ(full.GetFrameDelay(), 7u);
  EXPECT_EQ(full.GetJpegQuality(), 55);
  EXPECT_EQ(full.GetEscape(), 0);  // a copy starts unescaped
  CKXImage bare;
  ASSERT_TRUE(bare.Copy(a, true, false, false, false));
  EXPECT_FALSE(bare.SelectionIsValid());
  EXPECT_FALSE(bare.AlphaIsValid());
  EXPECT_NE(bare.GetFrameDelay(), 7u);
  // Independent pixels.
  full.SetPixelColor(0, 0, RGBQUAD{9, 99, 9, 0});
  EXPECT_NE(kxt::MaxDiff(a, full), 0);
  CKXImage moved;
  ASSERT_TRUE(moved.Transfer(a));
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(moved.GetWidth(), 20u);
  EXPECT_TRUE(moved.SelectionIsValid());
}

TEST(Object, CopyPixelsFromWritesIntoItsOwnBlockOnlyWhenTheyMatch) {
  // Large enough to be copied in bands.
  CKXImage a = kxt::Pattern(3000, 1200, 32), b = kxt::Pattern(3000, 1200, 32);
  a.SetJpegQuality(61);
  b.SetPixelColor(5, 5, RGBQUAD{1, 2, 3, 4});
  const BYTE* own = b.GetBits(0);
  ASSERT_TRUE(b.CopyPixelsFrom(a));
  EXPECT_EQ(b.GetBits(0), own);
  EXPECT_EQ(kxt::MaxDiff(a, b, true), 0);
  EXPECT_EQ(b.GetJpegQuality(), 61);
  CKXImage big;
  ASSERT_TRUE(big.Copy(a));
  EXPECT_EQ(kxt::MaxDiff(a, big, true), 0);
  // Another size, another depth or an alpha plane: nothing is written.
  CKXImage other = kxt::Pattern(3000, 1199, 32), rgb = kxt::Pattern(3000, 1200, 24), planed = kxt::Pattern(3000, 1200, 24);
  const CKXImage keep(other);
  EXPECT_FALSE(other.CopyPixelsFrom(a));
  EXPECT_EQ(kxt::MaxDiff(other, keep), 0);
  EXPECT_FALSE(rgb.CopyPixelsFrom(a));
  planed.AlphaCreate();
  CKXImage rgb2 = kxt::Pattern(3000, 1200, 24);
  EXPECT_FALSE(rgb2.CopyPixelsFrom(planed));
  EXPECT_FALSE(CKXImage().CopyPixelsFrom(a));
  // A selection on one side only: refused; on both: written in place too.
  CKXImage selected = kxt::Pattern(3000, 1200, 32);
  ASSERT_TRUE(selected.SelectionCreate());
  selected.SelectionAddRect(RECT{10, 20, 400, 300});
  CKXImage target = kxt::Pattern(3000, 1200, 32);
  EXPECT_FALSE(target.CopyPixelsFrom(selected));
  EXPECT_FALSE(target.SelectionIsValid());
  ASSERT_TRUE(target.SelectionCreate());
  const BYTE* ownMask = target.GetSelectionMask();
  ASSERT_TRUE(target.CopyPixelsFrom(selected));
  EXPECT_EQ(target.GetSelectionMask(), ownMask);
  EXPECT_EQ(std::memcmp(ownMask, selected.GetSelectionMask(), size_t(3000) * 1200), 0);
  RECT box, want;
  target.SelectionGetBox(box);
  selected.SelectionGetBox(want);
  EXPECT_EQ(std::memcmp(&box, &want, sizeof box), 0);
  // Nor into a block shared with another picture.
  CKXImage sharer;
  ASSERT_TRUE(sharer.CopyShared(other));
  EXPECT_FALSE(sharer.CopyPixelsFrom(keep));
}

// A shared copy costs no pixels until one side writes; whichever side
// writes (also from the row pool's threads at once) leaves the other as it was.
TEST(Object, SharedCopyUnsharesOnWrite) {
  for (int bpp : {24, 32}) {
    CKXImage a = kxt::Pattern(640, 480, bpp);
    a.SetXDPI(300);
    CKXImage keep;
    ASSERT_TRUE(keep.Copy(a));
    CKXImage b;
    ASSERT_TRUE(b.CopyShared(a));
    EXPECT_TRUE(a.IsShared() && b.IsShared()) << bpp;
    EXPECT_EQ(a.GetPixelsId(), b.GetPixelsId());
    EXPECT_EQ(static_cast<const CKXImage&>(a).GetBits(), static_cast<const CKXImage&>(b).GetBits());
    // The resolution is each picture's own, also in the exchange formats.
    b.SetXDPI(72);
    EXPECT_EQ(a.GetXDPI(), 300);
    EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(b.CopyToHandle().data())->biXPelsPerMeter, 72 * 10000 / 254);
    // A filter runs its rows on several threads; one copy is made.
    ASSERT_TRUE(b.Negative());
    EXPECT_FALSE(a.IsShared());
    EXPECT_FALSE(b.IsShared());
    EXPECT_NE(a.GetPixelsId(), b.GetPixelsId());
    EXPECT_EQ(kxt::MaxDiff(a, keep, true), 0) << bpp;
    CKXImage back;
    ASSERT_TRUE(back.Copy(b));
    ASSERT_TRUE(back.Negative());
    EXPECT_EQ(kxt::MaxDiff(back, keep, true), 0) << bpp;
    // Writing in place keeps the block's name; the original may go first.
    const uint64_t id = b.GetPixelsId();
    b.SetPixelColor(1, 1, RGBQUAD{1, 2, 3, 255});
    EXPECT_EQ(b.GetPixelsId(), id);
    CKXImage c;
    ASSERT_TRUE(c.CopyShared(b));
    b.Destroy();
    EXPECT_FALSE(c.IsShared());
    EXPECT_EQ(c.GetPixelColor(1, 1).rgbGreen, 2);
  }
  // Palette pictures are copied at once.
  CKXImage p = kxt::Pattern(16, 16, 8), q;
  ASSERT_TRUE(q.CopyShared(p));
  EXPECT_FALSE(p.IsShared());
  EXPECT_NE(p.GetPixelsId(), q.GetPixelsId());
}

// JPEG asked for as BGRA decodes to the same colours at 32 bits, opaque.
TEST(Object, JpegDecodesStraightToBgra) {
  CKXImage src = kxt::Pattern(40, 30, 24);
  std::vector<BYTE> jpg;
  ASSERT_TRUE(src.Encode(jpg, CXIMAGE_FORMAT_JPG));
  CKXImage rgb, bgra;
  ASSERT_TRUE(rgb.Decode(jpg.data(), jpg.size(), CXIMAGE_FORMAT_JPG));
  bgra.SetDecodeBGRA(true);
  ASSERT_TRUE(bgra.Decode(jpg.data(), jpg.size(), CXIMAGE_FORMAT_JPG));
  EXPECT_EQ(rgb.GetBpp(), 24);
  ASSERT_EQ(bgra.GetBpp(), 32);
  for (long y = 0; y < 30; ++y)
    for (long x = 0; x < 40; ++x) {
      RGBQUAD a = rgb.GetPixelColor(x, y), b = bgra.GetPixelColor(x, y);
      ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue && b.rgbReserved == 255)
          << x << "," << y;
    }
}

// PNG asked for as BGRA: byte for byte what the 24 to 32 bit conversion of
// the plain decode makes; pictures with alpha or a palette are as before.
TEST(Object, PngDecodesStraightToBgra) {
  struct Case {
    long w, h;
    WORD bpp, want;
  };
  for (const Case& c : {Case{40, 30, 24, 32}, Case{1, 17, 24, 32}, Case{17, 1, 24, 32}, Case{9, 7, 32, 32},
                        Case{9, 7, 8, 8}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bpp);
    std::vector<BYTE> png;
    ASSERT_TRUE(kxt::Pattern(c.w, c.h, c.bpp).Encode(png, CXIMAGE_FORMAT_PNG));
    CKXImage plain, bgra;
    ASSERT_TRUE(plain.Decode(png.data(), png.size(), CXIMAGE_FORMAT_PNG));
    bgra.SetDecodeBGRA(true);
    ASSERT_TRUE(bgra.Decode(png.data(), png.size(), CXIMAGE_FORMAT_PNG));
    ASSERT_EQ(bgra.GetBpp(), c.want);
    if (plain.GetBpp() == 24) {
      ASSERT_TRUE(plain.Convert24To32());
    }
    ASSERT_EQ(plain.GetBpp(), bgra.GetBpp());
    const size_t row = size_t(c.w) * bgra.GetBpp() / 8;
    for (long y = 0; y < c.h; ++y)
      ASSERT_EQ(std::memcmp(plain.GetBits(DWORD(y)), bgra.GetBits(DWORD(y)), row), 0) << "row " << y;
  }
}

TEST(Pixels, RectColorAlphaFlagAndBottomUpRect) {
  CxImage img;
  img.Create(8, 8, 32);
  img.SetRectColor(0, 0, 8, 8, RGBQUAD{0, 0, 0, 0}, true);
  EXPECT_EQ(img.GetPixelColor(4, 4).rgbReserved, 0);
  // Rows [2, 5) from the bottom; top and bottom in either order.
  img.SetRectColor(1, 5, 3, 2, RGBQUAD{0, 0, 255, 200}, true);
  EXPECT_EQ(img.GetPixelColor(1, 2).rgbRed, 255);
  EXPECT_EQ(img.GetPixelColor(1, 2).rgbReserved, 200);
  EXPECT_EQ(img.GetPixelColor(1, 5).rgbRed, 0);
  EXPECT_EQ(img.GetPixelColor(3, 2).rgbRed, 0);
  // Without the flag the colour lands opaque.
  img.SetRectColor(0, 0, 8, 8, RGBQUAD{0, 0, 0, 0}, false);
  EXPECT_EQ(img.GetPixelColor(1, 2).rgbReserved, 255);
  EXPECT_FALSE(img.SetRectColor(20, 20, 30, 30, RGBQUAD{0, 0, 0, 0}));
}

TEST(Pixels, HistogramCounts) {
  CxImage img;
  img.Create(4, 4, 24);
  img.SetRectColor(0, 0, 2, 4, RGBQUAD{0, 0, 255, 0});
  long r[256], g[256], b[256], k[256];
  long mx = img.Histogram(r, g, b, k);
  EXPECT_EQ(r[255], 8);
  EXPECT_EQ(r[0], 8);
  EXPECT_EQ(g[0], 16);
  EXPECT_EQ(mx, 16);
}

TEST(QtBridge, TwentyFourBitsKeepRedAndBlue) {
  QImage q(3, 2, QImage::Format_RGB32);
  q.fill(qRgb(250, 20, 5));
  q.setPixel(0, 0, qRgb(1, 2, 3));
  CxImage img;
  ASSERT_TRUE(img.CreateFromQImage(q));
  EXPECT_EQ(img.GetBpp(), 24);
  RGBQUAD c = img.GetPixelColor(1, 1);
  EXPECT_EQ(c.rgbRed, 250);
  EXPECT_EQ(c.rgbBlue, 5);
  RGBQUAD tl = img.GetPixelColor(0, 1);  // top-left is the upper row
  EXPECT_EQ(tl.rgbRed, 1);
  EXPECT_EQ(tl.rgbBlue, 3);
  QImage back = img.ToQImage();
  EXPECT_EQ(back.format(), QImage::Format_BGR888);
  EXPECT_EQ(back.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(back.pixel(2, 1), qRgb(250, 20, 5));
}

TEST(QtBridge, AlphaAndPaletteRoundTrip) {
  CKXImage a = kxt::Pattern(9, 7, 32);
  CxImage b;
  ASSERT_TRUE(b.CreateFromQImage(a.ToQImage()));
  EXPECT_EQ(b.GetBpp(), 32);
  EXPECT_EQ(kxt::MaxDiff(a, b, true), 0);
  CKXImage p = kxt::Pattern(9, 7, 8);
  CxImage c;
  ASSERT_TRUE(c.CreateFromQImage(p.ToQImage()));
  EXPECT_EQ(c.GetBpp(), 8);
  EXPECT_EQ(kxt::MaxDiff(p, c), 0);
}

TEST(Depth, ConversionsKeepColours) {
  CKXImage a = kxt::Pattern(31, 17, 24);
  CKXImage b(a);
  ASSERT_TRUE(b.Convert24To32());
  EXPECT_EQ(b.GetBpp(), 32);
  EXPECT_EQ(b.GetPixelColor(5, 5).rgbReserved, 255);
  EXPECT_EQ(kxt::MaxDiff(a, b), 0);
  ASSERT_TRUE(b.Convert32To24());
  EXPECT_EQ(kxt::MaxDiff(a, b), 0);
  // The alpha plane of a 24-bit picture becomes the pixel alpha.
  CKXImage c(a);
  c.AlphaCreate();
  c.AlphaSet(2, 3, 77);
  CKXImage d;
  ASSERT_TRUE(c.Convert24To32(&d));
  EXPECT_EQ(d.GetPixelColor(2, 3).rgbReserved, 77);
  EXPECT_EQ(c.GetBpp(), 24);  // source untouched
  CKXImage p = kxt::Pattern(10, 10, 8);
  CKXImage q(p);
  ASSERT_TRUE(q.IncreaseBpp(24));
  EXPECT_EQ(kxt::MaxDiff(p, q), 0);
}

TEST(Depth, DecreaseOntoGivenPaletteAndQuantiser) {
  CKXImage a = kxt::Pattern(64, 64, 24);
  CQuantizer q(256, 7);
  ASSERT_TRUE(q.ProcessImage(a.GetDIB()));
  EXPECT_LE(q.GetColorCount(), 256u);
  EXPECT_GT(q.GetColorCount(), 16u);
  RGBQUAD pal[256] = {};
  q.SetColorTable(pal);
  CKXImage b(a);
  ASSERT_TRUE(b.DecreaseBpp(8, false, pal, 256));
  EXPECT_EQ(b.GetBpp(), 8);
  EXPECT_EQ(std::memcmp(b.GetPalette(), pal, sizeof(pal)), 0);
  EXPECT_LT(kxt::MaxDiff(a, b), 64);
  // A few colours map exactly, from either depth, with and without diffusion;
  // the first two are close enough to share a cell of the nearest-colour map.
  for (DWORD bpp : {24u, 32u})
    for (bool diffuse : {false, true}) {
      CxImage two;
      two.Create(5, 4, bpp);
      two.SetRectColor(0, 0, 1, 4, RGBQUAD{10, 20, 30, 0});
      two.SetRectColor(1, 0, 2, 4, RGBQUAD{12, 21, 30, 0});
      two.SetRectColor(2, 0, 5, 4, RGBQUAD{200, 100, 50, 0});
      CxImage t2(two);
      ASSERT_TRUE(t2.DecreaseBpp(8, diffuse));
      EXPECT_EQ(kxt::MaxDiff(two, t2), 0) << bpp << " " << diffuse;
      EXPECT_EQ(t2.GetPixelColor(4, 3, false).rgbRed, 50) << bpp << " " << diffuse;
    }
}

TEST(Parallel, EveryRowOnceAndProgress) {
  CxImage img;
  img.Create(3, 1000, 8);
  std::vector<std::atomic<int>> hits(1000);
  ASSERT_TRUE(kx::ForEachRow(img, [&](long y, const BYTE* sel) {
    EXPECT_EQ(sel, nullptr);
    hits[y]++;
  }));
  for (auto& h : hits) EXPECT_EQ(h.load(), 1);
  EXPECT_EQ(img.GetProgress(), 100);
}

TEST(Parallel, EscapeStopsEarlyAndSelectionRowsReachKernel) {
  CxImage img;
  img.Create(4, 4000, 24);
  std::atomic<long> rows{0};
  bool ok = kx::ForEachRow(img, [&](long y, const BYTE*) {
    if (rows.fetch_add(1) == 10) img.SetEscape(1);
  });
  EXPECT_FALSE(ok);
  EXPECT_LT(rows.load(), 4000);
  img.SetEscape(0);
  img.SelectionAddRect(RECT{0, 3, 2, 1}, 255);
  std::atomic<int> inside{0};
  kx::ForEachRow(img, [&](long y, const BYTE* sel) {
    ASSERT_NE(sel, nullptr);
    for (int x = 0; x < 4; ++x) inside += sel[x] ? 1 : 0;
  });
  EXPECT_EQ(inside.load(), 4);  // rows 1..2, columns 0..1
}

TEST(Frames, FrameZeroIsThePictureItself) {
  CxImage img;
  EXPECT_EQ(img.GetFrame(0), nullptr);
  img.Create(2, 2, 24);
  EXPECT_EQ(img.GetFrame(0), &img);
  img.AddFrame(new CxImage(img));
  img.AddFrame(new CxImage(img));
  EXPECT_EQ(img.GetNumFrames(), 2);
  CxImage copy(img);
  EXPECT_EQ(copy.GetNumFrames(), 2);
  EXPECT_NE(copy.GetFrame(1), img.GetFrame(1));
  copy.SetNumFrames(0);
  EXPECT_EQ(copy.GetNumFrames(), 0);
  EXPECT_EQ(copy.GetFrame(1), nullptr);
}

TEST(Exchange, DibHandleAndDumpRoundTrip) {
  CKXImage a = kxt::Pattern(13, 9, 32);
  std::vector<BYTE> dib = a.CopyToHandle();
  ASSERT_EQ(dib.size(), 40u + 13 * 4 * 9);
  CxImage b;
  ASSERT_TRUE(b.CreateFromHANDLE(dib));
  EXPECT_EQ(kxt::MaxDiff(a, b, true), 0);
  a.SelectionAddEllipse(RECT{1, 8, 10, 1}, 200);
  a.SetTransIndex(0);
  std::vector<BYTE> blk(a.DumpSize());
  ASSERT_EQ(a.Dump(blk.data()), blk.size());
  CxImage c;
  ASSERT_EQ(c.UnDump(blk.data(), static_cast<DWORD>(blk.size())), blk.size());
  EXPECT_EQ(kxt::MaxDiff(a, c, true), 0);
  ASSERT_TRUE(c.SelectionIsValid());
  EXPECT_EQ(c.SelectionGet(5, 4), 200);
  EXPECT_EQ(c.SelectionGet(0, 0), 0);
  // Cut short or damaged blocks are refused.
  CxImage d;
  EXPECT_EQ(d.UnDump(blk.data(), static_cast<DWORD>(blk.size() - 1)), 0u);
  blk[0] ^= 0xFF;
  EXPECT_EQ(d.UnDump(blk.data(), static_cast<DWORD>(blk.size())), 0u);
  EXPECT_FALSE(d.IsValid());
  EXPECT_FALSE(d.CreateFromHANDLE(dib.data(), 20));
}

// A writer that takes each band before it writes keeps every byte it
// wrote, however fast it runs past the helper; every band is the caller's
// after Finish, and a picture too small for the helper is simply written.
TEST(Core, FirstTouchNeverWritesOverTheDecoder) {
  kx::SetPoolSize(4);
  for (long h : {1000L, 40L}) {
    for (int round = 0; round < 3; ++round) {
      CKXImage img;
      ASSERT_TRUE(img.Create(4000, h, 24));
      const size_t stride = img.GetEffWidth();
      kx::FirstTouch ahead;
      ahead.Start(img);
      for (long r = 0; r < h; ++r) {
        ahead.Take(r + 1);
        std::memset(img.GetBits(h - 1 - r), int(r % 251) + 1, stride);
      }
      ahead.Finish();
      long wrong = 0;
      for (long r = 0; r < h; ++r) {
        const BYTE* row = img.GetBits(h - 1 - r);
        for (size_t i = 0; i < stride; ++i) wrong += row[i] != BYTE(r % 251 + 1);
      }
      EXPECT_EQ(wrong, 0) << h << " rows, round " << round;
    }
  }
  kx::SetPoolSize(0);
}
