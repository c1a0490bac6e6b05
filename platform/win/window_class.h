// Window classes between processes: every window of a class listens on a Unix
// datagram socket under $XDG_RUNTIME_DIR/Nortaven/wndclass/, and posting to a
// class sends the message to every listener of the user. Only numbers cross.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/win/wintypes.h"

namespace qv {

// Longest window class name, in UTF-16 code units (as RegisterClass allows).
constexpr size_t kMaxClassName = 256;

class WindowClassListener {
 public:
  typedef std::function<void(UINT msg, WPARAM w, LPARAM l)> Handler;

  WindowClassListener() = default;
  ~WindowClassListener();
  WindowClassListener(const WindowClassListener&) = delete;
  WindowClassListener& operator=(const WindowClassListener&) = delete;

  // Starts listening for messages posted to the class (names compare without
  // case). onMessage runs on the listener's own thread. False when the class
  // name is empty or too long, the folder or socket cannot be made, or this
  // object already listens.
  bool Listen(LPCWSTR className, Handler onMessage);
  // Stops the thread, joins it and removes the socket file. Called from
  // onMessage itself it only asks the thread to end after the handler returns.
  void Stop();
  bool IsListening() const { return fd_ >= 0; }

 private:
  void Run();

  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::string path_;
  std::u16string folded_;
  Handler handler_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Posts a message to every listener of the class in every process of this
// user, this one included. Returns how many took it, -1 for a bad class name
// or a missing folder. Socket files left by dead processes are removed.
int PostToWindowClass(LPCWSTR className, UINT msg, WPARAM w, LPARAM l);

// Whether a live listener of the class exists.
bool FindWindowOfClass(LPCWSTR className);

}  // namespace qv
