/*
 * Picks layers with the pointer, by click or by band. A press toggles the layers under the point,
 * a drag keeps a rectangle in the canvas outline, and ReleaseFirst selects the layers that
 * rectangle touches. The outline is shared with the selection tools, so ReleaseFirst clears it
 * once the band has been used.
 */
#include "tools/editor/tools/pointer_tools.h"

#include <algorithm>

#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

void CPointerTool::SetCursor(CToolContext& ctx) {
  // Numbers 0 and 2 leave the cursor as it is.
  if (m_nNumber == 3) ctx.view.SetCurCursor(CLayeredViewWnd::CURSOR_ARROW);
}

bool CObjectPointerTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  // The press point stays in client coordinates here, unlike in the line and selection tools. Move
  // converts it when it builds the band.
  v.m_ptPress = POINT{point.x(), point.y()};
  // A click toggles the layers under it; the last one switched on is current.
  CQVCanvasLock lock(ctx.canvas);
  CLayeredManage& mgr = ctx.canvas.GetLayeredManage();
  for (int i = 0; i < mgr.GetCount(); ++i) {
    CLayerInfo* l = mgr.GetLayer(i);
    if (!l || l->GetType() == 0 || l->GetType() == 5 || !l->GetVisible() || l->GetLocked()) continue;
    const CKXPointF c = ctx.canvas.RealToClient(l->GetReal());
    const float z = v.GetZoom();
    // The box excludes its right and bottom edges: a layer 50 wide at x = 10 and zoom 2 is hit
    // from 10 up to, but not including, 110.
    if (point.x() >= c.x && point.x() < c.x + l->GetWidth() * z && point.y() >= c.y && point.y() < c.y + l->GetHeight() * z) {
      l->Attr().bSelected = !l->Attr().bSelected;
      // The loop doesn't stop at the first hit, so overlapping layers each toggle and the highest
      // index switched on ends up current.
      if (l->Attr().bSelected) ctx.canvas.SetCurrentLayer(i);
    }
  }
  v.RequestLayerList();
  return true;
}

void CObjectPointerTool::Move(CToolContext& ctx, QPoint point) {
  if (!(ctx.flags & MK_LBUTTON)) return;
  const POINT a = ctx.canvas.ClientToCanvas(ctx.view.m_ptPress);
  const POINT b = ctx.canvas.ClientToCanvas(POINT{point.x(), point.y()});
  // Taking the smaller and larger coordinates makes a drag up or to the left give the same
  // rectangle as one down and to the right.
  ctx.canvas.SelectionRect(float(std::min(a.x, b.x)), float(std::min(a.y, b.y)), float(std::max(a.x, b.x)),
                           float(std::max(a.y, b.y)));
  ctx.view.RequestOverlay();
}

void CObjectPointerTool::ReleaseFirst(CToolContext& ctx, QPoint) {
  CQVCanvas& cv = ctx.canvas;
  auto& out = cv.GetOutline();
  // Five points are taken as a rectangle: four corners and the first one again.
  if (out.size() == 5) {
    // Layers touched by the band are selected (the canvas layer never).
    CQVCanvasLock lock(cv);
    const CKXRectF band = KXBoundsOf(out.data(), out.size());
    CLayeredManage& mgr = cv.GetLayeredManage();
    for (int i = 1; i < mgr.GetCount(); ++i) {
      CLayerInfo* l = mgr.GetLayer(i);
      if (!l || l->GetType() == 0 || l->GetType() == 5 || !l->GetVisible()) continue;
      CKXPointF corner[4];
      l->GetRealCorners(corner);
      bool touched = false;
      for (const CKXPointF& p : corner)
        touched |= p.x >= band.x && p.x <= band.Right() && p.y >= band.y && p.y <= band.Bottom();
      const CKXRectF lb = KXBoundsOf(corner, 4);
      const CKXPointF bc[4] = {{band.x, band.y}, {band.Right(), band.y}, {band.Right(), band.Bottom()}, {band.x, band.Bottom()}};
      // The second test catches a band lying inside a large layer: a band from 40 to 60 in a layer
      // from 0 to 100 holds none of the layer's corners, but its own corners lie in the layer's
      // bounds.
      for (const CKXPointF& p : bc) touched |= p.x >= lb.x && p.x <= lb.Right() && p.y >= lb.y && p.y <= lb.Bottom();
      if (touched) {
        // The band only adds to the selection. Unlike a click, it doesn't switch off a layer that
        // is already selected.
        l->Attr().bSelected = 1;
        cv.SetCurrentLayer(i);
      }
    }
    ctx.view.ClearOutline();
    ctx.view.RequestLayerList();
  }
  ctx.view.RequestOverlay();
}

void CObjectPointerTool::ReleaseOutline(CToolContext& ctx) {
  // The band never becomes a selection of its own; Ctrl and Alt still
  // unite and subtract what is left.
  if (CtrlDown()) {
    // Ctrl is tested before Alt, so it wins when both are held.
    ctx.view.UniteOutlineSelection();
    ctx.view.m_bOutlineClosed = true;
  } else if (AltDown()) {
    ctx.view.SubtractOutlineSelection();
    ctx.view.m_bOutlineClosed = true;
  }
}

void CObjectPointerTool::Leave(CToolContext& ctx) {
  CPicEditView& v = ctx.view;
  if (v.m_bNewOutline) v.OnLButtonUp(0, QPoint(v.m_ptCurrent.x, v.m_ptCurrent.y));
}

void CObjectPointerTool::KeyPress(CToolContext& ctx, int key) {
  if (key != Qt::Key_Escape) return;
  if (CMainFrame* f = ctx.view.GetEditorFrame()) f->OnToolPoint();
}

void CObjectPointerTool::SetCursor(CToolContext& ctx) { ctx.view.SetCurCursor(CLayeredViewWnd::CURSOR_ARROW); }
