/*
 * Builds a pane with a page stack above a row of tab buttons, where a tab's stack index, group id
 * and place in tabs_ are the same number. Clicks and calls both switch through SetActiveTab, which
 * asks the hook first. Sliding out runs on a timer: BeginSlideOut records the width, SlideOutStep
 * narrows it and SlideBack restores it.
 */
#include "platform/ui/outlook_bar.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/skin.h"

namespace qv {

COutlookBar::COutlookBar(QWidget* parent)
    : CDockablePane(parent), stack_(new QStackedWidget), tabRow_(new QWidget), group_(new QButtonGroup(this)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(stack_, 1);
  auto* row = new QHBoxLayout(tabRow_);
  row->setContentsMargins(2, 2, 2, 2);
  row->addStretch(1);
  column->addWidget(tabRow_);
  setWidget(body);
  group_->setExclusive(true);
  QObject::connect(GetSkinNotifier(), &SkinNotifier::skinChanged, this, [this] { update(); });
  QObject::connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
    if (!SetActiveTab(index)) {
      // The hook refused: the button of the current tab stays down.
      int current = GetActiveTab();
      if (current >= 0) tabs_[current]->setChecked(true);
    }
  });
}

int COutlookBar::AddTab(QWidget* page, const QString& caption, const QIcon& icon) {
  if (!page) return -1;
  int index = GetTabCount();
  stack_->addWidget(page);
  auto* button = new QToolButton(tabRow_);
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setIcon(icon);
  button->setToolTip(caption);
  button->setText(caption);
  button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  // The stretch from the constructor is the last item of the row, so inserting at index keeps the
  // buttons before it.
  static_cast<QHBoxLayout*>(tabRow_->layout())->insertWidget(index, button);
  group_->addButton(button, index);
  tabs_.push_back(button);
  // The stack makes its first page current by itself; only the button has to follow, and the hook
  // is not asked.
  if (index == 0) button->setChecked(true);
  return index;
}

QWidget* COutlookBar::GetTab(int index) const { return stack_->widget(index); }

int COutlookBar::GetActiveTab() const { return GetTabCount() ? stack_->currentIndex() : -1; }

bool COutlookBar::SetActiveTab(int index) {
  if (index < 0 || index >= GetTabCount()) return false;
  if (index == GetActiveTab()) return true;
  if (!OnBeforeTabActivate(index)) return false;
  stack_->setCurrentIndex(index);
  // Needed when the switch comes from code. setChecked does not emit idClicked, so this does not
  // loop back here.
  tabs_[index]->setChecked(true);
  return true;
}

void COutlookBar::SetTabText(int index, const QString& text) {
  if (QToolButton* b = GetTabButton(index)) {
    b->setText(text);
    b->setToolTip(text);
  }
}

QString COutlookBar::GetTabText(int index) const {
  QToolButton* b = GetTabButton(index);
  return b ? b->text() : QString();
}

QToolButton* COutlookBar::GetTabButton(int index) const {
  return index >= 0 && index < GetTabCount() ? tabs_[index] : nullptr;
}

bool COutlookBar::OnBeforeTabActivate(int) { return true; }

void COutlookBar::BeginSlideOut() {
  // A second start would record the half-narrowed width as the one to restore.
  if (IsSlidingOut() || isHidden()) return;
  if (!slideTimer_) {
    slideTimer_ = new QTimer(this);
    slideTimer_->setInterval(15);
    QObject::connect(slideTimer_, &QTimer::timeout, this, [this] { SlideOutStep(); });
  }
  m_nSlideWidth = GetPaneWidth();
  m_nSlideSteps = 10;
  // A width of 255 gives steps of 25; a width of 8 would give 0, so it is raised to 1.
  m_nSlideStep = std::max(1, m_nSlideWidth / 10);
  slideTimer_->start();
}

bool COutlookBar::IsSlidingOut() const { return slideTimer_ && slideTimer_->isActive(); }

void COutlookBar::SlideOutStep() {
  // Counted from the width at the start: the dock layout may apply a width later.
  --m_nSlideSteps;
  // From 255 the first call gives 230 and the tenth gives 5. From 8, with a step of 1, the eighth
  // call reaches 0 and ends the slide with two steps left.
  const int width = std::max(0, m_nSlideWidth - m_nSlideStep * (10 - m_nSlideSteps));
  SetPaneWidth(width);
  if (m_nSlideSteps > 0 && width >= m_nSlideStep) return;
  // Stopped before the callback, so IsSlidingOut is already false inside onSlidOut.
  if (slideTimer_) slideTimer_->stop();
  if (onSlidOut) onSlidOut();
}

void COutlookBar::SlideBack() {
  if (slideTimer_) slideTimer_->stop();
  m_nSlideSteps = 0;
  if (CFrameWnd* f = GetFrame()) f->ShowControlBar(this, TRUE);
  // The recorded width is 0 until a slide has started; then the pane keeps the width it has.
  if (m_nSlideWidth > 0) SetPaneWidth(m_nSlideWidth);
}

}  // namespace qv
