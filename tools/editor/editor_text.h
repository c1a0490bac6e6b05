// Text helpers of the editor: UTF-16 to and from Qt, translated English keys.
#pragma once

#include <QString>

#include "core/dialog_util.h"

namespace editor {
using coreui::Q;
using coreui::T;
using coreui::Tr;
inline const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }
}  // namespace editor
