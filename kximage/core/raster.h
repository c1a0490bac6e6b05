// Scan-line polygon fill over pixel centres (even-odd rule).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

struct PointF {
  double x, y;
};

// Calls span(y, x0, x1) for the pixels [x0, x1) of row y whose centres lie
// inside the polygon, clipped to w x h.
template <class Span>
void FillPolygon(const std::vector<PointF>& pts, long w, long h, Span span) {
  const size_t n = pts.size();
  if (n < 3) return;
  double ymin = pts[0].y, ymax = pts[0].y;
  for (const PointF& p : pts) {
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  long y0 = std::max(0L, static_cast<long>(std::floor(ymin)));
  long y1 = std::min(h - 1, static_cast<long>(std::ceil(ymax)));
  std::vector<double> xs;
  for (long y = y0; y <= y1; ++y) {
    double sy = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const PointF& a = pts[i];
      const PointF& b = pts[(i + 1) % n];
      if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      long xa = std::max(0L, static_cast<long>(std::ceil(xs[i] - 0.5)));
      long xb = std::min(w, static_cast<long>(std::ceil(xs[i + 1] - 0.5)));
      if (xb > xa) span(y, xa, xb);
    }
  }
}

}  // namespace kx
