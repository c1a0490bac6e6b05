// The caption of the message boxes a program shows without one of their own.
#pragma once

#include <QString>

namespace qv {

// The program's name as its windows show it (a text key, translated when a
// box shows); until set, boxes take the application's name.
void SetMessageBoxCaption(const QString& key);

}  // namespace qv
