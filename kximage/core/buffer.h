// Byte buffers that are written whole before they are read: no zero-fill
// (nor its first touch of every page on one thread) when they are sized.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/win/wintypes.h"

namespace kx {

template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

typedef std::vector<BYTE, DefaultInitAllocator<BYTE>> PixelBuffer;

// A large byte buffer for one decode (a file's bytes, a stream without its
// stuffing), neither zeroed nor kept in step with its contents. Buffers
// given back are kept mapped for the next decode, up to 256 MB (64 MB in a
// 32-bit process): a fresh mapping costs a page fault and a cleared page for every
// 4 KB written, which for a batch of photographs decoded side by side is as
// much processor time as reading them. Kept buffers are marked free for the
// kernel (MADV_FREE), so memory pressure can still take their pages.
class LargeBuffer {
 public:
  LargeBuffer() = default;
  ~LargeBuffer() { Release(); }
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  // Room for at least n bytes; what the buffer held is gone. False when
  // there is no memory for it.
  bool Allocate(size_t n);
  // Gives the room back (to the kept buffers or the system).
  void Release();
  BYTE* data() const { return m_data; }
  size_t capacity() const { return m_cap; }
  // The bytes in use, at most capacity(); only recorded here.
  size_t size() const { return m_size; }
  void SetSize(size_t n) { m_size = n < m_cap ? n : m_cap; }

 private:
  BYTE* m_data = nullptr;
  size_t m_cap = 0, m_size = 0;
  bool m_mapped = false;
};

}  // namespace kx
