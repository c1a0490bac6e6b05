// Float points and rectangles of the canvas model, and window fitting.
#pragma once

#include <cmath>
#include <cstddef>

#include "platform/win/wintypes.h"

struct CKXPointF {
  float x = 0.f;
  float y = 0.f;
  CKXPointF() = default;
  CKXPointF(float ax, float ay) : x(ax), y(ay) {}
  CKXPointF operator+(const CKXPointF& o) const { return {x + o.x, y + o.y}; }
  CKXPointF operator-(const CKXPointF& o) const { return {x - o.x, y - o.y}; }
  CKXPointF& operator+=(const CKXPointF& o) { x += o.x; y += o.y; return *this; }
  bool operator==(const CKXPointF& o) const { return x == o.x && y == o.y; }
  bool operator!=(const CKXPointF& o) const { return !(*this == o); }
};

// x, y, width, height.
struct CKXRectF {
  float x = 0.f;
  float y = 0.f;
  float w = 0.f;
  float h = 0.f;
  CKXRectF() = default;
  CKXRectF(float ax, float ay, float aw, float ah) : x(ax), y(ay), w(aw), h(ah) {}
  float Right() const { return x + w; }
  float Bottom() const { return y + h; }
  bool IsEmpty() const { return w <= 0.f || h <= 0.f; }
};

class CKXObjGraph {
 public:
  // The largest rectangle of size's aspect ratio inside rc, centred in it;
  // bOnlyShrink keeps a size that already fits. Empty for an empty size or rc.
  static RECT CalcFitWindowSize(SIZE size, RECT rc, bool bOnlyShrink = false);
};

// Bounds of n points (empty for none).
inline CKXRectF KXBoundsOf(const CKXPointF* pts, size_t n) {
  if (!pts || n == 0) return {};
  float l = pts[0].x, t = pts[0].y, r = l, b = t;
  for (size_t i = 1; i < n; ++i) {
    l = pts[i].x < l ? pts[i].x : l; r = pts[i].x > r ? pts[i].x : r;
    t = pts[i].y < t ? pts[i].y : t; b = pts[i].y > b ? pts[i].y : b;
  }
  return {l, t, r - l, b - t};
}

// Whole pixels covering r; float noise of turned corners (1e-3) is ignored.
inline RECT KXPixelBounds(const CKXRectF& r) {
  const float e = 1e-3f;
  return RECT{LONG(std::floor(r.x + e)), LONG(std::floor(r.y + e)), LONG(std::ceil(r.Right() - e)),
              LONG(std::ceil(r.Bottom() - e))};
}

// Nearest integer, halves away from zero (never "+0.5 and truncate").
inline int KXRound(double v) { return static_cast<int>(std::lround(v)); }
