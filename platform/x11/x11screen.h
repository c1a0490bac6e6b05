// The X server's view of the screen, asked before any Qt application exists.
#pragma once

namespace qv {

// Xft.dpi of the X resources of $DISPLAY; 0 when unset or no server answers.
int X11ResourceDpi();
// The default screen's size in pixels; false when no server answers.
bool X11ScreenSize(int* width, int* height);

}  // namespace qv
