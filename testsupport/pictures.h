// Pictures the window programs' tests compare.
#pragma once

#include <QImage>

#include "kxuilib/model/qvcanvas.h"

namespace testsupport {

// A canvas's layers merged, as a QImage (top row first); null when they do not merge.
inline QImage Merged(CQVCanvas& canvas) {
  CKXImage out;
  if (!canvas.MergeAllLayerToImage(out)) return QImage();
  return out.ToQImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace testsupport
