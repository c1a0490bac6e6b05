/*
 * Draws a button with a colour bar whose drop-down offers an optional automatic entry, a grid of
 * swatches and an optional entry for a colour dialog. Choices from the menu end in ChooseAutomatic
 * or ChooseColor, which store the colour and emit colorChosen, while SetColor alone stores and
 * repaints silently. The menu is built from stored fields, and the methods that change those
 * fields rebuild it whole. color_ can hold the marker kColorAutomatic, which GetShownColor
 * replaces with automatic_.
 */
#include "platform/ui/color_button.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QWidgetAction>

#include "platform/ui/dialog.h"
#include "platform/ui/ui_text.h"

namespace qv {

namespace {
// The swatches of the drop-down, as red, green, blue.
const QRgb kSwatches[] = {
    0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
    0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
    0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x969696,
    0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
    0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF,
};
}  // namespace

CColorButton::CColorButton(QWidget* parent) : QToolButton(parent), menu_(new QMenu(this)) {
  setPopupMode(QToolButton::MenuButtonPopup);
  setMenu(menu_);
  setMinimumSize(48, 22);
  // In this popup mode only the arrow part opens the menu by itself; this makes the main part open
  // it too.
  connect(this, &QToolButton::clicked, this, [this] { showMenu(); });
  RebuildMenu();
}

void CColorButton::SetColor(COLORREF color) {
  color_ = color;
  update();
}

void CColorButton::EnableAutomaticButton(const QString& textKey, COLORREF automatic, bool enable) {
  autoKey_ = textKey;
  automatic_ = automatic;
  // color_ is not touched, so a button set to automatic keeps following automatic_ even with the
  // entry switched off.
  autoOn_ = enable;
  RebuildMenu();
}

void CColorButton::EnableOtherButton(const QString& textKey, bool enable) {
  otherKey_ = textKey;
  otherOn_ = enable;
  RebuildMenu();
}

QColor CColorButton::GetShownColor() const { return ToQColor(color_ == kColorAutomatic ? automatic_ : color_); }

void CColorButton::ChooseAutomatic() {
  if (!autoOn_) return;
  SetColor(kColorAutomatic);
  emit colorChosen(color_);
}

void CColorButton::ChooseColor(COLORREF color) {
  // Keeps the low 24 bits, the three colour channels.
  SetColor(color & 0xFFFFFF);
  emit colorChosen(color_);
}

bool CColorButton::ChooseOther() {
  // Starts from the shown colour, so the dialog gets a real colour even when color_ is the
  // automatic marker.
  QColorDialog dlg(GetShownColor(), this);
  dlg.setOption(QColorDialog::DontUseNativeDialog, true);
  if (RunModal(&dlg) != QDialog::Accepted || !dlg.currentColor().isValid()) return false;
  ChooseColor(FromQColor(dlg.currentColor()));
  return true;
}

void CColorButton::SetFirstColors(const std::vector<COLORREF>& colors, int columns) {
  first_ = colors;
  // columns_ divides in RebuildMenu, so zero or less must not get through.
  columns_ = columns > 0 ? columns : 8;
  RebuildMenu();
}

void CColorButton::RebuildMenu() {
  menu_->clear();
  if (autoOn_) {
    QAction* a = menu_->addAction(UiTr(autoKey_));
    a->setObjectName(QStringLiteral("automatic"));
    connect(a, &QAction::triggered, this, [this] { ChooseAutomatic(); });
  }
  auto* grid = new QWidget(menu_);
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(2);
  layout->setContentsMargins(4, 4, 4, 4);
  int i = 0;
  std::vector<QRgb> swatches;
  // COLORREF and QRgb hold red and blue in opposite places, so these are converted before joining
  // the built-in swatches.
  for (COLORREF c : first_) swatches.push_back(ToQColor(c).rgb());
  for (QRgb rgb : kSwatches) swatches.push_back(rgb);
  for (QRgb rgb : swatches) {
    auto* swatch = new QPushButton(grid);
    swatch->setFixedSize(16, 16);
    // This constructor ignores alpha, so table values with a zero top byte still come out opaque.
    QColor c(rgb);
    swatch->setStyleSheet(QStringLiteral("background:%1;border:1px solid #808080;").arg(c.name()));
    const COLORREF value = FromQColor(c);
    connect(swatch, &QPushButton::clicked, this, [this, value] {
      // A click on a push button inside a widget action does not close the menu by itself.
      menu_->close();
      ChooseColor(value);
    });
    // Row by row: with 8 columns, swatch 10 lands in row 1, column 2.
    layout->addWidget(swatch, i / columns_, i % columns_);
    ++i;
  }
  auto* action = new QWidgetAction(menu_);
  // The action takes ownership of the grid, so the next menu_->clear() deletes the swatches along
  // with it.
  action->setDefaultWidget(grid);
  menu_->addAction(action);
  if (otherOn_) {
    QAction* a = menu_->addAction(UiTr(otherKey_));
    a->setObjectName(QStringLiteral("other"));
    connect(a, &QAction::triggered, this, [this] { ChooseOther(); });
  }
}

void CColorButton::paintEvent(QPaintEvent* e) {
  // The base paints first, so the colour bar lies on top of the button's face.
  QToolButton::paintEvent(e);
  QPainter p(this);
  QRect r = rect().adjusted(5, 5, -20, -5);
  p.fillRect(r, GetShownColor());
  p.setPen(QColor(128, 128, 128));
  p.drawRect(r);
}

}  // namespace qv
