/*
 * Turns a picture into a mouse cursor in two steps: the picture is split into an AND and an XOR
 * mask, and the masks are then merged into one image with alpha, from which Qt builds the cursor.
 * Pure black ends up transparent and all other colours opaque.
 */
#include "tools/shell/bitmap_cursor.h"

#include <QPixmap>

bool CreateIconMasks(const QImage& bitmap, QImage* andMask, QImage* xorMask) {
  if (bitmap.isNull() || !andMask || !xorMask) return false;
  // Gives four bytes per pixel, which the QRgb row pointers below rely on.
  QImage src = bitmap.convertToFormat(QImage::Format_RGB32);
  *andMask = QImage(src.size(), QImage::Format_RGB32);
  *xorMask = QImage(src.size(), QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* a = reinterpret_cast<QRgb*>(andMask->scanLine(y));
    QRgb* x = reinterpret_cast<QRgb*>(xorMask->scanLine(y));
    for (int i = 0; i < src.width(); ++i) {
      // The top byte is masked off, so 0xFF000000 counts as black while 0xFF000001 doesn't.
      const bool black = (in[i] & 0xFFFFFF) == 0;
      a[i] = black ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
      x[i] = black ? qRgb(0, 0, 0) : (in[i] | 0xFF000000);
    }
  }
  return true;
}

std::unique_ptr<QCursor> CreateCursorFromBitmap(const QImage& bitmap, int hotX, int hotY) {
  QImage andMask, xorMask;
  if (!CreateIconMasks(bitmap, &andMask, &xorMask)) return nullptr;
  // Screen = (screen AND mask) XOR colour: where AND is white and XOR black
  // the screen shows through, elsewhere the colour covers it.
  QImage shape(andMask.size(), QImage::Format_ARGB32);
  for (int y = 0; y < shape.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(andMask.constScanLine(y));
    const QRgb* x = reinterpret_cast<const QRgb*>(xorMask.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(shape.scanLine(y));
    // A red pixel has AND black and XOR red, so it comes out opaque red.
    for (int i = 0; i < shape.width(); ++i) out[i] = (a[i] & 0xFFFFFF) ? qRgba(0, 0, 0, 0) : (x[i] | 0xFF000000);
  }
  return std::make_unique<QCursor>(QPixmap::fromImage(shape), hotX, hotY);
}
