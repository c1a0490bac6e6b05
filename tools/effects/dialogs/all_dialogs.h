// Every effect dialog of the library.
#pragma once

#include "tools/effects/dialogs/colour_dialogs.h"
#include "tools/effects/dialogs/cosmet_dialogs.h"
#include "tools/effects/dialogs/cutout_dialogs.h"
#include "tools/effects/dialogs/light_dialogs.h"
#include "tools/effects/dialogs/option_dialogs.h"
#include "tools/effects/dialogs/rotate_dialog.h"
