// Names that came from a server (lists of files, gallery entries) before
// they become part of a local path: a plain name only, never a way out of
// the folder it is meant for.
#pragma once

#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

// False for null, empty, ".", "..", or a name holding "/", "\", ":" or a
// control character (NUL included, when length counts the units).
bool IsSafeServerName(const WCHAR* name);
bool IsSafeServerName(const WCHAR* name, int length);
// A relative path of such names joined by "/" or "\".
bool IsSafeServerPath(const WCHAR* path);

// A resource server's address as the settings give it: a plain "http://"
// address ending in "/", or empty (none set, or anything else).
TStringW ResourceServerAddress(const WCHAR* setting);
