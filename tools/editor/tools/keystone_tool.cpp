/*
 * Redraws a layer's picture through four corners the user drags. Begin has to run first: it frames
 * the layer and keeps a copy of its pixels. Press picks a corner, Move drags it, and Release
 * redraws from that copy, so repeated drags do not resample an already distorted picture. The
 * corners and the m_bDragging flag on the view carry the state between these calls.
 */
#include "tools/editor/tools/keystone_tool.h"

#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

bool CPerspectiveTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  v.m_nHandleMode = 0;
  v.m_bDimOutside = 0;
  v.m_bShowHandleFrame = 1;
  const POINT c = ctx.canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  v.m_nActiveHandle = v.HitTestHandle(QPoint(c.x, c.y));
  v.m_bHandleHit = v.m_nActiveHandle != -1;
  // Release reads this flag to tell a press beside the handles from a drag.
  if (!v.m_bHandleHit) v.m_bDragging = 0;
  return true;
}

void CPerspectiveTool::Move(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  // Only the corners 0 to 3 can be dragged; a hit on another handle is ignored.
  if (!v.m_bHandleHit || !v.m_bButtonHeld || v.m_nActiveHandle < 0 || v.m_nActiveHandle >= 4) return;
  // A corner that would make the quad concave stays where it was.
  const CKXPointF was = v.m_ptHandles[v.m_nActiveHandle];
  const POINT c = ctx.canvas.ClientToCanvas(POINT{point.x(), point.y()});
  v.m_ptHandles[v.m_nActiveHandle] = CKXPointF(float(c.x), float(c.y));
  if (!v.IsHandleQuadConvex()) v.m_ptHandles[v.m_nActiveHandle] = was;
  v.RequestOverlay();
}

void CPerspectiveTool::Release(CToolContext& ctx, QPoint) {
  CPicEditView& v = ctx.view;
  WaitCursorScope wait;
  // Runs for a press beside the corners too, so the picture is redrawn before the tool is left.
  Commit(ctx);
  if (!v.m_bDragging) {
    // A press beside the corners ends the perspective.
    if (CMainFrame* f = v.GetEditorFrame()) f->OnToolPoint();
    else v.m_nToolType = 3;
  }
}

bool CPerspectiveTool::ShowsOverlay(CToolContext& ctx) const {
  return ctx.view.m_bDragging || ctx.view.HasHandleRect();
}

void CPerspectiveTool::Begin(CToolContext& ctx) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  CQVCanvasLock lock(cv);
  CLayerInfo* l = cv.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  // The history entry is taken here, before the rotation alters the pixels. Commit runs after each
  // release and adds none of its own.
  if (v.IsHistoryOn()) cv.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
  if (l->GetAngle() != 0.f) cv.ApplyLayerRotation(l);
  v.m_bDragging = 1;
  v.m_nHandleMode = 0;
  v.m_bShowHandleFrame = 1;
  v.m_bDimOutside = 0;
  const CKXPointF at = l->GetReal();
  v.SetHandleRect(float(int(at.x)), float(int(at.y)), float(l->Image().GetWidth()), float(l->Image().GetHeight()));
  // Copied after the rotation is drawn in, so the copy has the size the frame was just given.
  m_imgStart.Copy(l->Image());
  v.RequestOverlay();
}

void CPerspectiveTool::Commit(CToolContext& ctx) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  {
    CQVCanvasLock lock(cv);
    CLayerInfo* l = cv.GetCurrentLayer();
    // Without a valid copy from Begin nothing is redrawn, though the view is still refreshed
    // below.
    if (l && !l->GetLocked() && m_imgStart.IsValid()) {
      const CKXRectF b = v.GetHandleBounds();
      // The library maps the picture as stored onto corners given top row
      // first, so neither needs turning over.
      POINT quad[4];
      // The corners are counted from their own bounding box, so the new picture is just large
      // enough: a corner at x 120 in a box starting at 100 becomes 20.
      for (int i = 0; i < 4; ++i) quad[i] = POINT{LONG(v.m_ptHandles[i].x - b.x), LONG(v.m_ptHandles[i].y - b.y)};
      CKXImage out;
      if (int(b.w) >= 1 && int(b.h) >= 1 && out.Create(DWORD(b.w), DWORD(b.h), 32)) {
        out.AlphaCreate();
        // Starts fully transparent, so what lies outside the quad stays see-through.
        out.AlphaClear();
        if (m_imgStart.GetBpp() == 24) m_imgStart.IncreaseBpp(32);
        if (CKXImage::Perspective(&out, &m_imgStart, quad)) {
          // Read before the picture is replaced, because the same answer is needed again when the
          // handles are reset.
          const bool canvasLayer = cv.IsCanvasLayer();
          if (canvasLayer) {
            cv.UpdateCanvas(out);
          } else {
            l->SetImage(out);
            l->SetReal(CKXPointF(float(int(b.x)), float(int(b.y))));
            l->Attr().fAngle = 0.f;
          }
          // Fetched again, as replacing the canvas picture may leave the old pointer stale.
          l = cv.GetCurrentLayer();
          if (l) {
            if (v.m_bBackup) l->Backup();
            l->DestoryImageCache();
            if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
            cv.UpdateRealToLocation(l);
          }
          if (canvasLayer) {
            // The corners now frame the new picture from its origin.
            for (int i = 0; i < 4; ++i) v.m_ptHandles[i] = CKXPointF(float(quad[i].x), float(quad[i].y));
            for (int i = 4; i < 9; ++i) v.m_ptHandles[i] = CKXPointF();
          }
          cv.UpdateCanvas();
        }
      }
    }
  }
  // The handle is let go and the view refreshed whether or not a picture was drawn, and after the
  // lock has ended.
  v.m_bHandleHit = false;
  v.SetViewRect();
  cv.NotifyChanged();
  v.RequestRecompose();
}
