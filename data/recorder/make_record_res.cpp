// Draws the screen recorder's pictures as SVG and renders them into PNG
// resources: the six button strips (normal, hover, pressed, disabled), the
// option sheet's 64-pixel page icons on the transparent magenta and the
// program icon, with the resource list that compiles them in.
// Usage: qv_make_record_res <output folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kButton = 36;  // a frame of a button strip, square
constexpr int kPage = 64;

QStringList gFiles;

QString Svg(const QString& body) {
  return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">%1</svg>")
      .arg(body);
}

// The glyph of each button over a plate; state 0 normal, 1 hover, 2 pressed, 3 disabled.
QString ButtonSvg(const QString& glyph, const QString& colour, int state) {
  // A translucent blue wash under the mouse and when pressed: it reads on a
  // light and a dark face alike, so the dark skin leaves it (and the glyphs'
  // edges blended into it) as it is.
  static const char* washes[] = {"0", "0.18", "0.34", "0"};
  QString ink = state == 3 ? QStringLiteral("#a8a8a8") : colour;
  QString plate =
      QStringLiteral("<rect x=\"2\" y=\"2\" width=\"44\" height=\"44\" rx=\"6\" fill=\"#3a72b5\" fill-opacity=\"%1\"/>")
          .arg(QString::fromLatin1(washes[state]));
  QString body = glyph;
  body.replace(QStringLiteral("INK"), ink);
  return Svg(plate + body);
}

QImage Render(const QString& svg, int w, int h, QColor background = Qt::transparent) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(background);
  QSvgRenderer r(svg.toUtf8());
  QPainter p(&img);
  r.render(&p);
  return img;
}

bool Save(const QString& root, const QString& rel, const QImage& img) {
  QDir().mkpath(QFileInfo(root + "/" + rel).absolutePath());
  if (!img.save(root + "/" + rel, "PNG")) return false;
  gFiles << rel;
  return true;
}

bool SaveStrip(const QString& root, int id, const QString& glyph, const QString& colour) {
  QImage strip(kButton * 4, kButton, QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  for (int s = 0; s < 4; ++s) p.drawImage(s * kButton, 0, Render(ButtonSvg(glyph, colour, s), kButton, kButton));
  p.end();
  // Marked as the suite's line pictures: on a dark skin their neutral ink turns
  // light and the disabled grey dark, while the red and green stay.
  strip.setText(QStringLiteral("QvLineIcon"), QStringLiteral("1"));
  return Save(root, QStringLiteral("bitmap/%1.png").arg(id), strip);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_make_record_res <output folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);

  // Screen: a screen with a selection's corners.
  const QString screen =
      "<rect x=\"7\" y=\"10\" width=\"34\" height=\"24\" rx=\"2\" fill=\"none\" stroke=\"INK\" stroke-width=\"3\"/>"
      "<path d=\"M20 38h8M24 34v4\" stroke=\"INK\" stroke-width=\"3\"/>"
      "<path d=\"M14 16h6M14 16v5M34 28h-6M34 28v-5\" stroke=\"#e0483c\" stroke-width=\"2.5\" fill=\"none\"/>";
  const QString record = "<circle cx=\"24\" cy=\"24\" r=\"13\" fill=\"INK\"/>";
  const QString cont = "<path d=\"M17 11l19 13-19 13z\" fill=\"INK\"/>";
  const QString pause = "<rect x=\"14\" y=\"12\" width=\"7\" height=\"24\" fill=\"INK\"/>"
                        "<rect x=\"27\" y=\"12\" width=\"7\" height=\"24\" fill=\"INK\"/>";
  const QString stop = "<rect x=\"12\" y=\"12\" width=\"24\" height=\"24\" rx=\"2\" fill=\"INK\"/>";
  const QString option =
      "<circle cx=\"24\" cy=\"24\" r=\"11\" fill=\"none\" stroke=\"INK\" stroke-width=\"6\" stroke-dasharray=\"5.2 3.4\"/>"
      "<circle cx=\"24\" cy=\"24\" r=\"7\" fill=\"none\" stroke=\"INK\" stroke-width=\"3.5\"/>";
  // The slate ink is near enough to grey to count as neutral ink.
  bool ok = SaveStrip(root, 171, screen, "#40546e") && SaveStrip(root, 174, record, "#d8342c") &&
            SaveStrip(root, 170, cont, "#2f8f4e") && SaveStrip(root, 173, pause, "#40546e") &&
            SaveStrip(root, 175, stop, "#40546e") && SaveStrip(root, 172, option, "#59606b");

  // Page icons System, Video, Audio side by side; magenta is transparent.
  const QString pages[] = {
      "<rect x=\"6\" y=\"9\" width=\"36\" height=\"26\" rx=\"3\" fill=\"#3a72b5\"/>"
      "<rect x=\"10\" y=\"13\" width=\"28\" height=\"18\" fill=\"#e9f1fb\"/>"
      "<path d=\"M16 41h16M24 35v6\" stroke=\"#3a72b5\" stroke-width=\"3\"/>",
      "<rect x=\"4\" y=\"13\" width=\"28\" height=\"22\" rx=\"3\" fill=\"#d8342c\"/>"
      "<path d=\"M32 21l12-7v20l-12-7z\" fill=\"#d8342c\"/><circle cx=\"18\" cy=\"24\" r=\"5\" fill=\"#ffffff\"/>",
      "<rect x=\"18\" y=\"5\" width=\"12\" height=\"24\" rx=\"6\" fill=\"#2f8f4e\"/>"
      "<path d=\"M12 22a12 12 0 0 0 24 0M24 34v8M17 42h14\" fill=\"none\" stroke=\"#2f8f4e\" stroke-width=\"3\"/>"};
  QImage strip(kPage * 3, kPage, QImage::Format_ARGB32);
  strip.fill(QColor(255, 0, 255));
  {
    QPainter p(&strip);
    for (int i = 0; i < 3; ++i) {
      // Rendered over transparency first, so no edge is blended with the magenta.
      QImage icon = Render(Svg(pages[i]), kPage, kPage);
      for (int y = 0; y < kPage; ++y)
        for (int x = 0; x < kPage; ++x) {
          QColor c = icon.pixelColor(x, y);
          if (c.alpha() >= 128) strip.setPixelColor(i * kPage + x, y, QColor(c.red(), c.green(), c.blue()));
        }
    }
  }
  ok = ok && Save(root, "bitmap/167.png", strip);

  const QString icon = Svg(
      "<rect x=\"3\" y=\"8\" width=\"42\" height=\"30\" rx=\"4\" fill=\"#2b4f7e\"/>"
      "<rect x=\"7\" y=\"12\" width=\"34\" height=\"22\" fill=\"#e9f1fb\"/>"
      "<circle cx=\"24\" cy=\"23\" r=\"7\" fill=\"#d8342c\"/><path d=\"M16 43h16\" stroke=\"#2b4f7e\" stroke-width=\"3\"/>");
  ok = ok && Save(root, "icon/record.png", Render(icon, 48, 48));
  QFile svg(root + "/icon/record.svg");
  ok = ok && svg.open(QIODevice::WriteOnly) && svg.write(icon.toUtf8()) > 0;
  svg.close();

  QFile qrc(root + "/record.qrc");
  if (!ok || !qrc.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "qv_make_record_res: cannot write into %s\n", argv[1]);
    return 1;
  }
  QTextStream out(&qrc);
  out << "<RCC><qresource prefix=\"/\">\n";
  for (const QString& f : gFiles) out << "  <file>" << f << "</file>\n";
  out << "</qresource></RCC>\n";
  return 0;
}
