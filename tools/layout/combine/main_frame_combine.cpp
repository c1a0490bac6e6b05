/*
 * Runs the collage window: it builds the view, toolbar, settings bars and picture panes, owns the
 * page collection, and turns the settings into a laid-out canvas. A change of cells goes through
 * RebuildLayout, which picks the grid or a waterfall; both clear the old collage with LayoutStart,
 * fill the parser with cell rectangles and finish in LayoutEnd, which builds the canvas and starts
 * rendering. The view collects the rendered pictures on a timer and makes cell layers of them. A
 * change of style alone tries the shorter way through RestyleCollage. Pages, page list and parser
 * have separate locks, and workers are stopped before the collection is cleared.
 */
#include "tools/layout/combine/main_frame_combine.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "foundation/pathfunc.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/timer_toolbar_button.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/status_bar.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/editor_text.h"
#include "tools/effects/lists/src_listview.h"
#include "tools/layout/common/dlg_canvas_size.h"
#include "tools/layout/common/dock_bar_source.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/common/page_main_bar.h"
#include "tools/layout/dialogs/dlg_page_open_size.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tool_status_bar.h"

using editor::Q;
using editor::Tr;
using editor::W;

// Null when there is no main window or when it is another tool's window, because dynamic_cast
// returns null in both cases. Callers have to test the result.
CMainFrameCombine* GetCombineMainFrame() { return dynamic_cast<CMainFrameCombine*>(theToolsApp.m_pMainWnd); }

namespace {

// Windows colour (0x00BBGGRR) as a picture colour with alpha 255.
RGBQUAD ToQuad(COLORREF c) { return RGBQUAD{BYTE((c >> 16) & 0xFF), BYTE((c >> 8) & 0xFF), BYTE(c & 0xFF), 255}; }

}  // namespace

// Both settings bars are made here, ahead of the window, and OnCreate later docks them. Their
// forms point at each other and get copies of the same hooks, so a change in either one reaches
// the same layout and restyle methods.
CMainFrameCombine::CMainFrameCombine() : m_pages(this) {
  setObjectName(QStringLiteral("CMainFrameCombine"));
  m_pages.m_nSCT = 2;
  m_pages.GetParser().m_bCombine = true;
  m_pBasicBar = new CDialogBarCombine;
  m_pAdvancedBar = new CDialogBarCombineAdvanced;
  CCombineBasicForm* basic = m_pBasicBar->Form();
  CCombineAdvancedForm* adv = m_pAdvancedBar->Form();
  basic->m_pAdvanced = adv;
  adv->m_pBasic = basic;
  ST_CombineBarHooks hooks;
  hooks.rebuildLayout = [this] { RebuildLayout(); };
  hooks.restyle = [this] { RestyleCollage(); };
  // Works out a canvas size from the loaded pictures. Both outputs start at 0, so a kind other
  // than the three tested here, or a picture without a size, ends in false rather than in a stale
  // size.
  hooks.pageSize = [this](int kind, int& w, int& h) {
    w = h = 0;
    if (m_pages.GetPageCount() == 0) return false;
    if (kind == COMBINE_KIND_FIRST_PHOTO) m_pages.GetFirstPageSize(w, h);
    if (kind == COMBINE_KIND_BIG_PHOTO) m_pages.GetWidestPageSize(w, h);
    if (kind == COMBINE_KIND_SMALL_PHOTO) m_pages.GetNarrowestPageSize(w, h);
    return w > 0 && h > 0;
  };
  hooks.canvasSizeDialog = [this](int& w, int& h) { return RunCanvasSizeDialog(w, h); };
  hooks.shadowDialog = [this] { return RunShadowDialog(); };
  basic->m_hooks = hooks;
  adv->m_hooks = hooks;
  RegisterCommands();
}

// The workers stop before anything is deleted, because the page collection they serve holds a
// pointer to this window. The application's pointer is cleared only if it still names this window,
// so a newer combine window would keep its place.
CMainFrameCombine::~CMainFrameCombine() {
  m_pages.StopWorkers();
  if (theToolsApp.m_pCombineFrame == this) theToolsApp.m_pCombineFrame = nullptr;
  // The advanced bar goes first: the basic bar's settings are the ones stored.
  delete m_pAdvancedBar;
  delete m_pBasicBar;
}

bool CMainFrameCombine::LoadFrame() {
  SetWorkspaceBase(u"Combine Settings");
  return Create(Tr(u"Combine"));
}

// Builds the window from the view outwards and returns -1 at the first part that can't be made, 0
// on success. The order matters: the image pane docks against the basic bar and the advanced bar
// joins it as a tab, so the bars have to exist first.
int CMainFrameCombine::OnCreate() {
  if (!theToolsApp.m_hIcon.isNull()) setWindowIcon(theToolsApp.m_hIcon);
  if (!CreateCaptionBar()) return -1;
  m_pView = new CCombineView(this, this);
  setCentralWidget(m_pView);
  SetActiveView(m_pView);

  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen a work area of 1920 x 1080 is assumed, so the pane sizes below still
  // come out usable. A work width that is already positive is kept.
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  if (m_nWorkAreaWidth <= 0) m_nWorkAreaWidth = work.width();

  m_pSource = new CDockBarSource(this, this);
  if (!m_pSource->Create(Tr(u"Source Pictures"), this, QSize(CalcThumbnailPaneWidth(128), 300), ID_COMBINE_SOURCE_PANE,
                         Qt::LeftDockWidgetArea))
    return -1;
  const int barWidth = CombineBarWidth(m_nWorkAreaWidth);
  if (!m_pBasicBar->Create(this, barWidth) || !m_pAdvancedBar->Create(this, barWidth)) return -1;
  if (!CreateToolbar()) return -1;
  ST_ToolStatusBar made;
  if (!CreateLayoutStatusBar(this, &made)) return -1;
  m_pStatusBar = made.bar;
  m_pZoomSlider = made.slider;
  m_pZoomPane = made.zoomPane;

  m_pListBar = new CSrcImageListBar(this);
  if (!m_pListBar->Create(Tr(u"Image List View"), this, QSize(260, 185), ID_COMBINE_PAGE_LIST,
                          Qt::BottomDockWidgetArea))
    return -1;
  m_pMainBar = new CPageMainBar(this);
  // The pane asks for a quarter of the work area's height but at least 100: a height of 1040 gives
  // 260, while 360 would give 90 and is raised to 100.
  if (!m_pMainBar->Create(Tr(u"Image"), this, QSize(300, std::max(100, work.height() / 4)), ID_COMBINE_IMAGE_PANE,
                          Qt::RightDockWidgetArea))
    return -1;
  // Outlines are measured in the box control and the workers crop by them:
  // the box never shrinks to nothing, even in a squeezed pane.
  m_pMainBar->GetShotsCtrl().setMinimumSize(120, 90);
  m_pMainBar->SetPages(&m_pages);
  // Below the settings first: a pane split off a tabbed pane would become a tab.
  m_pMainBar->DockPaneBeside(m_pBasicBar, Qt::Vertical);
  m_pAdvancedBar->AttachToTabWnd(m_pBasicBar, false);
  // The page thumbnails of the combine tool offer no frame commands.
  for (UINT id : {ID_SRC_ADD_SHADOW, ID_SRC_ADD_OUTLINE, ID_SRC_CLEAR_FRAME, ID_SRC_RANDOM})
    m_pListBar->List().ShowButton(id, false);

  // The zoom keys send the same command ids as the toolbar's zoom buttons, and Delete sends the
  // layer command, not a page command.
  SetAccelerators({{QKeySequence(Qt::CTRL + Qt::Key_O), ID_COMBINE_ADD},
                   {QKeySequence(Qt::CTRL + Qt::Key_S), ID_COMBINE_SAVE},
                   {QKeySequence(Qt::CTRL + Qt::Key_P), ID_COMBINE_PRINT},
                   {QKeySequence(Qt::CTRL + Qt::Key_X), ID_COMBINE_CUT},
                   {QKeySequence(Qt::CTRL + Qt::Key_C), ID_COMBINE_COPY},
                   {QKeySequence(Qt::CTRL + Qt::Key_V), ID_COMBINE_PASTE},
                   {QKeySequence(Qt::CTRL + Qt::Key_Up), ID_TOOL_ZOOM_IN},
                   {QKeySequence(Qt::CTRL + Qt::Key_Down), ID_TOOL_ZOOM_OUT},
                   {QKeySequence(Qt::Key_Delete), ID_COMBINE_LAYER_DELETE}});
  m_pages.m_nSCT = 2;
  m_pages.GetParser().m_bCombine = true;
  // Skin and texts come last because both methods skip panes that don't exist yet; run earlier,
  // they would leave the later panes without background or translation.
  ChangeSkin();
  TranslateMenuBar();
  return 0;
}

bool CMainFrameCombine::CreateCaptionBar() {
  m_pCaptionBar = CreateToolCaptionBar(this, ID_COMBINE_CAPTION_BAR,
                                       {{u"Menu", ID_LAYOUT_MENU_BUTTON, CAPTION_ICON_MENU, true},
                                        {u"Editor", ID_COMBINE_EDITOR, CAPTION_ICON_EDITOR},
                                        {u"Skin", ID_LAYOUT_SKIN_BUTTON, CAPTION_ICON_SKIN}});
  return m_pCaptionBar != nullptr;
}

// The buttons are loaded first, since the two zoom buttons are then replaced by id. The timer
// messages of the new ones arrive in WindowProc. A false result makes OnCreate give up.
bool CMainFrameCombine::CreateToolbar() {
  m_pToolBar = new CQVToolbar(this);
  m_pToolBar->setObjectName(QStringLiteral("CombineToolBar"));
  if (!m_pToolBar->CreateEx(this, IDR_COMBINE_TOOLBAR) ||
      !m_pToolBar->LoadToolBar({ID_COMBINE_ADD, ID_COMBINE_SAVE, ID_COMBINE_SAVE_AS, 0, ID_COMBINE_CANVAS, 0,
                                ID_COMBINE_PRINT, ID_COMBINE_EMAIL, 0, ID_COMBINE_CUT, ID_COMBINE_COPY,
                                ID_COMBINE_PASTE, 0, ID_COMBINE_FLIP_H, ID_COMBINE_FLIP_V, ID_COMBINE_ROTATE_LEFT,
                                ID_COMBINE_ROTATE_RIGHT, ID_COMBINE_ROTATE, 0, ID_TOOL_ZOOM_IN, ID_TOOL_ZOOM_OUT},
                               IDB_COMBINE_TOOLBAR, IDB_COMBINE_TOOLBAR, true, QSize(32, 32)))
    return false;
  m_pToolBar->setWindowTitle(Tr(u"Standard"));
  // Held down, the zoom buttons repeat every 80 ms (WM_TIMER with their ids).
  m_pToolBar->ReplaceButton(ID_TOOL_ZOOM_IN, CQVTimerToolbarButton(ID_TOOL_ZOOM_IN, 14, this, ID_TOOL_ZOOM_IN, 80));
  m_pToolBar->ReplaceButton(ID_TOOL_ZOOM_OUT, CQVTimerToolbarButton(ID_TOOL_ZOOM_OUT, 15, this, ID_TOOL_ZOOM_OUT, 80));
  return true;
}

// Sets the texts again in the current language. Each pane is tested for null, so the method can
// run at any stage of the window's life.
void CMainFrameCombine::TranslateMenuBar() {
  setWindowTitle(Tr(u"Combine"));
  if (m_pMainBar) m_pMainBar->setWindowTitle(Tr(u"Image"));
  if (m_pListBar) {
    m_pListBar->setWindowTitle(Tr(u"Image List View"));
    m_pListBar->List().TranslateToolbar();
  }
  if (m_pBasicBar) {
    m_pBasicBar->setWindowTitle(Tr(u"Basic"));
    m_pBasicBar->Form()->RetranslateTexts();
  }
  if (m_pAdvancedBar) {
    m_pAdvancedBar->setWindowTitle(Tr(u"Advanced"));
    // The advanced form's texts are set again only once it is initialised; its pane title is
    // changed in either case.
    if (m_pAdvancedBar->Form()->m_bInitialised) m_pAdvancedBar->Form()->RetranslateTexts();
  }
  if (m_pSource) {
    m_pSource->List().TranslateToolbar();
    m_pSource->setWindowTitle(Tr(u"Source Pictures"));
  }
  if (m_pToolBar) {
    m_pToolBar->setWindowTitle(Tr(u"Toolbar"));
    // Buttons are looked up by command id, so the toolbar's order can change without touching this
    // table.
    const std::pair<UINT, const char16_t*> texts[] = {{ID_COMBINE_ADD, u"Add"},
                                                      {ID_COMBINE_SAVE, u"Save"},
                                                      {ID_COMBINE_SAVE_AS, u"Save as"},
                                                      {ID_COMBINE_CANVAS, u"Canvas"}};
    for (const auto& t : texts) m_pToolBar->SetToolBarBtnText(m_pToolBar->CommandToIndex(t.first), Tr(t.second));
  }
}

// Covers more than this window: the application's start page, if there is one, is reskinned too.
void CMainFrameCombine::ChangeSkin() {
  if (m_pView) {
    m_pView->ChangeSkin();
    m_pView->RequestRepaint();
  }
  if (m_pListBar) ApplyPaneListBackground(&m_pListBar->List());
  if (m_pSource) ApplyPaneListBackground(&m_pSource->List());
  if (theToolsApp.m_pStartPage) theToolsApp.m_pStartPage->ChangeSkin();
}

// Activation makes this the application's main window and turns the settings over to the combine
// section. Losing activation changes neither, so both stay until other code sets them;
// IsMainWindow and GetCombineMainFrame depend on this.
void CMainFrameCombine::OnActivate(UINT state, qv::CWnd* other, BOOL minimized) {
  qv::CFrameWnd::OnActivate(state, other, minimized);
  if (state == qv::WA_INACTIVE) return;
  theToolsApp.SetRegistryBase(u"Combine Settings");
  theToolsApp.m_pMainWnd = this;
}

BOOL CMainFrameCombine::GetToolbarButtonToolTipText(UINT id, QString& text) { return GetLayoutToolTipText(id, text); }

LRESULT CMainFrameCombine::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A timer message ends here only if the zoom helper accepts its id. Other timers, and messages
  // that come before the view exists, go on to the base class.
  if (msg == WM_TIMER && m_pView && HandleToolZoomTimer(wParam, m_pView)) return 0;
  return qv::CFrameWnd::WindowProc(msg, wParam, lParam);
}

CCombineBasicForm* CMainFrameCombine::GetBasicForm() const { return m_pBasicBar ? m_pBasicBar->Form() : nullptr; }
CCombineAdvancedForm* CMainFrameCombine::GetAdvancedForm() const {
  return m_pAdvancedBar ? m_pAdvancedBar->Form() : nullptr;
}
CQVSrcListView* CMainFrameCombine::GetPageList() const { return m_pListBar ? &m_pListBar->List() : nullptr; }

// ---------------------------------------------------------------- owner of the pages

std::recursive_mutex& CMainFrameCombine::GetPageListMutex() {
  // Before the list pane exists a mutex of the window's own stands in, so callers can lock without
  // asking whether there is a list.
  return m_pListBar ? m_pListBar->List().GetListMutex() : m_noListMutex;
}
qv::CMsgWnd* CMainFrameCombine::GetPageListWnd() { return m_pListBar ? &m_pListBar->List() : nullptr; }
qv::CMsgWnd* CMainFrameCombine::GetMainBarWnd() { return m_pMainBar; }
void CMainFrameCombine::RelayoutPageList() {
  if (m_pListBar) m_pListBar->List().RecalclayoutIcon(false);
}
void CMainFrameCombine::SetViewChanged() {
  if (m_pView) m_pView->RequestRepaint();
}
bool CMainFrameCombine::IsMainWindow() const { return theToolsApp.m_pMainWnd == this; }
// The exchange reads and clears the flag in one step, so a layout announced by LayoutStart is
// reported once, even if two threads ask at the same time.
bool CMainFrameCombine::TakeNewLayoutFlag() { return m_pView && m_pView->m_bLayoutChanged.exchange(0) != 0; }
CQVCanvas* CMainFrameCombine::GetCanvas() { return m_pView ? &m_pView->GetCanvas() : nullptr; }

void CMainFrameCombine::ShowPageInMainBar(int index) {
  if (m_pMainBar) m_pMainBar->ShowPage(index);
}
void CMainFrameCombine::PostPageListRefresh() {
  if (m_pListBar) m_pListBar->List().PostMessage(0xC00);
}
void CMainFrameCombine::DropPageListCache(int index) {
  // The index is checked against the present page count, because callers pass a current page that
  // may be out of range.
  if (m_pListBar && index >= 0 && index < m_pages.GetPageCount()) m_pListBar->List().ClearImageCache(index);
}
void CMainFrameCombine::EnableClearAll() {
  if (m_pListBar) m_pListBar->List().EnableButton(ID_SRC_CLEAR_ALL, true);
}

// Brings the image pane into line with the current page. When that page is out of range or has no
// picture, the box's picture and outline are emptied, otherwise those of the previous page would
// stay on show.
void CMainFrameCombine::RefreshShots() {
  const int cur = m_pages.m_nCurPage;
  if (cur >= 0 && cur < m_pages.GetPageCount() && m_pages.GetPageUpdate(cur)) {
    if (m_pMainBar) m_pMainBar->ShowPage(cur);
  } else if (m_pMainBar) {
    CKXShotsCtrl& box = m_pMainBar->GetShotsCtrl();
    box.GetPicture().Destroy();
    box.SetOutline(CKXHitTest());
    box.update();
  }
  PostPageListRefresh();
}

// ---------------------------------------------------------------- page thumbnails

CQVImageFile* CMainFrameCombine::GetSourcePicture(int index) {
  // The lock covers the lookup only. The result is the page's own pointer and not a copy, so it
  // depends on the page keeping that picture.
  std::lock_guard<std::mutex> g(m_pages.m_PageMutex);
  ST_PageInfo* p = m_pages.PageAt(index);
  return p ? p->pImage : nullptr;
}

TStringW CMainFrameCombine::GetSourceFileName(int index) {
  // The returned string is built while the page lock is still held, so the name is not read while
  // another holder of the lock changes it.
  std::lock_guard<std::mutex> g(m_pages.m_PageMutex);
  ST_PageInfo* p = m_pages.PageAt(index);
  return p ? TStringW(p->strFileName.c_str()) : TStringW();
}

int CMainFrameCombine::GetTemplateSlotCount() {
  m_pages.GetParser().Lock();
  const int n = m_pages.GetParser().GetBoxCount();
  m_pages.GetParser().UnLock();
  return n;
}

void CMainFrameCombine::SetPageLayerCurrent(int index, int layerKind) {
  (void)layerKind;
  if (!m_pView) return;
  // A page remembers its layer by id, since a layer's index can shift. The id is turned into an
  // index and used under one canvas lock, so the layer list can't change between the two. A page
  // without a layer leaves the current layer as it is.
  const uint64_t id = m_pages.GetPageLayer(index);
  CQVCanvas& c = m_pView->GetCanvas();
  CQVCanvasLock lock(c);
  const int i = c.GetLayeredManage().IndexOfId(id);
  if (i >= 0) c.SetCurrentLayer(i);
}

void CMainFrameCombine::SetCanvasLayerCurrent() {
  // Layer 0 is the canvas; the cells lie after it.
  if (m_pView) m_pView->GetCanvas().SetCurrentLayer(0);
}

void CMainFrameCombine::RequestCanvasRedraw() {
  if (m_pView) m_pView->RequestRepaint();
}

void CMainFrameCombine::ShowBoxPicturePane() {
  if (m_pMainBar) ShowControlBar(m_pMainBar, TRUE, FALSE, TRUE);
}

void CMainFrameCombine::ExchangeSources(int a, int b) { m_pages.ExchangePages(a, b); }

void CMainFrameCombine::ApplyShotsOutline() {
  if (m_pMainBar) m_pMainBar->GetShotsCtrl().ApplyOutline();
}

int CMainFrameCombine::GetCanvasLayerCount() { return m_pView ? m_pView->GetCanvas().LayerListCount() : 0; }
int CMainFrameCombine::GetCanvasWidth() { return m_pView ? m_pView->GetCanvas().GetWidth() : 0; }
int CMainFrameCombine::GetCanvasHeight() { return m_pView ? m_pView->GetCanvas().GetHeight() : 0; }

// ---------------------------------------------------------------- source pictures

void CMainFrameCombine::AskPictureSize() {
  // Once the user has asked not to be asked, the method returns before the reset as well, so the
  // last chosen size stays in force for later adds.
  if (m_bNoSizeQuestion) return;
  m_pages.ResetMaxPictureSize();
  CDlgPageOpenSize dlg;
  dlg.m_nSize = m_pages.m_nMaxPictureSide;
  dlg.DoModal();  // the answer is the size, whatever the button
  m_pages.m_nMaxPictureSide = dlg.m_nSize;
  m_bNoSizeQuestion = dlg.m_bNoAsk ? 1 : 0;
}

void CMainFrameCombine::MarkSourceModified() {
  m_bModified = 1;
  EnableClearAll();
}

void CMainFrameCombine::RemovePlaceholders() {
  // Runs from the last page to the first so that a removal doesn't shift the pages still to be
  // visited. With pages 1 and 2 of four empty, 2 goes first and 1 is still at index 1; counting
  // upwards would skip the second one.
  for (int i = m_pages.GetPageCount() - 1; i >= 0; --i)
    if (!m_pages.GetPageUpdate(i)) m_pages.RemovePage(i);
}

void CMainFrameCombine::PrepareAddFiles() { RemovePlaceholders(); }

// The list's mutex is held while the page is added, so the thumbnail list doesn't read the
// collection half changed.
bool CMainFrameCombine::AddSourceFile(const TStringW& path) {
  std::lock_guard<std::recursive_mutex> list(GetPageListMutex());
  return m_pages.LoadPictureIntoPage(path.c_str());
}

void CMainFrameCombine::FinishAddFiles(int added) {
  (void)added;
  {
    CPageParser& p = m_pages.GetParser();
    // The old rectangles go under the parser's lock, which is released before RebuildLayout
    // because the layout takes the same lock itself. The mode is read under the lock and kept in a
    // local for the test afterwards.
    p.Lock();
    const bool combine = p.m_bCombine;
    if (combine) {
      p.m_arrRect.clear();
      p.m_arrItem.clear();
      p.m_arrPath.clear();
    }
    p.UnLock();
    if (combine) RebuildLayout();
  }
  PostPageListRefresh();
}

int CMainFrameCombine::GetCurrentCell() {
  // The current page is read once, so the range check and the result use the same value even if it
  // changes meanwhile. -1 means there is no current cell.
  const int cur = m_pages.m_nCurPage;
  return cur >= 0 && cur < m_pages.GetPageCount() ? cur : -1;
}

bool CMainFrameCombine::CellHasPicture(int cell) { return m_pages.GetPageUpdate(cell) != 0; }

int CMainFrameCombine::FirstEmptyCell() {
  const int n = m_pages.GetPageCount();
  for (int i = 0; i < n; ++i)
    if (!m_pages.GetPageUpdate(i)) return i;
  return -1;
}

// Puts a picture into an existing cell without a new layout. The cell is made current first
// because the file is loaded into the current page; if loading fails, the cell stays current and
// nothing is drawn again.
bool CMainFrameCombine::FillCell(int cell, const TStringW& path) {
  m_pages.m_nCurPage.exchange(cell);
  if (!m_pages.SetCurrentPageFile(path.c_str())) return false;
  {
    // Fitting works on page data and needs the page lock; the braces release it before the cached
    // thumbnail is dropped and the cell is rendered.
    std::lock_guard<std::mutex> g(m_pages.m_PageMutex);
    m_pages.FitPictureToSlot(cell, true);
  }
  DropPageListCache(cell);
  m_pages.RenderPage(cell);
  ShowPageInMainBar(cell);
  return true;
}

void CMainFrameCombine::FinishItemAppend() {
  RebuildLayout();
  PostPageListRefresh();
}

// Chooses the place for the picture. With cells 0 to 3, where 2 is current and filled and 3 is
// empty, the picture goes into 3; if 3 were current and empty it would be taken even with 1 empty
// too. A full collage gets a new page, and only that case needs a new layout.
bool CMainFrameCombine::AddDroppedPicture(const WCHAR* path) {
  m_bModified = 1;
  const int cur = GetCurrentCell();
  int cell = cur >= 0 && !CellHasPicture(cur) ? cur : FirstEmptyCell();
  if (cell >= 0) return FillCell(cell, path);
  bool ok;
  {
    std::lock_guard<std::recursive_mutex> list(GetPageListMutex());
    ok = m_pages.LoadPictureIntoPage(path);
  }
  if (ok) FinishItemAppend();
  return ok;
}

// ---------------------------------------------------------------- hand-overs

void CMainFrameCombine::ReportUnreadFiles(const std::vector<std::u16string>& failed) {
  if (failed.empty()) return;
  // Named once for the whole add, not once a file.
  ReportUnreadPictures(int(failed.size()), TStringW(failed.front().c_str()), this);
}

// The whole batch is loaded before the one layout at the end, so many files don't cause many
// layouts. Files that couldn't be read are reported after the layout, when the message no longer
// holds up the collage.
void CMainFrameCombine::AddPictureFiles(const TStringList& paths) {
  if (paths.IsEmpty()) return;
  m_bModified = 1;
  std::vector<std::u16string> files, failed;
  for (TListIter it = paths.GetFirst(); it != paths.End(); it = it->pNext)
    files.push_back(std::u16string(TStringList::GetAt(it).c_str()));
  {
    LayoutWaitCursor wait;
    m_pages.LoadPicturesIntoPages(files, &failed);
  }
  EnableClearAll();
  RebuildLayout();
  ReportUnreadFiles(failed);
}

void CMainFrameCombine::SetCurrentPagePicture(const CKXImage& picture) {
  if (!m_pages.SetCurrentPagePicture(picture, false)) return;
  CurrentPagePictureChanged();
}

// To be called after the current page's picture was replaced. The new picture is fitted to its
// cell, shown in the image pane with its outline, and only then rendered; the other cells and the
// layout stay as they are.
void CMainFrameCombine::CurrentPagePictureChanged() {
  m_bModified = 1;
  const int cur = m_pages.m_nCurPage;
  {
    std::lock_guard<std::mutex> g(m_pages.m_PageMutex);
    m_pages.FitPictureToSlot(cur, true);
  }
  if (m_pMainBar) {
    m_pMainBar->ShowCurrentPage();
    m_pMainBar->GetShotsCtrl().ApplyOutline();
  }
  RefreshShots();
  DropPageListCache(cur);
  m_pages.RenderPage(cur);
}

// Replaces the collection with the pieces of a split picture and takes over the split's rows,
// columns and cell size. The mode set here also makes OnClose return to the split window. An empty
// list changes nothing and gives false.
bool CMainFrameCombine::TakeSplitPieces(const std::vector<CKXImage>& pieces, int cellWidth, int cellHeight, int rows,
                                        int columns) {
  if (pieces.empty()) return false;
  m_nOpenMode = COMBINE_OPEN_FROM_SPLIT;
  // The workers must be stopped before ClearPages takes away the pages they work on.
  m_pages.StopWorkers();
  {
    std::lock_guard<std::recursive_mutex> list(GetPageListMutex());
    m_pages.ClearPages();
    for (const CKXImage& piece : pieces) {
      CKXImage copy;
      // Pages are made from a copy, which leaves the caller's pieces untouched; a piece that can't
      // be copied gets no page.
      if (copy.Copy(piece)) m_pages.AddImagePage(copy, false, 0, nullptr);
    }
  }
  m_pages.GetParser().m_bCombine = true;
  if (CCombineBasicForm* f = GetBasicForm()) {
    // Each value is raised to at least 1, because zero rows or columns would give a grid without
    // cells. The cell budget is recomputed after the four values are set, and the advanced bar is
    // brought level last.
    f->m_set.nCellWidth = std::max(1, cellWidth);
    f->m_set.nCellHeight = std::max(1, cellHeight);
    f->m_set.nRows = std::max(1, rows);
    f->m_set.nColumns = std::max(1, columns);
    f->m_set.RecomputeCellBudget();
    f->UpdateLabel();
    f->Show();
    f->CopyToAdvanced();
  }
  m_bModified = 1;
  EnableClearAll();
  RebuildLayout();
  return true;
}

// ---------------------------------------------------------------- layouts

void CMainFrameCombine::RebuildLayout() {
  CCombineBasicForm* f = GetBasicForm();
  // Without a form the kind is 0 and the grid is chosen, where the missing form ends the layout at
  // once. Every kind but the two waterfalls is a grid.
  const int kind = f ? f->GetCanvasKind() : 0;
  if (kind == COMBINE_KIND_WATERFALL_LANDSCAPE)
    LayoutWaterfallLandscape();
  else if (kind == COMBINE_KIND_WATERFALL_PORTRAIT)
    LayoutWaterfallPortrait();
  else
    LayoutGrid();
}

// Copies the style from the settings to the view, which draws with its own fields. There is no
// null test for the view or the basic form, so callers check both first.
void CMainFrameCombine::ApplyCellStyle() {
  ST_CombineSettings& s = GetBasicForm()->m_set;
  // Without the advanced form, RGB(0, 192, 255) is used. As a number it is 0x00FFC000, from which
  // ToQuad takes blue 255, green 192 and red 0.
  const COLORREF c = GetAdvancedForm() ? GetAdvancedForm()->GetOutlineColor() : RGB(0, 192, 255);
  s.borderColor = ToQuad(c);
  m_pView->m_borderColor = ToQuad(c);
  m_pView->m_nBorderThickness = s.nThickness;
  m_pView->m_nCornerRadius = s.nRound;
  m_pView->m_nOpacity = s.nOpacity;
}

// Gathers what decides the cells' number and places, and leaves style out. Going from 3 to 4
// columns changes the key and forces a new layout; a corner radius going from 0 to 20 doesn't, so
// the rendered cells can be reused.
CMainFrameCombine::ST_LayoutKey CMainFrameCombine::CurrentLayoutKey() {
  const ST_CombineSettings& s = GetBasicForm()->m_set;
  return ST_LayoutKey{GetBasicForm()->GetCanvasKind(), s.nRows, s.nColumns, s.nCellWidth, s.nCellHeight, s.nOuter,
                      m_pages.GetPageCount()};
}

void CMainFrameCombine::RestyleCollage() {
  if (!m_pView || !GetBasicForm()) return;
  // Only a finished collage of the same cells takes the new style over its
  // rendered cells; anything else is laid out afresh.
  if (m_pages.IsRendering() || !(CurrentLayoutKey() == m_laidOut)) {
    RebuildLayout();
    return;
  }
  // Must come before RestyleCells, which takes border, corners and opacity from the view. A false
  // result there has changed nothing, so a full layout can follow.
  ApplyCellStyle();
  if (!m_pView->RestyleCells()) {
    RebuildLayout();
    return;
  }
  m_bModified = 1;
}

// Clears the old collage and must be followed by new rectangles and LayoutEnd. Callers check the
// view, the form and the canvas limit beforehand, because from here on the old collage is gone.
void CMainFrameCombine::LayoutStart() {
  m_pView->m_bLayoutChanged = 1;
  // Workers stop before the render cache and the layers are emptied, otherwise a late result of
  // the old layout could land in the new one.
  m_pages.StopWorkers();
  // Outlines are measured in the image pane's box; while the pane has no
  // size yet (hidden, or not laid out), a box of its default size stands in.
  const RECT box = m_pages.GetOwnerClientRect();
  if (box.right <= box.left || box.bottom <= box.top) m_pages.SetOwnerClientRect(RECT{0, 0, 300, 225});
  m_pages.ClearRenderCache();
  m_pView->ClearAllLayers();
  ApplyCellStyle();
  CPageParser& p = m_pages.GetParser();
  p.Lock();
  // The three lists are emptied together; anything left over would be counted as a cell of the new
  // layout.
  p.m_arrRect.clear();
  p.m_arrPath.clear();
  p.m_arrItem.clear();
  p.UnLock();
}

// Turns the rectangles in the parser into a collage. Pages are matched to cells first, since
// fitting and rendering go by page index; then the canvas is made, the pictures are fitted and the
// workers started.
void CMainFrameCombine::LayoutEnd(int width, int height) {
  ST_CombineSettings& s = GetBasicForm()->m_set;
  m_pages.MatchPagesToSlots();
  CPageParser& p = m_pages.GetParser();
  p.Lock();
  p.m_bSwap = true;
  p.m_bOverlay = false;
  const int cells = int(p.m_arrRect.size());
  p.UnLock();
  m_pView->m_nOpacity = s.nOpacity;
  // Stored after the pages were matched to the cells, because matching can change the page count
  // and that count is part of the key. Stored earlier, the key could differ at the next restyle
  // and cause a needless layout.
  m_laidOut = CurrentLayoutKey();
  s.nCanvasWidth = width;
  s.nCanvasHeight = height;
  m_pView->BuildCanvas(m_pView->m_bgColor, width, height);
  {
    std::lock_guard<std::mutex> g(m_pages.m_PageMutex);
    // FitPictureToSlot is called with the page lock held, here once for the whole run of cells.
    // The lock is released before rendering starts.
    for (int i = 0; i < cells; ++i) m_pages.FitPictureToSlot(i, true);
  }
  // The timer that collects results is set before the workers start, so their first pictures
  // already have a collector.
  m_pView->SetResultTimer(50);
  m_pages.RenderAllPages();
  m_bModified = 1;
  PostPageListRefresh();
}

void CMainFrameCombine::LayoutGrid() {
  if (!m_pView || !GetBasicForm()) return;
  // Works on a copy, so the values that passed the limit are the ones laid out. A grid that is too
  // large is refused before LayoutStart, which leaves the present collage standing.
  const ST_CombineSettings s = GetBasicForm()->m_set;
  if (!CombineGridFits(s)) {
    MyMessageBox(Tr(u"The canvas is too large, adjust parameters!"), this, QVMB_INFO);
    return;
  }
  LayoutStart();
  CPageParser& p = m_pages.GetParser();
  p.Lock();
  // Cells are added by running index: 2 rows of 3 columns give 0 to 5, whether or not there are
  // six pictures.
  for (int i = 0; i < s.nRows * s.nColumns; ++i)
    p.AddLayerCombineRect(s.nCellWidth, s.nCellHeight, s.nOuter, s.nColumns, i);
  p.UnLock();
  int w = 0, h = 0;
  CombineGridCanvas(s, w, h);
  LayoutEnd(w, h);
}

// Lays out a waterfall, whose cells follow from the pictures' own sizes. The sizes are gathered
// under the page lock and computed after its release, so the lock isn't held during the
// computation or the message box.
void CMainFrameCombine::LayoutWaterfall(bool landscape) {
  if (!m_pView || !GetBasicForm()) return;
  const ST_CombineSettings s = GetBasicForm()->m_set;
  std::vector<ST_CombineSize> sizes;
  {
    std::lock_guard<std::mutex> g(m_pages.m_PageMutex);
    for (int i = 0;; ++i) {
      ST_PageInfo* page = m_pages.PageAt(i);
      // The loop has no count of its own: a null page marks the end of the collection.
      if (!page) break;
      // Only pictures: the empty cells of an earlier grid are dropped when
      // the pages are matched to the cells, and take no place here.
      if (!page->nUpdate) continue;
      // A page marked as filled but without an image is entered as 0 x 0. Leaving it out would
      // shift the later sizes against their pages.
      sizes.push_back({page->pImage ? int(page->pImage->GetWidth()) : 0,
                       page->pImage ? int(page->pImage->GetHeight()) : 0});
    }
  }
  const ST_WaterfallResult r = ComputeWaterfall(landscape, s, sizes);
  // A waterfall is held to the grid's limit: refused before anything changes.
  if (!CombineCanvasFits(r.width, r.height, s.nLimit)) {
    MyMessageBox(Tr(u"The canvas is too large, adjust parameters!"), this, QVMB_INFO);
    return;
  }
  LayoutStart();
  CPageParser& p = m_pages.GetParser();
  p.Lock();
  for (const ST_PageBox& b : r.cells) {
    // A box goes into the rectangle list as well as to the pages; LayoutEnd takes its number of
    // cells from that list.
    p.m_arrRect.push_back(b);
    p.AddCombineRectToPages(b);
  }
  p.UnLock();
  // The sizes are cast to int only here, after CombineCanvasFits has accepted the values as
  // computed.
  LayoutEnd(int(r.width), int(r.height));
}

// ---------------------------------------------------------------- zoom

void CMainFrameCombine::UpdateZoomSlider() { UpdateToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane); }

// ---------------------------------------------------------------- dialogs of the bars

bool CMainFrameCombine::RunCanvasSizeDialog(int& w, int& h) {
  // The size goes in and out through the parameters. A value of 0 or less starts the dialog at
  // 1280 or 720. Both are written only after OK with at least 1 x 1 pixel, so on false the
  // caller's size is unchanged.
  CDlgCanvasSize dlg(this);
  dlg.m_dWidth = w > 0 ? w : 1280;
  dlg.m_dHeight = h > 0 ? h : 720;
  dlg.m_fRefWidth = float(dlg.m_dWidth);
  dlg.m_fRefHeight = float(dlg.m_dHeight);
  if (dlg.DoModal() != qv::IDOK) return false;
  const QSize size = dlg.GetPixelSize();
  if (size.width() < 1 || size.height() < 1) return false;
  w = size.width();
  h = size.height();
  return true;
}

// The dialog works on copies of the shadow settings, and they are written back to the view only on
// OK. Drawing the cells again is left to the caller.
bool CMainFrameCombine::RunShadowDialog() {
  if (!m_pView) return false;
  CDlgShadowOption dlg;
  dlg.m_pView = m_pView;
  dlg.m_bShadow = m_pView->m_bShadow;
  dlg.m_nAngle = m_pView->m_nShadowAngle;
  dlg.m_nDistance = m_pView->m_nShadowDistance;
  dlg.m_nShadowX = m_pView->m_nShadowX;
  dlg.m_nShadowY = m_pView->m_nShadowY;
  dlg.m_rgbColor = m_pView->m_shadowColor;
  if (dlg.DoModal() != qv::IDOK) return false;
  m_pView->m_bShadow = dlg.m_bShadow;
  m_pView->m_nShadowAngle = dlg.m_nAngle;
  m_pView->m_nShadowDistance = dlg.m_nDistance;
  m_pView->m_nShadowX = dlg.m_nShadowX;
  m_pView->m_nShadowY = dlg.m_nShadowY;
  m_pView->m_shadowColor = dlg.m_rgbColor;
  return true;
}

// ---------------------------------------------------------------- closing

void CMainFrameCombine::OnClose() {
  // A repeated close during teardown is ignored. The flag is set further down, after the question,
  // so a close the user cancelled can be tried again.
  if (m_bClosing) return;
  // The question comes only if something was changed and there are pictures of the user's; a grid
  // of empty cells closes without it.
  if (m_bModified && m_pages.HasUserPictures()) {
    const int answer = qv::UiMessageBox(this, Tr(u"Save changes before continuing ?"), QString(), qv::MB_YESNOCANCEL);
    if (answer == qv::IDCANCEL) return;
    // A save that was cancelled or failed keeps the window and the collage.
    if (answer == qv::IDYES && !OnSave()) return;
  }
  hide();
  auto showTool = [](qv::CFrameWnd* f) {
    f->show();
    f->raise();
    f->activateWindow();
    theToolsApp.m_pMainWnd = f;
  };
  // How the window was opened decides what takes its place: the start page, the split window, or
  // the end of the application after a command line start. The next window is shown while this one
  // still exists.
  switch (m_nOpenMode) {
    case COMBINE_OPEN_DEFAULT:
      if (theToolsApp.m_pMainWnd == this) theToolsApp.m_pMainWnd = nullptr;
      if (theToolsApp.m_pStartPage) {
        // The start page becomes the main window only if that place is free; another tool that
        // holds it keeps it.
        if (!theToolsApp.m_pMainWnd) theToolsApp.m_pMainWnd = theToolsApp.m_pStartPage;
        theToolsApp.m_pStartPage->ShowPage(SW_SHOW);
        theToolsApp.m_pStartPage->raise();
        theToolsApp.m_pStartPage->activateWindow();
      }
      break;
    case COMBINE_OPEN_FROM_SPLIT:
      if (theToolsApp.m_pSplitFrame) showTool(theToolsApp.m_pSplitFrame->GetFrame());
      break;
    case COMBINE_OPEN_CMDLINE:
      theToolsApp.PostQuit();
      if (theToolsApp.m_pStartPage && !theToolsApp.m_pStartPage->IsDestroyed()) theToolsApp.m_pStartPage->close();
      break;
    default:
      break;
  }
  m_bClosing = true;
  // Teardown goes from user to used: the view stops first, then the workers, and only then are the
  // pages cleared. The application's pointer is dropped before DestroyWindow, so it doesn't lead
  // to a window that is being destroyed.
  if (m_pView) m_pView->Stop();
  m_pages.StopWorkers();
  m_pages.ClearPages();
  if (theToolsApp.m_pCombineFrame == this) theToolsApp.m_pCombineFrame = nullptr;
  DestroyWindow();
}
