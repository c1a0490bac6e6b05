/*
 * Shows the layers of the active edit view as list rows and runs the layer menu's commands on
 * them. Rows, states and commands go to the view's canvas at each call, and without a view the
 * list is empty. Two things are kept between calls: thumbnails by layer id, rebuilt by
 * RefreshLayers and handed out by GetItem, and m_nCurIndex, the row by which many menu entries are
 * enabled or checked. A right click on a row first makes its layer current, then builds the menu.
 * A command that has run asks the view for the updates it needs and refreshes the thumbnails.
 */
#include "tools/effects/lists/layer_listview.h"

#include <QMenu>

#include "kxuilib/model/layerinfo.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "kxuilib/view/layered_view_wnd.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"

using editor::Tr;

namespace {
constexpr int kThumb = 96;

struct MenuRow {
  UINT id;  // 0: a separator
  const char16_t* text;
  // Adds "..." after the translated text, which keeps the dots out of the text to translate.
  bool dots;
};
// Rows appear in the menu in this order. A separator's null text is never read, as the menu loop
// goes on to the next row first.
constexpr MenuRow kMenu[] = {
    {ID_LAYER_VISIBLE, u"Visible", false},     {ID_LAYER_LOCKED, u"Locked", false},
    {0, nullptr, false},                       {ID_LAYER_CUT, u"Cut", false},
    {ID_LAYER_COPY, u"Copy", false},           {ID_LAYER_PASTE, u"Paste", false},
    {0, nullptr, false},                       {ID_LAYER_DUPLICATE, u"Duplicate", false},
    {ID_LAYER_DELETE, u"Delete", false},       {ID_LAYER_RENAME, u"Rename layer", true},
    {0, nullptr, false},                       {ID_LAYER_GROUP, u"Group", false},
    {ID_LAYER_UNGROUP, u"Ungroup", false},     {0, nullptr, false},
    {ID_LAYER_FRONT, u"Front", false},         {ID_LAYER_BACK, u"Back", false},
    {0, nullptr, false},                       {ID_LAYER_EDIT_TEXT, u"Text", true},
    {ID_LAYER_PERSPECTIVE, u"Perspective", false}, {ID_LAYER_ADD_SHADOW, u"Add shadow", true},
    {ID_LAYER_ADD_OUTLINE, u"Add outline", true}, {ID_LAYER_OPTIONS, u"Options", true},
};
}  // namespace

CQVLayerListView::CQVLayerListView(QWidget* parent) : CQVPicListView(parent) {
  setObjectName(QStringLiteral("CQVLayerListView"));
}

CPicEditView* CQVLayerListView::View() const { return GetActiveEditView(); }

// Also false when there is no view, so callers that got true use View() without testing it again.
bool CQVLayerListView::ValidIndex(int i) {
  CPicEditView* v = View();
  return v && i >= 0 && i < v->GetCanvas().LayerListCount();
}

int CQVLayerListView::GetItemCount() {
  CPicEditView* v = View();
  return v ? v->GetCanvas().LayerListCount() : 0;
}

void CQVLayerListView::RefreshLayers() {
  // The current layer's thumbnail is made again; the others are kept while
  // the history has not moved and their pixels stay the same block.
  std::map<uint64_t, Thumb> fresh;
  if (CPicEditView* v = View()) {
    CQVCanvas& c = v->GetCanvas();
    // Held for the whole rebuild, since the loop below reads the layers and their pictures.
    CQVCanvasLock lock(c);
    const CLayerInfo* current = c.GetCurrentLayer();
    CHistoryManage& h = c.GetHistory();
    // Compared before the new values are stored below. If an undo moves the position from 5 to 4,
    // every thumbnail is dropped and made again, even where the pixel block and size are the same,
    // because pixels written in place keep their block.
    if (m_pCanvas != &c || m_pHistoryStep != h.GetCurrent() || m_nHistoryPos != h.GetPosition() ||
        m_nHistoryCount != h.Count())
      m_thumbs.clear();
    m_pCanvas = &c;
    m_pHistoryStep = h.GetCurrent();
    m_nHistoryPos = h.GetPosition();
    m_nHistoryCount = h.Count();
    for (int i = 0; i < c.LayerListCount(); ++i) {
      CLayerInfo* l = c.GetLayeredManage().GetLayer(i);
      if (!l) continue;
      const CKXImage& pic = l->Image();
      auto it = m_thumbs.find(l->GetId());
      if (l != current && it != m_thumbs.end() && it->second.nPixels == pic.GetPixelsId() &&
          it->second.nWidth == long(pic.GetWidth()) && it->second.nHeight == long(pic.GetHeight())) {
        // Moved rather than copied: the old map is discarded at the end anyway.
        fresh[l->GetId()] = std::move(it->second);
        continue;
      }
      Thumb& t = fresh[l->GetId()];
      t.nPixels = pic.GetPixelsId();
      t.nWidth = long(pic.GetWidth());
      t.nHeight = long(pic.GetHeight());
      t.img = PictureThumbnail(pic, kThumb);
    }
  }
  // fresh holds only layers met in the loop, so thumbnails of removed layers go with the old map.
  // Without a view the map ends up empty.
  m_thumbs.swap(fresh);
  viewport()->update();
}

bool CQVLayerListView::GetItem(int index, QV_PIC_LIST_ITEM* item) {
  if (!item || !ValidIndex(index)) return false;
  CLayerInfo* l = View()->GetCanvas().GetLayeredManage().GetLayer(index);
  if (!l) return false;
  auto it = m_thumbs.find(l->GetId());
  item->pImage = nullptr;
  // Points into m_thumbs and so holds only until the next RefreshLayers. A layer added since the
  // last refresh has no entry yet and gets null.
  item->pShown = it != m_thumbs.end() ? &it->second.img : nullptr;
  item->strText = l->GetName().c_str();
  item->nState = GetItemState(index);
  return true;
}

// Asking has a side effect: the row of the current layer is stored in m_nCurIndex. GetItem asks
// for each row it fills, and so the index follows the canvas when the current layer is changed
// elsewhere.
DWORD CQVLayerListView::GetItemState(int index) {
  if (!ValidIndex(index) || !View()->GetCanvas().IsCurrentLayer(index)) return 0;
  m_nCurIndex = index;
  return QVLS_SELECTED;
}

bool CQVLayerListView::OnItemClicked(int index, UINT) {
  if (!ValidIndex(index)) return true;
  CPicEditView* v = View();
  CQVCanvas& c = v->GetCanvas();
  m_nCurIndex = index;
  // Read before SetCurrentLayer; afterwards the clicked row would be the current one and no change
  // would be seen.
  const bool changed = !c.IsCurrentLayer(index);
  c.SetCurrentLayer(index);
  v->m_bLayersChanged = changed ? 1 : 0;
  if (changed) {
    v->RequestOverlay();
    v->OnUpdateShapeOption();
  }
  viewport()->update();
  return true;
}

bool CQVLayerListView::IsCommandEnabled(UINT id) {
  CPicEditView* v = View();
  const int n = GetItemCount();
  // Row 0 is the canvas layer and -1 means no row; neither can be deleted, renamed or given a
  // shadow from the menu.
  const bool some = m_nCurIndex != -1 && m_nCurIndex != 0;
  switch (id) {
    case ID_LAYER_DELETE:
    case ID_LAYER_OPTIONS:
    case ID_LAYER_RENAME:
    case ID_LAYER_ADD_SHADOW: return some;
    // With 4 layers, Front is off for rows 0 and 3, and Back for rows 0 and 1: row 1 already lies
    // directly on the canvas layer, which stays at the bottom.
    case ID_LAYER_FRONT: return m_nCurIndex != 0 && m_nCurIndex != n - 1;
    case ID_LAYER_BACK: return m_nCurIndex != 0 && m_nCurIndex != 1;
    case ID_LAYER_LOCKED: return m_nCurIndex != 0;
    case ID_LAYER_EDIT_TEXT: {
      CLayerInfo* l = v ? v->GetCanvas().GetCurrentLayer() : nullptr;
      return l && l->GetType() == LAYER_TEXT;
    }
    case ID_LAYER_CUT:
    case ID_LAYER_COPY:
      // The canvas layer can be cut or copied only through a selection; another layer needs none.
      return v && v->GetCanvas().GetCurrentLayer() &&
             (v->GetCanvas().IsHaveSelection() || !v->GetCanvas().IsCanvasLayer());
    case ID_LAYER_PASTE: return IsClipboardPictureThere();
    case ID_LAYER_GROUP:
    case ID_LAYER_UNGROUP: return v && (v->GetCanvas().GetCurrentGroup() != -1 || v->m_nToolType == 4);
    default: return true;
  }
}

int CQVLayerListView::GetCommandCheck(UINT id) {
  // Only these two commands show a check. The menu makes an entry checkable when the answer is 0
  // or 1, so -1 leaves it plain.
  if ((id != ID_LAYER_VISIBLE && id != ID_LAYER_LOCKED) || !ValidIndex(m_nCurIndex)) return -1;
  CLayerInfo* l = View()->GetCanvas().GetLayeredManage().GetLayer(m_nCurIndex);
  if (!l) return -1;
  return (id == ID_LAYER_VISIBLE ? l->GetVisible() : l->GetLocked()) ? 1 : 0;
}

void CQVLayerListView::RunLayerCommand(UINT id) {
  CPicEditView* v = View();
  CMainFrame* editor = GetEditorMainFrame();
  // Without a view, paste is the one command still carried out, by handing it to the editor.
  if (!v) {
    if (id == ID_LAYER_PASTE && editor) editor->ExecuteCommand(33169);  // From Clipboard
    return;
  }
  CQVCanvas& c = v->GetCanvas();
  bool redraw = false;
  switch (id) {
    case ID_LAYER_VISIBLE:
      if (!ValidIndex(m_nCurIndex)) return;
      if (CLayerInfo* l = c.GetLayeredManage().GetLayer(m_nCurIndex)) {
        // Recorded before the flip, while the layer still has its old visibility.
        if (v->IsHistoryOn()) c.AddLayerInfoData(l, 6);
        l->SetVisible(!l->GetVisible());
        c.UpdateCanvas();
        redraw = true;
      }
      break;
    case ID_LAYER_DUPLICATE:
      redraw = c.CopyCurrentLayer() != nullptr;
      if (editor) editor->OnToolPoint();
      break;
    case ID_LAYER_DELETE: redraw = c.RemoveCurrentLayer(); break;
    case ID_LAYER_FRONT: redraw = c.FrontCurrentLayer(); break;
    case ID_LAYER_BACK: redraw = c.BackCurrentLayer(); break;
    case ID_LAYER_CUT:
      // The pixels are deleted only once the copy has succeeded, so a failed copy loses nothing.
      if (v->CopySelection()) v->DeleteSelection();
      redraw = true;
      break;
    case ID_LAYER_COPY: v->CopySelection(); break;
    case ID_LAYER_PASTE:
      v->PasteAsNewLayer();
      if (editor) editor->OnToolPoint();
      redraw = true;
      break;
    case ID_LAYER_GROUP:
    case ID_LAYER_UNGROUP:
      id == ID_LAYER_GROUP ? c.AddGroup() : c.Ungroup();
      if (editor) editor->OnToolPoint();
      redraw = true;
      break;
    default:
      // Locked, rename, options, shadow, outline, perspective and text are the
      // editor's own commands on its active view.
      if (editor) editor->ExecuteCommand(id);
      break;
  }
  // Copy and the commands handed to the editor leave redraw false and ask for no recompose here.
  // The layer list is still requested and the thumbnails refreshed for every command that gets
  // this far.
  if (redraw) v->RequestRecompose();
  v->m_bLayersChanged = 1;
  v->RequestLayerList();
  RefreshLayers();
}

void CQVLayerListView::OnContextMenu(const QPoint& globalPos) {
  const int index = GetItemOnPoint(viewport()->mapFromGlobal(globalPos));
  // Comes before the menu is built, because the current layer and m_nCurIndex decide which entries
  // appear, are enabled or are checked. A click beside the rows keeps the layer that was current.
  if (index >= 0) OnItemClicked(index, 0);
  CPicEditView* v = View();
  CLayerInfo* current = v ? v->GetCanvas().GetCurrentLayer() : nullptr;
  QMenu menu(this);
  for (const MenuRow& r : kMenu) {
    if (!r.id) {
      menu.addSeparator();
      continue;
    }
    // Text only for a text layer; grouping only with the object pointer.
    if (r.id == ID_LAYER_EDIT_TEXT && !(current && current->GetType() == LAYER_TEXT)) continue;
    if ((r.id == ID_LAYER_GROUP || r.id == ID_LAYER_UNGROUP) && !(v && v->m_nToolType == 4)) continue;
    QAction* a = menu.addAction(Tr(r.text) + (r.dots ? QStringLiteral("...") : QString()));
    a->setEnabled(IsCommandEnabled(r.id));
    const int check = GetCommandCheck(r.id);
    if (check >= 0) {
      a->setCheckable(true);
      a->setChecked(check == 1);
    }
    const UINT id = r.id;
    // id is captured by value, so the action does not depend on the loop's variables when it is
    // triggered from exec below.
    QObject::connect(a, &QAction::triggered, [this, id] { RunLayerCommand(id); });
  }
  menu.exec(globalPos);
}
