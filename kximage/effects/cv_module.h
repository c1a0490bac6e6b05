// The OpenCV module: the operations of effects/cv_list.inc and two helpers
// of the blurs, in libKXImageCvX64.so beside the picture library, opened on
// first use (OpenCV's libraries take longer to load than most runs last).
#pragma once

#include <vector>

#include "kximage/kximage.h"

namespace kx {
namespace fx {

struct CvModule {
#define KX_CV(ret, name, params, args, cq) ret (CKXImage::*name) params cq;
#include "kximage/effects/cv_list.inc"
#undef KX_CV
  // A filled ellipse of 255 on 0 (w/4 by h/4 around the centre) in w x h bytes.
  void (*focusEllipse)(BYTE* mask, long w, long h);
  // Euclidean (3 x 3 chamfer) distance of each non-zero byte to the nearest
  // zero one, rows of w floats.
  void (*distance)(const BYTE* bin, long w, long h, float* out);
};

// The module, or null with kx::MissingSupport() saying why.
const CvModule* OpenCvModule();

}  // namespace fx
}  // namespace kx
