/*
 * Gives a list a row of buttons along its top edge. The class is a mixin: it finds its host by
 * casting itself to the scroll area it is combined with, and EnableToolBar must create the bar
 * before buttons can be added. Buttons are known by id, and buttons_ keeps them in the same order
 * as the bar's actions, which inserting relies on. Clicks arrive at OnToolBarItemClicked with the
 * id, and LayoutToolBar sizes the bar and reserves its height as the list's top margin.
 */
#include "kxuilib/lists/plv_toolbar.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "kxuilib/lists/pic_listview.h"
#include "platform/ui/toolbar_images.h"

LPCWSTR GetKXUILibRes(LPCWSTR name) { return name; }
const char* GetKXUILibModule() { return "kxuilib"; }

CQVPLVToolBar::~CQVPLVToolBar() = default;  // the bar is a child of the list and goes with it

// May be called again to change the style, height or visibility; the bar and its buttons are kept.
// Returns false when the object is not a scroll area.
bool CQVPLVToolBar::EnableToolBar(int type, int height, int alignment, bool show) {
  auto* host = dynamic_cast<QAbstractScrollArea*>(this);
  if (!host) return false;
  if (!bar_) {
    bar_ = new QToolBar(host);
    bar_->setObjectName("PLVToolBar");
    bar_->setMovable(false);
    bar_->setFloatable(false);
  }
  type_ = type;
  alignment_ = alignment;
  // Without a given height, a font 15 pixels high makes the bar 25 high, and the icons below come
  // out at 17.
  height_ = height > 0 ? height : QFontMetrics(host->font()).height() * 5 / 3;
  const int icon = std::max(12, height_ - 8);
  bar_->setIconSize(QSize(icon, icon));
  bar_->setToolButtonStyle(type == 2 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  // Insert sets the style on each button separately, so buttons added earlier have to be updated
  // here.
  for (Button& b : buttons_) b.button->setToolButtonStyle(bar_->toolButtonStyle());
  bar_->setVisible(show);
  LayoutToolBar();
  return true;
}

int CQVPLVToolBar::Find(UINT id) const {
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].id == id) return static_cast<int>(i);
  return -1;
}

bool CQVPLVToolBar::Insert(LPCWSTR text, UINT id, const QString& iconPath, int index) {
  // Ids are unique, since the other methods find a button by id alone.
  if (!bar_ || Find(id) >= 0) return false;
  auto* b = new QToolButton(bar_);
  b->setObjectName(QString::number(id));
  QString t = text ? QString::fromUtf16(text) : QString();
  b->setText(t);
  b->setToolTip(t);
  b->setAutoRaise(true);
  b->setToolButtonStyle(bar_->toolButtonStyle());
  QIcon icon(iconPath);
  if (!icon.isNull()) b->setIcon(icon);
  QObject::connect(b, &QToolButton::clicked, b, [this, id] { OnToolBarItemClicked(id); });
  // An index out of range, such as -1, appends the button.
  if (index < 0 || index > static_cast<int>(buttons_.size())) index = static_cast<int>(buttons_.size());
  QAction* before = index < static_cast<int>(buttons_.size())
                        ? bar_->actions().value(index)
                        : nullptr;
  QAction* a = before ? bar_->insertWidget(before, b) : bar_->addWidget(b);
  a->setVisible(true);
  // Placed at the same index as its action. If the two orders drifted apart, a later insert would
  // land before the wrong button.
  buttons_.insert(buttons_.begin() + index, Button{id, b});
  LayoutToolBar();
  return true;
}

bool CQVPLVToolBar::AddButton(LPCWSTR text, UINT id, LPCWSTR iconName, const char* module, int index) {
  QString path;
  if (iconName && *iconName)
    path = QString(":/%1/png/%2.png").arg(module ? module : GetKXUILibModule()).arg(QString::fromUtf16(iconName));
  return Insert(text, id, path, index);
}

bool CQVPLVToolBar::AddButton(LPCWSTR text, UINT id, UINT iconId, const char* module, int index) {
  QString path = module ? QString(":/%1/png/%2.png").arg(module).arg(iconId) : qv::ImageResourcePath(iconId);
  return Insert(text, id, path, index);
}

bool CQVPLVToolBar::RemoveButton(UINT id) {
  int i = Find(id);
  if (i < 0) return false;
  QToolButton* b = buttons_[i].button;
  for (QAction* a : bar_->actions())
    if (bar_->widgetForAction(a) == b) bar_->removeAction(a);
  // Deletion waits for the event loop, so a button can be removed from within its own click
  // handler.
  b->deleteLater();
  buttons_.erase(buttons_.begin() + i);
  return true;
}

QToolButton* CQVPLVToolBar::GetButton(UINT id) const {
  int i = Find(id);
  return i < 0 ? nullptr : buttons_[i].button;
}

bool CQVPLVToolBar::EnableButton(UINT id, bool enable) {
  QToolButton* b = GetButton(id);
  if (!b) return false;
  b->setEnabled(enable);
  return true;
}

// Visibility is set on the action, because QToolBar shows and hides an added widget through its
// action, not through the widget itself.
bool CQVPLVToolBar::ShowButton(UINT id, bool show) {
  QToolButton* b = GetButton(id);
  if (!b) return false;
  for (QAction* a : bar_->actions())
    if (bar_->widgetForAction(a) == b) a->setVisible(show);
  return true;
}

bool CQVPLVToolBar::ChangeButtonText(UINT id, LPCWSTR text) {
  QToolButton* b = GetButton(id);
  if (!b) return false;
  QString t = text ? QString::fromUtf16(text) : QString();
  b->setText(t);
  b->setToolTip(t);
  return true;
}

bool CQVPLVToolBar::IsButtonEnabled(UINT id) const {
  QToolButton* b = GetButton(id);
  return b && b->isEnabled();
}

// Reads the action's own setting, so a button can count as visible while the whole bar is hidden.
bool CQVPLVToolBar::IsButtonVisible(UINT id) const {
  QToolButton* b = GetButton(id);
  if (!b) return false;
  for (QAction* a : bar_->actions())
    if (bar_->widgetForAction(a) == b) return a->isVisible();
  return false;
}

QString CQVPLVToolBar::GetButtonText(UINT id) const {
  QToolButton* b = GetButton(id);
  return b ? b->text() : QString();
}

std::vector<UINT> CQVPLVToolBar::GetButtonIds() const {
  std::vector<UINT> ids;
  for (const Button& b : buttons_) ids.push_back(b.id);
  return ids;
}

// isHidden() tells whether the bar was explicitly hidden, so the height already counts before the
// window first appears. isVisible() would give 0 until then.
int CQVPLVToolBar::GetToolBarHeight() const { return bar_ && !bar_->isHidden() ? height_ : 0; }

void CQVPLVToolBar::LayoutToolBar() {
  auto* host = dynamic_cast<QAbstractScrollArea*>(this);
  if (!bar_ || !host) return;
  bar_->setGeometry(0, 0, host->width(), height_);
  // A hidden bar reports height 0, which gives its space back to the list.
  if (auto* list = dynamic_cast<CQVPicListView*>(this)) list->ApplyToolBarMargin(GetToolBarHeight());
  // Alignment 2 runs the bar from right to left, so the first button sits at the right edge.
  const Qt::LayoutDirection dir = alignment_ == 2 ? Qt::RightToLeft : Qt::LeftToRight;
  if (bar_->layoutDirection() != dir) bar_->setLayoutDirection(dir);
}
