// The file managers' "open in the suite" entries, the autostart entry of the
// tool suite and the close message to the suite's main windows.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

namespace qv::inst {

extern const WCHAR kShellHandlerName[];  // "QuorvaneShell": the id of the menu entries
extern const WCHAR kAutostartName[];     // "Quorvane"
extern const WCHAR kMainFrameClass[];    // "QuorvaneMainFrame"
constexpr UINT kCloseMessage = 0x500;    // WM_USER + 256
constexpr UINT kSettingChangeMessage = 0x001A;  // WM_WININICHANGE

// The program the menu entries start: the picture browser in the folder
// (which ends with "/"). Its presence stands for the menu extension's.
std::u16string ShellExtProgramPath(const std::u16string& folder);
bool ShellExtDllExists(const std::u16string& folder);

// Writes the Dolphin, Nemo and Nautilus entries that open the chosen
// pictures with the browser; title names them, description explains them.
bool RegisterShellExt(const std::u16string& folder, const std::u16string& title,
                      const std::u16string& description);
// Removes every entry, then tells the suite's windows that settings changed.
bool UnregisterShellExt();
// What the browser's options show.
bool ShellExtRegistered();

// On: the autostart entry that starts "<folder>QuorvaneToolsX64 /start" at
// logon; off: the entry removed.
bool SetAutostart(bool on, const std::u16string& folder);

// Posts the close message (parameters 0) to every window of the suite's
// main-frame class; returns how many were reached, -1 on failure.
int CloseMainWindows();

}  // namespace qv::inst
