/*
 * Cuts image strips into frames, paints them by button state, and turns a held button into a
 * stream of posted commands. ApplyStrip loads a strip and hands its frames to a flat button, which
 * picks one at each paint and keeps dark-skin copies made on demand. In the press-and-hold button
 * a press starts a one-shot timer, OnTick re-arms it for every repeat, and Finish ends the run
 * from a release, a hide or a tick that finds the button up.
 */
#include "kxuilib/controls/buttons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "platform/ui/skin.h"
#include "platform/ui/skin_icons.h"

std::vector<QPixmap> SplitButtonStrip(const QPixmap& strip) {
  std::vector<QPixmap> frames;
  if (strip.isNull()) return frames;
  const int h = strip.height();
  // A 96 × 24 strip gives 4 frames of 24; 100 × 24 does not divide evenly and 120 × 24 would give
  // 5, so each of those stays one whole frame.
  int n = h > 0 && strip.width() % h == 0 ? strip.width() / h : 1;
  if (n < 1 || n > 4) n = 1;
  const int w = strip.width() / n;
  // Cut as pictures: QPixmap::copy drops the text keys, among them the mark
  // that lets a dark skin turn the frames' ink.
  const QImage whole = strip.toImage();
  for (int i = 0; i < n; ++i) frames.push_back(QPixmap::fromImage(whole.copy(i * w, 0, w, h)));
  return frames;
}

std::vector<QPixmap> LoadButtonStrip(UINT resId) {
  return SplitButtonStrip(QPixmap(QStringLiteral(":/bitmap/%1.png").arg(resId)));
}

// Hover tracking makes Qt repaint on enter and leave, which the hover frame and the flat hover
// fill depend on.
CQVFlatButton::CQVFlatButton(QWidget* parent) : QPushButton(parent) { setAttribute(Qt::WA_Hover); }

QPixmap CQVFlatButton::FrameForSkin(int index) const {
  // The suite's generated pictures turn their ink for a dark skin; kept per frame.
  if (!qv::IsDarkSkin()) return frames_[index];
  // The copies are made at the first dark paint. Only the counts are compared, so SetFrames has to
  // clear them: a new strip of equal length would otherwise keep the old pictures.
  if (darkFrames_.size() != frames_.size()) {
    darkFrames_.clear();
    for (const QPixmap& f : frames_) darkFrames_.push_back(QPixmap::fromImage(qv::PictureForSkin(f.toImage())));
  }
  return darkFrames_[index];
}

int CQVFlatButton::CurrentFrame() const {
  int want = 0;
  if (!isEnabled()) want = 3;
  else if (isDown() || isChecked()) want = 2;
  else if (underMouse()) want = 1;
  // With a two-frame strip a pressed button wants 2 and gets 0, not the hover frame.
  return want < static_cast<int>(frames_.size()) ? want : 0;
}

QSize CQVFlatButton::sizeHint() const {
  if (frames_.empty()) return QPushButton::sizeHint();
  QSize s = frames_[0].size();
  // The 6 is the gap paintEvent leaves before the text. A flat button with a 24-pixel picture and
  // 40 pixels of text is 24 + 46 + 4 = 74 wide, and paintEvent's text box is then 74 - 24 - 10 =
  // 40.
  if (!text().isEmpty()) s.rwidth() += 6 + fontMetrics().horizontalAdvance(text());
  return s + QSize(flat_ ? 4 : 8, flat_ ? 4 : 8);
}

void CQVFlatButton::paintEvent(QPaintEvent* e) {
  if (frames_.empty()) return QPushButton::paintEvent(e);
  QStylePainter p(this);
  if (!flat_) {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Without text and icon the style draws just the bevel; picture and text are placed below.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
  } else if (underMouse() && isEnabled()) {
    p.fillRect(rect(), qv::GetGlobalColors().clrTileHover);
  }
  const QPixmap pic = FrameForSkin(CurrentFrame());
  QRect r = rect();
  if (text().isEmpty()) {
    p.drawPixmap(r.center().x() - pic.width() / 2 + 1, r.center().y() - pic.height() / 2 + 1, pic);
    return;
  }
  const int x = 4;
  p.drawPixmap(x, r.center().y() - pic.height() / 2 + 1, pic);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.drawText(QRect(x + pic.width() + 6, 0, r.width() - pic.width() - 10, r.height()),
             Qt::AlignVCenter | Qt::AlignLeft, text());
}

namespace {

bool ApplyStrip(QAbstractButton* button, UINT resId, bool flat) {
  if (!button) return false;
  std::vector<QPixmap> frames = LoadButtonStrip(resId);
  if (frames.empty()) return false;
  // CQVFlatButton declares no Q_OBJECT, so qobject_cast cannot be used to find it.
  if (auto* fb = dynamic_cast<CQVFlatButton*>(button)) {
    fb->SetFrames(frames);
    fb->SetFlat(flat);
  } else {
    button->setIcon(qv::SkinPictureIcon(frames[0].toImage()));
    button->setIconSize(frames[0].size());
    if (auto* pb = qobject_cast<QPushButton*>(button)) pb->setFlat(flat);
  }
  button->updateGeometry();
  return true;
}

}  // namespace

bool SetBmpBTStyle(QAbstractButton* button, UINT resId) { return ApplyStrip(button, resId, false); }
bool SetBmpFlatBTStyle(QAbstractButton* button, UINT resId) { return ApplyStrip(button, resId, true); }

CQVLongPressButton::CQVLongPressButton(QWidget* parent) : CQVFlatButton(parent) {
  // Single shot, because the first wait is delay_ and later ones interval_: with the defaults,
  // ticks fall at about 400, 480 and 560 ms.
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { OnTick(); });
}

void CQVLongPressButton::mousePressEvent(QMouseEvent* e) {
  CQVFlatButton::mousePressEvent(e);
  // The base handler must run first, since it is what sets isDown.
  if (e->button() != Qt::LeftButton || !isDown()) return;
  repeating_ = false;
  repeats_ = 0;
  timer_.start(delay_);
}

void CQVLongPressButton::OnTick() {
  // Dragging off the button clears isDown, so the next tick ends the repeat.
  if (!isDown()) return Finish();
  if (!repeating_) {
    repeating_ = true;
    if (owner_) owner_->PostMessage(WM_LONGPRESS_START);
  }
  ++repeats_;
  if (owner_ && id_) owner_->PostMessage(WM_COMMAND, id_);
  timer_.start(interval_);
}

void CQVLongPressButton::Finish() {
  timer_.stop();
  // repeating_ pairs the messages: one end for each start, and neither for a press shorter than
  // the delay.
  if (!repeating_) return;
  repeating_ = false;
  if (owner_) {
    owner_->PostMessage(WM_LONGPRESS_END);
    owner_->PostMessage(WM_LONGPRESS_REFRESH);
  }
}

void CQVLongPressButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && repeating_) {
    // The repeats were the presses: no click on top of them.
    setDown(false);
    Finish();
    e->accept();
    return;
  }
  // Released before the delay ran out: drop the pending tick and let the base class deliver an
  // ordinary click.
  timer_.stop();
  CQVFlatButton::mouseReleaseEvent(e);
}

// A button hidden while held may not get its release, so the run is closed here and the owner
// still hears of the end.
void CQVLongPressButton::hideEvent(QHideEvent* e) {
  setDown(false);
  Finish();
  CQVFlatButton::hideEvent(e);
}
