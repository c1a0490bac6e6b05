// The suite's 64-bit programs and libraries carry "X64" in their names
// (QVBatchX64, libKXImageX64.so); the 32-bit build's carry nothing (QVBatch,
// libKXImage.so), so that both can sit in one folder. The build names its
// files by the same rule (the top CMakeLists.txt).
#pragma once

#include <cstdint>

#if UINTPTR_MAX > 0xFFFFFFFFu
#define QV_ARCH_SUFFIX "X64"
#else
#define QV_ARCH_SUFFIX ""
#endif
