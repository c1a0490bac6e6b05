// Variants of the small formats written by ImageMagick, and vector input.
#include <gtest/gtest.h>

#include <cstring>

#include "emf_writer.h"
#include "fixtures.h"

// ImageMagick both writes each variant and turns it back into a 32-bit PNG, and that PNG is the
// reference for the library's own reading. Colours lost to a smaller palette or to grey are
// missing from both sides, so they don't count as a difference.
TEST(Variants, OtherProgramsFilesMatchTheirPixels) {
  std::string dir = kxt::TempDir();
  CKXImage a = kxt::Pattern(23, 13, 24);
  std::string png = dir + "/ref.png";
  ASSERT_TRUE(a.SaveFile(kxt::W(png).c_str()));
  struct V {
    const char* out;
    std::vector<std::string> opts;
    // Largest difference allowed in one colour channel; only the 16-bit grey file gets 1, as two
    // programs may round its samples to 8 bits differently.
    int tolerance;
  } variants[] = {
      {"rle8.bmp", {"-colors", "200", "-type", "Palette", "-compress", "RLE"}, 0},
      {"p8.bmp", {"-colors", "200", "-type", "Palette"}, 0},
      {"p4.bmp", {"-colors", "16", "-type", "Palette"}, 0},
      {"os2.bmp", {}, 0},
      {"v3.bmp", {"-define", "bmp:format=bmp3"}, 0},
      {"a.pgm", {"-colorspace", "Gray", "-compress", "none"}, 0},
      {"a.ppm", {"-compress", "none"}, 0},
      {"b.pbm", {"-monochrome"}, 0},
      {"rle.tga", {"-compress", "RLE"}, 0},
      {"p.tga", {"-colors", "100", "-type", "Palette"}, 0},
      {"p.pcx", {"-colors", "100", "-type", "Palette"}, 0},
      {"g.tif", {"-colorspace", "Gray", "-depth", "8"}, 0},
      {"p.tif", {"-colors", "64", "-type", "Palette"}, 0},
      {"z.tif", {"-compress", "Zip"}, 0},
      {"i.png", {"-colors", "50", "-type", "Palette"}, 0},
      {"g16.png", {"-colorspace", "Gray", "-depth", "16"}, 1},
      {"p.ras", {"-colors", "60", "-type", "Palette"}, 0},
      {"rle.psd", {"-compress", "RLE"}, 0},
  };
  for (const V& v : variants) {
    std::string path = dir + "/" + v.out;
    std::vector<std::string> argv = {kxt::Convert(), png};
    argv.insert(argv.end(), v.opts.begin(), v.opts.end());
    // The .bmp ending alone doesn't select the OS/2 header, so that one file name gets a format
    // prefix.
    argv.push_back(std::string(std::strcmp(v.out, "os2.bmp") == 0 ? "BMP2:" : "") + path);
    ASSERT_EQ(kxt::Run(argv), 0) << v.out;
    CKXImage b;
    ASSERT_TRUE(b.LoadFile(kxt::W(path).c_str())) << v.out;
    std::string back = dir + "/back.png";
    // [0] takes the first image only: a PSD can hold layers after the merged picture, and several
    // images would be written to numbered files instead of back.png.
    ASSERT_EQ(kxt::Run({kxt::Convert(), path + "[0]", "-auto-orient", "PNG32:" + back}), 0);
    CKXImage ref;
    ASSERT_TRUE(ref.LoadFile(kxt::W(back).c_str()));
    EXPECT_LE(kxt::MaxDiff(ref, b), v.tolerance) << v.out;
  }
}

TEST(Vector, SvgIsDrawnAtItsSize) {
  std::string dir = kxt::TempDir();
  std::string path = dir + "/a.svg";
  const char* svg =
      "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
      "<rect x=\"0\" y=\"0\" width=\"20\" height=\"30\" fill=\"#ff0000\"/></svg>";
  kxt::WriteAll(path, std::vector<unsigned char>(svg, svg + std::strlen(svg)));
  CKXImage img;
  ASSERT_TRUE(img.LoadFile(kxt::W(path).c_str()));
  EXPECT_EQ(img.GetType(), static_cast<DWORD>(CXIMAGE_FORMAT_SVG));
  EXPECT_EQ(img.GetWidth(), 40u);
  EXPECT_EQ(img.GetHeight(), 30u);
  // The rectangle covers x 0 to 19 over the full height, so x = 5 is opaque red, while x = 30 was
  // never painted and must have alpha 0.
  RGBQUAD l = img.GetPixelColor(5, 5), r = img.GetPixelColor(30, 5);
  EXPECT_EQ(l.rgbRed, 255);
  EXPECT_EQ(l.rgbReserved, 255);
  EXPECT_EQ(r.rgbReserved, 0);
  // The text ends inside the opening tag. It replaces the good file and is loaded into the same
  // object, so a picture held from before must not turn into success.
  const char* bad = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\"";
  kxt::WriteAll(path, std::vector<unsigned char>(bad, bad + std::strlen(bad)));
  EXPECT_FALSE(img.LoadFile(kxt::W(path).c_str()));
}

TEST(Variants, IconEntriesAreFrames) {
  std::string dir = kxt::TempDir();
  std::string path = dir + "/multi.ico";
  ASSERT_EQ(kxt::Run({kxt::Convert(), "-size", "16x16", "xc:red", "-size", "32x32", "xc:blue", path}), 0);
  CKXImage big;
  ASSERT_TRUE(big.LoadFile(kxt::W(path).c_str()));
  EXPECT_EQ(big.GetWidth(), 32u);  // the largest entry
  EXPECT_EQ(big.GetNumFrames(), 2);
  // The first load gave the largest entry but still counted two. With all frames kept they stay in
  // file order, so frame 0 is the 16 x 16 red one.
  CKXImage all;
  all.SetRetreiveAllFrames(true);
  ASSERT_TRUE(all.LoadFile(kxt::W(path).c_str()));
  ASSERT_NE(all.GetFrame(1), nullptr);
  EXPECT_EQ(all.GetFrame(0)->GetWidth(), 16u);
  EXPECT_EQ(all.GetFrame(0)->GetPixelColor(3, 3).rgbRed, 255);
}

namespace {
// A placeable metafile of 100 x 50 units at 96 a inch: a red rectangle on
// the left half and a small blue one in the far corner, no outlines.
std::vector<unsigned char> SmallWmf() {
  std::vector<uint16_t> w;
  // A record is its size in 16-bit words, low half first, then the function and its parameters.
  // The size counts these three leading words, so SelectObject with one parameter is 4 words.
  auto rec = [&](uint16_t func, std::vector<uint16_t> params) {
    uint32_t size = static_cast<uint32_t>(3 + params.size());
    w.push_back(static_cast<uint16_t>(size & 0xFFFF));
    w.push_back(static_cast<uint16_t>(size >> 16));
    w.push_back(func);
    w.insert(w.end(), params.begin(), params.end());
  };
  rec(0x020B, {0, 0});                 // SetWindowOrg
  rec(0x020C, {50, 100});              // SetWindowExt (y, x)
  rec(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid, red
  // Objects are selected by slot number, given out here in creation order: the red brush is 0, the
  // null pen 1 and the blue brush 2. Moving a create record would shift these numbers.
  rec(0x012D, {0});                    // SelectObject
  rec(0x02FA, {5, 0, 0, 0, 0});        // CreatePenIndirect: PS_NULL
  rec(0x012D, {1});
  rec(0x041B, {50, 50, 0, 0});         // Rectangle (bottom, right, top, left)
  rec(0x02FC, {0, 0x0000, 0x00FF, 0});  // blue brush
  rec(0x012D, {2});
  rec(0x041B, {50, 100, 40, 90});
  rec(0x0000, {});
  std::vector<uint16_t> head = {1, 9, 0x0300, 0, 0, 3, 0, 0, 0};
  uint32_t total = static_cast<uint32_t>(9 + w.size());
  head[3] = static_cast<uint16_t>(total & 0xFFFF);
  head[4] = static_cast<uint16_t>(total >> 16);
  // The pen record sets this: 3 leading words and 5 parameters.
  head[6] = 8;  // largest record in words
  std::vector<uint16_t> place = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 50, 96, 0, 0};
  // The checksum is the xor of the ten words before it, so it has to be computed after the bounds
  // and units per inch are in place.
  uint16_t sum = 0;
  for (uint16_t v : place) sum ^= v;
  place.push_back(sum);
  std::vector<unsigned char> out;
  for (const auto* part : {&place, &head, &w})
    for (uint16_t v : *part) {
      out.push_back(static_cast<unsigned char>(v & 0xFF));
      out.push_back(static_cast<unsigned char>(v >> 8));
    }
  return out;
}
}  // namespace

TEST(Vector, EnhancedMetafileIsDrawnAndDamageRefused) {
  const std::string emf = emftest::Emf(120, 60, {{0, 0, 60, 60, 0x0000FF}, {60, 0, 120, 60, 0xFF0000}});
  CKXImage img;
  ASSERT_TRUE(img.Decode(reinterpret_cast<const BYTE*>(emf.data()), emf.size()));
  EXPECT_EQ(img.GetType(), static_cast<DWORD>(CXIMAGE_FORMAT_WMF));
  ASSERT_GT(img.GetWidth(), 0u);
  const long w = long(img.GetWidth()), h = long(img.GetHeight());
  EXPECT_NEAR(double(w) / h, 2.0, 0.1);
  const RGBQUAD l = img.GetPixelColor(w / 4, h / 2), r = img.GetPixelColor(3 * w / 4, h / 2);
  EXPECT_GT(l.rgbRed, 200);
  EXPECT_LT(l.rgbBlue, 60);
  EXPECT_GT(r.rgbBlue, 200);
  EXPECT_LT(r.rgbRed, 60);
  // Cut short or with a broken signature: not a picture.
  for (const std::string& bad : {emf.substr(0, 60), emf.substr(0, 40) + "XXXX" + emf.substr(44)}) {
    // 60 bytes end inside the 88-byte header. Offset 40 is the signature: 8 bytes of type and
    // size, 16 of bounds and 16 of frame come before it.
    CKXImage b;
    EXPECT_FALSE(b.Decode(reinterpret_cast<const BYTE*>(bad.data()), bad.size()));
  }
}

TEST(Formats, MngIsWrittenAndReadBackWithItsPixelsAndFrames) {
  CKXImage img;
  ASSERT_TRUE(img.Create(37, 21, 32));
  for (long y = 0; y < 21; ++y)
    for (long x = 0; x < 37; ++x)
      img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 6), BYTE(y * 12), BYTE(100 + x), BYTE(x < 5 ? 0 : 255)}, true);
  std::vector<BYTE> data;
  ASSERT_TRUE(img.Encode(data, CXIMAGE_FORMAT_MNG));
  ASSERT_GT(data.size(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data()) + 1, 3), "MNG");
  CKXImage back;
  ASSERT_TRUE(back.Decode(data.data(), data.size()));
  ASSERT_EQ(back.GetWidth(), 37u);
  ASSERT_EQ(back.GetHeight(), 21u);
  for (long y = 0; y < 21; ++y)
    for (long x = 0; x < 37; ++x) {
      const RGBQUAD a = img.GetPixelColor(x, y, true), b = back.GetPixelColor(x, y, true);
      ASSERT_EQ(b.rgbReserved, a.rgbReserved) << x << "," << y;
      // Colour under a fully transparent pixel may change, as it is invisible; here that is
      // columns 0 to 4.
      if (a.rgbReserved) {
        ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) << x << "," << y;
      }
    }
}

// A ".jng" target gets a JNG (MNG's format id names both): colour as JPEG,
// alpha kept exactly; ImageMagick reads the same picture.
TEST(Formats, JngIsWrittenForAJngNameWithItsAlpha) {
  const std::string dir = kxt::TempDir();
  for (const bool alpha : {false, true}) {
    CKXImage img = kxt::Pattern(64, 40, alpha ? 32 : 24);
    // Alpha has three zones: 0 up to column 15, a ramp from 128 to 248 in columns 16 to 31, then
    // 255. The ramp gives the value ImageMagick is asked for below: column 20 has 8 * 20 = 160.
    if (alpha)
      for (long y = 0; y < 40; ++y)
        for (long x = 0; x < 64; ++x) img.AlphaSet(x, y, BYTE(x < 16 ? 0 : x < 32 ? 8 * x : 255));
    // The two names differ in case too, so the ending has to be matched without regard to it.
    const std::string path = dir + (alpha ? "/a.JNG" : "/b.jng");
    ASSERT_TRUE(img.SaveFile(kxt::W(path).c_str(), CXIMAGE_FORMAT_MNG)) << alpha;
    std::vector<unsigned char> bytes = kxt::ReadAll(path);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data()) + 1, 3), "JNG");
    std::string info;
    ASSERT_EQ(kxt::Run({"identify", "-format", "%m %w %h %A", path}, &info), 0);
    EXPECT_EQ(info, alpha ? "JNG 64 40 True" : "JNG 64 40 False");
    if (alpha) {
      ASSERT_EQ(kxt::Run({kxt::Convert(), path, "-format", "%[fx:int(255*p{20,7}.a+0.5)]", "info:"}, &info), 0);
      EXPECT_EQ(info, "160");
    }
    CKXImage back;
    ASSERT_TRUE(back.LoadFile(kxt::W(path).c_str()));
    ASSERT_EQ(back.GetWidth(), 64u);
    ASSERT_EQ(back.GetHeight(), 40u);
    double diff = 0;
    int opaque = 0;
    for (long y = 0; y < 40; ++y)
      for (long x = 0; x < 64; ++x) {
        const RGBQUAD a = img.GetPixelColor(x, y, alpha), b = back.GetPixelColor(x, y, true);
        ASSERT_EQ(back.AlphaIsValid() ? b.rgbReserved : 255, alpha ? a.rgbReserved : 255) << x << "," << y;
        // JPEG changes colour, so only an average is checked, over opaque pixels: 32 * 40 * 3 =
        // 3840 samples with alpha, 64 * 40 * 3 = 7680 without.
        if (alpha && a.rgbReserved != 255) continue;
        diff += std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) + std::abs(a.rgbBlue - b.rgbBlue);
        opaque += 3;
      }
    EXPECT_LT(diff / opaque, 4.0) << alpha;
  }
}

TEST(Vector, WindowsMetafileIsPlayed) {
  std::vector<unsigned char> wmf = SmallWmf();
  CKXImage img;
  ASSERT_TRUE(img.Decode(wmf.data(), wmf.size()));
  EXPECT_EQ(img.GetType(), static_cast<DWORD>(CXIMAGE_FORMAT_WMF));
  EXPECT_EQ(img.GetWidth(), 100u);
  EXPECT_EQ(img.GetHeight(), 50u);
  // Rows count from the bottom, so y = 2 is row 47 from the top, inside the blue rectangle's rows
  // 40 to 49.
  RGBQUAD l = img.GetPixelColor(20, 25), m = img.GetPixelColor(70, 25), corner = img.GetPixelColor(95, 2);
  EXPECT_EQ(l.rgbRed, 255);
  EXPECT_EQ(l.rgbBlue, 0);
  EXPECT_EQ(m.rgbReserved, 0);  // nothing drawn there
  EXPECT_EQ(corner.rgbBlue, 255);  // bottom-right as seen
  // 22 bytes of placeable header and 18 of metafile header make 40, so the cut leaves both headers
  // whole and no records.
  std::vector<unsigned char> cut(wmf.begin(), wmf.begin() + 40);
  CKXImage b;
  EXPECT_FALSE(b.Decode(cut.data(), cut.size()));
}
