/*
 * A proxy style that paints radio, check and tab-close indicators itself, replaces a set of
 * standard icons with line icons and leaves the rest to the base style. Indicator colours are
 * derived at each paint from the option's palette and the skin's accent, and tested by contrast
 * ratio so that they show on light and dark pages alike. Icons and pixmaps share one name lookup,
 * so the two cannot disagree about which are replaced.
 */
#include "platform/ui/kit_style.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

#include <algorithm>
#include <initializer_list>

#include "platform/ui/skin.h"
#include "platform/ui/skin_icons.h"

namespace qv {

CKitStyle::CKitStyle(QStyle* base) : QProxyStyle(base) {
  // Code that tells styles apart by object name goes on seeing the base style's name.
  if (base) setObjectName(base->objectName());
}

// An empty name means the icon is not replaced, and both callers then ask the base style.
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

namespace {

// From page towards ink until it reads on every one of backs by at least ratio.
QColor InkOn(const QColor& page, const QColor& ink, std::initializer_list<QColor> backs, double ratio) {
  auto reads = [&](const QColor& c) {
    for (const QColor& b : backs)
      if (ContrastRatio(c, b) < ratio) return false;
    return true;
  };
  // The search starts halfway and stops at the first mix that reads, so the ink is no stronger
  // than needed: if 0.50 and 0.55 fail and 0.60 passes, 0.60 is used.
  for (int k = 50; k <= 100; k += 5) {
    const QColor c = MixColors(page, ink, k / 100.0);
    if (reads(c)) return c;
  }
  // Reached when even the full ink is too weak; black or white is then chosen by its contrast with
  // page alone.
  return ContrastRatio(Qt::black, page) >= ContrastRatio(Qt::white, page) ? QColor(Qt::black) : QColor(Qt::white);
}

// A disabled indicator's colour: c faded towards the page, plainly weaker yet still seen.
QColor Greyed(const QColor& c, const QColor& page) {
  // The target follows the colour's own contrast within limits: 3.0 gives 1.875, 5.0 is held down
  // to 2.1 and 2.0 is held up to 1.7.
  const double target = std::max(1.7, std::min(2.1, ContrastRatio(c, page) / 1.6));
  for (int k = 20; k <= 90; k += 5) {
    const QColor m = MixColors(c, page, k / 100.0);
    // The first step at or below the target wins, so the colour fades no further than it must. One
    // that starts below it still fades by a fifth.
    if (ContrastRatio(m, page) <= target) return m;
  }
  return MixColors(c, page, 0.5);
}

// Radio and check indicators in the skin's colours: the base style draws
// their ring from the page darkened, which all but vanishes on a dark page.
void DrawIndicator(bool radio, const QStyleOption* option, QPainter* painter, const QWidget* widget) {
  const QPalette& pal = option->palette;
  const bool inView = qobject_cast<const QAbstractItemView*>(widget) != nullptr;
  // An item view paints its page in Base, other widgets in Window. The Active group is read even
  // for a disabled or inactive widget, since the fading for disabled ones is done below.
  const QColor page = pal.color(QPalette::Active, inView ? QPalette::Base : QPalette::Window);
  const QColor text = pal.color(QPalette::Active, inView ? QPalette::Text : QPalette::WindowText);
  const bool enabled = option->state & QStyle::State_Enabled;
  QColor fill = pal.color(QPalette::Active, QPalette::Base);
  // The ring borders the page outside and the fill inside, so it has to read on both.
  QColor ring = InkOn(page, text, {page, fill}, 3.5);
  // The checked mark in the accent where it reads, else in the text colour.
  const QColor accent = GetGlobalColors().clrAccentMark;
  QColor mark = ContrastRatio(accent, fill) >= 3.5 && ContrastRatio(accent, page) >= 3.5
                    ? accent
                    : InkOn(fill, pal.color(QPalette::Active, QPalette::Text), {fill, page}, 4.5);
  // Under the pointer the ring takes the mark's hue, still held to the same contrast.
  if (enabled && (option->state & QStyle::State_MouseOver)) ring = InkOn(page, mark, {page, fill}, 3.5);
  if (enabled && (option->state & QStyle::State_Sunken)) fill = MixColors(fill, page, 0.5);
  // Comes last, so that Greyed starts from the finished enabled colours.
  if (!enabled) {
    fill = MixColors(fill, page, 0.5);
    ring = Greyed(ring, page);
    mark = Greyed(mark, page);
  }
  const double side = std::min(option->rect.width(), option->rect.height());
  // The indicator is a square of the shorter side, centred in whatever rectangle the option gives.
  QRectF r(0, 0, side, side);
  r.moveCenter(QRectF(option->rect).center());
  const double pen = std::max(1.5, side / 10.0);
  // A stroke lies half on each side of its path, so moving in by half the pen keeps it inside the
  // square: side 20 has pen 2 and a path 18 wide.
  r.adjust(pen / 2, pen / 2, -pen / 2, -pen / 2);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(ring, pen));
  painter->setBrush(fill);
  if (radio) {
    painter->drawEllipse(r);
    if (option->state & QStyle::State_On) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(mark);
      // A radius, not a width: side 20 gives a dot 10.4 across.
      const double d = side * 0.26;
      painter->drawEllipse(r.center(), d, d);
    }
  } else {
    painter->drawRoundedRect(r, 2, 2);
    // The box is square, so w also scales the heights of the tick.
    const double w = r.width(), x = r.left(), y = r.top();
    if (option->state & QStyle::State_On) {
      // The tick crosses the middle of the box.
      QPainterPath tick;
      tick.moveTo(x + w * 0.2, y + w * 0.46);
      tick.lineTo(x + w * 0.42, y + w * 0.68);
      tick.lineTo(x + w * 0.8, y + w * 0.24);
      painter->setPen(QPen(mark, std::max(1.8, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    } else if (option->state & QStyle::State_NoChange) {
      // The partly checked state is a bar over the middle half of the box.
      painter->setPen(QPen(mark, std::max(1.8, side / 7.0), Qt::SolidLine, Qt::RoundCap));
      painter->drawLine(QPointF(x + w * 0.25, r.center().y()), QPointF(x + w * 0.75, r.center().y()));
    }
  }
  painter->restore();
}

}  // namespace

void CKitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  if (element == PE_IndicatorTabClose && option) {
    // A cross in the text colour, on red while the pointer is over it.
    const GlobalColors& g = GetGlobalColors();
    const QRectF r = QRectF(option->rect).adjusted(1, 1, -1, -1);
    // A pressed button keeps the red even when the pointer state is not set.
    const bool hot = option->state & (State_MouseOver | State_Sunken);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor ink = option->palette.color(QPalette::WindowText);
    // Set before the hot case, so that white wins on the red ground.
    if (!(option->state & State_Enabled)) ink = g.clrDisabledText;
    if (hot) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor(214, 62, 52));
      painter->drawRoundedRect(r, 3, 3);
      ink = Qt::white;
    }
    // Half the width of the cross: a 16 pixel rectangle leaves 14 after the inset, and its arms
    // reach 3.92 from the centre.
    const double k = std::min(r.width(), r.height()) * 0.28;
    painter->setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    painter->drawLine(c + QPointF(-k, -k), c + QPointF(k, k));
    painter->drawLine(c + QPointF(k, -k), c + QPointF(-k, k));
    painter->restore();
    return;
  }
  // Menus draw their checks on the selection, which they know and we do not.
  if ((element == PE_IndicatorRadioButton || element == PE_IndicatorCheckBox) && option &&
      !qobject_cast<const QMenu*>(widget)) {
    // A call without a widget comes here too, because the cast of null is null; it gets the window
    // colours.
    DrawIndicator(element == PE_IndicatorRadioButton, option, painter, widget);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QIcon CKitStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  const QString name = KitStandardIconName(icon);
  // Option and widget play no part for a replaced icon.
  if (!name.isEmpty()) return LineIcon(name);
  return QProxyStyle::standardIcon(icon, option, widget);
}

QPixmap CKitStyle::standardPixmap(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  const QString name = KitStandardIconName(icon);
  if (!name.isEmpty()) {
    // The range test relies on the four message-box icons standing next to each other in Qt's
    // enum. They come out at 40 pixels through pixelMetric below, the others at the base style's
    // small icon size.
    const int size = icon >= SP_MessageBoxInformation && icon <= SP_MessageBoxQuestion
                         ? pixelMetric(PM_MessageBoxIconSize, option, widget)
                         : pixelMetric(PM_SmallIconSize, option, widget);
    return LineIcon(name).pixmap(size, size);
  }
  return QProxyStyle::standardPixmap(icon, option, widget);
}

int CKitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_MessageBoxIconSize) return 40;
  // Room for the toolbars' "»" overflow button to be seen and hit.
  if (metric == PM_ToolBarExtensionExtent) return 22;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace qv
