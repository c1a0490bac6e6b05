#include "kximage/effects/common.h"

#include <algorithm>
#include <cmath>

namespace kx {
namespace fx {

bool Prepare(CxImage& img) {
  if (!img.IsValid()) return false;
  if (img.GetBpp() < 24 && !img.IncreaseBpp(24)) return false;
  return img.GetBpp() == 24 || img.GetBpp() == 32;
}

Snapshot::Snapshot(const CxImage& img) {
  w = img.GetWidth();
  h = img.GetHeight();
  c = img.GetBpp() / 8;
  stride = w * c;
  data.resize(size_t(stride) * h);
  // Each worker copies its own rows, so their pages are first touched in parallel.
  const long strip = 64;
  ParallelFor((h + strip - 1) / strip, [&](long s) {
    for (long y = s * strip, y1 = std::min(h, y + strip); y < y1; ++y)
      std::memcpy(Row(y), img.GetBits(y), size_t(stride));
  });
}

void RowSpan(const CxImage& img, long& y0, long& y1) {
  y0 = 0;
  y1 = img.GetHeight();
  if (img.SelectionIsValid()) {
    RECT r;
    img.SelectionGetBox(r);
    y0 = std::max(0L, long(std::min(r.bottom, r.top)));
    y1 = std::min<long>(img.GetHeight(), std::max(r.bottom, r.top));
  }
}

bool MapRows(CxImage& img, const std::function<void(long, BYTE*)>& kernel, bool writeAlpha) {
  const long w = img.GetWidth();
  const int c = Channels(img);
  const int n = (c == 4 && !writeAlpha) ? 3 : c;
  long y0, y1;
  RowSpan(img, y0, y1);
  return ForEachRow(img, y0, y1, [&](long y, const BYTE* sel) {
    thread_local std::vector<BYTE> tmp;
    tmp.resize(size_t(w) * c);
    BYTE* dst = img.GetBits(y);
    std::memcpy(tmp.data(), dst, tmp.size());
    kernel(y, tmp.data());
    const BYTE* s = tmp.data();
    for (long x = 0; x < w; ++x, dst += c, s += c) {
      BYTE m = sel ? sel[x] : 255;
      if (m == 255) {
        for (int k = 0; k < n; ++k) dst[k] = s[k];
      } else if (m) {
        for (int k = 0; k < n; ++k) dst[k] = BYTE(dst[k] + ((int(s[k]) - dst[k]) * m) / 255);
      }
    }
  });
}

bool ApplyLut(CxImage& img, const BYTE* lb, const BYTE* lg, const BYTE* lr) {
  if (!Prepare(img)) return false;
  if (!img.GetSelectionMask()) {
    // The common case row by row, with the tables copied to the stack:
    // through byte references the compiler must reload them every pixel.
    const long w = img.GetWidth();
    const int c = Channels(img);
    long y0, y1;
    RowSpan(img, y0, y1);
    return ForEachRow(img, y0, y1, [&](long y, const BYTE*) {
      BYTE B[256], G[256], R[256];
      std::memcpy(B, lb, 256);
      std::memcpy(G, lg, 256);
      std::memcpy(R, lr, 256);
      BYTE* p = img.GetBits(y);
      for (long x = 0; x < w; ++x, p += c) {
        const BYTE b = B[p[0]], g = G[p[1]], r = R[p[2]];
        p[0] = b;
        p[1] = g;
        p[2] = r;
      }
    });
  }
  return PerPixel(img, [&](BYTE& b, BYTE& g, BYTE& r) {
    b = lb[b];
    g = lg[g];
    r = lr[r];
  });
}

namespace {

// Box widths whose three passes approximate a Gaussian of sigma.
void BoxesForGauss(float sigma, int r[3]) {
  float wIdeal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int wl = int(std::floor(wIdeal));
  if (wl % 2 == 0) --wl;
  int wu = wl + 2;
  float mIdeal = (12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4 * wl - 4);
  int m = int(std::round(mIdeal));
  for (int i = 0; i < 3; ++i) r[i] = ((i < m ? wl : wu) - 1) / 2;
}

// Rows of pixels of c bytes of which the first n channels are blurred
// (n is c, or 3 to keep the alpha byte of 4-byte pixels).
struct PlaneView {
  BYTE* base;
  long w, h;
  ptrdiff_t stride;
  int c, n;
  BYTE* Row(long y) const { return base + y * stride; }
};

inline BYTE Rounded(int sum, float inv) { return BYTE(float(sum) * inv + 0.5f); }

// One box pass along a row of w pixels of C bytes, channels [0, N), edges
// repeated; in and out are different buffers. All channels of a pixel in
// one step: their running sums are independent, so they overlap in the
// processor instead of the row being swept once per channel.
template <int C, int N>
void BoxRowT(const BYTE* in, BYTE* out, long w, int r) {
  const float inv = 1.0f / float(2 * r + 1);
  const long last = w - 1;
  int sum[N];
  for (int k = 0; k < N; ++k) {
    sum[k] = in[k] * (r + 1);
    for (long i = 1; i <= r; ++i) sum[k] += in[std::min(i, last) * C + k];
  }
  long x = 0;
  // Left edge: the window reaches past the first pixel.
  for (const long e = std::min<long>(w, r); x < e; ++x) {
    const BYTE* add = in + std::min(x + r + 1, last) * C;
    for (int k = 0; k < N; ++k) {
      out[x * C + k] = Rounded(sum[k], inv);
      sum[k] += add[k] - in[k];
    }
  }
  // Middle: no clamping.
  for (const long e = w - r - 1; x < e; ++x) {
    const BYTE* add = in + (x + r + 1) * C;
    const BYTE* sub = in + (x - r) * C;
    for (int k = 0; k < N; ++k) {
      out[x * C + k] = Rounded(sum[k], inv);
      sum[k] += add[k] - sub[k];
    }
  }
  for (; x < w; ++x) {
    const BYTE* sub = in + std::max(x - r, 0L) * C;
    for (int k = 0; k < N; ++k) {
      out[x * C + k] = Rounded(sum[k], inv);
      sum[k] += in[last * C + k] - sub[k];
    }
  }
}

// n is c, or 3 for 4-byte pixels whose alpha byte is kept.
void BoxRow(const BYTE* in, BYTE* out, long w, int c, int n, int r) {
  switch (c) {
    case 1: BoxRowT<1, 1>(in, out, w, r); break;
    case 3: BoxRowT<3, 3>(in, out, w, r); break;
    default: n == 3 ? BoxRowT<4, 3>(in, out, w, r) : BoxRowT<4, 4>(in, out, w, r); break;
  }
}

// One box pass down a column block of h rows of nb bytes, edges repeated.
void BoxColumn(const BYTE* in, BYTE* out, long h, long nb, int r, int* sum) {
  const float inv = 1.0f / float(2 * r + 1);
  const long last = h - 1;
  for (long k = 0; k < nb; ++k) sum[k] = in[k] * (r + 1);
  for (long i = 1; i <= r; ++i) {
    const BYTE* row = in + std::min(i, last) * nb;
    for (long k = 0; k < nb; ++k) sum[k] += row[k];
  }
  for (long y = 0; y < h; ++y) {
    BYTE* o = out + y * nb;
    const BYTE* add = in + std::min(y + r + 1, last) * nb;
    const BYTE* sub = in + std::max(y - r, 0L) * nb;
    for (long k = 0; k < nb; ++k) {
      o[k] = Rounded(sum[k], inv);
      sum[k] += add[k] - sub[k];
    }
  }
}

// Three box passes of radii r[] approximate the Gaussian. Horizontal and
// vertical passes act on different axes, so all three horizontal passes run
// on a row while it is in cache, then all three vertical ones on a strip of
// columns: two sweeps over the picture instead of six.
bool BoxBlur(CxImage& owner, const PlaneView& v, const int r[3]) {
  int rx[3], ry[3];
  for (int i = 0; i < 3; ++i) {
    rx[i] = int(std::min<long>(r[i], std::max(1L, v.w)));
    ry[i] = int(std::min<long>(r[i], std::max(1L, v.h)));
  }
  const size_t rowBytes = size_t(v.w) * v.c;
  if (!ForEachLine(owner, v.h, [&](long y) {
        thread_local PixelBuffer a, b;
        a.resize(rowBytes);
        b.resize(rowBytes);
        // The row itself is read by the first pass and written by the last;
        // channels past n are neither read nor written.
        BYTE* row = v.Row(y);
        BoxRow(row, b.data(), v.w, v.c, v.n, rx[0]);
        BoxRow(b.data(), a.data(), v.w, v.c, v.n, rx[1]);
        BoxRow(a.data(), row, v.w, v.c, v.n, rx[2]);
      }))
    return false;
  const long cols = 32, strips = (v.w + cols - 1) / cols;
  return ForEachLine(owner, strips, [&](long s) {
    const long x0 = s * cols, x1 = std::min(v.w, x0 + cols);
    const long nb = (x1 - x0) * v.c;
    thread_local PixelBuffer a, b;
    thread_local std::vector<int> sum;
    a.resize(size_t(nb) * v.h);
    b.resize(size_t(nb) * v.h);
    sum.resize(size_t(nb));
    for (long y = 0; y < v.h; ++y) std::memcpy(&a[size_t(y) * nb], v.Row(y) + x0 * v.c, size_t(nb));
    BoxColumn(a.data(), b.data(), v.h, nb, ry[0], sum.data());
    BoxColumn(b.data(), a.data(), v.h, nb, ry[1], sum.data());
    BoxColumn(a.data(), b.data(), v.h, nb, ry[2], sum.data());
    for (long y = 0; y < v.h; ++y) {
      const BYTE* src = &b[size_t(y) * nb];
      BYTE* dst = v.Row(y) + x0 * v.c;
      if (v.n == v.c) {
        std::memcpy(dst, src, size_t(nb));
      } else {
        for (long i = 0; i < nb; i += v.c)
          for (int k = 0; k < v.n; ++k) dst[i + k] = src[i + k];
      }
    }
  });
}

// Beyond a few picture sizes every box covers the whole picture anyway;
// bounding sigma keeps the box radii inside int.
float BoundedSigma(float sigma, long w, long h) { return std::min(sigma, 4.0f * float(std::max(w, h)) + 4.0f); }

std::vector<float> GaussKernel(float sigma, int& radius) {
  radius = std::max(1, int(std::ceil(sigma * 3)));
  std::vector<float> k(2 * radius + 1);
  float s = 0;
  for (int i = -radius; i <= radius; ++i) s += k[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
  for (float& v : k) v /= s;
  return k;
}

inline BYTE RoundedF(float v) { return BYTE(std::min(255.0f, v + 0.5f)); }

// acc[j] = sum of k[rad + i] * (lo_i[j] + hi_i[j]) over the taps, where
// row(d) gives the samples d steps away; one loop over j per tap pair, so
// the compiler can vectorise it.
template <class T, class RowAt>
void Taps(float* acc, long n, const std::vector<float>& k, int rad, RowAt row) {
  const T* m = row(0);
  const float km = k[rad];
  for (long j = 0; j < n; ++j) acc[j] = km * float(m[j]);
  for (int i = 1; i <= rad; ++i) {
    const float kv = k[rad + i];
    const T* lo = row(-i);
    const T* hi = row(i);
    for (long j = 0; j < n; ++j) acc[j] += kv * (float(lo[j]) + float(hi[j]));
  }
}

// The first n of every c bytes of src into dst.
inline void PutChannels(const float* src, BYTE* dst, long pixels, int c, int n) {
  if (n == c) {
    for (long j = 0; j < pixels * c; ++j) dst[j] = RoundedF(src[j]);
    return;
  }
  for (long x = 0; x < pixels; ++x)
    for (int q = 0; q < n; ++q) dst[x * c + q] = RoundedF(src[x * c + q]);
}

// The direct kernel of a small sigma, separable and in place: every row
// through the horizontal taps, then strips of columns through the vertical
// ones, each pass rounded to bytes. No copy of the picture: a row needs
// only itself, a strip of columns only its own copy.
bool DirectBlur(CxImage& owner, const PlaneView& v, float sigma) {
  int rad;
  const std::vector<float> k = GaussKernel(sigma, rad);
  const long w = v.w, h = v.h;
  const int c = v.c;
  const long n = w * c;
  if (w <= 0 || h <= 0) return true;
  if (!ForEachLine(owner, h, [&](long y) {
        thread_local std::vector<float> in, acc;
        in.resize(size_t(w + 2 * rad) * c);
        acc.resize(size_t(n));
        BYTE* row = v.Row(y);
        // The row with rad pixels of its edges repeated on each side.
        for (long i = 0; i < rad; ++i)
          for (int q = 0; q < c; ++q) {
            in[size_t(i) * c + q] = row[q];
            in[size_t(w + rad + i) * c + q] = row[(w - 1) * c + q];
          }
        float* mid = in.data() + size_t(rad) * c;
        for (long j = 0; j < n; ++j) mid[j] = row[j];
        Taps<float>(acc.data(), n, k, rad, [&](long d) { return mid + d * c; });
        PutChannels(acc.data(), row, w, c, v.n);
      }))
    return false;
  const long cols = 32, strips = (w + cols - 1) / cols;
  return ForEachLine(owner, strips, [&](long s) {
    const long x0 = s * cols, x1 = std::min(w, x0 + cols);
    const long nb = (x1 - x0) * c;
    thread_local PixelBuffer strip;
    thread_local std::vector<float> acc;
    strip.resize(size_t(nb) * h);
    acc.resize(size_t(nb));
    for (long y = 0; y < h; ++y) std::memcpy(&strip[size_t(y) * nb], v.Row(y) + x0 * c, size_t(nb));
    for (long y = 0; y < h; ++y) {
      Taps<BYTE>(acc.data(), nb, k, rad,
                 [&](long d) { return &strip[size_t(std::min(std::max(y + d, 0L), h - 1)) * nb]; });
      PutChannels(acc.data(), v.Row(y) + x0 * c, x1 - x0, c, v.n);
    }
  });
}

}  // namespace

bool BlurBuffer(CxImage& owner, Snapshot& b, float sigma) {
  if (!std::isfinite(sigma)) return false;
  if (sigma <= 0.0f) return true;
  const long w = b.w, h = b.h;
  sigma = BoundedSigma(sigma, w, h);
  const int c = b.c;
  if (sigma > 3.0f) {
    int r[3];
    BoxesForGauss(sigma, r);
    return BoxBlur(owner, PlaneView{b.data.data(), w, h, b.stride, c, c}, r);
  }
  return DirectBlur(owner, PlaneView{b.data.data(), w, h, b.stride, c, c}, sigma);
}

bool BlurPicture(CxImage& img, float sigma) {
  if (!std::isfinite(sigma)) return false;
  if (sigma <= 0.0f) return true;
  const long w = img.GetWidth(), h = img.GetHeight();
  sigma = BoundedSigma(sigma, w, h);
  if (img.SelectionIsValid() || h <= 0) {
    Snapshot buf(img);
    if (!BlurBuffer(img, buf, sigma)) return false;
    const size_t n = size_t(buf.stride);
    return MapRows(img, [&](long y, BYTE* out) { std::memcpy(out, buf.Row(y), n); });
  }
  // No selection to blend with: the rows are blurred where they are, with no
  // copy of the picture.
  const int c = Channels(img);
  const PlaneView v{img.GetBits(0), w, h, ptrdiff_t(img.GetEffWidth()), c, 3};
  if (sigma <= 3.0f) return DirectBlur(img, v, sigma);
  int r[3];
  BoxesForGauss(sigma, r);
  return BoxBlur(img, v, r);
}

void BlurPlane(std::vector<float>& p, long w, long h, float sigma) {
  if (!(sigma > 0.0f) || w <= 0 || h <= 0) return;
  sigma = std::min(sigma, float(std::max(w, h)));  // wider is flat already
  int rad;
  std::vector<float> k = GaussKernel(sigma, rad);
  std::vector<float> tmp(p.size());
  ParallelFor(h, [&](long y) {
    const float* in = &p[size_t(y) * w];
    float* out = &tmp[size_t(y) * w];
    for (long x = 0; x < w; ++x) {
      float a = 0;
      for (int i = -rad; i <= rad; ++i) a += k[i + rad] * in[std::min(std::max(x + i, 0L), w - 1)];
      out[x] = a;
    }
  });
  ParallelFor(h, [&](long y) {
    float* out = &p[size_t(y) * w];
    std::fill(out, out + w, 0.0f);
    for (int i = -rad; i <= rad; ++i) {
      const float* in = &tmp[size_t(std::min(std::max(y + i, 0L), h - 1)) * w];
      float kv = k[i + rad];
      for (long x = 0; x < w; ++x) out[x] += kv * in[x];
    }
  });
}

void RgbToHsl(int r, int g, int b, float& h, float& s, float& l) {
  float rf = r / 255.0f, gf = g / 255.0f, bf = b / 255.0f;
  float mx = std::max(rf, std::max(gf, bf)), mn = std::min(rf, std::min(gf, bf));
  l = (mx + mn) / 2;
  float d = mx - mn;
  if (d <= 0.0f) {
    h = s = 0;
    return;
  }
  s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  if (mx == rf) h = (gf - bf) / d + (gf < bf ? 6 : 0);
  else if (mx == gf) h = (bf - rf) / d + 2;
  else h = (rf - gf) / d + 4;
}

static float HueToChannel(float p, float q, float t) {
  if (t < 0) t += 6;
  if (t >= 6) t -= 6;
  if (t < 1) return p + (q - p) * t;
  if (t < 3) return q;
  if (t < 4) return p + (q - p) * (4 - t);
  return p;
}

void HslToRgb(float h, float s, float l, int& r, int& g, int& b) {
  if (s <= 0.0f) {
    r = g = b = int(l * 255 + 0.5f);
    return;
  }
  float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  float p = 2 * l - q;
  r = int(HueToChannel(p, q, h + 2) * 255 + 0.5f);
  g = int(HueToChannel(p, q, h) * 255 + 0.5f);
  b = int(HueToChannel(p, q, h - 2) * 255 + 0.5f);
}

}  // namespace fx
}  // namespace kx
