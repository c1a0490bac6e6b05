// JPEG 2000 through OpenJPEG: JP2 files and bare J2K/J2C code streams.
#include <openjpeg.h>

#include <cstring>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

// Moves pictures between CxImage and JPEG 2000 data held in memory, with OpenJPEG doing the
// coding. A Buf is the cursor behind each OpenJPEG stream: the callbacks get it as user data, and
// a non-null out is how skip and seek know that they are writing. Loading checks the signature,
// then Decode scales the samples to 8 bits; saving goes through Encode, which fills an OpenJPEG
// image from the pixels. The two formats share both paths and differ in the codec chosen.
// OpenJPEG's rows run top-down and the DIB's bottom-up, so both directions flip them.
struct Buf {
  const BYTE* in = nullptr;
  size_t size = 0;
  size_t pos = 0;
  std::vector<BYTE>* out = nullptr;
};

// The end of the data must be reported as -1, which is OpenJPEG's end-of-stream value; 0 would not
// do. With 10 bytes and pos 8, a request for 4 returns 2 and the next one returns -1.
OPJ_SIZE_T SRead(void* p, OPJ_SIZE_T n, void* user) {
  Buf* b = static_cast<Buf*>(user);
  if (b->pos >= b->size) return static_cast<OPJ_SIZE_T>(-1);
  size_t k = std::min<size_t>(n, b->size - b->pos);
  std::memcpy(p, b->in + b->pos, k);
  b->pos += k;
  return k;
}
// Writes at pos, not at the end: OpenJPEG seeks back to fill in box lengths once they are known,
// and those bytes must be overwritten. The vector grows only when the write passes its end.
OPJ_SIZE_T SWrite(void* p, OPJ_SIZE_T n, void* user) {
  Buf* b = static_cast<Buf*>(user);
  if (b->pos + n > b->out->size()) b->out->resize(b->pos + n);
  std::memcpy(b->out->data() + b->pos, p, n);
  b->pos += n;
  return n;
}
// Returns the distance really moved. Reading stops at the end of the data: size 10, pos 8 and a
// skip of 5 give 2. Writing extends the output with zero bytes instead. A move to before the start
// is refused with -1.
OPJ_OFF_T SSkip(OPJ_OFF_T n, void* user) {
  Buf* b = static_cast<Buf*>(user);
  size_t limit = b->out ? SIZE_MAX : b->size;
  if (n < 0 && static_cast<size_t>(-n) > b->pos) return -1;
  size_t np = b->pos + n;
  if (!b->out && np > limit) np = limit;
  OPJ_OFF_T moved = static_cast<OPJ_OFF_T>(np) - static_cast<OPJ_OFF_T>(b->pos);
  b->pos = np;
  if (b->out && b->pos > b->out->size()) b->out->resize(b->pos);
  return moved;
}
// When reading, a seek to exactly the end is allowed, and the next read then reports the end. When
// writing, a position past the end is accepted and the next SWrite grows the buffer.
OPJ_BOOL SSeek(OPJ_OFF_T n, void* user) {
  Buf* b = static_cast<Buf*>(user);
  if (n < 0 || (!b->out && static_cast<size_t>(n) > b->size)) return OPJ_FALSE;
  b->pos = static_cast<size_t>(n);
  return OPJ_TRUE;
}
// Drops the library's messages; failures are noticed through return values alone.
void Quiet(const char*, void*) {}

// The stream keeps the address of b, so b must outlive it. The null free function leaves b with
// the caller.
opj_stream_t* MakeStream(Buf& b, bool input) {
  opj_stream_t* s = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
  if (!s) return nullptr;
  opj_stream_set_user_data(s, &b, nullptr);
  if (input) {
    opj_stream_set_user_data_length(s, b.size);
    opj_stream_set_read_function(s, SRead);
  } else {
    opj_stream_set_write_function(s, SWrite);
  }
  opj_stream_set_skip_function(s, SSkip);
  opj_stream_set_seek_function(s, SSeek);
  return s;
}

bool ProbeJp2(const BYTE* d, size_t n) {
  static const BYTE sig[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  return n >= 12 && std::memcmp(d, sig, 12) == 0;
}
bool ProbeJ2k(const BYTE* d, size_t n) { return n >= 4 && d[0] == 0xFF && d[1] == 0x4F && d[2] == 0xFF && d[3] == 0x51; }

bool Decode(CxImage& img, const BYTE* d, size_t n, OPJ_CODEC_FORMAT fmt, DWORD type) {
  Buf b;
  b.in = d;
  b.size = n;
  opj_codec_t* codec = opj_create_decompress(fmt);
  if (!codec) return false;
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_error_handler(codec, Quiet, nullptr);
  opj_dparameters_t p;
  opj_set_default_decoder_parameters(&p);
  opj_stream_t* s = MakeStream(b, true);
  opj_image_t* im = nullptr;
  bool ok = s && opj_setup_decoder(codec, &p) && opj_read_header(s, codec, &im) && im &&
            opj_decode(codec, s, im) && opj_end_decompress(codec, s);
  if (ok) {
    const int nc = static_cast<int>(im->numcomps);
    const long w = static_cast<long>(im->comps[0].w), h = static_cast<long>(im->comps[0].h);
    ok = nc >= 1 && w > 0 && h > 0;
    // One index addresses all the channels, so those used must match the first in size; subsampled
    // ones are refused. Components past the fourth are ignored.
    for (int c = 0; ok && c < nc && c < 4; ++c)
      ok = im->comps[c].data && im->comps[c].w == im->comps[0].w && im->comps[c].h == im->comps[0].h && im->comps[c].prec <= 16;
    // One component gives 8-bit grey, two grey with alpha in 32 bits, three 24-bit colour, four or
    // more 32 bits with the fourth as alpha.
    const bool gray = nc < 3, alpha = nc == 2 || nc >= 4;
    if (ok) ok = img.Create(w, h, gray && !alpha ? 8 : alpha ? 32 : 24, type) != nullptr;
    if (ok) {
      if (gray && !alpha) img.SetGrayPalette();
      auto sample = [&](int c, long i) {
        const opj_image_comp_t& cp = im->comps[c];
        // Signed samples are shifted to start at zero, then scaled to 0..255: a 12-bit 2048
        // becomes 2048 * 255 / 4095 = 127.
        long v = cp.data[i] + (cp.sgnd ? (1L << (cp.prec - 1)) : 0);
        long mx = (1L << cp.prec) - 1;
        return static_cast<BYTE>(std::max(0L, std::min(v, mx)) * 255 / mx);
      };
      for (long r = 0; r < h; ++r) {
        BYTE* dst = img.GetBits(h - 1 - r);
        for (long x = 0; x < w; ++x) {
          long i = r * w + x;
          if (gray && !alpha) {
            dst[x] = sample(0, i);
          } else if (gray) {
            BYTE g = sample(0, i);
            dst[x * 4] = dst[x * 4 + 1] = dst[x * 4 + 2] = g;
            dst[x * 4 + 3] = sample(1, i);
          } else {
            const int ch = alpha ? 4 : 3;
            dst[x * ch] = sample(2, i);
            dst[x * ch + 1] = sample(1, i);
            dst[x * ch + 2] = sample(0, i);
            if (alpha) dst[x * ch + 3] = sample(3, i);
          }
        }
      }
    }
  }
  if (im) opj_image_destroy(im);
  if (s) opj_stream_destroy(s);
  opj_destroy_codec(codec);
  return ok;
}

bool Encode(const CxImage& img, std::vector<BYTE>& out, OPJ_CODEC_FORMAT fmt) {
  if (!img.IsValid()) return false;
  const long w = img.GetWidth(), h = img.GetHeight();
  const bool alpha = img.AlphaIsValid();
  const bool gray = !alpha && img.GetBpp() == 8 && img.IsGrayScale() && img.GetNumColors() == 256;
  const int nc = gray ? 1 : alpha ? 4 : 3;
  opj_image_cmptparm_t cp[4];
  std::memset(cp, 0, sizeof(cp));
  for (int c = 0; c < nc; ++c) {
    cp[c].dx = cp[c].dy = 1;
    cp[c].w = static_cast<OPJ_UINT32>(w);
    cp[c].h = static_cast<OPJ_UINT32>(h);
    cp[c].prec = 8;
    cp[c].sgnd = 0;
  }
  opj_image_t* im = opj_image_create(static_cast<OPJ_UINT32>(nc), cp, gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  if (!im) return false;
  // opj_image_create sets up the components only; the picture's extent must be set here.
  im->x1 = static_cast<OPJ_UINT32>(w);
  im->y1 = static_cast<OPJ_UINT32>(h);
  for (long r = 0; r < h; ++r)
    for (long x = 0; x < w; ++x) {
      RGBQUAD q = img.GetPixelColor(x, h - 1 - r, true);
      long i = r * w + x;
      if (gray) {
        im->comps[0].data[i] = q.rgbRed;
      } else {
        im->comps[0].data[i] = q.rgbRed;
        im->comps[1].data[i] = q.rgbGreen;
        im->comps[2].data[i] = q.rgbBlue;
        if (alpha) im->comps[3].data[i] = q.rgbReserved;
      }
    }
  if (alpha) im->comps[3].alpha = 1;
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  // Quality 100 is lossless (5/3 wavelet); otherwise a rate from the JPEG quality.
  const int q = img.GetJpegQuality();
  p.tcp_numlayers = 1;
  p.cp_disto_alloc = 1;
  if (q >= 100) {
    p.tcp_rates[0] = 0;
    p.irreversible = 0;
  } else {
    // The rate is a compression ratio: quality 75 gives 7.25, quality 99 gives 1.25.
    p.tcp_rates[0] = 1.0f + (100 - q) / 4.0f;
    p.irreversible = 1;
  }
  p.numresolution = 1;
  // One more resolution for each halving from a shorter side of at least 64, up to 6: a side of
  // 1000 gives 5, one below 64 stays at 1.
  for (long s = std::min(w, h); s >= 64 && p.numresolution < 6; s /= 2) ++p.numresolution;
  opj_codec_t* codec = opj_create_compress(fmt);
  Buf b;
  b.out = &out;
  out.clear();
  opj_stream_t* s = nullptr;
  bool ok = codec != nullptr;
  if (ok) {
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
    s = MakeStream(b, false);
    ok = s && opj_setup_encoder(codec, &p, im) && opj_start_compress(codec, im, s) && opj_encode(codec, s) &&
         opj_end_compress(codec, s);
  }
  if (s) opj_stream_destroy(s);
  if (codec) opj_destroy_codec(codec);
  opj_image_destroy(im);
  return ok && !out.empty();
}

bool LoadJp2(CxImage& img, const BYTE* d, size_t n) { return ProbeJp2(d, n) && Decode(img, d, n, OPJ_CODEC_JP2, CXIMAGE_FORMAT_JP2); }
bool LoadJ2k(CxImage& img, const BYTE* d, size_t n) { return ProbeJ2k(d, n) && Decode(img, d, n, OPJ_CODEC_J2K, CXIMAGE_FORMAT_JPC); }
bool SaveJp2(const CxImage& img, std::vector<BYTE>& out) { return Encode(img, out, OPJ_CODEC_JP2); }
bool SaveJ2k(const CxImage& img, std::vector<BYTE>& out) { return Encode(img, out, OPJ_CODEC_J2K); }

}  // namespace

extern const Codec kCodecJp2 = {CXIMAGE_FORMAT_JP2, "jp2", ProbeJp2, LoadJp2, SaveJp2};
extern const Codec kCodecJ2k = {CXIMAGE_FORMAT_JPC, "j2c;j2k;jpc", ProbeJ2k, LoadJ2k, SaveJ2k};

}  // namespace kx
