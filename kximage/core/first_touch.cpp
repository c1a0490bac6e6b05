#include "kximage/core/first_touch.h"

#include <algorithm>
#include <system_error>

#include "kximage/core/parallel.h"
#include "kximage/kximage.h"

namespace kx {

namespace {
constexpr size_t kPage = 4096;
constexpr size_t kBandBytes = size_t(2) << 20;  // a huge page
constexpr size_t kSmallest = size_t(8) << 20;   // below this the thread costs more than it saves
}  // namespace

void FirstTouch::Start(CxImage& img) {
  Finish();
  const long h = img.GetHeight();
  m_stride = img.GetEffWidth();
  if (!img.IsValid() || h <= 0 || m_stride == 0 || m_stride * size_t(h) < kSmallest || PoolSize() < 2) return;
  m_base = img.GetBits(0);
  m_rows = h;
  m_bandRows = long(std::max<size_t>(1, kBandBytes / m_stride));
  m_bands = (h + m_bandRows - 1) / m_bandRows;
  m_taken = 0;
  m_progress.store(0);
  m_state.reset(new std::atomic<int>[size_t(m_bands)]);
  for (long b = 0; b < m_bands; ++b) m_state[b].store(0, std::memory_order_relaxed);
  m_stop.store(false);
  try {
    m_thread = std::thread([this] {
      for (long b = 0; b < m_bands && !m_stop.load(std::memory_order_relaxed); ++b) {
        // Bands the decoder reaches soon are left to it: it should never
        // wait for a helper that the scheduler has put aside.
        if (b < m_progress.load(std::memory_order_relaxed) + 2) continue;
        int free = 0;
        if (!m_state[b].compare_exchange_strong(free, 1, std::memory_order_acquire)) continue;  // the decoder's already
        // Band b holds rows [b * bandRows, ...) counted from the top, which
        // the bottom-up rows keep at the high end of the block.
        const long lo = m_rows - std::min(m_rows, (b + 1) * m_bandRows), hi = m_rows - b * m_bandRows;
        volatile BYTE* p = m_base + size_t(lo) * m_stride;
        const size_t n = size_t(hi - lo) * m_stride;
        for (size_t i = 0; i < n; i += kPage) p[i] = 0;
        p[n - 1] = 0;
        m_state[b].store(2, std::memory_order_release);
      }
    });
  } catch (const std::system_error&) {
    m_bands = 0;  // no thread: the decoder touches its pages itself
  }
}

void FirstTouch::Take(long rows) {
  if (!m_thread.joinable()) return;
  rows = std::min(rows, m_rows);
  for (; m_taken < m_bands && m_taken * m_bandRows < rows; ++m_taken) {
    int free = 0;
    if (m_state[m_taken].compare_exchange_strong(free, 2, std::memory_order_acquire)) continue;
    while (m_state[m_taken].load(std::memory_order_acquire) != 2) std::this_thread::yield();
  }
  m_progress.store(m_taken, std::memory_order_relaxed);
}

void FirstTouch::Finish() {
  if (!m_thread.joinable()) return;
  m_stop.store(true);
  m_thread.join();
  m_bands = 0;
}

}  // namespace kx
