/*
 * Grabs a screen region through the X11 grabber, blends the watermark into the 32-bit pixels and
 * converts them once into the layout the caller's frame asks for. The caller owns the ScreenFrame
 * and passes it in again, so its buffer is reused while the size stays the same. Open must succeed
 * before the first grab.
 */
#include "recorder/engine/screen_grab.h"

// Qt before Xlib, whose macros (Bool, Status) break Qt's headers.
#include <QImage>
#include <QPoint>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/x11/x11_grab.h"
#include "recorder/engine/frame_convert.h"

// State kept between grabs: the X11 grabber, and the last rendered watermark with the style and
// region size it was made for.
struct CScreenGrabber::Impl {
  qv::CX11ScreenGrab grab;
  WatermarkStyle mark;
  LONG markW = 0, markH = 0;
  QImage markImage;
  QPoint markOrigin;

  // The watermark is drawn once per text, position, size and region size.
  void DrawWatermark(uint32_t* px, int bpl, LONG w, LONG h, const WatermarkStyle& wanted) {
    if (wanted.text != mark.text || wanted.pos != mark.pos || wanted.size != mark.size || w != markW || h != markH) {
      mark = wanted;
      markW = w;
      markH = h;
      markImage = RenderWatermark(wanted, w, h, &markOrigin);
    }
    // A null picture is remembered like any other, so it isn't rendered again for each frame.
    if (markImage.isNull()) return;
    qv::BlendPremultiplied(px, bpl, w, h, markOrigin.x(), markOrigin.y(),
                           reinterpret_cast<const uint32_t*>(markImage.constBits()), markImage.width(),
                           markImage.height(), markImage.bytesPerLine() / 4);
  }
};

BITMAPINFOHEADER MakeDib24Header(LONG width, LONG height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  // Rows are padded to 4 bytes: a width of 101 needs 303 bytes and takes 304.
  h.biSizeImage = DibStride24(width) * static_cast<DWORD>(height);
  return h;
}

CScreenGrabber::CScreenGrabber() : m(new Impl) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
CScreenGrabber::~CScreenGrabber() { Close(); }

bool CScreenGrabber::Open() { return m->grab.Open(); }
void CScreenGrabber::Close() { m->grab.Close(); }
LONG CScreenGrabber::ScreenWidth() const { return m->grab.ScreenWidth(); }
LONG CScreenGrabber::ScreenHeight() const { return m->grab.ScreenHeight(); }

bool CScreenGrabber::GrabScreenFrame(LONG left, LONG top, LONG width, LONG height, bool firstGrab,
                                     const WatermarkStyle* watermark, IRegionFrame* regionFrame, ScreenFrame* frame) {
  // The region may touch the screen's edge: on a 1920-pixel screen, left 1820 with width 100
  // passes and left 1821 is refused.
  if (!m->grab.IsOpen() || !frame || width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > ScreenWidth() ||
      top + height > ScreenHeight())
    return false;
  const bool planar = frame->layout == ScreenFrame::Layout::kI420;
  const DWORD stride = planar ? static_cast<DWORD>(width) : DibStride24(width);
  const size_t imageBytes = planar ? I420Bytes(width, height) : static_cast<size_t>(stride) * height;
  try {
    // Allocates only when the size or layout changes; assign also zeroes the padding after the
    // image.
    if (frame->data.size() != imageBytes + ScreenFrame::kPadding) frame->data.assign(imageBytes + ScreenFrame::kPadding, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Recoloured only after the checks and the allocation, so no early return leaves the marks in
  // the grabbing colour.
  if (!firstGrab && regionFrame) regionFrame->PaintFrame(kFrameGrabbing);
  int bpl = 0;
  uint32_t* px = m->grab.Grab(left, top, width, height, true, &bpl);
  const bool grabbed = px != nullptr;
  if (grabbed) {
    // Blended before the conversion, so one drawing path serves both layouts.
    if (watermark && !watermark->text.empty()) m->DrawWatermark(px, bpl, width, height, *watermark);
    // The one conversion pass.
    if (planar) BgrxToI420(px, bpl, width, height, frame->Bits());
    else BgrxToDib24(px, bpl, width, height, frame->Bits(), stride);
    frame->header = MakeDib24Header(width, height);
    frame->stride = stride;
  }
  // Runs after a failed grab too, so the marks always return to the idle colour.
  if (!firstGrab && regionFrame) regionFrame->PaintFrame(kFrameIdle);
  return grabbed;
}
