/*
 * Draws a straight line or a two-colour gradient into the current layer from a single drag. Press
 * stores the start point, Move stores the moving end and marks the drag as real, and Release maps
 * both points into the layer's picture and draws. Both points are kept in the view in canvas
 * coordinates, so the rubber line on the overlay and the final drawing read the same pair.
 */
#include "tools/editor/tools/line_tools.h"

#include "kximage/kxgraphics.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/strips/editor_strips.h"
#include "tools/editor/tool_settings.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

bool CLineTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  const POINT c = cv.GetCorrectPoint(POINT{point.x(), point.y()});
  v.m_ptPress = Clamped(cv.ClientToCanvas(c), cv.GetWidth(), cv.GetHeight());
  m_bLineDrag = false;
  CQVCanvasLock lock(cv);
  CLayerInfo* l = cv.GetCurrentLayer();
  // Release turns canvas points into pixels by subtracting the layer's origin alone, which takes
  // no account of an angle, so a turned layer goes through ApplyLayerRotation first.
  if (l && !l->GetLocked() && l->GetAngle() != 0.f) cv.ApplyLayerRotation(l);
  return true;
}

void CLineTool::Move(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  if ((ctx.flags & MK_LBUTTON) && !v.m_bDragSuspend && v.m_bButtonHeld) {
    m_bLineDrag = true;
    v.m_ptCurrent = Clamped(cv.ClientToCanvas(POINT{point.x(), point.y()}), cv.GetWidth(), cv.GetHeight());
    v.m_bOutlineClosed = false;
    v.m_bDragging = 1;
  }
  v.RequestOverlay();
}

void CLineTool::Release(CToolContext& ctx, QPoint) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  // The flag is copied and cleared before the early returns, so no exit leaves a stale drag
  // behind. A plain click changes neither the layer nor the history.
  const bool dragged = m_bLineDrag;
  m_bLineDrag = false;
  if (v.m_bDragSuspend || !dragged) return;
  CQVCanvasLock lock(cv);
  CLayerInfo* l = cv.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  // The step is recorded before any pixel changes.
  if (v.IsHistoryOn()) cv.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
  const CKXPointF at = l->GetReal();
  const long H = long(l->Image().GetHeight());
  if (m_nNumber == 17) {
    CKXGraphics g(&l->Image());
    RGBQUAD color = v.m_clrFore;
    float width = float(v.m_nLineWidth);
    // When the strip's settings exist, their opacity and width replace the view's values.
    if (ST_EditorToolSettings* s = editorstrips::Settings()) {
      color.rgbReserved = BYTE(s->m_nLineAlpha);
      width = float(s->m_nLineWidth);
    }
    CKXPen pen(color, width);
    // The picture's rows count from the bottom.
    g.DrawLine(&pen, v.m_ptPress.x - at.x, H - (v.m_ptPress.y - at.y), v.m_ptCurrent.x - at.x, H - (v.m_ptCurrent.y - at.y));
  } else {
    // Picture rows count from the bottom.
    RGBQUAD first = v.m_clrFore;
    first.rgbReserved = 255;
    // The row is flipped with H - 1: for a picture 100 rows high, a point on the layer's top edge
    // gives row 99, the topmost one.
    const POINT a{LONG(v.m_ptPress.x - at.x), LONG(H - 1 - (v.m_ptPress.y - at.y))};
    const POINT b{LONG(v.m_ptCurrent.x - at.x), LONG(H - 1 - (v.m_ptCurrent.y - at.y))};
    CKXGraphicsPainter::LinearGradient(&l->Image(), a, b, first, v.m_clrGradientEnd, 1);
  }
  l->DestoryImageCache();
  if (v.m_bBackup) l->Backup();
  if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
  // PaintRubberLine draws nothing once the outline counts as closed.
  v.m_bOutlineClosed = true;
  v.ClearToolState();
  cv.UpdateCanvas();
  cv.NotifyChanged();
}

void CLineTool::Leave(CToolContext& ctx) {
  if (!m_bLineDrag) return;
  // OnLButtonUp takes a client point, so the stored canvas point is converted back to end the drag
  // where it last stood.
  const POINT c = ctx.canvas.CanvasToClient(ctx.view.m_ptCurrent);
  ctx.view.OnLButtonUp(0, QPoint(c.x, c.y));
}

void CLineTool::SetCursor(CToolContext& ctx) { ctx.view.SetCurCursor(CLayeredViewWnd::CURSOR_CROSS); }

void CLineTool::PaintOverlay(CToolContext& ctx, QPainter& p) const {
  if (m_bLineDrag) PaintRubberLine(ctx, p);
}
