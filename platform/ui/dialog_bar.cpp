/*
 * Keeps a bar's controls by id, sends button clicks to the frame around it and takes their states
 * back in the update pass. The frame is looked up at each click, so a bar outside a frame ignores
 * clicks.
 */
#include "platform/ui/dialog_bar.h"

#include <QAbstractButton>

namespace qv {

void CDialogBar::AddControl(UINT id, QWidget* control) {
  if (!id || !control) return;
  control->setObjectName(QString::number(id));
  controls_[id] = control;
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QObject::connect(button, &QAbstractButton::clicked, this, [this, id] {
      if (CFrameWnd* frame = FrameOfWidget(this)) frame->RunCommand(id);
    });
  }
}

QWidget* CDialogBar::GetDlgItem(UINT id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void CDialogBar::OnUpdateCmdUI(CCmdUpdater& updater) {
  for (auto& [id, control] : controls_) {
    bool handled = false;
    const CCmdUI& state = updater.Query(id, &handled);
    if (!handled) continue;
    control->setEnabled(state.IsEnabled());
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button && state.IsCheckSet()) {
      // Must precede setChecked, which a button that is not checkable ignores.
      button->setCheckable(true);
      button->setChecked(state.GetCheck() != 0);
    }
    if (button && state.IsTextSet()) button->setText(state.GetText());
  }
}

}  // namespace qv
