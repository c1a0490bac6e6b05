/*
 * Places a dock widget in a frame and controls its docking, tabs and width. Create records the
 * frame, id, style and default size, and DockToFrameWindow then applies them. Tabbing and
 * splitting need both panes in the same frame. frame_ becomes null if the frame is destroyed, and
 * the docking methods then do nothing.
 */
#include "platform/ui/dock_pane.h"

#include <QTabBar>
#include <QVariant>

namespace qv {

CDockablePane::CDockablePane(QWidget* parent) : QDockWidget(parent) {}

// Refuses a second call while the pane has a frame. The settings are stored before OnCreate so
// that an override can read them. On failure the pane loses its parent and frame, so the caller
// owns it again and may retry.
bool CDockablePane::Create(const QString& caption, CFrameWnd* frame, const QSize& defaultSize, UINT id,
                           Qt::DockWidgetArea area, DWORD paneStyle, bool persistent) {
  if (!frame || frame_) return false;
  frame_ = frame;
  id_ = id;
  style_ = paneStyle;
  if (defaultSize.isValid()) defaultSize_ = defaultSize;
  setParent(frame);
  setWindowTitle(caption);
  setObjectName(QString::number(id));
  setProperty("qvNoSave", !persistent);
  DockWidgetFeatures features = DockWidgetMovable;
  if (paneStyle & PANE_STYLE_FLOAT) features |= DockWidgetFloatable;
  if (paneStyle & PANE_STYLE_CLOSE) features |= DockWidgetClosable;
  setFeatures(features);
  if (OnCreate() == -1) {
    setParent(nullptr);
    frame_ = nullptr;
    return false;
  }
  DockToFrameWindow(area);
  return true;
}

bool CDockablePane::IsPersistent() const { return !property("qvNoSave").toBool(); }

QSize CDockablePane::sizeHint() const { return defaultSize_; }

void CDockablePane::DockToFrameWindow(Qt::DockWidgetArea area) {
  if (!frame_) return;
  setFloating(false);
  frame_->addDockWidget(area, this);
  // Left and right docks take their extent from the default width, top and bottom docks from the
  // height.
  bool across = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
  if (!(style_ & PANE_STYLE_RESIZE)) {
    // Without the resize style the user cannot change the docked extent.
    if (across)
      setFixedWidth(defaultSize_.width());
    else
      setFixedHeight(defaultSize_.height());
    return;
  }
  frame_->resizeDocks({this}, {across ? defaultSize_.width() : defaultSize_.height()},
                      across ? Qt::Horizontal : Qt::Vertical);
}

bool CDockablePane::AttachToTabWnd(CDockablePane* target, bool activate) {
  if (!frame_ || !target || target == this || target->frame_ != frame_) return false;
  frame_->tabifyDockWidget(target, this);
  // Tabs show their whole captions (long in some languages); the bar scrolls instead.
  for (QTabBar* tabs : frame_->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    tabs->setElideMode(Qt::ElideNone);
    tabs->setUsesScrollButtons(true);
  }
  if (activate)
    raise();
  else
    target->raise();
  return true;
}

bool CDockablePane::DockPaneBeside(CDockablePane* other, Qt::Orientation orientation) {
  if (!frame_ || !other || other == this || other->frame_ != frame_) return false;
  frame_->splitDockWidget(other, this, orientation);
  return true;
}

void CDockablePane::ShowPane(bool show, bool, bool activate) {
  setVisible(show);
  if (show && activate) raise();
}

void CDockablePane::SetPaneWidth(int width) {
  if (!frame_ || width < 0) return;
  // A slide-out goes below the width the caption needs: the caption steps
  // aside until the pane is wide enough for it again.
  if (!slimTitle_) titleWidth_ = QDockWidget::minimumSizeHint().width();
  // Suppose the caption needs 120. Width 40 swaps in the empty title and lowers the minimum to 40;
  // width 130 restores the caption and resets the minimum to 0. titleWidth_ is measured only while
  // the real caption is in place, since the empty one would give a smaller figure.
  bool slim = width < titleWidth_;
  if (slim && !slimTitle_) {
    slimTitle_ = new QWidget(this);
    setTitleBarWidget(slimTitle_);
  } else if (!slim && slimTitle_) {
    setTitleBarWidget(nullptr);
    delete slimTitle_;
    slimTitle_ = nullptr;
  }
  if (!(style_ & PANE_STYLE_RESIZE)) {
    // A pane without the resize style has a fixed width, so that limit itself must move. Width 0
    // becomes 1.
    setFixedWidth(qMax(width, 1));
    return;
  }
  setMinimumWidth(slim ? qMax(width, 1) : 0);
  if (isFloating())
    resize(width, height());
  else
    frame_->resizeDocks({this}, {width}, Qt::Horizontal);
}

}  // namespace qv
