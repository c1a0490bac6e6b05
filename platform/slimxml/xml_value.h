// Text rules shared by the model, the reader and the writer: which names and
// characters XML 1.0 can hold, and the C-runtime style number conversions.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/wintypes.h"

namespace slim {
namespace detail {

// XML 1.0 Name production (no "xml" reservation check).
bool IsXmlName(const WCHAR* s, size_t n);
// Every code unit is an XML 1.0 Char and surrogates come in pairs.
bool IsXmlText(const WCHAR* s, size_t n);
inline bool IsXmlName(const std::u16string& s) { return IsXmlName(s.data(), s.size()); }
inline bool IsXmlText(const std::u16string& s) { return IsXmlText(s.data(), s.size()); }

// 0-15 for a hexadecimal digit in either case, else -1.
inline int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

int ParseInt(const std::u16string& s);
int64_t ParseInt64(const std::u16string& s);
double ParseDouble(const std::u16string& s);
DWORD ParseHex(const std::u16string& s);
bool ParseBool(const std::u16string& s);

std::u16string FormatInt64(int64_t v);
std::u16string FormatDouble(double v);
std::u16string FormatFloat(float v);
std::u16string FormatHex(DWORD v);

}  // namespace detail
}  // namespace slim
