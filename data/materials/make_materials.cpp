// Draws the material pictures of Data/Material: stickers, speech bubbles,
// ornaments and shapes, each a 256 x 256 PNG with a clear background, in
// one folder per kind, and the folder list (FileList.xml, UTF-16) that the
// material pane reads its folders from.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/slimxml/slimxml.h"

namespace {

// Many figures below use fixed coordinates made for 256, so changing this alone would not scale
// them.
constexpr int kSide = 256;
constexpr double kC = kSide / 2.0;

// A new QImage has undefined pixels, so the fill is needed. The premultiplied format suits
// QPainter's blending; main converts it before saving.
QImage Blank() {
  QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

QPainterPath Star(QPointF c, double outer, double inner, int points) {
  QPainterPath p;
  for (int i = 0; i < points * 2; ++i) {
    // Starts at -90 degrees, which is straight up because y grows downwards. Even steps take the
    // outer radius and odd ones the inner: 5 points make 10 corners, 36 degrees apart.
    const double a = -M_PI / 2 + i * M_PI / points, r = i % 2 ? inner : outer;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    i ? p.lineTo(pt) : p.moveTo(pt);
  }
  p.closeSubpath();
  return p;
}

// Four curves that start and end at the notch: left lobe, left side down to the tip, right side
// up, right lobe. For the box (30, 40, 196, 180) the notch is at (128, 90.4) and the tip at (128,
// 220).
QPainterPath Heart(QRectF r) {
  QPainterPath p;
  const double w = r.width(), h = r.height(), x = r.x(), y = r.y();
  p.moveTo(x + w / 2, y + h * 0.28);
  p.cubicTo(x + w * 0.5, y, x, y, x, y + h * 0.32);
  p.cubicTo(x, y + h * 0.6, x + w * 0.3, y + h * 0.75, x + w / 2, y + h);
  p.cubicTo(x + w * 0.7, y + h * 0.75, x + w, y + h * 0.6, x + w, y + h * 0.32);
  p.cubicTo(x + w, y, x + w * 0.5, y, x + w / 2, y + h * 0.28);
  return p;
}

// The turn is the angle of the first corner, up by default; 0 gives the hexagon a flat top and
// bottom. Centring goes by radius, not by height: a triangle of radius 118 spans y 10 to 187,
// which is why its caller moves it down by 20.
QPainterPath Polygon(int corners, double r, double turn = -M_PI / 2) {
  QPainterPath p;
  for (int i = 0; i < corners; ++i) {
    const QPointF pt(kC + r * std::cos(turn + i * 2 * M_PI / corners), kC + r * std::sin(turn + i * 2 * M_PI / corners));
    i ? p.lineTo(pt) : p.moveTo(pt);
  }
  p.closeSubpath();
  return p;
}

// A glossy fill: the colour lit from the top left, a soft shadow below, a
// white sticker edge around.
QImage Sticker(const QPainterPath& shape, QColor colour, bool edge = true) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 55));
  // Painted first, so that the edge and the body cover all but what sticks out to the lower right.
  p.drawPath(shape.translated(4, 6));
  if (edge) {
    // The pen is centred on the outline, so 7 of its 14 pixels lie outside the shape. A shape
    // needs at least that much room to the picture's border.
    p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(shape);
  }
  const QRectF b = shape.boundingRect();
  // Placed by the shape's own box, so the light falls alike on any size. A circle in the box 28 to
  // 228 gets its bright spot at (98, 88) with radius 160.
  QRadialGradient g(b.topLeft() + QPointF(b.width() * 0.35, b.height() * 0.3), b.width() * 0.8);
  g.setColorAt(0, colour.lighter(160));
  g.setColorAt(0.5, colour);
  g.setColorAt(1, colour.darker(140));
  p.setPen(QPen(colour.darker(170), 3));
  p.setBrush(g);
  p.drawPath(shape);
  // Shine.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 90));
  // Keeps the shine inside the shape, for instance off the gaps between a star's arms. It is set
  // after the outline is drawn, since it would cut away the outline's outer half.
  p.setClipPath(shape);
  p.drawEllipse(QRectF(b.x() + b.width() * 0.12, b.y() + b.height() * 0.08, b.width() * 0.45, b.height() * 0.3));
  return img;
}

QImage Smiley() {
  QPainterPath face;
  face.addEllipse(QPointF(kC, kC), 100, 100);
  QImage img = Sticker(face, QColor(250, 200, 40));
  // A second painter on the finished sticker puts the face on top of the shine.
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 40, 20));
  p.drawEllipse(QPointF(kC - 34, kC - 25), 11, 17);
  p.drawEllipse(QPointF(kC + 34, kC - 25), 11, 17);
  p.setPen(QPen(QColor(60, 40, 20), 10, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. From -20 degrees
  // through -140 the arc runs along the bottom to -160, which makes the smile.
  p.drawArc(QRectF(kC - 58, kC - 40, 116, 100), -20 * 16, -140 * 16);
  return img;
}

QImage Sun() {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 12; ++i) {
    // Each ray is turned from the upright position. Without save and restore the turns and moves
    // would add up from ray to ray.
    p.save();
    p.translate(kC, kC);
    p.rotate(i * 30);
    p.setBrush(i % 2 ? QColor(250, 170, 30) : QColor(250, 120, 30));
    p.drawPolygon(QPolygonF({QPointF(-16, -70), QPointF(16, -70), QPointF(0, -122)}));
    p.restore();
  }
  QRadialGradient g(QPointF(kC - 20, kC - 20), 90);
  g.setColorAt(0, QColor(255, 245, 160));
  g.setColorAt(1, QColor(250, 190, 30));
  p.setBrush(g);
  // Drawn after the rays: their bases lie at 70 from the centre, the disc's radius, so they meet
  // its rim without a gap.
  p.drawEllipse(QPointF(kC, kC), 70, 70);
  return img;
}

QImage Cloud(QColor colour) {
  QPainterPath c;
  c.setFillRule(Qt::WindingFill);  // the puffs merge into one outline
  c.addEllipse(QRectF(28, 110, 90, 80));
  c.addEllipse(QRectF(70, 62, 110, 110));
  c.addEllipse(QRectF(140, 96, 90, 92));
  c.addRoundedRect(QRectF(50, 140, 160, 52), 26, 26);
  // Without simplified() the sticker's pen would also trace the parts of the ellipses that lie
  // inside the cloud.
  return Sticker(c.simplified(), colour);
}

QImage Rainbow() {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor bands[] = {QColor(230, 60, 60), QColor(245, 150, 40), QColor(245, 215, 50), QColor(80, 190, 90),
                          QColor(60, 140, 220), QColor(130, 80, 200)};
  for (int i = 0; i < 6; ++i) {
    p.setPen(QPen(bands[i], 14, Qt::SolidLine, Qt::FlatCap));
    // Radii run 110, 97, 84, 71, 58, 45. The step of 13 is one less than the pen's width, so
    // neighbouring bands overlap slightly and leave no gap.
    const double r = 110 - i * 13;
    p.drawArc(QRectF(kC - r, 190 - r, 2 * r, 2 * r), 0, 180 * 16);
  }
  // One cloud picture, shrunk to 100 x 100, serves both ends. The bands' left ends lie between x
  // 11 and 90 and so fall within the first one's square; the right side mirrors this.
  QImage cloud = Cloud(Qt::white);
  p.drawImage(QRectF(0, 150, 100, 100), cloud);
  p.drawImage(QRectF(156, 150, 100, 100), cloud);
  return img;
}

QImage Crown() {
  QPainterPath c;
  c.moveTo(40, 190);
  c.lineTo(28, 80);
  c.lineTo(84, 130);
  c.lineTo(128, 56);
  c.lineTo(172, 130);
  c.lineTo(228, 80);
  c.lineTo(216, 190);
  c.closeSubpath();
  QImage img = Sticker(c, QColor(235, 180, 40));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor gems[] = {QColor(220, 40, 60), QColor(40, 120, 220), QColor(40, 170, 90)};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(gems[i]);
    // Centres at x 80, 128 and 176, even on both sides of the middle.
    p.drawEllipse(QPointF(80 + i * 48, 165), 12, 12);
  }
  return img;
}

QImage Flower(QColor petal) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(petal.darker(150), 2));
  for (int i = 0; i < 8; ++i) {
    p.save();
    p.translate(kC, kC);
    p.rotate(i * 45);
    // The gradient is given in the petal's turned coordinates, so it turns with the painter and
    // shades the petals alike.
    QRadialGradient g(QPointF(0, -60), 60);
    g.setColorAt(0, petal.lighter(140));
    g.setColorAt(1, petal);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, -62), 30, 56);
    p.restore();
  }
  p.setBrush(QColor(250, 200, 50));
  // Covers the place where the petals run over each other near the centre. It still has the
  // petals' dark pen, which gives it the same outline.
  p.drawEllipse(QPointF(kC, kC), 34, 34);
  return img;
}

// ---------------------------------------------------------------- bubbles

QImage Bubble(const QPainterPath& body, QColor fill, QColor line) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 45));
  // The shadow goes down first, and the filled body then hides all of it but the offset rim.
  p.drawPath(body.translated(5, 6));
  p.setPen(QPen(line, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
  p.drawPath(body);
  return img;
}

QPainterPath Speech(bool round) {
  QPainterPath b;
  b.setFillRule(Qt::WindingFill);
  if (round)
    b.addEllipse(QRectF(20, 30, 216, 160));
  else
    b.addRoundedRect(QRectF(18, 30, 220, 150), 30, 30);
  QPainterPath tail;
  // Both upper corners of the tail, (70, 160) and (120, 170), lie inside the ellipse as well as
  // the box. Moving either body away from them would open a gap.
  tail.moveTo(70, 160);
  tail.lineTo(44, 236);
  tail.lineTo(120, 170);
  tail.closeSubpath();
  // Joining the two into one outline keeps the border from being drawn across the mouth of the
  // tail.
  return b.united(tail).simplified();
}

QPainterPath Thought() {
  QPainterPath b;
  b.setFillRule(Qt::WindingFill);
  for (int i = 0; i < 9; ++i) {
    const double a = i * 2 * M_PI / 9;
    // Nine puffs, 40 degrees apart on a flattened ring, overlap their neighbours but leave the
    // middle open; the wide ellipse added after the loop fills it.
    b.addEllipse(QPointF(kC + 84 * std::cos(a), 110 + 56 * std::sin(a)), 40, 36);
  }
  b.addEllipse(QRectF(50, 60, 156, 100));
  QPainterPath out = b.simplified();
  // Added after simplified(), so both trailing bubbles keep their own full outlines.
  out.addEllipse(QPointF(70, 205), 16, 14);
  out.addEllipse(QPointF(46, 234), 10, 9);
  return out;
}

QPainterPath Shout() {
  QPainterPath p;
  for (int i = 0; i < 28; ++i) {
    // 28 corners make 14 spikes, switching between 120 and 92. The factor 0.8 on y flattens the
    // burst, so it reaches at most 96 above or below the centre.
    const double a = i * 2 * M_PI / 28, r = i % 2 ? 92 : 120;
    const QPointF pt(kC + r * std::cos(a), kC + r * 0.8 * std::sin(a));
    i ? p.lineTo(pt) : p.moveTo(pt);
  }
  p.closeSubpath();
  return p;
}

// ---------------------------------------------------------------- ornaments

QImage Ornament(const std::function<void(QPainter&)>& draw) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The painter arrives with smooth edges on but with Qt's default pen and brush, so the drawing
  // function sets the ones it needs.
  draw(p);
  return img;
}

void Scroll(QPainter& p, QPointF c, double r, double turn, int dir) {
  QPainterPath s;
  for (int i = 0; i <= 60; ++i) {
    // One and a half turns in 60 steps while the radius shrinks to 15 percent, from 60 to 9 for
    // example. A dir of 1 runs clockwise on screen and -1 the other way.
    const double t = i / 60.0, a = turn + dir * t * 3 * M_PI, rr = r * (1 - t * 0.85);
    const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
    i ? s.lineTo(pt) : s.moveTo(pt);
  }
  // Uses the caller's pen and brush. The brush has to be off, or the open spiral would be filled
  // as if closed.
  p.drawPath(s);
}

void Corner(QPainter& p, QColor gold) {
  p.setPen(QPen(gold, 7, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(20, 20), QPointF(230, 20));
  p.drawLine(QPointF(20, 20), QPointF(20, 230));
  Scroll(p, QPointF(90, 90), 60, M_PI, 1);
  p.setPen(QPen(gold, 4, Qt::SolidLine, Qt::RoundCap));
  Scroll(p, QPointF(170, 50), 28, 0, -1);
  Scroll(p, QPointF(50, 170), 28, M_PI / 2, 1);
  p.setPen(Qt::NoPen);
  p.setBrush(gold);
  // A filled knob over the joint where both border lines start.
  p.drawEllipse(QPointF(20, 20), 12, 12);
}

void Divider(QPainter& p, QColor ink) {
  p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(10, kC), QPointF(90, kC));
  p.drawLine(QPointF(166, kC), QPointF(246, kC));
  Scroll(p, QPointF(100, kC - 18), 26, M_PI / 2, 1);
  // Mirrors the scroll before it: the centres are 28 to either side of the middle, and both start
  // straight below their centre and wind in opposite directions.
  Scroll(p, QPointF(156, kC - 18), 26, M_PI / 2, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  // Polygon already centres on the picture, so the diamond spans x 112 to 144 in the gap between
  // the two lines.
  p.drawPath(Polygon(4, 16).translated(0, 0));
}

void Laurel(QPainter& p, QColor leaf) {
  p.setPen(QPen(leaf.darker(130), 4));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(40, 40, 176, 176), 200 * 16, 140 * 16);
  p.drawArc(QRectF(40, 40, 176, 176), -20 * 16, -140 * 16);
  p.setPen(Qt::NoPen);
  for (int side = -1; side <= 1; side += 2)
    for (int i = 0; i < 8; ++i) {
      // Counted from the bottom of the circle, up one side and then the other. The last leaf sits
      // 0.35 + 7 * 0.3 = 2.45 radians away, about 140 degrees, so the wreath stays open at the
      // top.
      const double a = M_PI / 2 + side * (0.35 + i * 0.3);
      const QPointF c(kC + 88 * std::cos(a), kC + 88 * std::sin(a));
      p.save();
      p.translate(c);
      // rotate() takes degrees, hence the conversion. The two tilts mirror each other, since an
      // ellipse looks the same after half a turn: 150 + x on one side matches 210 - x on the
      // other.
      p.rotate(a * 180 / M_PI + (side > 0 ? 60 : 120));
      p.setBrush(i % 2 ? leaf : leaf.lighter(120));
      p.drawEllipse(QPointF(0, 0), 22, 9);
      p.restore();
    }
}

void Ribbon(QPainter& p, QColor red) {
  p.setPen(QPen(red.darker(150), 3));
  p.setBrush(red.darker(125));
  // The fifth point, (28, 140), cuts the notch into the tail's end. The tails come before the band
  // because it covers their inner parts, from x 36 to 56.
  p.drawPolygon(QPolygonF({QPointF(8, 110), QPointF(56, 110), QPointF(56, 170), QPointF(8, 170), QPointF(28, 140)}));
  p.drawPolygon(
      QPolygonF({QPointF(248, 110), QPointF(200, 110), QPointF(200, 170), QPointF(248, 170), QPointF(228, 140)}));
  QLinearGradient g(0, 90, 0, 160);
  g.setColorAt(0, red.lighter(130));
  g.setColorAt(1, red);
  p.setBrush(g);
  QPainterPath band;
  band.moveTo(36, 96);
  // A quadratic curve gets halfway to its control point, so the top edge rises from 96 to 83 in
  // the middle. The lower edge repeats it 60 further down, which keeps the band's height even.
  band.quadTo(kC, 70, 220, 96);
  band.lineTo(220, 156);
  band.quadTo(kC, 130, 36, 156);
  band.closeSubpath();
  p.drawPath(band);
}

void Snowflake(QPainter& p, QColor ice) {
  p.setPen(QPen(ice, 9, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 6; ++i) {
    p.save();
    p.translate(kC, kC);
    p.rotate(i * 60);
    p.drawLine(QPointF(0, 0), QPointF(0, -108));
    // Side branches leave the arm at these distances and run 24 out and 24 sideways, at 45
    // degrees. The arm's tip at 108 and its round cap stay within the picture.
    for (double d : {44.0, 76.0}) {
      p.drawLine(QPointF(0, -d), QPointF(-24, -d - 24));
      p.drawLine(QPointF(0, -d), QPointF(24, -d - 24));
    }
    p.restore();
  }
}

void Rosette(QPainter& p, QColor ink) {
  p.setPen(QPen(ink, 4));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 12; ++i) {
    p.save();
    p.translate(kC, kC);
    p.rotate(i * 30);
    // Each ellipse reaches from the picture's centre to 112 above it, so all twelve pass through
    // one point; the filled dot drawn last hides that crossing.
    p.drawEllipse(QPointF(0, -56), 24, 56);
    p.restore();
  }
  p.drawEllipse(QPointF(kC, kC), 118, 118);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(QPointF(kC, kC), 16, 16);
}

void Bow(QPainter& p, QColor pink) {
  p.setPen(QPen(pink.darker(150), 4));
  p.setBrush(pink);
  QPainterPath left, right;
  left.moveTo(kC, kC);
  left.cubicTo(60, 40, 10, 100, 40, 170);
  left.cubicTo(70, 200, 110, 150, kC, kC);
  right.moveTo(kC, kC);
  // The left loop mirrored, each x being 256 minus its partner: 60 becomes 196 and 10 becomes 246.
  // Change both sides together.
  right.cubicTo(196, 40, 246, 100, 216, 170);
  right.cubicTo(186, 200, 146, 150, kC, kC);
  p.drawPath(left);
  p.drawPath(right);
  p.drawPolygon(QPolygonF({QPointF(kC - 8, kC), QPointF(90, 240), QPointF(118, 232), QPointF(kC, kC + 10)}));
  p.drawPolygon(QPolygonF({QPointF(kC + 8, kC), QPointF(166, 240), QPointF(138, 232), QPointF(kC, kC + 10)}));
  p.setBrush(pink.darker(115));
  // Last, so that the knot covers the points where loops and tails meet.
  p.drawEllipse(QPointF(kC, kC), 22, 20);
}

void Vine(QPainter& p, QColor leaf) {
  p.setPen(QPen(leaf.darker(140), 5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  QPainterPath stem;
  stem.moveTo(10, kC);
  // Eight bends in a row, odd ones upwards and even ones downwards, each ending at i * 30 + 6, so
  // the stem runs from x 10 to 246.
  for (int i = 1; i <= 8; ++i) stem.quadTo(i * 30 - 15, kC + (i % 2 ? -40 : 40), i * 30 + 6, kC);
  p.drawPath(stem);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 8; ++i) {
    p.save();
    // The leaf goes on the side away from the bend: the first bend, x 10 to 36, curves up, and its
    // leaf sits at x 22, 22 below the middle line.
    p.translate(i * 30 + 22, kC + (i % 2 ? -22 : 22));
    p.rotate(i % 2 ? -40 : 40);
    p.setBrush(i % 3 ? leaf : leaf.lighter(125));
    p.drawEllipse(QPointF(0, 0), 16, 8);
    p.restore();
  }
  p.setBrush(QColor(230, 90, 120));
  p.drawEllipse(QPointF(kC, kC), 12, 12);
}

// ---------------------------------------------------------------- shapes

QImage Shape(const QPainterPath& path, QColor a, QColor b) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Set by the picture and not by the shape's box, so a shape that does not reach from 20 to 236
  // shows only part of the range.
  QLinearGradient g(0, 20, 0, 236);
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  p.setPen(QPen(b.darker(140), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(g);
  p.drawPath(path);
  return img;
}

QPainterPath Circle() {
  QPainterPath p;
  p.addEllipse(QPointF(kC, kC), 108, 108);
  return p;
}

QPainterPath RoundSquare() {
  QPainterPath p;
  p.addRoundedRect(QRectF(24, 24, 208, 208), 36, 36);
  return p;
}

QPainterPath Arrow() {
  QPainterPath p;
  // The last point repeats the first because addPolygon does not close the path; without it the
  // pen would leave out the arrow's left side.
  p.addPolygon(QPolygonF({QPointF(20, 96), QPointF(140, 96), QPointF(140, 40), QPointF(236, kC), QPointF(140, 216),
                          QPointF(140, 160), QPointF(20, 160), QPointF(20, 96)}));
  return p;
}

bool WriteFolderList(const QString& root, const std::vector<QString>& folders) {
  slim::XmlDocument doc;
  // Gives Material / FolderList / Folder, one Folder with a Name per entry, in the order of the
  // vector. The root folder has to exist before the save.
  slim::XmlNode* list = doc.addChild(u"Material")->addChild(u"FolderList");
  for (const QString& f : folders)
    list->addChild(u"Folder")->setAttribute(u"Name", reinterpret_cast<const char16_t*>(f.utf16()));
  const QString path = root + "/FileList.xml";
  return doc.save(reinterpret_cast<const char16_t*>(path.utf16()), slim::UTF_16);
}

// What a resource server adds to a folder: the list of its files with their
// sizes, which the pane shows before anything is downloaded, and a small
// preview of each ("_Preview_" before the name).
bool WriteServerFolder(const QString& dir, const std::vector<QString>& files) {
  slim::XmlDocument doc;
  slim::XmlNode* list = doc.addChild(u"FileList");
  for (const QString& f : files) {
    // Reads the picture back from disk, so this runs after the pictures of the folder are saved.
    // One that cannot be loaded or previewed ends the work before the list is written.
    const QImage full(dir + "/" + f);
    if (full.isNull() || !full.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(dir + "/_Preview_" + f))
      return false;
    slim::XmlNode* n = list->addChild(u"File");
    n->setAttribute(u"Name", reinterpret_cast<const char16_t*>(f.utf16()));
    // The size of the full picture in bytes, as decimal text. Saving a picture again after this
    // could make the entry wrong.
    n->setAttribute(u"Size", reinterpret_cast<const char16_t*>(QString::number(QFileInfo(dir + "/" + f).size()).utf16()));
  }
  const QString path = dir + "/FileList.xml";
  return doc.save(reinterpret_cast<const char16_t*>(path.utf16()), slim::UTF_16);
}

}  // namespace

int main(int argc, char** argv) {
  // --server ROOT: a sample resource server, ROOT/Data/Material with the lists a server keeps.
  const bool server = argc >= 3 && std::strcmp(argv[1], "--server") == 0;
  // A bare "--server" gets the usage text, as otherwise it would be taken for the output folder's
  // name.
  if (argc < 2 || (std::strcmp(argv[1], "--server") == 0 && !server)) {
    std::fprintf(stderr, "usage: qv_make_materials <output Data/Material folder> | --server <server root>\n");
    return 2;
  }
  // Has to come before the application object, which picks its platform while being built.
  // Offscreen lets the tool run on a machine without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString root = server ? QString::fromLocal8Bit(argv[2]) + "/Data/Material" : QString::fromLocal8Bit(argv[1]);
  // The name becomes the file name once ".png" is added, and draw runs only when the picture is
  // about to be saved.
  struct Item {
    const char* name;
    std::function<QImage()> draw;
  };
  struct Folder {
    const char* name;
    std::vector<Item> items;
  };
  const QColor gold(205, 160, 60), green(70, 150, 70);
  // The table decides everything that is written: a new row is a new picture, and the folders'
  // order here is their order in FileList.xml.
  const std::vector<Folder> folders = {
      {"Stickers",
       {{"Star", [] { return Sticker(Star(QPointF(kC, kC + 8), 112, 48, 5), QColor(250, 195, 40)); }},
        {"Heart", [] { return Sticker(Heart(QRectF(30, 40, 196, 180)), QColor(225, 45, 70)); }},
        {"Smiley", Smiley},
        {"Sun", Sun},
        {"Cloud", [] { return Cloud(QColor(150, 200, 245)); }},
        {"Rainbow", Rainbow},
        {"Crown", Crown},
        {"Flower", [] { return Flower(QColor(240, 110, 160)); }}}},
      {"Bubbles",
       {{"Speech_Round", [] { return Bubble(Speech(true), Qt::white, QColor(40, 40, 40)); }},
        {"Speech_Box", [] { return Bubble(Speech(false), Qt::white, QColor(40, 40, 40)); }},
        {"Speech_Yellow", [] { return Bubble(Speech(true), QColor(255, 240, 150), QColor(170, 120, 20)); }},
        {"Speech_Blue", [] { return Bubble(Speech(false), QColor(200, 230, 255), QColor(40, 90, 160)); }},
        {"Thought", [] { return Bubble(Thought(), Qt::white, QColor(60, 60, 60)); }},
        {"Thought_Pink", [] { return Bubble(Thought(), QColor(255, 220, 235), QColor(180, 70, 120)); }},
        {"Shout", [] { return Bubble(Shout(), QColor(255, 230, 80), QColor(200, 50, 30)); }},
        {"Shout_White", [] { return Bubble(Shout(), Qt::white, QColor(30, 30, 30)); }}}},
      {"Ornaments",
       {{"Corner_Gold", [gold] { return Ornament([gold](QPainter& p) { Corner(p, gold); }); }},
        {"Corner_Black", [] { return Ornament([](QPainter& p) { Corner(p, QColor(40, 40, 40)); }); }},
        {"Divider", [] { return Ornament([](QPainter& p) { Divider(p, QColor(80, 60, 40)); }); }},
        {"Laurel", [green] { return Ornament([green](QPainter& p) { Laurel(p, green); }); }},
        {"Ribbon", [] { return Ornament([](QPainter& p) { Ribbon(p, QColor(200, 40, 50)); }); }},
        {"Snowflake", [] { return Ornament([](QPainter& p) { Snowflake(p, QColor(120, 180, 230)); }); }},
        {"Rosette", [gold] { return Ornament([gold](QPainter& p) { Rosette(p, gold); }); }},
        {"Bow", [] { return Ornament([](QPainter& p) { Bow(p, QColor(240, 130, 170)); }); }},
        {"Vine", [green] { return Ornament([green](QPainter& p) { Vine(p, green); }); }}}},
      {"Shapes",
       {{"Circle", [] { return Shape(Circle(), QColor(120, 190, 250), QColor(30, 110, 200)); }},
        {"Square", [] { return Shape(RoundSquare(), QColor(150, 230, 150), QColor(40, 150, 70)); }},
        {"Triangle", [] { return Shape(Polygon(3, 118, -M_PI / 2).translated(0, 20), QColor(255, 200, 120), QColor(220, 110, 30)); }},
        {"Star", [] { return Shape(Star(QPointF(kC, kC + 8), 116, 50, 5), QColor(255, 230, 110), QColor(220, 160, 20)); }},
        {"Hexagon", [] { return Shape(Polygon(6, 112, 0), QColor(200, 170, 250), QColor(110, 70, 200)); }},
        {"Diamond", [] { return Shape(Polygon(4, 116), QColor(130, 230, 230), QColor(20, 150, 160)); }},
        {"Heart", [] { return Shape(Heart(QRectF(24, 34, 208, 190)), QColor(255, 150, 170), QColor(210, 40, 80)); }},
        {"Arrow", [] { return Shape(Arrow(), QColor(250, 160, 160), QColor(200, 50, 50)); }}}},
  };
  std::vector<QString> names;
  for (const Folder& f : folders) {
    const QString dir = root + "/" + f.name;
    // mkpath also creates missing parents and succeeds if the folder is already there, so the tool
    // can run again over its own output.
    if (!QDir().mkpath(dir)) return 1;
    names.push_back(QString::fromLatin1(f.name));
    std::vector<QString> files;
    for (const Item& it : f.items) {
      // Added before the save, because the path below takes the name from files.back().
      files.push_back(QString::fromLatin1(it.name) + ".png");
      // Converts to plain alpha, which is how PNG stores it. The first picture that fails ends the
      // run with exit code 1.
      if (!it.draw().convertToFormat(QImage::Format_ARGB32).save(dir + "/" + files.back(), "PNG")) {
        std::fprintf(stderr, "qv_make_materials: cannot write %s/%s\n", f.name, it.name);
        return 1;
      }
    }
    if (server && !WriteServerFolder(dir, files)) {
      std::fprintf(stderr, "qv_make_materials: cannot write the server's list of %s\n", f.name);
      return 1;
    }
  }
  // Comes last, so a run that failed on a picture has not written a new folder list.
  if (!WriteFolderList(root, names)) {
    std::fprintf(stderr, "qv_make_materials: cannot write the folder list\n");
    return 1;
  }
  return 0;
}
