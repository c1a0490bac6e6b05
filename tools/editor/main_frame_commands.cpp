#include "tools/editor/main_frame.h"
#include "tools/editor/layer_change.h"
#include "tools/editor/strips/editor_strips.h"
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QMimeData>
#include <QClipboard>
#include <cmath>
#include "foundation/pathfunc.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/timer_toolbar_button.h"
#include "kxuilib/controls/dlg_resize.h"
#include "kxuilib/lists/file_info_bar.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/project/qvd_file.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/status_bar.h"
#include "tools/editor/child_frame.h"
#include "tools/editor/dialogs/canvas_dialogs.h"
#include "tools/editor/dialogs/create_file_dialog.h"
#include "tools/editor/dock_toolbar.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/effect_commands.h"
#include "tools/editor/layer_commands.h"
#include "tools/editor/layer_bar.h"
#include "tools/editor/func_panes.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/lists/frame_listview.h"
#include "tools/editor/material_view.h"
#include "tools/editor/wizard_page.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/project_open.h"
#include "tools/shell/color_picker.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tool_status_bar.h"

using editor::Q;
using editor::Tr;
using editor::W;

namespace {

// Tool commands and their numbers.
struct ToolRow {
  UINT command;
  int number;
};
constexpr ToolRow kTools[] = {
    {ID_TOOL_SHAPE, 1},        {ID_TOOL_TEXT, 2},          {ID_TOOL_POINT, 3},       {ID_TOOL_OBJECT_POINT, 4},
    {ID_TOOL_SELECT_RECT, 5},  {ID_TOOL_LASSO, 6},         {ID_TOOL_POLYGON, 7},     {ID_TOOL_SELECT_CIRCLE, 9},
    {ID_TOOL_SELECT_ROUND, 10}, {ID_TOOL_SELECT_LOVE, 11}, {ID_EDITOR_SELECT_ALL, 12}, {ID_TOOL_MAGIC_WAND, 13},
    {ID_TOOL_CROP, 14},        {ID_TOOL_PERSPECTIVE, 15},  {ID_TOOL_STRAW, 16},      {ID_TOOL_LINE, 17},
    {ID_TOOL_BRUSH, 18},       {ID_TOOL_PEN, 19},          {ID_TOOL_STAMP, 20},      {ID_TOOL_GRADIENT, 21},
    {ID_TOOL_HISTORY, 22},     {ID_TOOL_ERASER, 23},       {ID_TOOL_FILL, 25},       {ID_TOOL_RED_EYE, 27},
    {ID_TOOL_LIGHTEN, 31},     {ID_TOOL_DARKEN, 32},       {ID_TOOL_SHARPEN, 33},    {ID_TOOL_BLUR, 34},
    {ID_TOOL_MOSAIC, 35},      {ID_TOOL_GRAY, 36},         {ID_TOOL_BLUR_BRUSH, 38}, {ID_TOOL_WARP_MOVE, 39},
    {ID_TOOL_WARP_GROW, 40},   {ID_TOOL_WARP_SHRINK, 41},
};

struct TipRow {
  UINT id;
  const char16_t* text;
  bool more;  // a tool group: "Long press,tool more..." follows
};
constexpr TipRow kTips[] = {
    {ID_TOOL_POINT, u"Point", false}, {ID_TOOL_SELECT_RECT, u"Select Tool: Rect", true},
    {ID_TIP_SELECT, u"Select", false}, {ID_TIP_SELECT_CUT, u"Select Cut", false}, {ID_TOOL_CROP, u"Cut out", false},
    {ID_EDITOR_REDO, u"Redo", false}, {ID_EDITOR_UNDO, u"Undo", false}, {ID_EDITOR_CUT, u"Cut", false},
    {ID_EDITOR_COPY, u"Copy", false}, {ID_EDITOR_PASTE, u"Paste", false}, {ID_EDITOR_ZOOM_IN, u"Zoom in", false},
    {ID_EDITOR_ZOOM_OUT, u"Zoom out", false}, {ID_EDITOR_FLIP_VERTICAL, u"Flip vertical", false},
    {ID_EDITOR_FLIP_HORIZONTAL, u"Flip horizontal", false}, {ID_EDITOR_ROTATE, u"Rotate", false},
    {ID_TOOL_BRUSH, u"Brush", true}, {ID_TOOL_SHAPE, u"Shape", false}, {ID_TOOL_RED_EYE, u"Red eye", false},
    {ID_TOOL_MOSAIC, u"Brush: Mosaic", true}, {ID_TOOL_SELECT_CIRCLE, u"Select Tool: Circle", true},
    {ID_TOOL_GRAY, u"Brush: Gray Scale", true}, {ID_TOOL_BLUR_BRUSH, u"Brush: Blur", true},
    {ID_EDITOR_DELETE, u"Delete", false}, {ID_TOOL_SELECT_ROUND, u"Select Tool: Round Rect", true},
    {ID_TOOL_SELECT_LOVE, u"Select Tool: Love", true}, {ID_EDITOR_SAVE, u"Save the active image", false},
    {ID_EDITOR_SAVE_AS, u"Save the active image with a new name", false},
    {ID_EDITOR_OPEN, u"Open an existing image", false}, {ID_EDITOR_NEW, u"Create a new image", false},
    {ID_TIP_SPACE, u"Space", false}, {ID_TOOL_PEN, u"Pen", true},
    {ID_TOOL_MAGIC_WAND, u"Select Tool: Magic Wand", false}, {ID_TOOL_POLYGON, u"Select Tool: Polygon", true},
    {ID_TOOL_LASSO, u"Select Tool: Lasso", true}, {ID_TOOL_HISTORY, u"History", false},
    {ID_TOOL_FILL, u"Flood Fill", false}, {ID_TOOL_ERASER, u"Eraser", false}, {ID_TOOL_STAMP, u"Clone Stamp", false},
    {ID_TOOL_BLUR, u"Blur", true}, {ID_TOOL_SHARPEN, u"Sharpen", true}, {ID_TOOL_DARKEN, u"Darken", true},
    {ID_TOOL_LIGHTEN, u"Lighten", true}, {ID_TOOL_TEXT, u"Text", false}, {ID_TOOL_LINE, u"Line", false},
    {ID_TOOL_STRAW, u"Straw", false}, {ID_LAYERS_DUPLICATE, u"Duplicate", false},
    {ID_TOOLBAR_EMAIL, u"Email", false}, {ID_EDITOR_PRINT, u"Print", false},
    {ID_TOOL_PERSPECTIVE, u"Perspective", false}, {ID_TOOL_WARP_MOVE, u"Warper translate", false},
    {ID_TOOL_WARP_GROW, u"Warper grow", false}, {ID_TOOL_WARP_SHRINK, u"Warper shrink", false},
    {ID_TOOL_OBJECT_POINT, u"Object point", false}, {ID_LAYERS_GROUP, u"Group", false},
    {ID_LAYERS_UNGROUP, u"Ungroup", false}, {ID_ALIGN_LEFT, u"Layers alingment left", false},
    {ID_ALIGN_RIGHT, u"Layers alingment right", false}, {ID_ALIGN_TOP, u"Layers alingment top", false},
    {ID_ALIGN_BOTTOM, u"Layers alingment bottom", false}, {ID_TOOL_GRADIENT, u"Gradient", false},
};

}  // namespace

BOOL CMainFrame::GetToolbarButtonToolTipText(UINT id, QString& text) {
  for (const TipRow& t : kTips) {
    if (t.id != id) continue;
    text = Tr(t.text);
    if (t.more) text += QStringLiteral("\n") + Tr(u"Long press,tool more...");
    break;
  }
  return TRUE;
}

// ---------------------------------------------------------------- tools

int CMainFrame::ToolNumberOfCommand(UINT commandId) {
  for (const ToolRow& t : kTools)
    if (t.command == commandId) return t.number;
  return -1;
}

void CMainFrame::SelectTool(UINT commandId) {
  const int number = ToolNumberOfCommand(commandId);
  if (number < 0) return;
  m_toolSettings.m_nToolType = number;
  m_toolSettings.m_nToolCommand = commandId;
  CPicEditView* v = GetActiveEditView();
  if (v) {
    v->SetTool(number);
    v->m_bLayerEditing = number == 3;
    v->DeleteMyCursor();
    v->m_nCursorSide = 0;
    const ST_PaintSettings* rec = number == 18 ? &m_toolSettings.m_brush
                                  : number == 19 ? &m_toolSettings.m_pen
                                  : number == 23 ? &m_toolSettings.m_eraser
                                                 : nullptr;
    if (rec) {
      v->m_nBrushSet = CPicEditView::BrushSetOfFamily(rec->m_nTipCommand);
      v->SetBrush(number == 18 ? 1 : number == 19 ? 2 : 3, rec->m_nSize, rec->m_nTipIndex, rec->m_nOpacity,
                  rec->m_bAutoSpacing, rec->m_nSpacing);
      if (number == 23) v->m_bBrushTransparent = rec->m_bEraserMode;
      v->PrepareBrushImage();
    } else {
      // The effect brushes: kind, and the size their strip keeps.
      static const int kEffects[][3] = {{35, 4, 0}, {27, 5, 1},  {31, 9, 2},  {32, 10, 3}, {33, 11, 4},
                                        {34, 12, 5}, {36, 13, 6}, {38, 14, 7}, {20, 16, 8}, {39, 20, 9},
                                        {40, 21, 10}, {41, 22, 11}, {22, 15, 7}};
      v->m_nBrushKind = 0;
      for (const auto& e : kEffects)
        if (e[0] == number) {
          v->m_nMosaicCell = m_toolSettings.m_nMosaicCell;
          v->SetBrush(e[1], m_toolSettings.m_nEffectSizes[e[2]], 0, 255, 1, 0);
        }
    }
    if (number == 12) v->SelectCurrentLayer();
    if (number == 15) v->BeginPerspective();
    v->m_fHandleRatio = m_toolSettings.m_fHandleRatio;
    v->RequestOverlay();
  }
  if (CDlgEditorContextBar* bar = GetEditorContextBar()) {
    const bool shown = bar->ShowStrip(number);
    if (m_pContextBar) m_pContextBar->setVisible(shown);
  }
  // A selection becomes the crop rectangle, its size in the strip.
  if (v && number == 14) v->BeginCropFromSelection();
  if (m_pToolsBar) m_pToolsBar->CheckCommand(commandId);
  for (const TipRow& t : kTips)
    if (t.id == commandId) SetStatusText(ID_STATUS_READY, Tr(t.text));
}

// ---------------------------------------------------------------- commands

void CMainFrame::RegisterCommands() {
  RegisterLayerToolCommands(*this);
  auto view = [] { return GetActiveEditView(); };
  auto hasView = [view](qv::CCmdUI* ui) { ui->Enable(view() != nullptr); };
  auto unlocked = [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().GetCurrentLayer() && !v->GetCanvas().GetLocked());
  };
  auto hasLayers = [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().LayerListCount() > 0);
  };

  // File
  OnCommand(ID_EDITOR_NEW, [this] { OnFileNew(); });
  OnCommand(ID_EDITOR_OPEN, [this] { OnFileOpen(); });
  OnCommand(ID_EDITOR_FROM_CLIPBOARD, [this] {
    CChildFrame* c = NewDocumentWindow(NextUntitledTitle());
    if (c && !c->GetView()->CreateCanvasFromClipboard()) c->DestroyWindow();
  });
  OnUpdate(ID_EDITOR_FROM_CLIPBOARD, [](qv::CCmdUI* ui) { ui->Enable(IsClipboardPictureThere()); });
  OnCommand(ID_EDITOR_SAVE, [view] {
    if (CPicEditView* v = view()) v->m_strDocPath.IsEmpty() ? v->SaveAs(Tr(u"Save")) : v->Save();
  });
  OnUpdate(ID_EDITOR_SAVE, [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->IsModified());
  });
  OnCommand(ID_EDITOR_SAVE_AS, [view] {
    if (CPicEditView* v = view()) v->SaveAs(Tr(u"Save as"));
  });
  OnUpdate(ID_EDITOR_SAVE_AS, hasView);
  OnCommand(ID_EDITOR_PRINT, [view] {
    if (CPicEditView* v = view()) v->PrintPage();
  });
  OnUpdate(ID_EDITOR_PRINT, hasLayers);
  OnCommand(ID_STATUS_PRINT, [view] {
    if (CPicEditView* v = view()) v->PrintPage();
  });
  OnCommand(ID_APP_EXIT, [this] { close(); });
  OnCommand(ID_FULL_SCREEN, [this] { OnToggleFullScreen(); });
  OnCommand(ID_FULL_SCREEN2, [this] { OnToggleFullScreen(); });
  OnCommand(ID_EDITOR_FILE_INFO, [this, view] {
    CPicEditView* v = view();
    if (!v || !m_pFileInfoBar) return;
    ShowControlBar(m_pFileInfoBar, TRUE);
    m_pFileInfoBar->ShowFileInfoBar(v->m_strDocPath.c_str());
  });
  OnUpdate(ID_EDITOR_FILE_INFO, hasLayers);

  // Edit
  OnCommand(ID_EDITOR_UNDO, [view] {
    if (CPicEditView* v = view()) v->Undo();
  });
  OnUpdate(ID_EDITOR_UNDO, [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().GetHistory().Count() > 0 && !v->GetCanvas().GetHistory().IsBegin());
  });
  OnCommand(ID_EDITOR_REDO, [view] {
    if (CPicEditView* v = view()) v->Redo();
  });
  OnUpdate(ID_EDITOR_REDO, [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().GetHistory().Count() > 0 && !v->GetCanvas().GetHistory().IsLast());
  });
  auto selectionOrLayer = [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().GetCurrentLayer() && (v->GetCanvas().IsHaveSelection() || !v->GetCanvas().IsCanvasLayer()));
  };
  OnCommand(ID_EDITOR_CUT, [view] {
    if (CPicEditView* v = view()) {
      if (v->CopySelection()) v->DeleteSelection();
      v->RequestRecompose();
    }
  });
  OnUpdate(ID_EDITOR_CUT, selectionOrLayer);
  OnCommand(ID_EDITOR_COPY, [view] {
    if (CPicEditView* v = view()) v->CopySelection();
  });
  OnUpdate(ID_EDITOR_COPY, selectionOrLayer);
  OnCommand(ID_EDITOR_PASTE, [this, view] {
    CPicEditView* v = view();
    if (!v) {
      ExecuteCommand(ID_EDITOR_FROM_CLIPBOARD);
      return;
    }
    v->PasteAsNewLayer();
    OnToolPoint();
  });
  OnUpdate(ID_EDITOR_PASTE, [](qv::CCmdUI* ui) { ui->Enable(IsClipboardPictureThere()); });
  OnCommand(ID_EDITOR_DELETE, [view] {
    if (CPicEditView* v = view()) {
      v->DeleteSelection();
      v->RequestRecompose();
    }
  });
  OnUpdate(ID_EDITOR_DELETE, selectionOrLayer);
  // Only the view takes tool 12: the tool bar keeps its mark.
  OnCommand(ID_EDITOR_SELECT_ALL, [view] {
    if (CPicEditView* v = view()) {
      v->m_nToolType = 12;
      v->SelectCurrentLayer();
    }
  });
  OnUpdate(ID_EDITOR_SELECT_ALL, hasView);
  // The canvas keeps the flag that applying the outline reads; the view mirrors it.
  OnCommand(ID_EDITOR_INVERT, [view] {
    CPicEditView* v = view();
    if (!v) return;
    v->GetCanvas().SelectionInvert();
    v->m_bInvert = v->GetCanvas().IsInvertSelection();
    v->RequestOverlay();
  });
  OnUpdate(ID_EDITOR_INVERT, [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().IsHaveSelection());
    ui->SetCheck(v && v->GetCanvas().IsInvertSelection());
  });

  // Image and layer transforms
  auto flip = [this, view](bool vertical) {
    CPicEditView* v = view();
    if (!v) return;
    if (v->m_nToolType == 15) OnToolPoint();
    vertical ? v->FlipLayerVertical() : v->FlipLayerHorizontal();
  };
  OnCommand(ID_EDITOR_FLIP_VERTICAL, [flip] { flip(true); });
  OnCommand(ID_EDITOR_FLIP_HORIZONTAL, [flip] { flip(false); });
  OnCommand(ID_LAYER_FLIP_VERTICAL, [flip] { flip(true); });
  OnCommand(ID_LAYER_FLIP_HORIZONTAL, [flip] { flip(false); });
  OnUpdate(ID_EDITOR_FLIP_VERTICAL, hasView);
  OnUpdate(ID_EDITOR_FLIP_HORIZONTAL, hasView);
  auto layerRule = [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v && v->GetCanvas().GetCurrentLayer() && !v->GetCanvas().GetLocked());
  };
  OnUpdate(ID_LAYER_FLIP_VERTICAL, layerRule);
  OnUpdate(ID_LAYER_FLIP_HORIZONTAL, layerRule);
  OnCommand(ID_EDITOR_RESIZE, [this] { OnResize(); });
  OnUpdate(ID_EDITOR_RESIZE, hasView);

  // Filters
  OnCommand(ID_FILTER_EDGE, [this] { OnFilter(ID_FILTER_EDGE); });
  OnCommand(ID_FILTER_EMBOSS, [this] { OnFilter(ID_FILTER_EMBOSS); });
  OnUpdate(ID_FILTER_EDGE, unlocked);
  OnUpdate(ID_FILTER_EMBOSS, unlocked);

  // View and zoom
  auto zoomRule = [view](float limit) {
    return [view, limit](qv::CCmdUI* ui) {
      CPicEditView* v = view();
      ui->Enable(v && std::round(v->GetZoom() * 100) / 100 != limit);
    };
  };
  OnCommand(ID_EDITOR_ZOOM_IN, [] {});
  OnCommand(ID_EDITOR_ZOOM_OUT, [] {});
  OnUpdate(ID_EDITOR_ZOOM_IN, zoomRule(16.f));
  OnUpdate(ID_EDITOR_ZOOM_OUT, zoomRule(0.05f));
  OnCommand(ID_STATUS_ZOOM_SLIDER, [this] { OnZoomSlider(); });
  OnCommand(ID_STATUS_ZOOM_PANE, [this, view] {
    if (view()) PopupToolZoomMenu(this, m_pZoomPane);
  });
  AddToolZoomPresetCommands(
      this, [view]() -> CLayeredViewWnd* { return view(); }, [this](UINT id) { OnZoomPreset(id); },
      [](CLayeredViewWnd* v) { return v->IsAutoZoom(); });
  auto grid = [view] {
    if (CPicEditView* v = view()) {
      v->m_bShowGrid = !v->m_bShowGrid;
      v->RequestOverlay();
    }
  };
  OnCommand(ID_STATUS_GRID, grid);
  OnCommand(ID_VIEW_SHOW_GRID, grid);
  OnCommand(ID_VIEW_GRID_WIDTH, [this] { OnSetGridWidth(); });
  OnUpdate(ID_VIEW_SHOW_GRID, [view](qv::CCmdUI* ui) {
    CPicEditView* v = view();
    ui->Enable(v != nullptr);
    ui->SetCheck(v && v->m_bShowGrid);
  });
  OnCommand(ID_STATUS_HISTOGRAM, [this, view] {
    CPicEditView* v = view();
    if (v && v->GetCanvas().LayerListCount() > 0) ShowDlgHistogram(v->GetCanvas().GetImageCurrent(), this);
  });
  OnCommand(ID_STATUS_COPY_CLIPBOARD, [this] { OnCopyToClipboard(); });
  OnCommand(ID_STATUS_EMAIL, [this] { OnEmail(); });
  OnCommand(ID_TOOLBAR_EMAIL, [this] { OnEmail(); });
  OnUpdate(ID_TOOLBAR_EMAIL, hasLayers);
  OnCommand(ID_SKIN_BUTTON, [this] {
    CQVCaptionButton* b = m_pCaptionBar ? m_pCaptionBar->FindCaptionButton(ID_SKIN_BUTTON) : nullptr;
    if (!b) return;
    QRect r = b->GetScreenRect();
    qv::GetContextMenuManager()->ShowPopupMenu(522, QPoint(r.left(), r.bottom() + 2), this);
  });
  OnCommand(ID_VIEW_CUTOUT, [this] { OnCutoutInEffectTool(); });

  // Tools
  for (const ToolRow& t : kTools) {
    // Select all is a command of its own; the text tool opens the text sheet.
    if (t.command == ID_EDITOR_SELECT_ALL || t.command == ID_TOOL_TEXT) continue;
    const UINT id = t.command;
    OnCommand(id, [this, id] { SelectTool(id); });
    OnUpdate(id, [this, id](qv::CCmdUI* ui) { ui->SetRadio(m_toolSettings.m_nToolCommand == id); });
  }
}

bool CMainFrame::OnFileNew() {
  CDlgEditorCreateFile dlg;
  if (m_pWizard && m_pWizard->isVisible()) {
    dlg.m_dWidth = dlg.m_fWidthBase = 1600;
    dlg.m_dHeight = dlg.m_fHeightBase = 900;
  }
  dlg.m_bKeepRatio = m_toolSettings.m_bNewKeepRatio;
  dlg.m_bAutoTransparent = m_toolSettings.m_bNewAutoTransparent;
  if (dlg.DoModal() != qv::IDOK) return false;
  m_toolSettings.m_bNewKeepRatio = dlg.m_bKeepRatio;
  m_toolSettings.m_bNewAutoTransparent = dlg.m_bAutoTransparent;
  CChildFrame* c = NewDocumentWindow(NextUntitledTitle());
  if (!c) return false;
  CPicEditView* v = c->GetView();
  const QSize size = dlg.GetPixelSize();
  const RGBQUAD fill = dlg.GetFill();
  const bool ok = dlg.m_bPasteClipboard ? v->CreateCanvasFromClipboard()
                                        : v->CreateBlankCanvas(fill, std::max(1, size.width()),
                                                               std::max(1, size.height()), dlg.GetPixelsPerInch(),
                                                               fill.rgbReserved);
  if (!ok) {
    c->DestroyWindow();
    return false;
  }
  v->m_bNewDocument = 1;
  if (dlg.m_bAutoTransparent) v->m_bHasTransparency = 1;
  OnToolPoint();
  return true;
}

void CMainFrame::OnCutoutInEffectTool() {
  m_pView = GetActiveEditView();
  if (!m_pView) return;
  const CKXImage* current = m_pView->GetCanvas().GetImageCurrent();
  if (!current || !current->IsValid()) return;
  const CKXImage picture(*current);
  theToolsApp.OpenEffectTool();
  IEffectFrame* effect = theToolsApp.m_pEffectFrame;
  if (!effect) return;
  hide();
  // Closing the effect tool in this mode puts its picture into m_pView's layer.
  effect->SetOpenMode(EFFECT_OPEN_FROM_EDITOR);
  HideCaptionBar(effect);
  effect->CreateCanvasFromImage(picture);
  effect->ShowCutoutDialog();
  ShowCloseToReturnNotice();
}

void CMainFrame::OnFileOpen() {
  TStringW filter = GetOpenPictureFilter();
  QStringList paths;
  if (!ShowOpenFileDialog(this, Tr(u"Open"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()), true, &paths)) return;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& p : paths) {
      theToolsApp.SetOpenDirectory(W(p));
      OpenFileInEditor(W(p));
      theToolsApp.m_recentFiles.Add(p);
    }
    QApplication::restoreOverrideCursor();
  }
  if (CPicEditView* v = GetActiveEditView()) {
    v->RequestLayerList();
    v->RequestSecondPanel();
  }
  OnToolPoint();
}

void CMainFrame::OnSetGridWidth() {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  CDlgEditorGrid dlg;
  dlg.m_nCanvasWidth = v->GetCanvas().GetWidth();
  dlg.m_nCanvasHeight = v->GetCanvas().GetHeight();
  dlg.m_nPreset = v->m_nGridUnit;
  dlg.m_nWidth = int(v->m_fGridWidth);
  dlg.m_nHeight = int(v->m_fGridHeight);
  dlg.m_fExactWidth = v->m_fGridWidth;
  dlg.m_fExactHeight = v->m_fGridHeight;
  if (dlg.DoModal() != qv::IDOK) return;
  v->m_bShowGrid = true;
  if (dlg.m_fExactWidth != 0.f) {
    v->m_fGridWidth = dlg.m_fExactWidth;
    v->m_fGridHeight = dlg.m_fExactHeight;
  } else {
    v->m_fGridWidth = float(std::max(1, dlg.m_nWidth));
    v->m_fGridHeight = float(std::max(1, dlg.m_nHeight));
  }
  v->m_nGridUnit = dlg.m_nPreset;
  v->RequestOverlay();
}

BOOL CMainFrame::OnShowPopupMenu(qv::CQVMenu* menu) {
  theToolsApp.m_recentFiles.UpdateMenu(this, menu, Tr(u"Recent File"));
  return qv::CMDIFrameWnd::OnShowPopupMenu(menu);
}

void CMainFrame::OnCopyToClipboard() {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  CKXImage merged;
  if (!v->GetCanvas().MergeAllLayerToImage(merged) || !merged.IsValid()) return;
  // Only the plain picture: the whole merged canvas.
  auto* data = new QMimeData;
  data->setImageData(merged.ToQImage());
  QApplication::clipboard()->setMimeData(data);
  if (!QApplication::clipboard()->mimeData() || !QApplication::clipboard()->mimeData()->hasImage())
    MyMessageBox(Tr(u"Unable to set clipboard data"), this, QVMB_INFO);
}

void CMainFrame::OnEmail() {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  if (v->IsModified()) v->m_strDocPath.IsEmpty() ? v->SaveAs(Tr(u"Save")) : v->Save();
  // The mail follows in every case, also after a cancelled save.
  v->Email(v->GetLastWritten());
}

void CMainFrame::OnResize() {
  CPicEditView* v = GetActiveEditView();
  if (!v || v->GetCanvas().GetWidth() <= 0) return;
  CQVCanvas& c = v->GetCanvas();
  c.SetCurrentLayer(0);
  int w = c.GetWidth(), h = c.GetHeight();
  int dpi = int(c.GetGeometry().nXDPI);
  const float zoom = v->GetZoom();
  const bool autoZoom = v->IsAutoZoom();
  if (!ShowDlgResize(w, h, dpi, m_toolSettings.m_bResizeKeepAspect, 0, this)) return;
  if (!c.ResizeCanvas(w, h, dpi)) return;
  v->RefreshCanvas();
  if (autoZoom) {
    v->ZoomFit();
  } else {
    v->SetZoom(zoom);
    v->ZoomView();
  }
  v->RequestRecompose();
}

void CMainFrame::OnFilter(UINT id) {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  id == ID_FILTER_EDGE ? v->ApplyEdge() : v->ApplyEmboss();
}
