/*
 * Shows the active document's layers as thumbnails and turns clicks and context-menu picks into
 * changes on its canvas. RefreshLayers rebuilds the thumbnails, while names, visibility and the
 * current layer are read from the canvas when the list asks for an item. A list index is used
 * directly as a layer index, with 0 for the canvas layer. ChooseLayer, reached by a click or by
 * opening the menu on an item, sets m_nCurIndex and the canvas's current layer together, and the
 * menu's states and commands then build on those two.
 */
#include "tools/editor/layer_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPalette>

#include "kxuilib/view/canvas_clipboard.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"

using editor::Tr;

namespace {

enum : UINT {
  ID_LL_VISIBLE = 32994,
  ID_LL_FRONT = 32997,
  ID_LL_BACK = 32998,
  ID_LL_LOCKED = 33096,
  ID_LL_RENAME = 33097,
  ID_LL_OPTIONS = 33098,
  ID_LL_ADD_SHADOW = 33166,
  ID_LL_GROUP = 33361,
  ID_LL_UNGROUP = 33362,
};

// One row of the context menu. An id of 0 makes a separator, text is a key for Tr, and dots adds
// "..." after translation so that the keys stay free of it.
struct MenuRow {
  UINT id;
  const char16_t* text;
  bool dots;
};
constexpr MenuRow kMenu[] = {
    {ID_LL_VISIBLE, u"Visible", false},     {ID_LL_LOCKED, u"Locked", false},
    {0, nullptr, false},                    {31008, u"Cut", false},
    {31009, u"Copy", false},                {31010, u"Paste", false},
    {ID_LAYER_DELETE, u"Delete", false},    {ID_LAYER_DUPLICATE, u"Duplicate", false},
    {0, nullptr, false},                    {ID_LL_GROUP, u"Group", false},
    {ID_LL_UNGROUP, u"Ungroup", false},     {ID_LL_FRONT, u"Front", false},
    {ID_LL_BACK, u"Back", false},           {0, nullptr, false},
    {ID_LL_RENAME, u"Rename layer", true},  {ID_LL_ADD_SHADOW, u"Add shadow", true},
    {ID_LL_OPTIONS, u"Options", true},
};

// Fits the picture into a side by side square with its proportions kept: 400x200 with side 96
// gives 96x48. An invalid picture gives a null QImage, which RefreshLayers still stores, so later
// thumbnails keep their index.
QImage Thumbnail(const CLayerInfo& l, int side) {
  const CKXImage& pic = l.Image();
  if (!pic.IsValid()) return QImage();
  QImage img = pic.ToQImage();
  return img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// Halving a channel and adding 64 moves it halfway to mid grey: 240 becomes 184 and 0 becomes 64,
// so the result stays within 64 to 191.
CQVLayerListView::CQVLayerListView(QWidget* parent) : CQVPicListView(parent) {
  const QColor face = QApplication::palette().color(QPalette::Button);
  SetFaceColor(QColor(face.red() / 2 + 64, face.green() / 2 + 64, face.blue() / 2 + 64));
}

int CQVLayerListView::OnCreate() {
  if (CQVPicListView::OnCreate() == -1) return -1;
  ChangeIconSize(64, 64, false);
  return 0;
}

// Without an active view the list ends up empty. The layout comes after the loop because
// GetItemCount answers from m_thumbs.
void CQVLayerListView::RefreshLayers() {
  m_thumbs.clear();
  if (CPicEditView* v = GetActiveEditView()) {
    // Held while the layers are counted and their pixels copied, then released before the layout
    // and redraw.
    CQVCanvasLock lock(v->GetCanvas());
    const int n = v->GetCanvas().LayerListCount();
    for (int i = 0; i < n; ++i)
      if (CLayerInfo* l = v->GetCanvas().GetLayeredManage().GetLayer(i)) m_thumbs.push_back(Thumbnail(*l, 96));
  }
  Recalclayout();
  viewport()->update();
}

int CQVLayerListView::LayerOfItem(int item) const {
  return item >= 0 && item < int(m_thumbs.size()) ? item : -1;
}

int CQVLayerListView::GetItemCount() { return int(m_thumbs.size()); }

// pShown points into m_thumbs, so it holds only until the next RefreshLayers clears that vector. A
// hidden layer named Sky is listed as (Sky).
bool CQVLayerListView::GetItem(int index, QV_PIC_LIST_ITEM* item) {
  CPicEditView* v = GetActiveEditView();
  const int layer = LayerOfItem(index);
  if (!v || layer < 0 || !item) return false;
  CQVCanvasLock lock(v->GetCanvas());
  CLayerInfo* l = v->GetCanvas().GetLayeredManage().GetLayer(layer);
  if (!l) return false;
  item->pShown = &m_thumbs[size_t(layer)];
  QString name = QString::fromStdU16String(l->GetName());
  if (!l->GetVisible()) name = QStringLiteral("(") + name + QStringLiteral(")");
  item->strText = TStringW(reinterpret_cast<const WCHAR*>(name.utf16()));
  item->nState = GetItemState(index);
  return true;
}

// Asking for the state also moves m_nCurIndex to the current layer. That keeps the menu commands
// in step when the current layer was changed outside this list.
DWORD CQVLayerListView::GetItemState(int index) {
  CPicEditView* v = GetActiveEditView();
  const int layer = LayerOfItem(index);
  if (!v || layer < 0) return 0;
  if (!v->GetCanvas().IsCurrentLayer(layer)) return 0;
  m_nCurIndex = layer;
  return 1;
}

// A click on empty space gives -1 from LayerOfItem, and ChooseLayer then leaves the current layer
// alone.
bool CQVLayerListView::OnItemClicked(int index, UINT) {
  ChooseLayer(LayerOfItem(index));
  return true;
}

void CQVLayerListView::ChooseLayer(int layer) {
  CPicEditView* v = GetActiveEditView();
  if (!v || layer < 0 || layer >= v->GetCanvas().LayerListCount()) return;
  m_nCurIndex = layer;
  // Has to be read before SetCurrentLayer, after which the comparison could no longer tell a new
  // choice from a repeated click.
  const bool changed = !v->GetCanvas().IsCurrentLayer(layer);
  v->GetCanvas().SetCurrentLayer(layer);
  v->m_bLayersChanged = changed ? 1 : 0;
  if (changed) {
    v->RequestRecompose();
    v->OnUpdateShapeOption();
    v->RequestOverlay();
  }
  viewport()->update();
}

bool CQVLayerListView::IsCommandEnabled(UINT id) {
  CPicEditView* v = GetActiveEditView();
  const int n = v ? v->GetCanvas().LayerListCount() : 0;
  const bool picked = m_nCurIndex != -1 && m_nCurIndex != 0;
  switch (id) {
    case ID_LAYER_DELETE: case ID_LL_OPTIONS: case ID_LL_RENAME: case ID_LL_ADD_SHADOW:
      return v && picked;
    case ID_LL_FRONT:
      // With n = 4, layer 3 is already in front and layer 0 is the canvas, so of the four, layers
      // 1 and 2 can move forward.
      return v && m_nCurIndex != 0 && m_nCurIndex != n - 1;
    case ID_LL_BACK:
      // Layer 1 lies directly on the canvas layer and has nowhere further back to go.
      return v && m_nCurIndex != 0 && m_nCurIndex != 1;
    case ID_LL_LOCKED:
      return v && m_nCurIndex != 0;
    case 31008: case 31009:
      return v && (v->GetCanvas().IsHaveSelection() || !v->GetCanvas().IsCanvasLayer());
    case 31010:
      // Does not ask for a view: with no document open, RunCommand makes a new one from the
      // clipboard.
      return IsClipboardPictureThere();
    case ID_LL_GROUP: case ID_LL_UNGROUP:
      return v && (v->GetCanvas().GetCurrentGroup() != -1 || v->m_nToolType == 4);
    default:
      return v != nullptr;
  }
}

bool CQVLayerListView::IsCommandChecked(UINT id) {
  CPicEditView* v = GetActiveEditView();
  if (!v || m_nCurIndex < 0 || m_nCurIndex >= v->GetCanvas().LayerListCount()) return false;
  CLayerInfo* l = v->GetCanvas().GetLayeredManage().GetLayer(m_nCurIndex);
  if (id == ID_LL_VISIBLE) return l && l->GetVisible();
  if (id == ID_LL_LOCKED) return l && l->GetLocked();
  return false;
}

void CQVLayerListView::RunCommand(UINT id) {
  CPicEditView* v = GetActiveEditView();
  CMainFrame* f = GetEditorMainFrame();
  if (!v) {
    if (id == 31010 && f) f->RunCommand(ID_EDITOR_FROM_CLIPBOARD);
    return;
  }
  CQVCanvas& c = v->GetCanvas();
  switch (id) {
    case ID_LL_VISIBLE:
      if (m_nCurIndex >= 0 && m_nCurIndex < c.LayerListCount()) {
        CLayerInfo* l = c.GetLayeredManage().GetLayer(m_nCurIndex);
        // Recorded before the flip, while the layer still has the visibility that undo has to
        // bring back.
        if (v->IsHistoryOn()) c.AddLayerInfoData(l, 6);
        l->SetVisible(!l->GetVisible());
        c.NotifyChanged();
        v->RequestRecompose();
      }
      break;
    case ID_LAYER_DUPLICATE:
      if (c.CopyCurrentLayer()) v->RequestRecompose();
      if (f) f->OnToolPoint();
      break;
    case ID_LAYER_DELETE:
      if (c.RemoveCurrentLayer()) v->RequestRecompose();
      break;
    case ID_LL_FRONT:
      if (c.FrontCurrentLayer()) v->RequestRecompose();
      break;
    case ID_LL_BACK:
      if (c.BackCurrentLayer()) v->RequestRecompose();
      break;
    case ID_LL_LOCKED:
      if (CLayerInfo* l = c.GetCurrentLayer()) {
        l->SetLocked(!l->GetLocked());
        c.SetLocked(l->GetLocked());
      }
      break;
    case ID_LL_OPTIONS:
      if (f) f->OnLayerOptions();
      break;
    case ID_LL_RENAME:
      if (f) f->OnRenameLayer();
      break;
    case ID_LL_ADD_SHADOW:
      if (f) f->OnAddShadow();
      break;
    case 31008:
      // The selection is deleted only after a successful copy, so a failed cut loses nothing.
      if (v->CopySelection()) v->DeleteSelection();
      v->RequestRecompose();
      break;
    case 31009:
      v->CopySelection();
      break;
    case 31010:
      v->PasteAsNewLayer();
      if (f) f->OnToolPoint();
      break;
    case ID_LL_GROUP:
      c.AddGroup();
      if (f) f->OnToolPoint();
      break;
    case ID_LL_UNGROUP:
      c.Ungroup();
      if (f) f->OnToolPoint();
      break;
    default:
      // An unknown id leaves here and skips the layer list request below.
      return;
  }
  v->RequestLayerList();
}

// The layer under the pointer is chosen first, because the enabled and checked states are worked
// out from m_nCurIndex while the rows are added. With item -1 the earlier choice stands.
QMenu* CQVLayerListView::BuildContextMenu(int item) {
  if (item >= 0) ChooseLayer(LayerOfItem(item));
  CPicEditView* v = GetActiveEditView();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("LayerListMenu"));
  for (const MenuRow& r : kMenu) {
    if (!r.id) {
      menu->addSeparator();
      continue;
    }
    // The group rows are left out entirely, not just greyed, unless tool 4 is active.
    if ((r.id == ID_LL_GROUP || r.id == ID_LL_UNGROUP) && !(v && v->m_nToolType == 4)) continue;
    QString text = Tr(r.text);
    if (r.dots) text += QStringLiteral("...");
    QAction* a = menu->addAction(text);
    const UINT id = r.id;
    a->setData(id);
    a->setEnabled(IsCommandEnabled(id));
    if (id == ID_LL_VISIBLE || id == ID_LL_LOCKED) {
      a->setCheckable(true);
      a->setChecked(IsCommandChecked(id));
    }
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
  }
  return menu;
}

void CQVLayerListView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = BuildContextMenu(GetItemOnPoint(viewport()->mapFrom(this, e->pos())));
  // A new menu is built for each request and popup returns at once, so the menu must live on the
  // heap and delete itself when closed. Otherwise old menus would pile up as children of the list.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

// On failure m_pList is set back to null, which callers of GetList test for, and -1 reports the
// failure.
int CLayerBar::OnCreate() {
  m_pList = new CQVLayerListView;
  if (!m_pList->Create(this, 1)) {
    delete m_pList;
    m_pList = nullptr;
    return -1;
  }
  setWidget(m_pList);
  return 0;
}
