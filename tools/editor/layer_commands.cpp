// The editor frame's layer and whole-picture commands and their update rules.
#include <QApplication>
#include <QFileInfo>

#include <cmath>

#include "kximage/kxgraphics.h"
#include "kxuilib/model/history_step.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/ui/msg_box.h"

#include "tools/editor/child_frame.h"
#include "tools/editor/dialogs/canvas_dialogs.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/dialogs/text_sheet.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/effect_commands.h"
#include "tools/editor/layer_commands.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/outline_dialog.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/effects/dialogs/rotate_dialog.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"

using editor::Q;
using editor::Tr;
using editor::W;

namespace {

// The view is looked up afresh at every call, so handlers registered once follow whichever view is
// active. The result can be null, and callers test it before use.
CPicEditView* View() { return GetActiveEditView(); }

// The view laid out again after the canvas changed size.
void Relayout(CPicEditView* v) {
  // Callers reach this once their canvas lock scope has closed and the new size is in place. The
  // layers' locations are worked out again before the recompose is requested, so that it draws
  // them where they now belong.
  v->RefreshCanvas();
  v->GetCanvas().UpdateAllLayersRealToLocation();
  v->RequestRecompose();
}

// For changes to the set or kind of layers, such as insert, duplicate, convert and merge. The
// picture and the layer list are both asked to refresh, because either would otherwise still show
// the former layers.
void LayersChanged(CPicEditView* v) {
  v->m_bLayersChanged = 1;
  v->RequestRecompose();
  v->RequestLayerList();
}

}  // namespace

// The editor's Layer menu.
qv::MenuTable EditorLayerMenu() {
  using qv::MenuItem;
  // Entries carry an id and no handler; RegisterLayerCommands ties ids such as ID_LAYER_CROP to
  // their code and enable rule. An entry with id 0 and a nested list is a submenu, which runs
  // nothing itself.
  return {
      {0, u"New",
       {{ID_LAYER_NEW_BLANK, u"Blank"}, {ID_LAYER_OPEN_AS_LAYER, u"Open as layer"}, {ID_LAYER_NEW_TEXT, u"Text"}}},
      {ID_LAYERS_EDIT_TEXT, u"Edit text"},
      {ID_LAYERS_DUPLICATE, u"Duplicate"},
      {ID_LAYERS_DELETE, u"Delete"},
      {ID_LAYER_CONVERT_TEXT, u"Convert text to image layer"},
      {ID_LAYER_CROP, u"Crop layer"},
      {ID_LAYER_EXPORT, u"Export layer"},
      {0},
      {ID_LAYER_HIDE_ALL, u"Hide all layer"},
      {ID_LAYER_SHOW_ALL, u"Show all layer"},
      {ID_LAYER_MERGE_ALL, u"Merge all layer"},
      {ID_LAYER_MERGE_VISIBLE, u"Merge all visible layer"},
      {ID_LAYER_SEAMLESS_MERGE, u"Seamless cloning"},
      {0},
      {ID_LAYERS_OPTIONS, u"Options"},
      {ID_LAYERS_RENAME, u"Rename layer"},
      {0, u"Transform",
       {{ID_LAYER_ROTATE, u"Rotate"},
        {ID_LAYER_ROTATE_LEFT, u"Rotate Left"},
        {ID_LAYER_ROTATE_RIGHT, u"Rotate Right"},
        {ID_LAYER_FLIP_VERTICAL, u"Flip vertical"},
        {ID_LAYER_FLIP_HORIZONTAL, u"Flip horizontal"}}},
      {0, u"Insert new background",
       {{ID_LAYER_BG_TRANSPARENT, u"Automatic transparency"}, {ID_LAYER_BG_BLANK, u"Blank"}}},
      {0, u"Transparent gradient",
       {{ID_LAYER_GRADIENT_H, u"Horizontal"},
        {ID_LAYER_GRADIENT_V, u"Vertical"},
        {ID_LAYER_GRADIENT_RADIAL, u"Radial"},
        {ID_LAYER_GRADIENT_F, u"F diagonal"},
        {ID_LAYER_GRADIENT_B, u"B diagonal"}}},
      {ID_LAYER_SET_TRANSPARENT, u"Set Transparent"},
      {ID_LAYER_REMOVE_TRANSPARENT, u"Remove(Transparent)"},
      {0, u"Anti-aliasing", {{ID_LAYER_FEATHER, u"Feather"}}},
      {ID_LAYER_EXPAND, u"Expand layer"},
      {ID_LAYERS_ADD_SHADOW, u"Add Shadow"},
      {ID_LAYERS_ADD_OUTLINE, u"Add Outline"},
  };
}

// Turns the canvas layer's picture a quarter and lets the canvas size follow it, so 800 by 600
// becomes 600 by 800. The other layers are not turned here; Relayout only works out their
// locations again.
bool CMainFrame::RotateImage(bool left) {
  CPicEditView* v = View();
  if (!v || v->GetCanvas().GetWidth() <= 0) return false;
  CQVCanvas& c = v->GetCanvas();
  {
    // The inner block ends the lock and the history step before Relayout runs.
    CQVCanvasLock lock(c);
    c.GetLayeredManage().SetCanvasLayer();
    CLayerInfo* canvas = c.GetCanvasLayer();
    if (!canvas) return false;
    // The size changes: the step keeps the geometry too.
    CHistoryStep step(c, v->IsHistoryOn() && c.AddResizeData());
    if (!(left ? canvas->RotateLeft() : canvas->RotateRight())) {
      // Without this, a failed turn would leave an undo step that stands for no change.
      step.Drop();
      return false;
    }
    // The canvas takes its turned picture, so its size follows.
    const CKXImage turned(canvas->Image());
    c.UpdateCanvas(turned);
  }
  Relayout(v);
  return true;
}

// Turns one layer by changing its angle, whereas RotateImage turns the picture of the canvas layer
// and resizes the canvas.
bool CMainFrame::QuarterTurnLayer(bool left) {
  CPicEditView* v = View();
  if (!v) return false;
  // The tool is released before the lock is taken and before the layer is fetched, so the pointer
  // below is read after whatever the tool change does.
  if (v->m_nToolType == 15) OnToolPoint();
  CQVCanvas& c = v->GetCanvas();
  CQVCanvasLock lock(c);
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return false;
  // The undo data has to be taken before Rotate, while the layer still has its old angle.
  if (v->IsHistoryOn()) c.AddChangeLayerData(l, 3);
  // QuarterTurn takes the present angle and a direction, +1 for left and -1 for right, so repeated
  // turns build on whatever angle the layer already has.
  l->Rotate(CQVCanvas::QuarterTurn(l->GetAngle(), left ? 1 : -1));
  c.BackupImage(l);
  c.UpdateRealToLocation(l);
  c.NotifyChanged();
  v->RequestRecompose();
  return true;
}

// Runs the rotate dialog on the canvas layer with a temporary grid shown as a guide. The history
// step is opened before the dialog so that it covers what the dialog does; step.End passes the
// answer through, and a cancel withdraws the step.
bool RunCanvasRotateDialog(CPicEditView* v) {
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  c.GetLayeredManage().SetCanvasLayer();
  CHistoryStep step(c, c.GetCanvasLayer(), v->IsHistoryOn());
  CDlgEditorRotate dlg;
  // The user's grid settings are borrowed for the dialog, so the old values must be saved before
  // the lines below overwrite them.
  const bool grid = v->m_bShowGrid;
  // The spacings come back exactly as they were.
  const float gw = v->m_fGridWidth, gh = v->m_fGridHeight;
  v->m_bShowGrid = true;
  const CKXImage* pic = c.GetCanvasLayer() ? &c.GetCanvasLayer()->Image() : nullptr;
  // The grid squares are a tenth of the shorter side in whole pixels: a 1925 by 1083 picture gives
  // 1083 / 10 = 108. Without a valid picture the spacing stays as the user had it.
  if (pic && pic->IsValid())
    v->m_fGridWidth = v->m_fGridHeight = float(std::min(pic->GetWidth(), pic->GetHeight()) / 10);
  v->RequestOverlay();
  dlg.m_bRefreshCanvas = 1;
  const bool ok = step.End(dlg.DoModal() == qv::IDOK);
  // The grid goes back after OK and Cancel alike, so no return may be added between the dialog and
  // these lines.
  v->m_bShowGrid = grid;
  v->m_fGridWidth = gw;
  v->m_fGridHeight = gh;
  if (ok) Relayout(v);
  // Needed after a cancel too, since the temporary grid is still on screen.
  v->RequestOverlay();
  return ok;
}

// Precondition: the lock state of the layer is not tested here. OnRotate tests it first, and the
// menu command relies on its enable rule.
bool RunLayerRotateDialog(CPicEditView* v, int startAngle) {
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l) return false;
  CHistoryStep step(c, l, v->IsHistoryOn());
  CDlgEditorLayerRotate dlg;
  dlg.m_pView = v;
  dlg.m_nAngle = startAngle;
  return step.End(dlg.DoModal() == qv::IDOK);
}

// One command with two meanings: on the canvas layer it turns the whole picture, on another layer
// just that layer. A locked layer is refused before the choice, so the lock covers both.
bool CMainFrame::OnRotate() {
  CPicEditView* v = View();
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return false;
  if (c.IsCanvasLayer()) return RunCanvasRotateDialog(v);
  return RunLayerRotate(int(CQVCanvas::RadianToAngle(l->GetAngle())));
}

bool CMainFrame::RunLayerRotate(int startAngle) {
  CPicEditView* v = View();
  // The perspective tool lets go of the layer before it turns.
  if (v && v->m_nToolType == 15) OnToolPoint();
  // A null view is passed on as it is; the dialog function answers it with false.
  return RunLayerRotateDialog(v, startAngle);
}

// Cancel and a failed NewLayer both return false before the view is told of a change. The canvas
// layer is made current before the dialog opens, and nothing here goes back to the earlier
// selection.
bool CMainFrame::OnNewBlankLayer() {
  CPicEditView* v = View();
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  c.GetLayeredManage().SetCanvasLayer();
  CDlgEditorBlank dlg;
  // The size and its reference both start from the canvas, so accepting the dialog unchanged gives
  // a layer as large as the picture.
  dlg.m_nWidth = dlg.m_nRefWidth = c.GetWidth();
  dlg.m_nHeight = dlg.m_nRefHeight = c.GetHeight();
  if (dlg.DoModal() != qv::IDOK) return false;
  if (!c.NewLayer(dlg.GetFill(), dlg.m_nWidth, dlg.m_nHeight)) return false;
  // The flag is only ever raised here; an opaque new layer must not clear it, as other layers may
  // still need it.
  if (dlg.m_bAutoTransparent) v->m_bHasTransparency = 1;
  LayersChanged(v);
  return true;
}

// Asks for the type first and the path second, because the type decides the filter of the save
// dialog and later the type code given to the export. False can mean a cancel or a failure, but
// only a failed export shows a message.
bool CMainFrame::OnExportLayer() {
  CPicEditView* v = View();
  if (!v || v->GetCanvas().IsCanvasLayer()) return false;
  CDlgEditorExportLayer dlg;
  if (dlg.DoModal() != qv::IDOK) return false;
  const QString filter = CDlgEditorExportLayer::FilterOf(dlg.m_nType);
  QString path;
  if (!ShowSaveFileDialog(this, Tr(u"Export layer"), W(filter), Q(theToolsApp.m_strSaveDir.c_str()), QString(), 1,
                          &path))
    return false;
  // The folder is remembered before the export is tried, so the next save dialog opens there even
  // if this write fails.
  theToolsApp.SetSaveDirectory(W(QFileInfo(path).absolutePath()));
  if (!v->GetCanvas().ExportCurrentLayer(W(path), CDlgEditorExportLayer::TypeCodeOf(dlg.m_nType))) {
    qv::UiMessageBox(this, Tr(u"Failed to save the file."), QString(), qv::MB_OK);
    return false;
  }
  return true;
}

bool CMainFrame::OnRenameLayer() {
  CPicEditView* v = View();
  if (!v) return false;
  CLayerInfo* l = v->GetCanvas().GetCurrentLayer();
  if (!l) return false;
  CDlgEditorRenLayer dlg;
  dlg.m_strName = QString::fromStdU16String(l->GetName());
  if (dlg.DoModal() != qv::IDOK) return false;
  v->GetCanvas().RenameCurrentLayer(dlg.m_strName.toStdU16String());
  // A name does not alter the picture, so the list is refreshed and nothing is composed again.
  v->RequestLayerList();
  return true;
}

// The dialog works on the layer while it is open: on OK nothing is copied from its fields here,
// and the function just returns. Cancel therefore has to put back alpha, size, angle, position and
// the keep-ratio setting by hand.
bool CMainFrame::OnLayerOptions() {
  CPicEditView* v = View();
  if (!v) return false;
  if (v->m_nToolType == 15) OnToolPoint();
  CQVCanvas& c = v->GetCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return false;
  // A copy by value, since a reference would follow the dialog's changes and leave nothing to
  // restore from.
  const CLayerAttributes before = l->Attr();
  const bool keep = c.GetKeep();
  CHistoryStep step(c, l, v->IsHistoryOn());
  CDlgEditorLayerOptions dlg;
  dlg.m_nWidth = dlg.m_nBaseWidth = l->GetWidth();
  dlg.m_nHeight = dlg.m_nBaseHeight = l->GetHeight();
  // 255 shows as 100 %.
  dlg.m_nOpacity = (l->GetAlpha() * 100 + 127) / 255;
  dlg.m_nAngle = CQVCanvas::RoundAngle(l->GetAngle());
  dlg.m_nX = int(l->GetReal().x);
  dlg.m_nY = int(l->GetReal().y);
  dlg.m_bKeepRatio = keep;
  if (step.End(dlg.DoModal() == qv::IDOK)) return true;
  {
    CQVCanvasLock lock(c);
    // The pointer was taken before a modal dialog ran. The old values go back only if the same
    // layer is still current, so they cannot land on a different one.
    if (CLayerInfo* cur = c.GetCurrentLayer(); cur == l) {
      // The base size was filled from the layer before the dialog opened, so it serves as the old
      // size. The location is updated last, after size, angle and position are back.
      l->LayerOption(before.nAlpha, dlg.m_nBaseWidth, dlg.m_nBaseHeight);
      l->Rotate(before.fAngle);
      l->SetReal(before.ptReal);
      c.UpdateRealToLocation(l);
      c.SetKeep(keep);
    }
  }
  c.NotifyChanged();
  v->RequestRecompose();
  return false;
}

// OK writes the dialog's fields into the layer's shadow, and Cancel writes the saved copy back.
// Both paths then drop the drawn images and recompose.
bool CMainFrame::OnAddShadow() {
  CPicEditView* v = View();
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return false;
  const CLayerShadow before = l->Shadow();
  CHistoryStep step(c, l, v->IsHistoryOn());
  CDlgShadowOption dlg;
  dlg.m_nAngle = before.nAngle;
  dlg.m_nShadowX = before.nX;
  dlg.m_nShadowY = before.nY;
  dlg.m_rgbColor = before.color;
  dlg.m_nDistance = before.nDistance;
  // Starts switched on even if the layer has no shadow yet, so pressing OK at once adds one.
  // Clearing it in the dialog and pressing OK turns the shadow off.
  dlg.m_bShadow = 1;
  if (step.End(dlg.DoModal() == qv::IDOK)) {
    CQVCanvasLock lock(c);
    if (c.GetCurrentLayer() == l) {
      CLayerShadow& s = l->Shadow();
      s.bOn = dlg.m_bShadow;
      s.nAngle = dlg.m_nAngle;
      s.nX = dlg.m_nShadowX;
      s.nY = dlg.m_nShadowY;
      s.color = dlg.m_rgbColor;
      s.nDistance = dlg.m_nDistance;
      // The shadow and cache images were made with the old settings. If they stayed, the recompose
      // could show the former shadow.
      l->DestoryImageShadow();
      l->DestoryImageCache();
    }
    c.NotifyChanged();
    v->RequestRecompose();
    return true;
  }
  {
    CQVCanvasLock lock(c);
    if (c.GetCurrentLayer() == l) {
      // Restores the whole record, including whether the shadow was on.
      l->Shadow() = before;
      l->DestoryImageShadow();
      l->DestoryImageCache();
    }
  }
  c.NotifyChanged();
  v->RequestRecompose();
  return false;
}

// The dialog gets the view and changes the layer itself, so OK needs no copying of fields here.
// Cancel puts the old outline back and processes the layer again.
bool RunOutlineDialog(CPicEditView* v) {
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return false;
  const CLayerOutline before = l->Outline();
  CHistoryStep step(c, l, v->IsHistoryOn());
  CDlgOutline dlg;
  dlg.m_pView = v;
  dlg.m_nShape = before.nIndex;
  dlg.m_nLineStyle = before.nStyle;
  dlg.m_nLayerWidth = l->GetWidth();
  dlg.m_nLayerHeight = l->GetHeight();
  dlg.m_nThickness = before.nThick;
  dlg.m_rgbColor = before.color;
  dlg.m_nRound = before.nRound;
  dlg.m_bEnable = 1;
  const bool ok = step.End(dlg.DoModal() == qv::IDOK);
  {
    CQVCanvasLock lock(c);
    if (c.GetCurrentLayer() == l) {
      if (!ok) {
        // The old record must be in place before Process runs, or the layer would be processed
        // with the cancelled settings.
        l->Outline() = before;
        l->Process();
      }
      // The shadow follows the outlined shape.
      l->DestoryImageShadow();
    }
  }
  c.NotifyChanged();
  v->RequestRecompose();
  return ok;
}

bool CMainFrame::OnAddOutline() { return RunOutlineDialog(View()); }

// Both variants end in InsertCanvas at the present canvas size and differ only in the fill: white
// with alpha 0, or a chosen colour with alpha 255.
bool CMainFrame::OnInsertBackground(bool transparent) {
  CPicEditView* v = View();
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  RGBQUAD fill{255, 255, 255, 0};
  if (transparent) {
    v->m_bHasTransparency = 1;
  } else {
    CDlgEditorInsertNewBG dlg;
    dlg.m_clrColor = RGB(255, 255, 255);
    dlg.m_bTitle = 1;
    if (dlg.DoModal() != qv::IDOK) return false;
    fill = CKXGraphicsColor::RGBtoRGBQUAD(dlg.m_clrColor);
    // The dialog's colour is a COLORREF, which has no alpha, so opacity is set separately.
    fill.rgbReserved = 255;
  }
  if (!c.InsertCanvas(fill, c.GetWidth(), c.GetHeight())) return false;
  LayersChanged(v);
  return true;
}

bool CMainFrame::OnExpandLayer() {
  CPicEditView* v = View();
  // The user is asked about the conversion before the dialog opens; a refusal ends the command
  // with nothing changed.
  if (!v || !v->ConfirmConvertToImageLayer()) return false;
  CDlgEditorInsertNewBG dlg;
  dlg.m_clrColor = RGB(255, 255, 255);
  dlg.m_bTitle = 0;
  if (dlg.DoModal() != qv::IDOK) return false;
  CQVCanvas& c = v->GetCanvas();
  RGBQUAD fill = CKXGraphicsColor::RGBtoRGBQUAD(dlg.m_clrColor);
  // Alpha 0 makes the fill fully transparent, although it carries the chosen colour.
  fill.rgbReserved = 0;
  if (!c.ExpandLayer(fill, c.GetWidth(), c.GetHeight())) return false;
  // Only an expanded text or shape layer is a picture from now on.
  {
    CQVCanvasLock lock(c);
    if (CLayerInfo* l = c.GetCurrentLayer())
      if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
  }
  // Written out rather than calling LayersChanged, which would set this flag to 1.
  v->m_bLayersChanged = 0;
  v->RequestRecompose();
  v->RequestLayerList();
  return true;
}

// Adds margins around the canvas picture, then shifts the other layers by the left and top margins
// so they stay over the same part of it. The zoom is noted first and applied again after the new
// layout.
bool CMainFrame::OnCanvasSize() {
  CPicEditView* v = View();
  if (!v || v->GetCanvas().GetWidth() <= 0) return false;
  CQVCanvas& c = v->GetCanvas();
  c.GetLayeredManage().SetCanvasLayer();
  const float zoom = v->GetZoom();
  const bool autoZoom = v->IsAutoZoom();
  CDlgEditorExpand dlg;
  dlg.m_nWidth = dlg.m_nBaseWidth = c.GetWidth();
  dlg.m_nHeight = dlg.m_nBaseHeight = c.GetHeight();
  dlg.m_bKeepRatio = m_toolSettings.m_nExpandChoice;
  dlg.m_bAutoTransparent = v->m_bHasTransparency;
  if (dlg.DoModal() != qv::IDOK) return false;
  // Kept only after OK, so a cancelled dialog does not change the choice offered next time.
  m_toolSettings.m_nExpandChoice = dlg.m_bKeepRatio;
  // The RECT holds four margins, one per side, not a rectangle: the new width is the old width
  // plus left plus right.
  const RECT m = dlg.Margins(c.GetWidth(), c.GetHeight());
  RGBQUAD fill = CKXGraphicsColor::RGBtoRGBQUAD(dlg.m_clrBackground);
  fill.rgbReserved = dlg.m_bAutoTransparent ? 0 : 255;
  {
    CQVCanvasLock lock(c);
    CLayerInfo* canvas = c.GetCanvasLayer();
    if (!canvas) return false;
    CHistoryStep step(c, v->IsHistoryOn() && c.AddResizeData());
    CKXImage grown;
    // The tests run in order, so UpdateCanvas is reached only with a valid enlarged picture. Any
    // of the three failures withdraws the history step.
    if (!canvas->Image().ExpandKX(m.left, m.top, m.right, m.bottom, fill, &grown) || !grown.IsValid() ||
        !c.UpdateCanvas(grown)) {
      step.Drop();
      return false;
    }
    // Fetched again so that nothing below depends on the pointer held before UpdateCanvas.
    canvas = c.GetCanvasLayer();
    canvas->Backup();
    // The other layers keep their place on the picture.
    for (int i = 0; i < c.LayerListCount(); ++i) {
      CLayerInfo* l = c.GetLayeredManage().GetLayer(i);
      // With margins of 100 left and 50 top, a layer at (20, 30) moves to (120, 80). The canvas
      // layer is skipped, because its picture already contains the margins.
      if (l && l != canvas) l->SetReal(CKXPointF(l->GetReal().x + m.left, l->GetReal().y + m.top));
    }
  }
  if (dlg.m_bAutoTransparent) v->m_bHasTransparency = 1;
  Relayout(v);
  // Under automatic zoom the old factor would no longer fit the new size, so the fit is calculated
  // again; a zoom set by hand is kept.
  if (autoZoom) {
    v->ZoomFit();
  } else {
    v->SetZoom(zoom);
    v->ZoomView();
  }
  return true;
}

// Opens the text sheet for a new layer. The layer can come into being while the user types, so
// Cancel may have to remove it.
bool RunNewTextSheet(CPicEditView* v) {
  if (!v || v->GetCanvas().GetWidth() <= 0) return false;
  CQVCanvas& c = v->GetCanvas();
  c.GetLayeredManage().SetCanvasLayer();
  // The new text comes up in the middle of what the view shows.
  c.InitTextLocation();
  v->m_nToolType = 2;
  v->DeleteMyCursor();
  // Counted before the sheet opens, so a cancel can tell what typing added. With 5 steps before
  // and 7 after, the loop below removes the newest two.
  const int layers = c.LayerListCount(), steps = c.GetHistory().Count();
  CTextPropSheet sheet;
  sheet.m_pView = v;
  sheet.m_bNewLayer = 1;
  sheet.m_pageMain.m_bNewText = 1;
  const bool ok = sheet.DoModal() == qv::IDOK;
  // The layer count is tested as well as the text flag: if no layer was added, PopBack would
  // delete one that was there before.
  if (!ok && sheet.m_pageMain.m_bTextChanged && c.LayerListCount() > layers) {
    // The layer the typing made goes again, with its undo step.
    CQVCanvasLock lock(c);
    c.GetLayeredManage().PopBack();
    // The last remaining layer becomes current: 3 layers grew to 4, PopBack leaves 3, and index 2
    // is selected.
    c.GetLayeredManage().SetCurrentLayer(c.LayerListCount() - 1);
    while (c.GetHistory().Count() > steps) c.GetHistory().RemoveLast();
    c.NotifyChanged();
  }
  v->RequestRecompose();
  v->RequestLayerList();
  return ok;
}

bool CMainFrame::OnToolText() {
  CPicEditView* v = View();
  if (!v || v->GetCanvas().GetWidth() <= 0) return false;
  const bool ok = RunNewTextSheet(v);
  // Runs after OK and Cancel alike, since RunNewTextSheet has changed the view's tool.
  OnToolPoint();
  return ok;
}

bool CMainFrame::EditTextLayer() {
  CPicEditView* v = View();
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  const CWordArtInfo* rec = GetLayerWordArt(l);
  if (!l || l->GetType() != LAYER_TEXT || l->GetLocked() || !rec) return false;
  // Copied because the record belongs to a layer that the sheet is about to edit; Cancel draws the
  // text again from this copy.
  const CWordArtInfo before = *rec;
  // The sheet is handed no record directly here. The application-wide text settings are filled
  // first, so this must come before the sheet is built and shown.
  theToolsApp.m_wordArt = before;
  CHistoryStep step(c, l, v->IsHistoryOn());
  CTextPropSheet sheet;
  sheet.m_bNewLayer = 0;
  sheet.m_pageMain.m_bNewText = 0;
  if (step.End(sheet.DoModal() == qv::IDOK)) return true;
  // Cancel: the layer is drawn as it was and the step goes.
  if (c.GetCurrentLayer() == l) c.UpdateLayerText(before, 0);
  c.NotifyChanged();
  v->RequestRecompose();
  v->RequestLayerList();
  return false;
}

// Connects command ids to handlers and enable rules. The handlers look up the view when they run,
// and those that capture this need the frame to live as long as its commands.
void CMainFrame::RegisterLayerCommands() {
  auto document = [](qv::CCmdUI* ui) { ui->Enable(View() != nullptr); };
  // The strictest of the shared rules: the current layer must be something other than the canvas,
  // and it must not be locked.
  auto layerCommand = [](qv::CCmdUI* ui) {
    CPicEditView* v = View();
    ui->Enable(v && v->GetCanvas().LayerListCount() > 0 && !v->GetCanvas().IsCanvasLayer() &&
               !v->GetCanvas().GetLocked());
  };
  // Leaves out the lock test, because export only reads the layer.
  auto notCanvas = [](qv::CCmdUI* ui) {
    CPicEditView* v = View();
    ui->Enable(v && v->GetCanvas().LayerListCount() > 0 && !v->GetCanvas().IsCanvasLayer());
  };
  auto several = [](qv::CCmdUI* ui) {
    CPicEditView* v = View();
    ui->Enable(v && v->GetCanvas().LayerListCount() > 1);
  };
  // Unlike layerCommand, this also allows the canvas layer, for commands that work on it too.
  auto unlocked = [](qv::CCmdUI* ui) {
    CPicEditView* v = View();
    ui->Enable(v && v->GetCanvas().LayerListCount() > 0 && !v->GetCanvas().GetLocked());
  };
  auto textOrShape = [](qv::CCmdUI* ui) {
    CPicEditView* v = View();
    const int kind = v ? v->GetCanvas().GetCurrentLayerKind() : 0;
    ui->Enable(v && (kind == LAYER_TEXT || kind == LAYER_SHAPE));
  };
  // The canvas layer qualifies only with a selection; another layer can be cropped without one.
  auto selectionOrLayer = [](qv::CCmdUI* ui) {
    CPicEditView* v = View();
    ui->Enable(v && v->GetCanvas().GetCurrentLayer() &&
               (v->GetCanvas().IsHaveSelection() || !v->GetCanvas().IsCanvasLayer()));
  };
  // Registers handler and rule together, so a command added this way cannot miss its rule.
  auto cmd = [this](UINT id, std::function<void()> fn, std::function<void(qv::CCmdUI*)> rule) {
    OnCommand(id, std::move(fn));
    OnUpdate(id, std::move(rule));
  };

  // Whole picture
  cmd(ID_IMAGE_ROTATE_LEFT, [this] { RotateImage(true); }, document);
  cmd(ID_IMAGE_ROTATE_RIGHT, [this] { RotateImage(false); }, document);
  auto quick = [this](bool left) {
    CPicEditView* v = View();
    // Tested again although the commands have a rule, because the branch below needs a current
    // layer to choose between picture and layer.
    if (!v || !v->GetCanvas().GetCurrentLayer() || v->GetCanvas().GetLocked()) return;
    v->GetCanvas().IsCanvasLayer() ? RotateImage(left) : QuarterTurnLayer(left);
  };
  // The lambda is captured by value, since the local variable is gone once registration returns.
  cmd(ID_QUICK_ROTATE_LEFT, [quick] { quick(true); }, unlocked);
  cmd(ID_QUICK_ROTATE_RIGHT, [quick] { quick(false); }, unlocked);
  cmd(ID_EDITOR_ROTATE, [this] { OnRotate(); }, document);
  cmd(ID_EDITOR_CANVAS_SIZE, [this] { OnCanvasSize(); }, document);

  // File
  auto hasLayers = [](qv::CCmdUI* ui) {
    CPicEditView* v = View();
    ui->Enable(v && v->GetCanvas().LayerListCount() > 0);
  };
  cmd(ID_EDITOR_FILE_QUALITY, [this] { OnFileQuality(); }, hasLayers);
  cmd(ID_EDITOR_EXPORT_SHAPE, [this] { OnExportShapeToPage(); }, document);

  // New layers
  cmd(ID_TOOL_TEXT, [this] { OnToolText(); }, document);
  cmd(ID_LAYER_NEW_TEXT, [this] { OnToolText(); }, document);
  cmd(ID_LAYERS_EDIT_TEXT, [this] { EditTextLayer(); }, [](qv::CCmdUI* ui) {
    CPicEditView* v = View();
    ui->Enable(v && v->GetCanvas().GetCurrentLayerKind() == LAYER_TEXT && !v->GetCanvas().GetLocked());
  });
  cmd(ID_LAYER_NEW_BLANK, [this] { OnNewBlankLayer(); }, document);
  cmd(ID_LAYER_OPEN_AS_LAYER, [] {
    if (CPicEditView* v = View()) v->AddLayersFromFiles();
  }, document);
  cmd(ID_LAYERS_DUPLICATE, [] {
    CPicEditView* v = View();
    if (v && v->GetCanvas().CopyCurrentLayer()) LayersChanged(v);
  }, document);
  cmd(ID_LAYERS_DELETE, [] {
    if (CPicEditView* v = View()) v->OnDeleteLayer();
  }, layerCommand);
  cmd(ID_LAYER_CONVERT_TEXT, [] {
    CPicEditView* v = View();
    if (v && v->GetCanvas().ConvertToLayerImage()) LayersChanged(v);
  }, textOrShape);
  // The crop is a copy pasted as a new layer; the source layer is not cut here. The selection is
  // cleared only after the paste, and a failed copy stops before anything else happens.
  cmd(ID_LAYER_CROP, [this] {
    CPicEditView* v = View();
    if (!v || !v->CopySelection()) return;
    v->PasteAsNewLayer();
    v->GetCanvas().ClearSelection();
    v->RequestOverlay();
    OnToolPoint();
  }, selectionOrLayer);
  cmd(ID_LAYER_EXPORT, [this] { OnExportLayer(); }, notCanvas);
  auto showAll = [this](bool show) {
    CPicEditView* v = View();
    if (!v) return;
    if (v->m_nToolType == 15) OnToolPoint();
    show ? v->GetCanvas().ShowAllLayers() : v->GetCanvas().HideAllLayers();
    v->RequestRecompose();
    v->RequestLayerList();
  };
  cmd(ID_LAYER_HIDE_ALL, [showAll] { showAll(false); }, document);
  cmd(ID_LAYER_SHOW_ALL, [showAll] { showAll(true); }, document);
  auto merge = [](int kind) {
    CPicEditView* v = View();
    if (!v) return;
    // Set and restore must stay paired: a return added between them would leave the wait cursor on
    // for the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    v->SetViewRect();
    CQVCanvas& c = v->GetCanvas();
    const bool ok = kind == 0 ? c.MergeAllLayerToCanvas()
                              : kind == 1 ? c.MergeAllVisibleLayerToCanvas() : c.SeamlessMergeToCanvas();
    v->RequestLayerList();
    QApplication::restoreOverrideCursor();
    if (ok) LayersChanged(v);
  };
  cmd(ID_LAYER_MERGE_ALL, [merge] { merge(0); }, several);
  cmd(ID_LAYER_MERGE_VISIBLE, [merge] { merge(1); }, several);
  cmd(ID_LAYER_SEAMLESS_MERGE, [merge] { merge(2); }, several);
  cmd(ID_LAYERS_OPTIONS, [this] { OnLayerOptions(); }, layerCommand);
  cmd(ID_LAYERS_RENAME, [this] { OnRenameLayer(); }, layerCommand);
  cmd(ID_LAYER_ROTATE, [this] {
    CPicEditView* v = View();
    CLayerInfo* l = v ? v->GetCanvas().GetCurrentLayer() : nullptr;
    if (l) RunLayerRotate(CQVCanvas::RoundAngle(l->GetAngle()));
  }, layerCommand);
  cmd(ID_LAYER_ROTATE_LEFT, [this] { QuarterTurnLayer(true); }, layerCommand);
  cmd(ID_LAYER_ROTATE_RIGHT, [this] { QuarterTurnLayer(false); }, layerCommand);
  cmd(ID_LAYER_BG_TRANSPARENT, [this] { OnInsertBackground(true); }, document);
  cmd(ID_LAYER_BG_BLANK, [this] { OnInsertBackground(false); }, document);
  cmd(ID_LAYER_EXPAND, [this] { OnExpandLayer(); }, layerCommand);
  cmd(ID_LAYERS_ADD_SHADOW, [this] { OnAddShadow(); }, layerCommand);
  cmd(ID_LAYERS_ADD_OUTLINE, [this] { OnAddOutline(); }, unlocked);
  // The layer list's menu has its own numbers for the same commands.
  OnCommand(33097, [this] { OnRenameLayer(); });
  // These ids get no update rule, so the view, layer and lock checks inside the handlers are what
  // refuses an unsuitable layer.
  OnCommand(33098, [this] { OnLayerOptions(); });
  OnCommand(33166, [this] { OnAddShadow(); });
  OnCommand(33339, [this] { OnAddOutline(); });
  OnCommand(33096, [] {
    CPicEditView* v = View();
    CLayerInfo* l = v ? v->GetCanvas().GetCurrentLayer() : nullptr;
    if (!l) return;
    l->SetLocked(!l->GetLocked());
    // The canvas holds a lock state of its own, which the enable rules read, while handlers such
    // as OnLayerOptions read the layer's. Both must be set, or menu and handler would disagree.
    v->GetCanvas().SetLocked(l->GetLocked());
    v->RequestLayerList();
  });
  // The kind is stored beside the id because the numbers skip from 2 to 4 and cannot be taken from
  // the row's position.
  struct GradientRow {
    UINT id;
    int kind;
  };
  for (GradientRow g : {GradientRow{ID_LAYER_GRADIENT_H, 0}, {ID_LAYER_GRADIENT_V, 1}, {ID_LAYER_GRADIENT_RADIAL, 2},
                        {ID_LAYER_GRADIENT_F, 4}, {ID_LAYER_GRADIENT_B, 5}}) {
    const int kind = g.kind;
    cmd(g.id, [kind] {
      if (CPicEditView* v = View()) v->ApplyTransparentGradient(kind);
    }, unlocked);
  }
  cmd(ID_LAYER_REMOVE_TRANSPARENT, [] {
    if (CPicEditView* v = View()) v->RemoveLayerTransparency();
  }, unlocked);
  for (UINT id : {ID_ALIGN_LEFT, ID_ALIGN_RIGHT, ID_ALIGN_TOP, ID_ALIGN_BOTTOM}) {
    cmd(id, [this, id] {
      CPicEditView* v = View();
      if (!v) return;
      CQVCanvas& c = v->GetCanvas();
      // The last branch takes whatever is left, so an id added to the loop also needs a test here,
      // or it would align to the bottom.
      id == ID_ALIGN_LEFT ? c.LayersAlignLeft()
                          : id == ID_ALIGN_RIGHT ? c.LayersAlignRight()
                                                 : id == ID_ALIGN_TOP ? c.LayersAlignTop() : c.LayersAlignBottom();
      v->RequestRecompose();
      OnToolPoint();
    }, [](qv::CCmdUI* ui) {
      CPicEditView* v = View();
      ui->Enable(v && v->m_nToolType == 4);
    });
  }

  // Adjust and filters: every row opens its dialog on the current layer.
  int n = 0;
  const EffectCommandRow* rows = EffectCommands(&n);
  auto effectRule = [](qv::CCmdUI* ui) {
    CPicEditView* v = View();
    ui->Enable(v && !v->GetCanvas().GetLocked());
  };
  for (int i = 0; i < n; ++i) {
    // The handler keeps a pointer into the table, not a copy of the row, so the table must outlive
    // the registered commands.
    const EffectCommandRow* row = &rows[i];
    cmd(row->id, [row] { RunEffectCommand(*row); }, effectRule);
  }
}
