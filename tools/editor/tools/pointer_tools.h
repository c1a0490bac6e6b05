// The pointer family: the layer pointer (3, and the text tool 2 and "no
// tool" 0 that share its behaviour) and the object pointer (4), which picks
// and bands layers.
#pragma once

#include "tools/editor/tools/edit_tool.h"

class CPointerTool : public CNumberedTool {
 public:
  using CNumberedTool::CNumberedTool;
  bool Press(CToolContext&, QPoint) override { return true; }
  void SetCursor(CToolContext& ctx) override;
  bool UsesBasePointer() const override { return true; }
};

class CObjectPointerTool : public CEditTool {
 public:
  int Number() const override { return 4; }
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void ReleaseFirst(CToolContext& ctx, QPoint client) override;
  void ReleaseOutline(CToolContext& ctx) override;
  void Leave(CToolContext& ctx) override;
  void KeyPress(CToolContext& ctx, int key) override;
  void SetCursor(CToolContext& ctx) override;
  bool ShowsOverlay(CToolContext& ctx) const override { return edittools::HandlesOrSelectionShown(ctx); }
  bool UpdatesPanesOnRelease() const override { return false; }
};
