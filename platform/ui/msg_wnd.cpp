/*
 * Gives objects window-style handles, messages and timers on top of Qt's event loop. Each CMsgWnd
 * has a MsgPort, a QObject registered in gWnds under the window's handle; posting or sending looks
 * the handle up and queues an event, which the port passes to WindowProc on its own thread. A send
 * within that thread skips the queue and calls directly. Timer ticks reach WindowProc the same
 * way, as WM_TIMER. gWndLock guards the handle table, and a port must be destroyed on its own
 * thread.
 */
#include "platform/ui/msg_wnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <unordered_map>

#if QV_HAVE_WINDOW_CLASS
#include "platform/win/window_class.h"
#endif

namespace qv {

namespace {

const QEvent::Type kPostedMsg = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSentMsg = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedMsg : QEvent {
  PostedMsg(UINT m, WPARAM w, LPARAM l) : QEvent(kPostedMsg), msg(m), wParam(w), lParam(l) {}
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A sent message waiting on another thread; an event dropped unhandled (its
// window went away) still releases the sender.
struct SentMsg : QEvent {
  SentMsg(UINT m, WPARAM w, LPARAM l) : QEvent(kSentMsg), msg(m), wParam(w), lParam(l) {}
  ~SentMsg() override {
    // A promise can be set only once, so a value is supplied here just when Answer has not run.
    if (!answered) result.set_value(0);
  }
  void Answer(LRESULT r) {
    answered = true;
    result.set_value(r);
  }
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool answered = false;
  std::promise<LRESULT> result;
};

// Live windows by handle; a handle is looked up and posted to under this lock,
// so a window cannot disappear between the two.
std::mutex gWndLock;
std::unordered_map<uintptr_t, MsgPort*> gWnds;
// Handles run 0x10000, 0x10004, 0x10008 and so on; the atomic step lets windows be made on several
// threads at once.
std::atomic<uintptr_t> gNextHandle{0x10000};

}  // namespace

class MsgPort : public QObject {
 public:
  MsgPort(CMsgWnd* owner, QObject* parent) : QObject(parent), owner_(owner) {}
  ~MsgPort() override {
#if QV_HAVE_WINDOW_CLASS
    // Stopped before gWndLock is taken, because the listener's callback takes that lock in
    // PostMessage.
    if (classListener_) classListener_->Stop();
#endif
    {
      std::lock_guard<std::mutex> lock(gWndLock);
      // From here no new message finds the port. Events still queued are destroyed with the
      // QObject, and a waiting sender then gets 0.
      gWnds.erase(reinterpret_cast<uintptr_t>(owner_->hwnd_));
    }
    // Keeps ~CMsgWnd from deleting the port twice when the QObject parent destroyed it first.
    owner_->port_ = nullptr;
  }

  bool OnOwnThread() const { return thread() == QThread::currentThread(); }
  LRESULT Call(UINT msg, WPARAM w, LPARAM l) { return owner_->WindowProc(msg, w, l); }

  bool event(QEvent* e) override {
    if (e->type() == kPostedMsg) {
      auto* m = static_cast<PostedMsg*>(e);
      Call(m->msg, m->wParam, m->lParam);
      return true;
    }
    if (e->type() == kSentMsg) {
      auto* m = static_cast<SentMsg*>(e);
      m->Answer(Call(m->msg, m->wParam, m->lParam));
      return true;
    }
    return QObject::event(e);
  }

  // Timers: the id table is shared with other threads; the QTimers live on the
  // window's thread. Each SetTimer gets a new generation so a tick of an older
  // setting, or of a killed timer, is dropped.
  UINT_PTR SetTimer(UINT_PTR id, UINT ms) {
    uint64_t gen;
    {
      std::lock_guard<std::mutex> lock(timerLock_);
      // The first generation is 1, which leaves 0 free to mean that the timer is not live.
      gen = ++timerGen_;
      liveTimers_[id] = gen;
    }
    // Called after timerLock_ is released: on the window's thread ApplyTimer runs at once and
    // takes the same lock, which is not recursive.
    RunOnOwnThread([this, id, gen, ms] { ApplyTimer(id, gen, ms); });
    return id;
  }

  bool KillTimer(UINT_PTR id) {
    {
      std::lock_guard<std::mutex> lock(timerLock_);
      // This alone silences the timer, from any thread, since a tick without a matching generation
      // is dropped; deleting the QTimer can follow later.
      if (liveTimers_.erase(id) == 0) return false;
    }
    RunOnOwnThread([this, id] {
      // A SetTimer may have revived the id before this runs, and then the QTimer has to stay.
      if (!TimerGeneration(id)) DropTimer(id);
    });
    return true;
  }

#if QV_HAVE_WINDOW_CLASS
  std::unique_ptr<WindowClassListener> classListener_;
#endif

 private:
  template <typename F>
  void RunOnOwnThread(F f) {
    // A call from another thread is queued with the port as its context, so Qt drops it if the
    // port goes first.
    if (OnOwnThread())
      f();
    else
      QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
  }

  uint64_t TimerGeneration(UINT_PTR id) {
    std::lock_guard<std::mutex> lock(timerLock_);
    auto it = liveTimers_.find(id);
    return it == liveTimers_.end() ? 0 : it->second;
  }

  void ApplyTimer(UINT_PTR id, uint64_t gen, UINT ms) {
    // If id 7 is set as generation 1 and again as generation 2 before the first call arrives, that
    // call finds 2 and leaves; the second one starts the timer.
    if (TimerGeneration(id) != gen) return;  // set again or killed since
    QTimer*& t = timers_[id];
    if (!t) t = new QTimer(this);
    // The QTimer is reused for the id, so the handler of the earlier setting is removed before a
    // new one is connected.
    t->disconnect(this);
    QObject::connect(t, &QTimer::timeout, this, [this, id, gen] {
      if (TimerGeneration(id) == gen) Call(WM_TIMER, id, 0);
    });
    t->start(static_cast<int>(ms));
  }

  void DropTimer(UINT_PTR id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    delete it->second;
    timers_.erase(it);
  }

  CMsgWnd* owner_;
  std::mutex timerLock_;
  std::map<UINT_PTR, uint64_t> liveTimers_;
  uint64_t timerGen_ = 0;
  std::map<UINT_PTR, QTimer*> timers_;  // window thread only
};

CMsgWnd::CMsgWnd(QObject* self)
    : self_(self), hwnd_(reinterpret_cast<HWND>(gNextHandle.fetch_add(4))), port_(new MsgPort(this, self)) {
  std::lock_guard<std::mutex> lock(gWndLock);
  // Registered last, when the port exists, so a handle that can be found has a port behind it.
  gWnds[reinterpret_cast<uintptr_t>(hwnd_)] = port_;
}

CMsgWnd::~CMsgWnd() { delete port_; }  // already gone when the QObject side went first

LRESULT CMsgWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(msg, wParam, lParam); }

LRESULT CMsgWnd::DefWindowProc(UINT, WPARAM, LPARAM) { return 0; }

BOOL CMsgWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The qualifier is needed: a plain PostMessage would name this member again.
  return qv::PostMessage(hwnd_, msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT CMsgWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return qv::SendMessage(hwnd_, msg, wParam, lParam);
}

UINT_PTR CMsgWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
  if (id == 0 || !port_) return 0;
  // Shorter intervals are raised to USER_TIMER_MINIMUM. Id 0 is refused above, as 0 is the failure
  // answer.
  return port_->SetTimer(id, elapseMs < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : elapseMs);
}

BOOL CMsgWnd::KillTimer(UINT_PTR id) { return port_ && port_->KillTimer(id) ? TRUE : FALSE; }

bool CMsgWnd::ListenAsWindowClass(LPCWSTR className) {
#if QV_HAVE_WINDOW_CLASS
  if (!port_ || !className || !*className) return false;
  auto listener = std::make_unique<WindowClassListener>();
  // The callback keeps the handle, not the object, so a call after the window is gone finds
  // nothing and is dropped.
  HWND self = hwnd_;
  // The listener calls back on its own thread; posting brings the number here.
  if (!listener->Listen(className, [self](UINT m, WPARAM w, LPARAM l) { qv::PostMessage(self, m, w, l); }))
    return false;
  // The old listener is stopped only once the new one works, so a failed call leaves the earlier
  // one in place.
  if (port_->classListener_) port_->classListener_->Stop();
  port_->classListener_ = std::move(listener);
  return true;
#else
  (void)className;
  return false;  // this build has no cross-program transport
#endif
}

void CMsgWnd::StopWindowClass() {
#if QV_HAVE_WINDOW_CLASS
  if (port_ && port_->classListener_) {
    port_->classListener_->Stop();
    port_->classListener_.reset();
  }
#endif
}

bool IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(gWndLock);
  // Holds only for the moment of the call; another thread may destroy the window right after.
  return gWnds.count(reinterpret_cast<uintptr_t>(hwnd)) != 0;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(gWndLock);
  auto it = gWnds.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == gWnds.end()) return false;
  // Qt's queue owns the event from here and deletes it after delivery.
  QCoreApplication::postEvent(it->second, new PostedMsg(msg, wParam, lParam));
  return true;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::future<LRESULT> answer;
  MsgPort* direct = nullptr;
  {
    std::lock_guard<std::mutex> lock(gWndLock);
    auto it = gWnds.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == gWnds.end()) return 0;
    if (it->second->OnOwnThread()) {
      direct = it->second;  // only this thread can destroy it
    } else {
      auto* e = new SentMsg(msg, wParam, lParam);
      // The future is taken before posting, because the other thread may handle and delete the
      // event at once.
      answer = e->result.get_future();
      QCoreApplication::postEvent(it->second, e);
    }
  }
  // Called without gWndLock, so that WindowProc can itself post, send or destroy windows.
  if (direct) return direct->Call(msg, wParam, lParam);
  // Blocks until the window's thread answers or the event is destroyed, so that thread has to be
  // running its event loop.
  return answer.get();
}

}  // namespace qv
