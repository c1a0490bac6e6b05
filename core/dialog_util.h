// Small helpers of the core's dialogs: UTF-16 text to and from Qt, the
// translated English text, and a control placed at its fixed position.
#pragma once

#include <QString>
#include <QWidget>

#include "core/nrcore.h"
#include "foundation/tstring.h"

namespace coreui {

inline QString Q(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }
inline QString Tr(const WCHAR* english) { return Q(gMultiLanguage.TranslateString(english)); }
inline TStringW T(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

template <class W>
W* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
  W* widget = new W(parent);
  widget->setObjectName(name);
  widget->setGeometry(x, y, w, h);
  return widget;
}

}  // namespace coreui
