// Draws the suite's photo frames into a folder: each a 600 x 600 PNG with a
// transparent middle and its description beside it. The layouts a frame
// allows follow its design: full pictures (film, instant photo) are only
// stretched (1), corner ornaments sit in the corners (2), borders surround
// the picture (4), patterned borders allow both (6).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "platform/slimxml/slimxml.h"

namespace {

// Paints decorative frames with QPainter and saves each as a PNG with a small XML description of
// the same base name. The drawing functions start from a square image of kSide pixels and return
// it finished; most begin with a transparent one and add opaque parts at the edge, while two
// designs cut their openings out with the Clear mode. main holds a table that binds a title and a
// layout type to a drawing call, and passes each result to Write. The Qt application object must
// exist before the drawing starts, as one design draws text and needs fonts.
constexpr int kSide = 600;

// The fill is needed because a new QImage has undefined pixels, and the designs leave the middle
// untouched. The premultiplied format is the one QPainter blends into most efficiently; Write
// converts it for saving.
QImage Blank() {
  QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// Opaque band of width w around the edge, painted by fill, with a clear middle.
void Band(QPainter& p, int w, const QBrush& fill, int radius = 0) {
  // The band is the full square minus the inner one, so the middle is never painted. With w = 70
  // the opening runs from 70 to 530 on both axes.
  QPainterPath outer, inner;
  outer.addRect(0, 0, kSide, kSide);
  if (radius > 0)
    inner.addRoundedRect(w, w, kSide - 2 * w, kSide - 2 * w, radius, radius);
  else
    inner.addRect(w, w, kSide - 2 * w, kSide - 2 * w);
  p.fillPath(outer.subtracted(inner), fill);
}

// Makes the band look raised and lit from the top left: the outer top and left edges and the inner
// bottom and right edges are light, the other four dark. The inner lines lie 2 pixels inside the
// band (at 68 and 532 for w = 70), so a 3 pixel pen doesn't spill into the opening. The painter
// keeps the dark pen afterwards.
void Bevel(QPainter& p, int w, QColor light, QColor dark) {
  p.setPen(QPen(light, 3));
  p.drawLine(2, 2, kSide - 2, 2);
  p.drawLine(2, 2, 2, kSide - 2);
  p.drawLine(w - 2, kSide - w + 2, kSide - w + 2, kSide - w + 2);
  p.drawLine(kSide - w + 2, w - 2, kSide - w + 2, kSide - w + 2);
  p.setPen(QPen(dark, 3));
  p.drawLine(2, kSide - 2, kSide - 2, kSide - 2);
  p.drawLine(kSide - 2, 2, kSide - 2, kSide - 2);
  p.drawLine(w - 2, w - 2, kSide - w + 2, w - 2);
  p.drawLine(w - 2, w - 2, w - 2, kSide - w + 2);
}

// Wood: grain lines over a warm band, mitred corners.
QImage Wood(QColor base, int w) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Band(p, w, base);
  // Seeding from the colour gives each wood its own grain and repeats it on the next run. Changing
  // a base colour therefore changes the grain too.
  std::mt19937 rng(base.rgb());
  std::uniform_int_distribution<int> off(0, w);
  // The grain lines below cross the whole image, so without this clip they would run through the
  // transparent middle.
  p.setClipPath([&] {
    QPainterPath outer, inner;
    outer.addRect(0, 0, kSide, kSide);
    inner.addRect(w, w, kSide - 2 * w, kSide - 2 * w);
    return outer.subtracted(inner);
  }());
  for (int i = 0; i < 26; ++i) {
    // One offset serves all four sides, measured inwards from each edge, so the grain is mirrored.
    // The 3 pixel drift along the line keeps it from looking ruled.
    const int d = off(rng);
    // The shade cycles through 115, 125, 135 and 145 and the width through 1, 2 and 3; as the
    // cycles differ in length, a pairing returns only after 12 lines.
    p.setPen(QPen(base.darker(115 + i % 4 * 10), 1 + i % 3));
    p.drawLine(0, d, kSide, d + 3);
    p.drawLine(0, kSide - d, kSide, kSide - d - 3);
    p.drawLine(d, 0, d + 3, kSide);
    p.drawLine(kSide - d, 0, kSide - d - 3, kSide);
  }
  p.setClipping(false);
  p.setPen(QPen(base.darker(160), 2));
  p.drawLine(0, 0, w, w);
  p.drawLine(kSide, 0, kSide - w, w);
  p.drawLine(0, kSide, w, kSide - w);
  p.drawLine(kSide, kSide, kSide - w, kSide - w);
  Bevel(p, w, base.lighter(140), base.darker(180));
  return img;
}

// Book: a leather band with gold tooling.
QImage Book(QColor leather, QColor gold, int w) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Band(p, w, leather);
  p.setPen(QPen(gold, 3));
  p.setBrush(Qt::NoBrush);
  // Both gold lines scale with the band and stay on it: for w = 70 they start 21 and 56 pixels in
  // from the edge.
  p.drawRect(QRectF(w * 0.3, w * 0.3, kSide - w * 0.6, kSide - w * 0.6));
  p.setPen(QPen(gold, 1.5));
  p.drawRect(QRectF(w * 0.8, w * 0.8, kSide - w * 1.6, kSide - w * 1.6));
  p.setBrush(gold);
  for (QPointF c : {QPointF(w / 2.0, w / 2.0), QPointF(kSide - w / 2.0, w / 2.0), QPointF(w / 2.0, kSide - w / 2.0),
                    QPointF(kSide - w / 2.0, kSide - w / 2.0)}) {
    QPainterPath star;
    for (int i = 0; i < 8; ++i) {
      // Eight points 45 degrees apart alternate between a long and a short radius, which makes a
      // star with four tips. For w = 70 the radii are 21 and 8.4, so the star fits the corner
      // square of the band.
      const double a = i * M_PI / 4, r = i % 2 ? w * 0.12 : w * 0.3;
      QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
      i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
  }
  Bevel(p, w, leather.lighter(150), leather.darker(200));
  return img;
}

// Frame: a plain gallery frame with a mat.
QImage Gallery(QColor frame, QColor mat, int w) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Band(p, w, mat);
  // Painted over the mat, this covers only its outer third: with w = 90 the frame takes 0 to 30
  // and the mat shows from 30 to 90. The order of the two bands matters, since the wider one would
  // hide the narrower.
  Band(p, w / 3, frame);
  Bevel(p, w / 3, frame.lighter(160), frame.darker(200));
  p.setPen(QPen(mat.darker(130), 2));
  // No brush has been set on this painter, so only the outline is drawn and the opening stays
  // clear.
  p.drawRect(w - 1, w - 1, kSide - 2 * w + 2, kSide - 2 * w + 2);
  return img;
}

// Flower: blossoms and leaves in the corners.
void Blossom(QPainter& p, QPointF c, double r, QColor petal, QColor heart) {
  p.setPen(Qt::NoPen);
  // Five petals sit 72 degrees apart at 0.6 r from the centre. Each has a radius of 0.5 r, so
  // neighbours overlap and the flower reaches 1.1 r in all. The heart comes last to cover the spot
  // where the petals meet.
  for (int i = 0; i < 5; ++i) {
    const double a = i * 2 * M_PI / 5;
    QRadialGradient g(c + QPointF(r * 0.6 * std::cos(a), r * 0.6 * std::sin(a)), r * 0.6);
    g.setColorAt(0, petal.lighter(130));
    g.setColorAt(1, petal);
    p.setBrush(g);
    p.drawEllipse(c + QPointF(r * 0.6 * std::cos(a), r * 0.6 * std::sin(a)), r * 0.5, r * 0.5);
  }
  p.setBrush(heart);
  p.drawEllipse(c, r * 0.3, r * 0.3);
}

// Places one large and two small blossoms on a cross of leaves in every corner. Later shapes cover
// earlier ones, so the order is line, leaves, blossoms.
QImage Flower(QColor petal, QColor leaf, bool band) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (band) {
    p.setPen(QPen(leaf, 6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(18, 18, kSide - 36, kSide - 36);
  }
  const QPointF corners[] = {{60, 60}, {kSide - 60.0, 60}, {60, kSide - 60.0}, {kSide - 60.0, kSide - 60.0}};
  for (QPointF c : corners) {
    p.setPen(Qt::NoPen);
    p.setBrush(leaf);
    for (int i = 0; i < 4; ++i) {
      // Saving and restoring the painter keeps the moves and turns from adding up from leaf to
      // leaf. The leaves point along the diagonals at 45, 135, 225 and 315 degrees, each reaching
      // from 18 to 86 units from the corner point.
      p.save();
      p.translate(c);
      p.rotate(i * 90 + 45);
      p.drawEllipse(QPointF(52, 0), 34, 13);
      p.restore();
    }
    Blossom(p, c, 46, petal, QColor(250, 210, 70));
    // The side blossoms are shifted towards the middle of the image, along the edges: a corner at
    // x = 60 gets one at 140, a corner at 540 one at 460.
    Blossom(p, c + QPointF(c.x() < kSide / 2 ? 80 : -80, 0), 24, petal.lighter(115), QColor(250, 220, 90));
    Blossom(p, c + QPointF(0, c.y() < kSide / 2 ? 80 : -80), 24, petal.lighter(115), QColor(250, 220, 90));
  }
  return img;
}

// Pattern: a band of repeated shapes (dots, diamonds, checks).
QImage Pattern(QColor back, QColor ink, int kind, int w) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Band(p, w, back);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  // Half the band's width per shape puts two rows on each side: w = 60 gives centres at 15 and 45.
  const int step = w / 2;
  auto stamp = [&](double x, double y) {
    switch (kind) {
      case 0: p.drawEllipse(QPointF(x, y), step * 0.3, step * 0.3); break;
      case 1: {
        QPolygonF d;
        d << QPointF(x, y - step * 0.4) << QPointF(x + step * 0.4, y) << QPointF(x, y + step * 0.4)
          << QPointF(x - step * 0.4, y);
        p.drawPolygon(d);
        break;
      }
      default:
        // Centres lie half a step into their cell, so the two quotients add up to a whole number
        // that grows by one per cell. With step 30, (15, 15) gives 1 and is painted, (45, 15)
        // gives 2 and is left out.
        if (int(x / step + y / step) % 2) p.drawRect(QRectF(x - step / 2.0, y - step / 2.0, step, step));
        break;
    }
  };
  for (double x = step / 2.0; x < kSide; x += step)
    for (double y = step / 2.0; y < kSide; y += step)
      if (x < w || y < w || x > kSide - w || y > kSide - w) stamp(x, y);
  p.setPen(QPen(ink.darker(130), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(w, w, kSide - 2 * w, kSide - 2 * w);
  return img;
}

// Pocket: photo-album corner pockets.
QImage Pocket(QColor paper, bool lace) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const int s = 130;
  // Each row holds the corner first and then the two ends on the edges; the gradient and the lace
  // line rely on that order.
  const QPointF corners[4][3] = {{{0, 0}, {s, 0}, {0, s}},
                                 {{kSide, 0}, {kSide - s, 0}, {kSide, s}},
                                 {{0, kSide}, {s, kSide}, {0, kSide - s}},
                                 {{kSide, kSide}, {kSide - s, kSide}, {kSide, kSide - s}}};
  for (const auto& c : corners) {
    QPolygonF tri;
    tri << c[0] << c[1] << c[2];
    // The shade runs from the corner to the middle of the slanted edge, (0, 0) to (65, 65) for the
    // first pocket.
    QLinearGradient g(c[0], (c[1] + c[2]) / 2);
    g.setColorAt(0, paper.darker(120));
    g.setColorAt(1, paper);
    p.setPen(QPen(paper.darker(170), 2));
    p.setBrush(g);
    p.drawPolygon(tri);
    if (lace) {
      p.setPen(QPen(Qt::white, 2, Qt::DotLine));
      // Both ends are pulled a tenth of the way back to the corner, so the dots run parallel to
      // the slanted edge: from (117, 0) to (0, 117).
      p.drawLine(c[1] * 0.9 + c[0] * 0.1, c[2] * 0.9 + c[0] * 0.1);
    }
  }
  return img;
}

// Film: a strip of film around the picture, sprocket holes on two sides.
QImage Film(QColor base) {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Band(p, 70, base);
  // Clear mode erases what it covers. In the normal mode a transparent fill would leave the opaque
  // film unchanged and there would be no holes.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  for (int x = 20; x < kSide - 20; x += 40) {
    p.fillRect(QRect(x, 18, 22, 30), Qt::transparent);
    p.fillRect(QRect(x, kSide - 48, 22, 30), Qt::transparent);
  }
  // Back to normal blending, or the frame numbers would be erased out of the film instead of drawn
  // on it.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setPen(QColor(240, 180, 60));
  QFont f = p.font();
  f.setPixelSize(14);
  p.setFont(f);
  // The baseline at 64 puts the 14 pixel digits between the holes, which end at 48, and the
  // picture's edge at 70.
  for (int i = 0; i < 6; ++i) p.drawText(40 + i * 95, 64, QString::number(i + 1) + "A");
  return img;
}

// Instant photo: a white card with a wide bottom margin.
QImage Instant(QColor card) {
  QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  img.fill(card);
  QPainter p(&img);
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  // The opening is 528 wide and 440 high. It leaves 36 pixels at the top and sides and 124 at the
  // bottom.
  p.fillRect(QRect(36, 36, kSide - 72, kSide - 160), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setPen(QPen(card.darker(125), 2));
  p.drawRect(QRect(35, 35, kSide - 70, kSide - 158));
  p.setPen(QPen(card.darker(110), 4));
  p.drawRect(QRect(1, 1, kSide - 2, kSide - 2));
  return img;
}

// Saves the picture first and gives up if that fails, so no new description is written for a
// picture that couldn't be saved.
bool Write(const QString& folder, const QString& title, const QImage& img, int type) {
  const QString png = folder + "/" + title + ".png";
  // PNG stores colour that isn't multiplied by alpha, hence the conversion.
  if (!img.convertToFormat(QImage::Format_ARGB32).save(png, "PNG")) return false;
  slim::XmlDocument doc;
  slim::XmlNode* f = doc.addChild(u"Frame")->addChild(u"file");
  const QString name = title + ".png";
  // utf16() points into the string's own buffer, so name and xml are kept as variables that
  // outlive the calls using them.
  f->setAttribute(u"name", reinterpret_cast<const char16_t*>(name.utf16()));
  f->setAttribute(u"type", type);
  f->setAttribute(u"author", u"Quorvane");
  const QString xml = folder + "/" + title + ".xml";
  return doc.save(reinterpret_cast<const char16_t*>(xml.utf16()), slim::UTF_16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_make_frames <output folder>\n");
    return 2;
  }
  // Must come before the application object, which picks its platform plugin on construction.
  // Offscreen lets the tool run on a build machine without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  // The drawing is stored as a call, not as an image, so only one finished frame needs to be in
  // memory at a time.
  struct Row {
    const char* title;
    std::function<QImage()> draw;
    int type;
  };
  // Titles become file names and must be unique, or a later row overwrites an earlier one.
  const Row rows[] = {
      {"Book_1", [] { return Book(QColor(110, 30, 30), QColor(212, 175, 55), 70); }, 4},
      {"Book_2", [] { return Book(QColor(25, 50, 95), QColor(220, 190, 90), 60); }, 4},
      {"Book_3", [] { return Book(QColor(30, 80, 45), QColor(230, 200, 110), 80); }, 6},
      {"Book_4", [] { return Book(QColor(60, 40, 30), QColor(200, 160, 80), 50); }, 4},
      {"Frame_1", [] { return Gallery(QColor(30, 30, 30), QColor(245, 242, 235), 90); }, 4},
      {"Frame_2", [] { return Gallery(QColor(180, 150, 90), QColor(250, 248, 240), 80); }, 4},
      {"Frame_3", [] { return Gallery(QColor(240, 240, 240), QColor(60, 60, 70), 70); }, 6},
      {"Frame_4", [] { return Gallery(QColor(120, 20, 40), QColor(235, 225, 210), 100); }, 1},
      {"Frame_5", [] { return Gallery(QColor(70, 90, 120), QColor(220, 228, 238), 60); }, 6},
      {"Flower_1", [] { return Flower(QColor(230, 90, 130), QColor(70, 140, 70), false); }, 2},
      {"Flower_2", [] { return Flower(QColor(250, 200, 60), QColor(60, 120, 60), false); }, 2},
      {"Flower_3", [] { return Flower(QColor(150, 110, 220), QColor(80, 150, 90), true); }, 6},
      {"Flower_4", [] { return Flower(QColor(240, 240, 250), QColor(90, 160, 100), false); }, 2},
      {"Flower_5", [] { return Flower(QColor(240, 120, 60), QColor(100, 130, 50), true); }, 1},
      {"Pattern_1", [] { return Pattern(QColor(250, 245, 230), QColor(200, 60, 60), 0, 60); }, 6},
      {"Pattern_2", [] { return Pattern(QColor(30, 60, 110), QColor(240, 210, 90), 1, 64); }, 6},
      {"Pattern_3", [] { return Pattern(QColor(255, 255, 255), QColor(30, 30, 30), 2, 48); }, 4},
      {"Pattern_4", [] { return Pattern(QColor(235, 250, 240), QColor(60, 150, 110), 0, 44); }, 6},
      {"Pattern_5", [] { return Pattern(QColor(250, 230, 240), QColor(200, 80, 150), 1, 52); }, 6},
      {"Pattern_6", [] { return Pattern(QColor(240, 240, 200), QColor(120, 90, 40), 2, 60); }, 4},
      {"Pocket_1", [] { return Pocket(QColor(30, 30, 30), false); }, 2},
      {"Pocket_2", [] { return Pocket(QColor(200, 170, 120), true); }, 2},
      {"Pocket_3", [] { return Pocket(QColor(180, 40, 60), true); }, 2},
      {"Pocket_4", [] { return Pocket(QColor(240, 235, 220), false); }, 2},
      {"Wood_1", [] { return Wood(QColor(150, 100, 55), 70); }, 4},
      {"Wood_2", [] { return Wood(QColor(95, 60, 35), 60); }, 4},
      {"Wood_3", [] { return Wood(QColor(200, 160, 110), 80); }, 6},
      {"Wood_4", [] { return Wood(QColor(120, 70, 40), 50); }, 4},
      {"Film_1", [] { return Film(QColor(25, 22, 20)); }, 1},
      {"Film_2", [] { return Film(QColor(70, 45, 25)); }, 1},
      {"Instant_1", [] { return Instant(QColor(252, 252, 248)); }, 1},
      {"Instant_2", [] { return Instant(QColor(250, 235, 215)); }, 1},
  };
  // The first failure ends the run with exit code 1; frames already written stay in the folder.
  for (const Row& r : rows)
    if (!Write(folder, QString::fromLatin1(r.title), r.draw(), r.type)) {
      std::fprintf(stderr, "qv_make_frames: cannot write %s\n", r.title);
      return 1;
    }
  return 0;
}
