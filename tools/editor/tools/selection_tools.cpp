/*
 * Builds selection outlines by dragging or clicking, and moves or resizes an outline that already
 * has handles. Press either grabs the existing selection or starts a new outline, and Drag then
 * follows whichever of the two was begun. The outlines live in the canvas, while the press point,
 * handles and state flags live in the view. While combining, the lasso and the polygon collect
 * their points in the second outline, which leaves the first one intact until the two are joined.
 */
#include "tools/editor/tools/selection_tools.h"

#include <cmath>

#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

// The result is written to both the view and the canvas, which must agree. The flag also makes
// BeginDrag and Drag skip the existing handles, so a new outline can start on top of a selection.
void CSelectionTool::TakeCombine(CToolContext& ctx) const {
  const bool combine = (ctx.flags & MK_LBUTTON) && (CtrlDown() || AltDown());
  ctx.view.m_bMultiSelection = combine;
  ctx.canvas.SetMultiSelection(combine);
}

bool CSelectionTool::Press(CToolContext& ctx, QPoint point) {
  // Number 12 leaves the combine flag as it was.
  if (m_nNumber != 12) TakeCombine(ctx);
  BeginDrag(ctx, point);
  return true;
}

void CSelectionTool::Move(CToolContext& ctx, QPoint point) { Drag(ctx, point); }

void CSelectionTool::Release(CToolContext& ctx, QPoint) {
  CPicEditView& v = ctx.view;
  const CKXRectF b = v.GetHandleBounds();
  // With no usable handle box, or while combining, the handles are laid around the finished
  // selection. After a plain move or resize they already fit and are left alone.
  if ((b.w == 0 || b.h == 0 || CtrlDown() || AltDown()) && v.m_bOutlineClosed) {
    const CKXRectF s = ctx.canvas.GetSelectionRect();
    v.SetHandleRect(s.x, s.y, s.w, s.h);
    v.m_bDimOutside = 0;
  }
  v.m_bHandleHit = false;
}

void CSelectionTool::Leave(CToolContext& ctx) {
  // The layer's box and the wand make no outline by dragging.
  CPicEditView& v = ctx.view;
  if (m_nNumber <= 11 && v.m_bNewOutline) v.OnLButtonUp(0, QPoint(v.m_ptCurrent.x, v.m_ptCurrent.y));
}

void CSelectionTool::SetCursor(CToolContext& ctx) {
  CPicEditView& v = ctx.view;
  // Drag sets m_nCursorHit to 0 when the pointer is inside the outline and to -1 when it is not.
  v.SetCurCursor(m_nNumber == 13 ? CLayeredViewWnd::CURSOR_WAND
                                 : (v.m_nCursorHit == 0 ? CLayeredViewWnd::CURSOR_MOVE : CLayeredViewWnd::CURSOR_SELECT));
}

void CSelectionTool::BeginDrag(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  const int t = m_nNumber;
  v.m_nHandleMode = 1;
  v.m_bDimOutside = 0;
  v.m_bShowHandleFrame = (t == 5 || t == 10 || t == 12) ? 0 : 1;
  v.m_ptPress = cv.ClientToCanvas(POINT{point.x(), point.y()});
  const CKXRectF b = v.GetHandleBounds();
  // A handle box with an area means there is a selection to work on, so the press goes to it and
  // no new outline is begun.
  if (b.w != 0 && b.h != 0 && !v.m_bMultiSelection) {
    v.PressOnSelection();
    return;
  }
  // Only a new outline has its start forced onto the canvas. The branch above hands over the point
  // as it came.
  v.m_ptPress = Clamped(v.m_ptPress, cv.GetWidth(), cv.GetHeight());
  if (t == 13) cv.SetMagicWand(v.m_ptPress);
  v.m_bNewOutline = true;
  v.m_bDragging = 1;
}

void CSelectionTool::Drag(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  const unsigned flags = ctx.flags;
  POINT p = cv.ClientToCanvas(POINT{point.x(), point.y()});
  v.m_ptCurrent = p;
  const bool down = flags & MK_LBUTTON;
  // Each call shifts the outline by the distance since the last anchor and then moves the anchor.
  // From an anchor at 10, moves to 13 and 15 shift by 3 and 2, which adds up to 5.
  auto moveOutline = [&v, &cv](POINT to) {
    const CKXPointF d(float(to.x - v.m_ptAnchor.x), float(to.y - v.m_ptAnchor.y));
    for (CKXPointF& q : cv.GetOutline()) q += d;
    v.m_ptAnchor = to;
  };
  const CKXRectF b = v.GetHandleBounds();
  if (b.w != 0 && b.h != 0 && !v.m_bMultiSelection) {
    v.m_nCursorHit = -1;
    // Without the button or a grabbed handle, the pointer either hovers or drags the whole
    // outline.
    if (!down || v.m_nActiveHandle < 0) {
      if (cv.PtInPolygon(p)) {
        v.m_nCursorHit = 0;
        if (down) {
          moveOutline(p);
          const CKXRectF s = cv.GetSelectionRect();
          // The outline has moved, so the handle box is laid around it again.
          v.SetHandleRect(s.x, s.y, s.w, s.h);
          v.RequestOverlay();
        }
      }
      return;
    }
    p = Clamped(p, cv.GetWidth(), cv.GetHeight());
    const CKXPointF start(float(v.m_ptPress.x), float(v.m_ptPress.y));
    const CKXPointF d(float(p.x - v.m_ptPress.x), float(p.y - v.m_ptPress.y));
    // A refused step returns before m_ptPress changes, so the next one is still measured from the
    // last accepted point.
    if (!v.CanMoveHandle(v.m_nActiveHandle, start, d)) return;
    // The handle is put on the point d is measured from before the step is applied.
    v.m_ptHandles[v.m_nActiveHandle] = start;
    v.MoveHandle(v.m_nActiveHandle, d);
    // The next step moves on from here.
    v.m_ptPress = p;
    v.FitOutlineToHandles();
    v.RequestOverlay();
    return;
  }
  p = Clamped(p, cv.GetWidth(), cv.GetHeight());
  v.m_ptCurrent = p;
  if (v.m_bNewOutline && down) {
    // The flags must match exactly: left button and Shift give 1 + 4 = 5. With Control's bit set
    // as well they give 13, and the tests below decide.
    if (flags == (MK_LBUTTON | MK_SHIFT)) {
      cv.GetSecondOutline().clear();
      UpdateSquareShape(ctx, p);
    } else if (CtrlDown() || AltDown()) {
      UpdateShape(ctx, p);
    } else {
      cv.GetSecondOutline().clear();
      UpdateShape(ctx, p);
    }
  } else if (!v.m_bNewOutline) {
    v.m_nCursorHit = cv.PtInPolygon(p) ? 0 : -1;
    if (v.m_nCursorHit == 0 && down) moveOutline(p);
  }
  v.RequestOverlay();
}

void CSelectionTool::UpdateShape(CToolContext& ctx, POINT e) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  const POINT s = v.m_ptPress;
  v.m_szSelection = SIZE{std::abs(e.x - s.x), std::abs(e.y - s.y)};
  // A step with no width or no height returns before the outline is touched, so the last shape
  // stands.
  if (v.m_szSelection.cx == 0 || v.m_szSelection.cy == 0) return;
  switch (m_nNumber) {
    case 5: cv.SelectionRect(float(s.x), float(s.y), float(e.x), float(e.y)); break;
    case 6: (v.m_bMultiSelection ? cv.GetSecondOutline() : cv.GetOutline()).push_back(CKXPointF(float(e.x), float(e.y))); break;
    case 9: cv.SelectionEllipse(float(s.x), float(s.y), float(e.x), float(e.y)); break;
    case 10: {
      // The corner radius is an eighth of the shorter side: 5 for a box of 80 by 40.
      const int r = std::min(v.m_szSelection.cx, v.m_szSelection.cy) / 8;
      cv.SelectionRoundRect(float(s.x), float(s.y), float(e.x), float(e.y), float(r), float(r));
      break;
    }
    case 11: cv.SelectionLove(float(s.x), float(s.y), float(e.x), float(e.y)); break;
    default: break;
  }
}

void CSelectionTool::UpdateSquareShape(CToolContext& ctx, POINT e) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  const POINT s = v.m_ptPress;
  const int d = e.x - s.x;
  // The horizontal distance sets both sides and its sign sets both directions. From a press at
  // (100, 100), a pointer at (130, 105) gives the square from 100 to 130 on both axes, and one at
  // (70, 105) gives 70 to 100, upwards.
  const float l = float(s.x), t = float(s.y), r = float(e.x), b = float(s.y + d);
  switch (m_nNumber) {
    case 5:
      if (d == 0) return;
      cv.GetOutline() = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
      v.m_szSelection = SIZE{std::abs(d), std::abs(d)};
      break;
    case 6: UpdateShape(ctx, e); break;
    case 9: cv.SelectionEllipse(l, t, r, b); break;
    case 10: cv.SelectionRoundRect(l, t, r, b, float(std::abs(d) / 8), float(std::abs(d) / 8)); break;
    case 11: cv.SelectionLove(l, t, r, b); break;
    default: break;
  }
}

// ---------------------------------------------------------------- polygon

bool CPolygonTool::Press(CToolContext& ctx, QPoint point) {
  TakeCombine(ctx);
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  v.m_nHandleMode = 1;
  v.m_bDimOutside = 0;
  v.m_bShowHandleFrame = 1;
  v.m_bPolygon = true;
  const POINT c = cv.GetCorrectPoint(POINT{point.x(), point.y()});
  v.m_ptPress = cv.ClientToCanvas(c);
  v.m_bDragging = 1;
  const CKXRectF b = v.GetHandleBounds();
  if (b.w != 0 && b.h != 0 && !v.m_bMultiSelection) {
    v.PressOnSelection();
    return true;
  }
  v.m_ptPress = Clamped(v.m_ptPress, cv.GetWidth(), cv.GetHeight());
  // The first click after a closed polygon starts a new one. The old outline is dropped unless the
  // new one is to be combined with it.
  if (v.m_bOutlineClosed) {
    if (!v.m_bMultiSelection) v.ClearOutline();
    v.m_bOutlineClosed = false;
  }
  (v.m_bMultiSelection ? cv.GetSecondOutline() : cv.GetOutline())
      .push_back(CKXPointF(float(v.m_ptPress.x), float(v.m_ptPress.y)));
  return true;
}

void CPolygonTool::ReleaseOutline(CToolContext& ctx) {
  // Ctrl and Alt combine only when the double click closes the polygon.
  ctx.view.ApplySelection();
}

void CPolygonTool::DoubleClick(CToolContext& ctx, QPoint) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  auto& main = cv.GetOutline();
  auto& second = cv.GetSecondOutline();
  // Fewer than two points in both lists can't be closed, so the double click is ignored.
  if (main.size() < 2 && second.size() < 2) return;
  v.m_bOutlineClosed = true;
  // The second outline goes first when it has points, since it is the one being drawn while
  // combining. Repeating the first point closes it, so three corners become four entries.
  auto& list = second.size() >= 2 ? second : main;
  list.push_back(list.front());
  if (CtrlDown()) v.UniteOutlineSelection();
  else if (AltDown()) v.SubtractOutlineSelection();
  else v.ApplySelection();
  // The handles are laid around the combined result, so this comes after the outlines are joined.
  const CKXRectF s = cv.GetSelectionRect();
  v.SetHandleRect(s.x, s.y, s.w, s.h);
  v.m_bDimOutside = 0;
  v.RequestOverlay();
}
