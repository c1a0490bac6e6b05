#include "tools/editor/tools/shape_tool.h"

#include <cmath>
#include <memory>

#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

bool CShapeTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  m_bDrag = false;
  m_nLayer = 0;
  // A shape starts on the canvas layer; on another layer the press moves it.
  if (v.m_bDragSuspend || !ctx.canvas.IsCanvasLayer()) return true;
  const POINT c = ctx.canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  v.m_ptPress = ctx.canvas.ClientToCanvas(c);
  v.m_bNewOutline = true;
  m_bDrag = true;
  return true;
}

void CShapeTool::Move(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  if (!(ctx.flags & MK_LBUTTON) || v.m_bDragSuspend || !m_bDrag) return;
  const POINT p = cv.ClientToCanvas(POINT{point.x(), point.y()});
  const int w = std::abs(p.x - v.m_ptPress.x), h = std::abs(p.y - v.m_ptPress.y);
  if (w < 2 || h < 2) return;
  const CKXPointF at(float(std::min(v.m_ptPress.x, p.x)), float(std::min(v.m_ptPress.y, p.y)));
  CShapeInfo info = v.GetShapeInfo();
  info.m_nWidth = w;
  info.m_nHeight = h;
  CKXImage pic;
  if (!info.Draw(pic)) return;
  CQVCanvasLock lock(cv);
  CLayerInfo* l = m_nLayer ? cv.GetLayeredManage().FindById(m_nLayer) : nullptr;
  if (l) {
    // Later steps redraw the same layer at the new size, without new steps.
    cv.ReplaceLayerRecord(l, std::make_unique<CShapeRecord>(info), pic, at, false);
  } else if ((l = cv.AddRecordLayer(pic, {}, LAYER_SHAPE, std::make_unique<CShapeRecord>(info)))) {
    m_nLayer = l->GetId();
    l->SetReal(at);
    cv.UpdateRealToLocation(l);
    v.m_bLayersChanged = 1;
  }
  cv.UpdateCanvas();
  cv.NotifyChanged();
}

void CShapeTool::Release(CToolContext& ctx, QPoint) {
  m_bDrag = false;
  if (!m_nLayer) return;
  // A shape drawn: back to the pointer, with the new layer current.
  CPicEditView& v = ctx.view;
  m_nLayer = 0;
  v.m_bNewOutline = false;
  if (CMainFrame* f = v.GetEditorFrame()) f->OnToolPoint();
  else v.m_nToolType = 3;
}
