// Matrices, SVG path data and paths (kept as a QPainterPath).
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <cwctype>

#include "kximage/kxgraphics.h"

// ---- matrix ----

namespace {
// The order is m11, m12, m21, m22, dx, dy; the matrix code and Transform rely on it.
QTransform ToQ(const float* m) { return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]); }
}  // namespace

void CKXMatrix::Multiply(const CKXMatrix& o, int order) {
  // Both matrices are copied before m is written, so multiplying a matrix by itself works. In Qt a
  // * b applies a first.
  QTransform a = ToQ(m), b = ToQ(o.m);
  // Prepend: the other one applies first.
  QTransform r = order == MatrixOrderAppend ? a * b : b * a;
  m[0] = static_cast<float>(r.m11());
  m[1] = static_cast<float>(r.m12());
  m[2] = static_cast<float>(r.m21());
  m[3] = static_cast<float>(r.m22());
  m[4] = static_cast<float>(r.dx());
  m[5] = static_cast<float>(r.dy());
}

// After a scale by 2, an appended move by 10 takes x = 3 to 16, while a prepended one takes it to
// 26.
void CKXMatrix::Translate(float dx, float dy, int order) { Multiply(CKXMatrix(1, 0, 0, 1, dx, dy), order); }
void CKXMatrix::Scale(float sx, float sy, int order) { Multiply(CKXMatrix(sx, 0, 0, sy, 0, 0), order); }
void CKXMatrix::Rotate(float angle, int order) {
  // The angle is in degrees; 90 takes (1, 0) to (0, 1).
  double r = angle * M_PI / 180.0;
  float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
  Multiply(CKXMatrix(c, s, -s, c, 0, 0), order);
}
// The three steps are gathered in r in a fixed order and joined to this matrix once. Prepending
// them one at a time would reverse them.
void CKXMatrix::RotateAt(float angle, KXPointF p, int order) {
  CKXMatrix r;
  r.Translate(-p.X, -p.Y, MatrixOrderAppend);
  r.Rotate(angle, MatrixOrderAppend);
  r.Translate(p.X, p.Y, MatrixOrderAppend);
  Multiply(r, order);
}
bool CKXMatrix::Invert() {
  bool ok = false;
  QTransform r = ToQ(m).inverted(&ok);
  // A matrix without an inverse, such as a scale by 0, is left unchanged.
  if (!ok) return false;
  *this = CKXMatrix(static_cast<float>(r.m11()), static_cast<float>(r.m12()), static_cast<float>(r.m21()),
                    static_cast<float>(r.m22()), static_cast<float>(r.dx()), static_cast<float>(r.dy()));
  return true;
}
// Compares exactly, so a turn there and back may fail this test through rounding.
bool CKXMatrix::IsIdentity() const { return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0; }
void CKXMatrix::TransformPoints(KXPointF* pts, int count) const {
  for (int i = 0; pts && i < count; ++i) {
    // Both old values are kept because the new Y still needs the old X.
    float x = pts[i].X, y = pts[i].Y;
    pts[i].X = m[0] * x + m[2] * y + m[4];
    pts[i].Y = m[1] * x + m[3] * y + m[5];
  }
}

// ---- tokenizer ----

CKXSvgPathTokenizer::CKXSvgPathTokenizer(const WCHAR* text) : m_text(text ? text : u"") {}

// Commas count as blanks, so several in a row are passed over like one.
void CKXSvgPathTokenizer::SkipSeparators() {
  while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u',' || m_text[m_pos] == u'\t' ||
                                   m_text[m_pos] == u'\r' || m_text[m_pos] == u'\n'))
    ++m_pos;
}

bool CKXSvgPathTokenizer::AtEnd() {
  SkipSeparators();
  return m_pos >= m_text.size();
}

// Returns false without consuming anything but separators when a number comes next. AddSvgPath
// uses this to repeat the last command.
bool CKXSvgPathTokenizer::NextCommand(WCHAR& cmd) {
  SkipSeparators();
  if (m_pos >= m_text.size()) return false;
  WCHAR c = m_text[m_pos];
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
    // This letter belongs to a number's exponent and is not a path command.
    if (c == u'e' || c == u'E') return false;
    cmd = c;
    ++m_pos;
    return true;
  }
  return false;
}

// Reads as far as the text still forms one number, so "10-5" gives 10 and -5, and "1.5.5" gives
// 1.5 and .5.
bool CKXSvgPathTokenizer::NextNumber(float& value) {
  SkipSeparators();
  // Scans with a separate position, so text that isn't a number stays unread.
  size_t p = m_pos;
  std::string s;
  auto at = [&](size_t i) { return i < m_text.size() ? m_text[i] : u'\0'; };
  if (at(p) == u'+' || at(p) == u'-') s += static_cast<char>(at(p++));
  bool digits = false, dot = false;
  while (true) {
    WCHAR c = at(p);
    if (c >= u'0' && c <= u'9') {
      digits = true;
      s += static_cast<char>(c);
    } else if (c == u'.' && !dot) {
      dot = true;
      s += '.';
    } else {
      break;
    }
    ++p;
  }
  if (!digits) return false;
  // The exponent is taken only if a digit follows; otherwise the number ends before the letter.
  if (at(p) == u'e' || at(p) == u'E') {
    size_t q = p + 1;
    std::string e = "e";
    if (at(q) == u'+' || at(q) == u'-') e += static_cast<char>(at(q++));
    if (at(q) >= u'0' && at(q) <= u'9') {
      while (at(q) >= u'0' && at(q) <= u'9') e += static_cast<char>(at(q++));
      s += e;
      p = q;
    }
  }
  value = std::strtof(s.c_str(), nullptr);
  m_pos = p;
  // A value too large for float, such as 1e99, is refused, though its text has already been
  // consumed.
  return std::isfinite(value);
}

// A flag is a single character, so arc flags may be written together: "01" is two flags, where
// NextNumber would read one number.
bool CKXSvgPathTokenizer::NextFlag(bool& value) {
  SkipSeparators();
  if (m_pos < m_text.size() && (m_text[m_pos] == u'0' || m_text[m_pos] == u'1')) {
    value = m_text[m_pos++] == u'1';
    return true;
  }
  return false;
}

// ---- path ----

namespace {
// Qt shares a path's data between its copies and fills caches in it when the
// path is drawn (bounds, vector form): a copy takes data of its own, so that
// copies may be drawn on different threads.
void OwnData(QPainterPath& p) {
  // An empty path has no element 0 to touch.
  if (p.elementCount() == 0) return;
  const QPainterPath::Element e = p.elementAt(0);
  // Writes back the same position; the write itself makes Qt separate the shared data.
  p.setElementPositionAt(0, e.x, e.y);
}
}  // namespace

CKXGraphicsPath::CKXGraphicsPath() : m_path(new QPainterPath()) {}
CKXGraphicsPath::CKXGraphicsPath(const CKXGraphicsPath& o) : m_path(new QPainterPath(*o.m_path)) { OwnData(*m_path); }
CKXGraphicsPath& CKXGraphicsPath::operator=(const CKXGraphicsPath& o) {
  *m_path = *o.m_path;
  OwnData(*m_path);
  return *this;
}
CKXGraphicsPath::~CKXGraphicsPath() = default;

void CKXGraphicsPath::Reset() { *m_path = QPainterPath(); }
// Opens a new subpath at the present point, so a later CloseFigure returns here and not to the
// older start.
void CKXGraphicsPath::StartFigure() { m_path->moveTo(m_path->currentPosition()); }
void CKXGraphicsPath::CloseFigure() { m_path->closeSubpath(); }
void CKXGraphicsPath::MoveTo(float x, float y) { m_path->moveTo(x, y); }
void CKXGraphicsPath::LineTo(float x, float y) { m_path->lineTo(x, y); }
void CKXGraphicsPath::BezierTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  m_path->cubicTo(x1, y1, x2, y2, x3, y3);
}
// Starts its own subpath, so the line isn't joined to what was drawn before.
void CKXGraphicsPath::AddLine(float x1, float y1, float x2, float y2) {
  m_path->moveTo(x1, y1);
  m_path->lineTo(x2, y2);
}
void CKXGraphicsPath::AddLines(const KXPointF* pts, int count) {
  if (!pts || count < 1) return;
  m_path->moveTo(pts[0].X, pts[0].Y);
  for (int i = 1; i < count; ++i) m_path->lineTo(pts[i].X, pts[i].Y);
}
void CKXGraphicsPath::AddPolygon(const KXPointF* pts, int count) {
  if (count < 2) return;
  AddLines(pts, count);
  m_path->closeSubpath();
}
void CKXGraphicsPath::AddRectangle(const KXRectF& r) { m_path->addRect(r.X, r.Y, r.Width, r.Height); }
void CKXGraphicsPath::AddEllipse(float x, float y, float w, float h) { m_path->addEllipse(x, y, w, h); }
void CKXGraphicsPath::AddRoundedRect(float x, float y, float w, float h, float radius) {
  if (radius <= 0) m_path->addRect(x, y, w, h);
  else m_path->addRoundedRect(x, y, w, h, radius, radius);
}

bool CKXGraphicsPath::AddSvgPoints(const WCHAR* points) {
  CKXSvgPathTokenizer t(points);
  std::vector<KXPointF> pts;
  float x, y;
  // Points are collected first, so an odd count or stray text returns false and leaves the path as
  // it was.
  while (t.NextNumber(x)) {
    if (!t.NextNumber(y)) return false;
    pts.push_back(KXPointF{x, y});
  }
  // NextNumber also stops at text it can't read; AtEnd tells that apart from the real end.
  if (!t.AtEnd() || pts.size() < 2) return false;
  AddPolygon(pts.data(), static_cast<int>(pts.size()));
  return true;
}

namespace {
// SVG elliptical arc as cubic pieces (endpoint parameterisation).
void ArcTo(QPainterPath& p, double x0, double y0, double rx, double ry, double phiDeg, bool large, bool sweep, double x,
           double y) {
  // An arc with no radius is a straight line, as SVG defines it; this also keeps the divisions
  // below defined.
  if (rx == 0 || ry == 0) {
    p.lineTo(x, y);
    return;
  }
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  const double phi = phiDeg * M_PI / 180, cp = std::cos(phi), sp = std::sin(phi);
  double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  // Half the distance between the ends, turned into the ellipse's own axes.
  double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
  double lam = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // The radii are too small to reach both ends, so they grow just enough. Ends 20 apart with
  // radius 5 give lam = 4 and radius 10.
  if (lam > 1) {
    rx *= std::sqrt(lam);
    ry *= std::sqrt(lam);
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // Rounding can push num slightly below 0, notably after the radii have grown. den is 0 when both
  // ends coincide.
  double co = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses pass through both ends; the sign picks the centre that fits the two flags.
  if (large == sweep) co = -co;
  double cxp = co * rx * y1 / ry, cyp = -co * ry * x1 / rx;
  // Turns the centre back and moves it to the midpoint of the ends.
  double cx = cp * cxp - sp * cyp + (x0 + x) / 2, cy = sp * cxp + cp * cyp + (y0 + y) / 2;
  auto ang = [](double ux, double uy, double vx, double vy) {
    // Signed angle from the first vector to the second, from -pi to pi.
    double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    return a;
  };
  double t1 = ang(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
  double dt = ang((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
  // Makes the direction follow sweep: +90 degrees without sweep becomes -270.
  if (!sweep && dt > 0) dt -= 2 * M_PI;
  if (sweep && dt < 0) dt += 2 * M_PI;
  // A piece spans at most about a quarter turn, which keeps the cubics close to the ellipse; 200
  // degrees takes 3.
  int segs = static_cast<int>(std::ceil(std::fabs(dt) / (M_PI / 2)));
  double step = dt / std::max(1, segs);
  // Length of the control arms relative to the derivative, about 0.552 for a quarter turn. Its
  // sign follows step, so arcs in either direction work.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < segs; ++i) {
    double a1 = t1 + i * step, a2 = a1 + step;
    auto pt = [&](double a, double& px, double& py) {
      px = cx + rx * std::cos(a) * cp - ry * std::sin(a) * sp;
      py = cy + rx * std::cos(a) * sp + ry * std::sin(a) * cp;
    };
    auto der = [&](double a, double& px, double& py) {
      px = -rx * std::sin(a) * cp - ry * std::cos(a) * sp;
      py = -rx * std::sin(a) * sp + ry * std::cos(a) * cp;
    };
    double ax, ay, bx, by, dax, day, dbx, dby;
    pt(a1, ax, ay);
    pt(a2, bx, by);
    der(a1, dax, day);
    der(a2, dbx, dby);
    // The control points lie on the tangents at both ends, so neighbouring pieces join smoothly.
    p.cubicTo(ax + k * dax, ay + k * day, bx - k * dbx, by - k * dby, bx, by);
  }
}
}  // namespace

bool CKXGraphicsPath::AddSvgPath(const WCHAR* data) {
  CKXSvgPathTokenizer t(data);
  // Everything is built in p and added at the end, so malformed data leaves the existing path
  // untouched.
  QPainterPath p;
  double cx = 0, cy = 0, sx = 0, sy = 0, lcx = 0, lcy = 0;  // current, subpath start, last control
  WCHAR cmd = 0, prev = 0;
  bool any = false;
  while (!t.AtEnd()) {
    WCHAR c;
    // Without a new letter the last command repeats with further numbers; text that starts with a
    // number is refused.
    if (t.NextCommand(c)) cmd = c;
    else if (!cmd) return false;
    // Lower-case commands count from the current point, which stays absolute in cx and cy.
    const bool rel = cmd >= u'a';
    const WCHAR up = rel ? static_cast<WCHAR>(cmd - 32) : cmd;
    float v[7];
    auto nums = [&](int n) {
      for (int i = 0; i < n; ++i)
        if (!t.NextNumber(v[i])) return false;
      return true;
    };
    double bx = rel ? cx : 0, by = rel ? cy : 0;
    // Remembers the last control point (for S and T) and moves to the end.
    auto endAt = [&](double ctlx, double ctly, double ex, double ey) {
      lcx = ctlx;
      lcy = ctly;
      cx = ex;
      cy = ey;
    };
    // The smooth forms mirror the last control point about the current one.
    auto reflect = [&](bool smooth, double& rx, double& ry) {
      // With the current point at (10, 0) and the last control at (8, 5), the mirrored one is (12,
      // -5). If the command before was of another kind, the current point itself is used.
      rx = smooth ? 2 * cx - lcx : cx;
      ry = smooth ? 2 * cy - lcy : cy;
    };
    switch (up) {
      case u'M':
        if (!nums(2)) return false;
        cx = bx + v[0];
        cy = by + v[1];
        p.moveTo(cx, cy);
        // Remembered for Z, which returns to this point.
        sx = cx;
        sy = cy;
        cmd = rel ? u'l' : u'L';  // further pairs are lines
        break;
      case u'L':
        if (!nums(2)) return false;
        cx = bx + v[0];
        cy = by + v[1];
        p.lineTo(cx, cy);
        break;
      case u'H':
        if (!nums(1)) return false;
        cx = bx + v[0];
        p.lineTo(cx, cy);
        break;
      case u'V':
        if (!nums(1)) return false;
        cy = (rel ? cy : 0) + v[0];
        p.lineTo(cx, cy);
        break;
      case u'C':
        if (!nums(6)) return false;
        p.cubicTo(bx + v[0], by + v[1], bx + v[2], by + v[3], bx + v[4], by + v[5]);
        endAt(bx + v[2], by + v[3], bx + v[4], by + v[5]);
        break;
      case u'S': {
        if (!nums(4)) return false;
        double c1x, c1y;
        // prev holds the upper-case letter, so relative and absolute curves can follow each other.
        reflect(prev == u'C' || prev == u'S', c1x, c1y);
        p.cubicTo(c1x, c1y, bx + v[0], by + v[1], bx + v[2], by + v[3]);
        endAt(bx + v[0], by + v[1], bx + v[2], by + v[3]);
        break;
      }
      case u'Q':
        if (!nums(4)) return false;
        p.quadTo(bx + v[0], by + v[1], bx + v[2], by + v[3]);
        endAt(bx + v[0], by + v[1], bx + v[2], by + v[3]);
        break;
      case u'T': {
        if (!nums(2)) return false;
        double qx, qy;
        reflect(prev == u'Q' || prev == u'T', qx, qy);
        p.quadTo(qx, qy, bx + v[0], by + v[1]);
        // Stores the mirrored control point, so a chain of T commands keeps mirroring from one to
        // the next.
        endAt(qx, qy, bx + v[0], by + v[1]);
        break;
      }
      case u'A': {
        bool large, sweep;
        // Read one by one because the two flags in the middle need NextFlag.
        if (!t.NextNumber(v[0]) || !t.NextNumber(v[1]) || !t.NextNumber(v[2]) || !t.NextFlag(large) ||
            !t.NextFlag(sweep) || !t.NextNumber(v[3]) || !t.NextNumber(v[4]))
          return false;
        double x = bx + v[3], y = by + v[4];
        ArcTo(p, cx, cy, v[0], v[1], v[2], large, sweep, x, y);
        // Taken from the given end and not from the last cubic, so rounding doesn't build up over
        // the path.
        cx = x;
        cy = y;
        break;
      }
      case u'Z':
        p.closeSubpath();
        // A relative command after Z starts from the subpath's first point.
        cx = sx;
        cy = sy;
        // Z takes no numbers, so a number straight after it is refused instead of repeating the
        // command.
        cmd = 0;
        break;
      default:
        return false;
    }
    prev = up;
    any = true;
  }
  // Text that is empty or holds only separators counts as a failure.
  if (!any) return false;
  m_path->addPath(p);
  return true;
}

void CKXGraphicsPath::AddPath(const CKXGraphicsPath& other) { m_path->addPath(*other.m_path); }

bool CKXGraphicsPath::GetBounds(KXRectF& b) const {
  // A path with no elements, or with only a starting point, has no bounds; b is then left unset.
  if (m_path->isEmpty()) return false;
  QRectF r = m_path->boundingRect();
  b = KXRectF{static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()), static_cast<float>(r.height())};
  return true;
}

void CKXGraphicsPath::Transform(const CKXMatrix* matrix) {
  if (!matrix) return;
  const float* m = matrix->GetElements();
  *m_path = ToQ(m).map(*m_path);
}

// Counts control points too: a move followed by one cubic is 4.
int CKXGraphicsPath::GetPointCount() const { return m_path->elementCount(); }

std::vector<KXPointF> CKXGraphicsPath::GetPathPoints() const {
  std::vector<KXPointF> pts(m_path->elementCount());
  for (int i = 0; i < m_path->elementCount(); ++i) {
    QPainterPath::Element e = m_path->elementAt(i);
    pts[i] = KXPointF{static_cast<float>(e.x), static_cast<float>(e.y)};
  }
  return pts;
}

// Counterpart of GetPathPoints: points may be read, shifted and written back in the same order.
// The kind of each element stays, so the count must match exactly.
bool CKXGraphicsPath::SetPathPoints(const KXPointF* pts, int count) {
  if (!pts || count != m_path->elementCount()) return false;
  for (int i = 0; i < count; ++i) m_path->setElementPositionAt(i, pts[i].X, pts[i].Y);
  return true;
}

bool CKXGraphicsPath::IsEmpty() const { return m_path->isEmpty(); }
