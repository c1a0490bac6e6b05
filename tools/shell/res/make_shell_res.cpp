// Draws the shell's own pictures (start-page tiles, caption buttons, the menu
// logo, the option sheet's icons, the shared toolbar strip, the colour
// button's strip, the palette glyph and the program icon) and the resource
// list that compiles them in. Usage: qv_make_shell_res <output folder>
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

// Drawing and saving are kept apart: painters return a QImage each, main collects them in a table
// with their ids, and Save writes them out one by one. This list is the only state the steps
// share. Save appends the relative name of each picture it has written, and main turns the names
// into shell.qrc, so the list file has to come after the saving. Tile painters work in design
// units through Draw, caption glyphs through Glyph, and the strips directly in pixels.
QStringList gFiles;
// Tile pictures are drawn at the height the largest start page shows them.
constexpr int kTile = 144;
// Full white is for strokes and solid shapes. kSoft is the same white at alpha 90 of 255, about 35
// percent, so the background behind a tile shows through filled areas.
const QColor kInk(255, 255, 255);
const QColor kSoft(255, 255, 255, 90);

// The id becomes the file name: 238 gives bitmap/238.png. The name is kept relative to root
// because shell.qrc lies in root and resource lists resolve their entries from their own folder.
// The result of mkpath is not looked at; a missing folder shows up as a failed save.
bool Save(const QString& root, int id, const QImage& img) {
  const QString rel = QStringLiteral("bitmap/%1.png").arg(id);
  QDir().mkpath(root + "/bitmap");
  if (!img.save(root + "/" + rel, "PNG")) return false;
  // Reached only after a successful write, so the resource list never names a picture that this
  // run failed to save.
  gFiles << rel;
  return true;
}

// A new QImage has undefined pixels, so the fill is needed before anything is painted over it.
QImage Canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// A picture drawn on a grid of 256 units a side (512 × 256 for wide tiles).
QImage Draw(int w, int h, int units, const std::function<void(QPainter&)>& fn) {
  // Callers pass the pixel size and the number of units the height stands for; fn then paints in
  // units and need not know the pixels.
  QImage img = Canvas(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Both axes are scaled by the height, which keeps units square on wide tiles. For 288 × 144
  // pixels and 256 units the factor is 0.5625, so x runs to 512 and the point (342, 50) lands at
  // about (192, 28).
  p.scale(h / double(units), h / double(units));
  fn(p);
  return img;
}

// The width is in the painter's current units, not pixels: 8 units on a 144-pixel tile come out
// 4.5 pixels thick. The round caps also matter to the dashed lines made from this pen, as they
// lengthen each dash.
QPen Line(double width, QColor c = kInk) {
  QPen pen(c, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// A photo: a frame with a sun and two hills inside.
void Photo(QPainter& p, const QRectF& r, double pen = 8, bool filled = true) {
  // The save and restore pair hands pen, brush and clip back as the caller had them. Several tiles
  // go on drawing with their earlier pen after a photo and depend on this.
  p.save();
  p.setPen(Line(pen));
  p.setBrush(filled ? QBrush(kSoft) : QBrush(Qt::NoBrush));
  p.drawRoundedRect(r, r.width() * 0.06, r.width() * 0.06);
  // The frame's stroke is centred on the edge of r, so half its width lies inside. Clipping by
  // that half keeps the sun and hills, whose path runs to the very edges of r, from painting over
  // the frame.
  p.setClipRect(r.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
  p.setBrush(kInk);
  p.setPen(Qt::NoPen);
  const double w = r.width(), h = r.height();
  // Both radii come from the width, so the sun stays round in a photo of any proportion. For the
  // rectangle (30, 50, 160, 130) the centre is (145.2, 89) and the radius 14.4.
  p.drawEllipse(QPointF(r.left() + w * 0.72, r.top() + h * 0.3), w * 0.09, w * 0.09);
  QPainterPath hills;
  // Heights are fractions measured from the top, so the peak at 0.45 is taller than the one at
  // 0.58. The path starts and ends on the bottom edge to give a closed shape to fill.
  hills.moveTo(r.left(), r.bottom());
  hills.lineTo(r.left(), r.top() + h * 0.8);
  hills.lineTo(r.left() + w * 0.35, r.top() + h * 0.45);
  hills.lineTo(r.left() + w * 0.6, r.top() + h * 0.72);
  hills.lineTo(r.left() + w * 0.78, r.top() + h * 0.58);
  hills.lineTo(r.right(), r.top() + h * 0.8);
  hills.lineTo(r.right(), r.bottom());
  hills.closeSubpath();
  p.drawPath(hills);
  p.restore();
}

// Eight corners lie 45 degrees apart, alternating between the full radius and 0.28 of it, which
// gives four points. With r = 34 the inner corners are 9.52 from the centre. Pen and brush are
// left changed, so a caller sets its own before drawing on.
void Star(QPainter& p, QPointF c, double r) {
  QPainterPath s;
  for (int i = 0; i < 8; ++i) {
    double a = i * M_PI / 4;
    double rr = i % 2 ? r * 0.28 : r;
    // Sine for x and minus cosine for y put corner 0 straight above the centre, since y grows
    // downwards.
    QPointF pt(c.x() + rr * std::sin(a), c.y() - rr * std::cos(a));
    i ? s.lineTo(pt) : s.moveTo(pt);
  }
  s.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPath(s);
}

// The last of the n lines is cut to 60 percent of the width, like the end of a paragraph. The pen
// stays changed afterwards.
void TextLines(QPainter& p, double x, double y, double w, int n, double gap = 18) {
  p.setPen(Line(8, QColor(255, 255, 255, 200)));
  for (int i = 0; i < n; ++i) p.drawLine(QPointF(x, y + i * gap), QPointF(x + (i == n - 1 ? w * 0.6 : w), y + i * gap));
}

// Tiles ---------------------------------------------------------------------

QImage PageDesign(bool second) {
  return Draw(2 * kTile, kTile, 256, [&](QPainter& p) {
    // Pages side by side, the middle one in front.
    auto page = [&](QRectF r, int layout) {
      p.setPen(Line(7));
      p.setBrush(QColor(255, 255, 255, 60));
      p.drawRoundedRect(r, 8, 8);
      // Content keeps 14 units from the page edge on all sides: a page of 160 × 210 leaves 132 ×
      // 182 for its photo and text.
      QRectF in = r.adjusted(14, 14, -14, -14);
      if (layout == 0) {
        Photo(p, QRectF(in.left(), in.top(), in.width(), in.height() * 0.55), 6);
        TextLines(p, in.left(), in.top() + in.height() * 0.7, in.width(), 3);
      } else if (layout == 1) {
        // Two photos share the row with 10 units between them. A page 130 wide has 102 inside, so
        // each photo gets (102 - 10) / 2 = 46.
        double half = (in.width() - 10) / 2;
        Photo(p, QRectF(in.left(), in.top(), half, in.height() * 0.45), 5);
        Photo(p, QRectF(in.left() + half + 10, in.top(), half, in.height() * 0.45), 5);
        Photo(p, QRectF(in.left(), in.top() + in.height() * 0.5, in.width(), in.height() * 0.5), 5);
      } else {
        p.setPen(Line(6));
        p.setBrush(Qt::NoBrush);
        // Width serves for both diameters, which keeps this a circle; 15 percent on the left plus
        // 70 percent across centres it.
        p.drawEllipse(QRectF(in.left() + in.width() * 0.15, in.top(), in.width() * 0.7, in.width() * 0.7));
        TextLines(p, in.left(), in.top() + in.height() * 0.72, in.width(), 2);
      }
    };
    if (!second) {
      page(QRectF(40, 50, 130, 170), 1);
      page(QRectF(342, 50, 130, 170), 2);
      page(QRectF(176, 26, 160, 210), 0);
    } else {
      page(QRectF(60, 40, 180, 180), 1);
      page(QRectF(270, 40, 180, 180), 0);
      Star(p, QPointF(250, 30), 22);
    }
  });
}

QImage Editor() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    Photo(p, QRectF(30, 50, 160, 130));
    // A brush across the corner.
    p.save();
    // The origin moves to the joint of handle and tip, so the handle is drawn upwards with
    // negative y, the tip downwards, and both turn about that joint. Turning by 40 degrees is
    // clockwise here and leans the handle to the right, its end near (238, 81).
    p.translate(180, 150);
    p.rotate(40);
    p.setPen(Line(6));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(QRectF(-10, -90, 20, 90), 8, 8);
    p.setBrush(kInk);
    QPainterPath tip;
    tip.moveTo(-12, 0);
    tip.lineTo(12, 0);
    tip.quadTo(14, 30, 0, 52);
    tip.quadTo(-14, 30, -12, 0);
    p.drawPath(tip);
    // Back to grid coordinates; without this the painted stroke below would be shifted and turned
    // with the brush.
    p.restore();
    p.setPen(Line(9));
    p.setBrush(Qt::NoBrush);
    QPainterPath stroke;
    stroke.moveTo(40, 220);
    stroke.cubicTo(80, 190, 110, 240, 150, 210);
    p.drawPath(stroke);
  });
}

QImage Combine() {
  // The four photos differ in size but fill one square from 36 to 220 in both directions, with
  // gaps of 8 units. Changing one size means moving its neighbours.
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    Photo(p, QRectF(36, 36, 110, 84), 6);
    Photo(p, QRectF(154, 36, 66, 84), 6);
    Photo(p, QRectF(36, 128, 66, 92), 6);
    Photo(p, QRectF(110, 128, 110, 92), 6);
  });
}

QImage Browser(bool second) {
  return Draw(2 * kTile, kTile, 256, [&](QPainter& p) {
    if (!second) {
      // A strip of thumbnails and a magnifier.
      for (int i = 0; i < 3; ++i) Photo(p, QRectF(40 + i * 130, 70, 110, 86), 6);
      p.setPen(Line(12));
      // The lens is nearly transparent and painted after the thumbnails, so the third one, from
      // 300 to 410, stays visible through it.
      p.setBrush(QColor(255, 255, 255, 40));
      p.drawEllipse(QPointF(380, 150), 46, 46);
      p.drawLine(QPointF(414, 184), QPointF(456, 226));
    } else {
      // A folder holding photos.
      p.setPen(Line(8));
      p.setBrush(QColor(255, 255, 255, 50));
      QPainterPath folder;
      folder.moveTo(130, 80);
      folder.lineTo(200, 80);
      folder.lineTo(220, 100);
      folder.lineTo(380, 100);
      folder.lineTo(380, 220);
      folder.lineTo(130, 220);
      folder.closeSubpath();
      p.drawPath(folder);
      // The photos come after the folder's back and reach above its top edge at 100, so they seem
      // to stand in it.
      Photo(p, QRectF(170, 50, 90, 70), 6);
      Photo(p, QRectF(250, 40, 90, 70), 6);
      p.setBrush(QColor(255, 255, 255, 90));
      // The front is painted last. It is outlined with the 8-unit pen set for the folder, which
      // Photo has restored.
      p.drawRoundedRect(QRectF(120, 120, 270, 104), 8, 8);
    }
  });
}

// Sixteen equal steps alternate between the full radius and 0.78 of it. Each step adds a corner at
// its start and its end, so the jump to the next radius becomes the side of a tooth. With r = 48
// the valleys lie at 37.44.
void Gear(QPainter& p, QPointF c, double r) {
  QPainterPath g;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    double a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
    double rr = i % 2 ? r * 0.78 : r;
    QPointF p0(c.x() + rr * std::cos(a0), c.y() + rr * std::sin(a0));
    QPointF p1(c.x() + rr * std::cos(a1), c.y() + rr * std::sin(a1));
    i ? g.lineTo(p0) : g.moveTo(p0);
    g.lineTo(p1);
  }
  g.closeSubpath();
  // A path fills by the odd-even rule unless told otherwise, so an ellipse inside the outline
  // becomes a hole rather than more ink.
  g.addEllipse(c, r * 0.32, r * 0.32);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPath(g);
}

QImage Batch() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    // Two more pictures behind the first, only their edges showing.
    p.setPen(Line(6));
    p.setBrush(Qt::NoBrush);
    QPainterPath back;
    // Only the uncovered edges are traced. The front photo is translucent, and whole rectangles
    // behind it would show through. The second moveTo starts a separate outline in the same path.
    back.moveTo(70, 80);
    back.lineTo(70, 38);
    back.lineTo(200, 38);
    back.lineTo(200, 130);
    back.lineTo(180, 130);
    back.moveTo(50, 80);
    back.lineTo(50, 60);
    back.lineTo(180, 60);
    back.lineTo(180, 80);
    p.drawPath(back);
    Photo(p, QRectF(30, 80, 130, 100), 6);
    Gear(p, QPointF(182, 184), 48);
  });
}

QImage Import() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    // A memory card, an arrow, a folder.
    p.setPen(Line(8));
    p.setBrush(QColor(255, 255, 255, 60));
    QPainterPath card;
    card.moveTo(40, 40);
    card.lineTo(100, 40);
    card.lineTo(120, 60);
    card.lineTo(120, 140);
    card.lineTo(40, 140);
    card.closeSubpath();
    p.drawPath(card);
    // The card's contacts, three short strokes at x = 60, 78 and 96.
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(60 + i * 18, 56), QPointF(60 + i * 18, 76));
    p.drawRoundedRect(QRectF(110, 150, 110, 72), 8, 8);
    p.drawLine(QPointF(110, 150), QPointF(140, 150));
    p.setPen(Line(12));
    QPainterPath arrow;
    arrow.moveTo(90, 160);
    arrow.quadTo(100, 200, 150, 188);
    // The brush has to go before the arrow is drawn: an open path is filled as if it were closed,
    // which would turn the curve into a blob.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.drawLine(QPointF(150, 188), QPointF(132, 172));
    p.drawLine(QPointF(150, 188), QPointF(130, 200));
  });
}

QImage Effect() {
  return Draw(2 * kTile, kTile, 256, [](QPainter& p) {
    Photo(p, QRectF(60, 60, 190, 140));
    p.save();
    // The origin is the wand's tip. The bar runs along positive y and the turn of -45 degrees
    // sends it to the lower right, away from the stars. The lighter 26-unit piece starts at the
    // origin and so marks the tip.
    p.translate(330, 170);
    p.rotate(-45);
    p.setPen(Line(6));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(-9, 0, 18, 130), 6, 6);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawRoundedRect(QRectF(-9, 0, 18, 26), 4, 4);
    p.restore();
    Star(p, QPointF(320, 90), 34);
    Star(p, QPointF(390, 60), 18);
    Star(p, QPointF(410, 130), 22);
    Star(p, QPointF(280, 50), 14);
  });
}

QImage Cosmetology() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    // A face in profile with a sparkle on the cheek.
    p.setPen(Line(9));
    p.setBrush(QColor(255, 255, 255, 50));
    QPainterPath face;
    // The outline runs down the left side over nose and chin, along the neck and back up behind
    // the head, ending at its starting point (150, 30) so that stroke and fill both close.
    face.moveTo(150, 30);
    face.cubicTo(80, 30, 60, 90, 78, 120);
    face.lineTo(58, 150);
    face.lineTo(80, 158);
    face.cubicTo(76, 176, 84, 184, 96, 186);
    face.cubicTo(92, 200, 100, 214, 130, 214);
    face.lineTo(140, 236);
    face.lineTo(200, 236);
    face.cubicTo(190, 200, 210, 180, 214, 130);
    face.cubicTo(218, 70, 190, 30, 150, 30);
    p.drawPath(face);
    p.setPen(Line(7));
    p.drawLine(QPointF(96, 100), QPointF(118, 96));
    Star(p, QPointF(160, 140), 24);
    Star(p, QPointF(196, 96), 12);
  });
}

// A person's outline, for the cut-out tile.
QPainterPath Person(QPointF at, double s) {
  // Sizes are multiples of s around the point at. With (128, 150) and 0.9 the head is centred at y
  // = 94.2 with radius 23.4 and the body ends at y = 213. Head and body do not touch: a gap of 6 ×
  // s, here 5.4 units, remains between them.
  QPainterPath path;
  path.addEllipse(QPointF(at.x(), at.y() - 62 * s), 26 * s, 26 * s);
  QPainterPath body;
  body.moveTo(at.x() - 56 * s, at.y() + 70 * s);
  body.cubicTo(at.x() - 56 * s, at.y() - 20 * s, at.x() - 30 * s, at.y() - 30 * s, at.x(), at.y() - 30 * s);
  body.cubicTo(at.x() + 30 * s, at.y() - 30 * s, at.x() + 56 * s, at.y() - 20 * s, at.x() + 56 * s, at.y() + 70 * s);
  body.closeSubpath();
  return path.united(body);
}

// The rings lie to the left and the blades point right, crossing almost exactly at the origin. The
// point c is therefore where the blades cross, and the angle turns the scissors about it.
void Scissors(QPainter& p, QPointF c, double angle) {
  p.save();
  p.translate(c);
  p.rotate(angle);
  p.setPen(Line(7));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(-34, 14), 14, 14);
  p.drawEllipse(QPointF(-34, -14), 14, 14);
  p.drawLine(QPointF(-22, 8), QPointF(34, -12));
  p.drawLine(QPointF(-22, -8), QPointF(34, 12));
  p.restore();
}

QImage Cutout(bool second) {
  return Draw(kTile, kTile, 256, [&](QPainter& p) {
    // The lifted-out person stands 32 units further right, so it reaches past the right edge of
    // its picture, which ends at 170.
    QPainterPath person = Person(QPointF(second ? 160 : 128, 150), 0.9);
    if (!second) {
      // The person in a picture, a dashed cut line around, the scissors on it.
      p.setPen(Line(6));
      p.setBrush(kSoft);
      p.drawRoundedRect(QRectF(30, 40, 196, 176), 12, 12);
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawPath(person);
      QPainterPathStroker around;
      // The width is the whole stroke, so the cut line runs 12 units outside the person. That is
      // enough to bridge the 5.4-unit gap under the head and make one contour of the two pieces.
      around.setWidth(24);
      // Uniting the band with the person and simplifying removes the inner edges; otherwise they
      // would be dashed as well.
      QPainterPath outline = around.createStroke(person).united(person).simplified();
      QPen dash = Line(5);
      // Dash lengths count in pen widths: at width 5 these are 10 units on and 9 off. Round caps
      // add 2.5 at both ends of a dash, leaving a visible gap of about 4.
      dash.setDashPattern({2, 1.8});
      p.setPen(dash);
      p.setBrush(Qt::NoBrush);
      p.drawPath(outline);
      Scissors(p, QPointF(196, 78), 35);
    } else {
      // Lifted out of its picture.
      p.setPen(Line(5, QColor(255, 255, 255, 150)));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(20, 70, 150, 140), 10, 10);
      p.setPen(Line(6));
      p.setBrush(kInk);
      p.drawPath(person);
      Scissors(p, QPointF(62, 46), -20);
    }
  });
}

QImage Animation() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    p.setPen(Line(8));
    p.setBrush(QColor(255, 255, 255, 50));
    p.drawRoundedRect(QRectF(28, 60, 200, 136), 10, 10);
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    // Film holes 16 wide at steps of 32 run from 40 to 216, which leaves 12 units to the frame on
    // either side. Both rows keep 10 units from the frame's top and bottom.
    for (int i = 0; i < 6; ++i) {
      p.drawRect(QRectF(40 + i * 32, 70, 16, 12));
      p.drawRect(QRectF(40 + i * 32, 174, 16, 12));
    }
    QPainterPath play;
    play.moveTo(108, 100);
    play.lineTo(160, 128);
    play.lineTo(108, 156);
    play.closeSubpath();
    p.drawPath(play);
  });
}

QImage Erase() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    p.setPen(Line(10, QColor(255, 255, 255, 130)));
    p.drawLine(QPointF(30, 200), QPointF(110, 200));
    p.save();
    p.translate(150, 130);
    p.rotate(-35);
    p.setPen(Line(7));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(QRectF(-70, -32, 140, 64), 12, 12);
    p.setBrush(QColor(255, 255, 255, 90));
    // A second, fainter layer over the left 52 units makes that end look like a sleeve.
    p.drawRoundedRect(QRectF(-70, -32, 52, 64), 12, 12);
    p.restore();
    for (int i = 0; i < 3; ++i) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 160));
      // The crumbs rise as they move right: (70, 222), (92, 218), (114, 214).
      p.drawEllipse(QPointF(70 + i * 22, 222 - i * 4), 5, 5);
    }
  });
}

// Every corner gets two strokes of length len pointing into the rectangle's sides, which is why
// the signs differ. The solid pen set here replaces a dashed one of the caller.
void Corners(QPainter& p, const QRectF& r, double len) {
  p.setPen(Line(10));
  p.drawLine(r.topLeft(), r.topLeft() + QPointF(len, 0));
  p.drawLine(r.topLeft(), r.topLeft() + QPointF(0, len));
  p.drawLine(r.topRight(), r.topRight() + QPointF(-len, 0));
  p.drawLine(r.topRight(), r.topRight() + QPointF(0, len));
  p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(len, 0));
  p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(0, -len));
  p.drawLine(r.bottomRight(), r.bottomRight() + QPointF(-len, 0));
  p.drawLine(r.bottomRight(), r.bottomRight() + QPointF(0, -len));
}

QImage Capture() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    QRectF r(40, 50, 176, 140);
    QPen dash = Line(5);
    dash.setDashPattern({2.5, 2});
    p.setPen(dash);
    p.setBrush(QColor(255, 255, 255, 50));
    p.drawRect(r);
    // The solid brackets go over the dashed outline and hide its dashes at the corners.
    Corners(p, r, 30);
    p.setPen(Line(6));
    p.drawLine(QPointF(128, 96), QPointF(128, 144));
    p.drawLine(QPointF(104, 120), QPointF(152, 120));
  });
}

QImage Record() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    p.setPen(Line(8));
    p.setBrush(QColor(255, 255, 255, 50));
    p.drawRoundedRect(QRectF(30, 44, 196, 130), 10, 10);
    p.drawLine(QPointF(128, 174), QPointF(128, 206));
    p.drawLine(QPointF(88, 210), QPointF(168, 210));
    p.setPen(Line(6));
    // Red for the record button, the one colour among the otherwise white tiles.
    p.setBrush(QColor(255, 70, 60));
    p.drawEllipse(QPointF(128, 109), 34, 34);
  });
}

QImage SplitCrop() {
  return Draw(2 * kTile, kTile, 256, [](QPainter& p) {
    // A photo cut into a grid, and crop marks around another.
    QRectF a(50, 60, 180, 140);
    Photo(p, a, 6);
    QPen dash = Line(5);
    dash.setDashPattern({2, 1.6});
    p.setPen(dash);
    // Two upright cuts at thirds, x = 110 and 170, and one level cut through the middle divide the
    // photo into six cells.
    p.drawLine(QPointF(a.left() + a.width() / 3, a.top()), QPointF(a.left() + a.width() / 3, a.bottom()));
    p.drawLine(QPointF(a.left() + 2 * a.width() / 3, a.top()), QPointF(a.left() + 2 * a.width() / 3, a.bottom()));
    p.drawLine(QPointF(a.left(), a.center().y()), QPointF(a.right(), a.center().y()));
    QRectF b(300, 70, 150, 120);
    Photo(p, b, 6);
    p.setPen(Line(9));
    // The four lines enclose the photo less 20 units a side, from (320, 90) to (430, 170). Top and
    // left lines overshoot the photo by 22 at the upper left, bottom and right lines at the lower
    // right, forming the two crossed angles of a crop sign.
    p.drawLine(QPointF(b.left() - 22, b.top() + 20), QPointF(b.right() - 20, b.top() + 20));
    p.drawLine(QPointF(b.left() + 20, b.top() - 22), QPointF(b.left() + 20, b.bottom() - 20));
    p.drawLine(QPointF(b.left() + 20, b.bottom() - 20), QPointF(b.right() + 22, b.bottom() - 20));
    p.drawLine(QPointF(b.right() - 20, b.top() + 20), QPointF(b.right() - 20, b.bottom() + 22));
  });
}

QImage Camera() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    p.setPen(Line(8));
    p.setBrush(QColor(255, 255, 255, 50));
    // The circles share one centre and must go from large to small, as each is painted over the
    // one before.
    p.drawEllipse(QPointF(128, 108), 72, 72);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawEllipse(QPointF(128, 108), 36, 36);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(128, 108), 12, 12);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(128, 180), QPointF(128, 206));
    p.drawRoundedRect(QRectF(76, 206, 104, 20), 8, 8);
  });
}

QImage Print() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    p.setPen(Line(8));
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRect(QRectF(76, 36, 104, 60));
    p.drawRoundedRect(QRectF(34, 92, 188, 84), 12, 12);
    p.setBrush(Qt::NoBrush);
    // Painted after the printer's body, so the printed sheet overlaps its lower edge and seems to
    // come out of it.
    Photo(p, QRectF(70, 150, 116, 80), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(196, 116), 7, 7);
  });
}

QImage Maker() {
  return Draw(kTile, kTile, 256, [](QPainter& p) {
    p.setPen(Line(14));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(86, 50), QPointF(86, 206));
    p.drawLine(QPointF(176, 50), QPointF(96, 128));
    p.drawLine(QPointF(110, 116), QPointF(180, 206));
    Star(p, QPointF(192, 60), 22);
  });
}

// Small pictures ----------------------------------------------------------------

// White glyphs with a dark rim, readable on light and dark captions.
QImage Glyph(int size, const std::function<void(QPainter&, const QPen&)>& fn) {
  // The drawing function runs twice, first with the wide dark pen and then with the narrow white
  // one. The difference of 4.2 and 2.2 leaves a rim of 1 unit on either side. It must therefore
  // draw with the pen it is given and set no other.
  QImage img = Canvas(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  QPen rim(QColor(0, 0, 0, 140), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPen ink(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  fn(p, rim);
  fn(p, ink);
  return img;
}

QImage ExitGlyph() {
  return Glyph(24, [](QPainter& p, const QPen& pen) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Arc angles are sixteenths of a degree, anticlockwise from three o'clock. Starting at 120 and
    // spanning 300 degrees it ends at 60, leaving a 60-degree opening at the top for the upright
    // stroke.
    p.drawArc(QRectF(5, 5, 14, 14), 120 * 16, 300 * 16);
    p.drawLine(QPointF(12, 3.5), QPointF(12, 11));
  });
}

QImage HelpGlyph() {
  return Glyph(24, [](QPainter& p, const QPen& pen) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 3, 18, 18));
    QPainterPath q;
    q.moveTo(9.2, 9.5);
    q.cubicTo(9.2, 6.5, 14.8, 6.5, 14.8, 9.5);
    q.cubicTo(14.8, 11.5, 12, 11.8, 12, 14);
    p.drawPath(q);
    // A point drawn with a round cap becomes a dot as wide as the pen, so it gets its rim in the
    // first pass like the lines.
    p.drawPoint(QPointF(12, 17.2));
  });
}

QImage SettingGlyph() {
  return Glyph(24, [](QPainter& p, const QPen& pen) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 3, 3);
    for (int i = 0; i < 8; ++i) {
      double a = i * M_PI / 4;
      // Eight spokes, 45 degrees apart, reach from radius 5.5 to 8.5. The ring drawn after them
      // has radius 5.5, so they stand on it as teeth.
      p.drawLine(QPointF(12 + 5.5 * std::cos(a), 12 + 5.5 * std::sin(a)),
                 QPointF(12 + 8.5 * std::cos(a), 12 + 8.5 * std::sin(a)));
    }
    p.drawEllipse(QPointF(12, 12), 5.5, 5.5);
  });
}

QImage SkinGlyph() {
  return Glyph(24, [](QPainter& p, const QPen& pen) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath pal;
    pal.moveTo(12, 3);
    pal.cubicTo(4, 3, 2, 10, 3.5, 14);
    pal.cubicTo(5, 18, 9, 15, 10, 18);
    pal.cubicTo(11, 21, 14, 21, 17, 19.5);
    pal.cubicTo(22, 17, 22, 3, 12, 3);
    p.drawPath(pal);
    p.drawPoint(QPointF(8, 9));
    p.drawPoint(QPointF(12.5, 7));
    p.drawPoint(QPointF(16.5, 10));
  });
}

// The tall strip beside popup menus: the name upwards and a mark.
QImage MenuLogo() {
  QImage img = Canvas(26, 200);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // After the turn, positive x runs up the strip and y runs across it. The text begins 26 units
  // up, at pixel row 168, and the dot at (9, -5) lands at pixel (14, 185), below the name.
  p.translate(19, 194);
  p.rotate(-90);
  QFont f(QStringLiteral("DejaVu Sans"));
  // A pixel size keeps the name's height independent of the screen resolution in use.
  f.setPixelSize(15);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255, 230));
  p.drawText(QPointF(26, 0), QStringLiteral("Quorvane"));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 230));
  p.drawEllipse(QPointF(9, -5), 7, 7);
  return img;
}

// 64-pixel icons on a transparent strip.
QImage SheetIcons(bool captureOnly) {
  // One icon makes a strip 64 wide, two make it 128. The capture icon is drawn by offset, so it
  // can be the first or the second.
  const int n = captureOnly ? 1 : 2;
  QImage img = Canvas(64 * n, 64);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  auto capture = [&](double x) {
    p.setPen(QPen(QColor(40, 120, 200), 3, Qt::DashLine));
    p.setBrush(QColor(40, 120, 200, 40));
    p.drawRect(QRectF(x + 10, 14, 44, 36));
    p.setPen(QPen(QColor(20, 80, 160), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x + 32, 24), QPointF(x + 32, 40));
    p.drawLine(QPointF(x + 24, 32), QPointF(x + 40, 32));
  };
  if (captureOnly) {
    capture(0);
  } else {
    // System: a monitor with a gear.
    p.setPen(QPen(QColor(70, 80, 90), 3));
    p.setBrush(QColor(120, 170, 220));
    p.drawRoundedRect(QRectF(8, 10, 48, 34), 4, 4);
    p.drawLine(QPointF(32, 44), QPointF(32, 52));
    p.drawLine(QPointF(20, 54), QPointF(44, 54));
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(32, 27), 7, 7);
    capture(64);
  }
  return img;
}

// The shared 24-pixel toolbar strip: 0 menu, 1 open, 2 skin, 3 editor,
// 4 effect, 5 page, 6 save, 7 print, 8 setting, 9 crop.
QImage ToolbarStrip() {
  QImage img = Canvas(24 * 10, 24);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // Moves to cell i, so 3 starts at pixel 72. The transform is reset first because translations
  // would add up, and pen and brush are reset so a fill from one icon does not run into the next.
  auto at = [&](int i) {
    p.resetTransform();
    p.translate(24 * i, 0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
  };
  at(0);
  for (int y : {7, 12, 17}) p.drawLine(QPointF(5, y), QPointF(19, y));
  at(1);
  p.drawRect(QRectF(4, 8, 16, 11));
  p.drawLine(QPointF(4, 8), QPointF(8, 5));
  p.drawLine(QPointF(8, 5), QPointF(12, 5));
  at(2);
  p.setBrush(QColor(230, 120, 60));
  p.drawEllipse(QRectF(4, 4, 16, 16));
  p.setBrush(QColor(60, 140, 230));
  p.drawEllipse(QRectF(7, 7, 5, 5));
  at(3);
  p.drawLine(QPointF(6, 18), QPointF(17, 7));
  p.setBrush(QColor(60, 60, 60));
  p.drawEllipse(QPointF(6, 18), 2.5, 2.5);
  at(4);
  p.drawLine(QPointF(5, 19), QPointF(15, 9));
  p.setBrush(QColor(240, 190, 40));
  p.drawEllipse(QPointF(17, 7), 3, 3);
  at(5);
  p.drawRect(QRectF(6, 4, 12, 16));
  p.drawLine(QPointF(9, 9), QPointF(15, 9));
  p.drawLine(QPointF(9, 13), QPointF(15, 13));
  at(6);
  p.drawRect(QRectF(5, 5, 14, 14));
  p.drawRect(QRectF(8, 5, 8, 5));
  at(7);
  p.drawRect(QRectF(4, 10, 16, 7));
  p.drawRect(QRectF(7, 5, 10, 5));
  p.drawRect(QRectF(7, 15, 10, 5));
  at(8);
  p.drawEllipse(QPointF(12, 12), 3, 3);
  p.drawEllipse(QPointF(12, 12), 7, 7);
  at(9);
  p.drawLine(QPointF(7, 3), QPointF(7, 17));
  p.drawLine(QPointF(7, 17), QPointF(21, 17));
  p.drawLine(QPointF(3, 7), QPointF(17, 7));
  p.drawLine(QPointF(17, 7), QPointF(17, 21));
  // Painting is finished before the image itself is changed below.
  p.end();
  // Neutral ink: the kit lightens it on the dark skins' caption bars.
  img.setText(QStringLiteral("QvLineIcon"), QStringLiteral("1"));
  return img;
}

// The colour button's strip: reset (0-10) and swap (11-21), 11 pixels each.
QImage ColorButtonStrip() {
  QImage img = Canvas(22, 11);
  QPainter p(&img);
  // The squares are drawn without smoothing to keep their edges sharp; it is switched on only for
  // the curved arrow. With a one-pixel pen a size of 5 covers 6 pixels, so the white square
  // overlaps the black one.
  p.setPen(QColor(0, 0, 0));
  p.setBrush(Qt::black);
  p.drawRect(0, 0, 5, 5);
  p.setBrush(Qt::white);
  p.drawRect(4, 4, 5, 5);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 1.2));
  // The rectangle reaches beyond the strip, but only its upper left quarter is drawn, from (19, 1)
  // round to (12, 8), which stays within the second half.
  p.drawArc(QRectF(12, 1, 14, 14), 90 * 16, 90 * 16);
  p.drawLine(QPointF(13, 5), QPointF(12, 8));
  p.drawLine(QPointF(13, 5), QPointF(15, 7));
  p.drawLine(QPointF(19, 1), QPointF(16, 0));
  p.drawLine(QPointF(19, 1), QPointF(16, 3));
  return img;
}

// The palette's caption glyph, 7 × 6: columns.
QImage PaletteGlyph() {
  QImage img(7, 6, QImage::Format_ARGB32);
  img.fill(Qt::white);
  // One-pixel black columns with two white pixels between them; the whole glyph is opaque.
  for (int x : {0, 3, 6})
    for (int y = 0; y < 6; ++y) img.setPixel(x, y, qRgb(0, 0, 0));
  return img;
}

// The program's icon: a blue rounded square with a photo and a brush.
QImage ProgramIcon(int size) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Painted on the 256-unit grid, so the gradient and every measure below follow the requested
  // size.
  p.scale(size / 256.0, size / 256.0);
  QLinearGradient g(0, 0, 0, 256);
  g.setColorAt(0, QColor(60, 150, 255));
  g.setColorAt(1, QColor(30, 80, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
  Photo(p, QRectF(44, 60, 150, 120), 12);
  p.save();
  p.translate(186, 170);
  p.rotate(40);
  p.setBrush(QColor(255, 200, 60));
  p.setPen(Line(8));
  p.drawRoundedRect(QRectF(-12, -100, 24, 100), 10, 10);
  p.setBrush(Qt::white);
  QPainterPath tip;
  tip.moveTo(-14, 0);
  tip.lineTo(14, 0);
  tip.quadTo(16, 34, 0, 58);
  tip.quadTo(-16, 34, -14, 0);
  p.drawPath(tip);
  p.restore();
  return img;
}

}  // namespace

// Returns 2 without an output folder, 1 when a picture or the list could not be written, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_make_shell_res <output folder>\n");
    return 2;
  }
  // Has to be set before the application object is made, since Qt picks its platform then.
  // Offscreen lets the tool run in a build without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Drawing text needs the application object, so the table below, which paints the menu logo,
  // must come after it.
  QGuiApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/res");
  // Filling the table paints all the pictures before the first is saved. The ids name the files,
  // so one used twice would overwrite a picture and list its name twice.
  struct {
    int id;
    QImage img;
  } pictures[] = {
      {586, PageDesign(false)}, {587, PageDesign(true)}, {238, Editor()},      {547, Combine()},
      {230, Browser(false)},    {231, Browser(true)},    {551, Batch()},       {718, Import()},
      {582, Effect()},          {305, Cosmetology()},    {676, Cutout(false)}, {677, Cutout(true)},
      {681, Animation()},       {689, Erase()},          {630, Capture()},     {703, Record()},
      {549, SplitCrop()},       {658, Camera()},         {736, Print()},       {519, Maker()},
      {641, ExitGlyph()},       {628, HelpGlyph()},      {515, SettingGlyph()}, {520, SkinGlyph()},
      {581, MenuLogo()},        {368, SheetIcons(false)}, {730, SheetIcons(true)}, {626, ToolbarStrip()},
      {304, ColorButtonStrip()}, {199, PaletteGlyph()},  {103, ProgramIcon(256)},
  };
  bool ok = true;
  // Save stands before the && so that it still runs after an earlier failure; ok stays false once
  // a picture has failed.
  for (auto& pic : pictures) ok = Save(root, pic.id, pic.img) && ok;
  QFile qrc(root + QStringLiteral("/shell.qrc"));
  // Nothing here creates root itself; it exists by now because Save makes the bitmap folder
  // beneath it.
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream out(&qrc);
  out << "<RCC>\n  <qresource prefix=\"/\">\n";
  // With the prefix "/", the entry bitmap/238.png is reached in the program as :/bitmap/238.png.
  for (const QString& f : gFiles) out << "    <file>" << f << "</file>\n";
  out << "  </qresource>\n</RCC>\n";
  // The stream buffers its text. Flushing it first lets a failed write, such as on a full disk,
  // show in the file's error state tested next.
  out.flush();
  return ok && qrc.error() == QFile::NoError ? 0 : 1;
}
