// Named mutexes between the suite's processes: an exclusive flock on a file
// under $XDG_RUNTIME_DIR/Nortaven/, held until closed or the process ends.
#pragma once

#include "platform/win/wintypes.h"

namespace qv {

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Creates or opens the mutex and tries to own it. Returns ERROR_SUCCESS when
  // this object now holds it, ERROR_ALREADY_EXISTS when another holder has it
  // (as CreateMutex reports a mutex that exists), another error otherwise.
  LSTATUS Create(LPCWSTR name);
  bool IsOwner() const { return fd_ >= 0 && owner_; }
  void Close();

 private:
  int fd_ = -1;
  bool owner_ = false;
};

}  // namespace qv
