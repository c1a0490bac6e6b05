/*
 * Builds the browser's main window and ties its parts together: the picture list in the centre,
 * with the folder pane, tool bar, caption and status bar around it. OnCreate makes the parts,
 * registers the command handlers and then loads the start folder. Commands are offered to the list
 * first, while results from tools and batches arrive as messages in WindowProc. Closing asks
 * CanClose, then stores the window's state, then stops the list; the state is read from the live
 * widgets, so that order matters.
 */
#include "browser/main_frame.h"
#include "browser/viewer/pic_full_wnd.h"

#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QToolBar>
#include <QTime>
#include <QToolButton>

#include "browser/batch_engine.h"
#include "browser/browser_toolbar.h"
#include "browser/folder_tree.h"
#include "browser/list/pic_detail_wnd.h"
#include "browser/pane_view.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "foundation/cfg.h"
#include "foundation/convert.h"
#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/base/visual_manager.h"
#include "kxuilib/lists/file_info_bar.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/notices/progress.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/menu.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/skin.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar_images.h"

CMainFrame* gpMainFrame = nullptr;

namespace {

// Files below this many KiB are left out while the small-file filter is on.
constexpr int kSmallFileKiB = 10;
// Esc leaves full screen.
constexpr UINT ID_LEAVE_FULL_SCREEN = 34001;

// A null pointer becomes an empty string, since fromUtf16 is given a literal instead.
QString Q(const WCHAR* s) { return QString::fromUtf16(s ? s : u""); }

QString ByteSize(int64_t bytes) {
  WCHAR text[64] = {0};
  FormatByteSize(bytes, text, 64, false);
  return Q(text);
}

}  // namespace

CMainFrame::CMainFrame() : qv::CFrameWnd(nullptr) {
  gpMainFrame = this;
  // Closing the window does not delete the object; its owner does, and the destructor then clears
  // the global pointers.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

CMainFrame::~CMainFrame() {
  if (gpMainFrame == this) gpMainFrame = nullptr;
  // The application's pointer is cleared before the quit is posted, so nothing that runs
  // afterwards finds a frame half destroyed. A frame the application does not point to ends
  // without stopping the program.
  if (theShowsApp && theShowsApp->m_pMainFrame == this) {
    theShowsApp->m_pMainFrame = nullptr;
    theShowsApp->PostQuit();
  }
}

// A part that fails to be created ends the start with -1. The list comes before the pane and the
// tool bar because the folder tree and CBrowserToolBar::Create are both given a pointer to it.
int CMainFrame::OnCreate() {
  if (qv::CFrameWnd::OnCreate() == -1) return -1;
  SetWindowClassName(u"QuorvaneMainFrame");
  SetAccelerators({{QKeySequence(Qt::ALT | Qt::Key_Left), CBrowserToolBar::IDC_BACK},
                   {QKeySequence(Qt::ALT | Qt::Key_Right), CBrowserToolBar::IDC_FORWARD},
                   {QKeySequence(Qt::ALT | Qt::Key_Up), CBrowserToolBar::IDC_PARENT},
                   {QKeySequence(Qt::Key_F5), CBrowserToolBar::IDC_REFRESH},
                   {QKeySequence(Qt::Key_Escape), ID_LEAVE_FULL_SCREEN}});
  EnableFullScreenMode(ID_FULL_SCREEN);
  CQuorvaneShowsApp* app = theShowsApp;
  app->m_query.SetMainWnd(GetSafeHwnd());
  if (!app->m_hIcon.isNull()) setWindowIcon(app->m_hIcon);

  m_pCaption = new CQVRibbonBar(this);
  if (!m_pCaption->Create(this, 59398)) return -1;
  qv::CToolBarImages caption;
  caption.SetImageSize(QSize(24, 24));
  caption.Load(332);
  m_pCaption->AddCaptionButton(QString(), ShowsTr(u"Menu"), ID_CAPTION_MENU, caption.GetIcon(0));
  m_pCaption->AddCaptionButton(QString(), ShowsTr(u"Skin"), ID_CAPTION_SKIN, caption.GetIcon(2));
  m_pCaption->AddCaptionButton(QString(), ShowsTr(u"Full Screen") + QStringLiteral(" ( ESC )"), ID_FULL_SCREEN,
                               caption.GetIcon(1));

  // The side panes take at most a quarter of the window each, so a small
  // screen keeps the window inside its work area.
  const int sideLimit = std::max(120, width() / 4);
  m_pFileInfo = new CPicFileInfoBar(this);
  if (!m_pFileInfo->Create(ShowsTr(u"File Information"), this, QSize(std::min(400, sideLimit), 600), 59901,
                           Qt::RightDockWidgetArea))
    return -1;
  // Shown by the File Information command; with nothing to tell it would only take room.
  m_pFileInfo->hide();

  m_pList = new CPictureListView;
  setCentralWidget(m_pList);
  if (!m_pList->Create(this, 59648)) return -1;
  // These settings are in place before UpdateFolder runs at the end, so the first folder is
  // already listed with them.
  m_pList->m_strGalleryRoot = CQVShellTree::GalleryDirRoot();
  // The configuration holds only on or off; the threshold itself is the constant, and 0 in the
  // list means no filter.
  m_pList->m_nSmallFileFilter = theCfg.GetInt(nullptr, u"SmallFileFilter", 0) ? kSmallFileKiB : 0;
  m_pList->m_bLoadAnimation = theCfg.GetInt(nullptr, u"LoadAni", 1) != 0;

  m_pPaneView = new CPaneView(this);
  // A tile size of 160 asks for 384 pixels; in a window 1200 wide the limit is 300, so the pane
  // gets 300.
  const int paneWidth = std::min(static_cast<int>(2.4 * app->m_nTileSize), sideLimit);
  m_pPaneView->SetSavedWidth(paneWidth);
  if (!m_pPaneView->Create(QStringLiteral("PaneView"), this, QSize(paneWidth, 600), 115, Qt::LeftDockWidgetArea,
                           qv::PANE_STYLE_RESIZE))
    return -1;
  if (!m_pPaneView->CreatePages(app->m_bBatch)) return -1;
  // An empty widget as title bar takes away the dock's own caption.
  m_pPaneView->setTitleBarWidget(new QWidget(m_pPaneView));
  // Tree and list are introduced to each other here, after CreatePages; without a tree the list
  // runs alone.
  if (CQVShellTree* tree = gpFolderTree) {
    tree->SetTargetList(m_pList);
    m_pList->SetShellTree(tree);
  }

  m_pToolBar = new CBrowserToolBar(this);
  if (!m_pToolBar->Create(this, m_pList)) return -1;

  m_pStatus = new qv::CStatusBar(this);
  m_pStatus->setObjectName(QStringLiteral("59393"));
  setStatusBar(m_pStatus);
  m_pFolderInfo = new QLabel(m_pStatus);
  m_pFolderInfo->setMinimumWidth(40);
  m_pStatus->AddElement(ID_STATUS_FOLDER_INFO, m_pFolderInfo);
  m_pStatus->AddSeparator();
  m_pFileInfoLabel = new QLabel(m_pStatus);
  m_pFileInfoLabel->setMinimumWidth(20);
  m_pStatus->AddElement(ID_STATUS_FILE_INFO, m_pFileInfoLabel);
  m_pStatus->AddSeparator();
  QCheckBox* small = m_pStatus->AddCheckBox(ID_STATUS_SMALL_FILTER, ShowsTr(u"Small File Filter"));
  QCheckBox* video = m_pStatus->AddCheckBox(ID_STATUS_VIDEO, ShowsTr(u"Video"));
  QCheckBox* ani = m_pStatus->AddCheckBox(ID_STATUS_LOAD_ANI, ShowsTr(u"Loading Animate"));
  m_pStatus->AddPane(ID_STATUS_SORT, ShowsTr(u"Sort"), false, qv::LoadIconResource(240), QString(), true);
  m_pStatus->AddPane(ID_STATUS_ICON_CONTENT, ShowsTr(u"Icon Content"), false, qv::LoadIconResource(267), QString(), true);
  m_pStatus->AddPane(ID_STATUS_ICON_SIZE, ShowsTr(u"Icon Size"), false, qv::LoadIconResource(269), QString(), true);
  // On a narrow screen the status texts give way before the window grows past it.
  for (QWidget* w : m_pStatus->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setMinimumWidth(16);
  // Only the first state is set by hand; the OnUpdate handlers below work it out from the list's
  // fields again later.
  small->setChecked(m_pList->m_nSmallFileFilter > 0);
  ani->setChecked(m_pList->m_bLoadAnimation);
  video->setChecked(m_pList->m_bShowVideo);

  OnCommand(ID_FULL_SCREEN, [this] { OnFullScreen(); });
  // Esc has its own command because ID_FULL_SCREEN toggles: bound to that one, Esc in a normal
  // window would switch full screen on.
  OnCommand(ID_LEAVE_FULL_SCREEN, [this] {
    if (IsFullScreen()) OnFullScreen();
  });
  OnCommand(ID_STATUS_ICON_SIZE, [this] { ShowMenuAtPane(ID_STATUS_ICON_SIZE, IDR_ICON_SIZE); });
  OnCommand(ID_STATUS_ICON_CONTENT, [this] { ShowMenuAtPane(ID_STATUS_ICON_CONTENT, IDR_ICON_CONTENT); });
  OnCommand(ID_STATUS_SORT, [this] { ShowMenuAtPane(ID_STATUS_SORT, IDR_SORT_MENU); });
  OnCommand(ID_STATUS_SMALL_FILTER, [this] {
    // The threshold doubles as the switch: 0 turns into 10 KiB and anything else into 0. A list in
    // online mode is not refreshed, so there the new value is only stored.
    const bool on = m_pList->m_nSmallFileFilter == 0;
    m_pList->m_nSmallFileFilter = on ? kSmallFileKiB : 0;
    theCfg.SetInt(nullptr, u"SmallFileFilter", on ? 1 : 0);
    if (!m_pList->m_bOnlineMode) m_pList->Refresh(0);
    m_pList->setFocus();
  });
  OnCommand(ID_STATUS_LOAD_ANI, [this] {
    m_pList->m_bLoadAnimation = !m_pList->m_bLoadAnimation;
    theCfg.SetInt(nullptr, u"LoadAni", m_pList->m_bLoadAnimation ? 1 : 0);
  });
  OnCommand(ID_STATUS_VIDEO, [this] {
    m_pList->m_bShowVideo = !m_pList->m_bShowVideo;
    theCfg.SetInt(nullptr, u"ShowVideo", m_pList->m_bShowVideo ? 1 : 0);
    // The filter is rebuilt before the refresh, so that the new listing already follows the
    // changed flag.
    m_pList->BuildSearchFilter();
    m_pList->Refresh(0);
  });
  OnUpdate(ID_STATUS_SMALL_FILTER, [this](qv::CCmdUI* ui) { ui->SetCheck(m_pList->m_nSmallFileFilter > 0); });
  OnUpdate(ID_STATUS_LOAD_ANI, [this](qv::CCmdUI* ui) { ui->SetCheck(m_pList->m_bLoadAnimation); });
  OnUpdate(ID_STATUS_VIDEO, [this](qv::CCmdUI* ui) { ui->SetCheck(m_pList->m_bShowVideo); });
  OnCommand(ID_CAPTION_MENU, [this] { ShowMenuBelowCaptionButton(ID_CAPTION_MENU, IDR_MAIN_MENU); });
  OnCommand(ID_CAPTION_SKIN, [this] { ShowMenuBelowCaptionButton(ID_CAPTION_SKIN, IDR_SKIN_MENU); });

  m_menuLogo = qv::LoadIconResource(313).pixmap(32, 32);
  TranslateUI();

  // The start folder selects its fixed tree item when it is one.
  const QString start = Q(app->m_strStartFolder.c_str());
  if (CQVShellTree* tree = gpFolderTree) {
    // The first item whose path equals the start folder wins. An item that does not exist is null
    // and is passed over, and a folder that matches none leaves the tree's selection alone.
    for (QTreeWidgetItem* item : {tree->GetFixedItem(1), tree->GetFixedItem(2), tree->GetServerNode()}) {
      if (item && Q(tree->GetItemPath(item).c_str()) == start) {
        tree->SelectQuietly(item);
        break;
      }
    }
  }
  // In batch mode the stored wish to hide the tree is ignored and the pane stays visible.
  if (app->m_setting.bHideTree && !app->m_bBatch) {
    m_pPaneView->hide();
    m_pToolBar->SetTreeButton(false);
  }
  if (app->m_setting.bShowMore) m_pToolBar->ExpandRow();
  m_pList->setFocus();
  m_pList->UpdateFolder(app->m_strStartFolder.c_str(), 0);
  if (gpAddressBar) {
    // The path is set between the two SetChanging calls, as in TranslateUI; an early exit between
    // them would leave the flag on.
    gpAddressBar->SetChanging(true);
    gpAddressBar->SelectPath(start);
    gpAddressBar->SetChanging(false);
  }
  // Set once the parts exist and the first folder was requested, so a failed creation never
  // reaches it. OnClose clears it before it takes things down.
  m_bCreated = true;
  if (gpFolderBar) gpFolderBar->SetReady(true);
  RefreshSkinColours(false);
  // With this as the context object Qt drops the connection when the frame is destroyed, so the
  // lambda cannot run on a dead frame.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
    // The session ends: unless a file operation shows its progress, end now.
    CDlgProgress* progress = theShowsApp ? theShowsApp->m_pProgress : nullptr;
    // A visible progress window means files may be in the middle of being written, so no quit is
    // posted.
    if (progress && progress->isVisible()) return;
    if (theShowsApp) theShowsApp->PostQuit();
  });
  // The import comes last, when the list, the bars and the handlers are all in place.
  if (app->m_bImport) app->ImportCommand(nullptr);
  return 0;
}

// The first receiver that returns true ends the search, so an id the list handles never reaches
// the handlers registered in OnCreate. Calls that carry a pCmdUI take the same way.
bool CMainFrame::OnCmdMsg(UINT id, qv::CCmdUI* pCmdUI) {
  // The list first, then the tool bar, then the frame and the application.
  if (m_pList && m_pList->OnCmdMsg(id, pCmdUI)) return true;
  if (m_pToolBar && m_pToolBar->GetFormDialog() && m_pToolBar->GetFormDialog()->OnCmdMsg(id, pCmdUI)) return true;
  return qv::CFrameWnd::OnCmdMsg(id, pCmdUI);
}

// The menu opens two pixels below the button. Without a caption or a matching button it opens at
// the mouse pointer.
void CMainFrame::ShowMenuBelowCaptionButton(UINT buttonId, UINT menuId) {
  CQVCaptionButton* b = m_pCaption ? m_pCaption->FindCaptionButton(buttonId) : nullptr;
  QPoint at = b ? b->GetScreenRect().bottomLeft() + QPoint(0, 2) : QCursor::pos();
  qv::GetContextMenuManager()->ShowPopupMenu(menuId, at, this);
}

// The menu is given the pane's top left corner in screen coordinates, or the mouse position if the
// pane is not found.
void CMainFrame::ShowMenuAtPane(UINT paneId, UINT menuId) {
  QWidget* pane = m_pStatus ? m_pStatus->FindElement(paneId) : nullptr;
  QPoint at = pane ? pane->mapToGlobal(QPoint(0, 0)) : QCursor::pos();
  qv::GetContextMenuManager()->ShowPopupMenu(menuId, at, this);
}

// Can run again at any time on the live window: each text is set anew from its key, and the parts
// are tested for null. OnCreate calls it once to fill the menus and the title.
void CMainFrame::TranslateUI() {
  if (m_pToolBar) m_pToolBar->TranslateUI();
  if (m_pPaneView) m_pPaneView->TranslateUI();
  if (QMenu* menu = qv::GetContextMenuManager()->GetMenuById(IDR_MAIN_MENU)) {
    const struct {
      UINT id;
      const WCHAR* key;
    } items[] = {{ID_OPTION, u"Option"},     {ID_APP_EXIT, u"Exit"},   {ID_HELP_PAGES, u"Help"},
                 {ID_APP_ABOUT, u"About"},   {ID_CHECK_NEW_VERSION, u"Check New Version"},
                 {ID_LANG_AUTO, u"Auto"},    {ID_LANG_ENGLISH, u"English"}, {ID_LANG_SELECT, u"Select Language"},
                 {ID_BUG_REPORT, u"Bug Report"}};
    for (const auto& i : items) qv::SetMenuItemText(menu, i.id, ShowsTr(i.key));
    // These three entries are found by position, not by id, so adding or moving an entry near the
    // top of the main menu means changing the numbers here.
    qv::SetMenuItemTextByPos(menu, 1, ShowsTr(u"Skin"));
    qv::SetMenuItemTextByPos(menu, 2, ShowsTr(u"Language"));
    qv::SetMenuItemTextByPos(menu, 3, ShowsTr(u"Help"));
  }
  const struct {
    UINT id;
    const WCHAR* key;
  } skins[] = {{ID_SKIN_WHITE, u"White"},   {ID_SKIN_PINK, u"Pink"}, {ID_SKIN_YELLOW, u"Yellow"},
               {ID_SKIN_GREEN, u"Green"},   {ID_SKIN_BLUE, u"Blue"}, {ID_SKIN_PURPLE, u"Purple"},
               {ID_SKIN_BLACK, u"Black"}};
  // The skin commands have the same ids in the main menu and in the caption's skin menu, so one
  // table serves both.
  for (UINT menuId : {IDR_MAIN_MENU, IDR_SKIN_MENU})
    if (QMenu* menu = qv::GetContextMenuManager()->GetMenuById(menuId))
      for (const auto& s : skins) qv::SetMenuItemText(menu, s.id, ShowsTr(s.key));
  setWindowTitle(ShowsTr(u"Quorvane Shows") + QStringLiteral(" x64 ") + Q(kShowsVersion));
  if (m_pStatus) {
    if (auto* p = m_pStatus->FindPane(ID_STATUS_ICON_CONTENT)) p->SetText(ShowsTr(u"Icon Content"));
    if (auto* p = m_pStatus->FindPane(ID_STATUS_ICON_SIZE)) p->SetText(ShowsTr(u"Icon Size"));
    if (auto* p = m_pStatus->FindPane(ID_STATUS_SORT)) p->SetText(ShowsTr(u"Sort"));
    const struct {
      UINT id;
      const WCHAR* key;
    } boxes[] = {{ID_STATUS_SMALL_FILTER, u"Small File Filter"}, {ID_STATUS_VIDEO, u"Video"},
                 {ID_STATUS_LOAD_ANI, u"Loading Animate"}};
    for (const auto& b : boxes)
      if (auto* c = qobject_cast<QCheckBox*>(m_pStatus->FindElement(b.id))) c->setText(ShowsTr(b.key));
  }
  if (m_pFileInfo) m_pFileInfo->setWindowTitle(ShowsTr(u"File Information"));
  // The crumbs' names of the fixed places ("Computer", "Home") are translated too.
  if (gpAddressBar && !gpAddressBar->GetSelectedPath().isEmpty()) {
    gpAddressBar->SetChanging(true);
    gpAddressBar->SelectPath(gpAddressBar->GetSelectedPath());
    gpAddressBar->SetChanging(false);
  }
  if (CQVCaptionButton* b = m_pCaption ? m_pCaption->FindCaptionButton(ID_FULL_SCREEN) : nullptr)
    b->setToolTip(ShowsTr(u"Full Screen") + QStringLiteral(" ( ESC )"));
  if (CQVCaptionButton* b = m_pCaption ? m_pCaption->FindCaptionButton(ID_CAPTION_MENU) : nullptr)
    b->setToolTip(ShowsTr(u"Menu"));
  if (CQVCaptionButton* b = m_pCaption ? m_pCaption->FindCaptionButton(ID_CAPTION_SKIN) : nullptr)
    b->setToolTip(ShowsTr(u"Skin"));
  // The status text is put together from translated words and keeps the old language until it is
  // built again.
  UpdateStatusText();
  if (m_pList) {
    m_pList->TranslateMenuText();
    m_pList->viewport()->update();
  }
  update();
}

QString CMainFrame::GetFolderInfoText() const { return m_pFolderInfo ? m_pFolderInfo->text() : QString(); }

// Twelve files and three folders read "12 File , 3 Folder , Total Size" and the size. The part in
// brackets is added only while something is selected.
void CMainFrame::UpdateStatusText() {
  if (!m_pList || !m_pFolderInfo) return;
  QString text = QStringLiteral("%1 %2 , %3 %4 , %5 %6")
                     .arg(m_pList->GetFileCount())
                     .arg(ShowsTr(u"File"))
                     .arg(m_pList->GetFolderCount())
                     .arg(ShowsTr(u"Folder"))
                     .arg(ShowsTr(u"Total Size"))
                     .arg(ByteSize(m_pList->GetFolderSize()));
  if (m_pList->GetSelectedCount() > 0)
    text += QStringLiteral(" [ %1 %2 , %3 ]")
                .arg(m_pList->GetSelectedCount())
                .arg(ShowsTr(u"Selected Items"))
                .arg(ByteSize(m_pList->GetSelectedSize()));
  m_pFolderInfo->setText(text);
}

// With redraw false the list and the frame are not asked to repaint, which is enough while the
// window is being created. The detail panel repaints in either case, because SetColours does so
// itself.
void CMainFrame::RefreshSkinColours(bool redraw) {
  const qv::GlobalColors& c = qv::GetGlobalColors();
  if (m_pList) m_pList->OnSkinChanged(qv::GetUiSkin());
  if (m_pFolderInfo) {
    QPalette p = m_pFolderInfo->palette();
    p.setColor(QPalette::WindowText, c.clrBtnText);
    m_pFolderInfo->setPalette(p);
  }
  // The third colour is that of the names: light grey for skin 1, dark grey for the other skins.
  if (gpDetailWnd)
    gpDetailWnd->SetColours(c.clrBtnFace, c.clrBtnText,
                            qv::GetUiSkin() == 1 ? QColor(200, 200, 200) : QColor(50, 50, 50));
  if (redraw) {
    if (m_pList) m_pList->viewport()->update();
    update();
  }
}

// Switches both ways. ShowFullScreen toggles, so IsFullScreen is asked again after it to tell
// which way it went: on the way in the small exit bar is dressed and placed, on the way out the
// docks are put back.
void CMainFrame::OnFullScreen() {
  // A maximised window is first brought back to its normal size, but only on the way in.
  if (isMaximized() && !IsFullScreen()) showNormal();
  ShowFullScreen();
  if (IsFullScreen()) {
    if (QToolBar* bar = GetFullScreenBar()) {
      QRect work = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
      bar->setWindowTitle(ShowsTr(u"Full Screen"));
      bar->setWindowOpacity(230 / 255.0);
      if (QToolButton* b = GetFullScreenButton()) b->setText(ShowsTr(u"Exit") + QStringLiteral(" [ ESC ]"));
      // The bar has to take its final size first, since its width decides where it goes.
      bar->adjustSize();
      // On a work area from 0 to 1919 a bar 200 wide lands at 1919 - 10 - 200 = 1709, ten pixels
      // short of the right edge.
      bar->move(work.right() - 10 - bar->width(), work.top());
    }
  } else {
    // The bars come back where they were docked.
    if (m_pPaneView && !m_pPaneView->isFloating()) addDockWidget(Qt::LeftDockWidgetArea, m_pPaneView);
    if (m_pToolBar) addDockWidget(Qt::TopDockWidgetArea, m_pToolBar);
  }
}

// The notice is queued to the frame's thread, so the caller returns at once and may be on another
// thread. The lambda holds its own copy because the reference may be gone by the time it runs.
void CMainFrame::ShowPopupNotice(const QString& text) {
  QString copy = text;
  QMetaObject::invokeMethod(this, [copy] {
    PopupNotifyWnd(copy, 2, theShowsApp ? theShowsApp->m_hIcon : QIcon());
  }, Qt::QueuedConnection);
}

// A message handled here returns 0 and does not reach the base class; the others are passed on.
// The pointers are tested in the handlers, as a message may come in while parts are absent.
LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_QV_REFRESH:
      // A gallery picture came down: the list's marks change.
      if (m_pList) m_pList->viewport()->update();
      return 0;
    case WM_QV_QUIT:
      // From the installer: at once, with nothing stored.
      if (theShowsApp) theShowsApp->PostQuit();
      return 0;
    case WM_QV_PICTURE_EDITED: {
      // A visible viewer takes the message for itself: its picture is loaded again, and the item
      // last given to a tool is not looked at.
      if (theShowsApp && theShowsApp->m_pViewerFrame && theShowsApp->m_pViewerFrame->isVisible()) {
        if (gpPicFullWnd) {
          const int shown = gpPicFullWnd->GetCurrentIndex();
          gpPicFullWnd->ReloadCurrent();
          // The viewer counts pictures only, while the list has its folders in front: picture 4 in
          // a folder with 3 subfolders is list item 7.
          if (m_pList && shown >= 0) m_pList->UpdateItemIcon(shown + m_pList->GetFolderCount(), true);
        }
        return 0;
      }
      const int index = theShowsApp ? theShowsApp->m_nLastToolItem : -1;
      // The list may have changed since the tool was started, so the remembered index is checked
      // against the present count. It is -1 without an application.
      if (m_pList && index >= 0 && index < m_pList->GetItemCount()) m_pList->UpdateItemIcon(index, true);
      return 0;
    }
    case WM_QV_BATCH_FINISHED: {
      // Runs ahead of the check on the progress state, so it also happens when no message is
      // shown.
      if (gpAddressBar) gpAddressBar->SelectPath(gpAddressBar->GetSelectedPath());
      CDlgProgress* progress = theShowsApp ? theShowsApp->m_pProgress : nullptr;
      // A progress window in state 2 ends the handling here, without the closing message.
      if (progress && progress->GetState() == 2) return 0;
      if (progress) progress->ShowBusy(false, nullptr);
      // Both times are in whole seconds; 3725 of them are shown as 01:02:05.
      const int64_t elapsed = QDateTime::currentSecsSinceEpoch() - (theShowsApp ? theShowsApp->m_nBatchStartTime : 0);
      QString text = QStringLiteral("%1 %2 , %3 : %4")
                         .arg(static_cast<int>(wParam))
                         .arg(ShowsTr(u"files"), ShowsTr(u"Elapsed Time"),
                              QTime(0, 0).addSecs(static_cast<int>(elapsed)).toString(QStringLiteral("HH:mm:ss")));
      // The batch engine adds its account of failures to the same message, so the user gets one
      // box.
      if (m_pList && m_pList->GetBatchEngine()) text += m_pList->GetBatchEngine()->FailureSummary();
      qv::UiMessageBox(this, text, ShowsTr(u"Batch task finished"), qv::MB_OK | qv::MB_ICONINFORMATION);
      return 0;
    }
    case WM_QV_POPUP_NOTICE:
      // Another program may post the number, never a text: nothing to show.
      return 0;
    case WM_QV_NEW_VERSION:
      if (theShowsApp) theShowsApp->m_query.ShowUpdateDialog(this);
      return 0;
    case WM_QV_LATEST_VERSION:
      MyMessageBox(ShowsTr(u"This is already the latest version !"), this, QVMB_INFO);
      return 0;
    case WM_QV_UPDATE_FAILED:
      MyMessageBox(ShowsTr(u"Fail to connect update server!"), this, QVMB_ERROR);
      return 0;
    default:
      break;
  }
  return qv::CFrameWnd::WindowProc(msg, wParam, lParam);
}

// A running download refuses the close outright, while a running batch leaves the choice to the
// user. A yes stops the batch worker right here, so a true result may already have ended work, and
// the caller should go on to close.
bool CMainFrame::CanClose() {
  CQuorvaneShowsApp* app = theShowsApp;
  if (app && app->m_query.m_bDownloading.load()) {
    qv::UiMessageBox(this, ShowsTr(u"Software is updating!"), QString(), qv::MB_OK);
    return false;
  }
  if (m_pList && m_pList->HasRunningBatch()) {
    if (qv::UiMessageBox(this, ShowsTr(u"Do you want to exit ?"), ShowsTr(u"Batch task is running"),
                         qv::MB_YESNO | qv::MB_ICONQUESTION) != qv::IDYES)
      return false;
    m_pList->StopBatchWorker();
  }
  return true;
}

// Compares the window with the values read at the start and writes only what differs, so an
// untouched setting stays as it is in the configuration. It needs the window still on screen, as
// it asks the widgets themselves.
void CMainFrame::StoreWindowState() {
  CQuorvaneShowsApp* app = theShowsApp;
  if (!app) return;
  // The start folder is not stored as the last one viewed; after a session that ends there,
  // LastViewPath keeps its earlier value.
  if (m_pList && !m_pList->GetCurrentFolder().IsEmpty() && !(m_pList->GetCurrentFolder() == app->m_strStartFolder))
    theCfg.SetString(nullptr, u"LastViewPath", m_pList->GetCurrentFolder().c_str());
  const bool maximised = isMaximized();
  bool sizeRule = maximised;
  if (maximised != app->m_bShowMaxRead) {
    theCfg.SetInt(nullptr, u"ShowMax", maximised ? 1 : 0);
    sizeRule = app->m_bShowMaxRead;
  }
  if (!sizeRule && !isMinimized()) {
    const QRect outer = frameGeometry();
    if (outer.width() != app->m_nWidthRead) theCfg.SetInt(nullptr, u"MainFrameWidth", outer.width());
    if (outer.height() != app->m_nHeightRead) theCfg.SetInt(nullptr, u"MainFrameHeight", outer.height());
  }
  // isVisible is false as soon as the main window is hidden, so after the base class has closed it
  // the tree would be stored as hidden.
  const bool hideTree = !(m_pPaneView && m_pPaneView->isVisible());
  if (hideTree != app->m_bHideTreeRead) theCfg.SetInt(nullptr, u"HideTree", hideTree ? 1 : 0);
  const bool showMore = m_pToolBar && m_pToolBar->IsExpanded();
  if (showMore != app->m_bShowMoreRead) theCfg.SetInt(nullptr, u"ShowMore", showMore ? 1 : 0);
}

void CMainFrame::OnClose() {
  // A second close while the first is under way does nothing. The flag is set only after CanClose
  // agrees, so a refused close can be tried again.
  if (m_bClosing) return;
  if (!CanClose()) return;
  m_bCreated = false;
  m_bClosing = true;
  if (gpDetailWnd) gpDetailWnd->ShowItemInfo(nullptr);
  // Full screen is left before the state is stored, so that the size and the docked panes of the
  // normal window are what gets saved.
  if (IsFullScreen()) ShowFullScreen();
  StoreWindowState();
  // The list is stopped before the base class closes the window, while the frame and its parts
  // still exist.
  if (m_pList) m_pList->StopAll();
  qv::CFrameWnd::OnClose();
}

BOOL CMainFrame::OnShowPopupMenu(qv::CQVMenu* menu) {
  // The menu reserves a column as wide as the logo; without a logo it gets none.
  if (menu && !m_menuLogo.isNull()) menu->EnableMenuLogo(m_menuLogo.width());
  return TRUE;
}

void CMainFrame::OnDrawMenuLogo(QPainter* painter, qv::CQVMenu*, const QRect& rect) {
  CQVVisualManager::GetInstance()->OnDrawMenuLogo(painter, rect);
  // Only a column more than 150 pixels high gets the picture; a shorter one keeps just the
  // background. In a column from 0 to 199 a logo 32 high starts at 167, near the bottom.
  if (rect.height() > 150 && !m_menuLogo.isNull())
    painter->drawPixmap(rect.left(), rect.bottom() - m_menuLogo.height(), m_menuLogo);
}
