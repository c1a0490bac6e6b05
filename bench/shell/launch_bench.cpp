// Launch time of the tool suite to its start page mapped and painted, beside
// a bare Qt window and ksnip's main window, on a private Xvfb without a window
// manager (windows appear where they ask to).
//
//   launch_bench [runs]      (default 20)
//
// warm: the files the program maps stay cached; cold: before each run every
// file the program mapped in a warm run (its libraries, Qt's plugins, fonts)
// and the suite's Data folder are evicted from the page cache with
// posix_fadvise(DONTNEED) — only those files, not the whole machine's cache;
// first start: a new user, so the Data folder is copied before the page shows.
// Each line: median and spread of the time to mapped and to painted, and the
// ratio of the median painted time to the tool suite's.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/spawn.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using benchspawn::Spawn;

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

struct Display {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t pidAtom = 0;
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
  xcb_atom_t a = r ? r->atom : 0;
  free(r);
  return a;
}

// A viewable top-level window of pid at least minSize wide, or 0.
xcb_window_t FindWindow(Display& d, pid_t pid, int minSize, xcb_rectangle_t* geo) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(d.c, xcb_query_tree(d.c, d.root), nullptr);
  if (!tree) return 0;
  xcb_window_t* kids = xcb_query_tree_children(tree);
  int n = xcb_query_tree_children_length(tree);
  xcb_window_t found = 0;
  for (int i = n - 1; i >= 0 && !found; --i) {
    xcb_get_window_attributes_reply_t* at =
        xcb_get_window_attributes_reply(d.c, xcb_get_window_attributes(d.c, kids[i]), nullptr);
    bool viewable = at && at->map_state == XCB_MAP_STATE_VIEWABLE && !at->override_redirect;
    free(at);
    if (!viewable) continue;
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(d.c, xcb_get_property(d.c, 0, kids[i], d.pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    bool ours = p && xcb_get_property_value_length(p) == 4 && *static_cast<uint32_t*>(xcb_get_property_value(p)) == uint32_t(pid);
    free(p);
    if (!ours) continue;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, kids[i]), nullptr);
    if (g && g->width >= minSize && g->height >= minSize) {
      found = kids[i];
      *geo = {g->x, g->y, g->width, g->height};
    }
    free(g);
  }
  free(tree);
  return found;
}

// Painted: the window's pixels are no longer one flat colour.
bool Painted(Display& d, xcb_window_t w) {
  // The size now: a window may resize itself after it maps.
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, w), nullptr);
  if (!g) return false;
  xcb_rectangle_t geo{g->x, g->y, g->width, g->height};
  free(g);
  // From the top left, where menus and toolbars are (a window's middle may be an empty canvas).
  int gw = std::min<int>(geo.width, 800), gh = std::min<int>(geo.height, 600);
  xcb_get_image_reply_t* img =
      xcb_get_image_reply(d.c, xcb_get_image(d.c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, gw, gh, ~0u), nullptr);
  if (!img) return false;
  const uint32_t* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
  int count = xcb_get_image_data_length(img) / 4;
  std::set<uint32_t> colours;
  for (int i = 0; i < count && colours.size() < 3; i += 7) colours.insert(px[i] & 0xFFFFFF);
  free(img);
  return colours.size() >= 3;
}

struct Run {
  double mapped = -1, painted = -1;
};

Run Launch(Display& d, const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
           int minSize, std::set<std::string>* mappedFiles = nullptr) {
  Run r;
  auto t0 = Clock::now();
  pid_t pid = Spawn(argv, env);
  if (pid <= 0) return r;
  xcb_window_t w = 0;
  xcb_rectangle_t geo{};
  while (Ms(Clock::now() - t0) < 20000) {
    if (!w) {
      w = FindWindow(d, pid, minSize, &geo);
      if (w) r.mapped = Ms(Clock::now() - t0);
    }
    if (w && Painted(d, w)) {
      r.painted = Ms(Clock::now() - t0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (mappedFiles) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
      size_t slash = line.find('/');
      if (slash != std::string::npos) mappedFiles->insert(line.substr(slash));
    }
  }
  Stop(pid);
  return r;
}

void Evict(const std::set<std::string>& files) {
  for (const std::string& f : files) {
    int fd = open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
}

std::set<std::string> FilesUnder(const std::string& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) out.insert(e.path().string());
  return out;
}

struct Stats {
  double median, low, high;
};

Stats Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {-1, -1, -1};
  return {v[v.size() / 2], v.front(), v.back()};
}

std::string MakeHome(const std::string& base, int n) {
  std::string home = base + "/home" + std::to_string(n);
  for (const char* sub : {"", "/config", "/data", "/cache", "/run", "/Pictures", "/Documents"}) mkdir((home + sub).c_str(), 0700);
  return home;
}

std::map<std::string, std::string> HomeEnv(const std::string& home, const std::string& display) {
  return {{"HOME", home},
          {"XDG_CONFIG_HOME", home + "/config"},
          {"XDG_DATA_HOME", home + "/data"},
          {"XDG_CACHE_HOME", home + "/cache"},
          {"XDG_RUNTIME_DIR", home + "/run"},
          {"DISPLAY", display},
          {"QT_QPA_PLATFORM", "xcb"}};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
  const std::string self = fs::canonical("/proc/self/exe").parent_path().string();
  const std::string binDir = self + "/../bin";
  const std::string tools = binDir + "/QuorvaneToolsX64";
  const std::string bare = self + "/qv_bare_window";
  char tmpl[] = "/tmp/launch_bench.XXXXXX";
  const std::string base = mkdtemp(tmpl);

  // The display.
  int fds[2];
  if (pipe(fds) != 0) return 1;
  std::string fdArg = std::to_string(fds[1]);
  pid_t xvfb = Spawn({"Xvfb", "-displayfd", fdArg, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {});
  close(fds[1]);
  char buf[16] = {0};
  if (read(fds[0], buf, sizeof(buf) - 1) <= 0) return 1;
  close(fds[0]);
  const std::string display = std::string(":") + std::to_string(atoi(buf));
  Display d;
  d.c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(d.c)) return 1;
  d.root = xcb_setup_roots_iterator(xcb_get_setup(d.c)).data->root;
  d.pidAtom = Atom(d.c, "_NET_WM_PID");

  struct Program {
    const char* name;
    std::vector<std::string> argv;
    int minSize;
  } programs[] = {
      {"QuorvaneToolsX64", {tools}, 600},
      {"bare Qt window", {bare}, 300},
      {"ksnip", {"ksnip"}, 40},  // a toolbar-high main window
  };

  std::printf("%-18s %-12s %-28s %-28s %s\n", "program", "start", "mapped ms (median lo-hi)",
              "painted ms (median lo-hi)", "painted vs tools");
  double toolsWarm = 0, toolsCold = 0;
  int homeNo = 0;
  for (const Program& p : programs) {
    // One home kept for warm and cold runs: the data copied once.
    std::string home = MakeHome(base, homeNo++);
    auto env = HomeEnv(home, display);
    std::set<std::string> files;
    Launch(d, p.argv, env, p.minSize, &files);  // prepares the home, fills the cache
    if (p.argv[0] == tools) {
      std::set<std::string> data = FilesUnder(binDir + "/Data");
      files.insert(data.begin(), data.end());
      files.insert(tools);
    }
    for (const char* mode : {"warm", "cold"}) {
      std::vector<double> mapped, painted;
      for (int i = 0; i < runs; ++i) {
        if (std::string(mode) == "cold") Evict(files);
        Run r = Launch(d, p.argv, env, p.minSize);
        if (r.painted < 0) continue;
        mapped.push_back(r.mapped);
        painted.push_back(r.painted);
      }
      Stats m = Of(mapped), pt = Of(painted);
      double& ref = std::string(mode) == "warm" ? toolsWarm : toolsCold;
      if (p.argv[0] == tools) ref = pt.median;
      char a[64], b[64];
      std::snprintf(a, sizeof a, "%.0f (%.0f-%.0f)", m.median, m.low, m.high);
      std::snprintf(b, sizeof b, "%.0f (%.0f-%.0f)", pt.median, pt.low, pt.high);
      std::printf("%-18s %-12s %-28s %-28s %.2f  [%zu runs]\n", p.name, mode, a, b, ref > 0 ? pt.median / ref : 0,
                  painted.size());
      std::fflush(stdout);
    }
    if (p.argv[0] == tools) {
      // A new user each run: the Data folder is copied before the page shows.
      std::vector<double> painted;
      for (int i = 0; i < runs; ++i) {
        auto fresh = HomeEnv(MakeHome(base, homeNo++), display);
        Run r = Launch(d, p.argv, fresh, p.minSize);
        if (r.painted >= 0) painted.push_back(r.painted);
      }
      Stats pt = Of(painted);
      char b[64];
      std::snprintf(b, sizeof b, "%.0f (%.0f-%.0f)", pt.median, pt.low, pt.high);
      std::printf("%-18s %-12s %-28s %-28s %.2f  [%zu runs]\n", p.name, "first start", "", b,
                  toolsWarm > 0 ? pt.median / toolsWarm : 0, painted.size());
    }
  }
  xcb_disconnect(d.c);
  Stop(xvfb);
  fs::remove_all(base);
  return 0;
}
