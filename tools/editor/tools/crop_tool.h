// The crop tool (14): a rectangle dragged or taken from the selection, its
// size shown in the crop strip; a double click crops.
#pragma once

#include "tools/editor/tools/edit_tool.h"

class CCropTool : public CEditTool {
 public:
  int Number() const override { return 14; }
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void DoubleClick(CToolContext& ctx, QPoint client) override;
  void SetCursor(CToolContext& ctx) override;
  bool ShowsOverlay(CToolContext& ctx) const override { return edittools::HandlesOrSelectionShown(ctx); }

  // The crop rectangle from the selection's box; false without a selection.
  static bool BeginFromSelection(CPicEditView& v);

 private:
  void DragStep(CToolContext& ctx, QPoint point);
};
