// Small pieces the tool files share.
#pragma once

#include <QApplication>

#include <algorithm>

#include "platform/win/wintypes.h"

namespace edittools {
// These match the Win32 mouse message masks.
constexpr unsigned MK_LBUTTON = 1, MK_SHIFT = 4, MK_CONTROL = 8;

// This asks for the keys held at the moment of the call, not at the last event.
inline bool CtrlDown() { return QApplication::queryKeyboardModifiers() & Qt::ControlModifier; }
inline bool AltDown() { return QApplication::queryKeyboardModifiers() & Qt::AltModifier; }

// Both limits are inclusive: at width 100, x may be 100, one past the last pixel.
inline POINT Clamped(POINT p, int w, int h) {
  return POINT{std::clamp<LONG>(p.x, 0, w), std::clamp<LONG>(p.y, 0, h)};
}

// The destructor restores the cursor on every way out of the scope.
class WaitCursorScope {
 public:
  WaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursorScope() { QApplication::restoreOverrideCursor(); }
};
}  // namespace edittools
