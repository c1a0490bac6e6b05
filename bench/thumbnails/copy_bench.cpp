// The copy engine against cp -r, one run, in turns on the same trees:
//   - one 1 GiB file;
//   - 1 GiB in 4096 files of 256 KiB (64 folders);
//   - 1 GiB in 8192 files of 4 KiB to 1 MiB (a photo folder's spread);
// each copied within the work folder's file system and, where a second file
// system is given (default /dev/shm when it is one), across to it. Times are
// the copy alone (sources in the page cache), the copy with its sync, and the
// processor time of the copy (ours: this process; cp: its shell and itself),
// which a loaded machine disturbs less than the clock.
// Usage: copy_bench [WORK_FOLDER [OTHER_FOLDER [rounds]]]
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/thumbnails/bench_shell.h"
#include "kxuilib/shell/copy_engine.h"
#include "platform/win/text.h"

namespace {

using namespace benchshell;

void WriteRandom(const std::string& path, size_t bytes, std::mt19937_64& rng) {
  std::vector<uint64_t> block(std::min<size_t>(bytes, size_t(1) << 20) / 8 + 1);
  std::ofstream f(path, std::ios::binary);
  while (bytes > 0) {
    for (uint64_t& v : block) v = rng();
    size_t n = std::min(bytes, block.size() * 8);
    f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    bytes -= n;
  }
}

// The three trees, made once and kept in the work folder.
std::vector<std::pair<std::string, std::string>> MakeTrees(const std::string& work) {
  std::mt19937_64 rng(7);
  const std::string big = work + "/big", even = work + "/even", spread = work + "/spread";
  if (!Exists(big + "/one.bin")) {
    Shell("mkdir -p '" + big + "'");
    WriteRandom(big + "/one.bin", size_t(1) << 30, rng);
  }
  if (!Exists(even + "/d63/f63.bin")) {
    for (int d = 0; d < 64; ++d) {
      std::string sub = even + "/d" + std::to_string(d);
      Shell("mkdir -p '" + sub + "'");
      for (int i = 0; i < 64; ++i) WriteRandom(sub + "/f" + std::to_string(i) + ".bin", 256 << 10, rng);
    }
  }
  if (!Exists(spread + "/d63/f127.bin")) {
    // Sizes from 4 KiB to 1 MiB, evenly on a log scale, scaled to 1 GiB in all.
    std::vector<double> sizes(8192);
    std::uniform_real_distribution<double> u(std::log(4096.0), std::log(1048576.0));
    double sum = 0;
    for (double& s : sizes) sum += (s = std::exp(u(rng)));
    for (int d = 0; d < 64; ++d) {
      std::string sub = spread + "/d" + std::to_string(d);
      Shell("mkdir -p '" + sub + "'");
      for (int i = 0; i < 128; ++i)
        WriteRandom(sub + "/f" + std::to_string(i) + ".bin",
                    static_cast<size_t>(sizes[d * 128 + i] * (double(1 << 30) / sum)), rng);
    }
  }
  return {{"one 1 GiB file", big}, {"4096 files of 256 KiB", even}, {"8192 files, 4 KiB-1 MiB", spread}};
}

struct Times {
  double copy = 0, synced = 0, cpu = 0;
};

double CpuSeconds(int who) {
  struct rusage ru;
  getrusage(who, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string work = argc > 1 ? argv[1] : "/tmp/qv_copy_bench";
  std::string other = argc > 2 ? argv[2] : "/dev/shm/qv_copy_bench";
  const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
  Shell("mkdir -p '" + work + "' '" + other + "'");
  struct stat ws, os;
  stat(work.c_str(), &ws);
  if (stat(other.c_str(), &os) != 0 || os.st_dev == ws.st_dev) other.clear();
  std::fprintf(stderr, "making the trees (once) ...\n");
  auto trees = MakeTrees(work);
  std::printf("machine load %s", [] {
    std::ifstream f("/proc/loadavg");
    std::string s;
    std::getline(f, s);
    return s + "\n";
  }().c_str());
  std::printf("%d rounds each, in turns; medians; ratio = cp / ours (above 1: ours is faster)\n\n", rounds);
  std::printf("%-26s %-8s %9s %9s %7s %10s %10s %7s %9s %9s %7s\n", "tree", "target", "ours", "cp -r", "ratio",
              "ours+sync", "cp+sync", "ratio", "ours cpu", "cp cpu", "ratio");
  bool allArrived = true;
  for (const auto& tree : trees) {
    Shell("cat $(find '" + tree.second + "' -type f) > /dev/null");
    for (const std::string& base : {work, other}) {
      if (base.empty()) continue;
      const std::string cpOut = base + "/cp_out", ourOut = base + "/our_out";
      std::vector<Times> ours, cps;
      for (int round = 0; round < rounds; ++round) {
        for (int who = 0; who < 2; ++who) {
          const bool oursNow = (who == 0) == (round % 2 == 0);
          Shell("rm -rf '" + cpOut + "' '" + ourOut + "'; mkdir -p '" + cpOut + "' '" + ourOut + "'; sync");
          QElapsedTimer t;
          const double cpu0 = CpuSeconds(oursNow ? RUSAGE_SELF : RUSAGE_CHILDREN);
          t.start();
          if (oursNow) {
            CCopyResult r;
            CopyItems({W(tree.second)}, W(ourOut).c_str(), CCopyOptions(), &r);
            allArrived = allArrived && r.Succeeded();
          } else {
            Shell("cp -r '" + tree.second + "' '" + cpOut + "/'");
          }
          Times tm;
          tm.copy = t.elapsed() / 1000.0;
          tm.cpu = CpuSeconds(oursNow ? RUSAGE_SELF : RUSAGE_CHILDREN) - cpu0;
          Shell("sync");
          tm.synced = t.elapsed() / 1000.0;
          (oursNow ? ours : cps).push_back(tm);
        }
      }
      auto median = [](std::vector<Times> v, double Times::*m) {
        std::sort(v.begin(), v.end(), [m](const Times& a, const Times& b) { return a.*m < b.*m; });
        return v[v.size() / 2].*m;
      };
      const double oc = median(ours, &Times::copy), cc = median(cps, &Times::copy);
      const double os2 = median(ours, &Times::synced), cs = median(cps, &Times::synced);
      const double ou = median(ours, &Times::cpu), cu = median(cps, &Times::cpu);
      std::printf("%-26s %-8s %8.2fs %8.2fs %7.2f %9.2fs %9.2fs %7.2f %8.2fs %8.2fs %7.2f\n", tree.first.c_str(),
                  base == work ? "same fs" : "other fs", oc, cc, cc / oc, os2, cs, cs / os2, ou, cu, cu / ou);
      std::fflush(stdout);
      Shell("rm -rf '" + cpOut + "' '" + ourOut + "'");
    }
  }
  std::printf("\n%s\n", allArrived ? "every copy of ours arrived whole" : "A COPY OF OURS FAILED");
  if (!other.empty()) Shell("rm -rf '" + other + "'");
  return allArrived ? 0 : 1;
}
