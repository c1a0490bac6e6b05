// Selection outlines of the canvas (canvas coordinates, closed lists).
#include <algorithm>
#include <cmath>

#include "kxuilib/model/qvcanvas.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
using Guard = std::lock_guard<std::recursive_mutex>;

// Repeats the first point at the end unless it is there already, so lists that arrive closed stay
// unchanged and empty ones stay empty.
void Close(std::vector<CKXPointF>& pts) {
  if (!pts.empty() && pts.front() != pts.back()) pts.push_back(pts.front());
}

// Quarter of an ellipse of radii (rx, ry) about c, from angle a0 on.
void Arc(std::vector<CKXPointF>& pts, double cx, double cy, double rx, double ry, double a0, int steps) {
  // Both ends are included: 8 steps give 9 points, 11.25 degrees apart. With y growing downwards,
  // a growing angle runs clockwise on screen.
  for (int i = 0; i <= steps; ++i) {
    double a = a0 + (kPi / 2) * i / steps;
    pts.emplace_back(float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a)));
  }
}
}  // namespace

// Common end of the shape methods: closes the points and stores them in m_outline2 in multi mode,
// otherwise in m_outline. It clears the select-all mark but leaves m_bInvert alone, so a caller
// that wants a plain selection must reset that itself.
bool CQVCanvas::SetOutline(std::vector<CKXPointF> pts) {
  Guard g(m_mutex);
  if (pts.size() < 2) return false;
  Close(pts);
  m_bSelectAll = false;
  (m_bMulti ? m_outline2 : m_outline) = std::move(pts);
  return true;
}

bool CQVCanvas::SelectionRect(float l, float t, float r, float b) {
  if (l == r || t == b) return false;
  return SetOutline({{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
}

bool CQVCanvas::SelectionEllipse(float l, float t, float r, float b) {
  if (l == r || t == b) return false;
  // Centre and absolute radii make swapped corners harmless. The point count grows with the root
  // of the larger radius: for 100, pi * 10 rounds up to 32, times 4 gives 128 points.
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = std::fabs(r - l) / 2.0, ry = std::fabs(b - t) / 2.0;
  // Enough points that the outline stays within half a pixel of the ellipse.
  // A multiple of 4, so the outline touches the box on every side.
  int n = std::clamp(int(std::ceil(kPi * std::sqrt(std::max(rx, ry)))) * 4, 16, 720);
  std::vector<CKXPointF> pts;
  for (int i = 0; i < n; ++i) {
    double a = 2 * kPi * i / n;
    pts.emplace_back(float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a)));
  }
  return SetOutline(std::move(pts));
}

bool CQVCanvas::SelectionRoundRect(float l, float t, float r, float b, float rx, float ry) {
  if (l == r || t == b) return false;
  float x0 = std::min(l, r), x1 = std::max(l, r), y0 = std::min(t, b), y1 = std::max(t, b);
  // A radius is cut to half the side, so a box 40 wide asked for 30 gets 20 and opposite corners
  // cannot overlap. A zero radius falls back to the plain rectangle.
  rx = std::clamp(rx, 0.f, (x1 - x0) / 2);
  ry = std::clamp(ry, 0.f, (y1 - y0) / 2);
  if (rx == 0.f || ry == 0.f) return SelectionRect(x0, y0, x1, y1);
  std::vector<CKXPointF> pts;
  const int steps = 8;
  // The arcs must stay in this order: the jump from one arc's end to the next one's start draws a
  // straight side, and the closing point added by SetOutline draws the top side.
  Arc(pts, x1 - rx, y0 + ry, rx, ry, -kPi / 2, steps);  // top right
  Arc(pts, x1 - rx, y1 - ry, rx, ry, 0, steps);         // bottom right
  Arc(pts, x0 + rx, y1 - ry, rx, ry, kPi / 2, steps);   // bottom left
  Arc(pts, x0 + rx, y0 + ry, rx, ry, kPi, steps);       // top left
  return SetOutline(std::move(pts));
}

bool CQVCanvas::SelectionLove(float l, float t, float r, float b) {
  if (l == r || t == b) return false;
  float x0 = std::min(l, r), x1 = std::max(l, r), y0 = std::min(t, b), y1 = std::max(t, b);
  // The classic heart curve, scaled so its bounds fill the box.
  const int n = 128;
  std::vector<CKXPointF> raw;
  double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
  std::vector<std::pair<double, double>> c;
  for (int i = 0; i < n; ++i) {
    double a = 2 * kPi * i / n;
    double x = 16 * std::pow(std::sin(a), 3);
    // The minus sign turns the curve upright, as canvas y grows downwards. At i = 64 the angle is
    // pi and y is 17, the largest value, so the tip maps to the bottom of the box.
    double y = -(13 * std::cos(a) - 5 * std::cos(2 * a) - 2 * std::cos(3 * a) - std::cos(4 * a));
    c.emplace_back(x, y);
    minx = std::min(minx, x); maxx = std::max(maxx, x);
    miny = std::min(miny, y); maxy = std::max(maxy, y);
  }
  for (auto& p : c)
    raw.emplace_back(float(x0 + (p.first - minx) / (maxx - minx) * (x1 - x0)),
                     float(y0 + (p.second - miny) / (maxy - miny) * (y1 - y0)));
  return SetOutline(std::move(raw));
}

bool CQVCanvas::SelectionCircle(float cx, float cy, float radius) {
  // Written as a negated comparison so that a NaN radius is refused as well.
  if (!(radius > 0.f)) return false;
  return SelectionEllipse(cx - radius, cy - radius, cx + radius, cy + radius);
}

bool CQVCanvas::SelectionPolygon(const CKXPointF* pts, int n) {
  if (!pts || n < 3) return false;
  return SetOutline(std::vector<CKXPointF>(pts, pts + n));
}

bool CQVCanvas::SelectAll() {
  Guard g(m_mutex);
  if (m_geom.nWidth <= 0) return false;
  float w = float(m_geom.nWidth), h = float(m_geom.nHeight);
  // Stored directly, because SetOutline would clear the select-all mark and, in multi mode, write
  // to the other outline.
  m_outline = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
  m_bSelectAll = true;
  m_bInvert = false;
  return true;
}

bool CQVCanvas::SetMagicWand(POINT pt) {
  Guard g(m_mutex);
  CLayerInfo* l = m_layers.GetCurrentLayer();
  if (!l || !l->Image().IsValid()) return false;
  // The mapping below knows just an offset and a scale, so a turned layer goes through
  // ApplyLayerRotation first; picture size and position are read after it.
  if (l->GetAngle() != 0.f) ApplyLayerRotation(l);
  const CKXImage& img = l->Image();
  const long W = long(img.GetWidth()), H = long(img.GetHeight());
  // Layer pixels at the layer's own scale.
  double sx = double(W) / l->GetWidth(), sy = double(H) / l->GetHeight();
  CKXPointF r = l->GetReal();
  // With a 400 pixel picture shown 200 wide at x = 10, sx is 2 and canvas x 30 gives column 40.
  // floor keeps a point just left of the layer at -1, where a plain cast would give 0.
  long px = long(std::floor((pt.x - r.x) * sx)), py = long(std::floor((pt.y - r.y) * sy));
  if (px < 0 || py < 0 || px >= W || py >= H) return false;
  // The fill runs on a copy, which leaves the layer's own pixels and selection as they were.
  CKXImage probe;
  if (!probe.Copy(img, true, false, false)) return false;
  probe.SelectionDelete();
  if (!probe.SelectionCreate()) return false;
  RGBQUAD seed = probe.GetPixelColor(px, H - 1 - py, true);
  // Picture rows count from the bottom, hence H - 1 - py: with H = 100 the top row is 99. The
  // tolerance is clamped before narrowing, since 300 as a BYTE would wrap to 44.
  if (!probe.FloodFillKX(px, H - 1 - py, seed, BYTE(std::clamp(m_nWandTolerance, 0, 255)), 255, true, 255))
    return false;
  std::vector<POINT> poly;
  if (!probe.GetSelectionPolygon(poly, 255) || poly.size() < 3) return false;
  std::vector<CKXPointF> pts;
  // Vertices lie on pixel edges, so the flip is H - p.y without the 1 used for rows: with H = 100,
  // a vertex at 100 is the layer's top edge.
  for (const POINT& p : poly) pts.emplace_back(float(r.x + p.x / sx), float(r.y + (H - p.y) / sy));
  m_bInvert = false;
  return SetOutline(std::move(pts));
}

void CQVCanvas::SelectionInvert() { Guard g(m_mutex); m_bInvert = !m_bInvert; }
bool CQVCanvas::IsInvertSelection() const { Guard g(m_mutex); return m_bInvert; }
bool CQVCanvas::IsSelectAll() const { Guard g(m_mutex); return m_bSelectAll; }

void CQVCanvas::ClearSelection() {
  Guard g(m_mutex);
  m_outline.clear();
  m_outline2.clear();
  m_bInvert = false;
  m_bSelectAll = false;
}

bool CQVCanvas::IsHaveSelection() const {
  Guard g(m_mutex);
  // Looks at m_outline alone, not m_outline2. Points on one horizontal or vertical line pass the
  // count but have no area, so they are no selection.
  if (m_outline.size() < 3) return false;
  CKXRectF b = GetSelectionRect();
  return b.w > 0.f && b.h > 0.f;
}

CKXRectF CQVCanvas::GetSelectionRect() const {
  Guard g(m_mutex);
  return KXBoundsOf(m_outline.data(), m_outline.size());
}

bool CQVCanvas::PtInPolygon(POINT pt) const {
  Guard g(m_mutex);
  CKXHitTest h;
  if (!h.CreateHitPoints(m_outline.data(), int(m_outline.size()))) return false;
  // Tests the centre of the pixel against the outline itself; m_bInvert plays no part in the
  // answer.
  return h.PtInPolygon(CKXPointF(pt.x + 0.5f, pt.y + 0.5f));
}

bool CQVCanvas::ApplyOutlineToLayer(CLayerInfo* l) {
  Guard g(m_mutex);
  if (m_layers.IndexOf(l) < 0 || !l->Image().IsValid()) return false;
  CKXImage& img = l->Image();
  // The old mask goes first, so with no selection the layer ends up unmasked and the call still
  // succeeds.
  img.SelectionDelete();
  if (!IsHaveSelection()) return true;
  if (!img.SelectionCreate()) return false;
  const long H = long(img.GetHeight());
  double sx = double(img.GetWidth()) / l->GetWidth(), sy = double(H) / l->GetHeight();
  CKXPointF r = l->GetReal();
  std::vector<POINT> pts;
  // The reverse of the mapping in SetMagicWand, rounded to whole vertices. For an unscaled layer
  // at y = 10 with H = 50, canvas y 10 becomes 50, the top edge in bottom-up rows.
  for (const auto& p : m_outline)
    pts.push_back(POINT{LONG(std::lround((p.x - r.x) * sx)), LONG(std::lround(H - (p.y - r.y) * sy))});
  if (!img.SelectionAddPolygonKX(pts.data(), long(pts.size()), 255)) return false;
  if (m_bInvert) img.SelectionInvert();
  return true;
}
