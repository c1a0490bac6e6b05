// CComputeThreads: a burst of compute work on several threads at once (a
// render pass, a batch of decodes or encodes), beside a window's one
// CWorkRunner worker. Each job takes its items from a shared counter, so
// fast and slow items balance out. The picture library's row pool
// (kx::ParallelFor) runs loops nested in its own workers inline; work that
// itself calls it (a decode split into parts, a zoom by rows) therefore gets
// threads of its own here, and its inner loops still spread over the pool.
#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace qvwork {

class CComputeThreads {
 public:
  CComputeThreads() = default;
  ~CComputeThreads() { Join(); }
  CComputeThreads(const CComputeThreads&) = delete;
  CComputeThreads& operator=(const CComputeThreads&) = delete;

  // Adds n threads, each running job(index).
  void Start(int n, const std::function<void(int)>& job);
  // Joins every thread started, in order. Never on one of them.
  void Join();
  bool Started() const { return !m_threads.empty(); }

  // fn(i) for every i in [0, count) on up to n threads, the caller's one of
  // them; returns when all are done.
  static void ForEach(int count, int n, const std::function<void(int)>& fn);

 private:
  std::vector<std::thread> m_threads;
};

}  // namespace qvwork
