// The user's private folder for the suite's locks and sockets, and the file
// names made from object names (mutex and window class names).
#pragma once

#include <string>

#include "platform/win/wintypes.h"

namespace qv {

// Creates (mode 0700) and returns $XDG_RUNTIME_DIR/Nortaven, or
// /tmp/Nortaven-<uid> when the variable is unset or not absolute, followed by
// "/" + sub when sub is given. Fails when a folder on the way is not ours,
// is a link or is open to others.
bool RuntimeDir(const char* sub, std::string* dir);

// A file name standing for an object name: the UTF-8 bytes with everything but
// ASCII letters, digits, '-' and '_' written as %XX, so no separator, dot or
// control character remains. An encoding longer than maxBytes becomes "~" and
// 16 hex digits of its 64-bit FNV-1a hash. Empty for an empty name.
std::string EncodeObjectName(const std::u16string& name, size_t maxBytes);

}  // namespace qv
