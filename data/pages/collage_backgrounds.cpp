// Backgrounds for collages: large plain surfaces that the combine tool lays
// its cells on and the page tool offers as free scenes.
#include "data/pages/collage_backgrounds.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <random>

#include "kximage/kximage.h"
#include "kxuilib/model/qvcanvas.h"

namespace {

// Paints eight large surfaces in code and stores each as a page. WriteCollageBackgrounds walks a
// table of names and painters and hands each finished picture to WriteBackground, which writes the
// page picture, its slot file and a small preview. The painters draw from generators with fixed
// seeds, so a repeated run gives the same pictures. Those that end in Grain close their QPainter
// first, because Grain rewrites the pixels directly.
constexpr int kW = 3840, kH = 2160;
constexpr int kPreviewW = 256;

std::u16string U(const QString& s) { return s.toStdU16String(); }

// The 32-bit RGB format matters beyond the fill: Grain reads each row as an array of QRgb, which
// fits only a format of four bytes a pixel.
QImage Blank(QColor c) {
  QImage img(kW, kH, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// Fine grain over the whole picture: each pixel moved by up to +-amount.
void Grain(QImage& img, int amount, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-amount, amount);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      // One offset serves all three channels, so the grain changes brightness and hardly touches
      // the hue. The clamp matters on pale papers: 252 + 4 would be 256 and is held at 255.
      const int n = d(rng);
      const QRgb p = row[x];
      row[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
    }
  }
}

// A soft round patch of col: alpha a0 in the middle, aMid at mid, clear at the edge.
void Blob(QPainter& p, QPointF c, double rx, double ry, QColor col, int a0, int aMid, double mid) {
  // The gradient is round with radius rx, whatever ry is. With ry at 0.8 of rx, as Watercolour
  // asks, the top and bottom of the ellipse cut the fade at 0.8 and keep a faint rim there, while
  // the left and right ends reach full clearness.
  QRadialGradient g(c, rx);
  col.setAlpha(a0);
  g.setColorAt(0, col);
  col.setAlpha(aMid);
  g.setColorAt(mid, col);
  col.setAlpha(0);
  g.setColorAt(1, col);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(c, rx, ry);
}

QImage Paper() {
  QImage img = Blank(QColor(246, 240, 226));
  QPainter p(&img);
  std::mt19937 rng(7);
  // The angle covers a full turn in radians, as std::cos and std::sin expect; the lengths are in
  // pixels.
  std::uniform_real_distribution<double> x(0, kW), y(0, kH), a(0, 6.283), len(20, 120);
  // Short fibres, a shade darker or lighter.
  for (int i = 0; i < 9000; ++i) {
    const double cx = x(rng), cy = y(rng), t = a(rng), l = len(rng);
    p.setPen(QPen(i % 2 ? QColor(228, 220, 202, 90) : QColor(255, 252, 244, 110), 1.5));
    p.drawLine(QPointF(cx, cy), QPointF(cx + l * std::cos(t), cy + l * std::sin(t)));
  }
  // The drawing must be finished before Grain writes to the same pixels.
  p.end();
  Grain(img, 4, 1);
  return img;
}

QImage Linen() {
  QImage img = Blank(QColor(226, 218, 200));
  QPainter p(&img);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> shade(-14, 14);
  // Warp and weft threads of slightly varying tone.
  for (int y = 0; y < kH; y += 4) {
    // One shade per thread, added to each channel. The sums stay valid colours: the lowest is 180
    // - 14 = 166, the highest 210 + 14 = 224.
    const int s = shade(rng);
    p.setPen(QPen(QColor(210 + s, 200 + s, 180 + s, 120), 2));
    p.drawLine(0, y, kW, y);
  }
  for (int x = 0; x < kW; x += 4) {
    const int s = shade(rng);
    // Half the shade gives these threads a swing of only 7, and their lower alpha lets the
    // crossing threads below show through.
    p.setPen(QPen(QColor(236 + s / 2, 230 + s / 2, 214 + s / 2, 90), 2));
    p.drawLine(x, 0, x, kH);
  }
  p.end();
  Grain(img, 5, 2);
  return img;
}

QImage Wood() {
  // No fill is needed here, as the loops below set every pixel.
  QImage img(kW, kH, QImage::Format_RGB32);
  // Planks across the picture with rings that wave along them.
  const int plank = 360;
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    const int board = y / plank;
    for (int x = 0; x < kW; ++x) {
      // The board number shifts the phase of both waves, so the grain breaks at each joint instead
      // of running on across the planks. Together the waves move a ring by at most 22 rows.
      const double wave = std::sin(x * 0.004 + board * 1.7) * 18 + std::sin(x * 0.017 + board) * 4;
      // At 0.22 radians a row one ring takes about 29 rows (6.283 / 0.22). The result is then
      // mapped from -1..1 to 0..1, which takes red from 150 to 190.
      const double ring = std::sin((y % plank + wave) * 0.22 + board * 2.3);
      const double t = 0.5 + 0.5 * ring;
      int r = int(150 + 40 * t), g = int(98 + 28 * t), b = int(58 + 16 * t);
      if (y % plank < 3) r = r * 2 / 3, g = g * 2 / 3, b = b * 2 / 3;  // the joint between planks
      row[x] = qRgb(r, g, b);
    }
  }
  Grain(img, 6, 3);
  return img;
}

QImage Slate() {
  QImage img = Blank(QColor(58, 64, 70));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> x(0, kW), y(0, kH), r(40, 380);
  std::uniform_int_distribution<int> tone(-10, 10);
  // Soft patches of lighter and darker stone.
  for (int i = 0; i < 500; ++i) {
    const QPointF c(x(rng), y(rng));
    const double rad = r(rng);
    const int t = tone(rng);
    // Each patch is the base colour moved by one tone, so overlapping patches stay close to the
    // slate grey.
    Blob(p, c, rad, rad, QColor(58 + t, 64 + t, 70 + t), 70, 35, 0.5);
  }
  p.end();
  Grain(img, 7, 4);
  return img;
}

QImage Watercolour() {
  QImage img = Blank(QColor(250, 248, 244));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> x(0, kW), y(0, kH), r(300, 900);
  const QColor washes[] = {QColor(120, 170, 220), QColor(240, 160, 170), QColor(170, 210, 160), QColor(250, 210, 130)};
  for (int i = 0; i < 60; ++i) {
    const QPointF c(x(rng), y(rng));
    const double rad = r(rng);
    // The low alpha lets overlapping washes mix; i % 4 gives each of the four colours 15 of the 60
    // patches.
    Blob(p, c, rad, rad * 0.8, washes[i % 4], 46, 20, 0.7);
  }
  p.end();
  Grain(img, 3, 5);
  return img;
}

QImage SoftGradient() {
  QImage img(kW, kH, QImage::Format_RGB32);
  QPainter p(&img);
  // The gradient runs from the top left corner to the bottom right one.
  QLinearGradient g(0, 0, kW, kH);
  g.setColorAt(0, QColor(255, 214, 186));
  g.setColorAt(0.5, QColor(246, 190, 214));
  g.setColorAt(1, QColor(182, 200, 246));
  p.fillRect(img.rect(), g);
  p.end();
  // A little grain keeps the gradient from banding.
  Grain(img, 2, 6);
  return img;
}

QImage Bokeh() {
  QImage img(kW, kH, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, kH);
  bg.setColorAt(0, QColor(20, 24, 48));
  bg.setColorAt(1, QColor(54, 28, 60));
  p.fillRect(img.rect(), bg);
  std::mt19937 rng(19);
  std::uniform_real_distribution<double> x(0, kW), y(0, kH), r(30, 170);
  const QColor lights[] = {QColor(255, 210, 120), QColor(255, 150, 180), QColor(140, 200, 255), QColor(255, 240, 200)};
  for (int i = 0; i < 260; ++i) {
    const QPointF c(x(rng), y(rng));
    const double rad = r(rng);
    // The alpha falls only from 90 to 70 over the first 85% of the radius and drops to nothing in
    // the rest, so a light looks like a flat disc with a soft rim. At radius 100 that rim is 15
    // pixels wide.
    Blob(p, c, rad, rad, lights[i % 4], 90, 70, 0.85);
  }
  return img;
}

QImage Confetti() {
  QImage img = Blank(QColor(252, 250, 246));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> x(0, kW), y(0, kH), a(0, 180), w(14, 40);
  const QColor colours[] = {QColor(240, 80, 90), QColor(250, 190, 50), QColor(70, 170, 230), QColor(120, 200, 110),
                            QColor(180, 110, 220)};
  for (int i = 0; i < 1400; ++i) {
    // Translation and rotation add up in the painter, so each piece needs its own save and
    // restore.
    p.save();
    p.translate(x(rng), y(rng));
    p.rotate(a(rng));
    p.setPen(Qt::NoPen);
    p.setBrush(colours[i % 5]);
    // For s = 20 a disc has radius 8 and a strip measures 20 by 8. Every third piece is a disc,
    // and as the colours repeat every five, both forms come in all five colours.
    const double s = w(rng);
    if (i % 3 == 0)
      p.drawEllipse(QPointF(0, 0), s / 2.5, s / 2.5);
    else
      p.drawRect(QRectF(-s / 2, -s / 5, s, s / 2.5));
    p.restore();
  }
  return img;
}

// A free scene: the picture, its slot file (no slots) and its preview.
bool WriteBackground(const QString& folder, const QString& name, const QImage& page) {
  // The canvas gets no layers, which is why the slot file holds no slots. A failed step returns at
  // once and leaves the files written before it in place.
  CQVCanvas canvas;
  if (!canvas.CreateCanvas(RGBQUAD{255, 255, 255, 255}, kW, kH)) return false;
  const QString picture = folder + "/" + name + ".webp";
  CKXImage pic;
  if (!pic.CreateFromQImage(page) || !pic.SaveFile(U(picture).c_str())) return false;
  if (!canvas.SaveToPages(U(picture).c_str(), false, false)) return false;
  CKXImage preview;
  // Multiplying before dividing keeps the integer result exact: 256 * 2160 / 3840 = 144.
  preview.CreateFromQImage(page.scaled(kPreviewW, kPreviewW * kH / kW, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return preview.SaveFile(U(folder + "/_Preview_" + name + ".webp").c_str());
}

}  // namespace

// The folder is taken as it is and not created here; main in make_pages.cpp makes it before the
// call.
bool WriteCollageBackgrounds(const QString& folder) {
  // The table holds functions, not pictures, so a picture of about 33 MB is painted only when its
  // row comes up. The first entry of a row becomes the file name.
  const std::pair<const char*, std::function<QImage()>> rows[] = {
      {"Paper", Paper},   {"Linen", Linen},         {"Wood", Wood},   {"Slate", Slate},
      {"Watercolour", Watercolour}, {"Gradient", SoftGradient}, {"Bokeh", Bokeh}, {"Confetti", Confetti},
  };
  bool ok = true;
  // The &= does not cut the evaluation short, so one failure does not keep the later backgrounds
  // from being written.
  for (const auto& r : rows) ok &= WriteBackground(folder, QString::fromLatin1(r.first), r.second());
  return ok;
}
