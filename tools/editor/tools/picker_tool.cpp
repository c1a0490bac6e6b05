/*
 * Reads one pixel of the current layer at the press point and hands its colour on, either to the
 * main frame as a posted message or, without a frame, straight to the view's foreground colour.
 */
#include "tools/editor/tools/picker_tool.h"

#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"

bool CColorPickerTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  CQVCanvasLock lock(cv);
  CLayerInfo* l = cv.GetCurrentLayer();
  if (!l || l->GetLocked()) return true;
  const POINT c = cv.GetCorrectPoint(POINT{point.x(), point.y()});
  const CKXPointF lt = l->GetLeftTopFromHit();
  const float z = v.GetZoom();
  // Dividing by the zoom gives picture pixels, and the row is flipped: with height 100, zoom 2 and
  // a click 20 below the top, the row is 100 - 1 - 10 = 89.
  const long x = long((c.x - lt.x) / z), y = long(l->GetHeight() - 1 - (c.y - lt.y) / z);
  const RGBQUAD q = l->Image().GetPixelColor(x, y, true);
  const COLORREF cr = COLORREF(q.rgbRed) | (COLORREF(q.rgbGreen) << 8) | (COLORREF(q.rgbBlue) << 16);
  if (CMainFrame* f = v.GetEditorFrame()) f->PostMessage(WM_APP + 1, 0, LPARAM(cr));
  else v.m_clrFore = RGBQUAD{q.rgbBlue, q.rgbGreen, q.rgbRed, 255};
  return true;
}

void CColorPickerTool::SetCursor(CToolContext& ctx) { ctx.view.SetCurCursor(CLayeredViewWnd::CURSOR_PICKER); }
