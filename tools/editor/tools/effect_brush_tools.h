// The effect brushes (history 22, red eye 27, lighten 31 to gray 36, the
// blur brush 38 and the effect window's 24, 26, 28-30, 37): the view's brush
// kind chooses a circle effect or a blend from a changed copy of the layer.
// The clone stamp (20) picks a source, then paints from it.
#pragma once

#include "platform/win/wintypes.h"
#include "tools/editor/tools/edit_tool.h"

class CLayerInfo;

class CEffectBrushTool : public CNumberedTool {
 public:
  using CNumberedTool::CNumberedTool;
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void Release(CToolContext& ctx, QPoint client) override;
};

class CCloneStampTool : public CEditTool {
 public:
  int Number() const override { return 20; }
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void Release(CToolContext& ctx, QPoint client) override;
  bool ShowsOverlay(CToolContext& ctx) const override { return edittools::HandlesOrSelectionShown(ctx); }
  void PaintOverlay(CToolContext& ctx, QPainter& p) const override { edittools::PaintRubberLine(ctx, p); }

  int State() const { return m_nState; }
  POINT Offset() const { return m_ptOffset; }

 private:
  int m_nState = 1;  // 1 source, 2 first paint click, 3 painting
  POINT m_ptSource{0, 0};
  POINT m_ptOffset{0, 0};
};

namespace edittools {
// One step of the effect brush at a client point; offset is the clone
// stamp's, from the painted point to its source.
void EffectBrushStep(CToolContext& ctx, QPoint point, bool press, POINT offset = POINT{0, 0});
// The view's circle effect inside the canvas outline, on layer l.
void ApplyCircleEffect(CToolContext& ctx, CLayerInfo* l);
}  // namespace edittools
