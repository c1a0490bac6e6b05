// CQVImageCache: the pictures a viewer shows and the frame lists draw from,
// loaded whole (all frames, upright) on two decode threads (one on devices)
// and kept while they fit: at most n entries within a memory budget (1 GiB
// by default), the least recently used going first, never one a window
// holds. Answers come back through CQVImageCacheCB on the cache's threads as
// reference-counted CKXCacheImage pictures.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/tstring.h"
#include "kxuilib/lists/qvimagefile.h"

class CQVListFile;

// A cached picture. The cache owns it; a window that keeps it calls AddRef
// and Release. The cache never drops a picture whose count is above 0.
class CKXCacheImage : public CQVImageFile {
 public:
  int AddRef() { return ++refs_; }
  int Release();
  int GetRef() const { return refs_.load(); }

  TStringW m_strPath;
  int64_t m_nFileSize = 0;
  int64_t m_nFileTime = 0;  // last write, seconds since 1970
  int m_nUserType = 0;      // what the owner stores with it (a frame's type bits)
  bool m_bShellItem = false;
  bool m_bDamaged = false;  // a cut or damaged file: the part that decoded, the rest grey
  // The first frame shrunk into the cache's fit box, made on the loading
  // thread so a window fitting it only draws; null when none was made.
  QImage m_fitted;
  // A JPEG decoded at a reduced DCT scale for the fitted view (1: whole).
  // The full size is that of the upright picture in either case.
  int m_nJpegScale = 1;
  long FullWidth() const { return m_nFullW > 0 ? m_nFullW : static_cast<long>(GetWidth()); }
  long FullHeight() const { return m_nFullH > 0 ? m_nFullH : static_cast<long>(GetHeight()); }
  bool IsReduced() const { return m_nJpegScale > 1; }

 private:
  long m_nFullW = 0, m_nFullH = 0;
  friend class CQVImageCache;
  std::atomic<int> refs_{0};
  bool orphan_ = false;  // left the cache while held: goes with its last Release
  uint64_t lastUse_ = 0;
};

// Answers of the cache, called on its threads (or at once on the caller's
// when the picture is there already). They should only compare, count a
// reference and post.
class CQVImageCacheCB {
 public:
  virtual ~CQVImageCacheCB() = default;
  virtual bool OnImageReady(CKXCacheImage* image, const WCHAR* path) { return false; }
  virtual bool OnImageFailed(const WCHAR* path, const WCHAR* message) { return false; }
  // After a file was loaded, before it is handed out (the owner may note things in it).
  virtual bool OnImageLoaded(CKXCacheImage* image, const WCHAR* path) { return false; }
  virtual bool OnTaskStart(const WCHAR* path) { return false; }
};

class CQVImageCache {
 public:
  CQVImageCache() = default;
  ~CQVImageCache() { Release(true); }
  CQVImageCache(const CQVImageCache&) = delete;
  CQVImageCache& operator=(const CQVImageCache&) = delete;

  // count pictures at most; flags unused (0).
  bool Init(int count, int flags = 0);
  // Stops the threads (running loads end first with wait) and empties the cache.
  void Release(bool wait = true);
  // Drops every picture nobody holds.
  void ClearCache();
  void SetCB(CQVImageCacheCB* cb);
  // Drops the references windows hold (a window that closed).
  void ResetRef();
  void SetMemoryBudget(int64_t bytes);
  // 1: one load at a time (devices); 0: the default two.
  void ChangeMaxTaskCount(int count);
  // The window size pictures larger than it are fitted into as they load
  // (0 x 0: none). Pictures already here keep the fit they have.
  void SetFitBox(int w, int h);
  // The displayed size of a w x h picture fitted into box w x h, proportions kept.
  static QSize FitInBox(int srcW, int srcH, int boxW, int boxH);
  // The pixel size of a w x h picture drawn at scale.
  static QSize ScaledSize(int srcW, int srcH, float scale);

  // Asks for the picture of path (for the list item, which may be null):
  // true when it is here and was answered at once, false when it is loading.
  bool LoadRealImage(CQVListFile* item, const WCHAR* path);
  // The same for an item of a removable volume or device.
  bool LoadShellImage(CQVListFile* item, const WCHAR* path);
  // Asks for the whole picture (never DCT-reduced) on the cache's threads,
  // first in line: true when it is here and was answered at once. It takes
  // the place of a reduced one; a failure is not reported (the reduced one serves).
  bool LoadWholeImage(CQVListFile* item, const WCHAR* path);
  // The picture when it is here (size and time 0 take any); no reference is added.
  CKXCacheImage* GetImage(const WCHAR* path, int64_t size = 0, int64_t time = 0);
  // Whether a load of path is queued (or, with running, also under way).
  bool IsImageTaskExist(const WCHAR* path, int64_t size = 0, int64_t time = 0, bool running = true);
  // Loads now, on the calling thread, reduced to fit w x h (0: whole, never a
  // DCT-reduced one); the picture stays in the cache; null when it cannot be read.
  CKXCacheImage* LoadImageW(const WCHAR* path, int w, int h);
  // Forgets queued loads and waits up to ms for running ones (before files
  // are deleted or moved); true when none runs any more.
  bool WaitForTasks(int ms);

  int GetCount();
  int64_t GetMemoryBytes();
  int GetMaxTaskCount() const { return maxTasks_.load(); }

 private:
  struct Task {
    TStringW path;
    int64_t size = 0, time = 0;
    bool shell = false;
    bool whole = false;  // no DCT reduction
  };
  bool Request(CQVListFile* item, const WCHAR* path, bool shell, bool whole = false);
  void Run();
  CKXCacheImage* Insert(CKXCacheImage* image);  // under mutex_
  void Trim();                                  // under mutex_
  CKXCacheImage* Find(const TStringW& path, int64_t size, int64_t time);  // under mutex_
  // boxW x boxH: a JPEG is decoded at the largest DCT reduction still at least its fit there.
  static CKXCacheImage* Load(const TStringW& path, int w, int h, QString* error, int boxW = 0, int boxH = 0);
  static int JpegScaleFor(const TStringW& path, int boxW, int boxH);
  static void MakeFitted(CKXCacheImage* image, int boxW, int boxH);
  static int64_t Bytes(const CKXCacheImage* e);

  // Calls fn with the callback when one is set; SetCB waits for such calls,
  // so a window can unhook itself and be destroyed safely.
  void WithCB(const std::function<void(CQVImageCacheCB*)>& fn);
  std::mutex mutex_;
  std::condition_variable cv_, idleCv_, cbCv_;
  int cbCalls_ = 0;  // under mutex_
  std::list<CKXCacheImage*> entries_;  // most recently used at the front
  std::deque<Task> queue_;
  std::vector<TStringW> running_;
  std::vector<std::thread> threads_;
  CQVImageCacheCB* cb_ = nullptr;
  int count_ = 20;
  int fitW_ = 0, fitH_ = 0;
  int64_t budget_ = int64_t(1) << 30;
  std::atomic<int> maxTasks_{2};
  uint64_t clock_ = 0;
  bool stop_ = false;
};
