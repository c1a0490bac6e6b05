// The viewer at 1920 x 1080 in one run:
//   (1) the next picture once its prefetch is in, key to painted frame
//       (median and 95th percentile) over a folder of N pictures (hard links to
//       50 generated 12-MP JPEGs): as whole processes, our viewer program
//       beside qimgv on a private X display, full screen, in alternating
//       blocks; and in this process offscreen, over the whole folder;
//   (2) a 24-MP JPEG not yet cached, request to fitted frame, beside a plain
//       djpeg decode of the same file;
//   (4) zooming in from that fitted picture, the step past the reduced
//       decode: how long it blocks the window, and until the whole picture
//       is painted;
//   (3) the peak resident memory while paging through the folder, against the
//       image cache's budget.
// The pictures are kept in the work folder between runs.
// Usage: viewer_bench [WORK_FOLDER (/tmp/qv_viewer_bench)] [N (1000)] [STEPS (100)]
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/browser/bench_browser.h"
#include "bench/browser/viewer_processes.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "browser/viewer/pic_full_frame.h"
#include "browser/viewer/pic_full_wnd.h"
#include "foundation/cfg.h"
#include "foundation/regpath.h"
#include "platform/ui/dialog.h"

namespace {

using benchbrowser::W;

// The flat colour in the middle of picture seed: hues a golden angle apart,
// so each picture's differs plainly from the one before.
QRgb SpotColour(int seed) { return QColor::fromHsv((seed * 137) % 360, 255, 230).rgb(); }

// Gradients with noise, so the files are as heavy as photographs, with a
// flat square of the spot colour in the middle (a sixth of the height), so a
// grab of the screen tells which picture shows.
bool MakeJpeg(const QString& path, int w, int h, int seed) {
  if (QFile::exists(path)) return true;
  QImage img(w, h, QImage::Format_RGB32);
  std::minstd_rand rng(seed);
  const QRect spot(w / 2 - h / 12, h / 2 - h / 12, h / 6, h / 6);
  const QRgb flat = SpotColour(seed);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<int>(rng() & 31);
      line[x] = spot.contains(x, y) ? flat
                                    : qRgb((x * 255 / w + seed * 17 + n) & 255, (y * 255 / h + n) & 255,
                                           ((x + y) / 16 + seed * 41) & 255);
    }
  }
  const QString part = path + ".part";
  if (!img.save(part, "JPG", 90)) return false;
  return QFile::rename(part, path);
}

// n names in folder, each a hard link to one of the sources; others removed,
// and links to other files made again.
bool LinkFolder(const QString& folder, const QStringList& sources, int n) {
  QDir().mkpath(folder);
  for (const QString& f : QDir(folder).entryList(QDir::Files))
    if (f.mid(1, 4).toInt() >= n) QFile::remove(folder + "/" + f);
  for (int i = 0; i < n; ++i) {
    const QByteArray link = QFile::encodeName(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i, 4, 10, QChar('0')));
    const QByteArray source = QFile::encodeName(sources[i % sources.size()]);
    struct stat l, s;
    if (::stat(source.constData(), &s) != 0) return false;
    if (::stat(link.constData(), &l) == 0) {
      if (l.st_ino == s.st_ino && l.st_dev == s.st_dev) continue;
      ::unlink(link.constData());
    }
    if (::link(source.constData(), link.constData()) != 0) return false;
  }
  return true;
}

long StatusKb(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').first().toLong();
  return -1;
}

// Counts paints of the picture window that show the wanted file.
class PaintWatch : public QObject {
 public:
  TStringW wanted;
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && gpPicFullWnd) {
      CKXCacheImage* img = gpPicFullWnd->GetCachedImage();
      if (img && img->m_strPath == wanted && gpPicFullWnd->GetCurrentPath() == wanted) painted = true;
    }
    return false;
  }
};

template <class F>
bool Until(F done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qv_viewer_bench");
  const int count = argc > 2 ? std::max(5, atoi(argv[2])) : 1000;  // room for the warm-up and a step
  const int warmUp = 3;
  const int processSteps = std::min(argc > 3 ? std::max(1, atoi(argv[3])) : 100, count - 1 - warmUp);
  benchbrowser::PrivateHome(work + "/state");
  QApplication app(argc, argv);
  qv::SetDialogHook([](QDialog*) { return static_cast<int>(qv::IDYES); });

  QStringList sources;
  QDir().mkpath(work + "/src");
  std::printf("making pictures in %s (kept between runs)\n", qPrintable(work));
  std::fflush(stdout);
  for (int i = 0; i < 50; ++i) {
    sources << QStringLiteral("%1/src/spot%2.jpg").arg(work).arg(i, 2, 10, QChar('0'));
    if (!MakeJpeg(sources.last(), 4000, 3000, i)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(sources.last()));
      return 1;
    }
  }
  const QString big = work + "/src/big24.jpg";
  const QString folder = work + "/list", bigFolder = work + "/big";
  // Three names for the big picture: each request is a cold one for the cache.
  if (!MakeJpeg(big, 6000, 4000, 99) || !LinkFolder(folder, sources, count) || !LinkFolder(bigFolder, {big}, 3)) {
    std::fprintf(stderr, "cannot prepare %s\n", qPrintable(work));
    return 1;
  }

  CCfg cfg;
  cfg.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneShows");
  auto settings = [&] {
    cfg.SetString(nullptr, u"LastViewPath", W(folder).c_str());
    cfg.SetInt(u"System", u"iCheckDefaultOnStartup", 0);
    cfg.SetBool(u"Safe", u"SafeFinished", true);
    RegSetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", false);
  };
  auto path = [&](int i) { return QStringLiteral("%1/p%2.jpg").arg(folder).arg(i, 4, 10, QChar('0')); };

  // (1) as whole processes, before this process holds a viewer of its own.
  settings();
  viewerbench::ProcessPlan plan;
  plan.viewers.push_back(
      {"ours", {QCoreApplication::applicationDirPath() + "/../bin/QuorvaneShowsX64"}, "Escape", true});
  const bool withPeer = !QStandardPaths::findExecutable("qimgv").isEmpty();
  if (withPeer) plan.viewers.push_back({"qimgv", {"qimgv"}, "f", false});
  plan.path = path;
  plan.spot = [](int i) { return SpotColour(i % 50); };
  plan.steps = processSteps;
  plan.warmUp = warmUp;
  plan.shots = work;
  std::printf("whole processes: %d steps each after %d not counted, blocks of %d\n", plan.steps, plan.warmUp,
              plan.block);
  std::fflush(stdout);
  const viewerbench::ProcessRun processes = viewerbench::MeasureProcesses(plan);
  if (!processes.error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(processes.error));
    return 1;
  }
  settings();
  CQuorvaneShowsApp shows;
  shows.m_onQuit = [] {};
  shows.m_query.SetOnlineTest([] { return false; });
  char name[] = "QuorvaneShowsX64";
  char* args[] = {name, nullptr};
  if (!shows.InitInstance(1, args) || !benchbrowser::WaitListed(folder, count)) {
    std::fprintf(stderr, "the browser did not list %s\n", qPrintable(folder));
    return 1;
  }
  QTimer tick;  // wakes the waits below
  tick.start(10);
  PaintWatch watch;
  watch.wanted = W(path(0));
  if (!shows.OpenInViewer(watch.wanted.c_str()) || !gpFullScreenFrame || !gpPicFullWnd) {
    std::fprintf(stderr, "the viewer did not open\n");
    return 1;
  }
  CPicFullWnd* v = gpPicFullWnd;
  v->installEventFilter(&watch);
  // The picture window itself at 1920 x 1080, whatever the frame around it takes.
  for (int i = 0; i < 5 && v->size() != QSize(1920, 1080); ++i) {
    gpFullScreenFrame->resize(gpFullScreenFrame->size() + QSize(1920, 1080) - v->size());
    Until([] { return false; }, 100);
  }
  if (!Until([&] { return watch.painted; }, 60000)) {
    std::fprintf(stderr, "the first picture did not show\n");
    return 1;
  }

  // (1) and (3): page through the folder, each key once the next is cached.
  const long rssBefore = StatusKb("VmRSS:");
  QFile clear("/proc/self/clear_refs");
  const bool hwmReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
  clear.close();
  int64_t cacheMax = 0;
  std::vector<double> steps;
  QElapsedTimer all;
  all.start();
  for (int i = 1; i < count; ++i) {
    const TStringW next = W(path(i));
    if (!Until([&] { return shows.m_imageCache.GetImage(next.c_str()) != nullptr; }, 60000)) {
      std::fprintf(stderr, "picture %d was not prefetched\n", i);
      return 1;
    }
    cacheMax = std::max(cacheMax, shows.m_imageCache.GetMemoryBytes());
    watch.wanted = next;
    watch.painted = false;
    QElapsedTimer t;
    t.start();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(v, &key);
    if (!Until([&] { return watch.painted; }, 60000)) {
      std::fprintf(stderr, "picture %d was not painted\n", i);
      return 1;
    }
    steps.push_back(t.nsecsElapsed() / 1e6);
  }
  const double pageSeconds = all.nsecsElapsed() / 1e9;
  const long hwm = StatusKb("VmHWM:");

  // (2): cold requests for the big picture, then djpeg on the same file.
  std::vector<double> cold, djpeg, zoomBlocked, zoomWhole;
  bool fitted = true, wasReduced = true;
  for (int k = 0; k < 3; ++k) {
    watch.wanted = W(QStringLiteral("%1/p%2.jpg").arg(bigFolder).arg(k, 4, 10, QChar('0')));
    watch.painted = false;
    QElapsedTimer t;
    t.start();
    v->ShowFile(watch.wanted.c_str());
    if (!Until([&] { return watch.painted; }, 60000)) {
      std::fprintf(stderr, "the 24-MP picture was not painted\n");
      return 1;
    }
    cold.push_back(t.nsecsElapsed() / 1e6);
    fitted = fitted && v->IsExactFit();
    // (4): zoom steps from the fitted (reduced) picture; the step past what
    // the reduced decode holds: the window thread's time in it, and until the
    // whole picture is painted.
    const bool reduced = v->GetCachedImage() && v->GetCachedImage()->IsReduced();
    QElapsedTimer z;
    for (int i = 0; i < 80 && !v->IsWholePictureAsked(); ++i) {
      z.start();
      v->ZoomIn();
    }
    zoomBlocked.push_back(z.nsecsElapsed() / 1e6);
    watch.painted = false;
    if (!Until([&] { return watch.painted && v->GetCachedImage() && !v->GetCachedImage()->IsReduced(); }, 60000)) {
      std::fprintf(stderr, "the 24-MP picture was not painted whole\n");
      return 1;
    }
    zoomWhole.push_back(z.nsecsElapsed() / 1e6);
    wasReduced = wasReduced && reduced;
  }
  for (int k = 0; k < 3; ++k) {
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute("djpeg", {"-outfile", "/dev/null", big});
    if (rc != 0) {
      std::fprintf(stderr, "djpeg failed (%d)\n", rc);
      return 1;
    }
    djpeg.push_back(t.nsecsElapsed() / 1e6);
  }
  const double coldMed = Percentile(cold, 0.5), djpegMed = Percentile(djpeg, 0.5);
  const double budgetMb = (int64_t(1) << 30) / 1048576.0;

  const std::vector<double>& ours = processes.steps[0];
  const std::vector<double> none;
  const std::vector<double>& peer = withPeer ? processes.steps[1] : none;
  std::printf("\nwhole processes full screen at 1920x1080, %zu steps each in alternating blocks of %d, load %.1f to %.1f\n",
              ours.size(), plan.block, processes.loadBefore, processes.loadAfter);
  std::printf("%-44s %12s %12s %8s %8s\n", "measure", "ours", "qimgv", "q÷ours", "aim");
  for (const double p : {0.5, 0.95}) {
    const double o = Percentile(ours, p), q = Percentile(peer, p);
    std::printf("%-44s %9.1f ms %9.1f ms %8.2f %8s\n",
                p == 0.5 ? "(1) next after prefetch, median" : "(1) next after prefetch, 95th percentile", o, q,
                withPeer && o > 0 ? q / o : 0.0, "< 50 ms");
  }
  std::printf("%-44s %9.1f ms %12s\n", "    of which xdotool's own run, median", Percentile(processes.xdotool, 0.5),
              "");
  if (!withPeer) std::printf("note: qimgv is not installed (scripts/deps installs it)\n");
  if (processes.unsettled) std::printf("note: %d keys came before the viewer was idle\n", processes.unsettled);
  std::printf("grabs of both screens: %s/screen-*.png\n", qPrintable(work));

  std::printf("\nviewer in this process, offscreen %dx%d, %d pictures paged in %.1f s, load %.1f\n", v->width(),
              v->height(), count, pageSeconds, viewerbench::LoadAverage());
  std::printf("%-44s %12s %12s %8s\n", "measure", "viewer", "peer", "aim");
  std::printf("%-44s %9.1f ms %12s %8s\n", "(1) next after prefetch, median", Percentile(steps, 0.5), "", "< 50 ms");
  std::printf("%-44s %9.1f ms %12s %8s\n", "(1) next after prefetch, 95th percentile", Percentile(steps, 0.95), "",
              "< 50 ms");
  std::printf("%-44s %9.1f ms %9.1f ms %8s\n", "(2) 24-MP cold to fitted frame, median of 3", coldMed, djpegMed,
              "< 300 ms");
  std::printf("%-44s %12.2f %12s %8s\n", "(2) ratio to djpeg", djpegMed > 0 ? coldMed / djpegMed : 0.0, "",
              "<= 1.5");
  std::printf("%-44s %9.1f ms %9.1f ms %8s\n", "(4) zoom past reduced, window blocked, median", Percentile(zoomBlocked, 0.5),
              djpegMed, "");
  std::printf("%-44s %9.1f ms %9.1f ms %8s\n", "(4) zoom past reduced, whole painted, median", Percentile(zoomWhole, 0.5),
              djpegMed, "");
  if (!wasReduced) std::printf("note: the fitted 24-MP picture was not a reduced decode\n");
  std::printf("%-44s %9.0f MB %12s %8s\n", hwmReset ? "(3) peak RSS paging" : "(3) peak RSS (whole run)",
              hwm / 1024.0, "", "");
  std::printf("%-44s %9.0f MB %12s %8s\n", "(3) RSS before paging", rssBefore / 1024.0, "", "");
  std::printf("%-44s %9.0f MB %12s %8s\n", "(3) most held by the image cache", cacheMax / 1048576.0, "", "");
  std::printf("%-44s %9.0f MB %12s %8s\n", "(3) aim: cache budget + 200 MB", budgetMb + 200, "", "");
  if (!fitted) std::printf("note: the 24-MP picture was not shown fitted\n");
  gpFullScreenFrame->close();
  shows.ExitInstance();
  return 0;
}
