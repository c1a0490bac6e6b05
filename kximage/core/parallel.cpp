#include "kximage/core/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <exception>
#include <thread>
#include <vector>

#include "kximage/ximage.h"

namespace kx {
namespace {

thread_local bool t_inPool = false;

// A fixed pool; a job is a counter of chunks that callers and workers share.
class Pool {
 public:
  Pool() {
    unsigned n = std::thread::hardware_concurrency();
    n = std::max(1u, std::min(n, 8u));
    for (unsigned i = 1; i < n; ++i) m_threads.emplace_back([this] { Work(); });
    m_size = static_cast<int>(n);
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> l(m_mutex);
      m_stop = true;
    }
    m_cv.notify_all();
    for (auto& t : m_threads) t.join();
  }
  int Size() const { return m_size; }

  struct Job {
    std::atomic<long> next{0};
    std::atomic<long> done{0};
    long count = 0;
    const std::function<void(long)>* fn = nullptr;
    std::exception_ptr error;  // the first chunk that threw; the caller gets it
    std::atomic<bool> failed{false};
    std::mutex m;
    std::condition_variable cv;
  };

  void Run(long chunks, const std::function<void(long)>& fn) {
    if (chunks <= 0) return;
    if (chunks == 1 || m_threads.empty() || t_inPool) {
      for (long i = 0; i < chunks; ++i) fn(i);
      return;
    }
    auto job = std::make_shared<Job>();
    job->count = chunks;
    job->fn = &fn;
    {
      std::lock_guard<std::mutex> l(m_mutex);
      m_jobs.push_back(job);
    }
    m_cv.notify_all();
    Drain(*job);
    std::unique_lock<std::mutex> l(job->m);
    job->cv.wait(l, [&] { return job->done.load() == job->count; });
    if (job->error) std::rethrow_exception(job->error);
  }

 private:
  static void Drain(Job& job) {
    for (;;) {
      long i = job.next.fetch_add(1);
      if (i >= job.count) return;
      // A throwing kernel must not end the process from a worker thread: the
      // exception is carried back to the caller and later chunks are skipped.
      if (!job.failed.load()) {
        try {
          (*job.fn)(i);
        } catch (...) {
          std::lock_guard<std::mutex> l(job.m);
          if (!job.error) job.error = std::current_exception();
          job.failed = true;
        }
      }
      if (job.done.fetch_add(1) + 1 == job.count) {
        std::lock_guard<std::mutex> l(job.m);
        job.cv.notify_all();
      }
    }
  }
  void Work() {
    t_inPool = true;
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> l(m_mutex);
        m_cv.wait(l, [&] { return m_stop || !m_jobs.empty(); });
        if (m_stop) return;
        job = m_jobs.front();
        if (job->next.load() >= job->count) {
          m_jobs.pop_front();
          continue;
        }
      }
      Drain(*job);
    }
  }

  std::vector<std::thread> m_threads;
  std::deque<std::shared_ptr<Job>> m_jobs;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_stop = false;
  int m_size = 1;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

int PoolSize() { return ThePool().Size(); }

void ParallelFor(long n, const std::function<void(long)>& kernel) {
  if (n <= 0) return;
  long chunks = std::min<long>(n, PoolSize() * 4L);
  ThePool().Run(chunks, [&](long c) {
    long a = n * c / chunks, b = n * (c + 1) / chunks;
    for (long i = a; i < b; ++i) kernel(i);
  });
}

namespace {
bool RunRows(CxImage& owner, long y0, long n, const BYTE* sel, long w,
             const std::function<void(long, const BYTE*)>& kernel) {
  owner.SetProgress(0);
  if (n <= 0) {
    owner.SetProgress(100);
    return owner.GetEscape() == 0;
  }
  std::atomic<long> rows{0};
  std::atomic<bool> stopped{false};
  // Small chunks keep the escape check and progress responsive.
  long chunks = std::min<long>(n, std::max<long>(PoolSize() * 8L, n / 64));
  ThePool().Run(chunks, [&](long c) {
    long a = y0 + n * c / chunks, b = y0 + n * (c + 1) / chunks;
    for (long y = a; y < b; ++y) {
      if (owner.GetEscape() != 0) {
        stopped = true;
        return;
      }
      kernel(y, sel ? sel + static_cast<size_t>(y) * w : nullptr);
    }
    long done = rows.fetch_add(b - a) + (b - a);
    owner.SetProgress(done * 100 / n);
  });
  if (stopped) return false;
  owner.SetProgress(100);
  return true;
}
}  // namespace

bool ForEachRow(CxImage& img, long y0, long y1, const RowKernel& kernel) {
  if (!img.IsValid()) return false;
  y0 = std::max(0L, y0);
  y1 = std::min<long>(y1, img.GetHeight());
  return RunRows(img, y0, y1 - y0, img.GetSelectionMask(), img.GetWidth(), kernel);
}

bool ForEachLine(CxImage& owner, long n, const std::function<void(long)>& kernel) {
  return RunRows(owner, 0, n, nullptr, 0, [&](long i, const BYTE*) { kernel(i); });
}

bool ForEachRow(CxImage& img, const RowKernel& kernel) {
  return ForEachRow(img, 0, img.GetHeight(), kernel);
}

}  // namespace kx
