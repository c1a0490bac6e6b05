// Writes the start page's backgrounds (Data/StartPage/BK*.webp, one per
// skin), the two sample pictures effects preview on (Data/Sample/Sample.webp
// and Effect.webp, painted landscapes), the background-replace sample (a
// figure on transparency, Data/Sample/AutoBGSample.webp), and an empty effect-presets file
// where none exists yet. Usage: qv_make_samples <Data folder>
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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kximage/kximage.h"

namespace {

// Value noise on a lattice, smoothly interpolated; fbm sums octaves.
class Noise {
 public:
  // Shuffles the 256 slots from the top down, then fills the value table from the same running
  // generator, so the seed alone fixes the noise. The swap partner s % (i + 1) lies in 0..i and so
  // stays within the part not yet settled.
  explicit Noise(uint32_t seed) {
    for (int i = 0; i < 256; ++i) perm_[i] = i;
    uint32_t s = seed;
    for (int i = 255; i > 0; --i) {
      s = s * 1664525u + 1013904223u;
      std::swap(perm_[i], perm_[s % (i + 1)]);
    }
    for (int i = 0; i < 256; ++i) {
      s = s * 1664525u + 1013904223u;
      // The upper 24 bits over 2^24 give a value from 0 up to, but not including, 1.
      value_[i] = (s >> 8) / double(1 << 24);
    }
  }
  // Blends the four lattice values around the point. The curve t * t * (3 - 2t) is flat at 0 and
  // 1, so no creases show at cell borders. At(2.5, 0.5) is the plain mean of its four corners, and
  // whole coordinates return the lattice value itself. The & 255 wraps coordinates, negative ones
  // too, into the tables, so the pattern repeats after 256 cells.
  double At(double x, double y) const {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    double fx = x - xi, fy = y - yi;
    auto v = [&](int a, int b) { return value_[perm_[(perm_[a & 255] + b) & 255]]; };
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    double a = v(xi, yi), b = v(xi + 1, yi), c = v(xi, yi + 1), d = v(xi + 1, yi + 1);
    double u = s(fx), w = s(fy);
    return (a * (1 - u) + b * u) * (1 - w) + (c * (1 - u) + d * u) * w;
  }
  double Fbm(double x, double y, int octaves) const {
    double sum = 0, amp = 0.5, norm = 0;
    // The sum is divided by the weights used, which keeps it in 0..1: three octaves weigh 0.5 +
    // 0.25 + 0.125 = 0.875. At least one octave is needed, or 0 is divided by 0.
    for (int i = 0; i < octaves; ++i) {
      sum += amp * At(x, y);
      norm += amp;
      // A step slightly over 2 keeps the finer lattices from lining up with the coarse one.
      x *= 2.03;
      y *= 2.03;
      amp *= 0.5;
    }
    return sum / norm;
  }

 private:
  int perm_[256];
  double value_[256];
};

QColor Mix(const QColor& a, const QColor& b, double t) {
  // A weight outside 0..1 is held at the nearer end, so 1.2 gives b. The alpha of a and b is
  // dropped and the result is opaque.
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t);
}

bool SaveWebp(const QImage& img, const QString& path, int quality) {
  // mkpath makes missing parents too and succeeds when the folder is already there, so the tool
  // can run again over earlier output.
  QDir().mkpath(QFileInfo(path).path());
  CKXImage pic;
  if (!pic.CreateFromQImage(img.convertToFormat(QImage::Format_RGB888))) return false;
  pic.SetJpegQuality(static_cast<BYTE>(quality));
  const std::u16string p = path.toStdU16String();
  return pic.SaveFile(p.c_str(), CXIMAGE_FORMAT_WEBP);
}

// A picture with its alpha kept (lossless WebP, so the edge stays clean).
bool SaveWebpAlpha(const QImage& img, const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  CKXImage pic;
  // ARGB32 stores colour that is not premultiplied, so the half-covered edge pixels of Figure
  // carry their full colour beside their alpha.
  if (!pic.CreateFromQImage(img.convertToFormat(QImage::Format_ARGB32))) return false;
  pic.SetJpegQuality(100);
  const std::u16string p = path.toStdU16String();
  return pic.SaveFile(p.c_str(), CXIMAGE_FORMAT_WEBP);
}

// The background-replace sample: a portrait's head and shoulders, softly
// lit, on transparency (the dialog paints the chosen background under it).
QImage Figure(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage starts with undefined pixels, so this fill has to come before any painting.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Shapes are placed by fractions of w and h and painted from back to front. At 480 x 600 the
  // head ends at y 288, the neck runs from 264 to 378 and the body starts at 360, so the overlaps
  // hide the joins.
  const double cx = w / 2.0;
  // Shoulders and chest: a rounded trapezoid, a sweater with a light side.
  QPainterPath body;
  body.moveTo(cx - w * 0.12, h * 0.60);
  body.cubicTo(cx - w * 0.30, h * 0.63, cx - w * 0.44, h * 0.72, cx - w * 0.46, h * 1.0);
  body.lineTo(cx + w * 0.46, h * 1.0);
  body.cubicTo(cx + w * 0.44, h * 0.72, cx + w * 0.30, h * 0.63, cx + w * 0.12, h * 0.60);
  body.closeSubpath();
  QLinearGradient sweater(cx - w * 0.45, 0, cx + w * 0.45, 0);
  sweater.setColorAt(0, QColor(150, 40, 50));
  sweater.setColorAt(0.45, QColor(196, 64, 70));
  sweater.setColorAt(1, QColor(110, 28, 40));
  p.fillPath(body, sweater);
  // Neck.
  QRadialGradient skin(QPointF(cx - w * 0.05, h * 0.30), w * 0.28);
  // Neck and head share this one gradient, which is fixed to the picture and not to the shape. The
  // lower neck lies beyond its radius and takes the last, darkest colour, as if shaded by the
  // chin.
  skin.setColorAt(0, QColor(244, 206, 176));
  skin.setColorAt(0.7, QColor(222, 172, 140));
  skin.setColorAt(1, QColor(180, 130, 104));
  p.setBrush(skin);
  p.drawRoundedRect(QRectF(cx - w * 0.07, h * 0.44, w * 0.14, h * 0.19), w * 0.04, w * 0.04);
  // Head.
  p.drawEllipse(QPointF(cx, h * 0.33), w * 0.16, h * 0.15);
  // Hair over the top of the head.
  QPainterPath hair;
  hair.moveTo(cx - w * 0.17, h * 0.36);
  // The first curve goes over the crown from left to right, the second comes back along the
  // forehead and closes the shape.
  hair.cubicTo(cx - w * 0.20, h * 0.12, cx + w * 0.20, h * 0.10, cx + w * 0.17, h * 0.36);
  hair.cubicTo(cx + w * 0.12, h * 0.22, cx - w * 0.08, h * 0.20, cx - w * 0.17, h * 0.36);
  p.fillPath(hair, QColor(70, 44, 30));
  // Eyes and a smile.
  p.setBrush(QColor(50, 36, 30));
  p.drawEllipse(QPointF(cx - w * 0.055, h * 0.32), w * 0.014, h * 0.010);
  p.drawEllipse(QPointF(cx + w * 0.055, h * 0.32), w * 0.014, h * 0.010);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(160, 80, 70), w * 0.008, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. From 200
  // degrees over 140 the arc ends at 340 and passes 270, the bottom, which makes it a smile.
  p.drawArc(QRectF(cx - w * 0.05, h * 0.34, w * 0.10, h * 0.05), 200 * 16, 140 * 16);
  p.end();
  return img;
}

// Start-page backgrounds ----------------------------------------------------

struct Skin {
  // File name below StartPage. The first two colours run from the top left to the bottom right
  // corner, and glow tints the discs and ribbons.
  const char* file;
  QColor from, to, glow;
};

QImage Background(const Skin& s, uint32_t seed) {
  const int w = 2048, h = 1460;
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, s.from);
  g.setColorAt(1, s.to);
  p.fillRect(img.rect(), g);
  // Soft rings of light and a few wide ribbons.
  Noise n(seed);
  // Place, radius and strength are read from separate tracks of the noise, so they vary
  // independently yet repeat for the same seed. Radii run from 60 to 320 pixels and alpha from
  // 0.10 to 0.22.
  for (int i = 0; i < 26; ++i) {
    double x = n.At(i * 3.1, 0.5) * w, y = n.At(0.7, i * 2.3) * h;
    double r = 60 + n.At(i * 1.7, 9.1) * 260;
    QRadialGradient rg(QPointF(x, y), r);
    QColor c = s.glow;
    c.setAlphaF(0.10 + 0.12 * n.At(i * 5.3, 4.2));
    rg.setColorAt(0, c);
    // The outer stop keeps the colour and drops only the alpha, so a disc fades out without a rim.
    c.setAlphaF(0);
    rg.setColorAt(1, c);
    // The ribbons below rely on this too: the pen is not set again before they are drawn.
    p.setPen(Qt::NoPen);
    p.setBrush(rg);
    p.drawEllipse(QPointF(x, y), r, r);
  }
  for (int k = 0; k < 4; ++k) {
    QPainterPath ribbon;
    double base = h * (0.55 + 0.1 * k);
    ribbon.moveTo(0, base);
    // The width is a multiple of 32 (64 steps), so the last point falls on the right edge. The
    // shape then closes along the bottom, so the ribbons overlap and the tint deepens downwards in
    // up to four layers.
    for (int x = 0; x <= w; x += 32) ribbon.lineTo(x, base + std::sin(x / 330.0 + k) * 90 + std::sin(x / 97.0 + k * 2) * 14);
    ribbon.lineTo(w, h);
    ribbon.lineTo(0, h);
    ribbon.closeSubpath();
    QColor c = s.glow;
    c.setAlphaF(0.05);
    p.setBrush(c);
    p.drawPath(ribbon);
  }
  return img;
}

// Landscapes ----------------------------------------------------------------

struct SceneStyle {
  QColor skyTop, skyHorizon, sun, farHills, nearHills, grass, water;
  // Fractions of the picture's width (sunX) and height (sunY, horizon), so that one style fits any
  // size.
  double sunX, sunY, horizon;
  bool house;
};

QImage Landscape(int w, int h, const SceneStyle& st, uint32_t seed) {
  QImage img(w, h, QImage::Format_RGB32);
  // The second seed differs, so that the near hills do not repeat the outline of the far ones.
  Noise n(seed), n2(seed * 7 + 3);
  const double horizon = st.horizon * h;
  const double sunX = st.sunX * w, sunY = st.sunY * h;
  auto ridge = [&](double x, double scale, double height, double base, const Noise& nz) {
    // y grows downwards, so the noise is subtracted: a ridge lies between base - height and base.
    // The fixed second coordinate turns the noise into a profile along x.
    return base - height * nz.Fbm(x / scale, 3.7, 5);
  };
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      QColor c;
      double far = ridge(x, w * 0.18, h * 0.22, horizon, n);
      double near = ridge(x + 9000, w * 0.3, h * 0.14, horizon + h * 0.08, n2);
      // The bands are tested from the top down. With h 1280 and horizon 0.52 the horizon is at
      // 665.6, the shore at 844.8 and the lake's lower edge at 1049.6; grass fills the rest. A
      // horizon of 0.70 or more would leave no grass.
      if (y < far) {
        // Sky, the sun's glow and clouds.
        c = Mix(st.skyTop, st.skyHorizon, y / horizon);
        // Distance from the sun in half picture heights. At h 1280 the glow ends at 0.9, or 576
        // pixels, and the bright disc below at 0.09, about 58 pixels.
        double d = std::hypot(x - sunX, y - sunY) / (h * 0.5);
        c = Mix(c, st.sun, std::max(0.0, 0.9 - d) * 0.8);
        if (d < 0.09) c = Mix(c, QColor(255, 252, 235), 1.0 - d / 0.09 * 0.3);
        double cl = n.Fbm(x / (w * 0.12), y / (h * 0.05), 6);
        // Noise up to 0.55 leaves clear sky and about 0.86 gives full cloud. The last factor thins
        // the clouds to 0.4 at the horizon.
        double cloud = std::clamp((cl - 0.55) * 3.2, 0.0, 1.0) * (1.0 - y / horizon * 0.6);
        c = Mix(c, QColor(250, 250, 252), cloud * 0.85);
      } else if (y < near) {
        // Far hills in the haze.
        double haze = std::clamp((near - y) / (h * 0.2), 0.0, 1.0);
        // haze is 1 high on the slope and 0 at its foot, so the horizon colour weighs 0.1 above
        // and 0.55 below: the hills pale towards the bottom.
        c = Mix(st.farHills, st.skyHorizon, 0.45 * (1 - haze) + 0.1);
        c = Mix(c, c.darker(125), n2.Fbm(x / 40.0, y / 40.0, 4) * 0.6);
      } else if (y < horizon + h * 0.14) {
        c = Mix(st.nearHills, st.nearHills.darker(140), n.Fbm(x / 25.0, y / 18.0, 5));
      } else if (y < horizon + h * 0.30) {
        // A lake that mirrors the sky, with ripples.
        double mirrorY = 2 * (horizon + h * 0.14) - y;
        // Dividing x by 90 but y by 6 draws the noise out into long, flat streaks. mirrorY
        // reflects the row about the shore line: with the shore at 844.8, row 900 reads the sky at
        // 789.6.
        double ripple = n2.Fbm(x / 90.0, y / 6.0, 4);
        QColor sky = Mix(st.skyTop, st.skyHorizon, std::clamp(mirrorY / horizon, 0.0, 1.0));
        // Scaling the vertical distance by 0.35 stretches the sun's reflection to almost three
        // times its height.
        double d = std::hypot(x - sunX, (mirrorY - sunY) * 0.35) / (h * 0.5);
        sky = Mix(sky, st.sun, std::max(0.0, 0.8 - d) * 0.7);
        c = Mix(sky, st.water, 0.35 + ripple * 0.3);
      } else {
        // Grass, darker towards the viewer, with tufts.
        double t = (y - (horizon + h * 0.30)) / (h - (horizon + h * 0.30));
        QColor base = Mix(st.grass, st.grass.darker(170), t);
        double tuft = n.Fbm(x / 6.0, y / 22.0, 4);
        c = Mix(base, base.lighter(135), tuft * 0.7);
        // Only lattice values near either end of the range pass these limits, so flowers are
        // sparse dots a few pixels wide. The tests on t keep them out of the distant grass.
        double flower = n2.At(x / 3.0, y / 3.0);
        if (flower > 0.985 && t > 0.15) c = QColor(250, 220, 60);
        else if (flower < 0.012 && t > 0.2) c = QColor(230, 70, 90);
      }
      row[x] = c.rgb();
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Trees along the lake shore.
  Noise nt(seed + 11);
  // Nine trees spread over the width, their feet close to the shore line at 0.14 h. The
  // whole-number noise coordinates give one independent value per tree for shift, foot, height and
  // shade.
  for (int i = 0; i < 9; ++i) {
    double x = w * (0.05 + 0.11 * i + 0.03 * nt.At(i, 1));
    double base = horizon + h * (0.13 + 0.02 * nt.At(i, 2));
    double th = h * (0.12 + 0.08 * nt.At(i, 3));
    QPainterPath tree;
    tree.moveTo(x, base - th);
    tree.lineTo(x + th * 0.28, base);
    tree.lineTo(x - th * 0.28, base);
    tree.closeSubpath();
    QColor c = st.nearHills.darker(160 + int(40 * nt.At(i, 4)));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(tree);
  }
  if (st.house) {
    // A small house with a red roof on the right bank.
    double x = w * 0.7, base = horizon + h * 0.135, s = h * 0.09;
    // Still drawn without an outline, as the tree loop left the pen off. Sizes are multiples of s,
    // and the roof overhangs the 1.4 s wide wall by 0.15 s on both sides.
    p.setBrush(QColor(238, 230, 214));
    p.drawRect(QRectF(x, base - s, s * 1.4, s));
    QPainterPath roof;
    roof.moveTo(x - s * 0.15, base - s);
    roof.lineTo(x + s * 0.7, base - s * 1.65);
    roof.lineTo(x + s * 1.55, base - s);
    roof.closeSubpath();
    p.setBrush(QColor(178, 52, 40));
    p.drawPath(roof);
    p.setBrush(QColor(90, 70, 50));
    p.drawRect(QRectF(x + s * 0.6, base - s * 0.55, s * 0.25, s * 0.55));
    p.setBrush(QColor(120, 170, 210));
    p.drawRect(QRectF(x + s * 0.15, base - s * 0.75, s * 0.28, s * 0.25));
    p.drawRect(QRectF(x + s * 1.0, base - s * 0.75, s * 0.28, s * 0.25));
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_make_samples <Data folder>\n");
    return 2;
  }
  // Qt picks its platform plugin when the application object is built, so this has to come first.
  // Offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString data = QString::fromLocal8Bit(argv[1]);
  bool ok = true;

  const Skin skins[] = {
      {"BKWhite.webp", QColor(246, 248, 251), QColor(214, 222, 232), QColor(255, 255, 255)},
      {"BKBlack.webp", QColor(28, 30, 36), QColor(52, 56, 66), QColor(90, 140, 220)},
      {"BKPink.webp", QColor(246, 170, 196), QColor(176, 60, 110), QColor(255, 230, 240)},
      {"BKYellow.webp", QColor(248, 222, 140), QColor(200, 150, 50), QColor(255, 248, 220)},
      {"BKGreen.webp", QColor(130, 196, 150), QColor(40, 118, 76), QColor(230, 255, 235)},
      {"BKBlue.webp", QColor(96, 170, 240), QColor(22, 74, 156), QColor(225, 240, 255)},
      {"BKPurple.webp", QColor(160, 140, 216), QColor(72, 52, 144), QColor(240, 230, 255)},
  };
  uint32_t seed = 17;
  // The save stands before && ok, so a failure does not stop the remaining pictures but still
  // turns the exit code to 1. Seeds follow the table order: a skin inserted in the middle changes
  // the backgrounds after it.
  for (const Skin& s : skins) ok = SaveWebp(Background(s, seed++), data + "/StartPage/" + s.file, 82) && ok;

  const SceneStyle evening = {QColor(40, 70, 140), QColor(250, 170, 110), QColor(255, 200, 120),
                              QColor(90, 90, 130),  QColor(50, 90, 60),    QColor(70, 120, 50),
                              QColor(30, 50, 80),   0.62, 0.36, 0.52, false};
  const SceneStyle day = {QColor(70, 130, 210), QColor(190, 220, 240), QColor(255, 250, 220),
                          QColor(110, 140, 170), QColor(70, 130, 70),   QColor(100, 160, 60),
                          QColor(40, 90, 120),   0.25, 0.18, 0.48, true};
  ok = SaveWebp(Landscape(1920, 1280, evening, 5), data + "/Sample/Sample.webp", 88) && ok;
  ok = SaveWebp(Landscape(640, 480, day, 9), data + "/Sample/Effect.webp", 90) && ok;
  ok = SaveWebpAlpha(Figure(480, 600), data + "/Sample/AutoBGSample.webp") && ok;

  return ok ? 0 : 1;
}
