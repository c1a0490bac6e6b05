/*
 * Times how long each viewer takes from a Right key press to the next picture on the screen.
 * MeasureProcesses opens a private X session, starts the viewers one after another on picture 0,
 * warms them up and then lets them take turns in blocks. xdotool finds and activates windows and
 * sends keys, one Xlib connection reads titles and pixels, and /proc shows when a viewer has gone
 * idle. The live processes keep the order of plan.viewers and run.steps, so one index serves all
 * three. Once a viewer runs, every early return goes through fail, which stops them all.
 */
#include "bench/browser/viewer_processes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSize>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "bench/spawn.h"
#include "testsupport/x_session.h"

// Last: Xlib's macros (None, Bool, Status) would meet Qt's names otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace viewerbench {
namespace {

using Clock = std::chrono::steady_clock;
using testsupport::XSession;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// argv on display; -1 when it cannot start.
pid_t Spawn(const QStringList& argv, const QString& display) {
  std::vector<std::string> args;
  for (const QString& a : argv) args.push_back(QFile::encodeName(a).toStdString());
  return benchspawn::Spawn(args, {{"DISPLAY", display.toStdString()}, {"QT_QPA_PLATFORM", "xcb"}});
}

int RunWait(const QStringList& argv, const QString& display) {
  const pid_t pid = Spawn(argv, display);
  int status = 0;
  // The pid is checked first because waitpid(-1) would wait for any child and could reap a viewer.
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls every 10 ms. True means pid has been reaped, so its number may be reused and must not be
// signalled again.
bool Ended(pid_t pid, int ms) {
  for (const auto t = Clock::now(); Ms(t) < ms; std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
  return false;
}

// The CPU time of all of pid's threads, in ns.
int64_t CpuNs(pid_t pid) {
  int64_t sum = 0;
  const QString task = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(task + "/" + t + "/schedstat");
    // The first field of schedstat is the thread's time on a CPU in ns. A thread that ends after
    // the listing is skipped.
    if (f.open(QIODevice::ReadOnly)) sum += f.readAll().split(' ').value(0).toLongLong();
  }
  return sum;
}

// Until pid uses under 2 ms of CPU in 150 ms: its prefetch is done. False after 20 s.
bool Settle(pid_t pid) {
  const auto start = Clock::now();
  int64_t before = CpuNs(pid);
  while (Ms(start) < 20000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const int64_t now = CpuNs(pid);
    if (now - before < 2000000) return true;
    // Each round is compared with the one before, not with the start, so a viewer that was busy at
    // first passes after one quiet 150 ms.
    before = now;
  }
  return false;
}

// A window that goes away mid-call must not end the run (Xlib's default handler exits).
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// Moves the mask down to bit 0 and scales the field to 0..255. With mask 0xF800 the shift is 11
// and the mask becomes 31, so a field of 16 gives 16 * 255 / 31 = 131.
int Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no low bit to find, so the loop below would never end.
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return static_cast<int>(((pixel >> shift) & mask) * 255 / mask);
}

// Owns the X connection, so it is used in place and not copied. Check IsOpen first: the other
// methods use dpy_ without a test.
class Screen {
 public:
  explicit Screen(const QString& display) : dpy_(XOpenDisplay(display.toLocal8Bit().constData())) {
    if (!dpy_) return;
    // The handler applies to the whole process. With it, a request on a vanished window comes back
    // as a failure that the methods below turn into an empty value.
    XSetErrorHandler(IgnoreXError);
    root_ = DefaultRootWindow(dpy_);
    name_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
  }
  ~Screen() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool IsOpen() const { return dpy_ != nullptr; }
  QSize Size() const { return QSize(DisplayWidth(dpy_, DefaultScreen(dpy_)), DisplayHeight(dpy_, DefaultScreen(dpy_))); }
  QSize Size(Window w) const {
    XWindowAttributes a;
    // The invalid QSize of a vanished window cannot equal the screen's size, so a wait on it goes
    // on.
    return XGetWindowAttributes(dpy_, w, &a) ? QSize(a.width, a.height) : QSize();
  }
  QString Title(Window w) const {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    QString title;
    // The length counts 32-bit units, so up to 16 KiB of title are read.
    if (XGetWindowProperty(dpy_, w, name_, 0, 4096, False, utf8_, &type, &format, &n, &after, &data) == Success && data)
      title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(n));
    if (data) XFree(data);
    return title;
  }
  // Whether the screen shows colour at the middle of w.
  bool Shows(Window w, QRgb colour) const {
    const QRgb c = Middle(w);
    // The worst channel decides: 200 against 230 passes, 200 against 241 does not.
    return std::max({std::abs(qRed(c) - qRed(colour)), std::abs(qGreen(c) - qGreen(colour)),
                     std::abs(qBlue(c) - qBlue(colour))}) <= 40;
  }
  // The mean of 8 x 8 pixels on the screen at the middle of w; transparent when unknown.
  QRgb Middle(Window w) const {
    XWindowAttributes a;
    int x, y;
    Window child;
    if (!XGetWindowAttributes(dpy_, w, &a) ||
        !XTranslateCoordinates(dpy_, w, root_, a.width / 2 - 4, a.height / 2 - 4, &x, &y, &child))
      return 0;
    // Reads the root, not w, so anything covering the window is seen too. In a 1920 x 1080 window
    // at the origin the block starts at 956, 536.
    XImage* img = XGetImage(dpy_, root_, x, y, 8, 8, AllPlanes, ZPixmap);
    if (!img) return 0;
    int r = 0, g = 0, b = 0;
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i) {
        const unsigned long p = XGetPixel(img, i, j);
        r += Channel(p, img->red_mask);
        g += Channel(p, img->green_mask);
        b += Channel(p, img->blue_mask);
      }
    XDestroyImage(img);
    return qRgb(r / 64, g / 64, b / 64);
  }
  QImage Grab() const {
    const QSize s = Size();
    XImage* img = XGetImage(dpy_, root_, 0, 0, s.width(), s.height(), AllPlanes, ZPixmap);
    if (!img) return QImage();
    QImage out(s, QImage::Format_RGB32);
    for (int y = 0; y < s.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < s.width(); ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        line[x] = qRgb(Channel(p, img->red_mask), Channel(p, img->green_mask), Channel(p, img->blue_mask));
      }
    }
    XDestroyImage(img);
    return out;
  }

 private:
  ::Display* dpy_;
  Window root_ = 0;
  Atom name_ = 0, utf8_ = 0;
};

}  // namespace

double LoadAverage() {
  QFile f("/proc/loadavg");
  return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

ProcessRun MeasureProcesses(const ProcessPlan& plan) {
  ProcessRun run;
  run.steps.resize(plan.viewers.size());
  XSession xs;
  if (!xs.Start("1920x1080") || !xs.StartWindowManager()) {
    run.error = "no X display with a window manager";
    return run;
  }
  const Screen screen(xs.Display());
  if (!screen.IsOpen()) {
    run.error = "cannot open " + xs.Display();
    return run;
  }
  // window stays 0 until the search finds it; at is the index of the picture last shown.
  struct Live {
    pid_t pid;
    Window window;
    int at;
  };
  std::vector<Live> live;
  // Keys go to l's window once the window manager says it is the active one.
  auto activate = [&](const Live& l) {
    const QString id = QString::number(l.window);
    return XSession::WaitFor([&] {
      xs.Run("xdotool", {"windowactivate", "--sync", id});
      return xs.Run("xdotool", {"getactivewindow"}).trimmed() == id;
    }, 30000);
  };
  // Ends each viewer by the gentlest way that works: Alt+F4 if it has a window and supports it,
  // then SIGTERM, then SIGKILL with a blocking wait. A viewer that Ended has reaped gets no
  // further signal.
  auto stopAll = [&] {
    for (size_t k = 0; k < live.size(); ++k) {
      const Live& l = live[k];
      if (l.window && plan.viewers[k].closesOnAltF4) {
        activate(l);
        xs.Run("xdotool", {"key", "alt+F4"});
        if (Ended(l.pid, 15000)) continue;
      }
      kill(l.pid, SIGTERM);
      if (!Ended(l.pid, 5000)) {
        kill(l.pid, SIGKILL);
        waitpid(l.pid, nullptr, 0);
      }
    }
    live.clear();
  };
  auto fail = [&](const QString& why) {
    run.error = why;
    stopAll();
    return run;
  };
  const QString first = QFileInfo(plan.path(0)).fileName();
  for (const Viewer& v : plan.viewers) {
    const pid_t pid = Spawn(v.argv + QStringList{plan.path(0)}, xs.Display());
    if (pid <= 0) return fail(v.name + " did not start");
    // Listed before its window is looked for, so that fail can stop it if none appears.
    live.push_back({pid, 0, 0});
    QString id;
    XSession::WaitFor([&] {
      // --name takes a regular expression, so the file name is escaped; otherwise its dot would
      // match any character. --all demands both the pid and the name.
      id = xs.Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                       QRegularExpression::escape(first)})
               .value(0);
      return !id.isEmpty();
    }, 120000);
    if (id.isEmpty()) return fail(v.name + " showed no window named " + first);
    Live& l = live.back();
    l.window = id.toULong();
    if (!activate(l)) return fail(v.name + "'s window did not become the active one");
    xs.Run("xdotool", {"key", v.fullScreenKey});
    // The size alone could match before the picture is painted, so the colour is checked too.
    if (!XSession::WaitFor([&] { return screen.Size(l.window) == screen.Size() && screen.Shows(l.window, plan.spot(0)); },
                           60000))
      return fail(v.name + " did not show the first picture full screen");
  }

  // The key, then until the title names the next file and the screen shows it.
  QString lost;  // what the screen showed when a step did not end
  // Waits for idle before the clock starts, so that earlier prefetching does not count. Returns
  // false when xdotool fails, leaving lost empty, or after 60 s, with lost filled in.
  auto step = [&](size_t k, bool counted) {
    Live& l = live[k];
    if (!Settle(l.pid)) ++run.unsettled;
    const int next = l.at + 1;
    const QString name = QFileInfo(plan.path(next)).fileName();
    const QRgb want = plan.spot(next);
    const auto t0 = Clock::now();
    if (RunWait({"xdotool", "key", "--delay", "0", "Right"}, xs.Display()) != 0) return false;
    // Part of ms below, not an addition to it: both run from t0.
    const double own = Ms(t0);
    while (!screen.Title(l.window).contains(name) || !screen.Shows(l.window, want)) {
      if (Ms(t0) > 60000) {
        lost = QStringLiteral(" %1: \"%2\" and #%3 in the middle, not #%4")
                   .arg(name, screen.Title(l.window))
                   .arg(screen.Middle(l.window) & 0xFFFFFF, 6, 16, QChar('0'))
                   .arg(want & 0xFFFFFF, 6, 16, QChar('0'));
        screen.Grab().save(plan.shots + "/screen-lost.png");
        return false;
      }
      // The pause limits how finely a step can be timed.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double ms = Ms(t0);
    // Advances only on success. A viewer goes from picture 0 to warmUp + steps, so the defaults
    // need 104 pictures.
    l.at = next;
    if (counted) {
      run.steps[k].push_back(ms);
      run.xdotool.push_back(own);
    }
    return true;
  };
  // The same warm-up for each, then a grab of what it shows.
  for (size_t k = 0; k < live.size(); ++k) {
    if (!activate(live[k])) return fail(plan.viewers[k].name + "'s window did not become the active one");
    for (int i = 0; i < plan.warmUp; ++i)
      if (!step(k, false)) return fail(plan.viewers[k].name + " did not show" + lost);
    Settle(live[k].pid);
    screen.Grab().save(plan.shots + "/screen-" + plan.viewers[k].name + ".png");
  }
  run.loadBefore = LoadAverage();
  // Taking turns spreads changes in machine load over the viewers. With 25 steps and blocks of 10,
  // each runs 0-9, 10-19, then 20-24. plan.block must be above zero or done never grows.
  for (int done = 0; done < plan.steps; done += plan.block)
    for (size_t k = 0; k < live.size(); ++k) {
      if (!activate(live[k])) return fail(plan.viewers[k].name + "'s window did not become the active one");
      for (int i = done; i < std::min(plan.steps, done + plan.block); ++i)
        if (!step(k, true)) return fail(plan.viewers[k].name + " did not show" + lost);
    }
  // Read before stopAll, so that closing the viewers does not add to it.
  run.loadAfter = LoadAverage();
  stopAll();
  return run;
}

}  // namespace viewerbench
