#include "kximage/core/parallel.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <type_traits>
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
    Start(ChoosePoolSize(std::getenv("KX_THREADS"), UsableProcessors()));
    pthread_atfork(&Pool::BeforeFork, &Pool::AfterForkInParent, &Pool::AfterForkInChild);
  }
  ~Pool() { Stop(); }
  void Resize(int n) {
    Stop();
    Start(n);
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
  void Start(int n) {
    s_live = this;
    m_stop = false;
    for (int i = 1; i < n; ++i) m_threads.emplace_back([this] { Work(); });
    m_size = n;
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> l(m_mutex);
      m_stop = true;
    }
    m_cv.notify_all();
    for (auto& t : m_threads) t.join();
    m_threads.clear();
  }
  // A forked child has none of the workers, and a worker may have held the
  // queue's lock at the moment of the fork: the lock is taken across the
  // fork, and the child runs every job on its own thread.
  static Pool* s_live;
  static void BeforeFork() {
    if (s_live) s_live->m_mutex.lock();
  }
  static void AfterForkInParent() {
    if (s_live) s_live->m_mutex.unlock();
  }
  static void AfterForkInChild() {
    if (!s_live) return;
    s_live->m_mutex.unlock();
    // The thread objects name threads the child does not have: they are set
    // aside unjoined (moving a vector allocates nothing), never destroyed.
    static std::aligned_storage_t<sizeof(std::vector<std::thread>), alignof(std::vector<std::thread>)> gone;
    new (&gone) std::vector<std::thread>(std::move(s_live->m_threads));
    s_live->m_threads.clear();
    s_live->m_jobs.clear();
    s_live->m_size = 1;
  }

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

Pool* Pool::s_live = nullptr;

Pool& ThePool() {
  static Pool pool;
  return pool;
}

std::string ReadLine(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);
  return line;
}

// Lowest quota on the cgroup path and its parents under root; 0 = none.
int QuotaOnPath(const std::string& root, std::string path, bool v2) {
  int best = 0;
  for (;;) {
    std::string dir = root + path;
    int n = 0;
    if (v2) {
      std::string t = ReadLine(dir + "/cpu.max");
      if (!t.empty()) n = ProcessorsFromQuota(t.c_str());
    } else {
      std::string q = ReadLine(dir + "/cpu.cfs_quota_us"), p = ReadLine(dir + "/cpu.cfs_period_us");
      if (!q.empty() && !p.empty()) n = ProcessorsFromQuota((q + " " + p).c_str());
    }
    if (n > 0 && (best == 0 || n < best)) best = n;
    if (path.empty() || path == "/") break;
    size_t slash = path.find_last_of('/');
    path = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  return best;
}

// The quota from /proc/self/cgroup: the unified line "0::path", or the v1
// controller line naming "cpu".
int CgroupQuota() {
  std::ifstream f("/proc/self/cgroup");
  std::string line;
  int best = 0;
  while (std::getline(f, line)) {
    size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    std::string ctl = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    int n = 0;
    if (ctl.empty()) {
      n = QuotaOnPath("/sys/fs/cgroup", path, true);
    } else {
      bool cpu = false;
      size_t s = 0;
      while (s <= ctl.size()) {
        size_t e = ctl.find(',', s);
        if (e == std::string::npos) e = ctl.size();
        if (ctl.compare(s, e - s, "cpu") == 0) cpu = true;
        s = e + 1;
      }
      if (!cpu) continue;
      // The v1 hierarchy is mounted under a name listing its controllers.
      for (const char* root : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
        n = QuotaOnPath(root, path, false);
        if (n > 0) break;
      }
    }
    if (n > 0 && (best == 0 || n < best)) best = n;
  }
  return best;
}

}  // namespace

int ProcessorsFromQuota(const char* cpuMax) {
  if (!cpuMax) return 0;
  char* end = nullptr;
  errno = 0;
  long long quota = std::strtoll(cpuMax, &end, 10);
  // "max" (v2) and -1 (v1) both mean no limit.
  if (end == cpuMax || errno != 0 || quota <= 0) return 0;
  const char* p = end;
  long long period = std::strtoll(p, &end, 10);
  if (end == p || errno != 0 || period <= 0) return 0;
  long long n = (quota + period - 1) / period;
  return static_cast<int>(std::min<long long>(n, 1 << 16));
}

int UsableProcessors() {
  int n = 0;
  // Masks wider than the fixed cpu_set_t on machines with many processors.
  for (int cpus = 1024; cpus <= (1 << 16) && n == 0; cpus *= 2) {
    size_t size = CPU_ALLOC_SIZE(cpus);
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) n = CPU_COUNT_S(size, set);
    CPU_FREE(set);
    if (n == 0 && errno != EINVAL) break;
  }
  if (n <= 0) n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int quota = CgroupQuota();
  if (quota > 0) n = std::min(n, quota);
  return std::max(1, n);
}

int ChoosePoolSize(const char* overrideText, int usable) {
  if (overrideText && *overrideText) {
    char* end = nullptr;
    long v = std::strtol(overrideText, &end, 10);
    if (*end == 0 && v >= 1 && v <= 256) return static_cast<int>(v);
  }
  // More workers than this only wait on memory for row loops.
  return std::max(1, std::min(usable, 32));
}

RunOnThisThread::RunOnThisThread() : m_was(t_inPool) { t_inPool = true; }
RunOnThisThread::~RunOnThisThread() { t_inPool = m_was; }

int PoolSize() { return ThePool().Size(); }

void SetPoolSize(int n) {
  ThePool().Resize(n > 0 ? std::min(n, 256) : ChoosePoolSize(std::getenv("KX_THREADS"), UsableProcessors()));
}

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
