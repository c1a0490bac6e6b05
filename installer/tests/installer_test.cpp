// QVInstX64 run as a program, in a program folder of the test's own, against
// the real desktop tools (xdg-mime, desktop-file-validate).
#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "foundation/regpath.h"
#include "installer/associations.h"
#include "installer/file_associations.h"
#include "installer/inst_language.h"
#include "installer/shell_ext.h"
#include "installer/tests/installer_fixture.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/file_manager_actions.h"
#include "platform/desktop/mime_apps.h"
#include "platform/desktop/mime_types.h"
#include "platform/desktop/process.h"
#include "platform/desktop/theme_icons.h"
#include "platform/win/text.h"
#include "platform/win/window_class.h"

using namespace qv::inst;
using qv::ToUtf8;
namespace desk = qv::desktop;

namespace {

const char kOurs[] = "QuorvaneShowsX64.desktop";

class QVInstTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    // The system's own MIME database, as a user's desktop has it.
    SetEnv("XDG_DATA_DIRS", "/usr/share");
    prog_ = root_ + "/prog/";
    const char* bin = std::getenv("QV_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    Write(prog_ + "QVInstX64", Read(std::string(bin) + "/QVInstX64"), 0755);
  }
  int Inst(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {prog_ + "QVInstX64"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv);
  }
  std::string Default(const std::string& type) { return Output({"xdg-mime", "query", "default", type}); }
  void FakeViewer(const std::string& type) {
    Write(data_ + "/applications/fake-viewer.desktop",
          "[Desktop Entry]\nType=Application\nName=Fake\nExec=true %F\nMimeType=" + type + ";\n");
    ASSERT_EQ(Run({"xdg-mime", "default", "fake-viewer.desktop", type}), 0);
    ASSERT_EQ(Default(type), "fake-viewer.desktop");
  }
  void Validate(const std::string& path) {
    std::string report;
    EXPECT_EQ(Run({"desktop-file-validate", path}, &report), 0) << path << "\n" << report;
  }
  void ProvideBrowser() { Write(prog_ + "QuorvaneShowsX64", "#!/bin/sh\n", 0755); }
  bool MenuWritten() { return desk::AnyFileManagerActionExists(kShellHandlerName); }
  std::u16string Prog() { return qv::FromUtf8(prog_); }

  std::string prog_;
};

// Counts the messages that reach a window of the suite's main-frame class.
struct MainFrame {
  MainFrame() { EXPECT_TRUE(listener.Listen(kMainFrameClass, [this](UINT m, WPARAM w, LPARAM l) {
    if (m == kCloseMessage && w == 0 && l == 0) ++closes;
    if (m == kSettingChangeMessage) ++settings;
  })); }
  // Messages travel through a socket: wait for the number expected (up to
  // 10 s on a busy machine), then a moment more for any that should not come.
  static int Count(const std::atomic<int>& n, int expected) {
    for (int i = 0; i < 200 && n.load() < expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return n.load();
  }
  int Closes(int expected) { return Count(closes, expected); }
  int Settings(int expected) { return Count(settings, expected); }
  std::atomic<int> closes{0}, settings{0};
  qv::WindowClassListener listener;
};

}  // namespace

TEST_F(QVInstTest, RegistrationAndUninstallKeepThePreviousDefault) {
  FakeViewer("image/jpeg");
  ASSERT_EQ(desk::QueryDefaultApplication(u"image/png"), u"");
  ASSERT_EQ(Inst({"/install"}), 0);
  EXPECT_EQ(Default("image/jpeg"), kOurs);
  EXPECT_EQ(Default("image/png"), kOurs);
  EXPECT_EQ(Default("image/x-quorvane-qnimage"), kOurs);
  EXPECT_TRUE(IsDefaultViewer());
  // Our own formats resolve through the package.
  EXPECT_EQ(ToUtf8(desk::MimeTypeForExtension(u"QNimage")), "image/x-quorvane-qnimage");

  std::string entryPath = desk::ApplicationEntryPath(kShowsEntryId);
  Validate(entryPath);
  desk::DesktopEntry entry;
  ASSERT_TRUE(desk::ReadDesktopEntryFile(entryPath, &entry));
  EXPECT_EQ(ToUtf8(entry.name), "Quorvane Shows");
  EXPECT_EQ(entry.comment, kAppDescription);
  ASSERT_EQ(entry.exec.size(), 1u);
  EXPECT_EQ(ToUtf8(entry.exec[0]), prog_ + "QuorvaneShowsX64");
  EXPECT_EQ(ToUtf8(entry.execFieldCode), "%F");
  EXPECT_EQ(entry.mimeTypes.size(), PlanMimeTypes().types.size());

  // Only the first registration's backup counts: the second finds itself.
  ASSERT_EQ(Inst({"/install"}), 0);
  WCHAR kept[256] = {0};
  ASSERT_GT(RegQueryPathValueW(BackupValuePath(u"jpg").c_str(), kept, sizeof(kept)), 0);
  EXPECT_EQ(ToUtf8(kept), "fake-viewer.desktop");
  EXPECT_EQ(RegQueryPathValueW(BackupValuePath(u"jpe").c_str(), kept, sizeof(kept)), 0);
  EXPECT_EQ(RegQueryPathValueW(BackupValuePath(u"png").c_str(), kept, sizeof(kept)), 0);

  ASSERT_EQ(Inst({"/uninstall"}), 0);
  EXPECT_EQ(Default("image/jpeg"), "fake-viewer.desktop");
  // No earlier default: nothing names the suite any more.
  EXPECT_EQ(ToUtf8(desk::QueryDefaultApplication(u"image/png")), "");
  EXPECT_EQ(Read(config_ + "/mimeapps.list").find(kOurs), std::string::npos);
  EXPECT_FALSE(Exists(entryPath));
  EXPECT_FALSE(IsDefaultViewer());
  EXPECT_EQ(RegQueryPathValueW(BackupValuePath(u"jpg").c_str(), kept, sizeof(kept)), 0);
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, u".jpg"));
  EXPECT_EQ(ToUtf8(desk::MimeTypeForExtension(u"QNimage")), "");
}

TEST_F(QVInstTest, IconsFromTheProgramFolder) {
  const std::string own = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"1\" height=\"1\"/></svg>\n";
  const std::string common = "<svg xmlns=\"http://www.w3.org/2000/svg\"><circle r=\"1\"/></svg>\n";
  Write(prog_ + "Icon/qvd.svg", own);
  Write(prog_ + "Icon/commom.svg", common);
  ASSERT_EQ(Inst({}), 0);
  using desk::IconContext;
  auto icon = [](const char16_t* name) {
    return Read(desk::ThemeIconPath(IconContext::MimeTypes, desk::kScalableIcon, name, true));
  };
  EXPECT_EQ(icon(u"application-x-quorvane-project"), own);
  EXPECT_EQ(icon(u"image-x-quorvane-qnimage"), common);  // no QNimage.svg
  EXPECT_EQ(icon(u"image-jpeg"), "");                     // the system's types keep their theme
  EXPECT_NE(Read(desk::MimePackagePath(kMimePackageName)).find("application-x-quorvane-project"),
            std::string::npos);
  ASSERT_EQ(Inst({"/uninstall"}), 0);
  EXPECT_FALSE(desk::ThemeIconExists(IconContext::MimeTypes, desk::kScalableIcon, u"application-x-quorvane-project"));

  // Without icon files the package names none.
  std::remove((prog_ + "Icon/qvd.svg").c_str());
  std::remove((prog_ + "Icon/commom.svg").c_str());
  ASSERT_EQ(Inst({}), 0);
  EXPECT_EQ(icon(u"application-x-quorvane-project"), "");
  EXPECT_EQ(Read(desk::MimePackagePath(kMimePackageName)).find("<icon"), std::string::npos);
}

TEST_F(QVInstTest, ContextMenuSwitches) {
  for (const char* word : {"/InstallMenuContext", "/installmenucontext", "/INSTALLMENUCONTEXT"}) {
    ASSERT_EQ(Inst({word}), 0) << word;
    EXPECT_TRUE(MenuWritten()) << word;
    for (desk::FileManager fm : {desk::FileManager::Dolphin, desk::FileManager::Nemo, desk::FileManager::Nautilus,
                                 desk::FileManager::Thunar, desk::FileManager::Caja})
      EXPECT_TRUE(desk::FileManagerActionExists(fm, kShellHandlerName)) << word;
    EXPECT_TRUE(ShellExtRegistered());
    MainFrame frame;
    ASSERT_EQ(Inst({"/UninstallMenuContext"}), 0);
    EXPECT_FALSE(MenuWritten());
    for (desk::FileManager fm : {desk::FileManager::Thunar, desk::FileManager::Caja})
      EXPECT_FALSE(desk::FileManagerActionExists(fm, kShellHandlerName)) << word;
    EXPECT_EQ(frame.Settings(1), 1);  // the change is announced
    EXPECT_EQ(frame.closes.load(), 0);
  }
  // The menu words are whole lines; anything after them is a registration.
  ASSERT_EQ(Inst({"/InstallMenuContext", "x"}), 0);
  EXPECT_FALSE(MenuWritten());
  EXPECT_TRUE(desk::ApplicationEntryExists(kShowsEntryId));
  ASSERT_EQ(Inst({"/UninstallMenuContext"}), 0);  // also fine with nothing there

  // The registration writes the menu only when the program it starts is there.
  ASSERT_EQ(Inst({"/install"}), 0);
  EXPECT_FALSE(MenuWritten());
  ProvideBrowser();
  ASSERT_EQ(Inst({"/install"}), 0);
  EXPECT_TRUE(MenuWritten());
  desk::FileManagerAction action;
  action.id = kShellHandlerName;
  action.name = u"Quorvane Shows";
  for (desk::FileManager fm : {desk::FileManager::Nemo, desk::FileManager::Thunar, desk::FileManager::Caja}) {
    const std::string text = Read(desk::FileManagerActionPath(fm, action));
    EXPECT_NE(text.find(prog_ + "QuorvaneShowsX64"), std::string::npos) << text;
  }
  ASSERT_EQ(Inst({"/uninstall"}), 0);
  EXPECT_FALSE(MenuWritten());
}

TEST_F(QVInstTest, SwitchesAndTheirOrder) {
  const struct {
    std::vector<std::string> args;
    bool closes, boot;
  } cases[] = {
      {{"/install"}, false, false},
      {{}, false, false},
      {{"/CloseApp", "/boot", "/install"}, true, true},  // both sort before install
      {{"/install", "/zzz", "/boot"}, false, true},      // boot applied, stops at install
      {{"/closeapp", "/BOOT"}, true, true},
      {{"/CloseApp-", "/boot-"}, false, false},
      {{"/zzz", "/CloseApp", "/boot"}, true, true},      // zzz sorts last
      {{"/aaa", "/CloseApp", "/boot"}, false, false},    // aaa sorts first and stops both
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    MainFrame frame, second;
    ASSERT_EQ(Inst(c.args), 0) << label;
    EXPECT_EQ(frame.Closes(c.closes ? 1 : 0), c.closes ? 1 : 0) << label;
    EXPECT_EQ(second.Closes(c.closes ? 1 : 0), c.closes ? 1 : 0) << label;
    EXPECT_EQ(desk::AutostartEntryExists(kAutostartName), c.boot) << label;
    EXPECT_TRUE(IsDefaultViewer()) << label;
    desk::RemoveAutostartEntry(kAutostartName);
  }
}

TEST_F(QVInstTest, BootAndUninstall) {
  ASSERT_EQ(Inst({"/boot"}), 0);
  std::string path = desk::AutostartEntryPath(kAutostartName);
  Validate(path);
  desk::DesktopEntry entry;
  ASSERT_TRUE(desk::ReadAutostartEntry(kAutostartName, &entry));
  ASSERT_EQ(entry.exec.size(), 2u);
  EXPECT_EQ(ToUtf8(entry.exec[0]), prog_ + "QuorvaneToolsX64");
  EXPECT_EQ(ToUtf8(entry.exec[1]), "/start");

  // "/uninstall" with more behind it is still an uninstall, and closes the windows.
  MainFrame frame;
  ASSERT_EQ(Inst({"/UNINSTALL", "/boot"}), 0);
  EXPECT_EQ(frame.Closes(1), 1);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(desk::ApplicationEntryExists(kShowsEntryId));
  // "/uninstallx" is no uninstall.
  ASSERT_EQ(Inst({"/uninstallx"}), 0);
  EXPECT_TRUE(desk::ApplicationEntryExists(kShowsEntryId));
}

TEST_F(QVInstTest, TextsInTheChosenLanguage) {
  WriteUtf16(prog_ + "Language/Language.lst", "English|English|0409\r\nDeutsch||0x0407\r\n");
  WriteUtf16(prog_ + "Language/Deutsch.txt",
             "QUORVANE SHOWS\r\nQuorvane Bilder\r\n" + ToUtf8(kAppDescription) + "\r\nBilder ansehen.\r\n");
  SetEnv("LANG", "de_AT.UTF-8");
  ASSERT_EQ(Inst({"/install"}), 0);
  desk::DesktopEntry entry;
  ASSERT_TRUE(desk::ReadDesktopEntryFile(desk::ApplicationEntryPath(kShowsEntryId), &entry));
  EXPECT_EQ(ToUtf8(entry.name), "Quorvane Bilder");
  EXPECT_EQ(ToUtf8(entry.comment), "Bilder ansehen.");

  // The setting names a language outside the list: English, from no file.
  SetEnv("LANG", "C");
  ASSERT_TRUE(RegSetPathValueW(kSuiteLanguagePath, u"../prog/Language/Deutsch", REG_SZ, 0));
  ASSERT_EQ(Inst({"/install"}), 0);
  ASSERT_TRUE(desk::ReadDesktopEntryFile(desk::ApplicationEntryPath(kShowsEntryId), &entry));
  EXPECT_EQ(ToUtf8(entry.name), "Quorvane Shows");
  ASSERT_TRUE(RegSetPathValueW(kSuiteLanguagePath, u"Deutsch", REG_SZ, 0));
  ASSERT_EQ(Inst({"/install"}), 0);
  ASSERT_TRUE(desk::ReadDesktopEntryFile(desk::ApplicationEntryPath(kShowsEntryId), &entry));
  EXPECT_EQ(ToUtf8(entry.name), "Quorvane Bilder");
}

TEST_F(QVInstTest, AFailedRestoreKeepsTheBackup) {
  FakeViewer("image/jpeg");
  ASSERT_EQ(Inst({"/install"}), 0);
  std::string list = config_ + "/mimeapps.list";
  std::string text = Read(list);
  // A defaults file that cannot be read or replaced: the uninstall fails and says so.
  ASSERT_EQ(std::remove(list.c_str()), 0);
  ASSERT_EQ(mkdir(list.c_str(), 0700), 0);
  EXPECT_EQ(Inst({"/uninstall"}), 1);
  WCHAR kept[256] = {0};
  EXPECT_GT(RegQueryPathValueW(BackupValuePath(u"jpg").c_str(), kept, sizeof(kept)), 0);

  // Once the file is back, the kept default is still there to restore.
  ASSERT_EQ(rmdir(list.c_str()), 0);
  Write(list, text);
  ASSERT_EQ(Inst({"/install"}), 0);
  ASSERT_EQ(Inst({"/uninstall"}), 0);
  EXPECT_EQ(Default("image/jpeg"), "fake-viewer.desktop");
}

namespace {

// A folder nobody may change, root included (made immutable); false when
// that cannot be had here.
bool LockFolder(const std::string& dir, bool lock) {
  if (!lock) {
    desk::RunProgram({"chattr", "-i", dir}, nullptr, 10000);
    return chmod(dir.c_str(), 0700) == 0;
  }
  chmod(dir.c_str(), 0500);
  if (geteuid() == 0 && desk::RunProgram({"chattr", "+i", dir}, nullptr, 10000) != 0) return false;
  const std::string probe = dir + "/probe";
  if (FILE* f = std::fopen(probe.c_str(), "w")) {
    std::fclose(f);
    std::remove(probe.c_str());
    return false;
  }
  return true;
}

}  // namespace

// An entry that cannot be written stops the registration before the
// defaults name it; what was changed is taken back and the file is named.
// The same for an uninstall that cannot remove it.
TEST_F(QVInstTest, AFolderThatCannotBeWrittenChangesNothing) {
  FakeViewer("image/jpeg");
  const std::string apps = data_ + "/applications", list = config_ + "/mimeapps.list";
  const std::string entry = desk::ApplicationEntryPath(kShowsEntryId);
  const std::string package = desk::MimePackagePath(kMimePackageName);
  const std::string before = Read(list);
  if (!LockFolder(apps, true)) GTEST_SKIP() << "no folder can be locked here";
  std::string out;
  int rc = Run({"sh", "-c", "\"$0\" /install 2>&1", prog_ + "QVInstX64"}, &out);
  LockFolder(apps, false);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(out, "Error : install failed: cannot write " + entry + "\n");
  EXPECT_EQ(Read(list), before);
  EXPECT_EQ(Default("image/jpeg"), "fake-viewer.desktop");
  EXPECT_FALSE(Exists(entry));
  EXPECT_FALSE(Exists(package));
  EXPECT_EQ(ToUtf8(desk::MimeTypeForExtension(u"QNimage")), "");

  ASSERT_EQ(Inst({"/install"}), 0);
  const std::string installed = Read(list);
  ASSERT_TRUE(LockFolder(apps, true));
  rc = Run({"sh", "-c", "\"$0\" /uninstall 2>&1", prog_ + "QVInstX64"}, &out);
  LockFolder(apps, false);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(out, "Error : uninstall failed: cannot remove " + entry + "\n");
  EXPECT_EQ(Read(list), installed);
  EXPECT_EQ(Default("image/jpeg"), kOurs);
  EXPECT_TRUE(Exists(entry));
  EXPECT_TRUE(Exists(package));
  ASSERT_EQ(Inst({"/uninstall"}), 0);
  EXPECT_EQ(Default("image/jpeg"), "fake-viewer.desktop");
}
