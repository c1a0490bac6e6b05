// KeepSystemAwake against stand-ins for the login manager and the screen
// saver, served on a private message bus that this test starts.
#include "foundation/sysfunc.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/tests/fake_desktop.h"

namespace {

using qvtest::FakeDesktop;

void SpinUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(KeepSystemAwake, HeldPerThreadReplacedAndReleasedAtThreadEnd) {
  qvtest::PrivateBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no dbus-daemon";
  const QString address = QString::fromStdString(bus.Address());

  int argc = 1;
  char name[] = "keepawake_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  {
    FakeDesktop desktop;
    ASSERT_TRUE(desktop.Serve(address, "fake-desktop"));

    std::atomic<int> step{0};
    std::thread worker([&] {
      KeepSystemAwake(true);
      step = 1;
      while (step != 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      KeepSystemAwake(false);  // replaces the first request
      step = 3;
      while (step != 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    SpinUntil([&] { return step == 1; });
    ASSERT_EQ(step, 1);
    ASSERT_EQ(desktop.SleepLocks(), 1u);
    EXPECT_EQ(desktop.ScreenInhibits(), 1);
    EXPECT_FALSE(desktop.SleepLockReleased(0));

    step = 2;
    SpinUntil([&] { return step == 3; });
    ASSERT_EQ(desktop.SleepLocks(), 2u);
    EXPECT_EQ(desktop.Uninhibited(), std::vector<uint>{77});
    EXPECT_EQ(desktop.ScreenInhibits(), 1);  // the display may sleep now
    EXPECT_TRUE(desktop.SleepLockReleased(0));
    EXPECT_FALSE(desktop.SleepLockReleased(1));

    step = 4;
    SpinUntil([&] { return desktop.SleepLockReleased(1); });
    EXPECT_TRUE(desktop.SleepLockReleased(1));
    worker.join();

    // A thread that ends while it holds both requests gives both back.
    std::atomic<bool> ended{false};
    std::thread second([&] {
      KeepSystemAwake(true);
      ended = true;
    });
    SpinUntil([&] { return ended && desktop.Uninhibited().size() == 2; });
    second.join();
    ASSERT_EQ(desktop.SleepLocks(), 3u);
    EXPECT_TRUE(desktop.SleepLockReleased(2));
    EXPECT_EQ(desktop.Uninhibited(), (std::vector<uint>{77, 77}));

    // Ending the request gives it back while the thread goes on.
    std::atomic<int> phase{0};
    std::thread third([&] {
      KeepSystemAwake(true);
      phase = 1;
      while (phase != 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EndKeepSystemAwake();
      phase = 3;
      while (phase != 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    SpinUntil([&] { return phase == 1; });
    ASSERT_EQ(desktop.SleepLocks(), 4u);
    EXPECT_FALSE(desktop.SleepLockReleased(3));
    phase = 2;
    SpinUntil([&] { return phase == 3 && desktop.Uninhibited().size() == 3; });
    EXPECT_TRUE(desktop.SleepLockReleased(3));
    EXPECT_EQ(desktop.Uninhibited(), (std::vector<uint>{77, 77, 77}));
    phase = 4;
    third.join();
    EXPECT_EQ(desktop.Uninhibited().size(), 3u);  // nothing left to give back at its end
    FakeDesktop::Unserve("fake-desktop");
  }
}
