/*
 * Decides whether text from a server may become part of a local path, and brings a configured
 * address to one form. The path check cuts at either slash and puts each piece through the name
 * check, so both keep the same rules.
 */
#include "kxuilib/lists/server_name.h"

#include <string>

#include "foundation/tstring.h"

bool IsSafeServerName(const WCHAR* name, int length) {
  if (!name || length <= 0) return false;
  if (length == 1 && name[0] == u'.') return false;
  if (length == 2 && name[0] == u'.' && name[1] == u'.') return false;
  for (int i = 0; i < length; ++i) {
    WCHAR c = name[i];
    if (c == u'/' || c == u'\\' || c == u':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool IsSafeServerName(const WCHAR* name) { return IsSafeServerName(name, StrLenW(name)); }

bool IsSafeServerPath(const WCHAR* path) {
  if (!path || !*path) return false;
  const WCHAR* start = path;
  for (const WCHAR* p = path;; ++p) {
    // The closing zero also ends a piece, so "a/" and "a//b" fail on an empty piece, as "/abs"
    // does at its start.
    if (*p == u'/' || *p == u'\\' || *p == 0) {
      if (!IsSafeServerName(start, static_cast<int>(p - start))) return false;
      if (*p == 0) return true;
      start = p + 1;
    }
  }
}

TStringW ResourceServerAddress(const WCHAR* setting) {
  std::u16string u = setting ? setting : u"";
  const size_t first = u.find_first_not_of(u" \t"), last = u.find_last_not_of(u" \t");
  u = first == std::u16string::npos ? std::u16string() : u.substr(first, last - first + 1);
  static const std::u16string scheme = u"http://";
  if (u.size() <= scheme.size()) return TStringW();
  for (size_t i = 0; i < scheme.size(); ++i)
    if ((u[i] >= u'A' && u[i] <= u'Z' ? WCHAR(u[i] + 32) : u[i]) != scheme[i]) return TStringW();
  for (WCHAR c : u)
    if (c <= 0x20 || c == 0x7F) return TStringW();
  if (u.back() != u'/') u += u'/';
  return TStringW(u.c_str());
}
