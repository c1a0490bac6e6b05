// Without libFuzzer: runs the harness on every file of the folders (or files)
// given and on the seeds the harness makes itself, and on variants of each
// (every cut, single bytes replaced), so a build with the sanitizers checks
// more than the seeds themselves.
//   <harness> --findings DIR...   runs each file once as it is (what a fuzz
//   run kept) and fails when the process grows past the fuzz runs' memory
//   limit. Each input's processor time is printed beside the runs' time
//   limit; speed is the benchmarks' to judge, not a test's.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::string& input) {
  // A copy of its own, so a read past the end is one the sanitizers see.
  std::vector<uint8_t> bytes(input.begin(), input.end());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

void RunWithVariants(const std::string& seed, std::mt19937& random) {
  Run(seed);
  for (size_t cut = 0; cut < seed.size(); ++cut) Run(seed.substr(0, cut));
  static const char kBytes[] = {'\0', '\r', '\n', ' ', ':', '-', '/', '*', '9', '[', ']', '=', ';', '"', '\x7f', '\xff'};
  for (int i = 0; i < 400 && !seed.empty(); ++i) {
    std::string v = seed;
    int changes = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < changes; ++k) v[random() % v.size()] = kBytes[random() % sizeof(kBytes)];
    Run(v);
  }
}

std::vector<std::string> Files(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  if (!S_ISDIR(st.st_mode)) return {path};
  std::vector<std::string> files;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') files.push_back(path + "/" + e->d_name);
    }
    closedir(d);
  }
  return files;
}

std::string ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The limits scripts/fuzz gives libFuzzer (-timeout, -rss_limit_mb).
constexpr double kFuzzSecondsLimit = 2;
constexpr long kFuzzRssLimitKb = 1024L * 1024;

int ReplayFindings(int argc, char** argv) {
  int files = 0, slow = 0;
  for (int i = 2; i < argc; ++i) {
    for (const std::string& file : Files(argv[i])) {
      const double before = CpuSeconds();
      Run(ReadFile(file));
      const double took = CpuSeconds() - before;
      std::printf("%s: %.0f ms%s\n", file.c_str(), 1000 * took,
                  took > kFuzzSecondsLimit ? ", over the fuzz runs' time limit" : "");
      std::fflush(stdout);
      slow += took > kFuzzSecondsLimit;
      ++files;
    }
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("%d findings ran (%d over the time limit), peak %ld MB\n", files, slow, u.ru_maxrss / 1024);
  if (u.ru_maxrss > kFuzzRssLimitKb) {
    std::printf("over the %ld MB the fuzz runs allow\n", kFuzzRssLimitKb / 1024);
    return 1;
  }
  return files > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--findings") return ReplayFindings(argc, argv);
  std::mt19937 random(20261217);
  int seeds = 0;
  for (int i = 1; i < argc; ++i) {
    for (const std::string& file : Files(argv[i])) {
      RunWithVariants(ReadFile(file), random);
      ++seeds;
    }
  }
  if (QvFuzzSeeds) {
    std::vector<std::string> made;
    QvFuzzSeeds(made);
    for (const std::string& seed : made) {
      RunWithVariants(seed, random);
      ++seeds;
    }
  }
  std::printf("%d seeds and their variants ran\n", seeds);
  return seeds > 0 ? 0 : 1;
}
