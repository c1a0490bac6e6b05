/*
 * Two worker threads take item indexes from a shared queue, look each one up in the list and fetch
 * its picture into a local size folder. StartDownloadPicFile fills the queue, Run empties it, and
 * DownloadPicFile works out the names and leaves the transfer to DownloadResFile, which uses the
 * calling worker's own HTTP client. mutex_ guards the queue, the busy count and the stop flag, and
 * cv_ announces their changes. Queuing needs an earlier Init. StopAll and Release wait for the
 * workers, so neither may be called from a worker's callback.
 */
#include "kxuilib/lists/download_list.h"

#include "foundation/pathfunc.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/server_name.h"

namespace {
// The worker a call runs on (-1 off the workers), and whether it asked the server.
thread_local int tWorker = -1;
thread_local bool tAsked = false;
}  // namespace

CDownloadFileList::CDownloadFileList() {
  // Both clients are given the address of the one cancel_ flag. It is declared before http_, so it
  // outlives them.
  for (auto& h : http_) {
    h = std::make_unique<CHttpDownload>(&cancel_);
    h->SetUserAgent("Quorvane/1.00");
  }
}

CDownloadFileList::~CDownloadFileList() { Release(); }

bool CDownloadFileList::Init(CQVPicListView* list, HttpProgressCallback progress, const WCHAR* folder) {
  if (!list || !folder || !*folder) return false;
  std::lock_guard<std::mutex> lk(mutex_);
  list_ = list;
  folder_ = folder;
  stop_ = false;
  for (int i = 0; i < kWorkers; ++i) {
    http_[i]->SetProgressCallback(progress);
    http_[i]->SetOwnerData(this);
    // A thread that is still joinable is kept, so a second Init only swaps the list, folder and
    // callback.
    if (!threads_[i].joinable()) threads_[i] = std::thread(&CDownloadFileList::Run, this, i);
  }
  return true;
}

void CDownloadFileList::Release() {
  // With the transfers cut first, the joins below do not sit through a long download. The list
  // pointer is cleared after them, once no worker can read it.
  StopAll();
  {
    std::lock_guard<std::mutex> lk(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  std::lock_guard<std::mutex> lk(mutex_);
  list_ = nullptr;
}

CHttpDownload& CDownloadFileList::GetHttp() { return *http_[tWorker >= 0 ? tWorker : 0]; }

void CDownloadFileList::StopAll() {
  std::unique_lock<std::mutex> lk(mutex_);
  queue_.clear();
  cancel_ = 1;
  cv_.notify_all();
  // The wait gives up the lock, which the workers need to lower busy_. Clearing the flag before
  // busy_ is 0 could let a running transfer miss it.
  cv_.wait(lk, [this] { return busy_ == 0; });
  cancel_ = 0;
}

bool CDownloadFileList::IsDownloading() {
  std::lock_guard<std::mutex> lk(mutex_);
  return busy_ > 0 || !queue_.empty();
}

int CDownloadFileList::ChooseSize(const CQVOnlineFile& file) const {
  const int preferred = preferred_;
  if (file.nSize[preferred] > 0) return preferred;
  // With L preferred and sizes {10, 0, 0, 900}, index 2 is absent and 3 (F) is taken. If no size
  // is known, the preferred index is returned anyway.
  for (int s : {2, 3, 1, 0})
    if (file.nSize[s] > 0) return s;
  return preferred;
}

TStringW CDownloadFileList::GetRelatedPicFileName(const WCHAR* folder, const CQVListFile* item) const {
  if (!folder || !*folder || !item || !item->m_pOnline) return TStringW();
  const auto* file = static_cast<const CQVOnlineFile*>(item->m_pOnline);
  const WCHAR* name = GetFileNamePtr(file->strPath.c_str());
  if (!IsSafeServerName(name)) return TStringW();
  WCHAR letter[2] = {kOnlineSizeLetters[ChooseSize(*file)], 0};
  TStringW p(folder);
  p += u"/";
  p += letter;
  p += u"/";
  p += name;
  return p;
}

int CDownloadFileList::AddDownloadFiles(int current, int last) {
  std::lock_guard<std::mutex> lk(mutex_);
  queue_.clear();
  // Both ends are included: current 5 and last 3 queue 5, 4, 3, and equal ends queue a single
  // index.
  const int step = last >= current ? 1 : -1;
  for (int i = current;; i += step) {
    queue_.push_back(i);
    if (i == last) break;
  }
  cv_.notify_all();
  return static_cast<int>(queue_.size());
}

bool CDownloadFileList::StartDownloadPicFile(int current, int last) {
  if (!list_ || current < 0 || last < 0) return false;
  AddDownloadFiles(current, last);
  OnDownloadListChanged();
  return true;
}

int CDownloadFileList::DownloadResFile(const WCHAR* relative, const WCHAR* local) {
  if (server_.IsEmpty() || !relative || !local || !IsSafeServerPath(relative)) return -1;
  TStringW url = server_;
  for (const WCHAR* p = relative; *p; ++p) {
    WCHAR c[2] = {*p == u'\\' ? u'/' : *p, 0};
    url += c;
  }
  WCHAR folder[kMaxPathChars];
  if (GetFileFolder(local, folder) > 0) CreateFolderPath(folder);
  tAsked = true;
  return GetHttp().DownloadToFile(url.c_str(), local);
}

bool CDownloadFileList::DownloadPicFile(CQVListFile* item, int) {
  if (!item || !item->m_pOnline) return false;
  TStringW local = GetRelatedPicFileName(folder_.c_str(), item);
  if (local.IsEmpty()) return false;
  if (IsFile(local.c_str())) return true;
  const auto* file = static_cast<const CQVOnlineFile*>(item->m_pOnline);
  if (!IsSafeServerPath(file->strPath.c_str())) return false;
  WCHAR letter[2] = {kOnlineSizeLetters[ChooseSize(*file)], 0};
  TStringW rel(letter);
  rel += u"/";
  rel += file->strPath;
  int r = DownloadResFile(rel.c_str(), local.c_str());
  return (r == 0 || r == 1) && IsFile(local.c_str());
}

void CDownloadFileList::Run(int worker) {
  tWorker = worker;
  CHttpDownload& http = *http_[worker];
  for (;;) {
    int index;
    CQVPicListView* list;
    {
      std::unique_lock<std::mutex> lk(mutex_);
      cv_.wait(lk, [this] { return stop_ || (!queue_.empty() && cancel_ == 0); });
      if (stop_) return;
      index = queue_.front();
      queue_.pop_front();
      list = list_;
      // Counted under the same lock as the pop, so IsDownloading and StopAll cannot miss an item
      // between the two.
      ++busy_;
    }
    auto done = [this] {
      std::lock_guard<std::mutex> lk(mutex_);
      --busy_;
      cv_.notify_all();
    };
    // The shared pointer keeps the item alive through the download, because the list's lock is
    // held only for the lookup.
    std::shared_ptr<CQVListFile> item;
    if (list) {
      std::lock_guard<CQVPicListView::ListMutex> lk(list->GetListMutex());
      CQVListFile* r = list->GetListFolder()->GetFile(index);
      if (r) item = r->shared_from_this();
    }
    // The index may no longer match an item. done() is needed on this path too, or StopAll would
    // wait forever.
    if (!item || !item->m_pOnline) {
      done();
      continue;
    }
    http.ClearCancel();
    tAsked = false;
    const bool ok = DownloadPicFile(item.get(), index);
    // A name refused before any request: -1; otherwise what the server or the transfer said.
    const int error = ok ? 0 : (tAsked && http.GetStatus() ? http.GetStatus() : -1);
    if (!cancel_) {  // stopped: nobody is told of a download that was cut
      if (ok) {
        std::lock_guard<CQVPicListView::ListMutex> lk(list->GetListMutex());
        item->m_nState &= ~QVLS_NOT_LOCAL;
      }
      OnPicFileDownloaded(item.get(), error);
    }
    done();
  }
}
