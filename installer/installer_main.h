// The installer's command lines: the two context-menu words, "/uninstall",
// and the registration with the switches CloseApp and boot.
#pragma once

#include <string>

#include "foundation/cmdline.h"

namespace qv::inst {

class CQVInstCmdUI : public CCmdLineParser {
 public:
  CQVInstCmdUI();
  bool m_bCloseApp = false;  // close the suite's windows first
  bool m_bBoot = false;      // write the autostart entry at the end
};

// The program's arguments as one command-line text: switches as they stand,
// every other argument in double quotes, one blank between.
std::u16string JoinCommandLine(int argc, const char* const* argv);

// Runs one command line with the programs' folder (trailing "/"). 0 when every
// step succeeded, 1 when one failed (the others still ran).
int RunInstaller(const std::u16string& commandLine, const std::u16string& folder);

// The two texts of the registration in the chosen language.
struct InstallerTexts {
  std::u16string title;        // "Quorvane Shows"
  std::u16string description;  // the application description
};
InstallerTexts LoadInstallerTexts(const std::u16string& folder);

}  // namespace qv::inst
