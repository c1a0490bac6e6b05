// JPEG through libjpeg-turbo: BGR rows straight into the DIB, DCT-scaled
// decoding for reduced sizes, the EXIF block kept for saves.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

struct ErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  bool truncated;
};

void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorMgr*>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr cinfo, int level) {
  ErrorMgr* e = reinterpret_cast<ErrorMgr*>(cinfo->err);
  if (level < 0 && e->pub.msg_code == JWRN_JPEG_EOF) e->truncated = true;
}

bool Probe(const BYTE* d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

// Errors jump back to the caller's setjmp; a cut file is noted.
void UseErrorMgr(jpeg_decompress_struct& cinfo, ErrorMgr& err) {
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.truncated = false;
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  UseErrorMgr(cinfo, err);
  std::vector<BYTE> cmyk;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  BYTE scale = img.GetJpegScale();
  cinfo.scale_num = 1;
  cinfo.scale_denom = scale;
  cinfo.dct_method = JDCT_ISLOW;
  // volatile: read after the decoder may have jumped back.
  volatile const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool isCmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = gray ? JCS_GRAYSCALE : isCmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  const DWORD w = cinfo.output_width, h = cinfo.output_height;
  if (!img.Create(w, h, gray ? 8 : 24, CXIMAGE_FORMAT_JPG)) longjmp(err.jump, 1);
  if (gray) img.SetGrayPalette();
  if (isCmyk) cmyk.resize(static_cast<size_t>(w) * 4);
  JSAMPROW rows[16];
  while (cinfo.output_scanline < h) {
    if (img.GetEscape()) longjmp(err.jump, 1);
    if (!isCmyk) {
      // Several rows a call; the DIB's rows run bottom-up.
      JDIMENSION n = std::min<JDIMENSION>(16, h - cinfo.output_scanline);
      for (JDIMENSION i = 0; i < n; ++i) rows[i] = img.GetBits(h - 1 - (cinfo.output_scanline + i));
      if (jpeg_read_scanlines(&cinfo, rows, n) == 0) longjmp(err.jump, 1);
      continue;
    }
    BYTE* row = img.GetBits(h - 1 - cinfo.output_scanline);
    JSAMPROW rp = cmyk.data();
    jpeg_read_scanlines(&cinfo, &rp, 1);
    // Adobe writes inverted CMYK; k scales the inverted inks.
    for (DWORD x = 0; x < w; ++x) {
      unsigned c = cmyk[x * 4], m = cmyk[x * 4 + 1], yv = cmyk[x * 4 + 2], k = cmyk[x * 4 + 3];
      row[x * 3] = static_cast<BYTE>(yv * k / 255);
      row[x * 3 + 1] = static_cast<BYTE>(m * k / 255);
      row[x * 3 + 2] = static_cast<BYTE>(c * k / 255);
    }
  }
  if (err.truncated) longjmp(err.jump, 1);
  if (cinfo.density_unit == 1 && cinfo.X_density) {
    img.SetXDPI(cinfo.X_density);
    img.SetYDPI(cinfo.Y_density);
  } else if (cinfo.density_unit == 2 && cinfo.X_density) {
    img.SetXDPI(static_cast<long>(cinfo.X_density * 2.54 + 0.5));
    img.SetYDPI(static_cast<long>(cinfo.Y_density * 2.54 + 0.5));
  }
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      img.SetExifData(std::vector<BYTE>(m->data, m->data + m->data_length));
      img.SetExifOrientation(ExifOrientation(m->data, m->data_length));
      break;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool Save(const CxImage& src, std::vector<BYTE>& out) {
  if (!src.IsValid()) return false;
  CxImage conv;
  const CxImage* img = &src;
  volatile const bool gray = src.GetBpp() == 8 && src.IsGrayScale() && src.GetNumColors() == 256;
  if (!gray && src.GetBpp() != 24) {
    if (!conv.Copy(src, true, false, false, true)) return false;
    if (conv.GetBpp() == 32 ? !conv.Convert32To24() : !conv.IncreaseBpp(24)) return false;
    img = &conv;
  }
  jpeg_compress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buf);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buf, &size);
  const DWORD w = img->GetWidth(), h = img->GetHeight();
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = gray ? 1 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, src.GetJpegQuality(), TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(src.GetXDPI());
  cinfo.Y_density = static_cast<UINT16>(src.GetYDPI());
  jpeg_start_compress(&cinfo, TRUE);
  const std::vector<BYTE>& exif = src.GetExifData();
  if (!exif.empty() && exif.size() < 65533) jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  // Rows handed over in batches: the DIB's rows run bottom-up.
  JSAMPROW rows[16];
  while (cinfo.next_scanline < h) {
    JDIMENSION n = std::min<JDIMENSION>(16, h - cinfo.next_scanline);
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = const_cast<BYTE*>(img->GetBits(h - 1 - (cinfo.next_scanline + i)));
    jpeg_write_scanlines(&cinfo, rows, n);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  out.assign(buf, buf + size);
  std::free(buf);
  return true;
}

}  // namespace

extern const Codec kCodecJpeg = {CXIMAGE_FORMAT_JPG, "jpg;jpeg;jpe;jfif", Probe, Load, Save};

// ---- EXIF orientation ----

namespace {
// Offset of the orientation value inside a TIFF block, or 0.
size_t FindOrientation(const BYTE* t, size_t n, bool& le) {
  if (n < 8) return 0;
  if (t[0] == 'I' && t[1] == 'I') le = true;
  else if (t[0] == 'M' && t[1] == 'M') le = false;
  else return 0;
  auto r16 = [&](size_t o) { return le ? Rd16(t + o) : Rd16BE(t + o); };
  auto r32 = [&](size_t o) { return le ? Rd32(t + o) : Rd32BE(t + o); };
  DWORD ifd = r32(4);
  if (ifd + 2 > n) return 0;
  WORD count = r16(ifd);
  for (WORD i = 0; i < count; ++i) {
    size_t e = ifd + 2 + static_cast<size_t>(i) * 12;
    if (e + 12 > n) return 0;
    if (r16(e) == 0x0112) return e + 8;
  }
  return 0;
}
}  // namespace

bool JpegHeaderSize(const BYTE* d, size_t n, long* w, long* h) {
  if (!Probe(d, n)) return false;
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  UseErrorMgr(cinfo, err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
  jpeg_read_header(&cinfo, TRUE);
  *w = static_cast<long>(cinfo.image_width);
  *h = static_cast<long>(cinfo.image_height);
  jpeg_destroy_decompress(&cinfo);
  return *w > 0 && *h > 0;
}

BYTE ExifOrientation(const BYTE* exif, size_t size) {
  if (size > 6 && std::memcmp(exif, "Exif\0\0", 6) == 0) {
    exif += 6;
    size -= 6;
  }
  bool le = true;
  size_t o = FindOrientation(exif, size, le);
  if (!o) return 0;
  WORD v = le ? Rd16(exif + o) : Rd16BE(exif + o);
  return (v >= 1 && v <= 8) ? static_cast<BYTE>(v) : 0;
}

bool ExifSetOrientation(BYTE* exif, size_t size, BYTE orientation) {
  if (size > 6 && std::memcmp(exif, "Exif\0\0", 6) == 0) {
    exif += 6;
    size -= 6;
  }
  bool le = true;
  size_t o = FindOrientation(exif, size, le);
  if (!o) return false;
  exif[o] = le ? orientation : 0;
  exif[o + 1] = le ? 0 : orientation;
  return true;
}

}  // namespace kx
