// Multi-frame files: GIF frames and delays both ways, TIFF pages, animated WebP.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "fixtures.h"
#include "kximage/core/parallel.h"
#include "kximage/quantizer.h"
#include "kximage/xfile.h"
#include "kximage/ximagegif.h"

namespace {
// Three solid 8-bit frames sharing one palette, as the recorder builds them.
std::vector<CxImage*> SolidFrames(const RGBQUAD* pal) {
  // The caller owns the returned frames and must delete them. pal must hold 256 entries; it is
  // passed to each reduction, so an index means the same colour in all three frames and one global
  // table can serve them.
  std::vector<CxImage*> frames;
  // RGBQUAD starts with blue, so these are red, green and blue.
  const RGBQUAD colours[3] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    CxImage* f = new CxImage();
    f->Create(24, 16, 24);
    f->SetRectColor(0, 0, 24, 16, colours[i]);
    f->SetRectColor(0, 0, 4, 4, RGBQUAD{255, 255, 255, 0});
    f->DecreaseBpp(8, false, pal, 256);
    // Delays are in hundredths of a second: 10, 20 and 30, which gifsicle shows as 0.10s to 0.30s.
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
  // One quantiser sees all the pictures before its table is taken. The table comes from the
  // pattern rather than from the solid frames, so those may shift to other colours; the check
  // further down compares with the reduced frames and so still expects a difference of 0.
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
  // The frames share the global table, so a local one in the listing would mean the encoder
  // ignored the first false passed to it.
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
  // The choice must be made before loading. The count still covers the whole file, while GetFrame
  // returns null because the other frames were not kept.
  one.SetFrame(2);
  ASSERT_TRUE(one.LoadFile(kxt::W(path).c_str()));
  EXPECT_EQ(one.GetNumFrames(), 3);
  EXPECT_EQ(one.GetFrame(1), nullptr);
  EXPECT_EQ(kxt::MaxDiff(one, *frames[2]), 0);
  for (CxImage* f : frames) delete f;
}

namespace {
// giflib's output callback: it appends to the vector handed to EGifOpen as user data. Returning
// less than n would be taken as a failed write.
int ToVector(GifFileType* gif, const GifByteType* buf, int n) {
  auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
  out->insert(out->end(), buf, buf + n);
  return n;
}

// The same file written by giflib's encoder from 8-bit frames: what the
// writer's blocks and code streams are checked against.
std::vector<BYTE> GiflibWrites(const std::vector<CxImage*>& frames, bool localTables, const char* comment) {
  std::vector<BYTE> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, ToVector, &err);
  auto table = [](const CxImage& f) {
    ColorMapObject* cm = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
      RGBQUAD c = f.GetPaletteColor(static_cast<BYTE>(i));
      cm->Colors[i] = GifColorType{c.rgbRed, c.rgbGreen, c.rgbBlue};
    }
    return cm;
  };
  // The logical screen has to reach the far edge of every frame, offset included: frames of 320 x
  // 200 and 300 x 300 at the origin need 320 x 300.
  long W = 0, H = 0;
  for (const CxImage* f : frames) {
    W = std::max<long>(W, f->GetWidth() + f->GetXOffset());
    H = std::max<long>(H, f->GetHeight() + f->GetYOffset());
  }
  ColorMapObject* global = table(*frames[0]);
  // The version must be set before the screen descriptor, which writes the file's signature; the
  // extensions below need GIF89a.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, int(W), int(H), 8, 0, global);
  // Sub-block 1 carries the loop count in two bytes, low first; 0 means endless, matching
  // SetLoops(-1) on the other writer.
  const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, sub[] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, sizeof(app), app);
  EGifPutExtensionBlock(gif, sizeof(sub), sub);
  EGifPutExtensionTrailer(gif);
  EGifPutComment(gif, comment);
  for (size_t i = 0; i < frames.size(); ++i) {
    const CxImage& f = *frames[i];
    GraphicsControlBlock gcb{f.GetDisposalMethod(), false, int(f.GetFrameDelay()),
                             f.GetTransIndex() >= 0 ? int(f.GetTransIndex()) : NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    // The control extension applies to the image that follows, so it goes out before that frame's
    // descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&gcb, ext)), ext);
    // The first frame always uses the global table, which was built from its own palette.
    ColorMapObject* local = localTables && i > 0 ? table(f) : nullptr;
    const long w = f.GetWidth(), h = f.GetHeight();
    EGifPutImageDesc(gif, int(f.GetXOffset()), int(f.GetYOffset()), int(w), int(h), false, local);
    // giflib has copied the map into its own state, so this one can go now.
    if (local) GifFreeMapObject(local);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    // Rows are stored bottom-up and a GIF goes top-down. Copying w bytes leaves out any row
    // padding and gives EGifPutLine a buffer it may modify.
    for (long y = 0; y < h; ++y) {
      std::memcpy(line.data(), f.GetBits(h - 1 - y), size_t(w));
      EGifPutLine(gif, line.data(), int(w));
    }
  }
  GifFreeMapObject(global);
  EGifCloseFile(gif, &err);
  return out;
}

// An 8-bit frame whose indices come from index(x, y) (top-down).
template <class F>
CxImage* IndexFrame(long w, long h, F index, unsigned seed) {
  CxImage* f = new CxImage();
  f->Create(DWORD(w), DWORD(h), 8, CXIMAGE_FORMAT_GIF);
  // Different seeds give different tables, so a frame shown with another frame's table would have
  // wrong colours. The products wrap to a byte: entry 100 with seed 3 has 300, stored as 44.
  RGBQUAD pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i * seed), BYTE(255 - i), BYTE(i ^ seed), 0};
  f->SetPalette(pal, 256);
  // index is called once per pixel, row by row from the top, which matters when it keeps state, as
  // the noise generator does.
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) f->GetBits(h - 1 - y)[x] = index(x, y);
  return f;
}
}  // namespace

// The writer compresses frames in parallel: its bytes are giflib's, whatever
// the number of threads, over code streams that fill the table many times
// (noise), long runs (the widest codes), rows of an odd length and a single
// pixel, with transparency, offsets, disposals and local tables.
TEST(Gif, WriterBytesAreGiflibsOnAnyPoolSize) {
  // A fixed start value makes the noise repeat on each run. The unsigned product wraps at 32 bits,
  // and the shift and cast keep bits 23 to 30.
  unsigned r = 7;
  auto noise = [&r](long, long) { return BYTE((r = r * 1103515245u + 12345u) >> 23); };
  std::vector<CxImage*> frames{
      IndexFrame(320, 200, noise, 3),
      IndexFrame(1, 1, [](long, long) { return BYTE(200); }, 5),
      IndexFrame(300, 300, [](long x, long y) { return BYTE(x / 100 + y / 150); }, 9),
      IndexFrame(257, 3, [](long x, long y) { return BYTE(x * 7 + y); }, 11),
      IndexFrame(64, 40, [](long x, long y) { return BYTE((x >> 3) * 4 + (y & 3)); }, 13),
  };
  // The frame's single pixel has index 200, so this makes the whole frame transparent.
  frames[1]->SetTransIndex(200);
  frames[1]->SetOffset(10, 20);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i]->SetFrameDelay(DWORD(i * 7 + 1));
    frames[i]->SetDisposalMethod(BYTE(i % 4));
  }
  for (bool local : {false, true}) {
    // Without local tables every frame is put on the first frame's table.
    std::vector<CxImage*> expected = frames;
    // expected holds plain pointers to these copies, so they must live until the reference has
    // been written.
    std::vector<std::unique_ptr<CxImage>> mapped;
    if (!local)
      for (size_t i = 1; i < frames.size(); ++i) {
        mapped.emplace_back(new CxImage(*frames[i]));
        CxImage& m = *mapped.back();
        // Colours are read from the untouched frame, since m's indices change during the loop.
        for (long y = 0; y < long(m.GetHeight()); ++y)
          for (long x = 0; x < long(m.GetWidth()); ++x)
            m.SetPixelIndex(x, y, frames[0]->GetNearestIndex(frames[i]->GetPixelColor(x, y)));
        m.SetPalette(frames[0]->GetPalette(), 256);
        // The transparent index referred to the frame's own table and would name an unrelated
        // colour in the first frame's.
        if (m.GetTransIndex() >= 0) m.SetTransIndex(-1);
        expected[i] = &m;
      }
    const std::vector<BYTE> reference = GiflibWrites(expected, local, "QuorvaneTools");
    for (int threads : {1, 4}) {
      kx::SetPoolSize(threads);
      CxMemFile mem;
      CxImageGIF gif;
      gif.SetComment("QuorvaneTools");
      gif.SetLoops(-1);
      EXPECT_TRUE(gif.Encode(&mem, frames.data(), int(frames.size()), local, true)) << threads;
      EXPECT_TRUE(mem.GetData() == reference) << "local " << local << ", " << threads << " threads, "
                                              << mem.GetData().size() << " bytes against " << reference.size();
    }
  }
  // The pool size outlives this test, so it isn't left at 4 for the tests that follow.
  kx::SetPoolSize(0);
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
  // y = 18 in a 20-row picture is row 1 from the top, inside the square's rows 0 to 4.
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
  // %p prints each image's number in the file, followed here by a space, so three pages give the
  // expected string.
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
  // WebP may be lossy, so the colours are checked against limits rather than exact values.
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
  // 8 bytes hold just the signature; 40 end inside the header chunk, which would run to 8 + 12 +
  // 28 = 48.
  for (size_t cut : {size_t(8), size_t(40), bytes.size() / 2}) {
    CKXImage b;
    // A cut file may be refused or still give one frame; what fails the test is a successful load
    // claiming more than one.
    EXPECT_FALSE(b.Decode(bytes.data(), cut) && b.GetNumFrames() > 1) << cut;
  }
}
