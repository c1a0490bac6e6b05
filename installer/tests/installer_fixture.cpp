/*
 * Adds a runtime folder, a fixed locale and a registry store reset before and after the test to
 * the desktop fixture.
 */
#include "installer/tests/installer_fixture.h"

#include <sys/stat.h>

#include "platform/desktop/file_util.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

void InstallerTest::SetUp() {
  DesktopTest::SetUp();
  runtime_ = root_ + "/run";
  ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
  SetEnv("XDG_RUNTIME_DIR", runtime_);
  // These outrank LANG, so values inherited from the shell would hide the one set next.
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) UnsetEnv(v);
  SetEnv("LANG", "C.UTF-8");
  qv::RegistryResetForTests();
}

void InstallerTest::TearDown() {
  qv::RegistryResetForTests();
  DesktopTest::TearDown();
}

void InstallerTest::WriteUtf16(const std::string& path, const std::string& text) {
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : qv::FromUtf8(text)) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  Write(path, bytes);
}
