// What the canvas view draws over the picture for the current tool, its
// layer context menu, and the function panes following its layers.
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include "platform/ui/mdi.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/edit_tool.h"
#include "tools/effects/lists/layer_listview.h"
#include "tools/shell/quorvane_tools_app.h"

bool CPicEditView::IsOverlayShown() const {
  CToolContext ctx{const_cast<CPicEditView&>(*this), const_cast<CQVCanvas&>(m_canvas), 0};
  return GetTool().ShowsOverlay(ctx);
}

void CPicEditView::DrawLayerFrames(QPainter& p) {
  CLayeredManage& mgr = m_canvas.GetLayeredManage();
  CLayerInfo* current = m_canvas.GetCurrentLayer();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  for (int i = 1; i < mgr.GetCount(); ++i) {
    CLayerInfo* l = mgr.GetLayer(i);
    // The pointer frames the current layer; the object pointer every chosen one.
    if (!l || !l->GetVisible() || !(l == current || (m_nToolType == 4 && l->Attr().bSelected))) continue;
    const auto& pts = l->GetHit().GetPoints();
    if (pts.size() < 3) continue;
    QPolygonF poly;
    for (const CKXPointF& c : pts) poly << QPointF(c.x, c.y);
    p.setPen(QPen(QColor(255, 255, 255, 160), 3));
    p.drawPolygon(poly);
    p.setPen(QPen(l->GetLocked() ? QColor(160, 160, 160) : QColor(0, 120, 215), 1));
    p.drawPolygon(poly);
  }
  p.restore();
}

void CPicEditView::DrawToolOverlay(QPainter& p) {
  const int t = m_nToolType;
  if (t == 3 || t == 4) DrawLayerFrames(p);
  if (IsOverlayShown()) {
    DrawHandles(p);
  } else if (m_bLayerEditing && m_canvas.GetOutline().size() >= 2) {
    // Layer editing with an outline left: the canvas edge is dashed.
    m_nDashCounter = m_nDashPhase;
    const POINT a = m_canvas.CanvasToClient(POINT{0, 0});
    const POINT b = m_canvas.CanvasToClient(POINT{LONG(m_canvas.GetWidth()), LONG(m_canvas.GetHeight())});
    const QPoint c[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
    for (int i = 0; i < 4; ++i) DrawDashedLine(p, c[i], c[(i + 1) % 4]);
  }
}

qv::MenuTable CPicEditView::LayerContextMenu() const {
  qv::MenuTable items = {
      {ID_LAYER_VISIBLE, u"Visible"},      {ID_LAYER_LOCKED, u"Locked"},       {0},
      {ID_LAYER_EDIT_TEXT, u"Text"},       {ID_LAYER_PERSPECTIVE, u"Perspective"},
      {ID_LAYER_ADD_SHADOW, u"Add shadow"}, {ID_LAYER_ADD_OUTLINE, u"Add outline"}, {0},
      {ID_LAYER_CUT, u"Cut"},              {ID_LAYER_COPY, u"Copy"},           {ID_LAYER_PASTE, u"Paste"},
      {ID_LAYER_DELETE, u"Delete"},        {ID_LAYER_DUPLICATE, u"Duplicate"}, {0},
      {ID_LAYER_GROUP, u"Group"},          {ID_LAYER_UNGROUP, u"Ungroup"},     {0},
      {ID_LAYER_FRONT, u"Front"},          {ID_LAYER_BACK, u"Back"},           {0},
      {ID_LAYER_RENAME, u"Rename layer"},  {ID_LAYER_OPTIONS, u"Options"},
  };
  CQVCanvas& c = const_cast<CQVCanvas&>(m_canvas);
  qv::MenuTable shown;
  for (const qv::MenuItem& item : items) {
    // Grouping only with the object pointer, the text item only on a text
    // layer, no shadow for the canvas layer.
    if ((item.id == ID_LAYER_GROUP || item.id == ID_LAYER_UNGROUP) && m_nToolType != 4) continue;
    if (item.id == ID_LAYER_EDIT_TEXT && !c.IsTextLayer()) continue;
    if (item.id == ID_LAYER_ADD_SHADOW && c.IsCanvasLayer()) continue;
    // No separator first, last or twice.
    if (!item.id && (shown.empty() || !shown.back().id)) continue;
    shown.push_back(item);
  }
  while (!shown.empty() && !shown.back().id) shown.pop_back();
  return shown;
}

QMenu* CPicEditView::OnLayerContextMenuAt(QPoint screen) {
  // Other tool windows show no layer menu.
  auto* frame = dynamic_cast<qv::CMDIFrameWnd*>(theToolsApp.m_pMainWnd);
  if (!frame) return nullptr;
  // Its own actions, so the menu bar keeps its texts; states and commands
  // go through the frame's route, the view first.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<qv::CMDIFrameWnd> owner(frame);
  for (const qv::MenuItem& item : LayerContextMenu()) {
    if (!item.id) {
      menu->addSeparator();
      continue;
    }
    const UINT id = item.id;
    QString text = editor::Tr(item.text);
    if (id == ID_LAYER_EDIT_TEXT || id == ID_LAYER_ADD_SHADOW || id == ID_LAYER_ADD_OUTLINE || id == ID_LAYER_RENAME ||
        id == ID_LAYER_OPTIONS)
      text += QStringLiteral("...");
    QAction* a = menu->addAction(text);
    a->setData(id);
    qv::CCmdUI ui(id);
    const bool handled = frame->OnCmdMsg(id, &ui);
    a->setEnabled(handled && (!ui.IsEnableSet() || ui.IsEnabled()));
    if (ui.IsCheckSet()) {
      a->setCheckable(true);
      a->setChecked(ui.GetCheck() != 0);
    }
    QObject::connect(a, &QAction::triggered, menu, [owner, id] {
      if (owner) owner->ExecuteCommand(id);
    });
  }
  menu->popup(screen);
  return menu;
}

void CPicEditView::OnLayerContextMenu(QPoint screen) { OnLayerContextMenuAt(screen); }

void CPicEditView::OnUpdateListViewUI() {
  if (CMainFrame* f = GetEditorFrame())
    if (GetEditorMainFrame() == f) f->UpdateFunctionPanes();
}
