// PNG through libpng.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

// Decodes and encodes PNG in memory through libpng, with callbacks in place of files. Reader is
// the cursor over the caller's bytes, which it does not own; when writing, the output vector
// itself is the target. Any libpng error goes through ErrorFn and jumps back to the setjmp in Load
// or Write, which frees libpng's structures. Load sets up the conversions, creates the picture and
// lets libpng write straight into its rows. PngHeaderBpp works out the depth from the chunks
// alone.
struct Reader {
  const BYTE* data;
  size_t size;
  size_t pos;
};

void ReadFn(png_structp png, png_bytep out, png_size_t n) {
  Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below runs only when all n bytes are there.
  if (r->pos + n > r->size) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

void WriteFn(png_structp png, png_bytep in, png_size_t n) {
  auto* o = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
  o->insert(o->end(), in, in + n);
}
// Nothing is buffered here, but the function is still needed: given null, libpng falls back to a
// flush that treats the io pointer as a FILE.
void FlushFn(png_structp) {}
void Quiet(png_structp, png_const_charp) {}
// libpng requires that an error handler never returns, hence the jump.
void ErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool Probe(const BYTE* d, size_t n) { return n >= 8 && png_sig_cmp(d, 0, 8) == 0; }

// A palette with graded transparency becomes an alpha plane.
void FinishPaletteAlpha(CxImage& img, const std::vector<BYTE>& palAlpha, bool alphaFromPalette) {
  if (!alphaFromPalette) return;
  img.AlphaCreate();
  const long w = img.GetWidth(), h = img.GetHeight();
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      BYTE i = img.GetPixelIndex(x, y);
      // A tRNS chunk may be shorter than the palette, and the entries it leaves out are opaque:
      // with 3 alpha values, index 5 gets 255.
      img.AlphaSet(x, y, i < palAlpha.size() ? palAlpha[i] : 255);
    }
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  Reader rd{d, n, 0};
  // Everything that owns memory or is read after a jump lives above setjmp:
  // the jump skips destructors of what is declared below it.
  std::vector<png_bytep> rows;
  std::vector<BYTE> palAlpha;
  // Set once the rows are ready: a cut file then keeps what was read.
  volatile bool rowsReady = false;
  // Volatile because it changes after setjmp and is read after the jump; an ordinary local would
  // then have an indeterminate value.
  volatile bool alphaFromPalette = false;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    // A failure counts as success only if the caller asked to keep damaged pictures and the rows
    // were already set up. The damaged flag then tells the caller that the picture is incomplete.
    if (!rowsReady || !ThreadDamagedLoad().keep) return false;
    ThreadDamagedLoad().damaged = true;
    FinishPaletteAlpha(img, palAlpha, alphaFromPalette);
    return true;
  }
  png_set_read_fn(png, &rd, ReadFn);
  // Image data asked for in small pieces: a cut file loses at most one piece.
  if (ThreadDamagedLoad().keep) png_set_compression_buffer_size(png, 64);
  // Larger pictures end in a libpng error while the header is read, before any room is taken for
  // pixels.
  png_set_user_limits(png, 65535, 65535);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  int depth = png_get_bit_depth(png, info), ctype = png_get_color_type(png, info);
  if (depth == 16) png_set_strip_16(png);
  bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  WORD bpp;
  long transIndex = -1;
  RGBQUAD pal[256];
  int npal = 0;
  if (ctype == PNG_COLOR_TYPE_PALETTE) {
    png_colorp p;
    png_get_PLTE(png, info, &p, &npal);
    for (int i = 0; i < npal && i < 256; ++i) pal[i] = RGBQUAD{p[i].blue, p[i].green, p[i].red, 0};
    if (trns) {
      png_bytep ta;
      int nt;
      png_color_16p tc;
      png_get_tRNS(png, info, &ta, &nt, &tc);
      // A copy, because ta points into memory that libpng frees with info, and the alpha is
      // applied after that.
      palAlpha.assign(ta, ta + nt);
      // Alphas 255, 0, 255 give one clear entry and no partial one, so index 1 becomes the
      // transparent index. Alphas 0, 0 or a single 128 call for an alpha plane.
      int zeros = 0, partial = 0;
      for (int i = 0; i < nt; ++i) {
        if (ta[i] == 0) {
          ++zeros;
          if (transIndex < 0) transIndex = i;
        } else if (ta[i] != 255) {
          ++partial;
        }
      }
      // One clear entry is a transparent index; anything richer needs alpha.
      if (partial || zeros > 1) alphaFromPalette = true;
    }
    // The picture has no 2-bit form here, so such pixels are unpacked to one index per byte.
    // Depths 1, 4 and 8 keep their layout.
    if (depth == 2) png_set_packing(png);
    bpp = depth == 2 ? 8 : static_cast<WORD>(depth);
  } else if (ctype == PNG_COLOR_TYPE_GRAY && !trns) {
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    bpp = 8;
  } else {
    // Everything else ends up as colour with 8 bits a channel, blue first. Grey comes here only
    // when it has transparency, because an 8-bit grey picture could not hold it per pixel.
    if (ctype == PNG_COLOR_TYPE_GRAY || ctype == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (depth < 8) png_set_expand(png);
    png_set_bgr(png);
    const bool alpha = trns || (ctype & PNG_COLOR_MASK_ALPHA);
    // Asked for 32 bits: opaque rows filled as they are read, so no 24-bit
    // picture is made only to be converted.
    const bool fill = !alpha && img.GetDecodeBGRA();
    if (fill) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    bpp = alpha || fill ? 32 : 24;
  }
  // Gives 7 for an interlaced file and 1 otherwise. It must be called, like the conversions above,
  // before png_read_update_info, which fixes the layout of the rows.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // A failed Create shares the error path. rowsReady is still false there, so Load returns false.
  if (!img.Create(w, h, bpp, CXIMAGE_FORMAT_PNG)) png_longjmp(png, 1);
  if (ctype == PNG_COLOR_TYPE_PALETTE) {
    img.SetPalette(pal, npal);
    if (!alphaFromPalette && transIndex >= 0) img.SetTransIndex(transIndex);
  } else if (bpp == 8) {
    img.SetGrayPalette();
  }
  rows.resize(h);
  // libpng delivers the top row first, so the pointers run backwards through the bottom-up DIB.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = img.GetBits(h - 1 - y);
  if (ThreadDamagedLoad().keep) FillRowsGrey(img, 0, static_cast<long>(h));
  // Set only when the picture, its palette and its rows are in place, since the error path hands
  // the picture out on the strength of this flag.
  rowsReady = true;
  // Every pass goes over the same rows, and libpng adds its pixels to those of earlier passes, so
  // the rows must not be touched in between.
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, rows[y], nullptr);
  png_read_end(png, nullptr);
  png_uint_32 rx, ry;
  int unit;
  if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
    // From pixels per metre to pixels per inch, rounded: 2835 gives 72.
    img.SetXDPI(static_cast<long>(rx * 0.0254 + 0.5));
    img.SetYDPI(static_cast<long>(ry * 0.0254 + 0.5));
  }
  png_destroy_read_struct(&png, &info, nullptr);
  FinishPaletteAlpha(img, palAlpha, alphaFromPalette);
  return true;
}

bool Write(const CxImage* img, std::vector<BYTE>& out);

}  // namespace

// Finds the depth without decoding; 0 means no usable header. The 33 bytes are the signature (8)
// and the whole IHDR chunk (25). Opaque colour is reported as 24, as the GetDecodeBGRA request is
// not known here.
WORD PngHeaderBpp(const BYTE* d, size_t n) {
  if (!Probe(d, n) || n < 33 || std::memcmp(d + 12, "IHDR", 4) != 0) return 0;
  const int depth = d[24], ctype = d[25];
  // A tRNS chunk before the image data turns colour and grey into alpha.
  bool trns = false;
  for (size_t at = 8; at + 8 <= n;) {
    const size_t len = (size_t(d[at]) << 24) | (size_t(d[at + 1]) << 16) | (size_t(d[at + 2]) << 8) | d[at + 3];
    const BYTE* type = d + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "tRNS", 4) == 0) trns = true;
    // Checked before moving on, so that a huge length cannot wrap the offset around.
    if (len > n - at - 8) break;
    // Length, type and checksum take 4 bytes each: after IHDR with its 13 bytes, 8 becomes 33.
    at += 12 + len;
  }
  // As Load gives it.
  if (ctype == PNG_COLOR_TYPE_PALETTE) return depth == 2 ? 8 : static_cast<WORD>(depth);
  if (ctype == PNG_COLOR_TYPE_GRAY && !trns) return 8;
  return trns || (ctype & PNG_COLOR_MASK_ALPHA) ? 32 : 24;
}

namespace {

bool Save(const CxImage& src, std::vector<BYTE>& out) {
  if (!src.IsValid()) return false;
  // An alpha plane below 32 bits is written as RGBA.
  CxImage conv;
  if (src.GetBpp() < 32 && src.GetAlphaPlane()) {
    if (!const_cast<CxImage&>(src).Convert24To32(&conv)) return false;
    return Write(&conv, out);
  }
  return Write(&src, out);
}

// libpng's error jump lands here: nothing above it is read afterwards.
bool Write(const CxImage* img, std::vector<BYTE>& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Declared above setjmp, so that the error return still destroys it properly.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, WriteFn, FlushFn);
  const DWORD w = img->GetWidth(), h = img->GetHeight();
  const WORD bpp = img->GetBpp();
  // Pictures up to 8 bits are written as palette images at their own depth, grey ones included.
  // For the others the depth given to IHDR is per channel, hence 8.
  int ctype = bpp <= 8 ? PNG_COLOR_TYPE_PALETTE : bpp == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, w, h, bpp <= 8 ? bpp : 8, ctype, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_color pal[256];
  BYTE ta[256];
  if (bpp <= 8) {
    DWORD nc = img->GetNumColors();
    for (DWORD i = 0; i < nc; ++i) {
      RGBQUAD c = img->GetPaletteColor(static_cast<BYTE>(i));
      pal[i] = png_color{c.rgbRed, c.rgbGreen, c.rgbBlue};
    }
    png_set_PLTE(png, info, pal, static_cast<int>(nc));
    long ti = img->GetTransIndex();
    if (ti >= 0 && ti < static_cast<long>(nc)) {
      std::memset(ta, 255, sizeof(ta));
      ta[ti] = 0;
      // The table ends at the clear entry, as later ones are opaque by default: index 3 writes
      // 255, 255, 255, 0. Load turns that back into a transparent index.
      png_set_tRNS(png, info, ta, static_cast<int>(ti + 1), nullptr);
    }
  } else if (bpp == 24 && img->IsTransparent()) {
    // Pixels of exactly this colour are transparent to a reader. Load gives such a file back with
    // 32 bits.
    RGBQUAD tc = img->GetTransColor();
    png_color_16 c{0, tc.rgbRed, tc.rgbGreen, tc.rgbBlue, 0};
    png_set_tRNS(png, info, nullptr, 0, &c);
  }
  // The inverse of the conversion in Load: 72 per inch becomes 2835 per metre.
  png_set_pHYs(png, info, static_cast<png_uint_32>(img->GetXDPI() / 0.0254 + 0.5),
               static_cast<png_uint_32>(img->GetYDPI() / 0.0254 + 0.5), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Concerns the pixel rows only; the palette and the transparent colour above are already given
  // red first.
  if (bpp >= 24) png_set_bgr(png);
  rows.resize(h);
  for (DWORD y = 0; y < h; ++y) rows[y] = const_cast<BYTE*>(img->GetBits(h - 1 - y));
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

extern const Codec kCodecPng = {CXIMAGE_FORMAT_PNG, "png", Probe, Load, Save};

}  // namespace kx
