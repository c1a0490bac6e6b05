// Shared set-up of the core's tests: a private home with its XDG folders and
// registry store, a Qt application, and language fixtures beside the program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <string>
#include <vector>

#include "foundation/tstring.h"

namespace coretest {

// The one QApplication of the test program (offscreen or Xvfb by label).
QApplication* App();

// A fresh HOME with XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and the
// user-dirs file pointing into it, and a registry store of its own.
class PrivateHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string home;
};

std::u16string W(const std::string& utf8);
std::string U8(const WCHAR* s);
std::string U8(const QString& s);
// Writes lines as UTF-16LE with the byte-order mark, each ended by CR LF.
bool WriteUtf16Lines(const std::string& path, const std::vector<std::string>& lines, bool bom = true);
// The Language folder beside the test program, emptied and filled with:
// Language.lst naming French (0x040C), German (0x0407, empty local name) and
// Klingon (no file); French.txt and German.txt; Pirate.txt unlisted.
std::string WriteLanguageFixtures();
// The folder of the running program with a trailing "/".
std::string ProgramFolder();

}  // namespace coretest
