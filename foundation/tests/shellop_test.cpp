/*
 * Runs delete, copy and move operations on real files and checks both the resulting tree and the
 * flags left in the operation structure. The fixture prepares a source folder, a target folder and
 * a private trash in the scratch folder, and holds the one structure that the calls share. The
 * calls write flags and the abort state into it and also honour flags already set, so a test
 * initialises it again before the next operation.
 */
#include "foundation/shellop.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "foundation/tests/testutil.h"

namespace {

class ShellOp : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // Lies in the same scratch folder as the files, so ordinary trash tests do not touch the
    // user's own trash.
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);  // the trash lives here
    mkdir((dir + "/src").c_str(), 0755);
    mkdir((dir + "/dst").c_str(), 0755);
    InitFileOperation(&op);
  }
  // stat follows symbolic links, so a link whose target is gone counts as missing.
  bool Exists(const std::string& rel) const {
    struct stat st;
    return stat((dir + "/" + rel).c_str(), &st) == 0;
  }
  // Turns names relative to the scratch folder into the full paths that the operations take.
  TStringSet Set(std::initializer_list<const char*> rels) const {
    TStringSet set;
    for (const char* r : rels) set.Insert(TStringW(W(r).c_str()));
    return set;
  }
  SHFILEOPSTRUCTW op;
};

}  // namespace

TEST_F(ShellOp, InitZeroFills) {
  // Filled with a pattern first, so a byte that InitFileOperation misses shows up as a difference.
  std::memset(&op, 0x5A, sizeof(op));
  InitFileOperation(&op);
  SHFILEOPSTRUCTW zero;
  // memcmp also compares padding, so the reference must be cleared as raw memory too.
  std::memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(std::memcmp(&op, &zero, sizeof(op)), 0);
}

TEST_F(ShellOp, DeleteForGoodOrToTheTrash) {
  WriteBytes("src/a.txt", "A");
  WriteBytes("src/b.txt", "B");
  mkdir((dir + "/src/tree").c_str(), 0755);
  WriteBytes("src/tree/c.txt", "C");
  EXPECT_TRUE(ShellDeleteFiles(&op, Set({"src/a.txt", "src/tree"}), false));
  // Compared with the whole mask because both flags must be set; a plain test would accept either
  // one.
  EXPECT_TRUE((op.fFlags & (FOF_NOERRORUI | FOF_NOCONFIRMATION)) == (FOF_NOERRORUI | FOF_NOCONFIRMATION));
  // This flag asks for the trash, so it must be absent when deleting for good.
  EXPECT_FALSE(op.fFlags & FOF_ALLOWUNDO);
  EXPECT_FALSE(Exists("src/a.txt"));
  EXPECT_FALSE(Exists("src/tree"));
  EXPECT_FALSE(Exists("data/Trash/files/a.txt"));

  InitFileOperation(&op);
  EXPECT_TRUE(ShellDeleteFile(&op, W("src/b.txt").c_str(), true));
  EXPECT_FALSE(Exists("src/b.txt"));
  EXPECT_EQ(ReadBytes("data/Trash/files/b.txt"), "B");  // freedesktop trash layout
  EXPECT_NE(ReadBytes("data/Trash/info/b.txt.trashinfo").find("Path="), std::string::npos);

  InitFileOperation(&op);
  EXPECT_FALSE(ShellDeleteFile(&op, W("src/missing").c_str(), false));
}

TEST_F(ShellOp, TrashKeepsBothOfTwoEqualNamesAndTheirPaths) {
  for (const char* content : {"first", "second"}) {
    WriteBytes("src/my pic.txt", content);
    InitFileOperation(&op);
    ASSERT_TRUE(ShellDeleteFile(&op, W("src/my pic.txt").c_str(), true));
  }
  EXPECT_EQ(ReadBytes("data/Trash/files/my pic.txt"), "first");
  // The second file gets its number before the extension, and its info file follows the new name.
  EXPECT_EQ(ReadBytes("data/Trash/files/my pic.2.txt"), "second");
  std::string info = ReadBytes("data/Trash/info/my pic.2.txt.trashinfo");
  // Position 0 means the text starts this way. The original path is kept in full, with the blank
  // written as %20 and the slashes left alone.
  EXPECT_EQ(info.find("[Trash Info]\nPath=" + dir + "/src/my%20pic.txt\nDeletionDate="), 0u) << info;
  struct stat st;
  ASSERT_EQ(stat((dir + "/data/Trash").c_str(), &st), 0);
  // The mask drops the file type bits; only the owner may enter the trash.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A file on another file system goes to that file system's own trash.
TEST_F(ShellOp, TrashOnAnotherMountUsesItsTopFolder) {
  struct stat shm, home;
  // The case needs a second file system, so it is skipped when /dev/shm is missing or shares the
  // scratch folder's device.
  if (stat("/dev/shm", &shm) != 0 || stat(dir.c_str(), &home) != 0 || shm.st_dev == home.st_dev)
    GTEST_SKIP() << "no second file system";
  char tmpl[] = "/dev/shm/qvtrashXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // Cuts the 9 characters of "/dev/shm/" and leaves the folder name relative to the mount.
  std::string folder = tmpl, name = folder.substr(9);
  // The freedesktop rules name a per-user trash at the top of a mount after the user id.
  std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid());
  { std::ofstream(folder + "/f.txt") << "F"; }
  bool ok = ShellDeleteFile(&op, qv::FromUtf8(folder + "/f.txt").c_str(), true);
  std::string entry = trash + "/files/f.txt", infoFile = trash + "/info/f.txt.trashinfo";
  std::ifstream f(entry);
  std::string content((std::istreambuf_iterator<char>(f)), {});
  std::ifstream i(infoFile);
  std::string info((std::istreambuf_iterator<char>(i)), {});
  // These entries lie outside the scratch folder, so TearDown would not remove them. rmdir takes
  // only empty folders, so a trash that holds other files stays.
  unlink(entry.c_str());
  unlink(infoFile.c_str());
  rmdir((trash + "/files").c_str());
  rmdir((trash + "/info").c_str());
  rmdir(trash.c_str());
  rmdir(folder.c_str());
  EXPECT_TRUE(ok);
  EXPECT_EQ(content, "F");
  // In a mount's own trash the path is relative to the top of the mount, unlike the full path in
  // the home trash.
  EXPECT_NE(info.find("\nPath=" + name + "/f.txt\n"), std::string::npos) << info;
}

TEST_F(ShellOp, CopyAndMoveWithCollisions) {
  WriteBytes("src/pic.jpg", "new");
  mkdir((dir + "/src/album").c_str(), 0755);
  WriteBytes("src/album/1.png", "one");
  WriteBytes("dst/pic.jpg", "old");

  // Without renaming or permission to replace, the existing file is kept.
  EXPECT_FALSE(ShellCopyFiles(&op, W("dst").c_str(), Set({"src/pic.jpg", "src/album"}), false, false));
  EXPECT_TRUE(op.fAnyOperationsAborted);
  EXPECT_EQ(ReadBytes("dst/pic.jpg"), "old");
  // The collision on the picture makes the call fail, yet the album next to it is still copied.
  EXPECT_EQ(ReadBytes("dst/album/1.png"), "one");

  InitFileOperation(&op);
  EXPECT_TRUE(ShellCopyFile(&op, W("dst").c_str(), W("src/pic.jpg").c_str(), false, true));
  EXPECT_TRUE(op.fFlags & FOF_RENAMEONCOLLISION);
  // Copies are numbered from 2 in brackets before the extension; the next copy finds that name
  // taken and becomes 3.
  EXPECT_EQ(ReadBytes("dst/pic (2).jpg"), "new");
  InitFileOperation(&op);
  EXPECT_TRUE(ShellCopyFile(&op, W("dst").c_str(), W("src/pic.jpg").c_str(), false, true));
  EXPECT_EQ(ReadBytes("dst/pic (3).jpg"), "new");
  InitFileOperation(&op);
  EXPECT_TRUE(ShellCopyFile(&op, W("dst").c_str(), W("src/album").c_str(), false, true));
  // A colliding folder is renamed as a whole and not merged into the existing one.
  EXPECT_EQ(ReadBytes("dst/album (2)/1.png"), "one");

  // The caller's flags may allow replacing.
  InitFileOperation(&op);
  // Set after the initialisation and before the call, which keeps it and so overwrites the old
  // picture.
  op.fFlags = FOF_NOCONFIRMATION;
  EXPECT_TRUE(ShellCopyFile(&op, W("dst").c_str(), W("src/pic.jpg").c_str(), true, false));
  EXPECT_EQ(ReadBytes("dst/pic.jpg"), "new");
  EXPECT_FALSE(Exists("src/pic.jpg"));

  InitFileOperation(&op);
  // The target folder dst/sub does not exist yet and is created by the move.
  EXPECT_TRUE(ShellCopyFile(&op, W("dst/sub").c_str(), W("src/album").c_str(), true, false));
  EXPECT_EQ(ReadBytes("dst/sub/album/1.png"), "one");
  EXPECT_FALSE(Exists("src/album"));
}

TEST_F(ShellOp, RefusedOperations) {
  mkdir((dir + "/src/album").c_str(), 0755);
  WriteBytes("src/album/1.png", "one");
  // The target lies inside the source, so the copy would have to contain itself. It is refused
  // before anything appears there.
  EXPECT_FALSE(ShellCopyFile(&op, W("src/album/inner").c_str(), W("src/album").c_str(), false, true));
  EXPECT_FALSE(Exists("src/album/inner/album"));
  InitFileOperation(&op);
  EXPECT_FALSE(ShellCopyFile(&op, W("dst").c_str(), W("src/none").c_str(), false, false));
  InitFileOperation(&op);
  // An empty set is a failure, not a success with nothing to do.
  EXPECT_FALSE(ShellCopyFiles(&op, W("dst").c_str(), TStringSet(), false, false));
  InitFileOperation(&op);
  EXPECT_FALSE(ShellCopyFile(&op, nullptr, W("src/album").c_str(), false, false));
  // Here a result other than zero means failure, the reverse of the bool wrappers above.
  EXPECT_EQ(SHFileOperationW(nullptr), 1);
}
