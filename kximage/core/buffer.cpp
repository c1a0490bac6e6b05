#include "kximage/core/buffer.h"

#include <sys/mman.h>

#include <mutex>
#include <new>

namespace kx {
namespace {

constexpr size_t kMapFrom = size_t(1) << 20;  // smaller buffers come from the heap
constexpr size_t kGrain = size_t(1) << 20;    // mapped sizes are rounded up to this
// Eight decodes of 24 MP photographs side by side need about 130 MB; a
// 32-bit process keeps less of its address space from its large pictures.
constexpr size_t kKeepBytes = (sizeof(void*) > 4 ? size_t(256) : size_t(64)) << 20;
constexpr size_t kKeepCount = 32;

struct Kept {
  BYTE* data;
  size_t cap;
};

struct KeptBuffers {
  std::mutex m;
  Kept list[kKeepCount];
  size_t count = 0, bytes = 0;

  // The smallest kept buffer of at least n bytes that is not much larger.
  BYTE* Take(size_t n, size_t* cap) {
    std::lock_guard<std::mutex> l(m);
    size_t best = count;
    for (size_t i = 0; i < count; ++i)
      if (list[i].cap >= n && list[i].cap - n <= n / 4 && (best == count || list[i].cap < list[best].cap)) best = i;
    if (best == count) return nullptr;
    BYTE* d = list[best].data;
    *cap = list[best].cap;
    bytes -= *cap;
    list[best] = list[--count];
    return d;
  }
  // False when it is not kept (the caller unmaps it).
  bool Give(BYTE* d, size_t cap) {
    std::lock_guard<std::mutex> l(m);
    if (count == kKeepCount || bytes + cap > kKeepBytes) return false;
    list[count++] = Kept{d, cap};
    bytes += cap;
    return true;
  }
};

// Never destroyed: decodes on other threads may give buffers back while the
// process ends.
KeptBuffers& Keep() {
  static KeptBuffers* k = new KeptBuffers;
  return *k;
}

}  // namespace

bool LargeBuffer::Allocate(size_t n) {
  Release();
  if (n < kMapFrom) {
    m_data = new (std::nothrow) BYTE[n ? n : 1];
    m_cap = m_data ? n : 0;
    return m_data != nullptr;
  }
  const size_t want = (n + kGrain - 1) / kGrain * kGrain;
  size_t cap = 0;
  if (BYTE* d = Keep().Take(want, &cap)) {
    m_data = d;
    m_cap = cap;
    m_mapped = true;
    return true;
  }
  void* p = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  m_data = static_cast<BYTE*>(p);
  m_cap = want;
  m_mapped = true;
  return true;
}

void LargeBuffer::Release() {
  if (!m_data) return;
  if (!m_mapped) {
    delete[] m_data;
  } else {
    // Its pages stay mapped for the next decode unless the kernel needs them.
    madvise(m_data, m_cap, MADV_FREE);
    if (!Keep().Give(m_data, m_cap)) munmap(m_data, m_cap);
  }
  m_data = nullptr;
  m_cap = m_size = 0;
  m_mapped = false;
}

}  // namespace kx
