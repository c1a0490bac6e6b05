#include "platform/ui/toolbar_images.h"

#include <QFile>
#include <QPixmap>

namespace qv {

namespace {
QString gRoot = QStringLiteral(":/bitmap");
}

void SetImageResourceRoot(const QString& root) { gRoot = root; }

QString ImageResourcePath(UINT resId) {
  for (const char* ext : {".png", ".bmp"}) {
    QString path = gRoot + QLatin1Char('/') + QString::number(resId) + QLatin1String(ext);
    if (QFile::exists(path)) return path;
  }
  return QString();
}

QIcon LoadIconResource(UINT resId) {
  CToolBarImages picture;
  return picture.LoadSingle(resId) ? picture.GetIcon(0) : QIcon();
}

bool CToolBarImages::Take(QImage image, bool single) {
  strip_ = QImage();
  if (image.isNull()) return false;
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (transparent_.isValid()) {
    const QRgb key = transparent_.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
  }
  if (single) size_ = image.size();
  strip_ = image;
  return true;
}

bool CToolBarImages::Load(UINT resId) { return LoadFile(ImageResourcePath(resId)); }

bool CToolBarImages::LoadFile(const QString& path) { return Take(path.isEmpty() ? QImage() : QImage(path), false); }

bool CToolBarImages::LoadSingle(UINT resId) {
  QString path = ImageResourcePath(resId);
  return Take(path.isEmpty() ? QImage() : QImage(path), true);
}

int CToolBarImages::GetCount() const {
  if (strip_.isNull() || size_.width() <= 0) return 0;
  return strip_.width() / size_.width();
}

QImage CToolBarImages::GetImage(int index) const {
  if (index < 0 || index >= GetCount()) return QImage();
  return strip_.copy(index * size_.width(), 0, size_.width(), qMin(size_.height(), strip_.height()));
}

QIcon CToolBarImages::GetIcon(int index) const {
  QImage image = GetImage(index);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace qv
