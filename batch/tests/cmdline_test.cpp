// The command line: usage, the word lookup, switches, value counts, the
// output format rule, and the exit codes of failures.
#include <gtest/gtest.h>

#include "batch/qvbatch.h"
#include "batch_support.h"

namespace {

class BatchCmdLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = bt::TempDir();
    in = dir + "/in.png";
    CKXImage img = bt::Ramp(40, 30);
    ASSERT_TRUE(bt::Save(img, in, CXIMAGE_FORMAT_PNG));
  }
  std::string dir, in;
};

TEST_F(BatchCmdLine, UsageAndTooFewArguments) {
  bt::RunResult r = bt::Batch({});
  EXPECT_EQ(r.out,
            "Quorvane Shows Batch Command:\n"
            "QVBatch.exe CMD_STRING InFileName OutFileName .... /Switch1 /Switch2  \n");
  EXPECT_NE(r.rc, 0);
  for (std::vector<std::string> args : {std::vector<std::string>{"GrayScale"}, {"GrayScale", in}}) {
    r = bt::Batch(args);
    EXPECT_EQ(r.out, "Error : Not enough parameters\n");
    EXPECT_NE(r.rc, 0);
  }
}

TEST_F(BatchCmdLine, WordsMatchWithoutCase) {
  for (const char* word : {"grayscale", "GRAYSCALE", "GrayScale"}) {
    const std::string out = dir + "/o_" + word + ".png";
    bt::RunResult r = bt::Batch({word, in, out});
    EXPECT_EQ(r.out, "Loading\r\nGrayScale\r\nComplete\r\n") << word;
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(bt::Identify(out), "PNG");
  }
}

TEST_F(BatchCmdLine, RefusedLinesPrintNothingAndWriteNothing) {
  const std::string out = dir + "/refused.png";
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"GrayScale", in, out, "/foo"}},        // not a switch of the table
      {{"/foo", "GrayScale", in, out}},
      {{"GrayScale", in, out, "/alpha:x"}},    // not a number
      {{"GrayScale", in, out, "/alpha"}},      // no value
      {{"NoSuchCommand", in, out}},
  };
  for (const Case& c : cases) {
    bt::RunResult r = bt::Batch(c.args);
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_NE(r.rc, 0);
    EXPECT_FALSE(bt::Exists(out));
  }
}

TEST_F(BatchCmdLine, KnownSwitchesAreAcceptedAnywhere) {
  const std::string out = dir + "/sw.png";
  for (std::vector<std::string> args : {std::vector<std::string>{"/overwrite", "GrayScale", in, out, "/alpha:50"},
                                        {"GrayScale", "-alpha=-5", in, out, "/overwrite-"}}) {
    bt::RunResult r = bt::Batch(args);
    EXPECT_EQ(r.out, "Loading\r\nGrayScale\r\nComplete\r\n");
    EXPECT_EQ(r.rc, 0);
  }
}

TEST_F(BatchCmdLine, NegativeNumbersAreValues) {
  const std::string out = dir + "/rot.png";
  bt::RunResult r = bt::Batch({"RotaryZoom", in, out, "-90", "1", "1"});
  EXPECT_EQ(r.out, "Loading\r\nRotaryZoom\r\nComplete\r\n");
  EXPECT_EQ(bt::IdentifySize(out), "30x40");
}

TEST_F(BatchCmdLine, TooFewValuesLoadNothing) {
  const std::string out = dir + "/tw.png";
  bt::RunResult r = bt::Batch({"Twist", in, out, "1", "2", "3"});
  EXPECT_EQ(r.out, "Error : Not enough parameters\n");
  EXPECT_NE(r.rc, 0);
  EXPECT_FALSE(bt::Exists(out));
}

TEST_F(BatchCmdLine, OutputTakesTheInputsFormat) {
  const std::string out = dir + "/out.jpg";
  ASSERT_EQ(bt::Batch({"GrayScale", in, out}).rc, 0);
  EXPECT_EQ(bt::Identify(out), "PNG");
  const std::string jpg = dir + "/photo.JPEG";
  CKXImage img = bt::Ramp(40, 30);
  ASSERT_TRUE(bt::Save(img, jpg, CXIMAGE_FORMAT_JPG));
  ASSERT_EQ(bt::Batch({"Invert", jpg, dir + "/o.png"}).rc, 0);
  EXPECT_EQ(bt::Identify(dir + "/o.png"), "JPEG");
}

TEST(BatchFormat, ExtensionTable) {
  struct {
    const char16_t* path;
    DWORD type;
  } cases[] = {
      {u"photo.JPEG", 3}, {u"scan.tiff", 6}, {u"x.pngx", 4},   {u"x.heic", 0},  {u"noext", 0},
      {u"a.", 0},         {u"a.bmp", 1},     {u"a.gif", 2},    {u"a.jng", 17},  {u"a.ico", 5},
      {u"a.tga", 7},      {u"a.pcx", 8},     {u"a.wbmp", 9},   {u"a.emf", 10},  {u"a.jp2", 11},
      {u"a.jpc", 12},     {u"a.pgx", 13},    {u"a.ppm", 14},   {u"a.ras", 15},  {u"a.psd", 20},
      {u"a.webp", 21},    {u"dir.png/x", 0}, {u"d\\x.Gif", 2}, {u"/p/q.r/s.tif", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(GetImageTypeByExt(c.path), c.type) << std::string(c.path, c.path + 4);
}

TEST_F(BatchCmdLine, FailedLoadAndSaveAreReported) {
  const std::string missing = dir + "/missing.png", out = dir + "/never.png";
  bt::RunResult r = bt::Batch({"GrayScale", missing, out});
  EXPECT_EQ(r.out, "Loading\r\nError : fail to load " + missing + "\n");
  EXPECT_NE(r.rc, 0);
  EXPECT_FALSE(bt::Exists(out));

  // A PNG named .mng loads by its contents, but MNG cannot be written: the
  // browser passes the same path twice, and the original must survive.
  const std::string same = dir + "/pic.mng";
  CKXImage img = bt::Ramp(40, 30);
  ASSERT_TRUE(bt::Save(img, same, CXIMAGE_FORMAT_PNG));
  const std::string before = bt::ReadFile(same);
  r = bt::Batch({"GrayScale", same, same});
  EXPECT_EQ(r.out, "Loading\r\nGrayScale\r\nError : fail to save " + same + "\n");
  EXPECT_NE(r.rc, 0);
  EXPECT_EQ(bt::ReadFile(same), before);
  EXPECT_EQ(bt::Run("sh", {"-c", "ls " + dir + " | grep -c tmp"}).out, "0\n");
}

TEST_F(BatchCmdLine, BlindsAndThreshold2SucceedAtOnce) {
  for (const char* word : {"Blinds", "Threshold2"}) {
    bt::RunResult r = bt::Batch({word, dir + "/x", dir + "/y"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(bt::Exists(dir + "/y"));
  }
}

}  // namespace
