// The OpenCV operations, handed to the module (effects/cv_module.h).
#include "kximage/codecs/module.h"
#include "kximage/effects/cv_module.h"

namespace kx {
namespace fx {

const CvModule* OpenCvModule() {
  // The cast holds only while the module is built from the same cv_list.inc, since that list sets
  // the order of CvModule's member pointers.
  return static_cast<const CvModule*>(OpenModule(KX_MODULE_FILE("Cv"), "kx_cv_module", "OpenCV effect"));
}

}  // namespace fx
}  // namespace kx

void CKXImage::CvMissing() { SetLastError(kx::MissingSupport()); }

// Each list entry becomes a CKXImage method that forwards through the module's member pointer.
// With no module it records the reason and returns a value-initialised ret, which is false for
// bool.
#define KX_CV(ret, name, params, args, cq)              \
  ret CKXImage::name params cq {                        \
    kx::ClearModuleError();                             \
    const kx::fx::CvModule* m = kx::fx::OpenCvModule(); \
    if (m) return (this->*m->name) args;                \
    CvMissing();                                        \
    return ret();                                       \
  }
#include "kximage/effects/cv_list.inc"
#undef KX_CV
