// Draws the core library's embedded pictures and style sheets, and the
// resource list that compiles them in. Usage: qv_make_core_res <output folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Paths relative to the res folder, added only after a file was written. main() turns them into
// the resource list, so a picture that bypasses Save or SaveText would not be compiled in.
QStringList gFiles;

// Creates missing folders on the way and writes PNG whatever the extension says. A folder that
// cannot be made shows up as a failed save.
bool Save(const QString& root, const QString& rel, const QImage& img) {
  QDir().mkpath(QFileInfo(root + "/" + rel).path());
  if (!img.save(root + "/" + rel, "PNG")) return false;
  gFiles << rel;
  return true;
}

bool SaveText(const QString& root, const QString& rel, const QByteArray& text) {
  QDir().mkpath(QFileInfo(root + "/" + rel).path());
  QFile f(root + "/" + rel);
  // A short write counts as a failure too, and the file then stays off the list.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) return false;
  gFiles << rel;
  return true;
}

QImage Canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it must be cleared before anything is drawn over
  // it.
  img.fill(Qt::transparent);
  return img;
}

// A square icon drawn on a 64-unit grid and scaled to size.
QImage Icon(int size, const std::function<void(QPainter&)>& draw) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawing code works in 64 units whatever the size: at 24 pixels the scale is 0.375, so a
  // 56-unit disc becomes 21 pixels wide.
  p.scale(size / 64.0, size / 64.0);
  draw(p);
  return img;
}

// The 2-unit pen is centred on the edge, so the disc covers 3 to 61 and stays inside the grid. Pen
// and brush remain set afterwards; callers choose their own before drawing on top.
void Disc(QPainter& p, QColor fill) {
  p.setPen(QPen(fill.darker(140), 2));
  p.setBrush(fill);
  p.drawEllipse(QRectF(4, 4, 56, 56));
}

// Program icons: a coloured tile with the program's own mark.
QImage ProgramIcon(int size, QColor tile, int mark) {
  return Icon(size, [&](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(Qt::white);
    if (mark == 0) {  // tools: a picture with mountains
      p.drawRect(QRectF(12, 16, 40, 32));
      p.setBrush(tile.darker(130));
      QPainterPath m;
      m.moveTo(14, 46);
      m.lineTo(26, 28);
      m.lineTo(34, 38);
      m.lineTo(40, 32);
      m.lineTo(50, 46);
      m.closeSubpath();
      p.drawPath(m);
    } else if (mark == 1) {  // browser: an eye-like lens
      p.drawEllipse(QRectF(10, 20, 44, 24));
      p.setBrush(tile.darker(150));
      p.drawEllipse(QRectF(24, 24, 16, 16));
    } else {  // a star
      QPainterPath s;
      // Ten corners 36 degrees apart, with radius 24 for the even ones and 10 for the odd. The
      // start angle of -90 degrees points up because y grows downwards: i = 0 gives (32, 8), i = 1
      // about (37.9, 23.9), and i = 5 gives (32, 42).
      for (int i = 0; i < 10; ++i) {
        double a = -3.14159265358979 / 2 + i * 3.14159265358979 / 5;
        double r = (i % 2) ? 10 : 24;
        QPointF pt(32 + r * std::cos(a), 32 + r * std::sin(a));
        i ? s.lineTo(pt) : s.moveTo(pt);
      }
      s.closeSubpath();
      p.drawPath(s);
    }
  });
}

// A strip of three 27-pixel states: normal, hover, pressed.
QImage TitleButton(int height, int glyph, QColor ink, QColor hoverInk, QColor hoverBack) {
  // The width is 3 x 27 pixels. TitleSheet cuts the strip at the same offsets, so both must change
  // together.
  QImage img = Canvas(81, height);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int state = 0; state < 3; ++state) {
    QRectF cell(state * 27, 0, 27, height);
    // The normal state gets no background, so the colour of the title bar shows through around the
    // glyph.
    if (state > 0) {
      QColor b = hoverBack;
      if (state == 2) b = b.darker(120);
      p.fillRect(cell, b);
    }
    p.setPen(QPen(state ? hoverInk : ink, 1.6));
    p.setBrush(Qt::NoBrush);
    QPointF c = cell.center();
    switch (glyph) {
      case 0:  // minimise
        p.drawLine(QPointF(c.x() - 5, c.y() + 3), QPointF(c.x() + 5, c.y() + 3));
        break;
      case 1:  // maximise
        p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
        break;
      case 2:  // restore
        p.drawRect(QRectF(c.x() - 5, c.y() - 2, 8, 8));
        // The visible edge of the rear window. It starts on the top side of the front square and
        // ends on its right side, so no line crosses the front one.
        p.drawPolyline(QPolygonF({QPointF(c.x() - 2, c.y() - 2), QPointF(c.x() - 2, c.y() - 5),
                                  QPointF(c.x() + 6, c.y() - 5), QPointF(c.x() + 6, c.y() + 3),
                                  QPointF(c.x() + 3, c.y() + 3)}));
        break;
      default:  // close
        p.drawLine(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() + 5, c.y() + 5));
        p.drawLine(QPointF(c.x() + 5, c.y() - 5), QPointF(c.x() - 5, c.y() + 5));
        break;
    }
  }
  return img;
}

// Builds the style sheet that picks one state out of each strip. The object names must match those
// QTitleBar gives its buttons, the file names those written by Skins, and the ":/res/" start the
// prefix in the resource list.
QByteArray TitleSheet(const QString& folder) {
  QString css;
  struct B { const char* name; const char* file; bool close; } buttons[] = {
      {"ButtonMin", "min.png", false}, {"ButtonMax", "max.png", false},
      {"ButtonRestore", "restore.png", false}, {"ButtonClose", "close.png", true}};
  for (const B& b : buttons) {
    QString url = QString(":/res/Skin/%1/%2").arg(folder, b.file);
    // The four numbers are the slices cut off at the top, right, bottom and left. Cutting 54 from
    // the right leaves pixels 0 to 26, the normal state; hover cuts 27 on both sides and pressed
    // 54 from the left.
    css += QString("QPushButton#%1{border-image:url(%2) 0 54 0 0;%3}\n")
               .arg(b.name, url, b.close ? "border-top-right-radius:3;" : "");
    css += QString("QPushButton#%1:hover{border-image:url(%2) 0 27 0 27;}\n").arg(b.name, url);
    // A pressed button is usually hovered as well, and of equally specific rules the last one
    // wins, so this rule has to come after the hover rule.
    css += QString("QPushButton#%1:pressed{border-image:url(%2) 0 0 0 54;}\n").arg(b.name, url);
  }
  return css.toLatin1();
}

bool Skins(const QString& root) {
  // The folder name is used for the picture folder, the name of the style sheet and the addresses
  // inside it.
  struct S { const char* folder; QColor ink, hoverInk, hoverBack, closeInk, closeBack; } sets[] = {
      // light glyphs for the dark skin
      {"TitleButton", QColor(230, 230, 230), Qt::white, QColor(80, 80, 84), Qt::white, QColor(232, 17, 35)},
      // dark glyphs for the light skins, red close on hover and press
      {"DarkTitleButton", QColor(40, 40, 40), Qt::black, QColor(0, 0, 0, 40), QColor(200, 0, 0),
       QColor(255, 255, 255, 120)}};
  for (const S& s : sets) {
    QString f = QString("Skin/%1/").arg(s.folder);
    // The glyph numbers 0 to 3 follow the switch in TitleButton. Only the close button takes its
    // own hover colours, and the first failed write ends the run.
    if (!Save(root, f + "min.png", TitleButton(27, 0, s.ink, s.hoverInk, s.hoverBack)) ||
        !Save(root, f + "max.png", TitleButton(22, 1, s.ink, s.hoverInk, s.hoverBack)) ||
        !Save(root, f + "restore.png", TitleButton(22, 2, s.ink, s.hoverInk, s.hoverBack)) ||
        !Save(root, f + "close.png", TitleButton(27, 3, s.ink, s.closeInk, s.closeBack)) ||
        !SaveText(root, QString("Skin/%1.css").arg(s.folder), TitleSheet(s.folder)))
      return false;
  }
  return true;
}

// Each step runs only while ok still holds, so nothing more is written after the first failure.
bool Icons(const QString& root) {
  bool ok = Save(root, "Icon/QuorvaneTools32.png", ProgramIcon(32, QColor(52, 120, 220), 0)) &&
            Save(root, "Icon/QuorvaneShows32.png", ProgramIcon(32, QColor(40, 160, 110), 1)) &&
            Save(root, "Icon/Kalvimark32.png", ProgramIcon(32, QColor(200, 90, 40), 2));
  ok = ok && Save(root, "Icon/MultiLanguage64.png", Icon(64, [](QPainter& p) {
         Disc(p, QColor(70, 140, 220));
         p.setPen(QPen(Qt::white, 2.5));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QRectF(18, 8, 28, 48));
         p.drawLine(QPointF(6, 32), QPointF(58, 32));
         p.drawLine(QPointF(32, 4), QPointF(32, 60));
         // At 14 units from the centre the disc is about 24 units wide to each side; the line
         // reaches 21 and so stays inside it.
         p.drawLine(QPointF(11, 18), QPointF(53, 18));
         p.drawLine(QPointF(11, 46), QPointF(53, 46));
       }));
  ok = ok && Save(root, "Icon/Default.png", Icon(24, [](QPainter& p) {
         Disc(p, QColor(90, 170, 90));
         p.setPen(QPen(Qt::white, 6));
         // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. Starting
         // at 30 and spanning 300 degrees leaves a gap of 60 degrees on the right, which makes a
         // "C".
         p.drawArc(QRectF(18, 18, 28, 28), 30 * 16, 300 * 16);
       }));
  ok = ok && Save(root, "Icon/English.png", Icon(24, [](QPainter& p) {
         p.fillRect(QRectF(2, 12, 60, 40), QColor(20, 50, 130));
         // The white cross is 10 units wide and the red one over it 5, which leaves a white border
         // of 2.5 units on each side.
         p.setPen(QPen(Qt::white, 10));
         p.drawLine(QPointF(2, 32), QPointF(62, 32));
         p.drawLine(QPointF(32, 12), QPointF(32, 52));
         p.setPen(QPen(QColor(200, 30, 40), 5));
         p.drawLine(QPointF(2, 32), QPointF(62, 32));
         p.drawLine(QPointF(32, 12), QPointF(32, 52));
       }));
  ok = ok && Save(root, "Icon/FolderLang.png", Icon(24, [](QPainter& p) {
         p.setPen(QPen(QColor(170, 120, 20), 2));
         p.setBrush(QColor(245, 200, 80));
         p.drawRect(QRectF(4, 18, 56, 38));
         p.drawRect(QRectF(4, 10, 22, 8));
       }));
  ok = ok && Save(root, "Icon/OK.png", Icon(24, [](QPainter& p) {
         Disc(p, QColor(40, 150, 60));
         p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.drawPolyline(QPolygonF({QPointF(18, 33), QPointF(28, 43), QPointF(46, 22)}));
       }));
  ok = ok && Save(root, "Icon/Cfg128.png", Icon(128, [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(110, 120, 140));
         // With the origin in the centre, rotate() turns the teeth around the middle of the wheel.
         // Eight turns of 45 degrees bring the axes back to where they started.
         p.translate(32, 32);
         for (int i = 0; i < 8; ++i) {
           // A tooth reaches from 28 to 14 units off the centre, so it overlaps the wheel body of
           // radius 20 and leaves no gap.
           p.drawRect(QRectF(-5, -28, 10, 14));
           p.rotate(45);
         }
         p.drawEllipse(QRectF(-20, -20, 40, 40));
         p.setBrush(Qt::white);
         p.drawEllipse(QRectF(-8, -8, 16, 16));
       }));
  ok = ok && Save(root, "Icon/Pic128.png", Icon(128, [](QPainter& p) {
         p.setPen(QPen(QColor(60, 70, 90), 2));
         p.setBrush(QColor(200, 225, 250));
         p.drawRect(QRectF(6, 12, 52, 40));
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(60, 140, 70));
         p.drawPolygon(QPolygonF({QPointF(8, 50), QPointF(24, 28), QPointF(36, 42), QPointF(44, 34),
                                  QPointF(56, 50)}));
       }));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object, whose constructor loads the platform plugin; it
  // lets the tool run on a machine without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_make_core_res <output folder>\n");
    // The exit code is 2 for a missing argument, 1 for a failed write and 0 on success.
    return 2;
  }
  QString root = QString::fromLocal8Bit(argv[1]) + "/res";
  if (!Icons(root) || !Skins(root)) {
    std::fprintf(stderr, "qv_make_core_res: cannot write into %s\n", argv[1]);
    return 1;
  }
  // The prefix joined with a relative path gives the name used at run time, such as
  // ":/res/Icon/OK.png". The list has to lie in the res folder itself, because its entries are
  // resolved from there.
  QByteArray qrc = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/res\">\n";
  for (const QString& f : gFiles) qrc += "  <file>" + f.toUtf8() + "</file>\n";
  qrc += "</qresource>\n</RCC>\n";
  QFile out(root + "/core.qrc");
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(qrc) != qrc.size()) return 1;
  return 0;
}
