// Message boxes with the Windows button and icon flags, run through the
// dialog hook (RunModal) and answered with IDOK, IDYES, IDNO …
#pragma once

#include <QString>

#include "platform/win/wintypes.h"

class QWidget;

namespace qv {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_TOPMOST = 0x40000;

// text and caption are shown as given; an empty caption is the application's name.
int UiMessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type);

}  // namespace qv
