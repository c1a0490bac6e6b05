// Window classes between programs: a window of a named class listens on a
// local socket under $XDG_RUNTIME_DIR/Nortaven/; posting to the class reaches
// every listener of that class in this and other processes. Only numbers cross.
#pragma once

#include <functional>

#include "platform/win/wintypes.h"

namespace qv {

class WindowClassListener {
 public:
  // Starts listening as a window of className; onMessage runs on a background thread.
  bool Listen(LPCWSTR className, std::function<void(UINT msg, WPARAM w, LPARAM l)> onMessage);
  void Stop();
  ~WindowClassListener();
};

// Posts to every window of className; returns the number of windows reached, -1 on error.
int PostToWindowClass(LPCWSTR className, UINT msg, WPARAM w, LPARAM l);
// True when some window of className is listening.
bool FindWindowOfClass(LPCWSTR className);

}  // namespace qv
