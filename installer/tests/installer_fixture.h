// A private HOME, XDG folders, runtime folder and registry store per test,
// and UTF-16 files as the language files are written.
#pragma once

#include <string>

#include "platform/desktop/tests/desktop_fixture.h"

class InstallerTest : public DesktopTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // FF FE and the UTF-8 text as UTF-16LE.
  static void WriteUtf16(const std::string& path, const std::string& text);

  std::string runtime_;
};
