/*
 * Keeps decoded pictures in memory and loads missing ones on two background threads, reporting to
 * a callback. Request answers from entries_ or puts a task on queue_; Run takes it, decodes
 * through Load and stores the result with Insert, which has Trim enforce the limits. entries_ runs
 * from most to least recently used, and Trim passes over entries with references. mutex_ guards
 * the lists and counters, and callbacks run without it. Find, Trim and Insert expect the caller to
 * hold it.
 */
#include "kxuilib/lists/image_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "kximage/codecs/codec.h"
#include "kximage/damaged_load.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/lists/list_workers.h"
#include "platform/ui/ui_text.h"
#include "platform/win/text.h"

// While the cache lists a picture, reaching 0 only makes it removable. Once orphaned it belongs to
// its holders, and the last Release deletes it, so the pointer must not be used afterwards.
int CKXCacheImage::Release() {
  int left = --refs_;
  if (left <= 0 && orphan_) delete this;
  return left < 0 ? 0 : left;
}

namespace {

bool Stamp(const TStringW& path, int64_t* size, int64_t* time) {
  struct stat st;
  if (stat(qv::ToUtf8(path.c_str()).c_str(), &st) != 0) return false;
  *size = static_cast<int64_t>(st.st_size);
  *time = static_cast<int64_t>(st.st_mtim.tv_sec);
  return true;
}

// A JPEG file's size from its header (the frame header follows the metadata
// blocks, 64 KB each at most); false for anything else.
bool JpegFileSize(const TStringW& path, long* w, long* h) {
  std::ifstream in(qv::ToUtf8(path.c_str()), std::ios::binary);
  if (!in) return false;
  // 1 << 20 bytes leave room for about sixteen 64 KB metadata blocks ahead of the frame header. A
  // shorter file is handled by passing on the count actually read.
  std::vector<BYTE> head(1 << 20);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  return kx::JpegHeaderSize(head.data(), static_cast<size_t>(in.gcount()), w, h);
}

// A size or time of 0 matches any value, so a caller that knows only the path still finds the
// picture.
bool Matches(const CKXCacheImage* e, const TStringW& path, int64_t size, int64_t time) {
  return e->m_strPath == path && (size == 0 || e->m_nFileSize == size) && (time == 0 || e->m_nFileTime == time);
}

}  // namespace

bool CQVImageCache::Init(int count, int) {
  // Old threads are joined and old entries dropped first, so a repeated Init cannot leave more
  // than two workers running.
  Release(true);
  std::lock_guard<std::mutex> lk(mutex_);
  count_ = std::max(1, count);
  stop_ = false;
  for (int i = 0; i < 2; ++i) threads_.emplace_back(&CQVImageCache::Run, this);
  return true;
}

void CQVImageCache::Release(bool wait) {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    stop_ = true;
    queue_.clear();
    // The threads are moved out under the lock but joined without it, because a worker needs
    // mutex_ to finish. With wait set, this must not run on a worker, which would be joining
    // itself.
    threads.swap(threads_);
  }
  cv_.notify_all();
  for (std::thread& t : threads) {
    if (wait && t.joinable())
      t.join();
    else if (t.joinable())
      t.detach();
  }
  std::lock_guard<std::mutex> lk(mutex_);
  // Held pictures cannot be deleted here. They leave the list as orphans, and their last holder
  // frees them.
  for (CKXCacheImage* e : entries_) {
    if (e->GetRef() > 0)
      e->orphan_ = true;
    else
      delete e;
  }
  entries_.clear();
}

void CQVImageCache::ClearCache() {
  std::lock_guard<std::mutex> lk(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Held pictures stay listed and can still be found, unlike in Release.
    if ((*it)->GetRef() > 0) {
      ++it;
      continue;
    }
    delete *it;
    it = entries_.erase(it);
  }
}

void CQVImageCache::SetCB(CQVImageCacheCB* cb) {
  std::unique_lock<std::mutex> lk(mutex_);
  cb_ = cb;
  // After this returns, no call into the previous callback is still running, so its owner may
  // destroy it. Calling SetCB from inside a callback would wait for itself forever.
  cbCv_.wait(lk, [this] { return cbCalls_ == 0; });
}

// The pointer is read and the call counted under one lock, so SetCB cannot slip in between. fn
// runs unlocked, which lets a callback use the cache again. With no callback set, fn is skipped.
void CQVImageCache::WithCB(const std::function<void(CQVImageCacheCB*)>& fn) {
  CQVImageCacheCB* cb;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    cb = cb_;
    if (!cb) return;
    ++cbCalls_;
  }
  fn(cb);
  {
    std::lock_guard<std::mutex> lk(mutex_);
    --cbCalls_;
  }
  cbCv_.notify_all();
}

void CQVImageCache::ResetRef() {
  std::lock_guard<std::mutex> lk(mutex_);
  // Drops the holds on all listed entries, so Trim may delete pictures that were held until now.
  // Orphans are no longer listed and keep their counts.
  for (CKXCacheImage* e : entries_) e->refs_ = 0;
  Trim();
}

void CQVImageCache::SetMemoryBudget(int64_t bytes) {
  std::lock_guard<std::mutex> lk(mutex_);
  budget_ = std::max<int64_t>(0, bytes);
  Trim();
}

void CQVImageCache::ChangeMaxTaskCount(int count) {
  // There are two worker threads, so any count other than 1 means both. The wake-up lets a waiting
  // worker test the new limit.
  maxTasks_ = count == 1 ? 1 : 2;
  cv_.notify_all();
}

void CQVImageCache::SetFitBox(int w, int h) {
  std::lock_guard<std::mutex> lk(mutex_);
  // A 0 in either direction turns fitting off: pictures are then decoded whole and get no fitted
  // copy.
  fitW_ = std::max(0, w);
  fitH_ = std::max(0, h);
}

QSize CQVImageCache::FitInBox(int srcW, int srcH, int boxW, int boxH) {
  if (srcW <= 0 || srcH <= 0 || boxW <= 0 || boxH <= 0) return QSize();
  const float ratio = static_cast<float>(srcW) / srcH;
  // The side that is relatively longer takes the box's full length: 4000 x 2000 in 1000 x 1000
  // gives 1000 x 500, and 2000 x 4000 gives 500 x 1000. Small pictures are enlarged to the box as
  // well.
  if (ratio > static_cast<float>(boxW) / boxH) return QSize(boxW, static_cast<int>(boxW / ratio));
  return QSize(static_cast<int>(boxH * ratio), boxH);
}

QSize CQVImageCache::ScaledSize(int srcW, int srcH, float scale) {
  return QSize(std::max(1, static_cast<int>(srcW * scale)), std::max(1, static_cast<int>(srcH * scale)));
}

// Run calls this before Insert, while the picture is not yet in the list, so the slow zoom needs
// no lock. Animations and pictures that already fit get no copy.
void CQVImageCache::MakeFitted(CKXCacheImage* image, int boxW, int boxH) {
  const int w = static_cast<int>(image->FullWidth()), h = static_cast<int>(image->FullHeight());
  if (boxW <= 0 || boxH <= 0 || image->GetNumFrames() > 1 || (w <= boxW && h <= boxH)) return;
  // The same steps as a window fitting it: the fitted width of the whole
  // picture gives the scale, whatever size it was decoded at.
  const QSize shown = FitInBox(w, h, boxW, boxH);
  // A very thin picture can truncate to 0: 5000 x 1 in a box of 100 x 100 gives a height of 0.
  if (shown.isEmpty()) return;
  const QSize size = ScaledSize(w, h, static_cast<float>(shown.width()) / w);
  CKXImage small;
  if (!image->Zoom(size.width(), size.height(), &small)) return;
  const QImage q = small.ToQImage();
  // These are the formats Qt's raster painter draws fastest, so the conversion is paid here and
  // not at each paint.
  image->m_fitted = q.convertToFormat(q.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

int CQVImageCache::JpegScaleFor(const TStringW& path, int boxW, int boxH) {
  if (boxW <= 0 || boxH <= 0) return 1;
  long w = 0, h = 0;
  if (!JpegFileSize(path, &w, &h)) return 1;
  // Its orientation is only known after the decode: the reduction must do for both.
  const QSize fits[2] = {FitInBox(w, h, boxW, boxH), FitInBox(h, w, boxW, boxH)};
  // Takes the strongest reduction that still covers the fitted size both upright and turned. For
  // 4000 x 2000 in 1000 x 1000, 8 gives 500 x 250, which is too small, and 4 gives 1000 x 500,
  // which just covers it.
  for (int s : {8, 4, 2}) {
    const long rw = (w + s - 1) / s, rh = (h + s - 1) / s;  // as the decoder rounds
    if (rw >= fits[0].width() && rh >= fits[0].height() && rh >= fits[1].width() && rw >= fits[1].height()) return s;
  }
  return 1;
}

// The fitted copy counts too, so the budget covers everything an entry keeps.
int64_t CQVImageCache::Bytes(const CKXCacheImage* e) { return e->GetSize() + e->m_fitted.sizeInBytes(); }

int CQVImageCache::GetCount() {
  std::lock_guard<std::mutex> lk(mutex_);
  return static_cast<int>(entries_.size());
}

int64_t CQVImageCache::GetMemoryBytes() {
  std::lock_guard<std::mutex> lk(mutex_);
  int64_t total = 0;
  for (CKXCacheImage* e : entries_) total += Bytes(e);
  return total;
}

// A hit also moves to the front, so looking a picture up protects it from trimming for longer.
// splice relinks the node without copying it, and the loop ends there because the order has
// changed.
CKXCacheImage* CQVImageCache::Find(const TStringW& path, int64_t size, int64_t time) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!Matches(*it, path, size, time)) continue;
    CKXCacheImage* e = *it;
    entries_.splice(entries_.begin(), entries_, it);  // now the most recent
    e->lastUse_ = ++clock_;
    return e;
  }
  return nullptr;
}

void CQVImageCache::Trim() {
  int64_t bytes = 0;
  for (CKXCacheImage* e : entries_) bytes += Bytes(e);
  // From the least recently used end; held pictures stay whatever it costs.
  for (auto it = entries_.end(); it != entries_.begin();) {
    --it;
    // Both limits must hold before it stops. With a limit of 3 and entries A B C D E, E held, it
    // skips E, deletes D and C, and leaves A, B and E.
    if (static_cast<int>(entries_.size()) <= count_ && bytes <= budget_) break;
    if ((*it)->GetRef() > 0) continue;
    bytes -= Bytes(*it);
    delete *it;
    // erase returns the entry behind the deleted one, so the decrement at the top moves on towards
    // the front.
    it = entries_.erase(it);
  }
}

// Takes over the picture and may delete it in favour of the one already listed, so callers must go
// on with the returned pointer. That pointer carries no reference.
CKXCacheImage* CQVImageCache::Insert(CKXCacheImage* image) {
  // A picture of the same file that came first wins; the newer one goes.
  // A whole one replaces a DCT-reduced one (which goes with its last holder).
  if (CKXCacheImage* there = Find(image->m_strPath, image->m_nFileSize, image->m_nFileTime)) {
    // 1 is whole and larger numbers are stronger reductions: a new 4 gives way to a listed 1, a
    // new 1 replaces a listed 4, and equals keep the listed one.
    if (image->m_nJpegScale >= there->m_nJpegScale) {
      delete image;
      return there;
    }
    if (image->m_fitted.isNull()) image->m_fitted = there->m_fitted;
    entries_.remove(there);
    if (there->GetRef() > 0)
      there->orphan_ = true;
    else
      delete there;
  }
  image->lastUse_ = ++clock_;
  entries_.push_front(image);
  // Over budget, Trim could otherwise delete even this newest entry before it is returned.
  image->AddRef();  // kept while the cache trims around it
  Trim();
  image->refs_--;
  return image;
}

CKXCacheImage* CQVImageCache::GetImage(const WCHAR* path, int64_t size, int64_t time) {
  if (!path || !*path) return nullptr;
  std::lock_guard<std::mutex> lk(mutex_);
  return Find(TStringW(path), size, time);
}

bool CQVImageCache::IsImageTaskExist(const WCHAR* path, int64_t size, int64_t time, bool running) {
  if (!path || !*path) return false;
  std::lock_guard<std::mutex> lk(mutex_);
  for (const Task& t : queue_)
    if (t.path == path && (size == 0 || t.size == size) && (time == 0 || t.time == time)) return true;
  if (running)
    for (const TStringW& p : running_)
      if (p == path) return true;
  return false;
}

// True means the cache had the picture and the callback has already been called on this thread.
// False means the answer, if one comes, arrives later from a worker.
bool CQVImageCache::Request(CQVListFile* item, const WCHAR* path, bool shell, bool whole) {
  if (!path || !*path) return false;
  Task t;
  t.path = path;
  t.shell = shell;
  t.whole = whole;
  if (item) {
    t.size = item->m_nSize;
    t.time = item->m_nModifyTime;
  } else {
    Stamp(t.path, &t.size, &t.time);
  }
  CKXCacheImage* hit;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    hit = Find(t.path, t.size, t.time);
    if (hit && whole && hit->IsReduced()) hit = nullptr;
    if (hit) {
      // Taken under the same lock as the lookup; otherwise a trim on another thread could delete
      // the picture before the callback sees it.
      hit->AddRef();  // held through the answer
    } else {
      auto same = [&](const Task& q) { return q.path == t.path && q.whole == whole; };
      bool queued = std::any_of(queue_.begin(), queue_.end(), same);
      // A whole load is wanted even while a reduced one of the file runs.
      bool runs = !whole && std::any_of(running_.begin(), running_.end(), [&](const TStringW& r) { return r == t.path; });
      // The newest request goes first: it is what the viewer shows now.
      if (!queued && !runs) queue_.push_front(t);
      else if (queued) {
        // A repeated request moves the waiting task to the front and adds no second one.
        auto it = std::find_if(queue_.begin(), queue_.end(), same);
        Task moved = *it;
        queue_.erase(it);
        queue_.push_front(moved);
      }
    }
  }
  if (!hit) {
    cv_.notify_one();
    return false;
  }
  WithCB([&](CQVImageCacheCB* cb) { cb->OnImageReady(hit, path); });
  hit->Release();
  return true;
}

bool CQVImageCache::LoadRealImage(CQVListFile* item, const WCHAR* path) { return Request(item, path, false); }
bool CQVImageCache::LoadWholeImage(CQVListFile* item, const WCHAR* path) {
  return Request(item, path, item && item->IsShellItem(), true);
}

bool CQVImageCache::LoadShellImage(CQVListFile* item, const WCHAR* path) { return Request(item, path, true); }

CKXCacheImage* CQVImageCache::Load(const TStringW& path, int w, int h, QString* error, int boxW, int boxH) {
  auto* img = new CKXCacheImage;
  img->m_strPath = path;
  const int scale = JpegScaleFor(path, boxW, boxH);
  img->SetJpegScale(static_cast<BYTE>(scale));
  // A cut or damaged photo shows the part that decodes, as other viewers do.
  if (!Stamp(path, &img->m_nFileSize, &img->m_nFileTime) ||
      !LoadFileKeepingDamaged(*img, path.c_str(), &img->m_bDamaged)) {
    if (error) {
      *error = qv::UiTr(QStringLiteral("Fail to load this picture"));
      const char* why = img->GetLastError();
      if (why && *why) *error += QStringLiteral(" (") + QString::fromUtf8(why) + QStringLiteral(")");
    }
    delete img;
    return nullptr;
  }
  img->SetJpegScale(1);
  long fullW = 0, fullH = 0;
  if (scale > 1 && img->GetNumFrames() <= 1) {
    // The header's size, not the reduced one times the scale (the decoder rounds up).
    if (!JpegFileSize(path, &fullW, &fullH)) fullW = fullH = 0;
  }
  // Read before the turn because the header's size needs the same treatment: orientations 5 to 8
  // exchange width and height.
  const BYTE orientation = img->GetExifOrientation();
  img->RotateExif();
  if (orientation >= 5 && orientation <= 8) std::swap(fullW, fullH);
  // The reduction is recorded only if the decoded size proves it took place. A header of 4001 x
  // 3000 at scale 4 must have given 1001 x 750; otherwise the picture counts as whole.
  if (fullW > 0 && (fullW + scale - 1) / scale == static_cast<long>(img->GetWidth()) &&
      (fullH + scale - 1) / scale == static_cast<long>(img->GetHeight())) {
    img->m_nJpegScale = scale;
    img->m_nFullW = fullW;
    img->m_nFullH = fullH;
  }
  if (w > 0 && h > 0) img->ResampleInFrame(w, h, true);
  return img;
}

CKXCacheImage* CQVImageCache::LoadImageW(const WCHAR* path, int w, int h) {
  if (!path || !*path) return nullptr;
  TStringW p(path);
  int64_t size = 0, time = 0;
  // The file is checked before the cache, so a picture whose file has gone is not served from
  // memory.
  if (!Stamp(p, &size, &time)) return nullptr;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    CKXCacheImage* hit = Find(p, size, time);
    if (hit && (w <= 0 ? !hit->IsReduced()
                       : static_cast<int>(hit->GetWidth()) <= w && static_cast<int>(hit->GetHeight()) <= h))
      return hit;
  }
  CKXCacheImage* img = Load(p, w, h, nullptr);
  if (!img) return nullptr;
  WithCB([&](CQVImageCacheCB* cb) { cb->OnImageLoaded(img, path); });
  std::lock_guard<std::mutex> lk(mutex_);
  // A whole picture of the file stays; a reduced one takes its place otherwise.
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (Matches(*it, p, size, time) && (*it)->GetRef() == 0) {
      delete *it;
      entries_.erase(it);
      break;
    }
  return Insert(img);
}

bool CQVImageCache::WaitForTasks(int ms) {
  std::unique_lock<std::mutex> lk(mutex_);
  // Without this the workers would go on to the next task and running_ might not empty in time.
  // Loads already running are not cut, and false means the time ran out first.
  queue_.clear();
  return idleCv_.wait_for(lk, std::chrono::milliseconds(std::max(0, ms)), [this] { return running_.empty(); });
}

void CQVImageCache::Run() {
  qvlist::LowerThreadPriority();
  for (;;) {
    Task t;
    {
      std::unique_lock<std::mutex> lk(mutex_);
      cv_.wait(lk, [this] {
        return stop_ || (!queue_.empty() && static_cast<int>(running_.size()) < maxTasks_.load());
      });
      if (stop_) return;
      t = queue_.front();
      queue_.pop_front();
      // Entered under the same lock as the pop, so a task cannot look finished while it changes
      // lists.
      running_.push_back(t.path);
    }
    WithCB([&](CQVImageCacheCB* cb) { cb->OnTaskStart(t.path.c_str()); });
    // Both values are copied once, so the decode and the fitted copy use the same box even if
    // SetFitBox is called meanwhile.
    int boxW, boxH;
    {
      std::lock_guard<std::mutex> lk(mutex_);
      boxW = fitW_;
      boxH = fitH_;
    }
    QString error;
    CKXCacheImage* img = nullptr;
    if (t.whole) {
      // Asked twice, or loaded whole meanwhile: the one here answers.
      std::lock_guard<std::mutex> lk(mutex_);
      CKXCacheImage* there = Find(t.path, t.size, t.time);
      if (there && !there->IsReduced()) {
        img = there;
        img->AddRef();
      }
    }
    if (img) {
      {
        std::lock_guard<std::mutex> lk(mutex_);
        // Erases a single entry, since a reduced and a whole load of one file may run together,
        // each with its own.
        running_.erase(std::find(running_.begin(), running_.end(), t.path));
      }
      idleCv_.notify_all();
      cv_.notify_all();
      WithCB([&](CQVImageCacheCB* cb) { cb->OnImageReady(img, t.path.c_str()); });
      img->Release();
      continue;
    }
    // Decoded only as large as the window shows it; a zoom beyond asks for the whole one.
    img = Load(t.path, 0, 0, &error, t.whole ? 0 : boxW, t.whole ? 0 : boxH);
    if (img) {
      img->m_bShellItem = t.shell;
      WithCB([&](CQVImageCacheCB* cb) { cb->OnImageLoaded(img, t.path.c_str()); });
      // A whole load follows a reduced one: that one's fitted copy is taken over (Insert).
      if (!t.whole) MakeFitted(img, boxW, boxH);
    }
    {
      std::lock_guard<std::mutex> lk(mutex_);
      if (img) {
        // Insert may hand back another picture and delete this one. The reference is added before
        // the lock opens, so nothing can trim the result first.
        img = Insert(img);
        img->AddRef();  // held through the answer
      }
      running_.erase(std::find(running_.begin(), running_.end(), t.path));
    }
    // The first wakes WaitForTasks, the second a worker held back by the task limit. The callback
    // below can still be running when WaitForTasks returns; SetCB is what waits for it.
    idleCv_.notify_all();
    cv_.notify_all();
    if (img) {
      WithCB([&](CQVImageCacheCB* cb) { cb->OnImageReady(img, t.path.c_str()); });
      img->Release();
    } else if (!t.whole) {
      TStringW msg(reinterpret_cast<const WCHAR*>(error.utf16()));
      WithCB([&](CQVImageCacheCB* cb) { cb->OnImageFailed(t.path.c_str(), msg.c_str()); });
    }
  }
}
