// A private X display for a test: Xvfb of a given size, optionally with a
// window manager (openbox), a notification area (trayer) and a compositing
// manager (xcompmgr), and the X tools the tests drive it with.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include <memory>
#include <vector>

namespace testsupport {

class XSession {
 public:
  // How long the server and its helpers may take to come up on a loaded machine.
  static constexpr int kStartMs = 180000;

  ~XSession() { Stop(); }

  // False when the server does not come up.
  bool Start(const QString& size) {
    QString displayFile = tmp_.path() + "/display";
    auto* x = Spawn("sh", {"-c", QStringLiteral("exec Xvfb -displayfd 3 -screen 0 %1x24 -nolisten tcp 3>%2")
                                     .arg(size, displayFile)},
                    false);
    if (!x) return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kStartMs) {
      QFile f(displayFile);
      if (f.open(QIODevice::ReadOnly)) {
        QByteArray d = f.readAll().trimmed();
        if (!d.isEmpty()) {
          display_ = QStringLiteral(":") + QString::fromLatin1(d);
          screen_ = QSize(size.section('x', 0, 0).toInt(), size.section('x', 1, 1).toInt());
          return true;
        }
      }
      QThread::msleep(20);
    }
    return false;
  }
  // Start, and this process's own windows go to the display (before QApplication).
  bool StartForThisProcess(const QString& size) {
    if (!Start(size)) return false;
    qputenv("DISPLAY", display_.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
  }
  QString Display() const { return display_; }
  QProcessEnvironment Env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
  }

  bool StartWindowManager() {
    // Now and then openbox ends before it has taken the screen on a loaded
    // machine; another one is started then, and what the last one said is shown.
    const QString log = tmp_.path() + "/openbox.log";
    QElapsedTimer t;
    t.start();
    for (int attempt = 0; attempt < 3 && t.elapsed() < kStartMs; ++attempt) {
      QProcess* wm = Spawn("openbox", {"--sm-disable"}, true, log);
      if (!wm) continue;
      // Before the manager is up xprop says "not found" or "no such atom".
      bool ended = false;
      if (WaitFor([&] {
            if (Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id")) return true;
            ended = wm->waitForFinished(0) || wm->state() == QProcess::NotRunning;
            return ended;
          }, int(std::max<qint64>(0, kStartMs - t.elapsed()))) && !ended)
        return true;
    }
    QFile f(log);
    if (f.open(QIODevice::ReadOnly)) std::fprintf(stderr, "openbox: %s\n", f.readAll().constData());
    return false;
  }
  bool StartTray() {
    // On a heavily loaded machine the panel now and then never docks; a
    // later one after the first is gone usually does.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) Kill(trayer_);
      trayer_ = Spawn("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "120",
                                 "--height", "28", "--SetDockType", "true", "--SetPartialStrut", "true"});
      if (!trayer_) continue;
      // Up when the panel has taken its strip off the work area.
      auto docked = [this] {
        QRect work = WorkArea();
        return work.isValid() && work.height() < screen_.height() && !TrayWindow().isEmpty();
      };
      if (WaitFor(docked, 5000)) return true;
      // Now and then trayer leaves its panel unmapped; mapping it is what it meant to do.
      MapUnmappedPanels();
      if (WaitFor(docked, 15000 + attempt * 15000)) return true;
    }
    return false;
  }
  void StopTray() { Kill(trayer_); }
  void MapUnmappedPanels() const {
    for (const QString& id : Xdotool({"search", "--class", "trayer"})) {
      if (Run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_DOCK") &&
          Run("xwininfo", {"-id", id}).contains("IsUnMapped"))
        Run("xdotool", {"windowmap", id});
    }
  }
  // Whether it took over compositing shows in the client (QX11Info).
  bool StartCompositor() {
    compositor_ = Spawn("xcompmgr", {});
    return compositor_ != nullptr;
  }
  void StopCompositor() { Kill(compositor_); }

  // Output of an X tool run on this display.
  QString Run(const QString& program, const QStringList& args, int* exitCode = nullptr) const {
    QProcess p;
    p.setProcessEnvironment(Env());
    p.start(program, args);
    p.waitForFinished(15000);
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  QStringList Xdotool(const QStringList& args) const {
    return Run("xdotool", args).split('\n', Qt::SkipEmptyParts);
  }

  // The work area as x, y, width, height.
  QRect WorkArea() const {
    QRegularExpressionMatch m =
        QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(Run("xprop", {"-root", "_NET_WORKAREA"}));
    if (!m.hasMatch()) return QRect();
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
  }
  QString TrayWindow() const {
    QStringList ids = Xdotool({"search", "--class", "trayer"});
    return ids.isEmpty() ? QString() : ids.first();
  }
  // Windows embedded in the notification area (the icons).
  int TrayIconCount() const {
    QString tray = TrayWindow();
    if (tray.isEmpty()) return 0;
    QString tree = Run("xwininfo", {"-tree", "-id", tray});
    int n = 0;
    for (const QString& line : tree.split('\n')) {
      // Icons are 1-level children of trayer's embedding windows, named by their client.
      if (line.contains(QStringLiteral("Quorvane"))) ++n;
    }
    return n;
  }
  // The root's children bottom to top.
  QStringList StackingOrder() const {
    QString tree = Run("xwininfo", {"-root", "-children"});
    QStringList ids;
    for (const QString& line : tree.split('\n')) {
      QRegularExpressionMatch m = QRegularExpression("^\\s+(0x[0-9a-f]+) ").match(line);
      if (m.hasMatch()) ids << m.captured(1);
    }
    // xwininfo lists top first.
    std::reverse(ids.begin(), ids.end());
    return ids;
  }

  // HOME and the XDG folders of a program under root, the folders made.
  static QProcessEnvironment PrivateHome(const QString& root) {
    for (const char* sub : {"config", "data", "cache", "run", "Pictures"}) QDir().mkpath(root + "/" + sub);
    QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env;
    env.insert("HOME", root);
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_RUNTIME_DIR", root + "/run");
    return env;
  }

  // A program on this display with its own private folders (root).
  QProcess* StartProgram(const QString& program, const QStringList& args, const QProcessEnvironment& extra) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = Env();
    for (const QString& k : extra.keys()) env.insert(k, extra.value(k));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(program, args);
    if (!p->waitForStarted(10000)) return nullptr;
    procs_.push_back(std::move(p));
    return procs_.back().get();
  }

  template <class F>
  static bool WaitFor(F done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (done()) return true;
      QThread::msleep(50);
    }
    return done();
  }

  void Stop() {
    for (auto it = procs_.rbegin(); it != procs_.rend(); ++it) Kill(it->get());
    procs_.clear();
  }

 private:
  QProcess* Spawn(const QString& program, const QStringList& args, bool withDisplay = true,
                  const QString& outputFile = QString()) {
    auto p = std::make_unique<QProcess>();
    if (withDisplay) p->setProcessEnvironment(Env());
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
    p->start(program, args);
    if (!p->waitForStarted(10000)) return nullptr;
    procs_.push_back(std::move(p));
    return procs_.back().get();
  }
  static void Kill(QProcess* p) {
    if (!p || p->state() == QProcess::NotRunning) return;
    p->terminate();
    if (!p->waitForFinished(3000)) {
      p->kill();
      p->waitForFinished(3000);
    }
  }

  QTemporaryDir tmp_;
  QString display_;
  QSize screen_;
  QProcess* trayer_ = nullptr;
  QProcess* compositor_ = nullptr;
  std::vector<std::unique_ptr<QProcess>> procs_;
};

}  // namespace testsupport

// The name the shell's and editor's tests know it by.
namespace shelltest {
using testsupport::XSession;
}  // namespace shelltest
