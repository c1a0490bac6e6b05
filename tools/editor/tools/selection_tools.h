// The selection family: rectangle (5), lasso (6), ellipse (9), round
// rectangle (10), heart (11), the current layer's box (12), the magic wand
// (13), and the polygon (7) that adds a point per click.
#pragma once

#include "platform/win/wintypes.h"
#include "tools/editor/tools/edit_tool.h"

class CSelectionTool : public CNumberedTool {
 public:
  using CNumberedTool::CNumberedTool;
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void Release(CToolContext& ctx, QPoint client) override;
  void Leave(CToolContext& ctx) override;
  void SetCursor(CToolContext& ctx) override;
  bool ShowsOverlay(CToolContext& ctx) const override { return edittools::HandlesOrSelectionShown(ctx); }

 protected:
  // Ctrl or Alt held with the button: the press starts a second outline.
  void TakeCombine(CToolContext& ctx) const;
  void BeginDrag(CToolContext& ctx, QPoint point);
  void Drag(CToolContext& ctx, QPoint point);
  void UpdateShape(CToolContext& ctx, POINT end);
  void UpdateSquareShape(CToolContext& ctx, POINT end);
};

class CPolygonTool : public CSelectionTool {
 public:
  CPolygonTool() : CSelectionTool(7) {}
  bool Press(CToolContext& ctx, QPoint client) override;
  void ReleaseOutline(CToolContext& ctx) override;
  void DoubleClick(CToolContext& ctx, QPoint client) override;
  void PaintOverlay(CToolContext& ctx, QPainter& p) const override { edittools::PaintRubberLine(ctx, p); }
};
