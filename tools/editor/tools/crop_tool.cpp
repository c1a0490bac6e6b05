/*
 * Shapes the view's handle rectangle in canvas pixels and crops to it on a double click. Press
 * looks for a handle under the pointer, and that decides whether DragStep moves the whole box,
 * pulls one handle or draws a new rectangle. All drag state lives on the view, which lets
 * BeginFromSelection set up the same mode without a tool object. With a ratio set, both drawing
 * and pulling a corner derive one side from the other.
 */
#include "tools/editor/tools/crop_tool.h"

#include "kximage/kximage.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/strips/editor_strips.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

namespace {
// The crop strip shows the rectangle's size while it is dragged.
void ShowCropSize(const CPicEditView& v) {
  if (CDlgEditorContextBar* bar = GetEditorContextBar()) {
    const CKXRectF b = v.GetHandleBounds();
    bar->m_pCrop->ShowSize(unsigned(b.w), unsigned(b.h));
  }
}
}  // namespace

bool CCropTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  v.m_nHandleMode = 2;
  v.m_bDimOutside = 1;
  v.m_bShowHandleFrame = 1;
  cv.SetCurrentLayer(0);
  const POINT p = Clamped(cv.ClientToCanvas(POINT{point.x(), point.y()}), cv.GetWidth(), cv.GetHeight());
  v.m_ptPress = p;
  // The clamped point is turned back into client pixels for the hit test, so a press just off the
  // canvas can still take a handle on its edge.
  const POINT c = cv.CanvasToClient(p);
  v.m_nActiveHandle = v.HitTestHandle(QPoint(c.x, c.y));
  v.m_bHandleHit = v.m_nActiveHandle != -1;
  // Handle 8 moves the whole box, and m_ptAnchor holds the point the next step is measured from.
  if (v.m_nActiveHandle == 8) {
    v.m_ptAnchor = p;
    v.m_bNewOutline = false;
  }
  v.m_bDragging = 1;
  v.RequestOverlay();
  return true;
}

bool CCropTool::BeginFromSelection(CPicEditView& v) {
  CQVCanvas& cv = v.GetCanvas();
  const CKXRectF s = cv.GetOutline().empty() ? v.GetHandleBounds() : cv.GetSelectionRect();
  // The part of the box that lies on the canvas.
  const float x0 = std::max(0.f, s.x), y0 = std::max(0.f, s.y);
  const float x1 = std::min(float(cv.GetWidth()), s.x + s.w), y1 = std::min(float(cv.GetHeight()), s.y + s.h);
  // Refused before any state is cleared, so a box with less than one whole pixel on the canvas
  // leaves the view as it was. A box at x -10 and 50 wide is cut to x 0 and 40 wide.
  if (int(x1 - x0) < 1 || int(y1 - y0) < 1) return false;
  v.ClearToolState();
  cv.ClearSelection();
  v.m_nHandleMode = 2;
  v.m_bDimOutside = 1;
  v.m_bShowHandleFrame = 1;
  cv.SetCurrentLayer(0);
  v.SetHandleRect(x0, y0, float(int(x1 - x0)), float(int(y1 - y0)));
  v.m_bDragging = 1;
  ShowCropSize(v);
  v.RequestOverlay();
  return true;
}

void CCropTool::Move(CToolContext& ctx, QPoint point) {
  DragStep(ctx, point);
  if (ctx.flags & MK_LBUTTON) ShowCropSize(ctx.view);
}

void CCropTool::DragStep(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  const int W = cv.GetWidth(), H = cv.GetHeight();
  const POINT p = Clamped(cv.ClientToCanvas(POINT{point.x(), point.y()}), W, H);
  v.m_ptCurrent = p;
  if (!(ctx.flags & MK_LBUTTON)) return;
  if (v.m_nActiveHandle == 8) {
    const CKXPointF d(float(p.x - v.m_ptAnchor.x), float(p.y - v.m_ptAnchor.y));
    for (CKXPointF& h : v.m_ptHandles) h += d;
    // The anchor follows the pointer, so each step adds only the new movement.
    v.m_ptAnchor = p;
    v.RequestOverlay();
    return;
  }
  if (v.m_bHandleHit) {
    const int i = v.m_nActiveHandle;
    const CKXPointF start(float(v.m_ptPress.x), float(v.m_ptPress.y));
    const CKXPointF d(float(p.x - v.m_ptPress.x), float(p.y - v.m_ptPress.y));
    // A refused step leaves m_ptPress alone, so the next one is measured from the last accepted
    // point.
    if (!v.CanMoveHandle(i, start, d)) return;
    // The handle is first put on the press point, so the shift counts from the pointer even when
    // the handle was caught off its centre.
    v.m_ptHandles[i] = start;
    v.MoveHandle(i, d);
    v.m_ptPress = p;
    const float ratio = v.m_fHandleRatio;
    // The ratio is applied for the corners 0 to 3 only. The opposite corner (0 with 2, 1 with 3)
    // stays fixed, and space is the room between it and the canvas edges.
    if (ratio != 0.f && i >= 0 && i < 4) {
      const CKXRectF b = v.GetHandleBounds();
      const CKXPointF c0 = v.m_ptHandles[0], c1 = v.m_ptHandles[1], c2 = v.m_ptHandles[2], c3 = v.m_ptHandles[3];
      // The ratio is height over width: a box 200 wide at 0.5 wants a height of 100. Corner 1 goes
      // the other way and takes its width from the height.
      SIZE want{LONG(b.w), LONG(b.w * ratio)};
      RECT space{0, 0, 0, 0};
      if (i == 0) space = RECT{0, 0, LONG(c2.x), LONG(c2.y)};
      if (i == 1) { want = SIZE{LONG(b.h / ratio), LONG(b.h)}; space = RECT{0, 0, LONG(W - c3.x), LONG(c3.y)}; }
      if (i == 2) space = RECT{0, 0, LONG(W - c0.x), LONG(H - c0.y)};
      if (i == 3) space = RECT{0, 0, LONG(c1.x), LONG(H - c1.y)};
      const RECT fit = CKXObjGraph::CalcFitWindowSize(want, space, false);
      const float fw = float(fit.right - fit.left), fh = float(fit.bottom - fit.top);
      // An empty fit leaves the rectangle as MoveHandle made it.
      if (fw > 0 && fh > 0) {
        if (i == 0) v.SetHandleRect(c2.x - fw, c2.y - fh, fw, fh);
        if (i == 1) v.SetHandleRect(c3.x, c3.y - fh, fw, fh);
        if (i == 2) v.SetHandleRect(c0.x, c0.y, fw, fh);
        if (i == 3) v.SetHandleRect(c1.x - fw, c1.y, fw, fh);
      }
    }
    v.RequestOverlay();
    return;
  }
  // No handle was hit, so the rectangle spans the press point and the pointer, whichever way the
  // drag goes.
  const POINT s = v.m_ptPress;
  const float left = float(std::min(s.x, p.x)), right = float(std::max(s.x, p.x));
  const float top0 = float(std::min(s.y, p.y)), bottom = float(std::max(s.y, p.y));
  const float w = right - left;
  if (v.m_fHandleRatio == 0.f) {
    v.SetHandleRect(left, top0, w, bottom - top0);
  } else {
    // The pointer's y only chooses the direction here. Pressed at (100,100) and dragged to
    // (140,70) with ratio 0.5, the box is 40 by 20 with its top at 80.
    const float h = w * v.m_fHandleRatio;
    const float top = p.y < s.y ? float(s.y) - h : top0;
    // A fixed-ratio rectangle that would leave the canvas is not taken.
    if (left >= 0 && top >= 0 && left + w < W && top + h < H) v.SetHandleRect(left, top, w, h);
  }
  v.RequestOverlay();
}

void CCropTool::DoubleClick(CToolContext& ctx, QPoint) {
  const CKXRectF b = ctx.view.GetHandleBounds();
  if (b.w > 0 && b.h > 0) ctx.view.CropToHandles();
}

void CCropTool::SetCursor(CToolContext& ctx) { ctx.view.SetCurCursor(CLayeredViewWnd::CURSOR_CROP); }
