// Files: round trips, other programs' files, damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"
#include "kximage/codecs/jpeg_eighth.h"
#include "kximage/core/parallel.h"
#include "kximage/damaged_load.h"

namespace {

struct Fmt {
  const char* ext;
  DWORD type;
  WORD bpp;      // picture saved
  int tolerance; // 0 = exact
  const char* magick;  // ImageMagick's name of the format
};

class Formats : public ::testing::TestWithParam<Fmt> {};

TEST_P(Formats, RoundTripAndIdentify) {
  const Fmt f = GetParam();
  std::string dir = kxt::TempDir();
  CKXImage a = kxt::Pattern(37, 23, f.bpp);
  if (f.type == CXIMAGE_FORMAT_PGX) a.SetGrayPalette();  // a grey-only format
  std::string path = dir + "/pic." + f.ext;
  ASSERT_TRUE(a.SaveFile(kxt::W(path).c_str(), 0)) << f.ext;  // by extension
  EXPECT_EQ(CxImage::GetTypeFromFile(kxt::W(path).c_str()), f.type);
  EXPECT_EQ(CxImage::GetTypeFromFileName(kxt::W(path).c_str()), f.type);
  CKXImage b;
  ASSERT_TRUE(b.LoadFile(kxt::W(path).c_str())) << f.ext;
  EXPECT_EQ(b.GetType(), f.type);
  if (f.tolerance == 0) {
    EXPECT_EQ(kxt::MaxDiff(a, b, f.bpp == 32), 0) << f.ext;
  } else {
    double d = kxt::MeanDiff(a, b);
    EXPECT_GE(d, 0);
    EXPECT_LE(d, f.tolerance) << f.ext;
  }
  std::string out;
  ASSERT_EQ(kxt::Run({"identify", "-format", "%m %w %h", path}, &out), 0) << path;
  EXPECT_EQ(out, std::string(f.magick) + " 37 23");
}

TEST_P(Formats, ReadsImageMagickFiles) {
  const Fmt f = GetParam();
  std::string dir = kxt::TempDir();
  // A reference picture written as PNG by us, turned into the format by ImageMagick.
  CKXImage a = kxt::Pattern(29, 17, f.bpp == 32 ? 32 : 24);
  std::string png = dir + "/ref.png", conv = dir + "/conv." + f.ext, back = dir + "/back.png";
  ASSERT_TRUE(a.SaveFile(kxt::W(png).c_str(), CXIMAGE_FORMAT_PNG));
  ASSERT_EQ(kxt::Run({kxt::Convert(), png, conv}), 0);
  CKXImage b;
  ASSERT_TRUE(b.LoadFile(kxt::W(conv).c_str())) << f.ext;
  ASSERT_EQ(b.GetWidth(), 29u);
  ASSERT_EQ(b.GetHeight(), 17u);
  // ImageMagick's own decode of its file is the reference.
  // -auto-orient: ImageMagick otherwise ignores the TGA origin bit when reading.
  ASSERT_EQ(kxt::Run({kxt::Convert(), conv + "[0]", "-auto-orient", "PNG32:" + back}), 0);
  CKXImage ref;
  ASSERT_TRUE(ref.LoadFile(kxt::W(back).c_str()));
  if (f.tolerance) EXPECT_LE(kxt::MeanDiff(ref, b), 2.0) << f.ext;
  else EXPECT_EQ(kxt::MaxDiff(ref, b), 0) << f.ext;
}

TEST_P(Formats, DamagedFilesFailCleanly) {
  const Fmt f = GetParam();
  std::string dir = kxt::TempDir();
  CKXImage a = kxt::Pattern(40, 30, f.bpp);
  std::vector<BYTE> data;
  ASSERT_TRUE(a.Encode(data, f.type));
  std::vector<size_t> cuts = {1, 8, 16, data.size() / 3, data.size() / 2, data.size() - 9};
  for (size_t cut : cuts) {
    if (cut >= data.size()) continue;
    std::vector<unsigned char> part(data.begin(), data.begin() + cut);
    std::string p = dir + "/cut." + f.ext;
    kxt::WriteAll(p, part);
    CKXImage b;
    EXPECT_FALSE(b.LoadFile(kxt::W(p).c_str())) << f.ext << " cut at " << cut;
    EXPECT_FALSE(b.IsValid());
  }
  // Bytes flipped in the header area, and anywhere (fixed seed), must never
  // crash; the result may be either.
  std::vector<size_t> spots;
  for (size_t i = 0; i < std::min<size_t>(data.size(), 64); ++i) spots.push_back(i);
  unsigned seed = 2024;
  for (int k = 0; k < 48; ++k) {
    seed = seed * 1103515245u + 12345u;
    spots.push_back((seed >> 8) % data.size());
  }
  for (size_t i : spots) {
    std::vector<unsigned char> bad(data.begin(), data.end());
    bad[i] ^= 0xA5;
    CKXImage b;
    if (b.Decode(bad.data(), bad.size())) {
      EXPECT_TRUE(b.GetWidth() > 0 && b.GetHeight() > 0);
    }
  }
}

const Fmt kFormats[] = {
    {"bmp", CXIMAGE_FORMAT_BMP, 24, 0, "BMP3"},
    {"png", CXIMAGE_FORMAT_PNG, 32, 0, "PNG"},
    {"jpg", CXIMAGE_FORMAT_JPG, 24, 12, "JPEG"},
    {"gif", CXIMAGE_FORMAT_GIF, 8, 0, "GIF"},
    {"webp", CXIMAGE_FORMAT_WEBP, 24, 12, "WEBP"},
    {"tif", CXIMAGE_FORMAT_TIF, 32, 0, "TIFF"},
    {"ico", CXIMAGE_FORMAT_ICO, 32, 0, "ICO"},
    {"tga", CXIMAGE_FORMAT_TGA, 24, 0, "TGA"},
    {"pcx", CXIMAGE_FORMAT_PCX, 24, 0, "PCX"},
    {"wbmp", CXIMAGE_FORMAT_WBMP, 1, 0, "WBMP"},
    {"ppm", CXIMAGE_FORMAT_PNM, 24, 0, "PPM"},
    {"ras", CXIMAGE_FORMAT_RAS, 24, 0, "SUN"},
    {"pgx", CXIMAGE_FORMAT_PGX, 8, 0, "PGX"},
    {"psd", CXIMAGE_FORMAT_PSD, 24, 0, "PSD"},
    {"jp2", CXIMAGE_FORMAT_JP2, 24, 12, "JP2"},
    {"j2c", CXIMAGE_FORMAT_JPC, 24, 12, "J2K"},
    {"heic", CXIMAGE_FORMAT_HEIC, 24, 12, "HEIC"},
    {"jbg", CXIMAGE_FORMAT_JBG, 1, 0, "JBG"},
};

std::string FmtName(const ::testing::TestParamInfo<Fmt>& i) { return i.param.ext; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(Codecs, Formats, ::testing::ValuesIn(kFormats), FmtName);

// A cut JPEG or PNG (ImageMagick's, plain and interlaced) keeps the rows it
// holds and grey below them when the caller asks for it; it still fails
// for a caller that does not.
TEST(Files, CutJpegAndPngKeepTheirDecodedPartWhenAsked) {
  std::string dir = kxt::TempDir();
  const std::string ref = dir + "/ref.png";
  // Colour bands that change every row, far from grey.
  CKXImage a;
  ASSERT_TRUE(a.Create(96, 128, 24, 0));
  for (long y = 0; y < 128; ++y)
    for (long x = 0; x < 96; ++x)
      a.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(x * 2), static_cast<BYTE>(y * 2), 230, 0});
  ASSERT_TRUE(a.SaveFile(kxt::W(ref).c_str(), CXIMAGE_FORMAT_PNG));
  // A progressive JPEG cut inside a later scan's header still fails: libjpeg
  // reads every scan before it gives a row.
  struct Case { const char* name; std::vector<std::string> args; bool rowsKnown, mustLoad; } cases[] = {
      {"plain.jpg", {"-quality", "95"}, true, true},
      {"plain.png", {}, true, true},
      {"progressive.jpg", {"-interlace", "JPEG"}, false, false},
      {"adam7.png", {"-interlace", "PNG"}, false, true},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    std::vector<std::string> argv = {kxt::Convert(), ref};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(path);
    ASSERT_EQ(kxt::Run(argv), 0) << c.name;
    CKXImage whole;
    bool damaged = true;
    ASSERT_TRUE(LoadFileKeepingDamaged(whole, kxt::W(path).c_str(), &damaged)) << c.name;
    EXPECT_FALSE(damaged) << c.name;
    std::vector<unsigned char> data = kxt::ReadAll(path);
    data.resize(data.size() / 2);
    const std::string cut = dir + "/cut-" + c.name;
    ASSERT_TRUE(kxt::WriteAll(cut, data));
    CKXImage strict;
    EXPECT_FALSE(strict.LoadFile(kxt::W(cut).c_str())) << c.name;
    CKXImage kept;
    const bool loaded = LoadFileKeepingDamaged(kept, kxt::W(cut).c_str(), &damaged);
    if (!c.mustLoad && !loaded) continue;
    ASSERT_TRUE(loaded) << c.name;
    EXPECT_TRUE(damaged) << c.name;
    // The request ends with the call.
    EXPECT_FALSE(strict.LoadFile(kxt::W(cut).c_str())) << c.name;
    ASSERT_EQ(kept.GetWidth(), 96u);
    ASSERT_EQ(kept.GetHeight(), 128u);
    if (!c.rowsKnown) continue;
    // The top rows as the whole file gives them, the bottom one grey.
    const long h = 128;
    for (long x = 0; x < 96; x += 19) {
      const RGBQUAD top = kept.GetPixelColor(x, h - 1 - 2), want = whole.GetPixelColor(x, h - 1 - 2);
      EXPECT_LE(std::abs(top.rgbRed - want.rgbRed) + std::abs(top.rgbGreen - want.rgbGreen) +
                    std::abs(top.rgbBlue - want.rgbBlue), 6) << c.name << " x " << x;
      const RGBQUAD bottom = kept.GetPixelColor(x, 0);
      EXPECT_NEAR(bottom.rgbRed, 128, 2) << c.name;
      EXPECT_NEAR(bottom.rgbGreen, 128, 2) << c.name;
      EXPECT_NEAR(bottom.rgbBlue, 128, 2) << c.name;
    }
    // A file cut inside its header still fails.
    data.resize(20);
    ASSERT_TRUE(kxt::WriteAll(cut, data));
    CKXImage head;
    damaged = true;
    EXPECT_FALSE(LoadFileKeepingDamaged(head, kxt::W(cut).c_str(), &damaged)) << c.name;
    EXPECT_FALSE(damaged) << c.name;
  }
}

TEST(Files, IndexedAndGreyPngStayIndexed) {
  std::string dir = kxt::TempDir();
  for (WORD bpp : {1, 4, 8}) {
    CKXImage a = kxt::Pattern(19, 11, bpp);
    a.SetTransIndex(1);
    std::string p = dir + "/i" + std::to_string(bpp) + ".png";
    ASSERT_TRUE(a.SaveFile(kxt::W(p).c_str(), CXIMAGE_FORMAT_PNG));
    CKXImage b;
    ASSERT_TRUE(b.LoadFile(kxt::W(p).c_str()));
    EXPECT_EQ(b.GetBpp(), bpp);
    EXPECT_EQ(b.GetTransIndex(), 1);
    EXPECT_EQ(kxt::MaxDiff(a, b), 0);
  }
}

TEST(Files, UnknownAndMissingFail) {
  std::string dir = kxt::TempDir();
  std::string p = dir + "/x.bin";
  kxt::WriteAll(p, std::vector<unsigned char>(100, 'z'));
  CKXImage b = kxt::Pattern(3, 3);
  EXPECT_FALSE(b.LoadFile(kxt::W(p).c_str()));
  EXPECT_FALSE(b.IsValid());
  EXPECT_FALSE(b.LoadFile(kxt::W(dir + "/none.png").c_str()));
  EXPECT_FALSE(b.LoadFile(kxt::W(dir).c_str()));  // a folder
  CKXImage c = kxt::Pattern(3, 3);
  EXPECT_FALSE(c.SaveFile(kxt::W(dir + "/x.unknownext").c_str(), 0));
  EXPECT_FALSE(c.SaveFile(kxt::W(dir + "/nofolder/x.png").c_str(), 0));
  EXPECT_EQ(CxImage::GetTypeFromFileName(u"A.JPEG"), static_cast<DWORD>(CXIMAGE_FORMAT_JPG));
}

TEST(Files, SaveReplacesAtomically) {
  std::string dir = kxt::TempDir();
  std::string p = dir + "/a.png";
  CKXImage a = kxt::Pattern(8, 8);
  ASSERT_TRUE(a.SaveFile(kxt::W(p).c_str()));
  CKXImage empty;
  EXPECT_FALSE(empty.SaveFile(kxt::W(p).c_str()));  // nothing to write: the old file stays
  CKXImage b;
  EXPECT_TRUE(b.LoadFile(kxt::W(p).c_str()));
  std::string out;
  kxt::Run({"ls", dir}, &out);
  EXPECT_EQ(out, "a.png\n");
}

// PNM rows are written and read a row at a time: every depth comes back
// as its colours, an 8-bit grey picture through its palette.
TEST(Files, PnmRowsKeepColours) {
  std::string dir = kxt::TempDir();
  CKXImage base = kxt::Pattern(67, 41);
  CKXImage grey, neg, c32;
  ASSERT_TRUE(grey.Copy(base) && grey.GrayScale());
  ASSERT_TRUE(neg.Copy(grey));
  for (int i = 0; i < 256; ++i) neg.SetPaletteColor(static_cast<BYTE>(i), 255 - i, 255 - i, 255 - i);
  ASSERT_TRUE(c32.Copy(base) && c32.IncreaseBpp(32));
  for (CKXImage* img : {&base, &grey, &neg, &c32}) {
    std::vector<BYTE> enc;
    ASSERT_TRUE(img->Encode(enc, CXIMAGE_FORMAT_PNM));
    CKXImage back;
    ASSERT_TRUE(back.Decode(enc.data(), enc.size(), CXIMAGE_FORMAT_PNM));
    EXPECT_EQ(kxt::MaxDiff(back, *img), 0) << img->GetBpp();
    const std::string p = dir + "/p.pnm";
    ASSERT_TRUE(kxt::WriteAll(p, enc));
    std::string px;
    ASSERT_EQ(kxt::Run({kxt::Convert(), p, "-format", "%[pixel:p{5,7}]", "info:"}, &px), 0);
    RGBQUAD c = img->GetPixelColor(5, 40 - 7, false);
    char want[64];
    std::snprintf(want, sizeof(want), c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue ? "gray(%d)" : "srgb(%d,%d,%d)",
                  c.rgbRed, c.rgbGreen, c.rgbBlue);
    EXPECT_EQ(px, want) << img->GetBpp();
  }
}

// A file read straight from disk (binary 8-bit PNM) gives the bytes the
// in-memory decode gives, and damage is refused the same way.
TEST(Files, PnmFromDiskMatchesTheBufferDecode) {
  const std::string dir = kxt::TempDir();
  auto bytes = [](const std::string& head, size_t n, unsigned seed) {
    std::vector<BYTE> d(head.begin(), head.end());
    for (size_t i = 0; i < n; ++i) d.push_back(BYTE((seed = seed * 1103515245u + 12345u) >> 16));
    return d;
  };
  struct Case {
    const char* what;
    std::vector<BYTE> file;
    bool loads;
  } cases[] = {
      {"P6", bytes("P6\n7 5\n255\n", 7 * 5 * 3, 1), true},
      {"P5", bytes("P5 9 4 255\n", 9 * 4, 2), true},
      {"1xN", bytes("P6\n1 40\n255\n", 40 * 3, 3), true},
      {"Nx1", bytes("P6\n40 1\n255\n", 40 * 3, 4), true},
      {"comment", bytes("P6\n# made here\n3 2\n255\n", 3 * 2 * 3, 5), true},
      {"16-bit", bytes("P6\n3 2\n65535\n", 3 * 2 * 6, 6), true},
      {"trailing bytes", bytes("P5\n3 2\n255\n", 3 * 2 + 10, 7), true},
      {"cut short", bytes("P6\n7 5\n255\n", 7 * 5 * 3 - 1, 8), false},
      {"claims a huge picture", bytes("P6\n60000 60000\n255\n", 300, 9), false},
      {"zero width", bytes("P6\n0 5\n255\n", 30, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = dir + "/x.ppm";
    ASSERT_TRUE(kxt::WriteAll(p, c.file));
    CKXImage disk, mem;
    const bool fromDisk = disk.LoadFile(kxt::W(p).c_str());
    const bool fromMem = mem.Decode(c.file.data(), c.file.size(), CXIMAGE_FORMAT_PNM);
    EXPECT_EQ(fromDisk, c.loads);
    EXPECT_EQ(fromMem, c.loads);
    if (!c.loads) continue;
    EXPECT_EQ(disk.GetType(), DWORD(CXIMAGE_FORMAT_PNM));
    EXPECT_EQ(disk.GetBpp(), mem.GetBpp());
    EXPECT_EQ(kxt::MaxDiff(disk, mem), 0);
  }
}

// A JPEG is read from the file in pieces: the same picture as from its bytes,
// with markers skipped across pieces, and a file cut anywhere refused.
TEST(Files, JpegFromDiskMatchesTheBufferDecode) {
  const std::string dir = kxt::TempDir();
  CKXImage src;
  ASSERT_TRUE(src.Create(301, 203, 24));
  for (long y = 0; y < 203; ++y)
    for (long x = 0; x < 301; ++x)
      src.SetPixelColor(x, y, RGBQUAD{BYTE(x * 7 + y), BYTE(y * 5), BYTE((x ^ y) * 3), 0});
  std::vector<BYTE> plain;
  ASSERT_TRUE(src.Encode(plain, CXIMAGE_FORMAT_JPG));
  // Five 65 KB APP2 segments after the start marker: over a megabyte of
  // skipped bytes before the picture.
  std::vector<BYTE> padded(plain.begin(), plain.begin() + 2);
  for (int i = 0; i < 5; ++i) {
    padded.insert(padded.end(), {0xFF, 0xE2, 0xFD, 0xE8});
    padded.insert(padded.end(), 0xFDE8 - 2, BYTE(i));
  }
  padded.insert(padded.end(), plain.begin() + 2, plain.end());
  struct Case {
    const char* what;
    std::vector<BYTE> file;
    bool loads;
  } cases[] = {
      {"plain", plain, true},
      {"large markers", padded, true},
      {"cut in the markers", std::vector<BYTE>(padded.begin(), padded.begin() + 300000), false},
      {"cut in the scan", std::vector<BYTE>(padded.begin(), padded.end() - plain.size() / 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = dir + "/x.jpg";
    ASSERT_TRUE(kxt::WriteAll(p, c.file));
    CKXImage disk, mem;
    EXPECT_EQ(disk.LoadFile(kxt::W(p).c_str()), c.loads);
    EXPECT_EQ(mem.Decode(c.file.data(), c.file.size(), CXIMAGE_FORMAT_JPG), c.loads);
    if (c.loads) {
      EXPECT_EQ(kxt::MaxDiff(disk, mem), 0);
    }
  }
}

// Pictures large enough that their pages are first written by a helper
// thread ahead of the decoder: with and without that helper, decoded and
// written as PPM, they give djpeg's bytes, grey, 24-bit and 32-bit alike,
// and a file cut short keeps its decoded rows.
TEST(Jpeg, LargeDecodeToPpmEqualsDjpeg) {
  const std::string dir = kxt::TempDir();
  CKXImage colour = kxt::Pattern(2401, 1603);
  CKXImage grey;
  ASSERT_TRUE(grey.Copy(colour) && grey.GrayScale() && grey.IncreaseBpp(24));  // all-grey 24-bit: a grey JPEG
  struct Case {
    const char* what;
    CKXImage* img;
    bool bgra;
  } cases[] = {{"colour", &colour, false}, {"colour as 32-bit", &colour, true}, {"grey", &grey, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string jpg = dir + "/big.jpg", peer = dir + "/peer.ppm";
    c.img->SetJpegQuality(90);
    ASSERT_TRUE(c.img->SaveFile(kxt::W(jpg).c_str(), CXIMAGE_FORMAT_JPG));
    ASSERT_EQ(kxt::Run({"djpeg", "-outfile", peer, jpg}), 0);
    const std::vector<BYTE> want = kxt::ReadAll(peer);
    ASSERT_FALSE(want.empty());
    for (int pool : {1, 4}) {
      SCOPED_TRACE(pool);
      kx::SetPoolSize(pool);
      CKXImage d;
      d.SetDecodeBGRA(c.bgra);
      ASSERT_TRUE(d.LoadFile(kxt::W(jpg).c_str()));
      EXPECT_EQ(d.GetBpp(), c.img == &grey ? 8 : c.bgra ? 32 : 24);
      const std::string ours = dir + "/ours.ppm";
      ASSERT_TRUE(d.SaveFile(kxt::W(ours).c_str(), CXIMAGE_FORMAT_PNM));
      EXPECT_TRUE(kxt::ReadAll(ours) == want);
      // Read back from disk by rows: the same pixels.
      CKXImage back;
      ASSERT_TRUE(back.LoadFile(kxt::W(ours).c_str()));
      EXPECT_EQ(kxt::MaxDiff(back, d), 0);
    }
  }
  std::vector<BYTE> file = kxt::ReadAll(dir + "/big.jpg");
  const std::string cut = dir + "/cut.jpg", cutPpm = dir + "/cut.ppm";
  for (int pool : {1, 4}) {
    SCOPED_TRACE(pool);
    kx::SetPoolSize(pool);
    CKXImage whole, part;
    ASSERT_TRUE(whole.LoadFile(kxt::W(dir + "/big.jpg").c_str()));
    ASSERT_TRUE(kxt::WriteAll(cut, std::vector<BYTE>(file.begin(), file.begin() + file.size() / 2)));
    bool damaged = false;
    ASSERT_TRUE(LoadFileKeepingDamaged(part, kxt::W(cut).c_str(), &damaged));
    EXPECT_TRUE(damaged);
    ASSERT_EQ(part.GetHeight(), whole.GetHeight());
    const long h = long(whole.GetHeight());
    int differ = 0;  // the top rows, read before the cut
    for (long r = 0; r < 200; ++r) differ += std::memcmp(part.GetBits(h - 1 - r), whole.GetBits(h - 1 - r), 2401) != 0;
    EXPECT_EQ(differ, 0);
    // A PPM cut short is refused, the helper stopped on the way out.
    std::vector<BYTE> ppm = kxt::ReadAll(dir + "/ours.ppm");
    ppm.resize(ppm.size() - 1);
    ASSERT_TRUE(kxt::WriteAll(cutPpm, ppm));
    CKXImage refused;
    EXPECT_FALSE(refused.LoadFile(kxt::W(cutPpm).c_str()));
  }
  kx::SetPoolSize(0);
  // One-pixel rows and columns through the pieces the writer converts.
  for (SIZE s : {SIZE{1, 60001}, SIZE{60001, 1}}) {
    CKXImage a = kxt::Pattern(s.cx, s.cy), b;
    const std::string p = dir + "/thin.ppm";
    ASSERT_TRUE(a.SaveFile(kxt::W(p).c_str(), CXIMAGE_FORMAT_PNM));
    ASSERT_TRUE(b.LoadFile(kxt::W(p).c_str()));
    EXPECT_EQ(kxt::MaxDiff(a, b), 0) << s.cx << "x" << s.cy;
  }
}

TEST(Jpeg, QualityAndScaledDecode) {
  std::string dir = kxt::TempDir();
  CKXImage a = kxt::Pattern(320, 240);
  std::vector<BYTE> lo, hi;
  a.SetJpegQuality(20);
  ASSERT_TRUE(a.Encode(lo, CXIMAGE_FORMAT_JPG));
  a.SetJpegQuality(95);
  ASSERT_TRUE(a.Encode(hi, CXIMAGE_FORMAT_JPG));
  EXPECT_LT(lo.size(), hi.size());
  for (BYTE s : {2, 4, 8}) {
    CKXImage b;
    b.SetJpegScale(s);
    ASSERT_TRUE(b.Decode(hi.data(), hi.size()));
    EXPECT_EQ(b.GetWidth(), 320u / s);
    EXPECT_EQ(b.GetHeight(), 240u / s);
  }
}

// At 1/8 the decode reads what that size needs of each block (its DC, or
// for colour at half size the coefficients of libjpeg's 2 x 2 transform):
// the very pixels of libjpeg's own 1/8 decode (djpeg), for every sampling,
// restart markers, optimised tables and grey; streams it does not read
// (progressive, RGB) go through libjpeg. Dense blocks (quality 100 over
// grain: long codes, value bits past the step table's window, blocks that
// run to the last coefficient) and sparse ones (low quality, no grain:
// one step from the DC to the end of block) both.
TEST(Jpeg, EighthDecodeAgainstTheLibrarysOwn) {
  std::string dir = kxt::TempDir();
  // Grain everywhere (long codes, runs of zeros, sixteen-zero runs at low
  // quality) over colour ramps; odd sizes leave part MCUs at the edges.
  auto grained = [](long w, long h) {
    CKXImage a = kxt::Pattern(w, h);
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x) {
        RGBQUAD c = a.GetPixelColor(x, y);
        const int n = int((unsigned(x) * 7919u + unsigned(y) * 104729u) * 2654435761u >> 27) - 16;
        c.rgbRed = BYTE(std::clamp(c.rgbRed + n, 0, 255));
        c.rgbBlue = BYTE(std::clamp(c.rgbBlue - n, 0, 255));
        a.SetPixelColor(x, y, c);
      }
    return a;
  };
  CKXImage sources[] = {grained(1931, 1203), kxt::Pattern(1931, 1203), grained(1, 2999), grained(2999, 1),
                        grained(37, 23)};
  enum { kGrain, kPlain, kColumn, kRow, kTiny };
  struct Case {
    const char* name;
    int source;
    std::vector<std::string> options;
    bool direct;  // read here, not handed to libjpeg
  };
  const Case cases[] = {
      {"420", kGrain, {"-quality", "92", "-sample", "2x2"}, true},
      {"422", kGrain, {"-quality", "75", "-sample", "2x1"}, true},
      {"444", kGrain, {"-quality", "95", "-sample", "1x1"}, true},
      {"411", kGrain, {"-quality", "90", "-sample", "4x1"}, true},
      {"quarter colour", kGrain, {"-quality", "90", "-sample", "4x2"}, false},
      {"grey", kGrain, {"-quality", "85", "-grayscale"}, true},
      {"low", kGrain, {"-quality", "8", "-sample", "2x2"}, true},
      {"dense 444", kGrain, {"-quality", "100", "-sample", "1x1"}, true},
      {"dense 420", kGrain, {"-quality", "100", "-sample", "2x2"}, true},
      {"dense optimised", kGrain, {"-quality", "100", "-sample", "2x1", "-optimize"}, true},
      {"dense grey", kGrain, {"-quality", "100", "-grayscale"}, true},
      {"sparse 420", kPlain, {"-quality", "30", "-sample", "2x2"}, true},
      {"sparse 444", kPlain, {"-quality", "30", "-sample", "1x1", "-optimize"}, true},
      {"restarts", kGrain, {"-quality", "90", "-sample", "2x2", "-restart", "3B"}, true},
      {"restart every MCU", kGrain, {"-quality", "100", "-sample", "2x1", "-restart", "1B"}, true},
      {"restart odd", kPlain, {"-quality", "30", "-sample", "1x1", "-restart", "7B"}, true},
      {"restart rows", kGrain, {"-quality", "90", "-sample", "1x1", "-restart", "1"}, true},
      {"optimised", kGrain, {"-quality", "90", "-optimize"}, true},
      {"column 420", kColumn, {"-quality", "100", "-sample", "2x2"}, true},
      {"column grey", kColumn, {"-quality", "90", "-grayscale", "-restart", "1B"}, true},
      {"row 422", kRow, {"-quality", "100", "-sample", "2x1"}, true},
      {"row 444", kRow, {"-quality", "50", "-sample", "1x1"}, true},
      {"tiny 420", kTiny, {"-quality", "90", "-sample", "2x2"}, true},
      {"tiny 444", kTiny, {"-quality", "100", "-sample", "1x1"}, true},
      {"tiny grey", kTiny, {"-quality", "75", "-grayscale"}, true},
      {"progressive", kGrain, {"-quality", "90", "-progressive"}, false},
      {"rgb", kGrain, {"-quality", "90", "-rgb"}, false},
  };
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(sources[i].SaveFile(kxt::W(dir + "/src" + std::to_string(i) + ".ppm").c_str(), CXIMAGE_FORMAT_PNM));
  size_t largest = 0;
  for (const Case& c : cases) {
    CKXImage& src = sources[c.source];
    const std::string jpg = dir + "/a.jpg", ref = dir + "/ref.ppm";
    std::vector<std::string> cj{"cjpeg"};
    cj.insert(cj.end(), c.options.begin(), c.options.end());
    cj.insert(cj.end(), {"-outfile", jpg, dir + "/src" + std::to_string(c.source) + ".ppm"});
    ASSERT_EQ(kxt::Run(cj), 0) << c.name;
    ASSERT_EQ(kxt::Run({"djpeg", "-scale", "1/8", "-pnm", "-outfile", ref, jpg}), 0) << c.name;
    CKXImage peer, ours;
    ASSERT_TRUE(peer.LoadFile(kxt::W(ref).c_str())) << c.name;
    const std::vector<BYTE> file = kxt::ReadAll(jpg);
    largest = std::max(largest, file.size());
    ours.SetJpegScale(8);
    ASSERT_TRUE(ours.Decode(file.data(), file.size(), CXIMAGE_FORMAT_JPG)) << c.name;
    ASSERT_EQ(ours.GetWidth(), (src.GetWidth() + 7) / 8) << c.name;
    ASSERT_EQ(ours.GetHeight(), (src.GetHeight() + 7) / 8) << c.name;
    const bool grey = std::string(c.name).find("grey") != std::string::npos;
    EXPECT_EQ(ours.GetBpp(), grey ? 8 : 24) << c.name;
    EXPECT_EQ(kxt::MaxDiff(ours, peer), 0) << c.name;
    CKXImage direct;
    EXPECT_EQ(kx::DecodeJpegEighth(direct, file.data(), file.size()) == kx::EighthDecode::kDecoded, c.direct) << c.name;
    // Cut into more parts than the size would get: parts of a few blocks
    // meet late, and in the tiny pictures mostly never (the part before
    // then reads on to the end).
    for (int parts : {2, 9, 57}) {
      CKXImage split;
      ASSERT_EQ(kx::DecodeJpegEighth(split, file.data(), file.size(), parts) == kx::EighthDecode::kDecoded, c.direct)
          << c.name << " in " << parts;
      if (c.direct) {
        EXPECT_EQ(kxt::MaxDiff(split, peer), 0) << c.name << " in " << parts;
      }
    }
    // Read in turn from a head that ends just past the scan's start, in
    // pieces of a few bytes or more (so that an FF and the byte after it fall
    // into different pieces): the same picture, or handed on as above.
    size_t sos = 2;
    while (sos + 4 < file.size() && !(file[sos] == 0xFF && file[sos + 1] == 0xDA)) ++sos;
    ASSERT_LT(sos + 4, file.size()) << c.name;
    const size_t head = std::min(file.size(), sos + 2 + ((size_t(file[sos + 2]) << 8) | file[sos + 3]) + 3);
    auto streamed = [&](CKXImage& out, const std::vector<BYTE>& bytes, size_t chunk, size_t ends) {
      size_t at = head;
      const std::function<size_t(BYTE*, size_t)> read = [&](BYTE* to, size_t n) {
        n = std::min(n, ends - std::min(ends, at));
        std::memcpy(to, bytes.data() + at, n);
        at += n;
        return n;
      };
      return kx::DecodeJpegEighth(out, bytes.data(), head, bytes.size(), read, chunk);
    };
    for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(4093)}) {
      CKXImage inTurn;
      ASSERT_EQ(streamed(inTurn, file, chunk, file.size()) == kx::EighthDecode::kDecoded, c.direct)
          << c.name << " in pieces of " << chunk;
      if (c.direct) {
        EXPECT_EQ(kxt::MaxDiff(inTurn, peer), 0) << c.name << " in pieces of " << chunk;
      }
    }
    // A file that ends early while it is read: not handled.
    CKXImage early;
    EXPECT_EQ(streamed(early, file, 4093, head + (file.size() - head) / 2), kx::EighthDecode::kNotHandled) << c.name;
    // Asked for BGRA: the same colours, opaque.
    CKXImage bgra;
    bgra.SetJpegScale(8);
    bgra.SetDecodeBGRA(true);
    ASSERT_TRUE(bgra.Decode(file.data(), file.size(), CXIMAGE_FORMAT_JPG)) << c.name;
    if (ours.GetBpp() == 24) {
      EXPECT_EQ(bgra.GetBpp(), 32) << c.name;
      EXPECT_EQ(bgra.GetPixelColor(0, 0, true).rgbReserved, 255) << c.name;
      EXPECT_EQ(kxt::MaxDiff(ours, bgra), 0) << c.name;
    }
    // Cut short: refused as the full decode refuses it.
    CKXImage cut;
    cut.SetJpegScale(8);
    EXPECT_FALSE(cut.Decode(file.data(), file.size() * 2 / 3, CXIMAGE_FORMAT_JPG)) << c.name;
    if (c.source == kTiny) continue;  // its file is mostly headers
    // Damaged inside (the large files are split into parts here): whatever
    // libjpeg makes of it, never a picture of parts that did not meet.
    std::vector<BYTE> bad = file;
    for (size_t i = 0; i < 64; ++i) bad[bad.size() * 3 / 5 + i] = BYTE(i * 37);
    const std::string badPath = dir + "/bad.jpg";
    ASSERT_TRUE(kxt::WriteAll(badPath, bad));
    kxt::Run({"djpeg", "-scale", "1/8", "-pnm", "-outfile", ref, badPath});
    CKXImage badPeer, badOurs;
    badOurs.SetJpegScale(8);
    ASSERT_TRUE(badPeer.LoadFile(kxt::W(ref).c_str())) << c.name;
    ASSERT_TRUE(badOurs.Decode(bad.data(), bad.size(), CXIMAGE_FORMAT_JPG)) << c.name;
    EXPECT_EQ(kxt::MaxDiff(badOurs, badPeer), 0) << c.name;
    // In many parts too: libjpeg's picture, or handed to it.
    CKXImage badSplit;
    if (kx::DecodeJpegEighth(badSplit, bad.data(), bad.size(), 57) == kx::EighthDecode::kDecoded) {
      EXPECT_EQ(kxt::MaxDiff(badSplit, badPeer), 0) << c.name;
    }
    // Read in turn: as the whole stream is read.
    CKXImage badWhole, badInTurn;
    const kx::EighthDecode whole = kx::DecodeJpegEighth(badWhole, bad.data(), bad.size());
    ASSERT_EQ(streamed(badInTurn, bad, 7, bad.size()), whole) << c.name;
    if (whole == kx::EighthDecode::kDecoded) {
      EXPECT_EQ(kxt::MaxDiff(badInTurn, badWhole), 0) << c.name;
    }
  }
  EXPECT_GT(largest, size_t(4) << 18);  // several parts
}

// Large pictures are encoded in strips joined by restart markers: the file
// must decode cleanly everywhere and to exactly the pixels of one
// uninterrupted encode (cjpeg, same library and settings).
TEST(Jpeg, StripEncodeEqualsOneStream) {
  std::string dir = kxt::TempDir();
  // Odd sizes: a last strip and a last MCU column that are partial.
  CKXImage a = kxt::Pattern(1931, 1203);
  a.SetJpegQuality(90);
  const std::string ours = dir + "/ours.jpg", ppm = dir + "/a.ppm", peer = dir + "/peer.jpg";
  ASSERT_TRUE(a.SaveFile(kxt::W(ours).c_str(), CXIMAGE_FORMAT_JPG));
  ASSERT_TRUE(a.SaveFile(kxt::W(ppm).c_str(), CXIMAGE_FORMAT_PNM));
  // Quality 90 keeps full-resolution colour, as -sample 1x1 asks cjpeg.
  ASSERT_EQ(kxt::Run({"cjpeg", "-quality", "90", "-sample", "1x1", "-outfile", peer, ppm}), 0);
  // djpeg exits with 2 on any warning (a wrong marker, missing data).
  ASSERT_EQ(kxt::Run({"djpeg", "-outfile", dir + "/back.ppm", ours}), 0);
  std::string info;
  ASSERT_EQ(kxt::Run({"identify", "-format", "%w %h %[colorspace]", ours}, &info), 0);
  EXPECT_EQ(info, "1931 1203 sRGB");
  CKXImage x, y;
  ASSERT_TRUE(x.LoadFile(kxt::W(ours).c_str()));
  ASSERT_TRUE(y.LoadFile(kxt::W(peer).c_str()));
  EXPECT_EQ(kxt::MaxDiff(x, y), 0);
  // 32-bit pictures go in without a 24-bit copy and give the same file.
  CKXImage b;
  ASSERT_TRUE(b.Copy(a));
  ASSERT_TRUE(b.IncreaseBpp(32));
  std::vector<BYTE> e24, e32;
  ASSERT_TRUE(a.Encode(e24, CXIMAGE_FORMAT_JPG));
  ASSERT_TRUE(b.Encode(e32, CXIMAGE_FORMAT_JPG));
  EXPECT_EQ(e24, e32);
}

// A grey picture is stored with one channel, small or large, 8 or 24 bits.
TEST(Jpeg, GreyPicturesWriteOneChannel) {
  std::string dir = kxt::TempDir();
  for (long w : {300L, 2100L}) {
    CKXImage g = kxt::Pattern(w, 900);
    ASSERT_TRUE(g.GrayScale());
    CKXImage g24;
    ASSERT_TRUE(g24.Copy(g));
    ASSERT_TRUE(g24.IncreaseBpp(24));
    for (CKXImage* img : {&g, &g24}) {
      const std::string p = dir + "/g" + std::to_string(w) + "_" + std::to_string(img->GetBpp()) + ".jpg";
      ASSERT_TRUE(img->SaveFile(kxt::W(p).c_str(), CXIMAGE_FORMAT_JPG));
      std::string info;
      ASSERT_EQ(kxt::Run({"identify", "-format", "%[colorspace] %[channels]", p}, &info), 0);
      EXPECT_EQ(info.substr(0, 4), "Gray") << p << " " << info;
      ASSERT_EQ(kxt::Run({"djpeg", "-outfile", dir + "/g.pgm", p}), 0) << p;
      CKXImage back;
      ASSERT_TRUE(back.LoadFile(kxt::W(p).c_str()));
      EXPECT_EQ(back.GetBpp(), 8);
      EXPECT_LT(kxt::MeanDiff(back, g), 3.0) << p;
    }
  }
  // A grey palette that is not the identity is applied, not bypassed.
  CKXImage neg = kxt::Pattern(40, 30);
  ASSERT_TRUE(neg.GrayScale());
  for (int i = 0; i < 256; ++i) neg.SetPaletteColor(static_cast<BYTE>(i), 255 - i, 255 - i, 255 - i);
  std::vector<BYTE> negEnc;
  ASSERT_TRUE(neg.Encode(negEnc, CXIMAGE_FORMAT_JPG));
  CKXImage negBack;
  ASSERT_TRUE(negBack.Decode(negEnc.data(), negEnc.size(), CXIMAGE_FORMAT_JPG));
  EXPECT_LT(kxt::MeanDiff(negBack, neg), 3.0);
  // One colour pixel keeps all three channels.
  CKXImage c = kxt::Solid(64, 64, 24, RGBQUAD{90, 90, 90, 0});
  c.GetBits(63)[63 * 3] = 200;
  std::vector<BYTE> enc;
  ASSERT_TRUE(c.Encode(enc, CXIMAGE_FORMAT_JPG));
  CKXImage back;
  ASSERT_TRUE(back.Decode(enc.data(), enc.size(), CXIMAGE_FORMAT_JPG));
  EXPECT_EQ(back.GetBpp(), 24);
}

TEST(Jpeg, ExifOrientationsComeOutUpright) {
  std::string dir = kxt::TempDir();
  // An asymmetric picture: red block at the top-left as seen.
  CKXImage up;
  up.Create(60, 40, 24);
  up.SetRectColor(0, 0, 60, 40, RGBQUAD{255, 255, 255, 0});
  up.SetRectColor(0, 40, 20, 30, RGBQUAD{0, 0, 255, 0});
  std::string ref = dir + "/up.png";
  ASSERT_TRUE(up.SaveFile(kxt::W(ref).c_str()));
  for (int o = 1; o <= 8; ++o) {
    // ImageMagick lays the picture out as a camera stores it for orientation o;
    // our encoder adds an EXIF block that names o.
    static const char* undo[9] = {"", "", "-flop", "-rotate 180", "-flip", "-transpose", "-rotate 270", "-transverse", "-rotate 90"};
    std::string stored = dir + "/s" + std::to_string(o) + ".png", p = dir + "/o" + std::to_string(o) + ".jpg";
    std::vector<std::string> argv = {kxt::Convert(), ref};
    std::string u = undo[o];
    if (!u.empty()) {
      size_t sp = u.find(' ');
      argv.push_back(u.substr(0, sp));
      if (sp != std::string::npos) argv.push_back(u.substr(sp + 1));
    }
    argv.push_back(stored);
    ASSERT_EQ(kxt::Run(argv), 0);
    CKXImage s;
    ASSERT_TRUE(s.LoadFile(kxt::W(stored).c_str()));
    std::vector<BYTE> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                              0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<BYTE>(o), 0, 0, 0, 0, 0, 0, 0};
    s.SetExifData(exif);
    s.SetJpegQuality(95);
    ASSERT_TRUE(s.SaveFile(kxt::W(p).c_str(), CXIMAGE_FORMAT_JPG));
    std::string seen;
    ASSERT_EQ(kxt::Run({"identify", "-format", "%[orientation]", p}, &seen), 0);
    static const char* names[9] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft", "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
    EXPECT_EQ(seen, names[o]);
    CKXImage b;
    ASSERT_TRUE(b.LoadFile(kxt::W(p).c_str()));
    EXPECT_EQ(b.GetExifOrientation(), o) << o;
    ASSERT_TRUE(b.RotateExif(0));
    ASSERT_EQ(b.GetWidth(), 60u) << o;
    ASSERT_EQ(b.GetHeight(), 40u) << o;
    RGBQUAD tl = b.GetPixelColor(5, 35), br = b.GetPixelColor(55, 5);
    EXPECT_GT(tl.rgbRed, 200) << o;
    EXPECT_LT(tl.rgbBlue, 60) << o;
    EXPECT_GT(br.rgbBlue, 200) << o;
  }
}

namespace {

// A picture as another program decodes it to raw RGB rows, top row first.
CKXImage FromRawRgb(const std::string& raw, long w, long h) {
  CKXImage img;
  img.Create(w, h, 24, 0);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(raw.data()) + (y * w + x) * 3;
      img.SetPixelColor(x, h - 1 - y, RGB(p[0], p[1], p[2]));
    }
  return img;
}

CKXImage FfmpegDecode(const std::string& path, long w, long h) {
  std::string raw;
  EXPECT_EQ(kxt::Run({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &raw), 0);
  EXPECT_EQ(raw.size(), size_t(w * h * 3)) << path;
  return raw.size() == size_t(w * h * 3) ? FromRawRgb(raw, w, h) : CKXImage();
}

}  // namespace

// The descriptor's origin bit decides which stored row is the top one, in
// both origins, raw and RLE: files written by ImageMagick with the origin
// named, read here as ImageMagick (-auto-orient) and ffmpeg read them; and
// ours read the same way by both.
TEST(Tga, OriginBitBothWays) {
  const std::string dir = kxt::TempDir();
  CKXImage ref = kxt::Pattern(29, 17, 24);
  ref.SetPixelColor(0, 16, RGB(255, 0, 0));  // the top left corner
  const std::string png = dir + "/tga-ref.png";
  ASSERT_TRUE(ref.SaveFile(kxt::W(png).c_str(), CXIMAGE_FORMAT_PNG));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    BYTE descBit;
  } cases[] = {
      {"top-left", {"-orient", "TopLeft"}, 0x20},
      {"top-left rle", {"-orient", "TopLeft", "-compress", "RLE"}, 0x20},
      // ImageMagick stores its rows top first whatever the origin it names:
      // turned over first, they are the bottom-left file of the picture.
      {"bottom-left", {"-flip", "-orient", "BottomLeft"}, 0},
      {"bottom-left rle", {"-flip", "-orient", "BottomLeft", "-compress", "RLE"}, 0},
  };
  for (const Case& c : cases) {
    std::string tga = dir + "/" + c.name + ".tga";
    std::replace(tga.begin(), tga.end(), ' ', '-');
    std::vector<std::string> argv = {kxt::Convert(), png};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(tga);
    ASSERT_EQ(kxt::Run(argv), 0) << c.name;
    const std::vector<unsigned char> bytes = kxt::ReadAll(tga);
    ASSERT_GT(bytes.size(), 18u);
    ASSERT_EQ(bytes[17] & 0x20, c.descBit) << c.name;
    EXPECT_EQ(kxt::MaxDiff(FfmpegDecode(tga, 29, 17), ref), 0) << c.name;  // the file is the picture
    CKXImage ours;
    ASSERT_TRUE(ours.LoadFile(kxt::W(tga).c_str())) << c.name;
    EXPECT_EQ(kxt::MaxDiff(ours, ref), 0) << c.name;
  }
  // Ours: bottom-left as most writers do, upright for both readers.
  const std::string mine = dir + "/tga-ours.tga", back = dir + "/tga-back.png";
  ASSERT_TRUE(ref.SaveFile(kxt::W(mine).c_str(), CXIMAGE_FORMAT_TGA));
  EXPECT_EQ(kxt::MaxDiff(FfmpegDecode(mine, 29, 17), ref), 0);
  ASSERT_EQ(kxt::Run({kxt::Convert(), mine, "-auto-orient", "PNG24:" + back}), 0);
  CKXImage magick;
  ASSERT_TRUE(magick.LoadFile(kxt::W(back).c_str()));
  EXPECT_EQ(kxt::MaxDiff(magick, ref), 0);
}
