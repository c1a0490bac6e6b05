// Writes the five brush sets into <folder>: Default.webp, pen.webp,
// Nature.webp, Animals.webp and Kisses.webp. Each is one row of square tips
// of side 256, lossless WebP whose grey level and alpha are the coverage.
// Usage: qv_make_brushes <folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "kximage/kximage.h"

namespace {
constexpr int kSide = 256;
constexpr double kPi = 3.14159265358979323846;
using Draw = std::function<void(QPainter&)>;

// A fixed-seed generator, so every build draws the same tips.
class Rng {
 public:
  // The seed alone fixes the sequence, so a tip changes with its seed and with the number and
  // order of the draws made from it.
  explicit Rng(uint32_t seed) : s_(seed) {}
  double Next() {
    s_ = s_ * 1664525u + 1013904223u;
    // The top 24 bits over 2^24 give a value from 0 up to but not including 1; the low bits of
    // such a generator repeat quickly.
    return (s_ >> 8) / double(1 << 24);
  }
  double In(double a, double b) { return a + (b - a) * Next(); }

 private:
  uint32_t s_;
};

// Tips are drawn white on black about the centre (0, 0) in a box of
// -128..128; the result's grey is the coverage.
QImage Tip(const Draw& draw) {
  // Black means no coverage, so a drawing can cut holes by painting black over white.
  QImage cov(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  cov.fill(Qt::black);
  QPainter p(&cov);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(kSide / 2.0, kSide / 2.0);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  draw(p);
  p.end();
  // Straight alpha, so a half-covered pixel is stored as (128, 128, 128, 128), just as written.
  QImage out(kSide, kSide, QImage::Format_ARGB32);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      int g = qGray(cov.pixel(x, y));
      // The corners stay clear whatever the shape.
      const double r = std::hypot(x - 127.5, y - 127.5);
      // 127.5 is the middle of pixels 0 to 255. The whole outermost ring lies at 127.5 or more and
      // is cleared, so neighbouring tips in the strip never touch; whatever a drawing puts farther
      // out than 127 is lost.
      if (r > 127) g = 0;
      out.setPixel(x, y, qRgba(g, g, g, g));
    }
  return out;
}

// hardness is the share of the radius that stays fully white: radius 115 with 0.9 is solid to
// 103.5 and fades to black over the last 11.5. With 0 the fade begins at the centre.
void Radial(QPainter& p, double radius, double hardness) {
  QRadialGradient g(0, 0, radius);
  g.setColorAt(0, Qt::white);
  g.setColorAt(hardness, Qt::white);
  g.setColorAt(1, Qt::black);
  p.setBrush(g);
  p.drawEllipse(QPointF(0, 0), radius, radius);
}

// Scatters up to n grey dots at random angles. Without gauss the square root spreads them evenly
// over the disc: a quarter of them fall within half of spread, which is a quarter of the area.
// With gauss they crowd the middle in a bell shape of deviation spread / 2.5, which is 44 for the
// airbrush's 110.
void Dots(QPainter& p, uint32_t seed, int n, double spread, double rmin, double rmax, bool gauss) {
  Rng r(seed);
  for (int i = 0; i < n; ++i) {
    // The floor of 1e-6 keeps log away from zero.
    double a = r.In(0, 2 * kPi), d = gauss ? spread * std::sqrt(-2 * std::log(std::max(1e-6, r.Next()))) / 2.5
                                           : spread * std::sqrt(r.Next());
    // Matters for the bell shape, since the evenly spread sets use a spread of 110 at most. About
    // 4 percent of the airbrush dots drop out here, before their level and size are drawn.
    if (d > 110) continue;
    const int level = int(r.In(140, 255));
    p.setBrush(QColor(level, level, level));
    const double s = r.In(rmin, rmax);
    p.drawEllipse(QPointF(d * std::cos(a), d * std::sin(a)), s, s);
  }
}

// A pointed oval about the centre, turned by angle degrees. The curve reaches three quarters of
// the way to its control points, so width 70 makes a leaf 105 across.
QPainterPath Leaf(double len, double width, double angle) {
  QPainterPath path;
  path.moveTo(0, len / 2);
  path.cubicTo(width, len / 4, width, -len / 4, 0, -len / 2);
  path.cubicTo(-width, -len / 4, -width, len / 4, 0, len / 2);
  QTransform t;
  t.rotate(angle);
  return t.map(path);
}

// Starts at the lower tip, runs up the left lobe to the notch and mirrors back down the right one.
// Heart(150) has its notch at y = -67.5 and its tip at 52.5.
QPainterPath Heart(double s) {
  QPainterPath h;
  h.moveTo(0, s * 0.35);
  h.cubicTo(-s * 1.1, -s * 0.35, -s * 0.45, -s * 1.0, 0, -s * 0.45);
  h.cubicTo(s * 0.45, -s * 1.0, s * 1.1, -s * 0.35, 0, s * 0.35);
  return h;
}

void Flower(QPainter& p, int petals, double r, double pw) {
  for (int i = 0; i < petals; ++i) {
    p.save();
    p.rotate(360.0 * i / petals);
    // A petal runs from 0.05 r to 1.05 r, so r = 110 ends at 115.5, inside the cut at 127.
    p.drawEllipse(QPointF(0, -r * 0.55), pw, r * 0.5);
    p.restore();
  }
  p.setBrush(QColor(140, 140, 140));
  p.drawEllipse(QPointF(0, 0), r * 0.2, r * 0.2);
}

void Snowflake(QPainter& p, double r, int branches) {
  p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 6; ++i) {
    p.save();
    p.rotate(60.0 * i);
    p.drawLine(QPointF(0, 0), QPointF(0, -r));
    for (int b = 1; b <= branches; ++b) {
      // Twigs divide the arm evenly: r = 110 with two of them puts their feet at 36.7 and 73.3.
      // They lean outwards at 45 degrees, since y is negative towards the arm's end.
      const double y = -r * b / (branches + 1.0), l = r * 0.3;
      p.drawLine(QPointF(0, y), QPointF(l * 0.7, y - l * 0.7));
      p.drawLine(QPointF(0, y), QPointF(-l * 0.7, y - l * 0.7));
    }
    p.restore();
  }
  // Back to the state Tip sets up, so later shapes get no outline.
  p.setPen(Qt::NoPen);
}

void Cloud(QPainter& p, uint32_t seed) {
  Rng r(seed);
  for (int i = 0; i < 7; ++i) {
    const double x = r.In(-60, 60), y = r.In(-25, 25), s = r.In(30, 50);
    QRadialGradient g(x, y, s);
    g.setColorAt(0, Qt::white);
    g.setColorAt(0.6, QColor(230, 230, 230));
    // Transparent at the rim, not black, so a puff does not darken the ones beneath it.
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(g);
    p.drawEllipse(QPointF(x, y), s, s);
  }
}

void Grass(QPainter& p, uint32_t seed, int blades) {
  Rng r(seed);
  for (int i = 0; i < blades; ++i) {
    // A blade rises from y = 100 to somewhere between 10 and -100, its tip shifted sideways by
    // bend; the base is 12 wide.
    const double x = r.In(-70, 70), h = r.In(90, 200), bend = r.In(-50, 50);
    QPainterPath b;
    b.moveTo(x - 6, 100);
    b.quadTo(x + bend * 0.5, 100 - h * 0.5, x + bend, 100 - h);
    b.quadTo(x + bend * 0.5 + 4, 100 - h * 0.5, x + 6, 100);
    p.drawPath(b);
  }
}

// Animal silhouettes from ellipses and paths; each differs in its parts.
void Animal(QPainter& p, int kind) {
  // kind is also the tip's place in the Animals strip. Line work comes last in its case, because a
  // pen set earlier would outline the filled parts as well.
  switch (kind) {
    case 0:  // cat sitting
      p.drawEllipse(QPointF(0, 40), 55, 70);
      p.drawEllipse(QPointF(0, -50), 40, 36);
      p.drawPolygon(QPolygonF({QPointF(-38, -60), QPointF(-30, -105), QPointF(-8, -80)}));
      p.drawPolygon(QPolygonF({QPointF(38, -60), QPointF(30, -105), QPointF(8, -80)}));
      p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap));
      // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: this is the
      // lower half of the oval, from (40, 60) through (70, 100) to (100, 60).
      p.drawArc(QRectF(40, 20, 60, 80), 180 * 16, 180 * 16);
      break;
    case 1:  // dog
      p.drawEllipse(QPointF(0, 10), 75, 40);
      p.drawEllipse(QPointF(70, -40), 32, 28);
      p.drawEllipse(QPointF(95, -30), 22, 14);
      p.drawEllipse(QPointF(55, -55), 12, 30);
      for (double x : {-55.0, -30.0, 30.0, 55.0}) p.drawRect(QRectF(x - 8, 30, 16, 60));
      p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(-70, 0), QPointF(-100, -40));
      break;
    case 2:  // bird flying
      p.drawEllipse(QPointF(0, 0), 45, 22);
      p.drawEllipse(QPointF(45, -12), 18, 16);
      p.drawPolygon(QPolygonF({QPointF(60, -14), QPointF(80, -8), QPointF(60, -4)}));
      p.drawPolygon(QPolygonF({QPointF(-10, -10), QPointF(-60, -95), QPointF(20, -15)}));
      p.drawPolygon(QPolygonF({QPointF(-40, 0), QPointF(-95, -20), QPointF(-95, 20)}));
      break;
    case 3:  // fish
      p.drawEllipse(QPointF(-10, 0), 70, 38);
      p.drawPolygon(QPolygonF({QPointF(50, 0), QPointF(100, -40), QPointF(100, 40)}));
      // Black takes coverage away, which leaves the eye as a hole.
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(-50, -8), 7, 7);
      break;
    case 4:  // butterfly
      p.drawEllipse(QPointF(-45, -35), 45, 40);
      p.drawEllipse(QPointF(45, -35), 45, 40);
      p.drawEllipse(QPointF(-35, 35), 32, 30);
      p.drawEllipse(QPointF(35, 35), 32, 30);
      p.drawEllipse(QPointF(0, 0), 8, 55);
      break;
    case 5:  // rabbit
      p.drawEllipse(QPointF(0, 45), 50, 55);
      p.drawEllipse(QPointF(0, -30), 32, 30);
      p.drawEllipse(QPointF(-15, -85), 10, 38);
      p.drawEllipse(QPointF(15, -85), 10, 38);
      break;
    case 6:  // turtle
      p.drawEllipse(QPointF(0, 0), 70, 45);
      p.drawEllipse(QPointF(85, -5), 22, 16);
      for (double x : {-45.0, 45.0})
        for (double y : {-40.0, 40.0}) p.drawEllipse(QPointF(x, y), 16, 12);
      break;
    case 7:  // elephant
      p.drawEllipse(QPointF(-10, 0), 75, 50);
      p.drawEllipse(QPointF(60, -30), 35, 35);
      p.drawRect(QRectF(80, -20, 16, 90));
      for (double x : {-60.0, -30.0, 20.0, 45.0}) p.drawRect(QRectF(x - 10, 30, 20, 60));
      break;
    case 8:  // snail
      p.drawEllipse(QPointF(-10, -10), 55, 55);
      p.drawRect(QRectF(-80, 40, 170, 20));
      p.setPen(QPen(Qt::white, 6));
      p.drawLine(QPointF(75, 40), QPointF(90, -10));
      break;
    case 9:  // mouse
      p.drawEllipse(QPointF(0, 10), 60, 38);
      p.drawEllipse(QPointF(55, -25), 22, 22);
      p.drawEllipse(QPointF(-50, 0), 6, 6);
      p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
      p.drawArc(QRectF(-120, -20, 70, 70), 0, 180 * 16);
      break;
    case 10:  // owl
      p.drawEllipse(QPointF(0, 20), 55, 80);
      p.drawPolygon(QPolygonF({QPointF(-45, -40), QPointF(-40, -95), QPointF(-10, -60)}));
      p.drawPolygon(QPolygonF({QPointF(45, -40), QPointF(40, -95), QPointF(10, -60)}));
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(-20, -25), 12, 12);
      p.drawEllipse(QPointF(20, -25), 12, 12);
      break;
    case 11:  // spider
      p.drawEllipse(QPointF(0, 0), 30, 36);
      p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
      for (int i = 0; i < 4; ++i) {
        // Leg pairs use y = -30, -10, 10 and 30, mirrored in x; the first right leg runs (20,
        // -15), (70, -60), (100, -10).
        const double y = -30 + i * 20;
        p.drawPolyline(QPolygonF({QPointF(20, y / 2), QPointF(70, y - 30), QPointF(100, y + 20)}));
        p.drawPolyline(QPolygonF({QPointF(-20, y / 2), QPointF(-70, y - 30), QPointF(-100, y + 20)}));
      }
      break;
    case 12:  // whale
      p.drawEllipse(QPointF(-10, 10), 85, 42);
      p.drawPolygon(QPolygonF({QPointF(65, 0), QPointF(110, -40), QPointF(100, 5), QPointF(110, 40)}));
      break;
    case 13:  // horse head
      p.drawEllipse(QPointF(0, -20), 40, 55);
      p.drawEllipse(QPointF(35, 25), 30, 45);
      p.drawPolygon(QPolygonF({QPointF(-25, -60), QPointF(-15, -105), QPointF(0, -70)}));
      p.drawRect(QRectF(-40, 0, 30, 100));
      break;
    case 14:  // duck
      p.drawEllipse(QPointF(-15, 30), 70, 40);
      p.drawEllipse(QPointF(35, -40), 30, 30);
      p.drawEllipse(QPointF(70, -35), 22, 9);
      break;
    // Reached with kind 15, the last that AnimalSet passes.
    default:  // squirrel
      p.drawEllipse(QPointF(20, 40), 40, 55);
      p.drawEllipse(QPointF(35, -30), 28, 26);
      p.drawEllipse(QPointF(-45, -10), 35, 85);
      p.drawPolygon(QPolygonF({QPointF(30, -50), QPointF(40, -80), QPointF(50, -48)}));
      break;
  }
}

void Paw(QPainter& p, double s) {
  p.drawEllipse(QPointF(0, 30 * s), 42 * s, 36 * s);
  for (int i = 0; i < 4; ++i) {
    // Toes at -144, -108, -72 and -36 degrees; y grows downwards, so these lie above the pad. With
    // s = 1 the first sits near (-58, -47).
    const double a = -kPi * (0.8 - 0.2 * i);
    p.drawEllipse(QPointF(72 * s * std::cos(a), 72 * s * std::sin(a) - 5 * s), 17 * s, 22 * s);
  }
}

void Foot(QPainter& p) {
  p.drawEllipse(QPointF(0, 30), 40, 70);
  const double toes[5][3] = {{-30, -60, 16}, {-8, -70, 13}, {12, -68, 11}, {28, -60, 10}, {40, -45, 9}};
  for (const auto& t : toes) p.drawEllipse(QPointF(t[0], t[1]), t[2], t[2] * 1.2);
}

// Two separate shapes with a gap between their inner edges. A quadratic curve passes its middle at
// half the control point's height, so there the gap runs from (open - 10) / 2 to (open + 10) / 2:
// it stays 10 high and moves down as open grows, to 5..15 for 20.
void Lips(QPainter& p, double open) {
  QPainterPath upper;
  upper.moveTo(-100, 0);
  upper.cubicTo(-60, -55, -20, -60, 0, -30);
  upper.cubicTo(20, -60, 60, -55, 100, 0);
  upper.quadTo(0, -10 + open, -100, 0);
  QPainterPath lower;
  lower.moveTo(-100, 0);
  lower.quadTo(0, 10 + open, 100, 0);
  lower.cubicTo(60, 70, -60, 70, -100, 0);
  p.drawPath(upper);
  p.drawPath(lower);
}

std::vector<QImage> DefaultSet() {
  std::vector<Draw> d = {
      [](QPainter& p) { Radial(p, 115, 0.0); },                  // soft round
      [](QPainter& p) { Radial(p, 115, 0.9); },                  // hard round
      [](QPainter& p) { Dots(p, 11, 900, 110, 1.5, 3.5, true); },  // airbrush
      [](QPainter& p) {                                          // chalk
        Rng r(23);
        for (int i = 0; i < 2500; ++i) {
          const double x = r.In(-100, 100), y = r.In(-100, 100);
          // Keeps a disc of radius 100 and drops 35 percent of it for the grain, which leaves
          // roughly half of the 2500 squares. Points outside skip the r.Next() call, so swapping
          // the two tests would change the pattern.
          if (x * x + y * y > 100 * 100 || r.Next() < 0.35) continue;
          const int g = int(r.In(120, 255));
          p.setBrush(QColor(g, g, g));
          p.drawRect(QRectF(x, y, 4, 4));
        }
      },
      [](QPainter& p) { Dots(p, 37, 70, 110, 3, 14, false); },   // spatter
      [](QPainter& p) {                                          // bristle
        Rng r(41);
        for (int i = 0; i < 40; ++i) {
          const double x = r.In(-90, 90);
          const int g = int(r.In(150, 255));
          p.setPen(QPen(QColor(g, g, g), r.In(3, 7), Qt::SolidLine, Qt::RoundCap));
          // Cuts each stroke to a disc: at x = 60, h is 80 and the stroke runs from -72 to 72.
          const double h = std::sqrt(std::max(0.0, 100 * 100 - x * x));
          p.drawLine(QPointF(x, -h * 0.9), QPointF(x + r.In(-6, 6), h * 0.9));
        }
      },
      [](QPainter& p) {                                          // soft square
        QRadialGradient g(0, 0, 120);
        g.setColorAt(0, Qt::white);
        // White out to 72, black at 120: the middle of a side, 85 out, still has about 73 percent,
        // while the rounded corners fade to about 17.
        g.setColorAt(0.6, Qt::white);
        g.setColorAt(1, Qt::black);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(-85, -85, 170, 170), 20, 20);
      },
      [](QPainter& p) {                                          // calligraphic flat
        p.rotate(-35);
        p.drawEllipse(QPointF(0, 0), 110, 28);
      },
  };
  // Tips keep the order of the list, so a new one in the middle shifts the places of those after
  // it.
  std::vector<QImage> out;
  for (auto& f : d) out.push_back(Tip(f));
  return out;
}

std::vector<QImage> PenSet() {
  std::vector<QImage> out;
  for (double r : {118.0, 96.0, 74.0, 52.0}) out.push_back(Tip([r](QPainter& p) { p.drawEllipse(QPointF(0, 0), r, r); }));
  // s is half the side; the largest square's corners lie at about 116, short of the cut at 127.
  for (double s : {82.0, 68.0, 52.0, 36.0}) out.push_back(Tip([s](QPainter& p) { p.drawRect(QRectF(-s, -s, 2 * s, 2 * s)); }));
  return out;
}

std::vector<QImage> NatureSet() {
  std::vector<Draw> d = {
      [](QPainter& p) { p.drawPath(Leaf(200, 70, 30)); },
      [](QPainter& p) { p.drawPath(Leaf(220, 40, -20)); },
      [](QPainter& p) {
        for (int i = 0; i < 3; ++i) p.drawPath(Leaf(130, 35, -50 + 50 * i).translated(0, 0));
      },
      [](QPainter& p) {  // maple-like
        for (int i = 0; i < 5; ++i) {
          p.save();
          // Angles -180 to 0 in steps of 45. The shifted leaf reaches from y = 5 to -115, so the
          // leaves fan out around a shared foot, pointing from down through left to up.
          p.rotate(-90 + 45 * i - 90);
          p.drawPath(Leaf(120, 40, 0).translated(0, -55));
          p.restore();
        }
      },
      [](QPainter& p) { Grass(p, 5, 9); },
      [](QPainter& p) { Grass(p, 17, 18); },
      [](QPainter& p) { Flower(p, 5, 110, 30); },
      [](QPainter& p) { Flower(p, 8, 110, 18); },
      [](QPainter& p) { Flower(p, 12, 100, 12); },
      [](QPainter& p) {  // tulip
        p.drawEllipse(QPointF(0, -40), 45, 55);
        p.drawPolygon(QPolygonF({QPointF(-45, -60), QPointF(-30, -110), QPointF(-10, -70), QPointF(0, -110),
                                 QPointF(10, -70), QPointF(30, -110), QPointF(45, -60)}));
        p.drawRect(QRectF(-5, 0, 10, 110));
      },
      [](QPainter& p) { Snowflake(p, 110, 2); },
      [](QPainter& p) { Snowflake(p, 90, 3); },
      [](QPainter& p) { Dots(p, 71, 40, 105, 3, 9, false); },  // snow fall
      [](QPainter& p) { Cloud(p, 3); },
      [](QPainter& p) { Cloud(p, 19); },
      [](QPainter& p) {  // pine
        p.drawPolygon(QPolygonF({QPointF(0, -115), QPointF(70, 10), QPointF(-70, 10)}));
        p.drawPolygon(QPolygonF({QPointF(0, -60), QPointF(90, 80), QPointF(-90, 80)}));
        p.drawRect(QRectF(-10, 80, 20, 30));
      },
  };
  std::vector<QImage> out;
  for (auto& f : d) out.push_back(Tip(f));
  return out;
}

std::vector<QImage> AnimalSet() {
  std::vector<QImage> out;
  for (int i = 0; i < 16; ++i) out.push_back(Tip([i](QPainter& p) { Animal(p, i); }));
  return out;
}

std::vector<QImage> KissSet() {
  std::vector<Draw> d = {
      [](QPainter& p) { Paw(p, 1.0); },
      [](QPainter& p) { p.rotate(25); Paw(p, 0.8); },
      [](QPainter& p) { Foot(p); },
      [](QPainter& p) { p.scale(-1, 1); p.rotate(15); Foot(p); },
      [](QPainter& p) { Lips(p, 0); },
      [](QPainter& p) { p.rotate(-15); p.scale(0.8, 0.8); Lips(p, 20); },
      [](QPainter& p) { p.drawPath(Heart(150)); },
      [](QPainter& p) {
        p.drawPath(Heart(150));
        p.setBrush(Qt::black);
        // The smaller black heart leaves a rim, about 19 wide at the notch and 29 at the tip
        // because of the shift up by 8.
        p.drawPath(Heart(90).translated(0, -8));
      },
  };
  std::vector<QImage> out;
  for (auto& f : d) out.push_back(Tip(f));
  return out;
}

bool Write(const std::vector<QImage>& tips, const QString& path) {
  QImage strip(kSide * int(tips.size()), kSide, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  // Copies the tips' pixels with their alpha instead of blending them.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (size_t i = 0; i < tips.size(); ++i) p.drawImage(int(i) * kSide, 0, tips[i]);
  p.end();
  CKXImage pic;
  if (!pic.CreateFromQImage(strip)) return false;
  pic.SetJpegQuality(100);  // lossless
  const std::u16string s = path.toStdU16String();
  return pic.SaveFile(s.c_str(), CXIMAGE_FORMAT_WEBP);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_make_brushes <folder>\n");
    return 2;
  }
  // Has to be set before QGuiApplication picks its platform; this one needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);
  // All sets are drawn in memory before the first file is written. The loop stops at the first
  // failure with exit code 1 and leaves the files already written; a wrong argument count exits
  // with 2.
  const struct {
    const char* name;
    std::vector<QImage> tips;
  } sets[] = {{"Default", DefaultSet()}, {"pen", PenSet()}, {"Nature", NatureSet()}, {"Animals", AnimalSet()},
              {"Kisses", KissSet()}};
  for (const auto& s : sets)
    if (!Write(s.tips, dir + "/" + s.name + ".webp")) {
      std::fprintf(stderr, "cannot write %s.webp\n", s.name);
      return 1;
    }
  return 0;
}
