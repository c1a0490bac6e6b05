// Blurs and convolutions. The long line blurs (motion, spin, zoom) are built
// from passes that each average two shifted copies, halving the shift every
// pass: n passes give 2^n evenly spaced samples for the price of 2n.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kximage/codecs/module.h"
#include "kximage/effects/common.h"
#include "kximage/effects/cv_module.h"

using namespace kx::fx;

namespace {

// An affine source map: (sx, sy) = (ax x + bx y + cx, ay x + by y + cy).
struct Affine {
  float ax, bx, cx, ay, by, cy;
};

// 16.16 fixed point: 64 bits also where long has 32, so that a picture
// over 32767 pixels wide and a centre far off do not overflow.
using Fix = std::int64_t;

// One bilinear sample at 16.16 (fx, fy), clamped to the picture, added
// to acc with weight 65536.
template <int C>
inline void SampleInto(const Snapshot& src, Fix fx, Fix fy, Fix maxX, Fix maxY, int* acc) {
  fx = std::min(std::max(fx, Fix{0}), maxX);
  fy = std::min(std::max(fy, Fix{0}), maxY);
  const long x0 = long(fx >> 16), y0 = long(fy >> 16);
  const int wx = int((fx >> 8) & 255), wy = int((fy >> 8) & 255);
  const long x1 = std::min(x0 + 1, src.w - 1), y1 = std::min(y0 + 1, src.h - 1);
  const BYTE* r0 = src.Row(y0);
  const BYTE* r1 = src.Row(y1);
  for (int k = 0; k < C; ++k) {
    const int top = r0[x0 * C + k] * (256 - wx) + r0[x1 * C + k] * wx;
    const int bot = r1[x0 * C + k] * (256 - wx) + r1[x1 * C + k] * wx;
    acc[k] += top * (256 - wy) + bot * wy;
  }
}

// Narrows columns [lo, hi) of a row to those where v0 + x * dv stays in
// [0, top]; hi < lo once none are left.
inline void KeepInside(Fix v0, Fix dv, Fix top, long& lo, long& hi) {
  // A centre far off (or not a number) leaves every column to the clamps.
  constexpr Fix kFar = Fix{1} << 52;
  if (v0 < -kFar || v0 > kFar || dv < -kFar || dv > kFar) {
    hi = lo - 1;
    return;
  }
  if (dv == 0) {
    if (v0 < 0 || v0 > top) hi = lo - 1;
    return;
  }
  // x * dv >= -v0 and x * dv <= top - v0, solved in whole columns.
  auto floorDiv = [](Fix a, Fix b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  auto ceilDiv = [&](Fix a, Fix b) { return -floorDiv(-a, b); };
  const Fix first = dv > 0 ? ceilDiv(-v0, dv) : ceilDiv(top - v0, dv);
  const Fix last = dv > 0 ? floorDiv(top - v0, dv) : floorDiv(-v0, dv);
  lo = long(std::max<Fix>(lo, first));
  hi = long(std::min<Fix>(hi, last + 1));
}

// The mean of two affine samples of src per pixel, into dst, in 16.16 fixed
// point stepped along the row. Where both samples and their right and
// lower neighbours lie inside the picture no clamp is needed: the same sums
// without the checks.
template <int C>
bool AffinePassC(CxImage& owner, const Snapshot& src, Snapshot& dst, const Affine& A, const Affine& B) {
  const long w = src.w, h = src.h;
  const Fix maxX = Fix(w - 1) << 16, maxY = Fix(h - 1) << 16;
  return kx::ForEachLine(owner, h, [&](long y) {
    BYTE* out = dst.Row(y);
    const float fy = float(y);
    const Fix ax0 = Fix((A.bx * fy + A.cx) * 65536), ay0 = Fix((A.by * fy + A.cy) * 65536);
    const Fix bx0 = Fix((B.bx * fy + B.cx) * 65536), by0 = Fix((B.by * fy + B.cy) * 65536);
    const Fix dax = Fix(A.ax * 65536), day = Fix(A.ay * 65536), dbx = Fix(B.ax * 65536), dby = Fix(B.ay * 65536);
    long lo = 0, hi = w;
    KeepInside(ax0, dax, maxX - 1, lo, hi);
    KeepInside(ay0, day, maxY - 1, lo, hi);
    KeepInside(bx0, dbx, maxX - 1, lo, hi);
    KeepInside(by0, dby, maxY - 1, lo, hi);
    if (hi < lo) lo = hi = 0;  // no column without a clamp
    auto clamped = [&](long x) {
      int acc[C] = {};
      SampleInto<C>(src, ax0 + x * dax, ay0 + x * day, maxX, maxY, acc);
      SampleInto<C>(src, bx0 + x * dbx, by0 + x * dby, maxX, maxY, acc);
      for (int k = 0; k < C; ++k) out[x * C + k] = BYTE((acc[k] + 65536) >> 17);
    };
    for (long x = 0; x < lo; ++x) clamped(x);
    const size_t stride = size_t(src.stride);
    Fix ax = ax0 + lo * dax, ay = ay0 + lo * day, bx = bx0 + lo * dbx, by = by0 + lo * dby;
    for (long x = lo; x < hi; ++x, ax += dax, ay += day, bx += dbx, by += dby) {
      const BYTE* p = src.Row(long(ay >> 16)) + (ax >> 16) * C;
      const BYTE* q = src.Row(long(by >> 16)) + (bx >> 16) * C;
      const int pwx = int((ax >> 8) & 255), pwy = int((ay >> 8) & 255);
      const int qwx = int((bx >> 8) & 255), qwy = int((by >> 8) & 255);
      for (int k = 0; k < C; ++k) {
        const int ptop = p[k] * (256 - pwx) + p[C + k] * pwx;
        const int pbot = p[stride + k] * (256 - pwx) + p[stride + C + k] * pwx;
        const int qtop = q[k] * (256 - qwx) + q[C + k] * qwx;
        const int qbot = q[stride + k] * (256 - qwx) + q[stride + C + k] * qwx;
        out[x * C + k] = BYTE((ptop * (256 - pwy) + pbot * pwy + qtop * (256 - qwy) + qbot * qwy + 65536) >> 17);
      }
    }
    for (long x = hi; x < w; ++x) clamped(x);
  });
}

// The zoom's pass: the pixel itself and a sample of the picture scaled
// about a point (B without shear). Columns of the sample are the same on
// every row and its rows the same along a row, so both come from tables
// made with the same 16.16 steps and clamps as the general pass.
template <int C>
bool ScalePassC(CxImage& owner, const Snapshot& src, Snapshot& dst, const Affine& B) {
  const long w = src.w, h = src.h;
  const Fix maxX = Fix(w - 1) << 16, maxY = Fix(h - 1) << 16;
  std::vector<long> x0(static_cast<size_t>(w)), x1(static_cast<size_t>(w));
  std::vector<int> wx(static_cast<size_t>(w));
  Fix bx = Fix((B.bx * 0.0f + B.cx) * 65536);
  const Fix dbx = Fix(B.ax * 65536);
  for (long x = 0; x < w; ++x, bx += dbx) {
    const Fix fx = std::min(std::max(bx, Fix{0}), maxX);
    x0[size_t(x)] = long(fx >> 16) * C;
    x1[size_t(x)] = std::min(long(fx >> 16) + 1, w - 1) * C;
    wx[size_t(x)] = int((fx >> 8) & 255);
  }
  return kx::ForEachLine(owner, h, [&](long y) {
    const Fix fy = std::min(std::max(Fix((B.by * float(y) + B.cy) * 65536), Fix{0}), maxY);
    const long y0 = long(fy >> 16);
    const int wy = int((fy >> 8) & 255);
    const BYTE* r0 = src.Row(y0);
    const BYTE* r1 = src.Row(std::min(y0 + 1, h - 1));
    const BYTE* own = src.Row(y);
    BYTE* out = dst.Row(y);
    for (long x = 0; x < w; ++x) {
      const long p = x0[size_t(x)], q = x1[size_t(x)];
      const int a = wx[size_t(x)];
      for (int k = 0; k < C; ++k) {
        const int top = r0[p + k] * (256 - a) + r0[q + k] * a;
        const int bot = r1[p + k] * (256 - a) + r1[q + k] * a;
        out[x * C + k] = BYTE(((own[x * C + k] << 16) + top * (256 - wy) + bot * wy + 65536) >> 17);
      }
    }
  });
}

bool AffinePass(CxImage& owner, const Snapshot& src, Snapshot& dst, const Affine& A, const Affine& B) {
  const bool identityA = A.ax == 1 && A.bx == 0 && A.cx == 0 && A.ay == 0 && A.by == 1 && A.cy == 0;
  if (identityA && B.bx == 0 && B.ay == 0)
    return src.c == 4 ? ScalePassC<4>(owner, src, dst, B) : ScalePassC<3>(owner, src, dst, B);
  return src.c == 4 ? AffinePassC<4>(owner, src, dst, A, B) : AffinePassC<3>(owner, src, dst, A, B);
}

int PassesFor(double span) { return span <= 1.0 ? 0 : std::min(12, int(std::ceil(std::log2(span)))); }

// Copies buf into the picture through the selection (alpha kept).
bool Commit(CxImage& img, const Snapshot& buf) {
  const size_t n = size_t(buf.stride);
  return MapRows(img, [&](long y, BYTE* out) { std::memcpy(out, buf.Row(y), n); });
}

// Mixes blurred into the picture by weight (0 keeps the picture), ignoring
// the selection: the selective-focus effects are about it.
bool MixByWeight(CxImage& img, const Snapshot& blurred, const std::vector<BYTE>& weight) {
  const long w = img.GetWidth();
  const int c = Channels(img);
  return kx::ForEachRow(img, 0, img.GetHeight(), [&](long y, const BYTE*) {
    BYTE* p = img.GetBits(y);
    const BYTE* q = blurred.Row(y);
    const BYTE* m = &weight[size_t(y) * w];
    for (long x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) p[x * c + k] = BYTE(p[x * c + k] + (int(q[x * c + k]) - p[x * c + k]) * m[x] / 255);
  });
}

// Blur weight outside the focus (the selection, or a centred ellipse).
std::vector<BYTE> FocusWeight(const CxImage& img, float soft) {
  const long w = img.GetWidth(), h = img.GetHeight();
  const CvModule* cv = OpenCvModule();
  if (!cv) return std::vector<BYTE>();
  std::vector<BYTE> focus(size_t(w) * h);
  if (img.SelectionIsValid()) std::memcpy(focus.data(), img.GetSelectionMask(), size_t(w) * h);
  else cv->focusEllipse(focus.data(), w, h);
  for (BYTE& b : focus) b = b < 128 ? 255 : 0;
  std::vector<float> dist(size_t(w) * h);
  cv->distance(focus.data(), w, h, dist.data());
  std::vector<BYTE> weight(size_t(w) * h);
  const float k = 255.0f / std::max(1.0f, soft);
  kx::ParallelFor(h, [&](long y) {
    const float* d = &dist[size_t(y) * w];
    BYTE* out = &weight[size_t(y) * w];
    for (long x = 0; x < w; ++x) out[x] = BYTE(std::min(255.0f, d[x] * k));
  });
  return weight;
}

// Every pixel shifted by the same (dx, dy): fixed weights, index tables.
struct Shift {
  std::vector<long> x0, x1;
  int fx, fy;
  long ix, iy;
  Shift(long w, int c, float dx, float dy) {
    ix = long(std::floor(dx));
    iy = long(std::floor(dy));
    fx = int((dx - ix) * 256);
    fy = int((dy - iy) * 256);
    x0.resize(w);
    x1.resize(w);
    for (long x = 0; x < w; ++x) {
      x0[x] = std::min(std::max(x + ix, 0L), w - 1) * c;
      x1[x] = std::min(std::max(x + ix + 1, 0L), w - 1) * c;
    }
  }
};

// One motion pass: the mean of two bilinear samples at fixed shifts. The
// columns whose four taps all lie inside the row take the plain loop (the
// same sums, contiguous, so it vectorises); the few at the ends the tables.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void MotionRow(const Snapshot& src, BYTE* out, long y, const Shift& sa, const Shift& sb) {
  const long w = src.w, h = src.h;
  const int c = src.c;
  const BYTE* a0 = src.Row(std::min(std::max(y + sa.iy, 0L), h - 1));
  const BYTE* a1 = src.Row(std::min(std::max(y + sa.iy + 1, 0L), h - 1));
  const BYTE* b0 = src.Row(std::min(std::max(y + sb.iy, 0L), h - 1));
  const BYTE* b1 = src.Row(std::min(std::max(y + sb.iy + 1, 0L), h - 1));
  const int fa = sa.fx, ga = sa.fy, fb = sb.fx, gb = sb.fy;
  auto edge = [&](long x) {
    const long p0 = sa.x0[x], p1 = sa.x1[x], q0 = sb.x0[x], q1 = sb.x1[x];
    for (int k = 0; k < c; ++k) {
      int ta = (a0[p0 + k] * (256 - fa) + a0[p1 + k] * fa) * (256 - ga) + (a1[p0 + k] * (256 - fa) + a1[p1 + k] * fa) * ga;
      int tb = (b0[q0 + k] * (256 - fb) + b0[q1 + k] * fb) * (256 - gb) + (b1[q0 + k] * (256 - fb) + b1[q1 + k] * fb) * gb;
      out[x * c + k] = BYTE((ta + tb + 65536) >> 17);
    }
  };
  const long xs = std::min(w, std::max({0L, -sa.ix, -sb.ix}));
  const long xe = std::max(xs, std::min({w, w - 1 - sa.ix, w - 1 - sb.ix}));
  for (long x = 0; x < xs; ++x) edge(x);
  const long oa = sa.ix * c, ob = sb.ix * c, end = xe * c;
  const int wa00 = (256 - fa) * (256 - ga), wa01 = fa * (256 - ga), wa10 = (256 - fa) * ga, wa11 = fa * ga;
  const int wb00 = (256 - fb) * (256 - gb), wb01 = fb * (256 - gb), wb10 = (256 - fb) * gb, wb11 = fb * gb;
  const BYTE* A0 = a0 + oa;
  const BYTE* A1 = a1 + oa;
  const BYTE* B0 = b0 + ob;
  const BYTE* B1 = b1 + ob;
  for (long i = xs * c; i < end; ++i) {
    const int ta = A0[i] * wa00 + A0[i + c] * wa01 + A1[i] * wa10 + A1[i + c] * wa11;
    const int tb = B0[i] * wb00 + B0[i + c] * wb01 + B1[i] * wb10 + B1[i + c] * wb11;
    out[i] = BYTE((ta + tb + 65536) >> 17);
  }
  for (long x = xe; x < w; ++x) edge(x);
}

// The two shifts of each motion pass, (-h, +h) for h halving every pass.
std::vector<std::pair<float, float>> MotionSteps(long length, long angle) {
  const float a = float(angle * M_PI / 180.0);
  const float dx = std::cos(a), dy = std::sin(a);
  double d = length;
  std::vector<std::pair<float, float>> steps;
  for (int n = PassesFor(length); n > 0; --n) {
    d /= 2;
    steps.emplace_back(float(dx * d / 2), float(dy * d / 2));
  }
  return steps;
}

// One pass of a motion that stays within its row (no vertical shift, no
// vertical weight): MotionRow's sums with the lower row's zero weights
// left out, (256 ha + 256 hb + 65536) >> 17 = (ha + hb + 256) >> 9, worked
// in 16 bits so that sixteen bytes go at once. ha, hb <= 255 * 256.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void MotionRowLevel(const BYTE* src, BYTE* out, long w, int c, long ia, int fa, long ib, int fb) {
  const int wa = 256 - fa, wb = 256 - fb;
  auto at = [&](long x, int k) { return src[std::min(std::max(x, 0L), w - 1) * c + k]; };
  auto mean = [](unsigned ha, unsigned hb) { return BYTE(((ha >> 1) + (hb >> 1) + 128 + (ha & hb & 1)) >> 8); };
  auto edge = [&](long x) {
    for (int k = 0; k < c; ++k)
      out[x * c + k] = mean(at(x + ia, k) * wa + at(x + ia + 1, k) * fa, at(x + ib, k) * wb + at(x + ib + 1, k) * fb);
  };
  const long xs = std::min(w, std::max({0L, -ia, -ib}));
  const long xe = std::max(xs, std::min({w, w - 1 - ia, w - 1 - ib}));
  for (long x = 0; x < xs; ++x) edge(x);
  const BYTE* A = src + ia * c;
  const BYTE* B = src + ib * c;
  const std::uint16_t wa16 = std::uint16_t(wa), fa16 = std::uint16_t(fa), wb16 = std::uint16_t(wb),
                      fb16 = std::uint16_t(fb);
  for (long i = xs * c, end = xe * c; i < end; ++i) {
    const std::uint16_t ha = std::uint16_t(A[i] * wa16 + A[i + c] * fa16);
    const std::uint16_t hb = std::uint16_t(B[i] * wb16 + B[i + c] * fb16);
    out[i] = BYTE(std::uint16_t((ha >> 1) + (hb >> 1) + 128 + (ha & hb & 1)) >> 8);
  }
  for (long x = xe; x < w; ++x) edge(x);
}

// Passes that all stay within their row (no vertical shift at all).
struct LevelPass {
  long ia, ib;
  int fa, fb;
};

// False, passes unfinished, when a step leaves its row.
bool LevelPasses(const std::vector<std::pair<float, float>>& steps, std::vector<LevelPass>& passes) {
  for (const auto& [hx, hy] : steps) {
    if (hy != 0.0f) return false;
    const Shift sa(1, 1, -hx, 0), sb(1, 1, hx, 0);
    passes.push_back({sa.ix, sb.ix, sa.fx, sb.fx});
  }
  return true;
}

// All passes on one row while it is in the cache: one trip through memory
// instead of one per pass.
void MotionLevelRow(const std::vector<LevelPass>& passes, BYTE* row, long w, int c) {
  if (passes.empty()) return;
  thread_local std::vector<BYTE> ping, pong;
  ping.resize(size_t(w) * c);
  pong.resize(size_t(w) * c);
  const BYTE* from = row;
  if (passes.size() == 1) {  // the pass may not write over what it reads
    std::memcpy(ping.data(), row, ping.size());
    from = ping.data();
  }
  for (size_t i = 0; i < passes.size(); ++i) {
    const LevelPass& p = passes[i];
    BYTE* to = i + 1 == passes.size() ? row : (i % 2 ? pong.data() : ping.data());
    MotionRowLevel(from, to, w, c, p.ia, p.fa, p.ib, p.fb);
    from = to;
  }
}

bool MotionBuffer(CxImage& owner, Snapshot& buf, const std::vector<std::pair<float, float>>& steps) {
  const long w = buf.w, h = buf.h;
  const int c = buf.c;
  std::vector<LevelPass> level;
  if (LevelPasses(steps, level))
    return kx::ForEachLine(owner, h, [&](long y) { MotionLevelRow(level, buf.Row(y), w, c); });
  Snapshot other(w, h, c, Snapshot::kUnfilled);
  for (const auto& [hx, hy] : steps) {
    const Shift sa(w, c, -hx, -hy), sb(w, c, hx, hy);
    if (!kx::ForEachLine(owner, h, [&](long y) { MotionRow(buf, other.Row(y), y, sa, sb); })) return false;
    std::swap(buf.data, other.data);
  }
  return true;
}

}  // namespace

bool CxImage::Filter(const long* kernel, long Ksize, long Kfactor, long Koffset) try {
  if (!kernel || Ksize < 1 || Ksize % 2 == 0 || Ksize > 15 || !Prepare(*this)) return false;
  if (Kfactor == 0) Kfactor = 1;
  Snapshot src(*this);
  const long w = src.w, r = Ksize / 2;
  const int c = src.c;
  const long n = w * c;
  return MapRows(*this, [&](long y, BYTE* out) {
    thread_local std::vector<BYTE> pad[15];
    thread_local std::vector<int> acc;
    acc.assign(n, 0);
    for (long j = -r; j <= r; ++j) {
      // Kernels are given top row first; rows here count from the bottom.
      const long* k = kernel + (r - j) * Ksize;
      const BYTE* row = PaddedRow(src, y + j, r, pad[j + r]);
      for (long i = 0; i < Ksize; ++i) {
        const int kv = int(k[i]);
        if (!kv) continue;
        const BYTE* p = row + i * c;
        for (long q = 0; q < n; ++q) acc[q] += kv * p[q];
      }
    }
    for (long x = 0; x < w; ++x)
      for (int ch = 0; ch < 3; ++ch) out[x * c + ch] = kx::ClampByte(acc[x * c + ch] / Kfactor + Koffset);
  });
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Edge(long Ksize) try {
  if (!Prepare(*this)) return false;
  // Wider than the picture finds the same extremes.
  const long r = std::min<long>(std::max(1L, Ksize / 2), std::max(GetWidth(), GetHeight()));
  Snapshot src(*this);
  const long w = src.w, n = w * src.c;
  const int c = src.c;
  return MapRows(*this, [&](long y, BYTE* out) {
    thread_local std::vector<BYTE> pad, mn, mx;
    mn.assign(size_t(n + 2 * r * c), 255);
    mx.assign(size_t(n + 2 * r * c), 0);
    for (long j = -r; j <= r; ++j) {  // vertical extremes first, then horizontal
      const BYTE* row = PaddedRow(src, y + j, r, pad);
      for (size_t q = 0; q < mn.size(); ++q) {
        mn[q] = std::min(mn[q], row[q]);
        mx[q] = std::max(mx[q], row[q]);
      }
    }
    for (long x = 0; x < w; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        int lo = 255, hi = 0;
        for (long i = 0; i <= 2 * r; ++i) {
          lo = std::min(lo, int(mn[(x + i) * c + ch]));
          hi = std::max(hi, int(mx[(x + i) * c + ch]));
        }
        out[x * c + ch] = BYTE(hi - lo);
      }
  });
} catch (...) {
  return CallFailed(this);
}

bool CxImage::GaussianBlur(float radius, CxImage* iDst) try {
  if (!IsValid() || radius < 0.0f) return false;
  if (iDst && iDst != this) {
    if (!iDst->Copy(*this)) return false;
    return iDst->GaussianBlur(radius, nullptr);
  }
  if (!Prepare(*this)) return false;
  return BlurPicture(*this, radius);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectBlurMotion(long length, long angle) try {
  if (!Prepare(*this) || length < 0) return false;
  const auto steps = MotionSteps(length, angle);
  std::vector<LevelPass> level;
  if (LevelPasses(steps, level)) {  // in place, row by row: no copy of the picture
    const long w = GetWidth();
    const int c = Channels(*this);
    return MapRows(*this, [&](long, BYTE* row) { MotionLevelRow(level, row, w, c); });
  }
  Snapshot buf(*this);
  if (!MotionBuffer(*this, buf, steps)) return false;
  return Commit(*this, buf);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectBlurRadial(long angle, double cx, double cy) try {
  if (!Prepare(*this) || angle < 0) return false;
  Centre(*this, cx, cy);
  Snapshot buf(*this), other(GetWidth(), GetHeight(), buf.c);
  const double reach = std::hypot(std::max(cx, buf.w - cx), std::max(cy, buf.h - cy));
  double t = angle * M_PI / 180.0;
  for (int n = PassesFor(t * reach); n > 0; --n) {
    t /= 2;
    const float cs = float(std::cos(t / 2)), sn = float(std::sin(t / 2));
    const float fx = float(cx), fy = float(cy);
    // Rotations by +-t/2 about the centre.
    const Affine a{cs, -sn, fx - fx * cs + fy * sn, sn, cs, fy - fx * sn - fy * cs};
    const Affine b{cs, sn, fx - fx * cs - fy * sn, -sn, cs, fy + fx * sn - fy * cs};
    if (!AffinePass(*this, buf, other, a, b)) return false;
    std::swap(buf.data, other.data);
  }
  return Commit(*this, buf);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectBlurZoom(long length, double cx, double cy) try {
  if (!Prepare(*this) || length < 0) return false;
  Centre(*this, cx, cy);
  Snapshot buf(*this), other(GetWidth(), GetHeight(), buf.c);
  const double reach = std::hypot(std::max(cx, buf.w - cx), std::max(cy, buf.h - cy));
  // Samples from the pixel towards the centre, up to length % of the way (at most 90 %).
  double r = -std::log(1.0 - std::min(90L, length) / 100.0);
  for (int n = PassesFor(reach * (1 - std::exp(-r))); n > 0; --n) {
    r /= 2;
    const float f = float(std::exp(-r)), fx = float(cx), fy = float(cy);
    const Affine same{1, 0, 0, 0, 1, 0};
    const Affine in{f, 0, fx * (1 - f), 0, f, fy * (1 - f)};
    if (!AffinePass(*this, buf, other, same, in)) return false;
    std::swap(buf.data, other.data);
  }
  return Commit(*this, buf);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectFeather(long radius) try {
  if (!Prepare(*this) || radius < 1) return false;
  if (!IsValid32bits() && !Convert24To32()) return false;
  const long w = GetWidth(), h = GetHeight();
  const CvModule* cv = OpenCvModule();
  if (!cv) {
    SetLastError(kx::MissingSupport());
    return false;
  }
  // Distance to the nearest transparent pixel or to the picture's edge.
  const long sw = w + 2;
  std::vector<BYTE> solid(size_t(sw) * (h + 2), 0);
  for (long y = 0; y < h; ++y) {
    const BYTE* p = GetBits(y);
    BYTE* m = &solid[size_t(y + 1) * sw + 1];
    for (long x = 0; x < w; ++x) m[x] = p[x * 4 + 3] >= 128 ? 255 : 0;
  }
  std::vector<float> dist(solid.size());
  cv->distance(solid.data(), sw, h + 2, dist.data());
  return MapRows(*this, [&](long y, BYTE* out) {
    const float* d = &dist[size_t(y + 1) * sw + 1];
    for (long x = 0; x < w; ++x) {
      float t = std::min(1.0f, d[x] / radius);
      t = t * t * (3 - 2 * t);
      out[x * 4 + 3] = BYTE(out[x * 4 + 3] * t + 0.5f);
    }
  }, true);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectBackgroundDeficiency(float radius) try {
  if (!Prepare(*this) || radius <= 0.0f) return false;
  Snapshot buf(*this);
  if (!BlurBuffer(*this, buf, radius)) return false;
  std::vector<BYTE> weight = FocusWeight(*this, radius * 4);
  if (weight.empty()) {
    SetLastError(kx::MissingSupport());
    return false;
  }
  return MixByWeight(*this, buf, weight);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectBGBlurMotion(long length, long angle) try {
  if (!Prepare(*this) || length < 0) return false;
  Snapshot buf(*this);
  if (!MotionBuffer(*this, buf, MotionSteps(length, angle))) return false;
  std::vector<BYTE> weight = FocusWeight(*this, std::max(4.0f, length / 2.0f));
  if (weight.empty()) {
    SetLastError(kx::MissingSupport());
    return false;
  }
  return MixByWeight(*this, buf, weight);
} catch (...) {
  return CallFailed(this);
}
