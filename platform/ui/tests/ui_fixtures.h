// Small pictures made by the tests: image strips in a private resource folder.
#pragma once

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

#include "platform/ui/toolbar_images.h"

namespace qvtest {

// Saves a strip of square images, one colour each, as <id>.png under dir.
inline bool WriteStrip(const QTemporaryDir& dir, UINT id, const std::vector<QColor>& colours, int size = 16) {
  QImage strip(size * static_cast<int>(colours.size()), size, QImage::Format_ARGB32);
  for (size_t i = 0; i < colours.size(); ++i)
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) strip.setPixelColor(static_cast<int>(i) * size + x, y, colours[i]);
  return strip.save(dir.filePath(QString::number(id) + ".png"));
}

inline QColor IconColour(const QIcon& icon, QIcon::Mode mode = QIcon::Normal, int size = 16) {
  QImage image = icon.pixmap(size, size, mode).toImage();
  return image.isNull() ? QColor() : image.pixelColor(size / 2, size / 2);
}

}  // namespace qvtest
