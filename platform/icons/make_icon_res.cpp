// Draws the pictures of an icon table and the resource list that compiles
// them in; also lists the vocabulary and draws a sheet of all of it.
//   qv_make_icon_res <table> <output folder> <resource prefix> <name>
//   qv_make_icon_res --list
//   qv_make_icon_res --sheet <out.png> [dark]
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

#include "platform/icons/icon_table.h"
#include "platform/icons/line_icons.h"

namespace {

int Fail(const QString& what) {
  std::fprintf(stderr, "qv_make_icon_res: %s\n", qPrintable(what));
  return 1;
}

// A missing or unreadable old file simply falls through to the writing below.
bool Write(const QString& path, const QByteArray& bytes) {
  // Unchanged files keep their time, so the resources are not rebuilt.
  QFile old(path);
  if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return true;
  // QSaveFile writes to a temporary file and only commit() puts it in place, so a short or failed
  // write leaves the previous file as it was.
  QSaveFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

QByteArray Png(const QImage& img) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

int Sheet(const QString& out, bool dark) {
  const QStringList names = qv::LineIconNames();
  const int cols = 12, cell = 96;
  // The row count is rounded up so that a partly filled last row still gets its full height: 150
  // names give (150 + 11) / 12 = 13 rows, 1248 pixels.
  QImage sheet(cols * cell, ((names.size() + cols - 1) / cols) * cell, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(dark ? QColor(53, 53, 53) : QColor(240, 240, 240));
  QPainter p(&sheet);
  QFont f = p.font();
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(dark ? Qt::white : Qt::black);
  for (int i = 0; i < names.size(); ++i) {
    const int x = (i % cols) * cell, y = (i / cols) * cell;
    int off = 4;
    for (int s : {16, 24, 48}) {
      QImage icon = qv::RenderLineIcon(names[i], QSize(s, s));
      if (dark) icon = qv::ToDarkInk(icon);
      p.drawImage(x + off, y + 6, icon);
      off += s + 4;
    }
    p.drawText(QRect(x, y + 58, cell, 30), Qt::AlignHCenter | Qt::TextWordWrap, names[i]);
  }
  // The painter must let go of the image before it is saved.
  p.end();
  return sheet.save(out) ? 0 : Fail("cannot write " + out);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while the application object is built, so this has to come first;
  // it lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  // value(0) gives an empty string when there are no arguments, so a bare call ends at the usage
  // message.
  if (args.value(0) == "--list") {
    QTextStream(stdout) << qv::LineIconNames().join('\n') << "\nbadges: " << qv::LineIconBadges().join(' ') << '\n';
    return 0;
  }
  if (args.value(0) == "--sheet" && args.size() >= 2) return Sheet(args[1], args.value(2) == "dark");
  if (args.size() != 4) return Fail("usage: qv_make_icon_res <table> <output folder> <resource prefix> <name>");
  const QString table = args[0], dir = args[1], prefix = args[2], name = args[3];
  QFile in(table);
  if (!in.open(QIODevice::ReadOnly)) return Fail("cannot read " + table);
  std::vector<qv::IconTableRow> rows;
  QString error;
  // The whole table is parsed before the folder is made, so a bad table leaves no output behind.
  if (!qv::ParseIconTable(QString::fromUtf8(in.readAll()), table, rows, error)) return Fail(error);
  if (!QDir().mkpath(dir)) return Fail("cannot make " + dir);
  QByteArray qrc = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"" + prefix.toUtf8() + "\">\n";
  for (const qv::IconTableRow& row : rows) {
    for (int scale : {1, 2}) {
      const QString file = row.id + (scale == 2 ? "@2x.png" : ".png");
      if (!Write(dir + "/" + file, Png(qv::RenderIconTableRow(row, scale)))) return Fail("cannot write " + file);
      qrc += "  <file>" + file.toUtf8() + "</file>\n";
    }
  }
  qrc += "</qresource>\n</RCC>\n";
  // The list goes out last, once the pictures it names are all in place.
  if (!Write(dir + "/" + name + ".qrc", qrc)) return Fail("cannot write the resource list");
  return 0;
}
