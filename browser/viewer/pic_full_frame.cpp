/*
 * Runs the picture viewer's top-level window: it opens on a list index or a path, routes commands
 * to the picture window, and handles full screen, the slideshow and its music. OpenAtIndex and
 * OpenFile share one frame, kept in gpFullScreenFrame; they load the picture first and show the
 * window only when that worked. The commands are registered in the constructor but look up the
 * picture window when they run, after OnCreate has made it. During a slideshow a frame timer moves
 * the pictures on and the posted end of a track moves the music on, each without regard to the
 * other. Closing deletes the frame, and its destructor normally brings the main window back.
 */
#include "browser/viewer/pic_full_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "browser/viewer/navigation_bar.h"
#include "browser/viewer/pic_full_wnd.h"
#include "core/shellthumb.h"
#include "core/nrcore.h"
#include "foundation/cfg.h"
#include "foundation/clipboardtext.h"
#include "foundation/pathfunc.h"
#include "foundation/shellop.h"
#include "foundation/sysfunc.h"
#include "kxuilib/lists/file_info_bar.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

CPicFullScreenFrame* gpFullScreenFrame = nullptr;

namespace {

QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }

// The viewer takes over as the owner of dialogs while it exists.
void SetDialogOwner(QWidget* w) {
  if (theShowsApp) theShowsApp->m_pViewerFrame = w;
}

// The viewer's own popups: display options and slideshow options.
const qv::MenuTable& DisplayMenu() {
  static const qv::MenuTable table = {{ID_VIEW_MODE_AUTO, u"Automatic"},
                                      {ID_VIEW_MODE_FULL, u"Full Extent"},
                                      {ID_VIEW_MODE_TILE, u"Tile"},
                                      {ID_VIEW_PREVIEW_LIST, u"Preview List"},
                                      {0},
                                      {ID_VIEW_MODE_LOCK, u"Lock"},
                                      {ID_VIEW_ZOOM_FIRST, u"25%"},
                                      {ID_VIEW_ZOOM_FIRST + 1, u"50%"},
                                      {ID_VIEW_ZOOM_FIRST + 2, u"75%"},
                                      {ID_VIEW_ZOOM_FIRST + 3, u"100%"},
                                      {ID_VIEW_ZOOM_FIRST + 4, u"125%"},
                                      {ID_VIEW_ZOOM_FIRST + 5, u"150%"},
                                      {ID_VIEW_ZOOM_FIRST + 6, u"200%"},
                                      {ID_VIEW_ZOOM_FIRST + 7, u"300%"}};
  return table;
}

const qv::MenuTable& SlideshowMenu() {
  static const qv::MenuTable table = {
      {ID_VIEW_LOOP, u"Loop"},
      {ID_VIEW_SWITCH_ANI, u"Switch Animate"},
      {0, u"Play Speed", {{33090, u"2 s"}, {33098, u"3 s"}, {33097, u"4 s"}, {33096, u"5 s"},
                          {33095, u"6 s"}, {33094, u"7 s"}, {33091, u"8 s"}}},
      {0},
      {ID_OPTION, u"Option"}};
  return table;
}

// The entries take the translations of their keys; popups by their places.
void TranslateMenu(QMenu* menu, const qv::MenuTable& table) {
  for (int pos = 0; menu && pos < int(table.size()); ++pos) {
    const qv::MenuItem& item = table[size_t(pos)];
    // A row without text is skipped but still counted, so pos stays in step with the items of the
    // menu.
    if (!item.text) continue;
    if (item.id) {
      qv::SetMenuItemText(menu, item.id, ShowsTr(item.text));
    } else {
      // A row with text but no id is a popup. It has no command to be found by, so it is
      // relabelled by its position and its own rows are handled by the recursion.
      qv::SetMenuItemTextByPos(menu, pos, ShowsTr(item.text));
      TranslateMenu(qv::GetSubMenu(menu, pos), item.sub);
    }
  }
}

// Registered once, relabelled in the language of the moment each time a
// viewer is made.
void RegisterViewerMenus() {
  qv::CContextMenuManager* menus = qv::GetContextMenuManager();
  if (!menus->GetMenuById(IDR_VIEWER_DISPLAY)) {
    menus->AddMenu(QStringLiteral("Display Option"), IDR_VIEWER_DISPLAY, DisplayMenu());
    menus->AddMenu(QStringLiteral("Slideshow Option"), IDR_VIEWER_OPTION, SlideshowMenu());
  }
  TranslateMenu(menus->GetMenuById(IDR_VIEWER_DISPLAY), DisplayMenu());
  TranslateMenu(menus->GetMenuById(IDR_VIEWER_OPTION), SlideshowMenu());
}

// The play speed of each speed item.
int SpeedOf(UINT id) {
  // Spelled out because the ids do not follow the speeds: 33098 is 3 s and 33091 is 8 s. 0 marks
  // an id without a speed, and the speed command ignores it.
  switch (id) {
    case 33090: return 2;
    case 33098: return 3;
    case 33097: return 4;
    case 33096: return 5;
    case 33095: return 6;
    case 33094: return 7;
    case 33091: return 8;
    default: return 0;
  }
}

bool CreateViewer() {
  if (gpFullScreenFrame) return true;
  auto* frame = new CPicFullScreenFrame;
  // Set before CreateFrame, so code that runs during creation can already find the frame; taken
  // back if creation fails.
  gpFullScreenFrame = frame;
  if (!frame->CreateFrame()) {
    delete frame;
    gpFullScreenFrame = nullptr;
    return false;
  }
  SetDialogOwner(frame);
  return true;
}

}  // namespace

CPicFullScreenFrame::CPicFullScreenFrame() {
  // close() ends in the deletion of the frame, so nothing may hold on to the pointer afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("CPicFullScreenFrame"));
  SetWorkspaceBase(u"FullPicView\\Settings");
  RegisterCommands();
}

CPicFullScreenFrame::~CPicFullScreenFrame() {
  m_bCreated = false;
  // OnClose normally ends the slideshow. This covers a frame destroyed without it, so that the
  // request made by KeepSystemAwake is not left standing.
  if (m_bSlideshow) EndKeepSystemAwake();
  m_mci.Close();
  if (gpFullScreenFrame == this) gpFullScreenFrame = nullptr;
  SetDialogOwner(nullptr);
  if (!gpMainFrame || m_bExiting) return;
  if (gpMainFrame->isVisible()) {
    gpMainFrame->raise();
    gpMainFrame->activateWindow();
  } else if (!(theShowsApp && theShowsApp->m_bViewerOnly)) {
    if (gpPictureList) gpPictureList->PostMessage(3072, 0, 0);
    // The main window was hidden by ShowFirstTime and comes back as CreateFrame found it,
    // maximized or normal. In viewer-only mode a hidden main window stays hidden.
    if (m_bMainWasMaximized) gpMainFrame->showMaximized();
    else gpMainFrame->show();
  }
}

bool CPicFullScreenFrame::OpenAtIndex(int index, bool fullScreen) {
  if (!CreateViewer()) return false;
  CPicFullScreenFrame* f = gpFullScreenFrame;
  // A viewer that is still open may carry the flag from its former picture; the new one starts
  // with nothing to save.
  f->m_bRotationUnsaved = false;
  if (!f->m_pPicWnd->ShowPicture(index, kShowNoAnimation)) {
    f->close();
    return false;
  }
  // Done before ShowFirstTime, which then skips its own show calls, so the window does not appear
  // at its normal size first.
  if (fullScreen) f->ToggleFullScreen();
  f->ShowFirstTime();
  f->m_pPicWnd->setFocus();
  return true;
}

bool CPicFullScreenFrame::OpenFile(const WCHAR* path) {
  if (!path || !*path || !CreateViewer()) return false;
  CPicFullScreenFrame* f = gpFullScreenFrame;
  if (!f->m_pPicWnd->ShowFile(path)) {
    f->close();
    return false;
  }
  f->ShowFirstTime();
  f->m_pPicWnd->setFocus();
  return true;
}

bool CPicFullScreenFrame::CreateFrame() {
  m_bMainWasMaximized = gpMainFrame && gpMainFrame->isMaximized();
  const QScreen* screen = QGuiApplication::primaryScreen();
  QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  // A tenth is taken off each side: a work area of 1920 by 1080 gives dx 192 and dy 108, and so a
  // window of 1536 by 864.
  const int dx = work.width() / 10, dy = work.height() / 10;
  work.adjust(dx, dy, -dx, -dy);
  if (!Create(QString())) {
    MyMessageBox(QStringLiteral("Fail to CPicFullScreenFrame::Create !"), nullptr, QVMB_ERROR);
    return false;
  }
  setGeometry(work);
  std::vector<qv::AccelEntry> table = {
      {QKeySequence(Qt::CTRL + Qt::Key_O), 57601},       {QKeySequence(Qt::CTRL + Qt::Key_C), ID_VIEW_COPY},
      {QKeySequence(Qt::CTRL + Qt::Key_X), 32989},       {QKeySequence(Qt::Key_Delete), ID_VIEW_DELETE},
      {QKeySequence(Qt::CTRL + Qt::Key_D), 32986},       {QKeySequence(Qt::Key_F1), ID_VIEW_FILE_INFO},
      {QKeySequence(Qt::CTRL + Qt::Key_V), 32990},       {QKeySequence(Qt::Key_F5), 33048},
      {QKeySequence(Qt::Key_F2), ID_VIEW_RENAME},        {QKeySequence(Qt::CTRL + Qt::Key_S), ID_VIEW_SAVE_ROTATION},
      {QKeySequence(Qt::CTRL + Qt::Key_A), 32985},       {QKeySequence(Qt::CTRL + Qt::Key_B), ID_VIEW_COPY_B},
      {QKeySequence(Qt::CTRL + Qt::Key_Q), 32970},       {QKeySequence(Qt::CTRL + Qt::Key_P), ID_PRINT},
      {QKeySequence(Qt::ALT + Qt::Key_Left), 1066},      {QKeySequence(Qt::ALT + Qt::Key_Right), 1060},
      {QKeySequence(Qt::ALT + Qt::Key_Up), 1059},
  };
  SetAccelerators(table);
  return true;
}

int CPicFullScreenFrame::OnCreate() {
  EnableFullScreenMode(ID_VIEW_FULL_SCREEN);
  if (theShowsApp) setWindowIcon(theShowsApp->m_hIcon);
  m_pPicWnd = new CPicFullWnd(this, this);
  setCentralWidget(m_pPicWnd);
  SetActiveView(m_pPicWnd);
  m_pInfoBar = new CPicFileInfoBar(this);
  if (!m_pInfoBar->Create(ShowsTr(u"File Information"), this, QSize(400, 600), 59901, Qt::RightDockWidgetArea))
    return -1;
  m_pInfoBar->hide();
  RegisterViewerMenus();
  m_pNavBar = new CNavigationBar(this);
  if (!m_pNavBar->CreateBar(this)) {
    MyMessageBox(QStringLiteral("Failed to create navigation bar\n"), nullptr, QVMB_ERROR);
    return -1;
  }
  addToolBar(Qt::BottomToolBarArea, m_pNavBar);
  // With the frame as owner, the end of a track arrives in WindowProc as WM_QV_MUSIC_MODE.
  m_mci.Create(this);
  // Set last, so it holds only once the picture window, the information bar and the navigation bar
  // exist.
  m_bCreated = true;
  return 0;
}

void CPicFullScreenFrame::ShowFirstTime() {
  // Only the first picture decides the window's state; later ones opened in the same viewer leave
  // its size and place alone.
  if (m_bShown) return;
  m_bShown = true;
  const bool max = theShowsApp && theShowsApp->m_bShowMaxFullPic;
  if (m_bFullScreen) {
    // already full screen
  } else if (max) {
    showMaximized();
  } else {
    show();
  }
  // The main window goes only after the viewer has been shown, so there is no moment without
  // either. It stays when it is itself full screen.
  if (gpMainFrame && !gpMainFrame->IsFullScreen()) gpMainFrame->hide();
  raise();
  activateWindow();
}

void CPicFullScreenFrame::OnClose() {
  if (theShowsApp) {
    const bool max = isMaximized();
    // Written only when it differs from the stored state; the next viewer reads it in
    // ShowFirstTime.
    if (max != theShowsApp->m_bShowMaxFullPic) {
      theCfg.SetInt(nullptr, u"ShowMaxFullPic", max ? 1 : 0);
      theShowsApp->m_bShowMaxFullPic = max;
    }
  }
  if (m_bSlideshow) ToggleSlideshow(false);
  // A viewer-only run has no main window to go back to, so closing the viewer closes the hidden
  // main frame as well. The message is posted, which lets this close run to its end first.
  if (theShowsApp && theShowsApp->m_bViewerOnly && gpMainFrame) gpMainFrame->PostMessage(WM_CLOSE, 0, 0);
  qv::CFrameWnd::OnClose();
}

LRESULT CPicFullScreenFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_QV_MUSIC_MODE) {
    if (lParam == MCI_MODE_STOP) OnMusicStopped();
    return 0;
  }
  if (msg == WM_TIMER) {
    if (wParam == kSlideTimer) {
      // The timer goes on while the window is minimized, but the picture stays, so the show
      // resumes from the same place.
      if (isMinimized() || !m_pPicWnd) return 0;
      // When no next picture can be shown the slideshow ends by itself; false lets the current
      // track play out.
      if (!m_pPicWnd->ShowPicture(kShowNext, 0)) ToggleSlideshow(false);
      return 0;
    }
    // These come from the held zoom buttons: the Zoom In row of the bar's table names timer 1 and
    // the Zoom Out row timer 2.
    if ((wParam == 1 || wParam == 2) && m_pPicWnd) {
      if (wParam == 1) m_pPicWnd->ZoomIn();
      else m_pPicWnd->ZoomOut();
      return 0;
    }
  }
  return qv::CFrameWnd::WindowProc(msg, wParam, lParam);
}

// Menus opened over the viewer are prepared by the main frame, as if they had been opened there;
// TRUE is the answer when there is none.
BOOL CPicFullScreenFrame::OnShowPopupMenu(qv::CQVMenu* menu) {
  return gpMainFrame ? gpMainFrame->OnShowPopupMenu(menu) : TRUE;
}

void CPicFullScreenFrame::OnDrawMenuLogo(QPainter* painter, qv::CQVMenu* menu, const QRect& rect) {
  if (gpMainFrame) gpMainFrame->OnDrawMenuLogo(painter, menu, rect);
}

void CPicFullScreenFrame::ToggleFullScreen() {
  // Applies only on the way in: full screen is then entered from a normal window and not from a
  // maximized one.
  if (isMaximized() && !m_bFullScreen) showNormal();
  ShowFullScreen();
  // Read back after the switch instead of being flipped, so it follows what the frame really did.
  // The steps below go by it and have to come after.
  m_bFullScreen = IsFullScreen();
  // The full-screen mode's own floating bar stays away: the navigation bar does its work.
  if (GetFullScreenBar()) GetFullScreenBar()->hide();
  // Full screen starts with the bar hidden; leaving it docks the bar again.
  if (m_pNavBar) {
    m_pNavBar->setVisible(!m_bFullScreen);
    m_pNavBar->UpdateLooks();
  }
  // Either way the columns are off until the bar or the menu brings them back.
  if (m_pPicWnd) m_pPicWnd->ShowPreviewStrip(false, false);
  if (m_pPicWnd) m_pPicWnd->setFocus();
}

void CPicFullScreenFrame::ToggleNavigationBar() {
  // The bar can be put away in full screen only; in a window this does nothing.
  if (!m_bFullScreen || !m_pNavBar) return;
  m_pNavBar->setVisible(!m_pNavBar->isVisible());
  m_pNavBar->UpdateLooks();
  // The preview columns come and go together with the bar.
  if (m_pPicWnd) m_pPicWnd->ShowPreviewStrip(m_pNavBar->isVisible(), false);
}

void CPicFullScreenFrame::PlaceNavigationBar(bool atTop) {
  if (!m_pNavBar) return;
  // Adding a bar that is already in the window moves it, so this is done only when it has to
  // change sides.
  if (toolBarArea(m_pNavBar) != (atTop ? Qt::TopToolBarArea : Qt::BottomToolBarArea))
    addToolBar(atTop ? Qt::TopToolBarArea : Qt::BottomToolBarArea, m_pNavBar);
  m_pNavBar->show();
  m_pNavBar->UpdateLooks();
}

void CPicFullScreenFrame::PopupMenuAtCursor(UINT menuId) {
  // The menu opens a little up and to the left, which puts the pointer inside it: a cursor at
  // (500, 300) gives (480, 290).
  const QPoint at = QCursor::pos() - QPoint(20, 10);
  qv::GetContextMenuManager()->ShowPopupMenu(menuId, at, this);
}

void CPicFullScreenFrame::ToggleSlideshow(bool stopMusic) {
  // Both branches have to stay paired: the timer and the keep-awake request taken on starting are
  // given back on ending. m_nMusic is the place of the current track in the music list, or -1 when
  // no track is to follow.
  if (m_bSlideshow) {
    m_bSlideshow = false;
    KillTimer(kSlideTimer);
    EndKeepSystemAwake();
    if (m_nMusic >= 0) {
      // Without stopMusic the track plays to its end and no other follows.
      m_nMusic = -1;
      // A paused track would never reach its end and would keep Music on from starting one.
      if (stopMusic || m_mci.GetMode() == MCI_MODE_PAUSE) m_mci.Stop();
    }
  } else {
    m_bSlideshow = true;
    // At least one second, so a stored 0 cannot make the timer fire without pause. The speed is
    // read here once, and picking another from the menu does not restart the timer.
    const int seconds = theShowsApp ? std::max(1, theShowsApp->m_setting.browse.iPlaySpeedTime) : 5;
    SetTimer(kSlideTimer, static_cast<UINT>(seconds * 1000));
    // The screen saver waits while pictures change by themselves.
    KeepSystemAwake(true);
    if (theShowsApp && theShowsApp->m_setting.browse.bPlayMusic && !theShowsApp->m_setting.browse.lstMusic.IsEmpty()) {
      m_nMusic = 0;
      PlayMusicEntry(0, true);
    }
  }
  if (m_pNavBar) m_pNavBar->UpdateLooks();
}

bool CPicFullScreenFrame::PlayMusicEntry(int index, bool setVolume) {
  if (!theShowsApp || !m_mci.IsCreated()) return false;
  TStringList& list = theShowsApp->m_setting.browse.lstMusic;
  if (index < 0 || index >= list.GetCount()) return false;
  const TStringW entry = TStringList::GetAt(list.FindIndex(index));
  if (entry.IsEmpty()) return false;
  // The checks above leave a running track alone. From here on the old one is over, even if the
  // new one cannot be opened.
  m_mci.Stop();
  if (m_mci.Open(entry.c_str()) != 0) return false;
  // Stop has just cleared this flag. It marks a track as taken up and stays set through a pause,
  // which is how ToggleMusic knows there is something to resume.
  m_mci.m_bPlaying = true;
  if (!m_mci.Play()) return false;
  // Needed for the first track only: the same player goes on to the following ones and keeps its
  // volume.
  if (setVolume) m_mci.SetVolume(theShowsApp->m_setting.browse.iVolume);
  return true;
}

void CPicFullScreenFrame::ToggleMusic() {
  if (!theShowsApp) return;
  ST_BrowseSetting& b = theShowsApp->m_setting.browse;
  b.bPlayMusic = !b.bPlayMusic;
  theCfg.SetInt(u"Browse", u"iPlayMusic", b.bPlayMusic ? 1 : 0);
  // No track is taken up yet, so the first of the list is started.
  if (!m_mci.m_bPlaying && !b.lstMusic.IsEmpty()) {
    m_nMusic = 0;
    PlayMusicEntry(0, true);
  }
  // Pausing instead of stopping keeps the position, so switching music on again goes on from
  // there. Play refuses when the track is already playing, so calling it after the start above
  // does no harm.
  if (m_nMusic >= 0 && m_mci.m_bPlaying) {
    if (b.bPlayMusic) m_mci.Play();
    else m_mci.Pause();
  }
  if (m_pNavBar) m_pNavBar->UpdateLooks();
  if (m_pPicWnd) m_pPicWnd->Redraw();
}

void CPicFullScreenFrame::OnMusicStopped() {
  m_mci.m_bPlaying = false;
  // Once the slideshow has ended, the last track may still play out; its end arrives here and
  // starts nothing more.
  if (!m_bSlideshow || !theShowsApp || m_nMusic < 0) return;
  const int count = theShowsApp->m_setting.browse.lstMusic.GetCount();
  if (count == 0) return;
  // Wraps round at the end: three tracks run 0, 1, 2 and then 0 again, and a single track repeats.
  // The count is read each time because the list may have changed while the track played.
  m_nMusic = m_nMusic + 1 < count ? m_nMusic + 1 : 0;
  PlayMusicEntry(m_nMusic, false);
}

void CPicFullScreenFrame::ShowFileInfo() {
  if (!m_pInfoBar || !m_pPicWnd) return;
  m_pInfoBar->ShowFileInfoBar(m_pPicWnd->GetCurrentPath().c_str());
  ShowControlBar(m_pInfoBar, TRUE);
}

bool CPicFullScreenFrame::DeleteCurrent(bool confirm) {
  CPictureListView* list = gpPictureList;
  if (!m_pPicWnd) return false;
  if (confirm) {
    if (list && list->IsOperateDisabled(true)) return false;
    if (MyMessageBox(ShowsTr(u"Are you sure to delete the file(s) ?"), this, QVMB_YESNO) != qv::IDYES) return false;
  }
  // The picture shown goes, whether it came from the list or by path.
  const TStringW path = m_pPicWnd->GetCurrentPath();
  // Taken together with the path before anything is removed. A negative index means the picture
  // has no place in the list, and the viewer then closes after the deletion.
  const int index = m_pPicWnd->GetCurrentIndex();
  if (path.IsEmpty()) return false;
  // Gives the image cache up to two seconds to finish its pending tasks before the file goes.
  if (theShowsApp) theShowsApp->m_imageCache.WaitForTasks(2000);
  SHFILEOPSTRUCTW op{};
  ShellDeleteFile(&op, path.c_str(), true);
  // Success is judged by whether the file is gone. If it is still there, the list and the picture
  // are left as they were.
  if (IsFile(path.c_str())) return false;
  m_bRotationUnsaved = false;
  if (index < 0 || !list) {
    close();
    return true;
  }
  // The viewer's index counts pictures only, while the list has its folders in front: with 3
  // folders, picture 5 is item 8.
  const int item = index + list->GetFolderCount();
  // The path is compared first, so that no other item is removed if the list has already changed
  // by itself.
  if (list->GetItemFullFileName(item) == path) list->DeleteItem(item, true, true);
  list->Recalclayout();
  if (list->GetFileCount() == 0) {
    close();
    // A copy of the folder name is passed, so it stays the same whatever UpdateFolder does to the
    // list's own. Only the list is used after close(), not the frame.
    list->UpdateFolder(TStringW(list->GetCurrentFolder()).c_str(), 0);
    return true;
  }
  // The picture that moved up into the gap is shown next, or the new last one: deleting index 4 of
  // 5 leaves 4 pictures and gives min(4, 3) = 3.
  const int next = std::min(index, list->GetFileCount() - 1);
  m_pPicWnd->BeginNewPicture();
  // The removed slot is gone: start afresh at the picture now in its place.
  m_pPicWnd->ShowPicture(next, 0);
  return true;
}

void CPicFullScreenFrame::RenameCurrent() {
  if (!m_pPicWnd) return;
  const TStringW path = m_pPicWnd->GetCurrentPath();
  if (path.IsEmpty()) return;
  const QString full = Q(path);
  const int slash = full.lastIndexOf(QLatin1Char('/'));
  const QString folder = full.left(slash);
  const QString name = full.mid(slash + 1);
  // Only the part before the last dot is offered for editing, and the extension is put back
  // afterwards: "a.b.jpg" is split into "a.b" and "jpg".
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot >= 0 ? name.mid(dot + 1) : QString();
  const QString base = dot >= 0 ? name.left(dot) : name;
  WCHAR buffer[kMaxPathChars] = {0};
  // A longer name is cut so that the last character of the zeroed buffer stays as the terminator.
  const int n = std::min<int>(base.size(), kMaxPathChars - 1);
  std::copy(base.utf16(), base.utf16() + n, buffer);
  const TStringW title(reinterpret_cast<const WCHAR*>(ShowsTr(u"Rename").utf16()));
  const TStringW prompt(reinterpret_cast<const WCHAR*>(ShowsTr(u"Please input").utf16()));
  // Leaving the dialog without confirming, or with an empty name, changes nothing.
  if (!GetInputText(buffer, kMaxPathChars, title.c_str(), prompt.c_str(), this) || !buffer[0]) return;
  const QString text = QString::fromUtf16(buffer);
  const QString newName = ext.isEmpty() ? text : text + QLatin1Char('.') + ext;
  const QString newPath = folder + QLatin1Char('/') + newName;
  if (newPath == full) return;
  const TStringW target(reinterpret_cast<const WCHAR*>(newPath.utf16()));
  if (!FileMove(path.c_str(), target.c_str())) {
    MyMessageBox(ShowsTr(u"Fail to rename") + QStringLiteral(" \r\n\"") + newName + QLatin1Char('"'), this,
                 QVMB_ERROR);
    return;
  }
  if (CQVListFile* item = m_pPicWnd->GetCurrentItem()) {
    // The item gets its new name before the picture is shown again, so ShowPicture and the list's
    // repaint no longer meet the old one. A picture without a list item skips this.
    item->m_strName = TStringW(reinterpret_cast<const WCHAR*>(newName.utf16()));
    m_pPicWnd->ShowPicture(m_pPicWnd->GetCurrentIndex(), kShowNoAnimation);
    if (gpPictureList) gpPictureList->update();
  }
}

void CPicFullScreenFrame::OnResizePicture() {
  if (!theShowsApp || !m_pPicWnd || m_pPicWnd->GetCurrentPath().IsEmpty()) return;
  if (!theShowsApp->IsToolsProgramInstalled()) return theShowsApp->OfferToolsProgram();
  const TStringW path = m_pPicWnd->GetCurrentPath();
  if (!theShowsApp->ResizePictureFile(path.c_str(), this)) return;
  const int index = m_pPicWnd->GetCurrentIndex();
  m_pPicWnd->ReloadCurrent();
  // Only a picture from the list has an icon to refresh; as in DeleteCurrent, the folders in front
  // are added to its index.
  if (index >= 0 && gpPictureList) gpPictureList->UpdateItemIcon(index + gpPictureList->GetFolderCount(), true);
}

void CPicFullScreenFrame::SaveRotationCommand() {
  if (!m_bRotationUnsaved || !m_pPicWnd) return;
  if (MyMessageBox(ShowsTr(u"This operation will modify your files") + QStringLiteral("\n") +
                       ShowsTr(u"Do you want to continue ?"),
                   this, QVMB_YESNO) == qv::IDNO)
    return;
  // The flag stays set when saving fails, so the Save command remains enabled for another try.
  if (m_pPicWnd->SaveRotation()) m_bRotationUnsaved = false;
}

void CPicFullScreenFrame::LaunchToolsProgram(UINT id) {
  static const struct {
    UINT id;
    const char* sw;
  } tools[] = {{ID_VIEW_TOOL_EDITOR, "/editor"}, {ID_VIEW_TOOL_EFFECT, "/effect"},
               {ID_VIEW_TOOL_COSMET, "/cosmet"}, {ID_VIEW_TOOL_ERASE, "/effect /inpaint"},
               {ID_VIEW_TOOL_CUTOUT, "/effect /cutout"}, {ID_VIEW_TOOL_PAGE, "/page"},
               {ID_VIEW_TOOL_SPLIT, "/split"}, {ID_VIEW_TOOL_COMBINE, "/combine"},
               {ID_VIEW_TOOL_CROP, "/crop"}};
  if (!theShowsApp || !m_pPicWnd || m_pPicWnd->GetCurrentPath().IsEmpty()) return;
  if (!theShowsApp->IsToolsProgramInstalled()) return theShowsApp->OfferToolsProgram();
  for (const auto& t : tools) {
    if (t.id != id) continue;
    // One entry may hold several switches: "/effect /inpaint" becomes two arguments, and the
    // picture's path follows as the last.
    QStringList args = QString::fromLatin1(t.sw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    args << Q(m_pPicWnd->GetCurrentPath());
    const QString folder = Q(theShowsApp->m_strProgramFolder);
    // The program's name is joined straight to the folder, so m_strProgramFolder has to end with a
    // separator.
    QProcess::startDetached(folder + QStringLiteral("QuorvaneToolsX64"), args, folder);
    return;
  }
}

void CPicFullScreenFrame::RegisterCommands() {
  // This runs in the constructor, before the picture window exists. The lambda reads the member
  // anew at each call, and the handlers test it for null.
  auto wnd = [this] { return m_pPicWnd; };
  OnCommand(ID_VIEW_PREV, [wnd] {
    if (wnd()) wnd()->ShowPicture(kShowPrev, kShowNoAnimation);
  });
  OnCommand(ID_VIEW_NEXT, [wnd] {
    if (wnd()) wnd()->ShowPicture(kShowNext, kShowNoAnimation);
  });
  OnCommand(ID_VIEW_FULL_SCREEN, [this] { ToggleFullScreen(); });
  OnCommand(ID_VIEW_FULL_SCREEN_BUTTON, [this] { ToggleFullScreen(); });
  OnCommand(ID_VIEW_ROTATE_LEFT, [wnd] {
    if (wnd()) wnd()->RotateLeft();
  });
  OnCommand(ID_VIEW_ROTATE_RIGHT, [wnd] {
    if (wnd()) wnd()->RotateRight();
  });
  OnCommand(ID_VIEW_CLOSE, [this] { close(); });
  OnCommand(ID_VIEW_FOLDER, [this] {
    if (theShowsApp && theShowsApp->m_bViewerOnly) {
      // Cleared before close(), so that OnClose does not close the main frame too and the
      // destructor shows it again, now on the picture's folder.
      theShowsApp->m_bViewerOnly = false;
      if (m_pPicWnd && gpPictureList) {
        const QString path = Q(m_pPicWnd->GetCurrentPath());
        const TStringW folder(reinterpret_cast<const WCHAR*>(QFileInfo(path).absolutePath().utf16()));
        gpPictureList->UpdateFolder(folder.c_str(), 0);
      }
    }
    close();
  });
  OnCommand(ID_VIEW_DELETE, [this] { DeleteCurrent(true); });
  OnCommand(ID_VIEW_COPY, [wnd] {
    if (wnd()) wnd()->CopyToClipboard();
  });
  OnCommand(ID_VIEW_COPY_B, [wnd] {
    if (wnd()) wnd()->CopyToClipboard();
  });
  OnCommand(ID_VIEW_RENAME, [this] { RenameCurrent(); });
  OnCommand(ID_VIEW_RESIZE, [this] { OnResizePicture(); });
  OnCommand(ID_VIEW_SAVE_ROTATION, [this] { SaveRotationCommand(); });
  OnUpdate(ID_VIEW_SAVE_ROTATION, [this](qv::CCmdUI* ui) { ui->Enable(m_bRotationUnsaved); });
  OnCommand(ID_VIEW_FILE_INFO, [this] { ShowFileInfo(); });
  OnCommand(ID_VIEW_COPY_NAME, [wnd] {
    if (wnd()) SetClipboardText(wnd()->GetCurrentPath().c_str());
  });
  OnCommand(ID_VIEW_OPEN_FOLDER_SYSTEM, [wnd] {
    if (wnd()) OpenFolderAndSelectFile(wnd()->GetCurrentPath().c_str());
  });
  OnCommand(ID_VIEW_OPEN_FOLDER_SHOWS, [wnd] {
    if (!wnd() || !theShowsApp) return;
    const QString folder = QFileInfo(Q(wnd()->GetCurrentPath())).absolutePath();
    QProcess::startDetached(Q(theShowsApp->m_strProgramFolder) + QStringLiteral("QuorvaneShowsX64"), {folder});
  });
  OnCommand(ID_VIEW_MODE_AUTO, [wnd] {
    if (wnd()) wnd()->SetModeAutomatic();
  });
  OnCommand(ID_VIEW_MODE_FULL, [wnd] {
    if (wnd()) wnd()->SetModeFullExtent();
  });
  OnCommand(ID_VIEW_MODE_TILE, [wnd] {
    if (wnd()) wnd()->ToggleTile();
  });
  OnCommand(ID_VIEW_PREVIEW_LIST, [wnd] {
    if (wnd()) wnd()->ShowPreviewStrip(!wnd()->IsPreviewVisible(), true);
  });
  OnUpdate(ID_VIEW_PREVIEW_LIST, [wnd](qv::CCmdUI* ui) { ui->SetCheck(wnd() && wnd()->IsPreviewVisible()); });
  OnCommand(ID_VIEW_MODE_LOCK, [wnd] {
    if (wnd()) wnd()->ToggleLock();
  });
  OnCommandRange(ID_VIEW_ZOOM_FIRST, ID_VIEW_ZOOM_LAST, [wnd](UINT id) {
    // Indexed by the distance from the first id, so ID_VIEW_ZOOM_FIRST + 3 means 100. The order
    // has to match the labels in DisplayMenu and the table used for the check marks below.
    static const int zooms[] = {25, 50, 75, 100, 125, 150, 200, 300};
    if (wnd()) wnd()->SetFixedZoom(zooms[id - ID_VIEW_ZOOM_FIRST]);
  });
  OnCommandRange(ID_VIEW_TOOL_EDITOR, ID_VIEW_TOOL_PAGE, [this](UINT id) { LaunchToolsProgram(id); });
  // Handlers given to OnCommand receive no id, so each captures its own by value.
  for (UINT id : {ID_VIEW_TOOL_EFFECT, ID_VIEW_TOOL_ERASE, ID_VIEW_TOOL_CUTOUT, ID_VIEW_TOOL_SPLIT,
                  ID_VIEW_TOOL_COMBINE, ID_VIEW_TOOL_CROP})
    OnCommand(id, [this, id] { LaunchToolsProgram(id); });
  // Ending the show by this command stops the music at once, unlike the end of the pictures, which
  // lets the track finish.
  OnCommand(ID_VIEW_PLAY, [this] { ToggleSlideshow(true); });
  OnCommand(ID_VIEW_MUSIC, [this] { ToggleMusic(); });
  OnUpdate(ID_VIEW_MUSIC, [this](qv::CCmdUI* ui) { ui->Enable(m_bSlideshow); });
  // The zoom buttons act through frame timers 1 and 2 while held.
  OnCommand(ID_VIEW_ZOOM_IN_BUTTON, [] {});
  OnCommand(ID_VIEW_ZOOM_OUT_BUTTON, [] {});
  OnCommand(ID_VIEW_DISPLAY_OPTION, [this] {
    // The Lock item's label comes from the picture window, so it is rewritten just before the menu
    // opens. The item is recognised by its data or by its object name.
    if (QMenu* m = qv::GetContextMenuManager()->GetMenuById(IDR_VIEWER_DISPLAY))
      for (QAction* a : m->actions())
        if (a->data().toUInt() == ID_VIEW_MODE_LOCK || a->objectName() == QString::number(ID_VIEW_MODE_LOCK))
          if (m_pPicWnd) a->setText(m_pPicWnd->GetLockItemText());
    PopupMenuAtCursor(IDR_VIEWER_DISPLAY);
  });
  OnCommand(ID_VIEW_OPTION, [this] {
    PopupMenuAtCursor(IDR_VIEWER_OPTION);
    if (m_pPicWnd) m_pPicWnd->Redraw();
  });
  OnCommand(ID_VIEW_EDIT_MENU, [this] {
    if (gpPictureList && gpPictureList->IsOperateDisabled(true)) return;
    PopupMenuAtCursor(IDR_EDIT_MENU);
  });
  OnCommand(ID_VIEW_EXPORT, [this] { PopupMenuAtCursor(IDR_EXPORT_MENU); });
  OnCommand(ID_VIEW_LOOP, [] {
    if (!theShowsApp) return;
    bool& on = theShowsApp->m_setting.browse.bLoop;
    on = !on;
    theCfg.SetInt(u"Browse", u"iLoop", on ? 1 : 0);
  });
  OnUpdate(ID_VIEW_LOOP, [](qv::CCmdUI* ui) { ui->SetCheck(theShowsApp && theShowsApp->m_setting.browse.bLoop); });
  OnCommand(ID_VIEW_SWITCH_ANI, [] {
    if (!theShowsApp) return;
    bool& on = theShowsApp->m_setting.browse.bSwitchAni;
    on = !on;
    theCfg.SetInt(u"Browse", u"iSwitchAni", on ? 1 : 0);
  });
  OnUpdate(ID_VIEW_SWITCH_ANI,
           [](qv::CCmdUI* ui) { ui->SetCheck(theShowsApp && theShowsApp->m_setting.browse.bSwitchAni); });
  OnCommandRange(ID_VIEW_SPEED_2, ID_VIEW_SPEED_LAST, [](UINT id) {
    // An id without a speed gives 0 from SpeedOf and leaves the setting as it is.
    if (theShowsApp && SpeedOf(id)) theShowsApp->m_setting.browse.iPlaySpeedTime = SpeedOf(id);
  });
  OnUpdateRange(ID_VIEW_SPEED_2, ID_VIEW_SPEED_LAST, [](qv::CCmdUI* ui) {
    ui->SetCheck(theShowsApp && theShowsApp->m_setting.browse.iPlaySpeedTime == SpeedOf(ui->m_nID));
  });
  OnUpdate(ID_VIEW_MODE_AUTO, [wnd](qv::CCmdUI* ui) { ui->SetCheck(wnd() && wnd()->GetMode() == 0); });
  OnUpdate(ID_VIEW_MODE_FULL, [wnd](qv::CCmdUI* ui) { ui->SetCheck(wnd() && wnd()->GetMode() == 1); });
  OnUpdate(ID_VIEW_MODE_TILE, [wnd](qv::CCmdUI* ui) { ui->SetCheck(wnd() && wnd()->GetMode() == 3); });
  OnUpdateRange(ID_VIEW_ZOOM_FIRST, ID_VIEW_ZOOM_LAST, [wnd](qv::CCmdUI* ui) {
    static const int zooms[] = {25, 50, 75, 100, 125, 150, 200, 300};
    // The scale is a factor, so 125 is compared as 1.25. Only an exact match is checked: at 110%
    // none of these items has a mark.
    ui->SetCheck(wnd() && wnd()->GetScale() == zooms[ui->m_nID - ID_VIEW_ZOOM_FIRST] / 100.0f);
  });
  OnCommandRange(ID_VIEW_ANI_RESTART, ID_VIEW_ANI_PREV, [wnd](UINT id) {
    if (wnd()) wnd()->FrameCommand(id);
  });
}
