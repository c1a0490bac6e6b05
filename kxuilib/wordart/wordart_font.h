// The Qt font of a logical font record, with the faces Linux lacks mapped
// through fontconfig. Safe on any thread.
#pragma once

#include <QFont>

#include "platform/win/wintypes.h"

QFont WordArtFont(const LOGFONTW& lf);
