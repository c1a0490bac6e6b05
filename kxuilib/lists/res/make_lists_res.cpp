// Draws the pictures of the interface library's lists, tree and list
// toolbars (placeholders, folder and file pictures, item buttons, toolbar and
// tree icons) and the resource list that compiles them in as
// ":/kxuilib/png/<name>.png". Usage: qv_make_lists_res <output folder>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979;
// The paths of the pictures written so far, relative to the output folder; main turns them into
// the entries of the resource list.
QStringList gFiles;

// The name becomes part of the resource path: "Refresh" is written to kxuilib/png/Refresh.png and
// found at run time as ":/kxuilib/png/Refresh.png". Renaming a picture here therefore breaks the
// code that asks for it by name.
bool Save(const QString& root, const QString& name, const QImage& img) {
  QString rel = "kxuilib/png/" + name + ".png";
  // The result is not looked at, because saving fails anyway when the folder could not be made.
  QDir().mkpath(QFileInfo(root + "/" + rel).path());
  if (!img.save(root + "/" + rel, "PNG")) return false;
  // Listed only after a successful save, so the list names no picture that could not be written.
  gFiles << rel;
  return true;
}

// A w x h picture drawn on a grid of gw x gh units.
QImage Draw(int w, int h, double gw, double gh, const std::function<void(QPainter&)>& draw) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels; without this fill the parts left undrawn would show noise
  // instead of being transparent.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // From here on all coordinates and pen widths are in grid units. A 256 x 192 picture on 128 x 96
  // gets 2 pixels a unit; a 24 pixel icon on the 64 grid gets 0.375, so a pen of 7 comes out about
  // 2.6 pixels wide.
  p.scale(w / gw, h / gh);
  draw(p);
  return img;
}
// One 64 x 64 grid serves the 24, 32 and 64 pixel icons, so a glyph can be reused at another size
// without new coordinates.
QImage Icon(int size, const std::function<void(QPainter&)>& draw) { return Draw(size, size, 64, 64, draw); }

// Ten corners, 36 degrees apart, alternate between the outer and inner radius. The first angle is
// -90 degrees, which points up because y grows downwards. Callers put the centre at y = 34 rather
// than 32: with an outer radius of 30 the tips reach from 4 to about 58, which looks centred.
QPainterPath Star(QPointF c, double outer, double inner) {
  QPainterPath s;
  for (int i = 0; i < 10; ++i) {
    double a = -kPi / 2 + i * kPi / 5;
    double r = (i % 2) ? inner : outer;
    QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    i ? s.lineTo(pt) : s.moveTo(pt);
  }
  s.closeSubpath();
  return s;
}

// Two mirrored curves run from the bottom point to the notch, a quarter of the height down, and
// back. Some control points lie outside r, but the curve does not: halfway along the first one x
// is about 0.11 of the width, and the lobes rise to about 0.15 of the height.
QPainterPath Heart(QRectF r) {
  QPainterPath h;
  double x = r.x(), y = r.y(), w = r.width(), hh = r.height();
  h.moveTo(x + w / 2, y + hh);
  h.cubicTo(x - w * 0.1, y + hh * 0.55, x + w * 0.05, y - hh * 0.1, x + w / 2, y + hh * 0.25);
  h.cubicTo(x + w * 0.95, y - hh * 0.1, x + w * 1.1, y + hh * 0.55, x + w / 2, y + hh);
  return h;
}

// A landscape glyph (sun and hills) inside r.
void Landscape(QPainter& p, QRectF r, QColor hills, QColor sun) {
  // The painter is left without a pen and with the hills' brush, so a caller that draws outlines
  // afterwards has to set its own pen, as the Broken picture does.
  p.setPen(Qt::NoPen);
  p.setBrush(sun);
  // Both sides are taken from the width, which keeps the sun round in any rectangle: 60 x 44 gives
  // 9.6 x 9.6.
  p.drawEllipse(QRectF(r.x() + r.width() * 0.62, r.y() + r.height() * 0.14, r.width() * 0.16, r.width() * 0.16));
  p.setBrush(hills);
  QPainterPath m;
  m.moveTo(r.left(), r.bottom());
  m.lineTo(r.left() + r.width() * 0.32, r.top() + r.height() * 0.38);
  m.lineTo(r.left() + r.width() * 0.52, r.top() + r.height() * 0.64);
  m.lineTo(r.left() + r.width() * 0.68, r.top() + r.height() * 0.5);
  m.lineTo(r.right(), r.bottom());
  m.closeSubpath();
  p.drawPath(m);
}

// The back with its tab is drawn first and the front panel covers all below 32% of the height, so
// only a strip of the back stays visible. The tab's top lies at 12%, which leaves the upper part
// of r empty.
void FolderShape(QPainter& p, QRectF r, QColor base) {
  p.setPen(QPen(base.darker(150), r.width() / 60));
  p.setBrush(base.darker(115));
  QPainterPath back;
  back.moveTo(r.left(), r.top() + r.height() * 0.12);
  back.lineTo(r.left() + r.width() * 0.36, r.top() + r.height() * 0.12);
  back.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.24);
  back.lineTo(r.right(), r.top() + r.height() * 0.24);
  back.lineTo(r.right(), r.bottom());
  back.lineTo(r.left(), r.bottom());
  back.closeSubpath();
  p.drawPath(back);
  // The gradient spans the whole of r, not just the front panel, so the panel starts about a third
  // of the way from the light tone to the base colour.
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, base.lighter(125));
  g.setColorAt(1, base);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.32, r.width(), r.height() * 0.68), r.width() / 40,
                    r.width() / 40);
}

void Page(QPainter& p, QRectF r, QColor paper, QColor edge) {
  // The side of the folded corner: a page 48 wide gets 13.44. The paper's outline is cut along the
  // diagonal and the fold triangle shares that diagonal, so both must use the same value.
  double f = r.width() * 0.28;
  QPainterPath s;
  s.moveTo(r.left(), r.top());
  s.lineTo(r.right() - f, r.top());
  s.lineTo(r.right(), r.top() + f);
  s.lineTo(r.right(), r.bottom());
  s.lineTo(r.left(), r.bottom());
  s.closeSubpath();
  p.setPen(QPen(edge, r.width() / 30));
  p.setBrush(paper);
  p.drawPath(s);
  p.setBrush(edge.lighter(130));
  QPainterPath fold;
  fold.moveTo(r.right() - f, r.top());
  fold.lineTo(r.right() - f, r.top() + f);
  fold.lineTo(r.right(), r.top() + f);
  fold.closeSubpath();
  p.drawPath(fold);
}

// Round button: a disc with a white glyph.
QImage RoundButton(int size, QColor disc, const std::function<void(QPainter&)>& glyph) {
  // Capturing by reference is fine because the drawing function runs before Icon returns.
  return Icon(size, [&](QPainter& p) {
    p.setPen(QPen(disc.darker(140), 2));
    p.setBrush(disc);
    p.drawEllipse(QRectF(4, 4, 56, 56));
    // Set after the disc, since Plus and Cross set no pen of their own and draw with whatever the
    // painter has.
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    glyph(p);
  });
}

void Plus(QPainter& p) {
  p.drawLine(QPointF(32, 18), QPointF(32, 46));
  p.drawLine(QPointF(18, 32), QPointF(46, 32));
}

void Cross(QPainter& p) {
  p.drawLine(QPointF(21, 21), QPointF(43, 43));
  p.drawLine(QPointF(43, 21), QPointF(21, 43));
}

// The pen stays set on return, and the download pictures rely on that for the bar under their
// arrow.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor c, double width) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  // The two head strokes run back from the tip, 0.6 radians to either side of the shaft. For a
  // downward arrow of width 8 ending at (64, 66), l is 17.6 and they end near (54, 51.5) and (74,
  // 51.5).
  double a = std::atan2(to.y() - from.y(), to.x() - from.x());
  double l = width * 2.2;
  p.drawLine(to, QPointF(to.x() - l * std::cos(a - 0.6), to.y() - l * std::sin(a - 0.6)));
  p.drawLine(to, QPointF(to.x() - l * std::cos(a + 0.6), to.y() - l * std::sin(a + 0.6)));
}

const QColor kBlue(52, 120, 210), kGreen(60, 170, 90), kRed(210, 60, 60), kYellow(238, 190, 70), kGrey(130, 136, 146);

}  // namespace

// Returns 2 for a missing argument, 1 when something could not be written and 0 on success, so a
// build step can stop on it.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_make_lists_res <output folder>\n");
    return 2;
  }
  // Has to come before the application object, which picks its platform plugin when it is
  // constructed. The offscreen plugin lets the tool run on a machine without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);
  // Collected with &=, which does not short-circuit: after a failure the remaining pictures are
  // still tried, but the resource list is not written.
  bool ok = true;

  // ---- list items (drawn on a 128 x 96 grid, kept at 256 x 192)
  ok &= Save(root, "Folder", Draw(256, 192, 128, 96, [](QPainter& p) { FolderShape(p, QRectF(14, 8, 100, 80), kYellow); }));
  ok &= Save(root, "File", Draw(256, 192, 128, 96, [](QPainter& p) {
    Page(p, QRectF(40, 8, 48, 80), QColor(250, 250, 250), kGrey);
    p.setPen(QPen(kGrey.lighter(120), 3));
    // The text lines lie at y = 40, 50, 60 and 70, below the fold, which ends near 21.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(48, 40 + i * 10), QPointF(80, 40 + i * 10));
  }));
  ok &= Save(root, "Placeholder", Draw(256, 192, 128, 96, [](QPainter& p) {
    p.setPen(QPen(QColor(190, 194, 200), 2, Qt::DashLine));
    p.setBrush(QColor(236, 238, 241));
    p.drawRoundedRect(QRectF(10, 8, 108, 80), 6, 6);
    Landscape(p, QRectF(34, 28, 60, 44), QColor(200, 204, 210), QColor(214, 218, 224));
  }));
  // Uses the same frame and landscape rectangles as Placeholder, so replacing one by the other
  // moves nothing.
  ok &= Save(root, "Broken", Draw(256, 192, 128, 96, [](QPainter& p) {
    p.setPen(QPen(QColor(200, 170, 170), 2));
    p.setBrush(QColor(246, 236, 236));
    p.drawRoundedRect(QRectF(10, 8, 108, 80), 6, 6);
    Landscape(p, QRectF(34, 28, 60, 44), QColor(220, 190, 190), QColor(230, 200, 200));
    // Landscape has switched the pen off; without a new one the crack would not be drawn.
    p.setPen(QPen(kRed, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(58, 10), QPointF(66, 34), QPointF(56, 50), QPointF(68, 86)}));
  }));
  ok &= Save(root, "DownloadMore", Draw(256, 192, 128, 96, [](QPainter& p) {
    p.setPen(QPen(kBlue, 2));
    p.setBrush(QColor(232, 240, 252));
    p.drawRoundedRect(QRectF(24, 8, 80, 80), 10, 10);
    Arrow(p, QPointF(64, 22), QPointF(64, 66), kBlue, 8);
    // Drawn with the 8 unit pen Arrow left behind. The tip's stroke ends at 70 and this bar begins
    // at 72, so the two stay apart.
    p.drawLine(QPointF(42, 76), QPointF(86, 76));
  }));
  ok &= Save(root, "Import", Draw(256, 192, 128, 96, [](QPainter& p) {
    p.setPen(QPen(kGreen.darker(130), 2));
    p.setBrush(QColor(232, 246, 236));
    p.drawRoundedRect(QRectF(24, 30, 80, 58), 8, 8);
    // The shaft starts at y = 6, above the box's upper edge at 30, and ends inside it, so the
    // arrow is seen to enter the box.
    Arrow(p, QPointF(64, 6), QPointF(64, 60), kGreen, 9);
  }));
  ok &= Save(root, "Splash", Draw(256, 192, 128, 96, [](QPainter& p) {
    p.setPen(QPen(QColor(170, 176, 186), 3));
    p.setBrush(QColor(244, 245, 247));
    p.drawRoundedRect(QRectF(20, 10, 88, 66), 8, 8);
    Landscape(p, QRectF(30, 22, 68, 50), QColor(180, 186, 196), QColor(200, 206, 214));
  }));

  // ---- item buttons and marks
  ok &= Save(root, "CloseBT", RoundButton(24, kRed, Cross));
  // Same glyph and size as CloseBT with a lighter disc, so swapping the two under the mouse
  // changes only the colour.
  ok &= Save(root, "CloseBTHot", RoundButton(24, kRed.lighter(125), Cross));
  ok &= Save(root, "AddBT", RoundButton(32, kGreen, Plus));
  ok &= Save(root, "Add64", RoundButton(64, kGreen, Plus));
  ok &= Save(root, "NewMark", Icon(24, [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 130, 40));
    p.drawPath(Star(QPointF(32, 34), 30, 14));
  }));
  ok &= Save(root, "CopyMark", Icon(24, [](QPainter& p) {
    p.setPen(QPen(kBlue.darker(130), 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 8, 32, 38));
    // The second sheet is filled and drawn later, so it hides the corner of the first where they
    // overlap.
    p.setBrush(kBlue.lighter(160));
    p.drawRect(QRectF(22, 20, 32, 38));
  }));
  ok &= Save(root, "CloudMark", Icon(24, [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(6, 26, 24, 24));
    p.drawEllipse(QRectF(18, 14, 30, 30));
    p.drawEllipse(QRectF(34, 26, 24, 24));
    // Fills the gaps between the circles. It runs from the centre of the left circle (18) to that
    // of the right one (46) and ends at their lowest point (50), giving the cloud a flat base;
    // without a pen no inner edges show.
    p.drawRect(QRectF(18, 38, 28, 12));
    Arrow(p, QPointF(32, 22), QPointF(32, 46), Qt::white, 5);
  }));

  // ---- list toolbar icons (24 px)
  ok &= Save(root, "Add", RoundButton(24, kGreen, Plus));
  ok &= Save(root, "Clear", Icon(24, [](QPainter& p) {
    p.setPen(QPen(kRed.darker(120), 3));
    p.setBrush(QColor(250, 236, 236));
    p.drawRect(QRectF(16, 18, 32, 40));
    p.drawLine(QPointF(10, 14), QPointF(54, 14));
    p.drawLine(QPointF(26, 8), QPointF(38, 8));
    for (int x : {26, 32, 38}) p.drawLine(QPointF(x, 26), QPointF(x, 50));
  }));
  ok &= Save(root, "Select", Icon(24, [](QPainter& p) {
    p.setPen(QPen(kBlue, 3));
    p.setBrush(QColor(232, 240, 252));
    p.drawRoundedRect(QRectF(8, 8, 48, 48), 6, 6);
    p.setPen(QPen(kBlue, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(18, 32), QPointF(28, 42), QPointF(46, 22)}));
  }));
  // The same box as Select without the tick; the pair should keep its size and corners in common.
  ok &= Save(root, "Deselect", Icon(24, [](QPainter& p) {
    p.setPen(QPen(kGrey, 3));
    p.setBrush(QColor(242, 242, 244));
    p.drawRoundedRect(QRectF(8, 8, 48, 48), 6, 6);
  }));
  ok &= Save(root, "Refresh", Icon(24, [](QPainter& p) {
    p.setPen(QPen(kBlue, 7, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one runs
    // from 60 to 340 degrees and leaves a gap of 80 at the right; the triangle below sits on the
    // end at 60 degrees, near (42, 15).
    p.drawArc(QRectF(12, 12, 40, 40), 60 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({QPointF(36, 4), QPointF(50, 14), QPointF(34, 22)}));
  }));
  ok &= Save(root, "Download", Icon(24, [](QPainter& p) {
    Arrow(p, QPointF(32, 6), QPointF(32, 44), kBlue, 7);
    p.drawLine(QPointF(12, 56), QPointF(52, 56));
  }));
  ok &= Save(root, "OpenFolder", Icon(24, [](QPainter& p) { FolderShape(p, QRectF(6, 10, 52, 44), kYellow); }));

  // ---- tree icons (32 px) and favourite icons
  ok &= Save(root, "TreePictures", Icon(32, [](QPainter& p) {
    p.setPen(QPen(kBlue.darker(130), 2));
    p.setBrush(QColor(236, 242, 250));
    p.drawRoundedRect(QRectF(4, 10, 56, 44), 5, 5);
    Landscape(p, QRectF(10, 18, 44, 32), kBlue, kYellow);
  }));
  ok &= Save(root, "TreeHome", Icon(32, [](QPainter& p) {
    p.setPen(QPen(QColor(150, 90, 50), 2));
    p.setBrush(QColor(230, 120, 70));
    p.drawPolygon(QPolygonF({QPointF(4, 30), QPointF(32, 6), QPointF(60, 30)}));
    p.setBrush(QColor(246, 236, 220));
    // The walls start where the roof ends, at y = 30, and the roof overhangs them by 8 on both
    // sides.
    p.drawRect(QRectF(12, 30, 40, 28));
    p.setBrush(QColor(150, 90, 50));
    p.drawRect(QRectF(28, 40, 10, 18));
  }));
  ok &= Save(root, "TreeFavorites", Icon(32, [](QPainter& p) {
    p.setPen(QPen(QColor(200, 140, 20), 2));
    p.setBrush(QColor(250, 200, 60));
    p.drawPath(Star(QPointF(32, 34), 28, 12));
  }));
  ok &= Save(root, "TreeDevices", Icon(32, [](QPainter& p) {
    p.setPen(QPen(QColor(60, 64, 72), 2));
    p.setBrush(QColor(90, 96, 108));
    p.drawRoundedRect(QRectF(18, 4, 28, 56), 5, 5);
    p.setBrush(QColor(150, 200, 240));
    p.drawRect(QRectF(22, 10, 20, 40));
  }));
  ok &= Save(root, "TreeCamera", Icon(32, [](QPainter& p) {
    p.setPen(QPen(QColor(50, 54, 60), 2));
    p.setBrush(QColor(80, 86, 96));
    p.drawRoundedRect(QRectF(4, 18, 56, 36), 6, 6);
    p.drawRect(QRectF(20, 12, 20, 8));
    p.setBrush(QColor(150, 200, 240));
    p.drawEllipse(QRectF(20, 24, 24, 24));
  }));
  ok &= Save(root, "TreeDrive", Icon(32, [](QPainter& p) {
    p.setPen(QPen(QColor(70, 74, 80), 2));
    p.setBrush(QColor(200, 204, 210));
    p.drawRoundedRect(QRectF(4, 20, 56, 26), 4, 4);
    p.setBrush(kGreen);
    p.drawEllipse(QRectF(48, 30, 6, 6));
  }));
  ok &= Save(root, "TreeUsb", Icon(32, [](QPainter& p) {
    p.setPen(QPen(QColor(70, 74, 80), 2));
    p.setBrush(QColor(80, 130, 200));
    p.drawRoundedRect(QRectF(18, 20, 28, 40), 4, 4);
    p.setBrush(QColor(210, 214, 220));
    p.drawRect(QRectF(24, 4, 16, 16));
  }));
  ok &= Save(root, "TreeComputer", Icon(32, [](QPainter& p) {
    p.setPen(QPen(QColor(60, 64, 72), 2));
    p.setBrush(QColor(70, 76, 88));
    p.drawRoundedRect(QRectF(4, 8, 56, 38), 4, 4);
    p.setBrush(QColor(120, 180, 230));
    p.drawRect(QRectF(9, 13, 46, 28));
    p.setBrush(QColor(70, 76, 88));
    // The stand begins at the screen's lower edge (8 + 38 = 46) and the foot at the stand's (46 +
    // 8 = 54); moving one part means moving the others.
    p.drawRect(QRectF(24, 46, 16, 8));
    p.drawRect(QRectF(16, 54, 32, 4));
  }));
  ok &= Save(root, "TreeFolder", Icon(32, [](QPainter& p) { FolderShape(p, QRectF(4, 8, 56, 48), kYellow); }));
  ok &= Save(root, "TreeServer", Icon(32, [](QPainter& p) {
    p.setPen(QPen(kBlue.darker(140), 2));
    p.setBrush(kBlue.lighter(130));
    p.drawEllipse(QRectF(6, 6, 52, 52));
    p.setBrush(Qt::NoBrush);
    // As tall as the disc, so it touches the rim at top and bottom and reads as a meridian of the
    // globe.
    p.drawEllipse(QRectF(20, 6, 24, 52));
    p.drawLine(QPointF(6, 32), QPointF(58, 32));
  }));
  // Favourite icons a user picks for a favourite folder.
  const QColor favColors[8] = {QColor(250, 200, 60), QColor(230, 70, 110), kBlue, kGreen,
                               QColor(150, 90, 200), QColor(240, 130, 40), QColor(60, 180, 190), kGrey};
  // The index picks the colour, the shape and the name Fav0 to Fav7. A ninth entry needs its own
  // case as well as a colour, otherwise it draws the flag.
  for (int i = 0; i < 8; ++i) {
    QColor c = favColors[i];
    ok &= Save(root, QString("Fav%1").arg(i), Icon(32, [&](QPainter& p) {
      p.setPen(QPen(c.darker(150), 2));
      p.setBrush(c);
      switch (i) {
        case 0: p.drawPath(Star(QPointF(32, 34), 28, 12)); break;
        case 1: p.drawPath(Heart(QRectF(6, 8, 52, 50))); break;
        case 2:  // camera
          p.drawRoundedRect(QRectF(4, 18, 56, 36), 6, 6);
          p.setBrush(Qt::white);
          p.drawEllipse(QRectF(20, 24, 24, 24));
          break;
        case 3:  // flower
          // Petals of radius 10 sit 14 from the centre, 60 degrees apart. Neighbours are 14 apart
          // and so overlap, and the whole reaches from 8 to 56 sideways. The middle comes last and
          // covers the hole.
          for (int k = 0; k < 6; ++k) {
            double a = k * kPi / 3;
            p.drawEllipse(QPointF(32 + 14 * std::cos(a), 32 + 14 * std::sin(a)), 10, 10);
          }
          p.setBrush(QColor(250, 220, 80));
          p.drawEllipse(QPointF(32, 32), 9, 9);
          break;
        case 4:  // people
          p.drawEllipse(QRectF(22, 6, 20, 20));
          p.drawRoundedRect(QRectF(12, 30, 40, 28), 12, 12);
          break;
        case 5:  // plane
          // The outline is mirrored about x = 32, for example 38 with 26 and 60 with 4; change
          // points in pairs.
          p.drawPolygon(QPolygonF({QPointF(32, 4), QPointF(38, 26), QPointF(60, 36), QPointF(38, 36), QPointF(36, 52),
                                   QPointF(44, 60), QPointF(20, 60), QPointF(28, 52), QPointF(26, 36), QPointF(4, 36),
                                   QPointF(26, 26)}));
          break;
        case 6:  // gift
          p.drawRect(QRectF(8, 24, 48, 34));
          p.drawRect(QRectF(4, 16, 56, 10));
          p.setBrush(Qt::white);
          // The ribbon goes over box and lid, so it is drawn last and spans both, from 16 to 58.
          p.drawRect(QRectF(28, 16, 8, 42));
          break;
        default:  // flag
          p.drawRect(QRectF(12, 6, 4, 54));
          p.drawPolygon(QPolygonF({QPointF(16, 8), QPointF(56, 16), QPointF(16, 34)}));
          break;
      }
    }));
  }

  QFile qrc(root + "/kxuilib_lists.qrc");
  // After a failed picture the test stops at ok and the file is not opened, so a list from an
  // earlier run is not emptied.
  if (!ok || !qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "qv_make_lists_res: cannot write into %s\n", argv[1]);
    return 1;
  }
  // The entries are relative to the list's own folder, which is the output folder, and the prefix
  // "/" puts them at the root of the resources. Names go in unescaped, so they must hold no XML
  // special characters.
  QByteArray text = "<RCC>\n  <qresource prefix=\"/\">\n";
  for (const QString& f : gFiles) text += "    <file>" + f.toUtf8() + "</file>\n";
  text += "  </qresource>\n</RCC>\n";
  return qrc.write(text) == text.size() ? 0 : 1;
}
