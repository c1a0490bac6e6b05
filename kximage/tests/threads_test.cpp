// Pictures loaded and processed on several threads at once, as thumbnail
// workers do.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <thread>

#include "fixtures.h"
#include "kximage/core/parallel.h"

TEST(Threads, ConcurrentLoadsAndZooms) {
  std::string dir = kxt::TempDir();
  const char* exts[] = {"jpg", "png", "tif", "gif", "webp", "bmp"};
  CKXImage a = kxt::Pattern(120, 90, 24);
  for (const char* e : exts) ASSERT_TRUE(a.SaveFile(kxt::W(dir + "/p." + e).c_str())) << e;
  std::atomic<int> bad{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 6; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        CKXImage img;
        img.SetRetreiveAllFrames(true);
        if (!img.LoadFile(kxt::W(dir + "/p." + exts[(t + i) % 6]).c_str()) || img.GetWidth() != 120) ++bad;
        CKXImage z;
        if (!img.Zoom(60, 45, &z) || z.GetWidth() != 60) ++bad;
        // Each thread saves to its own file name.
        if (!z.SaveFile(kxt::W(dir + "/out" + std::to_string(t) + ".png").c_str())) ++bad;
      }
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(bad.load(), 0);
}

// A kernel that throws on a pool thread (an allocation in a row, say) does
// not end the process: the call that ran the rows receives the exception,
// and the pool keeps working afterwards.
TEST(Threads, KernelExceptionsReachTheCaller) {
  CKXImage img = kxt::Pattern(64, 512, 24);
  EXPECT_THROW(kx::ForEachRow(img, [](long y, const BYTE*) {
                 if (y % 7 == 3) throw std::bad_alloc();
               }),
               std::bad_alloc);
  std::atomic<long> rows{0};
  EXPECT_TRUE(kx::ForEachRow(img, [&](long, const BYTE*) { ++rows; }));
  EXPECT_EQ(rows.load(), 512);
}

// The pool follows the processors the process may use, not the machine's.
TEST(Threads, UsableProcessorsFollowAffinity) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  int allowed = CPU_COUNT(&all);
  EXPECT_LE(kx::UsableProcessors(), allowed);
  // Affinity is per thread: narrow a helper thread's mask, as taskset does.
  for (int want : {1, 2}) {
    if (want > allowed) continue;
    int seen = -1;
    std::thread t([&] {
      cpu_set_t few;
      CPU_ZERO(&few);
      int n = 0;
      for (int c = 0; c < CPU_SETSIZE && n < want; ++c)
        if (CPU_ISSET(c, &all)) {
          CPU_SET(c, &few);
          ++n;
        }
      if (sched_setaffinity(0, sizeof(few), &few) == 0) seen = kx::UsableProcessors();
    });
    t.join();
    EXPECT_GE(seen, 1) << want;
    EXPECT_LE(seen, want) << want;
  }
}

TEST(Threads, QuotaTextsAndOverride) {
  struct Case {
    const char* text;
    int processors;
  } quotas[] = {{"max 100000", 0}, {"200000 100000", 2}, {"150000 100000", 2}, {"50000 100000", 1},
                {"-1 100000", 0},  {"", 0},              {"junk", 0},           {"100000 0", 0},
                {"400000 100000\n", 4}};
  for (const Case& c : quotas) EXPECT_EQ(kx::ProcessorsFromQuota(c.text), c.processors) << c.text;
  EXPECT_EQ(kx::ProcessorsFromQuota(nullptr), 0);

  struct Pick {
    const char* env;
    int usable, size;
  } picks[] = {{nullptr, 6, 6}, {"", 2, 2}, {"3", 8, 3}, {"12", 2, 12}, {"0", 4, 4},
               {"-2", 4, 4},    {"2x", 4, 4}, {"999", 4, 4}, {nullptr, 0, 1}, {nullptr, 200, 32}};
  for (const Pick& p : picks)
    EXPECT_EQ(kx::ChoosePoolSize(p.env, p.usable), p.size) << (p.env ? p.env : "(none)") << " " << p.usable;
  EXPECT_GE(kx::PoolSize(), 1);
}

// A resized pool still runs every line once, and the default comes back.
TEST(Threads, PoolResizes) {
  const int before = kx::PoolSize();
  for (int n : {1, 3, before}) {
    kx::SetPoolSize(n);
    EXPECT_EQ(kx::PoolSize(), n);
    std::vector<std::atomic<int>> hits(1000);
    kx::ParallelFor(1000, [&](long i) { ++hits[i]; });
    int wrong = 0;
    for (auto& h : hits) wrong += h.load() != 1;
    EXPECT_EQ(wrong, 0) << n;
  }
  kx::SetPoolSize(0);
  EXPECT_EQ(kx::PoolSize(), before);
}

// A child forked while the workers are busy (a test harness or a helper
// process does that) runs its own loops to the end instead of waiting on
// workers it does not have or on a lock one of them held.
TEST(Threads, ForkedChildRunsLoops) {
  kx::SetPoolSize(4);
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    std::vector<std::atomic<int>> hits(64);
    while (!stop) kx::ParallelFor(64, [&](long i) { ++hits[i]; });
  });
  int stuck = 0;
  for (int round = 0; round < 40; ++round) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(60);
      long sum = 0;
      std::vector<long> v(10000);
      kx::ParallelFor(10000, [&](long i) { v[i] = i; });
      for (long x : v) sum += x;
      _exit(sum == 10000L * 9999 / 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++stuck;
  }
  stop = true;
  busy.join();
  kx::SetPoolSize(0);
  EXPECT_EQ(stuck, 0);
}
