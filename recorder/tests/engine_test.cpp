/*
 * Checks the recording engine from its settings to finished files: parsing of the frame rate, GIF
 * delays and file names, the pixel conversions, GIF output, and Xvid video in AVI files. The
 * engine tests set the frame and sound formats, then call InitXvidEncoder, OpenRecordAvi,
 * EncodeAndWriteFrame and TeardownAvi in that order, and inspect the file only after the teardown.
 * Conversions are compared with plain per-pixel formulas, finished files with what ffprobe,
 * ffmpeg, gifsicle and ImageMagick report. Tests that write files each make and remove their own
 * folder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <vector>

#include "platform/win/text.h"
#include "recorder/engine/frame_convert.h"
#include "recorder/engine/gif_output.h"
#include "recorder/engine/record_engine.h"
#include "recorder/engine/sound_capture.h"
#include "recorder/tests/avi_probe.h"

namespace {

TEST(RecordSettings, FrameRateIsTheLeadingNumber) {
  // Spaces before the number are skipped and the unit may follow directly. Text without a number
  // and negative rates give 0. A rate of 0.5 is passed on as it is; refusing it is left to Record.
  struct Case { const char16_t* text; double rate; } cases[] = {
      {u"15.0 fps", 15}, {u"12 fps", 12}, {u"12.5fps", 12.5}, {u" 24.0 fps", 24},
      {u"fps", 0}, {u"", 0}, {u"0.5 fps", 0.5}, {u"-5 fps", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(FrameRateFromText(c.text), c.rate) << qv::ToUtf8(c.text);
}

// Whole hundredths whose sum keeps to the real time of the frames.
TEST(RecordSettings, GifDelaysAddUpToTheRecordingsTime) {
  // The values are differences of rounded-down end times. At 15 fps frames end at 6.67, 13.33 and
  // 20 hundredths, cut to 6, 13 and 20, which gives 6, 7, 7. A rate of 0 gives 0 instead of a
  // division by zero.
  struct Case { double rate; std::vector<int> first; } cases[] = {
      {10, {10, 10, 10}}, {15, {6, 7, 7, 6, 7, 7}}, {25, {4, 4, 4}}, {30, {3, 3, 4, 3, 3, 4}},
      {12.5, {8, 8}}, {24, {4, 4, 4, 4, 4, 5}}, {0, {0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<int> got;
    for (size_t i = 0; i < c.first.size(); ++i) got.push_back(GifFrameDelay(c.rate, static_cast<int>(i)));
    EXPECT_EQ(got, c.first) << c.rate;
  }
  // An hour at 15 fps lasts an hour.
  long long sum = 0;
  // 54000 frames have to last 360000 hundredths. A fixed delay of 7 would give 378000, three
  // minutes too long.
  for (int i = 0; i < 15 * 3600; ++i) sum += GifFrameDelay(15, i);
  EXPECT_EQ(sum, 360000);
}

// Frames as the grabber gives them: 24-bit rows bottom-up with a padded stride.
TEST(GifOutput, FramesKeepTheirOrderRowsAndDelay) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/out.gif";
  const LONG w = 33, h = 20;
  // Wider than the 100 bytes a row needs, and the spare bytes are filled with 0xEE. Code that
  // worked out the stride itself would shift the rows and bring that filler into the picture.
  const DWORD stride = 33 * 3 + 3;
  std::unique_ptr<IGifOutput> gif = CreateGifOutput();
  EXPECT_FALSE(gif->Begin(qv::FromUtf8(dir + "/missing/out.gif"), w, h, 10));
  EXPECT_FALSE(gif->Begin(qv::FromUtf8(path), 0, h, 10));
  ASSERT_TRUE(gif->Begin(qv::FromUtf8(path), w, h, 20));
  EXPECT_EQ(FileSize(path), 0u);  // created empty at once
  EXPECT_FALSE(gif->Finish());     // nothing to write yet
  // The Finish above failed for want of frames, so the output is begun again on the same path.
  ASSERT_TRUE(gif->Begin(qv::FromUtf8(path), w, h, 20));
  for (int f = 0; f < 3; ++f) {
    // The bottom row (first in memory) is blue, the rest red; frame f darkens it.
    std::vector<BYTE> bits(static_cast<size_t>(stride) * h, 0xEE);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        BYTE* p = &bits[static_cast<size_t>(y) * stride + x * 3];
        p[0] = y == 0 ? static_cast<BYTE>(255 - f * 100) : 0;
        p[1] = 0;
        p[2] = y == 0 ? 0 : static_cast<BYTE>(255 - f * 100);
      }
    ASSERT_TRUE(gif->AddFrame(bits.data(), stride));
    // The second frame came two periods late: the first stays on for them.
    if (f == 0) gif->HoldLastFrame(2);
  }
  // Holding for no periods must leave the last delay alone.
  gif->HoldLastFrame(0);
  EXPECT_EQ(gif->FrameCount(), 3);
  ASSERT_TRUE(gif->Finish());
  std::string info;
  ASSERT_EQ(RunProgram({"gifsicle", "--info", path}, &info), 0);
  EXPECT_NE(info.find("3 images"), std::string::npos) << info;
  EXPECT_NE(info.find("logical screen 33x20"), std::string::npos) << info;
  EXPECT_NE(info.find("comment QuorvaneTools"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  EXPECT_NE(info.find("disposal background delay 0.15s"), std::string::npos) << info;
  size_t plain = 0;
  for (size_t at = info.find("delay 0.05s"); at != std::string::npos; at = info.find("delay 0.05s", at + 1)) ++plain;
  EXPECT_EQ(plain, 2u) << info;
  for (int f = 0; f < 3; ++f) {
    const int level = 255 - f * 100;
    std::string top, bottom;
    const std::string frame = path + "[" + std::to_string(f) + "]";
    // Row 0 of the GIF is the top, which was last in memory, so it must be red, and row 19 blue.
    // The levels 255, 155 and 55 tell the frames apart and must come back exactly.
    RunProgram({"convert", frame, "-format", "%[pixel:p{5,0}]", "info:"}, &top);
    RunProgram({"convert", frame, "-format", "%[pixel:p{5,19}]", "info:"}, &bottom);
    EXPECT_EQ(top, "srgb(" + std::to_string(level) + ",0,0)") << f;
    EXPECT_EQ(bottom, "srgb(0,0," + std::to_string(level) + ")") << f;
  }
  RemoveTree(dir);
}

TEST(RecordSettings, RecordFileNameInACreatedFolder) {
  const std::string dir = MakeTempDir();
  std::u16string path;
  // Missing parents are created; a backslash counts as a separator.
  const std::u16string folder = qv::FromUtf8(dir) + u"/a/b\\";
  ASSERT_TRUE(MakeRecordFileName(folder, u"avi", &path));
  const std::string name = qv::ToUtf8(path);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/a/b"));
  // The name is a date of eight digits, a dash and seven more digits. The pattern allows one slash
  // before it, so the backslash at the end of the folder must not add a second.
  EXPECT_TRUE(std::regex_match(name, std::regex(dir + "/a/b/20[0-9]{6}-[0-9]{7}\\.avi"))) << name;
  // Too long a path is refused, never cut short.
  EXPECT_FALSE(MakeRecordFileName(qv::FromUtf8(dir) + u"/" + std::u16string(250, u'x'), u"avi", &path));
  EXPECT_FALSE(MakeRecordFileName(u"", u"avi", &path));
  RemoveTree(dir);
}

TEST(RecordEngine, RefusesFrameRateBelowOne) {
  CRecordEngine engine;
  ST_RecordSettings s;
  // "fast" holds no number and reads as 0, so it is refused in the same way as the rates below 1.
  for (const char16_t* rate : {u"0.5 fps", u"fast", u"0 fps"}) {
    s.FrameRate = rate;
    engine.SetSettings(s);
    engine.SetRegion({0, 0, 99, 99});
    EXPECT_FALSE(engine.Record()) << qv::ToUtf8(rate);
    EXPECT_EQ(engine.LastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(engine.IsRecording());
  }
  EXPECT_EQ(engine.InitXvidEncoder(64, 64, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // After the refused rate the file cannot be opened either. In StreamHeadersFollowTheRegion it
  // opens even if the encoder turned the picture down, as the rate there is valid.
  EXPECT_EQ(engine.OpenRecordAvi(u"/tmp/never.avi"), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(RecordEngine, StreamHeadersFollowTheRegion) {
  // Strides round up to four bytes: 1 * 3 = 3 becomes 4, and 1366 * 3 = 4098 becomes 4100.
  struct Case { LONG w, h; DWORD stride; } cases[] = {{1, 1, 4}, {1366, 2, 4100}};
  for (const auto& c : cases) {
    EXPECT_EQ(DibStride24(c.w), c.stride);
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/h.avi";
    CRecordEngine engine;
    engine.SetFrameFormat(MakeDib24Header(c.w, c.h));
    engine.SetAudioFormat(RecordSoundFormat());
    engine.InitXvidEncoder(c.w, c.h, 24);  // may refuse a 1 x 1 picture; the headers do not depend on it
    ASSERT_EQ(engine.OpenRecordAvi(qv::FromUtf8(path)), static_cast<DWORD>(ERROR_SUCCESS));
    // No frame was written, yet the teardown has to leave a file whose headers can be read.
    ASSERT_TRUE(engine.TeardownAvi());
    RiffNode strh;
    ASSERT_TRUE(FindNode(path, TopLevel(path)[0], Fcc("strh"), &strh));
    const auto h = ReadAt(path, strh.offset + 8, 56);
    AVISTREAMHEADER vh;
    std::memcpy(&vh, h.data(), 56);
    EXPECT_EQ(vh.dwRate, 24u);
    EXPECT_EQ(vh.dwScale, 1u);
    EXPECT_EQ(vh.rcFrame.right, c.w);
    EXPECT_EQ(vh.rcFrame.bottom, c.h);
    RiffNode strf;
    ASSERT_TRUE(FindNode(path, TopLevel(path)[0], Fcc("strf"), &strf));
    // The bitmap header given to SetFrameFormat describes 24-bit rows; the file must name the
    // codec instead. biCompression lies 16 bytes into the format.
    EXPECT_EQ(Read32(path, strf.offset + 8 + 16), Fcc("XVID"));  // biCompression
    RemoveTree(dir);
  }
}

// A frame with a square moving across a gradient.
void PaintFrame(std::vector<BYTE>& bits, LONG w, LONG h, int n) {
  // bits must hold stride * h bytes. The square is 40 pixels wide and moves 8 pixels per frame, so
  // neighbouring frames differ but overlap; at frame 29 it covers columns 232 to 271.
  const DWORD stride = DibStride24(w);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      BYTE* p = &bits[y * stride + x * 3];
      const bool square = x >= n * 8 && x < n * 8 + 40 && y >= 60 && y < 100;
      p[0] = square ? 255 : static_cast<BYTE>(x);
      p[1] = square ? 255 : static_cast<BYTE>(y);
      p[2] = square ? 0 : static_cast<BYTE>(x + y);
    }
}

// Grabbed rows: 32-bit BGRX, top-down, with a row pitch wider than the region.
struct Bgrx {
  LONG w, h;
  int bpl;
  std::vector<uint32_t> px;
  // Each row carries 12 bytes, or three pixels, beyond the region. They hold noise, so a converter
  // that takes the width for the pitch gives wrong pixels.
  Bgrx(LONG width, LONG height, uint32_t seed) : w(width), h(height), bpl(static_cast<int>(width * 4 + 12)) {
    px.resize(static_cast<size_t>(bpl / 4) * height);
    // The noise comes from the seed alone, so a failure repeats with the same pixels.
    uint32_t v = seed;
    for (auto& p : px) p = v = v * 1664525u + 1013904223u;  // the X byte is noise too
  }
  uint32_t At(LONG x, LONG y) const { return px[static_cast<size_t>(y) * (bpl / 4) + x]; }
};

// One colour byte of a BGRX pixel: shift 0 is blue, 8 green, 16 red.
int Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

TEST(FrameConvert, PlanesAndRowsMatchThePixelFormulas) {
  // Sizes with a vector part, a tail, odd columns and rows, and a single pixel.
  const std::pair<LONG, LONG> sizes[] = {{1, 1}, {3, 3}, {8, 2}, {17, 5}, {322, 7}, {1920, 2}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Bgrx src(w, h, static_cast<uint32_t>(w * 31 + h));
    // The bytes after the planes keep 0xA5 unless the converter runs over the end.
    std::vector<BYTE> planes(I420Bytes(w, h) + 16, 0xA5);
    BgrxToI420(src.px.data(), src.bpl, w, h, planes.data());
    EXPECT_EQ(planes[I420Bytes(w, h)], 0xA5) << "nothing written past the planes";
    const LONG cw = I420ChromaWidth(w), ch = I420ChromaHeight(h);
    const BYTE* u = planes.data() + static_cast<size_t>(w) * h;
    // The planes follow each other without gaps: w * h bytes of luma, then cw * ch of U, then as
    // many of V.
    const BYTE* v = u + static_cast<size_t>(cw) * ch;
    // Mismatches are counted and checked once, as one message per pixel would flood the log.
    int bad = 0;
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        const uint32_t p = src.At(x, y);
        // 4224 is 16 * 256 for the black level plus 128 for rounding. Black gives 4224 >> 8 = 16
        // and white (220 * 255 + 4224) >> 8 = 235.
        const int luma = (66 * Ch(p, 16) + 129 * Ch(p, 8) + 25 * Ch(p, 0) + 4224) >> 8;
        bad += planes[static_cast<size_t>(y) * w + x] != luma;
      }
    for (LONG cy = 0; cy < ch; ++cy)
      for (LONG cx = 0; cx < cw; ++cx) {
        int b = 0, g = 0, r = 0;
        for (LONG dy = 0; dy < 2; ++dy)
          for (LONG dx = 0; dx < 2; ++dx) {
            // Past an odd edge the last column or row stands in.
            const uint32_t p = src.At(std::min(2 * cx + dx, w - 1), std::min(2 * cy + dy, h - 1));
            b += Ch(p, 0), g += Ch(p, 8), r += Ch(p, 16);
          }
        // b, g and r are sums over four pixels, so the shift is 10 instead of 8 and the rounding
        // term 512. The weights add up to 0, which gives any grey 128; pure blue gives (112 * 1020
        // + 512 >> 10) + 128 = 240.
        bad += u[cy * cw + cx] != ((112 * b - 74 * g - 38 * r + 512) >> 10) + 128;
        bad += v[cy * cw + cx] != ((112 * r - 94 * g - 18 * b + 512) >> 10) + 128;
      }
    EXPECT_EQ(bad, 0);

    const DWORD stride = DibStride24(w);
    std::vector<BYTE> dib(static_cast<size_t>(stride) * h, 0xA5);
    BgrxToDib24(src.px.data(), src.bpl, w, h, dib.data(), stride);
    bad = 0;
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        // The source is top-down and the DIB bottom-up, so source row 0 is found in the last row
        // in memory.
        const BYTE* d = &dib[static_cast<size_t>(h - 1 - y) * stride + x * 3];  // bottom-up
        const uint32_t p = src.At(x, y);
        bad += d[0] != Ch(p, 0) || d[1] != Ch(p, 8) || d[2] != Ch(p, 16);
      }
    EXPECT_EQ(bad, 0);
  }
}

// Frames grabbed as planes come out of a player in their own colours.
TEST(RecordEngine, PlanarFramesDecodeToTheirColours) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/planes.avi";
  const LONG w = 66, h = 34;  // odd chroma size: 33 x 17
  CRecordEngine engine;
  engine.SetFrameFormat(MakeDib24Header(w, h));
  engine.SetAudioFormat(RecordSoundFormat());
  engine.Writer().Reset();
  ASSERT_EQ(engine.InitXvidEncoder(w, h, 10), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(engine.OpenRecordAvi(qv::FromUtf8(path)), static_cast<DWORD>(ERROR_SUCCESS));
  // Left half red, right half blue, the bottom quarter green.
  Bgrx src(w, h, 1);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      src.px[static_cast<size_t>(y) * (src.bpl / 4) + x] = y >= 26 ? 0x00C000 : x < w / 2 ? 0xE00000 : 0x0000E0;
  ScreenFrame frame;
  frame.layout = ScreenFrame::Layout::kI420;
  frame.header = MakeDib24Header(w, h);
  // The planes fill I420Bytes of this buffer; the header beside them is the 24-bit one and serves
  // here to tell the picture's size.
  frame.data.assign(I420Bytes(w, h) + ScreenFrame::kPadding, 0);
  BgrxToI420(src.px.data(), src.bpl, w, h, frame.Bits());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(engine.EncodeAndWriteFrame(frame), static_cast<DWORD>(ERROR_SUCCESS));
  ScreenFrame wrongSize = frame;
  // A frame two pixels narrower than the encoder was set up for must be refused before anything is
  // written.
  wrongSize.header = MakeDib24Header(w - 2, h);
  EXPECT_EQ(engine.EncodeAndWriteFrame(wrongSize), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(engine.TeardownAvi());

  std::string rgb;
  ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo",
                        "-pix_fmt", "rgb24", "-"}, &rgb), 0);
  ASSERT_EQ(rgb.size(), static_cast<size_t>(w * h * 3));
  // The points lie inside the colour areas, away from the edges at column 33 and row 26, where
  // coding and shared chroma blur the colours. The tolerance of 12 below allows for the lossy
  // codec.
  struct Probe { LONG x, y; int r, g, b; } probes[] = {{8, 8, 0xE0, 0, 0}, {56, 8, 0, 0, 0xE0}, {30, 31, 0, 0xC0, 0}};
  for (const Probe& p : probes) {
    const BYTE* px = reinterpret_cast<const BYTE*>(rgb.data()) + (static_cast<size_t>(p.y) * w + p.x) * 3;
    EXPECT_NEAR(px[0], p.r, 12) << p.x << "," << p.y;
    EXPECT_NEAR(px[1], p.g, 12) << p.x << "," << p.y;
    EXPECT_NEAR(px[2], p.b, 12) << p.x << "," << p.y;
  }
  RemoveTree(dir);
}

TEST(RecordEngine, EncodesXvidFramesIntoAvi) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/enc.avi";
  // 322 * 3 = 966 bytes, padded to 968.
  const LONG w = 322, h = 240;  // a width whose stride needs padding
  CRecordEngine engine;
  const BITMAPINFOHEADER bih = MakeDib24Header(w, h);
  engine.SetFrameFormat(bih);
  engine.SetAudioFormat(RecordSoundFormat());
  engine.Writer().Reset();
  ASSERT_EQ(engine.InitXvidEncoder(w, h, 10), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(engine.OpenRecordAvi(qv::FromUtf8(path)), static_cast<DWORD>(ERROR_SUCCESS));
  std::vector<BYTE> bits(bih.biSizeImage + ScreenFrame::kPadding, 0);
  const int kFrames = 30;
  for (int i = 0; i < kFrames; ++i) {
    PaintFrame(bits, w, h, i);
    // This overload takes a bare pointer to bottom-up 24-bit rows, whose size is known only from
    // the format set before; the ScreenFrame one brings its own header.
    ASSERT_EQ(engine.EncodeAndWriteFrame(bits.data()), static_cast<DWORD>(ERROR_SUCCESS));
  }
  ASSERT_TRUE(engine.TeardownAvi());

  EXPECT_EQ(ProbeStream(path, "v:0", "codec_name"), "mpeg4");
  EXPECT_EQ(ProbeStream(path, "v:0", "codec_tag_string"), "XVID");
  EXPECT_EQ(ProbeStream(path, "v:0", "width"), "322");
  EXPECT_EQ(ProbeStream(path, "v:0", "height"), "240");
  EXPECT_EQ(ProbeStream(path, "v:0", "r_frame_rate"), "10/1");  // no sound data: nominal rate
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_read_packets", true), std::to_string(kFrames));
  EXPECT_EQ(ProbeStream(path, "a:0", "codec_name"), "pcm_s16le");
  // The first frame is a key frame and marked so.
  const std::string packets = Probe(path, "packet=flags", {"-select_streams", "v:0", "-read_intervals", "%+#2"});
  EXPECT_EQ(packets.substr(0, 8), "flags=K_") << packets;
  std::string out;
  EXPECT_EQ(RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path, "-f", "null", "-"}, &out), 0);
  RemoveTree(dir);
}

}  // namespace

int main(int argc, char** argv) {
  // Lives in main so that Qt code in the engine finds an application object for as long as the
  // tests run.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
