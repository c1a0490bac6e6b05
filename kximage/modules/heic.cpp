// HEIC (and AVIF where libheif reads it) through libheif; saves HEVC when
// an encoder is there.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kximage/codecs/module.h"

namespace kx {
namespace {

bool Probe(const BYTE* d, size_t n) {
  // An ISO media file starts with a four-byte box size followed by the box type, so the marker
  // sits at offset 4.
  if (n < 12 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
  // The cap keeps the length within int; the brands that are examined stand at the front of the
  // file.
  heif_filetype_result r = heif_check_filetype(d, static_cast<int>(std::min<size_t>(n, 1 << 20)));
  // Only a definite yes counts; libheif's "maybe" and "yes, but unsupported" answers are refused.
  return r == heif_filetype_yes_supported;
}

// Decodes one image handle (the primary picture or a thumbnail) into img.
bool DecodeHandle(CxImage& img, heif_image_handle* handle) {
  // Settles the pixel layout for the whole function: four bytes and a 32-bit picture with alpha,
  // three bytes and 24 bits without.
  const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
  heif_image* im = nullptr;
  if (heif_decode_image(handle, &im, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                        nullptr)
          .code != heif_error_Ok)
    return false;
  bool ok = false;
  int stride = 0;
  // stride may be larger than the pixel bytes of a row, so source rows are addressed through it
  // and not through w * c.
  const uint8_t* px = heif_image_get_plane_readonly(im, heif_channel_interleaved, &stride);
  const long w = heif_image_get_width(im, heif_channel_interleaved), h = heif_image_get_height(im, heif_channel_interleaved);
  if (px && w > 0 && h > 0 && img.Create(w, h, alpha ? 32 : 24, CXIMAGE_FORMAT_HEIC)) {
    const int c = alpha ? 4 : 3;
    for (long r = 0; r < h; ++r) {
      // libheif stores the top row first and CxImage the bottom row first: with h = 3, source row
      // 0 goes to row 2. The assignments below also swap red and blue, from RGB to BGR order.
      BYTE* dst = img.GetBits(h - 1 - r);
      const uint8_t* s = px + static_cast<size_t>(r) * stride;
      for (long x = 0; x < w; ++x) {
        dst[x * c] = s[x * c + 2];
        dst[x * c + 1] = s[x * c + 1];
        dst[x * c + 2] = s[x * c];
        if (alpha) dst[x * c + 3] = s[x * c + 3];
      }
    }
    ok = true;
  }
  // Reached on failure of Create as well, so the decoded image is released on either outcome.
  heif_image_release(im);
  return ok;
}

// The primary picture's handle of a file in memory; null when unreadable.
heif_image_handle* OpenPrimary(heif_context* ctx, const BYTE* d, size_t n) {
  heif_image_handle* handle = nullptr;
  // The context reads from d without copying it, so the buffer must outlive ctx. Load and Preview
  // ensure this by freeing the context before they return.
  if (heif_context_read_from_memory_without_copy(ctx, d, n, nullptr).code != heif_error_Ok ||
      heif_context_get_primary_image_handle(ctx, &handle).code != heif_error_Ok)
    return nullptr;
  return handle;
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  heif_context* ctx = heif_context_alloc();
  if (!ctx) return false;
  heif_image_handle* handle = OpenPrimary(ctx, d, n);
  bool ok = handle && DecodeHandle(img, handle);
  if (handle) heif_image_handle_release(handle);
  heif_context_free(ctx);
  return ok;
}

// Callback through which heif_context_write delivers the encoded file; user is the output vector
// given by Save, and data is appended to it.
heif_error Writer(heif_context*, const void* data, size_t size, void* user) {
  auto* out = static_cast<std::vector<BYTE>*>(user);
  const BYTE* b = static_cast<const BYTE*>(data);
  out->insert(out->end(), b, b + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

bool Save(const CxImage& src, std::vector<BYTE>& out) {
  // Whether HEVC can be written depends on the encoders libheif has at run time, so this is asked
  // on each save.
  if (!src.IsValid() || !heif_have_encoder_for_format(heif_compression_HEVC)) return false;
  const long w = src.GetWidth(), h = src.GetHeight();
  const bool alpha = src.AlphaIsValid();
  heif_image* im = nullptr;
  if (heif_image_create(static_cast<int>(w), static_cast<int>(h), heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &im)
          .code != heif_error_Ok)
    return false;
  heif_image_add_plane(im, heif_channel_interleaved, static_cast<int>(w), static_cast<int>(h), 8);
  int stride = 0;
  uint8_t* px = heif_image_get_plane(im, heif_channel_interleaved, &stride);
  const int c = alpha ? 4 : 3;
  // With no plane the loop is skipped, and ok below turns false for the same reason, leading to
  // the common cleanup.
  for (long r = 0; px && r < h; ++r)
    for (long x = 0; x < w; ++x) {
      // GetPixelColor counts y from the bottom, hence the reversed row.
      RGBQUAD q = src.GetPixelColor(x, h - 1 - r, true);
      uint8_t* p = px + static_cast<size_t>(r) * stride + x * c;
      p[0] = q.rgbRed;
      p[1] = q.rgbGreen;
      p[2] = q.rgbBlue;
      if (alpha) p[3] = q.rgbReserved;
    }
  heif_context* ctx = heif_context_alloc();
  heif_encoder* enc = nullptr;
  bool ok = px && ctx && heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &enc).code == heif_error_Ok;
  if (ok) {
    heif_encoder_set_lossy_quality(enc, src.GetJpegQuality());
    ok = heif_context_encode_image(ctx, im, enc, nullptr, nullptr).code == heif_error_Ok;
    heif_writer writer{1, Writer};
    // The vector is emptied only once an encoder has been obtained; an earlier failure leaves its
    // old contents in place.
    out.clear();
    ok = ok && heif_context_write(ctx, &writer, &out).code == heif_error_Ok;
  }
  // Single cleanup for success and failure; enc and ctx can still be null here, im cannot.
  if (enc) heif_encoder_release(enc);
  if (ctx) heif_context_free(ctx);
  heif_image_release(im);
  return ok && !out.empty();
}

}  // namespace

// Works from stored thumbnails alone and never decodes the primary picture, so it returns false
// when none is large enough. original is filled in as soon as the primary handle opens, even if
// the result is then false.
bool Preview(CxImage& img, const BYTE* d, size_t n, long maxSide, SIZE* original) {
  if (!Probe(d, n)) return false;
  heif_context* ctx = heif_context_alloc();
  if (!ctx) return false;
  bool ok = false;
  heif_image_handle* handle = OpenPrimary(ctx, d, n);
  if (handle) {
    if (original)
      *original = SIZE{heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)};
    // The smallest stored thumbnail still maxSide long; the decoder turns it as the picture.
    const int count = heif_image_handle_get_number_of_thumbnails(handle);
    // A negative count would become a huge size when converted, so it is raised to 0.
    std::vector<heif_item_id> ids(std::max(count, 0));
    if (count > 0) heif_image_handle_get_list_of_thumbnail_IDs(handle, ids.data(), count);
    heif_image_handle* best = nullptr;
    long bestSide = 0;
    for (heif_item_id id : ids) {
      heif_image_handle* th = nullptr;
      if (heif_image_handle_get_thumbnail(handle, id, &th).code != heif_error_Ok) continue;
      long side = std::max(heif_image_handle_get_width(th), heif_image_handle_get_height(th));
      // With maxSide 256 and thumbnails of 160, 320 and 512, the first is too small, 320 is kept
      // and 512 is released for being larger than the best so far. Every handle obtained is either
      // held in best or released at once.
      if (side >= maxSide && (!best || side < bestSide)) {
        if (best) heif_image_handle_release(best);
        best = th;
        bestSide = side;
      } else {
        heif_image_handle_release(th);
      }
    }
    if (best) {
      ok = DecodeHandle(img, best);
      heif_image_handle_release(best);
    }
    heif_image_handle_release(handle);
  }
  heif_context_free(ctx);
  return ok;
}

// Only the functions count here; the table of the picture library names the format.
const Codec kCodec = {CXIMAGE_FORMAT_HEIC, "", Probe, Load, Save};
const CodecModule kModule = {&kCodec, Preview};


}  // namespace kx

KX_MODULE_ENTRY const void* kx_heic_module() { return &kx::kModule; }
