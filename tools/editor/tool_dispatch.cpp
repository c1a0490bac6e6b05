// Mouse and key input of the canvas view routed by tool number, and the
// press and drag steps of the selection, crop, line and gradient tools.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <memory>

#include "kximage/kxgraphics.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/strips/editor_strips.h"
#include "tools/editor/tool_settings.h"

namespace {
constexpr unsigned MK_LBUTTON = 1, MK_SHIFT = 4, MK_CONTROL = 8;

unsigned FlagsOf(const QMouseEvent* e) {
  unsigned f = 0;
  if (e->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}
bool CtrlDown() { return QApplication::queryKeyboardModifiers() & Qt::ControlModifier; }
bool AltDown() { return QApplication::queryKeyboardModifiers() & Qt::AltModifier; }
bool IsSelectionTool(int t) { return (t >= 5 && t <= 7) || (t >= 9 && t <= 13); }
bool IsPaintTool(int t) { return t >= 18 && t <= 41 && t != 21; }
class WaitCursorScope {
 public:
  WaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursorScope() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

bool CPicEditView::UseBasePointer() const { return m_nToolType < 4 && !m_bShapeDrag; }

// ---------------------------------------------------------------- Qt events

void CPicEditView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    CLayeredViewWnd::mousePressEvent(e);
    return;
  }
  OnLButtonDown(FlagsOf(e), e->pos());
  if (m_nToolType < 4) {
    CLayeredViewWnd::mousePressEvent(e);
    RequestLayerList();
  }
}

void CPicEditView::mouseMoveEvent(QMouseEvent* e) {
  OnMouseMove(FlagsOf(e), e->pos());
  CLayeredViewWnd::mouseMoveEvent(e);
}

void CPicEditView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    CLayeredViewWnd::mouseReleaseEvent(e);
    return;
  }
  OnLButtonUp(FlagsOf(e), e->pos());
  CLayeredViewWnd::mouseReleaseEvent(e);
}

void CPicEditView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // With a pointer tool, a double click on the current text layer opens the text sheet.
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  CMainFrame* f = GetEditorFrame();
  if (m_nToolType < 4 && f && l && l->GetType() == LAYER_TEXT) {
    const CKXPointF at = m_canvas.ClientToReal(POINT{e->pos().x(), e->pos().y()});
    const CKXRectF r = l->GetRealBounds();
    if (at.x >= r.x && at.y >= r.y && at.x < r.x + r.w && at.y < r.y + r.h) {
      f->EditTextLayer();
      return;
    }
  }
  OnLButtonDblClk(FlagsOf(e), e->pos());
}

void CPicEditView::leaveEvent(QEvent* e) {
  OnMouseLeave();
  CLayeredViewWnd::leaveEvent(e);
}

void CPicEditView::contextMenuEvent(QContextMenuEvent* e) {
  if (m_bSkipContextMenu) {
    m_bSkipContextMenu = false;
    return;
  }
  CLayeredViewWnd::contextMenuEvent(e);
}

void CPicEditView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && m_nToolType == 4) {
    if (CMainFrame* f = GetEditorFrame()) f->OnToolPoint();
  }
  auto& out = m_canvas.GetOutline();
  if (out.empty()) {
    CLayeredViewWnd::keyPressEvent(e);
    return;
  }
  CKXPointF d;
  switch (e->key()) {
    case Qt::Key_Left: d = CKXPointF(-1, 0); break;
    case Qt::Key_Up: d = CKXPointF(0, -1); break;
    case Qt::Key_Right: d = CKXPointF(1, 0); break;
    case Qt::Key_Down: d = CKXPointF(0, 1); break;
    case Qt::Key_Escape: CancelOutlineEdit(); break;
    default: break;
  }
  if (d.x != 0 || d.y != 0) {
    for (CKXPointF& p : out) p += d;
    const CKXRectF s = m_canvas.GetSelectionRect();
    SetHandleRect(s.x, s.y, s.w, s.h);
    m_bDimOutside = 0;
  }
  ShowStatusInfo(0, 0, QPoint());
  RequestOverlay();
  CLayeredViewWnd::keyPressEvent(e);
}

void CPicEditView::keyReleaseEvent(QKeyEvent* e) {
  const int k = e->key();
  if (!m_canvas.GetOutline().empty() && !e->isAutoRepeat() &&
      (k == Qt::Key_Left || k == Qt::Key_Up || k == Qt::Key_Right || k == Qt::Key_Down))
    ApplySelection();
  CLayeredViewWnd::keyReleaseEvent(e);
}

LRESULT CPicEditView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == 1) {
    m_nDashPhase = (m_nDashPhase + 1) % 8;
    if (m_canvas.GetOutline().size() > 1) RequestOverlay();
  }
  return CLayeredViewWnd::WindowProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------- handlers

void CPicEditView::OnLButtonDown(unsigned flags, QPoint point) {
  if (!hasFocus()) setFocus();
  m_bButtonHeld = 1;
  PrepareBrushImage();
  const int t = m_nToolType;
  const bool combine = (flags & MK_LBUTTON) && (CtrlDown() || AltDown());
  switch (t) {
    case 1: BeginShapeDrag(point); break;
    case 4: m_ptPress = POINT{point.x(), point.y()}; break;
    case 5: case 6: case 9: case 10: case 11: case 13:
      m_bMultiSelection = combine;
      m_canvas.SetMultiSelection(combine);
      BeginSelectionDrag(point);
      break;
    case 12: BeginSelectionDrag(point); break;
    case 7:
      m_bMultiSelection = combine;
      m_canvas.SetMultiSelection(combine);
      AddPolygonPoint(point);
      break;
    case 14: BeginCropDrag(point); break;
    case 15: {
      m_nHandleMode = 0;
      m_bDimOutside = 0;
      m_bShowHandleFrame = 1;
      const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
      m_nActiveHandle = HitTestHandle(QPoint(c.x, c.y));
      m_bHandleHit = m_nActiveHandle != -1;
      if (!m_bHandleHit) m_bDragging = 0;
      break;
    }
    case 16: PickColorAt(point); break;
    case 17: case 21: BeginLineDrag(point); break;
    default:
      if (IsPaintTool(t)) {
        if (!ConfirmConvertToImageLayer()) return;
        if (t == 18 || t == 19 || t == 23) BeginBrushStroke(point);
        else if (t == 25) FloodFillAt(point);
        else if (t == 20) CloneStampPress(point);
        else if (t >= 39) WarpPress(point);
        else EffectBrushStep(point, true);
      }
      break;
  }
  if (t == 4) {
    // A click toggles the layers under it; the last one switched on is current.
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& mgr = m_canvas.GetLayeredManage();
    for (int i = 0; i < mgr.GetCount(); ++i) {
      CLayerInfo* l = mgr.GetLayer(i);
      if (!l || l->GetType() == 0 || l->GetType() == 5 || !l->GetVisible() || l->GetLocked()) continue;
      const CKXPointF c = m_canvas.RealToClient(l->GetReal());
      const float z = GetZoom();
      if (point.x() >= c.x && point.x() < c.x + l->GetWidth() * z && point.y() >= c.y && point.y() < c.y + l->GetHeight() * z) {
        l->Attr().bSelected = !l->Attr().bSelected;
        if (l->Attr().bSelected) m_canvas.SetCurrentLayer(i);
      }
    }
    RequestLayerList();
  }
  RequestOverlay();
}

void CPicEditView::OnMouseMove(unsigned flags, QPoint point) {
  m_ptCurrent = POINT{point.x(), point.y()};
  const int t = m_nToolType;
  if (t == 1) {
    DragShape(flags, point);
  } else if (t == 4 && (flags & MK_LBUTTON)) {
    const POINT a = m_canvas.ClientToCanvas(m_ptPress);
    const POINT b = m_canvas.ClientToCanvas(POINT{point.x(), point.y()});
    m_canvas.SelectionRect(float(std::min(a.x, b.x)), float(std::min(a.y, b.y)), float(std::max(a.x, b.x)),
                           float(std::max(a.y, b.y)));
    RequestOverlay();
  } else if (IsSelectionTool(t)) {
    DragSelection(flags, point);
  } else if (t == 14) {
    DragCropRect(flags, point);
  } else if (t == 15 && m_bHandleHit && m_bButtonHeld && m_nActiveHandle >= 0 && m_nActiveHandle < 4) {
    // A corner that would make the quad concave stays where it was.
    const CKXPointF was = m_ptHandles[m_nActiveHandle];
    const POINT c = m_canvas.ClientToCanvas(POINT{point.x(), point.y()});
    m_ptHandles[m_nActiveHandle] = CKXPointF(float(c.x), float(c.y));
    if (!IsHandleQuadConvex()) m_ptHandles[m_nActiveHandle] = was;
    RequestOverlay();
  } else if (t == 17 || t == 21) {
    DragLine(flags, point);
    RequestOverlay();
  } else if ((t == 18 || t == 19 || t == 23) && (flags & MK_LBUTTON) && m_bButtonHeld) {
    BrushStrokeStep(point);
  } else if (t == 20) {
    m_bDragging = m_nCloneState == 2;
    if (m_nCloneState == 3 && (flags & MK_LBUTTON) && m_bButtonHeld) EffectBrushStep(point, false);
    RequestOverlay();
  } else if (t == 39 && (flags & MK_LBUTTON) && m_bButtonHeld) {
    WarpStep(point, false);
  } else if ((t == 22 || t == 27 || (t >= 31 && t <= 38)) && (flags & MK_LBUTTON) && m_bButtonHeld) {
    EffectBrushStep(point, false);
  }
  ShowStatusInfo(t, flags, point);
  SetToolCursor();
}

void CPicEditView::OnLButtonUp(unsigned flags, QPoint point) {
  (void)flags;
  const int t = m_nToolType;
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  m_bShapeDrag = 0;
  const bool lineDrag = m_bLineDrag;
  m_bLineDrag = 0;
  m_bButtonHeld = 0;
  m_nActiveHandle = -1;
  if (t == 4) {
    auto& out = m_canvas.GetOutline();
    if (out.size() == 5) {
      // Layers touched by the band are selected (the canvas layer never).
      CQVCanvasLock lock(m_canvas);
      const CKXRectF band = KXBoundsOf(out.data(), out.size());
      CLayeredManage& mgr = m_canvas.GetLayeredManage();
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
        for (const CKXPointF& p : bc) touched |= p.x >= lb.x && p.x <= lb.Right() && p.y >= lb.y && p.y <= lb.Bottom();
        if (touched) {
          l->Attr().bSelected = 1;
          m_canvas.SetCurrentLayer(i);
        }
      }
      ClearOutline();
      RequestLayerList();
    }
    RequestOverlay();
  }
  if (CtrlDown() && t != 7) {
    UniteOutlineSelection();
    m_bOutlineClosed = true;
  } else if (AltDown() && t != 7) {
    SubtractOutlineSelection();
    m_bOutlineClosed = true;
  } else if (t != 4) {
    ApplySelection();
  }
  if ((t == 17 || t == 21) && !m_bDragSuspend && m_bDragMoved && lineDrag) {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    if (l && !l->GetLocked()) {
      if (IsHistoryOn()) m_canvas.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
      const CKXPointF at = l->GetReal();
      const long H = long(l->Image().GetHeight());
      if (t == 17) {
        CKXGraphics g(&l->Image());
        RGBQUAD color = m_clrFore;
        float width = float(m_nLineWidth);
        if (ST_EditorToolSettings* s = editorstrips::Settings()) {
          color.rgbReserved = BYTE(s->m_nLineAlpha);
          width = float(s->m_nLineWidth);
        }
        CKXPen pen(color, width);
        // The picture's rows count from the bottom.
        g.DrawLine(&pen, m_ptPress.x - at.x, H - (m_ptPress.y - at.y), m_ptCurrent.x - at.x, H - (m_ptCurrent.y - at.y));
      } else {
        // Picture rows count from the bottom.
        RGBQUAD first = m_clrFore;
        first.rgbReserved = 255;
        const POINT a{LONG(m_ptPress.x - at.x), LONG(H - 1 - (m_ptPress.y - at.y))};
        const POINT b{LONG(m_ptCurrent.x - at.x), LONG(H - 1 - (m_ptCurrent.y - at.y))};
        CKXGraphicsPainter::LinearGradient(&l->Image(), a, b, first, m_clrGradientEnd, 1);
      }
      l->DestoryImageCache();
      if (m_bBackup) l->Backup();
      if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
      m_bOutlineClosed = true;
      ClearToolState();
      m_canvas.UpdateCanvas();
      m_canvas.NotifyChanged();
    }
  }
  m_bDragMoved = 0;
  if (t == 39) WarpStep(point, true);
  if (t == 15) {
    WaitCursorScope wait;
    CommitPerspective();
    if (!m_bDragging) {
      // A press beside the corners ends the perspective.
      if (CMainFrame* f = GetEditorFrame()) f->OnToolPoint();
      else m_nToolType = 3;
    }
  }
  if (t >= 18 && t <= 38 && t != 21 && IsHistoryOn() && !m_bCutoutMode) {
    CQVCanvasLock lock(m_canvas);
    if (CLayerInfo* l = m_canvas.GetCurrentLayer()) {
      if (m_bBackup) l->Backup();
      else l->DeleteBackup();
      if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
    }
  }
  if (IsSelectionTool(t)) {
    const CKXRectF b = GetHandleBounds();
    if ((b.w == 0 || b.h == 0 || CtrlDown() || AltDown()) && m_bOutlineClosed) {
      const CKXRectF s = m_canvas.GetSelectionRect();
      SetHandleRect(s.x, s.y, s.w, s.h);
      m_bDimOutside = 0;
    }
    m_bHandleHit = false;
  }
  if (t == 1 && m_nShapeLayer) {
    // A shape drawn: back to the pointer, with the new layer current.
    m_nShapeLayer = 0;
    m_bNewOutline = false;
    if (CMainFrame* f = GetEditorFrame()) f->OnToolPoint();
    else m_nToolType = 3;
  }
  if (m_bLayersChanged && t != 4) {
    OnUpdateShapeOption();
    RequestLayerList();
    RequestSecondPanel();
  }
  RequestOverlay();
  ShowStatusInfo(t, 0, QPoint(c.x, c.y));
}

void CPicEditView::OnLButtonDblClk(unsigned flags, QPoint point) {
  (void)flags;
  (void)point;
  const int t = m_nToolType;
  if (t == 7) {
    auto& main = m_canvas.GetOutline();
    auto& second = m_canvas.GetSecondOutline();
    if (main.size() >= 2 || second.size() >= 2) {
      m_bOutlineClosed = true;
      auto& list = second.size() >= 2 ? second : main;
      list.push_back(list.front());
      if (CtrlDown()) UniteOutlineSelection();
      else if (AltDown()) SubtractOutlineSelection();
      else ApplySelection();
      const CKXRectF s = m_canvas.GetSelectionRect();
      SetHandleRect(s.x, s.y, s.w, s.h);
      m_bDimOutside = 0;
      RequestOverlay();
    }
  } else if (t == 14) {
    const CKXRectF b = GetHandleBounds();
    if (b.w > 0 && b.h > 0) CropToHandles();
  }
}

void CPicEditView::OnMouseLeave() {
  // A drag that leaves the view ends there.
  if (!m_bButtonHeld) return;
  const int t = m_nToolType;
  if (((t == 17 || t == 21) && m_bLineDrag) || (t >= 4 && t <= 11 && m_bNewOutline)) {
    const POINT c = m_canvas.CanvasToClient(m_ptCurrent);
    OnLButtonUp(0, (t == 17 || t == 21) ? QPoint(c.x, c.y) : QPoint(m_ptCurrent.x, m_ptCurrent.y));
  }
}

void CPicEditView::SetToolCursor() {
  if (m_bDragging && HasHandleRect() && SetHandleCursor()) {
    m_nCursorSide = 0;  // the brush cursor is made again off the handle
    return;
  }
  const int t = m_nToolType;
  if (IsSelectionTool(t)) SetCurCursor(t == 13 ? CURSOR_WAND : (m_nCursorHit == 0 ? CURSOR_MOVE : CURSOR_SELECT));
  else if (t == 14) SetCurCursor(CURSOR_CROP);
  else if (t == 16) SetCurCursor(CURSOR_PICKER);
  else if (t == 25) SetCurCursor(CURSOR_FILL);
  else if (t == 17 || t == 21) SetCurCursor(CURSOR_CROSS);
  else if ((t == 18 || t == 19 || t == 23) && m_nBrushRadius > 0) PrepareBrushImage();
  else if (t == 3 || t == 4) SetCurCursor(CURSOR_ARROW);
}

void CPicEditView::PickColorAt(QPoint point) {
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  const CKXPointF lt = l->GetLeftTopFromHit();
  const float z = GetZoom();
  const long x = long((c.x - lt.x) / z), y = long(l->GetHeight() - 1 - (c.y - lt.y) / z);
  const RGBQUAD q = l->Image().GetPixelColor(x, y, true);
  const COLORREF cr = COLORREF(q.rgbRed) | (COLORREF(q.rgbGreen) << 8) | (COLORREF(q.rgbBlue) << 16);
  if (CMainFrame* f = GetEditorFrame()) f->PostMessage(WM_APP + 1, 0, LPARAM(cr));
  else m_clrFore = RGBQUAD{q.rgbBlue, q.rgbGreen, q.rgbRed, 255};
}

// ---------------------------------------------------------------- selections

namespace {
POINT Clamped(POINT p, int w, int h) {
  return POINT{std::clamp<LONG>(p.x, 0, w), std::clamp<LONG>(p.y, 0, h)};
}
}  // namespace

void CPicEditView::BeginSelectionDrag(QPoint point) {
  const int t = m_nToolType;
  m_nHandleMode = 1;
  m_bDimOutside = 0;
  m_bShowHandleFrame = (t == 5 || t == 10 || t == 12) ? 0 : 1;
  m_ptPress = m_canvas.ClientToCanvas(POINT{point.x(), point.y()});
  const CKXRectF b = GetHandleBounds();
  if (b.w != 0 && b.h != 0 && !m_bMultiSelection) {
    PressOnSelection();
    return;
  }
  m_ptPress = Clamped(m_ptPress, m_canvas.GetWidth(), m_canvas.GetHeight());
  if (t == 13) m_canvas.SetMagicWand(m_ptPress);
  m_bNewOutline = true;
  m_bDragging = 1;
}

void CPicEditView::AddPolygonPoint(QPoint point) {
  m_nHandleMode = 1;
  m_bDimOutside = 0;
  m_bShowHandleFrame = 1;
  m_bPolygon = true;
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  m_ptPress = m_canvas.ClientToCanvas(c);
  m_bDragging = 1;
  const CKXRectF b = GetHandleBounds();
  if (b.w != 0 && b.h != 0 && !m_bMultiSelection) {
    PressOnSelection();
    return;
  }
  m_ptPress = Clamped(m_ptPress, m_canvas.GetWidth(), m_canvas.GetHeight());
  if (m_bOutlineClosed) {
    if (!m_bMultiSelection) ClearOutline();
    m_bOutlineClosed = false;
  }
  (m_bMultiSelection ? m_canvas.GetSecondOutline() : m_canvas.GetOutline())
      .push_back(CKXPointF(float(m_ptPress.x), float(m_ptPress.y)));
}

void CPicEditView::DragSelection(unsigned flags, QPoint point) {
  POINT p = m_canvas.ClientToCanvas(POINT{point.x(), point.y()});
  m_ptCurrent = p;
  const bool down = flags & MK_LBUTTON;
  auto moveOutline = [this](POINT to) {
    const CKXPointF d(float(to.x - m_ptAnchor.x), float(to.y - m_ptAnchor.y));
    for (CKXPointF& q : m_canvas.GetOutline()) q += d;
    m_ptAnchor = to;
  };
  const CKXRectF b = GetHandleBounds();
  if (b.w != 0 && b.h != 0 && !m_bMultiSelection) {
    m_nCursorHit = -1;
    if (!down || m_nActiveHandle < 0) {
      if (m_canvas.PtInPolygon(p)) {
        m_nCursorHit = 0;
        if (down) {
          moveOutline(p);
          const CKXRectF s = m_canvas.GetSelectionRect();
          SetHandleRect(s.x, s.y, s.w, s.h);
          RequestOverlay();
        }
      }
      return;
    }
    p = Clamped(p, m_canvas.GetWidth(), m_canvas.GetHeight());
    const CKXPointF start(float(m_ptPress.x), float(m_ptPress.y));
    const CKXPointF d(float(p.x - m_ptPress.x), float(p.y - m_ptPress.y));
    if (!CanMoveHandle(m_nActiveHandle, start, d)) return;
    m_ptHandles[m_nActiveHandle] = start;
    MoveHandle(m_nActiveHandle, d);
    // The next step moves on from here.
    m_ptPress = p;
    FitOutlineToHandles();
    RequestOverlay();
    return;
  }
  p = Clamped(p, m_canvas.GetWidth(), m_canvas.GetHeight());
  m_ptCurrent = p;
  if (m_bNewOutline && down) {
    if (flags == (MK_LBUTTON | MK_SHIFT)) {
      m_canvas.GetSecondOutline().clear();
      UpdateSquareSelectionShape(p);
    } else if (CtrlDown() || AltDown()) {
      UpdateSelectionShape(p);
    } else {
      m_canvas.GetSecondOutline().clear();
      UpdateSelectionShape(p);
    }
  } else if (!m_bNewOutline) {
    m_nCursorHit = m_canvas.PtInPolygon(p) ? 0 : -1;
    if (m_nCursorHit == 0 && down) moveOutline(p);
  }
  RequestOverlay();
}

void CPicEditView::UpdateSelectionShape(POINT e) {
  const POINT s = m_ptPress;
  m_szSelection = SIZE{std::abs(e.x - s.x), std::abs(e.y - s.y)};
  if (m_szSelection.cx == 0 || m_szSelection.cy == 0) return;
  switch (m_nToolType) {
    case 5: m_canvas.SelectionRect(float(s.x), float(s.y), float(e.x), float(e.y)); break;
    case 6: (m_bMultiSelection ? m_canvas.GetSecondOutline() : m_canvas.GetOutline()).push_back(CKXPointF(float(e.x), float(e.y))); break;
    case 9: m_canvas.SelectionEllipse(float(s.x), float(s.y), float(e.x), float(e.y)); break;
    case 10: {
      const int r = std::min(m_szSelection.cx, m_szSelection.cy) / 8;
      m_canvas.SelectionRoundRect(float(s.x), float(s.y), float(e.x), float(e.y), float(r), float(r));
      break;
    }
    case 11: m_canvas.SelectionLove(float(s.x), float(s.y), float(e.x), float(e.y)); break;
    default: break;
  }
}

void CPicEditView::UpdateSquareSelectionShape(POINT e) {
  const POINT s = m_ptPress;
  const int d = e.x - s.x;
  const float l = float(s.x), t = float(s.y), r = float(e.x), b = float(s.y + d);
  switch (m_nToolType) {
    case 5:
      if (d == 0) return;
      m_canvas.GetOutline() = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
      m_szSelection = SIZE{std::abs(d), std::abs(d)};
      break;
    case 6: UpdateSelectionShape(e); break;
    case 9: m_canvas.SelectionEllipse(l, t, r, b); break;
    case 10: m_canvas.SelectionRoundRect(l, t, r, b, float(std::abs(d) / 8), float(std::abs(d) / 8)); break;
    case 11: m_canvas.SelectionLove(l, t, r, b); break;
    default: break;
  }
}

// ---------------------------------------------------------------- crop

void CPicEditView::BeginCropDrag(QPoint point) {
  m_nHandleMode = 2;
  m_bDimOutside = 1;
  m_bShowHandleFrame = 1;
  m_canvas.SetCurrentLayer(0);
  const POINT p = Clamped(m_canvas.ClientToCanvas(POINT{point.x(), point.y()}), m_canvas.GetWidth(), m_canvas.GetHeight());
  m_ptPress = p;
  const POINT c = m_canvas.CanvasToClient(p);
  m_nActiveHandle = HitTestHandle(QPoint(c.x, c.y));
  m_bHandleHit = m_nActiveHandle != -1;
  if (m_nActiveHandle == 8) {
    m_ptAnchor = p;
    m_bNewOutline = false;
  }
  m_bDragging = 1;
  RequestOverlay();
}

namespace {
// The crop strip shows the rectangle's size while it is dragged.
void ShowCropSize(const CPicEditView* v) {
  if (CDlgEditorContextBar* bar = GetEditorContextBar()) {
    const CKXRectF b = v->GetHandleBounds();
    bar->m_pCrop->ShowSize(unsigned(b.w), unsigned(b.h));
  }
}
}  // namespace

bool CPicEditView::BeginCropFromSelection() {
  const CKXRectF s = m_canvas.GetOutline().empty() ? GetHandleBounds() : m_canvas.GetSelectionRect();
  // The part of the box that lies on the canvas.
  const float x0 = std::max(0.f, s.x), y0 = std::max(0.f, s.y);
  const float x1 = std::min(float(m_canvas.GetWidth()), s.x + s.w), y1 = std::min(float(m_canvas.GetHeight()), s.y + s.h);
  if (int(x1 - x0) < 1 || int(y1 - y0) < 1) return false;
  ClearToolState();
  m_canvas.ClearSelection();
  m_nHandleMode = 2;
  m_bDimOutside = 1;
  m_bShowHandleFrame = 1;
  m_canvas.SetCurrentLayer(0);
  SetHandleRect(x0, y0, float(int(x1 - x0)), float(int(y1 - y0)));
  m_bDragging = 1;
  ShowCropSize(this);
  RequestOverlay();
  return true;
}

void CPicEditView::DragCropRect(unsigned flags, QPoint point) {
  DragCropStep(flags, point);
  if (flags & MK_LBUTTON) ShowCropSize(this);
}

void CPicEditView::DragCropStep(unsigned flags, QPoint point) {
  const int W = m_canvas.GetWidth(), H = m_canvas.GetHeight();
  const POINT p = Clamped(m_canvas.ClientToCanvas(POINT{point.x(), point.y()}), W, H);
  m_ptCurrent = p;
  if (!(flags & MK_LBUTTON)) return;
  if (m_nActiveHandle == 8) {
    const CKXPointF d(float(p.x - m_ptAnchor.x), float(p.y - m_ptAnchor.y));
    for (CKXPointF& h : m_ptHandles) h += d;
    m_ptAnchor = p;
    RequestOverlay();
    return;
  }
  if (m_bHandleHit) {
    const int i = m_nActiveHandle;
    const CKXPointF start(float(m_ptPress.x), float(m_ptPress.y));
    const CKXPointF d(float(p.x - m_ptPress.x), float(p.y - m_ptPress.y));
    if (!CanMoveHandle(i, start, d)) return;
    m_ptHandles[i] = start;
    MoveHandle(i, d);
    m_ptPress = p;
    const float ratio = m_fHandleRatio;
    if (ratio != 0.f && i >= 0 && i < 4) {
      const CKXRectF b = GetHandleBounds();
      const CKXPointF c0 = m_ptHandles[0], c1 = m_ptHandles[1], c2 = m_ptHandles[2], c3 = m_ptHandles[3];
      SIZE want{LONG(b.w), LONG(b.w * ratio)};
      RECT space{0, 0, 0, 0};
      if (i == 0) space = RECT{0, 0, LONG(c2.x), LONG(c2.y)};
      if (i == 1) { want = SIZE{LONG(b.h / ratio), LONG(b.h)}; space = RECT{0, 0, LONG(W - c3.x), LONG(c3.y)}; }
      if (i == 2) space = RECT{0, 0, LONG(W - c0.x), LONG(H - c0.y)};
      if (i == 3) space = RECT{0, 0, LONG(c1.x), LONG(H - c1.y)};
      const RECT fit = CKXObjGraph::CalcFitWindowSize(want, space, false);
      const float fw = float(fit.right - fit.left), fh = float(fit.bottom - fit.top);
      if (fw > 0 && fh > 0) {
        if (i == 0) SetHandleRect(c2.x - fw, c2.y - fh, fw, fh);
        if (i == 1) SetHandleRect(c3.x, c3.y - fh, fw, fh);
        if (i == 2) SetHandleRect(c0.x, c0.y, fw, fh);
        if (i == 3) SetHandleRect(c1.x - fw, c1.y, fw, fh);
      }
    }
    RequestOverlay();
    return;
  }
  const POINT s = m_ptPress;
  const float left = float(std::min(s.x, p.x)), right = float(std::max(s.x, p.x));
  const float top0 = float(std::min(s.y, p.y)), bottom = float(std::max(s.y, p.y));
  const float w = right - left;
  if (m_fHandleRatio == 0.f) {
    SetHandleRect(left, top0, w, bottom - top0);
  } else {
    const float h = w * m_fHandleRatio;
    const float top = p.y < s.y ? float(s.y) - h : top0;
    // A fixed-ratio rectangle that would leave the canvas is not taken.
    if (left >= 0 && top >= 0 && left + w < W && top + h < H) SetHandleRect(left, top, w, h);
  }
  RequestOverlay();
}

// ---------------------------------------------------------------- line, gradient

void CPicEditView::BeginLineDrag(QPoint point) {
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  m_ptPress = Clamped(m_canvas.ClientToCanvas(c), m_canvas.GetWidth(), m_canvas.GetHeight());
  m_bDragMoved = 0;
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (l && !l->GetLocked() && l->GetAngle() != 0.f) m_canvas.ApplyLayerRotation(l);
}

void CPicEditView::DragLine(unsigned flags, QPoint point) {
  if (!(flags & MK_LBUTTON) || m_bDragSuspend || !m_bButtonHeld) return;
  m_bLineDrag = 1;
  m_ptCurrent = Clamped(m_canvas.ClientToCanvas(POINT{point.x(), point.y()}), m_canvas.GetWidth(), m_canvas.GetHeight());
  m_bOutlineClosed = false;
  m_bDragging = 1;
  m_bDragMoved = 1;
}

// ---------------------------------------------------------------- shape

CShapeInfo CPicEditView::GetShapeInfo() const {
  if (ST_EditorToolSettings* s = editorstrips::Settings()) {
    CShapeInfo info = s->m_shape;
    info.m_crFirst = RGB(m_clrFore.rgbRed, m_clrFore.rgbGreen, m_clrFore.rgbBlue);
    return info;
  }
  return m_shapeInfo;
}

void CPicEditView::BeginShapeDrag(QPoint point) {
  m_bShapeDrag = 0;
  m_bDragMoved = 0;
  m_nShapeLayer = 0;
  // A shape starts on the canvas layer; on another layer the press moves it.
  if (m_bDragSuspend || !m_canvas.IsCanvasLayer()) return;
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  m_ptPress = m_canvas.ClientToCanvas(c);
  m_bNewOutline = true;
  m_bShapeDrag = 1;
}

void CPicEditView::DragShape(unsigned flags, QPoint point) {
  if (!(flags & MK_LBUTTON) || m_bDragSuspend || !m_bShapeDrag) return;
  const POINT p = m_canvas.ClientToCanvas(POINT{point.x(), point.y()});
  const int w = std::abs(p.x - m_ptPress.x), h = std::abs(p.y - m_ptPress.y);
  if (w < 2 || h < 2) return;
  const CKXPointF at(float(std::min(m_ptPress.x, p.x)), float(std::min(m_ptPress.y, p.y)));
  CShapeInfo info = GetShapeInfo();
  info.m_nWidth = w;
  info.m_nHeight = h;
  CKXImage pic;
  if (!info.Draw(pic)) return;
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_nShapeLayer ? m_canvas.GetLayeredManage().FindById(m_nShapeLayer) : nullptr;
  if (l) {
    // Later steps redraw the same layer at the new size, without new steps.
    m_canvas.ReplaceLayerRecord(l, std::make_unique<CShapeRecord>(info), pic, at, false);
  } else if ((l = m_canvas.AddRecordLayer(pic, {}, LAYER_SHAPE, std::make_unique<CShapeRecord>(info)))) {
    m_nShapeLayer = l->GetId();
    l->SetReal(at);
    m_canvas.UpdateRealToLocation(l);
    m_bLayersChanged = 1;
  }
  m_bDragMoved = 1;
  m_canvas.UpdateCanvas();
  m_canvas.NotifyChanged();
}
