/*
 * Keeps a share of the frame's size and, whenever the pane starts to float, moves it to a
 * rectangle of that share centred on the frame.
 */
#include "kxuilib/base/docking_control_bar.h"

CQVDockingControlBar::CQVDockingControlBar(QWidget* parent) : qv::CDockablePane(parent) {
  QObject::connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
    if (floating && ratio_ > 0) setGeometry(FloatingRect());
  });
}

void CQVDockingControlBar::FloatCenter(double ratio) {
  // A ratio outside the range leaves the earlier one in force.
  if (ratio > 0 && ratio <= 1) ratio_ = ratio;
}

QRect CQVDockingControlBar::FloatingRect() const {
  qv::CFrameWnd* frame = GetFrame();
  if (!frame || ratio_ <= 0) return geometry();
  QRect outer = frame->geometry();
  // A frame of 1000 by 700 at 0.6 gives 600 by 420; fractions are cut off.
  QSize size(static_cast<int>(outer.width() * ratio_), static_cast<int>(outer.height() * ratio_));
  QRect r(QPoint(0, 0), size);
  r.moveCenter(outer.center());
  return r;
}
