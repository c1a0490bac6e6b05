// Frames, grids, noise and painterly renderings.
#include <algorithm>
#include <cmath>

#include "kximage/effects/common.h"

using namespace kx::fx;

namespace {
// Moves v k/255 of the way to target: v 100, target 255, k 100 gives 100 + 60 = 160. Callers keep
// k within 0..255, so the result lies between v and target and fits a byte.
inline BYTE Toward(BYTE v, int target, int k) { return BYTE(v + (target - v) * k / 255); }
}  // namespace

bool CKXImage::EffectRaiseFrame(long size) try {
  if (!Prepare(*this) || size < 1) return false;
  const long w = GetWidth(), h = GetHeight();
  const int c = Channels(*this);
  // Bevels meet at most in the middle; a picture one pixel wide or high gets size 0 and stays
  // unchanged.
  size = std::min(size, std::min(w, h) / 2);
  // Light from the top left, as ImageMagick's -raise: top and left bevels
  // lighter, bottom and right darker; the corners split on the diagonal.
  return MapRows(*this, [&](long y, BYTE* out) {
    // Rows count from the bottom, so the distance to the upper edge is the reversed index.
    long top = h - 1 - y;
    for (long x = 0; x < w; ++x) {
      long dl = x, dr = w - 1 - x, dt = top, db = y;
      long d = std::min(std::min(dl, dr), std::min(dt, db));
      if (d >= size) continue;
      int target, k;
      // Lit sides are tested first, so they win ties: with size 3 in a 10 x 10 picture, pixel (1,
      // 1) is equally near the left and bottom edges and is lightened.
      if (d == dt || d == dl) {
        target = 255;
        k = (d == dt && dr < dt) ? 110 : (d == dt ? 150 : 100);
      } else {
        target = 0;
        k = (d == db && dl < db) ? 110 : (d == db ? 150 : 100);
      }
      BYTE* p = out + x * c;
      for (int ch = 0; ch < 3; ++ch) p[ch] = Toward(p[ch], target, k);
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::Effect3DGrid(long size, long depth) try {
  if (!Prepare(*this) || size < 1) return false;
  // Toward needs 0..255; 0 leaves the picture as it is, 255 paints the bevels pure white and
  // black.
  depth = std::min(255L, std::max(0L, depth));
  const long w = GetWidth();
  const int c = Channels(*this);
  const long bevel = std::max(1L, size / 8);
  return MapRows(*this, [&](long y, BYTE* out) {
    // Cells are anchored at the bottom left, so high ty is a cell's upper side. With size 16 the
    // bevel is 2: columns 0-1 and rows 14-15 are lit, columns 14-15 and rows 0-1 shaded, and lit
    // wins where they cross.
    long ty = y % size;
    for (long x = 0; x < w; ++x) {
      long tx = x % size;
      int target = -1;
      if (tx < bevel || ty >= size - bevel) target = 255;          // left and upper sides lit
      else if (tx >= size - bevel || ty < bevel) target = 0;       // right and lower sides shaded
      if (target < 0) continue;
      BYTE* p = out + x * c;
      for (int ch = 0; ch < 3; ++ch) p[ch] = Toward(p[ch], target, int(depth));
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectNoisify(long level, bool bMono) try {
  if (!Prepare(*this) || level < 0) return false;
  if (level == 0) return true;
  level = std::min(level, 100L);
  const long w = GetWidth();
  const int c = Channels(*this);
  const float amp = level * 1.28f;
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      BYTE* p = out + x * c;
      for (int k = 0; k < 3; ++k) {
        // In mono the three channels pass the same arguments, so they shift by the same amount
        // before clamping.
        uint32_t r = Hash(uint32_t(x), uint32_t(y), bMono ? 7u : uint32_t(k + 1));
        // Sum of two uniforms: a triangular, roughly Gaussian spread.
        float n = ((r & 0xFFFF) + (r >> 16)) / 65535.0f - 1.0f;
        p[k] = kx::ClampByte(std::lround(p[k] + n * amp));
      }
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectOilPaint(long radius, float intensity) try {
  // The window costs radius per pixel: ten times the dialog's largest is the end.
  if (!Prepare(*this) || radius < 0 || radius > 100 || !(intensity >= 0) || !std::isfinite(intensity)) return false;
  if (radius == 0) return true;
  // The upper limit matches the fixed 64-entry histograms below.
  const int bins = std::min(64, std::max(2, int(intensity)));
  Snapshot src(*this);
  const long w = src.w, h = src.h;
  const int c = src.c;
  std::vector<BYTE> level(size_t(w) * h);
  // Luma 255 with 20 bins gives 19, so the index stays below bins. The table is filled before any
  // row is painted.
  kx::ParallelFor(h, [&](long y) {
    const BYTE* p = src.Row(y);
    for (long x = 0; x < w; ++x, p += c) level[size_t(y) * w + x] = BYTE(Luma(p[2], p[1], p[0]) * bins / 256);
  });
  // The most frequent intensity in the window wins; its mean colour is used.
  // The window slides along the row: one column in, one column out.
  return MapRows(*this, [&](long y, BYTE* out) {
    int count[64];
    int sum[64][3];
    std::fill(count, count + 64, 0);
    std::fill(&sum[0][0], &sum[0][0] + 64 * 3, 0);
    const long ya = std::max(0L, y - radius), yb = std::min(h - 1, y + radius);
    auto column = [&](long x, int sign) {
      // Adding and removing skip the same outside columns, which keeps the counts balanced; near
      // the edges the window just holds fewer pixels.
      if (x < 0 || x >= w) return;
      for (long yy = ya; yy <= yb; ++yy) {
        int l = level[size_t(yy) * w + x];
        const BYTE* p = src.At(x, yy);
        count[l] += sign;
        sum[l][0] += sign * p[0];
        sum[l][1] += sign * p[1];
        sum[l][2] += sign * p[2];
      }
    };
    // Primes all but the rightmost column of the window for x = 0; the loop adds x + radius before
    // reading and drops x - radius after.
    for (long x = -radius; x < radius; ++x) column(x, 1);
    for (long x = 0; x < w; ++x) {
      column(x + radius, 1);
      // On equal counts the lower, darker bin stays the winner.
      int best = 0;
      for (int i = 1; i < bins; ++i)
        if (count[i] > count[best]) best = i;
      if (count[best] > 0)
        for (int k = 0; k < 3; ++k) out[x * c + k] = BYTE(sum[best][k] / count[best]);
      column(x - radius, -1);
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectPencilSketch(long size, long details) try {
  if (!Prepare(*this) || size < 1) return false;
  const long w = GetWidth(), h = GetHeight();
  const int c = Channels(*this);
  // Colour dodge of the grey picture with its blurred negative.
  Snapshot grey(w, h, 1);
  for (long y = 0; y < h; ++y) {
    const BYTE* p = GetBits(y);
    BYTE* g = grey.Row(y);
    // Holds the negative; the row loop below gets the luma back as 255 - g.
    for (long x = 0; x < w; ++x, p += c) g[x] = BYTE(255 - Luma(p[2], p[1], p[0]));
  }
  Snapshot blurred = grey;
  if (!BlurBuffer(*this, blurred, float(size))) return false;
  // Details of -20..20 give a gamma of 0.25..4; at 10 it is 2, and level 128 darkens to 64.
  const double gamma = std::pow(2.0, std::min(20L, std::max(-20L, details)) / 10.0);
  BYTE lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = kx::ClampByte(std::lround(255 * std::pow(i / 255.0, gamma)));
  return MapRows(*this, [&](long y, BYTE* out) {
    const BYTE* g = grey.Row(y);
    const BYTE* b = blurred.Row(y);
    for (long x = 0; x < w; ++x) {
      int base = 255 - g[x];
      // In a flat area 255 - b equals the luma, so the quotient is 255 and the paper stays white;
      // luma 100 with b = 100 gives 164. The first test avoids dividing by zero.
      int v = b[x] >= 255 ? 255 : std::min(255, base * 255 / (255 - b[x]));
      out[x * c] = out[x * c + 1] = out[x * c + 2] = lut[v];
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectInvertedImage(float fHeight, float fStartAlpha, float fEndAlpha) try {
  if (!Prepare(*this)) return false;
  // Shares given in percent are taken as such.
  auto share = [](float v) { return std::min(1.0f, std::max(0.0f, v > 1.0f ? v / 100.0f : v)); };
  const float start = share(fStartAlpha), end = share(fEndAlpha);
  const long W = GetWidth(), H = GetHeight();
  const long rh = long(std::lround(H * share(fHeight)));
  if (rh < 1) return true;
  CxImage out;
  if (!out.Create(DWORD(W), DWORD(H + rh), 32)) return false;
  const int c = Channels(*this);
  // Rows from the bottom: the reflection fills rows 0..rh-1, the picture sits above it.
  bool done = kx::ForEachLine(*this, H + rh, [&](long y) {
    BYTE* dst = out.GetBits(y);
    // With rh = 30, output rows 30 and 29 both read picture row 0, the seam, and output row 0
    // reads row 29.
    const long src = y >= rh ? y - rh : rh - 1 - y;
    const BYTE* p = GetBits(src);
    float k = 1.0f;
    if (y < rh) {
      // The last reflected row reaches (rh - 1) / rh, so the fade stops just short of the end
      // value.
      float t = float(rh - 1 - y) / rh;  // 0 right under the picture
      k = start + (end - start) * t;
    }
    for (long x = 0; x < W; ++x, p += c, dst += 4) {
      dst[0] = p[0];
      dst[1] = p[1];
      dst[2] = p[2];
      // A 24-bit source has no fourth byte, so its alpha is asked for at the source row, not the
      // output row.
      BYTE a = c == 4 ? p[3] : AlphaGet(x, src);
      dst[3] = BYTE(a * k + 0.5f);
    }
  });
  if (!done) return false;
  // Reached only when every row was written; a stopped run returns earlier with the picture
  // untouched.
  SwapPixels(out);
  return true;
} catch (...) {
  return CallFailed(this);
}
