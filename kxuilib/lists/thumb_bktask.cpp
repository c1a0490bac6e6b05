// The background decoding of thumbnails the cache does not hold.
#include <algorithm>

#include "foundation/sysfunc.h"
#include "kximage/damaged_load.h"
#include "kximage/kximage.h"
#include "kxuilib/lists/list_workers.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/thumbnail_cache.h"

CQVThumbFileBKTask gThumbBKTask;

namespace {
// Jobs waiting per worker before a caller waits: enough to keep the workers
// busy, few enough that a scroll still changes what comes next.
constexpr size_t kQueuedPerThread = 2;
}  // namespace

void CQVThumbFileBKTask::SetThreadCount(int n) {
  Release(true);
  std::lock_guard<std::mutex> lk(mutex_);
  threadCount_ = std::max(1, n);
}

void CQVThumbFileBKTask::EnsureStarted() {
  // Called with mutex_ held.
  if (!threads_.empty()) return;
  if (threadCount_ < 1) threadCount_ = std::max(1, GetProcessorCount() - 1);
  stop_ = false;
  for (int i = 0; i < threadCount_; ++i) threads_.emplace_back(&CQVThumbFileBKTask::Run, this);
}

bool CQVThumbFileBKTask::AddFiles(CQVListFile* record, const WCHAR* path, int index, bool cacheOnly) {
  if (!record || !record->m_pOwner || !path || !*path) return false;
  Job job;
  job.record = record->weak_from_this().lock();
  if (!job.record) return false;
  job.path = path;
  job.index = index;
  job.owner = record->m_pOwner;
  job.generation = record->m_nGeneration;
  job.cacheOnly = cacheOnly;
  if (job.owner->IsDeviceMode()) {
    // One file at a time from a device: on the list's own (single) loader thread.
    {
      std::lock_guard<std::mutex> lk(mutex_);
      ++running_[job.owner];
    }
    Process(job);
    std::lock_guard<std::mutex> lk(mutex_);
    if (--running_[job.owner] == 0) running_.erase(job.owner);
    spaceCv_.notify_all();
    return true;
  }
  std::unique_lock<std::mutex> lk(mutex_);
  // No new workers while a release waits for the old ones: they would reset
  // the stop flag under them, and the release would wait for ever. The
  // caller decodes the file itself.
  if (releasing_ > 0) return false;
  EnsureStarted();
  spaceCv_.wait(lk, [this] { return stop_ || queue_.size() < kQueuedPerThread * threads_.size(); });
  if (stop_) return false;
  queue_.push_back(std::move(job));
  cv_.notify_one();
  return true;
}

void CQVThumbFileBKTask::RemoveOwner(CQVPicListView* owner) {
  std::unique_lock<std::mutex> lk(mutex_);
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [owner](const Job& j) { return j.owner == owner; }),
               queue_.end());
  spaceCv_.notify_all();
  spaceCv_.wait(lk, [&] { return running_.find(owner) == running_.end(); });
}

void CQVThumbFileBKTask::Release(bool wait) {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    stop_ = true;
    ++releasing_;
    if (!wait) queue_.clear();
    threads.swap(threads_);
  }
  cv_.notify_all();
  spaceCv_.notify_all();
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
  std::lock_guard<std::mutex> lk(mutex_);
  queue_.clear();
  --releasing_;
}

int CQVThumbFileBKTask::GetQueuedCount() {
  std::lock_guard<std::mutex> lk(mutex_);
  return static_cast<int>(queue_.size());
}

void CQVThumbFileBKTask::Run() {
  qvlist::LowerThreadPriority();
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lk(mutex_);
      cv_.wait(lk, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopped and drained
      job = std::move(queue_.front());
      queue_.pop_front();
      ++running_[job.owner];
      spaceCv_.notify_all();
    }
    Process(job);
    {
      std::lock_guard<std::mutex> lk(mutex_);
      if (--running_[job.owner] == 0) running_.erase(job.owner);
    }
    spaceCv_.notify_all();
  }
}

void CQVThumbFileBKTask::Process(const Job& job) {
  // A folder left meanwhile: nothing is decoded for it.
  if (job.owner->GetGeneration() != job.generation || job.owner->m_bStop.load()) return;
  CKXImage thumb;
  SIZE full{0, 0};
  bool ok = LoadThumbnailKeepingDamaged(thumb, job.path.c_str(), kThumbnailSide, &full);
  ++decoded_;
  // Stored for the file as it is now; a file gone meanwhile stores nothing.
  gThumbnailCache.SaveThumbnail(job.path.c_str(), ok ? &thumb : nullptr, full.cx, full.cy);
  if (job.cacheOnly) {
    std::lock_guard<CQVPicListView::ListMutex> lk(job.owner->GetListMutex());
    job.record->m_nDiskState = 2;
    return;
  }
  if (!ok) {
    job.owner->StoreThumbnail(job.record.get(), nullptr, false, QVLOAD_FAILED, job.generation);
    return;
  }
  {
    std::lock_guard<CQVPicListView::ListMutex> lk(job.owner->GetListMutex());
    job.record->m_info.nWidth = full.cx;
    job.record->m_info.nHeight = full.cy;
    job.record->m_info.nBpp = thumb.GetBpp();
  }
  auto* image = new CQVImageFile;
  image->Transfer(thumb);
  job.owner->PrepareThumbnail(image);
  job.owner->StoreThumbnail(job.record.get(), image, false, QVLOAD_DONE, job.generation);
}
