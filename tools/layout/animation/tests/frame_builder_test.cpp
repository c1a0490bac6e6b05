// The frame builder's output frames, the GIF it writes (read back by
// gifsicle and ImageMagick) and the view's player.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "kximage/core/parallel.h"
#include "kxuilib/view/layered_view_wnd.h"
#include "platform/ui/tests/ui_test_app.h"
#include "tools/layout/animation/frame_builder.h"

namespace {

// RGBQUAD lists blue, green, red and reserved in that order, so {255, 0, 0, 255} asks for blue,
// not red.
CKXImage Flat(long w, long h, RGBQUAD c) {
  CKXImage img;
  img.Create(w, h, 24);
  img.SetRectColor(0, 0, w, h, c);
  img.Convert24To32(nullptr);
  return img;
}

// Noise, so that mosaic blocks and transitions show.
CKXImage Noise(long w, long h, unsigned seed) {
  CKXImage img = Flat(w, h, RGBQUAD{0, 0, 0, 255});
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps modulo 2^32, so the same seed gives the same picture on each
      // run.
      seed = seed * 1103515245u + 12345u;
      img.SetPixelColor(x, y, RGBQUAD{BYTE(seed >> 16), BYTE(seed >> 8), BYTE(seed >> 24), 255});
    }
  return img;
}

struct ExecResult {
  // Stays -1 when the program doesn't start, times out or crashes, so a comparison with 0 fails
  // then too.
  int exitCode = -1;
  QString out;
};
// The two output channels are merged because ImageMagick's compare prints its result on the error
// stream.
ExecResult Exec(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  ExecResult r;
  if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit) r.exitCode = p.exitCode();
  r.out = QString::fromUtf8(p.readAll());
  return r;
}

class FrameBuilderTest : public qvtest::AppTest {
 protected:
  CAnimationFrameList list;
  // Works on a copy, as the delay is set on the picture before it goes in. The delay is in
  // hundredths of a second; the transition code is set on the stored frame, which is then the last
  // one.
  void Add(const CKXImage& pic, int code, DWORD delay = 0) {
    CKXImage f(pic);
    f.SetFrameDelay(delay);
    ASSERT_TRUE(list.AddFrame(&f));
    list.GetFrame(list.GetCount() - 1)->nTransition = code;
  }
  std::vector<DWORD> Delays() {
    std::vector<DWORD> d;
    for (int i = 0; i < list.GetOutputCount(); ++i) d.push_back(list.GetOutputFrame(i)->GetFrameDelay());
    return d;
  }
};

// A non-zero code puts five step frames of delay 10 in front of its picture. With codes {9, 0, 0}
// that makes 5 + 3 = 8 output frames.
TEST_F(FrameBuilderTest, OutputFramesPerTransition) {
  const CKXImage a = Noise(40, 30, 1), b = Noise(40, 30, 2), c = Noise(40, 30, 3);
  struct Case {
    const char* what;
    std::vector<int> codes;
    bool random;
    std::vector<DWORD> delays;
  } cases[] = {
      {"plain", {0, 0, 0}, false, {25, 26, 27}},
      {"gradient into frame 0", {9, 0, 0}, false, {10, 10, 10, 10, 10, 25, 26, 27}},
      {"one frame erasing over itself", {1}, false, {10, 10, 10, 10, 10, 25}},
      {"random on two frames", {0, 0}, true, {10, 10, 10, 10, 10, 25, 10, 10, 10, 10, 10, 26}},
  };
  const CKXImage* pics[] = {&a, &b, &c};
  for (const Case& k : cases) {
    list.RemoveAll();
    // Delays 25, 26 and 27 differ from the steps' 10 and from each other, so the list of delays
    // also proves the order of the frames.
    for (size_t i = 0; i < k.codes.size(); ++i) Add(*pics[i], k.codes[i], 25 + DWORD(i));
    list.m_bRandom = k.random;
    BuildAnimationFrames(list);
    EXPECT_EQ(Delays(), k.delays) << k.what;
    for (int i = 0; i < list.GetOutputCount(); ++i) {
      EXPECT_EQ(list.GetOutputFrame(i)->GetWidth(), 200u) << k.what;
      EXPECT_EQ(list.GetOutputFrame(i)->GetHeight(), 200u) << k.what;
    }
    if (k.random) {
      EXPECT_GE(list.m_nTransition, 1);
      EXPECT_LE(list.m_nTransition, 14);
      for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetFrame(i)->nTransition, 0);  // stored codes stay
    }
  }
}

TEST_F(FrameBuilderTest, CentreModeMarginsUserColourOnFramesWhiteOnTransitions) {
  Add(Flat(100, 50, RGBQUAD{255, 0, 0, 255}), 5);  // blue frame, colour erase into it
  list.m_nFitMode = 0;
  // 201 - 100 leaves 101 columns and 201 - 50 leaves 151 rows, so neither splits into two equal
  // margins.
  list.m_nOutWidth = 201;  // odd margins still give the whole output size
  list.m_nOutHeight = 201;
  list.m_fillColor = RGBQUAD{0, 0, 255, 0};  // red
  BuildAnimationFrames(list);
  ASSERT_EQ(list.GetOutputCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const CQVImageFile* f = list.GetOutputFrame(i);
    ASSERT_EQ(f->GetWidth(), 201u) << i;
    ASSERT_EQ(f->GetHeight(), 201u) << i;
  }
  const RGBQUAD corner = list.GetOutputFrame(5)->GetPixelColor(0, 0);
  EXPECT_EQ(corner.rgbRed, 255);
  EXPECT_EQ(corner.rgbBlue, 0);
  // The fill colour was given with rgbReserved 0, but the margin has to come out opaque.
  EXPECT_EQ(corner.rgbReserved, 255);
  const RGBQUAD centre = list.GetOutputFrame(5)->GetPixelColor(100, 100);
  EXPECT_EQ(centre.rgbBlue, 255);
  // Step 1 of a colour erase leaves most of the frame covered by black, but
  // where the fitted picture's margin still shows it is white.
  bool whiteMargin = false, blackCover = false;
  const CQVImageFile* t = list.GetOutputFrame(4);
  // Row 0 stays clear of the picture, be it 50 rows high or fitted to the full width at about 100,
  // so the samples meet margin or cover.
  for (long x = 0; x < 201; x += 5) {
    const RGBQUAD p = t->GetPixelColor(x, 0);
    whiteMargin = whiteMargin || (p.rgbRed == 255 && p.rgbGreen == 255 && p.rgbBlue == 255);
    blackCover = blackCover || (p.rgbRed == 0 && p.rgbGreen == 0 && p.rgbBlue == 0);
  }
  EXPECT_TRUE(whiteMargin);
  EXPECT_TRUE(blackCover);
}

TEST_F(FrameBuilderTest, MosaicStepsGoFromCoarseToFine) {
  Add(Noise(200, 200, 7), 10);
  BuildAnimationFrames(list);
  ASSERT_EQ(list.GetOutputCount(), 6);
  // The largest block of equal pixels along the first row of each step.
  auto run = [](const CxImage& f) {
    // Finds the longest run of equal neighbours in row 100: colours A A A B B take cur through 1,
    // 2, 3, 1, 2 and give 3.
    long best = 1, cur = 1;
    for (long x = 1; x < 200; ++x) {
      const RGBQUAD a = f.GetPixelColor(x - 1, 100), b = f.GetPixelColor(x, 100);
      cur = (a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) ? cur + 1 : 1;
      best = std::max(best, cur);
    }
    return best;
  };
  // Each step's blocks are 8 pixels smaller than the last. Blocks of 40 fit 5 times into 200;
  // those of 32, 24 and 16 leave 8 pixels over, which doesn't matter since the longest run counts.
  const long sizes[] = {40, 32, 24, 16, 8};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run(*list.GetOutputFrame(i)), sizes[i]) << i;
  EXPECT_LT(run(*list.GetOutputFrame(5)), 8);
}

TEST_F(FrameBuilderTest, SavedGifReadsBackFrameForFrame) {
  QTemporaryDir dir;
  Add(Noise(160, 90, 11), 0, 20);
  Add(Noise(160, 90, 12), 1, 20);
  Add(Noise(160, 90, 13), 11, 20);
  list.m_nOutWidth = 160;
  list.m_nOutHeight = 90;
  const QString gif = dir.filePath("a.gif");
  ASSERT_TRUE(SaveAnimatedGif(list, gif.toStdU16String().c_str()));
  // Picture 0 has code 0 and the other two bring five steps each: 1 + (5 + 1) + (5 + 1) = 13.
  ASSERT_EQ(list.GetOutputCount(), 13);
  for (int i = 0; i < 13; ++i) ASSERT_EQ(list.GetOutputFrame(i)->GetBpp(), 8) << i;

  const ExecResult info = Exec("gifsicle", {"--info", gif});
  ASSERT_EQ(info.exitCode, 0) << info.out.toStdString();
  const QString& s = info.out;
  EXPECT_TRUE(s.contains("13 images")) << s.toStdString();
  EXPECT_TRUE(s.contains("loop forever")) << s.toStdString();
  EXPECT_TRUE(s.contains("QuorvaneTools")) << s.toStdString();
  EXPECT_TRUE(s.contains("global color table")) << s.toStdString();
  EXPECT_FALSE(s.contains("local color table")) << s.toStdString();
  EXPECT_EQ(s.count("disposal background"), 13) << s.toStdString();
  EXPECT_EQ(s.count("delay 0.10s"), 10) << s.toStdString();
  EXPECT_EQ(s.count("delay 0.20s"), 3) << s.toStdString();

  // Every coalesced frame is the output frame, pixel for pixel.
  ASSERT_EQ(Exec("convert", {gif, "-coalesce", dir.filePath("f_%02d.png")}).exitCode, 0);
  for (int i = 0; i < 13; ++i) {
    CKXImage mine(*list.GetOutputFrame(i));
    mine.IncreaseBpp(24);
    const QString ours = dir.filePath(QString("o_%1.png").arg(i));
    ASSERT_TRUE(mine.Save(ours.toStdU16String().c_str(), CXIMAGE_FORMAT_PNG));
    // AE counts the pixels that differ, and null: throws the difference picture away. The names
    // are padded to two digits as convert wrote them, so frame 3 is f_03.png.
    const ExecResult cmp = Exec("compare", {"-metric", "AE", dir.filePath(QString("f_%1.png").arg(i, 2, 10, QChar('0'))), ours, "null:"});
    EXPECT_EQ(cmp.out.trimmed(), "0") << i;
  }
}

// Saving maps every pixel of every output frame to its nearest palette
// entry, however the frames are shared out between threads and whatever
// they share with the frame before.
TEST_F(FrameBuilderTest, SavedPixelsTakeTheirNearestPaletteEntry) {
  QTemporaryDir dir;
  // Erase steps share most pixels with the frame before them, slides and fades few.
  const int codes[] = {1, 11, 9};
  // seed % 3 runs 0, 1, 2, 0, so the codes are 1, 11, 9 and 1 again.
  for (unsigned seed : {21u, 22u, 23u, 24u}) Add(Noise(96, 64, seed), codes[seed % 3], 20);
  list.m_nOutWidth = 96;
  list.m_nOutHeight = 64;
  // The squared distance is enough to rank entries. The bytes widen to int before the subtraction,
  // so a negative difference is kept.
  auto distance = [](RGBQUAD a, RGBQUAD b) {
    const long dr = a.rgbRed - b.rgbRed, dg = a.rgbGreen - b.rgbGreen, db = a.rgbBlue - b.rgbBlue;
    return dr * dr + dg * dg + db * db;
  };
  // Long runs of frames to a thread, and short ones.
  for (int threads : {1, 3}) {
    kx::SetPoolSize(threads);
    // The frames are built anew in each round, because the save of the round before left them
    // reduced to 8 bits.
    BuildAnimationFrames(list);
    std::vector<CKXImage> before;
    // Copies, taken before the save turns the frames into their palette versions.
    for (int i = 0; i < list.GetOutputCount(); ++i) before.emplace_back(*list.GetOutputFrame(i));
    ASSERT_TRUE(SaveAnimatedGif(list, dir.filePath("a.gif").toStdU16String().c_str()));
    ASSERT_EQ(list.GetOutputCount(), int(before.size()));
    for (int i = 0; i < list.GetOutputCount(); ++i) {
      const CxImage& mapped = *list.GetOutputFrame(i);
      ASSERT_EQ(mapped.GetBpp(), 8);
      const RGBQUAD* pal = mapped.GetPalette();
      const long entries = long(mapped.GetNumColors());
      long wrong = 0;
      for (long y = 0; y < 64; ++y)
        for (long x = 0; x < 96; ++x) {
          const RGBQUAD c = before[size_t(i)].GetPixelColor(x, y);
          long least = distance(c, pal[0]);
          for (long e = 1; e < entries; ++e) least = std::min(least, distance(c, pal[e]));
          // Distances are compared, not indexes, so when two entries are equally near either one
          // is accepted.
          if (distance(c, pal[mapped.GetPixelIndex(x, y)]) != least) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << threads << " threads, frame " << i;
    }
  }
  kx::SetPoolSize(0);
}

TEST_F(FrameBuilderTest, FailedSaveKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString gif = dir.filePath("old.gif");
  QFile old(gif);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // No frames: nothing to write, the old file stays.
  EXPECT_FALSE(SaveAnimatedGif(list, gif.toStdU16String().c_str()));
  // With a valid frame in the list, the folder that doesn't exist is what makes the next save
  // fail.
  Add(Noise(20, 20, 1), 0);
  EXPECT_FALSE(SaveAnimatedGif(list, dir.filePath("no/such/folder/a.gif").toStdU16String().c_str()));
  // Three bytes is the length of "old", so the file was neither emptied nor replaced.
  EXPECT_EQ(QFileInfo(gif).size(), 3);
}

TEST_F(FrameBuilderTest, PlayerWalksThePicturesByTheirDelays) {
  struct D {
    DWORD delay;
    int ms;
  } delays[] = {{0, 100}, {1, 100}, {2, 20}, {7, 70}};
  // Delays are hundredths of a second and come out as milliseconds: 7 gives 70. The values 0 and 1
  // are both played as 100.
  for (const D& d : delays) {
    CKXImage p = Flat(4, 4, RGBQUAD{0, 0, 0, 255});
    p.SetFrameDelay(d.delay);
    EXPECT_EQ(CLayeredViewWnd::PlayDelayMs(p), d.ms) << d.delay;
  }
  CLayeredViewWnd view;
  view.resize(300, 200);
  view.show();
  CKXImage a = Flat(50, 50, RGBQUAD{0, 0, 255, 255}), b = Flat(50, 50, RGBQUAD{0, 255, 0, 255}),
           c = Flat(50, 50, RGBQUAD{255, 0, 0, 255});
  for (CKXImage* p : {&a, &b, &c}) p->SetFrameDelay(2);
  view.Play({&a, &b, &c});
  EXPECT_TRUE(view.IsPlaying());
  EXPECT_EQ(view.GetPlayIndex(), 0);
  // Index 2 is awaited first, since the index is 0 from the start; seeing 0 after 2 proves the
  // wrap.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return view.GetPlayIndex() == 2; }));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return view.GetPlayIndex() == 0; }));  // round again
  QImage shown(view.size(), QImage::Format_RGB32);
  view.render(&shown);
  const QRgb mid = shown.pixel(150, 100);
  EXPECT_TRUE(mid == qRgb(255, 0, 0) || mid == qRgb(0, 255, 0) || mid == qRgb(0, 0, 255));
  view.Stop();
  EXPECT_FALSE(view.IsPlaying());
  EXPECT_EQ(view.GetPlayIndex(), -1);
  view.Play({});
  EXPECT_FALSE(view.IsPlaying());
}

}  // namespace
