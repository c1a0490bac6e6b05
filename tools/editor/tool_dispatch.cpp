// Mouse and key input of the canvas view, handed to the current tool (the
// tool classes are in tools/, made from the table in tools/tool_table.cpp).
#include <QKeyEvent>
#include <QMouseEvent>

#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/strips/editor_strips.h"
#include "tools/editor/tool_settings.h"
#include "tools/editor/tools/crop_tool.h"
#include "tools/editor/tools/edit_tool.h"
#include "tools/editor/tools/effect_brush_tools.h"
#include "tools/editor/tools/keystone_tool.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

namespace {
// Turns Qt's state into the MK_ flags the tools expect. buttons() gives the state after the event,
// so MK_LBUTTON is set on a left press and missing on its release, as with Windows messages.
unsigned FlagsOf(const QMouseEvent* e) {
  unsigned f = 0;
  if (e->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}
}  // namespace

CPicEditView::~CPicEditView() = default;

// Gives the tool for m_nToolType and swaps it when there is none yet, when SetTool asked for a
// fresh one, or when the number was written directly. The replaced tool moves to m_pOldTool,
// because one of its handlers may still be running, as in OnLButtonUp. One replaced tool is kept,
// so a handler must not cause two swaps.
CEditTool& CPicEditView::GetTool() const {
  if (!m_pTool || m_bToolFresh || m_pTool->Number() != m_nToolType) {
    m_pOldTool = std::move(m_pTool);
    m_pTool = MakeEditTool(m_nToolType);
    m_bToolFresh = false;
  }
  return *m_pTool;
}

// Makes nothing yet: the next GetTool() does. The flag makes a tool start over even if its own
// number is picked again.
void CPicEditView::SetTool(int number) {
  m_nToolType = number;
  m_bToolFresh = true;
}

// The base class may act on the pointer if the tool leaves it that and is not holding the pointer
// itself at the moment.
bool CPicEditView::UseBasePointer() const {
  const CEditTool& tool = GetTool();
  return tool.UsesBasePointer() && !tool.HoldsPointer();
}

// ---------------------------------------------------------------- Qt events

void CPicEditView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    CLayeredViewWnd::mousePressEvent(e);
    return;
  }
  OnLButtonDown(FlagsOf(e), e->pos());
  // Asked after the press, which may have changed the tool. The base gets a left press with
  // pointer tools alone, but moves and releases in each case.
  if (GetTool().UsesBasePointer()) {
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

// Qt sends this event in place of the second press, so OnLButtonDown does not run for it, while
// the release that follows still reaches OnLButtonUp.
void CPicEditView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // With a pointer tool, a double click on the current text layer opens the text sheet.
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  CMainFrame* f = GetEditorFrame();
  if (GetTool().UsesBasePointer() && f && l && l->GetType() == LAYER_TEXT) {
    const CKXPointF at = m_canvas.ClientToReal(POINT{e->pos().x(), e->pos().y()});
    const CKXRectF r = l->GetRealBounds();
    // Right and bottom edges are outside: a layer at x 50 with width 100 takes 50 up to, but not
    // including, 150.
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
  // Works once: the flag is cleared as it swallows a menu, so the next request gets through.
  if (m_bSkipContextMenu) {
    m_bSkipContextMenu = false;
    return;
  }
  CLayeredViewWnd::contextMenuEvent(e);
}

void CPicEditView::keyPressEvent(QKeyEvent* e) {
  CToolContext ctx{*this, m_canvas, 0};
  // The tool comes first, as it may change the outline; out is a reference, so the test below sees
  // the result.
  GetTool().KeyPress(ctx, e->key());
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
    // An arrow key moves the outline by one pixel, and the handles follow its new box. The layer's
    // selection is not touched until the key is released.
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
  // Holding a key makes Qt send repeated releases too. Skipping those applies the selection once,
  // at the real release.
  if (!m_canvas.GetOutline().empty() && !e->isAutoRepeat() &&
      (k == Qt::Key_Left || k == Qt::Key_Up || k == Qt::Key_Right || k == Qt::Key_Down))
    ApplySelection();
  CLayeredViewWnd::keyReleaseEvent(e);
}

LRESULT CPicEditView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == 1) {
    // The phase runs from 0 to 7 and round again, even without an outline; the overlay is redrawn
    // only when there are at least two points to draw.
    m_nDashPhase = (m_nDashPhase + 1) % 8;
    if (m_canvas.GetOutline().size() > 1) RequestOverlay();
  }
  return CLayeredViewWnd::WindowProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------- handlers

void CPicEditView::OnLButtonDown(unsigned flags, QPoint point) {
  // Without the focus, the arrow and Escape keys would not reach the view.
  if (!hasFocus()) setFocus();
  m_bButtonHeld = 1;
  // Has to come before Press, since a brush may set its first stamp there.
  PrepareBrushImage();
  CToolContext ctx{*this, m_canvas, flags};
  if (!GetTool().Press(ctx, point)) return;
  RequestOverlay();
}

void CPicEditView::OnMouseMove(unsigned flags, QPoint point) {
  m_ptCurrent = POINT{point.x(), point.y()};
  CToolContext ctx{*this, m_canvas, flags};
  GetTool().Move(ctx, point);
  ShowStatusInfo(m_nToolType, flags, point);
  // Comes after Move, so that the cursor fits the state the move has led to.
  SetToolCursor();
}

void CPicEditView::OnLButtonUp(unsigned flags, QPoint point) {
  // The tool that took the press ends it, even when it picks another tool.
  CEditTool& tool = GetTool();
  // The number and the point are taken before the release, which may pick another tool or crop the
  // canvas; the status then still tells of the tool and place of this stroke.
  const int t = m_nToolType;
  CToolContext ctx{*this, m_canvas, flags};
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  m_bButtonHeld = 0;
  m_nActiveHandle = -1;
  // The three release steps run in this order on the same tool, even if an early one changes
  // m_nToolType.
  tool.ReleaseFirst(ctx, point);
  tool.ReleaseOutline(ctx);
  tool.Release(ctx, point);
  if (m_bLayersChanged && tool.UpdatesPanesOnRelease()) {
    OnUpdateShapeOption();
    RequestLayerList();
    RequestSecondPanel();
  }
  RequestOverlay();
  ShowStatusInfo(t, 0, QPoint(c.x, c.y));
}

void CPicEditView::OnLButtonDblClk(unsigned flags, QPoint point) {
  CToolContext ctx{*this, m_canvas, flags};
  GetTool().DoubleClick(ctx, point);
}

void CPicEditView::OnMouseLeave() {
  // A drag that leaves the view ends there.
  if (!m_bButtonHeld) return;
  CToolContext ctx{*this, m_canvas, 0};
  GetTool().Leave(ctx);
}

void CPicEditView::SetToolCursor() {
  // The handle cursor goes before the tool's own, so the tool is not asked while the pointer is on
  // a handle.
  if (m_bDragging && HasHandleRect() && SetHandleCursor()) {
    m_nCursorSide = 0;  // the brush cursor is made again off the handle
    return;
  }
  CToolContext ctx{*this, m_canvas, 0};
  GetTool().SetCursor(ctx);
}

// ---------------------------------------------------------------- tool entry points

bool CPicEditView::BeginCropFromSelection() { return CCropTool::BeginFromSelection(*this); }

void CPicEditView::BeginPerspective() {
  CToolContext ctx{*this, m_canvas, 0};
  // With another tool current the cast gives null and nothing happens.
  if (auto* p = dynamic_cast<CPerspectiveTool*>(&GetTool())) p->Begin(ctx);
}

void CPicEditView::CommitPerspective() {
  CToolContext ctx{*this, m_canvas, 0};
  if (auto* p = dynamic_cast<CPerspectiveTool*>(&GetTool())) p->Commit(ctx);
}

void CPicEditView::ApplyCircleEffect(CLayerInfo* l) {
  CToolContext ctx{*this, m_canvas, 0};
  // The namespace has to be written out, because the member of the same name hides the free
  // function in here.
  edittools::ApplyCircleEffect(ctx, l);
}

// Returns a copy: the shape from the settings strip with its first colour replaced by the view's
// fore colour, without alpha. If there is no strip, the view's own m_shapeInfo is given as it is.
CShapeInfo CPicEditView::GetShapeInfo() const {
  if (ST_EditorToolSettings* s = editorstrips::Settings()) {
    CShapeInfo info = s->m_shape;
    info.m_crFirst = RGB(m_clrFore.rgbRed, m_clrFore.rgbGreen, m_clrFore.rgbBlue);
    return info;
  }
  return m_shapeInfo;
}
