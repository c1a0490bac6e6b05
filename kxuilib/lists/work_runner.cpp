#include "kxuilib/lists/work_runner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "platform/ui/msg_wnd.h"

namespace qvwork {

namespace {

// Takes the runner's queued calls on the window thread. Any event it gets
// asks for a drain (a drain with nothing waiting does nothing), so the posted
// event is never read by our code: Qt hands it over under its own lock.
class CDrainTarget : public QObject {
 public:
  explicit CDrainTarget(CWorkRunner* runner) : m_pRunner(runner) {}
  bool event(QEvent*) override {
    m_pRunner->DeliverPending();
    return true;
  }

 private:
  CWorkRunner* m_pRunner;
};

}  // namespace

void CWorkRun::SetStopHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(m_mtxHook);
  if (hook && Stopped()) {
    hook();
    hook = nullptr;
  }
  m_fnHook = std::move(hook);
}

void CWorkRun::RequestStop() {
  m_bStop.store(true, std::memory_order_release);
  // Called under the lock: the job cannot clear the hook and free what it
  // touches while it runs.
  std::lock_guard<std::mutex> lock(m_mtxHook);
  if (m_fnHook) {
    m_fnHook();
    m_fnHook = nullptr;
  }
}

bool CWorkRun::Post(UINT msg, LPARAM lParam) const {
  return m_pRunner->m_hWnd && qv::PostMessage(m_pRunner->m_hWnd, msg, WPARAM(m_nTaskNo), lParam);
}

void CWorkRun::Deliver(std::function<void()> fn) const {
  if (fn && !Stopped()) m_pRunner->Queue(m_nTaskNo, std::move(fn));
}

CWorkRunner::CWorkRunner(HWND hwnd) : m_hWnd(hwnd), m_pContext(new CDrainTarget(this)) {}

CWorkRunner::~CWorkRunner() {
  Stop();
  // Deleting the context drops the queued calls still waiting for it.
  m_pContext.reset();
}

int CWorkRunner::Start(Job job, int taskNo) {
  Stop();
  if (taskNo < 0) taskNo = m_nNextTask++;
  m_pRun.reset(new CWorkRun(this, taskNo));
  CWorkRun* run = m_pRun.get();
  m_thread = std::thread([run, job = std::move(job)] {
    // Nothing thrown by a job may leave the worker: it would end the program.
    try {
      job(*run);
    } catch (...) {
    }
    {
      std::lock_guard<std::mutex> lock(run->m_mtxHook);
      run->m_fnHook = nullptr;
    }
    run->m_bDone.store(true, std::memory_order_release);
  });
  return taskNo;
}

void CWorkRunner::Stop() {
  if (!m_pRun) return;
  m_pRun->RequestStop();
  if (m_thread.joinable()) m_thread.join();
  m_pRun.reset();
  std::deque<std::pair<int, std::function<void()>>> stale;
  {
    std::lock_guard<std::mutex> lock(m_mtxOut);
    stale.swap(m_outbox);
  }
  // stale goes here, outside the lock: its captures may be large.
}

void CWorkRunner::Wait() {
  if (m_thread.joinable()) m_thread.join();
}

void CWorkRunner::DeliverPending() { Drain(); }

void CWorkRunner::Queue(int taskNo, std::function<void()> fn) {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(m_mtxOut);
    m_outbox.emplace_back(taskNo, std::move(fn));
    if (!m_bDrainPosted) post = m_bDrainPosted = true;
  }
  if (post) QCoreApplication::postEvent(m_pContext.get(), new QEvent(QEvent::User));
}

void CWorkRunner::Drain() {
  std::deque<std::pair<int, std::function<void()>>> batch;
  {
    std::lock_guard<std::mutex> lock(m_mtxOut);
    m_bDrainPosted = false;
    batch.swap(m_outbox);
  }
  // A call may start or stop a task: each is checked as it comes.
  for (auto& entry : batch)
    if (IsCurrent(entry.first)) entry.second();
}

}  // namespace qvwork
