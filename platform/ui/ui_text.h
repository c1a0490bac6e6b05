// Texts of the kit go through one translation hook, installed by the core at
// start-up, so this layer never calls the core. Without a hook a key is its text.
#pragma once

#include <QString>

#include "platform/win/wintypes.h"

namespace qv {

typedef QString (*UiTranslateFn)(const QString& key);

// Installs the hook (null restores the identity); returns the previous hook.
UiTranslateFn SetUiTranslator(UiTranslateFn fn);
QString UiTr(const QString& key);
QString UiTr(LPCWSTR key);

// UTF-16 text in and out of Qt without conversion.
inline QString QStr(LPCWSTR s) { return s ? QString::fromUtf16(s) : QString(); }

}  // namespace qv
