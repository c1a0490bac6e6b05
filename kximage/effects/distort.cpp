// Geometric distortions: every one is an inverse map sampled bilinearly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kximage/effects/common.h"

using namespace kx::fx;

bool CKXImage::EffectBulge(long level, double cx, double cy) try {
  if (!Prepare(*this) || level < -200 || level > 100 || !std::isfinite(cx) || !std::isfinite(cy)) return false;
  if (level == 0) return true;
  const float fx = float(cx), fy = float(cy);
  const float radius = std::min(GetWidth(), GetHeight()) / 2.0f;
  const float k = level / 100.0f;
  // Inside the radius the distance is remapped: r' = r^(1 + k) (normalised),
  // so a positive level magnifies the middle, a negative one pinches it.
  return Distort(*this, [&](long x, long y, float& sx, float& sy) {
    float u = x - fx, v = y - fy, r = std::sqrt(u * u + v * v) / radius;
    if (r >= 1.0f || r <= 0.0f) {
      sx = float(x);
      sy = float(y);
      return;
    }
    float e = k >= 0 ? 1 + k : 1 / (1 - k);
    float f = std::pow(r, e - 1);
    sx = fx + u * f;
    sy = fy + v * f;
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectTwist(long twist, long size, double cx, double cy) try {
  if (!Prepare(*this) || size < 1 || !std::isfinite(cx) || !std::isfinite(cy)) return false;
  if (twist == 0) return true;
  Centre(*this, cx, cy);
  const float fx = float(cx), fy = float(cy);
  const float radius = std::hypot(float(GetWidth()), float(GetHeight())) / 2 * size / 100.0f;
  const float turn = twist * 10.0f * float(M_PI) / 180.0f;  // ten degrees a step at the centre
  return Distort(*this, [&](long x, long y, float& sx, float& sy) {
    float u = x - fx, v = y - fy, r = std::sqrt(u * u + v * v);
    if (r >= radius) {
      sx = float(x);
      sy = float(y);
      return;
    }
    float t = 1 - r / radius;
    float a = turn * t * t;
    float cs = std::cos(a), sn = std::sin(a);
    sx = fx + u * cs - v * sn;
    sy = fy + u * sn + v * cs;
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectWave(long wavelength, long amplitude, double phase) try {
  if (!Prepare(*this) || wavelength < 1 || !std::isfinite(phase)) return false;
  if (amplitude == 0) return true;
  phase = std::fmod(phase, 2 * M_PI);  // a huge phase would leave float's range
  // Like ImageMagick's -wave, but the picture keeps its size: rows are
  // displaced vertically along a sine over x.
  const float k = 2 * float(M_PI) / (wavelength * 10.0f), a = float(amplitude), ph = float(phase);
  return Distort(*this, [&](long x, long y, float& sx, float& sy) {
    sx = float(x) + a * std::sin(k * y + ph) * 0.5f;
    sy = float(y) + a * std::sin(k * x + ph);
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectRipple(long length, long amount, bool bSine) try {
  if (!Prepare(*this) || length < 1) return false;
  if (amount == 0) return true;
  const float cx = GetWidth() / 2.0f, cy = GetHeight() / 2.0f;
  const float period = float(length), a = amount / 4.0f;
  // Concentric water rings around the centre.
  return Distort(*this, [&](long x, long y, float& sx, float& sy) {
    float u = x - cx, v = y - cy, r = std::sqrt(u * u + v * v) + 1e-3f;
    float t = r / period;
    float wave = bSine ? std::sin(t * 2 * float(M_PI)) : (std::fabs(2 * (t - std::floor(t)) - 1) * 2 - 1);
    float d = a * wave;
    sx = x + u / r * d;
    sy = y + v / r * d;
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectRibbon(long amplitude, long frequency) try {
  if (!Prepare(*this)) return false;
  if (amplitude == 0) return true;
  const float h = float(GetHeight()), w = float(GetWidth());
  const float a = amplitude * h / 600.0f, f = (frequency / 20.0f + 0.5f) * 2 * float(M_PI) / w;
  // A ribbon: columns rise and fall along a slow sine and the band leans
  // with its slope, like cloth in the wind.
  return Distort(*this, [&](long x, long y, float& sx, float& sy) {
    float s = std::sin(x * f), slope = std::cos(x * f);
    sx = x + a * 0.2f * slope * (y - h / 2) / h;
    sy = y + a * s;
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectShift(long size) try {
  if (!Prepare(*this) || size < 1) return false;
  const long w = GetWidth();
  const int c = Channels(*this);
  Snapshot src(*this);
  // Bands of a few rows each move sideways by a random amount.
  return MapRows(*this, [&](long y, BYTE* out) {
    long band = y / std::max(1L, size / 3 + 1);
    long d = long(Hash(uint32_t(band), 3, uint32_t(size)) % uint32_t(2 * size + 1)) - size;
    const BYTE* row = src.Row(y);
    for (long x = 0; x < w; ++x) {
      long sx = std::min(std::max(x - d, 0L), w - 1);
      std::memcpy(out + x * c, row + sx * c, size_t(c));
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectIllusion(long amount) try {
  if (!Prepare(*this) || amount < 1) return false;
  Snapshot src(*this);
  const long w = src.w, h = src.h;
  const int c = src.c;
  const float cx = w / 2.0f, cy = h / 2.0f, scale = std::hypot(cx, cy);
  const float div = float(amount);
  // As GIMP's Illusion: each pixel mixes with one taken towards the centre
  // along the nearest of `amount` directions, more so farther out.
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      float u = x - cx, v = y - cy, rr = std::sqrt(u * u + v * v), r = rr / scale;
      float a = std::floor(std::atan2(v, u) * div / float(M_PI / 2) + 0.5f) * float(M_PI / 2) / div;
      float sx = x - std::cos(a) * rr * 0.5f, sy = y - std::sin(a) * rr * 0.5f;
      BYTE q[4];
      Bilinear(src, sx, sy, q);
      BYTE* p = out + x * c;
      for (int k = 0; k < 3; ++k) p[k] = BYTE(p[k] * (1 - r) + q[k] * r + 0.5f);
    }
  });
} catch (...) {
  return CallFailed(this);
}

namespace {

// The means of one row of blocks, read straight from the picture: row by
// row through memory, a row's share of a block summed in 32 bits.
template <int C>
void MosaicMeans(const CxImage& img, long size, long by, long bw, BYTE* mean) {
  const long w = img.GetWidth(), y0 = by * size, y1 = std::min<long>(img.GetHeight(), y0 + size);
  thread_local std::vector<std::int64_t> acc;
  acc.assign(size_t(bw) * C, 0);
  for (long y = y0; y < y1; ++y) {
    const BYTE* p = img.GetBits(y);
    for (long bx = 0; bx < bw; ++bx) {
      const long x0 = bx * size, x1 = std::min(w, x0 + size);
      std::uint32_t s[C] = {};
      for (long x = x0; x < x1; ++x)
        for (int k = 0; k < C; ++k) s[k] += p[x * C + k];
      for (int k = 0; k < C; ++k) acc[size_t(bx) * C + k] += s[k];
    }
  }
  for (long bx = 0; bx < bw; ++bx) {
    const std::int64_t n = std::int64_t(y1 - y0) * (std::min(w, (bx + 1) * size) - bx * size);
    for (int k = 0; k < 4; ++k) mean[bx * 4 + k] = BYTE(k < C ? (acc[size_t(bx) * C + k] + n / 2) / n : 0);
  }
}

// One row of cells: n bytes of each block's mean (the alpha byte of 32-bit
// pixels is not among them).
template <int C>
void MosaicRow(BYTE* out, const BYTE* mean, long w, long size, int n) {
  for (long x0 = 0, bx = 0; x0 < w; x0 += size, ++bx) {
    const BYTE* m = mean + bx * 4;
    for (long x = x0, x1 = std::min(w, x0 + size); x < x1; ++x)
      for (int k = 0; k < n; ++k) out[x * C + k] = m[k];
  }
}

}  // namespace

bool CKXImage::EffectMosaic(long size) try {
  if (!Prepare(*this) || size < 1) return false;
  if (size == 1) return true;
  size = std::min<long>(size, std::max(GetWidth(), GetHeight()));  // one block covers it all
  const long w = GetWidth(), h = GetHeight();
  const int c = Channels(*this);
  // Every mean is made before any cell is painted, so no copy of the picture.
  const long bw = (w + size - 1) / size, bh = (h + size - 1) / size;
  std::vector<BYTE> mean(size_t(bw) * bh * 4);
  kx::ParallelFor(bh, [&](long by) {
    BYTE* m = &mean[size_t(by) * bw * 4];
    c == 4 ? MosaicMeans<4>(*this, size, by, bw, m) : MosaicMeans<3>(*this, size, by, bw, m);
  });
  auto row = [&](long y, BYTE* out, int n) {
    const BYTE* m = &mean[size_t(y / size) * bw * 4];
    c == 4 ? MosaicRow<4>(out, m, w, size, n) : MosaicRow<3>(out, m, w, size, n);
  };
  if (!GetSelectionMask())  // straight into the rows, the alpha byte kept
    return kx::ForEachRow(*this, 0, h, [&](long y, const BYTE*) { row(y, GetBits(y), 3); });
  return MapRows(*this, [&](long y, BYTE* out) { row(y, out, c); });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectSplash(long size) try {
  if (!Prepare(*this) || size < 1) return false;
  Snapshot src(*this);
  const long w = src.w, h = src.h;
  const int c = src.c;
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      uint32_t r = Hash(uint32_t(x), uint32_t(y), uint32_t(size));
      long dx = long(r % uint32_t(2 * size + 1)) - size, dy = long((r >> 16) % uint32_t(2 * size + 1)) - size;
      long sx = std::min(std::max(x + dx, 0L), w - 1), sy = std::min(std::max(y + dy, 0L), h - 1);
      std::memcpy(out + x * c, src.At(sx, sy), size_t(c));
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectTileReflection(long size, long amount, long angle) try {
  if (!Prepare(*this) || size < 2) return false;
  if (amount == 0) return true;
  const float a = float(angle * M_PI / 180.0), cs = std::cos(a), sn = std::sin(a);
  const float s = float(size), k = amount / 20.0f;
  // Rotated square tiles; each bends the light towards its middle like a
  // lens of glass (a negative amount bends it outwards).
  return Distort(*this, [&](long x, long y, float& sx, float& sy) {
    float u = x * cs - y * sn, v = x * sn + y * cs;
    float tu = u / s - std::floor(u / s) - 0.5f, tv = v / s - std::floor(v / s) - 0.5f;
    float du = -k * s * tu * (0.5f - std::fabs(tv)) * 0.8f, dv = -k * s * tv * (0.5f - std::fabs(tu)) * 0.8f;
    u += du;
    v += dv;
    sx = u * cs + v * sn;
    sy = -u * sn + v * cs;
  });
} catch (...) {
  return CallFailed(this);
}
