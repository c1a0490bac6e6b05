/*
 * Holds a line edit to numbers within a range and steps it with a pair of arrow buttons. Typed
 * text goes through the validator, and OnEdited reports it only once it is acceptable. SetValue
 * writes with setText, which raises no textEdited, so values set by code or by the arrows stay out
 * of that path; Step reports them through its own signal. Numbers are read and written in the C
 * locale, so the decimal sign is a dot whatever the user's locale.
 */
#include "kxuilib/controls/num_edit.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "platform/ui/skin.h"

namespace {

double RoundTo(double v, int places) {
  double f = std::pow(10.0, places);
  return std::round(v * f) / f;
}

}  // namespace

QValidator::State CQVNumValidator::validate(QString& input, int&) const {
  const QString t = input.trimmed();
  if (t.isEmpty()) return Intermediate;
  if (t == "-") return min_ < 0 ? Intermediate : Invalid;
  if (t.startsWith('-') && min_ >= 0) return Invalid;
  // With two places "1.25" passes and "1.255" is refused; with none the dot itself is refused.
  const int dot = t.indexOf('.');
  if (dot >= 0 && (decimals_ == 0 || t.size() - dot - 1 > decimals_)) return Invalid;
  for (int i = 0; i < t.size(); ++i) {
    QChar c = t[i];
    // isDigit also accepts digits of other scripts, hence the extra test for ASCII.
    if (!(c.isDigit() && c.unicode() < 128) && c != '.' && !(i == 0 && c == '-')) return Invalid;
  }
  bool ok = false;
  // A final dot is cut off before parsing and makes the text Intermediate, so "12." can grow into
  // "12.5" but is not reported yet.
  double v = QLocale::c().toDouble(t.endsWith('.') ? t.left(t.size() - 1) : t, &ok);
  if (!ok) return Invalid;
  if (v >= min_ && v <= max_) return t.endsWith('.') ? Intermediate : Acceptable;
  // More digits only move away from zero: past the range on that side stays past it.
  if ((v > max_ && v >= 0) || (v < min_ && v <= 0)) return Invalid;
  // In a range of 10 to 50 a typed 3 ends here, since it can become 30, while 60 was refused
  // above.
  return Intermediate;
}

// QLineEdit calls this when editing ends on text that is not acceptable: in a range of 10 to 50 a
// leftover "3" becomes "10". Text that does not parse stays as it is.
void CQVNumValidator::fixup(QString& input) const {
  bool ok = false;
  double v = QLocale::c().toDouble(input.trimmed(), &ok);
  if (!ok) return;
  input = QLocale::c().toString(RoundTo(qBound(min_, v, max_), decimals_), 'f', decimals_);
}

CQVNumEdit::CQVNumEdit(QWidget* parent) : QLineEdit(parent) {
  validator_ = new CQVNumValidator(this, min_, max_, decimals_);
  setValidator(validator_);
  connect(this, &QLineEdit::textEdited, this, [this] { OnEdited(); });
}

void CQVNumEdit::SetMinMax(double minVal, double maxVal) {
  if (maxVal < minVal) std::swap(minVal, maxVal);
  min_ = minVal;
  max_ = maxVal;
  // The validator has its own copy of the range and places, so both setters must pass all three
  // on. The text already shown is not changed.
  validator_->Set(min_, max_, decimals_);
}

void CQVNumEdit::SetDecimalPlaces(int places) {
  decimals_ = qBound(0, places, 10);
  validator_->Set(min_, max_, decimals_);
}

double CQVNumEdit::GetValue() const {
  bool ok = false;
  double v = QLocale::c().toDouble(text().trimmed(), &ok);
  // The 0 for unreadable text is not clamped, so it can lie outside the range.
  return ok ? qBound(min_, v, max_) : 0.0;
}

void CQVNumEdit::SetValue(double value) {
  double v = RoundTo(qBound(min_, value, max_), decimals_);
  setText(QLocale::c().toString(v, 'f', decimals_));
}

void CQVNumEdit::OnEdited() {
  if (!hasAcceptableInput()) return;
  emit valueEdited(GetValue());
  if (owner_) owner_->PostMessage(notifyMsg_);
}

CQVNumSpinCtrl::CQVNumSpinCtrl(QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  auto* up = new QToolButton(this);
  auto* down = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    // Auto-repeat sends clicked again while an arrow is held, so the value keeps stepping. NoFocus
    // leaves the keyboard focus in the edit.
    b->setAutoRepeat(true);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setMinimumSize(12, 8);
    l->addWidget(b);
  }
  setFixedWidth(kWidth);
  connect(up, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CQVNumSpinCtrl::SetBuddy(CQVNumEdit* edit) {
  if (buddy_ == edit) return;
  if (buddy_) {
    buddy_->removeEventFilter(this);
    buddy_->setTextMargins(0, 0, 0, 0);
  }
  buddy_ = edit;
  if (!edit) return;
  // The arrows become the right end of the edit, one control as a user sees it.
  setParent(edit);
  edit->installEventFilter(this);
  // The right margin keeps the text from running under the arrows.
  edit->setTextMargins(0, 0, kWidth, 0);
  PlaceInBuddy();
  show();
}

void CQVNumSpinCtrl::PlaceInBuddy() {
  if (!buddy_) return;
  // A layout that took the arrows in after SetBuddy gives them back.
  if (parentWidget() != buddy_) {
    setParent(buddy_);
    // setParent hides a widget, so it has to be shown again.
    show();
  }
  const int frame = buddy_->hasFrame() ? 1 : 0;
  setGeometry(buddy_->width() - kWidth - frame, frame, kWidth, buddy_->height() - 2 * frame);
}

bool CQVNumSpinCtrl::eventFilter(QObject* watched, QEvent* e) {
  if (watched == buddy_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) PlaceInBuddy();
  if (watched == buddy_ && e->type() == QEvent::EnabledChange) setEnabled(buddy_->isEnabled());
  return QWidget::eventFilter(watched, e);
}

void CQVNumSpinCtrl::paintEvent(QPaintEvent*) {
  // A thin line parts the arrows from the text.
  QPainter p(this);
  p.setPen(qv::MixColors(palette().color(QPalette::Text), palette().color(QPalette::Base), 0.7));
  p.drawLine(0, 2, 0, height() - 3);
}

void CQVNumSpinCtrl::SetRangeAndDelta(double minVal, double maxVal, double delta, int decimals) {
  // A step of zero or less becomes 1. Call SetBuddy first: without a buddy the range and places
  // are dropped.
  delta_ = delta > 0 ? delta : 1;
  if (!buddy_) return;
  buddy_->SetDecimalPlaces(decimals);
  buddy_->SetMinMax(minVal, maxVal);
}

void CQVNumSpinCtrl::Step(int direction) {
  if (!buddy_) return;
  double before = buddy_->GetValue();
  buddy_->SetValue(before + direction * delta_);
  double after = buddy_->GetValue();
  // SetValue clamps, so with a maximum of 10 and a step of 3, going up from 9 reports 10 and the
  // next step reports nothing.
  if (after != before) emit valueStepped(after);
}
