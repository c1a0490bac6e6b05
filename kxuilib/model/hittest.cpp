/*
 * Keeps a polygon in three forms and answers point tests against it. The points as created are the
 * source, the turned points are computed from them, and the handle squares sit on the turned
 * points. Creation replaces the source and drops the handles, so InitHitRect has to follow it
 * before HitHandle can find anything.
 */
#include "kxuilib/model/hittest.h"

#include <algorithm>
#include <cmath>

#include "kximage/kximage.h"

RECT CKXObjGraph::CalcFitWindowSize(SIZE size, RECT rc, bool bOnlyShrink) {
  return CKXImage::CalcFitWindowSize(size, rc, bOnlyShrink);
}

bool CKXHitTest::CreateHitPoints(const CKXPointF* points, int n) {
  if (!points || n < 1) return false;
  m_base.assign(points, points + n);
  m_points = m_base;
  m_handles.clear();
  m_fAngle = 0.f;
  return true;
}

bool CKXHitTest::CreateHitPoints(const POINT* points, int n) {
  if (!points || n < 1) return false;
  std::vector<CKXPointF> pts;
  for (int i = 0; i < n; ++i) pts.emplace_back(float(points[i].x), float(points[i].y));
  return CreateHitPoints(pts.data(), n);
}

static CKXRectF BoundsOf(const std::vector<CKXPointF>& pts) { return KXBoundsOf(pts.data(), pts.size()); }

// The angle is absolute: each call starts again from m_base, so repeated turns add up no rounding
// error. Client y grows downward, hence the signs: at pi/2 a point 10 right of the centre ends 10
// above it.
void CKXHitTest::Rotate(float angle) {
  m_fAngle = angle;
  m_points = m_base;
  if (m_base.empty()) return;
  CKXRectF b = BoundsOf(m_base);
  double cx = b.x + b.w / 2.0, cy = b.y + b.h / 2.0;
  double c = std::cos(double(angle)), s = std::sin(double(angle));
  for (auto& p : m_points) {
    double dx = p.x - cx, dy = p.y - cy;
    p.x = float(cx + dx * c + dy * s);
    p.y = float(cy - dx * s + dy * c);
  }
  // The side is kept in no field, so it is read back from the first square.
  if (!m_handles.empty()) InitHitRect(int(m_handles[0].right - m_handles[0].left));
}

void CKXHitTest::InitHitRect(int nHandle) {
  m_handles.clear();
  int d = nHandle / 2;
  for (const auto& p : m_points) {
    LONG x = LONG(std::lround(p.x)), y = LONG(std::lround(p.y));
    // The far edges use nHandle, not d, so an odd side survives: 7 gives x - 3 to x + 4.
    m_handles.push_back(RECT{x - d, y - d, x - d + nHandle, y - d + nHandle});
  }
}

bool CKXHitTest::PtInPolygon(CKXPointF pt) const {
  size_t n = m_points.size();
  if (n < 3) return false;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const CKXPointF& a = m_points[i];
    const CKXPointF& b = m_points[j];
    // The half-open test skips level edges, so the division below never sees zero.
    if ((a.y > pt.y) != (b.y > pt.y)) {
      double x = a.x + double(pt.y - a.y) * (b.x - a.x) / double(b.y - a.y);
      if (pt.x < x) inside = !inside;
    }
  }
  return inside;
}

bool CKXHitTest::PtInLine(CKXPointF pt, float tolerance) const {
  size_t n = m_points.size();
  if (n < 2) return false;
  for (size_t i = 0; i < n; ++i) {
    const CKXPointF& a = m_points[i];
    const CKXPointF& b = m_points[(i + 1) % n];
    double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((pt.x - a.x) * vx + (pt.y - a.y) * vy) / len2 : 0.0;
    // Clamping stays on the edge: for (0,0)-(10,0) and pt (12,0), t is 1.2, becomes 1, and the
    // distance is 2.
    t = std::clamp(t, 0.0, 1.0);
    double dx = a.x + t * vx - pt.x, dy = a.y + t * vy - pt.y;
    if (dx * dx + dy * dy <= double(tolerance) * tolerance) return true;
  }
  return false;
}

float CKXHitTest::GetLineLength(int i) const {
  int n = int(m_points.size());
  if (i < 0 || i >= n || n < 2) return -1.f;
  const CKXPointF& a = m_points[i];
  const CKXPointF& b = m_points[(i + 1) % n];
  return float(std::hypot(double(b.x - a.x), double(b.y - a.y)));
}

int CKXHitTest::HitHandle(POINT pt) const {
  // Where squares overlap, the lowest index wins.
  for (size_t i = 0; i < m_handles.size(); ++i) {
    const RECT& r = m_handles[i];
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) return int(i);
  }
  return -1;
}

void CKXHitTest::OffsetRgn(float dx, float dy) {
  // The source points move too, or the next Rotate would undo the shift.
  for (auto& p : m_base) p += CKXPointF(dx, dy);
  for (auto& p : m_points) p += CKXPointF(dx, dy);
  LONG ix = LONG(std::lround(dx)), iy = LONG(std::lround(dy));
  for (auto& r : m_handles) { r.left += ix; r.right += ix; r.top += iy; r.bottom += iy; }
}

void CKXHitTest::Empty() {
  m_base.clear();
  m_points.clear();
  m_handles.clear();
  m_fAngle = 0.f;
}

CKXRectF CKXHitTest::GetBounds() const { return BoundsOf(m_points); }
