// Layer commands of the canvas view that change the current layer or the
// stack as a whole, each one history step.
#include "tools/editor/editor_ids.h"
#include "tools/editor/layer_change.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"

using editor::ChangeCurrentLayer;

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// Shared ending of the layer commands, which many of them run even when the change was refused.
// Tool 15 is left through OnToolPoint before the list and the picture are requested again.
void CPicEditView::AfterLayerCommand() {
  if (m_nToolType == 15)
    if (CMainFrame* f = GetEditorFrame()) f->OnToolPoint();
  m_bLayersChanged = 1;
  RequestLayerList();
  RequestRecompose();
}

// A missing or locked layer returns before anything is touched. The lock covers just the inner
// block, so it is released before AfterLayerCommand asks for the refreshes.
bool CPicEditView::RotateLayer(int degrees) {
  bool ok = false;
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    if (!l || l->GetLocked()) return false;
    // Taken while the layer still has its old angle; after Rotate this area could no longer be
    // asked for.
    const RECT before = m_canvas.GetLayerCanvasRect(l);
    // An exact quarter turn for 90: pi, not 3.14.
    l->Rotate(float(degrees * kPi / 180.0));
    m_canvas.UpdateHitDataAndRotateAfter(l);
    // The cached image shows the old angle and has to go before the canvas is drawn again.
    l->DestoryImageCache();
    const RECT after = m_canvas.GetLayerCanvasRect(l);
    // Both areas need redrawing, the one left and the one now covered. A 200x100 layer given a
    // quarter turn about its centre leaves strips at its sides and gains some above and below, so
    // the union is 200x200.
    const RECT u{std::min(before.left, after.left), std::min(before.top, after.top),
                 std::max(before.right, after.right), std::max(before.bottom, after.bottom)};
    m_canvas.UpdateCanvasRect(u);
    m_canvas.NotifyChanged(u);
    ok = true;
  }
  AfterLayerCommand();
  return ok;
}

// kind goes to MakeAlpha unchanged; RegisterLayerToolCommands holds the values in use. The
// transparency flag is set only when the layer accepted the change.
bool CPicEditView::ApplyTransparentGradient(int kind) {
  const bool ok = ChangeCurrentLayer(m_canvas, IsHistoryOn(), [kind](CLayerInfo& l) { return l.MakeAlpha(255, 0, kind); });
  if (ok) m_bHasTransparency = 1;
  AfterLayerCommand();
  return ok;
}

bool CPicEditView::RemoveLayerTransparency() {
  const bool ok = ChangeCurrentLayer(m_canvas, IsHistoryOn(), [](CLayerInfo& l) { return l.DeleteAlpha(); });
  AfterLayerCommand();
  return ok;
}

// Sizes of zero or less are refused because they are divisors here.
bool CPicEditView::SetLayerOptions(int opacity, int w, int h) {
  CLayerInfo* cur = m_canvas.GetCurrentLayer();
  if (!cur || w <= 0 || h <= 0) return false;
  // Old size over new size, worked out before the change because cur reports the new size
  // afterwards. Going from 200 to 100 wide stores 2.0; the float cast keeps the fraction in cases
  // such as 100 to 200, which stores 0.5.
  m_fLayerScale[0] = float(cur->GetWidth()) / w;
  m_fLayerScale[1] = float(cur->GetHeight()) / h;
  const bool ok = ChangeCurrentLayer(m_canvas, false, [&](CLayerInfo& l) { return l.LayerOption(opacity, w, h, 0); });
  AfterLayerCommand();
  return ok;
}

bool CPicEditView::OnLayerVisible() {
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || m_canvas.IsCanvasLayer()) return false;
  // The history entry is made before the flip so that it holds the former visibility.
  if (IsHistoryOn()) m_canvas.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
  l->SetVisible(!l->GetVisible());
  m_canvas.UpdateCanvas();
  m_canvas.NotifyChanged();
  AfterLayerCommand();
  return true;
}

// Locking changes no pixels, so only the list is asked to refresh and AfterLayerCommand is not
// needed.
bool CPicEditView::OnLayerLocked() {
  CQVCanvasLock lock(m_canvas);
  if (!m_canvas.GetCurrentLayer() || m_canvas.IsCanvasLayer()) return false;
  const bool ok = m_canvas.SetLocked(!m_canvas.GetLocked());
  RequestLayerList();
  return ok;
}

bool CPicEditView::OnLayerDuplicate() {
  const bool ok = m_canvas.CopyCurrentLayer() != nullptr;
  // The canvas is rebuilt only if a copy was made, while the list and view are refreshed either
  // way.
  if (ok) {
    m_canvas.UpdateCanvas();
    m_canvas.NotifyChanged();
  }
  AfterLayerCommand();
  return ok;
}

bool CPicEditView::OnLayerBack() {
  const bool ok = m_canvas.BackCurrentLayer();
  if (ok) {
    m_canvas.UpdateCanvas();
    m_canvas.NotifyChanged();
  }
  AfterLayerCommand();
  return ok;
}

bool CPicEditView::OnLayerFront() {
  const bool ok = m_canvas.FrontCurrentLayer();
  if (ok) {
    m_canvas.UpdateCanvas();
    m_canvas.NotifyChanged();
  }
  AfterLayerCommand();
  return ok;
}

// The canvas layer is ruled out before RemoveCurrentLayer is tried. Unlike its neighbours, this
// command refreshes nothing when it is refused.
bool CPicEditView::OnLayerDelete() {
  if (m_canvas.IsCanvasLayer() || !m_canvas.RemoveCurrentLayer()) return false;
  m_canvas.UpdateCanvas();
  m_canvas.NotifyChanged();
  AfterLayerCommand();
  return true;
}

bool CPicEditView::OnGroup() {
  const bool ok = m_canvas.AddGroup();
  AfterLayerCommand();
  return ok;
}

bool CPicEditView::OnUngroup() {
  const bool ok = m_canvas.Ungroup();
  AfterLayerCommand();
  return ok;
}

// Takes the keyboard focus, then adds the layer. It sets the flag and requests the list itself
// instead of calling AfterLayerCommand, so tool 15 is not switched off by adding a shape.
BOOL CPicEditView::AddShapeLayer(CShapeInfo info) {
  if (!hasFocus()) setFocus();
  CLayerInfo* l = m_canvas.AddLayerShape(info, info.m_nWidth, info.m_nHeight);
  if (!l) return FALSE;
  m_canvas.UpdateCanvas();
  m_canvas.NotifyChanged();
  m_bLayersChanged = 1;
  RequestLayerList();
  return TRUE;
}

BOOL CPicEditView::UpdateShapeLayer(CShapeInfo info, int flag) {
  // The cast keeps the low eight bits of flag, so callers have 0 to 255 to work with.
  if (!m_canvas.UpdateLayerShape(info, BYTE(flag))) return FALSE;
  m_canvas.UpdateCanvas();
  m_canvas.NotifyChanged();
  return TRUE;
}

// The handlers look up the active view when they run, not when they are registered, so one
// registration serves whichever document is active. With none open the commands do nothing and
// their items are disabled where an update handler is set.
void RegisterLayerToolCommands(CMainFrame& frame) {
  auto view = [] { return GetActiveEditView(); };
  auto notCanvas = [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().GetCurrentLayer() && !v->GetCanvas().IsCanvasLayer());
  };
  auto unlocked = [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().GetCurrentLayer() && !v->GetCanvas().GetLocked());
  };
  // canvasToo marks the commands that do not get the notCanvas check, so they stay open to the
  // canvas layer too.
  const struct {
    UINT id;
    bool (CPicEditView::*fn)();
    bool canvasToo;
  } commands[] = {{ID_LAYERS_VISIBLE, &CPicEditView::OnLayerVisible, false},
                  {ID_LAYERS_LOCKED, &CPicEditView::OnLayerLocked, false},
                  {ID_LAYERS_DUPLICATE, &CPicEditView::OnLayerDuplicate, true},
                  {ID_LAYERS_BACK, &CPicEditView::OnLayerBack, false},
                  {ID_LAYERS_FRONT, &CPicEditView::OnLayerFront, false},
                  {ID_LAYERS_DELETE, &CPicEditView::OnLayerDelete, false},
                  {ID_LAYERS_GROUP, &CPicEditView::OnGroup, true},
                  {ID_LAYERS_UNGROUP, &CPicEditView::OnUngroup, true},
                  {ID_LAYER_REMOVE_TRANSPARENT, &CPicEditView::RemoveLayerTransparency, true}};
  for (const auto& c : commands) {
    // Copied so that the stored handler does not refer to the table, which is gone once this
    // function returns.
    auto fn = c.fn;
    frame.OnCommand(c.id, [view, fn] {
      if (CPicEditView* v = view()) (v->*fn)();
    });
    if (!c.canvasToo) frame.OnUpdate(c.id, notCanvas);
  }
  frame.OnUpdate(ID_LAYER_REMOVE_TRANSPARENT, unlocked);
  frame.OnUpdate(ID_LAYERS_VISIBLE, [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    CLayerInfo* l = v ? v->GetCanvas().GetCurrentLayer() : nullptr;
    ui->Enable(l && !v->GetCanvas().IsCanvasLayer());
    ui->SetCheck(l && l->GetVisible());
  });
  frame.OnUpdate(ID_LAYERS_LOCKED, [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().GetCurrentLayer() && !v->GetCanvas().IsCanvasLayer());
    ui->SetCheck(v && v->GetCanvas().GetLocked());
  });
  // Transparency gradients: radial, horizontal, vertical and the diagonals.
  const struct {
    UINT id;
    int kind;
  } gradients[] = {{ID_LAYER_GRADIENT_RADIAL, 2}, {ID_LAYER_GRADIENT_H, 0}, {ID_LAYER_GRADIENT_V, 1},
                     {ID_LAYER_GRADIENT_F, 4}, {ID_LAYER_GRADIENT_B, 5}};
  for (const auto& g : gradients) {
    // Captured by value for the same reason as fn above.
    const int kind = g.kind;
    frame.OnCommand(g.id, [view, kind] {
      if (CPicEditView* v = view()) v->ApplyTransparentGradient(kind);
    });
    frame.OnUpdate(g.id, unlocked);
  }
}
