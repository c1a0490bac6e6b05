// Point operations on JPEG files, which the batch processor runs band by band:
// the file written is the one the whole picture's load, operation and save
// write, and damaged input and outputs that cannot be written are reported
// as for any picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "batch_support.h"
#include "kximage/core/parallel.h"

namespace {

struct Command {
  std::vector<std::string> args;  // word and values
  std::function<bool(CKXImage&)> op;
};

const Command kCommands[] = {
    {{"Invert"}, [](CKXImage& i) { return i.EffectInvert(); }},
    {{"Gamma", "150"}, [](CKXImage& i) { return i.EffectGamma(150); }},
    {{"Solarize", "100"}, [](CKXImage& i) { return i.EffectSolarize(100); }},
    {{"Posterize", "5"}, [](CKXImage& i) { return i.EffectPosterize(5); }},
    {{"BrightnessContrast", "30", "20"}, [](CKXImage& i) { return i.EffectBrightnessContrast(30, 20); }},
    {{"ShiftRGB", "20", "-20", "10"}, [](CKXImage& i) { return i.EffectShiftRGB(20, -20, 10); }},
    {{"Mirror"}, [](CKXImage& i) { return i.Mirror(false, true); }},
    // Grey results, saved with one channel.
    {{"GrayScale"}, [](CKXImage& i) { return i.EffectGrayScale(); }},
    {{"Threshold", "120"}, [](CKXImage& i) { return i.EffectThreshold(120); }},
};

// A ramp with grain, so that every 8x8 block has detail to code.
CKXImage Grainy(long w, long h, bool grey) {
  CKXImage img = bt::Ramp(w, h);
  for (long y = 0; y < h; ++y) {
    BYTE* p = img.GetBits(y);
    for (long x = 0; x < w; ++x, p += 3) {
      const unsigned n = (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 27;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>(std::min(255u, p[c] / 2u + n * 3u));
      if (grey) p[0] = p[2] = p[1];
    }
  }
  return img;
}

struct Input {
  const char* name;
  long w, h;
  bool grey;                       // every pixel grey (still written as colour by cjpeg)
  std::vector<std::string> cjpeg;  // cjpeg's options; empty: written by the library with EXIF
};

const Input kInputs[] = {
    // Large enough for the save's restart intervals; full-resolution chroma; EXIF and 300 dpi.
    {"library 1601x1001", 1601, 1001, false, {}},
    // Halved chroma, progressive, no density.
    {"cjpeg progressive", 1601, 1001, false, {"-quality", "75", "-progressive"}},
    {"cjpeg 1x301", 1, 301, false, {"-quality", "85"}},
    {"cjpeg 301x1", 301, 1, false, {"-quality", "85"}},
    {"cjpeg 37x23", 37, 23, false, {"-quality", "95", "-sample", "1x1"}},
    // Saved with one channel after any of the operations.
    {"cjpeg all grey", 64, 40, true, {"-quality", "90"}},
    {"cjpeg greyscale", 64, 40, false, {"-grayscale"}},
};

std::string MakeInput(const Input& in, const std::string& dir) {
  CKXImage img = Grainy(in.w, in.h, in.grey);
  const std::string path = dir + "/in.jpg";
  if (in.cjpeg.empty()) {
    img.SetXDPI(300);
    img.SetYDPI(300);
    // A minimal TIFF block with one entry (orientation 6): kept as it is, not applied.
    img.SetExifData({'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6,
                     0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(bt::Save(img, path, CXIMAGE_FORMAT_JPG));
    return path;
  }
  EXPECT_TRUE(bt::Save(img, dir + "/in.ppm", CXIMAGE_FORMAT_PNM));
  std::vector<std::string> args = in.cjpeg;
  args.insert(args.end(), {"-outfile", path, dir + "/in.ppm"});
  EXPECT_EQ(bt::Run("cjpeg", args).rc, 0);
  return path;
}

class JpegBands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The save's strips follow the pool's size: the same in both processes.
    setenv("KX_THREADS", "4", 1);
    kx::SetPoolSize(4);
  }
  void TearDown() override {
    unsetenv("KX_THREADS");
    kx::SetPoolSize(0);
  }
};

// Two workers: the operation runs on the encoding thread itself; four: on the pool.
TEST_F(JpegBands, WritesTheFileOfTheWholePicture) {
  for (const char* pool : {"2", "4"}) {
    for (const Input& input : kInputs) {
      setenv("KX_THREADS", pool, 1);
      kx::SetPoolSize(std::atoi(pool));
      const std::string dir = bt::TempDir();
      const std::string in = MakeInput(input, dir);
      for (const Command& c : kCommands) {
        SCOPED_TRACE(std::string(input.name) + " " + c.args[0] + ", pool of " + pool);
        CKXImage whole;
        ASSERT_TRUE(whole.LoadFile(bt::W(in).c_str()));
        ASSERT_TRUE(c.op(whole));
        ASSERT_TRUE(whole.Save(bt::W(dir + "/whole.jpg").c_str(), CXIMAGE_FORMAT_JPG));
        std::vector<std::string> args = {c.args[0], in, dir + "/out.jpg"};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const bt::RunResult r = bt::Batch(args);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.out, "Loading\r\n" + c.args[0] + "\r\nComplete\r\n");
        const std::string want = bt::ReadFile(dir + "/whole.jpg");
        EXPECT_FALSE(want.empty());
        EXPECT_TRUE(bt::ReadFile(dir + "/out.jpg") == want);
      }
    }
  }
}

// Every failure leaves the old output as it was and no file beside it.
TEST_F(JpegBands, FailuresWriteNothing) {
  const std::string dir = bt::TempDir();
  const std::string in = MakeInput(kInputs[0], dir);
  const std::string whole = bt::ReadFile(in);
  const std::string out = dir + "/out.jpg";
  bt::WriteFile(out, "old");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string said;
  };
  const std::string cut = dir + "/cut.jpg", bad = dir + "/bad.jpg", noDir = dir + "/none/out.jpg";
  bt::WriteFile(cut, whole.substr(0, whole.size() / 2));
  // A wrong Huffman table class in the first table: the header cannot be read.
  std::string damaged = whole;
  const size_t dht = damaged.find("\xFF\xC4");
  ASSERT_NE(dht, std::string::npos);
  damaged[dht + 4] = 0x7F;
  bt::WriteFile(bad, damaged);
  const Case cases[] = {
      {"cut in half", {"Invert", cut, out}, "Loading\r\nError : fail to load " + cut + "\n"},
      {"damaged header", {"Gamma", bad, out, "150"}, "Loading\r\nError : fail to load " + bad + "\n"},
      {"cut and refused", {"Posterize", cut, out, "1"}, "Loading\r\nError : fail to load " + cut + "\n"},
      {"refused", {"Posterize", in, out, "1"}, "Loading\r\nPosterize\r\nError : Posterize refused its values\n"},
      {"no folder", {"Invert", in, noDir}, "Loading\r\nInvert\r\nError : fail to save " + noDir + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bt::RunResult r = bt::Batch(c.args);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, c.said);
    EXPECT_EQ(bt::ReadFile(out), "old");
  }
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 4u);  // in, out, cut, bad
}

}  // namespace
