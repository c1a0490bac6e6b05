// Stand-ins for the login manager and the screen saver on a private message
// bus that the test starts: what KeepSystemAwake asks of the desktop, seen
// from the other end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace qvtest {

// A `dbus-daemon --session` of the test's own; both buses of this process
// are pointed at it, so it must start before the process first uses either.
class PrivateBus {
 public:
  PrivateBus() {
    if (access("/usr/bin/dbus-daemon", X_OK) != 0) return;
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char address[512] = {0};
    ssize_t n = 0;
    while (n < static_cast<ssize_t>(sizeof(address)) - 1) {
      const ssize_t got = read(out[0], address + n, sizeof(address) - 1 - n);
      if (got <= 0) break;
      n += got;
      if (address[n - 1] == '\n') break;
    }
    close(out[0]);
    if (n <= 0 || address[n - 1] != '\n') return;
    address[n - 1] = 0;
    address_ = address;
    setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address, 1);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  // Empty when the bus did not start.
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// Answers Inhibit with a cookie (77) or a lock descriptor and records UnInhibit.
class FakeDesktop : public QDBusVirtualObject {
 public:
  ~FakeDesktop() override {
    for (int fd : lockReadEnds_) close(fd);
  }
  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    QDBusMessage reply = m.createReply();
    std::lock_guard<std::mutex> hold(lock_);
    if (m.interface() == "org.freedesktop.login1.Manager" && m.member() == "Inhibit") {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      lockReadEnds_.push_back(fds[0]);
      reply << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
      close(fds[1]);
    } else if (m.member() == "Inhibit") {
      ++screenInhibits_;
      reply << QVariant::fromValue(uint(77));
    } else if (m.member() == "UnInhibit") {
      uninhibited_.push_back(m.arguments().value(0).toUInt());
    } else {
      return false;
    }
    bus.send(reply);
    return true;
  }
  int ScreenInhibits() const {
    std::lock_guard<std::mutex> hold(lock_);
    return screenInhibits_;
  }
  std::vector<uint> Uninhibited() const {
    std::lock_guard<std::mutex> hold(lock_);
    return uninhibited_;
  }
  size_t SleepLocks() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lockReadEnds_.size();
  }
  // True once the client let the i-th sleep lock go: its pipe has no writer left.
  bool SleepLockReleased(size_t i) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (i >= lockReadEnds_.size()) return false;
    pollfd p = {lockReadEnds_[i], POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }
  // Both services on their own connection to the bus at address.
  bool Serve(const QString& address, const QString& connection) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, connection);
    return bus.isConnected() && bus.registerService("org.freedesktop.login1") &&
           bus.registerService("org.freedesktop.ScreenSaver") &&
           bus.registerVirtualObject("/org/freedesktop/login1", this) &&
           bus.registerVirtualObject("/org/freedesktop/ScreenSaver", this);
  }
  static void Unserve(const QString& connection) {
    QDBusConnection bus(connection);
    bus.unregisterObject("/org/freedesktop/login1");
    bus.unregisterObject("/org/freedesktop/ScreenSaver");
    QDBusConnection::disconnectFromBus(connection);
  }

 private:
  mutable std::mutex lock_;
  std::vector<int> lockReadEnds_;  // EOF once the client lets its lock go
  std::vector<uint> uninhibited_;
  int screenInhibits_ = 0;
};

// The stand-ins answering on a thread of their own, for clients that call
// them blocking from the thread that would otherwise serve them.
class FakeDesktopThread {
 public:
  explicit FakeDesktopThread(const std::string& address) {
    thread_.start();
    desktop_.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &desktop_, [&] { serving_ = desktop_.Serve(QString::fromStdString(address), kConnection); },
        Qt::BlockingQueuedConnection);
  }
  ~FakeDesktopThread() {
    QMetaObject::invokeMethod(&desktop_, [] { FakeDesktop::Unserve(kConnection); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  FakeDesktopThread(const FakeDesktopThread&) = delete;
  FakeDesktopThread& operator=(const FakeDesktopThread&) = delete;
  bool Serving() const { return serving_; }
  const FakeDesktop& Desktop() const { return desktop_; }

 private:
  static constexpr const char* kConnection = "fake-desktop-thread";
  QThread thread_;
  FakeDesktop desktop_;  // destroyed first, after the thread has ended
  bool serving_ = false;
};

}  // namespace qvtest
