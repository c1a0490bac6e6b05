#include "platform/desktop/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qv::desktop;

TEST(RunProgram, StatusOutputAndFailures) {
  std::string out;
  EXPECT_EQ(RunProgram({"sh", "-c", "printf 'a b\\n'; echo err >&2; exit 3"}, &out), 3);
  EXPECT_EQ(out, "a b\n");  // stderr is not mixed in
  // Arguments arrive as given, without a shell in between.
  EXPECT_EQ(RunProgram({"printf", "%s|", "$(id)", "*", "a b"}, &out), 0);
  EXPECT_EQ(out, "$(id)|*|a b|");
  EXPECT_EQ(RunProgram({"qv-no-such-program-here"}), kRunNotFound);
  EXPECT_EQ(RunProgram({}), kRunFailed);
  EXPECT_EQ(RunProgram({"sleep", "30"}, nullptr, 100), kRunFailed);
  EXPECT_EQ(RunProgram({"sleep", "30"}, &out, 100), kRunFailed);
}

TEST(RunProgram, ChildGetsNoOtherDescriptors) {
  int fd = open("/dev/null", O_RDONLY);  // deliberately inheritable
  ASSERT_GE(fd, 3);
  std::string out;
  ASSERT_EQ(RunProgram({"sh", "-c", "ls /proc/self/fd"}, &out), 0);
  close(fd);
  // 0, 1, 2 and the folder ls itself reads.
  int count = 0;
  for (char c : out) count += c == '\n';
  EXPECT_EQ(count, 4) << out;
}
