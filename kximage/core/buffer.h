// Byte buffers that are written whole before they are read: no zero-fill
// (nor its first touch of every page on one thread) when they are sized.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>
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

// Large blocks mapped straight from the system and marked for huge pages,
// as the picture blocks are: a buffer of a few dozen megabytes then costs a
// few dozen page faults while it is first written instead of thousands.
template <class T>
struct LargeBlockAllocator : DefaultInitAllocator<T> {
  template <class U>
  struct rebind {
    using other = LargeBlockAllocator<U>;
  };
  static constexpr size_t kMapFrom = size_t(4) << 20;
  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n * sizeof(T) >= kMapFrom && n <= size_t(-1) / sizeof(T)) {
      void* m = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m == MAP_FAILED) throw std::bad_alloc();
      madvise(m, n * sizeof(T), MADV_HUGEPAGE);
      return static_cast<T*>(m);
    }
    return std::allocator<T>::allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) >= kMapFrom) munmap(p, n * sizeof(T));
    else std::allocator<T>::deallocate(p, n);
  }
};
template <class T, class U>
bool operator==(const LargeBlockAllocator<T>&, const LargeBlockAllocator<U>&) { return true; }
template <class T, class U>
bool operator!=(const LargeBlockAllocator<T>&, const LargeBlockAllocator<U>&) { return false; }

// A file's bytes or a decoder's working copy of them.
typedef std::vector<BYTE, LargeBlockAllocator<BYTE>> LargeBuffer;

}  // namespace kx
