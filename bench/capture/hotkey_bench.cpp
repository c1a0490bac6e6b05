// From the hot key to a capture window that shows the frozen screen, on a
// private 1920 × 1080 Xvfb whose picture keeps changing: a bar that moves
// along a band every 10 ms over a still background. An XTest client (this
// program) presses Ctrl+F5 and polls the screen until a capture window is
// mapped and shows its own drawing over a frozen frame: the bar found whole in
// the band and standing still while the still rows differ from the live
// background (the capture's highlight, magnifier or dimming). The first
// capture of a freshly started program and later captures of a running one,
// n runs each; flameshot (`flameshot gui`, what its hot key runs) timed the
// same way when installed.
//
//   build/bench/capture_hotkey_bench [runs]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/x11/x11_grab.h"
#include "testsupport/x_session.h"

// Xlib last: its macros (Bool, Status, None) clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr int kW = 1920, kH = 1080;
// The band below where the start page sits.
constexpr int kBandTop = 1000, kBandH = 40, kBar = 16;
constexpr qint64 kStillNs = 25 * 1000 * 1000;  // two and a half ticks of the picture
constexpr int kTimeoutMs = 15000;
// Probing the hot key holds it for a moment: seldom, so the program's own
// grab is not refused.
constexpr int kProbeHotKeyUs = 100000;

// The changing picture: a still gradient and a band with a moving white bar.
class Picture : public QWidget {
 public:
  Picture() : QWidget(nullptr, Qt::FramelessWindowHint) {
    setGeometry(0, 0, kW, kH);
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
      ++frame_;
      update(QRect(0, kBandTop, kW, kBandH));
    });
    timer_.start(10);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    if (e->rect() != QRect(0, kBandTop, kW, kBandH)) {
      QLinearGradient g(0, 0, kW, kH);
      g.setColorAt(0, QColor(20, 40, 120));
      g.setColorAt(1, QColor(150, 130, 30));
      p.fillRect(rect(), g);
    }
    p.fillRect(0, kBandTop, kW, kBandH, Qt::black);
    p.fillRect((frame_ * kBar) % (kW - kBar), kBandTop, kBar, kBandH, Qt::white);
  }

 private:
  QTimer timer_;
  int frame_ = 0;
};

typedef int (*FakeKeyFn)(Display*, unsigned, Bool, unsigned long);
typedef int (*FakeMotionFn)(Display*, int, int, int, unsigned long);

// The XTest client: keys and pointer through libXtst, loaded at run time.
struct XTest {
  Display* dpy = nullptr;
  FakeKeyFn key = nullptr;
  FakeMotionFn motion = nullptr;
  bool Open() {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!lib) return false;
    key = reinterpret_cast<FakeKeyFn>(dlsym(lib, "XTestFakeKeyEvent"));
    motion = reinterpret_cast<FakeMotionFn>(dlsym(lib, "XTestFakeMotionEvent"));
    dpy = XOpenDisplay(nullptr);
    return dpy && key && motion;
  }
  void Keys(std::initializer_list<KeySym> chord) {
    std::vector<unsigned> codes;
    for (KeySym k : chord) codes.push_back(XKeysymToKeycode(dpy, k));
    for (unsigned c : codes) key(dpy, c, True, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) key(dpy, *it, False, 0);
    XSync(dpy, False);
  }
  void Move(int x, int y) {
    motion(dpy, 0, x, y, 0);
    XSync(dpy, False);
  }
};

bool gGrabRefused = false;
int OnXError(Display*, XErrorEvent* e) {
  if (e->error_code == BadAccess) gGrabRefused = true;
  return 0;
}

// Whether another client holds Ctrl+F5: our own grab of it is refused.
bool HotKeyTaken(Display* dpy) {
  gGrabRefused = false;
  XErrorHandler old = XSetErrorHandler(OnXError);
  const int code = XKeysymToKeycode(dpy, XK_F5);
  XGrabKey(dpy, code, ControlMask, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync);
  XSync(dpy, False);
  if (!gGrabRefused) XUngrabKey(dpy, code, ControlMask, DefaultRootWindow(dpy));
  XSync(dpy, False);
  XSetErrorHandler(old);
  return gGrabRefused;
}

// The screen as the probes see it: rows of the still background and the band.
class Probe {
 public:
  bool Open() { return grab_.Open(); }
  std::vector<uint32_t> Rows() {
    std::vector<uint32_t> out;
    for (int y : StillRows()) Row(y, &out);
    return out;
  }
  // Left edge of a whole bar in the band's middle row, or -1.
  int Bar(int* peak) {
    std::vector<uint32_t> band;
    Row(kBandTop + kBandH / 2, &band);
    int best = -1, bestLevel = 0;
    for (int x = kBar; x < kW - 2 * kBar; ++x) {
      const int level = qGray(band[size_t(x)]);
      if (level > bestLevel) best = x, bestLevel = level;
    }
    *peak = bestLevel;
    if (best < 0 || bestLevel < 60) return -1;
    int left = best;
    while (left > 0 && qGray(band[size_t(left - 1)]) > bestLevel / 2) --left;
    int right = best;
    while (right < kW - 1 && qGray(band[size_t(right + 1)]) > bestLevel / 2) ++right;
    return right - left + 1 == kBar ? left : -1;
  }

 private:
  static std::vector<int> StillRows() {
    std::vector<int> ys;
    for (int y = 2; y < kH; y += 60)
      if (y < kBandTop - 2 || y > kBandTop + kBandH + 2) ys.push_back(y);
    return ys;
  }
  void Row(int y, std::vector<uint32_t>* out) {
    int bpl = 0;
    const uint32_t* px = grab_.Grab(0, y, kW, 1, false, &bpl);
    for (int x = 0; x < kW; ++x) out->push_back(px ? px[x] & 0xFFFFFF : 0);
  }
  qv::CX11ScreenGrab grab_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Row(const char* what, const std::vector<double>& ms, double ours) {
  if (ms.empty()) {
    std::printf("| %s | – | – | – | – |\n", what);
    return;
  }
  const double m = Median(ms);
  const int under = int(std::count_if(ms.begin(), ms.end(), [](double v) { return v < 150; }));
  std::printf("| %s | %.1f | %.1f–%.1f | %d/%zu | %.2f |\n", what, m, *std::min_element(ms.begin(), ms.end()),
              *std::max_element(ms.begin(), ms.end()), under, ms.size(), ours > 0 ? m / ours : 1.0);
}

bool WaitFor(const std::function<bool()>& done, int ms, int pollUs = 500) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (done()) return true;
    QThread::usleep(pollUs);
  }
  return done();
}

struct Bench {
  XTest xt;
  Probe probe;
  // The probe rows of the bare picture, and of the screen as it was before
  // this capture (the start page comes back after one).
  std::vector<uint32_t> bare, before;

  // The bar moves: nothing covers the picture with a still copy.
  bool Live() {
    int peak = 0;
    const int a = probe.Bar(&peak);
    QThread::msleep(40);
    return a != probe.Bar(&peak);
  }
  // Waits for the live picture, then takes what the screen shows as "before".
  bool Settle(int ms = kTimeoutMs) {
    if (!WaitFor([&] { return Live(); }, ms, 0)) return false;
    QThread::msleep(400);
    before = probe.Rows();
    return true;
  }
  // Milliseconds from trigger() until a capture shows a frozen frame with its
  // own drawing over it; -1 on time-out.
  double Time(const std::function<void()>& trigger) {
    QElapsedTimer t;
    t.start();
    trigger();
    // A frame counts once the bar has stood still longer than a tick of the
    // picture; the time is when it was first seen.
    int seenAt = -1;
    qint64 seenNs = 0;
    const bool shown = WaitFor([&] {
      int peak = 0;
      const qint64 now = t.nsecsElapsed();
      const int bar = probe.Bar(&peak);
      const std::vector<uint32_t> rows = probe.Rows();
      if (bar < 0 || rows == bare || rows == before) {
        seenAt = -1;
        return false;
      }
      if (bar != seenAt) {
        seenAt = bar;
        seenNs = now;
        return false;
      }
      return now - seenNs > kStillNs;
    }, kTimeoutMs);
    return shown ? seenNs / 1e6 : -1;
  }
  // Escape, then the live picture back; once more when the key came before
  // the capture had the keyboard.
  bool Close() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      xt.Keys({XK_Escape});
      if (Settle(kTimeoutMs / 3)) return true;
    }
    return false;
  }
};

QProcess* Start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  auto* p = new QProcess;
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->setStandardOutputFile(QProcess::nullDevice());
  p->start(program, args);
  if (!p->waitForStarted(10000)) {
    delete p;
    return nullptr;
  }
  return p;
}

void Stop(QProcess* p) {
  if (!p) return;
  p->terminate();
  if (!p->waitForFinished(5000)) {
    p->kill();
    p->waitForFinished(5000);
  }
  delete p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && QString(argv[1]) == "--picture") {
    QApplication app(argc, argv);
    Picture w;
    w.show();
    return app.exec();
  }
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
  const QString self = QFileInfo("/proc/self/exe").symLinkTarget();
  const QString tools = QFileInfo(self).dir().filePath("../bin/QuorvaneToolsX64");
  testsupport::XSession xs;
  if (!xs.Start(QStringLiteral("%1x%2").arg(kW).arg(kH))) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  // A window manager, as on a desktop: it gives the capture the keyboard.
  if (!xs.StartWindowManager()) {
    std::fprintf(stderr, "no openbox\n");
    return 1;
  }
  qputenv("DISPLAY", xs.Display().toLocal8Bit());
  QTemporaryDir home;
  QProcessEnvironment env = xs.Env();
  const QProcessEnvironment own = testsupport::XSession::PrivateHome(home.path());
  for (const QString& k : own.keys()) env.insert(k, own.value(k));

  Bench b;
  QProcess* picture = Start(self, {"--picture"}, env);
  if (!picture || !b.xt.Open() || !b.probe.Open()) {
    std::fprintf(stderr, "no picture, XTest or screen grab\n");
    return 1;
  }
  int peak = 0;
  WaitFor([&] { return b.probe.Bar(&peak) >= 0; }, kTimeoutMs);
  b.xt.Move(300, 300);  // the magnifier and highlight away from the band
  QThread::msleep(300);
  b.bare = b.probe.Rows();
  b.before = b.bare;

  auto hotKey = [&] { b.xt.Keys({XK_Control_L, XK_F5}); };
  std::vector<double> oursFirst, oursLater, flameFirst, flameLater;
  // First captures: a program started afresh each time, idle until the hot key.
  for (int i = 0; i < runs; ++i) {
    QProcess* p = Start(tools, {"/start"}, env);
    if (!p || !WaitFor([&] { return HotKeyTaken(b.xt.dpy); }, 60000, kProbeHotKeyUs)) {
      std::fprintf(stderr, "the tool suite did not take its hot key\n");
      Stop(p);
      return 1;
    }
    // Idle a moment after start-up, as before any hot key a user presses.
    QThread::msleep(2500);
    const double ms = b.Time(hotKey);
    if (ms >= 0) oursFirst.push_back(ms);
    if (i == runs - 1) {
      // Later captures of the same program.
      for (int j = 0; j < runs; ++j) {
        if (!b.Close()) {
          std::fprintf(stderr, "the capture did not end on Escape\n");
          if (qEnvironmentVariableIsSet("QV_BENCH_SHOT")) xs.Run("import", {"-window", "root", qEnvironmentVariable("QV_BENCH_SHOT")});
          break;
        }
        WaitFor([&] { return HotKeyTaken(b.xt.dpy); }, kTimeoutMs, kProbeHotKeyUs);
        QThread::msleep(200);
        const double later = b.Time(hotKey);
        if (later >= 0) oursLater.push_back(later);
        else {
          std::fprintf(stderr, "a later capture did not show\n");
          if (qEnvironmentVariableIsSet("QV_BENCH_SHOT")) xs.Run("import", {"-window", "root", qEnvironmentVariable("QV_BENCH_SHOT")});
        }
      }
    }
    b.Close();
    Stop(p);
    b.Settle();
  }

  const QString flameshot = QStandardPaths::findExecutable("flameshot");
  const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
  if (!flameshot.isEmpty() && !dbus.isEmpty() && !qEnvironmentVariableIsSet("QV_BENCH_NO_PEER")) {
    // Its settings: no tray icon, no welcome or help text over the screen.
    QDir().mkpath(home.path() + "/config/flameshot");
    QFile ini(home.path() + "/config/flameshot/flameshot.ini");
    if (ini.open(QIODevice::WriteOnly))
      ini.write("[General]\ndisabledTrayIcon=true\nshowHelp=false\nshowStartupLaunchMessage=false\n"
                "showDesktopNotification=false\nstartupLaunch=false\ncheckForUpdates=false\n");
    ini.close();
    QProcess bus;
    bus.setProcessEnvironment(env);
    bus.start(dbus, {"--session", "--nofork", "--print-address=1"});
    bus.waitForReadyRead(10000);
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus.readLine()).trimmed());
    std::vector<QProcess*> started;
    auto gui = [&] { started.push_back(Start(flameshot, {"gui"}, env)); };
    auto reap = [&] {
      for (QProcess* p : started) Stop(p);
      started.clear();
    };
    for (int i = 0; i < runs; ++i) {
      // No daemon: `flameshot gui` runs on its own.
      const double ms = b.Time(gui);
      if (ms >= 0) flameFirst.push_back(ms);
      b.Close();
      reap();
    }
    // With its daemon running, as after log-in.
    QProcess* daemon = Start(flameshot, {}, env);
    QThread::msleep(3000);
    for (int j = 0; j < runs && daemon; ++j) {
      QThread::msleep(200);
      const double later = b.Time(gui);
      if (later >= 0) flameLater.push_back(later);
      if (!b.Close()) break;
    }
    reap();
    Stop(daemon);
    bus.terminate();
    bus.waitForFinished(5000);
  }

  std::printf("| hot key to the frozen screen shown | median ms | low–high | under 150 ms | vs ours |\n"
              "|---|---|---|---|---|\n");
  Row("QuorvaneToolsX64, first capture", oursFirst, Median(oursFirst));
  Row("QuorvaneToolsX64, later captures", oursLater, Median(oursLater));
  Row("flameshot gui, first (no daemon)", flameFirst, Median(oursFirst));
  Row("flameshot gui, later (daemon running)", flameLater, Median(oursLater));
  Stop(picture);
  return 0;
}
