// Times as the lists, the viewer and the information bar show them.
#pragma once

#include <cstdint>

#include "foundation/tstring.h"

// Local time "yyyy-MM-dd HH:mm:ss" of seconds since 1970; empty for 0.
TStringW TimeToStr(int64_t seconds, bool withSeconds = true);
// The same into buffer (at most size - 1 characters); the length, 0 when it does not fit.
int TimeToStr(int64_t seconds, WCHAR* buffer, int size, bool withSeconds = true);
