// JPEG through libjpeg-turbo: BGR rows straight into and out of the DIB,
// DCT-scaled decoding for reduced sizes, the EXIF block kept for saves,
// large pictures encoded in strips on the row pool.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "kximage/codecs/codec.h"
#include "kximage/codecs/jpeg_eighth.h"
#include "kximage/core/buffer.h"
#include "kximage/core/dib.h"
#include "kximage/core/first_touch.h"
#include "kximage/core/parallel.h"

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
  if (img.GetJpegScale() == 8) {
    const EighthDecode r = DecodeJpegEighth(img, d, n);
    if (r != EighthDecode::kNotHandled) return r == EighthDecode::kDecoded;
    img.Destroy();
  }
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  UseErrorMgr(cinfo, err);
  std::vector<BYTE> cmyk;
  FirstTouch ahead;
  // Set once the picture exists: a damaged file then keeps the rows decoded.
  volatile bool created = false;
  if (setjmp(err.jump)) {
    const long done = static_cast<long>(cinfo.output_scanline);
    ahead.Finish();
    jpeg_destroy_decompress(&cinfo);
    if (!created || !ThreadDamagedLoad().keep || img.GetEscape()) return false;
    FillRowsGrey(img, done, static_cast<long>(img.GetHeight()));
    ThreadDamagedLoad().damaged = true;
    return true;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  // A progressive file keeps every coefficient of the whole picture, however
  // small the output: the header's size is paid before the first row.
  if (jpeg_has_multiple_scans(&cinfo)) {
    uint64_t coefficients = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
      coefficients += uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks * DCTSIZE2;
    if (!TakeDecodeRoom(coefficients * sizeof(JCOEF))) longjmp(err.jump, 1);
  }
  BYTE scale = img.GetJpegScale();
  cinfo.scale_num = 1;
  cinfo.scale_denom = scale;
  cinfo.dct_method = JDCT_ISLOW;
  // volatile: read after the decoder may have jumped back.
  volatile const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool isCmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Colour asked for as BGRA comes with opaque alpha from the decoder itself.
  const bool bgra = !gray && !isCmyk && img.GetDecodeBGRA();
  cinfo.out_color_space = gray ? JCS_GRAYSCALE : isCmyk ? JCS_CMYK : bgra ? JCS_EXT_BGRA : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  const DWORD w = cinfo.output_width, h = cinfo.output_height;
  if (!img.Create(w, h, gray ? 8 : bgra ? 32 : 24, CXIMAGE_FORMAT_JPG)) longjmp(err.jump, 1);
  if (gray) img.SetGrayPalette();
  created = true;
  ahead.Start(img);
  if (isCmyk) cmyk.resize(static_cast<size_t>(w) * 4);
  JSAMPROW rows[16];
  while (cinfo.output_scanline < h) {
    if (img.GetEscape()) longjmp(err.jump, 1);
    ahead.Take(static_cast<long>(cinfo.output_scanline) + 16);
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
  // A cut file: libjpeg gave grey for what was missing.
  if (err.truncated && !ThreadDamagedLoad().keep) longjmp(err.jump, 1);
  if (err.truncated) ThreadDamagedLoad().damaged = true;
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

// What the encoder is fed: 24-bit BGR rows, 32-bit BGRX rows, 8-bit grey
// rows, or 24-bit rows that are all grey (one channel taken out of them).
struct Source {
  const CxImage* img;
  int components;
  J_COLOR_SPACE space;
  bool pickGrey;
  const RGBQUAD* greyPal;  // 8-bit grey whose palette is not the identity
};

// True when every pixel of a 24-bit picture is grey; stops at the first
// colour pixel, so colour photographs cost a few rows.
bool AllGrey24(const CxImage& img) {
  const long w = img.GetWidth(), h = img.GetHeight();
  for (long y = h - 1; y >= 0; --y) {
    const BYTE* p = img.GetBits(y);
    for (long x = 0; x < w; ++x, p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

// From quality 90 up the colour is kept at full resolution, as ImageMagick
// and libvips write it; below, halved both ways (libjpeg's default).
bool FullChroma(const CxImage& meta) { return meta.GetJpegQuality() >= 90; }

// The encoder writes straight into a growing buffer, first sized from an
// estimate: no realloc copies and no second copy out of libjpeg's buffer.
struct BufferDest {
  jpeg_destination_mgr pub;
  PixelBuffer* out;
};
void DestInit(j_compress_ptr cinfo) {
  BufferDest* d = reinterpret_cast<BufferDest*>(cinfo->dest);
  d->out->resize(std::max<size_t>(d->out->capacity(), 65536));
  d->pub.next_output_byte = d->out->data();
  d->pub.free_in_buffer = d->out->size();
}
boolean DestGrow(j_compress_ptr cinfo) {
  BufferDest* d = reinterpret_cast<BufferDest*>(cinfo->dest);
  const size_t used = d->out->size();
  d->out->resize(used * 2);
  d->pub.next_output_byte = d->out->data() + used;
  d->pub.free_in_buffer = d->out->size() - used;
  return TRUE;
}
void DestTerm(j_compress_ptr cinfo) {
  BufferDest* d = reinterpret_cast<BufferDest*>(cinfo->dest);
  d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

// Encodes top-down rows [y0, y1) of the picture as one JPEG of y1 - y0
// rows. restartMcus > 0 writes a restart interval, so that strips of
// whole restart intervals can be joined into one picture.
bool EncodeRows(const Source& s, const CxImage& meta, long y0, long y1, unsigned restartMcus, bool withMarkers,
                PixelBuffer& out) {
  jpeg_compress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  std::vector<BYTE> grey;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  const DWORD w = s.img->GetWidth(), h = s.img->GetHeight();
  // A photo at quality 90 takes about a third of its raw bytes.
  out.clear();
  out.reserve(static_cast<size_t>(w) * static_cast<size_t>(y1 - y0) * s.components / 3 + 4096);
  BufferDest dest;
  dest.pub.init_destination = DestInit;
  dest.pub.empty_output_buffer = DestGrow;
  dest.pub.term_destination = DestTerm;
  dest.out = &out;
  cinfo.dest = &dest.pub;
  cinfo.image_width = w;
  cinfo.image_height = static_cast<JDIMENSION>(y1 - y0);
  cinfo.input_components = s.components;
  cinfo.in_color_space = s.space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, meta.GetJpegQuality(), TRUE);
  if (FullChroma(meta))
    for (int c = 0; c < cinfo.num_components; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.restart_interval = restartMcus;
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(meta.GetXDPI());
  cinfo.Y_density = static_cast<UINT16>(meta.GetYDPI());
  cinfo.write_JFIF_header = withMarkers ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  const std::vector<BYTE>& exif = meta.GetExifData();
  if (withMarkers && !exif.empty() && exif.size() < 65533)
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  if (s.pickGrey || s.greyPal) grey.resize(static_cast<size_t>(w) * 16);
  // Rows handed over in batches, straight from the DIB (bottom-up rows).
  JSAMPROW rows[16];
  while (cinfo.next_scanline < cinfo.image_height) {
    JDIMENSION n = std::min<JDIMENSION>(16, cinfo.image_height - cinfo.next_scanline);
    for (JDIMENSION i = 0; i < n; ++i) {
      const BYTE* row = s.img->GetBits(h - 1 - (y0 + cinfo.next_scanline + i));
      if (s.pickGrey || s.greyPal) {
        BYTE* g = grey.data() + static_cast<size_t>(i) * w;
        if (s.pickGrey)
          for (DWORD x = 0; x < w; ++x) g[x] = row[x * 3];
        else
          for (DWORD x = 0; x < w; ++x) g[x] = s.greyPal[row[x]].rgbRed;
        row = g;
      }
      rows[i] = const_cast<BYTE*>(row);
    }
    jpeg_write_scanlines(&cinfo, rows, n);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Offset of the first entropy-coded byte (after the SOS segment) and of
// the SOF segment, or 0 when the stream is not as libjpeg writes it.
size_t ScanStart(const PixelBuffer& j, size_t* sof) {
  size_t p = 2;
  while (p + 4 <= j.size() && j[p] == 0xFF) {
    BYTE m = j[p + 1];
    size_t len = (static_cast<size_t>(j[p + 2]) << 8) | j[p + 3];
    if (m == 0xC0 || m == 0xC1) *sof = p;
    if (m == 0xDA) return p + 2 + len <= j.size() ? p + 2 + len : 0;
    p += 2 + len;
  }
  return 0;
}

// Large pictures are encoded in strips on the row pool. Each strip is
// whole restart intervals: its entropy-coded data starts with fresh DC
// predictions and ends byte-aligned, so the strips joined with RSTn
// markers are exactly the picture a single encoder writes with that
// restart interval. Returns false to fall back to one encoder.
// Puts bytes where the file goes: false when they could not be put.
typedef std::function<bool(const BYTE* data, size_t size)> Sink;

// 1 written, 0 not a picture for strips (nothing put), -1 a put failed.
int EncodeStrips(const Source& s, const CxImage& meta, const Sink& put) {
  const long w = s.img->GetWidth(), h = s.img->GetHeight();
  const int workers = kx::PoolSize();
  if (workers < 2 || static_cast<double>(w) * h < 1.5e6) return 0;
  const long mcuH = s.components == 1 || FullChroma(meta) ? 8 : 16, mcuW = mcuH;
  const long mcusPerRow = (w + mcuW - 1) / mcuW;
  long strip = (h + workers * 3 - 1) / (workers * 3);
  strip = std::max(mcuH * 4, (strip + mcuH - 1) / mcuH * mcuH);
  // The restart interval is a 16-bit count of MCUs.
  while (strip > mcuH && mcusPerRow * (strip / mcuH) > 65535) strip -= mcuH;
  if (mcusPerRow * (strip / mcuH) > 65535) return 0;
  const long strips = (h + strip - 1) / strip;
  if (strips < 2) return 0;
  const unsigned interval = static_cast<unsigned>(mcusPerRow * (strip / mcuH));
  std::vector<PixelBuffer> parts(static_cast<size_t>(strips));
  std::vector<char> ok(static_cast<size_t>(strips), 0);
  kx::ParallelFor(strips, [&](long i) {
    ok[i] = EncodeRows(s, meta, i * strip, std::min(h, (i + 1) * strip), interval, i == 0, parts[i]);
  });
  for (char k : ok)
    if (!k) return 0;
  size_t sof = 0;
  const size_t head = ScanStart(parts[0], &sof);
  if (!head || !sof) return 0;
  for (long i = 0; i < strips; ++i) {
    const PixelBuffer& p = parts[i];
    size_t unused = 0;
    const size_t a = i == 0 ? head : ScanStart(p, &unused);
    if (!a || p.size() < a + 2 || p[p.size() - 2] != 0xFF || p[p.size() - 1] != 0xD9) return 0;
  }
  // The first strip's frame header carries its own height: the whole one.
  parts[0][sof + 5] = static_cast<BYTE>(h >> 8);
  parts[0][sof + 6] = static_cast<BYTE>(h & 0xFF);
  // The strips' scans joined with restart markers, each piece put as it is.
  if (!put(parts[0].data(), parts[0].size() - 2)) return -1;
  for (long i = 1; i < strips; ++i) {
    const PixelBuffer& p = parts[i];
    size_t unused = 0;
    const size_t a = ScanStart(p, &unused);
    const BYTE marker[2] = {0xFF, static_cast<BYTE>(0xD0 + (i - 1) % 8)};
    if (!put(marker, 2) || !put(p.data() + a, p.size() - 2 - a)) return -1;
  }
  static const BYTE kEnd[2] = {0xFF, 0xD9};
  return put(kEnd, 2) ? 1 : -1;
}

bool Encode(const CxImage& src, const Sink& put) {
  if (!src.IsValid()) return false;
  CxImage conv;
  Source s{&src, 3, JCS_EXT_BGR, false, nullptr};
  const WORD bpp = src.GetBpp();
  if (bpp == 8 && src.IsGrayScale() && src.GetNumColors() == 256) {
    s.components = 1;
    s.space = JCS_GRAYSCALE;
    const RGBQUAD* pal = src.GetPalette();
    for (int i = 0; i < 256 && !s.greyPal; ++i)
      if (pal[i].rgbRed != i) s.greyPal = pal;
  } else if (bpp == 24) {
    // A grey picture is written with one channel, as the format allows.
    if (AllGrey24(src)) {
      s.components = 1;
      s.space = JCS_GRAYSCALE;
      s.pickGrey = true;
    }
  } else if (bpp == 32) {
    // The fourth byte is skipped by the encoder: no 24-bit copy.
    s.components = 4;
    s.space = JCS_EXT_BGRX;
  } else {
    if (!conv.Copy(src, true, false, false, true) || !conv.IncreaseBpp(24)) return false;
    s.img = &conv;
  }
  // Strips first; a picture they do not suit is encoded whole.
  const int strips = EncodeStrips(s, src, put);
  if (strips != 0) return strips > 0;
  PixelBuffer whole;
  return EncodeRows(s, src, 0, s.img->GetHeight(), 0, true, whole) && put(whole.data(), whole.size());
}

bool Save(const CxImage& src, std::vector<BYTE>& out) {
  out.clear();
  return Encode(src, [&](const BYTE* d, size_t n) {
    out.insert(out.end(), d, d + n);
    return true;
  });
}

// Written as the strips are joined: the file's bytes are never held twice.
bool Write(const CxImage& src, std::FILE* f) {
  return Encode(src, [&](const BYTE* d, size_t n) { return std::fwrite(d, 1, n, f) == n; });
}

}  // namespace

extern const Codec kCodecJpeg = {CXIMAGE_FORMAT_JPG, "jpg;jpeg;jpe;jfif", Probe, Load, Save, Write};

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

WORD JpegHeaderBpp(const BYTE* d, size_t n) {
  if (!Probe(d, n)) return 0;
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  UseErrorMgr(cinfo, err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
  jpeg_read_header(&cinfo, TRUE);
  // As Load gives it: grey 8 bits, colour and CMYK 24.
  const WORD bpp = cinfo.jpeg_color_space == JCS_GRAYSCALE ? 8 : 24;
  jpeg_destroy_decompress(&cinfo);
  return bpp;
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
