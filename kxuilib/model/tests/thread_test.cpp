// A worker reading the canvas while the window thread changes it: workers
// take copies under the canvas lock, work outside it and hand results back
// by layer id. Run under ThreadSanitizer with -DQV_TSAN=ON.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "canvas_fixture.h"

using namespace kxc;

TEST(CanvasThreads, WorkerCopiesUnderTheLockWhileTheWindowThreadEdits) {
  CQVCanvas c;
  MakeThreeLayers(c);
  std::mutex qm;
  std::deque<CLayerSnapshot> results;
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0};

  std::thread worker([&] {
    while (!stop.load()) {
      CLayerSnapshot s;
      if (!c.TakeCurrentLayerSnapshot(s)) continue;
      CKXImage composed;
      {
        CQVCanvasLock lock(c);
        composed.Copy(c.GetImageCanvas());
      }
      // The work itself runs without the lock.
      for (DWORD y = 0; y < s.picture.GetHeight(); ++y) {
        BYTE* row = s.picture.GetBits(y);
        for (DWORD x = 0; x < s.picture.GetWidth() * 4; ++x)
          if (x % 4 != 3) row[x] = BYTE(255 - row[x]);
      }
      ++taken;
      {
        std::lock_guard<std::mutex> g(qm);
        results.push_back(std::move(s));
      }
      // A real worker has its effect to run between takes; without a pause this
      // loop takes the canvas lock back at once and the window thread starves.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  int applied = 0, refused = 0;
  for (int i = 0; i < 300 || taken.load() < 20 || applied < 5; ++i) {
    switch (i % 6) {
      case 0: c.NewLayer(Rgb(BYTE(i), 20, 30), 3 + i % 4, 2 + i % 3); break;
      case 1: c.SetZoom(0.5f + (i % 5) * 0.25f); break;
      case 2: c.Undo(); break;
      case 3: c.Redo(); break;
      case 4: c.RemoveCurrentLayer(); break;
      case 5: c.SetScroll(i % 7, i % 3); c.UpdateCanvas(); break;
    }
    std::deque<CLayerSnapshot> batch;
    {
      std::lock_guard<std::mutex> g(qm);
      batch.swap(results);
    }
    for (CLayerSnapshot& s : batch) {
      bool present;
      {
        CQVCanvasLock lock(c);
        present = c.GetLayeredManage().FindById(s.nId) != nullptr;
        // Taken back only onto the layer it came from, never another one.
        EXPECT_EQ(c.ApplyLayerPicture(s.nId, s.picture), present);
      }
      (present ? applied : refused)++;
    }
    // Past the set number of edits the worker is given room: on a loaded
    // machine it can starve while the canvas grows with every edit.
    if (i >= 300) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (i > 20000) break;
  }
  stop = true;
  worker.join();
  EXPECT_GT(applied, 0);
  EXPECT_GE(taken.load(), 20);
}
