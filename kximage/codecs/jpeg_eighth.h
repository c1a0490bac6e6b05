// Baseline JPEGs at one eighth of their size from their DC coefficients
// alone: an 8 x 8 block at that size is its mean, so the AC coefficients are
// only stepped over, never dequantised or transformed. Luma comes out as
// libjpeg's own 1/8 decode gives it; subsampled colour is the DC grid
// interpolated linearly (libjpeg uses a 2 x 2 transform there).
#pragma once

#include <cstddef>

#include "kximage/ximage.h"

namespace kx {

enum class EighthDecode {
  kDecoded,     // img holds the picture
  kNotHandled,  // not a stream this reads (progressive, arithmetic, CMYK, damaged...): decode it the usual way
  kStopped,     // the picture's escape flag ended it
};

// img gets ceil(w/8) x ceil(h/8): 8-bit grey, 24-bit BGR, or 32-bit BGRA
// with opaque alpha when img asks for BGRA; its EXIF block, orientation and
// resolution as the usual decode sets them.
EighthDecode DecodeJpegEighth(CxImage& img, const BYTE* data, size_t size);

}  // namespace kx
