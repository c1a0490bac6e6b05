/*
 * Finds pictures by number under a root path, cuts strips into images of one size and turns these
 * into icons. Every loader ends in Take, which drops the old strips, clears the transparent colour
 * and keeps the large strip only if it is exactly twice the small one. The colour therefore has to
 * be set before loading, while the image size is read again at each cut. A successful LoadSingle
 * replaces that size with the whole picture's.
 */
#include "platform/ui/toolbar_images.h"

#include <QFile>
#include <QPixmap>

#include "platform/icons/line_icons.h"
#include "platform/ui/skin_icons.h"

namespace qv {

namespace {
QString gRoot = QStringLiteral(":/bitmap");

// With ARGB32 each pixel is one QRgb, compared with its alpha masked off: for magenta, 0xFF00FF
// matches at any alpha and becomes 0, fully transparent. An invalid colour, the default, clears
// nothing. The text tag is read first and put back last, so it does not depend on what the
// conversion keeps.
QImage Cleared(QImage image, const QColor& transparent) {
  if (image.isNull()) return image;
  const QString lineIcon = image.text(QStringLiteral("QvLineIcon"));
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (transparent.isValid()) {
    const QRgb key = transparent.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
  }
  if (!lineIcon.isEmpty()) image.setText(QStringLiteral("QvLineIcon"), lineIcon);
  return image;
}

QImage Cut(const QImage& strip, const QRect& r) {
  QImage img = strip.copy(r);
  const QString lineIcon = strip.text(QStringLiteral("QvLineIcon"));
  if (!lineIcon.isEmpty()) img.setText(QStringLiteral("QvLineIcon"), lineIcon);
  return img;
}

}  // namespace

void SetImageResourceRoot(const QString& root) { gRoot = root; }

QString ImageResourcePath(UINT resId) {
  // The .png is tried first, so it wins when both exist.
  for (const char* ext : {".png", ".bmp"}) {
    QString path = gRoot + QLatin1Char('/') + QString::number(resId) + QLatin1String(ext);
    if (QFile::exists(path)) return path;
  }
  return QString();
}

QString ImageResourcePath2x(const QString& path) {
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return QString();
  const QString large = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
  return QFile::exists(large) ? large : QString();
}

QIcon LoadIconResource(UINT resId) {
  CToolBarImages picture;
  return picture.LoadSingle(resId) ? picture.GetIcon(0) : QIcon();
}

bool CToolBarImages::Take(QImage image, QImage image2x, bool single) {
  strip_ = QImage();
  strip2x_ = QImage();
  if (image.isNull()) return false;
  strip_ = Cleared(image, transparent_);
  if (single) size_ = strip_.size();
  // A large strip that does not match the small one is left out.
  if (!image2x.isNull() && image2x.size() == strip_.size() * 2) strip2x_ = Cleared(image2x, transparent_);
  return true;
}

bool CToolBarImages::Load(UINT resId) { return LoadFile(ImageResourcePath(resId)); }

bool CToolBarImages::LoadFile(const QString& path) {
  // An empty path still goes through Take, so a failed load leaves no earlier strip behind.
  if (path.isEmpty()) return Take(QImage(), QImage(), false);
  const QString large = ImageResourcePath2x(path);
  return Take(QImage(path), large.isEmpty() ? QImage() : QImage(large), false);
}

bool CToolBarImages::LoadSingle(UINT resId) {
  const QString path = ImageResourcePath(resId);
  if (path.isEmpty()) return Take(QImage(), QImage(), true);
  const QString large = ImageResourcePath2x(path);
  return Take(QImage(path), large.isEmpty() ? QImage() : QImage(large), true);
}

// The division drops a partial image at the end: a strip 100 wide cut at 16 has 6 images and 4
// unused columns.
int CToolBarImages::GetCount() const {
  if (strip_.isNull() || size_.width() <= 0) return 0;
  return strip_.width() / size_.width();
}

QImage CToolBarImages::GetImage(int index) const {
  if (index < 0 || index >= GetCount()) return QImage();
  return Cut(strip_, QRect(index * size_.width(), 0, size_.width(), qMin(size_.height(), strip_.height())));
}

// The index counts as in the small strip, with the measures doubled: at width 16, image 3 starts
// at x = 96 and is 32 wide.
QImage CToolBarImages::GetImage2x(int index) const {
  if (strip2x_.isNull() || index < 0 || index >= GetCount()) return QImage();
  return Cut(strip2x_, QRect(index * size_.width() * 2, 0, size_.width() * 2, qMin(size_.height() * 2, strip2x_.height())));
}

QIcon CToolBarImages::GetIcon(int index) const {
  QImage image = GetImage(index);
  if (image.isNull()) return QIcon();
  // An image of the strip with nothing drawn in it is no picture.
  bool blank = true;
  for (int y = 0; y < image.height() && blank; ++y)
    for (int x = 0; x < image.width() && blank; ++x) blank = qAlpha(image.pixel(x, y)) == 0;
  if (blank) return QIcon();
  return SkinPictureIcon(image, GetImage2x(index));
}

}  // namespace qv
