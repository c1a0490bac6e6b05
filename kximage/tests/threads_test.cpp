// Pictures loaded and processed on several threads at once, as thumbnail
// workers do.
#include <gtest/gtest.h>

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
