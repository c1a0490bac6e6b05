#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "recorder/engine/screen_grab.h"

QFont CreateWatermarkFont(int size) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, size));
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

void MeasureWatermark(const QFont& font, const QString& text, double* width, double* height) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF box = path.boundingRect();
  *width = box.width();
  *height = box.height();
}

void DrawWatermark(QImage& image, const WatermarkSpec& spec) {
  if (spec.text.empty() || !QGuiApplication::instance()) return;
  const QString text = QString::fromUtf16(spec.text.data(), static_cast<int>(spec.text.size()));
  const int w = image.width(), h = image.height();
  double w18, h18;
  MeasureWatermark(CreateWatermarkFont(18), text, &w18, &h18);
  if (h18 <= 0) return;
  // The outline ends up about WatermarkSize per cent of the region's height tall.
  const int em = static_cast<int>(spec.size * 0.01 * h * 18 / h18);
  if (em < 1) return;
  const QFont font = CreateWatermarkFont(em);
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF box = path.boundingRect();
  const double tw = box.width(), th = box.height();
  const int margin = static_cast<int>(0.01 * std::sqrt(static_cast<double>(w * w + h * h)));
  const int halfChar = static_cast<int>(tw / text.size() * 0.5);
  int x, y;
  switch (spec.pos) {
    case 0: x = margin; y = margin; break;
    case 1: x = margin; y = static_cast<int>(h - th - margin); break;
    case 2: x = static_cast<int>(w - tw - halfChar); y = margin; break;
    default: x = static_cast<int>(w - tw - halfChar); y = static_cast<int>(h - th - margin); break;
  }
  path.translate(x - box.left(), y - box.top());
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Seven translucent strokes add up to a soft blue halo, darkest at the letters.
  for (int pen = 1; pen <= 7; ++pen)
    painter.strokePath(path, QPen(QColor(0, 128, 192, 32), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.fillPath(path, Qt::white);
}
