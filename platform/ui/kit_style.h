// The kit's style over the one the core chose (Fusion): it draws, in the
// skin's colours, what neither the palette nor the window sheet reaches —
// tab close buttons, the pane buttons, radio and check indicators and the
// message-box icons.
#pragma once

#include <QProxyStyle>

namespace qv {

class CKitStyle : public QProxyStyle {
 public:
  // Takes base over; the style keeps base's name, so it answers as base does.
  explicit CKitStyle(QStyle* base);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  QPixmap standardPixmap(StandardPixmap icon, const QStyleOption* option = nullptr,
                         const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

// The vocabulary name the kit's style gives a standard icon; empty when it
// leaves the icon to the base style.
QString KitStandardIconName(QStyle::StandardPixmap icon);

}  // namespace qv
