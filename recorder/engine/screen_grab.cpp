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

namespace {

std::atomic<bool> g_xError{false};
int RecordXError(Display*, XErrorEvent*) {
  g_xError = true;
  return 0;
}

int MaskShift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

// Blends premultiplied ARGB pixels over BGRX rows, clipped to w x h.
void BlendOver(uint32_t* px, int bpl, LONG w, LONG h, LONG ox, LONG oy, const uint32_t* src, int sw, int sh,
               int srcStride) {
  for (int sy = 0; sy < sh; ++sy) {
    const LONG y = oy + sy;
    if (y < 0 || y >= h) continue;
    uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<BYTE*>(px) + static_cast<size_t>(y) * bpl);
    const uint32_t* s = src + static_cast<size_t>(sy) * srcStride;
    for (int sx = 0; sx < sw; ++sx) {
      const LONG x = ox + sx;
      const uint32_t c = s[sx];
      const uint32_t a = c >> 24;
      if (a == 0 || x < 0 || x >= w) continue;
      const uint32_t d = row[x], inv = 255 - a;
      const uint32_t r = ((c >> 16) & 0xFF) + (((d >> 16) & 0xFF) * inv + 127) / 255;
      const uint32_t g = ((c >> 8) & 0xFF) + (((d >> 8) & 0xFF) * inv + 127) / 255;
      const uint32_t b = (c & 0xFF) + ((d & 0xFF) * inv + 127) / 255;
      row[x] = (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
    }
  }
}

}  // namespace

struct CScreenGrabber::Impl {
  Display* dpy = nullptr;
  Window root = 0;
  bool shmAvailable = false;
  bool xfixes = false;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shmAttached = false;
  LONG imageW = 0, imageH = 0;
  std::vector<uint32_t> generic;  // 32-bit copy for screens that are not 32-bit BGRX
  std::vector<uint32_t> cursor;
  WatermarkStyle mark;
  LONG markW = 0, markH = 0;
  QImage markImage;
  QPoint markOrigin;

  void FreeImage() {
    if (!image) return;
    if (shmAttached) {
      XShmDetach(dpy, &shm);
      XSync(dpy, False);
      shmdt(shm.shmaddr);
      shmAttached = false;
      image->data = nullptr;
    }
    XDestroyImage(image);
    image = nullptr;
  }

  bool MakeShmImage(LONG w, LONG h) {
    Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
    const int depth = DefaultDepth(dpy, DefaultScreen(dpy));
    image = XShmCreateImage(dpy, visual, depth, ZPixmap, nullptr, &shm, w, h);
    if (!image) return false;
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h + ScreenFrame::kPadding,
                       IPC_CREAT | 0600);
    if (shm.shmid < 0) {
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shmctl(shm.shmid, IPC_RMID, nullptr);  // freed once both sides detach
    if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
      image->data = nullptr;
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    shm.readOnly = False;
    // A remote display refuses the attachment; that error must not end the program.
    g_xError = false;
    XErrorHandler old = XSetErrorHandler(RecordXError);
    const bool attached = XShmAttach(dpy, &shm);
    XSync(dpy, False);
    XSetErrorHandler(old);
    if (!attached || g_xError) {
      shmdt(shm.shmaddr);
      image->data = nullptr;
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    shmAttached = true;
    return true;
  }

  bool Acquire(LONG left, LONG top, LONG w, LONG h) {
    if (image && (imageW != w || imageH != h || !shmAttached)) FreeImage();
    if (shmAvailable && !image && MakeShmImage(w, h)) {
      imageW = w;
      imageH = h;
    }
    if (shmAttached) return XShmGetImage(dpy, root, image, left, top, AllPlanes);
    if (image) FreeImage();
    image = XGetImage(dpy, root, left, top, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    imageW = w;
    imageH = h;
    return image != nullptr;
  }

  // The picture as 32-bit BGRX rows, top-down, without a copy where the screen has that layout.
  uint32_t* Pixels32(int* bytesPerLine) {
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
        image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
      *bytesPerLine = image->bytes_per_line;
      return reinterpret_cast<uint32_t*>(image->data);
    }
    generic.resize(static_cast<size_t>(imageW) * imageH);
    const int rs = MaskShift(image->red_mask), gs = MaskShift(image->green_mask), bs = MaskShift(image->blue_mask);
    const unsigned long rm = image->red_mask >> rs, gm = image->green_mask >> gs, bm = image->blue_mask >> bs;
    for (LONG y = 0; y < imageH; ++y)
      for (LONG x = 0; x < imageW; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        const uint32_t r = rm ? static_cast<uint32_t>(((p >> rs) & rm) * 255 / rm) : 0;
        const uint32_t g = gm ? static_cast<uint32_t>(((p >> gs) & gm) * 255 / gm) : 0;
        const uint32_t b = bm ? static_cast<uint32_t>(((p >> bs) & bm) * 255 / bm) : 0;
        generic[static_cast<size_t>(y) * imageW + x] = (r << 16) | (g << 8) | b;
      }
    *bytesPerLine = imageW * 4;
    return generic.data();
  }

  // The cursor as it is now, blended over the copy; clipped by the region.
  void DrawCursor(uint32_t* px, int bpl, LONG left, LONG top) {
    if (!xfixes) return;
    XFixesCursorImage* ci = XFixesGetCursorImage(dpy);
    if (!ci) return;
    // The server hands out longs; the blend takes 32-bit pixels.
    cursor.resize(static_cast<size_t>(ci->width) * ci->height);
    for (size_t i = 0; i < cursor.size(); ++i) cursor[i] = static_cast<uint32_t>(ci->pixels[i]);
    BlendOver(px, bpl, imageW, imageH, ci->x - ci->xhot - left, ci->y - ci->yhot - top, cursor.data(), ci->width,
              ci->height, ci->width);
    XFree(ci);
  }

  // The watermark is drawn once per text, position, size and region size.
  void DrawWatermark(uint32_t* px, int bpl, const WatermarkStyle& wanted) {
    if (wanted.text != mark.text || wanted.pos != mark.pos || wanted.size != mark.size || imageW != markW ||
        imageH != markH) {
      mark = wanted;
      markW = imageW;
      markH = imageH;
      markImage = RenderWatermark(wanted, imageW, imageH, &markOrigin);
    }
    if (markImage.isNull()) return;
    BlendOver(px, bpl, imageW, imageH, markOrigin.x(), markOrigin.y(),
              reinterpret_cast<const uint32_t*>(markImage.constBits()), markImage.width(), markImage.height(),
              markImage.bytesPerLine() / 4);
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
  h.biSizeImage = DibStride24(width) * static_cast<DWORD>(height);
  return h;
}

CScreenGrabber::CScreenGrabber() : m(new Impl) {}
CScreenGrabber::~CScreenGrabber() { Close(); }

bool CScreenGrabber::Open() {
  if (m->dpy) return true;
  m->dpy = XOpenDisplay(nullptr);
  if (!m->dpy) return false;
  m->root = DefaultRootWindow(m->dpy);
  m->shmAvailable = XShmQueryExtension(m->dpy);
  int eventBase, errorBase;
  m->xfixes = XFixesQueryExtension(m->dpy, &eventBase, &errorBase);
  return true;
}

void CScreenGrabber::Close() {
  if (!m->dpy) return;
  m->FreeImage();
  XCloseDisplay(m->dpy);
  m->dpy = nullptr;
}

LONG CScreenGrabber::ScreenWidth() const { return m->dpy ? DisplayWidth(m->dpy, DefaultScreen(m->dpy)) : 0; }
LONG CScreenGrabber::ScreenHeight() const { return m->dpy ? DisplayHeight(m->dpy, DefaultScreen(m->dpy)) : 0; }

bool CScreenGrabber::GrabScreenFrame(LONG left, LONG top, LONG width, LONG height, bool firstGrab,
                                     const WatermarkStyle* watermark, IRegionFrame* regionFrame, ScreenFrame* frame) {
  if (!m->dpy || !frame || width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > ScreenWidth() ||
      top + height > ScreenHeight())
    return false;
  const DWORD stride = DibStride24(width);
  const size_t imageBytes = static_cast<size_t>(stride) * height;
  try {
    if (frame->data.size() != imageBytes + ScreenFrame::kPadding) frame->data.assign(imageBytes + ScreenFrame::kPadding, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!firstGrab && regionFrame) regionFrame->PaintFrame(kFrameGrabbing);
  const bool grabbed = m->Acquire(left, top, width, height);
  if (grabbed) {
    int bpl = 0;
    uint32_t* px = m->Pixels32(&bpl);
    m->DrawCursor(px, bpl, left, top);
    if (watermark && !watermark->text.empty()) m->DrawWatermark(px, bpl, *watermark);
    // The one conversion pass: BGRX top-down to BGR bottom-up.
    BYTE* bits = frame->Bits();
    for (LONG y = 0; y < height; ++y) {
      const BYTE* src = reinterpret_cast<const BYTE*>(px) + static_cast<size_t>(y) * bpl;
      BYTE* dst = bits + static_cast<size_t>(height - 1 - y) * stride;
      for (LONG x = 0; x < width; ++x, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
    }
    frame->header = MakeDib24Header(width, height);
    frame->stride = stride;
  }
  if (!firstGrab && regionFrame) regionFrame->PaintFrame(kFrameIdle);
  return grabbed;
}
