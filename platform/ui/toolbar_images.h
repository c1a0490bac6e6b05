// Image strips by resource id: a picture cut into images of one size, loaded
// from the Qt resources (":/bitmap/<id>.png", else ".bmp", with the
// twice-as-large ":/bitmap/<id>@2x.png" when there is one, for high-DPI
// screens). The suite's generated pictures follow the skin (skin_icons.h). A
// missing picture gives empty icons, never a failure of the caller.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>

#include "platform/win/wintypes.h"

namespace qv {

// Where pictures are looked up; ":/bitmap" unless changed.
void SetImageResourceRoot(const QString& root);
QString ImageResourcePath(UINT resId);

// The twice-as-large form of a picture path ("x.png" -> "x@2x.png"); empty when missing.
QString ImageResourcePath2x(const QString& path);

// One picture by resource id as an icon; empty when it is missing.
QIcon LoadIconResource(UINT resId);

class CToolBarImages {
 public:
  CToolBarImages() = default;

  void SetImageSize(const QSize& size) { size_ = size; }
  QSize GetImageSize() const { return size_; }
  // Pixels of this colour become transparent (magenta in the suite's strips).
  void SetTransparentColor(const QColor& c) { transparent_ = c; }

  // False when the picture is missing or unreadable; the strip is then empty.
  bool Load(UINT resId);
  bool LoadFile(const QString& path);
  // The whole picture as one image.
  bool LoadSingle(UINT resId);

  bool IsValid() const { return !strip_.isNull(); }
  int GetCount() const;
  QImage GetImage(int index) const;
  // The same image from the twice-as-large strip; null when there is none.
  QImage GetImage2x(int index) const;
  QIcon GetIcon(int index) const;  // an empty icon outside the strip

 private:
  bool Take(QImage image, QImage image2x, bool single);

  QSize size_{16, 16};
  QColor transparent_;
  QImage strip_;
  QImage strip2x_;
};

}  // namespace qv
