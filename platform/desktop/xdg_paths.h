// Per-user freedesktop folders and safe file names. The XDG variables are read
// at every call, so a caller (or a test) may point them elsewhere at any time.
#pragma once

#include <string>
#include <vector>

namespace qv::desktop {

// $XDG_DATA_HOME or ~/.local/share; $XDG_CONFIG_HOME or ~/.config (UTF-8, no
// trailing slash). Empty when neither the variable nor HOME gives an absolute path.
std::string DataHome();
std::string ConfigHome();
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share) and $XDG_CONFIG_DIRS
// (default /etc/xdg), relative entries dropped, in order of importance.
std::vector<std::string> DataDirs();
std::vector<std::string> ConfigDirs();

// $XDG_CURRENT_DESKTOP split at ":", each name in lower case.
std::vector<std::string> CurrentDesktops();

// A desktop-file id or other technical name: ASCII letters, digits, "-", "_"
// and "." kept, every other character becomes "_", leading dots dropped.
// Empty when nothing is left or the result is longer than kMaxNameBytes.
std::string SafeId(const std::u16string& text);
// A name the user sees as a file name (a script label): any printable
// character except "/" kept, control characters become "_", leading dots and
// blanks and trailing blanks dropped. Empty when nothing is left or too long.
std::string SafeFileName(const std::u16string& text);

constexpr size_t kMaxNameBytes = 200;

}  // namespace qv::desktop
