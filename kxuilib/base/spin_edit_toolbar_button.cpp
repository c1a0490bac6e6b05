/*
 * Builds a toolbar spin box from the template's range, value and width, and runs the id through
 * the toolbar's frame when the value changes.
 */
#include "kxuilib/base/spin_edit_toolbar_button.h"

#include <QPointer>
#include <QSpinBox>

CQVToolbarSpinEditBoxButton::CQVToolbarSpinEditBoxButton(UINT id, int image, DWORD editStyle, int width)
    : id_(id), image_(image), style_(editStyle), width_(width) {}

void CQVToolbarSpinEditBoxButton::SetRange(int min, int max) {
  if (min > max) return;
  min_ = min;
  max_ = max;
  // A value outside the new range moves to its nearer end: 50 becomes 20 for 1 to 20.
  pos_ = qBound(min_, pos_, max_);
}

QWidget* CQVToolbarSpinEditBoxButton::CreateWidget(qv::CToolBar* bar) const {
  auto* box = new QSpinBox;
  // The range goes in before the value, because QSpinBox cuts a value to its current range, 0 to
  // 99 at first. The signal is connected later, so this filling runs no command.
  box->setRange(min_, max_);
  box->setValue(pos_);
  if (width_ > 0) box->setFixedWidth(width_);
  box->setKeyboardTracking(false);  // typed digits count once the entry is done
  // The guarded pointer turns null if the toolbar goes first, and id is copied so that the box
  // does not depend on the template.
  QPointer<qv::CToolBar> owner(bar);
  const UINT id = id_;
  QObject::connect(box, QOverload<int>::of(&QSpinBox::valueChanged), box, [owner, id] {
    if (owner && owner->GetFrame()) owner->GetFrame()->RunCommand(id);
  });
  return box;
}

QSpinBox* CQVToolbarSpinEditBoxButton::FindSpinBox(const qv::CToolBar* bar, UINT id) {
  return bar ? qobject_cast<QSpinBox*>(bar->GetButtonWidget(bar->CommandToIndex(id))) : nullptr;
}
