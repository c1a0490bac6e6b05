// Camera raw files through LibRaw, developed to 8-bit sRGB.
#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "kximage/codecs/module.h"

namespace kx {
namespace {

// Owns the LibRaw handle and closes it on every return path. h is null if libraw_init fails, which
// Open checks. Do not copy a Raw: both copies would close the same handle.
struct Raw {
  libraw_data_t* h = libraw_init(0);
  ~Raw() {
    if (h) libraw_close(h);
  }
};

// Opens the buffer; true only for a real camera raw (not a plain TIFF).
bool Open(Raw& r, const BYTE* d, size_t n) {
  if (!r.h) return false;
  // LibRaw goes on reading from this buffer after opening, so d must stay alive as long as r is
  // used.
  if (libraw_open_buffer(r.h, const_cast<BYTE*>(d), n) != LIBRAW_SUCCESS) return false;
  return r.h->idata.raw_count > 0 && r.h->sizes.raw_width > 0 && r.h->idata.make[0] != 0 && r.h->idata.colors >= 1 &&
         !(r.h->idata.dng_version == 0 && std::strcmp(r.h->idata.make, "") == 0);
}

// Recognises a raw file by letting LibRaw parse it, which costs more than comparing a signature.
bool Probe(const BYTE* d, size_t n) {
  Raw r;
  return Open(r, d, n);
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  Raw r;
  if (!Open(r, d, n)) return false;
  // The parameters must be set before libraw_dcraw_process. Eight bits per sample is what the
  // check on im->bits below expects.
  r.h->params.output_bps = 8;
  r.h->params.use_camera_wb = 1;
  r.h->params.user_flip = 0;  // upright as the camera saw it
  if (libraw_unpack(r.h) != LIBRAW_SUCCESS || libraw_dcraw_process(r.h) != LIBRAW_SUCCESS) return false;
  int err = 0;
  libraw_processed_image_t* im = libraw_dcraw_make_mem_image(r.h, &err);
  if (!im) return false;
  // The image is a separate allocation from the LibRaw handle and needs its own release, done here
  // for all the returns below.
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> guard(im, libraw_dcraw_clear_mem);
  if (im->type != LIBRAW_IMAGE_BITMAP || im->bits != 8 || (im->colors != 3 && im->colors != 1)) return false;
  const long w = im->width, h = im->height;
  if (!img.Create(w, h, 24, CXIMAGE_FORMAT_RAW)) return false;
  for (long r2 = 0; r2 < h; ++r2) {
    BYTE* dst = img.GetBits(h - 1 - r2);
    // Rows are packed without padding, top row first.
    const BYTE* s = im->data + static_cast<size_t>(r2) * w * im->colors;
    for (long x = 0; x < w; ++x) {
      const BYTE* p = s + x * im->colors;
      // A single-channel image repeats its one sample in blue, green and red; three channels are
      // reversed from RGB to BGR.
      dst[x * 3] = im->colors == 3 ? p[2] : p[0];
      dst[x * 3 + 1] = im->colors == 3 ? p[1] : p[0];
      dst[x * 3 + 2] = p[0];
    }
  }
  return true;
}

}  // namespace

// Uses the preview embedded by the camera instead of developing the sensor data. All work happens
// in prev, and img is touched only by the final Transfer.
bool Preview(CxImage& img, const BYTE* d, size_t n, long maxSide, SIZE* original) {
  Raw r;
  if (!Open(r, d, n) || libraw_unpack_thumb(r.h) != LIBRAW_SUCCESS) return false;
  int err = 0;
  libraw_processed_image_t* th = libraw_dcraw_make_mem_thumb(r.h, &err);
  if (!th) return false;
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> guard(th, libraw_dcraw_clear_mem);
  CxImage prev;
  bool ok = false;
  // A JPEG preview goes through the picture's own decoder, an 8-bit RGB bitmap is copied by hand,
  // and any other kind leaves ok false.
  if (th->type == LIBRAW_IMAGE_JPEG) {
    ok = prev.Decode(th->data, th->data_size, CXIMAGE_FORMAT_JPG);
  } else if (th->type == LIBRAW_IMAGE_BITMAP && th->bits == 8 && th->colors == 3) {
    const long w = th->width, h = th->height;
    ok = prev.Create(w, h, 24, CXIMAGE_FORMAT_RAW) != nullptr;
    for (long y = 0; ok && y < h; ++y) {
      BYTE* dst = prev.GetBits(h - 1 - y);
      const BYTE* s = th->data + static_cast<size_t>(y) * w * 3;
      for (long x = 0; x < w; ++x) {
        dst[x * 3] = s[x * 3 + 2];
        dst[x * 3 + 1] = s[x * 3 + 1];
        dst[x * 3 + 2] = s[x * 3];
      }
    }
  }
  // A preview that is too small is refused, not enlarged: 160x120 fails for a maxSide of 256.
  // Turning does not change the longer side, so this can be tested first.
  if (!ok || static_cast<long>(std::max(prev.GetWidth(), prev.GetHeight())) < maxSide) return false;
  // The camera's turn of the developed picture (LibRaw's flip: 3 half, 5 left, 6 right).
  const int flip = r.h->sizes.flip;
  if (flip == 3) ok = prev.Rotate180();
  else if (flip == 5) ok = prev.RotateLeft();
  else if (flip == 6) ok = prev.RotateRight();
  if (!ok) return false;
  if (original) {
    long w = r.h->sizes.width, h = r.h->sizes.height;
    // Quarter turns exchange the sides: 6000x4000 with flip 6 is reported as 4000x6000.
    if (flip == 5 || flip == 6) std::swap(w, h);
    *original = SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
  }
  prev.SetType(CXIMAGE_FORMAT_RAW);
  prev.DestoryMetadata();
  return img.Transfer(prev);
}

// Only the functions count here; the table of the picture library names the format.
const Codec kCodec = {CXIMAGE_FORMAT_RAW, "", Probe, Load, nullptr};
const CodecModule kModule = {&kCodec, Preview};

}  // namespace kx

KX_MODULE_ENTRY const void* kx_raw_module() { return &kx::kModule; }
