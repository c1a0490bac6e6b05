// A new picture's pages are made by the kernel on their first write, which
// a single-threaded decoder would otherwise pay for row by row. A helper
// thread writes into each band of rows before the decoder gets there; the
// decoder takes every band before it writes into it, so the two never write
// into the same band at the same time.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/win/wintypes.h"

class CxImage;

namespace kx {

class FirstTouch {
 public:
  FirstTouch() = default;
  ~FirstTouch() { Finish(); }
  FirstTouch(const FirstTouch&) = delete;
  FirstTouch& operator=(const FirstTouch&) = delete;

  // Starts on a picture whose rows are written top row first; does nothing
  // for small pictures or without a second processor.
  void Start(CxImage& img);
  // The decoder is about to write the first `rows` rows (top row first).
  void Take(long rows);
  // Stops the helper and waits for it; every band is the caller's after it.
  void Finish();

 private:
  BYTE* m_base = nullptr;  // the bottom row, lowest in memory
  long m_rows = 0, m_bandRows = 0, m_bands = 0, m_taken = 0;
  size_t m_stride = 0;
  std::unique_ptr<std::atomic<int>[]> m_state;  // per band: 0 free, 1 being touched, 2 the decoder's
  std::atomic<long> m_progress{0};  // bands the decoder has taken
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace kx
