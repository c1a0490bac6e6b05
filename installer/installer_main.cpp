/*
 * Turns one command line into one of four actions and an exit code. Each context-menu word must be
 * the entire line, while uninstall is recognised by the first word alone; whatever remains, an
 * empty line included, is a registration. Uninstall and registration keep a file-change journal
 * and end in Finish, which rolls the changes back on failure; the context-menu actions run without
 * one.
 */
#include "installer/installer_main.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "installer/associations.h"
#include "installer/file_associations.h"
#include "installer/inst_language.h"
#include "installer/lang_lib.h"
#include "installer/shell_ext.h"
#include "installer/uninstall_ping.h"
#include "platform/desktop/file_util.h"
#include "platform/desktop/mime_types.h"
#include "platform/win/text.h"

namespace qv::inst {

namespace {

constexpr int kCloseWaitMs = 1000;  // time the windows get to close

bool IsWord(const std::u16string& text, const WCHAR* word) { return StrCmpNoCaseW(text.c_str(), word) == 0; }

// Only blanks separate words: "  /uninstall now" gives "/uninstall", and a line of blanks gives an
// empty text.
std::u16string FirstToken(const std::u16string& line) {
  size_t start = line.find_first_not_of(u' ');
  if (start == std::u16string::npos) return std::u16string();
  size_t end = line.find(u' ', start);
  return line.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

// A failed step takes back the files changed before it, so the desktop is
// left as it was, and says which file stopped it.
int Finish(bool ok, qv::desktop::FileChangeJournal& journal, const char* what) {
  if (ok) return 0;
  // Everything the message and the refresh depend on is read before Rollback, while the journal
  // still describes the failed run.
  const std::string failed = journal.FailedPath();
  const bool removing = journal.FailedToRemove();
  const bool mimeChanged = journal.Changed(qv::desktop::MimePackagePath(kMimePackageName));
  journal.Rollback();
  // The rollback changed the package file once more, so the database built from it has to follow.
  if (mimeChanged) qv::desktop::RefreshMimeDatabase();
  if (!failed.empty()) {
    std::fprintf(stderr, "Error : %s failed: cannot %s %s\n", what, removing ? "remove" : "write", failed.c_str());
  } else {
    std::fprintf(stderr, "Error : %s failed\n", what);
  }
  return 1;
}

// Posting does not wait for the windows, hence the pause; it lasts the full time even when no
// window was reached.
void CloseAndWait() {
  CloseMainWindows();
  std::this_thread::sleep_for(std::chrono::milliseconds(kCloseWaitMs));
}

int Uninstall(const std::u16string& folder) {
  SendUninstallPing(UninstallStatUrl());
  CloseAndWait();
  // The steps are not handed the journal, so it has to exist before the first of them runs.
  qv::desktop::FileChangeJournal journal;
  bool ok = UnregisterAssociations();
  // Each call stands left of && so that one failure does not keep the later removals from running.
  ok = UnregisterShellExt() && ok;
  ok = SetAutostart(false, folder) && ok;
  return Finish(ok, journal, "uninstall");
}

int Register(const std::u16string& line, const std::u16string& folder) {
  CQVInstCmdUI cmd;
  // A switch that is not in the table only ends the applying of switches.
  cmd.Parse(line.c_str());
  if (cmd.m_bCloseApp) CloseAndWait();
  InstallerTexts texts = LoadInstallerTexts(folder);
  qv::desktop::FileChangeJournal journal;
  bool ok = RegisterAssociations(folder, texts.title, texts.description);
  // Unlike in Uninstall, a failure skips the remaining steps, since Finish will take everything
  // back. A missing browser program is no failure; the menu entries are just left out.
  if (ok && ShellExtDllExists(folder)) ok = RegisterShellExt(folder, texts.title, texts.description);
  if (ok && cmd.m_bBoot) ok = SetAutostart(true, folder);
  return Finish(ok, journal, "install");
}

}  // namespace

CQVInstCmdUI::CQVInstCmdUI() : CCmdLineParser(0) {
  // Each row holds the address of the flag it sets; the null row ends the table.
  const ST_CmdLineSwitch switches[] = {
      {u"CloseApp", CMDLINE_BOOL, &m_bCloseApp, 0},
      {u"boot", CMDLINE_BOOL, &m_bBoot, 0},
      {nullptr, 0, nullptr, 0},
  };
  AddSwitches(switches);
}

std::u16string JoinCommandLine(int argc, const char* const* argv) {
  std::u16string line;
  for (int i = 1; i < argc; ++i) {
    std::u16string arg = qv::FromUtf8(argv[i]);
    if (!line.empty()) line += u' ';
    // Switches stay unquoted because RunInstaller compares the bare words. The arguments /CloseApp
    // and a b become /CloseApp "a b", and an empty argument becomes a pair of quotes.
    bool isSwitch = !arg.empty() && (arg[0] == u'/' || arg[0] == u'-');
    line += isSwitch ? arg : u"\"" + arg + u"\"";
  }
  return line;
}

InstallerTexts LoadInstallerTexts(const std::u16string& folder) {
  CLangLib lib;
  lib.LoadLanguageList(LanguageListPath(folder.c_str()));
  LoadLanguageFile(lib, folder.c_str(), ChooseLanguage(lib, GetSystemDefaultLangID()));
  // Translate may return pointers into lib, so the texts are copied into the result before lib is
  // destroyed. If no file was loaded, the fallback yields the built-in texts.
  return {lib.Translate(kOpenTitle, true), lib.Translate(kAppDescription, true)};
}

int RunInstaller(const std::u16string& commandLine, const std::u16string& folder) {
  if (IsWord(commandLine, u"/InstallMenuContext")) {
    InstallerTexts texts = LoadInstallerTexts(folder);
    return RegisterShellExt(folder, texts.title, texts.description) ? 0 : 1;
  }
  if (IsWord(commandLine, u"/UninstallMenuContext")) return UnregisterShellExt() ? 0 : 1;
  // Trailing text must not turn an uninstall into a registration.
  if (IsWord(FirstToken(commandLine), u"/uninstall")) return Uninstall(folder);
  return Register(commandLine, folder);
}

}  // namespace qv::inst
