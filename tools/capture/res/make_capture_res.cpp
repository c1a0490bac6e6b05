// Draws the capture's pictures: the annotation toolbar strip (32 × 32 a
// button, in toolbar order without separators) and the camera preview's
// placeholder, and the resource list that compiles them in.
// Usage: qv_make_capture_res <output folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <functional>

namespace {

const QColor kInk(70, 76, 88);
const QColor kAccent(29, 160, 200);

// The round caps close the corners of glyphs whose sides are drawn as separate lines, such as the
// two angles of the crop picture.
QPen Line(double w, QColor c = kInk) {
  QPen p(c, w);
  p.setCapStyle(Qt::RoundCap);
  p.setJoinStyle(Qt::RoundJoin);
  return p;
}

typedef std::function<void(QPainter&)> Glyph;

// The line l runs from the tip b back to a. Both wings are cut to 9 pixels and turned 28 degrees
// to either side: from (5, 27) to (27, 5) l has the angle 225, so the wings lie at 253 and 197.
void Arrow(QPainter& p, QPointF a, QPointF b) {
  p.setPen(Line(2.5));
  p.drawLine(a, b);
  QLineF l(b, a);
  QLineF s1 = l, s2 = l;
  s1.setLength(9), s2.setLength(9);
  s1.setAngle(l.angle() + 28), s2.setAngle(l.angle() - 28);
  p.setBrush(kInk);
  p.setPen(Qt::NoPen);
  const QPointF tri[3] = {b, s1.p2(), s2.p2()};
  p.drawPolygon(tri, 3);
}

}  // namespace

int main(int argc, char** argv) {
  // Needed before any font is used, as the text glyph does. The exit code is 2 without an output
  // folder and 1 when a file cannot be written.
  QGuiApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString root = QString::fromLocal8Bit(argv[1]) + "/res";
  QDir().mkpath(root + "/bitmap");
  // Crop, Rectangle, Circle, Line, Pen, Text, Mosaic, (pen box, font, size,
  // colour: their own widgets), Editor, Split, Undo, Reload, Option, Save,
  // Close, Complete.
  std::vector<Glyph> glyphs = {
      [](QPainter& p) {  // crop
        p.setPen(Line(2.5));
        p.drawLine(QPointF(9, 3), QPointF(9, 23)), p.drawLine(QPointF(9, 23), QPointF(29, 23));
        p.drawLine(QPointF(3, 9), QPointF(23, 9)), p.drawLine(QPointF(23, 9), QPointF(23, 29));
      },
      [](QPainter& p) { p.setPen(Line(2.5)), p.drawRect(QRectF(5, 8, 22, 16)); },
      [](QPainter& p) { p.setPen(Line(2.5)), p.drawEllipse(QRectF(5, 7, 22, 18)); },
      [](QPainter& p) { Arrow(p, QPointF(5, 27), QPointF(27, 5)); },
      [](QPainter& p) {  // pen
        p.setPen(Line(2.5));
        QPainterPath path(QPointF(4, 24));
        path.cubicTo(QPointF(10, 8), QPointF(16, 30), QPointF(28, 8));
        p.drawPath(path);
      },
      [](QPainter& p) {  // text
        QFont f;
        // A pixel size, so the letter fills its 32-pixel cell alike at any screen resolution.
        f.setPixelSize(24);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kInk);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("A"));
      },
      [](QPainter& p) {  // mosaic
        // Squares of 7 pixels at a step of 8 leave gaps of 1 and span 5 to 28. An odd x + y takes
        // the accent, which gives four accent squares and five ink ones.
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 3; ++x)
            p.fillRect(QRectF(5 + 8 * x, 5 + 8 * y, 7, 7), (x + y) % 2 ? kAccent : kInk);
      },
      [](QPainter&) {}, [](QPainter&) {}, [](QPainter&) {}, [](QPainter&) {},
      [](QPainter& p) {  // editor: a brush over a frame
        p.setPen(Line(2));
        p.drawRect(QRectF(4, 6, 20, 20));
        p.setPen(Line(3.5, kAccent));
        p.drawLine(QPointF(14, 18), QPointF(28, 4));
      },
      [](QPainter& p) {  // split: four tiles
        p.setPen(Line(2));
        p.drawRect(QRectF(4, 4, 11, 11)), p.drawRect(QRectF(17, 4, 11, 11));
        p.drawRect(QRectF(4, 17, 11, 11)), p.drawRect(QRectF(17, 17, 11, 11));
      },
      [](QPainter& p) {  // undo
        p.setPen(Line(2.5));
        QPainterPath path(QPointF(10, 12));
        path.cubicTo(QPointF(22, 6), QPointF(30, 18), QPointF(20, 26));
        p.drawPath(path);
        p.setBrush(kInk);
        p.setPen(Qt::NoPen);
        const QPointF tri[3] = {QPointF(3, 12), QPointF(12, 5), QPointF(12, 19)};
        p.drawPolygon(tri, 3);
      },
      [](QPainter& p) {  // reload
        p.setPen(Line(2.5));
        // Angles count in sixteenths of a degree: the arc starts at 60 and sweeps 290
        // counter-clockwise. The gap of 70 degrees ends at the start point, where the arrowhead
        // sits.
        p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 290 * 16);
        p.setBrush(kInk);
        p.setPen(Qt::NoPen);
        const QPointF tri[3] = {QPointF(19, 2), QPointF(27, 8), QPointF(18, 12)};
        p.drawPolygon(tri, 3);
      },
      [](QPainter& p) {  // option: a cog
        p.setPen(Line(2.5));
        p.drawEllipse(QRectF(10, 10, 12, 12));
        for (int i = 0; i < 8; ++i) {
          p.save();
          // Each tooth is drawn straight down from the cell's centre and turned by 45 degrees
          // times i; save and restore keep the turns from adding up.
          p.translate(16, 16);
          p.rotate(45 * i);
          p.drawLine(QPointF(0, 9), QPointF(0, 13));
          p.restore();
        }
      },
      [](QPainter& p) {  // save: a disk
        p.setPen(Line(2));
        p.drawRoundedRect(QRectF(5, 5, 22, 22), 2, 2);
        p.fillRect(QRectF(10, 5, 12, 8), kInk);
        p.fillRect(QRectF(9, 18, 14, 9), kAccent);
      },
      [](QPainter& p) {  // close
        p.setPen(Line(3));
        p.drawLine(QPointF(8, 8), QPointF(24, 24)), p.drawLine(QPointF(24, 8), QPointF(8, 24));
      },
      [](QPainter& p) {  // complete: a tick
        p.setPen(Line(3.5, QColor(40, 160, 70)));
        p.drawLine(QPointF(5, 17), QPointF(13, 25)), p.drawLine(QPointF(13, 25), QPointF(27, 7));
      },
  };
  // 19 glyphs give a strip 608 wide. The four empty ones hold the places of the widget buttons, so
  // Editor, at index 11, starts at x = 352 and matches the toolbar's order.
  QImage strip(32 * static_cast<int>(glyphs.size()), 32, QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  {
    // The block ends the painter before the strip is saved.
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < glyphs.size(); ++i) {
      // Restoring undoes the shift as well as the glyph's pen and brush, so glyph 3 starts at x =
      // 96 with nothing left over from glyph 2.
      p.save();
      p.translate(32.0 * i, 0);
      glyphs[i](p);
      p.restore();
    }
  }
  // Neutral ink on transparent, as the line icons: the kit lightens it on dark skins.
  strip.setText(QStringLiteral("QvLineIcon"), QStringLiteral("1"));
  // The text key has to be set before this, as it is stored inside the PNG.
  if (!strip.save(root + "/bitmap/633.png")) return 1;

  // The placeholder: a camera outline on dark.
  QImage cam(128, 96, QImage::Format_ARGB32_Premultiplied);
  cam.fill(Qt::transparent);
  {
    QPainter p(&cam);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Line(5, QColor(200, 200, 200)));
    p.drawRoundedRect(QRectF(14, 24, 100, 60), 10, 10);
    p.drawRect(QRectF(44, 12, 40, 12));
    p.drawEllipse(QRectF(44, 32, 40, 40));
    // The brush comes last, so only the centre of the lens is filled and the outlines stay hollow.
    p.setBrush(kAccent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(56, 44, 16, 16));
  }
  if (!cam.save(root + "/bitmap/432.png")) return 1;

  QFile qrc(root + "/capture.qrc");
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  // Declared after qrc and so destroyed before it, which flushes the text while the file is still
  // open. The names are relative to the list's folder and become paths such as :/bitmap/432.png.
  QTextStream out(&qrc);
  out << "<RCC><qresource prefix=\"/\">\n"
      << "<file>bitmap/633.png</file>\n<file>bitmap/432.png</file>\n"
      << "</qresource></RCC>\n";
  return 0;
}
