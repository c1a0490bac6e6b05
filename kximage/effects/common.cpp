#include "kximage/effects/common.h"

#include <algorithm>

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
  for (long y = 0; y < h; ++y) std::memcpy(Row(y), img.GetBits(y), size_t(stride));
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

void BoxRow(const BYTE* in, BYTE* out, long w, int c, int r) {
  const int norm = 2 * r + 1;
  for (int k = 0; k < c; ++k) {
    int sum = 0;
    for (long i = -r; i <= r; ++i) sum += in[std::min(std::max(i, 0L), w - 1) * c + k];
    for (long x = 0; x < w; ++x) {
      out[x * c + k] = BYTE((sum + norm / 2) / norm);
      long add = std::min(x + r + 1, w - 1), sub = std::max(x - r, 0L);
      sum += in[add * c + k] - in[sub * c + k];
    }
  }
}

// One box pass down a strip of columns [x0, x1).
void BoxColumns(Snapshot& b, long x0, long x1, int r) {
  const int c = b.c;
  const long h = b.h;
  const int norm = 2 * r + 1;
  const long n = (x1 - x0) * c;
  std::vector<int> sum(n, 0);
  std::vector<BYTE> col(size_t(n) * h);
  for (long y = 0; y < h; ++y) std::memcpy(&col[size_t(y) * n], b.Row(y) + x0 * c, n);
  for (long i = -r; i <= r; ++i) {
    const BYTE* row = &col[size_t(std::min(std::max(i, 0L), h - 1)) * n];
    for (long k = 0; k < n; ++k) sum[k] += row[k];
  }
  for (long y = 0; y < h; ++y) {
    BYTE* out = b.Row(y) + x0 * c;
    const BYTE* add = &col[size_t(std::min(y + r + 1, h - 1)) * n];
    const BYTE* sub = &col[size_t(std::max(y - r, 0L)) * n];
    for (long k = 0; k < n; ++k) {
      out[k] = BYTE((sum[k] + norm / 2) / norm);
      sum[k] += add[k] - sub[k];
    }
  }
}

std::vector<float> GaussKernel(float sigma, int& radius) {
  radius = std::max(1, int(std::ceil(sigma * 3)));
  std::vector<float> k(2 * radius + 1);
  float s = 0;
  for (int i = -radius; i <= radius; ++i) s += k[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
  for (float& v : k) v /= s;
  return k;
}

}  // namespace

bool BlurBuffer(CxImage& owner, Snapshot& b, float sigma) {
  if (sigma <= 0.0f) return true;
  const long w = b.w, h = b.h;
  const int c = b.c;
  if (sigma > 3.0f) {
    int r[3];
    BoxesForGauss(sigma, r);
    const long strips = (w + 31) / 32;
    for (int pass = 0; pass < 3; ++pass) {
      int rx = int(std::min<long>(r[pass], std::max(1L, w)));
      int ry = int(std::min<long>(r[pass], std::max(1L, h)));
      if (!ForEachLine(owner, h, [&](long y) {
            std::vector<BYTE> tmp(b.Row(y), b.Row(y) + b.stride);
            BoxRow(tmp.data(), b.Row(y), w, c, rx);
          }))
        return false;
      if (!ForEachLine(owner, strips, [&](long s) { BoxColumns(b, s * 32, std::min(w, s * 32 + 32), ry); }))
        return false;
    }
    return true;
  }
  int rad;
  std::vector<float> k = GaussKernel(sigma, rad);
  const long n = w * c;
  // Small sigmas: the direct kernel, in strips of rows whose horizontal
  // pass stays in cache, each tap pair of the symmetric kernel summed
  // before it is weighted. The strips read the picture as it was.
  const Snapshot src = b;
  const long strip = 64, strips = (h + strip - 1) / strip;
  return ForEachLine(owner, strips, [&](long s) {
    const long y0 = s * strip, y1 = std::min(h, y0 + strip);
    const long r0 = std::max(0L, y0 - rad), r1 = std::min(h, y1 + rad);
    thread_local std::vector<BYTE> padded;
    thread_local std::vector<float> pf, hb, acc;
    hb.resize(size_t(r1 - r0) * n);
    for (long yy = r0; yy < r1; ++yy) {
      const BYTE* in = PaddedRow(src, yy, rad, padded);
      pf.assign(in, in + size_t(n + 2 * rad * c));
      float* out = &hb[size_t(yy - r0) * n];
      const float* mid = pf.data() + size_t(rad) * c;
      const float km = k[rad];
      for (long j = 0; j < n; ++j) out[j] = km * mid[j];
      for (int i = 1; i <= rad; ++i) {
        const float kv = k[rad + i];
        const float* lo = mid - size_t(i) * c;
        const float* hi = mid + size_t(i) * c;
        for (long j = 0; j < n; ++j) out[j] += kv * (lo[j] + hi[j]);
      }
    }
    acc.resize(n);
    auto row = [&](long yy) { return &hb[size_t(std::min(std::max(yy, 0L), h - 1) - r0) * n]; };
    for (long y = y0; y < y1; ++y) {
      const float* m = row(y);
      const float km = k[rad];
      for (long j = 0; j < n; ++j) acc[j] = km * m[j];
      for (int i = 1; i <= rad; ++i) {
        const float kv = k[rad + i];
        const float* lo = row(y - i);
        const float* hi = row(y + i);
        for (long j = 0; j < n; ++j) acc[j] += kv * (lo[j] + hi[j]);
      }
      BYTE* out = b.Row(y);
      for (long j = 0; j < n; ++j) out[j] = BYTE(std::min(255.0f, acc[j] + 0.5f));
    }
  });
}

void BlurPlane(std::vector<float>& p, long w, long h, float sigma) {
  if (sigma <= 0.0f || w <= 0 || h <= 0) return;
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
