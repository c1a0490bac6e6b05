/*
 * Posts and sends window messages and runs timers, both from the window's own thread and from
 * workers, and checks what reaches the window procedure. A recording window stores messages,
 * counts timer ticks by id and notes calls made on a thread other than its own. Its containers
 * have no lock, so they rely on delivery to the window's thread; the tests pump that thread's
 * event loop to let deliveries happen.
 */
#include "platform/ui/msg_wnd.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <atomic>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/ui/tests/ui_test_app.h"

namespace {

struct Msg {
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// A widget window that records what its handler sees and on which thread.
class RecordingWnd : public QWidget, public qv::CMsgWnd {
 public:
  // QWidget is the first base and so already constructed when its address is handed to the second
  // one.
  RecordingWnd() : qv::CMsgWnd(this) {}
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // Atomic, because a call that breaks the rule would write it from another thread.
    if (QThread::currentThread() != thread()) ++wrongThread;
    if (msg == WM_TIMER) {
      // Ticks are kept out of seen, so message counts are not disturbed by timers.
      ++ticks[w];
      return 0;
    }
    seen.push_back({msg, w, l});
    // The one message with a computed answer: w = 20 and l = 2 give 42.
    return msg == WM_USER + 5 ? static_cast<LRESULT>(w * 2 + l) : DefWindowProc(msg, w, l);
  }
  std::vector<Msg> seen;
  std::map<WPARAM, int> ticks;
  std::atomic<int> wrongThread{0};
};

class MsgWndTest : public ::testing::Test {
 protected:
  void SetUp() override { qvtest::App(); }
};

TEST_F(MsgWndTest, PostedFromWorkerArriveIntactAndInOrder) {
  RecordingWnd wnd;
  const int kCount = 2000;
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      // The first message carries the extreme values, which would show any narrowing on the way;
      // the others carry i and -i.
      WPARAM w = i == 0 ? ~WPARAM(0) : WPARAM(i);
      LPARAM l = i == 0 ? INTPTR_MIN : -LPARAM(i);
      ASSERT_TRUE(wnd.PostMessage(WM_APP + (i % 7), w, l));
    }
  });
  // Joining before pumping works because a post does not wait for the window's thread.
  worker.join();
  ASSERT_TRUE(qvtest::WaitUntil([&] { return wnd.seen.size() == size_t(kCount); }));
  EXPECT_EQ(wnd.seen[0].w, ~WPARAM(0));
  EXPECT_EQ(wnd.seen[0].l, INTPTR_MIN);
  for (int i = 1; i < kCount; ++i) {
    ASSERT_EQ(wnd.seen[i].msg, WM_APP + UINT(i % 7)) << i;
    ASSERT_EQ(wnd.seen[i].w, WPARAM(i));
    ASSERT_EQ(wnd.seen[i].l, -LPARAM(i));
  }
  EXPECT_EQ(wnd.wrongThread, 0);
}

TEST_F(MsgWndTest, SendReturnsHandlerResultOnAnyThread) {
  RecordingWnd wnd;
  // Own thread: the handler runs before SendMessage returns, without the loop.
  EXPECT_EQ(wnd.SendMessage(WM_USER + 5, 20, 2), 42);
  ASSERT_EQ(wnd.seen.size(), 1u);
  EXPECT_EQ(qv::SendMessage(wnd.GetSafeHwnd(), WM_USER + 5, 1, 1), 3);

  // Another thread waits until the window's thread has handled it.
  std::atomic<LRESULT> fromWorker{-1};
  std::thread worker([&] { fromWorker = qv::SendMessage(wnd.GetSafeHwnd(), WM_USER + 5, 100, 7); });
  // This thread has to keep pumping until the answer is in; joining first would block both
  // threads, as the worker waits for the handler to run here.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return fromWorker != -1; }));
  worker.join();
  EXPECT_EQ(fromWorker, 207);
  EXPECT_EQ(wnd.wrongThread, 0);
}

TEST_F(MsgWndTest, DestroyedWindowRefusesWithoutCrash) {
  HWND gone;
  {
    RecordingWnd wnd;
    gone = wnd.GetSafeHwnd();
    EXPECT_TRUE(qv::IsWindow(gone));
    EXPECT_TRUE(qv::PostMessage(gone, WM_USER, 1, 1));  // pending when it goes
  }
  // Gives the message posted before the destruction its chance to be delivered.
  qvtest::Pump(20);
  EXPECT_FALSE(qv::IsWindow(gone));
  EXPECT_FALSE(qv::PostMessage(gone, WM_USER, 0, 0));
  // A living window would have answered 3.
  EXPECT_EQ(qv::SendMessage(gone, WM_USER + 5, 1, 1), 0);
  EXPECT_FALSE(qv::PostMessage(nullptr, WM_USER, 0, 0));

  // A new window never gets the old handle.
  RecordingWnd next;
  EXPECT_NE(next.GetSafeHwnd(), gone);
  qvtest::Pump(20);
  // The message left pending for the old window must not turn up in the new one.
  EXPECT_TRUE(next.seen.empty());
}

TEST_F(MsgWndTest, WindowDestroyedWhileWorkersPostAndSend) {
  // The outcome depends on timing, so the race is run twenty times.
  for (int round = 0; round < 20; ++round) {
    auto* wnd = new RecordingWnd;
    HWND h = wnd->GetSafeHwnd();
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::thread poster([&] {
      while (!stop)
        if (!qv::PostMessage(h, WM_APP, 1, 2)) ++refused;
    });
    // A sender blocked on a window that goes away is released with 0.
    std::atomic<bool> sent{false};
    std::thread sender([&] {
      qv::SendMessage(h, WM_USER + 5, 1, 1);
      sent = true;
    });
    qvtest::Pump(2);
    delete wnd;
    // Waits for proof from both workers: a post was refused after the destruction, and the blocked
    // sender came back. Only then is the poster stopped.
    ASSERT_TRUE(qvtest::WaitUntil([&] { return refused > 0 && sent; }));
    stop = true;
    poster.join();
    sender.join();
  }
}

TEST_F(MsgWndTest, TimersFromWorkerFireWithIdsAndStopOnKill) {
  RecordingWnd wnd;
  // Timer id 0 is refused.
  EXPECT_EQ(wnd.SetTimer(0, 20), 0u);
  EXPECT_FALSE(wnd.KillTimer(77));
  std::thread worker([&] {
    EXPECT_EQ(wnd.SetTimer(7, 15), 7u);
    EXPECT_EQ(wnd.SetTimer(9, 25), 9u);
  });
  worker.join();
  ASSERT_TRUE(qvtest::WaitUntil([&] { return wnd.ticks[7] >= 3 && wnd.ticks[9] >= 2; }));
  // Only ids 7 and 9 have entries, so no tick arrived under another id.
  EXPECT_EQ(wnd.ticks.size(), 2u);
  EXPECT_EQ(wnd.wrongThread, 0);

  std::thread killer([&] { EXPECT_TRUE(wnd.KillTimer(7)); });
  killer.join();
  // Lets a tick that was already queued run before the counts are taken.
  qvtest::Pump(5);
  int at = wnd.ticks[7];
  int nineAt = wnd.ticks[9];
  qvtest::Pump(120);
  EXPECT_EQ(wnd.ticks[7], at);
  EXPECT_GT(wnd.ticks[9], nineAt);
  EXPECT_FALSE(wnd.KillTimer(7));

  // Setting an id again restarts it with the new period; no double ticks.
  EXPECT_TRUE(wnd.KillTimer(9));
  wnd.ticks.clear();
  wnd.SetTimer(9, 1000);
  wnd.SetTimer(9, 30);
  // At a period of 30 about six ticks fit into 200; the old period of 1000 would give none and two
  // running timers would exceed the upper bound.
  qvtest::Pump(200);
  EXPECT_GE(wnd.ticks[9], 3);
  EXPECT_LE(wnd.ticks[9], 8);
  EXPECT_TRUE(wnd.KillTimer(9));
}

}  // namespace
