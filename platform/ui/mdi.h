// Multiple-document frames: a tabbed QMdiArea whose documents are child
// frames over QMdiSubWindow; commands go to the active child first.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>

#include <vector>

#include "platform/ui/frame_wnd.h"

class QMdiArea;

namespace qv {

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
 public:
  explicit CMDIFrameWnd(QWidget* parent = nullptr);

  QMdiArea* GetMDIClient() const { return area_; }
  CMDIChildWnd* MDIGetActive() const;
  void MDIActivate(CMDIChildWnd* child);
  void MDINext();
  // The document windows in the order they were made.
  std::vector<CMDIChildWnd*> GetMDIChildren() const;
  void EnableMDITabbedGroups(bool on = true);
  // Command id opens the window list; unless showAlways, only while a document is open.
  void EnableWindowsDialog(UINT id, BOOL showAlways = FALSE);
  // The window list, modal; the document it activates stays in front.
  void ShowWindowsDialog();

  CFrameBase* GetActiveFrame() override;
  // The active child (its view, then itself), then this frame's route.
  bool OnCmdMsg(UINT id, CCmdUI* pCmdUI) override;

 private:
  void OnSubWindowActivated(QMdiSubWindow* w);

  QMdiArea* area_;
  QPointer<QMdiSubWindow> active_;
};

class CMDIChildWnd : public QMdiSubWindow, public CFrameBase {
 public:
  CMDIChildWnd();

  // Joins frame's documents through OnCreate; false when it answers -1.
  bool Create(CMDIFrameWnd* frame, const QString& title = QString());
  CMDIFrameWnd* GetMDIFrame() const { return frame_; }
  // Makes view the window's content and its first command target.
  void SetView(CWnd* view);
  void MDIActivate();

  // Called on the child that loses and on the one that gains activation.
  virtual void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
  bool IsChildFrame() const override { return true; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void ReleaseWindow() override;

 private:
  QPointer<CMDIFrameWnd> frame_;
};

}  // namespace qv
