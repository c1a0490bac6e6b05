/*
 * Routes a frame's commands and keeps what shows them in step with their state. A shortcut, menu
 * item or posted WM_COMMAND ends in RunCommand, which sends the id through OnCmdMsg and then runs
 * UpdateCmdUI; that pass asks the same route for states and hands them to the actions and to the
 * client widgets. Create must run first: it builds the bars, lays the saved layout over them and
 * starts the idle timer. On the way out PrepareDestroy saves the layout while the bars still
 * exist, and ReleaseWindow stops the timer and hides the window.
 */
#include "platform/ui/frame_wnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "platform/ui/skin.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/win_app.h"

namespace qv {

// The answer is kept for the life of the updater, so a state that changes during a pass shows only
// in the next one. The returned reference stays good while later ids are added, because a std::map
// does not move its entries.
const CCmdUI& CCmdUpdater::Query(UINT id, bool* handled) {
  auto it = cache_.find(id);
  if (it == cache_.end()) {
    CCmdUI ui(id);
    // Passing a CCmdUI asks for the state; RunCommand passes null to have the command carried out.
    // Without a route the id counts as unhandled.
    bool h = route_ && route_->OnCmdMsg(id, &ui);
    it = cache_.emplace(id, std::make_pair(h, ui)).first;
  }
  if (handled) *handled = it->second.first;
  return it->second.second;
}

void ApplyCmdState(QAction* action, const CCmdUI& state, bool handled) {
  action->setEnabled(handled && state.IsEnabled());
  // Check and text are touched only when a handler set them, so an action otherwise keeps what it
  // showed before.
  if (state.IsCheckSet()) {
    action->setCheckable(true);
    action->setChecked(state.GetCheck() != 0);
  }
  if (state.IsTextSet()) action->setText(state.GetText());
}

CFrameWnd* FrameOfWidget(QWidget* w) {
  CFrameWnd* top = nullptr;
  for (; w; w = w->parentWidget()) {
    // The walk goes on past a match, so a frame nested in another one yields the outer frame.
    if (auto* f = dynamic_cast<CFrameWnd*>(w)) top = f;
  }
  return top;
}

CFrameWnd::CFrameWnd(QWidget* parent) : QMainWindow(parent), CFrameBase(this), idle_(new QTimer(this)) {
  idle_->setInterval(150);
  QObject::connect(idle_, &QTimer::timeout, this, [this] {
    QWidget* active = QApplication::activeWindow();
    if (active && (active == this || isAncestorOf(active))) UpdateCmdUI();
  });
}

// Saving works here because the bars and panes are still alive: QMainWindow's own destructor runs
// after this body.
CFrameWnd::~CFrameWnd() {
  // A frame deleted without being destroyed still keeps its layout.
  if (created_ && !IsDestroyed() && !workspaceBase_.isEmpty()) SaveLayout();
}

bool CFrameWnd::Create(const QString& title) {
  if (created_ || IsDestroyed()) return false;
  if (!title.isEmpty()) setWindowTitle(title);
  // created_ is still false at this point, so a failed OnCreate saves no layout and Create may be
  // tried again.
  if (OnCreate() == -1) return false;
  created_ = true;
  ApplySkinStyleSheet(this);
  // This has to follow OnCreate, since Qt matches saved bars to existing ones by object name. A
  // first run with nothing stored returns false here and still succeeds.
  LoadLayout();
  UpdateCmdUI();
  idle_->start();
  return true;
}

QAction* CFrameWnd::FindAction(UINT id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

QAction* CFrameWnd::GetAction(UINT id) {
  if (id == 0) return nullptr;
  if (QAction* a = FindAction(id)) return a;
  auto* a = new QAction(this);
  a->setData(id);
  a->setShortcutContext(Qt::WindowShortcut);
  addAction(a);  // accelerators work while no menu shows the action
  QObject::connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
  actions_[id] = a;
  return a;
}

bool CFrameWnd::RunCommand(UINT id) {
  // The command may delete the frame or destroy it, so both are checked before members are used
  // again.
  QPointer<QWidget> alive(this);
  bool handled = OnCmdMsg(id, nullptr);
  if (alive && !IsDestroyed()) UpdateCmdUI();
  return handled;
}

void CFrameWnd::UpdateCmdUI() {
  // A client that asks for an update from inside the pass gets nothing, which prevents endless
  // recursion.
  if (inUpdate_ || IsDestroyed()) return;
  inUpdate_ = true;
  CCmdUpdater updater(this);
  for (auto& [id, action] : actions_) {
    bool handled = false;
    const CCmdUI& state = updater.Query(id, &handled);
    ApplyCmdState(action, state, handled);
  }
  // Clients are found by cast, as CCmdUIClient is no QObject. They share the updater with the
  // actions, so an id already asked above is not routed again.
  for (QWidget* w : findChildren<QWidget*>()) {
    if (auto* client = dynamic_cast<CCmdUIClient*>(w)) client->OnUpdateCmdUI(updater);
  }
  inUpdate_ = false;
}

void CFrameWnd::SetIdleUpdateInterval(int ms) { idle_->setInterval(ms > 0 ? ms : 150); }

void CFrameWnd::SetAccelerators(const std::vector<AccelEntry>& table) {
  // Keys are gathered per id first because setShortcuts replaces the whole list: two entries for
  // one id both stay. Actions whose id is not in the table keep their shortcuts.
  std::map<UINT, QList<QKeySequence>> keys;
  for (const AccelEntry& e : table) {
    if (e.id && !e.key.isEmpty()) keys[e.id].append(e.key);
  }
  for (auto& [id, list] : keys) GetAction(id)->setShortcuts(list);
}

BOOL CFrameWnd::GetToolbarButtonToolTipText(UINT, QString&) { return FALSE; }

QString CFrameWnd::GetCommandToolTip(UINT id) {
  QString text;
  if (QAction* a = FindAction(id)) text = a->toolTip();
  // The action's own tip is filled in first, so an override can keep it or rewrite it in place.
  GetToolbarButtonToolTipText(id, text);
  return text;
}

BOOL CFrameWnd::OnShowPopupMenu(CQVMenu*) { return TRUE; }

void CFrameWnd::OnDrawMenuLogo(QPainter* painter, CQVMenu*, const QRect& rect) {
  const GlobalColors& g = GetGlobalColors();
  QLinearGradient fill(rect.topLeft(), rect.topRight());
  fill.setColorAt(0, g.clrMenuLogoLeft);
  fill.setColorAt(1, g.clrMenuLogoRight);
  painter->fillRect(rect, fill);
}

void CFrameWnd::DragAcceptFiles(BOOL accept) { setAcceptDrops(accept != FALSE); }

void CFrameWnd::OnDropFiles(const QStringList&) {}

void CFrameWnd::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CFrameWnd::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls()) {
    // Entering is accepted for URLs of whatever kind; those that are not local files are dropped
    // here, and OnDropFiles does not run when none remain.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return;
  e->acceptProposedAction();
  OnDropFiles(paths);
}

void CFrameWnd::ShowControlBar(QWidget* bar, BOOL show, BOOL, BOOL) {
  if (!bar) return;
  bar->setVisible(show != FALSE);
}

bool CFrameWnd::SetWindowClassName(LPCWSTR className) {
  if (!className || !*className) return false;
  if (!ListenAsWindowClass(className)) return false;
  className_ = QStr(className);
  return true;
}

void CFrameWnd::SetWorkspaceBase(LPCWSTR base) { workspaceBase_ = QStr(base); }

QString CFrameWnd::LayoutNameForBar(UINT id) {
  // The first bar of id 10 is "Bar-10", the next "Bar-10-1". The names follow the order of calls,
  // so bars sharing an id must be made in the same order in each run to find their saved places.
  int n = barNames_[id]++;
  return n == 0 ? QStringLiteral("Bar-%1").arg(id) : QStringLiteral("Bar-%1-%2").arg(id).arg(n);
}

LRESULT CFrameWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    // The low word holds the id. Nothing of the frame is used after this call, as the command may
    // have deleted it.
    RunCommand(LOWORD(wParam));
    return 0;
  }
  if (msg == WM_CLOSE) {
    // A posted close asks as the close button does.
    if (!IsDestroyed()) OnClose();
    return 0;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

bool CFrameWnd::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::WindowActivate:
      OnActivate(WA_ACTIVE, nullptr, isMinimized());
      UpdateCmdUI();
      break;
    case QEvent::WindowDeactivate:
      OnActivate(WA_INACTIVE, nullptr, isMinimized());
      break;
    default:
      break;
  }
  return QMainWindow::event(e);
}

void CFrameWnd::closeEvent(QCloseEvent* e) {
  e->ignore();  // OnClose decides; destroying hides the window
  if (!IsDestroyed()) OnClose();
}

void CFrameWnd::PrepareDestroy() {
  // Full screen is left first; otherwise the bars it hid would be saved as hidden.
  if (fullScreen_) LeaveFullScreen();
  if (created_ && !workspaceBase_.isEmpty()) SaveLayout();
}

void CFrameWnd::ReleaseWindow() {
  idle_->stop();
  StopWindowClass();
  hide();
  // Deletion waits for the event loop, so a handler of this frame that is still running can
  // finish.
  if (m_bAutoDelete) deleteLater();
}

// Full screen ---------------------------------------------------------------

void CFrameWnd::EnableFullScreenMode(UINT id) { fsId_ = id; }

void CFrameWnd::ShowFullScreen() {
  if (fullScreen_)
    LeaveFullScreen();
  else
    EnterFullScreen();
}

void CFrameWnd::EnterFullScreen() {
  // Must be read before showFullScreen changes the window state.
  fsWasMaximized_ = isMaximized();
  fsHidden_.clear();
  // Bars the user sees now are hidden, and only those come back.
  QList<QWidget*> bars;
  // Direct children only, so the bars of a nested frame are left alone.
  for (QDockWidget* d : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) bars << d;
  for (QToolBar* t : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) bars << t;
  if (QWidget* mb = menuWidget()) bars << mb;
  if (QStatusBar* sb = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bars << sb;
  for (QWidget* bar : bars) {
    // isHidden tells of a bar hidden by itself, not of one whose frame is not on screen yet.
    if (bar == fsBar_ || bar->isHidden()) continue;
    fsHidden_.emplace_back(bar);
    bar->hide();
  }
  if (!fsBar_) {
    fsBar_ = new QToolBar(this);
    fsBar_->setObjectName(QStringLiteral("FullScreenBar"));
    // The Tool flag makes the bar a window of its own, so it floats above the frame instead of
    // taking a place in it.
    fsBar_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    fsBar_->setWindowTitle(UiTr(QStringLiteral("Full Screen")));
    fsButton_ = new QToolButton(fsBar_);
    fsButton_->setText(UiTr(QStringLiteral("Close Full Screen")));
    fsButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fsBar_->addWidget(fsButton_);
    QObject::connect(fsButton_, &QToolButton::clicked, this, [this] {
      // A frame that does not handle its full-screen id still gets out.
      if (!fsId_ || !RunCommand(fsId_)) ShowFullScreen();
    });
  }
  fullScreen_ = true;
  showFullScreen();
  fsBar_->show();
}

void CFrameWnd::LeaveFullScreen() {
  fullScreen_ = false;
  if (fsBar_) fsBar_->hide();
  if (fsWasMaximized_)
    showMaximized();
  else
    showNormal();
  for (auto& bar : fsHidden_) {
    // A bar deleted during full screen has become null and is skipped.
    if (bar) bar->show();
  }
  fsHidden_.clear();
}

}  // namespace qv
