/*
 * Hosts the picture control in a docking pane and turns a message into a redisplay. On a refresh
 * the owner of the pages gets the first chance to handle it; the pane shows the current page
 * itself when there is no owner or the owner declines.
 */
#include "tools/layout/common/page_main_bar.h"

#include "tools/layout/model/pages_manage.h"

CPageMainBar::CPageMainBar(QWidget* parent) : CQVDockingControlBar(parent), qv::CMsgWnd(this) {
  m_ctrl = new CKXShotsCtrl(this);
  setWidget(m_ctrl);
}

int CPageMainBar::ShowPage(int i) { return m_ctrl->ShowPage(i, true) ? 1 : 0; }

int CPageMainBar::ShowCurrentPage() {
  CPagesManage* pages = m_ctrl->GetPages();
  // A collection without an owner is still shown; an owner that is not the main window stops it.
  if (!pages || (pages->GetOwner() && !pages->GetOwner()->IsMainWindow())) return 0;
  m_ctrl->ShowPage(pages->m_nCurPage, false);
  return 1;
}

LRESULT CPageMainBar::OnRefresh() {
  CPagesManage* pages = m_ctrl->GetPages();
  IPagesOwner* owner = pages ? pages->GetOwner() : nullptr;
  if (!owner || !owner->RefreshShotsCtrl()) ShowCurrentPage();
  return 0;
}

LRESULT CPageMainBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == 0x0C00) return OnRefresh();
  return qv::CMsgWnd::WindowProc(msg, wParam, lParam);
}
