/*
 * Checks that a message posted to a window class name from a worker thread reaches both frames
 * carrying that name, with its parameters intact and on the frame's own thread. The worker is
 * joined first; the main thread then runs the event loop until each frame has recorded its
 * message.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/frame_wnd.h"
#include "platform/ui/tests/ui_test_app.h"
#include "platform/win/window_class.h"

namespace {

struct Got {
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool ownThread;
};

class ClassFrame : public qv::CFrameWnd {
 public:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // Keeps 0x500 to 0x5FF, so other traffic cannot upset the counts.
    if (msg >= 0x500 && msg < 0x600) got.push_back({msg, w, l, QThread::currentThread() == thread()});
    return CFrameWnd::WindowProc(msg, w, l);
  }
  std::vector<Got> got;
};

class WindowClassTest : public qvtest::AppTest {};

TEST_F(WindowClassTest, PostedNumbersReachEveryWindowOfTheClassOnItsThread) {
  const QString name = QString("QuorvaneTestFrame%1").arg(QCoreApplication::applicationPid());
  // Points into name's buffer, so name must outlive cls.
  LPCWSTR cls = reinterpret_cast<LPCWSTR>(name.utf16());
  ClassFrame a, b;
  ASSERT_TRUE(a.Create());
  ASSERT_TRUE(b.Create());
  ASSERT_TRUE(a.SetWindowClassName(cls));
  ASSERT_TRUE(b.SetWindowClassName(cls));
  EXPECT_EQ(a.GetWindowClassName(), name);
  EXPECT_FALSE(a.SetWindowClassName(u""));
  EXPECT_TRUE(qv::FindWindowOfClass(cls));

  // Starts at a value that cannot pass for the expected 2.
  std::atomic<int> reached{-2};
  std::thread worker([&] { reached = qv::PostToWindowClass(cls, 0x502, 7, -3); });
  worker.join();
  EXPECT_EQ(reached, 2);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return a.got.size() == 1 && b.got.size() == 1; }));
  for (ClassFrame* f : {&a, &b}) {
    EXPECT_EQ(f->got[0].msg, 0x502u);
    EXPECT_EQ(f->got[0].w, 7u);
    EXPECT_EQ(f->got[0].l, -3);
    EXPECT_TRUE(f->got[0].ownThread);
  }

  // A destroyed window stops listening.
  a.m_bAutoDelete = FALSE;
  a.DestroyWindow();
  EXPECT_EQ(qv::PostToWindowClass(cls, 0x500, 1, 1), 1);
  b.m_bAutoDelete = FALSE;
  b.DestroyWindow();
  EXPECT_FALSE(qv::FindWindowOfClass(cls));
}

}  // namespace
