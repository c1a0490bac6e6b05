// The window worker: stale results dropped, a stop that ends a run at once,
// an owner that goes while its worker runs. Also built with ThreadSanitizer.
#include "kxuilib/lists/work_runner.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "kximage/kximage.h"
#include "platform/ui/msg_wnd.h"
#include "platform/ui/tests/ui_test_app.h"

using qvwork::CWorkRun;
using qvwork::CWorkRunner;

namespace {

constexpr UINT kResultMsg = 0x8002;

// A gate a job waits at until the test opens it.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bOpen = true;
    m_cv.notify_all();
  }
  // Waits until opened or the run is asked to end.
  void Wait(const CWorkRun& run) {
    std::unique_lock<std::mutex> lock(m_mtx);
    while (!m_bOpen && !run.Stopped()) m_cv.wait_for(lock, std::chrono::milliseconds(2));
  }

 private:
  std::mutex m_mtx;
  std::condition_variable m_cv;
  bool m_bOpen = false;
};

// A window that owns a runner, as a dialog does, and keeps what reaches it.
class Owner : public QObject, public qv::CMsgWnd {
 public:
  Owner() : qv::CMsgWnd(this), m_runner(GetSafeHwnd()) {}
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != kResultMsg) return DefWindowProc(msg, w, l);
    posted.push_back(int(w));
    if (m_runner.IsCurrent(int(w))) accepted.push_back(int(l));
    return 0;
  }
  CWorkRunner m_runner;
  std::vector<int> posted, accepted, delivered;
};

class WorkRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { qvtest::App(); }
};

TEST_F(WorkRunnerTest, OlderTasksResultsAreDroppedByBothRoutes) {
  Owner owner;
  // The first task's message and queued call are both on their way when the
  // second task starts: neither may be taken as the second's.
  const int first = owner.m_runner.Start([&owner](CWorkRun& run) {
    run.Post(kResultMsg, 1);
    run.Deliver([&owner] { owner.delivered.push_back(1); });
  });
  owner.m_runner.Wait();
  const int second = owner.m_runner.Start([&owner](CWorkRun& run) {
    run.Post(kResultMsg, 2);
    run.Deliver([&owner] { owner.delivered.push_back(2); });
  });
  EXPECT_NE(first, second);
  EXPECT_EQ(owner.m_runner.TaskNo(), second);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return owner.posted.size() == 2 && !owner.delivered.empty(); }));
  EXPECT_EQ(owner.posted, (std::vector<int>{first, second}));  // the message carries its task number
  EXPECT_EQ(owner.accepted, std::vector<int>{2});
  EXPECT_EQ(owner.delivered, std::vector<int>{2});

  // A number given by the owner is the one carried.
  owner.m_runner.Start([](CWorkRun& run) { run.Post(kResultMsg, 3); }, 41);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return owner.posted.size() == 3; }));
  EXPECT_EQ(owner.posted.back(), 41);
  EXPECT_EQ(owner.accepted.back(), 3);
}

TEST_F(WorkRunnerTest, ResultsOfOneRunArriveInOrderOnTheWindowThread) {
  Owner owner;
  std::vector<int> got;
  int wrongThread = 0;
  QThread* window = QThread::currentThread();
  owner.m_runner.Start([&](CWorkRun& run) {
    for (int i = 0; i < 500; ++i)
      run.Deliver([&, i] {
        if (QThread::currentThread() != window) ++wrongThread;
        got.push_back(i);
      });
  });
  ASSERT_TRUE(qvtest::WaitUntil([&] { return got.size() == 500; }));
  for (int i = 0; i < 500; ++i) ASSERT_EQ(got[size_t(i)], i);
  EXPECT_EQ(wrongThread, 0);
  EXPECT_FALSE(owner.m_runner.IsRunning());
  EXPECT_TRUE(owner.m_runner.HasTask());  // finished, still the current task
}

TEST_F(WorkRunnerTest, StopEndsARunningJobThroughItsEscapeFlag) {
  Owner owner;
  // The job works on a picture as an effect does: only the escape flag, set
  // by the stop hook, ends it.
  CKXImage pic;
  ASSERT_NE(pic.Create(8, 8, 32), nullptr);
  std::atomic<bool> started{false}, sawEscape{false};
  owner.m_runner.Start([&](CWorkRun& run) {
    pic.SetEscape(0);
    run.SetStopHook([&pic] { pic.SetEscape(1); });
    started = true;
    while (pic.GetEscape() == 0) std::this_thread::yield();
    sawEscape = true;
    run.SetStopHook(nullptr);
    run.Deliver([&owner] { owner.delivered.push_back(1); });
  });
  while (!started.load()) std::this_thread::yield();
  EXPECT_TRUE(owner.m_runner.IsRunning());
  owner.m_runner.Stop();
  EXPECT_TRUE(sawEscape.load());
  EXPECT_FALSE(owner.m_runner.HasTask());
  EXPECT_EQ(owner.m_runner.TaskNo(), -1);
  qvtest::Pump(30);
  EXPECT_TRUE(owner.delivered.empty());

  // A new start while one runs ends the old run the same way.
  Gate never;
  std::atomic<int> ended{0};
  owner.m_runner.Start([&](CWorkRun& run) {
    never.Wait(run);
    ++ended;
  });
  owner.m_runner.Start([&](CWorkRun&) { ++ended; });
  owner.m_runner.Wait();
  EXPECT_EQ(ended.load(), 2);

  // A hook set after the end was asked is called at once.
  std::atomic<bool> late{false};
  Gate gate;
  owner.m_runner.Start([&](CWorkRun& run) {
    gate.Wait(run);
    run.SetStopHook([&late] { late = true; });
  });
  owner.m_runner.Stop();
  EXPECT_TRUE(late.load());
}

TEST_F(WorkRunnerTest, OwnerDestroyedDuringARunJoinsAndDropsWhatIsQueued) {
  std::atomic<int> produced{0};
  int delivered = 0;
  HWND gone = nullptr;
  {
    auto owner = std::make_unique<Owner>();
    gone = owner->GetSafeHwnd();
    owner->m_runner.Start([&](CWorkRun& run) {
      while (!run.Stopped()) {
        run.Deliver([&delivered] { ++delivered; });
        run.Post(kResultMsg, 0);
        ++produced;
        std::this_thread::yield();
      }
    });
    while (produced.load() < 50) std::this_thread::yield();
    owner.reset();  // joins while the worker keeps producing
  }
  const int before = delivered;
  qvtest::Pump(50);
  EXPECT_EQ(delivered, before);  // nothing queued for the gone owner runs
  EXPECT_FALSE(qv::IsWindow(gone));
}

TEST_F(WorkRunnerTest, AThrowingJobEndsItsRunOnly) {
  Owner owner;
  owner.m_runner.Start([](CWorkRun&) -> void { throw std::runtime_error("bad picture"); });
  owner.m_runner.Wait();
  EXPECT_FALSE(owner.m_runner.IsRunning());
  bool ran = false;
  owner.m_runner.Start([&](CWorkRun& run) { run.Deliver([&ran] { ran = true; }); });
  owner.m_runner.Wait();
  owner.m_runner.DeliverPending();  // no event loop needed
  EXPECT_TRUE(ran);
}

}  // namespace
