// Drawing conversions: a DXF drawing to a picture, an SVG and a PDF,
// checked with ImageMagick, xmllint and pdfinfo.
#include <gtest/gtest.h>

#include "batch_support.h"

namespace {

// A red line corner to corner, a blue circle and a closed polyline.
const char* kDrawing =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n0\n62\n1\n10\n0.0\n20\n0.0\n30\n0.0\n11\n100.0\n21\n50.0\n31\n0.0\n"
    "0\nCIRCLE\n8\n0\n62\n5\n10\n50.0\n20\n25.0\n30\n0.0\n40\n20.0\n"
    "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n10\n0.0\n20\n50.0\n10\n100.0\n20\n50.0\n10\n100.0\n20\n0.0\n"
    "0\nTEXT\n8\n0\n10\n10.0\n20\n10.0\n40\n8.0\n1\nPlan\n"
    "0\nENDSEC\n0\nEOF\n";

// Each test gets its own folder with a fresh plan.dxf in it.
class CadCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = bt::TempDir();
    dxf = dir + "/plan.dxf";
    bt::WriteFile(dxf, kDrawing);
  }
  std::string dir, dxf;
};

// Takes a plain function pointer, so the lambdas passed in may not capture anything.
long CountPixels(const CxImage& img, bool (*test)(RGBQUAD)) {
  long n = 0;
  for (long y = 0; y < long(img.GetHeight()); ++y)
    for (long x = 0; x < long(img.GetWidth()); ++x) n += test(img.GetPixelColor(x, y)) ? 1 : 0;
  return n;
}

TEST_F(CadCommands, DrawingBecomesAPicture) {
  const std::string out = dir + "/plan.png";
  // The drawing spans 100 x 50 units, so 800 x 400 keeps its 2:1 shape.
  bt::RunResult r = bt::Batch({"CADtoImage", dxf, out, "800", "400"});
  EXPECT_EQ(r.out, "Loading\r\nCADtoImage\r\nComplete\r\n");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(bt::Identify(out), "PNG");
  EXPECT_EQ(bt::IdentifySize(out), "800x400");
  CKXImage img;
  ASSERT_TRUE(img.Load(bt::W(out).c_str()));
  // The red diagonal runs from the bottom left to the top right.
  EXPECT_GT(CountPixels(img, [](RGBQUAD c) { return c.rgbRed > 200 && c.rgbGreen < 80 && c.rgbBlue < 80; }), 200);
  EXPECT_GT(CountPixels(img, [](RGBQUAD c) { return c.rgbBlue > 200 && c.rgbRed < 80 && c.rgbGreen < 80; }), 200);
  // The diagonal climbs one row for every two columns, so at column 4 it is 2 rows above the
  // bottom one: 400 - 1 - 2 = 397 from the top. The loose limits below leave room for softened
  // line edges.
  RGBQUAD nearBottomLeft = bt::PixelTopDown(img, 4, 397);
  EXPECT_GT(nearBottomLeft.rgbRed, 150);
  EXPECT_LT(nearBottomLeft.rgbGreen, 150);
}

TEST_F(CadCommands, DrawingBecomesSvgAndPdf) {
  const std::string svg = dir + "/plan.svg", pdf = dir + "/plan.pdf";
  bt::RunResult r = bt::Batch({"CADtoSVG", dxf, svg});
  EXPECT_EQ(r.out, "Loading\r\nCADtoSVG\r\nComplete\r\n");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(bt::Run("xmllint", {"--noout", svg}).rc, 0);
  EXPECT_NE(bt::ReadFile(svg).find("<path"), std::string::npos);

  // Values after the output path are accepted here and change neither the messages nor the exit
  // code.
  r = bt::Batch({"CADtoPDF", dxf, pdf, "ignored", "values"});
  EXPECT_EQ(r.out, "Loading\r\nCADtoPDF\r\nComplete\r\n");
  EXPECT_EQ(r.rc, 0);
  bt::RunResult info = bt::Run("pdfinfo", {pdf});
  EXPECT_EQ(info.rc, 0);
  const size_t at = info.out.find("Pages:");
  ASSERT_NE(at, std::string::npos);
  // Skips the six characters of "Pages:" and the blanks that pad the number. Comparing the line
  // end too keeps a count such as 10 from passing as 1.
  EXPECT_EQ(info.out.substr(info.out.find_first_not_of(' ', at + 6), 2), "1\n");
}

TEST_F(CadCommands, UnreadableDrawingsAndTooFewValues) {
  // Width is given but height is not. "Loading" is missing from the expected text, so the count is
  // checked before the drawing is opened.
  bt::RunResult r = bt::Batch({"CADtoImage", dxf, dir + "/a.png", "800"});
  EXPECT_EQ(r.out, "Error : Not enough parameters\n");
  EXPECT_NE(r.rc, 0);
  // DWG is a closed binary format: not read here.
  const std::string dwg = dir + "/plan.dwg";
  // The length is explicit because the data holds zero bytes, at which a plain C string would end:
  // 6 letters, 5 zeros and 2 more bytes make 13.
  bt::WriteFile(dwg, std::string("AC1032\0\0\0\0\0\x01\x02", 13));
  for (const char* word : {"CADtoSVG", "CADtoPDF"}) {
    // substr(5) drops "CADto", which leaves names such as never.SVG.
    const std::string out = dir + "/never." + std::string(word).substr(5);
    r = bt::Batch({word, dwg, out});
    EXPECT_EQ(r.out, std::string("Loading\r\n") + word + "\r\nError : fail to load " + dwg + "\n");
    EXPECT_NE(r.rc, 0);
    EXPECT_FALSE(bt::Exists(out));
  }
  r = bt::Batch({"CADtoImage", dwg, dir + "/never.png", "80", "40"});
  // Unlike the SVG and PDF commands, this one reports a failed load before it prints its own word.
  EXPECT_EQ(r.out, "Loading\r\nError : fail to load " + dwg + "\n");
  EXPECT_FALSE(bt::Exists(dir + "/never.png"));
}

// Arcs and ellipses whose angles a broken file gives as huge or not a number
// are left out; the rest of the drawing still comes out.
TEST_F(CadCommands, BrokenArcAnglesEndTheirDrawing) {
  const std::string bad = dir + "/arcs.dxf";
  // The span from 1e308 to -1e308 overflows a double to infinity, and nan fails every ordered
  // comparison. 1e12 degrees is finite but about 2.8 billion turns, too many to take off one at a
  // time. The red line is the one sound entity, so there is still something to draw.
  bt::WriteFile(bad,
                "0\nSECTION\n2\nENTITIES\n"
                "0\nARC\n8\n0\n10\n50.0\n20\n25.0\n30\n0.0\n40\n20.0\n50\n1e308\n51\n-1e308\n"
                "0\nARC\n8\n0\n10\n50.0\n20\n25.0\n30\n0.0\n40\n20.0\n50\nnan\n51\n0.0\n"
                "0\nARC\n8\n0\n10\n50.0\n20\n25.0\n30\n0.0\n40\n20.0\n50\n0.0\n51\n1e12\n"
                "0\nELLIPSE\n8\n0\n10\n50.0\n20\n25.0\n30\n0.0\n11\n20.0\n21\n0.0\n31\n0.0\n"
                "40\n0.5\n41\n1e308\n42\n-1e308\n"
                "0\nLINE\n8\n0\n62\n1\n10\n0.0\n20\n0.0\n30\n0.0\n11\n100.0\n21\n50.0\n31\n0.0\n"
                "0\nENDSEC\n0\nEOF\n");
  const std::string out = dir + "/arcs.png";
  bt::RunResult r = bt::Batch({"CADtoImage", bad, out, "200", "100"});
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(bt::IdentifySize(out), "200x100");
}

}  // namespace
