/*
 * Exercises CCfg, which turns a section and a value name into a registry path below its base key
 * and keeps typed values there. Several cases write through CCfg and then look at the stored type
 * and bytes with Raw, so an error shared by setter and getter cannot hide. The Cfg fixture hands
 * its tests a configured store in a private registry. The last two tests work as a pair: the first
 * starts this program again with the role in QV_CFG_CHILD, and both processes trade values under
 * General and Peer.
 */
#include "foundation/cfg.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "foundation/regpath.h"
#include "foundation/tests/registryfixture.h"

namespace {

// SetSubKey takes this short form, and the resulting paths gain the HKCU root and Software. kKey
// is the same place spelled out for Raw, so both change together.
const char16_t kSubKey[] = u"Nortaven\\Quorvane\\QuorvaneTools";
const char16_t kKey[] = u"Software\\Nortaven\\Quorvane\\QuorvaneTools";

class Cfg : public PrivateRegistry {
 protected:
  void SetUp() override {
    PrivateRegistry::SetUp();
    cfg.SetSubKey(kSubKey);
  }
  CCfg cfg;
};

// Runs this test program again with only the named test, which sees the
// same private store; returns its exit status.
int RunChildTest(const char* test, const char* mode) {
  char exe[4096];
  // readlink adds no terminating zero; the size less one keeps room for the one stored at exe[n].
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return -1;
  exe[n] = 0;
  std::string filter = std::string("--gtest_filter=") + test;
  pid_t pid = fork();
  if (pid == 0) {
    setenv("QV_CFG_CHILD", mode, 1);
    execl(exe, exe, filter.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit runs no exit handlers and flushes no output copied from
    // the parent, and 127 makes the caller's comparison with 0 fail.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and gives -1, which the callers also take as a
  // failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(Cfg, PathsFromBaseKeySectionAndName) {
  struct Case {
    const char16_t* section;
    const char16_t* name;
    const char16_t* path;
  } cases[] = {
      {u"General", u"OpenDirectory", u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools\\General\\OpenDirectory"},
      {nullptr, u"Skin", u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools\\Skin"},
      {u"", u"Skin", u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools\\Skin"},
      {nullptr, nullptr, u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools"},
  };
  for (const Case& c : cases) {
    TStringW path;
    cfg.BuildValuePath(path, c.section, c.name);
    EXPECT_WEQ(c.path, path.c_str());
  }
  EXPECT_WEQ(kSubKey, cfg.GetSubKey().c_str());
  CCfg bare;
  TStringW path;
  bare.BuildValuePath(path, u"Sec", u"Name");
  EXPECT_WEQ(u"Sec\\Name", path.c_str());
  EXPECT_FALSE(bare.SetInt(u"Sec", u"Name", 1));  // no root: fails like a missing value
  EXPECT_EQ(bare.GetInt(u"Sec", u"Name", 3), 3);
  bare.SetBaseKey(u"HKLM\\Software\\Other");
  EXPECT_TRUE(bare.SetInt(nullptr, u"X", 2));
  EXPECT_TRUE(Raw(HKEY_LOCAL_MACHINE, u"Software\\Other", u"X", nullptr, nullptr));
  bare.SetBaseKey(nullptr);
  EXPECT_TRUE(bare.GetBaseKey().IsEmpty());
}

TEST_F(Cfg, IntegersAndBooleansAsStored) {
  ASSERT_TRUE(cfg.SetInt(nullptr, u"X", 5));
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER, kKey, u"X", &type, &data));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data.size(), 4u);
  EXPECT_EQ(cfg.GetInt(nullptr, u"X", 1), 5);
  EXPECT_EQ(cfg.GetInt(nullptr, u"Missing", 1), 1);
  EXPECT_EQ(cfg.GetInt(u"General", u"X", -4), -4);  // another key

  ASSERT_TRUE(cfg.SetBool(u"Capture", u"AutoSave", true));
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER, (std::u16string(kKey) + u"\\Capture").c_str(), u"AutoSave", &type, &data));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, (std::vector<BYTE>{1, 0, 0, 0}));
  // 7 reads as true: GetBool is not limited to the 1 that SetBool writes.
  ASSERT_TRUE(cfg.SetInt(u"Capture", u"Seven", 7));
  EXPECT_TRUE(cfg.GetBool(u"Capture", u"Seven", false));
  EXPECT_TRUE(cfg.GetBool(u"Capture", u"Missing", true));
  ASSERT_TRUE(cfg.SetBool(u"Capture", u"AutoSave", false));
  EXPECT_FALSE(cfg.GetBool(u"Capture", u"AutoSave", true));

  // Negative and wider than 32 bits, so a lost sign or a cut upper half would show.
  ASSERT_TRUE(cfg.SetInt64(nullptr, u"Big", -0x123456789AB));
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER, kKey, u"Big", &type, &data));
  EXPECT_EQ(type, REG_QWORD);
  EXPECT_EQ(data.size(), 8u);
  EXPECT_EQ(cfg.GetInt64(nullptr, u"Big", 0), -0x123456789AB);
  EXPECT_EQ(cfg.GetInt(nullptr, u"Big", 9), 9);  // 8 bytes do not fit 4
  // X holds 5 in four bytes. They replace only the low half of the eight-byte default
  // 0x7700000000, so the default's upper half stays part of the result.
  EXPECT_EQ(cfg.GetInt64(nullptr, u"X", 0x7700000000), 0x7700000005);  // low bytes of the preset
}

TEST_F(Cfg, StringsEmptyLongAndNull) {
  ASSERT_TRUE(cfg.SetString(u"General", u"SaveDirectory", u"/home/u/Pictures"));
  EXPECT_WEQ(u"/home/u/Pictures", cfg.GetString(u"General", u"SaveDirectory", u"def").c_str());
  ASSERT_TRUE(cfg.SetString(nullptr, u"Empty", u""));
  std::vector<BYTE> data;
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER, kKey, u"Empty", nullptr, &data));
  // An empty text is stored as its terminating zero, one two-byte unit, so there is data for
  // Exists to find.
  EXPECT_EQ(data.size(), 2u);
  EXPECT_TRUE(cfg.Exists(nullptr, u"Empty"));
  TStringW empty = cfg.GetString(nullptr, u"Empty", u"def");
  EXPECT_TRUE(empty.IsEmpty());

  // 1023 characters come back whole, while 1200 are written without error but then read as
  // missing, so a true result from SetString does not promise that GetString will return the text.
  std::u16string longest(1023, u'x'), tooLong(1200, u'y');
  ASSERT_TRUE(cfg.SetString(nullptr, u"Longest", longest.c_str()));
  EXPECT_EQ(cfg.GetString(nullptr, u"Longest", u"def").GetLength(), 1023);
  ASSERT_TRUE(cfg.SetString(nullptr, u"Long", tooLong.c_str()));
  EXPECT_WEQ(u"def", cfg.GetString(nullptr, u"Long", u"def").c_str());
  EXPECT_FALSE(cfg.Exists(nullptr, u"Long"));
  EXPECT_TRUE(cfg.GetString(nullptr, u"Missing", nullptr).IsEmpty());

  EXPECT_FALSE(cfg.SetString(nullptr, u"Null", nullptr));
  EXPECT_FALSE(cfg.Exists(nullptr, u"Null"));
  // An empty binary value reads as missing.
  ASSERT_TRUE(cfg.SetBinary(nullptr, u"Nothing", nullptr, 0));
  EXPECT_FALSE(cfg.Exists(nullptr, u"Nothing"));
}

TEST_F(Cfg, BinaryAndDelete) {
  BYTE layout[300];
  // The pattern starts with a zero byte and wraps past 255 (i = 86 gives 258, stored as 2), so a
  // copy that stops at the first zero would be noticed.
  for (int i = 0; i < 300; ++i) layout[i] = static_cast<BYTE>(i * 3);
  ASSERT_TRUE(cfg.SetBinary(u"Settings", u"Layout", layout, 300));
  DWORD type = 0;
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER, (std::u16string(kKey) + u"\\Settings").c_str(), u"Layout", &type, nullptr));
  EXPECT_EQ(type, REG_BINARY);
  BYTE back[400] = {0};
  EXPECT_EQ(cfg.GetBinary(u"Settings", u"Layout", back, 400), 300);
  EXPECT_EQ(std::memcmp(back, layout, 300), 0);
  EXPECT_EQ(cfg.GetBinary(u"Settings", u"Layout", back, 299), 0);  // larger than the buffer
  EXPECT_FALSE(cfg.SetBinary(u"Settings", u"Bad", nullptr, 4));

  EXPECT_TRUE(cfg.Delete(u"Settings", u"Layout"));
  EXPECT_FALSE(cfg.Exists(u"Settings", u"Layout"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, (std::u16string(kKey) + u"\\Settings").c_str()));
  EXPECT_FALSE(cfg.Delete(u"Settings", u"Layout"));
}

// Overrides of the path and of the integer calls apply to every operation.
TEST_F(Cfg, VirtualPathAndIntegerOverrides) {
  struct Moved : CCfg {
    void BuildValuePath(TStringW& out, const WCHAR* section, const WCHAR* name) override {
      // The caller's section is ignored, so General, Any and null all lead to the same Moved key.
      CCfg::BuildValuePath(out, u"Moved", name);
    }
    int32_t GetInt(const WCHAR* section, const WCHAR* name, int32_t def) override {
      return CCfg::GetInt(section, name, def) * 10;
    }
  } moved;
  moved.SetSubKey(TStringW(kSubKey));
  ASSERT_TRUE(moved.SetBool(u"General", u"Flag", true));
  EXPECT_TRUE(Raw(HKEY_CURRENT_USER, (std::u16string(kKey) + u"\\Moved").c_str(), u"Flag", nullptr, nullptr));
  // SetBool stored 1 under Moved; the override multiplies what it reads, giving 10.
  EXPECT_EQ(moved.GetInt(u"Any", u"Flag", 0), 10);
  ASSERT_TRUE(moved.SetInt(nullptr, u"Zero", 0));
  EXPECT_TRUE(!moved.GetBool(nullptr, u"Zero", true));
}

TEST_F(Cfg, TwoStoresAndTwoProcessesSeeTheSameValues) {
  CCfg other;
  other.SetSubKey(kSubKey);
  // The counter is a handshake: the child fails unless it finds 41, then stores 42, so its exit
  // status and the value read back cover both directions.
  ASSERT_TRUE(cfg.SetInt(u"General", u"Counter", 41));
  EXPECT_EQ(other.GetInt(u"General", u"Counter", 0), 41);
  ASSERT_TRUE(other.SetString(u"General", u"Language", u"Deutsch"));
  EXPECT_WEQ(u"Deutsch", cfg.GetString(u"General", u"Language", u"Auto").c_str());

  // Another process writes; this one reads at once, with no cache in between.
  ASSERT_EQ(RunChildTest("CfgChild.DISABLED_Peer", "write"), 0);
  EXPECT_EQ(cfg.GetInt(u"General", u"Counter", 0), 42);
  EXPECT_WEQ(u"from the child", cfg.GetString(u"Peer", u"Text", u"").c_str());
  // And reads what this one wrote.
  ASSERT_TRUE(cfg.SetInt64(u"Peer", u"Stamp", 1622969377));
  EXPECT_EQ(RunChildTest("CfgChild.DISABLED_Peer", "read"), 0);
}

// Run only by the test above, in a second process.
TEST(CfgChild, DISABLED_Peer) {
  const char* mode = std::getenv("QV_CFG_CHILD");
  if (!mode) GTEST_SKIP();
  // This is a plain TEST without the Cfg fixture, so the child has to configure its own CCfg with
  // the same subkey.
  CCfg cfg;
  cfg.SetSubKey(kSubKey);
  if (std::string(mode) == "write") {
    ASSERT_EQ(cfg.GetInt(u"General", u"Counter", 0), 41);
    ASSERT_TRUE(cfg.SetInt(u"General", u"Counter", 42));
    ASSERT_TRUE(cfg.SetString(u"Peer", u"Text", u"from the child"));
  } else {
    ASSERT_EQ(cfg.GetInt64(u"Peer", u"Stamp", 0), 1622969377);
  }
}
