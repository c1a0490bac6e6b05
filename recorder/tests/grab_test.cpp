/*
 * Paints known colours on the root window over its own X connection, grabs regions back through
 * CScreenGrabber, and checks size, bytes and overlays. The fixture first blackens the screen and
 * parks the pointer near a corner, so a non-black pixel comes from a test's own fill, the cursor
 * or the watermark. Each test then reads the shared frame through PixelAt.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "recorder/engine/screen_grab.h"

#include <X11/Xlib.h>

namespace {

// Paints the root window directly and moves the pointer.
class Screen {
 public:
  Screen() : dpy(XOpenDisplay(nullptr)) {
    if (dpy) {
      root = DefaultRootWindow(dpy);
      gc = XCreateGC(dpy, root, 0, nullptr);
      // By default, drawing on the root is clipped by mapped child windows; IncludeInferiors
      // paints across them too.
      XSetSubwindowMode(dpy, gc, IncludeInferiors);
    }
  }
  ~Screen() {
    if (dpy) {
      XFreeGC(dpy, gc);
      XCloseDisplay(dpy);
    }
  }
  // Needs an open display. XSync waits until the server has processed the fill, so a grab that
  // follows sees it.
  void Fill(int x, int y, int w, int h, unsigned long rgb) {
    XSetForeground(dpy, gc, rgb);
    XFillRectangle(dpy, root, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(dpy, False);
  }
  void Pointer(int x, int y) {
    XWarpPointer(dpy, None, root, 0, 0, 0, 0, x, y);
    XSync(dpy, False);
  }
  Display* dpy;
  Window root = 0;
  GC gc{};
};

// Blue, green, red of a pixel counted from the top of the region.
struct Bgr {
  BYTE b, g, r;
};
// Rows are stored bottom first, so the row is flipped: in the 33-row grab with stride 192, row 0
// from the top starts at 32 x 192 = 6144. Nothing is range-checked; x and yFromTop must lie inside
// the region.
Bgr PixelAt(const ScreenFrame& f, LONG x, LONG yFromTop) {
  const BYTE* p = f.Bits() + static_cast<size_t>(f.header.biHeight - 1 - yFromTop) * f.stride + 3 * x;
  return {p[0], p[1], p[2]};
}

class FrameLog : public IRegionFrame {
 public:
  void PlaceFrame(LONG, LONG, LONG, LONG) override {}
  void ShowFrame() override {}
  void PaintFrame(COLORREF c) override { colours.push_back(c); }
  std::vector<COLORREF> colours;
};

class Grab : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(screen.dpy, nullptr) << "needs an X server";
    ASSERT_TRUE(grabber.Open());
    screen.Fill(0, 0, 1920, 1080, 0x000000);
    // Outside every region grabbed below, so the cursor shows only where a test moves it.
    screen.Pointer(1915, 1075);
  }
  Screen screen;
  CScreenGrabber grabber;
  ScreenFrame frame;
};

TEST_F(Grab, CopiesTheRegionAsBottomUpDib) {
  // Red covers x 100 to 149 and blue 150 to 163, both for 32 rows. Pixel 55 of the region is
  // therefore screen x 155, in blue, and the 33rd row stays black.
  screen.Fill(100, 100, 50, 32, 0xFF0000);
  screen.Fill(150, 100, 14, 32, 0x0000FF);
  EXPECT_EQ(grabber.ScreenWidth(), 1920);
  ASSERT_TRUE(grabber.GrabScreenFrame(100, 100, 63, 33, true, nullptr, nullptr, &frame));
  EXPECT_EQ(frame.header.biWidth, 63);
  EXPECT_EQ(frame.header.biHeight, 33);
  EXPECT_EQ(frame.header.biBitCount, 24);
  EXPECT_EQ(frame.stride, 192u);  // 63 x 3 = 189, rounded up to 4
  EXPECT_EQ(frame.header.biSizeImage, 192u * 33);
  ASSERT_EQ(frame.data.size(), 192u * 33 + ScreenFrame::kPadding);
  const Bgr red = PixelAt(frame, 0, 0), blue = PixelAt(frame, 55, 31), below = PixelAt(frame, 10, 32);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.b, 0);
  EXPECT_EQ(blue.b, 255);
  EXPECT_EQ(blue.r, 0);
  EXPECT_EQ(below.r, 0);  // row 33 of the screen region is black
  for (size_t i = 192u * 33; i < frame.data.size(); ++i) ASSERT_EQ(frame.data[i], 0);

  // Regions that leave the screen are refused.
  EXPECT_FALSE(grabber.GrabScreenFrame(1900, 0, 40, 10, true, nullptr, nullptr, &frame));
  EXPECT_FALSE(grabber.GrabScreenFrame(-1, 0, 40, 10, true, nullptr, nullptr, &frame));
  // A zero width is refused too, even though the origin is on the screen.
  EXPECT_FALSE(grabber.GrabScreenFrame(0, 0, 0, 10, true, nullptr, nullptr, &frame));
}

int CountNonBlack(const ScreenFrame& f) {
  int n = 0;
  for (LONG y = 0; y < f.header.biHeight; ++y)
    for (LONG x = 0; x < f.header.biWidth; ++x) {
      const Bgr p = PixelAt(f, x, y);
      n += p.r || p.g || p.b;
    }
  return n;
}

TEST_F(Grab, DrawsTheCursorOnlyInsideTheRegion) {
  ASSERT_TRUE(grabber.GrabScreenFrame(200, 200, 100, 100, true, nullptr, nullptr, &frame));
  // The region is black on screen, so any counted pixel would have been drawn by the grabber.
  EXPECT_EQ(CountNonBlack(frame), 0);
  screen.Pointer(250, 250);
  ASSERT_TRUE(grabber.GrabScreenFrame(200, 200, 100, 100, true, nullptr, nullptr, &frame));
  EXPECT_GT(CountNonBlack(frame), 10);
  screen.Pointer(600, 600);  // far outside the region: nothing of it is drawn
  ASSERT_TRUE(grabber.GrabScreenFrame(200, 200, 100, 100, true, nullptr, nullptr, &frame));
  EXPECT_EQ(CountNonBlack(frame), 0);
}

TEST_F(Grab, WatermarkSitsAtItsCorner) {
  WatermarkStyle wm;
  wm.text = u"Quorvane Tools";
  wm.size = 5;
  struct Case { DWORD pos; bool right, bottom; } cases[] = {{3, true, true}, {0, false, false}, {1, false, true}};
  for (const auto& c : cases) {
    wm.pos = c.pos;
    ASSERT_TRUE(grabber.GrabScreenFrame(0, 0, 1280, 720, true, &wm, nullptr, &frame));
    // The limits start inverted, so the first bright pixel sets all four, and maxX stays -1 when
    // none is found.
    LONG minX = 1280, maxX = -1, minY = 720, maxY = -1;
    for (LONG y = 0; y < 720; ++y)
      for (LONG x = 0; x < 1280; ++x) {
        const Bgr p = PixelAt(frame, x, y);
        if (p.r > 200 && p.g > 200 && p.b > 200) {
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
      }
    ASSERT_GE(maxX, 0) << "no white letters for position " << c.pos;
    // The diagonal is about 1468.6, so 1 % is 14.69, cut to 14; the last letter row is then
    // expected near 720 - 14 - 1 = 705.
    const LONG margin = 14;  // 1 % of the diagonal of 1280 x 720
    EXPECT_NEAR(maxY - minY + 1, 36, 5) << c.pos;  // 5 % of 720
    if (c.bottom) EXPECT_NEAR(maxY, 720 - margin - 1, 3) << c.pos;
    else EXPECT_NEAR(minY, margin, 3) << c.pos;
    if (c.right) {
      EXPECT_GT(minX, 640);
      EXPECT_LT(maxX, 1280 - 5);  // half a character left of the edge
    } else {
      EXPECT_NEAR(minX, margin, 3) << c.pos;
    }
  }
  wm.text.clear();
  ASSERT_TRUE(grabber.GrabScreenFrame(0, 0, 1280, 720, true, &wm, nullptr, &frame));
  EXPECT_EQ(CountNonBlack(frame), 0);
}

TEST_F(Grab, FrameMarksFlashAroundEveryGrabButTheFirst) {
  FrameLog log;
  ASSERT_TRUE(grabber.GrabScreenFrame(0, 0, 16, 16, true, nullptr, &log, &frame));
  EXPECT_TRUE(log.colours.empty());
  ASSERT_TRUE(grabber.GrabScreenFrame(0, 0, 16, 16, false, nullptr, &log, &frame));
  // Comparing whole vectors fixes both order and count: one grabbing colour, then one idle colour.
  EXPECT_EQ(log.colours, (std::vector<COLORREF>{kFrameGrabbing, kFrameIdle}));
}

}  // namespace

// The application object must exist before Qt fonts are used, hence a main of its own that builds
// it ahead of the tests.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // fonts for the watermark
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
