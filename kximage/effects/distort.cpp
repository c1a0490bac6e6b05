// Geometric distortions: every one is an inverse map sampled bilinearly.
#include <algorithm>
#include <cmath>

#include "kximage/effects/common.h"

using namespace kx::fx;

bool CKXImage::EffectBulge(long level, double cx, double cy) {
  if (!Prepare(*this) || level < -200 || level > 100) return false;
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
}

bool CKXImage::EffectTwist(long twist, long size, double cx, double cy) {
  if (!Prepare(*this) || size < 1) return false;
  if (twist == 0) return true;
  Centre(*this, cx, cy);
  const float fx = float(cx), fy = float(cy);
  const float radius = std::hypot(float(GetWidth()), float(GetHeight())) / 2 * size / 100.0f;
  const float turn = twist / 10.0f * 2 * float(M_PI);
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
}

bool CKXImage::EffectWave(long wavelength, long amplitude, double phase) {
  if (!Prepare(*this) || wavelength < 1) return false;
  if (amplitude == 0) return true;
  // Like ImageMagick's -wave, but the picture keeps its size: rows are
  // displaced vertically along a sine over x.
  const float k = 2 * float(M_PI) / (wavelength * 10.0f), a = float(amplitude), ph = float(phase);
  return Distort(*this, [&](long x, long y, float& sx, float& sy) {
    sx = float(x) + a * std::sin(k * y + ph) * 0.5f;
    sy = float(y) + a * std::sin(k * x + ph);
  });
}

bool CKXImage::EffectRipple(long length, long amount, bool bSine) {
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
}

bool CKXImage::EffectRibbon(long amplitude, long frequency) {
  if (!Prepare(*this)) return false;
  if (amplitude == 0) return true;
  const float h = float(GetHeight()), w = float(GetWidth());
  const float a = amplitude * h / 400.0f, f = (frequency + 1) * 2 * float(M_PI) / w / 4;
  // A ribbon: columns shift up and down and twist a little, like cloth.
  return Distort(*this, [&](long x, long y, float& sx, float& sy) {
    float s = std::sin(x * f);
    sx = x + a * 0.15f * std::cos(y * f * 2);
    sy = y + a * s;
  });
}

bool CKXImage::EffectShift(long size) {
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
}

bool CKXImage::EffectIllusion(long amount) {
  if (!Prepare(*this) || amount < 1) return false;
  Snapshot src(*this);
  const long w = src.w, h = src.h;
  const int c = src.c;
  const float cx = w / 2.0f, cy = h / 2.0f, scale = std::hypot(cx, cy);
  const float div = float(amount);
  // As GIMP's Illusion: every pixel mixes with a copy taken around the
  // centre, turned by a fraction of a turn that grows with the distance.
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      float u = x - cx, v = y - cy, r = std::sqrt(u * u + v * v) / scale;
      float a = std::atan2(v, u) + 2 * float(M_PI) / div * 0.5f;
      float rr = r * scale;
      float sx = cx + std::cos(a) * rr * (1 - r * 0.3f), sy = cy + std::sin(a) * rr * (1 - r * 0.3f);
      BYTE q[4];
      Bilinear(src, sx, sy, q);
      BYTE* p = out + x * c;
      for (int k = 0; k < 3; ++k) p[k] = BYTE((p[k] * (1 - r * 0.5f) + q[k] * (r * 0.5f + 0.5f)) / (1.5f) + 0.5f);
    }
  });
}

bool CKXImage::EffectMosaic(long size) {
  if (!Prepare(*this) || size < 1) return false;
  if (size == 1) return true;
  Snapshot src(*this);
  const long w = src.w, h = src.h;
  const int c = src.c;
  // Block means, computed once per block row.
  const long bw = (w + size - 1) / size, bh = (h + size - 1) / size;
  std::vector<BYTE> mean(size_t(bw) * bh * 4);
  kx::ParallelFor(bh, [&](long by) {
    for (long bx = 0; bx < bw; ++bx) {
      long acc[4] = {0, 0, 0, 0}, n = 0;
      for (long y = by * size; y < std::min(h, (by + 1) * size); ++y)
        for (long x = bx * size; x < std::min(w, (bx + 1) * size); ++x, ++n) {
          const BYTE* p = src.At(x, y);
          for (int k = 0; k < c; ++k) acc[k] += p[k];
        }
      for (int k = 0; k < 4; ++k) mean[(size_t(by) * bw + bx) * 4 + k] = BYTE(n ? (acc[k] + n / 2) / n : 0);
    }
  });
  return MapRows(*this, [&](long y, BYTE* out) {
    const BYTE* m = &mean[size_t(y / size) * bw * 4];
    for (long x = 0; x < w; ++x)
      for (int k = 0; k < c; ++k) out[x * c + k] = m[(x / size) * 4 + k];
  });
}

bool CKXImage::EffectSplash(long size) {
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
}

bool CKXImage::EffectTileReflection(long size, long amount, long angle) {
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
}
