/*
 * Does the slow work of a list on background threads: one reads a folder into records, others make
 * thumbnails. The search gathers entries, sorts them in batches, merges each batch into the owner
 * and then posts a message, ending with a closing message unless it was stopped. The loader's
 * threads share one order of item indices and a cursor, which the owner rebuilds around the
 * visible items as the view moves. Both are ended by a stop flag and a join, so the owner must
 * outlive them.
 */
#include "kxuilib/lists/list_workers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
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

// What the listing needs of an entry, in one call.
struct Entry {
  bool folder = false, file = false;
  int64_t size = 0, mtime = 0, ctime = 0;
};

// Links are followed, so a link to a folder counts as a folder and a dangling one fails. When
// statx fails, for instance on a kernel without it, fstatat is tried, and ctime is then the change
// time.
bool StatEntry(int dirfd, const char* name, Entry* e) {
  struct statx sx;
  if (statx(dirfd, name, 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME, &sx) == 0) {
    e->folder = S_ISDIR(sx.stx_mode);
    e->file = S_ISREG(sx.stx_mode);
    e->size = static_cast<int64_t>(sx.stx_size);
    e->mtime = sx.stx_mtime.tv_sec;
    // The birth time where the file system keeps it, else the change time.
    e->ctime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    return true;
  }
  struct stat st;
  if (fstatat(dirfd, name, &st, 0) != 0) return false;
  e->folder = S_ISDIR(st.st_mode);
  e->file = S_ISREG(st.st_mode);
  e->size = static_cast<int64_t>(st.st_size);
  e->mtime = Seconds(st.st_mtim);
  e->ctime = Seconds(st.st_ctim);
  return true;
}

// A filter of "*.ext" patterns only becomes a set of extensions; any other
// pattern keeps the wildcard match.
class NameFilter {
 public:
  explicit NameFilter(const TStringW& filter) : filter_(filter) {
    std::u16string all(filter.c_str());
    size_t start = 0;
    simple_ = !all.empty();
    while (simple_ && start <= all.size()) {
      size_t end = all.find(u';', start);
      std::u16string piece = all.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
      if (!piece.empty()) {
        // "*.jpg;*.PNG" becomes the set jpg, png. A piece such as "*.*" or "a*.jpg" ends the
        // parsing, and Match then uses the wildcard test on the whole filter. Empty pieces, as
        // after a closing semicolon, are skipped.
        if (piece.size() < 3 || piece.compare(0, 2, u"*.") != 0 || piece.find_first_of(u"*?", 2) != std::u16string::npos)
          simple_ = false;
        else
          exts_.insert(Lower(piece.substr(2)));
      }
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
  }
  bool Match(const std::u16string& name) const {
    if (filter_.IsEmpty()) return true;
    if (!simple_) return MatchWildcardList(filter_.c_str(), reinterpret_cast<const WCHAR*>(name.c_str()));
    size_t dot = name.find_last_of(u'.');
    // A name without a dot never matches an extension list.
    return dot != std::u16string::npos && exts_.count(Lower(name.substr(dot + 1)));
  }

 private:
  static std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
  }
  TStringW filter_;
  bool simple_ = false;
  std::set<std::u16string> exts_;
};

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

// The old search is joined before stop_ is cleared; otherwise it could miss the request and run on
// beside the new one. The thread works on its own copy of the request.
void CFolderSearch::Start(const SearchRequest& request) {
  Stop();
  stop_ = false;
  thread_ = std::thread(&CFolderSearch::Run, this, request);
}

// Waits for the entry in hand, including the owner's hooks, so it must not be called from the
// search thread itself.
void CFolderSearch::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void CFolderSearch::Run(SearchRequest req) {
  LowerThreadPriority();
  CQVPicListView* owner = owner_;

  // Every message carries the generation, so the receiver can tell which search it came from.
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
    // The merge comes before the message, so the items are in the list when the window handles it.
    // Whatever the merge leaves in the vectors is then dropped.
    owner->MergeSearchBatch(req.generation, batch.folders, batch.files, req.addOnly);
    published += n;
    batch = Batch();
    last = Clock::now();
    owner->PostMessage(kMsgSearchBatch, gen, 0);
    // With the first items on their way, the folder's cached thumbnails are read in one go.
    if (first && !req.addOnly) gThumbnailCache.PrefetchFolder(req.folder.c_str());
    first = false;
  };

  int error = 0;
  const NameFilter filter(req.filter);
  std::vector<std::string> pending;  // folders still to read (penetrate mode), relative
  // The empty relative path stands for the listed folder itself. A plain stack replaces recursion,
  // so the folder found last is read first.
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
      // Only failing to open the listed folder is an error; an unreadable folder below it is
      // passed over.
      if (rel.empty()) error = errno ? errno : EIO;
      continue;
    }
    // The descriptor belongs to dir and is closed by closedir, so it must not be closed
    // separately. It lets entries be examined by bare name.
    int dfd = dirfd(dir);
    while (!stop_) {
      errno = 0;
      struct dirent* de = readdir(dir);
      if (!de) break;
      const char* name = de->d_name;
      if (name[0] == '.') continue;  // ".", ".." and hidden entries
      std::u16string wname = qv::FromUtf8(name);
      // Regular entries that the filter leaves out need no stat.
      if (de->d_type == DT_REG && !filter.Match(wname)) continue;
      Entry st;
      if (!StatEntry(dfd, name, &st)) continue;  // gone meanwhile, or a dangling link
      std::string relName = rel.empty() ? std::string(name) : rel + "/" + name;
      if (st.folder) {
        if (req.penetrate) {
          // In this mode folders are only descended into and get no record; their files carry the
          // path relative to the listed folder.
          pending.push_back(relName);
          continue;
        }
        if (req.addOnly) continue;
        auto folder = std::make_unique<CQVListFolder>();
        folder->m_strName = reinterpret_cast<const WCHAR*>(wname.c_str());
        folder->m_nModifyTime = st.mtime;
        folder->m_nCreateTime = st.ctime;
        batch.folders.push_back(std::move(folder));
      } else if (st.file) {
        // Links and entries whose type readdir did not give reach this point untested, so the
        // filter is applied again.
        if (!filter.Match(wname)) continue;
        if (req.minSize > 0 && st.size < req.minSize) continue;
        std::u16string path = prefix16;
        if (!path.empty() && path.back() != u'/') path += u'/';
        path += qv::FromUtf8(relName);
        DWORD flags = 0;
        const WCHAR* wpath = reinterpret_cast<const WCHAR*>(path.c_str());
        // The owner can refuse a file here, before a record is made for it.
        if (!owner->OnFileSearched(wpath, flags)) continue;
        auto file = std::make_shared<CQVListFile>();
        file->m_strName = rel.empty() ? TStringW(reinterpret_cast<const WCHAR*>(wname.c_str()))
                                      : TStringW(reinterpret_cast<const WCHAR*>(qv::FromUtf8(relName).c_str()));
        file->m_nSize = st.size;
        file->m_nModifyTime = st.mtime;
        file->m_nCreateTime = st.ctime;
        // A new record must not start out selected or pass for a folder, whatever the flags say.
        file->m_nState = flags & ~(QVLS_SELECTED | QVLS_FOLDER);
        file->m_info.nSize = file->m_nSize;
        file->m_info.nModifyTime = file->m_nModifyTime;
        file->m_info.nCreateTime = file->m_nCreateTime;
        file->m_nGeneration = req.generation;
        file->m_pOwner = owner;
        // The record is still private to this thread, so the hook can fill it in before other
        // threads see it.
        owner->OnGetFileInfo(file.get(), wpath, file->m_nSize, true);
        batch.files.push_back(std::move(file));
      }
      publish(false);
    }
    closedir(dir);
  }
  // A stopped search drops its unsent batch and posts no end message.
  if (!stop_) publish(true);
  if (!stop_ && !req.addOnly) gThumbnailCache.TouchFolder(req.folder.c_str());
  // The last value is 0 for success, the errno of the failed open (2 for a missing folder), or -1
  // for an add-only search, which thus reports no error.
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
    // Set under the mutex so that a worker between its test and its wait cannot miss the wake-up.
    // Jobs under way are finished before the join returns.
    stop_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

// Orders all indices by nearness to the view: visible ones, then around steps on both sides, then
// the rest below and above. With count 100, view 10 to 19 and around 4, it gives 10 to 19, then
// 20, 9, 21, 8 up to 23, 6, then 24 to 99 and 5 down to 0. The around range becomes 6 to 23.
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
    // The order is built outside the lock, so workers wait only for the swap. Finished items are
    // in it again, so RunThumbJob must cope with indices it has already served.
    order_.swap(order);
    cursor_ = 0;
    ++epoch_;
  }
  cv_.notify_all();
}

bool CThumbLoader::InAround(int index) const { return index >= aroundFirst_.load() && index <= aroundLast_.load(); }

// Offers the whole present order again from its start, for when items have changed but the view
// has not.
void CThumbLoader::Wake() {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    cursor_ = 0;
  }
  cv_.notify_all();
}

// Does not wait for jobs under way. The range 0 to -1 contains no index, so InAround is false
// until the next SetPriority.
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
  // The cursor reaches the end when the last job is handed out, not when it is done, so busy_ must
  // be 0 as well.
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
        // Reported once per stretch of work, with this thread's own count. The mutex is released
        // for the hook, so the queue may have changed meanwhile; the loop tests it again before
        // waiting.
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
      // The index is taken and busy_ raised under one lock, so IsIdle cannot see a gap between
      // them.
      index = order_[cursor_++];
      ++busy_;
    }
    // Runs without the mutex, so other workers go on and the owner can reorder the queue
    // meanwhile. An index may be stale by now if the list has changed.
    if (owner_->RunThumbJob(index, InAround(index))) ++loaded;
    {
      std::lock_guard<std::mutex> lk(mutex_);
      --busy_;
    }
  }
  owner_->OnEndPreviewThread();
}

}  // namespace qvlist
