// Case folding for names the system compares without case: registry key and
// value names, window class names.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

namespace qv {

// Upper-case fold of one UTF-16 code unit, as Windows compares names: ASCII,
// Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width Latin letters
// map to their capitals; every other unit (surrogates included) stays as it is.
WCHAR FoldCase(WCHAR c);

// FoldCase applied to every unit of a text.
std::u16string FoldCase(const WCHAR* s, size_t n);

}  // namespace qv
