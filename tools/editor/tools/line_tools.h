// The line (17) and the gradient (21): a drag from press to release drawn
// into the current layer as one history step.
#pragma once

#include "tools/editor/tools/edit_tool.h"

class CLineTool : public CNumberedTool {
 public:
  using CNumberedTool::CNumberedTool;
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void Release(CToolContext& ctx, QPoint client) override;
  void Leave(CToolContext& ctx) override;
  void SetCursor(CToolContext& ctx) override;
  bool ShowsOverlay(CToolContext& ctx) const override { return edittools::HandlesOrSelectionShown(ctx); }
  void PaintOverlay(CToolContext& ctx, QPainter& p) const override;

 private:
  bool m_bLineDrag = false;  // the pointer moved with the button held
};
