// The "Page" command: photos laid into the slots of the template beside the
// background picture (see page_template.h).
#pragma once

#include "platform/win/wintypes.h"

bool RunPageCommand(const WCHAR* inFile, const WCHAR* outFile, const WCHAR* const* photos, int count);
