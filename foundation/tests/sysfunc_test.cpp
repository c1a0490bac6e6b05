#include "foundation/sysfunc.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "foundation/tests/testutil.h"

TEST(ProcessorCount, VariableWhenNumericElseMachineCount) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  int machine = CPU_COUNT(&set);
  struct Case {
    const char* value;
    int expected;
  } cases[] = {{"12", 12}, {"3 cores", 3}, {"cores", machine}, {"", machine}, {nullptr, machine}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("NUMBER_OF_PROCESSORS", c.value, 1);
    else
      unsetenv("NUMBER_OF_PROCESSORS");
    EXPECT_EQ(GetProcessorCount(), c.expected) << (c.value ? c.value : "(missing)");
  }
  unsetenv("NUMBER_OF_PROCESSORS");
}

TEST(TickDelta, AddsElapsedMillisecondsSincePreviousCall) {
  uint64_t first = 0;
  GetTickDelta(&first);  // whatever the process saw so far
  uint64_t counter = 1000;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  GetTickDelta(&counter);
  EXPECT_GE(counter, 1000u + 55u);
  EXPECT_LT(counter, 1000u + 1000u);
  uint64_t again = 0;
  GetTickDelta(&again);
  EXPECT_LT(again, 20u);  // measured from the call just before
}

TEST(RandomInRange, EmptyRangesGiveLowAndStateStillAdvances) {
  EXPECT_EQ(RandomInRange(5, 5), 5u);
  EXPECT_EQ(RandomInRange(9, 3), 9u);
  // The full range returns the raw value: successive values differ even
  // within one millisecond, which shows the state and cursor moving.
  std::set<uint32_t> raw;
  for (int i = 0; i < 50; ++i) raw.insert(RandomInRange(0, 0xFFFFFFFFu));
  EXPECT_GT(raw.size(), 45u);
}

TEST(RandomInRange, CoversSmallRangeAndNothingElse) {
  std::set<uint32_t> seen;
  for (int i = 0; i < 5000; ++i) {
    uint32_t v = RandomInRange(1, 14);
    ASSERT_GE(v, 1u);
    ASSERT_LE(v, 14u);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 14u);
  // A range near the top of the unsigned numbers does not wrap.
  for (int i = 0; i < 200; ++i) EXPECT_GE(RandomInRange(0xFFFFFFF0u, 0xFFFFFFFFu), 0xFFFFFFF0u);
}

TEST(TempFolder, FromTmpdirWithTrailingSeparator) {
  const char* saved = std::getenv("TMPDIR");
  std::string keep = saved ? saved : "";
  setenv("TMPDIR", "/var/tmp/qv", 1);
  EXPECT_EQ(U8(CTempPathStr()), "/var/tmp/qv/");
  setenv("TMPDIR", "/var/tmp/", 1);
  EXPECT_EQ(U8(CTempPathStr()), "/var/tmp/");
  unsetenv("TMPDIR");
  TStringW t;
  GetTempFolder(t);
  EXPECT_EQ(U8(t), "/tmp/");
  if (saved) setenv("TMPDIR", keep.c_str(), 1);
}

TEST(Drives, FixedDriveAndMostFreeSpace) {
  EXPECT_FALSE(IsFixedDrive(nullptr));
  EXPECT_FALSE(IsFixedDrive(u"relative/path"));
  EXPECT_FALSE(IsFixedDrive(u"/proc/self"));  // a pseudo file system is no drive
  EXPECT_TRUE(IsFixedDrive(u"/dev/shm"));      // tmpfs counts as a RAM disk
  char tmpl[] = "/tmp/qvdriveXXXXXX";          // a local disk or a RAM disk
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  EXPECT_TRUE(IsFixedDrive(qv::FromUtf8(tmpl).c_str()));
  rmdir(tmpl);
  TStringW best = GetDriveWithMostFreeSpace();
  ASSERT_FALSE(best.IsEmpty());
  EXPECT_EQ(best.c_str()[0], u'/');
}

TEST(KeepSystemAwake, WithoutApplicationDoesNothing) {
  KeepSystemAwake(true);  // no application object: returns at once
  std::thread([] { KeepSystemAwake(false); }).join();
}

TEST(Versions, AnsweredAsWindows8) {
  EXPECT_TRUE(IsVistaOrLater());
  EXPECT_FALSE(IsWin10OrLater());
  EXPECT_TRUE(IsWindowsVersionAtLeast(6, 2, 0));
  EXPECT_FALSE(IsWindowsVersionAtLeast(6, 2, 1));
  EXPECT_FALSE(IsWindowsVersionAtLeast(6, 3, 0));
  EXPECT_TRUE(IsWindowsVersionAtLeast(5, 9, 9));
}

TEST(RoundDecimal, HalvesAwayFromZero) {
  struct Case {
    double x;
    int16_t n;
    double r;
  } cases[] = {{1.005, 2, 1.01}, {2.345, 2, 2.35}, {-2.345, 2, -2.35}, {2.675, 2, 2.68},
               {12.5, 0, 13},    {-12.5, 0, -13},  {-2.3, 0, -2},      {7.04999, 1, 7.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundDecimal(c.x, c.n), c.r) << c.x << " " << c.n;
}
