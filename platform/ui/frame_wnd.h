// The frame window over QMainWindow: one QAction per command id serves the
// menus, toolbars, caption and status items and accelerators; an update pass
// asks the route for every id after each command, before a menu shows and on
// an idle timer while the frame is active.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

#include "platform/ui/wnd.h"

class QAction;
class QPainter;
class QTimer;
class QToolBar;
class QToolButton;

namespace qv {

class CFrameWnd;
class CQVMenu;

// One update pass: each id is routed once, whoever shows it.
class CCmdUpdater {
 public:
  explicit CCmdUpdater(CFrameBase* route) : route_(route) {}
  // handled is false when no target answered for id.
  const CCmdUI& Query(UINT id, bool* handled = nullptr);

 private:
  CFrameBase* route_;
  std::map<UINT, std::pair<bool, CCmdUI>> cache_;
};

// A widget of a frame that shows command states (toolbars, bars, panes).
class CCmdUIClient {
 public:
  virtual ~CCmdUIClient() = default;
  virtual void OnUpdateCmdUI(CCmdUpdater& updater) = 0;
};

// Shows a state on an action: an item nobody handles is disabled.
void ApplyCmdState(QAction* action, const CCmdUI& state, bool handled);

// The outermost frame that holds w (w itself when it is one); null when none.
CFrameWnd* FrameOfWidget(QWidget* w);

struct AccelEntry {
  QKeySequence key;
  UINT id;
};

class CFrameWnd : public QMainWindow, public CFrameBase {
 public:
  explicit CFrameWnd(QWidget* parent = nullptr);
  ~CFrameWnd() override;

  // Builds the window through OnCreate, then restores the saved layout of the
  // workspace base over the built one. False when OnCreate answers -1.
  bool Create(const QString& title = QString());

  // The action of id (made on first use); null for id 0.
  QAction* GetAction(UINT id);
  QAction* FindAction(UINT id) const;
  // Runs id through the route, then updates every item.
  bool RunCommand(UINT id);
  void UpdateCmdUI();
  void SetIdleUpdateInterval(int ms);

  void SetAccelerators(const std::vector<AccelEntry>& table);

  // Tool tips of toolbar buttons are asked of the frame; FALSE keeps the text.
  virtual BOOL GetToolbarButtonToolTipText(UINT id, QString& text);
  QString GetCommandToolTip(UINT id);

  // Every popup of the frame passes here before it shows (a logo can be enabled).
  virtual BOOL OnShowPopupMenu(CQVMenu* menu);
  // Paints the logo strip of a popup that has one.
  virtual void OnDrawMenuLogo(QPainter* painter, CQVMenu* menu, const QRect& rect);

  void DragAcceptFiles(BOOL accept = TRUE);
  virtual void OnDropFiles(const QStringList& paths);

  void ShowControlBar(QWidget* bar, BOOL show, BOOL delay = FALSE, BOOL activate = TRUE);

  // The class name other programs post to (for example "QuorvaneMainFrame").
  bool SetWindowClassName(LPCWSTR className);
  QString GetWindowClassName() const { return className_; }

  // Workspace: the layout of bars and panes under HKCU\<app path>\<base>\Workspace.
  void SetWorkspaceBase(LPCWSTR base);
  QString GetWorkspaceBase() const { return workspaceBase_; }
  bool SaveLayout();
  // False (and the built layout kept) when nothing valid is stored.
  bool LoadLayout();
  // A bar another window hides for a while (a caption bar while the frame
  // serves a hand-over): LoadLayout shows it again, whatever was saved.
  static void KeepShownOnLoad(QWidget* bar);

  // Full screen: a floating bar whose first button runs id (which toggles back).
  void EnableFullScreenMode(UINT id);
  void ShowFullScreen();
  bool IsFullScreen() const { return fullScreen_; }
  QToolBar* GetFullScreenBar() const { return fsBar_; }
  QToolButton* GetFullScreenButton() const { return fsButton_; }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Names a toolbar for the saved layout; toolbars sharing an id get a count.
  QString LayoutNameForBar(UINT id);

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void PrepareDestroy() override;
  void ReleaseWindow() override;

 private:
  void EnterFullScreen();
  void LeaveFullScreen();

  std::map<UINT, QAction*> actions_;
  std::map<UINT, int> barNames_;
  QTimer* idle_;
  bool inUpdate_ = false;
  QString className_;
  QString workspaceBase_;
  UINT fsId_ = 0;
  bool fullScreen_ = false;
  bool fsWasMaximized_ = false;
  QToolBar* fsBar_ = nullptr;
  QToolButton* fsButton_ = nullptr;
  std::vector<QPointer<QWidget>> fsHidden_;
};

}  // namespace qv
