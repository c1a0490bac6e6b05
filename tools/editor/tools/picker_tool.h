// The colour picker (16): the current layer's colour under the pointer
// becomes the foreground colour.
#pragma once

#include "tools/editor/tools/edit_tool.h"

class CColorPickerTool : public CEditTool {
 public:
  int Number() const override { return 16; }
  bool Press(CToolContext& ctx, QPoint client) override;
  void SetCursor(CToolContext& ctx) override;
};
