/*
 * Holds document windows in one QMdiArea and offers commands to the active one before the frame.
 * The area's activation signal ends in OnSubWindowActivated, which stores the window in active_
 * and notifies the child that loses and the one that gains; MDIGetActive reads that record, and
 * command routing goes through it. A child enters the area in Create and leaves it in
 * ReleaseWindow.
 */
#include "platform/ui/mdi.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "platform/ui/dialog.h"
#include "platform/ui/windows_dialog.h"

namespace qv {

CMDIFrameWnd::CMDIFrameWnd(QWidget* parent) : CFrameWnd(parent), area_(new QMdiArea(this)) {
  setCentralWidget(area_);
  EnableMDITabbedGroups(true);
  QObject::connect(area_, &QMdiArea::subWindowActivated, this,
                   [this](QMdiSubWindow* w) { OnSubWindowActivated(w); });
}

void CMDIFrameWnd::EnableMDITabbedGroups(bool on) {
  area_->setViewMode(on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
  area_->setDocumentMode(on);
  area_->setTabsClosable(on);
  area_->setTabsMovable(on);
}

void CMDIFrameWnd::EnableWindowsDialog(UINT id, BOOL showAlways) {
  OnCommand(id, [this] { ShowWindowsDialog(); });
  OnUpdate(id, [this, showAlways](CCmdUI* ui) { ui->Enable(showAlways || !GetMDIChildren().empty()); });
}

void CMDIFrameWnd::ShowWindowsDialog() {
  CWindowsDialog dlg(this);
  RunModal(&dlg);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
  // active_ turns null by itself once the window is deleted; the list check covers a child that
  // ReleaseWindow has taken out of the area while its deleteLater is still pending.
  if (!active_ || !area_->subWindowList().contains(active_)) return nullptr;
  return dynamic_cast<CMDIChildWnd*>(active_.data());
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
  if (child) area_->setActiveSubWindow(child);
}

void CMDIFrameWnd::MDINext() { area_->activateNextSubWindow(); }

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetMDIChildren() const {
  std::vector<CMDIChildWnd*> out;
  for (QMdiSubWindow* w : area_->subWindowList(QMdiArea::CreationOrder)) {
    if (auto* c = dynamic_cast<CMDIChildWnd*>(w)) out.push_back(c);
  }
  return out;
}

CFrameBase* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameBase*>(child) : this;
}

bool CMDIFrameWnd::OnCmdMsg(UINT id, CCmdUI* pCmdUI) {
  if (CMDIChildWnd* child = MDIGetActive()) {
    if (child->OnCmdMsg(id, pCmdUI)) return true;
  }
  return CFrameWnd::OnCmdMsg(id, pCmdUI);
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* w) {
  if (!w) {
    // Qt reports null when the frame itself loses activation; the active
    // document only changes when none is left.
    if (area_->subWindowList().isEmpty()) active_ = nullptr;
    return;
  }
  // A null report can leave active_ as it was, so the same window may be reported again when the
  // frame regains activation; it gets no second notice.
  if (w == active_) return;
  auto* gaining = dynamic_cast<CMDIChildWnd*>(w);
  auto* losing = dynamic_cast<CMDIChildWnd*>(active_.data());
  if (losing && losing->IsDestroyed()) losing = nullptr;
  // Set before the notices, so a handler that asks MDIGetActive already gets the gaining child.
  active_ = w;
  if (losing) losing->OnMDIActivate(FALSE, gaining, losing);
  if (gaining) gaining->OnMDIActivate(TRUE, gaining, losing);
  UpdateCmdUI();
}

CMDIChildWnd::CMDIChildWnd() : QMdiSubWindow(nullptr), CFrameBase(this) {}

bool CMDIChildWnd::Create(CMDIFrameWnd* frame, const QString& title) {
  if (!frame || created_ || IsDestroyed()) return false;
  frame_ = frame;
  if (!title.isEmpty()) setWindowTitle(title);
  // The child is in the area and knows its frame before OnCreate runs; an answer of -1 undoes both
  // and leaves created_ false.
  frame->GetMDIClient()->addSubWindow(this);
  if (OnCreate() == -1) {
    frame->GetMDIClient()->removeSubWindow(this);
    frame_ = nullptr;
    return false;
  }
  created_ = true;
  return true;
}

void CMDIChildWnd::SetView(CWnd* view) {
  if (view) setWidget(view->GetWidget());
  SetActiveView(view);
}

void CMDIChildWnd::MDIActivate() {
  if (frame_) frame_->MDIActivate(this);
}

void CMDIChildWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) {}

void CMDIChildWnd::closeEvent(QCloseEvent* e) {
  // Refusing the event keeps Qt from closing the window itself; OnClose decides.
  e->ignore();
  if (!IsDestroyed()) OnClose();
}

void CMDIChildWnd::ReleaseWindow() {
  hide();
  if (frame_) frame_->GetMDIClient()->removeSubWindow(this);
  // Deletion waits for the event loop, so a handler of this child that is still running can return
  // first.
  if (m_bAutoDelete) deleteLater();
}

}  // namespace qv
