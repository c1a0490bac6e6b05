// Replacing writes: a killed writer leaves nothing the next writer in that
// folder does not clear away, and live writers' files stay.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/temp_file.h"

namespace {

std::string NewFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/qvtemp.XXXXXX";
  return mkdtemp(&t[0]) ? t : std::string();
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void Touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }

std::string Read(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A process that is gone: its number names nobody now.
pid_t DeadPid() {
  const pid_t p = fork();
  if (p == 0) _exit(0);
  waitpid(p, nullptr, 0);
  return p;
}

// A writer in another process that stops half-way through and is killed
// there: with named temporaries (as on file systems without unnamed ones)
// or the usual way.
void KillWriterMidWrite(const std::string& target, bool named) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const std::string big(1 << 20, 'n');
    if (named) {
      const int fd = open(qv::fs::NamedTempFor(target).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      (void)!write(fd, big.data(), big.size());
    } else {
      static qv::fs::TempFile t;
      if (t.Create(target)) (void)!write(t.fd, big.data(), big.size());
    }
    (void)!write(ready[1], "w", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(TempFile, KilledWritersLeaveNothingOnceTheNextWriteStarts) {
  for (bool named : {false, true}) {
    const std::string dir = NewFolder();
    const std::string target = dir + "/photo.png";
    Touch(target, "old");
    KillWriterMidWrite(target, named);
    EXPECT_EQ(Read(target), "old") << named;
    // Unnamed files leave no name at all, where the file system has them.
    const int probe = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe >= 0) close(probe);
    EXPECT_EQ(Names(dir).size(), named || probe < 0 ? 2u : 1u) << named;
    // The next replacing write in that folder, of any file.
    qv::fs::TempFile next;
    ASSERT_TRUE(next.Create(dir + "/other.png"));
    ASSERT_EQ(write(next.fd, "new", 3), 3);
    ASSERT_TRUE(next.Commit());
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"other.png", "photo.png"})) << named;
    EXPECT_EQ(Read(dir + "/other.png"), "new");
  }
}

TEST(TempFile, OnlyFilesOfGoneWritersAreSwept) {
  const std::string dir = NewFolder();
  const std::string dead = std::to_string(DeadPid()), me = std::to_string(getpid());
  const std::vector<std::string> stale = {"a.png.kxtmp" + dead + "-0", ".kxtmp" + dead + "-12",
                                          ".qvbatch-" + dead + ".jpg", "b.jpg.kxtmp1-0"};
  const std::vector<std::string> kept = {"c.png.kxtmp" + me + "-1", "d.kxtmp" + dead + "-x", "e.kxtmp-1",
                                         ".qvbatch-" + dead + ".a.jpg", "f.png"};
  for (const auto& n : stale) Touch(dir + "/" + n);
  for (const auto& n : kept) Touch(dir + "/" + n);
  // Pid 1 is alive, but started long after this file was written: its
  // number was reused.
  const struct timespec old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/b.jpg.kxtmp1-0").c_str(), old, 0), 0);
  // A folder of that name is no file to remove.
  ASSERT_EQ(mkdir((dir + "/g.kxtmp" + dead + "-0").c_str(), 0700), 0);
  qv::fs::SweepStaleTemps(dir);
  std::vector<std::string> want = kept;
  want.push_back("g.kxtmp" + dead + "-0");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names(dir), want);

  long pid = 0;
  EXPECT_TRUE(qv::fs::IsReplacingTempName("x.tif.kxtmp123-4", &pid));
  EXPECT_EQ(pid, 123);
  EXPECT_FALSE(qv::fs::IsReplacingTempName("x.kxtmp123", &pid));
  EXPECT_FALSE(qv::fs::IsReplacingTempName("kxtmp.png", &pid));
}

TEST(TempFile, ReplacesKeepsModeAndFollowsLinks) {
  const std::string dir = NewFolder();
  const std::string target = dir + "/t.txt", link = dir + "/l.txt";
  Touch(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink("t.txt", link.c_str()), 0);
  {
    qv::fs::TempFile t;
    ASSERT_TRUE(t.Create(link, true));
    FILE* f = t.OpenStream();
    ASSERT_NE(f, nullptr);
    ASSERT_GE(std::fputs("new text", f), 0);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(Read(target), "old");  // nothing shows before the commit
    ASSERT_TRUE(t.Commit());
  }
  EXPECT_EQ(Read(target), "new text");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Not committed: the target stays, nothing is left.
  {
    qv::fs::TempFile t;
    ASSERT_TRUE(t.Create(dir + "/fresh.txt"));
    ASSERT_EQ(write(t.fd, "abc", 3), 3);
  }
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"l.txt", "t.txt"}));
  // A new file appears whole, under its name.
  qv::fs::TempFile t;
  ASSERT_TRUE(t.Create(dir + "/fresh.txt"));
  ASSERT_EQ(write(t.fd, "abc", 3), 3);
  ASSERT_TRUE(t.Commit());
  EXPECT_EQ(Read(dir + "/fresh.txt"), "abc");
  // A folder that takes no files fails at once.
  EXPECT_FALSE(qv::fs::TempFile().Create("/proc/nope/x.txt"));
}
