// Writes a sample online gallery in the layout the browser's gallery client
// reads, ready to be served by any static HTTP server:
//   PicDir.xml                      the folder tree (FLC: pages of a folder)
//   <folder>/FileList[<n>].xml      a folder's pages, FileList.xml the last one
//   <folder>/<name>.webp            a folder's preview (Attr "P")
//   S|M|L|F/<folder>/<picture>.jpg  every picture in four sizes
// The pictures are painted here (landscapes, flowers, night skies, abstract
// tiles, sea waves); names are unique across folders, since the client keeps
// its copies by file name. Usage: qv_make_gallery <output folder>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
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

namespace {

// Paints sample pictures from seeded random numbers and writes them out as a folder tree with XML
// listings. main describes the folders in a table, each with its own painting function, and hands
// them one by one to WriteFolder, which paints, scales and saves the pictures, then lists them
// page by page and composes the preview. File sizes go into the listings, so pictures must be
// saved before their pages are written. The tree file comes last, built from the same table. The
// painting functions share a few helpers for blending, glows and ridges, and work from back to
// front.
constexpr double kPi = 3.14159265358979323846;

// Maps the generator's raw output by hand instead of using the standard distributions, whose
// results may differ between libraries. Draws are taken in sequence, so adding or removing one in
// a painting function changes everything painted after it.
class Rng {
 public:
  explicit Rng(uint32_t seed) : gen_(seed) {}
  // The divisor is 2 to the power 32, one more than the largest draw, so the fraction stays below
  // 1.
  double U(double a, double b) { return a + (b - a) * (gen_() / 4294967296.0); }
  // Both ends are included: I(3, 6) is 3 plus a remainder from 0 to 3. b must not be less than a.
  int I(int a, int b) { return a + static_cast<int>(gen_() % static_cast<uint32_t>(b - a + 1)); }

 private:
  std::mt19937 gen_;
};

QColor Lerp(const QColor& a, const QColor& b, double t) {
  // Clamping lets callers pass a factor slightly out of range without getting an invalid colour.
  t = std::max(0.0, std::min(1.0, t));
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Replaces the colour's alpha and doesn't scale the old one. The argument is a copy, so the
// caller's colour is unchanged.
QColor Alpha(QColor c, double a) {
  c.setAlphaF(std::max(0.0, std::min(1.0, a)));
  return c;
}

// A soft round glow: colour in the middle fading out at radius.
void Glow(QPainter& p, QPointF at, double radius, const QColor& colour) {
  QRadialGradient g(at, radius);
  g.setColorAt(0, colour);
  // The outer stop is the same colour at alpha 0, not plain transparent black, so the hue holds
  // while the glow fades. The painter is left without a pen and with this gradient as its brush,
  // so callers set their own before drawing on.
  g.setColorAt(1, Alpha(colour, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(at, radius, radius);
}

// A ridge line by midpoint displacement: heights over the width, at y0 on average.
std::vector<double> Ridge(Rng& r, int points, double y0, double rough) {
  // The number of points must be a power of two plus one, like the 129 and 65 used here. Only then
  // do the halved steps land on every index; with 129 they run 128, 64, 32 and so on down to 2.
  std::vector<double> h(points, y0);
  h[0] = y0 + r.U(-rough, rough);
  h[points - 1] = y0 + r.U(-rough, rough);
  for (int step = points - 1; step > 1; step /= 2) {
    for (int i = 0; i + step < points; i += step) {
      const int m = i + step / 2;
      // Each midpoint is the mean of its two neighbours plus a random shift. The first pass sets
      // h[64] from h[0] and h[128], the next sets h[32] and h[96].
      h[m] = (h[i] + h[i + step]) / 2 + r.U(-rough, rough);
    }
    // Smaller spans get smaller shifts, which gives large hills with fine detail instead of even
    // noise.
    rough *= 0.55;
  }
  return h;
}

void DrawRidge(QPainter& p, const std::vector<double>& h, int w, int bottom, const QBrush& brush) {
  QPainterPath path;
  path.moveTo(0, bottom);
  // Spreads the heights over the full width, 18.75 pixels apart for 129 points on 2400. At least
  // two heights are needed, or this divides by zero.
  const double dx = static_cast<double>(w) / (h.size() - 1);
  for (size_t i = 0; i < h.size(); ++i) path.lineTo(i * dx, h[i]);
  path.lineTo(w, bottom);
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(brush);
  p.drawPath(path);
}

// One palette for a landscape. The ridges blend from far to near, and near also colours the shore
// and, darkened, the trees.
struct SkyColours {
  QColor top, horizon, sun, far, near;
};

void PaintLandscape(QImage& img, uint32_t seed) {
  static const SkyColours kSkies[] = {
      {QColor(40, 90, 170), QColor(250, 200, 150), QColor(255, 240, 200), QColor(120, 130, 170), QColor(30, 50, 40)},
      {QColor(70, 140, 220), QColor(200, 230, 250), QColor(255, 255, 235), QColor(110, 150, 180), QColor(40, 80, 40)},
      {QColor(60, 30, 90), QColor(250, 120, 60), QColor(255, 210, 120), QColor(140, 80, 110), QColor(35, 20, 35)},
      {QColor(30, 70, 120), QColor(180, 210, 225), QColor(255, 250, 240), QColor(160, 180, 200), QColor(50, 60, 70)},
  };
  Rng r(seed);
  // The picture seeds of a folder are 7919 apart, which is 3 modulo 4, so four pictures in a row
  // use all four palettes.
  const SkyColours& c = kSkies[seed % 4];
  const int w = img.width(), h = img.height();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double horizon = h * r.U(0.5, 0.62);
  QLinearGradient sky(0, 0, 0, horizon);
  sky.setColorAt(0, c.top);
  sky.setColorAt(1, c.horizon);
  // Two extra pixels overlap the lake, so no black seam shows where the horizon falls between
  // pixels.
  p.fillRect(QRectF(0, 0, w, horizon + 2), sky);
  const QPointF sun(w * r.U(0.2, 0.8), horizon * r.U(0.35, 0.75));
  // A wide faint halo goes first and the small strong disc on top of it.
  Glow(p, sun, h * 0.45, Alpha(c.sun, 0.55));
  Glow(p, sun, h * 0.05, c.sun);
  // Clouds: clusters of soft puffs.
  for (int k = r.I(3, 6); k > 0; --k) {
    const QPointF at(w * r.U(0, 1), horizon * r.U(0.1, 0.6));
    for (int i = 0; i < 9; ++i)
      Glow(p, at + QPointF(r.U(-1, 1) * w * 0.08, r.U(-1, 1) * h * 0.02), h * r.U(0.03, 0.07),
           Alpha(Lerp(c.horizon, Qt::white, 0.7), 0.35));
  }
  // Ridges from far (hazy) to near (dark).
  const int layers = 4;
  std::vector<double> nearest;
  for (int l = 0; l < layers; ++l) {
    const double t = static_cast<double>(l) / (layers - 1);
    // Nearer ridges sit lower and are flatter: the base rises 0.16, 0.11, 0.06 and 0.01 of the
    // height above the horizon, while the roughness falls from 0.12 to 0.06.
    const double y0 = horizon - h * (0.16 - 0.05 * l);
    std::vector<double> ridge = Ridge(r, 129, y0, h * (0.12 - 0.02 * l));
    QLinearGradient g(0, y0 - h * 0.15, 0, horizon);
    g.setColorAt(0, Lerp(c.far, c.near, t));
    g.setColorAt(1, Lerp(Lerp(c.far, c.horizon, 0.4), c.near, t));
    DrawRidge(p, ridge, w, static_cast<int>(horizon) + 1, g);
    nearest = ridge;
  }
  // A lake below the horizon reflects the sky, broken by ripples.
  QLinearGradient lake(0, horizon, 0, h);
  lake.setColorAt(0, Lerp(c.horizon, c.near, 0.35));
  lake.setColorAt(1, Lerp(c.top, c.near, 0.55));
  // Painted after the ridges, so any part of a ridge that dips below the horizon is covered by
  // water.
  p.fillRect(QRectF(0, horizon, w, h - horizon), lake);
  // The sun's reflection lies straight below it, at 0.4 of the mirrored distance.
  Glow(p, QPointF(sun.x(), horizon + (horizon - sun.y()) * 0.4), h * 0.12, Alpha(c.sun, 0.35));
  p.setPen(QPen(Alpha(Lerp(c.horizon, Qt::white, 0.5), 0.35), std::max(1.0, h / 600.0)));
  for (int i = 0; i < 140; ++i) {
    // The power crowds the ripples towards the horizon, as distance would: a draw of 0.5 lands
    // only 0.33 of the way down the lake. The length below grows with y for the same reason.
    const double y = horizon + (h - horizon) * std::pow(r.U(0, 1), 1.6);
    const double x = w * r.U(-0.05, 1), len = w * r.U(0.01, 0.06) * (1 + (y - horizon) / h * 3);
    p.drawLine(QPointF(x, y), QPointF(x + len, y));
  }
  // Pines on the near shore.
  const double shore = horizon + h * 0.02;
  QPainterPath bank;
  bank.moveTo(0, horizon);
  // The seed shifts the wave of the shoreline, so the bank differs between pictures. It stays
  // between 0.01 and 0.03 of the height below the horizon.
  for (int i = 0; i <= 64; ++i) bank.lineTo(w * i / 64.0, shore + std::sin(i * 0.4 + seed) * h * 0.01);
  bank.lineTo(w, horizon);
  p.setPen(Qt::NoPen);
  p.setBrush(c.near);
  p.drawPath(bank);
  for (int k = r.I(12, 30); k > 0; --k) {
    // A tree's height is 0.05 to 0.16 of the picture's and its width follows from it, so all trees
    // keep the same proportions.
    const double x = w * r.U(0, 1), th = h * r.U(0.05, 0.16), tw = th * 0.32;
    const double base = shore + h * 0.005;
    QPainterPath tree;
    for (int tier = 0; tier < 3; ++tier) {
      const double top = base - th * (0.45 + 0.3 * tier), bottom = base - th * (0.3 * tier);
      const double half = tw * (1 - 0.25 * tier) / 2;
      tree.moveTo(x, top);
      tree.lineTo(x + half, bottom);
      tree.lineTo(x - half, bottom);
      tree.closeSubpath();
    }
    p.setBrush(Lerp(c.near, Qt::black, 0.3));
    p.drawPath(tree);
  }
}

void PaintFlower(QImage& img, uint32_t seed) {
  static const QColor kPetals[] = {QColor(230, 60, 90), QColor(250, 190, 40), QColor(150, 90, 210),
                                   QColor(245, 245, 250), QColor(250, 120, 40), QColor(90, 140, 230)};
  Rng r(seed);
  const int w = img.width(), h = img.height();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Out-of-focus garden behind.
  QLinearGradient bg(0, 0, 0, h);
  bg.setColorAt(0, QColor(30, 70, 40));
  bg.setColorAt(1, QColor(70, 120, 50));
  p.fillRect(img.rect(), bg);
  for (int i = 0; i < 60; ++i)
    Glow(p, QPointF(w * r.U(0, 1), h * r.U(0, 1)), w * r.U(0.03, 0.12),
         Alpha(Lerp(QColor(120, 190, 90), QColor(240, 240, 170), r.U(0, 1)), r.U(0.15, 0.4)));
  // With five pictures in the folder and seeds 7919 apart, which is 5 modulo 6, each flower gets a
  // different colour.
  const QColor petal = kPetals[seed % 6];
  const QPointF centre(w * r.U(0.4, 0.6), h * r.U(0.38, 0.5));
  const double radius = std::min(w, h) * r.U(0.3, 0.38);
  // The stem and a leaf.
  p.setPen(QPen(QColor(40, 110, 40), w * 0.018, Qt::SolidLine, Qt::RoundCap));
  QPainterPath stem;
  stem.moveTo(centre);
  stem.cubicTo(centre + QPointF(w * 0.05, h * 0.2), centre + QPointF(-w * 0.06, h * 0.35), QPointF(centre.x(), h));
  // Without this the brush left by Glow would fill the area between the curve and its chord. The
  // stem starts at the flower's centre, where petals and heart later hide its end.
  p.setBrush(Qt::NoBrush);
  p.drawPath(stem);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 140, 50));
  p.save();
  p.translate(centre + QPointF(0, h * 0.32));
  // A negative angle turns anticlockwise on screen, so the leaf points up and to the right from
  // the stem.
  p.rotate(-35);
  p.drawEllipse(QPointF(w * 0.09, 0), w * 0.1, w * 0.03);
  p.restore();
  // Two rings of petals, each a gradient from the heart to a lighter tip.
  const int petals = r.I(6, 13);
  for (int ring = 0; ring < 2; ++ring) {
    const double len = radius * (ring ? 0.7 : 1.0), wid = len * (ring ? 0.3 : 0.26);
    // The inner ring is turned by half a gap so its petals show between the outer ones: with 9
    // petals they are 40 degrees apart and the turn is 20. It is drawn second and is shorter, so
    // the outer tips stay visible.
    const double turn = ring ? 180.0 / petals : 0;
    for (int i = 0; i < petals; ++i) {
      p.save();
      p.translate(centre);
      p.rotate(360.0 * i / petals + turn + r.U(-4, 4));
      // The gradient is set in the turned coordinates, where the petal lies along the x axis, so
      // one definition fits every direction. The save and restore around it keep the turns from
      // adding up.
      QLinearGradient g(0, 0, len, 0);
      g.setColorAt(0, Lerp(petal, Qt::black, 0.35 + 0.1 * ring));
      g.setColorAt(0.6, petal);
      g.setColorAt(1, Lerp(petal, Qt::white, 0.45));
      p.setBrush(g);
      p.setPen(QPen(Alpha(Lerp(petal, Qt::black, 0.5), 0.5), std::max(1.0, w / 800.0)));
      // The petal begins a little way out from the centre; the heart, at 0.22 of the flower's
      // radius, covers that gap.
      p.drawEllipse(QRectF(len * 0.08, -wid / 2, len * 0.92, wid));
      p.restore();
    }
  }
  // The heart: seeds on a golden-angle spiral.
  const double heart = radius * 0.22;
  QRadialGradient hg(centre, heart);
  hg.setColorAt(0, QColor(120, 70, 20));
  hg.setColorAt(1, QColor(70, 40, 10));
  p.setPen(Qt::NoPen);
  p.setBrush(hg);
  p.drawEllipse(centre, heart, heart);
  p.setBrush(QColor(230, 180, 60));
  for (int i = 1; i < 220; ++i) {
    // The angle is the golden angle in radians, about 137.5 degrees, which keeps seeds from lining
    // up in rows. The square root spreads them evenly over the area: seed 55 of 220 lies at half
    // the largest distance. The factor 0.92 keeps the outermost inside the heart.
    const double a = i * 2.39996323, d = heart * 0.92 * std::sqrt(i / 220.0);
    p.drawEllipse(centre + QPointF(std::cos(a) * d, std::sin(a) * d), heart * 0.028, heart * 0.028);
  }
}

void PaintNightSky(QImage& img, uint32_t seed) {
  Rng r(seed);
  const int w = img.width(), h = img.height();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(5, 8, 30));
  sky.setColorAt(0.7, QColor(25, 30, 80));
  sky.setColorAt(1, QColor(60, 40, 90));
  p.fillRect(img.rect(), sky);
  // Aurora: translucent curtains along a wave.
  const QColor curtains[] = {QColor(60, 255, 150), QColor(80, 200, 255), QColor(180, 90, 255)};
  const double phase = r.U(0, 2 * kPi), amp = h * r.U(0.05, 0.12), base = h * r.U(0.3, 0.45);
  const QColor col = curtains[seed % 3];
  // The aurora is built of narrow upright strips, 4 pixels wide at a width of 2400. The lower
  // limit of 1 keeps the loop moving on images narrower than 600, and the strips below use the
  // same width so that they meet without gaps.
  for (int x = 0; x < w; x += std::max(1, w / 600)) {
    const double y = base + std::sin(x * 4.0 * kPi / w + phase) * amp + std::sin(x * 11.0 / w + phase) * amp * 0.3;
    // The two sines give the curtain's lower edge and its height different rhythms. The height
    // varies between 0.08 and 0.28 of the picture's.
    const double height = h * (0.18 + 0.1 * std::sin(x * 7.0 / w + phase * 2));
    QLinearGradient g(0, y - height, 0, y);
    g.setColorAt(0, Alpha(col, 0));
    g.setColorAt(0.8, Alpha(col, 0.10));
    g.setColorAt(1, Alpha(col, 0.02));
    p.fillRect(QRectF(x, y - height, std::max(1, w / 600), height), g);
  }
  // Stars, a few of them bright with a halo.
  const int stars = w * h / 2500;
  for (int i = 0; i < stars; ++i) {
    // Stars keep to the upper 0.8 of the picture, and the power makes them denser towards the top.
    const QPointF at(w * r.U(0, 1), h * 0.8 * std::pow(r.U(0, 1), 1.2));
    // Cubing makes most stars faint. Only draws above about 0.89 give more than 0.7 and so a halo,
    // roughly one star in nine.
    const double b = std::pow(r.U(0, 1), 3);
    const double size = std::max(0.6, w / 1600.0) * (0.6 + b * 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(Alpha(Lerp(QColor(200, 210, 255), QColor(255, 240, 210), r.U(0, 1)), 0.4 + 0.6 * b));
    p.drawEllipse(at, size, size);
    if (b > 0.7) Glow(p, at, size * 6, Alpha(QColor(200, 210, 255), 0.25));
  }
  // The moon with its seas.
  const QPointF moon(w * r.U(0.15, 0.85), h * r.U(0.12, 0.3));
  const double mr = h * r.U(0.05, 0.08);
  Glow(p, moon, mr * 4, Alpha(QColor(220, 225, 255), 0.25));
  // The gradient's centre is moved up and left, so the moon looks lit from there. The opaque disc
  // is painted after the stars and hides those behind it.
  QRadialGradient mg(moon - QPointF(mr * 0.3, mr * 0.3), mr * 1.3);
  mg.setColorAt(0, QColor(250, 250, 235));
  mg.setColorAt(1, QColor(200, 200, 190));
  p.setBrush(mg);
  p.drawEllipse(moon, mr, mr);
  for (int i = 0; i < 7; ++i) {
    // A spot's distance and radius add up to at most 0.92 of the moon's radius, so none sticks out
    // over the rim.
    const double a = r.U(0, 2 * kPi), d = mr * r.U(0, 0.7), cr = mr * r.U(0.08, 0.22);
    p.setBrush(Alpha(QColor(150, 150, 145), 0.45));
    p.drawEllipse(moon + QPointF(std::cos(a) * d, std::sin(a) * d), cr, cr);
  }
  // Hills in silhouette.
  DrawRidge(p, Ridge(r, 65, h * 0.86, h * 0.06), w, h, QColor(8, 10, 20));
}

void PaintAbstract(QImage& img, uint32_t seed) {
  static const QColor kSchemes[][3] = {
      {QColor(240, 90, 60), QColor(250, 200, 80), QColor(40, 60, 110)},
      {QColor(30, 160, 150), QColor(240, 230, 200), QColor(220, 80, 110)},
      {QColor(100, 60, 160), QColor(250, 150, 60), QColor(60, 180, 220)},
      {QColor(20, 30, 40), QColor(230, 190, 90), QColor(200, 60, 50)},
  };
  Rng r(seed);
  const QColor* s = kSchemes[seed % 4];
  const int w = img.width(), h = img.height();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(img.rect(), Lerp(s[2], Qt::black, 0.4));
  // Truchet tiles of quarter arcs, each tile turned at random.
  const int cells = r.I(8, 14);
  // The tile size comes from the width, so whole tiles fill it exactly; downwards the loop simply
  // runs past the bottom edge.
  const double size = static_cast<double>(w) / cells;
  const double pen = size * r.U(0.12, 0.22);
  for (int y = 0; y * size < h + size; ++y)
    for (int x = 0; x < cells; ++x) {
      const QRectF cell(x * size, y * size, size, size);
      // The colour moves along the diagonal: with 10 cells, the tile at x = 3, y = 5 is 0.4 of the
      // way from the first colour to the second.
      const QColor a = Lerp(s[0], s[1], (x + y) / double(cells * 2));
      p.setPen(QPen(a, pen, Qt::SolidLine, Qt::FlatCap));
      p.setBrush(Qt::NoBrush);
      // Either two opposite corners or the other two get an arc. Each arc is centred on its corner
      // with a radius of half a tile, so it ends at the middle of two sides and joins the arcs of
      // the neighbouring tiles whichever way they are turned.
      if (r.U(0, 1) < 0.5) {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From
        // 270 over 90 degrees is the lower right quarter, the part of the circle that lies inside
        // the tile.
        p.drawArc(QRectF(cell.left() - size / 2, cell.top() - size / 2, size, size), 270 * 16, 90 * 16);
        p.drawArc(QRectF(cell.left() + size / 2, cell.top() + size / 2, size, size), 90 * 16, 90 * 16);
      } else {
        p.drawArc(QRectF(cell.left() + size / 2, cell.top() - size / 2, size, size), 180 * 16, 90 * 16);
        p.drawArc(QRectF(cell.left() - size / 2, cell.top() + size / 2, size, size), 0, 90 * 16);
      }
    }
  // A few large translucent discs over the pattern.
  for (int i = 0; i < 5; ++i)
    Glow(p, QPointF(w * r.U(0, 1), h * r.U(0, 1)), w * r.U(0.1, 0.3), Alpha(s[i % 3], 0.35));
}

void PaintWaves(QImage& img, uint32_t seed) {
  Rng r(seed);
  const int w = img.width(), h = img.height();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double horizon = h * r.U(0.4, 0.5);
  QLinearGradient sky(0, 0, 0, horizon);
  sky.setColorAt(0, QColor(250, 150, 90).darker(110 + static_cast<int>(seed % 3) * 20));
  sky.setColorAt(1, QColor(255, 215, 150));
  p.fillRect(QRectF(0, 0, w, horizon + 1), sky);
  // The sun is centred on the horizon; the rows of waves painted later cover its lower half.
  const QPointF sun(w * r.U(0.3, 0.7), horizon);
  Glow(p, sun, h * 0.5, Alpha(QColor(255, 230, 170), 0.6));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 245, 210));
  p.drawEllipse(sun, h * 0.07, h * 0.07);
  // Rows of waves, nearer ones larger and darker.
  const int rows = 26;
  for (int i = 0; i < rows; ++i) {
    const double t = static_cast<double>(i) / (rows - 1);
    // The power widens the spacing towards the viewer: halfway through the rows, y has covered
    // only about 0.3 of the water. Each row is filled down to the bottom edge, so the next one
    // must be painted over it.
    const double y = horizon + (h - horizon) * std::pow(t, 1.7);
    const double amp = h * (0.002 + 0.03 * t), len = w * (0.03 + 0.2 * t), phase = r.U(0, 2 * kPi);
    QPainterPath wave;
    wave.moveTo(0, h);
    for (int x = 0; x <= w; x += std::max(2, w / 400))
      wave.lineTo(x, y + std::sin(x * 2 * kPi / len + phase) * amp);
    wave.lineTo(w, h);
    wave.closeSubpath();
    QLinearGradient g(0, y - amp, 0, y + amp * 4);
    g.setColorAt(0, Lerp(QColor(255, 200, 150), QColor(40, 90, 120), t * 0.9 + 0.1));
    g.setColorAt(1, Lerp(QColor(90, 110, 140), QColor(10, 40, 70), t));
    p.setBrush(g);
    p.drawPath(wave);
  }
  // The sun's path on the water.
  for (int i = 0; i < 90; ++i) {
    const double y = horizon + (h - horizon) * std::pow(r.U(0, 1), 1.5);
    // The path of light widens towards the viewer, by a quarter of the distance below the horizon
    // on each side, and its strokes lengthen with it.
    const double spread = w * 0.03 + (y - horizon) * 0.25;
    const double x = sun.x() + r.U(-spread, spread);
    p.setPen(QPen(Alpha(QColor(255, 240, 200), 0.5), std::max(1.0, h / 500.0)));
    p.drawLine(QPointF(x - spread * 0.1, y), QPointF(x + spread * 0.1, y));
  }
}

// One row of main's table: where a folder goes, how its pictures are named and sized, and which
// function paints them.
struct Folder {
  QString path;    // "/"-separated, below the gallery's root
  QString attr;    // "P": it has a preview picture
  // Three pages at most. Counting stops at the first 0 or after the third entry, so a full array
  // needs no 0 at its end.
  int perPage[3];  // pictures on each page, the first page first; 0 ends
  QString prefix;  // file names: <prefix>-<n>.jpg, unique in the gallery
  QString title;   // display names: <title> <n>
  int width, height;
  std::function<void(QImage&, uint32_t)> paint;
};

// JPEG for the pictures, WebP for the folder previews.
bool Save(const QImage& img, const QString& path, DWORD format, BYTE quality) {
  // Folders are made on demand before each file. The result isn't checked here, because saving
  // into a missing folder fails and is reported by the return value.
  QDir().mkpath(QFileInfo(path).path());
  CKXImage pic;
  if (!pic.CreateFromQImage(img.convertToFormat(QImage::Format_RGB888))) return false;
  pic.SetJpegQuality(quality);
  return pic.SaveFile(path.toStdU16String().c_str(), format);
}

bool WriteText(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  // write returns -1 on failure, so an empty text, which gives 0, counts as success.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

QString Esc(QString s) {
  // The ampersand has to go first. Otherwise the ones added by the other replacements would be
  // escaped again and a quote would end up as &amp;quot;.
  return s.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;");
}

// The longest side of each size: S thumbnails, M, L for the viewer, F the painting itself.
constexpr int kSideS = 200, kSideM = 640, kSideL = 1600;

// Fits the image into a square and keeps its shape: 2400 x 1600 at 200 becomes 200 x 133. A
// smaller image would be enlarged, but the paintings listed in main have a longest side of at
// least 2000.
QImage Shrunk(const QImage& img, int side) {
  return img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Paints a folder's pictures in all sizes, writes its pages and preview; false on a write error.
bool WriteFolder(const QString& out, const Folder& f, uint32_t seed) {
  int pages = 0, total = 0;
  while (pages < 3 && f.perPage[pages] > 0) total += f.perPage[pages++];
  std::vector<QString> entries;
  std::vector<QImage> smalls;
  for (int n = 1; n <= total; ++n) {
    QImage full(f.width, f.height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so a spot that the painting misses would otherwise show
    // random data.
    full.fill(Qt::black);
    // n starts at 1, so the first landscape is painted with seed 1 + 7919 = 7920.
    f.paint(full, seed + static_cast<uint32_t>(n) * 7919u);
    // Numbers are padded to two digits, as in landscape-01.jpg, and run on through all pages of
    // the folder.
    const QString name = QStringLiteral("%1-%2.jpg").arg(f.prefix).arg(n, 2, 10, QLatin1Char('0'));
    const QString rel = f.path + '/' + name;
    qint64 sizes[4];
    const QImage variants[4] = {Shrunk(full, kSideS), Shrunk(full, kSideM), Shrunk(full, kSideL), full};
    // The letters, the variants above and the sizes used below share one order; changing it in one
    // place would pair pictures with the wrong sizes.
    const char* letters = "SMLF";
    for (int s = 0; s < 4; ++s) {
      const QString file = out + '/' + QLatin1Char(letters[s]) + '/' + rel;
      if (!Save(variants[s], file, CXIMAGE_FORMAT_JPG, 88)) return false;
      // Read after saving, since the size in bytes is known only once the file has been
      // compressed.
      sizes[s] = QFileInfo(file).size();
    }
    smalls.push_back(variants[0]);
    // Width and Height are those of the full painting, not of the scaled copies. The first arg
    // call fills both texts, and each later one takes the lowest marker left, so the calls must
    // follow the order of the attributes.
    entries.push_back(QStringLiteral("  <File Path=\"%1\" Name=\"%2\" Width=\"%3\" Height=\"%4\" SizeS=\"%5\" "
                                     "SizeM=\"%6\" SizeL=\"%7\" SizeF=\"%8\"/>\n")
                          .arg(Esc(rel), Esc(QStringLiteral("%1 %2").arg(f.title).arg(n)))
                          .arg(f.width)
                          .arg(f.height)
                          .arg(sizes[0])
                          .arg(sizes[1])
                          .arg(sizes[2])
                          .arg(sizes[3]));
  }
  // Page k of n is file n - k: the first page read is the highest number, "FileList.xml" the last.
  int at = 0;
  for (int k = 1; k <= pages; ++k) {
    // With pages of 4, 4 and 3, FileList2.xml gets pictures 1 to 4, FileList1.xml 5 to 8 and
    // FileList.xml 9 to 11. The position in entries carries over from page to page.
    const int index = pages - k;
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FileList>\n";
    for (int i = 0; i < f.perPage[k - 1]; ++i) xml += entries[at++];
    xml += "</FileList>\n";
    const QString page = index == 0 ? QStringLiteral("FileList.xml") : QStringLiteral("FileList%1.xml").arg(index);
    if (!WriteText(out + '/' + f.path + '/' + page, xml)) return false;
  }
  if (f.attr.contains('P')) {
    // The preview: the first four thumbnails on a light card.
    QImage card(200, 150, QImage::Format_RGB32);
    card.fill(QColor(245, 245, 245));
    QPainter p(&card);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 4 && i < static_cast<int>(smalls.size()); ++i) {
      // The 2 x 2 cells leave a margin of 6 all round and between them: 6 + 91 + 6 + 91 + 6 = 200
      // across and 6 + 66 + 6 + 66 + 6 = 150 down. A folder with fewer than four pictures leaves
      // cells empty.
      const QRect cell(6 + (i % 2) * 97, 6 + (i / 2) * 72, 91, 66);
      // Scales the thumbnail until it covers the cell, then the middle is cut out: 200 x 133
      // becomes about 99 x 66, and 4 pixels are dropped on the left.
      const QImage t = smalls[i].scaled(cell.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      p.drawImage(cell, t, QRect((t.width() - cell.width()) / 2, (t.height() - cell.height()) / 2, cell.width(),
                                 cell.height()));
    }
    // Painting must be finished before the card is converted and saved.
    p.end();
    // Takes the last part of the path, Sea for Abstract/Sea. Without a slash lastIndexOf gives -1,
    // so the whole path is kept.
    const QString leaf = f.path.mid(f.path.lastIndexOf('/') + 1);
    if (!Save(card, out + '/' + f.path + '/' + leaf + ".webp", CXIMAGE_FORMAT_WEBP, 85)) return false;
  }
  return true;
}

// Counts by the same rule as WriteFolder, so the number given in the tree matches the pages
// written.
int PageCount(const Folder& f) {
  int n = 0;
  while (n < 3 && f.perPage[n] > 0) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_make_gallery <output folder>\n");
    return 2;
  }
  // Has to be set before the application object is constructed, as the platform is chosen there;
  // no display is needed then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  // A subfolder needs its parent in the table too, or the tree never reaches it. Siblings appear
  // in the tree in table order.
  const std::vector<Folder> folders = {
      {"Landscapes", "P", {4, 4, 3}, "landscape", "Landscape", 2400, 1600, PaintLandscape},
      {"Flowers", "P", {5, 0, 0}, "flower", "Flower", 1600, 2400, PaintFlower},
      {"Night Sky", "P", {4, 0, 0}, "night-sky", "Night Sky", 2400, 1600, PaintNightSky},
      {"Abstract", "P", {4, 0, 0}, "abstract", "Abstract", 2000, 2000, PaintAbstract},
      {"Abstract/Sea", "", {3, 0, 0}, "sea", "Sea", 2400, 1350, PaintWaves},
  };
  uint32_t seed = 1;
  for (const Folder& f : folders) {
    if (!WriteFolder(out, f, seed)) {
      std::fprintf(stderr, "qv_make_gallery: cannot write %s\n", qPrintable(out + '/' + f.path));
      return 1;
    }
    // Seeds depend on the position in the table, so inserting a folder changes the pictures of
    // those after it.
    seed += 1000;
  }
  // The tree: folder elements inside their parents, the root without pictures.
  std::function<QString(const QString&, int)> tree = [&](const QString& parent, int depth) {
    QString xml;
    for (const Folder& f : folders) {
      const int cut = f.path.lastIndexOf('/');
      // Keeps only direct children of parent. A path without a slash has an empty parent, which
      // matches the empty string passed for the root.
      if ((cut < 0 ? QString() : f.path.left(cut)) != parent) continue;
      const QString pad(depth * 2, ' ');
      xml += QStringLiteral("%1<Folder Name=\"%2\" Date=\"20241201\" Attr=\"%3\" FLC=\"%4\"")
                 .arg(pad, Esc(f.path.mid(cut + 1)), f.attr)
                 .arg(PageCount(f));
      // Calls itself for the folder's own children, one level deeper. Abstract finds Sea this way
      // and becomes an element with content; a folder without children gets an empty text and a
      // self-closing tag.
      const QString inner = tree(f.path, depth + 1);
      xml += inner.isEmpty() ? QStringLiteral("/>\n") : QStringLiteral(">\n") + inner + pad + "</Folder>\n";
    }
    return xml;
  };
  const QString dir = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root Name=\"\" Date=\"20241201\" FLC=\"0\">\n" +
                      tree(QString(), 1) + "</Root>\n";
  // Written after all folders have succeeded, so a new tree file never lists a folder whose files
  // failed to save.
  if (!WriteText(out + "/PicDir.xml", dir)) {
    std::fprintf(stderr, "qv_make_gallery: cannot write %s/PicDir.xml\n", qPrintable(out));
    return 1;
  }
  return 0;
}
