// Page templates: the reader's records, and pages composed by the command
// checked by their pixels.
#include <gtest/gtest.h>

#include "kxuilib/page/page_template.h"
#include "batch_support.h"

namespace {

// Boxes and outlines are kept in lists of their own beside the slots, and entry i of each belongs
// to slot i, so the counts must agree before anything is indexed. The first slot sets nearly every
// attribute. The second leaves most out, so its values show what the reader fills in.
TEST(PageTemplate, ReadsSlotsBoxesAndOutlinesInOrder) {
  ST_PageTemplate t;
  ASSERT_TRUE(LoadPageTemplateFromString(t, u"<Slots Transparent='on' Move='on'>"
                                            u"<Slot a='12.5' border='3' fill='FF112233'><ID>1</ID>"
                                            u"<box x='1' y='2' width='30' height='40'/>"
                                            u"<rect x='0' y='0' width='30' height='40'/></Slot>"
                                            u"<Slot bordercolor='80FF0000'><box width='10' height='10'/>"
                                            u"<ellipse width='10' height='10'/></Slot>"
                                            u"</Slots>"));
  EXPECT_TRUE(t.bTransparent);
  EXPECT_TRUE(t.bMove);
  // Set only when each slot brought exactly one box and one usable outline; the broken templates
  // further down show what clears it.
  EXPECT_TRUE(t.bPaired);
  ASSERT_EQ(t.GetSlotCount(), 2);
  ASSERT_EQ(t.boxes.size(), 2u);
  ASSERT_EQ(t.outlines.size(), 2u);
  EXPECT_DOUBLE_EQ(t.slots[0].angle, 12.5);
  EXPECT_EQ(t.slots[0].border, 3);
  EXPECT_EQ(t.slots[0].borderColor, 0xFFFFFFFFu);  // the default
  EXPECT_EQ(t.slots[0].fillColor, 0xFF112233u);
  EXPECT_EQ(t.slots[1].borderColor, 0x80FF0000u);
  // The second slot names no fill, so this is the reader's default fill colour.
  EXPECT_EQ(t.slots[1].fillColor, 0xFFFFE488u);
  EXPECT_FLOAT_EQ(t.boxes[0].y, 2);
  EXPECT_FLOAT_EQ(t.boxes[0].height, 40);
  KXRectF b;
  ASSERT_TRUE(t.outlines[0].GetBounds(b));
  EXPECT_FLOAT_EQ(b.Width, 30);
  EXPECT_FLOAT_EQ(b.Height, 40);
}

// Flag values are matched by case. "On" does not switch transparency on, and of the three
// spellings of the flip tried here "true" and "TRUE" flip while "True" leaves the outline alone.
TEST(PageTemplate, FlagsAndFlipsCompareExactly) {
  // The triangle's apex at the top; flipped top to bottom it is at the bottom.
  auto apexY = [](const char16_t* flipv) {
    ST_PageTemplate t;
    std::u16string xml = std::u16string(u"<Slots Transparent='On'><Slot flipv='") + flipv +
                         u"'><box width='100' height='50'/><polygon points='50,0 100,50 0,50'/></Slot></Slots>";
    EXPECT_TRUE(LoadPageTemplateFromString(t, xml.c_str()));
    EXPECT_FALSE(t.bTransparent);
    // Point 0 is the first one listed in the polygon, the apex at 50,0. A flip in the 50 high box
    // takes its Y from 0 to 50 - 0 = 50. The -1 for a missing outline matches neither expected
    // value, so a failed read fails the comparison instead of indexing an empty list.
    return t.outlines.empty() ? -1.0f : t.outlines[0].GetPathPoints()[0].Y;
  };
  EXPECT_FLOAT_EQ(apexY(u"True"), 0);
  EXPECT_FLOAT_EQ(apexY(u"true"), 50);
  EXPECT_FLOAT_EQ(apexY(u"TRUE"), 50);
}

// The 10 x 10 path is stretched by a factor for each axis, 8 across and 4 down, to the slot's 80 x
// 40. The rest of the 100 x 60 box is shared evenly: (100 - 80) / 2 = 10 on the left and (60 - 40)
// / 2 = 10 at the top.
TEST(PageTemplate, PathOutlinesAreScaledToTheSlotAndCentredInTheBox) {
  ST_PageTemplate t;
  ASSERT_TRUE(LoadPageTemplateFromString(t, u"<Slots><Slot width='80' height='40'>"
                                            u"<box width='100' height='60'/>"
                                            u"<path d='M0,0 L10,0 L10,10 L0,10 Z'/></Slot></Slots>"));
  KXRectF b;
  ASSERT_TRUE(t.outlines.at(0).GetBounds(b));
  EXPECT_NEAR(b.X, 10, 1e-3);
  EXPECT_NEAR(b.Y, 10, 1e-3);
  EXPECT_NEAR(b.Width, 80, 1e-3);
  EXPECT_NEAR(b.Height, 40, 1e-3);
}

// Two grades of failure are kept apart. A template with mismatched slots still loads and returns
// true, with bPaired false for the caller to check; a wrong root element or an unreadable file
// returns false. An outline of zero width counts as no outline.
TEST(PageTemplate, BrokenPairingAndMissingRootAreSeen) {
  const char16_t* broken[] = {
      u"<Slots><Slot><rect width='5' height='5'/></Slot></Slots>",                        // no box
      u"<Slots><Slot><box width='5' height='5'/></Slot></Slots>",                         // no outline
      u"<Slots><Slot><box width='5' height='5'/><rect width='0' height='5'/></Slot></Slots>",  // zero size
      u"<Slots><Slot><box width='5' height='5'/><rect width='5' height='5'/>"
      u"<ellipse width='5' height='5'/></Slot></Slots>",                                  // two outlines
  };
  for (const char16_t* xml : broken) {
    ST_PageTemplate t;
    EXPECT_TRUE(LoadPageTemplateFromString(t, xml));
    EXPECT_FALSE(t.bPaired);
  }
  ST_PageTemplate t;
  // The slot and the flag under the wrong root must not leak into the result, so the template
  // stays empty and its flag off.
  EXPECT_FALSE(LoadPageTemplateFromString(t, u"<Page Transparent='on'><Slot/></Page>"));
  EXPECT_EQ(t.GetSlotCount(), 0);
  EXPECT_FALSE(t.bTransparent);
  EXPECT_FALSE(LoadPageTemplate(t, u"/nonexistent/x.xml"));
}

// Only the last extension is replaced, so bg.tar.png gives bg.tar.xml. A doubled slash collapses
// to one, a bare name gains no folder, and a file in the root folder keeps its single slash.
TEST(PageTemplate, TemplateSitsBesideThePicture) {
  EXPECT_EQ(GetPageTemplatePath(u"/pics/bg.png"), u"/pics/bg.xml");
  EXPECT_EQ(GetPageTemplatePath(u"/pics//bg.tar.png"), u"/pics/bg.tar.xml");
  EXPECT_EQ(GetPageTemplatePath(u"bg.png"), u"bg.xml");
  EXPECT_EQ(GetPageTemplatePath(u"/bg.png"), u"/bg.xml");
}

// RGBQUAD lists blue, green, red and then the reserved byte, so 255 in first place is blue. Any
// two of the colours here differ by 255 in at least one channel, so the tolerance of 40 used by
// the probes cannot take one for another.
const RGBQUAD kBack{255, 0, 0, 255};  // blue page
const RGBQUAD kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kYellow{0, 255, 255, 255};
const RGBQUAD kCyan{255, 255, 0, 255}, kMagenta{255, 0, 255, 255}, kBlack{0, 0, 0, 255};

class PageCommand : public ::testing::Test {
 protected:
  void SetUp() override { dir = bt::TempDir(); }
  // PNG is lossless, so a colour that is off in the result does not come from storing the photo.
  // The check is an EXPECT because ASSERT can only be used in functions returning void.
  std::string Photo(const char* name, RGBQUAD c, long w = 200, long h = 120) {
    CKXImage img = bt::Flat(w, h, c);
    std::string p = dir + "/" + name;
    EXPECT_TRUE(bt::Save(img, p, CXIMAGE_FORMAT_PNG));
    return p;
  }
  // A file that does not load is recorded as a failure, but the test goes on with the image as it
  // is.
  CKXImage Result(const std::string& path) {
    CKXImage img;
    EXPECT_TRUE(img.Load(bt::W(path).c_str()));
    return img;
  }
  std::string dir;
};

// Photos go to the slots in the order of the arguments, so each outline shape is recognised by its
// own colour. Outline coordinates count from the corner of the slot's box, not from the page.
TEST_F(PageCommand, FillsEveryKindOfSlot) {
  CKXImage bg = bt::Flat(400, 300, kBack);
  ASSERT_TRUE(bt::Save(bg, dir + "/bg.png", CXIMAGE_FORMAT_PNG));
  bt::WriteFile(dir + "/bg.xml",
                "<Slots>"
                "<Slot border='6' bordercolor='FF000000'><box x='10' y='10' width='100' height='80'/>"
                "<rect x='0' y='0' width='100' height='80'/></Slot>"
                "<Slot><box x='150' y='10' width='100' height='80'/>"
                "<ellipse x='0' y='0' width='100' height='80'/></Slot>"
                "<Slot><box x='280' y='10' width='100' height='80'/>"
                "<roundedrect x='0' y='0' width='100' height='80' r='30'/></Slot>"
                "<Slot><box x='10' y='150' width='100' height='100'/>"
                "<polygon points='50,0 100,100 0,100'/></Slot>"
                "<Slot width='100' height='100'><box x='150' y='150' width='100' height='100'/>"
                "<path d='M0,0 L10,0 L10,10 L0,10 Z'/></Slot>"
                "</Slots>");
  // The template is not an argument: the command finds bg.xml by the background's name.
  std::vector<std::string> args{"Page", dir + "/bg.png", dir + "/page.png", Photo("r.png", kRed),
                                Photo("g.png", kGreen), Photo("y.png", kYellow), Photo("c.png", kCyan),
                                Photo("m.png", kMagenta)};
  bt::RunResult r = bt::Batch(args);
  EXPECT_EQ(r.out, "Loading\r\nPage\r\nComplete\r\n");
  EXPECT_EQ(r.rc, 0);
  CKXImage page = Result(dir + "/page.png");
  ASSERT_EQ(page.GetWidth(), 400u);
  struct {
    long x, y;
    RGBQUAD c;
    const char* what;
  } probes[] = {
      {60, 50, kRed, "rect centre"},         {12, 50, kBlack, "rect border"},
      {5, 5, kBack, "page outside"},         {200, 50, kGreen, "ellipse centre"},
      {152, 12, kBack, "ellipse corner"},    {330, 50, kYellow, "rounded centre"},
      {281, 11, kBack, "rounded corner"},    {60, 235, kCyan, "triangle base"},
      {15, 155, kBack, "beside the apex"},   {200, 200, kMagenta, "path centre"},
      {152, 152, kMagenta, "path corner"},
  };
  // Coordinates count from the top of the page. For example, 15,155 is 5,5 in the triangle's box,
  // where the triangle covers only x 47.5 to 52.5, so the page shows. The path's corner at 152,152
  // is filled because the 10 x 10 path is scaled up to the whole 100 x 100 box.
  for (const auto& p : probes)
    EXPECT_TRUE(bt::Near(bt::PixelTopDown(page, p.x, p.y), p.c, 40)) << p.what;
}

TEST_F(PageCommand, CoverScaleKeepsTheCentreOfThePhoto) {
  // 1000 x 500 into 300 x 300: scaled by 0.6 to 600 x 300, the middle 300
  // columns (250..750 of the original) kept: red on the left, green on the right.
  CKXImage photo = bt::Flat(1000, 500, kBlack);
  // The rectangle is given by its edges, not by a size. The outer quarters of the photo stay
  // black, so a photo squeezed in whole or cropped off centre would show black at a probe.
  photo.SetRectColor(250, 0, 500, 500, kRed);
  photo.SetRectColor(500, 0, 750, 500, kGreen);
  ASSERT_TRUE(bt::Save(photo, dir + "/wide.png", CXIMAGE_FORMAT_PNG));
  CKXImage bg = bt::Flat(320, 320, kBack);
  ASSERT_TRUE(bt::Save(bg, dir + "/bg.png", CXIMAGE_FORMAT_PNG));
  bt::WriteFile(dir + "/bg.xml", "<Slots><Slot><box x='10' y='10' width='300' height='300'/>"
                                 "<rect width='300' height='300'/></Slot></Slots>");
  ASSERT_EQ(bt::Batch({"Page", dir + "/bg.png", dir + "/o.png", dir + "/wide.png"}).rc, 0);
  CKXImage page = Result(dir + "/o.png");
  // Page column 14 is 4 pixels into the slot, which is photo column 250 + 4 / 0.6, about 257 and
  // red. Column 305 is 295 pixels in, about column 742 and still green.
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(page, 14, 160), kRed, 40));
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(page, 305, 160), kGreen, 40));
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(page, 5, 5), kBack, 0));
}

TEST_F(PageCommand, TransparentBackgroundFramesThePhotos) {
  // An opaque page with a clear window in the middle of the slot.
  CKXImage bg;
  bg.Create(200, 200, 32);
  bg.SetRectColor(0, 0, 200, 200, kBack, true);
  bg.SetRectColor(50, 50, 150, 150, RGBQUAD{0, 0, 0, 0}, true);
  ASSERT_TRUE(bt::Save(bg, dir + "/bg.png", CXIMAGE_FORMAT_PNG));
  const std::string photo = Photo("p.png", kRed);
  // "On" does not count as "on", so the second round draws the photo over the page, and the same
  // probe at 30,30 must turn from blue to red.
  for (const char* flag : {"on", "On"}) {
    bt::WriteFile(dir + "/bg.xml", std::string("<Slots Transparent='") + flag +
                                       "'><Slot><box x='20' y='20' width='160' height='160'/>"
                                       "<rect width='160' height='160'/></Slot></Slots>");
    ASSERT_EQ(bt::Batch({"Page", dir + "/bg.png", dir + "/o.png", photo}).rc, 0);
    CKXImage page = Result(dir + "/o.png");
    EXPECT_TRUE(bt::Near(bt::PixelTopDown(page, 100, 100), kRed, 40)) << flag;  // through the window
    // Outside the window but inside the slot: the page over the photo only when "on".
    EXPECT_TRUE(bt::Near(bt::PixelTopDown(page, 30, 30), std::string(flag) == "on" ? kBack : kRed, 40)) << flag;
  }
}

TEST_F(PageCommand, PhotosAndTemplatesThatFailWriteNothing) {
  CKXImage bg = bt::Flat(100, 100, kBack);
  ASSERT_TRUE(bt::Save(bg, dir + "/bg.jpg", CXIMAGE_FORMAT_JPG));
  const std::string out = dir + "/o.jpg";
  bt::WriteFile(dir + "/bg.xml", "<Slots><Slot><box width='50' height='50'/><rect width='50' height='50'/></Slot>"
                                 "<Slot><box x='50' width='50' height='50'/><rect width='50' height='50'/></Slot>"
                                 "</Slots>");
  const std::string missing = dir + "/missing.png";
  // The template is sound and the first photo loads; the second alone fails the whole page, so no
  // half-filled page is left behind.
  bt::RunResult r = bt::Batch({"Page", dir + "/bg.jpg", out, Photo("a.png", kRed), missing});
  EXPECT_EQ(r.out, "Loading\r\nPage\r\nError : fail to load " + missing + "\n");
  EXPECT_NE(r.rc, 0);
  EXPECT_FALSE(bt::Exists(out));

  // A slot without its box: refused rather than read out of step.
  bt::WriteFile(dir + "/bg.xml", "<Slots><Slot><rect width='50' height='50'/></Slot>"
                                 "<Slot><box width='50' height='50'/><rect width='50' height='50'/></Slot></Slots>");
  // With one box and two outlines, pairing by position would give the second slot's box the first
  // slot's rectangle.
  r = bt::Batch({"Page", dir + "/bg.jpg", out, Photo("a.png", kRed)});
  EXPECT_EQ(r.out, "Loading\r\nPage\r\nError : bad page template " + dir + "/bg.xml\n");
  EXPECT_NE(r.rc, 0);
  EXPECT_FALSE(bt::Exists(out));
}

// A template of a few hundred bytes whose boxes ask for more than a picture
// may be (a 20000 x 20000 box once took 4.3 GB and "succeeded"): refused with
// its message, nothing written, a failing exit code.
TEST_F(PageCommand, BoxesBeyondThePictureLimitsAreRefused) {
  CKXImage bg = bt::Flat(200, 100, kBack);
  ASSERT_TRUE(bt::Save(bg, dir + "/bg.png", CXIMAGE_FORMAT_PNG));
  const std::string photo = Photo("p.png", kRed);
  const std::string out = dir + "/o.png";
  // Each box breaks a limit in its own way: 400 million pixels in all, one side too long although
  // the area is just 700,000 pixels, and a tiny box placed far off the page.
  for (const char* box : {"width='20000' height='20000'", "width='70000' height='10'", "x='-90000' width='9' height='9'"}) {
    const std::string xml = std::string("<Slots><Slot><box ") + box + "/><rect width='50' height='50'/></Slot></Slots>";
    ASSERT_LT(xml.size(), 250u);
    bt::WriteFile(dir + "/bg.xml", xml);
    bt::RunResult r = bt::Batch({"Page", dir + "/bg.png", out, photo});
    EXPECT_EQ(r.out, "Loading\r\nPage\r\nError : page template " + dir + "/bg.xml has a box larger than a picture may be\n")
        << box;
    EXPECT_NE(r.rc, 0) << box;
    EXPECT_FALSE(bt::Exists(out)) << box;
  }
  // Boxes that fit one by one but not together in what the file may claim.
  std::string three = "<Slots>";
  // Each box is 64 million pixels, 192 million for the three. There is a photo for every slot, so
  // a shortage of photos cannot be what stops the command. Only the failing exit code and the
  // absent output are checked, not the message.
  for (int i = 0; i < 3; ++i) three += "<Slot><box width='8000' height='8000'/><rect width='5' height='5'/></Slot>";
  bt::WriteFile(dir + "/bg.xml", three + "</Slots>");
  bt::RunResult r = bt::Batch({"Page", dir + "/bg.png", out, photo, photo, photo});
  EXPECT_NE(r.rc, 0);
  EXPECT_FALSE(bt::Exists(out));
}

TEST_F(PageCommand, FewerPhotosThanSlotsAndNoTemplateStillSave) {
  CKXImage bg = bt::Flat(100, 60, kBack);
  ASSERT_TRUE(bt::Save(bg, dir + "/bg.jpg", CXIMAGE_FORMAT_JPG));
  bt::WriteFile(dir + "/bg.xml", "<Slots><Slot><box width='40' height='40'/><rect width='40' height='40'/></Slot>"
                                 "<Slot><box x='50' width='40' height='40'/><rect width='40' height='40'/></Slot>"
                                 "</Slots>");
  CKXImage b = bt::Flat(30, 30, kGreen);
  ASSERT_TRUE(bt::Save(b, dir + "/b.bmp", CXIMAGE_FORMAT_BMP));
  bt::RunResult r = bt::Batch({"Page", dir + "/bg.jpg", dir + "/one.png", dir + "/b.bmp"});
  EXPECT_EQ(r.out, "Loading\r\nPage\r\nComplete\r\n");
  // The output is called .png, yet it is written as JPEG.
  EXPECT_EQ(bt::Identify(dir + "/one.png"), "JPEG");  // the background's format
  CKXImage page = Result(dir + "/one.png");
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(page, 20, 20), kGreen, 40));
  EXPECT_TRUE(bt::Near(bt::PixelTopDown(page, 70, 20), kBack, 40));  // the second slot stays empty

  // Without a template there are no slots, so the photo is left over and the background is saved
  // at its own size. This is a success, unlike a template that is there but broken.
  unlink((dir + "/bg.xml").c_str());
  r = bt::Batch({"Page", dir + "/bg.jpg", dir + "/none.jpg", dir + "/b.bmp"});
  EXPECT_EQ(r.out, "Loading\r\nPage\r\nComplete\r\n");
  EXPECT_EQ(bt::IdentifySize(dir + "/none.jpg"), "100x60");
}

}  // namespace
