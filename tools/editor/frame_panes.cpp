// The editor frame's function panes and their View > Window toggles, the
// drop-down tool groups and the object toolbar, the hand-overs to the page
// and crop tools, and File > From Camera.
#include <QAction>
#include <QApplication>
#include <QDesktopWidget>
#include <QTimer>

#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/lists/file_info_bar.h"
#include "tools/editor/child_frame.h"
#include "tools/editor/dock_toolbar.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/func_panes.h"
#include "tools/editor/layer_bar.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/material_view.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/wizard_page.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/lists/frame_listview.h"
#include "tools/shell/color_picker.h"
#include "tools/shell/quorvane_tools_app.h"

using editor::Tr;

namespace {

// The tool groups: their buttons, pictures, text and the button each takes the place of.
struct GroupRow {
  UINT resource;
  std::vector<UINT> tools;
  UINT bitmap;
  const char16_t* text;
};
const GroupRow kGroups[4] = {
    {285, {ID_TOOL_SELECT_RECT, ID_TOOL_SELECT_CIRCLE, ID_TOOL_SELECT_ROUND, ID_TOOL_SELECT_LOVE}, IDB_SELECT_TOOLS,
     u"Select Tool"},
    {303, {ID_TOOL_MOSAIC, ID_TOOL_GRAY, ID_TOOL_BLUR_BRUSH}, IDB_BRUSH_TOOLS, u"Mosaic Tool"},
    {289, {ID_TOOL_BLUR, ID_TOOL_SHARPEN}, IDB_BLUR_TOOLS, u"Blur Tool"},
    {511, {ID_TOOL_LIGHTEN, ID_TOOL_DARKEN}, IDB_LIGHT_TOOLS, u"Light Tool"},
};

}  // namespace

bool CMainFrame::CreateToolGroups() {
  for (int i = 0; i < 4; ++i) {
    const GroupRow& g = kGroups[i];
    auto* group = new qv::CToolBar(this);
    group->setObjectName(QStringLiteral("ToolGroup%1").arg(g.resource));
    group->hide();
    if (!group->LoadToolBar(this, g.resource, g.tools, g.bitmap, g.bitmap, QSize(24, 24))) return false;
    if (!m_pToolsBar->ReplaceWithDropDown(g.tools.front(), group, Tr(g.text))) return false;
    m_pToolGroups[i] = group;
  }
  // The colour button sends the chosen colours to the frame as WM_APP+1.
  auto* colors = new CShopToolbarColorPicker;
  colors->LoadStrip();
  if (!m_pToolsBar->ReplaceButton(ID_TOOL_COLOR, colors)) return false;

  m_pAlignBar = new CQVToolbar(this);
  m_pAlignBar->setObjectName(QStringLiteral("AlignBar"));
  if (!m_pAlignBar->CreateEx(this, ID_BAR_STANDARD) ||
      !m_pAlignBar->LoadToolBar({ID_TOOL_OBJECT_POINT, ID_LAYER_GROUP, ID_LAYER_UNGROUP, ID_ALIGN_LEFT, ID_ALIGN_RIGHT,
                                 ID_ALIGN_TOP, ID_ALIGN_BOTTOM},
                                IDB_ALIGN_BAR, IDB_ALIGN_BAR, true))
    return false;
  m_pAlignBar->setWindowTitle(Tr(u"Object"));
  return true;
}

int CMainFrame::PaneColumnWidth(int workWidth) {
  // Two thumbnail columns where the screen is wide; a narrow screen keeps
  // three quarters of its width for the documents.
  return std::min(CalcThumbnailPaneWidth(140), std::max(220, workWidth / 4));
}

bool CMainFrame::CreatePanes() {
  const QRect work = QApplication::desktop() ? QApplication::desktop()->availableGeometry(this) : QRect();
  const int w = PaneColumnWidth(work.width() > 0 ? work.width() : 1024);
  m_pMainBar = new CFuncMainBar(this);
  m_pFilterBar = new CFuncFilterBar(this);
  m_pMaterialBar = new CFuncMaterialBar(this);
  m_pFrameBar = new CFuncFrameBar(this);
  struct {
    CQVDockingControlBar* pane;
    const char16_t* caption;
    UINT id;
  } const rows[] = {{m_pMainBar, u"Light Shadow", ID_BAR_MAIN},
                    {m_pFilterBar, u"Filter", ID_BAR_FILTER},
                    {m_pMaterialBar, u"Material", ID_BAR_MATERIAL},
                    {m_pFrameBar, u"Frame", ID_BAR_FRAME}};
  for (const auto& r : rows) {
    if (!r.pane->Create(Tr(r.caption), this, QSize(w, w), r.id, Qt::RightDockWidgetArea)) return false;
    r.pane->FloatCenter(0.6);
    if (r.pane != m_pMainBar) r.pane->AttachToTabWnd(m_pMainBar, false);
  }
  // The layers under the panes' tabs, in the same column (added after them).
  m_pLayerBar = new CLayerBar(this);
  if (!m_pLayerBar->Create(Tr(u"Layer List View"), this, QSize(w, 170), ID_BAR_LAYER, Qt::RightDockWidgetArea))
    return false;
  resizeDocks({m_pMainBar}, {w}, Qt::Horizontal);
  // A pane shown again catches up with the document.
  for (QDockWidget* pane : std::initializer_list<QDockWidget*>{m_pMainBar, m_pFilterBar, m_pFrameBar})
    QObject::connect(pane, &QDockWidget::visibilityChanged, this, [this](bool shown) {
      // Once the tab has been laid out in front.
      if (shown) QTimer::singleShot(0, this, [this] { UpdateFunctionPanes(); });
    });
  m_pFileInfoBar = new CPicFileInfoBar(this);
  if (!m_pFileInfoBar->Create(Tr(u"File Information"), this, QSize(400, 600), ID_BAR_FILE_INFO,
                              Qt::RightDockWidgetArea))
    return false;
  m_pFileInfoBar->setAllowedAreas(Qt::RightDockWidgetArea);
  m_pFileInfoBar->hide();
  // The column keeps its width when the frame is first laid out.
  QTimer::singleShot(0, this, [this, w] {
    if (!m_pMainBar) return;
    resizeDocks({m_pMainBar}, {w}, Qt::Horizontal);
    // "Light Shadow" is the tab in front.
    m_pMainBar->raise();
  });
  // The lists' sample pictures; they follow the documents from here on.
  m_pMainBar->GetList()->UpdateSampleImage();
  m_pFilterBar->GetList()->UpdateSampleImage();
  return true;
}

QDockWidget* CMainFrame::PaneOfCommand(UINT id) const {
  switch (id) {
    case ID_WINDOW_LAYER: return m_pLayerBar;
    case ID_WINDOW_MAIN: return m_pMainBar;
    case ID_WINDOW_FILTER: return m_pFilterBar;
    case ID_WINDOW_MATERIAL: return m_pMaterialBar;
    case ID_WINDOW_FRAME: return m_pFrameBar;
    default: return nullptr;
  }
}

void CMainFrame::OnTogglePane(UINT id) {
  QDockWidget* pane = PaneOfCommand(id);
  if (!pane) return;
  const bool show = !pane->isVisible();
  ShowControlBar(pane, show, show, TRUE);
  if (show) pane->raise();
}

void CMainFrame::StopPanes() {
  if (m_pMainBar && m_pMainBar->GetList()) m_pMainBar->GetList()->StopAll();
  if (m_pFilterBar && m_pFilterBar->GetList()) m_pFilterBar->GetList()->StopAll();
  if (m_pFrameBar && m_pFrameBar->GetList()) m_pFrameBar->GetList()->StopAll();
  if (m_pWizard) {
    delete m_pWizard;
    m_pWizard = nullptr;
  }
}

void CMainFrame::UpdateFunctionPanes() {
  CPicEditView* v = GetActiveEditView();
  if (!v || GetEditorMainFrame() != this || !v->m_bLayersChanged) return;
  // Hidden lists, and those behind another tab, wait until they are shown.
  auto shown = [](QDockWidget* pane) { return pane && pane->isVisible() && !pane->visibleRegion().isEmpty(); };
  if (shown(m_pMainBar)) m_pMainBar->GetList()->UpdateSampleImage();
  if (shown(m_pFilterBar)) m_pFilterBar->GetList()->UpdateSampleImage();
  if (shown(m_pFrameBar)) m_pFrameBar->GetList()->ReloadAllListItemImage();
}

// ---------------------------------------------------------------- hand-overs

QString CMainFrame::SendToBlockReason(UINT id) const {
  const ToolKind kind = id == ID_VIEW_PAGE ? ToolKind::Page : id == ID_VIEW_CUTOUT ? ToolKind::Effect : ToolKind::Split;
  if (!theToolsApp.IsToolAvailable(kind)) return ToolNotAvailableText(kind);
  return QString();
}

bool CMainFrame::OnSendToPage() {
  m_pView = GetActiveEditView();
  if (!m_pView || !SendToBlockReason(ID_VIEW_PAGE).isEmpty()) return false;
  const CKXImage picture(m_pView->GetCanvas().GetImageCanvas());
  if (!picture.IsValid()) return false;
  theToolsApp.OpenPageTool();
  IPageFrame* page = theToolsApp.m_pPageFrame;
  if (!page) return false;
  hide();
  page->SetOpenMode(PAGE_OPEN_FROM_EDITOR);
  HideCaptionBar(page);
  page->AddImage(picture);
  ShowCloseToReturnNotice();
  return true;
}

bool CMainFrame::OnSendToCrop() {
  m_pView = GetActiveEditView();
  if (!m_pView || !SendToBlockReason(ID_VIEW_SPLIT).isEmpty()) return false;
  if (!m_pView->ConfirmConvertToImageLayer()) return false;
  const CKXImage* current = m_pView->GetCanvas().GetImageCurrent();
  if (!current || !current->IsValid()) return false;
  const CKXImage picture(*current);
  theToolsApp.OpenCropTool();
  ISplitFrame* split = theToolsApp.m_pSplitFrame;
  if (!split) return false;
  hide();
  split->SetOpenMode(SPLIT_OPEN_FROM_EDITOR);
  HideCaptionBar(split);
  split->OpenImage(picture);
  ShowCloseToReturnNotice();
  return true;
}

// ---------------------------------------------------------------- camera

bool CMainFrame::OnFromCamera() {
  ICameraRunner* camera = GetCameraRunner();
  if (!camera) return false;
  theToolsApp.m_cmdUI.m_lstFiles.RemoveAll();
  TStringW snapshot;
  int openWith = 0;
  // The dialog writes the frame it shows on OK.
  if (!camera->Run(this, false, snapshot, openWith) || snapshot.IsEmpty()) return false;
  const bool ok = OpenFileInEditor(snapshot.c_str());
  if (CPicEditView* v = GetActiveEditView()) {
    v->RequestLayerList();
    v->RequestSecondPanel();
  }
  OnToolPoint();
  return ok;
}

void CMainFrame::RegisterPaneCommands() {
  for (UINT id : {ID_WINDOW_LAYER, ID_WINDOW_MAIN, ID_WINDOW_FILTER, ID_WINDOW_MATERIAL, ID_WINDOW_FRAME}) {
    OnCommand(id, [this, id] { OnTogglePane(id); });
    OnUpdate(id, [this, id](qv::CCmdUI* ui) {
      QDockWidget* pane = PaneOfCommand(id);
      ui->SetCheck(pane && pane->isVisible());
    });
  }
  OnCommand(ID_VIEW_PAGE, [this] { OnSendToPage(); });
  OnCommand(ID_VIEW_SPLIT, [this] { OnSendToCrop(); });
  OnCommand(ID_VIEW_SEND_NONE, [] {});
  // Enabled with a document of at least one layer, when the editor works for
  // no other tool and the receiving tool is in the build; the reason shows as the hint.
  auto sendTo = [this](qv::CCmdUI* ui) {
    CPicEditView* v = GetActiveEditView();
    const QString reason = SendToBlockReason(ui->m_nID == ID_VIEW_SEND_NONE ? ID_VIEW_PAGE : ui->m_nID);
    ui->Enable(v && v->GetCanvas().LayerListCount() > 0 &&
               (m_nOpenMode == TOOL_OPEN_MODE_PLAIN || m_nOpenMode == EDITOR_OPEN_CMDLINE) && reason.isEmpty());
    // The hint only while it is off (menus show no empty hint).
    if (QAction* a = FindAction(ui->m_nID)) {
      a->setToolTip(reason);
      a->setStatusTip(reason);
    }
    if (CQVCaptionButton* b = m_pCaptionBar ? m_pCaptionBar->FindCaptionButton(ui->m_nID) : nullptr)
      b->setToolTip(reason.isEmpty() ? Tr(ui->m_nID == ID_VIEW_SPLIT ? u"Crop" : u"Cutout") : reason);
  };
  for (UINT id : {ID_VIEW_PAGE, ID_VIEW_SEND_NONE, ID_VIEW_SPLIT, ID_VIEW_CUTOUT}) OnUpdate(id, sendTo);
  OnCommand(ID_EDITOR_FROM_CAMERA, [this] { OnFromCamera(); });
  OnUpdate(ID_EDITOR_FROM_CAMERA, [](qv::CCmdUI* ui) {
    ICameraRunner* camera = GetCameraRunner();
    ui->Enable(camera && camera->CountDevices() > 0);
  });
}
