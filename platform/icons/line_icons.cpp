/*
 * Draws small pictures from code on a grid of 24 by 24 units. A name goes through Split, which
 * resolves aliases and separates an optional badge after a plus sign; DrawLineIcon then looks both
 * parts up in the Icons and Badges tables and runs the painters found there, which draw through D.
 * RenderLineIcon puts the result into an image and marks it with a text key, RenderLineIconState
 * varies it for a button's state, and ToDarkInk and ToDisabled recolour finished pictures pixel by
 * pixel. The tables are built at first use and then only read.
 */
#include "platform/icons/line_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>

namespace qv {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Text key of the mark that IsLineIconPicture looks for. The strips in icon_table.cpp set the same
// key as a literal of their own, so the two must change together.
const char kLineIconKey[] = "QvLineIcon";

// Moves each channel, alpha included, from a towards b: t = 0 gives a, t = 1 gives b. A channel of
// 226 mixed with 92 at 0.55 becomes 226 - 73.7, rounded to 152.
QColor Mix(const QColor& a, const QColor& b, double t) {
  auto m = [t](int x, int y) { return qBound(0, qRound(x + (y - x) * t), 255); };
  return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}

// The pen and the shapes of one icon, in grid units.
class D {
 public:
  // Both arguments are kept as references, so the painter and the style must outlive this object.
  // Inside the parentheses s means the parameter, outside them the member.
  D(QPainter& p, const LineIconStyle& s) : p_(p), s(s) {}

  QPen Pen(const QColor& c, double w = -1) const {
    // A negative width asks for the stroke of the style. Widths are in grid units and grow with
    // the painter's scale, so a line keeps its proportion to the icon at every size.
    QPen pen(c, w < 0 ? s.stroke : w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
  }
  // A light tint of an accent for fills.
  QColor Tint(const QColor& c, double t = 0.62) const { return Mix(c, s.paper, t); }

  void Stroke(const QPainterPath& path, const QColor& c, double w = -1) {
    // The brush has to go: drawPath would otherwise fill the path, even an open one, with whatever
    // brush the last Fill or Dot left on the painter.
    p_.setBrush(Qt::NoBrush);
    p_.setPen(Pen(c, w));
    p_.drawPath(path);
  }
  void Stroke(const QPainterPath& path) { Stroke(path, s.ink); }
  // Takes a brush rather than a colour so that a gradient fits as well. With no pen the painted
  // area ends exactly at the path, while an outlined shape reaches half a stroke further.
  void Fill(const QPainterPath& path, const QBrush& c) {
    p_.setPen(Qt::NoPen);
    p_.setBrush(c);
    p_.drawPath(path);
  }
  // Filled, then outlined in ink (or in line).
  void Shape(const QPainterPath& path, const QColor& fill, const QColor& line) {
    // The fill goes first, as the outline straddles the path and a later fill would cover its
    // inner half.
    Fill(path, fill);
    Stroke(path, line);
  }
  void Shape(const QPainterPath& path, const QColor& fill) { Shape(path, fill, s.ink); }
  void Dashed(const QPainterPath& path, const QColor& c) {
    QPen pen = Pen(c);
    // Dash lengths count in pen widths: 1.4 widths drawn, 1.2 left free. Round caps would add half
    // a width to both ends of a dash and shrink the gap to 0.2, so the line would look almost
    // solid.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({1.4, 1.2});
    p_.setBrush(Qt::NoBrush);
    p_.setPen(pen);
    p_.drawPath(path);
  }
  void Dashed(const QPainterPath& path) { Dashed(path, s.ink); }

  void Line(double x1, double y1, double x2, double y2, const QColor& c, double w = -1) {
    p_.setPen(Pen(c, w));
    p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }
  void Line(double x1, double y1, double x2, double y2) { Line(x1, y1, x2, y2, s.ink); }
  // The dot has no outline, so r is its full radius whatever the stroke of the style.
  void Dot(double x, double y, double r, const QColor& c) {
    p_.setPen(Qt::NoPen);
    p_.setBrush(c);
    p_.drawEllipse(QPointF(x, y), r, r);
  }
  // An open arrow head at tip, pointing along angle (degrees, screen y down).
  void Head(double x, double y, double angleDeg, const QColor& c, double len = 3.6) {
    // The two barbs run back from the tip, 0.7 radians (about 40 degrees) to either side of the
    // direction. With angle 0 and length 3.6 they start 2.75 to the left of the tip and 2.32 above
    // and below it.
    const double a = angleDeg * kPi / 180.0;
    QPainterPath h;
    h.moveTo(x - len * std::cos(a - 0.7), y - len * std::sin(a - 0.7));
    h.lineTo(x, y);
    h.lineTo(x - len * std::cos(a + 0.7), y - len * std::sin(a + 0.7));
    Stroke(h, c);
  }
  void Arrow(double x1, double y1, double x2, double y2, const QColor& c, double len = 3.6) {
    Line(x1, y1, x2, y2, c);
    // atan2 on screen coordinates gives the angle in the form Head expects: from (12, 4) to (12,
    // 20) it is 90 degrees, which points down. The shaft runs right up to the tip.
    Head(x2, y2, std::atan2(y2 - y1, x2 - x1) * 180.0 / kPi, c, len);
  }
  void Arrow(double x1, double y1, double x2, double y2) { Arrow(x1, y1, x2, y2, s.ink); }
  // An arc from start (degrees counter-clockwise from three o'clock) over span,
  // with a head at its end.
  void ArcArrow(double cx, double cy, double r, double start, double span, const QColor& c, bool head = true) {
    QPainterPath arc;
    QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    // arcTo joins the current point to the start of the arc with a straight line, so the path has
    // to be moved there first; a fresh path would start at (0, 0).
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, span);
    Stroke(arc, c);
    if (!head) return;
    // The arc angles run counter-clockwise while screen y grows downward, hence the minus in front
    // of the sine for y.
    const double end = (start + span) * kPi / 180.0;
    const double x = cx + r * std::cos(end), y = cy - r * std::sin(end);
    // Direction of travel on the screen.
    const double sgn = span >= 0 ? 1 : -1;
    // The derivative of the point on the circle, turned round for a negative span. Start 160 and
    // span -150 end at 10 degrees, on the right side; there dx is 0.17 and dy 0.98, so the head
    // points down, as clockwise travel does.
    const double dx = -std::sin(end) * sgn, dy = -std::cos(end) * sgn;
    Head(x, y, std::atan2(dy, dx) * 180.0 / kPi, c);
  }

  static QPainterPath Rect(double x, double y, double w, double h, double r = 0) {
    // A radius of 0 gives square corners. A radius of half the height gives a pill, which the link
    // and repair icons use.
    QPainterPath path;
    if (r > 0)
      path.addRoundedRect(QRectF(x, y, w, h), r, r);
    else
      path.addRect(QRectF(x, y, w, h));
    return path;
  }
  static QPainterPath Ell(double cx, double cy, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), rx, ry);
    return path;
  }
  static QPainterPath Ell(double cx, double cy, double r) { return Ell(cx, cy, r, r); }
  // Joins the points in the order given. A closed path gets a proper join at its first corner,
  // where an open one that merely returned there would show two line ends; pass false for lines
  // that have to stay open.
  static QPainterPath Poly(std::initializer_list<QPointF> pts, bool closed = true) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : pts) {
      if (first)
        path.moveTo(pt);
      else
        path.lineTo(pt);
      first = false;
    }
    // Closing also matters for the outline alone: without it the side from the last point back to
    // the first would be filled by Shape but not stroked.
    if (closed) path.closeSubpath();
    return path;
  }

  // For icons that need a transform of their own. They must put it back with save and restore,
  // because a badge is drawn later with the same painter.
  QPainter& painter() { return p_; }

 private:
  QPainter& p_;

 public:
  // Public, so that the helpers and the icon painters can pick colours and the stroke from the
  // style rather than fix them.
  const LineIconStyle& s;
};

// ---------------------------------------------------------------------------
// Shared parts.

void Sheet(D& d, double x, double y, double w, double h, bool fold = true) {
  // Without a fold f is 0 and the second and third corners fall on the same point, so one outline
  // serves both forms. With it, a sheet from x = 5 and 14 wide has its cut corner between (14.5,
  // 2.5) and (19, 7).
  const double f = fold ? 4.5 : 0;
  QPainterPath page = D::Poly({{x, y}, {x + w - f, y}, {x + w, y + f}, {x + w, y + h}, {x, y + h}});
  d.Shape(page, d.s.paper);
  if (fold) d.Stroke(D::Poly({{x + w - f, y}, {x + w - f, y + f}, {x + w, y + f}}, false));
}

void Document(D& d) { Sheet(d, 5, 2.5, 14, 19); }

void TextLines(D& d, double x, double y, double w, int n, double step = 3) {
  // The last line is cut to 60 percent, like the end of a paragraph. Three lines from y = 10 at
  // the usual step lie at 10, 13 and 16, with a width of 8 giving 8, 8 and 4.8. A single line
  // counts as the last one and is short.
  for (int i = 0; i < n; ++i) d.Line(x, y + i * step, x + (i == n - 1 ? w * 0.6 : w), y + i * step);
}

void FolderShape(D& d, const QColor& fill) {
  QPainterPath f = D::Poly({{2.5, 5}, {9, 5}, {11, 7.5}, {21.5, 7.5}, {21.5, 19.5}, {2.5, 19.5}});
  d.Shape(f, fill);
  // The line across the front is drawn after the fill, which would hide it.
  d.Line(2.5, 10, 21.5, 10);
}

void Picture(D& d, double x, double y, double w, double h) {
  d.Shape(D::Rect(x, y, w, h, 1.5), d.s.paper);
  // Mountains and a sun, scaled into the frame.
  const double bx = x + 1.5, by = y + h - 1.5, bw = w - 3, bh = h - 3;
  // The hills stay 1.5 units inside the frame so that their outline does not run over it. All
  // corners are fractions of the inner box, which lets the same picture serve a full icon and the
  // small inset of a framed one.
  QPainterPath hills = D::Poly({{bx, by}, {bx + bw * 0.35, by - bh * 0.55}, {bx + bw * 0.55, by - bh * 0.3},
                                {bx + bw * 0.72, by - bh * 0.5}, {bx + bw, by}});
  d.Shape(hills, d.Tint(d.s.green, 0.45), d.s.green);
  // The sun follows the shorter side of the frame: for a picture of 19 x 16 its radius is 1.6.
  d.Dot(x + w * 0.72, y + h * 0.3, std::min(w, h) * 0.1, d.s.amber);
}

void Magnifier(D& d, double cx, double cy, double r) {
  d.Shape(D::Ell(cx, cy, r), d.Tint(d.s.blue, 0.8));
  // The handle leaves the lens on the lower right diagonal. 0.72 is just above the cosine of 45
  // degrees and the 0.9 gets it clear of the rim. For a radius of 6.5 at (10, 10) it runs from
  // 15.58 to 21.43 on both axes, so a larger lens needs its centre further up and left.
  const double k = r * 0.72 + 0.9;
  d.Line(cx + k, cy + k, cx + k + r * 0.9, cy + k + r * 0.9, d.s.ink, d.s.stroke * 1.5);
}

void Gear(D& d, double cx, double cy, double r) {
  QPainterPath g;
  const int teeth = 8;
  // Teeth and gaps take turns, 22.5 degrees apart: even steps lie on r, odd ones on 0.76 r. Each
  // is 16 degrees wide, which leaves 6.5 degrees for the sloping flank to the next.
  for (int i = 0; i < teeth * 2; ++i) {
    const double a0 = (i * 180.0 / teeth - 8) * kPi / 180.0, a1 = (i * 180.0 / teeth + 8) * kPi / 180.0;
    const double rr = i % 2 == 0 ? r : r * 0.76;
    QPointF p0(cx + rr * std::cos(a0), cy + rr * std::sin(a0)), p1(cx + rr * std::cos(a1), cy + rr * std::sin(a1));
    if (i == 0)
      g.moveTo(p0);
    else
      g.lineTo(p0);
    g.lineTo(p1);
  }
  g.closeSubpath();
  d.Shape(g, d.s.paper);
  // The hub is an outline on the paper fill, not a hole, so the background does not show through
  // it.
  d.Stroke(D::Ell(cx, cy, r * 0.34));
}

void Floppy(D& d) {
  QPainterPath body = D::Poly({{3.5, 3.5}, {17, 3.5}, {20.5, 7}, {20.5, 20.5}, {3.5, 20.5}});
  d.Shape(body, d.Tint(d.s.blue, 0.7));
  // The shutter and the label share an edge with the body, at y = 3.5 and 20.5, and go on top of
  // it. They have to follow the body in the drawing order.
  d.Shape(D::Rect(7.5, 3.5, 8, 5), d.s.paper);
  d.Shape(D::Rect(6.5, 13, 11, 7.5), d.s.paper);
}

void Layers(D& d, int count, bool accentTop) {
  // Counts down so that the top sheet comes last and covers those beneath. Sheets are 4 units
  // apart: with three of them the top corner lies at y = 2 and the lowest one at 20; a fourth
  // would touch the edge of the grid at 24.
  for (int i = count - 1; i >= 0; --i) {
    const double y = 6 + i * 4;
    QPainterPath r = D::Poly({{12, y - 4}, {21, y + 1}, {12, y + 6}, {3, y + 1}});
    d.Shape(r, i == 0 && accentTop ? d.Tint(d.s.blue, 0.5) : d.s.paper);
  }
}

void Heart(QPainterPath& h, double cx, double cy, double s) {
  // Only adds to the path, so the caller decides whether to fill, stroke or dash it. It starts and
  // ends at the lower point; s is the size here: with 8 around (12, 12) the point lies at y = 19.2
  // and the notch at 8.4.
  h.moveTo(cx, cy + s * 0.9);
  h.cubicTo(cx - s * 1.5, cy - s * 0.1, cx - s * 0.8, cy - s * 1.2, cx, cy - s * 0.45);
  h.cubicTo(cx + s * 0.8, cy - s * 1.2, cx + s * 1.5, cy - s * 0.1, cx, cy + s * 0.9);
}

void Screen(D& d, double x, double y, double w, double h) {
  d.Shape(D::Rect(x, y, w, h, 1.2), d.s.paper);
  // The stand goes 2.5 units below the given height, so the box must leave room: y = 3 with a
  // height of 14 ends at 19.5.
  d.Line(x + w / 2, y + h, x + w / 2, y + h + 2.5);
  d.Line(x + w / 2 - 4, y + h + 2.5, x + w / 2 + 4, y + h + 2.5);
}

void Triangle(D& d, double x, double y, double h, const QColor& fill, const QColor& line) {
  // The upright side has length h and the tip points right. 0.87 is about half the square root of
  // 3, which makes the sides equal: h = 17 gives a width of 14.8.
  d.Shape(D::Poly({{x, y}, {x + h * 0.87, y + h / 2}, {x, y + h}}), fill, line);
}

void Chevron(D& d, double cx, double cy, double w, double angleDeg, const QColor& c) {
  // A "v" pointing along angle.
  const double a = angleDeg * kPi / 180.0;
  // u points along the angle and v across it, so one set of formulas covers every direction. For
  // width 7 at 90 degrees around (12, 12) the corners are (5, 8.5), (12, 15.5) and (19, 8.5): w is
  // half the opening, and the depth.
  const double ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
  QPainterPath v;
  v.moveTo(cx - ux * w / 2 + vx * w, cy - uy * w / 2 + vy * w);
  v.lineTo(cx + ux * w / 2, cy + uy * w / 2);
  v.lineTo(cx - ux * w / 2 - vx * w, cy - uy * w / 2 - vy * w);
  d.Stroke(v, c);
}

void Star(D& d, double cx, double cy, double r, const QColor& fill, const QColor& line) {
  QPainterPath s;
  for (int i = 0; i < 10; ++i) {
    // Starts at -90 degrees, which is straight up on the screen, and steps by 36, with outer
    // points at r and inner ones at 0.45 r. The local s is the path and not the style, which has
    // to be reached through d.
    const double a = (-90 + i * 36) * kPi / 180.0, rr = i % 2 == 0 ? r : r * 0.45;
    QPointF p(cx + rr * std::cos(a), cy + rr * std::sin(a));
    if (i == 0)
      s.moveTo(p);
    else
      s.lineTo(p);
  }
  s.closeSubpath();
  d.Shape(s, fill, line);
}

void Sparkle(D& d, double cx, double cy, double r, const QColor& c) {
  QPainterPath s;
  s.moveTo(cx, cy - r);
  // All four curves use the centre as control point, which pulls the sides inward and leaves four
  // sharp tips. There is no outline, so the tips end exactly at r.
  s.quadTo(cx, cy, cx + r, cy);
  s.quadTo(cx, cy, cx, cy + r);
  s.quadTo(cx, cy, cx - r, cy);
  s.quadTo(cx, cy, cx, cy - r);
  d.Fill(s, c);
}

void Pencil(D& d, double x1, double y1, double x2, double y2, double w) {
  // A pencil from its tip (x1, y1) to its end (x2, y2).
  const double len = std::hypot(x2 - x1, y2 - y1);
  // u runs from the tip to the end and v is half the width across it. The point takes up 1.3
  // widths, so the whole pencil should be clearly longer than that: the pen icon is 22.6 long with
  // a point of 6.
  const double ux = (x2 - x1) / len, uy = (y2 - y1) / len, vx = -uy * w / 2, vy = ux * w / 2;
  const double tip = w * 1.3;
  QPainterPath body = D::Poly({{x1 + ux * tip + vx, y1 + uy * tip + vy},
                               {x2 + vx, y2 + vy},
                               {x2 - vx, y2 - vy},
                               {x1 + ux * tip - vx, y1 + uy * tip - vy}});
  d.Shape(body, d.Tint(d.s.amber, 0.35));
  QPainterPath point = D::Poly({{x1, y1}, {x1 + ux * tip + vx, y1 + uy * tip + vy}, {x1 + ux * tip - vx, y1 + uy * tip - vy}});
  d.Shape(point, d.s.paper);
  // The band near the blunt end lies 0.9 widths in from it and runs from one side to the other.
  const double e = w * 0.9;
  d.Line(x2 - ux * e + vx, y2 - uy * e + vy, x2 - ux * e - vx, y2 - uy * e - vy);
}

void CropMarks(D& d) {
  // Two angles that overlap, mirrored on the diagonal; their crossings form the frame at (6.5,
  // 6.5) and (17.5, 17.5).
  d.Stroke(D::Poly({{6.5, 2.5}, {6.5, 17.5}, {21.5, 17.5}}, false));
  d.Stroke(D::Poly({{2.5, 6.5}, {17.5, 6.5}, {17.5, 21.5}}, false));
}

void Align(D& d, bool horizontalBar, bool start) {
  // A bar along one side and two blocks against it.
  if (horizontalBar) {
    // start means the top bar here and the left bar in the other branch.
    const double y = start ? 3 : 21;
    d.Line(3, y, 21, y);
    // Both blocks keep 2.5 units from the bar. At the top they begin at 5.5; at the bottom they
    // end at 18.5, so the one of length 12 begins at 6.5 and the one of length 7 at 11.5. A
    // changed length has to be changed in the rectangle below too.
    const double b1 = start ? 5.5 : 21 - 2.5 - 12, b2 = start ? 5.5 : 21 - 2.5 - 7;
    d.Shape(D::Rect(5.5, b1, 5, 12, 1), d.Tint(d.s.blue, 0.5));
    d.Shape(D::Rect(13.5, b2, 5, 7, 1), d.s.paper);
  } else {
    const double x = start ? 3 : 21;
    d.Line(x, 3, x, 21);
    // The same sums with the axes exchanged; the two branches have to stay in step to look like
    // one family.
    const double b1 = start ? 5.5 : 21 - 2.5 - 12, b2 = start ? 5.5 : 21 - 2.5 - 7;
    d.Shape(D::Rect(b1, 5.5, 12, 5, 1), d.Tint(d.s.blue, 0.5));
    d.Shape(D::Rect(b2, 13.5, 7, 5, 1), d.s.paper);
  }
}

void Film(D& d) {
  d.Shape(D::Rect(3, 4.5, 18, 15, 1.2), d.s.paper);
  d.Line(7, 4.5, 7, 19.5);
  d.Line(17, 4.5, 17, 19.5);
  // Perforations down both edge strips, centred between the outer frame and the inner lines at 7
  // and 17.
  for (double y : {7.5, 12.0, 16.5}) {
    d.Dot(5, y, 0.9, d.s.ink);
    d.Dot(19, y, 0.9, d.s.ink);
  }
}

void Camera(D& d) {
  QPainterPath body = D::Rect(2.5, 7, 19, 13, 2);
  // The hump comes before the body. Both meet at y = 7, and the body drawn last gives one clean
  // edge there.
  d.Shape(D::Poly({{8, 7}, {9.5, 4}, {14.5, 4}, {16, 7}}), d.s.paper);
  d.Shape(body, d.s.paper);
  d.Shape(D::Ell(12, 13.5, 4.2), d.Tint(d.s.blue, 0.6));
  d.Dot(18.2, 9.8, 0.9, d.s.ink);
}

void Note(D& d, double x, double y) {
  // Stems and beam first, then the filled heads, which cover the lower ends of the stems. (x, y)
  // is the top of the left stem less 3.5; the beam rises to y - 2.
  d.Line(x + 3.5, y + 12, x + 3.5, y);
  d.Line(x + 3.5, y, x + 10, y - 2);
  d.Line(x + 10, y - 2, x + 10, y + 10);
  d.Shape(D::Ell(x + 1.7, y + 12.3, 2.2, 1.8), d.s.ink);
  d.Shape(D::Ell(x + 8.2, y + 10.3, 2.2, 1.8), d.s.ink);
}

void Eye(D& d, const QColor& pupil) {
  QPainterPath e;
  e.moveTo(2.5, 12);
  // A quadratic curve goes only halfway to its control point: the lids aim at 2.5 and 21.5 but
  // reach 7.25 and 16.75. The pupil, from 8.4 to 15.6, fits between them.
  e.quadTo(12, 2.5, 21.5, 12);
  e.quadTo(12, 21.5, 2.5, 12);
  d.Shape(e, d.s.paper);
  d.Shape(D::Ell(12, 12, 3.6), pupil);
}

void Trash(D& d, const QColor& lid) {
  d.Shape(D::Poly({{5.5, 7}, {18.5, 7}, {17.3, 21}, {6.7, 21}}), d.s.paper);
  // The colour is for the lid and its handle alone; the can and its ribs stay in ink.
  d.Line(3.5, 6.5, 20.5, 6.5, lid);
  d.Stroke(D::Poly({{9, 6.5}, {9.5, 3.5}, {14.5, 3.5}, {15, 6.5}}, false), lid);
  d.Line(10, 10.5, 10.3, 17.5);
  d.Line(14, 10.5, 13.7, 17.5);
}

void Tray(D& d) {
  d.Stroke(D::Poly({{3, 14}, {3, 20.5}, {21, 20.5}, {21, 14}}, false));
}

void Clock(D& d, double cx, double cy, double r) {
  d.Shape(D::Ell(cx, cy, r), d.s.paper);
  // One open line makes both hands, so they join at the centre. Their lengths are fractions of r
  // and fit a clock of any size.
  d.Stroke(D::Poly({{cx, cy - r * 0.6}, {cx, cy}, {cx + r * 0.45, cy + r * 0.35}}, false));
}

void Letter(D& d, QChar c, double x, double y, double h, const QColor& col) {
  // Stroke letters, so nothing depends on a font.
  const double w = h * 0.72;
  QPainterPath p;
  switch (c.unicode()) {
    case 'T':
      p.moveTo(x, y);
      p.lineTo(x + w, y);
      p.moveTo(x + w / 2, y);
      p.lineTo(x + w / 2, y + h);
      break;
    case 'A':
      p.moveTo(x, y + h);
      p.lineTo(x + w / 2, y);
      p.lineTo(x + w, y + h);
      p.moveTo(x + w * 0.2, y + h * 0.62);
      p.lineTo(x + w * 0.8, y + h * 0.62);
      break;
    case '1':
      p.moveTo(x + w * 0.2, y + h * 0.2);
      p.lineTo(x + w * 0.5, y);
      p.lineTo(x + w * 0.5, y + h);
      break;
    case 'i':
      p.moveTo(x + w / 2, y + h * 0.38);
      p.lineTo(x + w / 2, y + h);
      // Dots are painted at once, the strokes after the switch. Their radius follows the stroke
      // rather than h, so a dot keeps the same weight as the line beside it.
      d.Dot(x + w / 2, y + h * 0.1, d.s.stroke * 0.7, col);
      break;
    case '!':
      p.moveTo(x + w / 2, y);
      p.lineTo(x + w / 2, y + h * 0.62);
      d.Dot(x + w / 2, y + h * 0.92, d.s.stroke * 0.7, col);
      break;
    case '?':
      p.moveTo(x + w * 0.1, y + h * 0.28);
      p.cubicTo(x + w * 0.1, y - h * 0.05, x + w * 0.95, y - h * 0.05, x + w * 0.9, y + h * 0.3);
      p.cubicTo(x + w * 0.85, y + h * 0.5, x + w * 0.5, y + h * 0.45, x + w * 0.5, y + h * 0.68);
      d.Dot(x + w / 2, y + h * 0.93, d.s.stroke * 0.7, col);
      break;
    default:
      // A character without a case leaves the path empty and nothing appears. A new letter needs
      // its case here before an icon can use it.
      break;
  }
  d.Stroke(p, col);
}

void Check(D& d, double cx, double cy, double s, const QColor& c, double w = -1) {
  // s is the half width; the lowest point lies 0.3 s left of the centre and 0.7 s below it. The
  // width goes through to Pen, where -1 means the stroke of the style.
  d.Stroke(D::Poly({{cx - s, cy}, {cx - s * 0.3, cy + s * 0.7}, {cx + s, cy - s * 0.7}}, false), c, w);
}

void Cross(D& d, double cx, double cy, double s, const QColor& c, double w = -1) {
  d.Line(cx - s, cy - s, cx + s, cy + s, c, w);
  d.Line(cx + s, cy - s, cx - s, cy + s, c, w);
}

void Plus(D& d, double cx, double cy, double s, const QColor& c, double w = -1) {
  d.Line(cx - s, cy, cx + s, cy, c, w);
  d.Line(cx, cy - s, cx, cy + s, c, w);
}

void Brackets(D& d, bool outward) {
  // Four corners; pointing out for full screen, in for leaving it.
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      // Outward, the corners lie at 3.5 and 20.5 and the arms turn back towards the middle.
      // Inward, they lie at 9 and 15 and the arms run out to the same 3.5 and 20.5, so both icons
      // fill the same square.
      if (outward) {
        const double x = 12 + sx * 8.5, y = 12 + sy * 8.5;
        d.Stroke(D::Poly({{x, y - sy * 5.5}, {x, y}, {x - sx * 5.5, y}}, false));
      } else {
        const double x = 12 + sx * 3, y = 12 + sy * 3;
        d.Stroke(D::Poly({{x, y + sy * 5.5}, {x, y}, {x + sx * 5.5, y}}, false));
      }
    }
}

using Painter = std::function<void(D&)>;

// ---------------------------------------------------------------------------
// The vocabulary.

const std::map<QString, Painter>& Icons() {
  // Built at the first call and kept until the program ends, so the reference stays good. Painters
  // work on the 24 unit grid and later shapes cover earlier ones, which makes their order part of
  // the picture. A key must not contain "+", as Split would cut it there and never find it, nor be
  // the same as an alias, which Split looks up first.
  static const std::map<QString, Painter> icons = {
      // Files and the application
      {"document", [](D& d) { Document(d); TextLines(d, 8, 10, 8, 3); }},
      {"new", [](D& d) { Document(d); Sparkle(d, 17, 17, 4.5, d.s.amber); }},
      {"open", [](D& d) {
         // The back of the folder goes first and the slanted front over it. The separate line
         // continues the left side from 10 down to 19.5, where neither shape has an upright edge.
         d.Shape(D::Poly({{2.5, 5}, {9, 5}, {11, 7.5}, {19.5, 7.5}, {19.5, 10}, {2.5, 10}}), d.s.paper);
         d.Shape(D::Poly({{2.5, 19.5}, {5.5, 10}, {22, 10}, {19, 19.5}}), d.Tint(d.s.amber, 0.45));
         d.Line(2.5, 5, 2.5, 19.5);
       }},
      {"folder", [](D& d) { FolderShape(d, d.Tint(d.s.amber, 0.45)); }},
      {"folders", [](D& d) {
         // The rear folder is only the edge that shows behind the front one, so there is no hidden
         // part to cover.
         d.Stroke(D::Poly({{5.5, 5}, {5.5, 3}, {11, 3}, {12.5, 4.5}, {21.5, 4.5}, {21.5, 15.5}}, false));
         QPainterPath f = D::Poly({{2.5, 7.5}, {8.5, 7.5}, {10.5, 10}, {19, 10}, {19, 20.5}, {2.5, 20.5}});
         d.Shape(f, d.Tint(d.s.amber, 0.45));
       }},
      {"save", [](D& d) { Floppy(d); d.Line(9, 16, 15, 16); }},
      {"close", [](D& d) { Cross(d, 12, 12, 6, d.s.ink); }},
      {"exit", [](D& d) {
         // The frame is left open on the right between y = 7 and 17, and the arrow passes through
         // that gap at 12.
         d.Stroke(D::Poly({{13, 7}, {13, 3.5}, {3.5, 3.5}, {3.5, 20.5}, {13, 20.5}, {13, 17}}, false));
         d.Arrow(8.5, 12, 21, 12, d.s.red);
       }},
      {"print", [](D& d) {
         // From back to front: the sheet going in, the body over its lower end, and the printed
         // sheet over the body.
         d.Shape(D::Rect(6.5, 3, 11, 6), d.s.paper);
         d.Shape(D::Rect(2.5, 8.5, 19, 9, 2), d.Tint(d.s.ink, 0.75));
         d.Shape(D::Rect(6.5, 13.5, 11, 8), d.s.paper);
         d.Line(8.5, 16.5, 15.5, 16.5);
         d.Line(8.5, 19, 13, 19);
         d.Dot(18.3, 11.3, 0.9, d.s.green);
       }},
      {"mail", [](D& d) {
         d.Shape(D::Rect(2.5, 5.5, 19, 13, 1.5), d.s.paper);
         d.Stroke(D::Poly({{3, 6.5}, {12, 13}, {21, 6.5}}, false), d.s.blue);
       }},
      {"export", [](D& d) {
         Tray(d);
         d.Arrow(12, 15.5, 12, 3);
       }},
      {"import", [](D& d) {
         Tray(d);
         d.Arrow(12, 2.5, 12, 15.5);
       }},
      {"download", [](D& d) { Tray(d); d.Arrow(12, 2.5, 12, 15.5, d.s.blue); }},
      {"upload", [](D& d) { Tray(d); d.Arrow(12, 15.5, 12, 3, d.s.blue); }},
      {"info", [](D& d) { d.Shape(D::Ell(12, 12, 9.5), d.Tint(d.s.blue, 0.75), d.s.blue); Letter(d, 'i', 9.8, 6.5, 11, d.s.blue); }},
      {"help", [](D& d) { d.Shape(D::Ell(12, 12, 9.5), d.Tint(d.s.blue, 0.75), d.s.blue); Letter(d, '?', 8.6, 6.5, 11.5, d.s.blue); }},
      {"warning", [](D& d) {
         d.Shape(D::Poly({{12, 2.5}, {22, 20.5}, {2, 20.5}}), d.Tint(d.s.amber, 0.4), d.s.amber);
         Letter(d, '!', 9.8, 8.3, 10, d.s.ink);
       }},
      {"error", [](D& d) { d.Shape(D::Ell(12, 12, 9.5), d.Tint(d.s.red, 0.7), d.s.red); Cross(d, 12, 12, 4, d.s.red); }},
      {"ok", [](D& d) { Check(d, 12, 12.5, 7.5, d.s.green, d.s.stroke * 1.3); }},
      {"cancel", [](D& d) { d.Stroke(D::Ell(12, 12, 9), d.s.red); d.Line(5.6, 18.4, 18.4, 5.6, d.s.red); }},
      {"settings", [](D& d) { Gear(d, 12, 12, 9.5); }},
      {"option", [](D& d) {
         for (int i = 0; i < 3; ++i) {
           // The knobs of the three sliders stand at 8, 15 and 11 on lines at y = 5.5, 12 and
           // 18.5. They are filled, so the line does not show through them.
           const double y = 5.5 + i * 6.5, k = i == 1 ? 15 : (i == 0 ? 8 : 11);
           d.Line(3, y, 21, y);
           d.Shape(D::Ell(k, y, 2.2), d.s.paper);
         }
       }},
      {"skin", [](D& d) {
         QPainterPath p;
         p.moveTo(12, 2.5);
         p.cubicTo(18, 2.5, 21.5, 6.5, 21.5, 11);
         p.cubicTo(21.5, 15, 18, 15, 16, 14.5);
         p.cubicTo(13.5, 14, 12.5, 16.5, 14, 18);
         p.cubicTo(15.5, 19.7, 14, 21.5, 11.5, 21.5);
         p.cubicTo(6, 21.5, 2.5, 17, 2.5, 12);
         p.cubicTo(2.5, 6.5, 6.5, 2.5, 12, 2.5);
         // The palette is one closed curve that returns to (12, 2.5); the four colour dots must
         // follow it or its fill would hide them.
         d.Shape(p, d.s.paper);
         d.Dot(7.5, 9, 1.6, d.s.red);
         d.Dot(12, 6.8, 1.6, d.s.amber);
         d.Dot(16.6, 8.8, 1.6, d.s.green);
         d.Dot(7, 14.3, 1.6, d.s.blue);
       }},
      {"language", [](D& d) {
         d.Shape(D::Ell(12, 12, 9.5), d.s.paper);
         d.Stroke(D::Ell(12, 12, 4, 9.5));
         d.Line(2.5, 12, 21.5, 12);
         d.Line(4, 7, 20, 7);
         d.Line(4, 17, 20, 17);
       }},
      {"menu", [](D& d) { for (double y : {6.0, 12.0, 18.0}) d.Line(4, y, 20, y); }},
      {"home", [](D& d) {
         d.Shape(D::Poly({{5, 11}, {5, 20.5}, {19, 20.5}, {19, 11}, {12, 4.5}}), d.s.paper);
         d.Stroke(D::Poly({{2.5, 12.5}, {12, 3.5}, {21.5, 12.5}}, false));
         d.Shape(D::Rect(10, 14.5, 4, 6), d.Tint(d.s.amber, 0.4));
       }},
      {"bug", [](D& d) {
         d.Shape(D::Ell(12, 14, 5.5, 7), d.s.paper);
         d.Shape(D::Ell(12, 6.5, 3.2, 2.5), d.s.ink);
         d.Line(12, 9, 12, 20.5);
         for (double y : {10.5, 14.5, 18.0}) {
           d.Line(6.5, y, 3, y - 1.5);
           d.Line(17.5, y, 21, y - 1.5);
         }
       }},
      {"update", [](D& d) {
         // From 120 degrees clockwise by 300, which ends at nine o'clock, at (3.5, 12), with the
         // head pointing up.
         d.ArcArrow(12, 12, 8.5, 120, -300, d.s.blue);
         d.Arrow(12, 7, 12, 16.5);
       }},
      {"quality", [](D& d) {
         QPainterPath g;
         // The box is centred on (12, 14.5) with radius 9.5. The arc covers its upper half, and
         // closing the path draws the flat base through the centre, where the needle starts.
         g.arcMoveTo(QRectF(2.5, 5, 19, 19), 0);
         g.arcTo(QRectF(2.5, 5, 19, 19), 0, 180);
         g.closeSubpath();
         d.Shape(g, d.s.paper);
         d.Line(12, 14.5, 17, 8.5, d.s.red);
         d.Dot(12, 14.5, 1.4, d.s.ink);
       }},
      {"recent", [](D& d) { Clock(d, 12, 12, 9.5); }},
      {"history", [](D& d) {
         // The head is placed by hand because it belongs at the start of the arc, not at its end.
         // 200 degrees on radius 9 is about (3.5, 15.1), and a head at 100 degrees points down
         // there, so the icon reads as turning counter-clockwise.
         d.ArcArrow(12, 12, 9, 200, -330, d.s.ink, false);
         d.Head(3.8, 15.3, 100, d.s.ink);
         d.Stroke(D::Poly({{12, 6.5}, {12, 12}, {15.5, 14.5}}, false));
       }},
      {"search", [](D& d) { Magnifier(d, 10, 10, 6.5); }},
      // Editing
      {"undo", [](D& d) {
         QPainterPath p;
         p.moveTo(4.5, 9.5);
         p.lineTo(15, 9.5);
         p.cubicTo(19.5, 9.5, 21, 12.5, 21, 14.5);
         p.cubicTo(21, 17.5, 18.5, 19.5, 15, 19.5);
         p.lineTo(10, 19.5);
         d.Stroke(p);
         // The path begins at the arrow tip, so the head sits on its first point and looks left.
         d.Head(4.5, 9.5, 180, d.s.ink, 4.2);
       }},
      {"redo", [](D& d) {
         // The mirror image of undo: each x is 24 minus the one there. A change to one curve
         // should be made in both.
         QPainterPath p;
         p.moveTo(19.5, 9.5);
         p.lineTo(9, 9.5);
         p.cubicTo(4.5, 9.5, 3, 12.5, 3, 14.5);
         p.cubicTo(3, 17.5, 5.5, 19.5, 9, 19.5);
         p.lineTo(14, 19.5);
         d.Stroke(p);
         d.Head(19.5, 9.5, 0, d.s.ink, 4.2);
       }},
      {"cut", [](D& d) {
         d.Line(8.5, 13.5, 17.5, 2.5);
         d.Line(15.5, 13.5, 6.5, 2.5);
         d.Shape(D::Ell(7, 17.5, 3.2), d.s.paper, d.s.red);
         d.Shape(D::Ell(17, 17.5, 3.2), d.s.paper, d.s.red);
       }},
      {"copy", [](D& d) {
         Sheet(d, 4, 2.5, 11, 14, false);
         Sheet(d, 9, 7.5, 11, 14, false);
         TextLines(d, 11.5, 11.5, 6, 3);
       }},
      {"paste", [](D& d) {
         // Board, clip, then the sheet on top; the sheet hides the lower right part of the board
         // and must stay last of the three.
         d.Shape(D::Rect(4, 4.5, 14, 17, 1.5), d.Tint(d.s.amber, 0.45));
         d.Shape(D::Rect(8, 2.5, 6, 4, 1), d.s.paper);
         Sheet(d, 11, 9.5, 10, 12, false);
         TextLines(d, 13, 13, 6, 3, 2.7);
       }},
      {"delete", [](D& d) { Trash(d, d.s.red); }},
      {"select-all", [](D& d) {
         d.Dashed(D::Rect(3.5, 3.5, 17, 17));
         d.Shape(D::Rect(7.5, 7.5, 9, 9), d.Tint(d.s.blue, 0.55), d.s.blue);
       }},
      {"deselect", [](D& d) { d.Dashed(D::Rect(3.5, 3.5, 17, 17)); Cross(d, 12, 12, 4, d.s.red); }},
      {"invert-selection", [](D& d) {
         // The fills come before the dashes, or they would cover the inner half of the dashed
         // lines. The middle is painted in paper, not cleared.
         d.Fill(D::Rect(3.5, 3.5, 17, 17), d.Tint(d.s.blue, 0.55));
         d.Fill(D::Ell(12, 12, 5), d.s.paper);
         d.Dashed(D::Rect(3.5, 3.5, 17, 17));
         d.Dashed(D::Ell(12, 12, 5));
       }},
      {"duplicate", [](D& d) {
         d.Shape(D::Rect(3, 3, 12, 12, 1.5), d.s.paper);
         d.Shape(D::Rect(9, 9, 12, 12, 1.5), d.s.paper);
         Plus(d, 15, 15, 3, d.s.green);
       }},
      {"rename", [](D& d) {
         d.Shape(D::Rect(2.5, 7, 19, 10, 1.5), d.s.paper);
         d.Line(15, 4.5, 15, 19.5, d.s.blue);
         d.Line(13, 4.5, 17, 4.5, d.s.blue);
         d.Line(13, 19.5, 17, 19.5, d.s.blue);
         d.Line(5.5, 12, 11, 12);
       }},
      // Viewing
      {"zoom-in", [](D& d) { Magnifier(d, 10, 10, 7); Plus(d, 10, 10, 3.3, d.s.ink); }},
      {"zoom-out", [](D& d) { Magnifier(d, 10, 10, 7); d.Line(6.7, 10, 13.3, 10); }},
      {"zoom-fit", [](D& d) {
         d.Shape(D::Rect(6.5, 6.5, 11, 11, 1), d.Tint(d.s.blue, 0.75));
         // The arrows are only 3.5 units long, so the usual head of 3.6 would reach back past
         // their start; 2.6 keeps a bit of shaft in view.
         d.Arrow(3, 3, 5.5, 5.5, d.s.ink, 2.6);
         d.Arrow(21, 3, 18.5, 5.5, d.s.ink, 2.6);
         d.Arrow(3, 21, 5.5, 18.5, d.s.ink, 2.6);
         d.Arrow(21, 21, 18.5, 18.5, d.s.ink, 2.6);
       }},
      {"zoom-100", [](D& d) {
         d.Shape(D::Rect(2.5, 4.5, 19, 15, 1.5), d.s.paper);
         // The text "1:1" is put together from strokes and two dots, as Letter has no colon.
         Letter(d, '1', 4.2, 8, 8, d.s.ink);
         Letter(d, '1', 13.6, 8, 8, d.s.ink);
         d.Dot(12, 10.3, 1, d.s.ink);
         d.Dot(12, 14, 1, d.s.ink);
       }},
      {"full-screen", [](D& d) { Brackets(d, true); }},
      {"exit-full-screen", [](D& d) { Brackets(d, false); }},
      {"grid", [](D& d) {
         d.Shape(D::Rect(3, 3, 18, 18), d.s.paper);
         for (double v : {9.0, 15.0}) {
           d.Line(v, 3, v, 21);
           d.Line(3, v, 21, v);
         }
       }},
      {"histogram", [](D& d) {
         d.Line(3, 21, 21, 21);
         const double h[] = {5, 9, 14, 11, 7, 4};
         // Bars stand on y = 20, one unit above the axis, so a height is subtracted from 20. They
         // are 3 apart and 2 wide, and the sixth ends at 20.5.
         for (int i = 0; i < 6; ++i) d.Shape(D::Rect(3.5 + i * 3, 20 - h[i], 2, h[i]), d.Tint(d.s.blue, 0.4), d.s.blue);
       }},
      {"thumbnails", [](D& d) {
         // The remainder gives the column and the quotient the row: squares of 8 units at 3 and
         // 13, with a gap of 2.
         for (int i = 0; i < 4; ++i) d.Shape(D::Rect(3 + (i % 2) * 10, 3 + (i / 2) * 10, 8, 8, 1), d.s.paper);
       }},
      {"list", [](D& d) {
         for (double y : {6.0, 12.0, 18.0}) {
           d.Dot(4.5, y, 1.3, d.s.ink);
           d.Line(8.5, y, 20.5, y);
         }
       }},
      {"slideshow", [](D& d) {
         Screen(d, 2.5, 3, 19, 14);
         Triangle(d, 10, 6.5, 7, d.Tint(d.s.green, 0.3), d.s.green);
       }},
      {"view", [](D& d) { Eye(d, d.Tint(d.s.blue, 0.3)); }},
      {"hidden", [](D& d) { Eye(d, d.Tint(d.s.ink, 0.6)); d.Line(4, 20, 20, 4, d.s.red); }},
      {"sidebar", [](D& d) {
         d.Shape(D::Rect(2.5, 3.5, 19, 17, 1.5), d.s.paper);
         // The tint keeps a unit away from the border so that it does not paint over it; the
         // divider at x = 9 is drawn last over its edge.
         d.Fill(D::Rect(3.5, 4.5, 5.5, 15), d.Tint(d.s.blue, 0.55));
         d.Line(9, 3.5, 9, 20.5);
       }},
      {"tree", [](D& d) {
         d.Shape(D::Rect(2.5, 2.5, 7, 5, 1), d.Tint(d.s.amber, 0.45));
         d.Shape(D::Rect(13, 9.5, 8, 5, 1), d.Tint(d.s.amber, 0.45));
         d.Shape(D::Rect(13, 16.5, 8, 5, 1), d.Tint(d.s.amber, 0.45));
         // The trunk ends at the middle of the lower box, y = 19, and the branch meets the middle
         // of the upper one, y = 12. Moving a box means moving its branch.
         d.Stroke(D::Poly({{6, 7.5}, {6, 19}, {13, 19}}, false));
         d.Line(6, 12, 13, 12);
       }},
      {"window", [](D& d) {
         d.Shape(D::Rect(2.5, 3.5, 19, 17, 1.5), d.s.paper);
         d.Fill(D::Rect(3.3, 4.3, 17.4, 3.7), d.Tint(d.s.blue, 0.55));
         d.Line(2.5, 8, 21.5, 8);
       }},
      {"chevron-down", [](D& d) { Chevron(d, 12, 12, 7, 90, d.s.ink); }},
      {"chevron-up", [](D& d) { Chevron(d, 12, 12, 7, -90, d.s.ink); }},
      {"chevron-left", [](D& d) { Chevron(d, 12, 12, 7, 180, d.s.ink); }},
      {"chevron-right", [](D& d) { Chevron(d, 12, 12, 7, 0, d.s.ink); }},
      {"more", [](D& d) { Chevron(d, 12, 8.5, 6.5, 90, d.s.ink); Chevron(d, 12, 15.5, 6.5, 90, d.s.ink); }},
      {"less", [](D& d) { Chevron(d, 12, 8.5, 6.5, -90, d.s.ink); Chevron(d, 12, 15.5, 6.5, -90, d.s.ink); }},
      {"filter", [](D& d) {
         d.Shape(D::Poly({{3, 4}, {21, 4}, {14, 12.5}, {14, 20}, {10, 18}, {10, 12.5}}), d.Tint(d.s.blue, 0.6));
       }},
      {"sort", [](D& d) {
         d.Arrow(7, 20, 7, 4);
         d.Arrow(17, 4, 17, 20);
       }},
      {"icon-size", [](D& d) {
         d.Shape(D::Rect(2.5, 11.5, 8, 8, 1), d.s.paper);
         d.Shape(D::Rect(11.5, 3.5, 10, 10, 1), d.Tint(d.s.blue, 0.55));
         d.Arrow(8, 9, 12.5, 4.5, d.s.ink, 2.6);
       }},
      {"icon-content", [](D& d) {
         Picture(d, 3, 2.5, 18, 13);
         d.Line(5, 19, 19, 19);
         d.Line(8, 21.5, 16, 21.5);
       }},
      // Transforming
      {"rotate-left", [](D& d) {
         d.Shape(D::Rect(9.5, 11, 11, 10, 1), d.Tint(d.s.blue, 0.7));
         // From 20 degrees counter-clockwise to 170, so the head ends up at the left and points
         // down.
         d.ArcArrow(12, 11.5, 7.5, 20, 150, d.s.ink);
       }},
      {"rotate-right", [](D& d) {
         // The mirror of rotate-left: the square moves to 24 minus its old sides, and the arc
         // starts at 180 - 20 = 160 with a negative span.
         d.Shape(D::Rect(3.5, 11, 11, 10, 1), d.Tint(d.s.blue, 0.7));
         d.ArcArrow(12, 11.5, 7.5, 160, -150, d.s.ink);
       }},
      {"rotate", [](D& d) {
         QPainterPath sq = D::Poly({{12, 5.5}, {18.5, 12}, {12, 18.5}, {5.5, 12}});
         d.Shape(sq, d.Tint(d.s.blue, 0.7));
         // The same arc twice, half a turn apart; both run 110 degrees and leave gaps of 70
         // between them.
         d.ArcArrow(12, 12, 9.5, 60, 110, d.s.ink);
         d.ArcArrow(12, 12, 9.5, 240, 110, d.s.ink);
       }},
      {"flip-horizontal", [](D& d) {
         d.Dashed(D::Poly({{12, 2.5}, {12, 21.5}}, false), d.s.blue);
         d.Shape(D::Poly({{9.5, 5}, {9.5, 19}, {2.5, 19}}), d.s.paper);
         d.Shape(D::Poly({{14.5, 5}, {14.5, 19}, {21.5, 19}}), d.Tint(d.s.blue, 0.5));
       }},
      {"flip-vertical", [](D& d) {
         d.Dashed(D::Poly({{2.5, 12}, {21.5, 12}}, false), d.s.blue);
         d.Shape(D::Poly({{5, 9.5}, {19, 9.5}, {19, 2.5}}), d.s.paper);
         d.Shape(D::Poly({{5, 14.5}, {19, 14.5}, {19, 21.5}}), d.Tint(d.s.blue, 0.5));
       }},
      {"crop", [](D& d) { CropMarks(d); }},
      {"resize", [](D& d) {
         d.Shape(D::Rect(2.5, 10.5, 11, 11, 1), d.s.paper);
         d.Stroke(D::Poly({{13.5, 2.5}, {21.5, 2.5}, {21.5, 10.5}}, false));
         d.Arrow(9, 15, 19, 5, d.s.blue);
       }},
      {"canvas-size", [](D& d) {
         d.Dashed(D::Rect(2.5, 2.5, 19, 19));
         d.Shape(D::Rect(7.5, 7.5, 9, 9, 1), d.Tint(d.s.blue, 0.6));
       }},
      {"perspective", [](D& d) {
         QPainterPath t = D::Poly({{7, 4.5}, {17, 4.5}, {21, 19.5}, {3, 19.5}});
         d.Shape(t, d.Tint(d.s.blue, 0.75));
         // Handles of 3.2 units centred on the corners of the shape above. The corners are written
         // out a second time here and have to match.
         for (QPointF p : {QPointF(7, 4.5), QPointF(17, 4.5), QPointF(21, 19.5), QPointF(3, 19.5)})
           d.Shape(D::Rect(p.x() - 1.6, p.y() - 1.6, 3.2, 3.2), d.s.paper, d.s.blue);
       }},
      {"auto-crop", [](D& d) { CropMarks(d); Sparkle(d, 12, 12, 4, d.s.amber); }},
      // Tools
      {"pointer", [](D& d) {
         d.Shape(D::Poly({{6, 2.5}, {6, 19}, {10, 15.5}, {13, 21.5}, {15.5, 20.3}, {12.6, 14.3}, {17.5, 14}}), d.s.paper);
       }},
      {"object-pointer", [](D& d) {
         d.Dashed(D::Rect(10.5, 10.5, 10.5, 10.5), d.s.blue);
         d.Shape(D::Poly({{3, 2.5}, {3, 15}, {6, 12.5}, {8.3, 17}, {10.3, 16}, {8, 11.5}, {11.8, 11.3}}), d.s.paper);
       }},
      {"select-rect", [](D& d) { d.Dashed(D::Rect(3.5, 5.5, 17, 13)); }},
      {"select-ellipse", [](D& d) { d.Dashed(D::Ell(12, 12, 9, 7)); }},
      {"select-round-rect", [](D& d) { d.Dashed(D::Rect(3.5, 5.5, 17, 13, 4)); }},
      {"select-heart", [](D& d) {
         QPainterPath h;
         // Heart fills in the path, which is then dashed like the other selection icons.
         Heart(h, 12, 12, 8);
         d.Dashed(h);
       }},
      {"select-polygon", [](D& d) { d.Dashed(D::Poly({{4, 7}, {13, 3.5}, {20.5, 10}, {16, 20.5}, {6, 17}})); }},
      {"select-lasso", [](D& d) {
         QPainterPath l;
         l.moveTo(8, 17);
         l.cubicTo(2, 15, 2, 5, 12, 4);
         l.cubicTo(21, 3.5, 22, 13, 14, 15.5);
         l.cubicTo(11, 16.5, 8, 16.5, 8, 17);
         d.Dashed(l);
         d.Stroke(D::Poly({{8, 17}, {7, 20}, {9, 21.5}}, false));
       }},
      {"magic-wand", [](D& d) {
         // The wand is drawn with 1.5 times the stroke, so it stays heavier than the other lines
         // when the style changes its stroke.
         d.Line(4, 20, 14, 10, d.s.ink, d.s.stroke * 1.5);
         Sparkle(d, 16, 6, 4, d.s.amber);
         Sparkle(d, 20.5, 12, 2.2, d.s.amber);
         Sparkle(d, 10, 3.5, 2, d.s.amber);
       }},
      {"effect", [](D& d) {
         Sparkle(d, 10, 12, 7.5, d.s.purple);
         Sparkle(d, 18.5, 5.5, 3.5, d.s.amber);
         Sparkle(d, 18.5, 18.5, 2.5, d.s.blue);
       }},
      {"brush", [](D& d) {
         d.Line(20.5, 3.5, 11.5, 12.5, d.s.ink, d.s.stroke * 1.3);
         QPainterPath tip;
         tip.moveTo(10, 11.5);
         tip.cubicTo(6.5, 11.5, 6, 14.5, 5.5, 17);
         tip.cubicTo(5, 19.5, 3.5, 20.5, 3, 21);
         tip.cubicTo(7, 21.5, 12.5, 19.5, 12.5, 14);
         tip.closeSubpath();
         d.Shape(tip, d.Tint(d.s.blue, 0.3), d.s.ink);
       }},
      {"pen", [](D& d) { Pencil(d, 3.5, 20.5, 19.5, 4.5, 4.6); }},
      {"eraser", [](D& d) {
         d.Shape(D::Poly({{9, 20.5}, {3.5, 15}, {13.5, 5}, {20.5, 12}, {12, 20.5}}), d.Tint(d.s.red, 0.65));
         d.Line(7, 11.5, 14, 18.5);
         d.Line(9, 20.5, 20.5, 20.5);
       }},
      {"text", [](D& d) { Letter(d, 'T', 5.2, 4, 16, d.s.ink); }},
      {"font", [](D& d) { Letter(d, 'A', 5.5, 3.5, 17, d.s.ink); }},
      {"font-size", [](D& d) { Letter(d, 'A', 2, 4, 16, d.s.ink); Letter(d, 'A', 14, 12, 8, d.s.ink); }},
      {"bold", [](D& d) {
         QPainterPath b;
         b.moveTo(7.5, 4.5);
         b.lineTo(7.5, 19.5);
         b.moveTo(7.5, 4.5);
         b.lineTo(12.5, 4.5);
         b.cubicTo(17, 4.5, 17, 11.5, 12.5, 11.5);
         b.lineTo(7.5, 11.5);
         b.moveTo(12.5, 11.5);
         b.lineTo(13.5, 11.5);
         b.cubicTo(18.5, 11.5, 18.5, 19.5, 13.5, 19.5);
         b.lineTo(7.5, 19.5);
         // The weight is a fixed 3.2 grid units and does not follow the stroke of the style, since
         // the heavy line is what the icon shows.
         d.Stroke(b, d.s.ink, 3.2);
       }},
      {"italic", [](D& d) {
         d.Line(14, 4.5, 10, 19.5, d.s.ink, 2.2);
         d.Line(10.5, 4.5, 17.5, 4.5, d.s.ink, 2.2);
         d.Line(6.5, 19.5, 13.5, 19.5, d.s.ink, 2.2);
       }},
      {"underline", [](D& d) {
         QPainterPath u;
         u.moveTo(7, 3.5);
         u.lineTo(7, 11.5);
         u.cubicTo(7, 18, 17, 18, 17, 11.5);
         u.lineTo(17, 3.5);
         // The fixed 2.2 matches the italic icon, so the text buttons look alike side by side.
         d.Stroke(u, d.s.ink, 2.2);
         d.Line(5, 21, 19, 21, d.s.blue, 2.2);
       }},
      // The anchor cells of a canvas-size grid: free, and where the picture goes.
      {"anchor", [](D& d) { d.Shape(D::Rect(5.5, 5.5, 13, 13, 1.5), d.s.paper); }},
      {"anchor-set", [](D& d) {
         d.Shape(D::Rect(5.5, 5.5, 13, 13, 1.5), d.Tint(d.s.blue, 0.35), d.s.blue);
         d.Dot(12, 12, 2.6, d.s.paper);
       }},
      {"shape", [](D& d) {
         d.Shape(D::Rect(2.5, 10, 10, 11), d.s.paper);
         d.Shape(D::Ell(15, 9, 6.5), d.Tint(d.s.blue, 0.55));
       }},
      {"rectangle", [](D& d) { d.Shape(D::Rect(3, 5.5, 18, 13, 1), d.s.paper); }},
      {"ellipse", [](D& d) { d.Shape(D::Ell(12, 12, 9.5, 7.5), d.s.paper); }},
      {"line", [](D& d) { d.Line(4.5, 19.5, 19.5, 4.5); d.Dot(4.5, 19.5, 2, d.s.blue); d.Dot(19.5, 4.5, 2, d.s.blue); }},
      {"line-width", [](D& d) {
         // Fixed widths on purpose of the picture: three lines that have to differ visibly
         // whatever the style's stroke is.
         d.Line(3.5, 5, 20.5, 5, d.s.ink, 1);
         d.Line(3.5, 11, 20.5, 11, d.s.ink, 2.2);
         d.Line(3.5, 18, 20.5, 18, d.s.ink, 3.6);
       }},
      {"arrow", [](D& d) { d.Arrow(4, 20, 20, 4); }},
      {"gradient", [](D& d) {
         // The gradient runs in grid units like the shapes, from the left side of the rectangle at
         // 3 to its right side at 21. If the rectangle moves, these ends have to move with it.
         QLinearGradient g(3, 0, 21, 0);
         g.setColorAt(0, d.s.ink);
         g.setColorAt(1, d.s.paper);
         QPainterPath r = D::Rect(3, 4, 18, 16, 1.5);
         d.Fill(r, g);
         d.Stroke(r);
       }},
      {"flood-fill", [](D& d) {
         QPainterPath b = D::Poly({{10, 3.5}, {18.5, 12}, {11.5, 19}, {3, 10.5}});
         d.Shape(b, d.s.paper);
         // This fill shares three corners with the bucket and covers the inner half of the outline
         // there, so the outline is drawn a second time after it.
         d.Fill(D::Poly({{3, 10.5}, {18.5, 12}, {11.5, 19}}), d.Tint(d.s.blue, 0.3));
         d.Stroke(b);
         QPainterPath drop;
         drop.moveTo(20, 14);
         drop.cubicTo(22, 17, 22, 19.5, 20, 19.5);
         drop.cubicTo(18, 19.5, 18, 17, 20, 14);
         d.Fill(drop, d.s.blue);
       }},
      {"eyedropper", [](D& d) {
         d.Line(4, 20, 13, 11, d.s.ink, d.s.stroke);
         d.Shape(D::Poly({{11, 9}, {15, 13}, {6, 22}, {2, 22}, {2, 18}}), d.Tint(d.s.blue, 0.6));
         d.Shape(D::Ell(17.5, 6.5, 3.5), d.s.ink);
         d.Line(10, 8, 16, 14, d.s.ink, d.s.stroke * 1.3);
       }},
      {"clone-stamp", [](D& d) {
         d.Shape(D::Ell(12, 5.5, 3.2), d.s.paper);
         d.Shape(D::Rect(10.5, 8.5, 3, 5), d.s.paper);
         // The base comes after the handle and covers the lower end of its outline at y = 13.5.
         d.Shape(D::Rect(4, 13.5, 16, 4, 1), d.Tint(d.s.blue, 0.5));
         d.Line(4, 20.5, 20, 20.5);
       }},
      {"blur", [](D& d) {
         QPainterPath drop;
         drop.moveTo(12, 2.5);
         drop.cubicTo(16, 8, 19, 11.5, 19, 14.5);
         drop.cubicTo(19, 18.5, 16, 21.5, 12, 21.5);
         drop.cubicTo(8, 21.5, 5, 18.5, 5, 14.5);
         drop.cubicTo(5, 11.5, 8, 8, 12, 2.5);
         d.Shape(drop, d.Tint(d.s.blue, 0.55));
       }},
      {"sharpen", [](D& d) { d.Shape(D::Poly({{12, 2.5}, {20.5, 21}, {3.5, 21}}), d.Tint(d.s.blue, 0.55)); }},
      {"lighten", [](D& d) {
         d.Shape(D::Ell(12, 12, 4.5), d.Tint(d.s.amber, 0.2), d.s.amber);
         // Eight rays, 45 degrees apart, from 7 to 9.5 units out, which leaves a gap around the
         // disc of radius 4.5.
         for (int i = 0; i < 8; ++i) {
           const double a = i * kPi / 4;
           d.Line(12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a), d.s.amber);
         }
       }},
      {"darken", [](D& d) {
         QPainterPath m;
         m.addEllipse(QPointF(12, 12), 8.5, 8.5);
         QPainterPath cut;
         cut.addEllipse(QPointF(16.5, 8.5), 7, 7);
         // The second circle is cut out of the first one's path, so fill and outline both follow
         // the crescent and the removed part stays transparent. Covering it with paper instead
         // would leave a visible patch.
         d.Shape(m.subtracted(cut), d.Tint(d.s.purple, 0.5), d.s.purple);
       }},
      {"mosaic", [](D& d) {
         for (int i = 0; i < 9; ++i) {
           const int x = i % 3, y = i / 3;
           // Cells with an even sum of column and row are dark, which gives the four corners and
           // the centre. The frame comes last because the cells reach its line.
           d.Fill(D::Rect(3 + x * 6, 3 + y * 6, 6, 6), (x + y) % 2 ? d.s.paper : d.Tint(d.s.ink, 0.35));
         }
         d.Stroke(D::Rect(3, 3, 18, 18));
       }},
      {"gray-scale", [](D& d) {
         QPainterPath half;
         // This point is where the arc starts, at 90 degrees, so no extra line appears. The arc
         // goes over the left side to the bottom, and closing the path brings it straight back up
         // the middle.
         half.moveTo(12, 2.5);
         half.arcTo(QRectF(2.5, 2.5, 19, 19), 90, 180);
         half.closeSubpath();
         d.Fill(half, d.Tint(d.s.ink, 0.3));
         d.Stroke(D::Ell(12, 12, 9.5));
       }},
      {"red-eye", [](D& d) { Eye(d, d.s.red); }},
      {"hand", [](D& d) {
         QPainterPath h;
         // One outline from the wrist, up over the thumb and the fingers, and back. The strokes
         // between two fingers go down to y = 11 or so and up again on the same x, which draws the
         // separating lines.
         h.moveTo(7, 21);
         h.cubicTo(5, 18, 3, 15, 3.5, 12.5);
         h.cubicTo(4, 11, 5.5, 11.5, 7, 13.5);
         h.lineTo(7, 5);
         h.cubicTo(7, 3.5, 9.5, 3.5, 9.5, 5);
         h.lineTo(9.5, 11);
         h.lineTo(9.5, 3.5);
         h.cubicTo(9.5, 2, 12, 2, 12, 3.5);
         h.lineTo(12, 11);
         h.lineTo(12, 4.5);
         h.cubicTo(12, 3, 14.5, 3, 14.5, 4.5);
         h.lineTo(14.5, 11.5);
         h.lineTo(14.5, 7);
         h.cubicTo(14.5, 5.5, 17, 5.5, 17, 7);
         h.lineTo(17, 15);
         h.cubicTo(17, 18, 16, 20, 15, 21);
         h.closeSubpath();
         d.Shape(h, d.s.paper);
       }},
      {"move", [](D& d) {
         d.Arrow(12, 12, 12, 2.5);
         d.Arrow(12, 12, 12, 21.5);
         d.Arrow(12, 12, 2.5, 12);
         d.Arrow(12, 12, 21.5, 12);
       }},
      {"warp-grow", [](D& d) {
         d.Shape(D::Ell(12, 12, 3.5), d.Tint(d.s.blue, 0.5));
         for (int i = 0; i < 4; ++i) {
           // The four diagonals. The arrows run from 5.5 to 10 units out, so they point away from
           // the disc.
           const double a = (45 + i * 90) * kPi / 180;
           d.Arrow(12 + 5.5 * std::cos(a), 12 + 5.5 * std::sin(a), 12 + 10 * std::cos(a), 12 + 10 * std::sin(a), d.s.ink, 2.8);
         }
       }},
      {"warp-shrink", [](D& d) {
         d.Shape(D::Ell(12, 12, 2.5), d.Tint(d.s.blue, 0.5));
         for (int i = 0; i < 4; ++i) {
           const double a = (45 + i * 90) * kPi / 180;
           // Here the start lies further out than the end, 10.5 against 5, which turns the heads
           // inward.
           d.Arrow(12 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a), 12 + 5 * std::cos(a), 12 + 5 * std::sin(a), d.s.ink, 2.8);
         }
       }},
      {"repair", [](D& d) {
         QPainter& p = d.painter();
         // The plaster is drawn level around the origin and turned as a whole. The transform has
         // to be restored: the same painter draws the badge afterwards, which would otherwise be
         // moved and tilted along with it.
         p.save();
         p.translate(12, 12);
         p.rotate(-45);
         d.Shape(D::Rect(-10, -4, 20, 8, 4), d.Tint(d.s.amber, 0.5));
         d.Shape(D::Rect(-3.5, -4, 7, 8), d.s.paper);
         for (double x : {-1.5, 1.5})
           for (double y : {-1.5, 1.5}) d.Dot(x, y, 0.7, d.s.ink);
         p.restore();
       }},
      {"cutout", [](D& d) {
         d.Dashed(D::Ell(12, 7.5, 4));
         QPainterPath b;
         b.moveTo(4, 21.5);
         b.cubicTo(4, 15, 8, 13, 12, 13);
         b.cubicTo(16, 13, 20, 15, 20, 21.5);
         d.Dashed(b);
       }},
      {"feather", [](D& d) {
         QPainterPath f;
         f.moveTo(4, 20);
         f.cubicTo(6, 10, 12, 4, 20.5, 3.5);
         f.cubicTo(20, 12, 14, 18, 6.5, 17.5);
         f.closeSubpath();
         // The vane is outlined first and the quill laid over it, from outside the lower tip into
         // the middle.
         d.Shape(f, d.Tint(d.s.teal, 0.6), d.s.ink);
         d.Line(3, 21, 15, 9);
       }},
      {"outline", [](D& d) {
         d.Stroke(D::Rect(2.5, 2.5, 19, 19, 4), d.s.blue);
         d.Shape(D::Rect(6.5, 6.5, 11, 11, 1.5), d.s.paper);
       }},
      {"image", [](D& d) { Picture(d, 2.5, 4, 19, 16); }},
      {"images", [](D& d) {
         // Only the frame of the rear picture is drawn, as the front one covers most of it.
         d.Shape(D::Rect(6.5, 2.5, 15, 12, 1.5), d.s.paper);
         Picture(d, 2.5, 8.5, 15, 12.5);
       }},
      {"frame", [](D& d) {
         d.Shape(D::Rect(2.5, 2.5, 19, 19, 1), d.Tint(d.s.amber, 0.45));
         // Picture paints its own paper, so the mat needs no opening cut into it.
         Picture(d, 6.5, 6.5, 11, 11);
       }},
      {"clear-frame", [](D& d) {
         d.Stroke(D::Rect(2.5, 2.5, 19, 19, 1));
         d.Stroke(D::Rect(6.5, 6.5, 11, 11));
         Cross(d, 12, 12, 3, d.s.red);
       }},
      {"sticker", [](D& d) { Star(d, 12, 12.5, 10, d.Tint(d.s.amber, 0.35), d.s.ink); }},
      {"star", [](D& d) { Star(d, 12, 12.5, 10, d.Tint(d.s.amber, 0.35), d.s.amber); }},
      {"page", [](D& d) {
         d.Shape(D::Rect(4.5, 2.5, 15, 19, 1), d.s.paper);
         d.Fill(D::Rect(7, 5, 10, 7), d.Tint(d.s.blue, 0.5));
         TextLines(d, 7, 15, 10, 2, 3);
       }},
      {"template", [](D& d) {
         d.Shape(D::Rect(2.5, 2.5, 19, 19, 1), d.s.paper);
         d.Fill(D::Rect(4.5, 4.5, 8, 15), d.Tint(d.s.blue, 0.55));
         d.Fill(D::Rect(14.5, 4.5, 5, 6.5), d.Tint(d.s.green, 0.5));
         d.Fill(D::Rect(14.5, 13, 5, 6.5), d.Tint(d.s.amber, 0.5));
       }},
      {"split", [](D& d) {
         Picture(d, 2.5, 3.5, 19, 17);
         // The cutting lines reach a little beyond the picture on all sides, which sets them apart
         // from its frame.
         d.Dashed(D::Poly({{12, 2}, {12, 22}}, false), d.s.red);
         d.Dashed(D::Poly({{1.5, 12}, {22.5, 12}}, false), d.s.red);
       }},
      {"combine", [](D& d) {
         d.Shape(D::Rect(2.5, 2.5, 10, 19, 1), d.Tint(d.s.blue, 0.55));
         d.Shape(D::Rect(14.5, 2.5, 7, 8.5, 1), d.Tint(d.s.green, 0.5));
         d.Shape(D::Rect(14.5, 13, 7, 8.5, 1), d.Tint(d.s.amber, 0.5));
       }},
      {"cosmetology", [](D& d) {
         QPainterPath lips;
         lips.moveTo(2.5, 12);
         lips.cubicTo(6, 7, 9, 6.5, 12, 9);
         lips.cubicTo(15, 6.5, 18, 7, 21.5, 12);
         lips.cubicTo(17, 19, 7, 19, 2.5, 12);
         d.Shape(lips, d.Tint(d.s.red, 0.3), d.s.red);
         d.Stroke(D::Poly({{2.5, 12}, {12, 13}, {21.5, 12}}, false), d.s.red);
       }},
      {"animation", [](D& d) { Film(d); }},
      {"editor", [](D& d) { Picture(d, 2.5, 4, 17, 14); Pencil(d, 13, 21, 22, 12, 3.6); }},
      {"screen", [](D& d) { Screen(d, 2.5, 3, 19, 14); }},
      {"capture", [](D& d) {
         d.Stroke(D::Poly({{2.5, 8}, {2.5, 2.5}, {8, 2.5}}, false));
         d.Stroke(D::Poly({{16, 2.5}, {21.5, 2.5}, {21.5, 8}}, false));
         d.Stroke(D::Poly({{2.5, 16}, {2.5, 21.5}, {8, 21.5}}, false));
         d.Stroke(D::Poly({{16, 21.5}, {21.5, 21.5}, {21.5, 16}}, false));
         d.Shape(D::Ell(12, 12, 4), d.Tint(d.s.red, 0.4), d.s.red);
       }},
      {"camera", [](D& d) { Camera(d); }},
      {"record-screen", [](D& d) { Screen(d, 2.5, 3, 19, 14); d.Dot(12, 10, 3.3, d.s.red); }},
      {"color", [](D& d) {
         // The discs are not blended; the later ones cover the earlier, and the blue one lies on
         // top.
         d.Shape(D::Ell(8.5, 9, 5.5), d.Tint(d.s.red, 0.25), d.s.red);
         d.Shape(D::Ell(15.5, 9, 5.5), d.Tint(d.s.green, 0.25), d.s.green);
         d.Shape(D::Ell(12, 15, 5.5), d.Tint(d.s.blue, 0.25), d.s.blue);
       }},
      {"watermark", [](D& d) {
         Picture(d, 2.5, 4, 19, 16);
         d.Shape(D::Ell(16, 15, 4), d.s.paper, d.s.blue);
         Letter(d, 'A', 13.8, 12.7, 4.8, d.s.blue);
       }},
      {"alpha", [](D& d) {
         for (int i = 0; i < 16; ++i) {
           const int x = i % 4, y = i / 4;
           // Just the cells with an odd sum are filled; the others stay transparent and let the
           // real background through. Sixteen cells of 4.5 units make up the frame of 18.
           if ((x + y) % 2) d.Fill(D::Rect(3 + x * 4.5, 3 + y * 4.5, 4.5, 4.5), d.Tint(d.s.ink, 0.55));
         }
         d.Stroke(D::Rect(3, 3, 18, 18));
       }},
      // Layers
      {"layers", [](D& d) { Layers(d, 3, true); }},
      {"layer-up", [](D& d) { Layers(d, 2, true); d.Arrow(20, 21.5, 20, 13, d.s.blue, 3); }},
      {"layer-down", [](D& d) { Layers(d, 2, true); d.Arrow(20, 13, 20, 21.5, d.s.blue, 3); }},
      {"merge", [](D& d) {
         d.Shape(D::Rect(2.5, 2.5, 7.5, 7.5, 1), d.s.paper);
         d.Shape(D::Rect(14, 2.5, 7.5, 7.5, 1), d.s.paper);
         d.Stroke(D::Poly({{6.3, 10}, {12, 16.5}, {17.7, 10}}, false));
         d.Shape(D::Rect(8, 16.5, 8, 5, 1), d.Tint(d.s.blue, 0.5));
       }},
      {"group", [](D& d) {
         d.Dashed(D::Rect(2.5, 2.5, 19, 19), d.s.blue);
         d.Shape(D::Rect(5.5, 5.5, 8, 8, 1), d.s.paper);
         d.Shape(D::Rect(10.5, 10.5, 8, 8, 1), d.Tint(d.s.blue, 0.5));
       }},
      {"ungroup", [](D& d) {
         d.Shape(D::Rect(2.5, 2.5, 9, 9, 1), d.s.paper);
         d.Shape(D::Rect(12.5, 12.5, 9, 9, 1), d.Tint(d.s.blue, 0.5));
         d.Dashed(D::Poly({{15, 3}, {21, 3}, {21, 9}}, false), d.s.blue);
         d.Dashed(D::Poly({{3, 15}, {3, 21}, {9, 21}}, false), d.s.blue);
       }},
      {"align-left", [](D& d) { Align(d, false, true); }},
      {"align-right", [](D& d) { Align(d, false, false); }},
      {"align-top", [](D& d) { Align(d, true, true); }},
      {"align-bottom", [](D& d) { Align(d, true, false); }},
      // Playing and recording
      {"play", [](D& d) { Triangle(d, 6.5, 3.5, 17, d.Tint(d.s.green, 0.3), d.s.green); }},
      {"pause", [](D& d) {
         d.Shape(D::Rect(5.5, 4, 4.5, 16, 1), d.Tint(d.s.ink, 0.55));
         d.Shape(D::Rect(14, 4, 4.5, 16, 1), d.Tint(d.s.ink, 0.55));
       }},
      {"stop", [](D& d) { d.Shape(D::Rect(5, 5, 14, 14, 2), d.Tint(d.s.ink, 0.55)); }},
      {"record", [](D& d) { d.Shape(D::Ell(12, 12, 8), d.s.red, d.s.red.darker(120)); }},
      {"next", [](D& d) { Triangle(d, 4, 4.5, 15, d.Tint(d.s.ink, 0.55), d.s.ink); d.Line(19, 4.5, 19, 19.5); }},
      {"previous", [](D& d) {
         // Written out because Triangle can only point right. It is close to the mirror image of
         // the next icon.
         d.Shape(D::Poly({{20, 4.5}, {20, 19.5}, {7, 12}}), d.Tint(d.s.ink, 0.55));
         d.Line(5, 4.5, 5, 19.5);
       }},
      {"first", [](D& d) {
         d.Line(4, 4.5, 4, 19.5);
         Triangle(d, 8, 4.5, 15, d.Tint(d.s.green, 0.3), d.s.green);
       }},
      {"music", [](D& d) { Note(d, 6, 6); }},
      {"music-off", [](D& d) { Note(d, 6, 6); d.Line(3.5, 3.5, 20.5, 20.5, d.s.red); }},
      {"loop", [](D& d) {
         // Arcs of 160 degrees from 20 and from 200 leave a gap of 20 degrees after each head.
         d.ArcArrow(12, 12, 8, 20, 160, d.s.ink);
         d.ArcArrow(12, 12, 8, 200, 160, d.s.ink);
       }},
      // Moving about
      {"back", [](D& d) { d.Arrow(20, 12, 4, 12); }},
      {"forward", [](D& d) { d.Arrow(4, 12, 20, 12); }},
      {"up", [](D& d) { d.Arrow(12, 20, 12, 4); }},
      {"down", [](D& d) { d.Arrow(12, 4, 12, 20); }},
      {"refresh", [](D& d) {
         // The loop icon turned by 90 degrees, so the gaps lie at the top and the bottom here.
         d.ArcArrow(12, 12, 8, 110, 160, d.s.ink);
         d.ArcArrow(12, 12, 8, 290, 160, d.s.ink);
       }},
      {"cloud", [](D& d) {
         QPainterPath c;
         c.moveTo(6.5, 18.5);
         c.cubicTo(2, 18.5, 2, 11.5, 6.5, 11.5);
         c.cubicTo(7, 6, 14.5, 5, 16, 9.5);
         c.cubicTo(21.5, 9.5, 22.5, 18.5, 17, 18.5);
         c.closeSubpath();
         d.Shape(c, d.Tint(d.s.blue, 0.7));
       }},
      {"lock", [](D& d) {
         d.Stroke(D::Poly({{8, 10.5}, {8, 7}}, false));
         QPainterPath a;
         // The shackle starts at (8, 7), where the left leg ends, goes over the top with a
         // negative span and comes down on the right. The body is drawn last and covers the ends
         // of both legs.
         a.arcMoveTo(QRectF(8, 3, 8, 8), 180);
         a.arcTo(QRectF(8, 3, 8, 8), 180, -180);
         a.lineTo(16, 10.5);
         d.Stroke(a);
         d.Shape(D::Rect(5, 10.5, 14, 10.5, 1.5), d.Tint(d.s.amber, 0.45));
       }},
      {"link", [](D& d) {
         QPainter& p = d.painter();
         // Two pills in a row around the origin, sharing one unit from -0.5 to 0.5, then turned
         // together. As with the plaster, the restore keeps a badge from being turned as well.
         p.save();
         p.translate(12, 12);
         p.rotate(-45);
         d.Stroke(D::Rect(-9.5, -3.5, 10, 7, 3.5));
         d.Stroke(D::Rect(-0.5, -3.5, 10, 7, 3.5));
         p.restore();
       }},
      {"batch", [](D& d) {
         d.Shape(D::Rect(7, 2.5, 14.5, 11, 1.5), d.s.paper);
         Picture(d, 2.5, 7, 14.5, 11.5);
         Gear(d, 18, 18, 4.5);
       }},
      {"organise", [](D& d) {
         d.Shape(D::Rect(2.5, 2.5, 8, 6.5, 1), d.s.paper);
         d.Shape(D::Rect(2.5, 11.5, 8, 6.5, 1), d.s.paper);
         d.Shape(D::Poly({{13, 9}, {16.5, 9}, {17.5, 10.5}, {21.5, 10.5}, {21.5, 19.5}, {13, 19.5}}),
                 d.Tint(d.s.amber, 0.45));
         d.Stroke(D::Poly({{10.5, 5.8}, {12, 5.8}, {15.5, 9}}, false), d.s.blue);
       }},
      {"calendar", [](D& d) {
         d.Shape(D::Rect(3, 4.5, 18, 16.5, 1.5), d.s.paper);
         d.Fill(D::Rect(3.8, 5.3, 16.4, 3.7), d.Tint(d.s.red, 0.5));
         d.Line(3, 9, 21, 9);
         d.Line(8, 2.5, 8, 6.5);
         d.Line(16, 2.5, 16, 6.5);
         // Three columns and two rows: x is 7.5, 12 or 16.5 and y is 12.8 or 16.8.
         for (int i = 0; i < 6; ++i) d.Dot(7.5 + (i % 3) * 4.5, 12.8 + (i / 3) * 4, 0.9, d.s.ink);
       }},
      {"wallpaper", [](D& d) {
         Screen(d, 2.5, 3, 19, 14);
         QPainterPath hills = D::Poly({{4, 15.5}, {9, 9}, {12.5, 12.5}, {15, 10.5}, {20, 15.5}});
         d.Fill(hills, d.Tint(d.s.green, 0.45));
         d.Dot(16.5, 7, 1.6, d.s.amber);
       }},
      {"device", [](D& d) {
         d.Shape(D::Rect(6.5, 2.5, 11, 19, 2), d.s.paper);
         d.Fill(D::Rect(8, 5, 8, 12), d.Tint(d.s.blue, 0.55));
         d.Dot(12, 19.2, 0.9, d.s.ink);
       }},
      {"plus", [](D& d) { Plus(d, 12, 12, 7, d.s.ink, d.s.stroke * 1.4); }},
      {"minus", [](D& d) { d.Line(5, 12, 19, 12, d.s.ink, d.s.stroke * 1.4); }},
      {"check", [](D& d) { Check(d, 12, 12.5, 7.5, d.s.ink); }},
  };
  return icons;
}

// Names that stand for another name (or a name with a badge).
const std::map<QString, QString>& Aliases() {
  // A target is an icon name, or an icon name with a badge after the plus. Split looks here just
  // once, so a target must be a key of Icons and not another alias. Because aliases are tried
  // first, a key that is also an icon would hide that icon.
  static const std::map<QString, QString> aliases = {
      {"save-as", "save+edit"},          {"print-preview", "print+search"},
      {"file-info", "document+info"},    {"about", "info"},
      {"question", "help"},              {"homepage", "home"},
      {"complete", "ok"},                {"folder-new", "folder+add"},
      {"folder-open", "open"},           {"parent-folder", "folder+up"},
      {"favourites", "star"},            {"favourite-add", "star+add"},
      {"layer-add", "layers+add"},       {"layer-remove", "layers+remove"},
      {"picture-add", "image+add"},      {"picture", "image"},
      {"zoom-auto", "zoom-fit"},         {"zoom", "search"},
      {"clipboard", "paste"},            {"space", "hand"},
      {"straw", "eyedropper"},           {"warp-move", "move"},
      {"remove-spot", "repair"},         {"delete-selection", "select-rect+cancel"},
      {"alpha-add", "alpha+add"},        {"alpha-remove", "alpha+remove"},
      {"original", "image+reset"},       {"reset-image", "image+reset"},
      {"wizard", "magic-wand"},          {"scene", "images"},
      {"material", "sticker"},           {"browser", "image+search"},
      {"snapshot", "camera"},            {"webcam", "camera"},
      {"gallery", "cloud"},              {"display-option", "view"},
      {"penetrate", "folders"},          {"condition-select", "filter"},
      {"select", "select-rect"},         {"gif", "animation"},
      {"collage", "combine"},            {"circle", "ellipse"},
      {"last", "next"},                  {"music-on", "music"},
      {"edit", "pen"},                   {"pencil", "pen"},
      {"color-picker", "eyedropper"},    {"remove-alpha", "alpha+remove"},
      {"visible", "view"},               {"hide-tree", "sidebar"},
      {"show-tree", "sidebar"},          {"hide", "less"},
      {"batch-convert", "batch"},        {"organize", "organise"},
      {"check-update", "update"},        {"full-extent", "zoom-fit"},
      {"tile", "thumbnails"},            {"preview-list", "list"},
      {"record-stop", "stop"},           {"continue", "play"},
      {"region", "capture"},             {"layer", "layers"},
      {"flip", "flip-horizontal"},       {"mirror", "flip-horizontal"},
      {"stamp", "clone-stamp"},          {"bucket", "flood-fill"},
      {"shadow", "outline"},             {"ok-cancel", "cancel"},
      {"light-shadow", "effect"},        {"phone", "device"},
      {"import-wizard", "device+down"},  {"backup", "folder+ok"},
  };
  return aliases;
}

using Badge = std::function<void(D&)>;

// The outline has the colour of the disc and widens it by half a stroke beyond 5.2.
void BadgeDisc(D& d, const QColor& c) { d.Shape(D::Ell(0, 0, 5.2), c, c); }

// The words after the plus in a name. Some match icon names but are separate drawings, simple
// enough for the small circle. The origin is the badge's centre because DrawLineIcon moves the
// painter there first. The white marks keep their colour in every style, as they lie on a coloured
// disc.
const std::map<QString, Badge>& Badges() {
  // Each drawn around (0, 0) in a circle of radius 5.5.
  static const std::map<QString, Badge> badges = {
      {"add", [](D& d) { BadgeDisc(d, d.s.green); Plus(d, 0, 0, 2.6, Qt::white, 1.5); }},
      {"remove", [](D& d) { BadgeDisc(d, d.s.red); d.Line(-2.6, 0, 2.6, 0, Qt::white, 1.5); }},
      {"ok", [](D& d) { BadgeDisc(d, d.s.green); Check(d, 0, 0.3, 2.6, Qt::white, 1.5); }},
      {"cancel", [](D& d) { BadgeDisc(d, d.s.red); Cross(d, 0, 0, 2.2, Qt::white, 1.5); }},
      {"up", [](D& d) { BadgeDisc(d, d.s.blue); d.Arrow(0, 3, 0, -3, Qt::white, 2.4); }},
      {"down", [](D& d) { BadgeDisc(d, d.s.blue); d.Arrow(0, -3, 0, 3, Qt::white, 2.4); }},
      {"info", [](D& d) { BadgeDisc(d, d.s.blue); Letter(d, 'i', -1.5, -3.4, 6.8, Qt::white); }},
      {"warning", [](D& d) {
         d.Shape(D::Poly({{0, -5.2}, {5.4, 4.4}, {-5.4, 4.4}}), d.s.amber, d.s.amber);
         Letter(d, '!', -1.3, -2.6, 5.6, Qt::white);
       }},
      {"edit", [](D& d) { Pencil(d, -4.5, 4.5, 4.5, -4.5, 3.2); }},
      {"settings", [](D& d) { Gear(d, 0, 0, 5); }},
      {"search", [](D& d) { Magnifier(d, -1.3, -1.3, 2.8); }},
      {"star", [](D& d) { Star(d, 0, 0.4, 5.4, d.Tint(d.s.amber, 0.2), d.s.amber); }},
      {"lock", [](D& d) {
         // The shackle is a full pill whose lower part disappears under the body, which therefore
         // comes second.
         d.Stroke(D::Rect(-2.3, -5, 4.6, 6, 2.3));
         d.Shape(D::Rect(-4, -1, 8, 6, 1), d.Tint(d.s.amber, 0.3));
       }},
      {"magic", [](D& d) { Sparkle(d, 0, 0, 5.4, d.s.amber); }},
      {"reset", [](D& d) { BadgeDisc(d, d.s.blue); d.ArcArrow(0, 0, 2.6, 160, -250, Qt::white); }},
  };
  return badges;
}

// Breaks a name into an icon and a badge and says whether both exist. "save-as" gives save and
// edit, "folder-open+add" gives open and add, and "save-as+add" fails since the alias has a badge
// already. Spaces are cut at the ends only, and case counts. base and badge may have been written
// even when the result is false, so use them only after true.
bool Split(const QString& full, QString& base, QString& badge) {
  QString name = full.trimmed();
  // An alias may itself carry a badge.
  auto alias = Aliases().find(name.section('+', 0, 0));
  // Everything after the first plus, so further signs stay in the text and are caught below.
  QString extra = name.section('+', 1);
  if (alias != Aliases().end()) {
    base = alias->second.section('+', 0, 0);
    badge = alias->second.section('+', 1);
    if (!extra.isEmpty()) {
      if (!badge.isEmpty()) return false;  // one badge at most
      badge = extra;
    }
  } else {
    base = name.section('+', 0, 0);
    badge = extra;
  }
  // "folder+add+up" ends here: its badge part is "add+up". A bare "folder+" has an empty badge
  // part and passes as plain folder.
  if (badge.contains('+')) return false;
  if (!Icons().count(base)) return false;
  return badge.isEmpty() || Badges().count(badge);
}

}  // namespace

LineIconStyle LineIconStyle::Dark() {
  // Starts from the default style and replaces its colours; the stroke is not touched and stays as
  // it is there. Ink is light and paper dark, so painters that use these two roles need no change.
  LineIconStyle s;
  s.ink = QColor(226, 229, 233);
  s.paper = QColor(52, 56, 62);
  s.blue = QColor(92, 166, 245);
  s.green = QColor(86, 196, 120);
  s.red = QColor(240, 102, 92);
  s.amber = QColor(240, 184, 70);
  s.purple = QColor(170, 136, 236);
  s.teal = QColor(70, 196, 204);
  return s;
}

bool HasLineIcon(const QString& name) {
  QString base, badge;
  return Split(name, base, badge);
}

QString LineIconTarget(const QString& name) {
  QString base, badge;
  // Gives the name after aliases are resolved, so two names for the same drawing compare equal:
  // "about" becomes "info" and "homepage+add" becomes "home+add". An unknown name gives an empty
  // string.
  if (!Split(name, base, badge)) return QString();
  return badge.isEmpty() ? base : base + QLatin1Char('+') + badge;
}

QStringList LineIconNames() {
  QStringList names;
  for (const auto& [name, painter] : Icons()) names << name;
  // Aliases are listed beside the icons, but combinations with a badge that a caller could form
  // are not. The check keeps a name from appearing twice.
  for (const auto& [name, target] : Aliases())
    if (!Icons().count(name)) names << name;
  // Both maps are ordered in themselves, but one follows the other in the list, so it has to be
  // sorted as a whole.
  names.sort();
  return names;
}

QStringList LineIconBadges() {
  QStringList names;
  for (const auto& [name, badge] : Badges()) names << name;
  return names;
}

bool DrawLineIcon(QPainter& painter, const QString& name, const QRectF& box, const LineIconStyle& style) {
  QString base, badge;
  // Nothing is painted for an unknown name or an empty box. After this line both table lookups
  // with at() are sure to find their entry.
  if (!Split(name, base, badge) || box.isEmpty()) return false;
  const double side = std::min(box.width(), box.height());
  // The icon is drawn into its own layer so a badge can clear a place for itself.
  const int px = std::max(1, static_cast<int>(std::ceil(side * painter.device()->devicePixelRatioF())));
  QImage layer(px, px, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on a unit is 1/24 of the side; a layer of 48 pixels has 2 pixels to the unit.
    p.scale(px / 24.0, px / 24.0);
    D d(p, style);
    Icons().at(base)(d);
    if (!badge.isEmpty()) {
      // Wipes a round place in the lower right corner to full transparency; the brush colour has
      // no effect in this mode. The radius of 7 against 5.5 for the badge leaves a clear ring of
      // 1.5 units between it and the icon.
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(17.5, 17.5), 7, 7);
      // Must be set back before the badge, which would otherwise erase instead of paint.
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      // Puts the origin in the middle of the cleared place. This relies on the icon having left
      // the painter's transform as it found it.
      p.translate(17.5, 17.5);
      Badges().at(badge)(d);
    }
  }
  layer.setDevicePixelRatio(painter.device()->devicePixelRatioF());
  // The largest square in the box, centred: a box of 32 x 16 gives a side of 16 that starts 8
  // units in from the left.
  const QRectF target(box.x() + (box.width() - side) / 2, box.y() + (box.height() - side) / 2, side, side);
  painter.drawImage(target, layer);
  return true;
}

QImage RenderLineIcon(const QString& name, const QSize& size, const LineIconStyle& style) {
  // A null image is the answer to an unknown name or an empty size, so callers test isNull. The
  // size counts in pixels.
  if (!HasLineIcon(name) || size.isEmpty()) return QImage();
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    // The result is not checked, since the name and size were tested above. For a size of 54 x 55
    // the icon takes 54 x 54 and the spare row is shared between top and bottom.
    DrawLineIcon(p, name, QRectF(QPointF(0, 0), size), style);
  }
  img.setText(kLineIconKey, "1");
  return img;
}

QImage RenderLineIconState(const QString& name, const QSize& size, IconState state, const LineIconStyle& style) {
  LineIconStyle s = style;
  // Hot and Pressed change only the ink of a copied style before drawing; the accents and the
  // paper stay. With the dark style the red channel of the ink goes from 226 to 152. Disabled
  // works on the finished picture instead.
  if (state == IconState::Hot) s.ink = Mix(s.ink, s.blue, 0.55);
  if (state == IconState::Pressed) s.ink = s.ink.darker(130);
  QImage img = RenderLineIcon(name, size, s);
  // Passes the null image on, before a painter is opened on a copy of it.
  if (img.isNull()) return img;
  if (state == IconState::Pressed) {
    // Pressed pictures sit one pixel lower and to the right.
    QImage moved(img.size(), img.format());
    // A new image starts with undefined pixels, and the shift leaves the first row and column
    // unpainted, so it has to be cleared. The last row and column of the picture fall outside and
    // are lost.
    moved.fill(Qt::transparent);
    QPainter p(&moved);
    p.drawImage(1, 1, img);
    p.end();
    // The copy is a new image and does not have the mark of the first one.
    moved.setText(kLineIconKey, "1");
    return moved;
  }
  if (state == IconState::Disabled) {
    QImage off = ToDisabled(img);
    off.setText(kLineIconKey, "1");
    return off;
  }
  return img;
}

QImage ToDarkInk(const QImage& picture) {
  // Without premultiplied alpha the channels hold the true colour at soft edges too, so the tests
  // below judge those pixels like solid ones. The argument itself is not changed, as scanLine
  // gives img its own data.
  QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = row[x];
      const int a = qAlpha(c);
      if (!a) continue;
      const int r = qRed(c), g = qGreen(c), b = qBlue(c);
      const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
      // The spread between the strongest and weakest channel tells greys from accents. (226, 229,
      // 233) has 7 and is turned over, (92, 166, 245) has 153 and is kept.
      if (hi - lo > 48) continue;  // an accent colour
      // Lightness turned over: ink (about 60) becomes about 222, paper 45.
      const int v = (r + g + b) / 3;
      // Grey 60 gives 222 and 255 gives 45; black would give 277 and is held at 255. The function
      // does not undo itself exactly and must not be run twice: 222 would become 75, dark again.
      const int nv = qBound(0, qRound(222 - (v - 60) * 0.91), 255);
      const int dv = nv - v;
      // The same shift for all three channels keeps a slight tint: (50, 60, 70) becomes (212, 222,
      // 232). Alpha stays, so the soft edges do too.
      row[x] = qRgba(qBound(0, r + dv, 255), qBound(0, g + dv, 255), qBound(0, b + dv, 255), a);
    }
  }
  // Copies the mark as it is. A picture without it gets an empty text, which IsLineIconPicture
  // does not accept.
  img.setText(kLineIconKey, picture.text(kLineIconKey));
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ToDisabled(const QImage& picture) {
  // Only the alpha is scaled below. In the premultiplied form the channels would have to shrink
  // with it, or they could exceed their alpha.
  QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = row[x];
      const int grey = qGray(c);
      // Keeps 38 percent of the alpha in whole numbers, rounded down: 255 becomes 96. Colour
      // differences go, and the picture fades into whatever lies behind it.
      row[x] = qRgba(grey, grey, grey, qAlpha(c) * 38 / 100);
    }
  }
  img.setText(kLineIconKey, picture.text(kLineIconKey));
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Goes by the text mark alone, not by the pixels, so a picture has to keep its text on the way
// here. An image that was never marked has an empty text and gives false.
bool IsLineIconPicture(const QImage& picture) { return picture.text(kLineIconKey) == QLatin1String("1"); }

}  // namespace qv
