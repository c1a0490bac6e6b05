/*
 * Two icon engines draw at paint time, so an icon held by a widget takes on the skin in force at
 * its next paint. LineIcon wraps an engine that renders a named drawing at the asked size and
 * keeps the result in the pixmap cache; SkinPictureIcon wraps one that picks among up to four
 * stored pictures. Both pass their image through Looked for the disabled look, and both paint by
 * asking their own pixmap() for device pixels. Neither looks at the icon's on/off state.
 */
#include "platform/ui/skin_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>

#include "platform/icons/line_icons.h"
#include "platform/ui/skin.h"

namespace qv {

namespace {

QImage Looked(QImage img, QIcon::Mode mode) {
  if (img.isNull()) return img;
  if (mode == QIcon::Disabled) img = ToDisabled(img);
  return img;
}

class CLineIconEngine : public QIconEngine {
 public:
  explicit CLineIconEngine(const QString& name) : name_(name) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const bool dark = IsDarkSkin();
    // The key holds all that shapes the drawing. With the dark flag in it, light and dark
    // renderings live side by side, so a skin change needs no flush of the cache.
    const QString key = QStringLiteral("qvline:%1:%2x%3:%4:%5")
                            .arg(name_)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(mode))
                            .arg(dark);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    QImage img = RenderLineIcon(name_, size, dark ? LineIconStyle::Dark() : LineIconStyle::Light());
    pm = QPixmap::fromImage(Looked(img, mode));
    QPixmapCache::insert(key, pm);
    return pm;
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal dpr = painter->device()->devicePixelRatioF();
    // The rectangle is in logical units: 16x16 at a ratio of 2 asks for a 32x32 pixmap, which the
    // ratio set next maps back onto 16x16.
    QPixmap pm = pixmap(rect.size() * dpr, mode, state);
    pm.setDevicePixelRatio(dpr);
    painter->drawPixmap(rect, pm);
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new CLineIconEngine(name_); }
  QString key() const override { return QStringLiteral("qvline"); }

 private:
  QString name_;
};

class CPictureEngine : public QIconEngine {
 public:
  CPictureEngine(QImage n, QImage n2, QImage h, QImage h2)
      : normal_(std::move(n)), normal2x_(std::move(n2)), hot_(std::move(h)), hot2x_(std::move(h2)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const bool hot = mode == QIcon::Active && !hot_.isNull();
    const QImage& one = hot ? hot_ : normal_;
    // A hot picture given without its large form leaves this null, so the small hot picture serves
    // the larger sizes too.
    const QImage& two = hot ? hot2x_ : normal2x_;
    // The large form as soon as the size asks for more than the small one has.
    const bool large = !two.isNull() && (size.width() > one.width() || size.height() > one.height());
    // The skin's recolouring comes first, on the stored picture; scaling and greying work on its
    // result.
    QImage img = PictureForSkin(large ? two : one);
    // Pictures shrink but are not enlarged. With 16 and 32 pixel forms, a request for 20 takes the
    // 32 and scales it down to 20, while a request for 48 gets the 32 as it is.
    if (img.width() > size.width() || img.height() > size.height())
      img = img.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(Looked(img, mode));
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal dpr = painter->device()->devicePixelRatioF();
    QPixmap pm = pixmap(rect.size() * dpr, mode, state);
    pm.setDevicePixelRatio(dpr);
    // The pixmap may be smaller than asked, so it is centred at its own size instead of stretched.
    // A lone 16 pixel picture in a 16x16 rectangle at ratio 2 shows as 8x8, inset by 4.
    const QSizeF shown = QSizeF(pm.size()) / dpr;
    painter->drawPixmap(QRectF(rect.x() + (rect.width() - shown.width()) / 2,
                               rect.y() + (rect.height() - shown.height()) / 2, shown.width(), shown.height()),
                        pm, QRectF(pm.rect()));
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize s = normal_.size();
    if (!normal2x_.isNull() && (size.width() > s.width() || size.height() > s.height())) s = normal2x_.size();
    return s.boundedTo(size);
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) const override {
    QList<QSize> sizes{normal_.size()};
    if (!normal2x_.isNull()) sizes << normal2x_.size();
    return sizes;
  }
  QIconEngine* clone() const override { return new CPictureEngine(normal_, normal2x_, hot_, hot2x_); }
  QString key() const override { return QStringLiteral("qvpicture"); }

 private:
  QImage normal_, normal2x_, hot_, hot2x_;
};

}  // namespace

// The name is checked here, so the engine is built just for drawings that exist and callers can
// test the result with isNull().
QIcon LineIcon(const QString& name) { return HasLineIcon(name) ? QIcon(new CLineIconEngine(name)) : QIcon(); }

QIcon SkinPictureIcon(const QImage& normal, const QImage& normal2x, const QImage& hot, const QImage& hot2x) {
  if (normal.isNull()) return QIcon();
  return QIcon(new CPictureEngine(normal, normal2x, hot, hot2x));
}

QImage PictureForSkin(const QImage& picture) {
  if (picture.isNull() || !IsDarkSkin() || !IsLineIconPicture(picture)) return picture;
  return ToDarkInk(picture);
}

}  // namespace qv
