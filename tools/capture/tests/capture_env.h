// What the capture tests share: a private home, one application, and a
// frozen screen made of known rectangles that stand for windows.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tools/capture/screen_capture_frame.h"
#include "tools/capture/screen_capture_wnd.h"
#include "testsupport/test_env.h"

namespace capturetest {

// 640 × 480 in dark grey with two "windows": red at (100,80)-(300,230)
// above a blue one at (200,150)-(500,400).
inline SCScreenShot TestScreen(int w = 640, int h = 480) {
  SCScreenShot s;
  s.picture = QImage(w, h, QImage::Format_RGB32);
  s.picture.fill(QColor(40, 40, 40));
  QPainter p(&s.picture);
  p.fillRect(QRect(200, 150, 300, 250), QColor(0, 0, 255));
  p.fillRect(QRect(100, 80, 200, 150), QColor(255, 0, 0));
  // A chequer at the right for the mosaic: cells of 5 pixels, black and white.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      s.picture.setPixel(520 + x, 20 + y, ((x / 5) + (y / 5)) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  p.end();
  s.windows = {QRect(100, 80, 200, 150), QRect(200, 150, 300, 250)};
  s.dpiY = 96;
  return s;
}

inline void UseScreen(const SCScreenShot& shot) {
  SetCaptureScreenSource([shot](SCScreenShot* out) {
    *out = shot;
    return true;
  });
}

// The capture window over TestScreen as the first capture makes it, with
// its toolbar; null when it cannot be made.
inline CScreenCaptureFrame* NewCaptureFrame() {
  testsupport::PrivateHome();
  testsupport::App();
  UseScreen(TestScreen());
  auto* frame = new CScreenCaptureFrame;
  if (!frame->CreateCaptureFrame()) return nullptr;
  frame->CreateToolbar();
  return frame;
}

// A test with that capture window and its view.
class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = NewCaptureFrame();
    ASSERT_NE(frame, nullptr);
    view = frame->GetView();
  }
  void TearDown() override {
    if (frame) frame->DestroyWindow();
    testsupport::Pump(20);
  }
  CScreenCaptureFrame* frame = nullptr;
  CScreenCaptureWnd* view = nullptr;
};

}  // namespace capturetest
