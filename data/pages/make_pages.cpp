// Draws the page layouts of Data/Page: templates with 1 to 9 and 12 photo
// slots, themed scenes and free-scene backgrounds. Each layout is a WebP
// page picture (its slots cut out clear, so the photos show through) with
// its slot file written by the canvas's own template writer, and a small
// "_Preview_" picture with sample photos in the slots for the lists.
//
// Names sort so that the one layout kept out of the random first choice
// ("R_...") comes after every other of its folder.
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "kximage/kximage.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/shapes/shapeinfo.h"

namespace {

// Builds the page layouts from the command line. main loads the shape libraries, then for each
// layout takes slot boxes from Rows, FeatureSlots or a fixed list, draws a background, lets
// CutSlots make the cells clear and passes the result to WriteLayout, which stores the picture,
// the slot file and the preview. CutSlots and WriteLayout must get the same cells, or the holes in
// the picture would not lie over the slots. The libraries must be loaded before Outline meets a
// rounded or heart slot, since it takes those forms from them.
constexpr int kW = 1600, kH = 1200;
constexpr int kPreviewW = 256;
// Cells of the default shape library.
constexpr int kShapeRect = 0, kShapeRounded = 1, kShapeEllipse = 2, kShapeHeart = 22;

// A photo cell in page pixels. The box is the upright one, before the turn about its centre.
// Entries in the lists below may leave out the later members: a box alone means an upright
// rectangle.
struct Slot {
  QRectF box;
  int shape = kShapeRect;
  double angle = 0;  // degrees, counter-clockwise on the page (the slot file's "a")
};

std::u16string U(const QString& s) { return s.toStdU16String(); }

// Gives the cell's edge in page coordinates, with the turn applied. CutSlots uses it for the
// shadow, the mount and the hole, so the three agree in form and angle.
QPainterPath Outline(const Slot& s) {
  QPainterPath p;
  if (s.shape == kShapeEllipse) {
    p.addEllipse(s.box);
  } else if (s.shape == kShapeRect) {
    p.addRect(s.box);
  } else {
    // The outline the canvas draws for the slot, so the cut matches it.
    CShapeInfo info;
    // The slot's shape number serves both as index into the default library and as the index in
    // the shape info. If no path can be built, the plain box is used, so the cell is still cut.
    info.m_nIndex = s.shape;
    CKXGraphicsPath path;
    if (gpSP[SHAPE_LIB_DEFAULT].BuildPath(s.shape, float(s.box.x()), float(s.box.y()), float(s.box.width()),
                                          float(s.box.height()), info, path))
      p = path.GetQPath();
    else
      p.addRect(s.box);
  }
  if (s.angle == 0) return p;
  // The canvas turns a layer about its centre; its positive angle turns it
  // counter-clockwise on the page.
  QTransform t;
  // Qt applies these calls to a point from the last to the first: the centre moves to the origin,
  // the turn happens there, and the centre moves back. In Qt a positive angle turns clockwise on a
  // page whose y axis points down, hence the minus sign.
  t.translate(s.box.center().x(), s.box.center().y());
  t.rotate(-s.angle);
  t.translate(-s.box.center().x(), -s.box.center().y());
  return t.map(p);
}

// A sample photo for the previews: a small landscape whose colours vary.
QImage SamplePhoto(int seed, QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Neighbouring seeds land 47 degrees apart on the colour wheel, so photos side by side differ
  // clearly: seed 6 gives hue 282, seed 7 gives 329.
  const int hue = (seed * 47) % 360;
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, QColor::fromHsv(hue, 90, 240));
  sky.setColorAt(0.6, QColor::fromHsv((hue + 20) % 360, 40, 250));
  p.fillRect(img.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 235, 150));
  // The sun stands at a quarter, half or three quarters of the width for seed % 3 of 0, 1 or 2.
  p.drawEllipse(QPointF(size.width() * (0.25 + 0.5 * (seed % 3) / 2.0), size.height() * 0.28), size.height() * 0.1,
                size.height() * 0.1);
  // The hills go from back to front. Each starts lower (0.55, 0.68, 0.81 of the height) and is
  // darker, and covers the foot of the one behind it.
  for (int k = 0; k < 3; ++k) {
    p.setBrush(QColor::fromHsv((hue + 120 + k * 15) % 360, 110 + k * 30, 170 - k * 35));
    QPainterPath hill;
    hill.moveTo(0, size.height());
    const double base = size.height() * (0.55 + k * 0.13);
    for (int x = 0; x <= 8; ++x)
      hill.lineTo(size.width() * x / 8.0, base - std::sin(x * 0.9 + seed + k) * size.height() * 0.08);
    // The path began at the bottom left corner, so ending at the bottom right one fills everything
    // below the ridge.
    hill.lineTo(size.width(), size.height());
    p.drawPath(hill);
  }
  return img;
}

// Slot boxes in rows: counts[i] cells in row i, inside area with gap.
std::vector<Slot> Rows(const std::vector<int>& counts, QRectF area, double gap, int shape = kShapeRect) {
  std::vector<Slot> out;
  // The gaps lie only between rows, so one fewer than the rows is taken off. For counts {1, 2} in
  // an area 1420 by 1020 with gap 60, each row is (1020 - 60) / 2 = 480 high. The list must not be
  // empty and each count must be at least 1, since both are divided by.
  const double rowH = (area.height() - gap * (counts.size() - 1)) / counts.size();
  for (size_t r = 0; r < counts.size(); ++r) {
    const int n = counts[r];
    // Each row shares out the full width by itself, so rows with different counts still end flush.
    // In the example above the first row has one cell 1420 wide and the second two of 680. The
    // finished boxes are rounded to whole pixels.
    const double w = (area.width() - gap * (n - 1)) / n;
    for (int i = 0; i < n; ++i)
      out.push_back({QRectF(area.left() + i * (w + gap), area.top() + r * (rowH + gap), w, rowH).toRect(), shape});
  }
  return out;
}

// The page with its cells made clear, each set in a white mount.
QImage CutSlots(QImage page, const std::vector<Slot>& cells, double mount) {
  // The page comes in by value, so painting here leaves the caller's picture as it was.
  QPainter p(&page);
  p.setRenderHint(QPainter::Antialiasing);
  // All shadows and mounts are painted before any cell is cut. Cutting cell by cell would let the
  // mount of a later cell cover the hole of an earlier one where they overlap, as the turned
  // photos of Photo_Table can.
  for (const Slot& s : cells) {
    Slot m = s;
    // The box grows equally on all sides, so its centre stays and a turned mount remains in line
    // with its cell.
    m.box = s.box.adjusted(-mount, -mount, mount, mount);
    if (s.shape != kShapeRect && s.shape != kShapeEllipse) {
      // Scaled outlines keep their form: the mount is a wider stroke.
      p.setPen(QPen(QColor(0, 0, 0, 40), mount * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(QColor(0, 0, 0, 40));
      p.drawPath(Outline(s).translated(6, 8));
      // A stroke lies half inside and half outside its outline, so twice the mount is needed: a
      // mount of 14 takes a pen of 28. The inner half goes when the cell is cut.
      p.setPen(QPen(Qt::white, mount * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::white);
      p.drawPath(Outline(s));
      continue;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPath(Outline(m).translated(6, 8));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(Outline(m));
  }
  // Clear mode sets the covered pixels to fully transparent whatever the colour given. It needs a
  // page with an alpha channel, which is why the backgrounds here use a premultiplied ARGB format.
  // From here on nothing visible can be painted with this painter.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  for (const Slot& s : cells) p.fillPath(Outline(s), Qt::transparent);
  return page;
}

// ---------------------------------------------------------------- backgrounds

QImage Paper(QColor top, QColor bottom, QColor dots) {
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, kW, kH);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(img.rect(), g);
  p.setPen(Qt::NoPen);
  p.setBrush(dots);
  // Every second row of dots starts half a step further right: at y = 20 the first dot is at x =
  // 20, at y = 60 it is at x = 40.
  for (int y = 20; y < kH; y += 40)
    for (int x = (y / 40 % 2) * 20 + 20; x < kW; x += 40) p.drawEllipse(QPointF(x, y), 3, 3);
  return img;
}

// The leaf is drawn about c, with its tip straight up at angle 0 and size as half its length. The
// stalk runs on to 1.2 times size. A positive angle turns it clockwise, in degrees.
void Leaf(QPainter& p, QPointF c, double size, double angle, QColor colour) {
  p.save();
  p.translate(c);
  p.rotate(angle);
  QPainterPath leaf;
  leaf.moveTo(0, -size);
  leaf.cubicTo(size * 0.7, -size * 0.4, size * 0.5, size * 0.6, 0, size);
  // The mirror image of the first curve, leading back to the tip and closing the leaf.
  leaf.cubicTo(-size * 0.5, size * 0.6, -size * 0.7, -size * 0.4, 0, -size);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(leaf);
  p.setPen(QPen(colour.darker(140), size * 0.06));
  p.drawLine(QPointF(0, -size * 0.9), QPointF(0, size * 1.2));
  p.restore();
}

QImage Autumn() {
  QImage img = Paper(QColor(252, 236, 205), QColor(238, 190, 140), QColor(255, 255, 255, 50));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(0, kW), a(0, 360), s(28, 70);
  const QColor colours[] = {QColor(205, 85, 30), QColor(225, 150, 40), QColor(170, 50, 35), QColor(190, 120, 50)};
  for (int i = 0; i < 70; ++i) {
    const double px = x(rng);
    // Odd leaves go to the top edge and even ones to the bottom. The x range is reused for the
    // depth: 1600 * 0.12 leaves a band of 192 pixels, so y lies in 0..192 or 1008..1200 and the
    // middle stays free for photos.
    const double py = i % 2 ? x(rng) * 0.12 : kH - x(rng) * 0.12;
    Leaf(p, QPointF(px, py), s(rng), a(rng), colours[i % 4]);
  }
  return img;
}

QImage Birthday() {
  QImage img = Paper(QColor(210, 235, 255), QColor(255, 220, 240), QColor(255, 255, 255, 90));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> x(0, kW), y(0, kH), a(0, 180);
  const QColor confetti[] = {QColor(240, 80, 110), QColor(60, 170, 230), QColor(250, 200, 50), QColor(90, 200, 120)};
  for (int i = 0; i < 220; ++i) {
    p.save();
    p.translate(x(rng), y(rng));
    p.rotate(a(rng));
    // The piece is centred on the origin, so it turns about its own middle. Half a turn is range
    // enough, as a rectangle then looks the same again.
    p.fillRect(QRectF(-7, -3, 14, 6), confetti[i % 4]);
    p.restore();
  }
  // Balloons along the top.
  const QColor balloons[] = {QColor(235, 60, 80), QColor(250, 190, 40), QColor(70, 150, 230), QColor(150, 90, 210)};
  for (int i = 0; i < 7; ++i) {
    // Seven balloons at steps of 228 run from x = 120 to 1488, every second one 50 pixels lower.
    const QPointF c(120 + i * 228, 150 + (i % 2) * 50);
    p.setPen(QPen(QColor(120, 120, 120), 2));
    p.drawLine(c + QPointF(0, 90), c + QPointF(std::sin(i) * 30, 240));
    // The bright centre of the gradient sits up and to the left of the balloon's middle, which
    // gives it a highlight and a round look.
    QRadialGradient g(c - QPointF(25, 30), 110);
    g.setColorAt(0, balloons[i % 4].lighter(150));
    g.setColorAt(1, balloons[i % 4]);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, 70, 90);
  }
  return img;
}

QImage Holiday() {
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Sky, sea and sand meet at 0.62 and 0.8 of the height. The image is not filled beforehand, so
  // the bands must cover it without a gap; move one edge and its neighbour has to follow.
  QLinearGradient sky(0, 0, 0, kH * 0.62);
  sky.setColorAt(0, QColor(70, 160, 230));
  sky.setColorAt(1, QColor(200, 235, 250));
  p.fillRect(0, 0, kW, int(kH * 0.62), sky);
  QLinearGradient sea(0, kH * 0.62, 0, kH * 0.8);
  sea.setColorAt(0, QColor(30, 130, 190));
  sea.setColorAt(1, QColor(80, 190, 210));
  p.fillRect(QRectF(0, kH * 0.62, kW, kH * 0.18), sea);
  p.fillRect(QRectF(0, kH * 0.8, kW, kH * 0.2), QColor(240, 220, 170));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 225, 110));
  p.drawEllipse(QPointF(kW * 0.86, kH * 0.14), 80, 80);
  p.setBrush(QColor(255, 255, 255, 220));
  // Each cloud is four overlapping ellipses 45 pixels apart, every second one raised by 20.
  for (QPointF c : {QPointF(260, 140), QPointF(700, 90), QPointF(1150, 170)})
    for (int k = 0; k < 4; ++k) p.drawEllipse(c + QPointF(k * 45 - 70, (k % 2) * -20), 60, 38);
  p.setPen(QPen(QColor(255, 255, 255, 150), 3));
  // The short wave lines lie in three rows at about y = 792, 822 and 852, inside the sea band.
  for (int i = 0; i < 12; ++i) p.drawLine(QPointF(i * 140, kH * 0.66 + i % 3 * 30), QPointF(i * 140 + 70, kH * 0.66 + i % 3 * 30));
  return img;
}

QImage Party() {
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The radius of 1120 is larger than the 1000 pixels from the centre to a corner, so the corners
  // do not quite reach the darkest colour.
  QRadialGradient g(kW / 2.0, kH / 2.0, kW * 0.7);
  g.setColorAt(0, QColor(70, 40, 120));
  g.setColorAt(1, QColor(20, 10, 45));
  p.fillRect(img.rect(), g);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> x(0, kW), y(0, kH), r(4, 40);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 90; ++i) {
    const double rad = r(rng);
    QRadialGradient b(QPointF(x(rng), y(rng)), rad);
    const QColor c = QColor::fromHsv((i * 37) % 360, 160, 255, 200);
    b.setColorAt(0, c);
    b.setColorAt(1, QColor(c.red(), c.green(), c.blue(), 0));
    p.setBrush(b);
    p.drawEllipse(b.center(), rad, rad);
  }
  // Bunting across the top.
  for (int i = 0; i < 16; ++i) {
    // The right corner of a flag uses the same sine value as the left corner of the next, so the
    // flags join in one wavy line. Sixteen flags of 100 pixels fill the width exactly.
    QPolygonF flag({QPointF(i * 100, 30 + std::sin(i * 0.4) * 10), QPointF(i * 100 + 100, 30 + std::sin((i + 1) * 0.4) * 10),
                    QPointF(i * 100 + 50, 130)});
    p.setBrush(QColor::fromHsv((i * 60) % 360, 170, 240));
    p.drawPolygon(flag);
  }
  return img;
}

QImage Classic() {
  QImage img = Paper(QColor(250, 244, 228), QColor(235, 222, 195), QColor(180, 150, 100, 40));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 110, 50), 6));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(40, 40, kW - 80, kH - 80));
  p.setPen(QPen(QColor(150, 110, 50), 2));
  p.drawRect(QRectF(62, 62, kW - 124, kH - 124));
  for (QPointF c : {QPointF(62, 62), QPointF(kW - 62, 62), QPointF(62, kH - 62), QPointF(kW - 62, kH - 62)}) {
    p.setBrush(QColor(150, 110, 50));
    p.drawEllipse(c, 16, 16);
    // The brush is switched off again for the ring; otherwise it would fill the ring and swallow
    // the dot.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 34, 34);
  }
  return img;
}

QImage Beach() {
  // The beach is the Holiday scene with a palm painted over it, so a change to Holiday shows up
  // here as well.
  QImage img = Holiday();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // A palm on the left.
  p.setPen(QPen(QColor(120, 80, 40), 26, Qt::SolidLine, Qt::RoundCap));
  QPainterPath trunk;
  trunk.moveTo(180, kH * 0.92);
  trunk.cubicTo(210, kH * 0.7, 260, kH * 0.5, 330, kH * 0.32);
  p.drawPath(trunk);
  p.setPen(Qt::NoPen);
  // Fronds from the crown, each pointing outwards and drooping.
  const QPointF crown(330, kH * 0.32);
  for (int i = 0; i < 7; ++i) {
    // Seven directions from -170 to 100 degrees. With y pointing down, -90 is straight up, so most
    // fronds spread to the sides and upwards.
    const double a = (-170 + i * 45) * M_PI / 180;
    // The frond's centre lies about 130 pixels from the crown. With a half length of 140 its inner
    // end overlaps the crown, and the 0.35 shifts each frond down a little.
    const QPointF c = crown + QPointF(std::cos(a), std::sin(a) + 0.35) * 130;
    // An angle of 0 points a Leaf upwards while 0 here means right, so 90 degrees are added: a
    // frond going straight up, a = -90, gets 0.
    Leaf(p, c, 140, a * 180 / M_PI + 90, QColor(40, 130 + i * 10, 60));
  }
  return img;
}

QImage Meadow() {
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The last stop is at half the height; below it the gradient keeps that colour, and the hills
  // cover most of it.
  QLinearGradient sky(0, 0, 0, kH);
  sky.setColorAt(0, QColor(140, 200, 245));
  sky.setColorAt(0.5, QColor(225, 240, 250));
  p.fillRect(img.rect(), sky);
  p.setPen(Qt::NoPen);
  for (int k = 0; k < 3; ++k) {
    p.setBrush(QColor(90 + k * 20, 170 - k * 15, 70 + k * 5));
    QPainterPath hill;
    hill.moveTo(0, kH);
    // The hills are painted from back to front, with base lines at about y = 660, 804 and 948.
    for (int x = 0; x <= 16; ++x) hill.lineTo(kW * x / 16.0, kH * (0.55 + k * 0.12) - std::sin(x * 0.7 + k * 2) * 50);
    hill.lineTo(kW, kH);
    p.drawPath(hill);
  }
  std::mt19937 rng(3);
  // The flowers start at y = 900, below the two further ridges, so none hangs in the sky.
  std::uniform_real_distribution<double> x(0, kW), y(kH * 0.75, kH);
  const QColor petals[] = {QColor(250, 250, 250), QColor(250, 210, 60), QColor(235, 110, 150), QColor(170, 130, 230)};
  for (int i = 0; i < 160; ++i) {
    const QPointF c(x(rng), y(rng));
    p.setBrush(petals[i % 4]);
    // Five petals, 1.2566 radians or 72 degrees apart. The yellow heart follows after them so that
    // it lies on top.
    for (int k = 0; k < 5; ++k)
      p.drawEllipse(c + QPointF(std::cos(k * 1.2566) * 7, std::sin(k * 1.2566) * 7), 6, 6);
    p.setBrush(QColor(250, 190, 40));
    p.drawEllipse(c, 4, 4);
  }
  return img;
}

QImage Night() {
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kH);
  sky.setColorAt(0, QColor(10, 15, 45));
  sky.setColorAt(1, QColor(50, 40, 100));
  p.fillRect(img.rect(), sky);
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> x(0, kW), y(0, kH * 0.8), r(0.8, 3.2);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 600; ++i) {
    // The alpha runs from 120 to 249, which gives stars of different brightness.
    p.setBrush(QColor(255, 255, 240, 120 + i % 130));
    p.drawEllipse(QPointF(x(rng), y(rng)), r(rng), r(rng));
  }
  // The disc is opaque out to 0.55 of the radius, 88 pixels. The steep drop to alpha 60 by 96
  // pixels makes its edge, and the rest fades out as a halo.
  QRadialGradient moon(QPointF(kW * 0.78, kH * 0.22), 160);
  moon.setColorAt(0, QColor(255, 250, 220));
  moon.setColorAt(0.55, QColor(250, 240, 200));
  moon.setColorAt(0.6, QColor(250, 240, 200, 60));
  moon.setColorAt(1, QColor(250, 240, 200, 0));
  p.setBrush(moon);
  p.drawEllipse(moon.center(), 160, 160);
  p.setBrush(QColor(15, 20, 40));
  QPainterPath hills;
  hills.moveTo(0, kH);
  // The absolute value keeps each ridge point at or above the base line. The hills come last and
  // hide the stars that fell low.
  for (int i = 0; i <= 20; ++i) hills.lineTo(kW * i / 20.0, kH * 0.85 - std::abs(std::sin(i * 0.8)) * 90);
  hills.lineTo(kW, kH);
  p.drawPath(hills);
  return img;
}

// ---------------------------------------------------------------- writing

bool WriteLayout(const QString& folder, const QString& name, const QImage& page, const std::vector<Slot>& cells,
                 bool transparent, bool isTemplate) {
  // Writes the three files of one layout. The cells must be those already cut from the page. The
  // two flags go straight to SaveToPages: main gives true and true for templates, true and false
  // for scenes, false and false for free scenes. The first failed step ends the call and leaves
  // earlier files in place.
  CQVCanvas canvas;
  if (!canvas.CreateCanvas(RGBQUAD{255, 255, 255, 255}, kW, kH)) return false;
  for (const Slot& s : cells) {
    CShapeInfo info;
    info.m_nIndex = s.shape;
    info.m_nBorderWidth = 0;
    info.m_crSecond = RGB(255, 228, 136);
    // The layer is made with the size of the upright box, then moved to the box's corner, and
    // turned last. The slot angle is in degrees and has to be converted.
    CLayerInfo* l = canvas.AddLayerShape(info, int(s.box.width()), int(s.box.height()));
    if (!l) return false;
    l->SetReal(CKXPointF(float(s.box.x()), float(s.box.y())));
    if (s.angle != 0) l->Rotate(float(CQVCanvas::AngleToRadian(s.angle)));
  }
  const QString picture = folder + "/" + name + ".webp";
  CKXImage pic;
  // A free scene is a plain background; layouts keep their clear cells.
  const QImage flat = page.convertToFormat(cells.empty() ? QImage::Format_RGB32 : QImage::Format_ARGB32);
  if (!pic.CreateFromQImage(flat) || !pic.SaveFile(U(picture).c_str()))
    return false;
  if (!canvas.SaveToPages(U(picture).c_str(), transparent, isTemplate)) return false;
  // The preview: sample photos under the page, as a filled layout looks.
  QImage full(kW, kH, QImage::Format_ARGB32_Premultiplied);
  full.fill(Qt::white);
  QPainter p(&full);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Each photo is turned about the centre of its box with the same sign as in Outline, so it lies
  // squarely under its hole.
  for (size_t i = 0; i < cells.size(); ++i) {
    const QRect r = cells[i].box.toRect();
    p.save();
    p.translate(r.center());
    p.rotate(-cells[i].angle);
    p.translate(-r.center());
    // The cell number keeps neighbours different and the length of the name varies the photos
    // between layouts: the two cells of "Autumn" use seeds 6 and 7.
    p.drawImage(r, SamplePhoto(int(i) + name.size(), r.size()));
    p.restore();
  }
  // The page goes on top. Its clear cells let the photos through and the rest hides their corners,
  // for instance around an ellipse.
  p.drawImage(0, 0, page);
  p.end();
  CKXImage preview;
  // 256 * 1200 / 1600 gives a height of 192, the same proportions as the page.
  preview.CreateFromQImage(
      full.scaled(kPreviewW, kPreviewW * kH / kW, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGB32));
  return preview.SaveFile(U(folder + "/_Preview_" + name + ".webp").c_str());
}

// Row layouts of the templates by slot count.
std::vector<int> TemplateRows(int n) {
  // The numbers of each list must add up to n, because Rows makes one cell for each. The default
  // stands for 12 and would also answer any count without a case of its own.
  switch (n) {
    case 1: return {1};
    case 2: return {2};
    case 3: return {1, 2};
    case 4: return {2, 2};
    case 5: return {2, 3};
    case 6: return {3, 3};
    case 7: return {3, 4};
    case 8: return {4, 4};
    case 9: return {3, 3, 3};
    case 10: return {3, 4, 3};
    case 11: return {4, 3, 4};
    default: return {4, 4, 4};
  }
}

// The second template of each count: one large cell beside or above the
// rest, in rounded mounts, so each "n Slot" entry of the lists has two.
std::vector<Slot> FeatureSlots(int n, QRectF area, double gap) {
  if (n == 1) return {{area.adjusted(120, 60, -120, -60), kShapeRounded}};
  std::vector<Slot> out;
  // The large cell takes 58% of the width less half a gap; the other cells share what remains to
  // the right of the gap.
  const QRectF big(area.left(), area.top(), area.width() * 0.58 - gap / 2, area.height());
  out.push_back({big, kShapeRounded});
  const QRectF rest(big.right() + gap, area.top(), area.right() - big.right() - gap, area.height());
  // More than four other cells go into two columns, and the row count is rounded up. For n = 6 the
  // five others need (5 + 1) / 2 = 3 rows, and the last place of the third row stays empty.
  const int others = n - 1, columns = others > 4 ? 2 : 1, rows = (others + columns - 1) / columns;
  const double h = (rest.height() - gap * (rows - 1)) / rows, w = (rest.width() - gap * (columns - 1)) / columns;
  for (int i = 0; i < others; ++i)
    out.push_back({QRectF(rest.left() + (i % columns) * (w + gap), rest.top() + (i / columns) * (h + gap), w, h).toRect(),
                   kShapeRounded});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qv_make_pages <program folder> <output Data/Page folder>\n");
    return 2;
  }
  // This has to be set before the application object is made, as Qt picks its platform then. The
  // offscreen one lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The slot outlines come from the editor's shape library.
  if (LoadShapeLibraries(U(QString::fromLocal8Bit(argv[1])).c_str()) <= 0) {
    std::fprintf(stderr, "qv_make_pages: no shape library below %s\n", argv[1]);
    return 1;
  }
  const QString root = QString::fromLocal8Bit(argv[2]);
  const QString tpl = root + "/Template", scene = root + "/Scene", free = root + "/FreeScene";
  // mkpath also makes missing parent folders and succeeds when the folder is already there.
  for (const QString& f : {tpl, scene, free})
    if (!QDir().mkpath(f)) return 1;
  // Collects the results with &=, which still runs every call, so one failed layout does not stop
  // the others.
  bool ok = true;
  const QColor papers[][2] = {{QColor(250, 246, 238), QColor(232, 224, 210)}, {QColor(236, 244, 250), QColor(208, 224, 240)},
                              {QColor(246, 238, 250), QColor(226, 212, 238)}, {QColor(238, 248, 238), QColor(212, 232, 214)},
                              {QColor(252, 240, 232), QColor(240, 214, 200)}};
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
    // The five papers are used in turn, and the dots are a darker shade of the paper's second
    // colour.
    const auto& c = papers[n % 5];
    QImage page = Paper(c[0], c[1], c[1].darker(110));
    const double margin = 90, gap = n > 6 ? 44 : 60;
    // The one-slot page is an oval portrait; the others are photo grids.
    std::vector<Slot> cells =
        n == 1 ? std::vector<Slot>{{QRectF(kW / 2 - 460, 130, 920, 940), kShapeEllipse}}
               : Rows(TemplateRows(n), QRectF(margin, margin, kW - 2 * margin, kH - 2 * margin), gap);
    // The number is padded to two digits, as in Collage_03, so that the names sort by slot count.
    ok &= WriteLayout(tpl, QString("Collage_%1").arg(n, 2, 10, QChar('0')), CutSlots(page, cells, 14), cells, true, true);
    if (n <= 9) {
      // Two places further on among five papers is always a different one, so both templates of a
      // count differ in colour: for n = 3 papers 3 and 0.
      const auto& d = papers[(n + 2) % 5];
      std::vector<Slot> second = FeatureSlots(n, QRectF(margin, margin, kW - 2 * margin, kH - 2 * margin), gap);
      ok &= WriteLayout(tpl, QString("Feature_%1").arg(n, 2, 10, QChar('0')),
                        CutSlots(Paper(d[0], d[1], d[1].darker(110)), second, 14), second, true, true);
    }
  }
  {
    // One of each outline kind: ellipse, rounded box, a path (heart).
    const auto& c = papers[3];
    const std::vector<Slot> cells = {{QRectF(110, 170, 420, 560), kShapeEllipse},
                                     {QRectF(590, 300, 420, 560), kShapeRounded},
                                     {QRectF(1070, 170, 420, 420), kShapeHeart}};
    ok &= WriteLayout(tpl, "Shapes_03", CutSlots(Paper(c[0], c[1], c[1].darker(110)), cells, 14), cells, true, true);
  }
  // The drawing function is kept rather than its picture, so each scene is painted only when the
  // loop below reaches it.
  struct SceneRow {
    const char* name;
    std::function<QImage()> draw;
    std::vector<Slot> cells;
  };
  const SceneRow scenes[] = {
      {"Autumn", Autumn, Rows({2}, QRectF(150, 260, kW - 300, 680), 110)},
      {"Birthday", Birthday,
       {{QRectF(170, 400, 560, 620), kShapeEllipse}, {QRectF(870, 400, 560, 620), kShapeEllipse}}},
      {"Holiday", Holiday, Rows({3}, QRectF(120, 330, kW - 240, 520), 70)},
      {"Party", Party, Rows({2, 2}, QRectF(260, 200, kW - 520, kH - 300), 50)},
      // Snapshots lying turned on the table.
      {"Photo_Table", Meadow,
       {{QRectF(170, 250, 560, 420), kShapeRect, 8}, {QRectF(860, 200, 560, 420), kShapeRect, -6},
        {QRectF(520, 640, 560, 420), kShapeRect, 4}}},
      {"R_Classic", Classic, {{QRectF(330, 200, 940, 800)}}},
  };
  for (const SceneRow& s : scenes)
    ok &= WriteLayout(scene, s.name, CutSlots(s.draw(), s.cells, 18), s.cells, true, false);
  // Free scenes are backgrounds only: pictures are placed on them freely.
  ok &= WriteLayout(free, "Beach", Beach(), {}, false, false);
  ok &= WriteLayout(free, "Meadow", Meadow(), {}, false, false);
  ok &= WriteLayout(free, "Night", Night(), {}, false, false);
  // These go into the same folder but are 3840 by 2160, not the 1600 by 1200 used here. Their
  // names must stay different from the three above, or they would overwrite them.
  ok &= WriteCollageBackgrounds(free);
  if (!ok) std::fprintf(stderr, "qv_make_pages: a layout could not be written below %s\n", argv[2]);
  // The exit code is 2 for missing arguments, 1 for any later failure and 0 only when every layout
  // was written.
  return ok ? 0 : 1;
}
