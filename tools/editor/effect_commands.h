// The editor's adjust and filter commands: each opens an effect dialog on the
// current layer of the active view inside one undo step that OK keeps and
// Cancel takes back.
#pragma once

#include <memory>

#include "platform/ui/menu.h"
#include "platform/win/wintypes.h"

class CKXEffectDialog;
class CPicEditView;

struct EffectCommandRow {
  UINT id;
  const char16_t* text;  // menu text key
  // The dialog with the command's type and start values.
  std::unique_ptr<CKXEffectDialog> (*make)(const CPicEditView& v);
  bool full;  // asks before converting text and shape layers, and converts on OK
  bool dots;  // the menu item ends in "..."
};

// Every effect command with a dialog, in menu order.
const EffectCommandRow* EffectCommands(int* count);
const EffectCommandRow* FindEffectCommand(UINT id);
// The command run on the active view; false when nothing was kept.
bool RunEffectCommand(const EffectCommandRow& row);

// The "Adjust" and "Filters" menus built from the table.
// The command's menu item ends in "..." (its dialog waits for the user).
bool EffectCommandHasDots(UINT id);
qv::MenuTable EditorAdjustMenu();
qv::MenuTable EditorFiltersMenu();
