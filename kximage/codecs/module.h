// Codecs and effects whose libraries are slow to load (libheif with its
// encoders, LibRaw, QtSvg, libwmf, OpenCV) live in modules beside the picture
// library and are opened on first use, so that a process that never meets
// them does not pay for them at start.
#pragma once

#include <string>

#include "kximage/codecs/codec.h"
#include "platform/win/arch_suffix.h"

namespace kx {

// What a codec module hands over.
struct CodecModule {
  const Codec* codec;
  // Embedded preview for thumbnails (see codec.h); may be null.
  bool (*preview)(CxImage& img, const BYTE* d, size_t n, long maxSide, SIZE* original);
};

// The table that file (in the picture library's own folder) returns from
// its function entry, opened once per process; null when the module or a
// library it needs is missing, with the reason kept for ModuleError().
const void* OpenModule(const char* file, const char* entry, const char* what);
// Why the last failed OpenModule on this thread failed; "" after TakeModuleError.
const std::string& ModuleError();
void ClearModuleError();

}  // namespace kx

// A module's file: KX_MODULE_FILE("Heic") is libKXImageHeicX64.so.
#define KX_MODULE_FILE(name) "libKXImage" name QV_ARCH_SUFFIX ".so"

// Each module's entry.
#define KX_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
