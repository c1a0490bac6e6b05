/*
 * Decides which UTF-16 strings can stand as XML names and text, and converts between strings and
 * numbers without regard to the program's locale. Both validity checks walk their input through
 * NextCodePoint, which joins surrogate pairs and yields a value that neither check accepts for a
 * broken one. The parsers skip leading blanks, read the longest usable prefix and ignore the rest,
 * so text without a number gives 0 rather than an error.
 */
#include "platform/slimxml/xml_value.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>

namespace slim {
namespace detail {

namespace {

bool IsNameStart(char32_t c) {
  if (c < 0x80) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
  }
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Next code point; 0xFFFFFFFF for an unpaired surrogate.
char32_t NextCodePoint(const WCHAR* s, size_t n, size_t& i) {
  // Callers must ensure i < n. i moves on by one unit, or by two when a full pair is read.
  char32_t c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF) {
    if (i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
    }
    return 0xFFFFFFFF;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) return 0xFFFFFFFF;
  return c;
}

bool IsBlank(WCHAR c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t SkipBlanks(const std::u16string& s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

// _wtoi / _wtoi64: clamps to the type's range on overflow.
template <typename T>
T ParseSigned(const std::u16string& s) {
  size_t i = SkipBlanks(s);
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  using U = typename std::make_unsigned<T>::type;
  // The minimum's magnitude is one above the maximum (2147483648 against 2147483647 for int), so
  // it is held in the unsigned type.
  const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
  U v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    U d = s[i] - '0';
    // Tested before multiplying, so v never wraps. For a positive int with v = 214748364, digit 7
    // passes because (2147483647 - 7) / 10 is 214748364, while digit 8 gives 214748363 and clamps.
    if (v > (limit - d) / 10) {
      return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    v = v * 10 + d;
  }
  if (!negative) return static_cast<T>(v);
  // The minimum's magnitude does not fit T, so it cannot be cast and then negated like the other
  // values.
  return v == limit ? std::numeric_limits<T>::min() : -static_cast<T>(v);
}

std::u16string Widen(const char* p, const char* end) { return std::u16string(p, end); }

}  // namespace

bool IsXmlName(const WCHAR* s, size_t n) {
  // NextCodePoint reads a unit without checking, so empty input must be turned away first.
  if (!s || n == 0) return false;
  size_t i = 0;
  if (!IsNameStart(NextCodePoint(s, n, i))) return false;
  while (i < n) {
    if (!IsNameChar(NextCodePoint(s, n, i))) return false;
  }
  return true;
}

// Empty text passes, unlike an empty name.
bool IsXmlText(const WCHAR* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    char32_t c = NextCodePoint(s, n, i);
    if (c < 0x20) {
      if (c != '\t' && c != '\n' && c != '\r') return false;
    } else if (c == 0xFFFE || c == 0xFFFF || c == 0xFFFFFFFF) {
      return false;
    }
  }
  return true;
}

int ParseInt(const std::u16string& s) { return ParseSigned<int>(s); }
int64_t ParseInt64(const std::u16string& s) { return ParseSigned<int64_t>(s); }

double ParseDouble(const std::u16string& s) {
  // strtod in the C locale, whatever locale the program runs in.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  size_t i = SkipBlanks(s);
  std::string ascii;
  // Units from 0x80 up end the number, so the narrowing cast loses nothing.
  for (; i < s.size() && s[i] > ' ' && s[i] < 0x80; ++i) ascii += static_cast<char>(s[i]);
  if (ascii.empty() || !c_locale) return 0;
  return strtod_l(ascii.c_str(), nullptr, c_locale);
}

DWORD ParseHex(const std::u16string& s) {
  size_t i = SkipBlanks(s);
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = HexDigit(s[i]);
    if (d < 0) break;
    v = v * 16 + d;
    // Checked after each digit, so v is at most 32 bits wide before the next one and cannot
    // overflow 64. Larger numbers saturate.
    if (v > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<DWORD>(v);
}

bool ParseBool(const std::u16string& s) {
  static const char kTrue[] = "true";
  if (s.size() == 4) {
    bool same = true;
    for (size_t i = 0; i < 4; ++i) {
      WCHAR c = s[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
      if (c != kTrue[i]) same = false;
    }
    if (same) return true;
  }
  // Other text counts as a number: "2" and "-1" are true, "yes" and "" are false. So is " true",
  // because the word must fill the whole string.
  return ParseInt64(s) != 0;
}

std::u16string FormatInt64(int64_t v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return Widen(buf, r.ptr);
}

std::u16string FormatDouble(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return Widen(buf, r.ptr);
}

// Not routed through FormatDouble: to_chars writes the shortest text that reads back in its own
// type, so 0.1f gives "0.1" here but 0.10000000149011612 once widened.
std::u16string FormatFloat(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return Widen(buf, r.ptr);
}

std::u16string FormatHex(DWORD v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::u16string out(8, u'0');
  // Filled from the right over a string of zeros, so the width is fixed: 0x1F gives "0000001F".
  for (int i = 7; i >= 0; --i, v >>= 4) out[i] = kDigits[v & 0xF];
  return out;
}

}  // namespace detail
}  // namespace slim
