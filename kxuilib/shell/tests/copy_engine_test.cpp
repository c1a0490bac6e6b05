// The copy engine: collisions renamed or asked, moves within and across
// file systems, a cancel mid-file, a write failing mid-file, failures
// reported, folders into themselves, kept times and modes, and deletes to
// the trash.
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <fstream>
#include <set>

#include "kxuilib/lists/tests/lists_fixture.h"
#include "kxuilib/notices/progress.h"
#include "kxuilib/shell/copy_engine.h"
#include "platform/ui/dialog.h"

using namespace liststest;

namespace {

// -A lists names that start with a dot as well, so a hidden leftover of a copy shows up in the
// tests that compare whole folders.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> out;
  std::string list;
  RunTool({"ls", "-A", folder}, &list);
  size_t a = 0;
  for (size_t b; (b = list.find('\n', a)) != std::string::npos; a = b + 1) out.insert(list.substr(a, b - a));
  return out;
}

std::vector<TStringW> Paths(std::initializer_list<std::string> ps) {
  std::vector<TStringW> v;
  for (const std::string& p : ps) v.push_back(W(p));
  return v;
}

// Plays the user for the collision question: answers are taken from the front of given, and once
// they run out every question is answered with Skip. The lambda holds this, so the object must
// outlive the options it hands out.
struct Answers {
  std::vector<int> given;
  bool forAll = false;
  std::vector<std::string> asked;
  CCopyOptions Options() {
    CCopyOptions o;
    o.fnAsk = [this](const QString& t, bool, bool* all) {
      asked.push_back(t.toStdString());
      *all = forAll;
      int a = given.empty() ? COPY_ANSWER_SKIP : given.front();
      if (!given.empty()) given.erase(given.begin());
      return a;
    };
    return o;
  }
};

// Records progress and cancels once bytes have gone.
class CancelAfterBytes : public CProgressCallBack {
 public:
  // Both have no default, so a test must set them before the copy starts. The flag belongs to the
  // test, which passes the same one to the engine as pCancel.
  std::atomic<bool>* cancel;
  int64_t limit;
  int64_t range = 0, last = 0;
  int positions = 0, shows = 0, finishes = 0;
  void SetRange(int) override {}
  void SetRange64(LONGLONG b) override { range = b; }
  void SetPos(int) override {}
  void SetPos64(LONGLONG b) override {
    last = b;
    ++positions;
    // The cancel comes from inside a progress report, so it falls at a known point of the copy and
    // needs no timing or second thread.
    if (b >= limit) cancel->store(true);
  }
  void Show(bool) override { ++shows; }
  void SetText(LPCWSTR) override {}
  void Wait() override {}
  void Finish() override { ++finishes; }
};

// gtest builds a new fixture for each test, so both folders start empty every time.
class CopyTest : public qvtest::AppTest {
 protected:
  TempFolder src, dst;
};

TEST_F(CopyTest, CollisionsRenamedOrAskedForAll) {
  ASSERT_TRUE(WriteBytes(src / "a.jpg", "new a"));
  ASSERT_TRUE(WriteBytes(src / "b.jpg", "new b"));
  ASSERT_TRUE(WriteBytes(src / "c", "new c"));
  // "a (2).jpg" is taken on purpose, so that the search for a free name has to go on to 3.
  for (const char* n : {"a.jpg", "b.jpg", "c", "a (2).jpg"}) ASSERT_TRUE(WriteBytes(dst / n, std::string("old ") + n));
  // Renamed without asking: the first free number, the extension kept.
  CCopyOptions rename;
  rename.bRenameOnCollision = true;
  CCopyResult r;
  // a.jpg finds its own name and "a (2).jpg" taken and becomes "a (3).jpg". The name c has no
  // extension, so its number goes at the end: "c (2)".
  ASSERT_TRUE(CopyItems(Paths({src / "a.jpg", src / "c"}), W(dst.path()).c_str(), rename, &r));
  EXPECT_EQ(r.nDone, 2);
  EXPECT_EQ(ReadBytes(dst / "a (3).jpg"), "new a");
  EXPECT_EQ(ReadBytes(dst / "c (2)"), "new c");
  EXPECT_EQ(ReadBytes(dst / "a.jpg"), "old a.jpg");
  // Asked: Replace for a, Skip for b, Keep both for c.
  Answers ask;
  // The answers are used in the order of the sources. By now "c (2)" exists from the first copy,
  // so Keep both has to give "c (3)".
  ask.given = {COPY_ANSWER_REPLACE, COPY_ANSWER_SKIP, COPY_ANSWER_KEEP_BOTH};
  ASSERT_TRUE(CopyItems(Paths({src / "a.jpg", src / "b.jpg", src / "c"}), W(dst.path()).c_str(), ask.Options(), &r));
  EXPECT_EQ(ask.asked.size(), 3u);
  EXPECT_EQ(ReadBytes(dst / "a.jpg"), "new a");
  EXPECT_EQ(ReadBytes(dst / "b.jpg"), "old b.jpg");
  EXPECT_EQ(ReadBytes(dst / "c (3)"), "new c");
  // a and c were done and b was skipped. The same r held 2 from the call before, so this also
  // shows that each call counts from zero.
  EXPECT_EQ(r.nDone, 2);
  EXPECT_EQ(r.nSkipped, 1);
  // "For all": asked once.
  Answers once;
  once.given = {COPY_ANSWER_SKIP};
  once.forAll = true;
  ASSERT_TRUE(CopyItems(Paths({src / "a.jpg", src / "b.jpg", src / "c"}), W(dst.path()).c_str(), once.Options(), &r));
  EXPECT_EQ(once.asked.size(), 1u);
  // The one answer covers all three collisions, and the call still returned true: a skipped item
  // is not a failure.
  EXPECT_EQ(r.nSkipped, 3);
  // A copy into its own folder never writes onto itself.
  ASSERT_TRUE(CopyItems(Paths({dst / "b.jpg"}), W(dst.path()).c_str(), once.Options(), &r));
  // once has no answers left and would say Skip if asked. That the file "b (2).jpg" exists shows
  // the engine took a new name by itself here.
  EXPECT_EQ(ReadBytes(dst / "b (2).jpg"), "old b.jpg");
  for (const std::string& n : Names(dst.path())) EXPECT_EQ(n.find(".qvpart"), std::string::npos) << n;
}

TEST_F(CopyTest, TheCollisionQuestionRunsThroughTheDialogHook) {
  ASSERT_TRUE(WriteBytes(src / "x.png", "new"));
  ASSERT_TRUE(WriteBytes(dst / "x.png", "old"));
  QString shown;
  // The hook stands in for the user: it gathers the label texts, ticks the "for all" box and
  // clicks a button. The objects are looked up by object name, and the buttons are named after the
  // number of their answer.
  qv::SetDialogHook([&](QDialog* dlg) {
    for (QLabel* l : dlg->findChildren<QLabel*>()) shown += l->text();
    dlg->findChild<QCheckBox*>("ForAll")->setChecked(true);
    dlg->findChild<QPushButton*>(QString::number(COPY_ANSWER_KEEP_BOTH))->click();
    return -1;
  });
  CCopyResult r;
  EXPECT_TRUE(CopyItems(Paths({src / "x.png"}), W(dst.path()).c_str(), CCopyOptions(), &r));
  // Cleared before anything else, since the lambda refers to the local shown. The copy above is
  // checked with EXPECT and not ASSERT, because an early return would leave the hook set for later
  // tests.
  qv::SetDialogHook(nullptr);
  EXPECT_TRUE(shown.contains("x.png"));
  EXPECT_EQ(ReadBytes(dst / "x (2).png"), "new");
  EXPECT_EQ(ReadBytes(dst / "x.png"), "old");
}

TEST_F(CopyTest, MovesWithinAndAcrossFileSystemsKeepTimesAndModes) {
  ASSERT_EQ(mkdir((src / "album").c_str(), 0750), 0);
  ASSERT_TRUE(WriteBytes(src / "album/one.jpg", std::string(300000, 'a')));
  ASSERT_TRUE(WriteBytes(src / "album/two.jpg", "two"));
  // chmod sets exactly these bits, whatever the umask of the process is, so the comparison below
  // has a fixed value.
  ASSERT_EQ(chmod((src / "album/two.jpg").c_str(), 0640), 0);
  // The first entry is the access time and the second the modification time. The fraction shows
  // whether nanoseconds survive, not just whole seconds.
  struct timespec t[2] = {{1500000000, 0}, {1500000123, 456000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, (src / "album/one.jpg").c_str(), t, 0), 0);
  CCopyOptions copy;
  CCopyResult r;
  ASSERT_TRUE(CopyItems(Paths({src / "album"}), W(dst.path()).c_str(), copy, &r));
  struct stat st;
  ASSERT_EQ(stat((dst / "album/one.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000123);
  EXPECT_EQ(st.st_mtim.tv_nsec, 456000000);
  ASSERT_EQ(stat((dst / "album/two.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(stat((dst / "album").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  // 300000 bytes of one.jpg and 3 of two.jpg; the folder itself adds nothing.
  EXPECT_EQ(r.nBytes, 300003);
  // A move on one file system is a rename: the same file arrives.
  struct stat before;
  // Must be read before the move, as the path is gone afterwards. An equal inode number proves a
  // rename, because a copy would be a new file.
  ASSERT_EQ(stat((src / "album/two.jpg").c_str(), &before), 0);
  TempFolder same;
  CCopyOptions move;
  move.bMove = true;
  ASSERT_TRUE(CopyItems(Paths({src / "album"}), W(same.path()).c_str(), move, &r));
  ASSERT_EQ(stat((same / "album/two.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, before.st_ino);
  EXPECT_NE(access((src / "album").c_str(), F_OK), 0);
  // Across file systems: copied, then each source removed.
  struct stat shm, tmp;
  // Equal st_dev values mean a single file system, where the next move would be another rename and
  // show nothing about copying. The checks above have run by then.
  if (stat("/dev/shm", &shm) != 0 || stat(same.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "no second file system";
  char other[] = "/dev/shm/qvmoveXXXXXX";
  ASSERT_NE(mkdtemp(other), nullptr);
  ASSERT_TRUE(CopyItems(Paths({same / "album"}), W(other).c_str(), move, &r));
  EXPECT_EQ(ReadBytes(std::string(other) + "/album/one.jpg"), std::string(300000, 'a'));
  EXPECT_EQ(ReadBytes(std::string(other) + "/album/two.jpg"), "two");
  ASSERT_EQ(stat((std::string(other) + "/album/one.jpg").c_str(), &st), 0);
  // The file was really copied this time, so its time had to be set again on the new file, unlike
  // in the rename.
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000123);
  EXPECT_NE(access((same / "album").c_str(), F_OK), 0);
  // This folder is not a TempFolder, so nothing else removes it.
  RunTool({"rm", "-rf", other});
}

TEST_F(CopyTest, CancelMidFileLeavesNoPartOfItAndKeepsTheSource) {
  const std::string big = src / "big.bin";
  {
    std::ofstream f(big, std::ios::binary);
    std::string block(1 << 20, 'z');
    // 40 blocks of 1 MiB make 41943040 bytes, enough that the first progress report comes well
    // before the end of the file.
    for (int i = 0; i < 40; ++i) f << block;
  }
  ASSERT_TRUE(WriteBytes(src / "after.jpg", "after"));
  std::atomic<bool> cancel{false};
  CancelAfterBytes progress;
  progress.cancel = &cancel;
  progress.limit = 1;  // the first report ends it
  for (bool move : {false, true}) {
    // The first round leaves the flag set; without the reset the move would be cancelled before it
    // copied anything.
    cancel = false;
    CCopyOptions o;
    o.bMove = move;
    o.pCancel = &cancel;
    o.pProgress = &progress;
    CCopyResult r;
    // Across file systems where there is a second one, so the move copies.
    std::string target = dst.path();
    char other[] = "/dev/shm/qvcancelXXXXXX";
    if (move && mkdtemp(other)) target = other;
    EXPECT_FALSE(CopyItems(Paths({big, src / "after.jpg"}), W(target).c_str(), o, &r));
    EXPECT_TRUE(r.bCancelled);
    // A cancel makes the call return false but is told apart from a failure, so no item counts as
    // failed.
    EXPECT_EQ(r.nFailed, 0);
    EXPECT_GT(progress.last, 0);  // it stopped in the middle of the file
    EXPECT_LT(progress.last, 40 << 20);
    // gtest evaluates the message only when the check fails, so begin() is not read from an empty
    // set.
    EXPECT_TRUE(Names(target).empty()) << "left in the target: " << *Names(target).begin();
    EXPECT_EQ(access(big.c_str(), F_OK), 0);
    // The second file was never reached, so even a move leaves it in place.
    EXPECT_EQ(access((src / "after.jpg").c_str(), F_OK), 0);
    // 41943040 bytes of big.bin and 5 of after.jpg: the range covers the whole list, including the
    // file that is never started.
    EXPECT_EQ(progress.range, 40 * (1 << 20) + 5);
    if (target != dst.path()) RunTool({"rm", "-rf", target});
  }
}

// Writes beyond bytes fail as on a full disk (EFBIG instead of ENOSPC; the
// signal that would end the process is ignored meanwhile).
struct FileSizeLimit {
  struct rlimit saved {};
  struct sigaction oldAction {};
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // The signal is ignored before the limit takes effect, so a write past it returns EFBIG and
    // does not end the process.
    sigaction(SIGXFSZ, &ignore, &oldAction);
    struct rlimit lim = saved;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise the
    // soft one again in the destructor.
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    // Undone in reverse: the limit goes first, and only then does the signal get its old action
    // back.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &oldAction, nullptr);
  }
};

TEST_F(CopyTest, AWriteFailingMidFileLeavesNoPartAndKeepsTheSource) {
  const std::string big = src / "big.bin";
  std::string data;
  // The bytes repeat every 256, and the division shifts the pattern by one for each 4096-byte
  // block: block 0 starts with 0 and block 1 with 1. A block written to the wrong place therefore
  // usually shows in the comparison.
  for (int i = 0; i < (6 << 20); ++i) data += static_cast<char>(i * 7 + i / 4096);
  ASSERT_TRUE(WriteBytes(big, data));
  ASSERT_TRUE(WriteBytes(src / "small.jpg", "small"));
  // On one file system the kernel copies the range; across two it sends the file.
  char other[] = "/dev/shm/qvfullXXXXXX";
  const bool haveOther = mkdtemp(other) != nullptr;
  for (bool across : {false, true}) {
    if (across && !haveOther) continue;
    const std::string target = across ? std::string(other) : dst.path();
    CCopyOptions o;
    o.bMove = across;  // across file systems a move copies, and keeps the source on failure
    CCopyResult r;
    {
      // 2 MiB lies between the 5 bytes of small.jpg and the 6 MiB of big.bin, so the first file
      // fits and the second breaks off midway. The limit holds for the whole process, hence the
      // narrow scope that ends before the test writes files again.
      FileSizeLimit full(2 << 20);
      EXPECT_FALSE(CopyItems(Paths({src / "small.jpg", big}), W(target).c_str(), o, &r)) << target;
    }
    EXPECT_EQ(r.nFailed, 1);
    EXPECT_EQ(U8(r.strFirstFailed.c_str()), big);
    // The reason must be the system's own text for the error of the failed write.
    EXPECT_EQ(r.strReason.toStdString(), strerror(EFBIG));
    // What fitted arrived whole; of the big file nothing is left, under any name.
    EXPECT_EQ(Names(target), std::set<std::string>({"small.jpg"})) << target;
    EXPECT_EQ(ReadBytes(big), data);
    if (across) {
      // The move succeeded for small.jpg and took it out of the source, so it is put back.
      ASSERT_TRUE(WriteBytes(src / "small.jpg", "small"));
    }
    RunTool({"rm", "-f", target + "/small.jpg"});
  }
  if (haveOther) RunTool({"rm", "-rf", other});
  // The same copy without the limit arrives byte for byte.
  CCopyResult r;
  ASSERT_TRUE(CopyItems(Paths({big}), W(dst.path()).c_str(), CCopyOptions(), &r));
  EXPECT_EQ(ReadBytes(dst / "big.bin"), data);
}

// Without the capabilities that let root write anywhere, for this thread and those it starts.
struct NoWriteOverride {
  // Version 3 of this interface describes the capabilities in two structures of 32 bits each, and
  // pid 0 means the calling thread.
  __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved[2]{};
  bool changed = false;
  NoWriteOverride() {
    __user_cap_data_struct d[2];
    if (syscall(SYS_capget, &h, d) != 0) return;
    saved[0] = d[0];
    saved[1] = d[1];
    // Only the effective set is reduced. The permitted set keeps the bits, which is what lets the
    // destructor switch them on again. All three capabilities have numbers below 32 and so lie in
    // d[0].
    d[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    changed = syscall(SYS_capset, &h, d) == 0;
  }
  ~NoWriteOverride() {
    if (changed) syscall(SYS_capset, &h, saved);
  }
};

TEST_F(CopyTest, FailuresAreReportedNeverSuccess) {
  ASSERT_TRUE(WriteBytes(src / "a.jpg", "a"));
  ASSERT_TRUE(WriteBytes(src / "b.jpg", "b"));
  ASSERT_EQ(chmod(dst.path().c_str(), 0555), 0);
  CCopyResult r;
  {
    // Root ignores the missing write permission of the target, so without this guard the copy
    // would succeed when the tests run as root.
    NoWriteOverride guard;
    EXPECT_FALSE(CopyItems(Paths({src / "a.jpg", src / "b.jpg"}), W(dst.path()).c_str(), CCopyOptions(), &r));
  }
  // Made writable again before the checks, since the later copies must fail for their own reasons
  // and not for this one.
  chmod(dst.path().c_str(), 0755);
  EXPECT_EQ(r.nFailed, 2);
  EXPECT_EQ(r.nDone, 0);
  // The first failure in the order of the sources is the one kept, even though b.jpg failed as
  // well.
  EXPECT_EQ(U8(r.strFirstFailed.c_str()), src / "a.jpg");
  EXPECT_FALSE(r.strReason.isEmpty());
  QString text = r.Describe("copied");
  EXPECT_TRUE(text.startsWith("2 ")) << text.toStdString();
  EXPECT_TRUE(text.contains("a.jpg"));
  EXPECT_TRUE(Names(dst.path()).empty());
  // A missing source and a target that is no folder fail too.
  EXPECT_FALSE(CopyItems(Paths({src / "none.jpg"}), W(dst.path()).c_str(), CCopyOptions(), &r));
  // One and not three: the failures of the earlier call are not carried over.
  EXPECT_EQ(r.nFailed, 1);
  EXPECT_FALSE(CopyItems(Paths({src / "a.jpg"}), W(src / "b.jpg").c_str(), CCopyOptions(), &r));
  EXPECT_EQ(r.nFailed, 1);
}

TEST_F(CopyTest, AFolderNeverGoesIntoItself) {
  ASSERT_EQ(mkdir((src / "top").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((src / "top/inner").c_str(), 0755), 0);
  ASSERT_TRUE(WriteBytes(src / "top/inner/p.jpg", "p"));
  for (bool move : {false, true}) {
    CCopyOptions o;
    o.bMove = move;
    // Keeps the collision question out of the test, so a refusal can only come from the check of
    // the folders.
    o.bRenameOnCollision = true;
    CCopyResult r;
    // The target lies inside the source. A plain recursive copy would find its own output as new
    // input and could go on without end.
    EXPECT_FALSE(CopyItems(Paths({src / "top"}), W(src / "top/inner").c_str(), o, &r));
    EXPECT_EQ(r.nFailed, 1);
    EXPECT_FALSE(CopyItems(Paths({src / "top"}), W(src / "top").c_str(), o, &r));
    EXPECT_EQ(Names(src / "top/inner"), std::set<std::string>({"p.jpg"}));
    // Neither attempt may leave even an empty folder behind, and the move must not have taken
    // anything away.
    EXPECT_EQ(Names(src / "top"), std::set<std::string>({"inner"}));
  }
}

TEST_F(CopyTest, DeletesGoToTheTrashOrForGoodAndReportWhatStayed) {
  ASSERT_TRUE(WriteBytes(src / "old.jpg", "old"));
  ASSERT_TRUE(WriteBytes(src / "gone.jpg", "gone"));
  // The trash of a private data folder, never the user's own.
  if (!std::getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", (src / "data").c_str(), 1);
  CCopyResult r;
  ASSERT_TRUE(DeleteItems(Paths({src / "old.jpg"}), true, &r));
  EXPECT_NE(access((src / "old.jpg").c_str(), F_OK), 0);
  std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
  // The trash layout of the desktop standard keeps the files themselves under "files", so the
  // content must be found there unchanged.
  EXPECT_EQ(ReadBytes(trash + "/files/old.jpg"), "old");
  // With false the file skips the trash and is removed at once.
  ASSERT_TRUE(DeleteItems(Paths({src / "gone.jpg"}), false, &r));
  EXPECT_NE(access((src / "gone.jpg").c_str(), F_OK), 0);
  EXPECT_FALSE(DeleteItems(Paths({src / "never.jpg"}), false, &r));
  EXPECT_EQ(r.nFailed, 1);
  EXPECT_EQ(U8(r.strFirstFailed.c_str()), src / "never.jpg");
  // One file copied to exactly a name.
  ASSERT_TRUE(WriteBytes(src / "one.jpg", "one"));
  ASSERT_TRUE(WriteBytes(dst / "taken.jpg", "taken"));
  // The flag decides about an existing target: false refuses and leaves its content alone, true
  // replaces it.
  EXPECT_FALSE(CopyFileAs(W(src / "one.jpg").c_str(), W(dst / "taken.jpg").c_str(), false, &r));
  EXPECT_EQ(ReadBytes(dst / "taken.jpg"), "taken");
  EXPECT_TRUE(CopyFileAs(W(src / "one.jpg").c_str(), W(dst / "taken.jpg").c_str(), true, &r));
  EXPECT_EQ(ReadBytes(dst / "taken.jpg"), "one");
}

}  // namespace
