#include "kxuilib/lists/server_name.h"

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
    if (*p == u'/' || *p == u'\\' || *p == 0) {
      if (!IsSafeServerName(start, static_cast<int>(p - start))) return false;
      if (*p == 0) return true;
      start = p + 1;
    }
  }
}
