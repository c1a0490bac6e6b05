/*
 * Turns the text of an icon table into rows, and a row into a picture. ParseIconTable goes through
 * the lines in order and checks sizes, state letters and icon names as it meets them, so
 * RenderIconTableRow can draw a parsed row without an error path of its own. The first bad line
 * ends the work and leaves no rows.
 */
#include "platform/icons/icon_table.h"

#include <QPainter>
#include <QRegularExpression>

#include <set>

#include "platform/icons/line_icons.h"

namespace qv {

namespace {

bool ParseSize(const QString& text, QSize& size) {
  static const QRegularExpression re(QStringLiteral("^(\\d{1,3})(?:x(\\d{1,3}))?$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return false;
  const int w = m.captured(1).toInt();
  // One number stands for both sides: "16" gives 16 x 16, "54x55" gives 54 x 55. At most three
  // digits match, so toInt cannot overflow.
  const int h = m.captured(2).isEmpty() ? w : m.captured(2).toInt();
  if (w < 8 || h < 8 || w > 256 || h > 256) return false;
  size = QSize(w, h);
  return true;
}

IconState StateOf(QChar c) {
  switch (c.unicode()) {
    case 'H': return IconState::Hot;
    case 'P': return IconState::Pressed;
    case 'D': return IconState::Disabled;
    // N lands here too; the parser lets no other letter through.
    default: return IconState::Normal;
  }
}

}  // namespace

bool ParseIconTable(const QString& text, const QString& fileName, std::vector<IconTableRow>& rows, QString& error) {
  static const QRegularExpression idRe(QStringLiteral("^[A-Za-z0-9_-]+$"));
  static const QRegularExpression statesRe(QStringLiteral("^[NHPD]{1,8}$"));
  rows.clear();
  std::set<QString> ids;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    auto fail = [&](const QString& what) {
      error = QStringLiteral("%1:%2: %3").arg(fileName).arg(i + 1).arg(what);
      // Rows already read are dropped, so a caller gets the whole table or nothing.
      rows.clear();
      return false;
    };
    QString line = lines[i];
    const int hash = line.indexOf(QLatin1Char('#'));
    if (hash >= 0) line.truncate(hash);
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) continue;
    IconTableRow row;
    row.line = i + 1;
    row.id = words[0];
    if (!idRe.match(row.id).hasMatch()) return fail(QStringLiteral("\"%1\" is not an id").arg(row.id));
    if (!ids.insert(row.id).second) return fail(QStringLiteral("id %1 is given twice").arg(row.id));
    if (words.size() < 3) return fail(QStringLiteral("id %1 needs a size and at least one icon").arg(row.id));
    if (!ParseSize(words[1], row.size))
      return fail(QStringLiteral("\"%1\" is not a size (16, or 54x55; 8 to 256)").arg(words[1]));
    for (int w = 2; w < words.size(); ++w) {
      const QString& word = words[w];
      if (word.startsWith(QLatin1String("states="))) {
        // A later states= word replaces an earlier one, and an empty one fails the pattern.
        row.states = word.mid(7);
        if (!statesRe.match(row.states).hasMatch())
          return fail(QStringLiteral("\"%1\": states are letters of N, H, P, D").arg(word));
        continue;
      }
      if (word.contains(QLatin1Char('='))) return fail(QStringLiteral("unknown option \"%1\"").arg(word));
      if (word != QLatin1String("-") && !HasLineIcon(word))
        return fail(QStringLiteral("no icon named \"%1\"").arg(word));
      row.icons << word;
    }
    if (row.icons.isEmpty()) return fail(QStringLiteral("id %1 has no icon").arg(row.id));
    rows.push_back(row);
  }
  return true;
}

QImage RenderIconTableRow(const IconTableRow& row, int scale) {
  const QString looks = row.states.isEmpty() ? QStringLiteral("N") : row.states;
  const QSize cell = row.size * scale;
  // Two icons with the looks NHPD make 8 cells: at 16 x 16 and scale 2 the strip is 256 x 32.
  const int count = static_cast<int>(row.icons.size() * looks.size());
  QImage strip(cell.width() * count, cell.height(), QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  int k = 0;
  for (const QString& icon : row.icons) {
    for (QChar look : looks) {
      if (icon != QLatin1String("-")) {
        QImage one = RenderLineIconState(icon, cell, StateOf(look));
        p.drawImage(k * cell.width(), 0, one);
      }
      // An empty image takes its cells too: for "-" with NHPD, k moves on by four and leaves them
      // transparent.
      ++k;
    }
  }
  p.end();
  strip.setText(QStringLiteral("QvLineIcon"), QStringLiteral("1"));
  return strip;
}

}  // namespace qv
