#include "kximage/core/rotate.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"

namespace kx {
namespace {

// Source coordinates in 32.32 fixed point: along a destination row they
// grow by a constant step, so x0, y0 and the 8-bit fractions come from
// shifts instead of floor() and a double per pixel.
constexpr int kFrac = 32;
constexpr int64_t kOne = int64_t(1) << kFrac;

int64_t FloorDiv(int64_t a, int64_t d) { return a >= 0 ? a / d : -((-a + d - 1) / d); }

// [a, b) of the x in [0, n) with lo <= v0 + x * dv < hi (empty: a == b).
void Span(int64_t v0, int64_t dv, int64_t lo, int64_t hi, long n, long& a, long& b) {
  int64_t first = 0, last = n;  // last exclusive
  if (dv == 0) {
    if (v0 < lo || v0 >= hi) last = 0;
  } else if (dv > 0) {
    first = -FloorDiv(v0 - lo, dv);          // ceil((lo - v0) / dv)
    last = FloorDiv(hi - v0 - 1, dv) + 1;
  } else {
    first = FloorDiv(v0 - hi, -dv) + 1;
    last = FloorDiv(v0 - lo, -dv) + 1;
  }
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, n);
  a = long(first);
  b = long(std::max(first, last));
}

// Both coordinates inside their ranges: the intersection of the two spans.
void Span2(int64_t x0, int64_t dx, int64_t xlo, int64_t xhi, int64_t y0, int64_t dy, int64_t ylo, int64_t yhi,
           long n, long& a, long& b) {
  long a1, b1, a2, b2;
  Span(x0, dx, xlo, xhi, n, a1, b1);
  Span(y0, dy, ylo, yhi, n, a2, b2);
  a = std::max(a1, a2);
  b = std::max(a, std::min(b1, b2));
}

struct Walk {
  const BYTE* base;  // bottom row of the source
  size_t stride;
  long w, h;
  int64_t dx, dy;  // source step per destination pixel
  const BYTE* fill;
};

void FillSpan(BYTE* d, long n, const BYTE* f, int dc) {
  for (long i = 0; i < n; ++i, d += dc) std::memcpy(d, f, size_t(dc));
}

// A source pixel as dc channels (an opaque alpha added to 3-channel sources).
template <int SC, int DC>
inline void Load(const Walk& k, long x, long y, BYTE* out) {
  if (x < 0 || y < 0 || x >= k.w || y >= k.h) {
    std::memcpy(out, k.fill, DC);
    return;
  }
  const BYTE* p = k.base + size_t(y) * k.stride + size_t(x) * SC;
  for (int c = 0; c < SC; ++c) out[c] = p[c];
  if (DC > SC) out[3] = 255;
}

// Pixels whose taps may lie outside the source: each tap checked.
template <int SC, int DC>
void EdgeSpan(const Walk& k, int64_t X, int64_t Y, BYTE* d, long n) {
  for (long i = 0; i < n; ++i, X += k.dx, Y += k.dy, d += DC) {
    const long x0 = long(X >> kFrac), y0 = long(Y >> kFrac);
    const unsigned fx = unsigned(X >> (kFrac - 8)) & 255, fy = unsigned(Y >> (kFrac - 8)) & 255;
    BYTE p[4][4];
    Load<SC, DC>(k, x0, y0, p[0]);
    Load<SC, DC>(k, x0 + 1, y0, p[1]);
    Load<SC, DC>(k, x0, y0 + 1, p[2]);
    Load<SC, DC>(k, x0 + 1, y0 + 1, p[3]);
    for (int c = 0; c < DC; ++c) {
      unsigned top = p[0][c] * (256 - fx) + p[1][c] * fx;
      unsigned bot = p[2][c] * (256 - fx) + p[3][c] * fx;
      d[c] = BYTE((top * (256 - fy) + bot * fy + 32768) >> 16);
    }
  }
}

// All four taps inside: no checks, two source rows walked together.
template <int SC, int DC>
void InnerSpan(const Walk& k, int64_t X, int64_t Y, BYTE* d, long n) {
  const BYTE* base = k.base;
  const size_t stride = k.stride;
  const int64_t dx = k.dx, dy = k.dy;
  for (long i = 0; i < n; ++i, X += dx, Y += dy, d += DC) {
    const size_t x0 = size_t(X >> kFrac), y0 = size_t(Y >> kFrac);
    const unsigned fx = unsigned(X >> (kFrac - 8)) & 255, fy = unsigned(Y >> (kFrac - 8)) & 255;
    const BYTE* p = base + y0 * stride + x0 * SC;
    const BYTE* q = p + stride;
    for (int c = 0; c < SC; ++c) {
      unsigned top = p[c] * (256 - fx) + p[c + SC] * fx;
      unsigned bot = q[c] * (256 - fx) + q[c + SC] * fx;
      d[c] = BYTE((top * (256 - fy) + bot * fy + 32768) >> 16);
    }
    if (DC > SC) d[3] = 255;
  }
}

template <int SC, int DC>
void NearestSpan(const Walk& k, int64_t X, int64_t Y, BYTE* d, long n) {
  for (long i = 0; i < n; ++i, X += k.dx, Y += k.dy, d += DC) {
    const BYTE* p = k.base + size_t(Y >> kFrac) * k.stride + size_t(X >> kFrac) * SC;
    for (int c = 0; c < SC; ++c) d[c] = p[c];
    if (DC > SC) d[3] = 255;
  }
}

// One destination row whose first pixel maps to (X, Y).
template <int SC, int DC>
void Row(const Walk& k, int64_t X, int64_t Y, BYTE* d, long nw, bool smooth) {
  long ta, tb;
  if (!smooth) {
    // Nearest: the rounded point, a half pixel on.
    X += kOne / 2;
    Y += kOne / 2;
    Span2(X, k.dx, 0, k.w * kOne, Y, k.dy, 0, k.h * kOne, nw, ta, tb);
    FillSpan(d, ta, k.fill, DC);
    NearestSpan<SC, DC>(k, X + ta * k.dx, Y + ta * k.dy, d + ta * DC, tb - ta);
    FillSpan(d + tb * DC, nw - tb, k.fill, DC);
    return;
  }
  // Touching: some tap inside (x0 in [-1, w-1]); inner: all four inside.
  long ia, ib;
  Span2(X, k.dx, -kOne, k.w * kOne, Y, k.dy, -kOne, k.h * kOne, nw, ta, tb);
  Span2(X, k.dx, 0, (k.w - 1) * kOne, Y, k.dy, 0, (k.h - 1) * kOne, nw, ia, ib);
  ia = std::min(std::max(ia, ta), tb);
  ib = std::max(ia, std::min(ib, tb));
  FillSpan(d, ta, k.fill, DC);
  EdgeSpan<SC, DC>(k, X + ta * k.dx, Y + ta * k.dy, d + ta * DC, ia - ta);
  InnerSpan<SC, DC>(k, X + ia * k.dx, Y + ia * k.dy, d + ia * DC, ib - ia);
  EdgeSpan<SC, DC>(k, X + ib * k.dx, Y + ib * k.dy, d + ib * DC, tb - ib);
  FillSpan(d + tb * DC, nw - tb, k.fill, DC);
}

int64_t Fixed(double v) { return std::llround(v * double(kOne)); }

}  // namespace

bool RotateInto(const CxImage& srcIn, CxImage& dst, float angle, RGBQUAD fill, bool bSmooth, bool bKeepSize,
                CxImage* progress) {
  if (!srcIn.IsValid()) return false;
  CxImage conv;
  const CxImage* src = &srcIn;
  const bool wantAlpha = fill.rgbReserved != 255 || srcIn.AlphaIsValid();
  // A plain 24-bit source is read as it is, even into 32 bits; an alpha
  // plane, a transparent colour or a palette needs the conversion first.
  const bool direct24 = srcIn.GetBpp() == 24 && !srcIn.AlphaIsValid() && srcIn.GetTransIndex() < 0;
  if (srcIn.GetBpp() != 32 && !direct24 && (wantAlpha || srcIn.GetBpp() < 24)) {
    if (!conv.Copy(srcIn, true, false, true, false)) return false;
    if (wantAlpha ? !conv.Convert24To32() : !conv.IncreaseBpp(24)) return false;
    src = &conv;
  }
  const long w = src->GetWidth(), h = src->GetHeight();
  const int sc = src->GetBpp() / 8, dc = wantAlpha ? 4 : sc;
  // Clockwise as seen equals counter-clockwise in bottom-up coordinates.
  const double rad = -angle * M_PI / 180.0;
  const double ca = std::cos(rad), sa = std::sin(rad);
  long nw = w, nh = h;
  if (!bKeepSize) {
    nw = static_cast<long>(std::ceil(std::fabs(w * ca) + std::fabs(h * sa) - 1e-6));
    nh = static_cast<long>(std::ceil(std::fabs(w * sa) + std::fabs(h * ca) - 1e-6));
    nw = std::max(1L, nw);
    nh = std::max(1L, nh);
  }
  if (!dst.Create(nw, nh, WORD(dc * 8), srcIn.GetType())) return false;
  const double cx = w / 2.0, cy = h / 2.0, ncx = nw / 2.0, ncy = nh / 2.0;
  const BYTE f[4] = {fill.rgbBlue, fill.rgbGreen, fill.rgbRed, fill.rgbReserved};
  Walk k{src->GetBits(0), src->GetEffWidth(), w, h, Fixed(ca), Fixed(-sa), f};
  auto row = sc == 4 ? Row<4, 4> : dc == 4 ? Row<3, 4> : Row<3, 3>;
  CxImage& prog = progress ? *progress : dst;
  return ForEachLine(prog, nh, [&](long y) {
    // Inverse map of the row's first pixel centre back into the source.
    const double dx = 0.5 - ncx, dy = y + 0.5 - ncy;
    const double sx = dx * ca + dy * sa + cx - 0.5;
    const double sy = -dx * sa + dy * ca + cy - 0.5;
    row(k, Fixed(sx), Fixed(sy), dst.GetBits(y), nw, bSmooth);
  });
}

}  // namespace kx
