/*
 * Passes commands from windows through frames to the application, and takes a frame through its
 * destruction. A frame offers a command to its active view first, then to itself, and a top-level
 * frame finally to the application. The application's m_pMainWnd is shared state: activating a
 * top-level frame sets it, and both DestroyWindow and the CWnd destructor clear it if it still
 * points to the window.
 */
#include "platform/ui/wnd.h"

#include "platform/ui/frame_wnd.h"
#include "platform/ui/win_app.h"

namespace qv {

CWnd::CWnd(QWidget* self) : CMsgWnd(self), widget_(self) {}

CWnd::~CWnd() {
  if (CWinApp* app = AfxGetApp()) {
    if (app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  }
}

CWnd* CWnd::FromWidget(QWidget* w) { return dynamic_cast<CWnd*>(w); }

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    OnCmdMsg(LOWORD(wParam), nullptr);
    return 0;
  }
  return CMsgWnd::WindowProc(msg, wParam, lParam);
}

CFrameBase* CWnd::GetParentFrame() const {
  // Starts at the parent, so a frame never answers itself.
  for (QWidget* w = widget_ ? widget_->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* f = dynamic_cast<CFrameBase*>(w)) return f;
  }
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const { return FrameOfWidget(widget_); }

CWnd* CFrameBase::GetActiveView() const { return activeView_ ? CWnd::FromWidget(activeView_) : nullptr; }

void CFrameBase::SetActiveView(CWnd* view) { activeView_ = view ? view->GetWidget() : nullptr; }

bool CFrameBase::OnCmdMsg(UINT id, CCmdUI* pCmdUI) {
  if (CWnd* view = GetActiveView()) {
    if (view->OnCmdMsg(id, pCmdUI)) return true;
  }
  if (CCmdTarget::OnCmdMsg(id, pCmdUI)) return true;
  if (IsChildFrame()) return false;  // the frame that holds it asks the application
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, pCmdUI);
}

bool CFrameBase::ExecuteCommand(UINT id) {
  if (CFrameWnd* top = GetTopLevelFrame()) return top->RunCommand(id);
  return OnCmdMsg(id, nullptr);
}

void CFrameBase::OnActivate(UINT state, CWnd*, BOOL) {
  // The frame last activated is the one the application's commands work on.
  if (state != WA_INACTIVE && !IsChildFrame()) {
    if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = this;
  }
}

// The flag is set before any hook runs, so a nested call returns false instead of destroying
// twice. Whether this was the main window is noted before the pointer is cleared, because the
// application is told only after ReleaseWindow.
bool CFrameBase::DestroyWindow() {
  if (destroyed_) return false;
  destroyed_ = true;
  PrepareDestroy();
  OnDestroy();
  CWinApp* app = AfxGetApp();
  bool wasMain = app && app->m_pMainWnd == this;
  if (wasMain) app->m_pMainWnd = nullptr;
  ReleaseWindow();
  if (wasMain) app->OnMainWndDestroyed(this);
  return true;
}

}  // namespace qv
