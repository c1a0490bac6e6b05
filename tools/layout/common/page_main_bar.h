// CPageMainBar: the docking pane of the page and combine tools that holds
// the box picture control. Message 0xC00 (a render pass ended) refreshes it.
#pragma once

#include "kxuilib/base/docking_control_bar.h"
#include "platform/ui/msg_wnd.h"
#include "tools/layout/common/box_picture_ctrl.h"

class CPageMainBar : public CQVDockingControlBar, public qv::CMsgWnd {
 public:
  explicit CPageMainBar(QWidget* parent = nullptr);

  CKXShotsCtrl& GetShotsCtrl() { return *m_ctrl; }
  // The collection shown; the control measures its outlines.
  void SetPages(CPagesManage* pages) { m_ctrl->SetPages(pages); }
  // Page i made current and shown; 1 when shown.
  int ShowPage(int i);
  // The current page shown again; 0 without a collection.
  int ShowCurrentPage();
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnRefresh();
  CKXShotsCtrl* m_ctrl;
};
