// Copies of the X screen (the screen size and resources before Qt are in
// x11screen.h): a region of the root window through XShm (XGetImage
// where shared memory is refused), with the cursor drawn in only when asked,
// and the top-level windows with their frame rectangles, topmost first.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

#include "platform/win/wintypes.h"

namespace qv {

// Blends premultiplied ARGB pixels over BGRX rows (w × h, bpl bytes a row)
// with their top-left corner at (ox, oy), clipped.
void BlendPremultiplied(uint32_t* px, int bpl, LONG w, LONG h, LONG ox, LONG oy, const uint32_t* src, int sw, int sh,
                        int srcStride);

struct X11TopLevel {
  unsigned long id = 0;
  QRect frame;  // with the window manager's decorations
  QString name;
};

class CX11ScreenGrab {
 public:
  CX11ScreenGrab();
  ~CX11ScreenGrab();
  // Connects to $DISPLAY; false without a server.
  bool Open();
  void Close();
  bool IsOpen() const;
  LONG ScreenWidth() const;
  LONG ScreenHeight() const;
  // The region, which must lie inside the screen, as 32-bit BGRX rows top
  // down; valid until the next grab. Null on failure.
  uint32_t* Grab(LONG left, LONG top, LONG width, LONG height, bool withCursor, int* bytesPerLine);
  // The same as a picture of its own (RGB32).
  QImage GrabImage(const QRect& region, bool withCursor);
  // Viewable top-level windows, topmost first: the window manager's stacking
  // list with its frame extents, else the root's children.
  std::vector<X11TopLevel> TopLevelWindows();

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace qv
