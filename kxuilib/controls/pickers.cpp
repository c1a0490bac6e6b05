/*
 * Implements two combo boxes, one with a number attached to each item and one showing pictures cut
 * from a strip, and a dial that picks whole degrees. On the dial, PosFromPoint turns a mouse point
 * into a position and KnobPoint turns the position back into a point; both must use the same base,
 * zero angle and direction, or the knob leaves the pointer. Mouse events go through TrackTo, which
 * emits posChanged only for a new position, while SetPos repaints without a signal.
 */
#include "kxuilib/controls/pickers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <cmath>

#include "platform/ui/skin.h"

int CQVComboBox::AddString(const QString& text, DWORD_PTR data) {
  addItem(text, QVariant::fromValue<qulonglong>(data));
  return count() - 1;
}

// setCurrentIndex can raise currentIndexChanged but not activated, so listen to activated for the
// user's choice. The result is -1 both for a cleared selection and for a refused index, which
// changes nothing.
int CQVComboBox::SetCurSel(int index) {
  if (index < -1 || index >= count()) return -1;
  setCurrentIndex(index);
  return index;
}

DWORD_PTR CQVComboBox::GetItemData(int index) const {
  // An index out of range gives 0, the same as an item added without data.
  return index >= 0 && index < count() ? static_cast<DWORD_PTR>(itemData(index).toULongLong()) : 0;
}

bool CQVComboBox::SetItemData(int index, DWORD_PTR data) {
  if (index < 0 || index >= count()) return false;
  setItemData(index, QVariant::fromValue<qulonglong>(data));
  return true;
}

int CQVComboBox::FindItemData(DWORD_PTR data) const {
  for (int i = 0; i < count(); ++i)
    if (GetItemData(i) == data) return i;
  return -1;
}

CImageListPicker::CImageListPicker(QWidget* parent) : QComboBox(parent) {}

bool CImageListPicker::SetImageStrip(const QPixmap& strip, int itemWidth) {
  if (strip.isNull() || itemWidth <= 0 || strip.width() < itemWidth) return false;
  // The checks above come before clear, so a refused strip leaves the old pictures in place. The
  // blocker keeps the refill from being reported as a change of selection.
  QSignalBlocker block(this);
  clear();
  // A remainder narrower than one item is dropped: a strip 70 wide with items of 16 gives 4
  // pictures.
  for (int x = 0; x + itemWidth <= strip.width(); x += itemWidth)
    addItem(QIcon(strip.copy(x, 0, itemWidth, strip.height())), QString());
  setIconSize(QSize(itemWidth, strip.height()));
  setCurrentIndex(0);
  return true;
}

bool CImageListPicker::SetImageStrip(UINT resId, int itemWidth) {
  // A missing resource gives a null pixmap, which the other overload refuses.
  return SetImageStrip(QPixmap(QStringLiteral(":/bitmap/%1.png").arg(resId)), itemWidth);
}

int CImageListPicker::SetCurSel(int index) {
  if (index < -1 || index >= count()) return -1;
  setCurrentIndex(index);
  return index;
}

CRoundSliderCtrl::CRoundSliderCtrl(QWidget* parent) : QWidget(parent) {}

void CRoundSliderCtrl::SetRange(int minVal, int maxVal) {
  if (maxVal < minVal) std::swap(minVal, maxVal);
  min_ = minVal;
  max_ = maxVal;
  // Clamps the current position again, as it may lie outside the new range.
  SetPos(pos_);
}

void CRoundSliderCtrl::SetPos(int pos) {
  pos_ = qBound(min_, pos, max_);
  update();
}

void CRoundSliderCtrl::SetDialSettings(int zeroAngle, bool clockwise) {
  zero_ = zeroAngle;
  clockwise_ = clockwise;
  update();
}

void CRoundSliderCtrl::SetColors(const QColor& dial, const QColor& knob) {
  dial_ = dial;
  knob_ = knob;
  update();
}

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Positions are degrees: the range's zero (or its minimum when zero is outside
// it) points at the zero angle, and positions outside the range are clamped.
int CRoundSliderCtrl::PosFromPoint(const QPoint& p) const {
  const QPointF c((width() - 1) / 2.0, (height() - 1) / 2.0);
  // Screen y grows downwards; angles grow counter-clockwise.
  const double deg = std::atan2(c.y() - p.y(), p.x() - c.x()) * 180.0 / kPi;
  const double rel = clockwise_ ? zero_ - deg : deg - zero_;
  // Folds the angle into 0 to 360, negatives included. With the zero angle at 90 and clockwise
  // growth, a point at nine o'clock has deg 180, so rel is -90 and turn is 270.
  const double turn = std::fmod(std::fmod(rel, 360.0) + 360.0, 360.0);
  const int base = min_ <= 0 && max_ >= 0 ? 0 : min_;
  // An angle such as 359.7 rounds to 360, which the remainder brings back to 0.
  int pos = base + static_cast<int>(std::lround(turn)) % 360;
  // In a range of -180 to 180 a turn of 270 is too large, but -90 fits and points the same way.
  if (pos > max_ && pos - 360 >= min_) pos -= 360;
  return qBound(min_, pos, max_);
}

QPoint CRoundSliderCtrl::KnobPoint() const {
  const QPointF c((width() - 1) / 2.0, (height() - 1) / 2.0);
  // The 6 pixels leave room inside the window for the knob's circle.
  const double radius = std::min(width(), height()) / 2.0 - 6;
  const int base = min_ <= 0 && max_ >= 0 ? 0 : min_;
  const double turn = pos_ - base;
  const double a = (clockwise_ ? zero_ - turn : zero_ + turn) * kPi / 180.0;
  return QPoint(static_cast<int>(std::lround(c.x() + radius * std::cos(a))),
                static_cast<int>(std::lround(c.y() - radius * std::sin(a))));
}

void CRoundSliderCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Without colours of its own the dial follows the skin: a face set off from
  // the window, a rim and ticks in the text colour, the knob in the accent.
  const qv::GlobalColors& skin = qv::GetGlobalColors();
  QColor dial = dial_.isValid() ? dial_ : skin.clrListBk;
  if (!dial_.isValid() && qv::ContrastRatio(dial, skin.clrBtnFace) < 1.15) dial = qv::MixColors(dial, skin.clrBtnText, 0.1);
  QColor knob = knob_.isValid() ? knob_ : skin.clrAccentMark;
  // A skin accent with too little contrast to the dial is mixed with the text colour in growing
  // sixths, until it stands out or six tries are used. A knob colour set by the caller is left
  // alone.
  for (int k = 1; !knob_.isValid() && k <= 6 && qv::ContrastRatio(knob, dial) < 3.0; ++k)
    knob = qv::MixColors(skin.clrAccentMark, skin.clrBtnText, k / 6.0);
  const QColor rim = qv::MixColors(skin.clrBtnText, dial, isEnabled() ? 0.45 : 0.7);
  const int d = std::min(width(), height()) - 2;
  QRect circle((width() - d) / 2, (height() - d) / 2, d, d);
  p.setPen(QPen(rim, 1.2));
  p.setBrush(dial);
  p.drawEllipse(circle);
  const QPointF c = QRectF(circle).center();
  for (int a = 0; a < 360; a += 45) {
    // Ticks at the quarter turns are longer than those between them.
    const double r = a * kPi / 180.0, outer = d / 2.0 - 2, inner = outer - (a % 90 ? 2.5 : 4.5);
    p.drawLine(QPointF(c.x() + inner * std::cos(r), c.y() - inner * std::sin(r)),
               QPointF(c.x() + outer * std::cos(r), c.y() - outer * std::sin(r)));
  }
  const QColor ink = isEnabled() ? knob : skin.clrDisabledText;
  p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, KnobPoint());
  p.setBrush(ink);
  p.drawEllipse(c, 2.5, 2.5);
  p.setPen(QPen(dial, 1.5));
  p.drawEllipse(QPointF(KnobPoint()), 4.5, 4.5);
}

void CRoundSliderCtrl::TrackTo(const QPoint& pt) {
  int pos = PosFromPoint(pt);
  if (pos == pos_) return;
  pos_ = pos;
  update();
  emit posChanged(pos_);
}

void CRoundSliderCtrl::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  TrackTo(e->pos());
}

void CRoundSliderCtrl::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) TrackTo(e->pos());
}

void CRoundSliderCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  dragging_ = false;
  // The release point is tracked before the signal, so released carries the final position, after
  // a posChanged if it moved.
  TrackTo(e->pos());
  emit released(pos_);
}
