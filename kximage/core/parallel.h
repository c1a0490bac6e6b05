// The one loop every pixel operation runs through: rows split over a small
// thread pool, the picture's escape flag checked between rows, its progress
// counter kept up to date, and the selection mask handed to the kernel.
#pragma once

#include <functional>

#include "platform/win/wintypes.h"

class CxImage;

namespace kx {

// Row kernel: y counts from the bottom; sel is the selection row (w bytes,
// 0 = outside) or null when the whole picture is selected.
typedef std::function<void(long y, const BYTE* sel)> RowKernel;

// Runs kernel for every row in [y0, y1) of img, in parallel. Progress goes
// from 0 to 100 on img; returns false when img's escape flag stopped it
// (rows not run are left as they were).
bool ForEachRow(CxImage& img, long y0, long y1, const RowKernel& kernel);
bool ForEachRow(CxImage& img, const RowKernel& kernel);

// Lines [0, n) of some other buffer, with owner's escape flag and progress.
bool ForEachLine(CxImage& owner, long n, const std::function<void(long i)>& kernel);

// The same loop without a picture: kernel(i) for i in [0, n).
void ParallelFor(long n, const std::function<void(long i)>& kernel);

// While one lives, the row loops this thread starts run on this thread alone:
// for a thread that is one stage of a pipeline, whose pool workers would
// only compete with the other stage for the processors.
class RunOnThisThread {
 public:
  RunOnThisThread();
  ~RunOnThisThread();
  RunOnThisThread(const RunOnThisThread&) = delete;
  RunOnThisThread& operator=(const RunOnThisThread&) = delete;

 private:
  bool m_was;
};

// Worker count of the shared pool (at least 1): the processors this process
// may run on (affinity mask and CPU quota), or KX_THREADS when it is set.
int PoolSize();

// Rebuilds the pool with n workers (n <= 0: the default size again), for
// benchmarks that compare thread counts in one run. Call it while no row
// loop runs; new workers take the calling thread's affinity.
void SetPoolSize(int n);

// Processors the process may use: its affinity mask, lowered by a cgroup
// CPU quota (v2 cpu.max or v1 cfs quota) on its own cgroup or any parent.
int UsableProcessors();

// Processors a quota allows, rounded up; 0 when the text sets no limit or
// cannot be read. Takes cgroup v2's "quota period" ("max 100000" = none).
int ProcessorsFromQuota(const char* cpuMax);

// The pool size for an override text (KX_THREADS, may be null) and the
// usable processors: the override when it is a whole number from 1 to 256.
int ChoosePoolSize(const char* overrideText, int usable);

}  // namespace kx
