/*
 * Runs a job on several threads; ForEach hands out indexes through a shared atomic counter and
 * returns when all are done.
 */
#include "kxuilib/lists/compute_threads.h"

#include <algorithm>
#include <atomic>

namespace qvwork {

void CComputeThreads::Start(int n, const std::function<void(int)>& job) {
  for (int i = 0; i < n; ++i) m_threads.emplace_back(job, i);
}

void CComputeThreads::Join() {
  for (std::thread& t : m_threads)
    if (t.joinable()) t.join();
  m_threads.clear();
}

void CComputeThreads::ForEach(int count, int n, const std::function<void(int)>& fn) {
  if (count <= 0) return;
  std::atomic<int> next{0};
  auto work = [&](int) {
    for (int i = next++; i < count; i = next++) fn(i);
  };
  CComputeThreads others;
  // The caller works too, so n 8 with count 3 starts only 2.
  others.Start(std::clamp(n, 1, count) - 1, work);
  work(0);
  others.Join();
}

}  // namespace qvwork
