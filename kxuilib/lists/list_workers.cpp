#include "kxuilib/lists/list_workers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "foundation/pathfunc.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "platform/win/text.h"

namespace qvlist {

namespace {

using Clock = std::chrono::steady_clock;

int64_t Seconds(const struct timespec& ts) { return static_cast<int64_t>(ts.tv_sec); }

// The birth time where the file system keeps it, else the change time.
int64_t CreateTimeOf(int dirfd, const char* name, const struct stat& st) {
#ifdef STATX_BTIME
  struct statx sx;
  if (statx(dirfd, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return static_cast<int64_t>(sx.stx_btime.tv_sec);
#endif
  return Seconds(st.st_ctim);
}

struct Batch {
  std::vector<std::unique_ptr<CQVListFolder>> folders;
  std::vector<std::shared_ptr<CQVListFile>> files;
  size_t Size() const { return folders.size() + files.size(); }
};

}  // namespace

void LowerThreadPriority() {
  // On Linux a thread's nice value is its own.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 2);
}

void CFolderSearch::Start(const SearchRequest& request) {
  Stop();
  stop_ = false;
  thread_ = std::thread(&CFolderSearch::Run, this, request);
}

void CFolderSearch::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void CFolderSearch::Run(SearchRequest req) {
  LowerThreadPriority();
  CQVPicListView* owner = owner_;
  if (!req.addOnly) gThumbnailCache.TouchFolder(req.folder.c_str());
  const WPARAM gen = static_cast<WPARAM>(req.generation);
  Batch batch;
  bool first = true;
  Clock::time_point last = Clock::now();
  size_t published = 0;
  auto publish = [&](bool force) {
    size_t n = batch.Size();
    if (n == 0) return;
    auto elapsed = Clock::now() - last;
    // The first batch goes out at once; later ones gather for a moment so
    // the window is not asked to lay out thousands of times.
    size_t want = first ? 64 : std::max<size_t>(512, published / 2);
    auto wait = first ? std::chrono::milliseconds(15) : std::chrono::milliseconds(120);
    if (!force && n < want && elapsed < wait) return;
    SortFolders(batch.folders, req.sortType, req.ascend);
    SortFiles(batch.files, req.sortType, req.ascend);
    owner->MergeSearchBatch(req.generation, batch.folders, batch.files, req.addOnly);
    published += n;
    batch = Batch();
    first = false;
    last = Clock::now();
    owner->PostMessage(kMsgSearchBatch, gen, 0);
  };

  int error = 0;
  std::vector<std::string> pending;  // folders still to read (penetrate mode), relative
  pending.push_back(std::string());
  std::string base = qv::ToUtf8(req.folder.c_str());
  while (!base.empty() && base.size() > 1 && base.back() == '/') base.pop_back();
  const std::u16string prefix16 = req.folder.IsEmpty() ? std::u16string() : std::u16string(req.folder.c_str());
  while (!pending.empty() && !stop_) {
    std::string rel = pending.back();
    pending.pop_back();
    std::string dirPath = rel.empty() ? base : base + "/" + rel;
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) {
      if (rel.empty()) error = errno ? errno : EIO;
      continue;
    }
    int dfd = dirfd(dir);
    while (!stop_) {
      errno = 0;
      struct dirent* de = readdir(dir);
      if (!de) break;
      const char* name = de->d_name;
      if (name[0] == '.') continue;  // ".", ".." and hidden entries
      struct stat st;
      if (fstatat(dfd, name, &st, 0) != 0) continue;  // gone meanwhile, or a dangling link
      std::u16string wname = qv::FromUtf8(name);
      std::string relName = rel.empty() ? std::string(name) : rel + "/" + name;
      if (S_ISDIR(st.st_mode)) {
        if (req.penetrate) {
          pending.push_back(relName);
          continue;
        }
        if (req.addOnly) continue;
        auto folder = std::make_unique<CQVListFolder>();
        folder->m_strName = reinterpret_cast<const WCHAR*>(wname.c_str());
        folder->m_nModifyTime = Seconds(st.st_mtim);
        folder->m_nCreateTime = CreateTimeOf(dfd, name, st);
        batch.folders.push_back(std::move(folder));
      } else if (S_ISREG(st.st_mode)) {
        if (!req.filter.IsEmpty() && !MatchWildcardList(req.filter.c_str(), reinterpret_cast<const WCHAR*>(wname.c_str())))
          continue;
        if (req.minSize > 0 && st.st_size < req.minSize) continue;
        std::u16string path = prefix16;
        if (!path.empty() && path.back() != u'/') path += u'/';
        path += qv::FromUtf8(relName);
        DWORD flags = 0;
        const WCHAR* wpath = reinterpret_cast<const WCHAR*>(path.c_str());
        if (!owner->OnFileSearched(wpath, flags)) continue;
        auto file = std::make_shared<CQVListFile>();
        file->m_strName = reinterpret_cast<const WCHAR*>(qv::FromUtf8(relName).c_str());
        file->m_nSize = static_cast<int64_t>(st.st_size);
        file->m_nModifyTime = Seconds(st.st_mtim);
        file->m_nCreateTime = CreateTimeOf(dfd, name, st);
        file->m_nState = flags & ~(QVLS_SELECTED | QVLS_FOLDER);
        file->m_info.nSize = file->m_nSize;
        file->m_info.nModifyTime = file->m_nModifyTime;
        file->m_info.nCreateTime = file->m_nCreateTime;
        file->m_nGeneration = req.generation;
        file->m_pOwner = owner;
        owner->OnGetFileInfo(file.get(), wpath, file->m_nSize, true);
        batch.files.push_back(std::move(file));
      }
      publish(false);
    }
    closedir(dir);
  }
  if (!stop_) publish(true);
  if (!stop_) owner->PostMessage(kMsgSearchEnd, gen, req.addOnly ? -1 : static_cast<LPARAM>(error));
}

// ---- loader

void CThumbLoader::Start(int threads) {
  if (threads < 1) threads = 1;
  if (static_cast<int>(threads_.size()) == threads) return;
  Stop();
  {
    std::lock_guard<std::mutex> lk(mutex_);
    stop_ = false;
  }
  for (int i = 0; i < threads; ++i) threads_.emplace_back(&CThumbLoader::Run, this);
}

void CThumbLoader::Stop() {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void CThumbLoader::SetPriority(int first, int last, int around, int count) {
  std::vector<int> order;
  order.reserve(count > 0 ? count : 0);
  if (count > 0) {
    if (first < 0 || first >= count) first = 0;
    if (last < first) last = std::min(count - 1, first);
    if (last >= count) last = count - 1;
    for (int i = first; i <= last; ++i) order.push_back(i);
    // A screen around, nearest first, alternating below and above.
    int lo = first - 1, hi = last + 1;
    for (int k = 0; k < around && (lo >= 0 || hi < count); ++k) {
      if (hi < count) order.push_back(hi++);
      if (lo >= 0) order.push_back(lo--);
    }
    aroundFirst_ = lo + 1;
    aroundLast_ = hi - 1;
    for (int i = hi; i < count; ++i) order.push_back(i);
    for (int i = lo; i >= 0; --i) order.push_back(i);
  } else {
    aroundFirst_ = 0;
    aroundLast_ = -1;
  }
  {
    std::lock_guard<std::mutex> lk(mutex_);
    order_.swap(order);
    cursor_ = 0;
    ++epoch_;
  }
  cv_.notify_all();
}

bool CThumbLoader::InAround(int index) const { return index >= aroundFirst_.load() && index <= aroundLast_.load(); }

void CThumbLoader::Wake() {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    cursor_ = 0;
  }
  cv_.notify_all();
}

void CThumbLoader::Reset() {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    order_.clear();
    cursor_ = 0;
    ++epoch_;
  }
  aroundFirst_ = 0;
  aroundLast_ = -1;
}

bool CThumbLoader::IsIdle() {
  std::lock_guard<std::mutex> lk(mutex_);
  return busy_ == 0 && cursor_ >= order_.size();
}

void CThumbLoader::Run() {
  LowerThreadPriority();
  owner_->OnBeginPreviewThread();
  int loaded = 0;
  for (;;) {
    int index = -1;
    {
      std::unique_lock<std::mutex> lk(mutex_);
      while (!stop_ && cursor_ >= order_.size()) {
        if (loaded > 0 && busy_ == 0) {
          int n = loaded;
          loaded = 0;
          lk.unlock();
          owner_->OnIdleUpdatePreviewThread(n);
          lk.lock();
          continue;
        }
        cv_.wait(lk);
      }
      if (stop_) break;
      index = order_[cursor_++];
      ++busy_;
    }
    if (owner_->RunThumbJob(index, InAround(index))) ++loaded;
    {
      std::lock_guard<std::mutex> lk(mutex_);
      --busy_;
    }
  }
  owner_->OnEndPreviewThread();
}

}  // namespace qvlist
