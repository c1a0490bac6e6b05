#include "browser/picture_list.h"

#include <QCursor>
#include <QDateTime>
#include <QFileInfo>

#include "browser/browser_toolbar.h"
#include "browser/folder_tree.h"
#include "browser/main_frame.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "foundation/cfg.h"
#include "foundation/pathfunc.h"
#include "foundation/sysfunc.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/notices/popup_notify.h"

CPictureListView* gpPictureList = nullptr;

namespace {

// The core's video list as wildcards, without GIF (a picture here).
TStringW MakeVideoFilter() {
  QStringList out;
  for (const QString& ext : QString::fromUtf16(gszVideoSrcFileList).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    if (ext.compare(QStringLiteral("gif"), Qt::CaseInsensitive) == 0) continue;
    out << QStringLiteral("*.") + ext;
  }
  QString joined = out.join(QLatin1Char(';'));
  return TStringW(reinterpret_cast<const WCHAR*>(joined.utf16()));
}

}  // namespace

CPictureListView::CPictureListView(QWidget* parent) : CQVPicListView(parent) {
  gpPictureList = this;
  m_strVideoFilter = MakeVideoFilter();
  m_bShowVideo = theCfg.GetInt(nullptr, u"ShowVideo", 1) != 0;
}

CPictureListView::~CPictureListView() {
  if (gpPictureList == this) gpPictureList = nullptr;
}

int CPictureListView::OnCreate() {
  if (CQVPicListView::OnCreate() == -1) return -1;
  BuildSearchFilter();
  return 0;
}

void CPictureListView::BuildSearchFilter() {
  TStringW filter(GetPictureFilter());
  if (m_bShowVideo && !m_strVideoFilter.IsEmpty()) {
    filter += u";";
    filter += m_strVideoFilter.c_str();
  }
  SetSearchFilter(filter.c_str());
}

bool CPictureListView::IsGalleryPath(const WCHAR* path) const {
  if (!path || m_strGalleryRoot.IsEmpty()) return false;
  QString p = QString::fromUtf16(path);
  QString root = QString::fromUtf16(m_strGalleryRoot.c_str());
  if (!p.startsWith(root)) return false;
  return p.size() == root.size() || p.at(root.size()) == QLatin1Char('/') || p.at(root.size()) == QLatin1Char('\\');
}

DWORD CPictureListView::GetFolderAttr(const WCHAR* path) { return IsGalleryPath(path) ? 0x600 : 0x300; }

bool CPictureListView::EnterGalleryFolder(const WCHAR*, DWORD) { return false; }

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
  theCfg.SetString(nullptr, u"LastViewPath", path);
  if (!m_bFixedDrive) {
    // Removable volumes and devices go through the shell record.
    return UpdateShellFolder(CShellCopyItem(path, u""), flags);
  }
  if (IsDeviceMode()) {
    m_bDeviceMode = false;
    ChangeIconSize(kIconSizeCurrent, false);
  }
  if (gpAddressBar && !(gpToolBar && gpToolBar->IsNavigating())) {
    gpAddressBar->SetChanging(true);
    gpAddressBar->SelectPath(QString::fromUtf16(path));
    gpAddressBar->SetChanging(false);
  }
  if (IsGalleryPath(path)) {
    m_bOnlineMode = true;
    return EnterGalleryFolder(path, flags);
  }
  m_bOnlineMode = false;
  m_bFolderWritable = IsFileWritable(path);
  m_nFilesFound = 0;
  m_nPendingFileIndex = -1;
  if (!CQVPicListView::UpdateFolder(path, flags)) return false;
  if (gpToolBar && !gpToolBar->IsNavigating()) gpToolBar->AddToHistory(GetCurrentFolder().c_str());
  return true;
}

bool CPictureListView::UpdateFolder(QTreeWidgetItem* treeItem, DWORD flags) {
  bool ok = CQVPicListView::UpdateFolder(treeItem, flags);
  if (gpToolBar) gpToolBar->UpdateModeButton();
  return ok;
}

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
  if (!GetShellFolder().IsEmpty()) return UpdateShellFolder(CShellCopyItem(GetShellFolder()), flags | QVUF_KEEP_POSITION);
  return UpdateFolder(TStringW(GetCurrentFolder()).c_str(), flags | QVUF_KEEP_POSITION);
}

void CPictureListView::UpdateCtrlState() {
  if (gpToolBar) gpToolBar->UpdateButtons();
}

bool CPictureListView::OnFileSearched(const WCHAR* path, DWORD& flags) {
  // The search worker: the command-line picture's place among the files.
  ++m_nFilesFound;
  if (theShowsApp && !theShowsApp->m_strCmdLineFile.IsEmpty() && theShowsApp->m_strCmdLineFile == path)
    m_nPendingFileIndex = m_nFilesFound - 1;
  return true;
}

void CPictureListView::OnEndFolderSearch() {
  CQVPicListView::OnEndFolderSearch();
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
    theShowsApp->m_strCmdLineFile.Empty();
  }
  if (gpMainFrame) gpMainFrame->UpdateStatusText();
}

void CPictureListView::OnUpdateView() {
  CQVPicListView::OnUpdateView();
  if (gpMainFrame && gpMainFrame->IsFrameCreated()) gpMainFrame->UpdateStatusText();
}

void CPictureListView::OnFileItemClicked(int fileIndex, bool fullScreen) {
  const int item = fileIndex + GetFolderCount();
  TStringW path = GetItemFullFileName(item);
  if (path.IsEmpty() || !theShowsApp) return;
  theShowsApp->OpenInViewer(path.c_str());
}

void CPictureListView::StopBatchWorker() { m_bBatchRunning = false; }
