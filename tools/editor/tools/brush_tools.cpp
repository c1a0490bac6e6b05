/*
 * Paints straight into the current layer's pixels, either by stamping the view's brush picture
 * along a drag or by flooding from the clicked pixel. A brush press prepares the layer and lays
 * the first stamp; each held move joins the previous point to the new one, and the release settles
 * the layer's backup. Stroke points are kept in layer pixels with rows counted from the bottom, so
 * changed areas are turned back to top-down canvas rows before the canvas is composed again. The
 * helpers at the top hold these shared steps and conversions.
 */
#include "tools/editor/tools/brush_tools.h"

#include <cmath>

#include "kximage/graphicscombine.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

namespace edittools {

// The layer's offset is taken off and the row is turned over: for a layer 100 rows high at y 20,
// canvas y 20 gives row 99 and y 119 gives row 0. The result is not clamped, so it can lie outside
// the picture.
POINT LayerPixel(const CLayerInfo* l, POINT canvas) {
  const CKXPointF at = l->GetReal();
  return POINT{LONG(std::lround(canvas.x - at.x)), LONG(std::lround(l->Image().GetHeight() - 1 - (canvas.y - at.y)))};
}

// Returns null, with nothing changed, when there is no current layer or it is locked.
CLayerInfo* StartPaintPress(CQVCanvas& c, bool history) {
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return nullptr;
  // History comes first: added after the next two steps, it would meet a layer already turned and
  // converted.
  if (history) c.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
  if (l->GetAngle() != 0.f) c.ApplyLayerRotation(l);
  if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
  return l;
}

void Recompose(CQVCanvas& c, CLayerInfo* l) {
  l->DestoryImageCache();
  const RECT r = c.GetLayerCanvasRect(l);
  c.UpdateCanvasRect(r);
  // A rectangle without width is reported as one pixel at the origin, so the notification still
  // goes out.
  c.NotifyChanged(r.right > r.left ? r : RECT{0, 0, 1, 1});
}

void RecomposeArea(CQVCanvas& c, CLayerInfo* l, long x0, long y0, long x1, long y1) {
  l->DestoryImageCache();
  const CKXPointF at = l->GetReal();
  const long H = long(l->Image().GetHeight());
  // Turning the rows over swaps the ends: with H 100 and the layer at y 0, rows 10 to 20 become
  // canvas y 80 to 90. The result is clipped to the canvas, and an area wholly outside it causes
  // no update.
  const RECT r{LONG(std::max(0L, long(at.x) + x0)), LONG(std::max(0L, long(at.y) + H - y1)),
               LONG(std::min(long(c.GetWidth()), long(at.x) + x1)), LONG(std::min(long(c.GetHeight()), long(at.y) + H - y0))};
  if (r.right <= r.left || r.bottom <= r.top) return;
  c.UpdateCanvasRect(r);
  c.NotifyChanged(r);
}

void KeepPaintedLayer(CToolContext& ctx) {
  CPicEditView& v = ctx.view;
  if (!v.IsHistoryOn() || v.m_bCutoutMode) return;
  CQVCanvasLock lock(ctx.canvas);
  // PrepareEffectBrush prefers the backup to the image, so a backup left from before the stroke
  // would let the next effect brush paint old pixels back. It is therefore renewed or dropped.
  if (CLayerInfo* l = ctx.canvas.GetCurrentLayer()) {
    if (v.m_bBackup) l->Backup();
    else l->DeleteBackup();
    if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
  }
}

}  // namespace edittools

// ---------------------------------------------------------------- brush, pen, eraser

bool CPaintBrushTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  if (!v.ConfirmConvertToImageLayer()) return false;
  const POINT c = cv.GetCorrectPoint(POINT{point.x(), point.y()});
  CQVCanvasLock lock(cv);
  CLayerInfo* l = StartPaintPress(cv, v.IsHistoryOn() && !v.m_bCutoutMode);
  // A missing or locked layer still counts as a handled press; only the refused conversion returns
  // false.
  if (!l) return true;
  // Worked out after StartPaintPress, because drawing the rotation into the pixels can change the
  // layer's place and size.
  const POINT px = LayerPixel(l, cv.ClientToCanvas(c));
  // Both points start at the press, so StampLine finds a length of zero and lays its single click
  // stamp.
  m_ptLastStroke = px;
  m_ptLastStamp = px;
  m_nStampCount = 0;
  ApplyAt(ctx, cv.ClientToCanvas(c));
  return true;
}

void CPaintBrushTool::Move(CToolContext& ctx, QPoint point) {
  if ((ctx.flags & MK_LBUTTON) && ctx.view.m_bButtonHeld) ApplyAt(ctx, ctx.canvas.ClientToCanvas(POINT{point.x(), point.y()}));
}

void CPaintBrushTool::Release(CToolContext& ctx, QPoint) { KeepPaintedLayer(ctx); }

void CPaintBrushTool::SetCursor(CToolContext& ctx) {
  if (ctx.view.m_nBrushRadius > 0) ctx.view.PrepareBrushImage();
}

void CPaintBrushTool::StampAt(CToolContext& ctx, POINT at, POINT towards) {
  CPicEditView& v = ctx.view;
  CLayerInfo* l = ctx.canvas.GetCurrentLayer();
  if (!l || !v.m_imgBrush.IsValid()) return;
  CKXImage* dst = &l->Image();
  const long s = v.m_nBrushSize;
  const BYTE op = BYTE(v.m_nBrushOpacity);
  switch (v.m_nBrushKind) {
    case 2: CGraphicsCombine::CombinePen(dst, at.x, at.y, s, s, &v.m_imgBrush, op, v.m_clrFore, towards.x, towards.y); break;
    case 3:
      CGraphicsCombine::CombineEraser(dst, at.x, at.y, s, s, &v.m_imgBrush, op, v.m_clrBack, towards.x, towards.y,
                                      v.m_bBrushTransparent ? 0 : 1);
      break;
    default: CGraphicsCombine::CombineBrush(dst, at.x, at.y, s, s, &v.m_imgBrush, op, v.m_clrFore, towards.x, towards.y); break;
  }
  ++m_nStampCount;
}

// Walks from the last stroke point one pixel of the longer axis at a time, while err decides when
// the shorter axis steps too. From (0,0) to (4,2), n is 4 and err starts at 2, so the walk visits
// (0,0), (1,1), (2,1), (3,2) and (4,2).
void CPaintBrushTool::StampLine(CToolContext& ctx, POINT to) {
  const int size = ctx.view.m_nBrushSize, spacing = ctx.view.m_nBrushSpacing;
  const POINT from = m_ptLastStroke;
  const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y), n = std::max(dx, dy);
  if (n == 0) {
    // A click: one stamp, a row lower for an odd size so it sits centred.
    StampAt(ctx, POINT{from.x, (size & 1) ? from.y - 1 : from.y}, to);
    return;
  }
  const int minor = std::min(dx, dy);
  const int sx = to.x >= from.x ? 1 : -1, sy = to.y >= from.y ? 1 : -1;
  int err = n / 2;
  POINT p = from;
  const bool xMajor = dx >= dy;
  for (int i = 0; i <= n; ++i) {
    // The distance is taken per axis from the last stamp, which outlives the call, so the spacing
    // runs on evenly across moves. The test is strict: spacing 1 stamps every second pixel of a
    // straight line.
    if (std::abs(p.x - m_ptLastStamp.x) > spacing || std::abs(p.y - m_ptLastStamp.y) > spacing) {
      StampAt(ctx, p, to);
      m_ptLastStamp = p;
    }
    err += minor;
    if (err >= n) {
      p.x += sx;
      p.y += sy;
      err -= n;
    } else if (xMajor) {
      p.x += sx;
    } else {
      p.y += sy;
    }
  }
}

void CPaintBrushTool::ApplyAt(CToolContext& ctx, POINT canvas) {
  CQVCanvas& cv = ctx.canvas;
  RECT changed{0, 0, 0, 0};
  {
    // This lock ends before NotifyChanged below. A press already holds its own when it calls here,
    // so the lock must allow nesting.
    CQVCanvasLock lock(cv);
    CLayerInfo* l = cv.GetCurrentLayer();
    if (!l || l->GetLocked()) return;
    const POINT px = LayerPixel(l, canvas);
    l->DestoryImageCache();
    StampLine(ctx, px);
    // Only the stretch of the stroke is composed again.
    const CKXPointF at = l->GetReal();
    // The margin is half the brush plus two pixels, 4 for size 5, which also covers the one-row
    // shift of a click stamp.
    const long H = long(l->Image().GetHeight()), r = ctx.view.m_nBrushSize / 2 + 2;
    const long x0 = std::min(px.x, m_ptLastStroke.x) - r, x1 = std::max(px.x, m_ptLastStroke.x) + r;
    const long y0 = std::min(px.y, m_ptLastStroke.y) - r, y1 = std::max(px.y, m_ptLastStroke.y) + r;
    changed = RECT{LONG(std::max(0L, long(at.x) + x0)), LONG(std::max(0L, long(at.y) + (H - 1 - y1))),
                   LONG(std::min(long(cv.GetWidth()), long(at.x) + x1 + 1)),
                   LONG(std::min(long(cv.GetHeight()), long(at.y) + (H - 1 - y0) + 1))};
    // Moved on only now, since StampLine and the changed rectangle both need the old end of the
    // stretch.
    m_ptLastStroke = px;
    if (changed.right > changed.left && changed.bottom > changed.top) cv.UpdateCanvasRect(changed);
  }
  if (changed.right > changed.left && changed.bottom > changed.top) cv.NotifyChanged(changed);
}

// ---------------------------------------------------------------- fill

bool CFillTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  if (!v.ConfirmConvertToImageLayer()) return false;
  const POINT c = cv.GetCorrectPoint(POINT{point.x(), point.y()});
  {
    CQVCanvasLock lock(cv);
    CLayerInfo* l = cv.GetCurrentLayer();
    if (!l || l->GetLocked()) return true;
    if (v.IsHistoryOn()) cv.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
    if (l->GetAngle() != 0.f) cv.ApplyLayerRotation(l);
    const POINT px = LayerPixel(l, cv.ClientToCanvas(c));
    RGBQUAD color = v.m_clrFore;
    // The fill colour is made opaque whatever alpha the fore colour carries.
    color.rgbReserved = 255;
    l->Image().FloodFillKX(px.x, px.y, color, 30, 255, false, 255);
    l->DestoryImageCache();
    if (v.m_bBackup) l->Backup();
    if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
    // A flood can reach any part of the layer, so the whole canvas is composed again.
    cv.UpdateCanvas();
  }
  cv.NotifyChanged();
  return true;
}

void CFillTool::Release(CToolContext& ctx, QPoint) { KeepPaintedLayer(ctx); }

void CFillTool::SetCursor(CToolContext& ctx) { ctx.view.SetCurCursor(CLayeredViewWnd::CURSOR_FILL); }
