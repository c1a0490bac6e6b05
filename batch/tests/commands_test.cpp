// Every picture command with the values of its row, on real files, checked
// by its texts, by ImageMagick's reading of the result and by its pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "batch/qvbatch.h"
#include "batch_support.h"
#include "kximage/effect_descriptions.h"

namespace {

struct Row {
  const char* word;
  std::vector<std::string> values;
  int changes = 1;  // 1 the pixels differ from the input afterwards, 0 they do not, -1 either
};

const Row kRows[] = {
    {"SkinSanding", {"4", "8"}, -1},  // only skin tones are smoothed
    {"Resize", {"30", "20"}},
    {"RotaryZoom", {"30", "1.5", "1.5"}},
    {"GrayScale", {}},
    {"ColorTone", {"80FF0000", "50"}},
    {"Mosaic", {"8"}},
    {"Invert", {}},
    {"BlurMotion", {"10", "45"}},
    {"BlurRadial", {"10", "0", "0"}},
    {"BlurZoom", {"20", "0", "0"}},
    {"Noisify", {"40", "1"}},
    {"Splash", {"5"}},
    {"Posterize", {"4"}},
    {"Grid3D", {"16", "128"}},
    {"Shift", {"10"}},
    {"Ribbon", {"20", "5"}},
    {"Bulge", {"80", "0", "0"}},
    {"Twist", {"20", "80.7", "0", "0"}},
    {"Illusion", {"4"}},
    {"Wave", {"20", "8", "0.5"}},
    {"Ripple", {"20", "8", "1"}},
    {"TileReflection", {"16", "10", "45"}},
    {"RaiseFrame", {"10"}},
    {"HalftoneM3", {}},
    {"Threshold", {"128"}},
    {"Solarize", {"128"}},
    {"BrightnessContrast", {"30", "20"}},
    {"HueSaturation", {"40", "-30"}},
    {"Gamma", {"150"}},
    {"ShiftRGB", {"20", "-20", "10"}},
    {"Flip", {}},
    {"Mirror", {}},
    {"InvertedImage", {"1", "0.5", "0"}},
    {"AutoControst", {}},
    {"AutoLevel", {}},
    {"FaceLift", {}, 0},      // no face in a ramp: unchanged
    {"EyeEnlarge", {}, 0},
};

long MaxDiff(const CxImage& a, const CxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 256;
  long m = 0;
  for (long y = 0; y < long(a.GetHeight()); ++y)
    for (long x = 0; x < long(a.GetWidth()); ++x) {
      RGBQUAD p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
      m = std::max({m, long(std::abs(p.rgbRed - q.rgbRed)), long(std::abs(p.rgbGreen - q.rgbGreen)),
                    long(std::abs(p.rgbBlue - q.rgbBlue))});
    }
  return m;
}

class BatchCommands : public ::testing::TestWithParam<const char*> {};

// PNG keeps the pixels for the comparison; TIFF and BMP show that the
// output follows the input's extension whatever the output is called.
TEST_P(BatchCommands, EveryRowRunsAndWritesTheInputsFormat) {
  const std::string ext = GetParam();
  const std::string dir = bt::TempDir();
  const std::string in = dir + "/in." + ext;
  CKXImage src = bt::Ramp(96, 64);
  ASSERT_TRUE(bt::Save(src, in, ext == "png" ? CXIMAGE_FORMAT_PNG : ext == "tif" ? CXIMAGE_FORMAT_TIF
                                                                                   : CXIMAGE_FORMAT_BMP));
  const std::string magick = ext == "png" ? "PNG" : ext == "tif" ? "TIFF" : "BMP3";
  for (const Row& row : kRows) {
    const std::string out = dir + "/" + row.word + ".out";
    std::vector<std::string> args{row.word, in, out};
    args.insert(args.end(), row.values.begin(), row.values.end());
    bt::RunResult r = bt::Batch(args);
    EXPECT_EQ(r.out, std::string("Loading\r\n") + row.word + "\r\nComplete\r\n") << row.word;
    EXPECT_EQ(r.rc, 0) << row.word;
    EXPECT_EQ(bt::Identify(out), magick) << row.word;
    if (ext != "png") continue;
    CKXImage res;
    ASSERT_TRUE(res.Load(bt::W(out).c_str())) << row.word;
    if (row.changes == 1) {
      EXPECT_GT(MaxDiff(res, src), 0) << row.word;
    } else if (row.changes == 0) {
      EXPECT_EQ(MaxDiff(res, src), 0) << row.word;
    }
    // With one value fewer than the row gives, nothing runs.
    if (!row.values.empty()) {
      args.pop_back();
      unlink(out.c_str());
      r = bt::Batch(args);
      EXPECT_EQ(r.out, "Error : Not enough parameters\n") << row.word;
      EXPECT_FALSE(bt::Exists(out)) << row.word;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, BatchCommands, ::testing::Values("png", "tif", "bmp"));

TEST(BatchGeometry, ResizeFlipAndMirrorMovePixelsAsAsked) {
  const std::string dir = bt::TempDir(), in = dir + "/g.png";
  CKXImage src = bt::Ramp(60, 40);
  src.SetPixelColor(0, 39, RGBQUAD{0, 0, 255, 255});  // top-left red
  ASSERT_TRUE(bt::Save(src, in, CXIMAGE_FORMAT_PNG));
  ASSERT_EQ(bt::Batch({"Resize", in, dir + "/r.png", "31", "17"}).rc, 0);
  EXPECT_EQ(bt::IdentifySize(dir + "/r.png"), "31x17");
  CKXImage img;
  ASSERT_EQ(bt::Batch({"Flip", in, dir + "/f.png"}).rc, 0);
  ASSERT_TRUE(img.Load(bt::W(dir + "/f.png").c_str()));
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(img, 0, 39), RGBQUAD{0, 0, 255, 0}, 0));
  ASSERT_EQ(bt::Batch({"Mirror", in, dir + "/m.png"}).rc, 0);
  ASSERT_TRUE(img.Load(bt::W(dir + "/m.png").c_str()));
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(img, 59, 0), RGBQUAD{0, 0, 255, 0}, 0));
}

// The line blurs step in 16.16 fixed point: a picture wider than 32767
// pixels needs more than 32 bits (the 32-bit build's long). A sample lies
// between the pixel and the centre, so on a grey ramp each result lies
// between the two pixels' values.
TEST(BatchGeometry, LineBlursOfAVeryWidePictureStayBetweenThePixelAndTheCentre) {
  const std::string dir = bt::TempDir(), in = dir + "/wide.png";
  const long w = 40000, h = 3;
  auto grey = [&](long x) { return int(x * 255 / w); };
  CKXImage src;
  src.Create(w, h, 24);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) src.SetPixelColor(x, y, RGBQUAD{BYTE(grey(x)), BYTE(grey(x)), BYTE(grey(x)), 255});
  ASSERT_TRUE(bt::Save(src, in, CXIMAGE_FORMAT_PNG));
  for (const char* word : {"BlurZoom", "BlurRadial"}) {
    const std::string out = dir + "/" + word + ".png";
    ASSERT_EQ(bt::Batch({word, in, out, word == std::string("BlurZoom") ? "50" : "90", "0", "0"}).rc, 0) << word;
    CKXImage res;
    ASSERT_TRUE(res.Load(bt::W(out).c_str())) << word;
    const int centre = grey(w / 2);
    int wrong = 0;
    for (long x = 0; x < w; x += 7) {
      const int v = bt::PixelTopDown(res, x, 1).rgbGreen;
      if (v < std::min(grey(x), centre) - 1 || v > std::max(grey(x), centre) + 1) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << word;
    EXPECT_GT(MaxDiff(res, src), 10) << word << ": blurred";
  }
}

TEST(BatchColour, ColourValuesAreARGBHex) {
  // ColorTone towards pure red: a grey picture turns reddish.
  const std::string dir = bt::TempDir(), in = dir + "/grey.png";
  CKXImage grey = bt::Flat(20, 20, RGBQUAD{128, 128, 128, 255});
  ASSERT_TRUE(bt::Save(grey, in, CXIMAGE_FORMAT_PNG));
  for (const char* colour : {"80FF0000", "0x80FF0000"}) {
    ASSERT_EQ(bt::Batch({"ColorTone", in, dir + "/t.png", colour, "255"}).rc, 0);
    CKXImage img;
    ASSERT_TRUE(img.Load(bt::W(dir + "/t.png").c_str()));
    RGBQUAD p = img.GetPixelColor(10, 10);
    EXPECT_GT(p.rgbRed, p.rgbGreen + 20) << colour;
    EXPECT_GT(p.rgbRed, p.rgbBlue + 20) << colour;
  }
}

TEST(BatchFrame, FrameIsLaidOverAndTheInputsFormatKept) {
  const std::string dir = bt::TempDir(), photo = dir + "/photo.jpg", frame = dir + "/frame.png";
  CKXImage p = bt::Flat(80, 60, RGBQUAD{200, 200, 200, 255});
  ASSERT_TRUE(bt::Save(p, photo, CXIMAGE_FORMAT_JPG));
  // An opaque black border ring with a clear middle.
  CKXImage f;
  f.Create(80, 60, 32);
  f.SetRectColor(0, 0, 80, 60, RGBQUAD{0, 0, 0, 255}, true);
  f.SetRectColor(10, 10, 70, 50, RGBQUAD{0, 0, 0, 0}, true);
  ASSERT_TRUE(bt::Save(f, frame, CXIMAGE_FORMAT_PNG));
  bt::RunResult r = bt::Batch({"Frame", photo, photo, frame, "1", "0"});
  EXPECT_EQ(r.out, "Loading\r\nFrame\r\nComplete\r\n");
  EXPECT_EQ(bt::Identify(photo), "JPEG");
  CKXImage img;
  ASSERT_TRUE(img.Load(bt::W(photo).c_str()));
  EXPECT_LT(img.GetPixelColor(2, 2).rgbRed, 40);
  EXPECT_GT(img.GetPixelColor(40, 30).rgbRed, 160);
  // A frame that does not load leaves the photo framed by nothing.
  r = bt::Batch({"Frame", photo, dir + "/nf.jpg", dir + "/nothing.png", "1", "0"});
  EXPECT_EQ(r.out, "Loading\r\nFrame\r\nComplete\r\n");
  EXPECT_EQ(bt::Identify(dir + "/nf.jpg"), "JPEG");
}

TEST(BatchFrame, AnEmptyFramePathIsAValueAndSavesTheInputUnchanged) {
  const std::string dir = bt::TempDir(), in = dir + "/q.png", out = dir + "/o.png";
  CKXImage ramp = bt::Ramp(40, 30);
  ASSERT_TRUE(bt::Save(ramp, in, CXIMAGE_FORMAT_PNG));
  bt::RunResult r = bt::Batch({"Frame", in, out, "", "5", "1"});
  EXPECT_EQ(r.out, "Loading\r\nFrame\r\nComplete\r\n");
  EXPECT_EQ(r.rc, 0);
  CKXImage a, b;
  ASSERT_TRUE(a.Load(bt::W(in).c_str()));
  ASSERT_TRUE(b.Load(bt::W(out).c_str()));
  EXPECT_EQ(MaxDiff(a, b), 0);
  // Still one value short without it.
  r = bt::Batch({"Frame", in, out, "5", "1"});
  EXPECT_EQ(r.out, "Error : Not enough parameters\n");
}

TEST(BatchBeauty, ABadMaskIsRefusedBeforeAnythingIsWritten) {
  const std::string dir = bt::TempDir(), in = dir + "/q.png", out = dir + "/o.png";
  CKXImage ramp = bt::Ramp(40, 30);
  ASSERT_TRUE(bt::Save(ramp, in, CXIMAGE_FORMAT_PNG));
  for (const char* bad : {"15.7", "x", ""}) {
    bt::RunResult r = bt::Batch({"AutoCosmet", in, out, bad});
    EXPECT_EQ(r.out, "Error : Invalid value " + std::string(bad) + "\n") << bad;
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(access(out.c_str(), F_OK), 0) << bad;
  }
}

const char* kPortrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

TEST(BatchBeauty, AutoCosmetRunsTheChosenStepsInOrder) {
  if (access(kPortrait, R_OK) != 0) GTEST_SKIP() << "no portrait picture";
  const std::string dir = bt::TempDir(), in = dir + "/face.png";
  ASSERT_EQ(bt::Run("cp", {kPortrait, in}).rc, 0);
  bt::RunResult r = bt::Batch({"AutoCosmet", in, dir + "/all.png", "15"});
  EXPECT_EQ(r.out, "Loading\r\nEyeEnlarge\r\nFaceLift\r\nSkinSanding\r\nAutoLevel\r\nComplete\r\n");
  r = bt::Batch({"AutoCosmet", in, dir + "/skin.png", "1"});
  EXPECT_EQ(r.out, "Loading\r\nSkinSanding\r\nComplete\r\n");
  r = bt::Batch({"AutoCosmet", in, dir + "/none.png", "0"});
  EXPECT_EQ(r.out, "Loading\r\nComplete\r\n");
  CKXImage src, all, none;
  ASSERT_TRUE(src.Load(bt::W(in).c_str()));
  ASSERT_TRUE(all.Load(bt::W(dir + "/all.png").c_str()));
  ASSERT_TRUE(none.Load(bt::W(dir + "/none.png").c_str()));
  EXPECT_EQ(MaxDiff(none, src), 0);
  EXPECT_GT(MaxDiff(all, src), 10);
  EXPECT_EQ(bt::Identify(dir + "/all.png"), "PNG");
}

// A dark figure on a light, slightly textured background.
CKXImage Portrait(long w, long h) {
  CKXImage img = bt::Flat(w, h, RGBQUAD{210, 210, 210, 255});
  img.EffectNoisify(6, true);
  // Head and shoulders, top-down: the head from 10 % to 40 % of the height,
  // the body from 40 % down to the bottom edge.
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const long td = h - 1 - y;
      const double dx = (x - w / 2.0) / (0.15 * w), dy = (td - 0.25 * h) / (0.15 * h);
      const bool head = dx * dx + dy * dy <= 1;
      const bool body = td >= long(0.4 * h) && x >= long(0.15 * w) && x < long(0.85 * w);
      if (head || body) img.SetPixelColor(x, y, RGBQUAD{40, 60, 90, 255});
    }
  return img;
}

TEST(BatchBeauty, AutoPhotoBGPaintsTheBackground) {
  const std::string dir = bt::TempDir(), in = dir + "/portrait.png";
  CKXImage src = Portrait(200, 250);
  ASSERT_TRUE(bt::Save(src, in, CXIMAGE_FORMAT_PNG));
  const RGBQUAD a{0xC0, 0x80, 0x20, 0}, b{0xFF, 0xFF, 0xFF, 0};

  bt::RunResult r = bt::Batch({"AutoPhotoBG", in, dir + "/one.png", "FF2080C0"});
  EXPECT_EQ(r.out, "Loading\r\nAutoPhotoBG\r\nComplete\r\n");
  CKXImage one;
  ASSERT_TRUE(one.Load(bt::W(dir + "/one.png").c_str()));
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(one, 5, 5), a, 12));
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(one, 5, 60), a, 12));     // one colour: A at every height
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(one, 100, 200), RGBQUAD{40, 60, 90, 0}, 30));  // the figure stays

  ASSERT_EQ(bt::Batch({"AutoPhotoBG", in, dir + "/two.png", "FF2080C0", "FFFFFFFF"}).rc, 0);
  CKXImage two;
  ASSERT_TRUE(two.Load(bt::W(dir + "/two.png").c_str()));
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(two, 5, 2), a, 16));        // A at the top
  RGBQUAD lower = bt::PixelTopDown(two, 5, 90);                     // paler further down
  EXPECT_GT(lower.rgbRed, bt::PixelTopDown(two, 5, 2).rgbRed + 20);
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(two, 100, 200), RGBQUAD{40, 60, 90, 0}, 30));

  // Three values: B is A again.
  ASSERT_EQ(bt::Batch({"AutoPhotoBG", in, dir + "/three.png", "FF2080C0", "FFFFFFFF", "1"}).rc, 0);
  CKXImage three;
  ASSERT_TRUE(three.Load(bt::W(dir + "/three.png").c_str()));
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(three, 5, 90), a, 12));
  (void)b;
}

}  // namespace

// The effect description table names the batch command of each effect:
// the word exists, and where the command takes the row's values in the
// row's order, its result is the described call's.
TEST(BatchCommands, DescribedEffectsMatchTheirCommands) {
  const std::string dir = bt::TempDir(), in = dir + "/d.png";
  CKXImage src = bt::Ramp(96, 64);
  ASSERT_TRUE(bt::Save(src, in, CXIMAGE_FORMAT_PNG));
  int n = 0, compared = 0;
  const ST_EffectDescription* table = GetEffectDescriptions(&n);
  for (int i = 0; i < n; ++i) {
    const ST_EffectDescription& d = table[i];
    if (!d.batchCommand) continue;
    SCOPED_TRACE(d.name);
    const std::u16string word(d.batchCommand, d.batchCommand + std::strlen(d.batchCommand));
    bool known = false;
    for (const ST_BatchCommand* c = gBatchCommands; c->word; ++c) known = known || word == c->word;
    EXPECT_TRUE(known) << d.batchCommand;
    if (d.family != EFFECT_ONE_OPTION && d.family != EFFECT_TWO_OPTION) continue;
    const ST_EffectArgs a = d.StartArgs();
    std::vector<std::string> args{d.batchCommand, in, dir + "/out.png"};
    for (int k = 0; k < d.nValues; ++k) args.push_back(std::to_string(a.v[k]));
    if (bt::Batch(args).rc != 0) continue;  // the command takes more values than the dialog
    if (std::string(d.name) == "Noisify") continue;  // random
    if (std::string(d.name) == "3DGrid") continue;   // the batch lays its grid from the top row
    CKXImage res, direct(src);
    ASSERT_TRUE(res.Load(bt::W(dir + "/out.png").c_str()));
    ASSERT_TRUE(d.run(direct, a));
    EXPECT_EQ(MaxDiff(res, direct), 0);
    ++compared;
  }
  EXPECT_GE(compared, 8);
}
