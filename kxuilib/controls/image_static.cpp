/*
 * Keeps a picture in two forms: image_, the control's own copy that callers may change, and
 * shown_, the QImage that painting reads. The setters and loaders finish by rebuilding shown_ from
 * image_, or emptying it when image_ is not valid. Code that edits the picture through GetImageRef
 * must call UpdateImage, or the window goes on showing the old shown_.
 */
#include "kxuilib/controls/image_static.h"

#include <QPainter>

#include "platform/ui/skin.h"

CKXImageStatic::CKXImageStatic(QWidget* parent) : QWidget(parent) { setMinimumSize(16, 16); }

void CKXImageStatic::SetImage(const CxImage* image) {
  if (image && image->IsValid())
    image_.Copy(*image);
  else
    image_.Destroy();
  shown_ = image_.IsValid() ? image_.ToQImage() : QImage();
  update();
}

void CKXImageStatic::SetImage(const QImage& image) {
  if (image.isNull() || !image_.CreateFromQImage(image)) image_.Destroy();
  shown_ = image_.IsValid() ? image_.ToQImage() : QImage();
  update();
}

// The cast selects the pointer overload, whose null branch empties image_ and shown_ together.
void CKXImageStatic::ClearImage() { SetImage(static_cast<const CxImage*>(nullptr)); }

bool CKXImageStatic::ShowPic(const QString& path, bool redraw) {
  const bool ok = !path.isEmpty() && image_.LoadFile(reinterpret_cast<const WCHAR*>(path.utf16()));
  if (!ok) image_.Destroy();
  else image_.ResampleInFrame(1600, 1600, true);
  shown_ = image_.IsValid() ? image_.ToQImage() : QImage();
  // With redraw false, shown_ already holds the loaded picture, so a caller that changes image_
  // afterwards needs UpdateImage and not just a repaint.
  if (redraw) update();
  return ok;
}

bool CKXImageStatic::ShowPNGPic(UINT resId, bool redraw) {
  const QImage png(QStringLiteral(":/bitmap/%1.png").arg(resId));
  if (png.isNull() || !image_.CreateFromQImage(png.convertToFormat(QImage::Format_ARGB32))) image_.Destroy();
  shown_ = image_.IsValid() ? image_.ToQImage() : QImage();
  if (redraw) update();
  return image_.IsValid();
}

void CKXImageStatic::UpdateImage() {
  shown_ = image_.IsValid() ? image_.ToQImage() : QImage();
  update();
}

void CKXImageStatic::SetEnlarge(bool on) {
  enlarge_ = on;
  update();
}

QRect CKXImageStatic::GetImageRect() const {
  if (shown_.isNull()) return QRect();
  QSize s = shown_.size();
  // A 200 x 100 picture in a 100 x 100 window is scaled to 100 x 50 and placed at (0, 25).
  if (enlarge_ || s.width() > width() || s.height() > height()) s.scale(size(), Qt::KeepAspectRatio);
  return QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

void CKXImageStatic::DrawBackground(QPainter& p, const QRect& rect) { p.fillRect(rect, qv::GetGlobalColors().clrListBk); }

void CKXImageStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawBackground(p, rect());
  if (shown_.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(GetImageRect(), shown_);
}
