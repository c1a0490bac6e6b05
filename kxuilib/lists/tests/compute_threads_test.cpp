// Compute bursts: every item done once whatever the thread count, results
// written without locks seen after the return (also under ThreadSanitizer).
#include "kxuilib/lists/compute_threads.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using qvwork::CComputeThreads;

TEST(ComputeThreads, ForEachDoesEveryItemOnceOnTheCallerToo) {
  struct Case {
    int count, threads;
  };
  for (const Case c : {Case{0, 4}, Case{1, 8}, Case{7, 1}, Case{7, 3}, Case{1000, 50}, Case{5, -2}}) {
    std::vector<int> done(size_t(c.count), 0);
    std::vector<std::thread::id> by(size_t(c.count));
    CComputeThreads::ForEach(c.count, c.threads, [&](int i) {
      ++done[size_t(i)];
      by[size_t(i)] = std::this_thread::get_id();
    });
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(done[size_t(i)], 1) << c.count << " " << c.threads << " " << i;
    const std::set<std::thread::id> ids(by.begin(), by.end());
    EXPECT_LE(int(ids.size()), std::max(1, std::min(c.threads, c.count))) << c.count << " " << c.threads;
    // One thread: all of it on the caller's.
    if (c.threads <= 1 && c.count > 0) {
      EXPECT_EQ(*ids.begin(), std::this_thread::get_id());
    }
  }
}

TEST(ComputeThreads, StartGivesEachJobItsIndexAndJoinWaitsForAll) {
  std::vector<int> seen(6, 0);
  CComputeThreads group;
  EXPECT_FALSE(group.Started());
  group.Start(4, [&](int i) { seen[size_t(i)] += 10; });
  group.Start(2, [&](int i) { seen[size_t(4 + i)] += 1; });
  EXPECT_TRUE(group.Started());
  group.Join();
  EXPECT_FALSE(group.Started());
  EXPECT_EQ(seen, (std::vector<int>{10, 10, 10, 10, 1, 1}));
  group.Join();  // nothing left to join
  {
    CComputeThreads going;
    going.Start(3, [&](int i) { seen[size_t(i)] = -1; });
  }  // the destructor joins
  EXPECT_EQ(seen, (std::vector<int>{-1, -1, -1, 10, 1, 1}));
}
