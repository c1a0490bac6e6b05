// The painting family: brush (18), pen (19) and eraser (23) stamping the
// view's brush picture along the pointer's path, and the flood fill (25).
// Also the steps every painting tool shares.
#pragma once

#include "platform/win/wintypes.h"
#include "tools/editor/tools/edit_tool.h"

class CLayerInfo;

class CPaintBrushTool : public CNumberedTool {
 public:
  using CNumberedTool::CNumberedTool;
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void Release(CToolContext& ctx, QPoint client) override;
  void SetCursor(CToolContext& ctx) override;

  // Stamps of the current stroke.
  int StampCount() const { return m_nStampCount; }

 private:
  // One brush step at a canvas point of the current layer.
  void ApplyAt(CToolContext& ctx, POINT canvas);
  // Stamps from the last stamp to pt, spaced by the brush spacing.
  void StampLine(CToolContext& ctx, POINT layerPt);
  void StampAt(CToolContext& ctx, POINT layerPt, POINT towards);

  POINT m_ptLastStroke{0, 0};
  POINT m_ptLastStamp{0, 0};
  int m_nStampCount = 0;
};

class CFillTool : public CEditTool {
 public:
  int Number() const override { return 25; }
  bool Press(CToolContext& ctx, QPoint client) override;
  void Release(CToolContext& ctx, QPoint client) override;
  void SetCursor(CToolContext& ctx) override;
};

namespace edittools {
// Layer pixel (rows from the bottom) of a canvas point.
POINT LayerPixel(const CLayerInfo* l, POINT canvas);
// Starts a painting press on the current layer: one history step, the
// rotation drawn into the pixels, a text or shape layer made a picture.
CLayerInfo* StartPaintPress(CQVCanvas& c, bool history);
// The layer composed again, all of it or layer pixels [x0, x1) x [y0, y1)
// (rows from the bottom).
void Recompose(CQVCanvas& c, CLayerInfo* l);
void RecomposeArea(CQVCanvas& c, CLayerInfo* l, long x0, long y0, long x1, long y1);
// After a painting release: the layer's backup follows the pixels.
void KeepPaintedLayer(CToolContext& ctx);
}  // namespace edittools
