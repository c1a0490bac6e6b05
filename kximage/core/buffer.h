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

}  // namespace kx
