// The thumbnail list against the tools a user would pick instead, one run,
// side by side on the same files and cores:
//   - 1000 generated 4000 x 3000 JPEGs: our list's first screen and all
//     thumbnails at 256 pixels, against vipsthumbnail -s 256 under
//     xargs -P <processors>; the window thread's longest stall (a 10 ms
//     timer); peak memory;
//   - the second visit, answered by the thumbnail cache;
//   - 20,000 files listed.
// The copy engine against cp -r is copy_bench, beside this one.
// Usage: thumbnail_bench WORK_FOLDER [count]   (the folder keeps the pictures for later runs)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "bench/thumbnails/bench_shell.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "foundation/cfg.h"
#include "foundation/regpath.h"
#include "foundation/sysfunc.h"
#include "kximage/kximage.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "platform/win/text.h"

namespace {

using namespace benchshell;

// A photo-like 4000 x 3000 picture: smooth light, texture and edges.
void MakePhoto(const std::string& path, unsigned seed) {
  const long w = 4000, h = 3000;
  CKXImage img;
  img.Create(w, h, 24);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-12, 12);
  const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
  for (long y = 0; y < h; ++y) {
    BYTE* row = img.GetBits(y);
    for (long x = 0; x < w; ++x) {
      int dx = static_cast<int>(x) - cx, dy = static_cast<int>(y) - cy;
      int light = 255 - std::min(255, (dx * dx + dy * dy) / 60000);
      int stripe = ((x / (40 + seed % 30)) + (y / 55)) % 2 ? 30 : 0;
      row[x * 3] = static_cast<BYTE>(std::clamp(light / 2 + stripe + noise(rng), 0, 255));
      row[x * 3 + 1] = static_cast<BYTE>(std::clamp(static_cast<int>(y * 200 / h) + noise(rng), 0, 255));
      row[x * 3 + 2] = static_cast<BYTE>(std::clamp(light - stripe + noise(rng), 0, 255));
    }
  }
  img.SetJpegQuality(88);
  img.SaveFile(W(path).c_str(), CXIMAGE_FORMAT_JPG);
}

// The resident high-water mark since the last reset.
long PeakMemoryMiB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

struct Visit {
  double firstScreen = -1, all = -1, longestStall = 0, cpu = 0;
  std::string slowest;  // the window thread's slowest events, to find what stalls it
};

// Times every event the window thread delivers and keeps the slowest few.
class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  struct Slow {
    double ms;
    int type;
    std::string receiver;
  };
  std::vector<Slow> slowest;
  int depth = 0;
  bool notify(QObject* o, QEvent* e) override {
    if (depth > 0) return QApplication::notify(o, e);
    const int type = e->type();
    ++depth;
    QElapsedTimer t;
    t.start();
    bool r = QApplication::notify(o, e);
    const double ms = t.nsecsElapsed() / 1e6;
    --depth;
    if (ms >= 10) {
      slowest.push_back({ms, type, o->metaObject()->className()});
      std::sort(slowest.begin(), slowest.end(), [](const Slow& a, const Slow& b) { return a.ms > b.ms; });
      if (slowest.size() > 4) slowest.pop_back();
    }
    return r;
  }
  std::string Take() {
    std::string out;
    for (const Slow& s : slowest)
      out += (out.empty() ? "" : ", ") + std::to_string(static_cast<int>(s.ms)) + " ms event " + std::to_string(s.type) +
             " to " + s.receiver;
    slowest.clear();
    return out.empty() ? std::string("none over 10 ms") : out;
  }
};

// Processor seconds of this process so far (all threads).
double CpuSeconds() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Enters the folder and waits until every thumbnail is made.
Visit VisitFolder(const std::string& folder, int count) {
  Visit v;
  CQVPicListView list;
  list.resize(1600, 1000);
  list.Create(nullptr);
  list.show();
  list.ChangeIconSize(QVLS_ICON_LARGEST, false);
  // The window is on screen (and painted once) before the clock starts.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QElapsedTimer clock;
  // The window thread's longest gap between ticks of a 10 ms timer.
  QTimer probe;
  qint64 lastTick = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    qint64 now = clock.elapsed();
    v.longestStall = std::max(v.longestStall, (now - lastTick) / 1000.0);
    lastTick = now;
  });
  static_cast<TimedApp*>(qApp)->Take();
  clock.start();
  const double cpuStart = CpuSeconds();
  probe.start(10);
  QElapsedTimer enter;
  enter.start();
  list.UpdateFolder(W(folder).c_str(), 0);
  const double enterMs = enter.nsecsElapsed() / 1e6;
  qint64 lastCheck = 0;
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (list.IsSearching() || clock.elapsed() - lastCheck < 5) {
      usleep(500);
      continue;
    }
    lastCheck = clock.elapsed();
    int first = 0, last = -1, done = 0, onScreen = 0;
    list.GetVisibleRange(&first, &last);
    {
      std::lock_guard<CQVPicListView::ListMutex> lk(list.GetListMutex());
      CQVListFolder* f = list.GetListFolder();
      for (int i = 0; i < f->GetFileCount(); ++i) {
        int s = f->GetFile(i)->m_nLoadState;
        // Made in memory, or (beyond the memory for thumbnails) in the thumbnail cache.
        bool made = s == QVLOAD_DONE || s == QVLOAD_FAILED || f->GetFile(i)->m_nDiskState == 2;
        done += made;
        if (made && i >= first && i <= last) ++onScreen;
      }
    }
    if (v.firstScreen < 0 && last >= first && onScreen == last - first + 1) v.firstScreen = clock.elapsed() / 1000.0;
    if (done >= count) break;
    if (clock.elapsed() > 600000) break;
  }
  v.all = clock.elapsed() / 1000.0;
  v.cpu = CpuSeconds() - cpuStart;
  // The last picture's own report must reach the window too.
  probe.stop();
  v.slowest = "entering " + std::to_string(static_cast<int>(enterMs)) + " ms; " + static_cast<TimedApp*>(qApp)->Take();
  return v;
}

// The browser from the construction of its application object to the first
// screen of its list's thumbnails, on the folder it opens at start.
double BrowserFirstScreen(const std::string& folder) {
  CCfg cfg;
  cfg.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneShows");
  cfg.SetString(nullptr, u"LastViewPath", W(folder).c_str());
  cfg.SetInt(u"System", u"iCheckDefaultOnStartup", 0);
  // A run stopped by hand left the browser's crash mark; its question would wait for ever offscreen.
  cfg.SetBool(u"Safe", u"SafeFinished", true);
  RegSetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", false);
  QElapsedTimer clock;
  clock.start();
  double firstScreen = -1;
  CQuorvaneShowsApp shows;
  shows.m_onQuit = [] {};
  char name[] = "QuorvaneShowsX64";
  char* argv[] = {name, nullptr};
  if (!shows.InitInstance(1, argv)) return -1;
  while (firstScreen < 0 && clock.elapsed() < 120000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    CPictureListView* list = gpPictureList;
    if (!list || list->IsSearching() || list->GetFileCount() == 0) continue;
    int first = 0, last = -1, onScreen = 0;
    list->GetVisibleRange(&first, &last);
    {
      std::lock_guard<CQVPicListView::ListMutex> lk(list->GetListMutex());
      CQVListFolder* f = list->GetListFolder();
      for (int i = std::max(first, 0); i <= last && i < f->GetFileCount(); ++i) {
        int s = f->GetFile(i)->m_nLoadState;
        onScreen += s == QVLOAD_DONE || s == QVLOAD_FAILED;
      }
    }
    if (last >= first && onScreen == last - first + 1) firstScreen = clock.elapsed() / 1000.0;
  }
  shows.ExitInstance();
  return firstScreen;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (argc < 2) {
    std::fprintf(stderr, "usage: thumbnail_bench WORK_FOLDER [count]\n");
    return 2;
  }
  const std::string work = argv[1];
  // The browser's settings and caches stay in the work folder.
  const std::string home = work + "/home";
  for (const char* sub : {"config", "data", "cache", "run"}) Shell("mkdir -p '" + home + "/" + sub + "'");
  Shell("chmod 700 '" + home + "/run'");
  qputenv("HOME", home.c_str());
  qputenv("XDG_CONFIG_HOME", (home + "/config").c_str());
  qputenv("XDG_DATA_HOME", (home + "/data").c_str());
  qputenv("XDG_CACHE_HOME", (home + "/cache").c_str());
  qputenv("XDG_RUNTIME_DIR", (home + "/run").c_str());
  TimedApp app(argc, argv);
  const int count = argc > 2 ? std::max(10, atoi(argv[2])) : 1000;
  const int procs = GetProcessorCount();
  const std::string photos = work + "/photos" + std::to_string(count);
  Shell("mkdir -p '" + photos + "'");
  // Generated once and kept: a few distinct photos, each written in many copies.
  if (!Exists(photos + "/p" + std::to_string(count - 1) + ".jpg")) {
    std::fprintf(stderr, "generating %d pictures of 4000 x 3000 ...\n", count);
    const int distinct = 16;
    std::vector<std::thread> t;
    for (int k = 0; k < distinct; ++k) t.emplace_back([&, k] { MakePhoto(photos + "/seed" + std::to_string(k) + ".jpg", k + 1); });
    for (auto& th : t) th.join();
    for (int i = 0; i < count; ++i)
      Shell("cp '" + photos + "/seed" + std::to_string(i % distinct) + ".jpg' '" + photos + "/p" + std::to_string(i) + ".jpg'");
    Shell("rm -f '" + photos + "'/seed*.jpg");
  }
  struct stat st;
  stat((photos + "/p0.jpg").c_str(), &st);
  std::printf("machine: %d processors, load %s", procs, [] {
    std::ifstream f("/proc/loadavg");
    std::string s;
    std::getline(f, s);
    return (s + "\n");
  }().c_str());
  std::printf("pictures: %d JPEGs 4000 x 3000, %.1f MB each\n\n", count, st.st_size / 1e6);
  // Both read the files from the page cache: read them once first.
  Shell("cat '" + photos + "'/*.jpg > /dev/null");

  // ---- vipsthumbnail, as many at once as there are processors
  const std::string vipsOut = work + "/vips";
  Shell("rm -rf '" + vipsOut + "'; mkdir -p '" + vipsOut + "'");
  double vips = -1;
  // Its processor time, from the children's account.
  struct rusage before;
  getrusage(RUSAGE_CHILDREN, &before);
  Shell("cd '" + photos + "' && ls | xargs -P " + std::to_string(procs) + " -n 8 vipsthumbnail -s 256 -o '" + vipsOut +
            "/%s.jpg'",
        &vips);
  struct rusage after;
  getrusage(RUSAGE_CHILDREN, &after);
  const double vipsCpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                         ((after.ru_utime.tv_usec - before.ru_utime.tv_usec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec)) / 1e6;

  // ---- our list, first visit (empty cache), then the second visit
  const std::string cache = work + "/cache";
  Shell("rm -rf '" + cache + "'");
  gThumbnailCache.Init(W(cache).c_str());
  // The peak is of the visits only, not of making the pictures.
  std::ofstream("/proc/self/clear_refs") << "5";
  Visit first = VisitFolder(photos, count);
  long memFirst = PeakMemoryMiB();
  gThumbnailCache.Flush();
  Visit second = VisitFolder(photos, count);
  // The browser's own cache: a first start fills it, the second is measured.
  BrowserFirstScreen(photos);
  gThumbBKTask.Release(true);
  const double browserStart = BrowserFirstScreen(photos);
  gThumbnailCache.Init(W(cache).c_str());
  std::printf("%-44s %10s %10s %8s\n", "thumbnails at 256 px", "ours", "other", "ratio");
  std::printf("%-44s %9.2fs %10s %8s\n", "first screen", first.firstScreen, "-", "-");
  std::printf("%-44s %9.2fs %10s %8s   (the list alone: %.2fs)\n", "browser start to first screen, cached",
              browserStart, "-", "-", second.firstScreen);
  std::printf("%-44s %9.2fs %9.2fs %8.2f\n", "all, first visit (vs vipsthumbnail -P)", first.all, vips, first.all / vips);
  std::printf("%-44s %9.2fs %10s %8s\n", "all, second visit (thumbnail cache)", second.all, "-", "-");
  std::printf("%-44s %9.2fs %9.2fs %8.2f   (all threads; other: vipsthumbnail's)\n", "processor time, first visit",
              first.cpu, vipsCpu, first.cpu / vipsCpu);
  std::printf("%-44s %9.2fs %10s %8s\n", "processor time, second visit", second.cpu, "-", "-");
  std::printf("%-44s %9.0fms %10s\n", "longest window-thread stall, first visit", first.longestStall * 1000, "-");
  std::printf("%-44s %9.0fms %10s\n", "longest window-thread stall, second visit", second.longestStall * 1000, "-");
  std::printf("  slowest on the window thread, first visit: %s\n", first.slowest.c_str());
  std::printf("  slowest on the window thread, second visit: %s\n", second.slowest.c_str());
  std::printf("%-44s %8ldMiB   (thumbnails kept in memory: at most 256 MiB, near the view)\n",
              "peak memory (resident)", memFirst);
  std::printf("%-44s %8.1fMB\n", "thumbnail cache database", gThumbnailCache.GetDataBytes() / 1e6);

  // ---- 20,000 files listed
  const std::string many = work + "/many";
  if (!Exists(many + "/f19999.jpg")) {
    Shell("mkdir -p '" + many + "'");
    for (int i = 0; i < 20000; ++i) std::ofstream(many + "/f" + std::to_string(i) + ".jpg") << "x";
  }
  {
    CQVPicListView list;
    list.resize(1600, 1000);
    list.Create(nullptr);
    list.show();
    QElapsedTimer t;
    t.start();
    list.UpdateFolder(W(many).c_str(), 0);
    while (list.IsSearching()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    double listed = t.elapsed() / 1000.0;
    double ls = -1;
    Shell("ls -l '" + many + "' > /dev/null", &ls);
    std::printf("%-44s %9.2fs %9.2fs %8.2f   (%d items; other: ls -l)\n", "20,000 files listed", listed, ls, listed / ls,
                list.GetFileCount());
  }
  Shell("rm -rf '" + vipsOut + "'");
  gThumbnailCache.Release();
  gThumbBKTask.Release(true);
  return 0;
}
