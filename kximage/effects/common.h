// Plumbing the effect families share: depth check, a snapshot of the
// pixels, per-pixel and per-row application through the one row loop
// (selection blended, alpha kept), bilinear sampling and blurs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "kximage/core/buffer.h"
#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"
#include "kximage/kximage.h"

namespace kx {
namespace fx {

// Valid and at 24 or 32 bits (palettes are raised to 24); false otherwise.
bool Prepare(CxImage& img);
inline int Channels(const CxImage& img) { return img.GetBpp() / 8; }

using kx::PixelBuffer;

// A copy of the pixel rows, read while the picture is rewritten.
struct Snapshot {
  PixelBuffer data;
  long w = 0, h = 0, stride = 0;
  int c = 3;
  explicit Snapshot(const CxImage& img);
  Snapshot(long w_, long h_, int c_) : w(w_), h(h_), stride(w_ * c_), c(c_) { data.assign(size_t(stride) * h, 0); }
  // Rows left as they come, for a pass that writes every one of them.
  enum Unfilled { kUnfilled };
  Snapshot(long w_, long h_, int c_, Unfilled) : w(w_), h(h_), stride(w_ * c_), c(c_) { data.resize(size_t(stride) * h); }
  const BYTE* Row(long y) const { return data.data() + size_t(y) * stride; }
  BYTE* Row(long y) { return data.data() + size_t(y) * stride; }
  const BYTE* At(long x, long y) const { return Row(y) + size_t(x) * c; }
};

// Rows [y0, y1) the selection touches (all rows without one).
void RowSpan(const CxImage& img, long& y0, long& y1);

// Writes the kernel's new row (w * channels bytes) into the picture,
// blended by the selection; the alpha byte of 32-bit pixels is kept unless
// writeAlpha. Returns false when the escape flag stopped it.
bool MapRows(CxImage& img, const std::function<void(long y, BYTE* out)>& kernel, bool writeAlpha = false);

// Writes a pixel's new value, blended by its selection level s (> 0).
inline void PutSelected(BYTE* p, BYTE b, BYTE g, BYTE r, BYTE s) {
  if (s == 255) {
    p[0] = b; p[1] = g; p[2] = r;
  } else {
    p[0] = BYTE(p[0] + ((int(b) - p[0]) * s) / 255);
    p[1] = BYTE(p[1] + ((int(g) - p[1]) * s) / 255);
    p[2] = BYTE(p[2] + ((int(r) - p[2]) * s) / 255);
  }
}

// rowFn(row, sel, w, channels) on every row the selection reaches (sel is
// null without a selection).
template <class R>
bool SelectedRows(CxImage& img, R rowFn) {
  if (!Prepare(img)) return false;
  const long w = img.GetWidth();
  const int c = Channels(img);
  long y0, y1;
  RowSpan(img, y0, y1);
  return ForEachRow(img, y0, y1, [&](long y, const BYTE* sel) { rowFn(img.GetBits(y), sel, w, c); });
}

// fn(b, g, r) on every selected pixel, blended by the selection.
template <class F>
bool PerPixel(CxImage& img, F fn) {
  return SelectedRows(img, [&](BYTE* p, const BYTE* sel, long w, int c) {
    if (!sel) {  // the common case: no blending to do
      for (long x = 0; x < w; ++x, p += c) fn(p[0], p[1], p[2]);
      return;
    }
    for (long x = 0; x < w; ++x, p += c) {
      BYTE s = sel[x];
      if (!s) continue;
      BYTE b = p[0], g = p[1], r = p[2];
      fn(b, g, r);
      PutSelected(p, b, g, r, s);
    }
  });
}

// As PerPixel, but fnN(b, g, r) gets N pixels at a time as ints (arrays of
// N, written back as bytes clamped to 0..255; the lanes past a row's last
// selected pixel hold zeros and are dropped).
template <int N, class FN>
bool PerPixelBy(CxImage& img, FN fnN) {
  return SelectedRows(img, [&](BYTE* row, const BYTE* sel, long w, int c) {
    alignas(32) int b[N], g[N], r[N];
    if (!sel) {  // every pixel: straight runs of N, no blending
      for (long x0 = 0; x0 < w; x0 += N) {
        const int n = int(std::min<long>(N, w - x0));
        BYTE* p = row + x0 * c;
        for (int i = 0; i < n; ++i) b[i] = p[i * c], g[i] = p[i * c + 1], r[i] = p[i * c + 2];
        for (int i = n; i < N; ++i) b[i] = g[i] = r[i] = 0;
        fnN(b, g, r);
        for (int i = 0; i < n; ++i)
          p[i * c] = kx::ClampByte(b[i]), p[i * c + 1] = kx::ClampByte(g[i]), p[i * c + 2] = kx::ClampByte(r[i]);
      }
      return;
    }
    long at[N];
    int k = 0;
    auto flush = [&] {
      for (int i = k; i < N; ++i) b[i] = g[i] = r[i] = 0;
      fnN(b, g, r);
      for (int i = 0; i < k; ++i)
        PutSelected(row + at[i] * c, kx::ClampByte(b[i]), kx::ClampByte(g[i]), kx::ClampByte(r[i]),
                    sel[at[i]]);
      k = 0;
    };
    for (long x = 0; x < w; ++x) {
      if (!sel[x]) continue;
      const BYTE* p = row + x * c;
      b[k] = p[0], g[k] = p[1], r[k] = p[2], at[k] = x;
      if (++k == N) flush();
    }
    if (k) flush();
  });
}

// Three tables (blue, green, red) applied to the selected pixels.
bool ApplyLut(CxImage& img, const BYTE* lb, const BYTE* lg, const BYTE* lr);

// Bilinear sample of all channels at (x, y), clamped to the edges.
inline void Bilinear(const Snapshot& s, float x, float y, BYTE* out) {
  // Written so that NaN lands on 0 as well (every comparison with it fails).
  x = x > 0.0f ? std::min(x, float(s.w - 1)) : 0.0f;
  y = y > 0.0f ? std::min(y, float(s.h - 1)) : 0.0f;
  long x0 = long(x), y0 = long(y);
  long x1 = std::min(x0 + 1, s.w - 1), y1 = std::min(y0 + 1, s.h - 1);
  int fx = int((x - x0) * 256), fy = int((y - y0) * 256);
  const BYTE* a = s.At(x0, y0);
  const BYTE* b = s.At(x1, y0);
  const BYTE* c = s.At(x0, y1);
  const BYTE* d = s.At(x1, y1);
  for (int k = 0; k < s.c; ++k) {
    int top = a[k] * (256 - fx) + b[k] * fx;
    int bot = c[k] * (256 - fx) + d[k] * fx;
    out[k] = BYTE((top * (256 - fy) + bot * fy + 32768) >> 16);
  }
}

// Inverse mapping: map(x, y, sx, sy) gives the source point of (x, y).
template <class Map>
bool Distort(CxImage& img, Map map) {
  if (!Prepare(img)) return false;
  Snapshot src(img);
  const long w = src.w;
  const int c = src.c;
  return MapRows(img, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      float sx, sy;
      map(x, y, sx, sy);
      Bilinear(src, sx, sy, out + x * c);
    }
  });
}

// Row y of s with r pixels of edge replication on each side, into buf
// (w + 2r pixels); rows outside the picture are clamped.
inline const BYTE* PaddedRow(const Snapshot& s, long y, long r, std::vector<BYTE>& buf) {
  y = std::min(std::max(y, 0L), s.h - 1);
  const int c = s.c;
  buf.resize(size_t(s.w + 2 * r) * c);
  const BYTE* row = s.Row(y);
  for (long i = 0; i < r; ++i) {
    std::memcpy(&buf[size_t(i) * c], row, size_t(c));
    std::memcpy(&buf[size_t(s.w + r + i) * c], row + (s.w - 1) * c, size_t(c));
  }
  std::memcpy(&buf[size_t(r) * c], row, size_t(s.stride));
  return buf.data();
}

// Gaussian blur of a c-channel byte buffer in place (sigma in pixels),
// separable; large sigmas by three box passes of running sums. Lines run
// through owner's loop (escape flag, progress); false when stopped.
bool BlurBuffer(CxImage& owner, Snapshot& buf, float sigma);
// The colour channels of the picture itself blurred (its alpha kept), for a
// picture without a selection; false when the escape flag stopped it.
bool BlurPicture(CxImage& img, float sigma);
// The same on a single-channel float plane, w x h, no escape checks.
void BlurPlane(std::vector<float>& plane, long w, long h, float sigma);

// Luminance 0..255.
inline int Luma(int r, int g, int b) { return (r * 77 + g * 150 + b * 29) >> 8; }

// RGB <-> HSL, h in [0, 6), s and l in [0, 1].
void RgbToHsl(int r, int g, int b, float& h, float& s, float& l);
void HslToRgb(float h, float s, float l, int& r, int& g, int& b);

// Deterministic per-pixel noise (the same picture gives the same result).
inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Centre in picture pixels: (0, 0) stands for the picture's centre.
inline void Centre(const CxImage& img, double& cx, double& cy) {
  if (cx == 0.0 && cy == 0.0) {
    cx = img.GetWidth() / 2.0;
    cy = img.GetHeight() / 2.0;
  }
}

}  // namespace fx
}  // namespace kx
