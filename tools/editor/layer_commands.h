// The editor's Layer menu; its commands are the frame's (RegisterLayerCommands).
#pragma once

#include "platform/ui/menu.h"

qv::MenuTable EditorLayerMenu();
