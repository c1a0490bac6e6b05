// Draws the pictures of two editor dialogs: "Shape to page", 160 x 110, a
// scene page (a decorated background whose clear shapes let the photos show
// through) and a template page (photos in slots on a plain page); and the
// outline dialog's line styles (solid, dashed, dotted), three 96 x 32 cells
// side by side.
// Usage: qv_make_dialog_pictures <folder>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int kW = 160, kH = 110;

// A small photo: sky, a sun and a hill, filling r.
void Photo(QPainter& p, const QRectF& r, const QColor& hill) {
  p.save();
  p.setClipRect(r);
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(110, 165, 230));
  sky.setColorAt(1, QColor(205, 228, 250));
  p.fillRect(r, sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 215, 80));
  p.drawEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.28), r.width() * 0.09,
                r.width() * 0.09);
  QPainterPath h;
  h.moveTo(r.left(), r.bottom() - r.height() * 0.3);
  h.cubicTo(r.left() + r.width() * 0.35, r.bottom() - r.height() * 0.55, r.left() + r.width() * 0.6,
            r.bottom() - r.height() * 0.15, r.right(), r.bottom() - r.height() * 0.4);
  h.lineTo(r.bottomRight());
  h.lineTo(r.bottomLeft());
  h.closeSubpath();
  p.setBrush(hill);
  p.drawPath(h);
  p.restore();
}

// The sheet every page lies on, with its frame.
void Sheet(QPainter& p) {
  p.fillRect(0, 0, kW, kH, QColor(236, 238, 242));
  p.setPen(QPen(QColor(150, 156, 166), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, kW - 1, kH - 1));
}

QPainterPath Heart(const QPointF& c, double s) {
  QPainterPath h;
  h.moveTo(c.x(), c.y() + s * 0.9);
  h.cubicTo(c.x() - s * 1.3, c.y() + s * 0.1, c.x() - s * 0.9, c.y() - s * 0.95, c.x(), c.y() - s * 0.35);
  h.cubicTo(c.x() + s * 0.9, c.y() - s * 0.95, c.x() + s * 1.3, c.y() + s * 0.1, c.x(), c.y() + s * 0.9);
  return h;
}

// Scene: the photos lie under a decorated page that is clear in its shapes.
void Scene(QPainter& p) {
  Sheet(p);
  const QRectF page(10, 10, 140, 90);
  Photo(p, QRectF(22, 22, 56, 66), QColor(96, 165, 88));
  Photo(p, QRectF(84, 26, 56, 60), QColor(180, 140, 80));
  QImage layer(kW, kH, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter d(&layer);
    d.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(page.topLeft(), page.bottomRight());
    g.setColorAt(0, QColor(244, 170, 190));
    g.setColorAt(1, QColor(250, 215, 160));
    d.fillRect(page, g);
    d.setPen(Qt::NoPen);
    d.setBrush(QColor(255, 255, 255, 150));
    for (QPointF c : {QPointF(18, 18), QPointF(142, 92), QPointF(80, 96), QPointF(146, 16)}) d.drawEllipse(c, 4, 4);
    QPainterPath holes;
    holes.addEllipse(QPointF(50, 55), 24, 30);
    holes.addPath(Heart(QPointF(112, 56), 24));
    d.setCompositionMode(QPainter::CompositionMode_Clear);
    d.fillPath(holes, Qt::transparent);
    d.setCompositionMode(QPainter::CompositionMode_SourceOver);
    d.setPen(QPen(Qt::white, 2));
    d.setBrush(Qt::NoBrush);
    d.drawPath(holes);
  }
  p.drawImage(0, 0, layer);
}

// Template: a plain page, each photo in a slot of its own above it.
void Template(QPainter& p) {
  Sheet(p);
  p.fillRect(QRectF(10, 10, 140, 90), QColor(250, 246, 236));
  const QRectF cells[] = {{20, 20, 56, 70}, {84, 20, 56, 32}, {84, 58, 56, 32}};
  const QColor hills[] = {QColor(96, 165, 88), QColor(180, 140, 80), QColor(90, 140, 190)};
  for (int i = 0; i < 3; ++i) {
    p.fillRect(cells[i].adjusted(-2, -2, 2, 2), Qt::white);
    Photo(p, cells[i], hills[i]);
    p.setPen(QPen(QColor(150, 156, 166), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(cells[i].adjusted(-2.5, -2.5, 2.5, 2.5));
  }
}

constexpr int kLineW = 96, kLineH = 32;

// The outline line styles in the order the layer draws them.
bool WriteLines(const QString& file) {
  QImage img(kLineW * 3, kLineH, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const Qt::PenStyle styles[3] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(QColor(56, 62, 70), 3, styles[i], Qt::FlatCap));
    p.drawLine(QPointF(i * kLineW + 6, kLineH / 2.0), QPointF((i + 1) * kLineW - 6, kLineH / 2.0));
  }
  p.end();
  // Drawn in the line icons' neutral ink: the kit may lighten it on a dark skin.
  img.setText("QvLineIcon", "1");
  return img.save(file, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  const struct {
    const char* name;
    void (*draw)(QPainter&);
  } pictures[] = {{"ScenePage", Scene}, {"TemplatePage", Template}};
  for (const auto& pic : pictures) {
    QImage img(kW, kH, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    pic.draw(p);
    p.end();
    const QString file = folder + "/" + pic.name + ".png";
    if (!img.save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  if (!WriteLines(folder + "/OutlineLines.png")) {
    std::fprintf(stderr, "cannot write the line styles\n");
    return 1;
  }
  return 0;
}
