// JBIG bi-level pictures through libjbig (single plane); saves 1 bit.
extern "C" {
#include <jbig.h>
}

#include <cstring>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

// No signature: the 20-byte header must be plausible.
bool Header(const BYTE* d, size_t n) {
  if (n < 20 || d[3] != 0 || d[2] != 1 || d[0] > d[1] || d[1] > 8) return false;
  DWORD w = Rd32BE(d + 4), h = Rd32BE(d + 8);
  return w > 0 && h > 0 && w <= 65535 && h <= 65535 && d[16] <= 127 && (d[19] & 0x80) == 0;
}

// Every stripe ends with an SDNORM or SDRST marker: a stream without one is
// not worth decoding (libjbig would run over the whole declared picture).
bool HasStripeEnd(const BYTE* d, size_t n) {
  for (size_t i = 20; i + 1 < n; ++i)
    if (d[i] == 0xFF && (d[i + 1] == 0x02 || d[i + 1] == 0x03)) return true;
  return false;
}

bool Decode(CxImage* img, const BYTE* d, size_t n) {
  if (!Header(d, n) || !SizeAllowed(Rd32BE(d + 4), Rd32BE(d + 8)) || !HasStripeEnd(d, n)) return false;
  jbg_dec_state s;
  jbg_dec_init(&s);
  jbg_dec_maxsize(&s, 65535, 65535);
  size_t used = 0;
  int r = jbg_dec_in(&s, const_cast<BYTE*>(d), n, &used);
  bool ok = r == JBG_EOK;
  if (ok && img) {
    const long w = static_cast<long>(jbg_dec_getwidth(&s)), h = static_cast<long>(jbg_dec_getheight(&s));
    const BYTE* px = jbg_dec_getimage(&s, 0);
    ok = px && img->Create(w, h, 1, CXIMAGE_FORMAT_JBG);
    if (ok) {
      // A set bit is black.
      img->SetPaletteColor(0, 255, 255, 255);
      img->SetPaletteColor(1, 0, 0, 0);
      const size_t bpr = (w + 7) / 8;
      for (long y = 0; y < h; ++y) std::memcpy(img->GetBits(h - 1 - y), px + y * bpr, bpr);
    }
  }
  jbg_dec_free(&s);
  return ok;
}

// The header only: a probe never decodes (it runs on every unknown file).
bool Probe(const BYTE* d, size_t n) { return Header(d, n); }
bool Load(CxImage& img, const BYTE* d, size_t n) { return Decode(&img, d, n); }

void Out(unsigned char* start, size_t len, void* file) {
  static_cast<std::vector<BYTE>*>(file)->insert(static_cast<std::vector<BYTE>*>(file)->end(), start, start + len);
}

bool Save(const CxImage& img, std::vector<BYTE>& out) {
  if (!img.IsValid()) return false;
  const long w = img.GetWidth(), h = img.GetHeight();
  const size_t bpr = (w + 7) / 8;
  std::vector<BYTE> plane(bpr * h, 0);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      RGBQUAD c = img.GetPixelColor(x, h - 1 - y, false);
      if (Gray(c.rgbRed, c.rgbGreen, c.rgbBlue) < 128) plane[y * bpr + (x >> 3)] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
  unsigned char* planes[1] = {plane.data()};
  out.clear();
  jbg_enc_state s;
  jbg_enc_init(&s, static_cast<unsigned long>(w), static_cast<unsigned long>(h), 1, planes, Out, &out);
  jbg_enc_out(&s);
  jbg_enc_free(&s);
  return !out.empty();
}

}  // namespace

extern const Codec kCodecJbig = {CXIMAGE_FORMAT_JBG, "jbg;jbig;bie", Probe, Load, Save};

}  // namespace kx
