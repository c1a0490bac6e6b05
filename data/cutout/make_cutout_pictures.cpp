// Draws the illustrations of the cut-out, erase and mask cut-out dialogs:
// for each, the picture with the brush marks a user paints and the result
// (a small scene: sky, hills, a potted flower). PNG files, 150 x 100.
// Usage: qv_make_cutout_pictures <folder>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Renders a fixed table of small scenes, each into its own image, and saves them as PNG files in
// the folder given on the command line. Table entries are drawing functions that layer shared
// pieces: a landscape or checkerboard first, then the flower, then brush strokes. The pieces
// change the painter's pen, brush and antialiasing and mostly leave them changed, so call order
// matters within a picture. The main loop gives every picture a fresh painter, adds the border
// last and stops at the first failed save.
constexpr int kW = 150, kH = 100;

void Background(QPainter& p) {
  QLinearGradient sky(0, 0, 0, kH);
  sky.setColorAt(0, QColor(120, 170, 230));
  sky.setColorAt(1, QColor(210, 230, 250));
  p.fillRect(0, 0, kW, kH, sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 220, 90));
  p.drawEllipse(QPointF(124, 20), 9, 9);
  QPainterPath hills;
  hills.moveTo(0, 74);
  hills.cubicTo(40, 56, 70, 84, 110, 66);
  hills.cubicTo(130, 58, 140, 62, kW, 64);
  hills.lineTo(kW, kH);
  hills.lineTo(0, kH);
  hills.closeSubpath();
  p.setBrush(QColor(110, 170, 90));
  p.drawPath(hills);
}

// The subject: a flower in a pot, in the middle.
QPainterPath Subject() {
  QPainterPath s;
  s.addEllipse(QPointF(75, 30), 15, 15);
  s.addRect(73, 40, 4, 30);
  QPainterPath pot;
  pot.moveTo(60, 66);
  pot.lineTo(90, 66);
  pot.lineTo(85, 92);
  pot.lineTo(65, 92);
  pot.closeSubpath();
  // The stem runs down to y 70 and the pot starts at 66, so the union merges that overlap into one
  // outline.
  return s.united(pot);
}

// Repeats the stem and pot coordinates of Subject(), so a change to one must be made in both or
// the mask no longer fits the flower.
void DrawSubject(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 140, 60));
  p.drawRect(QRectF(73, 40, 4, 30));
  p.setBrush(QColor(200, 110, 60));
  QPainterPath pot;
  pot.moveTo(60, 66);
  pot.lineTo(90, 66);
  pot.lineTo(85, 92);
  pot.lineTo(65, 92);
  pot.closeSubpath();
  p.drawPath(pot);
  // Each petal spans 1 to 17 pixels from the flower's centre and is turned by a further 60
  // degrees; save and restore keep the turns from adding up.
  for (int i = 0; i < 6; ++i) {
    p.save();
    p.translate(75, 30);
    p.rotate(i * 60);
    p.setBrush(QColor(230, 80, 120));
    p.drawEllipse(QPointF(0, -9), 5, 8);
    p.restore();
  }
  p.setBrush(QColor(250, 210, 60));
  p.drawEllipse(QPointF(75, 30), 5, 5);
}

// Transparency shown the usual way: grey and white squares.
void Checkers(QPainter& p) {
  // At (8, 0) the sum gives 1, grey; at (8, 8) it gives 2, white. The last column, 144 to 152, is
  // clipped by the image edge.
  for (int y = 0; y < kH; y += 8)
    for (int x = 0; x < kW; x += 8)
      p.fillRect(x, y, 8, 8, ((x + y) / 8) % 2 ? QColor(204, 204, 204) : QColor(255, 255, 255));
}

// Needs at least one point, as the first is read unchecked. Alpha 170 replaces the colour's own,
// so the picture shows through by a third.
void Stroke(QPainter& p, const QColor& c, std::initializer_list<QPointF> pts, qreal width) {
  QPainterPath path;
  auto it = pts.begin();
  path.moveTo(*it++);
  for (; it != pts.end(); ++it) path.lineTo(*it);
  QColor soft = c;
  soft.setAlpha(170);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(soft, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// Antialiasing goes off for a crisp line; a one-pixel pen reaches one past the given size, hence
// the minus 1.
void Frame(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(128, 128, 128));
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, kW - 1, kH - 1);
}

using Draw = void (*)(QPainter&);

const struct {
  const char* name;
  Draw draw;
} kPictures[] = {
    // Cut-out: green keeps the flower, red takes the sky and hills away.
    {"CutoutMarks",
     [](QPainter& p) {
       Background(p);
       DrawSubject(p);
       Stroke(p, QColor(0, 200, 0), {{75, 22}, {75, 60}, {70, 76}, {80, 86}}, 5);
       Stroke(p, QColor(230, 0, 0), {{14, 20}, {40, 40}, {24, 84}}, 7);
       Stroke(p, QColor(230, 0, 0), {{110, 44}, {132, 52}, {120, 86}}, 7);
     }},
    {"CutoutResult",
     [](QPainter& p) {
       Checkers(p);
       DrawSubject(p);
     }},
    // Erase: a kite over the hills marked red, then gone.
    {"EraseMarks",
     [](QPainter& p) {
       Background(p);
       p.setRenderHint(QPainter::Antialiasing);
       // Background() leaves no pen set, so the string needs its own; the kite, drawn afterwards,
       // covers its upper end.
       p.setPen(QPen(QColor(60, 60, 60), 1));
       p.drawLine(QPointF(34, 36), QPointF(20, 70));
       p.setPen(Qt::NoPen);
       p.setBrush(QColor(240, 200, 40));
       p.drawPolygon(QPolygonF({{34, 18}, {44, 30}, {34, 38}, {24, 30}}));
       Stroke(p, QColor(230, 0, 0), {{30, 22}, {38, 30}, {30, 38}, {26, 54}, {21, 68}}, 9);
       Stroke(p, QColor(0, 200, 0), {{60, 20}, {100, 24}}, 5);
     }},
    {"EraseResult", [](QPainter& p) { Background(p); }},
    // Mask cut-out: the grey mask with white kept and black taken away.
    {"MaskMarks",
     [](QPainter& p) {
       p.fillRect(0, 0, kW, kH, QColor(96, 96, 96));
       p.setRenderHint(QPainter::Antialiasing);
       p.setPen(Qt::NoPen);
       p.setBrush(QColor(170, 170, 170));
       p.drawPath(Subject());
       Stroke(p, QColor(255, 255, 255), {{75, 22}, {75, 60}, {72, 78}, {80, 86}}, 8);
       Stroke(p, QColor(0, 0, 0), {{12, 16}, {40, 30}, {22, 86}}, 10);
       Stroke(p, QColor(0, 0, 0), {{112, 30}, {136, 56}, {118, 88}}, 10);
     }},
    {"MaskResult",
     [](QPainter& p) {
       Checkers(p);
       // A separate layer is needed because DestinationIn scales the alpha already there: 255
       // becomes 60, a faint landscape, while the checkerboard on p stays untouched.
       QImage sub(kW, kH, QImage::Format_ARGB32_Premultiplied);
       sub.fill(Qt::transparent);
       QPainter s(&sub);
       Background(s);
       s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
       s.setRenderHint(QPainter::Antialiasing);
       s.fillRect(0, 0, kW, kH, QColor(0, 0, 0, 60));
       s.end();
       p.drawImage(0, 0, sub);
       DrawSubject(p);
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_make_cutout_pictures <folder>\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(dir)) return 1;
  for (const auto& pic : kPictures) {
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    pic.draw(p);
    Frame(p);
    // The painter must finish before its image is saved.
    p.end();
    const QString file = dir + "/" + pic.name + ".png";
    if (!img.save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
