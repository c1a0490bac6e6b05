/*
 * Builds and runs the page layout window: the view, its docked panes and toolbars, and the page
 * collection they share. Pictures handed over by other tools or read from files become pages, are
 * matched to the slots of the scene, and are rendered after the view has opened the template. The
 * collection calls back through a small owner object, which answers from the panes that exist at
 * that moment. The application's main window pointer is shared with the other tools and decides
 * whether this window may act on its pages. Before pages are emptied, the render workers are
 * stopped and joined, and the strip's list mutex is held.
 */
#include "tools/layout/page/main_frame_page.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/base/timer_toolbar_button.h"
#include "kxuilib/lists/qvimagefile.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/status_bar.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/func_panes.h"
#include "tools/editor/material_view.h"
#include "tools/effects/lists/frame_listview.h"
#include "tools/effects/lists/scene_listview.h"
#include "tools/effects/lists/src_listview.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/common/page_main_bar.h"
#include "tools/layout/dialogs/dlg_position.h"
#include "tools/layout/page/page_method_bar.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tool_status_bar.h"

using editor::Tr;

// Gives null while another tool's window, or none, is the main window, so the result needs a test
// before use.
CMainFramePage* GetPageMainFrame() { return dynamic_cast<CMainFramePage*>(theToolsApp.m_pMainWnd); }

// What the page collection asks of the window. The end of a render pass
// calls it from a worker: the answers read atomics and post only.
class CMainFramePage::COwner : public IPagesOwner {
 public:
  explicit COwner(CMainFramePage* f) : m_f(f) {}
  std::recursive_mutex& GetPageListMutex() override { return m_f->GetPageListMutex(); }
  qv::CMsgWnd* GetPageListWnd() override { return m_f->GetPageList(); }
  qv::CMsgWnd* GetMainBarWnd() override { return m_f->m_pMainBar; }
  qv::CMsgWnd* GetViewWnd() override { return m_f->m_pView; }
  void RelayoutPageList() override {
    if (CQVSrcListView* l = m_f->GetPageList()) l->RecalclayoutIcon(false);
  }
  // Only asks for a new composition instead of doing it here, because the call can come from a
  // render worker.
  void SetViewChanged() override {
    if (m_f->m_pView) m_f->m_pView->RequestRecompose();
  }
  void SetModified() override { m_f->m_bModified = 1; }
  bool IsMainWindow() const override { return m_f->IsMainWindow(); }
  // Null until the view has been created and again after the destructor has deleted it; the canvas
  // itself belongs to the view.
  CQVCanvas* GetCanvas() override { return m_f->m_pView ? &m_f->m_pView->GetCanvas() : nullptr; }
  void OpenPictureForCurrentSlot() override { m_f->OpenPictureForCurrentSlot(); }
  // The answer is true whether the box ended up showing a page or was emptied.
  bool RefreshShotsCtrl() override {
    m_f->RefreshShotsCtrl();
    return true;
  }

 private:
  CMainFramePage* m_f;
};

namespace {

// A list lock for the pages before the strip exists (and after it went).
std::recursive_mutex g_noListMutex;

const std::vector<UINT> kMainToolbar = {
    ID_PAGE_HIDE_BAR, ID_PAGE_SHOW_BAR, 0, ID_PAGE_ADD_PICTURE, 0, ID_PAGE_OPEN, ID_PAGE_SAVE, ID_PAGE_SAVE_AS, 0,
    ID_PAGE_BACKGROUND, ID_PAGE_TEXT, 0, ID_PAGE_PRINT, ID_PAGE_EMAIL, 0, ID_PAGE_CUT, ID_PAGE_COPY, ID_PAGE_PASTE, 0,
    ID_PAGE_FLIP_H, ID_PAGE_FLIP_V, ID_PAGE_ROTATE_LEFT, ID_PAGE_ROTATE_RIGHT, ID_PAGE_ROTATE, 0, ID_PAGE_ZOOM_IN,
    ID_PAGE_ZOOM_OUT};
// The layer commands of the page view.
const std::vector<UINT> kLayerToolbar = {ID_PAGEVIEW_DUPLICATE, ID_PAGEVIEW_DELETE, ID_PAGEVIEW_FRONT,
                                         ID_PAGEVIEW_BACK,      ID_PAGEVIEW_LOCKED, ID_PAGEVIEW_SHADOW,
                                         ID_PAGEVIEW_OUTLINE};

}  // namespace

// The collection gets a plain pointer to the owner object, which this window keeps. The destructor
// takes that pointer back before the members go.
CMainFramePage::CMainFramePage() : m_pOwner(new COwner(this)) {
  setObjectName(QStringLiteral("CMainFramePage"));
  m_pages.SetOwner(m_pOwner.get());
  RegisterPageCommands();
}

CMainFramePage::~CMainFramePage() {
  m_pages.StopWorkers();
  m_pages.JoinWorkers();
  // The strip draws the pages from its own worker and the view consumes
  // render results: both go before the page collection does.
  if (m_pListBar) m_pListBar->List().StopAll();
  // The strip must still exist here. EmptyPageList locks the strip's own mutex, and with
  // m_pListBar already null it would lock the stand-alone one instead, which the strip's drawing
  // does not use.
  EmptyPageList();
  delete m_pListBar;
  m_pListBar = nullptr;
  delete m_pView;
  m_pView = nullptr;
  // Members are destroyed after this body, so the collection must not be left pointing at an owner
  // object that may go before it.
  m_pages.SetOwner(nullptr);
  // OnClose does the same; this covers a window destroyed without passing through it. The
  // comparison keeps the pointer when it already names another page window.
  if (theToolsApp.m_pPageFrame == this) theToolsApp.m_pPageFrame = nullptr;
}

bool CMainFramePage::LoadFrame() {
  SetWorkspaceBase(u"Page Settings");
  return Create(Tr(u"Page"));
}

// Identity with the application's main window, not visibility or focus, is what counts. The
// collection asks this through its owner: while the answer is false, AddPlaceholderPage fails and
// RemovePage leaves the pages as they are.
bool CMainFramePage::IsMainWindow() const {
  return theToolsApp.m_pMainWnd == static_cast<const qv::CWnd*>(this);
}

// The mutex is chosen at the moment of the call. Two callers exclude each other only when both
// asked while the strip existed or both while it did not, so the strip must not be created or
// deleted while someone holds this lock.
std::recursive_mutex& CMainFramePage::GetPageListMutex() {
  CQVSrcListView* l = GetPageList();
  return l ? l->GetListMutex() : g_noListMutex;
}

CQVSrcListView* CMainFramePage::GetPageList() const { return m_pListBar ? &m_pListBar->List() : nullptr; }

// ---------------------------------------------------------------- creation

int CMainFramePage::OnCreate() {
  // A width set beforehand is kept. Otherwise the primary screen's available width is taken, or
  // 1024 when there is no screen.
  if (m_nWorkAreaWidth <= 0) {
    QScreen* screen = QGuiApplication::primaryScreen();
    m_nWorkAreaWidth = screen ? screen->availableGeometry().width() : 1024;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int workHeight = screen ? screen->availableGeometry().height() : 768;
  if (!theToolsApp.m_hIcon.isNull()) setWindowIcon(theToolsApp.m_hIcon);
  setWindowTitle(Tr(u"Page"));
  if (!CreateCaptionBar() || !CreateToolbars()) return -1;

  m_pView = new CPageView(this);
  m_pView->setObjectName(QStringLiteral("CPageView"));
  setCentralWidget(m_pView);
  SetActiveView(m_pView);

  m_pListBar = new CSrcImageListBar(this);
  if (!m_pListBar->Create(Tr(u"Image List View"), this, QSize(400, 185), ID_PAGE_LIST_PANE, Qt::BottomDockWidgetArea))
    return -1;
  ST_ToolStatusBar made;
  if (!CreateLayoutStatusBar(this, &made)) return -1;
  m_pStatusBar = made.bar;
  m_pZoomSlider = made.slider;
  m_pZoomPane = made.zoomPane;

  m_nPaneWidth = PaneWidthFor(m_nWorkAreaWidth);
  const int w = m_nPaneWidth;
  m_pMethodBar = new CPageMethodBar(this);
  if (!m_pMethodBar->Create(QString(), this, QSize(w, 500), ID_PAGE_METHOD_BAR, Qt::LeftDockWidgetArea,
                            qv::PANE_STYLE_RESIZE))
    return -1;
  m_pMethodBar->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

  m_pMainBar = new CPageMainBar(this);
  if (!m_pMainBar->Create(Tr(u"Image"), this, QSize(w, w * 3 / 4), ID_PAGE_IMAGE_PANE, Qt::RightDockWidgetArea))
    return -1;
  // The material and frame panes get the height left under the image pane, less 90, and at least
  // 100. With w = 400 and a work height of 1080 that is 1080 - 300 - 90 = 690; with w = 1000 and
  // 768 the sum is negative and 100 is used.
  const int paneHeight = std::max(100, workHeight - w * 3 / 4 - 90);
  m_pMaterialBar = new CFuncMaterialBar(this);
  if (!m_pMaterialBar->Create(Tr(u"Material"), this, QSize(w, paneHeight), ID_PAGE_MATERIAL_PANE,
                              Qt::RightDockWidgetArea))
    return -1;
  m_pFrameBar = new CFuncFrameBar(this);
  if (!m_pFrameBar->Create(Tr(u"Frame"), this, QSize(350, paneHeight), ID_PAGE_FRAME_PANE, Qt::RightDockWidgetArea))
    return -1;
  m_pMaterialBar->FloatCenter(0.8);
  // Below the material pane before the frame pane joins it as a tab: a pane
  // split from a tabbed one would become a tab itself.
  m_pMainBar->DockPaneBeside(m_pMaterialBar, Qt::Vertical);
  m_pMainBar->FloatCenter(0.5);
  m_pFrameBar->AttachToTabWnd(m_pMaterialBar, false);
  if (m_pListBar->List().GetWidget()) ApplyPaneListBackground(&m_pListBar->List());

  // The two commands share one place on the toolbar: the bar starts out open, so the button that
  // hides it is shown and the one that brings it back is hidden.
  m_pToolBar->ShowButtons(ID_PAGE_HIDE_BAR, ID_PAGE_HIDE_BAR, true);
  m_pToolBar->HideButtons(ID_PAGE_SHOW_BAR, ID_PAGE_SHOW_BAR);
  // Updates are switched on again before the bar is hidden. A widget with updates disabled does
  // not paint, so it would otherwise come back blank the next time it is shown.
  m_pMethodBar->onSlidOut = [this] {
    m_pMethodBar->setUpdatesEnabled(true);
    ShowControlBar(m_pMethodBar, FALSE, FALSE, FALSE);
  };
  SetAccelerators({{QKeySequence(Qt::CTRL + Qt::Key_P), ID_PAGE_PRINT},
                   {QKeySequence(Qt::CTRL + Qt::Key_S), ID_PAGE_SAVE},
                   {QKeySequence(Qt::CTRL + Qt::Key_D), ID_PAGEVIEW_DUPLICATE},
                   {QKeySequence(Qt::CTRL + Qt::Key_C), ID_PAGE_COPY},
                   {QKeySequence(Qt::CTRL + Qt::Key_X), ID_PAGE_CUT},
                   {QKeySequence(Qt::CTRL + Qt::Key_V), ID_PAGE_PASTE},
                   {QKeySequence(Qt::CTRL + Qt::Key_T), ID_PAGE_TEXT},
                   {QKeySequence(Qt::CTRL + Qt::Key_Up), ID_PAGE_ZOOM_IN},
                   {QKeySequence(Qt::CTRL + Qt::Key_Down), ID_PAGE_ZOOM_OUT},
                   {QKeySequence(Qt::CTRL + Qt::Key_F), ID_PAGEVIEW_FRONT},
                   {QKeySequence(Qt::CTRL + Qt::Key_B), ID_PAGEVIEW_BACK}});
  // Runs after the panes and toolbars have been made, because it passes over any that do not exist
  // yet and their titles would stay untranslated.
  TranslateMenuBar();

  // The view and the image pane work on this window's own collection through a pointer, so a
  // change made by one is seen by the other. It is also why the destructor deletes the view while
  // the collection still exists.
  m_pView->SetPages(&m_pages);
  m_pView->SetHost(this);
  m_pView->DragAcceptFiles(true);
  m_pMainBar->SetPages(&m_pages);
  // Keeps a copy of the view's settings in this window; RandomLayout falls back on it when there
  // is no view.
  m_pView->SetRandomLayout(m_randomLayout = m_pView->GetRandomLayout());

  // A random layout for a new window, except when the editor hands over a
  // template it has just written. The window is the main window from here.
  if (theToolsApp.m_bRandomScene)
    if (CQVSceneListView* list = m_pMethodBar->GetActiveList()) {
      // Must come before the selection: choosing a scene fills its slots with placeholder pages,
      // and the collection adds those only for the main window. Waiting for OnActivate to set the
      // pointer would be too late.
      theToolsApp.m_pMainWnd = this;
      list->SelectRandomScene();
    }
  return 0;
}

bool CMainFramePage::CreateCaptionBar() {
  m_pCaptionBar = CreateToolCaptionBar(this, ID_PAGE_CAPTION_BAR,
                                       {{u"Menu", ID_LAYOUT_MENU_BUTTON, CAPTION_ICON_MENU, true},
                                        {u"Editor", ID_PAGE_EDITOR, CAPTION_ICON_EDITOR},
                                        {u"Cutout", ID_PAGE_CUTOUT, CAPTION_ICON_CUTOUT},
                                        {u"Skin", ID_LAYOUT_SKIN_BUTTON, CAPTION_ICON_SKIN}});
  return m_pCaptionBar != nullptr;
}

// Only a failure of the main toolbar makes this return false, on which OnCreate gives up with -1.
bool CMainFramePage::CreateToolbars() {
  m_pToolBar = new CQVToolbar(this);
  m_pToolBar->setObjectName(QStringLiteral("PageToolBar"));
  if (!m_pToolBar->CreateEx(this, ID_PAGE_MAIN_TOOLBAR) ||
      !m_pToolBar->LoadToolBar(kMainToolbar, IDB_PAGE_TOOLBAR, IDB_PAGE_TOOLBAR, true, QSize(32, 32)))
    return false;
  // Held down, the zoom buttons repeat every 80 ms (timer ids = their commands).
  m_pToolBar->ReplaceButton(ID_PAGE_ZOOM_IN, CQVTimerToolbarButton(ID_PAGE_ZOOM_IN, 18, this, ID_PAGE_ZOOM_IN, 80));
  m_pToolBar->ReplaceButton(ID_PAGE_ZOOM_OUT, CQVTimerToolbarButton(ID_PAGE_ZOOM_OUT, 19, this, ID_PAGE_ZOOM_OUT, 80));
  // The layer toolbar is a help, not a need: the window works without it.
  m_pLayerBar = new CQVToolbar(this);
  m_pLayerBar->setObjectName(QStringLiteral("PageLayerBar"));
  if (!m_pLayerBar->CreateEx(this, ID_PAGE_LAYER_TOOLBAR) ||
      !m_pLayerBar->LoadToolBar(kLayerToolbar, IDB_PAGE_LAYER_TOOLBAR, IDB_PAGE_LAYER_TOOLBAR, true, QSize(24, 24))) {
    // A half-made toolbar is removed at once, so a null m_pLayerBar is the one sign that there is
    // no layer toolbar.
    delete m_pLayerBar;
    m_pLayerBar = nullptr;
  }
  return true;
}

void CMainFramePage::TranslateMenuBar() {
  if (m_pMethodBar) m_pMethodBar->TranslateMenu();
  if (m_pMainBar) m_pMainBar->setWindowTitle(Tr(u"Image"));
  if (m_pListBar) {
    m_pListBar->setWindowTitle(Tr(u"Image List View"));
    m_pListBar->List().TranslateToolbar();
  }
  if (m_pMaterialBar) m_pMaterialBar->setWindowTitle(Tr(u"Material"));
  if (m_pFrameBar) m_pFrameBar->setWindowTitle(Tr(u"Frame"));
  if (m_pToolBar) {
    m_pToolBar->setWindowTitle(Tr(u"Toolbar"));
    // The table holds the untranslated texts and Tr is applied in the loop, so each call uses the
    // language set at that time.
    const std::pair<UINT, const char16_t*> texts[] = {
        {ID_PAGE_ADD_PICTURE, u"Add Picture"}, {ID_PAGE_OPEN, u"Open"}, {ID_PAGE_SAVE, u"Save"},
        {ID_PAGE_SAVE_AS, u"Save as"},         {ID_PAGE_TEXT, u"Text"}, {ID_PAGE_BACKGROUND, u"Canvas"}};
    for (const auto& t : texts) m_pToolBar->SetToolBarBtnText(m_pToolBar->CommandToIndex(t.first), Tr(t.second));
  }
  setWindowTitle(Tr(u"Page"));
}

void CMainFramePage::ChangeSkin() {
  if (m_pView) {
    m_pView->ChangeSkin();
    m_pView->RequestRecompose();
  }
  if (m_pListBar) ApplyPaneListBackground(&m_pListBar->List());
  if (m_pMaterialBar && m_pMaterialBar->GetView() && m_pMaterialBar->GetView()->GetList())
    ApplyPaneListBackground(m_pMaterialBar->GetView()->GetList());
  if (m_pFrameBar && m_pFrameBar->GetList()) ApplyPaneListBackground(m_pFrameBar->GetList());
  if (m_pMethodBar) m_pMethodBar->ChangeSkin();
  if (theToolsApp.m_pStartPage) theToolsApp.m_pStartPage->ChangeSkin();
}

// Being deactivated changes nothing: the window stays the main window while a dialog or another
// program is in front, until another window takes the pointer over. Being activated claims both
// the pointer and the registry section, which the tools share.
void CMainFramePage::OnActivate(UINT state, qv::CWnd* other, BOOL minimized) {
  qv::CFrameWnd::OnActivate(state, other, minimized);
  if (state == qv::WA_INACTIVE) return;
  theToolsApp.SetRegistryBase(u"Page Settings");
  theToolsApp.m_pMainWnd = this;
}

BOOL CMainFramePage::GetToolbarButtonToolTipText(UINT id, QString& text) { return GetLayoutToolTipText(id, text); }

BOOL CMainFramePage::OnShowPopupMenu(qv::CQVMenu* menu) {
  return theToolsApp.m_pStartPage ? theToolsApp.m_pStartPage->OnShowPopupMenu(menu) : TRUE;
}

void CMainFramePage::OnDrawMenuLogo(QPainter* painter, qv::CQVMenu* menu, const QRect& rect) {
  if (theToolsApp.m_pStartPage) theToolsApp.m_pStartPage->OnDrawMenuLogo(painter, menu, rect);
}

// The first one to accept the command ends the search, so a handler in the view hides one for the
// same id in the list or the window. Of the layout lists only the active one is asked.
bool CMainFramePage::OnCmdMsg(UINT id, qv::CCmdUI* ui) {
  // The view, then the layout bar's list in front, then the window.
  if (m_pView && m_pView->OnCmdMsg(id, ui)) return true;
  if (m_pMethodBar)
    if (CQVSceneListView* list = m_pMethodBar->GetActiveList())
      if (list->OnCmdMsg(id, ui)) return true;
  return qv::CFrameWnd::OnCmdMsg(id, ui);
}

LRESULT CMainFramePage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The timer id in wParam is the zoom command itself, as given to the repeating buttons in
  // CreateToolbars. The message still goes on to the base class, which may have timers of its own.
  if (msg == WM_TIMER && m_pView) HandleToolZoomTimer(wParam, m_pView);
  return qv::CFrameWnd::WindowProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------- closing

bool CMainFramePage::QuerySaveOnClose() {
  // Every open mode asks: a page opened by another tool is otherwise lost
  // without a word when it closes.
  if (!m_bModified || !m_pages.HasUserPictures()) return true;
  // Reached only with changes and at least one user picture; a page of nothing but placeholders
  // closes without a question. Cancel keeps the window, No closes it and drops the changes, Yes
  // closes it only if OnSave succeeds.
  const int answer = qv::UiMessageBox(this, Tr(u"Save changes before continuing ?"), QString(), qv::MB_YESNOCANCEL);
  if (answer == qv::IDCANCEL) return false;
  // A cancelled or failed save keeps the window and its page.
  if (answer == qv::IDYES) return OnSave();
  return true;
}

void CMainFramePage::ShowToolBack(IToolFrame* tool) {
  if (!tool) return;
  qv::CFrameWnd* f = tool->GetFrame();
  f->show();
  f->update();
  f->raise();
  f->activateWindow();
  // Set directly instead of waiting for the activation to arrive: OnClose later clears the pointer
  // only if it still names the page window, so the tool shown here stays the main window.
  theToolsApp.m_pMainWnd = f;
}

void CMainFramePage::OnClose() {
  // The flag is set only shortly before DestroyWindow. A close refused in the save question leaves
  // it false and can be tried again, while a second call during the destruction returns here.
  if (m_bClosing) return;
  // OnCreate reads this flag, so the next new page window starts with a random layout. It is set
  // before the question and therefore holds even when the user cancels.
  theToolsApp.m_bRandomScene = true;
  if (!QuerySaveOnClose()) return;
  // The window leaves the screen before the joins further down, which may have to wait for a
  // render pass.
  hide();
  switch (m_nOpenMode) {
    case PAGE_OPEN_START:
      // The start page becomes the main window only if that place is free or still held by this
      // window; a tool that has taken it over keeps it. The start page is brought to the front in
      // either case, unless it has been destroyed.
      if ((!theToolsApp.m_pMainWnd || theToolsApp.m_pMainWnd == static_cast<qv::CWnd*>(this)) &&
          theToolsApp.m_pStartPage)
        theToolsApp.m_pMainWnd = theToolsApp.m_pStartPage;
      if (theToolsApp.m_pStartPage && !theToolsApp.m_pStartPage->IsDestroyed()) {
        theToolsApp.m_pStartPage->ShowPage(SW_SHOW);
        theToolsApp.m_pStartPage->raise();
        theToolsApp.m_pStartPage->activateWindow();
      }
      break;
    case PAGE_OPEN_EDITOR: ShowToolBack(theToolsApp.m_pEditorFrame); break;
    case PAGE_OPEN_EFFECT: ShowToolBack(theToolsApp.m_pEffectFrame); break;
    case PAGE_OPEN_SPLIT: ShowToolBack(theToolsApp.m_pSplitFrame); break;
    case PAGE_OPEN_PROGRAM:
      theToolsApp.PostQuit();
      if (theToolsApp.m_pStartPage && !theToolsApp.m_pStartPage->IsDestroyed()) theToolsApp.m_pStartPage->close();
      break;
    default: break;
  }
  m_pages.StopWorkers();
  m_pages.JoinWorkers();
  EmptyPageList();
  if (m_pMethodBar) {
    m_pMethodBar->StopAll();
    m_pMethodBar->SaveLastPage();
  }
  if (m_pFrameBar && m_pFrameBar->GetList()) m_pFrameBar->GetList()->StopAll();
  if (m_pMaterialBar && m_pMaterialBar->GetView() && m_pMaterialBar->GetView()->GetList())
    m_pMaterialBar->GetView()->GetList()->StopAll();
  m_bClosing = true;
  if (theToolsApp.m_pPageFrame == this) theToolsApp.m_pPageFrame = nullptr;
  // Comes after the hand-over above. A successor chosen there is kept, and the pointer is cleared
  // only when nobody took over, so that it never names a destroyed window.
  if (theToolsApp.m_pMainWnd == static_cast<qv::CWnd*>(this)) theToolsApp.m_pMainWnd = nullptr;
  theToolsApp.SetRegistryBase(u"Page Settings");
  DestroyWindow();
}

// ---------------------------------------------------------------- hand-overs

void CMainFramePage::FinishHandedPages() {
  // Matching comes first because it gives the pages their slot layers and fills free slots with
  // placeholders: one picture in a scene of four slots makes four pages. Rendering needs those
  // pages and the opened template, so it comes after both.
  m_pages.MatchPagesToSlots();
  if (m_pView) m_pView->OpenTemplate(m_pView->m_strPicture.c_str());
  RefreshShotsCtrl();
  m_pages.RenderAllPages();
  UpdateSourceListButtons();
}

bool CMainFramePage::AddImage(const CKXImage& picture) {
  m_bModified = 1;
  // Works on a copy because the argument is constant and the caller keeps its picture. The
  // finishing steps run even if nothing was added, so the slots and the view are brought up to
  // date either way.
  CKXImage copy(picture);
  const bool added = copy.IsValid() && m_pages.AddImagePage(copy, true, 0, u"");
  FinishHandedPages();
  return added;
}

// An empty list is refused before anything is touched. Otherwise the placeholders go first, so the
// pieces follow directly after the user pictures and take the freed slots. Invalid pieces are
// skipped and one good piece is enough for success: three pieces with one invalid add two pages
// and return true.
bool CMainFramePage::AddImagePages(const std::vector<CKXImage>& pieces) {
  if (pieces.empty()) return false;
  m_bModified = 1;
  StopPageWorkers();
  RemoveEmptyPages();
  int added = 0;
  for (const CKXImage& p : pieces) {
    CKXImage copy(p);
    if (copy.IsValid() && m_pages.AddImagePage(copy, true, 0, u"")) ++added;
  }
  FinishHandedPages();
  return added > 0;
}

void CMainFramePage::SetCurrentPagePicture(const CKXImage& picture) {
  // The index is read once, so all the steps below work on the same page even if the current page
  // changes meanwhile.
  const int cur = m_pages.m_nCurPage.load();
  if (!picture.IsValid() || cur < 0 || cur >= m_pages.GetPageCount()) return;
  m_bModified = 1;
  if (!m_pages.SetCurrentPagePicture(picture, false)) return;
  m_pages.FitPictureToSlot(cur, true);
  if (m_pMainBar) {
    // The page has to be in the box before ApplyOutline, which acts on what the box shows. The
    // render follows, so that it uses the newly fitted outline.
    m_pMainBar->ShowPage(cur);
    m_pMainBar->GetShotsCtrl().ApplyOutline();
  }
  m_pages.RenderPage(cur);
  RefreshShotsCtrl();
  // The small picture is dropped before the strip is asked to redraw; in the other order the strip
  // could draw the old one again.
  ClearPageListCache(cur);
  RefreshPageList();
}

void CMainFramePage::OpenTemplate(const WCHAR* path) {
  if (!m_pView || !path) return;
  m_bModified = 1;
  // The path is stored in the view first because the later reloads, such as ReloadTemplate and
  // FinishHandedPages, open whatever m_strPicture holds.
  m_pView->SetPictureFile(path);
  if (!m_pView->OpenTemplate(m_pView->m_strPicture.c_str())) {
    ShowFailToLoad(path, this);
    return;
  }
  m_pages.RenderAllPages();
}

void CMainFramePage::RemoveEmptyPages() {
  // Runs from the end because a removal moves the later pages down by one. With placeholders at 1
  // and 2 of four pages, 2 goes and then 1; counting upwards, removing 1 would move the other
  // placeholder to 1 and the loop would step over it. An update value of 0 marks a placeholder.
  for (int i = m_pages.GetPageCount() - 1; i >= 0; --i)
    if (m_pages.GetPageUpdate(i) == 0) m_pages.RemovePage(i);
}

void CMainFramePage::AddPictureFiles(const TStringList& paths) {
  if (paths.GetCount() == 0) return;
  m_pages.JoinWorkers();
  m_bModified = 1;
  RemoveEmptyPages();
  std::vector<std::u16string> list;
  for (TListIter it = paths.GetFirst(); it != paths.End(); it = it->pNext) list.emplace_back(paths.GetAt(it).c_str());
  std::vector<std::u16string> failed;
  // Unreadable files do not stop the others, and the pages keep the order of the list: five paths
  // with one missing give four pages and one entry in failed.
  m_pages.LoadPicturesIntoPages(list, &failed);
  m_pages.MatchPagesToSlots();
  if (m_pView) m_pView->OpenTemplate(m_pView->m_strPicture.c_str());
  RefreshShotsCtrl();
  m_pages.RenderAllPages();
  UpdateSourceListButtons();
  // Reported last and in one message, with the number of failures and the first path, when the
  // pictures that did load are already on the page.
  if (!failed.empty()) ReportUnreadPictures(int(failed.size()), TStringW(failed.front().c_str()), this);
}

// Opens the same template again without matching pages to slots; a caller that has changed the set
// of pages does that first, as ClearAllSources does.
void CMainFramePage::ReloadTemplate() {
  if (!m_pView) return;
  m_pView->OpenTemplate(m_pView->m_strPicture.c_str());
  RefreshShotsCtrl();
  m_pages.RenderAllPages();
}

// Only a user picture goes into the box. A placeholder, or a current index outside the pages,
// empties the box and refreshes the strip instead. The result is true in both cases and tells the
// caller nothing.
bool CMainFramePage::RefreshShotsCtrl() {
  const int cur = m_pages.m_nCurPage.load();
  if (cur >= 0 && cur < m_pages.GetPageCount() && m_pages.GetPageUpdate(cur) && m_pMainBar) {
    m_pMainBar->ShowPage(cur);
    return true;
  }
  ClearBoxPicture();
  RefreshPageList();
  return true;
}

void CMainFramePage::UpdateSourceListButtons() {
  CQVSrcListView* list = GetPageList();
  if (!list) return;
  const bool any = m_pages.GetPageCount() > 0;
  const bool free = m_pages.m_nSCT == 0;
  list->EnableButton(ID_SRC_CLEAR_ALL, any);
  // The loop relies on the ids from ID_SRC_ADD_SHADOW to ID_SRC_RANDOM being consecutive. An id
  // put between them is treated the same way: shown only in a free scene, where m_nSCT is 0, and
  // enabled only when there are pages.
  for (UINT id = ID_SRC_ADD_SHADOW; id <= ID_SRC_RANDOM; ++id) {
    list->EnableButton(id, any);
    list->ShowButton(id, free);
  }
}

bool CMainFramePage::IsMethodPageShown(const QWidget* list) const {
  // Without the test of list, a null argument would match a layout bar that has no active list.
  return m_pMethodBar && list && m_pMethodBar->GetActiveList() == list;
}

// No render pass may be running while the cache and the parser are cleared, hence the join first.
// The pages are not touched, so the user's pictures carry over into the new scene.
void CMainFramePage::ResetPagesForScene(int sceneKind) {
  m_pages.StopWorkers();
  m_pages.JoinWorkers();
  m_pages.ClearRenderCache();
  m_pages.GetParser().Lock();
  m_pages.GetParser().Clear();
  m_pages.GetParser().UnLock();
  m_pages.m_nSCT = sceneKind;
}

int CMainFramePage::GetPagesSceneKind() const { return m_pages.m_nSCT; }

void CMainFramePage::ShowSceneLoading(int percent) {
  if (m_pView) m_pView->ShowSceneLoading(percent);
}

void CMainFramePage::SetSceneLoadingProgress(const WCHAR* text, int percent) {
  if (m_pView) m_pView->SetSceneLoadingProgress(text, percent);
}

void CMainFramePage::HideSceneLoading() {
  if (m_pView) m_pView->HideSceneLoading();
}

void CMainFramePage::BeginSceneOpen(const WCHAR* path) {
  m_bModified = 1;
  m_strDocPath.Empty();
  if (m_pView) m_pView->BeginSceneOpen(path);
}

// Unlike OpenTemplate this leaves m_bModified alone, since BeginSceneOpen already sets it. A
// failed open is reported and nothing is rendered.
void CMainFramePage::OpenSceneTemplate(const WCHAR* path) {
  if (!m_pView) return;
  if (!m_pView->OpenTemplate(path)) {
    ShowFailToLoad(path, this);
    return;
  }
  m_pages.RenderAllPages();
}

void CMainFramePage::FitCanvasToScene(const CKXImage& picture) {
  if (!m_pView) return;
  m_pView->FitCanvasToImage(picture);
  m_pView->RequestRecompose();
}

void CMainFramePage::ShowFramesPane(bool show) {
  if (!m_pFrameBar) return;
  ShowControlBar(m_pFrameBar, show ? TRUE : FALSE, FALSE, FALSE);
}

void CMainFramePage::ShowEditorWizard(int kind) {
  theToolsApp.OpenEditor();
  hide();
  IEditorFrame* editor = theToolsApp.m_pEditorFrame;
  if (!editor) return;
  editor->SetOpenMode(EDITOR_OPEN_FROM_WIZARD);
  HideCaptionBar(editor);
  if (theToolsApp.m_pMainWnd) {
    editor->ShowWizard(kind);
    ShowCloseToReturnNotice();
  }
}

bool CMainFramePage::AddMaterialPicture(const WCHAR* path) {
  if (!m_pView || !m_pView->AddPictureLayer(path)) return false;
  // Set only once the layer is in, so a picture that could not be added does not lead to a save
  // question on closing.
  m_bModified = 1;
  RefreshPageList();
  UpdateSourceListButtons();
  return true;
}

// ---------------------------------------------------------------- view host

void CMainFramePage::RefreshPageList() {
  // Posted, so the call returns at once and the strip does the work when it gets to the message.
  if (CQVSrcListView* l = GetPageList()) l->PostMessage(0xC00);
}

void CMainFramePage::ClearPageListCache(int index) {
  // Not through the strip: it asks the main window for its pictures, and
  // while another tool hands a picture back that is still the other tool.
  if (CQVImageFile* pic = GetSourcePicture(index)) pic->ClearSmallImage();
}

void CMainFramePage::ShowPageInMainBar(int index) {
  if (m_pMainBar) m_pMainBar->ShowPage(index);
}

// Picture and outline are cleared together; otherwise the outline of the previous page would
// remain over an empty box.
void CMainFramePage::ClearBoxPicture() {
  if (!m_pMainBar) return;
  CKXShotsCtrl& c = m_pMainBar->GetShotsCtrl();
  c.GetPicture().Destroy();
  c.SetOutline(CKXHitTest());
  c.update();
}

void CMainFramePage::ShowCanvasSize(const QString& label, const QString& size) {
  if (!m_pStatusBar) return;
  // The first pane takes the label and the second the size. A pane the status bar does not have is
  // passed over.
  const std::pair<UINT, QString> panes[] = {{32961, label}, {32962, size}};
  for (const auto& p : panes)
    if (qv::CStatusBarPane* pane = m_pStatusBar->FindPane(p.first)) {
      pane->SetText(p.second);
      pane->Redraw();
    }
}

void CMainFramePage::UpdateZoomSlider() {
  if (m_pView) UpdateToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane);
}

int CMainFramePage::ZoomToSliderPos(float zoom) { return ToolZoomToSliderPos(zoom); }
float CMainFramePage::SliderPosToZoom(int pos) { return ToolSliderPosToZoom(pos); }

void CMainFramePage::OnZoomSlider() { ApplyToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane); }

// ---------------------------------------------------------------- the strip

CQVImageFile* CMainFramePage::GetSourcePicture(int index) {
  // PageAt is called with the page mutex held. The picture still belongs to the page and is good
  // only as long as the page keeps it. Placeholders of one size can share a single picture, so
  // different indexes may give the same pointer.
  std::lock_guard<std::mutex> lock(m_pages.m_PageMutex);
  ST_PageInfo* p = m_pages.PageAt(index);
  return p ? dynamic_cast<CQVImageFile*>(p->pImage) : nullptr;
}

TStringW CMainFramePage::GetSourceFileName(int index) {
  std::lock_guard<std::mutex> lock(m_pages.m_PageMutex);
  ST_PageInfo* p = m_pages.PageAt(index);
  return p ? TStringW(p->strFileName.c_str()) : TStringW();
}

int CMainFramePage::GetTemplateSlotCount() {
  CPageParser& parser = m_pages.GetParser();
  // Locked and unlocked by hand, so the count is taken into a local first; a return added between
  // the two calls would leave the parser locked.
  parser.Lock();
  const int n = parser.GetBoxCount();
  parser.UnLock();
  return n;
}

void CMainFramePage::SetPageLayerCurrent(int index, int layerKind) {
  if (!m_pView) return;
  // An id of 0 means the page has no slot layer, as for the fifth page in a scene of four slots.
  // The id is fetched before the canvas is locked, and the layer is looked up again under that
  // lock; if it has gone meanwhile, the current layer stays as it is.
  const uint64_t id = m_pages.GetPageLayer(index);
  if (!id) return;
  CQVCanvas& c = m_pView->GetCanvas();
  CQVCanvasLock lock(c);
  // The kind the commands read follows the layer made current.
  (void)layerKind;
  if (CLayerInfo* l = c.GetLayeredManage().FindById(id)) c.GetLayeredManage().SetCurrentLayer(l);
}

void CMainFramePage::SetCanvasLayerCurrent() {
  if (!m_pView) return;
  CQVCanvas& c = m_pView->GetCanvas();
  CQVCanvasLock lock(c);
  c.GetLayeredManage().SetCurrentLayer(c.GetCanvasLayer());
}

void CMainFramePage::RequestCanvasRedraw() {
  if (m_pView) m_pView->RequestRecompose();
}

void CMainFramePage::ShowBoxPicturePane() {
  if (m_pMainBar) ShowControlBar(m_pMainBar, TRUE, FALSE, TRUE);
}

void CMainFramePage::StopPageWorkers() {
  m_pages.StopWorkers();
  m_pages.JoinWorkers();
}

// The list mutex is held until the pages are gone, so that nobody drawing under it reads a page
// being freed. Callers join the workers beforehand, so no worker can be waiting for this mutex
// while it is held.
void CMainFramePage::EmptyPageList() {
  std::lock_guard<std::recursive_mutex> list(GetPageListMutex());
  m_pages.ClearPages();
}

// Pages go before their slot layers, and matching then puts placeholders into the empty slots, so
// a scene with slots does not end up with an empty strip. The template is reloaded last, when the
// new pages are in place.
void CMainFramePage::ClearAllSources() {
  StopPageWorkers();
  EmptyPageList();
  RemoveSlotLayers();
  m_pages.MatchPagesToSlots();
  ReloadTemplate();
  UpdateSourceListButtons();
}

void CMainFramePage::RemoveSlotLayers() {
  if (m_pView) m_pView->RemoveSlotLayers();
}

void CMainFramePage::OnAddShadow() {
  if (m_pView) m_pView->OnAddShadow();
}

void CMainFramePage::OnAddOutline() {
  if (m_pView) m_pView->OnAddOutline();
}

void CMainFramePage::ApplyShotsOutline() {
  if (m_pMainBar) m_pMainBar->GetShotsCtrl().ApplyOutline();
}

int CMainFramePage::GetCanvasLayerCount() { return m_pView ? m_pView->GetCanvas().LayerListCount() : 0; }
int CMainFramePage::GetCanvasWidth() { return m_pView ? m_pView->GetCanvas().GetWidth() : 0; }
int CMainFramePage::GetCanvasHeight() { return m_pView ? m_pView->GetCanvas().GetHeight() : 0; }

// The reference is to this window's copy, which each call overwrites from the view when there is
// one. A change made through it does not reach the view and is lost at the next call; lasting
// changes go through the view's SetRandomLayout.
ST_RandomLayout& CMainFramePage::RandomLayout() {
  if (m_pView) m_randomLayout = m_pView->GetRandomLayout();
  return m_randomLayout;
}

bool CMainFramePage::RunPositionDialog(int sizeBase, const ST_RandomLayout& settings, ST_PositionResult& result) {
  CDlgPosition dlg(this);
  dlg.SetFrom(settings, sizeBase);
  // On cancel neither the result nor the stored settings are changed.
  if (dlg.DoModal() != qv::IDOK) return false;
  dlg.GetResult(result);
  if (m_pView) {
    // Starts from the settings passed in, so whatever the dialog does not set keeps its value. The
    // view and this window's copy then receive the same settings.
    ST_RandomLayout applied = settings;
    dlg.ApplyTo(applied);
    m_pView->SetRandomLayout(applied);
    m_randomLayout = applied;
  }
  return true;
}
