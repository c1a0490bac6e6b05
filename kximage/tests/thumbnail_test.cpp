// Reduced loading for thumbnails: sizes, the upright turn, agreement with a
// full load, and files that cannot be read.
#include <gtest/gtest.h>

#include "kximage/tests/fixtures.h"

namespace {

// Four quadrant colours, so a turn or a mirror shows.
CKXImage Quadrants(long w, long h) {
  CKXImage img;
  img.Create(w, h, 24);
  // Rows count from the bottom: top-left red, top-right green, bottom-left blue, bottom-right white.
  img.SetRectColor(0, h, w / 2, h / 2, RGBQUAD{0, 0, 255, 0});
  img.SetRectColor(w / 2, h, w, h / 2, RGBQUAD{0, 255, 0, 0});
  img.SetRectColor(0, h / 2, w / 2, 0, RGBQUAD{255, 0, 0, 0});
  img.SetRectColor(w / 2, h / 2, w, 0, RGBQUAD{255, 255, 255, 0});
  return img;
}

// Colour seen near the top-left corner (as shown, y from the top).
RGBQUAD TopLeft(const CxImage& img) { return img.GetPixelColor(img.GetWidth() / 8, img.GetHeight() * 7 / 8); }

TEST(Thumbnail, ReducedFormatsComeOutAtTheAskedSize) {
  std::string dir = kxt::TempDir();
  struct Case {
    const char* name;
    DWORD type;
    long w, h, maxSide, tw, th;
  };
  const Case cases[] = {
      {"big.jpg", CXIMAGE_FORMAT_JPG, 1600, 1200, 256, 256, 192},   // 1/4 scale, then reduced
      {"tall.jpg", CXIMAGE_FORMAT_JPG, 300, 900, 256, 85, 256},     // no DCT scale reaches 256 at 1/8
      {"wide.webp", CXIMAGE_FORMAT_WEBP, 1000, 500, 256, 256, 128},  // scaled while decoding
      {"small.png", CXIMAGE_FORMAT_PNG, 100, 50, 256, 100, 50},      // never enlarged
      {"mid.bmp", CXIMAGE_FORMAT_BMP, 640, 480, 160, 160, 120},     // whole load and reduction
  };
  for (const Case& c : cases) {
    std::string p = dir + "/" + c.name;
    CKXImage src = Quadrants(c.w, c.h);
    src.SetJpegQuality(92);
    ASSERT_TRUE(src.SaveFile(kxt::W(p).c_str(), c.type)) << c.name;
    CKXImage t;
    SIZE full{0, 0};
    ASSERT_TRUE(t.LoadThumbnail(kxt::W(p).c_str(), c.maxSide, &full)) << c.name;
    EXPECT_EQ(static_cast<long>(t.GetWidth()), c.tw) << c.name;
    EXPECT_EQ(static_cast<long>(t.GetHeight()), c.th) << c.name;
    EXPECT_EQ(full.cx, c.w) << c.name;
    EXPECT_EQ(full.cy, c.h) << c.name;
    // The same picture as a whole load reduced to that size.
    CKXImage whole;
    ASSERT_TRUE(whole.LoadFile(kxt::W(p).c_str()));
    ASSERT_TRUE(whole.Zoom(c.tw, c.th));
    EXPECT_LT(kxt::MeanDiff(t, whole), 6.0) << c.name;
  }
}

TEST(Thumbnail, ExifTurnedUprightLikeTheFullPicture) {
  std::string dir = kxt::TempDir();
  // Stored as a camera held on its side writes it: orientation 6 turns the
  // stored picture a quarter clockwise to show it.
  CKXImage shown = Quadrants(600, 900);
  CKXImage stored(shown);
  ASSERT_TRUE(stored.RotateLeft());
  std::vector<BYTE> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                            0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  stored.SetExifData(exif);
  std::string p = dir + "/side.jpg";
  ASSERT_TRUE(stored.SaveFile(kxt::W(p).c_str(), CXIMAGE_FORMAT_JPG));
  CKXImage t;
  SIZE full{0, 0};
  ASSERT_TRUE(t.LoadThumbnail(kxt::W(p).c_str(), 256, &full));
  EXPECT_EQ(t.GetWidth(), 171u);
  EXPECT_EQ(t.GetHeight(), 256u);
  EXPECT_EQ(full.cx, 600);
  EXPECT_EQ(full.cy, 900);
  RGBQUAD tl = TopLeft(t);
  EXPECT_GT(tl.rgbRed, 200);
  EXPECT_LT(tl.rgbBlue, 60);
  EXPECT_LT(tl.rgbGreen, 60);
  CKXImage whole;
  ASSERT_TRUE(whole.LoadFile(kxt::W(p).c_str()));
  ASSERT_TRUE(whole.RotateExif());
  ASSERT_TRUE(whole.Zoom(171, 256));
  EXPECT_LT(kxt::MeanDiff(t, whole), 6.0);
}

TEST(Thumbnail, UnreadableFilesFail) {
  std::string dir = kxt::TempDir();
  CKXImage src = Quadrants(800, 600);
  std::vector<BYTE> jpg;
  ASSERT_TRUE(src.Encode(jpg, CXIMAGE_FORMAT_JPG));
  ASSERT_TRUE(kxt::WriteAll(dir + "/cut.jpg", std::vector<unsigned char>(jpg.begin(), jpg.begin() + jpg.size() / 3)));
  ASSERT_TRUE(kxt::WriteAll(dir + "/junk.jpg", std::vector<unsigned char>(5000, 0x5A)));
  ASSERT_TRUE(kxt::WriteAll(dir + "/empty.png", {}));
  for (const char* name : {"cut.jpg", "junk.jpg", "empty.png", "missing.png"}) {
    CKXImage t;
    EXPECT_FALSE(t.LoadThumbnail(kxt::W(dir + "/" + name).c_str(), 256)) << name;
    EXPECT_FALSE(t.IsValid()) << name;
  }
  CKXImage t;
  EXPECT_FALSE(t.LoadThumbnail(nullptr, 256));
  EXPECT_FALSE(t.LoadThumbnail(kxt::W(dir + "/cut.jpg").c_str(), 0));
}

}  // namespace
