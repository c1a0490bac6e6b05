// Multi-frame files: GIF frames and delays both ways, TIFF pages, animated WebP.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "kximage/quantizer.h"
#include "kximage/ximagegif.h"

namespace {
// Three solid 8-bit frames sharing one palette, as the recorder builds them.
std::vector<CxImage*> SolidFrames(const RGBQUAD* pal) {
  std::vector<CxImage*> frames;
  const RGBQUAD colours[3] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    CxImage* f = new CxImage();
    f->Create(24, 16, 24);
    f->SetRectColor(0, 0, 24, 16, colours[i]);
    f->SetRectColor(0, 0, 4, 4, RGBQUAD{255, 255, 255, 0});
    f->DecreaseBpp(8, false, pal, 256);
    f->SetFrameDelay(10 * (i + 1));
    frames.push_back(f);
  }
  return frames;
}
}  // namespace

TEST(Gif, AnimatedEncodeIsReadBackAndByGifsicle) {
  std::string dir = kxt::TempDir();
  // One palette for all frames, from the quantiser, as the callers do.
  std::vector<CxImage*> src;
  for (int i = 0; i < 3; ++i) src.push_back(new CxImage(kxt::Pattern(24, 16)));
  CQuantizer q(256, 7);
  for (CxImage* f : src) ASSERT_TRUE(q.ProcessImage(f->GetDIB()));
  RGBQUAD pal[256] = {};
  q.SetColorTable(pal);
  for (CxImage* f : src) delete f;
  std::vector<CxImage*> frames = SolidFrames(pal);
  std::string path = dir + "/anim.gif";
  {
    CxIOFile file;
    ASSERT_TRUE(file.Open(kxt::W(path).c_str(), u"wb"));
    CxImageGIF gif;
    gif.SetComment("QuorvaneTools");
    gif.SetLoops(-1);
    gif.SetDisposalMethod(2);
    ASSERT_TRUE(gif.Encode(&file, frames.data(), 3, false, false));
    ASSERT_TRUE(file.Close());
  }
  std::string info;
  ASSERT_EQ(kxt::Run({"gifsicle", "--info", path}, &info), 0);
  EXPECT_NE(info.find("3 images"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  EXPECT_NE(info.find("QuorvaneTools"), std::string::npos) << info;
  EXPECT_NE(info.find("delay 0.10s"), std::string::npos) << info;
  EXPECT_NE(info.find("delay 0.30s"), std::string::npos) << info;
  EXPECT_NE(info.find("disposal background"), std::string::npos) << info;
  EXPECT_EQ(info.find("local color table"), std::string::npos) << info;
  CKXImage back;
  back.SetRetreiveAllFrames(true);
  ASSERT_TRUE(back.LoadFile(kxt::W(path).c_str()));
  EXPECT_EQ(CxImage::GetTypeFromFile(kxt::W(path).c_str()), static_cast<DWORD>(CXIMAGE_FORMAT_GIF));
  ASSERT_EQ(back.GetNumFrames(), 3);
  for (int i = 0; i < 3; ++i) {
    CxImage* f = back.GetFrame(i);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFrameDelay(), static_cast<DWORD>(10 * (i + 1)));
    EXPECT_EQ(kxt::MaxDiff(*f, *frames[i]), 0) << i;
  }
  // Without retrieving all frames the chosen one is loaded alone.
  CKXImage one;
  one.SetFrame(2);
  ASSERT_TRUE(one.LoadFile(kxt::W(path).c_str()));
  EXPECT_EQ(one.GetNumFrames(), 3);
  EXPECT_EQ(one.GetFrame(1), nullptr);
  EXPECT_EQ(kxt::MaxDiff(one, *frames[2]), 0);
  for (CxImage* f : frames) delete f;
}

TEST(Gif, TransparencyAndDisposalOfOtherPrograms) {
  std::string dir = kxt::TempDir();
  std::string path = dir + "/im.gif";
  // Frame 2 paints a small blue square on a cleared (disposed) canvas.
  ASSERT_EQ(kxt::Run({kxt::Convert(), "-delay", "25", "-dispose", "Background", "-size", "20x20", "xc:red", "-delay", "40",
                      "-size", "20x20", "xc:none", "-fill", "blue", "-draw", "rectangle 0,0 4,4", "-loop", "3", path}),
            0);
  std::string info;
  ASSERT_EQ(kxt::Run({"gifsicle", "--info", path}, &info), 0);
  CKXImage img;
  img.SetRetreiveAllFrames(true);
  ASSERT_TRUE(img.LoadFile(kxt::W(path).c_str()));
  ASSERT_EQ(img.GetNumFrames(), 2);
  EXPECT_EQ(img.GetFrame(0)->GetFrameDelay(), 25u);
  EXPECT_EQ(img.GetFrame(1)->GetFrameDelay(), 40u);
  CxImage* f1 = img.GetFrame(1);
  RGBQUAD corner = f1->GetPixelColor(1, 18);  // top-left as seen
  EXPECT_EQ(corner.rgbBlue, 255);
  // Outside the square the disposed canvas is transparent (the frame has its
  // own colour table, so frames come as 32 bits).
  ASSERT_TRUE(f1->IsValid32bits()) << info;
  EXPECT_EQ(f1->GetPixelColor(15, 5).rgbReserved, 0);
  EXPECT_EQ(img.GetFrame(0)->GetPixelColor(15, 5).rgbRed, 255);
  // Saving a picture with kept frames writes them all.
  std::string again = dir + "/again.gif";
  ASSERT_TRUE(img.SaveFile(kxt::W(again).c_str()));
  ASSERT_EQ(kxt::Run({"gifsicle", "--info", again}, &info), 0);
  EXPECT_NE(info.find("2 images"), std::string::npos) << info;
}

TEST(Tiff, PagesAreFrames) {
  std::string dir = kxt::TempDir();
  std::string path = dir + "/multi.tif";
  ASSERT_EQ(kxt::Run({kxt::Convert(), "-size", "20x10", "xc:red", "xc:lime", "xc:blue", "-depth", "8", path}), 0);
  EXPECT_EQ(CxImage::GetTypeFromFile(kxt::W(path).c_str()), static_cast<DWORD>(CXIMAGE_FORMAT_TIF));
  CKXImage img;
  img.SetRetreiveAllFrames(true);
  ASSERT_TRUE(img.LoadFile(kxt::W(path).c_str()));
  ASSERT_EQ(img.GetNumFrames(), 3);
  EXPECT_EQ(img.GetFrame(1)->GetPixelColor(3, 3).rgbGreen, 255);
  EXPECT_EQ(img.GetFrame(2)->GetPixelColor(3, 3).rgbBlue, 255);
  // Our own multi-page file reads back in ImageMagick as three pages.
  std::string ours = dir + "/ours.tif";
  ASSERT_TRUE(img.SaveFile(kxt::W(ours).c_str()));
  std::string out;
  ASSERT_EQ(kxt::Run({"identify", "-format", "%p ", ours}, &out), 0);
  EXPECT_EQ(out, "0 1 2 ");
}

TEST(Webp, AnimatedFramesAndDelays) {
  std::string dir = kxt::TempDir();
  std::string path = dir + "/anim.webp";
  ASSERT_EQ(kxt::Run({kxt::Convert(), "-delay", "7", "-size", "20x10", "xc:red", "xc:lime", "xc:blue", path}), 0);
  CKXImage img;
  img.SetRetreiveAllFrames(true);
  ASSERT_TRUE(img.LoadFile(kxt::W(path).c_str()));
  ASSERT_EQ(img.GetNumFrames(), 3);
  EXPECT_EQ(img.GetFrame(0)->GetFrameDelay(), 7u);
  EXPECT_GT(img.GetFrame(2)->GetPixelColor(5, 5).rgbBlue, 240);
  EXPECT_LT(img.GetFrame(2)->GetPixelColor(5, 5).rgbRed, 16);
}

TEST(Mng, FramesOfImageMagickAnimations) {
  std::string dir = kxt::TempDir();
  std::string path = dir + "/a.mng", jng = dir + "/a.jng";
  ASSERT_EQ(kxt::Run({kxt::Convert(), "-delay", "20", "-size", "20x10", "xc:red", "xc:lime", "xc:blue", path}), 0);
  CKXImage img;
  img.SetRetreiveAllFrames(true);
  ASSERT_TRUE(img.LoadFile(kxt::W(path).c_str()));
  EXPECT_EQ(img.GetType(), static_cast<DWORD>(CXIMAGE_FORMAT_MNG));
  ASSERT_EQ(img.GetNumFrames(), 3);
  EXPECT_EQ(img.GetFrame(1)->GetPixelColor(3, 3).rgbGreen, 255);
  EXPECT_EQ(img.GetFrame(2)->GetPixelColor(3, 3).rgbBlue, 255);
  EXPECT_EQ(img.GetFrame(0)->GetFrameDelay(), 20u);
  ASSERT_EQ(kxt::Run({kxt::Convert(), "-size", "20x10", "xc:red", jng}), 0);
  CKXImage j;
  ASSERT_TRUE(j.LoadFile(kxt::W(jng).c_str()));
  EXPECT_GT(j.GetPixelColor(3, 3).rgbRed, 240);
  std::vector<unsigned char> bytes = kxt::ReadAll(path);
  for (size_t cut : {size_t(8), size_t(40), bytes.size() / 2}) {
    CKXImage b;
    EXPECT_FALSE(b.Decode(bytes.data(), cut) && b.GetNumFrames() > 1) << cut;
  }
}
