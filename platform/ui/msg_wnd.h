// Numbered messages and window timers for Qt windows: a window mixes in
// CMsgWnd and handles everything in WindowProc(message, wParam, lParam).
#pragma once

#include <memory>

#include "platform/win/wintypes.h"

class QObject;

typedef struct HWND__* HWND;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Shortest timer period, as Windows clamps it.
constexpr UINT USER_TIMER_MINIMUM = 10;

namespace qv {

class MsgPort;

class CMsgWnd {
 public:
  // self is the window's QObject; messages are handled on its thread.
  explicit CMsgWnd(QObject* self);
  virtual ~CMsgWnd();
  CMsgWnd(const CMsgWnd&) = delete;
  CMsgWnd& operator=(const CMsgWnd&) = delete;

  // A handle that stays unique for the life of the process, never reused.
  HWND GetSafeHwnd() const { return hwnd_; }
  QObject* GetMsgObject() const { return self_; }

  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  // Callable from any thread.
  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Starts or restarts timer id (not 0); delivers WM_TIMER with wParam = id.
  // Returns id, or 0 when refused. Callable from any thread.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  // False when no such timer runs. A tick already queued is not delivered.
  BOOL KillTimer(UINT_PTR id);

  // Joins the cross-program window class className: messages posted to the
  // class arrive in WindowProc on this window's thread. False on failure.
  bool ListenAsWindowClass(LPCWSTR className);
  void StopWindowClass();

 private:
  friend class MsgPort;
  QObject* self_;
  HWND hwnd_;
  MsgPort* port_;
};

// Handle-based calls, safe on a handle whose window is gone.
bool IsWindow(HWND hwnd);
// False when the window no longer exists.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the handler directly on the window's thread, otherwise waits for it
// there. 0 when the window is gone or goes away before handling.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace qv
