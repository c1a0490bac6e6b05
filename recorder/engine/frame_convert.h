// Conversions of grabbed 32-bit BGRX rows (top-down) into what the outputs take.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/wintypes.h"

// Packed 24-bit BGR rows, bottom-up, stride bytes apart (the GIF path and the DIB).
void BgrxToDib24(const uint32_t* src, int srcBpl, LONG width, LONG height, BYTE* dst, DWORD stride);

// Planar I420 (BT.601, studio range, chroma averaged over 2 x 2): the Y plane of
// width x height, then U and V of I420ChromaWidth x I420ChromaHeight, packed.
constexpr LONG I420ChromaWidth(LONG width) { return (width + 1) / 2; }
constexpr LONG I420ChromaHeight(LONG height) { return (height + 1) / 2; }
constexpr size_t I420Bytes(LONG width, LONG height) {
  return static_cast<size_t>(width) * height + 2 * static_cast<size_t>(I420ChromaWidth(width)) * I420ChromaHeight(height);
}
void BgrxToI420(const uint32_t* src, int srcBpl, LONG width, LONG height, BYTE* dst);
