#include "kxuilib/model/compose.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "kximage/core/parallel.h"
#include "kxuilib/model/pixels.h"

namespace kxm {

namespace {

// Premultiplied bilinear sample at (u, v) in picture pixels (top-origin, pixel
// centres at +0.5); outside the picture counts as transparent.
void Sample(const CxImage& pic, double u, double v, BYTE out[4]) {
  const long pw = long(pic.GetWidth()), ph = long(pic.GetHeight());
  double fx = u - 0.5, fy = v - 0.5;
  long x0 = long(std::floor(fx)), y0 = long(std::floor(fy));
  double ax = fx - x0, ay = fy - y0;
  double acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      long x = x0 + i, y = y0 + j;
      if (x < 0 || y < 0 || x >= pw || y >= ph) continue;
      double wgt = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
      const BYTE* p = RowTop(pic, y) + x * 4;
      double a = p[3] * wgt;
      acc[0] += p[0] * a; acc[1] += p[1] * a; acc[2] += p[2] * a; acc[3] += a;
    }
  if (acc[3] <= 0.0) { out[0] = out[1] = out[2] = out[3] = 0; return; }
  for (int c = 0; c < 3; ++c) out[c] = BYTE(std::clamp(acc[c] / acc[3] + 0.5, 0.0, 255.0));
  out[3] = BYTE(std::clamp(acc[3] + 0.5, 0.0, 255.0));
}

}  // namespace

void DrawPicture(CxImage& dst, const CxImage& pic, CKXPointF real, int w, int h, float angle, int opacity) {
  if (!dst.IsValid32bits() || !pic.IsValid32bits() || w <= 0 || h <= 0 || opacity <= 0) return;
  const long W = long(dst.GetWidth()), H = long(dst.GetHeight());
  const long pw = long(pic.GetWidth()), ph = long(pic.GetHeight());
  // Upright, unscaled and on whole pixels: a straight copy-blend, exact.
  if (angle == 0.f && pw == w && ph == h && real.x == std::floor(real.x) && real.y == std::floor(real.y)) {
    const long ox = long(real.x), oy = long(real.y);
    const long y0 = std::max(0L, oy), y1 = std::min(H, oy + ph);
    const long x0 = std::max(0L, ox), x1 = std::min(W, ox + pw);
    // Rows are independent: the picture library's row pool runs them, on
    // pixels made this picture's own first (it may share a layer's).
    if (y1 > y0 && x1 > x0 && !dst.GetBits()) return;
    kx::ParallelFor(std::max(0L, y1 - y0), [&](long i) {
      const long y = y0 + i;
      BYTE* d = RowTop(dst, y);
      const BYTE* s = RowTop(pic, y - oy);
      for (long x = x0; x < x1; ++x) BlendOver(d + x * 4, s + (x - ox) * 4, opacity);
    });
    return;
  }
  const double cx = real.x + w / 2.0, cy = real.y + h / 2.0;
  const double cs = std::cos(double(angle)), sn = std::sin(double(angle));
  const double sx = double(pw) / w, sy = double(ph) / h;
  // Bounds of the turned rectangle.
  const double hw = w / 2.0, hh = h / 2.0;
  const double ex = std::fabs(hw * cs) + std::fabs(hh * sn), ey = std::fabs(hw * sn) + std::fabs(hh * cs);
  const long y0 = std::max(0L, long(std::floor(cy - ey))), y1 = std::min(H, long(std::ceil(cy + ey)));
  const long x0 = std::max(0L, long(std::floor(cx - ex))), x1 = std::min(W, long(std::ceil(cx + ex)));
  if (y1 > y0 && x1 > x0 && !dst.GetBits()) return;
  kx::ParallelFor(std::max(0L, y1 - y0), [&](long i) {
    const long y = y0 + i;
    BYTE* d = RowTop(dst, y);
    for (long x = x0; x < x1; ++x) {
      // Back from the screen turn (counter-clockwise by angle) into the layer.
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      double lx = dx * cs - dy * sn + hw, ly = dx * sn + dy * cs + hh;
      if (lx < -1 || ly < -1 || lx > w + 1 || ly > h + 1) continue;
      BYTE s[4];
      Sample(pic, lx * sx, ly * sy, s);
      if (s[3]) BlendOver(d + x * 4, s, opacity);
    }
  });
}

void DrawLayer(CxImage& dst, CLayerInfo& l, CKXPointF offset) {
  if (!l.GetVisible() || !l.Image().IsValid()) return;
  const CLayerAttributes& a = l.Attr();
  const CKXPointF at = a.ptReal + offset;
  if (a.shadow.bOn) {
    const CKXImage& s = l.ShadowPicture();
    DrawPicture(dst, s, CKXPointF(at.x + a.shadow.nX, at.y + a.shadow.nY), a.nWidth, a.nHeight, a.fAngle, a.nAlpha);
  }
  DrawPicture(dst, l.Image(), at, a.nWidth, a.nHeight, a.fAngle, a.nAlpha);
}

RECT LayerPixelBounds(const CLayerInfo& l) {
  RECT b = KXPixelBounds(l.GetRealBounds());
  const CLayerAttributes& a = l.Attr();
  if (a.shadow.bOn) {
    b.left = std::min<LONG>(b.left, b.left + a.shadow.nX);
    b.right = std::max<LONG>(b.right, b.right + a.shadow.nX);
    b.top = std::min<LONG>(b.top, b.top + a.shadow.nY);
    b.bottom = std::max<LONG>(b.bottom, b.bottom + a.shadow.nY);
  }
  return RECT{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1};
}

namespace {
// No pixel of the picture is fully clear (rows in parallel).
bool NoClearPixel(const CxImage& pic) {
  const long w = long(pic.GetWidth());
  std::atomic<bool> clear{false};
  kx::ParallelFor(long(pic.GetHeight()), [&](long y) {
    if (clear.load(std::memory_order_relaxed)) return;
    const BYTE* s = static_cast<const CxImage&>(pic).GetBits(DWORD(y)) + 3;
    BYTE all = 255;
    for (long x = 0; x < w; ++x, s += 4) all &= *s ? 255 : 0;
    if (!all) clear = true;
  });
  return !clear;
}
}  // namespace

namespace {
bool CoversAsIs(const CLayerInfo* l, int w, int h) {
  if (!l || !l->GetVisible() || !l->Image().IsValid32bits()) return false;
  const CLayerAttributes& a = l->Attr();
  const CxImage& pic = l->Image();
  return a.fAngle == 0.f && !a.shadow.bOn && a.nAlpha == 255 && a.ptReal.x == 0.f && a.ptReal.y == 0.f &&
         a.nWidth == w && a.nHeight == h && long(pic.GetWidth()) == w && long(pic.GetHeight()) == h;
}
}  // namespace

const CxImage* LoneLayerPicture(const CLayeredManage& mgr, int w, int h) {
  const CLayerInfo* l = mgr.GetCount() == 1 ? mgr.GetLayer(0) : nullptr;
  return CoversAsIs(l, w, h) && !l->Image().SelectionIsValid() ? &l->Image() : nullptr;
}

bool ComposeLayers(CxImage& dst, const CLayeredManage& mgr, int w, int h) {
  if (w <= 0 || h <= 0) return false;
  CxImage out;
  int first = 0;
  // A bottom layer that covers the picture as it is (upright, unscaled, at
  // 0,0, fully opaque, no shadow) is its own composition over nothing: its
  // rows are copied in one pass, with what "over" makes of clear pixels.
  // Without clear pixels the composition is the layer's picture itself,
  // shared until the layer or the composition is written.
  const CLayerInfo* b = mgr.GetCount() ? mgr.GetLayer(0) : nullptr;
  const bool asIs = CoversAsIs(b, w, h);
  bool shared = false;
  if (asIs) {
    const CxImage& pic = b->Image();
    if (!pic.SelectionIsValid() && NoClearPixel(pic) && out.CopyShared(pic, false)) {
      first = 1;
      shared = true;
    }
  }
  if (!shared && !out.Create(DWORD(w), DWORD(h), 32)) return false;
  if (!shared && asIs) {
    const CxImage& pic = b->Image();
    kx::ParallelFor(h, [&](long y) {
      BYTE* d = RowTop(out, y);
      std::memcpy(d, RowTop(pic, y), size_t(w) * 4);
      for (long x = 0; x < w; ++x, d += 4)
        if (!d[3]) d[0] = d[1] = d[2] = 0;
    });
    first = 1;
  }
  if (!first) out.Clear(0);
  for (int i = first; i < mgr.GetCount(); ++i) DrawLayer(out, *mgr.GetLayer(i));
  return dst.Transfer(out);
}

}  // namespace kxm
