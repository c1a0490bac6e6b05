/*
 * Checks named mutexes by the codes Create returns and by the files found on disk. The fixture's
 * tests look below root_, one of them also using a helper process to hold the name from outside.
 * The last test does without the fixture and changes XDG_RUNTIME_DIR itself to reach the folder
 * under /tmp.
 */
#include "platform/win/named_mutex.h"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "child_process.h"
#include "test_env.h"

namespace {

class NamedMutexTest : public PrivateFolders {
 protected:
  std::set<std::string> Files(const std::string& dir) {
    std::set<std::string> out;
    // A folder that cannot be opened gives an empty set, so a comparison with expected names fails
    // instead of crashing.
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) out.insert(e->d_name);
      closedir(d);
    }
    out.erase(".");
    out.erase("..");
    return out;
  }
};

TEST_F(NamedMutexTest, SecondHolderSeesItExists) {
  qv::NamedMutex first, second, other;
  ASSERT_EQ(first.Create(u"QuorvaneTools"), ERROR_SUCCESS);
  EXPECT_TRUE(first.IsOwner());
  EXPECT_EQ(second.Create(u"QuorvaneTools"), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(second.IsOwner());
  EXPECT_EQ(second.Create(u"Local\\QuorvaneTools"), ERROR_ALREADY_EXISTS);  // same namespace
  EXPECT_EQ(other.Create(u"quorvanetools"), ERROR_SUCCESS);                 // names keep their case
  // Closing the owner frees the name, and the object that was refused before can then take it.
  first.Close();
  EXPECT_EQ(second.Create(u"QuorvaneTools"), ERROR_SUCCESS);
  EXPECT_EQ(first.Create(nullptr), ERROR_INVALID_NAME);
  EXPECT_EQ(first.Create(u""), ERROR_INVALID_NAME);
  // One character over MAX_PATH is refused; the test below shows that exactly MAX_PATH is
  // accepted.
  EXPECT_EQ(first.Create(std::u16string(MAX_PATH + 1, u'm').c_str()), ERROR_FILENAME_EXCED_RANGE);

  struct stat st;
  ASSERT_EQ(stat((root_ + "/run/Nortaven").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(NamedMutexTest, NamesCannotLeaveTheFolder) {
  const char16_t* names[] = {u"../../escape", u"a/b", u"Global\\QuorvaneShows", u"..", u".", u"名前 mit Leerzeichen"};
  // The mutexes are all held together, so the file count below shows that no two of these names
  // share a file.
  std::vector<qv::NamedMutex> held(std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) ASSERT_EQ(held[i].Create(names[i]), ERROR_SUCCESS) << i;
  EXPECT_EQ(Files(root_), std::set<std::string>{"run"}) << "nothing outside the folder";
  EXPECT_EQ(Files(root_ + "/run"), std::set<std::string>{"Nortaven"});
  const std::set<std::string> files = Files(root_ + "/run/Nortaven");
  EXPECT_EQ(files.size(), std::size(names));
  for (const std::string& f : files) {
    EXPECT_EQ(f.find('/'), std::string::npos);
    EXPECT_EQ(f.find(".."), std::string::npos) << f;
  }
  // A long name is hashed into a file name that still fits.
  qv::NamedMutex longName, longAgain;
  // Each of the 260 signs is three bytes in UTF-8 and nine once written as %XX, 2340 in all, far
  // beyond the 255 a file name may have.
  const std::u16string n(MAX_PATH, u'€');
  EXPECT_EQ(longName.Create(n.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(longAgain.Create(n.c_str()), ERROR_ALREADY_EXISTS);
}

TEST_F(NamedMutexTest, AnotherProcessHoldsItUntilItDies) {
  {
    ChildProcess holder({"mutex", "QuorvaneShared"});
    std::string line;
    // Waiting for the helper's line makes sure it has tried to take the mutex before this process
    // does. "0" is ERROR_SUCCESS.
    ASSERT_TRUE(holder.ReadLine(&line));
    ASSERT_EQ(line, "0");
    qv::NamedMutex m;
    EXPECT_EQ(m.Create(u"QuorvaneShared"), ERROR_ALREADY_EXISTS);
    holder.Kill();
    // kill returns before the process has ended, so the name is surely free only after the wait.
    holder.Wait();
    EXPECT_EQ(m.Create(u"QuorvaneShared"), ERROR_SUCCESS);

    // And the other way round: while we hold it, a second process sees it taken.
    ChildProcess second({"mutex", "QuorvaneShared"});
    ASSERT_TRUE(second.ReadLine(&line));
    EXPECT_EQ(line, std::to_string(ERROR_ALREADY_EXISTS));
  }
}

TEST(NamedMutexFallback, TmpFolderWithoutRuntimeDir) {
  const char* saved = getenv("XDG_RUNTIME_DIR");
  // Copied because the pointer from getenv may not stay valid once the environment is changed.
  const std::string keep = saved ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  // The process number keeps test runs at the same time apart in the shared /tmp. Letters and
  // digits pass through the encoding unchanged, so the file name below can be written out
  // directly.
  const std::string name = "QvFallback" + std::to_string(getpid());
  qv::NamedMutex a, b;
  EXPECT_EQ(a.Create(std::u16string(name.begin(), name.end()).c_str()), ERROR_SUCCESS);
  EXPECT_EQ(b.Create(std::u16string(name.begin(), name.end()).c_str()), ERROR_ALREADY_EXISTS);
  const std::string file = "/tmp/Nortaven-" + std::to_string(geteuid()) + "/mutex." + name;
  struct stat st;
  EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
  a.Close();
  // This file lies outside the fixture's folders, so the test removes it itself.
  unlink(file.c_str());
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
