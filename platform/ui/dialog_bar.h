// A bar of dialog controls: buttons run their ids through the frame; the
// update pass sets the states its handlers give and never disables a control
// that nobody handles.
#pragma once

#include <QWidget>

#include <map>

#include "platform/ui/frame_wnd.h"

namespace qv {

class CDialogBar : public QWidget, public CCmdUIClient {
 public:
  explicit CDialogBar(QWidget* parent = nullptr) : QWidget(parent) {}

  // control keeps id as its object name; a button runs id when clicked.
  void AddControl(UINT id, QWidget* control);
  QWidget* GetDlgItem(UINT id) const;

  void OnUpdateCmdUI(CCmdUpdater& updater) override;

 private:
  std::map<UINT, QWidget*> controls_;
};

}  // namespace qv
