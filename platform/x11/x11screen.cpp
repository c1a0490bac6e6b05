/*
 * Each function opens its own connection to $DISPLAY and closes it before it returns, so calls
 * share no state and need no order. The first two only read from the server, while the third sends
 * the window manager a message.
 */
#include "platform/x11/x11screen.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <cstdlib>

namespace qv {

int X11ResourceDpi() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  int dpi = 0;
  XrmInitialize();
  if (const char* res = XResourceManagerString(d)) {
    XrmDatabase db = XrmGetStringDatabase(res);
    char* type = nullptr;
    XrmValue value;
    if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
      // value.addr points into db, so the text is converted before the database is destroyed.
      // "96.5" gives 96; text that is not a number gives 0 and leaves dpi at 0.
      double v = std::atof(value.addr);
      if (v > 0) dpi = static_cast<int>(v);
    }
    if (db) XrmDestroyDatabase(db);
  }
  XCloseDisplay(d);
  return dpi;
}

bool X11ScreenSize(int* width, int* height) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  int scr = DefaultScreen(d);
  *width = DisplayWidth(d, scr);
  *height = DisplayHeight(d, scr);
  XCloseDisplay(d);
  return true;
}

bool X11ShowDesktop() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
  const Atom showing = XInternAtom(d, "_NET_SHOWING_DESKTOP", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32) {
    // Xlib delivers format 32 items as longs, 8 bytes each on 64-bit systems, so they are read as
    // Atom and not as 32-bit integers.
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == showing;
  }
  if (data) XFree(data);
  // A true result means the request was sent, not that the desktop is showing.
  if (found) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = root;
    e.xclient.message_type = showing;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
  }
  XCloseDisplay(d);
  return found;
}

}  // namespace qv
