// DXF drawings: read with dxflib into outlines and texts, drawn with
// QPainter onto a picture, an SVG file or a PDF file. DWG (a closed binary
// format) is not read. Needs a Qt GUI application object for the text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include "kximage/ximage.h"

class QPainter;

class CCadDrawing {
 public:
  // False when the file cannot be read or holds nothing drawable.
  bool Load(const WCHAR* path);
  bool IsEmpty() const { return m_items.empty() && m_texts.empty(); }
  // In drawing units, y upwards.
  QRectF GetBounds() const;
  // Fitted and centred into target (device units, y downwards).
  void Render(QPainter& p, const QRectF& target) const;

  struct Item {
    QPainterPath path;
    QColor color;
  };
  struct Text {
    QPointF at;
    double height;
    double angle;  // degrees, counter-clockwise
    QString text;
    QColor color;
  };
  std::vector<Item> m_items;
  std::vector<Text> m_texts;
};

// The drawing rendered into a w x h picture on white (24 bits).
bool LoadCADPreview(CxImage& img, const WCHAR* path, long w, long h);
// The drawing as SVG or PDF; the target is replaced only when complete.
bool ExportCADtoSVG(const WCHAR* inFile, const WCHAR* outFile);
bool ExportCADtoPDF(const WCHAR* inFile, const WCHAR* outFile, const WCHAR* const* values, int count);
