// CWorkRunner: the one worker of a window (a preview, a row of thumbnails,
// a folder scan, a copy). The window starts a job with a task number; a new
// start or Stop asks the old run to end (its stop flag and the hook it set,
// the picture's escape flag mostly) and joins it; what an older task still
// hands back is dropped. Results reach the window thread as a posted message
// carrying the task number, or as a call queued there. The destructor joins,
// so an owner holds a runner and writes no start or stop of its own.
// Start, Stop, Wait and the destructor belong to the window thread.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win/wintypes.h"

class QObject;
typedef struct HWND__* HWND;

namespace qvwork {

class CWorkRunner;

// What a job sees of its own run.
class CWorkRun {
 public:
  int TaskNo() const { return m_nTaskNo; }
  // An end was asked (a newer start, Stop, the owner going).
  bool Stopped() const { return m_bStop.load(std::memory_order_acquire); }
  // Called once, on the thread that asks the run to end; an empty function
  // clears it (before what it touches goes away). Called at once when the
  // end was asked already.
  void SetStopHook(std::function<void()> hook);
  // Posts msg to the runner's window, wParam the task number. False when the
  // window is gone or the runner has none.
  bool Post(UINT msg, LPARAM lParam = 0) const;
  // Runs fn on the window thread, unless this task has been stopped or
  // replaced by then.
  void Deliver(std::function<void()> fn) const;

 private:
  friend class CWorkRunner;
  CWorkRun(CWorkRunner* runner, int taskNo) : m_pRunner(runner), m_nTaskNo(taskNo) {}
  void RequestStop();

  CWorkRunner* m_pRunner;
  const int m_nTaskNo;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bDone{false};
  std::mutex m_mtxHook;
  std::function<void()> m_fnHook;
};

class CWorkRunner {
 public:
  using Job = std::function<void(CWorkRun&)>;

  // hwnd: the window Post sends to (null when the results are queued calls).
  explicit CWorkRunner(HWND hwnd = nullptr);
  ~CWorkRunner();
  CWorkRunner(const CWorkRunner&) = delete;
  CWorkRunner& operator=(const CWorkRunner&) = delete;

  // Before a start: the worker reads it.
  void SetWindow(HWND hwnd) { m_hWnd = hwnd; }
  // Ends the current run, then runs job on a new worker as task taskNo (the
  // runner's own next number when negative). Returns the number.
  int Start(Job job, int taskNo = -1);
  // Asks the run to end, joins it and drops what it has not yet delivered.
  void Stop();
  // Joins the run without asking it to end; it stays the current task, so
  // its queued results are still delivered.
  void Wait();
  // Delivers now what the current task has queued (the window thread).
  void DeliverPending();

  // A task is current: started, not stopped or replaced.
  bool HasTask() const { return m_pRun != nullptr; }
  // The current task's worker has not returned yet.
  bool IsRunning() const { return m_pRun && !m_pRun->m_bDone.load(std::memory_order_acquire); }
  // The current task's number, or -1.
  int TaskNo() const { return m_pRun ? m_pRun->m_nTaskNo : -1; }
  // taskNo is the current task and no end was asked of it.
  bool IsCurrent(int taskNo) const { return m_pRun && m_pRun->m_nTaskNo == taskNo && !m_pRun->Stopped(); }

 private:
  friend class CWorkRun;
  void Queue(int taskNo, std::function<void()> fn);
  void Drain();

  HWND m_hWnd;
  std::unique_ptr<QObject> m_pContext;  // lives on the window thread; takes the queued calls
  std::unique_ptr<CWorkRun> m_pRun;
  std::thread m_thread;
  int m_nNextTask = 0;
  std::mutex m_mtxOut;
  std::deque<std::pair<int, std::function<void()>>> m_outbox;
  bool m_bDrainPosted = false;
};

}  // namespace qvwork
