/*
 * Builds a drop-down colour picker on a tool button. The constructor creates the menu once; its
 * Automatic entry and its grid cells are actions that carry their colour as data, so one slot,
 * OnColorChanged, serves them all through sender(). The Other button leads to OnShowColorBoard and
 * a modal colour dialog instead. Both slots end by storing m_color and emitting sigColorChanged,
 * and paintEvent draws a valid m_color over the button's face.
 */
#include "core/widgets/rzcolorcombox.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>
#include <array>

#include "core/dialog_util.h"
#include "platform/ui/dialog.h"

using coreui::Tr;

namespace {

// Red 0 or 85 by half, plus 170 in odd columns; green 85 per column pair;
// blue 0, 127, 255 by row. One cell departs from the rule.
const std::array<QColor, 48> kGrid = [] {
  // Row 4, column 3 lands at index 35: red 85 + 170 = 255, green 85 * 1 = 85, blue 127 because 4 %
  // 3 is 1.
  std::array<QColor, 48> g;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c) {
      int red = (r < 3 ? 0 : 85) + (c % 2 ? 170 : 0);
      int green = 85 * (c / 2);
      int blue = (r % 3 == 0) ? 0 : (r % 3 == 1) ? 127 : 255;
      g[r * 8 + c] = QColor(red, green, blue);
    }
  // Row 0, column 7; the rule alone would give (170, 255, 0).
  g[7] = QColor(170, 250, 0);
  return g;
}();
}  // namespace

CRZColorCombox::CRZColorCombox(QWidget* parent) : QToolButton(parent), m_color(Qt::color0) {
  setPopupMode(QToolButton::MenuButtonPopup);
  // The slots travel as strings and are looked up by name at run time, so renaming one still
  // compiles but breaks the connection.
  setMenu(createColorMenu(SLOT(OnColorChanged()), SLOT(OnShowColorBoard())));
  setAutoFillBackground(true);
}

QColor CRZColorCombox::GridColor(int row, int column) {
  if (row < 0 || row >= 6 || column < 0 || column >= 8) return QColor();
  return kGrid[row * 8 + column];
}

QMenu* CRZColorCombox::createColorMenu(const char* changedSlot, const char* otherSlot) {
  auto* automatic = new QAction(this);
  // Alpha 0 sets Automatic apart from the grid's opaque black; the colour still counts as valid.
  automatic->setData(QColor(0, 0, 0, 0));
  automatic->setText(Tr(u"Automatic"));
  automatic->setObjectName("automatic");
  connect(automatic, SIGNAL(triggered()), this, changedSlot);

  auto* autoButton = new QToolButton;
  autoButton->setObjectName("automaticButton");
  autoButton->setFixedSize(210, 24);
  autoButton->setText(Tr(u"Automatic"));
  autoButton->setDefaultAction(automatic);

  auto* other = new QToolButton;
  other->setObjectName("otherButton");
  other->setFixedSize(210, 24);
  other->setAutoRaise(true);
  other->setText(Tr(u"Other"));
  other->setToolTip(Tr(u"Other"));
  connect(other, SIGNAL(clicked()), this, otherSlot);

  auto* grid = new QGridLayout;
  grid->setAlignment(Qt::AlignCenter);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c) {
      const QColor color = kGrid[r * 8 + c];
      auto* action = new QAction(this);
      action->setData(color);
      action->setIcon(createColorIcon(color));
      connect(action, SIGNAL(triggered()), this, changedSlot);
      auto* cell = new QToolButton;
      cell->setFixedSize(24, 24);
      cell->setAutoRaise(true);
      cell->setDefaultAction(action);
      cell->setToolTip("white");
      grid->addWidget(cell, r, c);
    }
  auto* gridWidget = new QWidget;
  gridWidget->setLayout(grid);
  auto* menu = new QMenu(this);
  // The layout belongs to the menu, so adding the widgets hands their ownership to the menu.
  auto* box = new QVBoxLayout(menu);
  box->addWidget(autoButton);
  box->addWidget(gridWidget);
  box->addWidget(other);
  return menu;
}

QIcon CRZColorCombox::createColorIcon(const QColor& color) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::NoPen);
  p.fillRect(QRect(0, 0, 24, 24), color);
  return QIcon(pm);
}

QIcon CRZColorCombox::createColorToolButtonIcon(const QString& imageFile, const QColor& color) {
  QPixmap pm(16, 18);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  QPixmap image(imageFile);
  // The picture is cropped to its top-left 16 by 16 pixels, not scaled. One that fails to load
  // leaves just the strip.
  if (!image.isNull()) p.drawPixmap(QRect(0, 0, 16, 16), image, QRect(0, 0, 16, 16));
  // The colour as a strip under the picture.
  p.fillRect(QRect(0, 16, 16, 2), color);
  return QIcon(pm);
}

void CRZColorCombox::setButtonIcon(const QString& imageFile, const QColor& color) {
  setIcon(createColorToolButtonIcon(imageFile, color));
}

void CRZColorCombox::OnColorChanged() {
  auto* action = qobject_cast<QAction*>(sender());
  QVariant data = action ? action->data() : QVariant();
  m_color = data.canConvert<QColor>() ? data.value<QColor>() : QColor();
  // The entries are child widgets laid out in the menu, not menu actions, so the slot closes the
  // menu itself.
  if (menu()) menu()->close();
  emit sigColorChanged(m_color);
}

void CRZColorCombox::OnShowColorBoard() {
  if (menu()) menu()->close();
  QColorDialog dlg(Qt::black, this);
  dlg.setWindowTitle(QString());
  dlg.setOption(QColorDialog::DontUseNativeDialog, true);
  if (qv::RunModal(&dlg) != QDialog::Accepted) return;
  QColor chosen = dlg.selectedColor().isValid() ? dlg.selectedColor() : dlg.currentColor();
  if (!chosen.isValid()) return;
  m_color = chosen;
  emit sigColorChanged(m_color);
}

void CRZColorCombox::mousePressEvent(QMouseEvent* event) {
  // A press anywhere on the button opens the menu; in this popup mode the base class would do so
  // only on the arrow part.
  if (event->button() == Qt::LeftButton && popupMode() == QToolButton::MenuButtonPopup) {
    showMenu();
    return;
  }
  QToolButton::mousePressEvent(event);
}

void CRZColorCombox::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (!m_color.isValid()) return;
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  const int a = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, this);
  QRect r = opt.rect;
  r.setHeight(r.height() - 6);
  r.setLeft(r.left() + 4);
  r.setRight(r.right() - (a + 4));
  // Centres the swatch: in a button 24 high it is 18 high and moves by 23 - 18 - 2 = 3, which
  // leaves 3 rows free above and below.
  r.translate(0, opt.rect.bottom() - r.height() - 2);
  QPainter p(this);
  p.fillRect(r, m_color);
}
