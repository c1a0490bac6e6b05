// The picture-file class lives in the interface library, which the core links.
#pragma once

#include "kxuilib/lists/qvimagefile.h"
