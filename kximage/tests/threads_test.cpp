// Pictures loaded and processed on several threads at once, as thumbnail
// workers do.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fixtures.h"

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
