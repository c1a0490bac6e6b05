/*
 * Drives the thumbnail list from folder entry to opening a picture. A path given to UpdateFolder
 * goes to the shell route, the gallery or the base's local search; OnFileSearched then counts
 * files as they are found, and OnEndFolderSearch finishes the view. Thumbnails are made on
 * workers, so item state is read and written under GetListMutex. The hover buttons share one
 * geometry, which RecalclayoutTagSize sizes, DrawFocusRect paints, OnMouseMove highlights and
 * TestItemBTClicked tests for clicks. While m_bBatchRunning is set, keys, left clicks and double
 * clicks are dropped.
 */
#include "browser/picture_list.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QProcess>
#include <QToolTip>

#include <unistd.h>

#include "browser/batch_engine.h"
#include "browser/browser_toolbar.h"
#include "browser/folder_tree.h"
#include "browser/main_frame.h"
#include "browser/quorvane_shows_app.h"
#include "browser/viewer/pic_full_wnd.h"
#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "foundation/cfg.h"
#include "foundation/pathfunc.h"
#include "foundation/sysfunc.h"
#include "kximage/damaged_load.h"
#include "browser/list/list_ids.h"
#include "browser/list/pic_detail_wnd.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/shell/shell_browser.h"
#include "platform/ui/menu.h"

CPictureListView* gpPictureList = nullptr;

namespace {

// The run time's write test of a folder (a folder cannot be opened for writing).
bool IsFolderWritable(const WCHAR* path) {
  std::string p;
  const QByteArray u8 = QString::fromUtf16(path).toUtf8();
  return ::access(u8.constData(), W_OK) == 0;
}

// The core's video list as wildcards, without GIF (a picture here).
TStringW MakeVideoFilter() {
  // Each extension gets its own wildcard: a core list of "avi;gif;mp4" becomes "*.avi;*.mp4".
  // Empty entries are skipped, so a doubled or trailing semicolon adds no bare "*." pattern.
  QStringList out;
  for (const QString& ext : QString::fromUtf16(gszVideoSrcFileList).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    if (ext.compare(QStringLiteral("gif"), Qt::CaseInsensitive) == 0) continue;
    out << QStringLiteral("*.") + ext;
  }
  QString joined = out.join(QLatin1Char(';'));
  return TStringW(reinterpret_cast<const WCHAR*>(joined.utf16()));
}

}  // namespace

// Picks a picture by button and by thumbnail height: below 44 the first column, 44 to 63 the
// second, 64 and up the third. For which 3 at height 50 the answer is {331, 44}, picture 331
// scaled to an edge of 44. A which outside 0 to 5 gives {0, 0}.
ST_HoverButtonRes HoverButtonResource(int which, int h) {
  const int band = h < 44 ? 0 : (h < 64 ? 1 : 2);
  static const ST_HoverButtonRes table[6][3] = {
      {{205, 0}, {206, 0}, {207, 0}},    // check
      {{345, 0}, {347, 0}, {348, 0}},    // check, hot
      {{317, 0}, {318, 0}, {319, 0}},    // edit
      {{331, 24}, {331, 44}, {331, 0}},  // edit, hot
      {{294, 0}, {326, 44}, {326, 0}},   // more
      {{330, 24}, {330, 44}, {330, 0}},  // more, hot
  };
  if (which < 0 || which > 5) return {0, 0};
  return table[which][band];
}

CPictureListView::CPictureListView(QWidget* parent) : CQVPicListView(parent) {
  gpPictureList = this;
  // The video wildcards are needed even when videos are hidden, since LoadImageIcon and
  // OnFileItemClicked test paths against them. BuildSearchFilter alone looks at m_bShowVideo.
  m_strVideoFilter = MakeVideoFilter();
  m_bShowVideo = theCfg.GetInt(nullptr, u"ShowVideo", 1) != 0;
  GetShellBrowser().SetCB(&m_shellCB);
  setAcceptDrops(true);
  m_pBatch = std::make_unique<CBatchEngine>(this);
  m_pGallery = std::make_unique<CQuorvaneClient>();
  RegisterCommands();
}

CPictureListView::~CPictureListView() {
  // The workers call this class's hooks: they end before its members go.
  StopThreads();
  if (theShowsApp) theShowsApp->m_downloadList.Release();
  if (m_pBatch) m_pBatch->Stop();
  StopGalleryListing();
  SaveViewSettings();
  // The pointer is cleared only while it still names this list, so a list made later keeps its
  // place.
  if (gpPictureList == this) gpPictureList = nullptr;
}

// Returns -1 when the base cannot be created, before any gallery or view setup has been done. The
// client gets its folder and server address first, because Attach below asks it for its file root
// and base address.
int CPictureListView::OnCreate() {
  if (CQVPicListView::OnCreate() == -1) return -1;
  // The gallery mirror lives in the cache folder; no server is known until one is set.
  m_pGallery->SetLocalFolder(GetQVFolder(QV_FOLDER_CACHE, false, false, true /* made when missing */).c_str());
  m_pGallery->SetBaseURL(theCfg.GetString(u"Gallery", u"BaseURL", u"").c_str());
  m_pGallery->SetUI(GalleryClientUI());
  // The viewer's gallery pictures come down beside the thumbnails, from the same server.
  if (theShowsApp)
    theShowsApp->m_downloadList.Attach(this, m_pGallery->GetFileRoot().c_str(), m_pGallery->GetBaseURL().c_str());
  LoadViewSettings();
  BuildSearchFilter();
  RecalclayoutTagSize();
  // The copy engine reports from its worker: the one progress dialog is made here.
  GetProgressCtrl();
  return 0;
}

void CPictureListView::StopAll() {
  CQVPicListView::StopAll();
  StopGalleryListing();
  // Queued gallery downloads name items by index: they mean nothing in another folder.
  if (theShowsApp) theShowsApp->m_downloadList.StopAll();
  m_bSelectAllToggle = false;
}

// Both the count and the total size are compared with the last ones. Moving the selection from one
// file to another leaves the count at 1, and the size then shows the change. The size is asked for
// only when something is selected.
void CPictureListView::ResetSelectedCount() {
  CQVPicListView::ResetSelectedCount();
  // Every change of the selection passes here: the status bar follows it.
  const int count = GetSelectedCount();
  const int64_t size = count > 0 ? GetSelectedSize() : 0;
  if (count == m_nLastSelCount && size == m_nLastSelSize) return;
  m_nLastSelCount = count;
  m_nLastSelSize = size;
  if (gpMainFrame && gpMainFrame->IsFrameCreated()) gpMainFrame->UpdateStatusText();
}

// ---- thumbnails

bool CPictureListView::LoadImageIcon(CQVListFile* item, const WCHAR* path, int index) {
  if (!item || !path) return false;
  bool shellThumb;
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    shellThumb = (item->m_nState & QVLS_SHELL_THUMB) != 0;
  }
  const bool video = MatchWildcardList(m_strVideoFilter.c_str(), GetFileNamePtr(path));
  if (!shellThumb && !video) {
    // Small pictures of slow volumes: the camera's own preview is enough.
    if (!m_bFixedDrive && GetIconSize() <= QVLS_ICON_NORMAL && item->m_nLoadState == QVLOAD_QUEUED) {
      // A picture without a usable preview falls through to the base's load below, so this
      // shortcut costs at most one extra look at the file.
      if (CQVImageFile* exif = CQVThumbnailCache::LoadExifPreviewImage(path)) {
        PrepareThumbnail(exif);
        return StoreThumbnail(item, exif, false, QVLOAD_DONE);
      }
    }
    return CQVPicListView::LoadImageIcon(item, path, index);
  }
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    // The mark outlasts this call: DrawFocusRect leaves out the hover buttons of such an item, and
    // TestItemBTClicked opens no edit or export menu from them.
    item->m_nState |= QVLS_SHELL_THUMB;
  }
  const QSize box = GetThumbSize();
  // The shell is asked for one edge length, so the longer side is used: a box of 160 by 120 asks
  // for 160. When the shell has nothing, the generic file image is stored as a finished result.
  CQVImageFile* thumb = CShellBrowser::GetFileShellThumb(path, std::max(box.width(), box.height()));
  if (!thumb) return StoreThumbnail(item, GetGenericFileImage(), true, QVLOAD_DONE);
  PrepareThumbnail(thumb);
  return StoreThumbnail(item, thumb, false, QVLOAD_DONE);
}

// ---- hover and its buttons

void CPictureListView::OnIconLoadedUpdate(int index) {
  // The viewer's columns draw the same thumbnails.
  if (gpPicFullWnd) gpPicFullWnd->OnThumbnailReady(index - GetFolderCount());
}

// A folder clears the detail panel, a file fills it, and a special item leaves it as it was. The
// lock stays held through the header read and the panel's update, because both work on the list's
// own record.
void CPictureListView::OnHoverItem(int index) {
  if (index < 0 || index >= GetItemCount()) return;
  if (IsFolderItem(index)) {
    if (gpDetailWnd) gpDetailWnd->ShowItemInfo(nullptr);
  } else if (!(GetItemState(index) & QVLS_SPECIAL)) {
    std::lock_guard<ListMutex> lk(GetListMutex());
    if (CQVListFile* rec = GetListFile(index)) {
      // A thumbnail from the cache knows the size but not the depth: the file's header does.
      if (rec->m_info.nBpp == 0 && !rec->IsShellItem() && !rec->m_pOnline && rec->m_lstDetail.IsEmpty())
        rec->m_info.nBpp = GetPictureFileBpp(GetItemFullFileName(index).c_str());
      if (gpDetailWnd) gpDetailWnd->ShowItemInfo(rec);
    }
  }
  if (gpMainFrame) gpMainFrame->update();
}

bool CPictureListView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip && m_bShowToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    const int index = GetItemOnPoint(he->pos());
    // Only file items with detail text get this tip. Folders, special items and files without text
    // go on to the base's handling.
    if (index >= GetFolderCount() && !(GetItemState(index) & QVLS_SPECIAL) && gpDetailWnd &&
        !gpDetailWnd->GetTipText().isEmpty()) {
      QToolTip::showText(he->globalPos(), gpDetailWnd->GetTipText().trimmed(), viewport(), GetItemRect(index));
      return true;
    }
  }
  return CQVPicListView::viewportEvent(e);
}

// Reloads the six button pictures for the present thumbnail height and derives the three button
// sizes from the hot ones. The button rectangles depend on these sizes, so this has to run
// whenever the thumbnail size changes; OnCreate calls it once for the start.
void CPictureListView::RecalclayoutTagSize() {
  CQVPicListView::RecalclayoutTagSize();
  const int h = GetThumbSize().height();
  for (int which = 0; which < 6; ++which) {
    const ST_HoverButtonRes res = HoverButtonResource(which, h);
    QImage img(QStringLiteral(":/bitmap/%1.png").arg(res.id));
    if (!img.isNull() && res.edge > 0) img = img.scaled(res.edge, res.edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_imgButtons[which] = img;
  }
  // The hot picture is loaded last, so its size is the button's; a button
  // never takes more than a third of the thumbnail.
  auto fit = [h](const QImage& img) {
    // The limit is a third of the height but at least 16. At height 50, 50 / 3 gives 16, so a 44
    // pixel picture is fitted into 16 by 16; at height 120 the limit is 40. A picture that failed
    // to load still gets a 16 by 16 area.
    const int limit = std::max(16, h / 3);
    QSize s = img.isNull() ? QSize(16, 16) : img.size();
    return s.width() > limit || s.height() > limit ? s.scaled(limit, limit, Qt::KeepAspectRatio) : s;
  };
  m_szCheck = fit(m_imgButtons[1]);
  m_szEdit = fit(m_imgButtons[3]);
  m_szMore = fit(m_imgButtons[5]);
}

// Top left corner, two pixels in. Without a thumbnail rectangle the result is empty, which no
// point lies in and which DrawFocusRect does not paint; the two rectangles below follow the same
// rule.
QRect CPictureListView::GetEditButtonRect(int index) {
  const QRect r = GetThumbRect(index);
  return r.isEmpty() ? QRect() : QRect(r.topLeft() + QPoint(2, 2), m_szEdit);
}

// Top right corner, also two pixels in. QRect::right() is the last pixel inside: for a thumbnail
// at x 10, 100 wide, it is 109, so a 20 pixel button starts at 88 and ends at 107, leaving 108 and
// 109 free.
QRect CPictureListView::GetMoreButtonRect(int index) {
  const QRect r = GetThumbRect(index);
  return r.isEmpty() ? QRect() : QRect(QPoint(r.right() - 1 - m_szMore.width(), r.top() + 2), m_szMore);
}

QRect CPictureListView::GetCheckButtonRect(int index) {
  const QRect r = GetThumbRect(index);
  return r.isEmpty() ? QRect()
                     : QRect(QPoint(r.right() - 1 - m_szCheck.width(), r.bottom() - 1 - m_szCheck.height()), m_szCheck);
}

// Adds the hover buttons over the base's focus drawing, but only for an item whose thumbnail is
// loaded and did not come from the shell. The conditions for edit and more must stay in step with
// TestItemBTClicked, or a visible button would not react.
void CPictureListView::DrawFocusRect(QPainter& p, const QRect& rect, int index) {
  CQVPicListView::DrawFocusRect(p, rect, index);
  QV_PIC_LIST_ITEM item;
  if (!GetItem(index, &item)) return;
  if (item.nState & (QVLS_SPECIAL | QVLS_SHELL_THUMB)) return;
  if (!item.pImage || !(item.nState & QVLS_LOADED)) return;
  const bool folder = (item.nState & QVLS_FOLDER) != 0;
  auto draw = [&p](const QImage& img, const QRect& r) {
    if (img.isNull() || r.isEmpty()) return;
    // A light plate keeps the button readable on any picture.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(r).adjusted(-1, -1, 1, 1), 3, 3);
    p.drawImage(r, img);
  };
  // Edit is for files with a picture of their own; folders and files showing the generic image go
  // without it.
  if (!folder && item.pImage != GetGenericFileImage())
    draw(m_imgButtons[m_bHotEdit ? 3 : 2], GetEditButtonRect(index));
  bool moreShown = !folder;
  if (folder) {
    const TStringW path = GetItemFullFileName(index);
    // The root folder gets no More button, and TestItemBTClicked makes the same exception.
    moreShown = !path.IsEmpty() && !(path == u"/");
  }
  if (moreShown) draw(m_imgButtons[m_bHotMore ? 5 : 4], GetMoreButtonRect(index));
  // A selected item shows no check button, yet its corner still toggles the selection when
  // clicked.
  if (!(item.nState & QVLS_SELECTED)) draw(m_imgButtons[m_bHotCheck ? 1 : 0], GetCheckButtonRect(index));
}

void CPictureListView::OnMouseMove(UINT flags, const QPoint& pt) {
  const int hover = GetHoverIndex();
  bool check = false, edit = false, more = false;
  if (hover >= 0) {
    more = GetMoreButtonRect(hover).contains(pt);
    check = GetCheckButtonRect(hover).contains(pt);
    edit = !IsFolderItem(hover) && GetEditButtonRect(hover).contains(pt);
  }
  // Repaints the item only when one of the three hot states changes, not on every move. With no
  // hover item all three become false, so the highlight does not linger.
  if (check != m_bHotCheck || edit != m_bHotEdit || more != m_bHotMore) {
    m_bHotCheck = check;
    m_bHotEdit = edit;
    m_bHotMore = more;
    const QRect r = GetItemRect(hover);
    if (!r.isEmpty()) viewport()->update(r);
  }
  CQVPicListView::OnMouseMove(flags, pt);
}

// Returns true when the click has been used up here, and false to leave it to the list's ordinary
// click handling. The order matters: modifiers and the check button come first, then More, which
// folders share, then Edit, which is for files.
bool CPictureListView::TestItemBTClicked(int index, const QPoint& pt) {
  if (index < 0 || (GetItemState(index) & QVLS_SPECIAL)) return false;
  const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
  // Shift chooses the range from the last item chosen, as file managers do:
  // the list's own click does it.
  if ((mods & Qt::ShiftModifier) && !(mods & Qt::ControlModifier) && !GetCheckButtonRect(index).contains(pt))
    return false;
  // Ctrl, with or without Shift, toggles the item wherever it is hit. The check button does so
  // without a key, and also with Shift held, because the test above lets that case through.
  if ((mods & (Qt::ControlModifier | Qt::ShiftModifier)) || GetCheckButtonRect(index).contains(pt)) {
    ToggleSelectItem(index, true);
    UpdateCtrlState();
    return true;
  }
  const bool folder = IsFolderItem(index);
  QV_PIC_LIST_ITEM item;
  GetItem(index, &item);
  const bool loaded = item.pImage && (item.nState & QVLS_LOADED) && !(item.nState & QVLS_SHELL_THUMB);
  if (loaded && GetMoreButtonRect(index).contains(pt) && !(folder && GetItemFullFileName(index) == u"/")) {
    BuildExportMenu(false);
    const QRect b = GetMoreButtonRect(index);
    qv::GetContextMenuManager()->ShowPopupMenu(IDR_EXPORT_MENU, viewport()->mapToGlobal(b.bottomLeft()), this);
    return true;
  }
  if (folder) return false;
  if (loaded && item.pImage != GetGenericFileImage() && GetEditButtonRect(index).contains(pt)) {
    const QRect b = GetEditButtonRect(index);
    qv::GetContextMenuManager()->ShowPopupMenu(IDR_EDIT_MENU, viewport()->mapToGlobal(b.bottomLeft()), this);
    return true;
  }
  return false;
}

// A drag may start only in the middle of the hover item, an eighth of its size in from each side.
// In an item of 160 by 120 that leaves 120 by 90. Presses nearer the edge or on the check button
// do not start one.
bool CPictureListView::TestItemDrag(const QPoint& pt) {
  const int hover = GetHoverIndex();
  const QRect r = GetItemRect(hover);
  if (r.isEmpty()) return false;
  const QRect inner = r.adjusted(r.width() / 8, r.height() / 8, -r.width() / 8, -r.height() / 8);
  return inner.contains(pt) && !GetCheckButtonRect(hover).contains(pt);
}

// ---- the keyboard and the mouse while a batch runs

void CPictureListView::OnKeyDown(int key, UINT flags) {
  if (IsOperateDisabled(false)) return;
  const bool ctrl = (flags & 2) != 0;
  UINT command = 0;
  if (ctrl) {
    switch (key) {
      case Qt::Key_C: command = ID_LIST_COPY; break;
      case Qt::Key_X: command = ID_LIST_CUT; break;
      case Qt::Key_V: command = ID_LIST_PASTE; break;
      case Qt::Key_A: command = ID_LIST_SELECT_ALL; break;
      case Qt::Key_D: command = ID_LIST_DESELECT; break;
      case Qt::Key_B: command = ID_LIST_COPY_PICTURE; break;
      case Qt::Key_Q: command = ID_LAST_OPERATE; break;
      default: break;
    }
  }
  // Ctrl combinations run through the same command route as the menus. A Ctrl key not listed above
  // falls on to the plain keys, so Ctrl+F5 refreshes as F5 does.
  if (command) {
    OnCmdMsg(command, nullptr);
    return;
  }
  switch (key) {
    case Qt::Key_Return:
    // The base is called directly because the batch test of this class's own double click handler
    // has already been made at the top.
    case Qt::Key_Enter: CQVPicListView::OnLButtonDblClk(0, QPoint(-1, -1)); return;
    case Qt::Key_Escape:
      if (gpMainFrame) gpMainFrame->OnFullScreen();
      return;
    case Qt::Key_Delete: OnDelete(); return;
    case Qt::Key_F2: OnRename(); return;
    case Qt::Key_F5: Refresh(0); return;
    case Qt::Key_F1: OnFileInformation(); return;
    default: break;
  }
  CQVPicListView::OnKeyDown(key, flags);
}

void CPictureListView::OnLButtonDown(UINT flags, const QPoint& pt) {
  // Only the press asks for the notice. The release and the double click are refused silently, so
  // one click does not bring up several notices.
  if (IsOperateDisabled(true)) return;
  CQVPicListView::OnLButtonDown(flags, pt);
}

void CPictureListView::OnLButtonUp(UINT flags, const QPoint& pt) {
  if (IsOperateDisabled(false)) return;
  CQVPicListView::OnLButtonUp(flags, pt);
}

void CPictureListView::OnLButtonDblClk(UINT flags, const QPoint& pt) {
  if (IsOperateDisabled(false)) return;
  CQVPicListView::OnLButtonDblClk(flags, pt);
}

// Joins the picture and video wildcards with a semicolon and hands the result to the search. A
// change of m_bShowVideo or m_strVideoFilter has no effect on the search until this runs again.
void CPictureListView::BuildSearchFilter() {
  TStringW filter(GetPictureFilter());
  if (m_bShowVideo && !m_strVideoFilter.IsEmpty()) {
    filter += u";";
    filter += m_strVideoFilter.c_str();
  }
  SetSearchFilter(filter.c_str());
}

// A matching prefix is not enough; the next character must be a separator. With the root "/c/gal",
// "/c/gal" and "/c/gal/x" belong to it, "/c/gallery" does not. The comparison is case-sensitive,
// and with no root set no path is a gallery path.
bool CPictureListView::IsGalleryPath(const WCHAR* path) const {
  if (!path || m_strGalleryRoot.IsEmpty()) return false;
  QString p = QString::fromUtf16(path);
  QString root = QString::fromUtf16(m_strGalleryRoot.c_str());
  if (!p.startsWith(root)) return false;
  return p.size() == root.size() || p.at(root.size()) == QLatin1Char('/') || p.at(root.size()) == QLatin1Char('\\');
}

DWORD CPictureListView::GetFolderAttr(const WCHAR* path) { return IsGalleryPath(path) ? 0x600 : 0x300; }


// The answer depends on the batch flag alone; notify only decides whether the user is told, in a
// notice at the mouse pointer.
bool CPictureListView::IsOperateDisabled(bool notify) {
  if (!m_bBatchRunning) return false;
  if (notify) {
    QPoint at = QCursor::pos();
    PopupNotifyWnd(ShowsTr(u"Batch task is running"), 1, theShowsApp ? theShowsApp->m_hIcon : QIcon(), &at);
  }
  return true;
}

bool CPictureListView::UpdateFolder(const WCHAR* path, DWORD flags) {
  // The shell entry of the base comes back here with its flag: the base's search.
  if (flags & QVUF_SHELL) return CQVPicListView::UpdateFolder(path, flags);
  if (!path || !*path) return false;
  // Set before the favourites below, which create a thumbnail folder only on a fixed drive, and
  // before the choice between the shell route and the local one.
  m_bFixedDrive = IsFixedDrive(path);
  m_bForceName = false;
  m_nOpeningTime = QDateTime::currentSecsSinceEpoch();
  m_pFavorite = nullptr;
  if (gpFolderTree) {
    m_pFavorite = gpFolderTree->GetFavorites().GetFavFolder(path);
    if (m_pFavorite) {
      flags |= QVUF_FAVORITE;
      if (m_bFixedDrive) CThumbFolder::CreateQuorvaneThumbFolder(path);
    }
  }
  // Stored before the folder is opened, so it holds the path last asked for, whether or not the
  // opening succeeds.
  theCfg.SetString(nullptr, u"LastViewPath", path);
  if (!m_bFixedDrive) {
    // Removable volumes and devices go through the shell record.
    return UpdateShellFolder(CShellCopyItem(path, u""), flags);
  }
  if (IsDeviceMode()) {
    m_bDeviceMode = false;
    ChangeIconSize(kIconSizeCurrent, false);
  }
  if (gpDetailWnd) gpDetailWnd->ShowItemInfo(nullptr);
  // While the tool bar itself is navigating, the address bar is left alone here, and the history
  // further down gets no new entry. Otherwise stepping back would add the visited folder again.
  if (gpAddressBar && !(gpToolBar && gpToolBar->IsNavigating())) {
    gpAddressBar->SetChanging(true);
    gpAddressBar->SelectPath(QString::fromUtf16(path));
    gpAddressBar->SetChanging(false);
  }
  // A gallery folder leaves here: it is listed by its own thread, without the local search, the
  // write test or the history entry below.
  if (IsGalleryPath(path)) {
    m_bOnlineMode = true;
    return EnterGalleryFolder(path, flags);
  }
  m_bOnlineMode = false;
  m_bFolderWritable = IsFolderWritable(path);
  // The counters are reset before the base starts its search, because OnFileSearched counts from
  // the search worker.
  m_nFilesFound = 0;
  m_nPendingFileIndex = -1;
  // The tool bar's New Folder, Rename and Cut follow the folder now shown; they
  // stayed as the first folder left them, so in a read-only folder New
  // Folder looked ready and did nothing.
  UpdateCtrlState();
  if (!CQVPicListView::UpdateFolder(path, flags)) return false;
  if (gpToolBar && !gpToolBar->IsNavigating()) gpToolBar->AddToHistory(GetCurrentFolder().c_str());
  return true;
}

bool CPictureListView::UpdateFolder(QTreeWidgetItem* treeItem, DWORD flags) {
  bool ok = CQVPicListView::UpdateFolder(treeItem, flags);
  if (gpToolBar) gpToolBar->UpdateModeButton();
  return ok;
}

// Opens a folder by path for callers outside the tree. The address bar follows and the tree's
// selection is cleared only on success, so a failed opening leaves both as UpdateFolder left them;
// the mode button is updated either way.
bool CPictureListView::GoToFolder(const WCHAR* path, DWORD flags) {
  SetPenetrateMode(false);
  bool ok = UpdateFolder(path, flags);
  if (ok) {
    if (gpAddressBar) {
      gpAddressBar->SetChanging(true);
      gpAddressBar->SelectPath(QString::fromUtf16(path));
      gpAddressBar->SetChanging(false);
    }
    if (gpFolderTree) gpFolderTree->ClearSelectionQuietly();
  }
  if (gpToolBar) gpToolBar->UpdateModeButton();
  return ok;
}

bool CPictureListView::EnterFolder(int index) {
  if (index < 0 || index >= GetFolderCount()) return false;
  TStringW path = GetItemFullFileName(index);
  // An ordinary folder inside an ordinary listing is opened by path. Inside a shell listing, or
  // for an item that is no real folder, the base enters it, and the address bar then takes the
  // shell record rather than a path.
  if (GetShellFolder().IsEmpty() && IsFolder(path.c_str())) return GoToFolder(path.c_str(), 0);
  bool ok = CQVPicListView::EnterFolder(index);
  if (ok) {
    if (gpAddressBar) {
      gpAddressBar->SetChanging(true);
      gpAddressBar->SelectShellItem(GetShellFolder());
      gpAddressBar->SetChanging(false);
    }
    if (gpFolderTree) gpFolderTree->ClearSelectionQuietly();
  }
  return ok;
}

bool CPictureListView::Refresh(DWORD flags) {
  if (GetCurrentFolder().IsEmpty()) return false;
  // Copies are passed here and in the next line, since the update may change the list's own record
  // of the current folder while it still needs the argument.
  if (!GetShellFolder().IsEmpty()) return UpdateShellFolder(CShellCopyItem(GetShellFolder()), flags | QVUF_KEEP_POSITION);
  return UpdateFolder(TStringW(GetCurrentFolder()).c_str(), flags | QVUF_KEEP_POSITION);
}

void CPictureListView::UpdateCtrlState() {
  if (gpToolBar) gpToolBar->UpdateButtons();
}

// Counts first and then takes one off, so the index starts at zero: the third file found gives 2.
// The result is true for every file, so none is filtered out here.
bool CPictureListView::OnFileSearched(const WCHAR* path, DWORD& flags) {
  // The search worker: the command-line picture's place among the files.
  ++m_nFilesFound;
  if (theShowsApp && !theShowsApp->m_strCmdLineFile.IsEmpty() && theShowsApp->m_strCmdLineFile == path)
    m_nPendingFileIndex = m_nFilesFound - 1;
  return true;
}

void CPictureListView::OnEndFolderSearch() {
  CQVPicListView::OnEndFolderSearch();
  // An empty local folder also loses its thumbnail cache, as no picture is left for it to serve.
  // Gallery folders are excepted.
  if (!m_bOnlineMode && GetFolderCount() + GetFileCount() == 0 && !GetCurrentFolder().IsEmpty()) {
    gThumbnailCache.RemoveCache(GetCurrentFolder().c_str(), true);
    ShowSplash(ShowsTr(u"There is no picture"), QImage(QStringLiteral(":/bitmap/227.png")));
  }
  // Every folder of a connected device or removable volume can be imported.
  ST_ShellDevice device;
  if (!m_bOnlineMode && FindShellDevice(GetCurrentFolder().c_str(), &device))
    AddSpecialItem(reinterpret_cast<const WCHAR*>(ShowsTr(u"Import").utf16()), GetImportImage(), nullptr);
  if (theShowsApp && !theShowsApp->m_strCmdLineFile.IsEmpty()) {
    // Until the viewer opens it, the named picture is shown selected.
    const TStringW wanted = theShowsApp->m_strCmdLineFile;
    for (int i = GetFolderCount(); i < GetFolderCount() + GetFileCount(); ++i) {
      if (GetItemFullFileName(i) == wanted) {
        SelectItem(i, true);
        EnsureVisible(i, true);
        break;
      }
    }
    // Cleared whether or not the picture was found, so that a folder opened later does not select
    // it.
    theShowsApp->m_strCmdLineFile.Empty();
  }
  if (gpMainFrame) gpMainFrame->UpdateStatusText();
}

void CPictureListView::OnDeviceImportClicked() {
  ST_ShellDevice device;
  // The device is looked up again at the click rather than remembered from the end of the search.
  // Nothing happens when the folder no longer belongs to a known device.
  if (!theShowsApp || !FindShellDevice(GetCurrentFolder().c_str(), &device)) return;
  // Posted: the click ends before the wizard's loop starts.
  QMetaObject::invokeMethod(
      this, [key = device.strKey] { if (theShowsApp) theShowsApp->ImportCommand(key.c_str()); }, Qt::QueuedConnection);
}

void CPictureListView::OnUpdateView() {
  CQVPicListView::OnUpdateView();
  if (gpMainFrame && gpMainFrame->IsFrameCreated()) gpMainFrame->UpdateStatusText();
}

// The index counts files only, while the list counts folders first: with 3 folders, file 2 is item
// 5. Full screen is used when asked for or when the main frame is already in it.
void CPictureListView::OnFileItemClicked(int fileIndex, bool fullScreen) {
  const int item = fileIndex + GetFolderCount();
  TStringW path = GetItemFullFileName(item);
  if (path.IsEmpty() || !theShowsApp) return;
  fullScreen = fullScreen || (gpMainFrame && gpMainFrame->IsFullScreen());
  // Videos go to the desktop's player; pictures to the viewer, or to the
  // desktop's picture program when the viewer cannot show them.
  // Handed over as a document, never started: a picture may carry the execute bit.
  if (MatchWildcardList(m_strVideoFilter.c_str(), GetFileNamePtr(path.c_str())) ||
      !theShowsApp->OpenInViewer(path.c_str(), fullScreen))
    QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromUtf16(path.c_str())});
}

void CPictureListView::StopBatchWorker() {
  if (m_pBatch) m_pBatch->Stop();
  // Cleared after Stop returns, so the list keeps refusing input while the engine is being
  // stopped.
  m_bBatchRunning = false;
}
