#include "platform/ui/kit_style.h"

#include <QPainter>
#include <QStyleOption>

#include "platform/ui/skin.h"
#include "platform/ui/skin_icons.h"

namespace qv {

CKitStyle::CKitStyle(QStyle* base) : QProxyStyle(base) {
  if (base) setObjectName(base->objectName());
}

QString KitStandardIconName(QStyle::StandardPixmap icon) {
  switch (icon) {
    case QStyle::SP_MessageBoxInformation: return QStringLiteral("info");
    case QStyle::SP_MessageBoxWarning: return QStringLiteral("warning");
    case QStyle::SP_MessageBoxCritical: return QStringLiteral("error");
    case QStyle::SP_MessageBoxQuestion: return QStringLiteral("help");
    case QStyle::SP_TitleBarCloseButton:
    case QStyle::SP_DockWidgetCloseButton:
    case QStyle::SP_DialogCloseButton: return QStringLiteral("close");
    case QStyle::SP_TitleBarNormalButton: return QStringLiteral("window");
    default: return QString();
  }
}

void CKitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  if (element == PE_IndicatorTabClose && option) {
    // A cross in the text colour, on red while the pointer is over it.
    const GlobalColors& g = GetGlobalColors();
    const QRectF r = QRectF(option->rect).adjusted(1, 1, -1, -1);
    const bool hot = option->state & (State_MouseOver | State_Sunken);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor ink = option->palette.color(QPalette::WindowText);
    if (!(option->state & State_Enabled)) ink = g.clrDisabledText;
    if (hot) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor(214, 62, 52));
      painter->drawRoundedRect(r, 3, 3);
      ink = Qt::white;
    }
    const double k = std::min(r.width(), r.height()) * 0.28;
    painter->setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    painter->drawLine(c + QPointF(-k, -k), c + QPointF(k, k));
    painter->drawLine(c + QPointF(k, -k), c + QPointF(-k, k));
    painter->restore();
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QIcon CKitStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  const QString name = KitStandardIconName(icon);
  if (!name.isEmpty()) return LineIcon(name);
  return QProxyStyle::standardIcon(icon, option, widget);
}

QPixmap CKitStyle::standardPixmap(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  const QString name = KitStandardIconName(icon);
  if (!name.isEmpty()) {
    const int size = icon >= SP_MessageBoxInformation && icon <= SP_MessageBoxQuestion
                         ? pixelMetric(PM_MessageBoxIconSize, option, widget)
                         : pixelMetric(PM_SmallIconSize, option, widget);
    return LineIcon(name).pixmap(size, size);
  }
  return QProxyStyle::standardPixmap(icon, option, widget);
}

int CKitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_MessageBoxIconSize) return 40;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace qv
