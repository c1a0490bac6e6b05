// Draws the make-up templates as PNG files: dark shapes whose alpha is their
// cover, on transparent white, shaped for the eye on the picture's left in
// the proportions of the picture library's boxes (brow 8:3, lash 9:5,
// shadow 2:1, blush 1:1). Usage: qv_make_cosmetics <folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(QColor(255, 255, 255, 0));
  return img;
}

// Softens the alpha with a small box blur, so the shapes' edges fade.
void Soften(QImage& img, int r) {
  for (int pass = 0; pass < 2; ++pass) {
    QImage src = img.copy();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        int sum = 0, n = 0;
        for (int d = -r; d <= r; ++d) {
          const int xx = pass ? x : x + d, yy = pass ? y + d : y;
          if (xx < 0 || yy < 0 || xx >= img.width() || yy >= img.height()) continue;
          sum += qAlpha(src.pixel(xx, yy));
          ++n;
        }
        const QRgb c = src.pixel(x, y);
        const int a = sum / n;
        img.setPixel(x, y, a ? qRgba(qRed(c) ? qRed(c) : 30, qGreen(c) ? qGreen(c) : 24, qBlue(c) ? qBlue(c) : 20, a)
                             : qRgba(255, 255, 255, 0));
      }
  }
}

QColor Dark(int alpha) { return QColor(30, 24, 20, alpha); }

QImage Brow(int k) {
  QImage img = Blank(256, 96);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // An arch thick at the inner end (the right, towards the nose) and thin outside.
  const double lift = 18 + 6 * (k % 3), thick = 20 + 4 * (k / 2);
  QPainterPath path;
  path.moveTo(18, 70);
  path.cubicTo(70, 70 - lift * 1.6, 160, 18 + k * 2, 240, 40 + k);
  path.cubicTo(238, 40 + k + thick, 170, 40 + thick * 0.7, 90, 64 - lift * 0.4 + thick * 0.5);
  path.cubicTo(60, 72, 30, 78, 18, 70);
  p.fillPath(path, Dark(k % 2 ? 200 : 235));
  p.end();
  Soften(img, 3 + k % 2);
  return img;
}

QImage Lash(int k) {
  QImage img = Blank(216, 120);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Hairs along the upper lid, longer at the outer (left) end.
  const int hairs = 16 + 4 * k;
  for (int i = 0; i < hairs; ++i) {
    const double t = double(i) / (hairs - 1);
    const double x = 14 + t * 188, y = 82 - 30 * std::sin(t * M_PI);
    const double len = 24 + 26 * (1 - t) + 4 * (k % 3);
    // Fanned out: up and to the left at the outer end, up and right inside.
    const double ang = 2.3 - 1.2 * t;
    QPainterPath h;
    h.moveTo(x, y);
    h.quadTo(x + std::cos(ang) * len * 0.2, y - len * 0.75, x + std::cos(ang) * len, y - std::sin(ang) * len);
    p.setPen(QPen(Dark(230), 2.2 + 0.4 * (k % 2), Qt::SolidLine, Qt::RoundCap));
    p.drawPath(h);
  }
  p.setPen(QPen(Dark(240), 4 + k % 3, Qt::SolidLine, Qt::RoundCap));
  QPainterPath lid;
  lid.moveTo(14, 82);
  lid.quadTo(108, 22, 202, 82);
  p.drawPath(lid);
  p.end();
  Soften(img, 1);
  return img;
}

QImage Shadow(int k) {
  QImage img = Blank(200, 100);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // A soft lid wash, deepest near the lash line, reaching up to the brow.
  QRadialGradient g(QPointF(100 - 10 * (k % 3), 78), 90 + 8 * k);
  g.setColorAt(0, Dark(200 - 8 * k));
  g.setColorAt(0.55, Dark(120 - 6 * k));
  g.setColorAt(1, Dark(0));
  QPainterPath path;
  path.moveTo(6, 88);
  path.cubicTo(30, 10 + 3 * k, 170, 4 + 4 * (k % 2), 194, 80);
  path.quadTo(100, 64, 6, 88);
  p.fillPath(path, g);
  p.end();
  Soften(img, 4);
  return img;
}

QImage Blush(int k) {
  QImage img = Blank(128, 128);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(QPointF(64, 64), 56 - 3 * k);
  g.setColorAt(0, Dark(210 - 12 * k));
  g.setColorAt(0.5 + 0.05 * (k % 3), Dark(110 - 8 * k));
  g.setColorAt(1, Dark(0));
  p.translate(64, 64);
  p.rotate(-15 * (k % 3));
  p.scale(1.0, 0.6 + 0.08 * k);
  p.translate(-64, -64);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(QRectF(6, 6, 116, 116));
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_make_cosmetics <folder>\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  struct Kind {
    const char* folder;
    const char* stem;
    std::function<QImage(int)> draw;
  } kinds[] = {{"EyeBrow", "EyeBrow", Brow}, {"EyeLash", "EyeLash", Lash}, {"EyeShadow", "EyeShadow", Shadow},
               {"Blush", "Blush", Blush}};
  bool ok = true;
  for (const Kind& k : kinds) {
    const QString dir = root + "/" + k.folder;
    ok = QDir().mkpath(dir) && ok;
    for (int i = 0; i < 6; ++i)
      ok = k.draw(i).save(QString("%1/%2%3.png").arg(dir, k.stem).arg(i + 1), "PNG") && ok;
  }
  if (!ok) std::fprintf(stderr, "qv_make_cosmetics: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
