// The X server's view of the screen, asked before any Qt application exists.
#pragma once

namespace qv {

// Xft.dpi of the X resources of $DISPLAY; 0 when unset or no server answers.
int X11ResourceDpi();
// The default screen's size in pixels; false when no server answers.
bool X11ScreenSize(int* width, int* height);
// Asks the window manager to show the desktop (EWMH _NET_SHOWING_DESKTOP);
// false when no server answers or the window manager does not support it.
bool X11ShowDesktop();

}  // namespace qv
