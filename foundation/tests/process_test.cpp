/*
 * Launches real child processes through RunProgram and RunCommandLine and checks how a command
 * line is cut into words. The fixture writes small shell scripts into the scratch folder. A script
 * reports through its exit code or through a file in that folder, which the test reads back after
 * the launch. Most launches ask to wait, so the output is complete by the time it is read. The
 * last part starts this test binary again as the child, because the hidden state can only be
 * observed from inside a freshly started process.
 */
#include "foundation/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/tests/testutil.h"

namespace {

class Process : public ScratchDir {
 protected:
  // An executable shell script in the scratch folder.
  std::u16string Script(const std::string& name, const std::string& body) {
    // The stream in WriteBytes is a temporary and closes before the launch, which matters because
    // Linux refuses to execute a file still open for writing. A subfolder in the name must already
    // exist.
    WriteBytes(name, "#!/bin/sh\n" + body + "\n");
    chmod((dir + "/" + name).c_str(), 0755);
    return W(name);
  }
  // The arguments a script saw, one per line.
  std::u16string ArgsScript() { return Script("args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + dir + "/args.txt\""); }
  // Polls every 10 ms, so 5000 means up to 500 looks; a limit below 10 gives no look at all and
  // returns false. It sees only that the file exists, not that its content is complete.
  bool WaitForFile(const std::string& rel, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      if (access((dir + "/" + rel).c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// The brackets make empty words and blanks inside a word visible: a, an empty word and "b c" give
// [a][][b c].
std::string Words(const std::vector<std::u16string>& words) {
  std::string s;
  for (const auto& w : words) s += "[" + qv::ToUtf8(w) + "]";
  return s;
}

}  // namespace

// The flag tells the splitter that the first word is a program name, where a backslash before a
// quote has no special meaning. Null and empty lines both give no words.
TEST(SplitCommandLine, WindowsRules) {
  struct Case {
    const char16_t* line;
    bool program;
    const char* words;
  } cases[] = {
      {u"a  b\tc", false, "[a][b][c]"},
      {u"\"b c\" d", false, "[b c][d]"},
      {u"x\\\"y", false, "[x\"y]"},           // 1 backslash + quote: literal quote
      {u"x\\\\\"y z\"", false, "[x\\y z]"},   // 2 backslashes + quote: one backslash, quote opens
      {u"a\\\\b c\\", false, "[a\\\\b][c\\]"},  // backslashes without a quote stay
      {u"\"\" x", false, "[][x]"},
      {u"\"say \"\"hi\"\"\"", false, "[say \"hi\"]"},
      {u"ab\"c d\"e", false, "[abc de]"},
      {u"\"C:\\Program Files\\x.exe\" /s -v", true, "[C:\\Program Files\\x.exe][/s][-v]"},
      {u"  prog\\\"x rest", true, "[prog\\\"x][rest]"},  // no escapes in a program name
      {u"", true, ""},
      {nullptr, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Words(SplitCommandLine(c.line, c.program)), c.words) << U8(c.line);
}

TEST_F(Process, WaitReturnsTheExitCode) {
  std::u16string seven = Script("seven.sh", "exit 7");
  int code = -1;
  ASSERT_TRUE(RunProgram(seven.c_str(), nullptr, true, false, nullptr, &code));
  EXPECT_EQ(code, 7);
  // Reset so that the 7 from the first launch cannot satisfy the second check.
  code = -1;
  ASSERT_TRUE(RunCommandLine(nullptr, (u"\"" + seven + u"\"").c_str(), true, false, nullptr, &code));
  EXPECT_EQ(code, 7);
  std::u16string killed = Script("killed.sh", "kill -9 $$");
  ASSERT_TRUE(RunProgram(killed.c_str(), u"", true, false, nullptr, &code));
  // A child ended by a signal reports 128 plus the signal number, as shells do: signal 9 gives
  // 137.
  EXPECT_EQ(code, 128 + 9);
  // PATH is searched for a bare program name.
  ASSERT_TRUE(RunCommandLine(nullptr, u"sh -c \"exit 3\"", true, false, nullptr, &code));
  EXPECT_EQ(code, 3);
}

TEST_F(Process, ArgumentsReachTheProgramUnchanged) {
  std::u16string args = ArgsScript();
  // Five arguments are expected. The empty quotes must survive as an argument of their own, and a
  // shell would have expanded the variable and cut the line at the semicolon.
  ASSERT_TRUE(RunProgram(args.c_str(), u"a \"b c\" d\\\"e \"\" $HOME;rm", true, false, nullptr));
  EXPECT_EQ(ReadBytes("args.txt"), "[a]\n[b c]\n[d\"e]\n[]\n[$HOME;rm]\n");  // no shell in between
  // With an application every token is an argument, whether or not the
  // command line begins with a blank.
  for (const char16_t* line : {u"-x /y", u" -x /y"}) {
    // The script truncates args.txt on each run, so the second pass cannot pass on the first one's
    // output.
    ASSERT_TRUE(RunCommandLine(args.c_str(), line, true, false, nullptr));
    EXPECT_EQ(ReadBytes("args.txt"), "[-x]\n[/y]\n") << U8(line);
  }
}

TEST_F(Process, WorkingFolders) {
  // Both folders must exist before Script writes into bin and before a launch names work.
  mkdir((dir + "/bin").c_str(), 0755);
  mkdir((dir + "/work").c_str(), 0755);
  std::u16string pwd = Script("bin/pwd.sh", "pwd > \"" + dir + "/pwd.txt\"");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_TRUE(RunProgram(pwd.c_str(), nullptr, true, false, nullptr));
  EXPECT_EQ(ReadBytes("pwd.txt"), dir + "/bin\n");  // the file's own folder
  ASSERT_TRUE(RunProgram(pwd.c_str(), nullptr, true, false, W("work").c_str()));
  EXPECT_EQ(ReadBytes("pwd.txt"), dir + "/work\n");
  // An application path selects that file's folder, as RunProgram does. Without one, as in the
  // launch after this, the child stays in the caller's folder.
  ASSERT_TRUE(RunCommandLine(pwd.c_str(), nullptr, true, false, nullptr));
  EXPECT_EQ(ReadBytes("pwd.txt"), dir + "/bin\n");
  // The path goes in unquoted, which works because the scratch path holds no blanks.
  ASSERT_TRUE(RunCommandLine(nullptr, pwd.c_str(), true, false, nullptr));
  EXPECT_EQ(ReadBytes("pwd.txt"), std::string(cwd) + "\n");  // the caller's
  // A working folder that does not exist makes the launch fail instead of falling back to another
  // folder.
  EXPECT_FALSE(RunProgram(pwd.c_str(), nullptr, true, false, W("missing").c_str()));
}

// A file that is no program goes to its default application.
TEST_F(Process, DocumentsOpenWithTheirApplication) {
  mkdir((dir + "/tools").c_str(), 0755);
  // Stands in for the desktop's opener and records its first argument and its folder. The exit
  // code 4 shows that the caller gets the opener's own result.
  Script("tools/xdg-open", "printf '%s|%s\\n' \"$1\" \"$(pwd)\" > \"" + dir + "/opened.txt\"; exit 4");
  // Written without execute permission, so it cannot run as a program. The blank in the name shows
  // that the path arrives as one argument.
  WriteBytes("photo 1.jpg", "jpeg");
  std::string path = std::getenv("PATH");
  // The fake folder comes first, so its xdg-open is found ahead of an installed one.
  setenv("PATH", (dir + "/tools:" + path).c_str(), 1);
  int code = -1;
  bool started = RunProgram(W("photo 1.jpg").c_str(), u"ignored", true, false, nullptr, &code);
  // Restored before the assertion, which would leave the test on failure with the changed PATH
  // still set.
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(started);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(ReadBytes("opened.txt"), dir + "/photo 1.jpg|" + dir + "\n");
}

TEST_F(Process, FailuresAreResults) {
  auto start = std::chrono::steady_clock::now();
  int code = 99;
  EXPECT_FALSE(RunProgram(W("missing.sh").c_str(), nullptr, true, false, nullptr, &code));
  // A failed launch leaves the caller's exit code untouched.
  EXPECT_EQ(code, 99);
  EXPECT_FALSE(RunProgram(nullptr, nullptr, true, false, nullptr));
  EXPECT_FALSE(RunCommandLine(nullptr, nullptr, true, false, nullptr));
  EXPECT_FALSE(RunCommandLine(nullptr, u"no-such-program-anywhere", true, false, nullptr));
  EXPECT_FALSE(RunCommandLine(W("missing.sh").c_str(), u"x", true, false, nullptr));
  // The five failed launches together must take less than a second, so none of them may sit in a
  // wait.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  // Too long a command line is refused, not cut.
  std::u16string args = ArgsScript();
  // 1022 characters are the most that pass. The script adds two brackets and a line feed, hence
  // the 1025 bytes expected in args.txt.
  std::u16string longest(1022, u'x'), tooLong(1023, u'x');
  EXPECT_TRUE(RunCommandLine(args.c_str(), longest.c_str(), true, false, nullptr));
  EXPECT_EQ(ReadBytes("args.txt").size(), 1022u + 3u);
  EXPECT_FALSE(RunCommandLine(args.c_str(), tooLong.c_str(), true, false, nullptr));
}

TEST_F(Process, WithoutWaitReturnsAtOnce) {
  // The script needs at least half a second, so a return within 0.4 seconds with no file yet shows
  // that nobody waited for it.
  std::u16string slow = Script("slow.sh", "sleep 0.5; touch \"" + dir + "/done\"");
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunProgram(slow.c_str(), nullptr, false, false, nullptr));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.4);
  EXPECT_FALSE(access((dir + "/done").c_str(), F_OK) == 0);
  // Also keeps the scratch folder in place until the child has written to it.
  EXPECT_TRUE(WaitForFile("done", 5000));
}

TEST_F(Process, HiddenIsToldToTheProgramAndNotInherited) {
  // Appends, so the three launches leave three lines in order; an unset or empty variable prints
  // as "shown".
  std::u16string show = Script("show.sh", "echo \"${QV_START_HIDDEN:-shown}\" >> \"" + dir + "/show.txt\"");
  setenv(kStartHiddenVariable, "1", 1);  // our own request never leaks into a shown child
  ASSERT_TRUE(RunProgram(show.c_str(), nullptr, true, false, nullptr));
  ASSERT_TRUE(RunProgram(show.c_str(), nullptr, true, true, nullptr));
  // With the variable gone from our own environment, the third line can only come from the hidden
  // argument.
  unsetenv(kStartHiddenVariable);
  ASSERT_TRUE(RunCommandLine(show.c_str(), nullptr, true, true, nullptr));
  EXPECT_EQ(ReadBytes("show.txt"), "shown\n1\n1\n");

  // A program of ours started hidden sees the request once and clears it.
  char exe[4096];
  // readlink writes no terminator; the byte held back keeps exe[n] inside the array even for a
  // path that fills the rest.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  int code = -1;
  // The child test is disabled so that normal runs skip it, hence the second switch. Its std::exit
  // value becomes the code read here.
  ASSERT_TRUE(RunCommandLine(qv::FromUtf8(exe).c_str(),
                             u"--gtest_filter=ProcessChild.DISABLED_StartedHidden --gtest_also_run_disabled_tests",
                             true, true, nullptr, &code));
  EXPECT_EQ(code, 10);
  ASSERT_TRUE(RunCommandLine(qv::FromUtf8(exe).c_str(),
                             u"--gtest_filter=ProcessChild.DISABLED_StartedHidden --gtest_also_run_disabled_tests",
                             true, false, nullptr, &code));
  EXPECT_EQ(code, 20);
}

// Run only by the test above, as a program started hidden.
// Exit code 10: hidden, and the request was cleared; 20: shown.
TEST(ProcessChild, DISABLED_StartedHidden) {
  // Must run before the variable is looked up, since this call is the one expected to clear it.
  bool hidden = IsStartedHidden();
  bool cleared = std::getenv(kStartHiddenVariable) == nullptr;
  // The repeated call must still say hidden although the variable is gone, so the answer has to be
  // remembered. 30 means hidden, but with the request left in place or the answer lost.
  std::exit(hidden && cleared && IsStartedHidden() ? 10 : hidden ? 30 : 20);
}
