/*
 * Keeps the settings and files of the core tests in a temporary folder. SetUp makes it under /tmp
 * and points HOME, the XDG variables and TMPDIR into it; TearDown deletes it. The registry is
 * reset at both ends of a test, after the variables are set and before the folder goes. The
 * language files lie outside it, beside the program, so WriteLanguageFixtures rebuilds that folder
 * from nothing at each call.
 */
#include "core/tests/core_fixture.h"

#include <unistd.h>

#include <QDir>
#include <cstdlib>
#include <fstream>

#include "foundation/pathfunc.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace coretest {

// Qt refers to argc and argv for as long as the application lives, so they are static. The object
// is built on the first call and not deleted.
QApplication* App() {
  static int argc = 1;
  static char name[] = "core_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

void PrivateHome::SetUp() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/qvcore.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  home = tmpl;
  setenv("HOME", home.c_str(), 1);
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) unsetenv(v);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("TMPDIR", (home + "/tmp").c_str(), 1);
  QDir().mkpath(QString::fromStdString(home + "/config"));
  QDir().mkpath(QString::fromStdString(home + "/tmp"));
  // Qt looks for this file in XDG_CONFIG_HOME; closing it below puts the text on disk before a
  // test asks for a folder.
  std::ofstream dirs(home + "/config/user-dirs.dirs");
  dirs << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n"
          "XDG_DOWNLOAD_DIR=\"$HOME/Down\"\n";
  dirs.close();
  qv::RegistryResetForTests();
}

void PrivateHome::TearDown() {
  qv::RegistryResetForTests();
  QDir(QString::fromStdString(home)).removeRecursively();
}

std::u16string W(const std::string& utf8) { return qv::FromUtf8(utf8); }
std::string U8(const WCHAR* s) { return qv::ToUtf8(s ? s : u""); }
std::string U8(const QString& s) { return s.toStdString(); }

bool WriteUtf16Lines(const std::string& path, const std::vector<std::string>& lines, bool bom) {
  std::string bytes = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (const std::string& l : lines) {
    std::u16string w = qv::FromUtf8(l) + u"\r\n";
    // The low byte goes first whatever the host's byte order: "Ö" (U+00D6) becomes D6 00.
    for (char16_t c : w) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  return static_cast<bool>(f);
}

std::string ProgramFolder() {
  WCHAR buf[kMaxPathChars];
  GetModuleFolderW(buf, true);
  return U8(buf);
}

std::string WriteLanguageFixtures() {
  std::string dir = ProgramFolder() + "Language";
  QDir(QString::fromStdString(dir)).removeRecursively();
  QDir().mkpath(QString::fromStdString(dir));
  // Three rows count: French, German (hexadecimal without the 0x) and Klingon. The others fail by
  // a trailing blank, nine digits, a letter that is no hex digit, an identifier already taken, and
  // missing separators.
  WriteUtf16Lines(dir + "/Language.lst", {
      "French|Français|0x040C",
      "German||407",
      "Klingon|tlhIngan|0X0FFF",
      "Bad blank|x|0x0411 ",
      "Too long|x|0x123456789",
      "Not hex|x|0x04G1",
      "French again|x|0x040c",
      "no separators",
  });
  WriteUtf16Lines(dir + "/French.txt", {
      "Open", "Ouvrir",
      "Save", ";Enregistrer",      // untranslated
      "Close", "", "Fermer",       // the blank line vanishes
      "Open", "Ouvrir encore",     // the first translation wins
      "ÄRGER", "Colère",           // only A-Z fold
      "Quorvane Shows", "Quorvane Vues",
      "Last",                      // no translation: dropped
  });
  WriteUtf16Lines(dir + "/German.txt", {"Open", "Öffnen"});
  WriteUtf16Lines(dir + "/Pirate.txt", {"Open", "Arr, open"});
  return dir;
}

}  // namespace coretest
