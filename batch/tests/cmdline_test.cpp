// The command line: usage, the word lookup, switches, value counts, the
// output format rule, and the exit codes of failures.
#include <gtest/gtest.h>

#include <cstdio>

#include "batch/qvbatch.h"
#include "batch_support.h"

namespace {

// Low byte first, as metafiles store their numbers; bits above the lowest 16 are dropped.
void Put16(std::string& o, int v) {
  o += char(v & 0xFF);
  o += char((v >> 8) & 0xFF);
}
// Low word first, so the four bytes also run from lowest to highest.
void Put32(std::string& o, uint32_t v) {
  Put16(o, int(v & 0xFFFF));
  Put16(o, int(v >> 16));
}

// A placeable metafile 200 x 100 whose only drawing is one text record.
std::string MetafileWithText(const std::string& text) {
  std::string rec;
  // Appends one record: its size, the function number, then the parameters. The size counts 16-bit
  // words and includes itself (2 words) and the function (1). Text adds a length word and its
  // padded bytes. For "Hello" with two coordinates that is 3 + 1 + 6 / 2 + 2 = 9 words.
  auto record = [&](int fn, const std::vector<int>& words, const std::string& bytes = "") {
    std::string body = bytes;
    // Records are made of whole words, so text of odd length gets a zero byte.
    if (body.size() % 2) body += '\0';
    Put32(rec, uint32_t(3 + (bytes.empty() ? 0 : 1) + body.size() / 2 + words.size()));
    Put16(rec, fn);
    // The length without the padding: 5 for "Hello", though 6 bytes follow.
    if (!bytes.empty()) Put16(rec, int(bytes.size()));
    rec += body;
    for (int w : words) Put16(rec, w);
  };
  record(0x020B, {0, 0});      // window origin
  // Metafile parameters come in reverse order, y before x: this is 200 wide and 100 high, and the
  // text below starts at x 10, y 40.
  record(0x020C, {100, 200});  // window extent
  record(0x0521, {40, 10}, text);
  // The record with function 0 ends the list; it is 3 words long.
  record(0x0000, {});
  std::string head;
  Put16(head, 1);
  Put16(head, 9);
  Put16(head, 0x0300);
  // The size of header and records together, in words. For "Hello" the records take 5 + 5 + 9 + 3
  // = 22 words and the header 9, so 31.
  Put32(head, uint32_t((18 + rec.size()) / 2));
  Put16(head, 0);
  Put32(head, 16);
  Put16(head, 0);
  std::string place;
  Put32(place, 0x9AC6CDD7);
  // A zero handle, the box as left, top, right and bottom, then 96 units to the inch.
  for (int w : {0, 0, 0, 200, 100, 96}) Put16(place, w);
  Put32(place, 0);
  int sum = 0;
  // The checksum is the exclusive or of the ten words before it. The casts matter: where char is
  // signed, a byte above 127 would otherwise spread its sign into the high bits.
  for (size_t i = 0; i < place.size(); i += 2) sum ^= (uint8_t(place[i]) | (uint8_t(place[i + 1]) << 8));
  Put16(place, sum);
  return place + head + rec;
}

// Each test starts with a 40 x 30 PNG in a folder of its own, so a test may rename or replace it
// freely.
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
  // One and two arguments are both short of the word, input and output that OnParams asks for
  // before it looks up the word.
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
    // The printed name does not follow the case that was typed.
    EXPECT_EQ(r.out, "Loading\r\nGrayScale\r\nComplete\r\n") << word;
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(bt::Identify(out), "PNG");
  }
}

TEST_F(BatchCmdLine, PathsWithBlanksAndOtherLettersStayWhole) {
  const std::string src = dir + "/фото 1.png", out = dir + "/выход 2.png";
  ASSERT_EQ(rename(in.c_str(), src.c_str()), 0);
  bt::RunResult r = bt::Batch({"Invert", src, out});
  EXPECT_EQ(r.out, "Loading\r\nInvert\r\nComplete\r\n");
  EXPECT_EQ(bt::Identify(out), "PNG");
  // The path goes to UTF-16 and back before it is printed, so the message also proves that no
  // letter was lost on the way.
  const std::string missing = dir + "/нет файла.png";
  r = bt::Batch({"Invert", missing, out});
  EXPECT_EQ(r.out, "Loading\r\nError : fail to load " + missing + "\n");
}

TEST_F(BatchCmdLine, RefusedLinesSayWhyAndWriteNothing) {
  const std::string out = dir + "/refused.png";
  // The cases stop at different stages. A bad switch value ends the parsing, and "/foo", unknown
  // to the table, is taken as the command word. "abc" and "0.5x" are refused before "Loading",
  // since the whole text has to be a number. The last Wave line holds proper numbers, so the
  // picture is loaded and the effect itself turns them down.
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"GrayScale", in, out, "/alpha:x"}, "Error : Invalid value of switch \"alpha\"\n"},
      {{"GrayScale", in, out, "/alpha"}, "Error : Invalid value of switch \"alpha\"\n"},
      {{"/foo", "GrayScale", in, out}, "Error : Unknown command /foo\n"},  // not a switch of the table
      {{"NoSuchCommand", in, out}, "Error : Unknown command NoSuchCommand\n"},
      {{"Mosaic", in, out, "abc"}, "Error : Invalid value abc\n"},
      {{"Wave", in, out, "20", "8", "0.5x"}, "Error : Invalid value 0.5x\n"},
      {{"Wave", in, out, "0", "8", "0"}, "Loading\r\nWave\r\nError : Wave refused its values\n"},
  };
  for (const Case& c : cases) {
    bt::RunResult r = bt::Batch(c.args);
    EXPECT_EQ(r.out, c.said) << c.args[0];
    EXPECT_NE(r.rc, 0) << c.args[0];
    EXPECT_FALSE(bt::Exists(out)) << c.args[0];
  }
}

// Each argument is one token: quotes stay in names, and names that begin
// with "-" or "/" are files, not switches.
TEST_F(BatchCmdLine, ArgumentsAreTakenAsTheyStand) {
  // If the output name were cut at its quote, the result would land on victim, so its content must
  // still be "keep".
  const std::string victim = dir + "/victim", quoted = dir + "/victim\"x.png";
  bt::WriteFile(victim, "keep");
  bt::RunResult r = bt::Batch({"GrayScale", in, quoted});
  EXPECT_EQ(r.out, "Loading\r\nGrayScale\r\nComplete\r\n");
  EXPECT_EQ(bt::ReadFile(victim), "keep");
  EXPECT_EQ(bt::Identify(quoted), "PNG");

  // The same for the input: a name cut at the quote would open the file "a", which is no picture,
  // and the load would fail.
  const std::string a = dir + "/a", aq = dir + "/a\"q.png";
  ASSERT_EQ(rename(in.c_str(), aq.c_str()), 0);
  bt::WriteFile(a, "not a picture");
  r = bt::Batch({"Invert", aq, dir + "/o1.png"});
  EXPECT_EQ(r.out, "Loading\r\nInvert\r\nComplete\r\n");

  // Relative names starting with "-", in the folder of the files.
  ASSERT_EQ(rename(aq.c_str(), (dir + "/-lead.png").c_str()), 0);
  r = bt::Batch({"Invert", "-lead.png", "-out.png"}, dir);
  EXPECT_EQ(r.out, "Loading\r\nInvert\r\nComplete\r\n");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(bt::Identify(dir + "/-out.png"), "PNG");

  r = bt::Batch({"Invert", "/nonexistent", dir + "/o2.png"});
  EXPECT_EQ(r.out, "Loading\r\nError : fail to load /nonexistent\n");
  // Exit code 1, not 2: the name was taken as an input path and the command ran, but the load
  // failed.
  EXPECT_EQ(r.rc, 1);
  r = bt::Batch({"GrayScale", dir + "/-lead.png", dir + "/o3.png", "/foo"});  // an extra value, unused
  EXPECT_EQ(r.rc, 0);
}

// Values no effect can use: each run ends, never by a signal, and a refusal
// leaves no output behind.
TEST_F(BatchCmdLine, ExtremeValuesNeverCrash) {
  // These pass as numbers: 2147483647 is the largest value BatchValueInt takes, and BatchValueDec
  // lets nan and inf through. The operations themselves have to cope with them.
  const std::vector<std::vector<std::string>> runs = {
      {"SkinSanding", "2147483647", "1"}, {"SkinSanding", "1", "2147483647"},
      {"Wave", "1", "1", "nan"},          {"Wave", "1", "1", "inf"},
      {"Wave", "1", "1", "1e308"},        {"Wave", "1", "1", "-inf"},
      {"Bulge", "80", "nan", "0"},        {"Bulge", "80", "1e308", "-1e308"},
      {"Twist", "20", "80", "inf", "0"},  {"Twist", "2147483647", "2147483647", "0", "0"},
      {"Mosaic", "2147483647"},           {"BlurMotion", "2147483647", "-2147483647"},
      {"Resize", "2147483647", "1"},      {"RotaryZoom", "nan", "1e308", "-inf"},
  };
  for (const auto& run : runs) {
    const std::string out = dir + "/x.png";
    // A file left by the run before would break the check that a refused run writes nothing.
    std::remove(out.c_str());
    std::vector<std::string> args{run[0], in, out};
    // The values go after the two paths; begin() + 1 skips the command word, which is already
    // first.
    args.insert(args.end(), run.begin() + 1, run.end());
    bt::RunResult r = bt::Batch(args);
    // Run gives -1 for a program ended by a signal, and 2 would mean that the command line was not
    // understood.
    ASSERT_TRUE(r.rc == 0 || r.rc == 1) << run[0] << " " << run[1] << ": " << r.rc;
    if (r.rc == 0) {
      EXPECT_EQ(bt::Identify(out), "PNG") << run[0];
    } else {
      EXPECT_NE(r.out.find("Error : "), std::string::npos) << run[0];
      EXPECT_FALSE(bt::Exists(out)) << run[0];
    }
  }
}

TEST_F(BatchCmdLine, KnownSwitchesAreAcceptedAnywhere) {
  const std::string out = dir + "/sw.png";
  // Covers both lead characters, both value separators, a negative value and a trailing "-".
  // Switches are taken out wherever they stand, so word, input and output keep their order.
  for (std::vector<std::string> args : {std::vector<std::string>{"/overwrite", "GrayScale", in, out, "/alpha:50"},
                                        {"GrayScale", "-alpha=-5", in, out, "/overwrite-"}}) {
    bt::RunResult r = bt::Batch(args);
    EXPECT_EQ(r.out, "Loading\r\nGrayScale\r\nComplete\r\n");
    EXPECT_EQ(r.rc, 0);
  }
}

TEST_F(BatchCmdLine, NegativeNumbersAreValues) {
  const std::string out = dir + "/rot.png";
  // "-90" starts like a switch but stays a value. The quarter turn swaps the sides, 40 x 30 to 30
  // x 40.
  bt::RunResult r = bt::Batch({"RotaryZoom", in, out, "-90", "1", "1"});
  EXPECT_EQ(r.out, "Loading\r\nRotaryZoom\r\nComplete\r\n");
  EXPECT_EQ(bt::IdentifySize(out), "30x40");
}

TEST_F(BatchCmdLine, TooFewValuesLoadNothing) {
  const std::string out = dir + "/tw.png";
  bt::RunResult r = bt::Batch({"Twist", in, out, "1", "2", "3"});
  // No "Loading" comes first: the values are counted before the picture is opened.
  EXPECT_EQ(r.out, "Error : Not enough parameters\n");
  EXPECT_NE(r.rc, 0);
  EXPECT_FALSE(bt::Exists(out));
}

TEST_F(BatchCmdLine, OutputTakesTheInputsFormat) {
  const std::string out = dir + "/out.jpg";
  ASSERT_EQ(bt::Batch({"GrayScale", in, out}).rc, 0);
  // The output's own extension has no say: the input is a .png, so out.jpg holds a PNG.
  EXPECT_EQ(bt::Identify(out), "PNG");
  // The capitals also check that the extension is matched without regard to case.
  const std::string jpg = dir + "/photo.JPEG";
  CKXImage img = bt::Ramp(40, 30);
  ASSERT_TRUE(bt::Save(img, jpg, CXIMAGE_FORMAT_JPG));
  ASSERT_EQ(bt::Batch({"Invert", jpg, dir + "/o.png"}).rc, 0);
  EXPECT_EQ(bt::Identify(dir + "/o.png"), "JPEG");
}

TEST_F(BatchCmdLine, AnMngInputIsWrittenAsMngWithTheSamePixels) {
  CKXImage img = bt::Ramp(40, 30);
  const std::string mng = dir + "/q.mng", out = dir + "/o.mng", png = dir + "/g.png";
  ASSERT_TRUE(bt::Save(img, mng, CXIMAGE_FORMAT_MNG));
  EXPECT_EQ(bt::Identify(mng), "MNG");
  bt::RunResult r = bt::Batch({"GrayScale", mng, out});
  EXPECT_EQ(r.out, "Loading\r\nGrayScale\r\nComplete\r\n");
  EXPECT_EQ(bt::Identify(out), "MNG");
  EXPECT_EQ(bt::IdentifySize(out), "40x30");
  // ImageMagick reads back what the same command writes as PNG.
  ASSERT_EQ(bt::Batch({"GrayScale", in, png}).rc, 0);
  // Both files become bare 8-bit RGB bytes, so only the pixels are compared and not the
  // containers.
  const bt::RunResult a = bt::Run("convert", {out + "[0]", "-depth", "8", "rgb:-"});
  const bt::RunResult b = bt::Run("convert", {png, "-depth", "8", "rgb:-"});
  // 3600 bytes. Without this check, two failed conversions with empty output would count as equal.
  ASSERT_EQ(a.out.size(), 40u * 30 * 3);
  EXPECT_TRUE(a.out == b.out);
  // A ".jng" name of the same format writes JNG.
  ASSERT_EQ(bt::Batch({"GrayScale", mng, dir + "/o.jng"}).rc, 0);
  EXPECT_EQ(bt::Identify(dir + "/o.jng"), "JNG");
  EXPECT_EQ(bt::IdentifySize(dir + "/o.jng"), "40x30");
}

TEST(BatchFormat, ExtensionTable) {
  // An extension only has to begin with a table word, so "pngx" gives 4. A dot in a folder name
  // does not count, and both slash kinds separate folders. Unknown, empty and absent extensions
  // give 0.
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

  // A PNG named .wmf loads by its contents, but metafiles cannot be written:
  // the browser passes the same path twice, and the original must survive.
  const std::string same = dir + "/pic.wmf";
  CKXImage img = bt::Ramp(40, 30);
  ASSERT_TRUE(bt::Save(img, same, CXIMAGE_FORMAT_PNG));
  const std::string before = bt::ReadFile(same);
  r = bt::Batch({"GrayScale", same, same});
  // The command's word is printed before the error, so the operation had run and only the save
  // failed.
  EXPECT_EQ(r.out, "Loading\r\nGrayScale\r\nError : fail to save " + same + "\n");
  EXPECT_NE(r.rc, 0);
  EXPECT_EQ(bt::ReadFile(same), before);
  // No temporary file may stay behind. The printed count is compared because grep exits with 1
  // when it finds nothing.
  EXPECT_EQ(bt::Run("sh", {"-c", "ls " + dir + " | grep -c tmp"}).out, "0\n");
}

TEST_F(BatchCmdLine, BlindsAndThreshold2SucceedAtOnce) {
  for (const char* word : {"Blinds", "Threshold2"}) {
    // Neither path exists, and still the run succeeds without a word, so no picture is opened.
    bt::RunResult r = bt::Batch({word, dir + "/x", dir + "/y"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(bt::Exists(dir + "/y"));
  }
}

}  // namespace

namespace {

// Text needs fonts, which console runs have too.
TEST(BatchText, SvgAndMetafileTextDraw) {
  const std::string dir = bt::TempDir();
  bt::WriteFile(dir + "/t.svg",
                "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='40'>"
                "<text x='5' y='30' font-size='24'>Hello</text></svg>");
  bt::WriteFile(dir + "/t.wmf", MetafileWithText("Hello"));
  const std::string out = dir + "/svg.png";
  bt::RunResult r = bt::Batch({"Invert", dir + "/t.svg", out});
  EXPECT_EQ(r.out, "Loading\r\nInvert\r\nComplete\r\n");
  EXPECT_EQ(r.rc, 0);
  // GetImageTypeByExt has no entry for "svg" and gives 0; the result is still expected to be a
  // PNG.
  EXPECT_EQ(bt::Identify(out), "PNG");
  // Metafiles are read only, so the save in the input's format is refused:
  // the picture loaded and the operation ran.
  r = bt::Batch({"Invert", dir + "/t.wmf", dir + "/wmf.png"});
  EXPECT_EQ(r.out, "Loading\r\nInvert\r\nError : fail to save " + dir + "/wmf.png\n");
  EXPECT_EQ(r.rc, 1);
}

}  // namespace
