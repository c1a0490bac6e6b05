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

// A snapshot and a picture handed back share the layer's pixels; a write on
// either side stays on that side, and undo and redo bring back the pixels of
// before and after the change.
TEST(CanvasThreads, SnapshotsAndHandedBackPicturesStayApartOnceWritten) {
  CQVCanvas c;
  c.CreateCanvas(Rgb(10, 20, 30), 8, 6);
  c.GetHistory().Clear();
  c.UpdateCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  ASSERT_NE(l, nullptr);
  const uint64_t id = l->GetId();
  auto paint = [](CxImage& pic, RGBQUAD to) {
    BYTE* px = pic.GetBits(0);
    px[0] = to.rgbBlue, px[1] = to.rgbGreen, px[2] = to.rgbRed;
  };
  const std::vector<BYTE> before = Fingerprint(c);

  CLayerSnapshot s;
  ASSERT_TRUE(c.TakeCurrentLayerSnapshot(s));
  paint(s.picture, Rgb(1, 2, 3));
  EXPECT_EQ(Fingerprint(c), before) << "a write on the snapshot reached the layer";
  CLayerSnapshot t;
  ASSERT_TRUE(c.TakeCurrentLayerSnapshot(t));
  paint(l->Image(), Rgb(4, 5, 6));
  EXPECT_TRUE(Same(t.picture, Solid(8, 6, Rgb(10, 20, 30)))) << "a write on the layer reached the snapshot";
  ASSERT_TRUE(c.ApplyLayerPicture(id, t.picture, false));
  EXPECT_EQ(Fingerprint(c), before);

  // The change as an effect dialog makes it: one step, the result handed back.
  ASSERT_TRUE(c.AddChangeLayerData(l, HISTORY_CHANGE_LAYER));
  CKXImage result = Solid(8, 6, Rgb(200, 100, 50));
  ASSERT_TRUE(c.ApplyLayerPicture(id, result, false));
  c.UpdateCanvas();
  const std::vector<BYTE> after = Fingerprint(c);
  paint(result, Rgb(7, 8, 9));
  EXPECT_EQ(Fingerprint(c), after) << "a write on the handed-back picture reached the layer";
  paint(c.GetCurrentLayer()->Image(), Rgb(9, 9, 9));
  EXPECT_EQ(At(t.picture, 0, 5).rgbRed, 10);
  ASSERT_TRUE(c.ApplyLayerPicture(id, Solid(8, 6, Rgb(200, 100, 50)), false));
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(Fingerprint(c), before);
  ASSERT_TRUE(c.Redo());
  EXPECT_EQ(Fingerprint(c), after);
}
