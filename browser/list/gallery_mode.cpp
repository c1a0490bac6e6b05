// The thumbnail list in gallery mode: a gallery folder's pages are listed by
// the gallery client on a thread of their own, become folder and file items
// on the window thread, and a Download More item stands after the files
// while pages remain. Thumbnails are the pictures' small variants, fetched
// by the list's thumbnail workers.
#include <QFileInfo>

#include "browser/browser_toolbar.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "foundation/cfg.h"
#include "foundation/pathfunc.h"
#include "kxuilib/lists/server_name.h"

namespace {

constexpr UINT kMsgGalleryListed = 3075;
constexpr UINT kMsgGalleryBusy = 3092;
// What the listing asks for when a folder is entered: every page.
constexpr int kWantAllPages = 1000000;

QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

QString FileNameOf(const TStringW& serverPath) {
  QString p = Q(serverPath);
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

constexpr UINT kMsgGalleryShowFolder = 3076;

// The client's refresh runs on its own thread: the folder it reports is
// opened on the list's thread, after the refresh let go of the client.
class CQuorvaneShowsQuorvaneClientUI : public CQuorvaneClientUI {
 public:
  bool OnShowFolder(const WCHAR* localFolder) override {
    if (gpPictureList && localFolder)
      gpPictureList->PostMessage(kMsgGalleryShowFolder, 0, reinterpret_cast<LPARAM>(new TStringW(localFolder)));
    return true;
  }
};
CQuorvaneShowsQuorvaneClientUI gGalleryUI;

}  // namespace

CQuorvaneClientUI* GalleryClientUI() { return &gGalleryUI; }

void CPictureListView::StopGalleryListing() {
  m_bListStopped = true;
  if (m_pGallery) m_pGallery->StopAll();
  m_listRunner.Stop();
}

bool CPictureListView::EnterGalleryFolder(const WCHAR* path, DWORD flags) {
  SetPenetrateMode(false);
  StopAll();
  m_pFavorite = nullptr;
  m_bFolderWritable = false;
  UpdateCtrlState();
  if (path && *path) {
    m_dwListFlags = (flags >> 1) & 2;
    m_strListingPath = path;
    // The list's folder is the mirror's: folder items and their previews live there.
    m_strFolder = path;
    while (m_strFolder.GetLength() > 1 && m_strFolder.c_str()[m_strFolder.GetLength() - 1] == u'/')
      m_strFolder.SetLength(m_strFolder.GetLength() - 1);
    SwitchBrowseMode(QVBM_ONLINE);
    RemoveAllItem();
    m_bHasListing = false;
    m_onlineRecords.clear();
    HideSplash();
    RequestGalleryListing(path, kWantAllPages, m_dwListFlags);
    OnFolderChanged(path);
  } else {
    RequestGalleryListing(nullptr, m_pGallery->GetPagesLoaded() + 1, 0);
  }
  if (gpToolBar) gpToolBar->UpdateModeButton();
  return true;
}

void CPictureListView::RequestGalleryListing(const WCHAR* path, int wantedPages, DWORD flags) {
  StopGalleryListing();
  m_bListStopped = false;
  m_bListing = true;
  const TStringW p = path ? TStringW(path) : TStringW();
  // Hours a cached page serves before it is fetched again.
  const int maxAge = theCfg.GetInt(u"Gallery", u"MaxAge", 24);
  m_listRunner.Start([this, p, wantedPages, flags, maxAge](qvwork::CWorkRun&) {
    PostMessage(kMsgGalleryBusy, 1, 0);
    int error = 0;
    {
      std::lock_guard<std::recursive_mutex> hold(m_pGallery->GetLock());
      if (!m_pGallery->ListFolder(p.IsEmpty() ? nullptr : p.c_str(), wantedPages, maxAge, flags))
        error = m_pGallery->GetLastError();
    }
    PostMessage(kMsgGalleryBusy, 0, 0);
    if (!m_bListStopped) {
      // The window thread builds the items; the path travels with the message.
      if (!PostMessage(kMsgGalleryListed, WPARAM(error), reinterpret_cast<LPARAM>(new TStringW(p))))
        m_bListing = false;
    } else {
      m_bListing = false;
    }
  });
}

void CPictureListView::OnGalleryListed(const WCHAR* path, int error) {
  const bool more = path && *path == 0;
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    // The listing thread is done: the client's records hold still.
    std::lock_guard<std::recursive_mutex> hold(m_pGallery->GetLock());
    const ST_GalleryFolder* folder = m_pGallery->GetCurrentFolder();
    m_bHasListing = folder != nullptr;
    if (folder) {
      if (!more)
        for (const auto& kv : folder->folders) AddFolderItem(kv.first.c_str(), 0);
      int skip = more ? GetFileCount() : 0;
      for (const auto& kv : folder->entries) {
        if (skip > 0) {
          --skip;
          continue;
        }
        const ST_GalleryFile& e = kv.second;
        const QString name = FileNameOf(e.strPath);
        if (!IsSafeServerName(W(name).c_str())) continue;
        auto rec = std::make_unique<CQVOnlineFile>();
        rec->strPath = e.strPath;
        rec->strName = e.strName;
        rec->nWidth = e.nWidth;
        rec->nHeight = e.nHeight;
        for (int i = 0; i < 4; ++i) rec->nSize[i] = e.nSize[i];
        CQVListFile* file = AppendFileRecord(W(name).c_str(), e.nSize[0], 0);
        if (!file) continue;
        file->m_strText = e.strName;
        file->m_info.nWidth = e.nWidth;
        file->m_info.nHeight = e.nHeight;
        file->m_pOnline = rec.get();
        if (!m_pGallery->LocalPictureExists(e.strPath.c_str())) file->m_nState |= QVLS_NOT_LOCAL;
        m_onlineRecords.push_back(std::move(rec));
      }
    }
    // Download More stands after the files while the folder has pages left.
    m_nDownloadMore = -1;
    while (GetSpecialCount() > 0) DeleteItem(GetItemCount() - 1, false, false);
    if (folder && m_pGallery->GetPagesLoaded() < folder->nPageCount) {
      m_nDownloadMore = GetItemCount();
      AddSpecialItem(reinterpret_cast<const WCHAR*>(ShowsTr(u"Download More").utf16()), QImage(), nullptr);
    }
  }
  // An answer over the client's bounds shows its error, not an empty folder.
  if (error != 0)
    ShowSplash(QStringLiteral("%1:%2").arg(ShowsTr(u"Error Code")).arg(error), QImage(QStringLiteral(":/bitmap/1030.png")));
  else if (GetFolderCount() + GetFileCount() == 0)
    ShowSplash(ShowsTr(u"This folder is empty"), QImage(QStringLiteral(":/bitmap/227.png")));
  OnEndFolderSearch();
  Recalclayout();
  m_bListing = false;
  if (m_bHasListing) UpdatePreviewThread();
  PostMessage(3072, 0, 0);
}

void CPictureListView::OnSpecialItemClicked(int index, void* record) {
  if (index != m_nDownloadMore || m_nDownloadMore < 0) {
    (void)record;
    // A device folder's own item: import from that device.
    OnDeviceImportClicked();
    return;
  }
  EnterGalleryFolder(nullptr, 0);
}

void CPictureListView::SwitchBrowseMode(int mode) {
  const bool online = GetBrowseMode() == QVBM_ONLINE;
  // Each mode keeps its own view values.
  if (mode == QVBM_ONLINE && !online) {
    StoreLiveSetting(m_local);
    ApplyViewSetting(m_online);
  } else if (mode != QVBM_ONLINE && online) {
    StoreLiveSetting(m_online);
    ApplyViewSetting(m_local);
  }
  CQVPicListView::SwitchBrowseMode(mode);
}

bool CPictureListView::LoadPreviewImage(int fileIndex) {
  if (GetBrowseMode() != QVBM_ONLINE) return CQVPicListView::LoadPreviewImage(fileIndex);
  std::shared_ptr<CQVListFile> rec;
  TStringW remote, local;
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    CQVListFile* r = GetListFolder()->GetFile(fileIndex);
    if (!r || !r->m_pOnline) return true;
    if (r->m_nLoadState != QVLOAD_NOT_TRIED && r->m_nLoadState != QVLOAD_QUEUED) return true;
    r->m_nLoadState = QVLOAD_QUEUED;
    rec = r->shared_from_this();
    const auto* online = static_cast<const CQVOnlineFile*>(r->m_pOnline);
    const QString name = FileNameOf(online->strPath);
    QString path = Q(online->strPath);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Thumbnails are the small variant: "S/<path>" on the server, File/S/<name> here.
    remote = W(QStringLiteral("S/") + path);
    local = W(Q(m_pGallery->GetFileRoot()) + QStringLiteral("/S/") + name);
  }
  const int rc = m_pGallery->DownloadFile(remote.c_str(), -1, local.c_str());
  if (rc != 0) {
    std::lock_guard<ListMutex> lk(GetListMutex());
    // A transfer cut short by a stop is tried again; a refusal is final for this listing.
    rec->m_nLoadState = rc == HTTP_STATE_CANCELLED ? QVLOAD_NOT_TRIED : QVLOAD_FAILED;
    return false;
  }
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    rec->m_nState &= ~DWORD(QVLS_NOT_LOCAL);
  }
  return LoadImageIcon(rec.get(), local.c_str(), fileIndex);
}

bool CPictureListView::OnShowFolderPreviewImage(int folderIndex) {
  if (GetBrowseMode() != QVBM_ONLINE) return true;
  TStringW name, curPath, remote, local;
  bool hasPreview = false;
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    CQVListFolder* item = GetListFolderItem(folderIndex);
    if (!item || item->m_nPictureCount >= 0) return true;
    name = item->m_strName;
    // The client's records are only read under its lock (a listing may be under way).
    std::unique_lock<std::recursive_mutex> hold(m_pGallery->GetLock(), std::try_to_lock);
    if (!hold.owns_lock()) return false;
    const ST_GalleryFolder* cur = m_pGallery->GetCurrentFolder();
    if (!cur) return false;
    auto it = cur->folders.find(std::u16string(name.c_str()));
    if (it == cur->folders.end()) return true;
    hasPreview = Q(it->second->strAttr).contains(QLatin1Char('P'), Qt::CaseInsensitive);
    curPath = m_pGallery->GetCurrentPath();
  }
  // Only folders that say they have one ask the server for "<folder>.webp".
  if (hasPreview && IsSafeServerName(name.c_str())) {
    const QString file = Q(name) + QStringLiteral(".webp");
    const QString sub = curPath.IsEmpty() ? Q(name) : Q(curPath) + QLatin1Char('/') + Q(name);
    remote = W(sub + QLatin1Char('/') + file);
    local = W(Q(m_pGallery->GetDirRoot()) + QLatin1Char('/') + sub + QLatin1Char('/') + file);
    const int rc = m_pGallery->DownloadFile(remote.c_str(), -1, local.c_str());
    // 404: none there; the folder is not asked again in this listing.
    if (rc == 404) return true;
    if (rc != 0) return false;
  }
  return LoadFolderPreviewImage(folderIndex);
}

TStringW CPictureListView::GetItemFullFileName(int index) {
  if (GetBrowseMode() != QVBM_ONLINE) return CQVPicListView::GetItemFullFileName(index);
  std::lock_guard<ListMutex> lk(GetListMutex());
  CQVListFile* r = GetListFile(index);
  if (!r || !r->m_pOnline) return CQVPicListView::GetItemFullFileName(index);
  const QString name = FileNameOf(static_cast<const CQVOnlineFile*>(r->m_pOnline)->strPath);
  const QString root = Q(m_pGallery->GetFileRoot());
  for (const char* size : {"L", "F", "M", "S"}) {
    const QString p = root + QLatin1Char('/') + QLatin1String(size) + QLatin1Char('/') + name;
    if (QFileInfo::exists(p)) return W(p);
  }
  return W(root + QStringLiteral("/L/") + name);
}

LRESULT CPictureListView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgGalleryListed) {
    std::unique_ptr<TStringW> path(reinterpret_cast<TStringW*>(lParam));
    // A listing of a folder left meanwhile is dropped.
    if (GetBrowseMode() == QVBM_ONLINE && !m_bListStopped) OnGalleryListed(path ? path->c_str() : u"", int(wParam));
    else m_bListing = false;
    return 0;
  }
  if (msg == kMsgGalleryShowFolder) {
    std::unique_ptr<TStringW> path(reinterpret_cast<TStringW*>(lParam));
    if (path && !path->IsEmpty()) GoToFolder(path->c_str(), 0);
    return 0;
  }
  if (msg == kMsgGalleryBusy) return 0;
  return CQVPicListView::WindowProc(msg, wParam, lParam);
}
