// Icon tables: which picture a program's command or resource id gets from the
// line-icon vocabulary. One row a picture:
//
//   # comment
//   <id>  <size>  <icon> [<icon> ...]  [states=<letters>]
//
// id: the resource id (or any name of letters, digits, "_" and "-"), the
// picture becomes ":/bitmap/<id>.png" with ":/bitmap/<id>@2x.png" beside it.
// size: "16" for 16 x 16 images, or "54x55". One icon makes one picture; more
// make a strip, left to right, as toolbars cut it ("-" leaves an empty image).
// states: the strip holds each icon in these looks, in this order: N normal,
// H hot, P pressed, D disabled (a flat button's strip is "NHPD").
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

struct IconTableRow {
  QString id;
  QSize size;
  QStringList icons;  // "-" for an empty image
  QString states;     // empty: the normal look only
  int line = 0;
};

// False, with "<file>:<line>: <what>" in error, at the first bad row.
bool ParseIconTable(const QString& text, const QString& fileName, std::vector<IconTableRow>& rows, QString& error);
// The row's picture at scale 1 or 2 (the @2x form).
QImage RenderIconTableRow(const IconTableRow& row, int scale);

}  // namespace qv
