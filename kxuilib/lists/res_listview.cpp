/*
 * Shows one folder of resources as a picture list, mixing files already on disk with items known
 * only from the server's FileList.xml. Such items carry QVLS_NOT_LOCAL until a click downloads
 * them. One thread, m_download, fetches both the list and single items; it leaves the items alone
 * and posts messages, and WindowProc joins it and updates the list. m_bCancel is shared by this
 * thread and the thumbnail loaders, so StopAll can end both before the folder changes.
 */
#include "kxuilib/lists/res_listview.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <ctime>

#include "foundation/convert.h"
#include "foundation/pathfunc.h"
#include "kxuilib/lists/server_name.h"
#include "kxuilib/notices/popup_notify.h"
#include "platform/slimxml/slimxml.h"
#include "platform/ui/ui_text.h"
#include "platform/win/text.h"

namespace {

constexpr UINT kMsgResListReady = 0x0C48;  // the server's list arrived
constexpr UINT kMsgResDownloaded = 0x0C49;  // wParam index, lParam 1 done / 0 failed
constexpr UINT kMsgResProgress = 0x0C4A;    // wParam index, lParam percent

// Copied by the constructor, so a change of these defaults reaches only lists made afterwards.
TStringW gDataFolder;
TStringW gServer;

const WCHAR kResourceFilter[] = u"*.png;*.webp;*.jpg;*.jpeg;*.bmp;*.gif";

TStringW Slashes(const WCHAR* s) {
  TStringW out(s);
  for (int i = 0; i < out.GetLength(); ++i)
    if (out.m_pBuffer[i] == u'\\') out.m_pBuffer[i] = u'/';
  return out;
}

// Lives on the download thread's stack, which is enough because the download calls that use it
// return before the thread ends.
struct ProgressTarget {
  CQVResListView* list;
  int index;
};

bool OnResProgress(CHttpDownload* http, int code, int64_t value) {
  auto* t = static_cast<ProgressTarget*>(http->GetOwnerData());
  // Without a known length there is no percentage to compute, and the guard also avoids dividing
  // by zero. True is returned in each case; stopping goes through the cancel flag.
  if (!t || code != HTTP_PROGRESS_BYTES || http->GetContentLength() <= 0) return true;
  int percent = static_cast<int>(value * 100 / http->GetContentLength());
  t->list->PostMessage(kMsgResProgress, static_cast<WPARAM>(t->index), percent);
  return true;
}

}  // namespace

// A missing file counts as old whatever the age, so even a negative maxAge, which otherwise means
// "keep", lets it be fetched. 0 means old at once, values up to 10000000 are hours, and larger
// ones are a date number the file's time is compared with.
bool IsFileOlderThan(const WCHAR* path, int maxAge) {
  if (!IsFile(path)) return true;
  if (maxAge < 0) return false;
  if (maxAge == 0) return true;
  FILETIME ft;
  if (!GetFileTimes(path, &ft, nullptr, nullptr)) return true;
  int64_t t = FileTimeToTime64((static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  // Whole hours are compared: with maxAge 24 a file of 24 h 59 min gives 24 and is kept, one of 25
  // h is old.
  if (maxAge <= 10000000) return (static_cast<int64_t>(std::time(nullptr)) - t) / 3600 > maxAge;
  return t < DateNumberToTime64(maxAge);
}

int CDownloadResFileList::DownloadFromServer(const WCHAR* relative, const WCHAR* local, HttpProgressCallback progress,
                                             void* owner, int* status) {
  int ignored;
  if (!status) status = &ignored;
  *status = 0;
  // Refused requests return -1 with status 0, before any folder is created.
  if (m_strServer.IsEmpty() || !relative || !local || !IsSafeServerPath(relative)) return -1;
  // Nothing is put between the two parts, so the slash has to come from the server address or the
  // relative path.
  TStringW url = m_strServer + Slashes(relative);
  WCHAR folder[kMaxPathChars];
  if (GetFileFolder(local, folder) > 0) CreateFolderPath(folder);
  CHttpDownload http(m_pCancel);
  http.SetUserAgent("Quorvane/1.00");
  if (progress) {
    http.SetOwnerData(owner);
    http.SetProgressCallback(progress);
  }
  int r = http.DownloadToFile(url.c_str(), local);
  *status = http.GetStatus();
  // Makes the age count from this download.
  if (r == 0) TouchFile(local, true);
  return r;
}

// Returns 0 both for a file still young enough and for a new download, so 0 means the local file
// can be used, not that it changed.
int CDownloadResFileList::RefreshFile(const WCHAR* relative, const WCHAR* local, int maxAge) {
  if (!IsFileOlderThan(local, maxAge)) return 0;
  int status;
  int r = DownloadFromServer(relative, local, nullptr, nullptr, &status);
  // A file the server does not have is asked for again only after the age.
  if (r != 0 && status == 404 && IsFile(local)) TouchFile(local, true);
  return r;
}

void CQVResListView::SetDefaultDataFolder(const WCHAR* folder) { gDataFolder = folder; }
const TStringW& CQVResListView::GetDefaultDataFolder() { return gDataFolder; }
void CQVResListView::SetDefaultServer(const WCHAR* baseUrl) { gServer = baseUrl; }

CQVResListView::CQVResListView(QWidget* parent) : CQVPicListView(parent) {
  m_strDataFolder = gDataFolder;
  m_strServer = gServer;
  // The base class gets the address, so the flag must outlive its threads; the destructor stops
  // them first.
  SetCancelFlag(&m_bCancel);
  m_bShowFileName = true;
}

CQVResListView::~CQVResListView() {
  StopThreads();
  m_bCancel = 1;
  // Destroying a std::thread that is still joinable ends the program.
  if (m_download.joinable()) m_download.join();
}

int CQVResListView::OnCreate() {
  if (CQVPicListView::OnCreate() == -1) return -1;
  EnableToolBar(2, 0, 0, true);
  // The translated string is a temporary; its buffer lasts until the end of this statement, so the
  // pointer is good only during the call.
  AddButton(reinterpret_cast<LPCWSTR>(qv::UiTr(QStringLiteral("Refresh")).utf16()), kResButtonRefresh, u"Refresh",
            GetKXUILibModule());
  AddButton(reinterpret_cast<LPCWSTR>(qv::UiTr(QStringLiteral("Open Folder")).utf16()), kResButtonOpenFolder,
            u"OpenFolder", GetKXUILibModule());
  return 0;
}

// Data folder "D:\Data" and resource folder "Frames\Simple" give "D:/Data/Frames/Simple". An empty
// data folder adds no leading slash.
TStringW CQVResListView::GetLocalFolder() const {
  TStringW p = Slashes(m_strDataFolder.c_str());
  if (!p.IsEmpty() && p.c_str()[p.GetLength() - 1] != u'/') p += u"/";
  p += Slashes(m_strResFolder.c_str());
  return p;
}

TStringW CQVResListView::FileNameToXmlFileName(const WCHAR* path) {
  WCHAR folder[kMaxPathChars], title[kMaxPathChars];
  if (!path || !*path) return TStringW();
  int n = GetFileFolder(path, folder);
  GetFileTitleNoExt(path, title);
  TStringW out = n > 0 ? TStringW(folder) + u"/" : TStringW();
  out += title;
  out += u".xml";
  return out;
}

// With the pattern "p_*", "res/a.png" gives "res/p_a.png". A path without a folder gives an empty
// string.
TStringW CQVResListView::PreviewOf(const WCHAR* path) const {
  WCHAR folder[kMaxPathChars];
  const WCHAR* name = GetFileNamePtr(path);
  if (!name || GetFileFolder(path, folder) == 0) return TStringW();
  // The pattern's "*" stands for the item's name.
  TStringW pattern = m_strPreviewPattern;
  pattern.Replace(u"*", name);
  return TStringW(folder) + u"/" + pattern;
}

bool CQVResListView::UpdateResFolder(const WCHAR* folder, int maxAge) {
  if (!folder) return false;
  // Must come first: it joins the previous thread, and assigning to a std::thread that is still
  // joinable ends the program.
  StopAll();
  m_strResFolder = folder;
  TStringW local = GetLocalFolder();
  CreateFolderPath(local.c_str());
  // Shows what is on disk at once, including items from a FileList.xml kept from before; the list
  // is loaded again when the server's answer is here.
  bool ok = LoadFileList(local.c_str());
  if (!m_strServer.IsEmpty()) {
    // The server's list comes on a worker; the items follow when it is here.
    const int age = maxAge < 0 ? m_nServerDate : maxAge;
    TStringW rel = Slashes(folder) + u"/FileList.xml";
    TStringW file = local + u"/FileList.xml";
    m_bCancel = 0;
    // Set before the thread starts, so clicks on missing items are ignored while the list is being
    // fetched.
    m_bDownloading = true;
    // The strings are captured by value because the locals are gone while the thread still runs.
    m_download = std::thread([this, rel, file, age] {
      if (RefreshFile(rel.c_str(), file.c_str(), age) == 0 && !m_bCancel) PostMessage(kMsgResListReady);
      m_bDownloading = false;
    });
  }
  m_bUpdated = true;
  return ok;
}

bool CQVResListView::RefreshLocal() { return LoadFileList(GetLocalFolder().c_str()); }

// False means no file, unreadable XML or another root element, and leaves out as it was. The names
// of the child elements are not checked, only their attributes.
bool CQVResListView::ReadServerList(const TStringW& local, std::vector<std::pair<TStringW, int64_t>>& out) {
  slim::XmlDocument doc;
  TStringW file = local + u"/FileList.xml";
  if (!IsFile(file.c_str()) || !doc.loadFromFile(file.c_str())) return false;
  slim::XmlNode* root = doc.getRootElement();
  if (!root || StrCmpW(root->getName(), u"FileList") != 0) return false;
  for (slim::XmlNode* n = root->getFirstChild(); n; n = n->getNextSibling()) {
    const WCHAR* name = n->readAttributeAsString(u"Name");
    // A name from the server is a plain file name or nothing.
    if (!IsSafeServerName(name)) continue;
    out.emplace_back(TStringW(name), n->readAttributeAsInt64(u"Size"));
  }
  return true;
}

bool CQVResListView::OnUserPageFileFound(const WCHAR* path) {
  int64_t size = GetFileSizeByPath(path);
  CQVListFile* r = AppendFileRecord(GetFileNamePtr(path), size > 0 ? size : 0, 0);
  if (r) r->m_nDate = GetFileDateNumber(path);
  return r != nullptr;
}

bool CQVResListView::LoadFileList(const WCHAR* folder) {
  // The base version is called on purpose: the loaders must end before ClearStore, while
  // m_download is left alone.
  CQVPicListView::StopAll();
  m_strFolder = folder;
  ClearStore();
  bool readable = IsFolder(folder);
  TStringSet local;
  ST_FindFile ff;
  if (readable && FileFindFirst(folder, &ff)) {
    do {
      if (ff.szName[0] == u'.') continue;
      TStringW path = TStringW(folder) + u"/" + ff.szName;
      if (ff.dwAttr & QV_ATTR_FOLDER) {
        AddFolderItem(ff.szName, 0);
        continue;
      }
      // Previews are pictures too and would pass the filter, so names matching the preview pattern
      // are left out.
      if (!MatchWildcardList(kResourceFilter, ff.szName) || MatchWildcard(m_strPreviewPattern.c_str(), ff.szName)) continue;
      // Remembered so that an item found both on disk and in the server's list appears once, as a
      // local one.
      local.Insert(TStringW(ff.szName));
      OnUserPageFileFound(path.c_str());
    } while (FileFindNext(&ff));
    FileFindClose(&ff);
  }
  // Items of the server's list that are not here yet.
  std::vector<std::pair<TStringW, int64_t>> remote;
  if (!m_strServer.IsEmpty() && ReadServerList(TStringW(folder), remote)) {
    for (auto& e : remote) {
      if (local.Find(e.first) != local.End() || !MatchWildcardList(kResourceFilter, e.first.c_str())) continue;
      if (CQVListFile* r = AppendFileRecord(e.first.c_str(), e.second, 0)) r->m_nState |= QVLS_NOT_LOCAL;
    }
  }
  SortItems();
  Recalclayout();
  NotifyThumbPriority();
  return readable;
}

TStringW CQVResListView::GetResItemFileName(int index) { return GetItemFullFileName(index); }

// Both tests are needed: a file deleted since the list was loaded no longer has the flag set, yet
// a click has to download it again.
bool CQVResListView::IsItemLocal(int index) { return !(GetItemState(index) & QVLS_NOT_LOCAL) && IsFile(GetResItemFileName(index).c_str()); }

// Tries the preview, then the picture itself, and stores a failure when neither is there. A
// preview is requested only for an item not on disk; a local one without a preview uses its own
// picture.
bool CQVResListView::LoadImageIcon(CQVListFile* item, const WCHAR* path, int index) {
  TStringW preview = PreviewOf(path);
  bool here = IsFile(path);
  if (!IsFile(preview.c_str()) && !here && !m_strServer.IsEmpty()) {
    // The preview of an item that is not here yet comes from the server.
    TStringW rel = Slashes(m_strResFolder.c_str()) + u"/" + GetFileNamePtr(preview.c_str());
    DownloadFromServer(rel.c_str(), preview.c_str());
  }
  if (IsFile(preview.c_str())) return CQVPicListView::LoadImageIcon(item, preview.c_str(), index);
  if (here) return CQVPicListView::LoadImageIcon(item, path, index);
  StoreThumbnail(item, nullptr, false, QVLOAD_FAILED);
  return false;
}

bool CQVResListView::OnItemClicked(int index, UINT) {
  // Folders take the first indexes: with 2 folders and 5 files only 2 to 6 pass.
  if (index < GetFolderCount() || index >= GetFolderCount() + GetFileCount()) return false;
  if (IsItemLocal(index)) {
    ShowResContent(index, true);
    return true;
  }
  // One download at a time; the click counts as handled although nothing starts.
  if (m_strServer.IsEmpty() || m_bDownloading) return true;
  ShowResContent(index, false);
  DownloadItem(index);
  return true;
}

void CQVResListView::DownloadItem(int index) {
  // A finished thread stays joinable until it is joined, so this is needed even when
  // m_bDownloading is false.
  if (m_download.joinable()) m_download.join();
  TStringW file = GetResItemFileName(index);
  TStringW rel = Slashes(m_strResFolder.c_str()) + u"/" + GetFileNamePtr(file.c_str());
  TStringW xml = FileNameToXmlFileName(file.c_str());
  TStringW relXml = Slashes(m_strResFolder.c_str()) + u"/" + GetFileNamePtr(xml.c_str());
  m_bCancel = 0;
  m_bDownloading = true;
  m_download = std::thread([this, index, file, rel, xml, relXml] {
    ProgressTarget target{this, index};
    // The description first (when the server has one), the picture last: it makes the item here.
    DownloadFromServer(relXml.c_str(), xml.c_str(), OnResProgress, &target);
    // The result of the description is ignored, since an item may have none; only the picture
    // decides between success and failure.
    int r = m_bCancel ? -1 : DownloadFromServer(rel.c_str(), file.c_str(), OnResProgress, &target);
    if (!m_bCancel) PostMessage(kMsgResDownloaded, static_cast<WPARAM>(index), (r == 0 || r == 1) && IsFile(file.c_str()));
    m_bDownloading = false;
  });
}

bool CQVResListView::OnToolBarItemClicked(UINT id) {
  if (id == kResButtonRefresh) {
    // The name is copied because UpdateResFolder assigns m_strResFolder and reads its argument
    // again afterwards.
    if (!m_strServer.IsEmpty()) UpdateResFolder(TStringW(m_strResFolder).c_str(), 0);
    else RefreshLocal();
    return true;
  }
  if (id == kResButtonOpenFolder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf16(GetLocalFolder().c_str())));
    return true;
  }
  return false;
}

void CQVResListView::StopAll() {
  // The thumbnail loaders' preview downloads end on the same flag.
  m_bCancel = 1;
  if (m_download.joinable()) m_download.join();
  CQVPicListView::StopAll();
  m_bCancel = 0;
  m_bDownloading = false;
}

LRESULT CQVResListView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgResListReady:
      if (m_download.joinable()) m_download.join();
      LoadFileList(GetLocalFolder().c_str());
      return 0;
    case kMsgResDownloaded: {
      if (m_download.joinable()) m_download.join();
      int index = static_cast<int>(wParam);
      if (lParam) {
        // Cleared before the icon and the content are refreshed, because IsItemLocal reads this
        // flag. After a failure it stays set, and another click tries again.
        SetItemState(index, 0, QVLS_NOT_LOCAL);
        UpdateItemIcon(index, true);
        ShowResContent(index, true);
      } else {
        PopupNotifyWnd(qv::UiTr(QStringLiteral("The download failed")), 2);
      }
      return 0;
    }
    case kMsgResProgress:
      OnResDownloadProgress(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    default:
      return CQVPicListView::WindowProc(msg, wParam, lParam);
  }
}
