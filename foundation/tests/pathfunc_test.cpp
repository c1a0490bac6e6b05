/*
 * Exercises path text handling and the file functions against real files. The text tests are
 * tables without any disk access; the Files tests work in a scratch folder, where W() and dir give
 * the full wide and narrow paths of an entry, and look at the result through other calls or plain
 * POSIX functions. Many checks pin return values that callers depend on, such as which failures
 * give 0, -1 or false and whether an output buffer is emptied. Within a test the order matters,
 * since later checks use the files that earlier ones left behind.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/pathfunc.h"
#include "testutil.h"

TEST(PathText, SplittingTable) {
  // Each row is split by all four functions. The row a\b/c is split at the backslash alone, so its
  // name is b/c. Doubled separators vanish from the folder, and a file directly under the root has
  // an empty folder, not "/". A trailing dot gives a null extension but is still dropped from the
  // title, while .bashrc counts as all extension with an empty title.
  struct Case { const char16_t *path, *name, *ext, *folder, *title; } cases[] = {
      {u"a.jpg", u"a.jpg", u"jpg", u"", u"a"},
      {u"/home/u/pic.tar.gz", u"pic.tar.gz", u"gz", u"/home/u", u"pic.tar"},
      {u"C:\\dir\\\\a.jpg", u"a.jpg", u"jpg", u"C:\\dir", u"a"},
      {u"C:\\a.jpg", u"a.jpg", u"jpg", u"C:", u"a"},
      {u"a\\b/c", u"b/c", nullptr, u"a", u"b/c"},
      {u"dir//x.", u"x.", nullptr, u"dir", u"x"},
      {u"/d/.bashrc", u".bashrc", u"bashrc", u"/d", u""},
      {u"noext", u"noext", nullptr, u"", u"noext"},
      {u"/a.jpg", u"a.jpg", u"jpg", u"", u"a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.path));
    EXPECT_WEQ(c.name, GetFileNamePtr(c.path));
    EXPECT_WEQ(c.ext, GetFileExtPtr(c.path));
    WCHAR buf[kMaxPathChars];
    EXPECT_EQ(GetFileFolder(c.path, buf), StrLenW(c.folder));
    EXPECT_WEQ(c.folder, buf);
    EXPECT_EQ(GetFileTitleNoExt(c.path, buf), StrLenW(c.title));
    EXPECT_WEQ(c.title, buf);
  }
  // An empty path gives null, not a pointer to empty text, so callers must test the result before
  // they read it.
  EXPECT_EQ(GetFileNamePtr(u""), nullptr);
  EXPECT_EQ(GetFileNamePtr(static_cast<const WCHAR*>(nullptr)), nullptr);
  EXPECT_EQ(GetFileTitleNoExt(u"a.b", nullptr), 0);
  // True needs a server name after the two backslashes and no share behind it.
  EXPECT_TRUE(IsUncServerOnly(u"\\\\server"));
  EXPECT_FALSE(IsUncServerOnly(u"\\\\server\\share"));
  EXPECT_FALSE(IsUncServerOnly(u"\\\\"));
}

TEST(PathText, WildcardTable) {
  // Some rows differ from usual shell matching and are pinned as they are: an empty pattern
  // matches everything, and a*b matches a lone a. Case is ignored for ASCII letters only, so the
  // two umlauts differ. A ? needs a character to stand for, and *.* needs a real dot.
  struct Case { const char16_t *pattern, *text; bool match; } cases[] = {
      {u"", u"anything", true},           {u"*.jpg", u"x.JPG", true},
      {u"*.jpg", u"x.jpg.bak", false},    {u"*a", u"xxaxx", true},  // text after the a is not compared
      {u"a*b", u"a", true},               {u"png", u"pngx", false},  // the pattern ends while text remains
      {u"p?g", u"PNG", true},             {u"p?g", u"pg", false},
      {u"*", u"", true},                  {u"a", u"", false},
      {u"\u00c4", u"\u00e4", false},      {u"*.*", u"noext", false},
      {u"*x*", u"abc", false},            {u"a**", u"a", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.match) << U8(c.pattern) << " ~ " << U8(c.text);
  // Many stars against a long near-miss text: finishes (no exponential backtracking).
  std::u16string stars, text(250, u'a');
  // Forty times *a and then b, against 250 letters a. With a final c the match must fail, and a
  // matcher that tried every way to spread the forty stars would not finish in useful time; with a
  // final b it succeeds.
  for (int i = 0; i < 40; ++i) stars += u"*a";
  stars += u"b";
  EXPECT_FALSE(MatchWildcard(stars.c_str(), (text + u"c").c_str()));
  EXPECT_TRUE(MatchWildcard(stars.c_str(), (text + u"b").c_str()));

  // An empty item between two semicolons matches everything, which is why gif passes jpg;;png but
  // not jpg;png. A null or empty list also matches, but null text does not.
  struct ListCase { const char16_t *list, *text; bool match; } lists[] = {
      {u"jpg;png;", u"PNG", true}, {u"jpg;;png", u"gif", true}, {u"jpg;png", u"gif", false},
      {nullptr, u"x", true},       {u"", u"x", true},           {u"x", nullptr, false},
  };
  for (const auto& c : lists) EXPECT_EQ(MatchWildcardList(c.list, c.text), c.match) << U8(c.list);
  // A row of stars would match x, so the false result comes from the length of the list: 1024
  // characters are refused.
  std::u16string tooLong(1024, u'*');
  EXPECT_FALSE(MatchWildcardList(tooLong.c_str(), u"x"));
  EXPECT_TRUE(IsFileExtInList(u"/d/a.QVD", u"qvd;qnimage"));
  // A path without an extension is in no list, not even one that holds a bare star.
  EXPECT_FALSE(IsFileExtInList(u"/d/a.", u"*"));
  EXPECT_FALSE(IsFileExtInList(u"/d/a", u"*"));
}

TEST(PathText, FormatDiskSizeTable) {
  // The step to G comes only above 1 GiB: exactly 1073741824 bytes still reads 1024.00M, while
  // 1610612736 / 1073741824 gives 1.50G. Anything below 1024 bytes, zero included, is <1K.
  struct Case { uint64_t bytes; const char16_t* text; } cases[] = {
      {0, u"<1K"}, {1023, u"<1K"}, {1536, u"1K"}, {1048575, u"1023K"},
      {1073741824, u"1024.00M"}, {1610612736, u"1.50G"},
  };
  for (const auto& c : cases) {
    WCHAR buf[32];
    FormatDiskSize(c.bytes, buf, 32);
    EXPECT_WEQ(c.text, buf) << c.bytes;
  }
  // 1.50G needs six places with its terminator; when it does not fit, the result is 0 and the
  // buffer is emptied instead of holding a cut number.
  WCHAR small[3];
  EXPECT_EQ(FormatDiskSize(1610612736, small, 3), 0);
  EXPECT_EQ(small[0], 0);
}

using Files = ScratchDir;

TEST_F(Files, OpenReadWriteSeekAndSize) {
  FILEHANDLE h;
  EXPECT_FALSE(FileOpen(u"", &h, FILE_OPEN_READ));
  EXPECT_FALSE(FileOpen(W("missing").c_str(), &h, 0x10001));
  ASSERT_TRUE(FileCreate(W("f.bin").c_str(), &h, 0x10000));
  EXPECT_EQ(FileWrite(h, "hello world", 11), 11u);
  EXPECT_EQ(FileGetSize(h), 11);
  // Offset 6 is the w of world; the write replaces one byte and leaves the length at 11.
  EXPECT_EQ(FileWriteAt(h, "W", 1, 6), 1u);
  char buf[16] = {};
  // Asking for 16 bytes returns the 11 that exist. The zeroed buffer supplies the terminator for
  // the comparison below.
  EXPECT_EQ(FileReadAt(h, buf, 16, 0), 11u);
  EXPECT_EQ(std::string(buf), "hello World");
  // The last argument 2 counts from the end, 11 - 5 = 6, and 0 counts from the start, where a
  // negative position is refused with -1.
  EXPECT_EQ(FileSeek(h, -5, 2), 6);
  EXPECT_EQ(FileSeek(h, -1, 0), -1);
  EXPECT_TRUE(FileSetSize(h, 5));
  EXPECT_EQ(FileGetSize(h), 5);
  EXPECT_TRUE(FileClose(h));
  // This mode fails on a name that is taken, and the next checks show that the five bytes are
  // untouched.
  EXPECT_FALSE(FileOpen(W("f.bin").c_str(), &h, FILE_OPEN_CREATE_NEW));
  EXPECT_FALSE(FileOpen(qv::FromUtf8(dir).c_str(), &h, FILE_OPEN_READ));  // a folder is no file
  EXPECT_EQ(GetFileSizeByPath(W("f.bin").c_str()), 5);
  // A missing file gives -1 but an empty path gives 0, so 0 alone does not prove that a file
  // exists.
  EXPECT_EQ(GetFileSizeByPath(W("missing").c_str()), -1);
  EXPECT_EQ(GetFileSizeByPath(u""), 0);
  EXPECT_GT(GetDiskFreeBytes(qv::FromUtf8(dir).c_str()), 0u);
  EXPECT_EQ(GetDiskFreeBytes(u""), 0u);
  EXPECT_EQ(GetDiskFreeBytes(W("missing/x").c_str()), 0u);
  WCHAR text[32];
  EXPECT_EQ(GetPathSizeText(W("f.bin").c_str(), text, 32), 5);
  EXPECT_WEQ(u"<1K", text);
  char whole[4];
  // The file has five bytes; only the four that fit are read and counted.
  EXPECT_EQ(ReadWholeFile(W("f.bin").c_str(), whole, 4), 4u);
  EXPECT_EQ(ReadWholeFile(W("f.bin").c_str(), whole, 0), 0u);
}

TEST_F(Files, WriteWholeFileReportsFailureAndKeepsOldContent) {
  ASSERT_TRUE(WriteWholeFile(W("a.txt").c_str(), "new", 3));
  EXPECT_EQ(ReadBytes("a.txt"), "new");
  // A newly created file does not usually get mode 0640, so finding it afterwards shows that the
  // new content took over the mode of the old file.
  chmod((dir + "/a.txt").c_str(), 0640);
  ASSERT_TRUE(WriteWholeFile(W("a.txt").c_str(), "again", 5));
  struct stat st;
  stat((dir + "/a.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // replaced, permissions kept
  // A full device: the short write is a failure and nothing is replaced.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_FALSE(WriteWholeFile(u"/dev/full", "x", 1));
  }
  // A short write into the temporary file: failure, the old content stays.
  {
    struct rlimit old, small;
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    small.rlim_cur = 8;
    // Passing the size limit raises SIGXFSZ, which would end the test program by default. Ignored,
    // it leaves the write to fail with an error that WriteWholeFile can report.
    auto prev = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // 22 bytes meet a limit of 8. The limit holds for the whole process, so it is lifted again
    // before the checks run, and only the soft value was lowered because an unprivileged process
    // could not raise the hard one again.
    bool written = WriteWholeFile(W("a.txt").c_str(), "much longer than eight", 22);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, prev);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes("a.txt"), "again");
  }
  EXPECT_FALSE(WriteWholeFile(W("no/such/folder/f").c_str(), "x", 1));
  // Common Linux file systems allow 255 bytes in one name, so 300 cannot be created.
  std::u16string longPath = W(std::string(300, 'n'));
  EXPECT_FALSE(WriteWholeFile(longPath.c_str(), "x", 1));
}

TEST_F(Files, CopyMoveDeleteAndAttributes) {
  WriteBytes("src", "data");
  EXPECT_TRUE(FileCopy(W("src").c_str(), W("dst").c_str()));
  WriteBytes("dst2", "old");
  // Copying replaces an existing target, whereas the move below refuses one and leaves the source
  // in place.
  EXPECT_TRUE(FileCopy(W("src").c_str(), W("dst2").c_str()));
  EXPECT_EQ(ReadBytes("dst2"), "data");
  EXPECT_FALSE(FileCopy(u"", W("x").c_str()));
  EXPECT_FALSE(FileCopy(W("missing").c_str(), W("x").c_str()));
  EXPECT_FALSE(FileMove(W("src").c_str(), W("dst").c_str()));  // the target exists
  EXPECT_TRUE(FileMove(W("src").c_str(), W("moved").c_str()));
  EXPECT_FALSE(IsFile(W("src").c_str()));
  EXPECT_TRUE(IsFile(W("moved").c_str()));
  EXPECT_FALSE(IsFolder(W("moved").c_str()));
  EXPECT_TRUE(IsFolder(qv::FromUtf8(dir).c_str()));
  EXPECT_FALSE(IsFile(qv::FromUtf8(dir).c_str()));
  EXPECT_TRUE(FileDelete(W("moved").c_str()));
  EXPECT_FALSE(FileDelete(W("moved").c_str()));
  EXPECT_FALSE(FileDelete(nullptr));

  // An empty path gives 0, which reads like a plain file without attributes; only a path that is
  // not found gives QV_ATTR_INVALID.
  EXPECT_EQ(GetFileAttr(u""), 0u);
  EXPECT_EQ(GetFileAttr(W("missing").c_str()), QV_ATTR_INVALID);
  // The compressed bit is masked out, so the check holds whether or not it is set for this file.
  EXPECT_EQ(GetFileAttr(W("dst").c_str()) & ~QV_ATTR_COMPRESSED, 0u);
  EXPECT_EQ(GetFileAttr(qv::FromUtf8(dir).c_str()) & QV_ATTR_FOLDER, QV_ATTR_FOLDER);
  WriteBytes(".hidden", "");
  // The hidden attribute comes from the leading dot of the name.
  EXPECT_TRUE(GetFileAttr(W(".hidden").c_str()) & QV_ATTR_HIDDEN);
  EXPECT_TRUE(SetFileAttr(W("dst").c_str(), QV_ATTR_READONLY));
  EXPECT_TRUE(GetFileAttr(W("dst").c_str()) & QV_ATTR_READONLY);
  EXPECT_TRUE(ClearReadOnlyAttr(W("dst").c_str()));
  EXPECT_FALSE(GetFileAttr(W("dst").c_str()) & QV_ATTR_READONLY);
  EXPECT_TRUE(ClearReadOnlyAttr(W("dst").c_str()));  // nothing to clear
  EXPECT_TRUE(IsFileWritable(W("dst").c_str()));
  EXPECT_FALSE(IsFileWritable(W("missing").c_str()));
}

TEST_F(Files, TimesRoundTripAndTouch) {
  WriteBytes("t", "x");
  FILETIME w, c, a;
  // 2020-01-02 03:04:05 UTC in 100 ns steps since 1601.
  uint64_t v = (1577934245ULL * 10000000ULL) + 116444736000000000ULL;
  // The 64-bit count is stored as two 32-bit halves, low part first.
  FILETIME set{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
  // Null leaves one of the three times out of the change.
  ASSERT_TRUE(SetFileTimes(W("t").c_str(), &set, nullptr, &set));
  ASSERT_TRUE(GetFileTimes(W("t").c_str(), &w, &c, &a));
  EXPECT_EQ(w.dwLowDateTime, set.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, set.dwHighDateTime);
  // Only the high half is compared here. One unit of it is 2^32 steps of 100 ns, about 429
  // seconds, so a small difference in this time usually goes unnoticed.
  EXPECT_EQ(a.dwHighDateTime, set.dwHighDateTime);
  EXPECT_TRUE(GetFileTimes(W("t").c_str(), nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetFileTimes(W("missing").c_str(), &w, nullptr, nullptr));
  ASSERT_TRUE(TouchFile(W("t").c_str(), true));
  struct stat st;
  stat((dir + "/t").c_str(), &st);
  // The file was set to a moment in January 2020, so a time more than a day later can only come
  // from the touch.
  EXPECT_GT(st.st_mtime, 1577934245 + 86400);
  EXPECT_FALSE(TouchFile(W("missing").c_str(), false));
  EXPECT_FALSE(IsFile(W("missing").c_str()));  // touching creates nothing
}

namespace {
// What Record collects during one walk; a walk gets it through the untyped user pointer.
struct Seen {
  std::set<std::string> files, folders;
  std::string stopAt;
};
// Walk callback whose result steers WalkFolder: 0 goes on, 1 ends the walk, and 2 leaves the entry
// out of the count and, for a folder, does not enter it. A negative size marks a folder. The entry
// that ends the walk is not recorded, but one answered with 2 is, because it is inserted first.
int Record(const WCHAR* path, int64_t size, void* user) {
  auto* s = static_cast<Seen*>(user);
  std::string p = U8(path);
  std::string name = p.substr(p.rfind('/') + 1);
  if (name == s->stopAt) return 1;
  (size < 0 ? s->folders : s->files).insert(name);
  return name.rfind("skip", 0) == 0 ? 2 : 0;
}
}  // namespace

TEST_F(Files, EnumerateAndWalk) {
  mkdir((dir + "/d").c_str(), 0755);
  mkdir((dir + "/d/sub").c_str(), 0755);
  mkdir((dir + "/d/skipdir").c_str(), 0755);
  for (const char* f : {"d/a.jpg", "d/B.JPG", "d/c.png", "d/skip.jpg", "d/sub/e.jpg", "d/skipdir/f.jpg"})
    WriteBytes(f, "12345");

  ST_FindFile find;
  std::set<std::string> names;
  // A folder path without a pattern lists everything in it, including the . and .. entries, which
  // callers have to pass over themselves.
  ASSERT_TRUE(FileFindFirst(W("d").c_str(), &find));
  do {
    names.insert(U8(find.szName));
    if (U8(find.szName) == "sub") {
      EXPECT_TRUE(find.dwAttr & QV_ATTR_FOLDER);
    }
    if (U8(find.szName) == "a.jpg") {
      EXPECT_EQ(find.nSize, 5);
    }
  } while (FileFindNext(&find));
  FileFindClose(&find);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "a.jpg", "B.JPG", "c.png", "skip.jpg", "sub", "skipdir"}));
  // No match makes the first call fail, so there is no search to go on with or close.
  EXPECT_FALSE(FileFindFirst(W("d/*.gif").c_str(), &find));
  EXPECT_FALSE(FileFindFirst(u"", &find));

  Seen flat;
  // Three files match and are recorded, but skip.jpg is answered with 2 and not counted, which
  // leaves 2.
  EXPECT_EQ(WalkFolder(W("d/*.jpg").c_str(), Record, &flat, false, nullptr, false), 2);
  EXPECT_EQ(flat.files, (std::set<std::string>{"a.jpg", "B.JPG", "skip.jpg"}));
  Seen deep;
  // Counted are a.jpg, B.JPG and sub/e.jpg. With the last argument true, folders reach the
  // callback although *.jpg does not fit their names, but they do not add to the count.
  EXPECT_EQ(WalkFolder(W("d/*.jpg").c_str(), Record, &deep, true, nullptr, true), 3);
  EXPECT_EQ(deep.folders, (std::set<std::string>{"sub", "skipdir"}));
  EXPECT_TRUE(deep.files.count("e.jpg"));
  EXPECT_FALSE(deep.files.count("f.jpg"));  // the skipped folder is not entered
  // Without a callback nothing is skipped, so all six files count, f.jpg in skipdir included.
  EXPECT_EQ(WalkFolder(W("d").c_str(), nullptr, nullptr, true, nullptr, false), 6);
  Seen stop;
  stop.stopAt = "c.png";
  int flag = 0;
  // The flag is how the caller learns that the callback ended the walk early.
  WalkFolder(W("d").c_str(), Record, &stop, true, &flag, false);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(WalkFolder(W("d/a.jpg").c_str(), nullptr, nullptr, false, nullptr, false), 1);

  TStringSet subs;
  // Only sub and skipdir are listed; the . and .. entries are left out.
  EXPECT_EQ(ListSubFolderNames(W("d").c_str(), subs), 2);
  EXPECT_NE(subs.Find(TStringW(u"sub")), subs.End());
}

TEST_F(Files, FolderTrees) {
  // Missing parents are created as well. An existing folder makes this call fail, while
  // CreateFolderPath below reports success for one and also accepts doubled and trailing slashes.
  EXPECT_TRUE(CreateFolder(W("x/y/z").c_str()));
  EXPECT_FALSE(CreateFolder(W("x/y/z").c_str()));  // exists already
  EXPECT_FALSE(CreateFolder(u""));
  EXPECT_TRUE(CreateFolderPath(W("p//q/r/").c_str()));
  EXPECT_TRUE(IsFolder(W("p/q/r").c_str()));
  EXPECT_TRUE(CreateFolderPath(W("p/q").c_str()));
  WriteBytes("file", "");
  EXPECT_FALSE(CreateFolderPath(W("file/sub").c_str()));  // cannot exist afterwards

  WriteBytes("x/y/z/f1", "1");
  WriteBytes("x/y/f2", "2");
  // The link points out of the tree at p, so that the copy and the delete below would show it if
  // they followed links.
  symlink((dir + "/p").c_str(), (dir + "/x/link").c_str());
  EXPECT_TRUE(CopyFolder(W("x").c_str(), W("copy").c_str()));
  EXPECT_EQ(ReadBytes("copy/y/z/f1"), "1");
  EXPECT_EQ(ReadBytes("copy/y/f2"), "2");
  // readlink writes no terminator; the zeroed array and the size reduced by one provide it.
  char target[512] = {};
  EXPECT_GT(readlink((dir + "/copy/link").c_str(), target, sizeof(target) - 1), 0);
  EXPECT_EQ(std::string(target), dir + "/p");

  // True empties the folder but keeps it, false removes the folder too.
  EXPECT_TRUE(DeleteFolder(W("x").c_str(), true));
  EXPECT_TRUE(IsFolder(W("x").c_str()));
  EXPECT_FALSE(IsFolder(W("x/y").c_str()));
  EXPECT_TRUE(IsFolder(W("p/q/r").c_str()));  // a link is removed, never followed
  EXPECT_TRUE(DeleteFolder(W("x").c_str(), false));
  EXPECT_FALSE(IsFolder(W("x").c_str()));
  EXPECT_FALSE(DeleteFolder(W("x").c_str(), false));
  EXPECT_FALSE(RemoveFolder(W("copy").c_str()));  // not empty

  {
    // The list deletes its paths when it goes out of scope, a filled folder as well as a file, so
    // the checks must follow the closing brace.
    DeletePathList cleanup;
    AppendStringToList(cleanup, W("copy").c_str());
    AppendStringToList(cleanup, W("file").c_str());
  }
  EXPECT_FALSE(IsFolder(W("copy").c_str()));
  EXPECT_FALSE(IsFile(W("file").c_str()));
}

TEST_F(Files, CopyFolderReportsFailures) {
  WriteBytes("one", "1");
  // A plain file is accepted as the source too.
  EXPECT_TRUE(CopyFolder(W("one").c_str(), W("two").c_str()));
  EXPECT_FALSE(CopyFolder(W("missing").c_str(), W("three").c_str()));
  mkdir((dir + "/src").c_str(), 0755);
  WriteBytes("src/a", "a");
  WriteBytes("src/b", "b");
  // A target where one entry is taken by a folder: that copy fails, the rest goes.
  mkdir((dir + "/dst").c_str(), 0755);
  mkdir((dir + "/dst/a").c_str(), 0755);
  EXPECT_FALSE(CopyFolder(W("src").c_str(), W("dst").c_str()));
  EXPECT_EQ(ReadBytes("dst/b"), "b");
  // The callback decides for each entry: 2 makes the whole copy fail, while 1 leaves the entry out
  // and the copy still counts as a success.
  auto refuse = [](const WCHAR*, const WCHAR*, int64_t, void*) { return 2; };
  EXPECT_FALSE(CopyFolderEx(W("src").c_str(), W("dst3").c_str(), refuse, nullptr));
  auto skip = [](const WCHAR*, const WCHAR*, int64_t, void*) { return 1; };
  EXPECT_TRUE(CopyFolderEx(W("src").c_str(), W("dst4").c_str(), skip, nullptr));
  EXPECT_FALSE(IsFile(W("dst4/a").c_str()));
}

TEST_F(Files, MakeUniqueNames) {
  WCHAR path[kMaxPathChars];
  StrCopyW(path, W("free.jpg").c_str());
  // The buffer is changed in place. True means the name was free and stays as it was; false means
  // it was taken, and the buffer then holds another name or is empty.
  EXPECT_TRUE(MakeUniqueFileName(path, nullptr, u'_'));
  EXPECT_EQ(U8(path), dir + "/free.jpg");

  WriteBytes("x.jpg", "");
  WriteBytes("x_1.jpg", "");
  StrCopyW(path, W("x.jpg").c_str());
  // x_1.jpg is taken as well, so counting goes on to 2.
  EXPECT_FALSE(MakeUniqueFileName(path, nullptr, u'_'));
  EXPECT_EQ(U8(path), dir + "/x_2.jpg");

  WriteBytes("x~3.jpg", "");
  StrCopyW(path, W("x~3.jpg").c_str());
  // A number already behind the separator is counted up, giving x~4 and not x~3~1.
  EXPECT_FALSE(MakeUniqueFileName(path, nullptr, u'~'));
  EXPECT_EQ(U8(path), dir + "/x~4.jpg");

  StrCopyW(path, W("x.jpg").c_str());
  // With a prefix, the prefixed name is used without a number if it is free.
  EXPECT_FALSE(MakeUniqueFileName(path, u"Copy of ", u'_'));
  EXPECT_EQ(U8(path), dir + "/Copy of x.jpg");

  WriteBytes("noext", "");
  StrCopyW(path, W("noext").c_str());
  // Without an extension the number goes at the very end.
  EXPECT_FALSE(MakeUniqueFileName(path, nullptr, u'~'));
  EXPECT_EQ(U8(path), dir + "/noext~1");

  mkdir((dir + "/folder").c_str(), 0755);
  StrCopyW(path, W("folder").c_str());
  EXPECT_FALSE(MakeUniqueFolderName(path, nullptr, u' '));
  EXPECT_EQ(U8(path), dir + "/folder 1");

  // No free name fits the buffer: the taken name is not handed back.
  std::string longName(250 - dir.size(), 'n');
  WriteBytes(longName, "");
  StrCopyW(path, W(longName).c_str());
  ASSERT_EQ(StrLenW(path), 251);
  std::u16string prefix(20, u'p');
  EXPECT_FALSE(MakeUniqueFileName(path, prefix.c_str(), u'~'));
  EXPECT_EQ(path[0], 0);
}

TEST(ModuleFolder, IsTheFolderOfTheRunningProgram) {
  WCHAR with[kMaxPathChars], without[kMaxPathChars];
  // The returned length includes the trailing slash, so the form without it is one shorter.
  int n = GetModuleFolderW(with, true);
  ASSERT_GT(n, 1);
  EXPECT_EQ(with[n - 1], u'/');
  EXPECT_EQ(GetModuleFolderW(without, false), n - 1);
  CModulePathStr module;
  EXPECT_WEQ(with, module.c_str());
  // The module path ends in a slash, so a name can be appended directly. A file of this name must
  // stand beside the running program, and renaming it breaks the check.
  TStringW sibling = module + u"foundation_pathfunc_test";
  EXPECT_TRUE(IsFile(sibling.c_str()));
}
