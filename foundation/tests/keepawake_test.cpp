// KeepSystemAwake against stand-ins for the login manager and the screen
// saver, served on a private message bus that this test starts.
#include "foundation/sysfunc.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/tests/testutil.h"

namespace {

// Answers Inhibit with a cookie or a lock descriptor and records UnInhibit.
class FakeDesktop : public QDBusVirtualObject {
 public:
  std::vector<int> lockReadEnds;  // EOF once the client lets its lock go
  std::vector<uint> uninhibited;
  int screenInhibits = 0;
  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    QDBusMessage reply = m.createReply();
    if (m.interface() == "org.freedesktop.login1.Manager" && m.member() == "Inhibit") {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      lockReadEnds.push_back(fds[0]);
      reply << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
      close(fds[1]);
    } else if (m.member() == "Inhibit") {
      ++screenInhibits;
      reply << QVariant::fromValue(uint(77));
    } else if (m.member() == "UnInhibit") {
      uninhibited.push_back(m.arguments().value(0).toUInt());
    } else {
      return false;
    }
    bus.send(reply);
    return true;
  }
  static bool Released(int readEnd) {
    pollfd p = {readEnd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;  // readable means end of file: no writer left
  }
};

void SpinUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(KeepSystemAwake, HeldPerThreadReplacedAndReleasedAtThreadEnd) {
  if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no dbus-daemon";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t bus = fork();
  if (bus == 0) {
    dup2(out[1], 1);
    close(out[0]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char address[512] = {0};
  ssize_t n = read(out[0], address, sizeof(address) - 1);
  close(out[0]);
  ASSERT_GT(n, 0);
  address[n - 1] = 0;  // the line break
  // Both buses of this process are the private one.
  setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address, 1);

  int argc = 1;
  char name[] = "keepawake_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  {
    QDBusConnection services = QDBusConnection::connectToBus(QString(address), "fake-desktop");
    ASSERT_TRUE(services.isConnected());
    FakeDesktop desktop;
    ASSERT_TRUE(services.registerService("org.freedesktop.login1"));
    ASSERT_TRUE(services.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(services.registerVirtualObject("/org/freedesktop/login1", &desktop));
    ASSERT_TRUE(services.registerVirtualObject("/org/freedesktop/ScreenSaver", &desktop));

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
    ASSERT_EQ(desktop.lockReadEnds.size(), 1u);
    EXPECT_EQ(desktop.screenInhibits, 1);
    EXPECT_FALSE(FakeDesktop::Released(desktop.lockReadEnds[0]));

    step = 2;
    SpinUntil([&] { return step == 3; });
    ASSERT_EQ(desktop.lockReadEnds.size(), 2u);
    EXPECT_EQ(desktop.uninhibited, std::vector<uint>{77});
    EXPECT_EQ(desktop.screenInhibits, 1);  // the display may sleep now
    EXPECT_TRUE(FakeDesktop::Released(desktop.lockReadEnds[0]));
    EXPECT_FALSE(FakeDesktop::Released(desktop.lockReadEnds[1]));

    step = 4;
    SpinUntil([&] { return FakeDesktop::Released(desktop.lockReadEnds[1]); });
    EXPECT_TRUE(FakeDesktop::Released(desktop.lockReadEnds[1]));
    worker.join();

    // A thread that ends while it holds both requests gives both back.
    std::atomic<bool> ended{false};
    std::thread second([&] {
      KeepSystemAwake(true);
      ended = true;
    });
    SpinUntil([&] { return ended && desktop.uninhibited.size() == 2; });
    second.join();
    ASSERT_EQ(desktop.lockReadEnds.size(), 3u);
    EXPECT_TRUE(FakeDesktop::Released(desktop.lockReadEnds[2]));
    EXPECT_EQ(desktop.uninhibited, (std::vector<uint>{77, 77}));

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
    ASSERT_EQ(desktop.lockReadEnds.size(), 4u);
    EXPECT_FALSE(FakeDesktop::Released(desktop.lockReadEnds[3]));
    phase = 2;
    SpinUntil([&] { return phase == 3 && desktop.uninhibited.size() == 3; });
    EXPECT_TRUE(FakeDesktop::Released(desktop.lockReadEnds[3]));
    EXPECT_EQ(desktop.uninhibited, (std::vector<uint>{77, 77, 77}));
    phase = 4;
    third.join();
    EXPECT_EQ(desktop.uninhibited.size(), 3u);  // nothing left to give back at its end
    for (int fd : desktop.lockReadEnds) close(fd);
    services.unregisterObject("/org/freedesktop/login1");
    services.unregisterObject("/org/freedesktop/ScreenSaver");
  }
  QDBusConnection::disconnectFromBus("fake-desktop");
  kill(bus, SIGTERM);
  waitpid(bus, nullptr, 0);
}
