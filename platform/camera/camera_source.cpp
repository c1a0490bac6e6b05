/*
 * Hands out the camera source the dialog works with and implements a synthetic one that needs no
 * hardware. A factory set beforehand decides what is created; otherwise a V4L2 camera is built on
 * the current device folder. In the synthetic camera, Open picks a listed size and restarts the
 * frame counter, and each GrabFrame paints the pattern for that counter and advances it.
 */
#include "platform/camera/camera_source.h"

#include "platform/camera/v4l2_camera.h"

namespace qv {

namespace {
CameraFactory& Factory() {
  static CameraFactory f;
  return f;
}
QString& Folder() {
  static QString f = QStringLiteral("/dev");
  return f;
}
}  // namespace

void SetCameraFactory(CameraFactory factory) { Factory() = std::move(factory); }
void SetCameraDeviceFolder(const QString& folder) { Folder() = folder; }
QString CameraDeviceFolder() { return Folder(); }

std::unique_ptr<ICameraSource> CreateCameraSource() {
  // An empty std::function tests false, so setting an empty factory brings the V4L2 camera back.
  if (Factory()) return Factory()();
  return std::unique_ptr<ICameraSource>(new CV4L2Camera(Folder()));
}

QString CFakeCamera::GetDeviceName(int index) {
  return index >= 0 && index < CountDevices() ? devices_[index].name : QString();
}

CameraSizes CFakeCamera::ListSizes(int index) {
  CameraSizes s;
  if (index < 0 || index >= CountDevices()) return s;
  for (const auto& wh : devices_[index].sizes) s[CameraSizeKey(wh.first, wh.second)] = wh;
  return s;
}

bool CFakeCamera::Open(int index, int width, int height) {
  // Closed first, so a failed reopen leaves no earlier stream running.
  open_ = false;
  CameraSizes s = ListSizes(index);
  if (s.empty()) {
    error_ = QStringLiteral("open ， hr=0x00000013");
    return false;
  }
  if (width <= 0 || height <= 0) {
    // Keys rank by width before height: 1920 × 100 (19200100) beats 1280 × 1024 (12801024).
    width = s.rbegin()->second.first;
    height = s.rbegin()->second.second;
  } else if (!s.count(CameraSizeKey(width, height))) {
    error_ = QStringLiteral("VIDIOC_S_FMT ， hr=0x00000016");
    return false;
  }
  device_ = index;
  w_ = width;
  h_ = height;
  n_ = 0;
  ++opens_;
  open_ = true;
  return true;
}

void CFakeCamera::PatternAt(int x, int y, int w, int h, int n, BYTE* b, BYTE* g, BYTE* r) {
  // Top half red, bottom-left green, bottom-right blue, with a white square
  // that moves along the top from the left: no flip or mirror looks the same.
  const int sq = std::max(4, h / 8);
  // At w = 320 the square starts at 0, 7, 14 and wraps at 160; max keeps the divisor above zero
  // for widths below 2.
  const int sx = (n * 7) % std::max(1, w / 2);
  if (y < sq && x >= sx && x < sx + sq) {
    *b = *g = *r = 255;
  } else if (y < h / 2) {
    *b = 0, *g = 0, *r = 220;
  } else if (x < w / 2) {
    *b = 0, *g = 200, *r = 0;
  } else {
    *b = 210, *g = 0, *r = 0;
  }
}

bool CFakeCamera::GrabFrame(std::vector<BYTE>* frame) {
  if (!open_ || !frame) return false;
  const int stride = CameraStride(w_);
  frame->assign(static_cast<size_t>(stride) * h_, 0);
  for (int y = 0; y < h_; ++y) {
    BYTE* row = frame->data() + static_cast<size_t>(h_ - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < w_; ++x) PatternAt(x, y, w_, h_, n_, row + 3 * x, row + 3 * x + 1, row + 3 * x + 2);
  }
  ++n_;
  return true;
}

}  // namespace qv
