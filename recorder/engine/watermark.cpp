/*
 * Draws the watermark text as an outline path, so its size follows the real shape of the letters
 * and not the font's nominal height. RenderWatermark measures the text at a trial size, works out
 * the font size from that, and returns a transparent picture with the point where it belongs.
 * DrawWatermark paints that picture onto an image. A null picture means there is nothing to draw,
 * and the point is then left unset.
 */
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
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

QImage RenderWatermark(const WatermarkStyle& mark, int w, int h, QPoint* origin) {
  if (mark.text.empty() || !QGuiApplication::instance() || w <= 0 || h <= 0) return QImage();
  const QString text = QString::fromUtf16(mark.text.data(), static_cast<int>(mark.text.size()));
  double w18, h18;
  MeasureWatermark(CreateWatermarkFont(18), text, &w18, &h18);
  // Text of spaces alone has no outline, and its zero height must not reach the division below.
  if (h18 <= 0) return QImage();
  // The outline ends up about WatermarkSize per cent of the region's height tall.
  const int em = static_cast<int>(mark.size * 0.01 * h * 18 / h18);
  // With size 5, a height of 1080 and h18 of 13.5, em is about 54 * 18 / 13.5 = 72.
  if (em < 1) return QImage();
  const QFont font = CreateWatermarkFont(em);
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF box = path.boundingRect();
  const double tw = box.width(), th = box.height();
  // One per cent of the diagonal: 1920 x 1080 gives 22 pixels.
  const int margin = static_cast<int>(0.01 * std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
  const int halfChar = static_cast<int>(tw / text.size() * 0.5);
  int x, y;
  switch (mark.pos) {
    case 0: x = margin; y = margin; break;
    case 1: x = margin; y = static_cast<int>(h - th - margin); break;
    // The right-hand positions keep half an average letter's width from the edge instead of the
    // margin.
    case 2: x = static_cast<int>(w - tw - halfChar); y = margin; break;
    default: x = static_cast<int>(w - tw - halfChar); y = static_cast<int>(h - th - margin); break;
  }
  // The picture holds the text's box and room for the widest halo stroke.
  const int pad = 5;
  QImage overlay(static_cast<int>(std::ceil(tw)) + 2 * pad, static_cast<int>(std::ceil(th)) + 2 * pad,
                 QImage::Format_ARGB32_Premultiplied);
  if (overlay.isNull()) return QImage();
  overlay.fill(Qt::transparent);
  // Path coordinates start at the baseline, so the box is moved to begin at the padding.
  path.translate(pad - box.left(), pad - box.top());
  QPainter painter(&overlay);
  painter.setRenderHint(QPainter::Antialiasing);
  // Seven translucent strokes add up to a soft blue halo, darkest at the letters.
  for (int pen = 1; pen <= 7; ++pen)
    painter.strokePath(path, QPen(QColor(0, 128, 192, 32), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.fillPath(path, Qt::white);
  *origin = QPoint(x - pad, y - pad);
  return overlay;
}

void DrawWatermark(QImage& image, const WatermarkStyle& mark) {
  QPoint origin;
  const QImage overlay = RenderWatermark(mark, image.width(), image.height(), &origin);
  if (overlay.isNull()) return;
  QPainter painter(&image);
  painter.drawImage(origin, overlay);
}
