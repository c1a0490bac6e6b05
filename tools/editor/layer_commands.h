// The editor's Layer menu; its commands are the frame's (RegisterLayerCommands).
#pragma once

#include "platform/ui/menu.h"

qv::MenuTable EditorLayerMenu();

class CPicEditView;

// Dialogs the editor and the effect tool run on a view alike. Each is one undo
// step that Cancel takes back; true on OK.
// The rotate dialog on the canvas layer, the grid shown at a tenth of the
// shorter side meanwhile and then as it was; the view is laid out again.
bool RunCanvasRotateDialog(CPicEditView* v);
// The layer-rotate dialog on the current layer, starting at startAngle degrees.
bool RunLayerRotateDialog(CPicEditView* v, int startAngle);
// The outline dialog on the current unlocked layer.
bool RunOutlineDialog(CPicEditView* v);
// The text sheet for a new text: Cancel removes the layer its typing made.
bool RunNewTextSheet(CPicEditView* v);
// The JPEG quality the canvas is saved with.
bool RunFileQualityDialog(CPicEditView* v);
