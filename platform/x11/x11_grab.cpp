/*
 * Copies parts of the X11 screen into memory as 32-bit pixels, with the cursor drawn in on
 * request, and lists the top-level windows. Open must succeed first; without a connection the
 * grabs and the window list come back empty. Grab has Acquire fetch the picture, through a shared
 * memory segment where that works and by XGetImage otherwise, then Pixels32 brings it into one
 * layout and DrawCursor blends over it. The pixels belong to the object and last until the next
 * grab or Close, while GrabImage returns a copy.
 */
#include "platform/x11/x11_grab.h"

// Qt before Xlib, whose macros (Bool, Status) break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qv {

namespace {

std::atomic<bool> g_xError{false};
// Xlib's default handler ends the program on a protocol error; this one only leaves a mark.
// Handlers get no user data, hence the global flag.
int RecordXError(Display*, XErrorEvent*) {
  g_xError = true;
  return 0;
}

// Counts the zero bits below the mask, 11 for 0xF800; an empty mask gives 0 instead of looping
// forever.
int MaskShift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

// Padding after the rows: the recorder's encoder reads a little past a plane.
constexpr size_t kPadding = 64;

}  // namespace

// Colours in src are already multiplied by alpha, so only the destination is scaled, by 255 -
// alpha; adding 127 rounds to nearest. Source 0x80800000 over 0x0000FF00 has inverse 127, red 128
// and green (255 * 127 + 127) / 255 = 127, giving 0x00807F00. bpl counts bytes but srcStride
// counts pixels. Parts outside the w by h picture are skipped, so ox and oy may be negative.
void BlendPremultiplied(uint32_t* px, int bpl, LONG w, LONG h, LONG ox, LONG oy, const uint32_t* src, int sw, int sh,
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

struct CX11ScreenGrab::Impl {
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

  void FreeImage() {
    if (!image) return;
    if (shmAttached) {
      XShmDetach(dpy, &shm);
      // Waits until the server has handled the detach before the memory is unmapped here.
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
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h + kPadding, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    // Linux still lets the server attach a segment marked for removal, and marking it this early
    // means no failure below can leave it behind.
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
    // XShmAttach only queues a request; the round trip brings a refusal back while RecordXError is
    // still installed.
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
    // An attached segment is reused while the size stays the same. An image from XGetImage is
    // replaced every time, as that call allocates a new one.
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
        // Scales each channel to 0..255 by its own maximum. With the 5-bit red mask 0xF800, rs is
        // 11 and rm is 31, so 16 becomes 16 * 255 / 31 = 131. An empty mask would divide by zero,
        // hence the test.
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
    // The reported position is that of the hot spot. With x 500, xhot 4 and left 100, the cursor
    // image starts at column 396 of the copy.
    BlendPremultiplied(px, bpl, imageW, imageH, ci->x - ci->xhot - left, ci->y - ci->yhot - top, cursor.data(),
                       ci->width, ci->height, ci->width);
    XFree(ci);
  }

  // A window property of 32-bit items (longs on the client side).
  std::vector<unsigned long> CardinalList(Window w, const char* name, Atom type) {
    std::vector<unsigned long> out;
    // True asks for an existing atom only; if nobody has created the name, no window can have the
    // property.
    Atom prop = XInternAtom(dpy, name, True);
    if (prop == None) return out;
    Atom actual;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib delivers 32-bit items as C longs, 8 bytes each on 64-bit Linux; data of another format
    // would be misread by the cast below.
    if (XGetWindowProperty(dpy, w, prop, 0, 1 << 16, False, type, &actual, &format, &n, &after, &data) == Success &&
        data && format == 32)
      out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + n);
    if (data) XFree(data);
    return out;
  }

  QString Name(Window w) {
    char* name = nullptr;
    QString s;
    if (XFetchName(dpy, w, &name) && name) s = QString::fromLocal8Bit(name);
    if (name) XFree(name);
    return s;
  }

  // Leaves out unmapped windows, those with an unmapped ancestor, and input-only windows, which
  // have nothing to show.
  bool Viewable(Window w, XWindowAttributes* a) {
    return XGetWindowAttributes(dpy, w, a) && a->map_state == IsViewable && a->c_class == InputOutput;
  }
};

CX11ScreenGrab::CX11ScreenGrab() : m(new Impl) {}
CX11ScreenGrab::~CX11ScreenGrab() { Close(); }

bool CX11ScreenGrab::Open() {
  if (m->dpy) return true;
  m->dpy = XOpenDisplay(nullptr);
  if (!m->dpy) return false;
  m->root = DefaultRootWindow(m->dpy);
  m->shmAvailable = XShmQueryExtension(m->dpy);
  int eventBase, errorBase;
  m->xfixes = XFixesQueryExtension(m->dpy, &eventBase, &errorBase);
  return true;
}

void CX11ScreenGrab::Close() {
  if (!m->dpy) return;
  // Must come before XCloseDisplay, since detaching the segment still talks to the server.
  m->FreeImage();
  XCloseDisplay(m->dpy);
  m->dpy = nullptr;
}

bool CX11ScreenGrab::IsOpen() const { return m->dpy != nullptr; }
LONG CX11ScreenGrab::ScreenWidth() const { return m->dpy ? DisplayWidth(m->dpy, DefaultScreen(m->dpy)) : 0; }
LONG CX11ScreenGrab::ScreenHeight() const { return m->dpy ? DisplayHeight(m->dpy, DefaultScreen(m->dpy)) : 0; }

uint32_t* CX11ScreenGrab::Grab(LONG left, LONG top, LONG width, LONG height, bool withCursor,
                                     int* bytesPerLine) {
  // The server answers a region reaching off the screen with an error, which is fatal under the
  // default handler. On a screen 1920 wide, left 1900 allows a width of 20 but not 21.
  if (!m->dpy || width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > ScreenWidth() ||
      top + height > ScreenHeight())
    return nullptr;
  if (!m->Acquire(left, top, width, height)) return nullptr;
  uint32_t* px = m->Pixels32(bytesPerLine);
  if (withCursor) m->DrawCursor(px, *bytesPerLine, left, top);
  return px;
}

QImage CX11ScreenGrab::GrabImage(const QRect& region, bool withCursor) {
  int bpl = 0;
  const uint32_t* px = Grab(region.x(), region.y(), region.width(), region.height(), withCursor, &bpl);
  if (!px) return QImage();
  QImage out(region.size(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < region.height(); ++y)
    memcpy(out.scanLine(y), reinterpret_cast<const BYTE*>(px) + static_cast<size_t>(y) * bpl,
           static_cast<size_t>(region.width()) * 4);
  // The unused byte is not always 0xFF on the server side.
  for (int y = 0; y < out.height(); ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) row[x] |= 0xFF000000u;
  }
  return out;
}

std::vector<X11TopLevel> CX11ScreenGrab::TopLevelWindows() {
  std::vector<X11TopLevel> out;
  if (!m->dpy) return out;
  std::vector<unsigned long> stack = m->CardinalList(m->root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  g_xError = false;
  XErrorHandler old = XSetErrorHandler(RecordXError);  // a window may go while it is asked
  if (!stack.empty()) {
    // The list runs from bottom to top, so walking it backwards puts the topmost window first.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      const Window w = *it;
      XWindowAttributes a;
      if (!m->Viewable(w, &a)) continue;
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(m->dpy, w, m->root, 0, 0, &x, &y, &child);
      std::vector<unsigned long> ext = m->CardinalList(w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
      long l = 0, r = 0, t = 0, b = 0;
      if (ext.size() == 4) l = static_cast<long>(ext[0]), r = static_cast<long>(ext[1]), t = static_cast<long>(ext[2]), b = static_cast<long>(ext[3]);
      X11TopLevel tl;
      tl.id = w;
      // The extents come as left, right, top, bottom. A client of 400 by 300 at (100, 100) with
      // extents 2, 2, 24, 2 gives a frame of 404 by 326 at (98, 76).
      tl.frame = QRect(QPoint(x - static_cast<int>(l), y - static_cast<int>(t)),
                       QSize(a.width + static_cast<int>(l + r), a.height + static_cast<int>(t + b)));
      tl.name = m->Name(w);
      out.push_back(tl);
    }
  } else {
    Window rootRet, parent;
    Window* children = nullptr;
    unsigned n = 0;
    if (XQueryTree(m->dpy, m->root, &rootRet, &parent, &children, &n)) {
      for (unsigned i = n; i-- > 0;) {  // the last child is on top
        XWindowAttributes a;
        if (!m->Viewable(children[i], &a)) continue;
        X11TopLevel tl;
        tl.id = children[i];
        // The position is the outer corner of the border, but the size leaves the border out,
        // hence twice its width.
        tl.frame = QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
        tl.name = m->Name(children[i]);
        out.push_back(tl);
      }
      if (children) XFree(children);
    }
  }
  XSync(m->dpy, False);
  XSetErrorHandler(old);
  return out;
}

}  // namespace qv
