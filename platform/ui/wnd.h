// Windows of the kit: a QWidget mixes in CWnd to get numbered messages,
// timers and a command map; frames add the routing of commands to views.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/cmd_target.h"
#include "platform/ui/msg_wnd.h"

namespace qv {

class CFrameBase;
class CFrameWnd;

constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;

class CWnd : public CCmdTarget, public CMsgWnd {
 public:
  explicit CWnd(QWidget* self);
  ~CWnd() override;

  QWidget* GetWidget() const { return widget_; }
  static CWnd* FromWidget(QWidget* w);

  // WM_COMMAND (id in the low word) runs the command through this window's route.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The nearest frame that holds this window (not the window itself).
  CFrameBase* GetParentFrame() const;
  // The top-level frame that owns the commands' actions.
  CFrameWnd* GetTopLevelFrame() const;

 private:
  QWidget* widget_;
};

// A view: a child window that is a frame's first command target.
class CView : public QWidget, public CWnd {
 public:
  explicit CView(QWidget* parent = nullptr) : QWidget(parent), CWnd(this) {}
};

// What frames share, whatever Qt window they are.
class CFrameBase : public CWnd {
 public:
  explicit CFrameBase(QWidget* self) : CWnd(self) {}

  CWnd* GetActiveView() const;
  void SetActiveView(CWnd* view);
  // The frame whose document is active: an MDI frame answers its active child.
  virtual CFrameBase* GetActiveFrame() { return this; }
  virtual bool IsChildFrame() const { return false; }

  // Route: the active view, this frame, then the application (top-level frames).
  bool OnCmdMsg(UINT id, CCmdUI* pCmdUI) override;
  // Runs a command as if chosen from a menu, from the top-level frame's route.
  bool ExecuteCommand(UINT id);

  // Creation: -1 from OnCreate fails it.
  virtual int OnCreate() { return 0; }
  // The base destroys the window; an override that returns without calling it refuses.
  virtual void OnClose() { DestroyWindow(); }
  virtual void OnDestroy() {}
  virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);

  bool DestroyWindow();
  bool IsDestroyed() const { return destroyed_; }
  bool IsCreated() const { return created_; }
  BOOL m_bAutoDelete = TRUE;  // deleted (later) once destroyed

 protected:
  virtual void PrepareDestroy() {}   // before OnDestroy, while everything exists
  virtual void ReleaseWindow() = 0;  // the Qt side of destroying
  bool created_ = false;

 private:
  QPointer<QWidget> activeView_;
  bool destroyed_ = false;
};

}  // namespace qv
