/*
 * Elements are registered by id in a map through CStatusBar::Put, which also places them on the
 * left or permanent side. A click on a clickable pane or check box, or a move of the zoom slider,
 * goes to RunFrom, which runs the id in the frame that holds the widget. In the other direction,
 * OnUpdateCmdUI asks the updater about each registered id and writes enabled, checked and text
 * states back. The slider tells its user's moves from those made by code with a flag, so setting
 * its position or range runs no command.
 */
#include "platform/ui/status_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QSlider>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "platform/ui/skin.h"
#include "platform/ui/skin_icons.h"

namespace qv {

namespace {
// The frame is looked up at the time of the click, so elements can be built before the bar sits in
// a frame. Without a frame the command is dropped.
void RunFrom(QWidget* w, UINT id) {
  if (CFrameWnd* frame = FrameOfWidget(w)) frame->RunCommand(id);
}
}  // namespace

CStatusBarPane::CStatusBarPane(UINT id, const QString& text, bool isStatic, const QIcon& icon,
                               const QString& longest)
    : id_(id), static_(isStatic), longest_(longest) {
  setText(text);
  setAutoRaise(true);
  SetIcon(icon);
  setFocusPolicy(Qt::NoFocus);
  if (!isStatic) QObject::connect(this, &QToolButton::clicked, this, [this] { RunFrom(this, id_); });
}

void CStatusBarPane::SetIcon(const QIcon& icon) {
  setIcon(icon);
  setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
}

namespace {
constexpr int kPanePad = 6;     // text inset from the pane's edges
constexpr int kIconGap = 4;     // between the icon and the text
}  // namespace

QSize CStatusBarPane::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  // Reserving room for the longest text keeps the pane from changing width as shorter texts come
  // and go.
  const int textWidth = std::max(fm.horizontalAdvance(text()), fm.horizontalAdvance(longest_));
  int w = 2 * kPanePad + textWidth;
  // With a text of 30 pixels, a longest text of 50 and a 16 pixel icon, the width is 12 + 50 + 16
  // + 4 = 82. A pane with an icon and neither text drops the gap: 12 + 16 = 28.
  if (!icon().isNull()) w += iconSize().width() + (textWidth ? kIconGap : 0);
  const int h = std::max(fm.height(), icon().isNull() ? 0 : iconSize().height()) + 6;
  return QSize(w, h);
}

// The minimum equals the hint, so a layout that respects it does not squeeze the pane below its
// reserved text.
QSize CStatusBarPane::minimumSizeHint() const { return sizeHint(); }

void CStatusBarPane::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  // Clickable panes are buttons; static ones are only text.
  if (!static_ && (underMouse() || isDown() || isChecked())) {
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // Text and icon are taken out of the option so that the style draws just the button's
    // background; they are painted below, and would otherwise appear twice.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
  }
  // Icon and text from the left, as status texts read.
  int x = kPanePad;
  if (!icon().isNull()) {
    const QSize is = iconSize();
    const QRect ir(x, (height() - is.height()) / 2, is.width(), is.height());
    icon().paint(&p, ir, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    x += is.width() + kIconGap;
  }
  const GlobalColors& g = GetGlobalColors();
  QColor ink = isChecked() ? g.clrHighlightText : palette().color(QPalette::WindowText);
  // Being disabled overrides the checked colour, so this test has to come last.
  if (!isEnabled()) ink = g.clrDisabledText;
  p.setPen(ink);
  // The right side keeps half the padding. For the 82 pixel pane with a 16 pixel icon, x is 26 and
  // the text gets 82 - 26 - 3 = 53 pixels, enough for its longest 50; a longer one ends in an
  // ellipsis.
  p.drawText(QRect(x, 0, width() - x - kPanePad / 2, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             fontMetrics().elidedText(text(), Qt::ElideRight, width() - x - kPanePad / 2));
}

CZoomSlider::CZoomSlider(UINT id, int width, QWidget* parent)
    : QWidget(parent), id_(id), slider_(new QSlider(Qt::Horizontal)), minus_(new QToolButton), plus_(new QToolButton) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  // The step buttons are real buttons with pictures, right beside the slider.
  minus_->setIcon(LineIcon(QStringLiteral("minus")));
  plus_->setIcon(LineIcon(QStringLiteral("plus")));
  minus_->setToolTip(QStringLiteral("-"));
  plus_->setToolTip(QStringLiteral("+"));
  for (QToolButton* b : {minus_, plus_}) {
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(16, 16));
    b->setObjectName(QStringLiteral("ZoomStep"));
    b->setFixedSize(20, 20);
    // Hidden explicitly, the step buttons stay out of sight when the slider is shown, until
    // SetZoomButtons turns them on.
    b->hide();
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  slider_->setFixedWidth(width > 0 ? width : 100);
  row->addWidget(minus_);
  row->addWidget(slider_);
  row->addWidget(plus_);
  QObject::connect(minus_, &QToolButton::clicked, this, [this] { Step(-1); });
  QObject::connect(plus_, &QToolButton::clicked, this, [this] { Step(+1); });
  // This fires for any change of value, also one made by code; the flag lets just the user's own
  // moves run the command.
  QObject::connect(slider_, &QSlider::valueChanged, this, [this] {
    if (!fromCode_) Run();
  });
}

void CZoomSlider::SetZoomButtons(bool on) {
  minus_->setVisible(on);
  plus_->setVisible(on);
}

void CZoomSlider::SetRange(int min, int max) {
  // A new range can clamp the current value and so emit valueChanged. Going from 0–100 to 0–50 at
  // position 80 moves it to 50, which must not run the command.
  fromCode_ = true;
  slider_->setRange(min, max);
  fromCode_ = false;
}

int CZoomSlider::GetRangeMin() const { return slider_->minimum(); }
int CZoomSlider::GetRangeMax() const { return slider_->maximum(); }

void CZoomSlider::SetPos(int pos, bool redraw) {
  fromCode_ = true;
  slider_->setValue(pos);
  fromCode_ = false;
  if (redraw) update();
}

int CZoomSlider::GetPos() const { return slider_->value(); }

// SetPos silences the slider's signal, so the command is run here, once, and just if the position
// really moved. With range 0–100 and page 10, a step up from 95 is clamped to 100 and runs the id;
// the next one stays at 100 and runs nothing.
void CZoomSlider::Step(int direction) {
  int before = GetPos();
  SetPos(before + direction * page_);
  if (GetPos() != before) Run();
}

void CZoomSlider::Run() { RunFrom(this, id_); }

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

// Id 0 marks an anonymous element such as a separator: it is shown but can't be found and gets no
// updates. If an id is used twice, the map keeps the later widget, and the earlier one stays on
// the bar without updates. Adding the widget makes the bar its parent and owner.
void CStatusBar::Put(UINT id, QWidget* widget, bool extended) {
  if (id) {
    widget->setObjectName(QString::number(id));
    elements_[id] = widget;
  }
  if (extended)
    addPermanentWidget(widget);
  else
    addWidget(widget);
}

CStatusBarPane* CStatusBar::AddPane(UINT id, const QString& text, bool isStatic, const QIcon& icon,
                                    const QString& longest, bool extended) {
  auto* pane = new CStatusBarPane(id, text, isStatic, icon, longest);
  Put(id, pane, extended);
  return pane;
}

QCheckBox* CStatusBar::AddCheckBox(UINT id, const QString& text, bool extended) {
  auto* box = new QCheckBox(text);
  box->setFocusPolicy(Qt::NoFocus);
  // The clicked signal is used because setChecked doesn't emit it: the update pass can set the box
  // without running its command again.
  QObject::connect(box, &QCheckBox::clicked, this, [this, id] { RunFrom(this, id); });
  Put(id, box, extended);
  return box;
}

void CStatusBar::AddElement(UINT id, QWidget* widget, bool extended) {
  if (widget) Put(id, widget, extended);
}

void CStatusBar::AddSeparator(bool extended) {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  Put(0, line, extended);
}

QWidget* CStatusBar::FindElement(UINT id) const {
  auto it = elements_.find(id);
  return it == elements_.end() ? nullptr : it->second;
}

void CStatusBar::OnUpdateCmdUI(CCmdUpdater& updater) {
  for (auto& [id, widget] : elements_) {
    // CStatusBarPane doesn't declare Q_OBJECT, so qobject_cast can't be used for it.
    auto* pane = dynamic_cast<CStatusBarPane*>(widget);
    bool handled = false;
    const CCmdUI& state = updater.Query(id, &handled);
    // Static panes only show text; nobody needs to handle them.
    if (pane && pane->IsStatic() && !handled) continue;
    // An element whose id nobody handles is greyed. Widgets that are neither pane nor check box,
    // such as the zoom slider, get this enabled state and nothing more.
    widget->setEnabled(handled && state.IsEnabled());
    if (!handled) continue;
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      if (state.IsCheckSet()) box->setChecked(state.GetCheck() != 0);
      if (state.IsTextSet()) box->setText(state.GetText());
    } else if (pane) {
      if (state.IsCheckSet()) {
        // Must come before setChecked, which a button that isn't checkable ignores. A pane thus
        // becomes checkable the first time a handler sets a check state.
        pane->setCheckable(true);
        pane->setChecked(state.GetCheck() != 0);
      }
      if (state.IsTextSet()) pane->SetText(state.GetText());
    }
  }
}

}  // namespace qv
