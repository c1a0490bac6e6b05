// Plain text onto the clipboard of the running GUI application.
#pragma once

#include "platform/win/wintypes.h"

// Replaces the clipboard's content with the text (a null text is the empty
// text); offered as UTF-8 text on X11. False when no GUI application runs.
// May be called from any thread: the GUI thread does the work.
bool SetClipboardText(const WCHAR* text);
