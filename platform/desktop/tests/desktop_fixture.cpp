/*
 * Gives each test a fresh temporary tree and points HOME and the XDG variables into it, so that
 * the code under test and the programs it starts look there instead of in the real user's folders.
 * Changes to the environment go through SetEnv and UnsetEnv, which log the old value in saved_;
 * TearDown replays that log and deletes the tree.
 */
#include "platform/desktop/tests/desktop_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/desktop/file_util.h"
#include "platform/desktop/process.h"

using namespace qv::desktop;

void DesktopTest::SetUp() {
  const char* tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvdesktop.XXXXXX";
  // mkdtemp replaces the XXXXXX in tmpl itself, hence the writable pointer; root_ stays empty if
  // it fails, which keeps TearDown from running rm.
  ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
  root_ = tmpl;
  home_ = root_ + "/home";
  data_ = home_ + "/.local/share";
  config_ = home_ + "/.config";
  sysData_ = root_ + "/usr/share";
  sysConfig_ = root_ + "/etc/xdg";
  for (const auto& d : {data_, config_, sysData_, sysConfig_}) ASSERT_TRUE(MakeDirs(d));
  SetEnv("HOME", home_);
  SetEnv("XDG_DATA_HOME", data_);
  SetEnv("XDG_CONFIG_HOME", config_);
  SetEnv("XDG_DATA_DIRS", sysData_);
  SetEnv("XDG_CONFIG_DIRS", sysConfig_);
  // Left over from the session running the tests, these could change which desktop the code and
  // xdg-mime think they are in.
  for (const char* v : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                        "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION",
                        "XDG_MENU_PREFIX"})
    UnsetEnv(v);
}

void DesktopTest::TearDown() {
  // Newest first, because a variable may be logged more than once: XDG_DATA_HOME set in SetUp and
  // again in a test ends with the value from before SetUp.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second.first) setenv(it->first.c_str(), it->second.second.c_str(), 1);
    else unsetenv(it->first.c_str());
  }
  saved_.clear();
  if (!root_.empty()) Run({"rm", "-rf", root_});
}

void DesktopTest::SetEnv(const char* name, const std::string& value) {
  const char* old = getenv(name);
  saved_.push_back({name, {old != nullptr, old ? old : ""}});
  setenv(name, value.c_str(), 1);
}

void DesktopTest::UnsetEnv(const char* name) {
  const char* old = getenv(name);
  saved_.push_back({name, {old != nullptr, old ? old : ""}});
  unsetenv(name);
}

std::string DesktopTest::Read(const std::string& path) {
  std::string text;
  ReadWholeFile(path, &text);
  return text;
}

void DesktopTest::Write(const std::string& path, const std::string& text, int mode) {
  ASSERT_TRUE(MakeDirs(DirName(path)));
  ASSERT_TRUE(ReplaceFile(path, text, mode));
}

bool DesktopTest::Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool DesktopTest::IsExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0111) == 0111;
}

int DesktopTest::Run(const std::vector<std::string>& argv, std::string* out) {
  return RunProgram(argv, out, 60000);
}

std::string DesktopTest::Output(const std::vector<std::string>& argv) {
  std::string out;
  Run(argv, &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
