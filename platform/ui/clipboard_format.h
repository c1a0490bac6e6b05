// Private clipboard formats by name: the same name (A-Z folded) always gives
// the same number, from 0xC000 up, and travels as a MIME type named after it.
#pragma once

#include <QString>

#include "platform/win/wintypes.h"

namespace qv {

// 0 for an empty name.
UINT RegisterClipboardFormat(LPCWSTR name);
// "application/x-qv-" + the name as registered; empty for an unknown number.
QString ClipboardFormatMimeType(UINT format);

}  // namespace qv
