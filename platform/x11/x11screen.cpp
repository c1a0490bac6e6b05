#include "platform/x11/x11screen.h"

#include <X11/Xlib.h>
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

}  // namespace qv
