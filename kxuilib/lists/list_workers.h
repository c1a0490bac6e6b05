// The two workers of a list: the folder search, which reads a folder and
// hands sorted batches to the list (the first at once), and the thumbnail
// loader, a pool whose next job is always taken in the list's priority
// order (visible items, then a screen around them, then the rest).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/tstring.h"

class CQVPicListView;

namespace qvlist {

// Private messages of the list base.
constexpr unsigned kMsgSearchBatch = 0x0C40;  // wParam: low bits of the generation
constexpr unsigned kMsgSearchEnd = 0x0C41;    // wParam: generation bits, lParam: errno or 0
constexpr unsigned kMsgThumbReady = 0x0C42;   // wParam: generation bits, lParam: item index

// Workers run a little below the window's thread, so a busy machine still
// answers the user first.
void LowerThreadPriority();

struct SearchRequest {
  TStringW folder;
  TStringW filter;
  uint64_t generation = 0;
  bool penetrate = false;
  int64_t minSize = 0;
  int sortType = 0;
  bool ascend = true;
  bool addOnly = false;  // only files not listed yet join (the listing stays)
};

class CFolderSearch {
 public:
  explicit CFolderSearch(CQVPicListView* owner) : owner_(owner) {}
  ~CFolderSearch() { Stop(); }
  void Start(const SearchRequest& request);
  // Asks the worker to end and waits for it (it ends within one entry).
  void Stop();

 private:
  void Run(SearchRequest request);

  CQVPicListView* owner_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

class CThumbLoader {
 public:
  explicit CThumbLoader(CQVPicListView* owner) : owner_(owner) {}
  ~CThumbLoader() { Stop(); }
  // Starts (or resizes to) threads workers.
  void Start(int threads);
  void Stop();
  // The order in which items are taken: visible first..last, then around
  // them up to `around` items each way, then the rest. count is the item count.
  void SetPriority(int first, int last, int around, int count);
  // New work may exist (a batch arrived, a record was reset).
  void Wake();
  // Forget everything queued (the folder was left).
  void Reset();
  bool InAround(int index) const;
  int GetThreadCount() const { return static_cast<int>(threads_.size()); }
  bool IsIdle();

 private:
  void Run();

  CQVPicListView* owner_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<int> order_;
  size_t cursor_ = 0;
  std::atomic<int> aroundFirst_{0}, aroundLast_{-1};
  uint64_t epoch_ = 0;
  int busy_ = 0;
  bool stop_ = false;
};

}  // namespace qvlist
