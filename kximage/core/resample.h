// Separable resampling of 24/32-bit rows (fixed-point weights, row-parallel).
#pragma once

#include "kximage/ximage.h"

namespace kx {

// 0 nearest, 1 bilinear (triangle), 2 bicubic (Catmull-Rom), 3 Lanczos-3.
// When shrinking the kernel widens to the scale, so it also filters.
bool ResampleTo(const CxImage& src, CxImage& dst, long w, long h, int mode, CxImage* progress);

}  // namespace kx
