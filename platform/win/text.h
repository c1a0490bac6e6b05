// UTF-16 text helpers and the UTF-16 <-> UTF-8 boundary conversions.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

namespace qv {

typedef std::u16string wstring16;

// Length in code units of a zero-terminated UTF-16 text; null counts as empty.
size_t WStrLen(const WCHAR* s);

// UTF-16 -> UTF-8 (unpaired surrogates become U+FFFD).
std::string ToUtf8(const WCHAR* s);
std::string ToUtf8(const WCHAR* s, size_t n);
std::string ToUtf8(const std::u16string& s);

// UTF-8 -> UTF-16 (invalid bytes become U+FFFD).
std::u16string FromUtf8(const char* s);
std::u16string FromUtf8(const char* s, size_t n);
std::u16string FromUtf8(const std::string& s);

}  // namespace qv
