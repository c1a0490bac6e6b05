// Mailing pictures: the desktop's mail composer (xdg-email) opens a new mail
// with each file attached.
#pragma once

#include <QStringList>

#include "foundation/tlist.h"

// The arguments after "xdg-email": one "--attach" and the path for each file.
QStringList SendMailArguments(const TStringList& files);
// Starts the composer without waiting; false when there is nothing to attach
// or it cannot be started.
bool SendMail(const TStringList& files);
