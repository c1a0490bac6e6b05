/*
 * Runs the window of the split and crop tool, from creating its bars to handing its picture back
 * on closing. The mode flag lives in the settings bar, and it decides whether a picture gets a
 * grid of pieces or a crop rectangle. The commands registered in the constructor act on the view's
 * canvas, and a change of size then has to reach the settings bar and the preview as well.
 * Pictures leave as exported files or as images given to another tool, which is shown while this
 * window hides. The open mode records who opened the window and so decides where closing leads.
 */
#include "tools/layout/split/main_frame_split.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

#include "kximage/kximage.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/timer_toolbar_button.h"
#include "kxuilib/controls/picture_ctrls.h"
#include "kxuilib/model/history_step.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/shell/send_mail.h"
#include "platform/ui/menu.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/status_bar.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/layer_commands.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/split/dialog_bar_split.h"
#include "tools/layout/split/split_bars.h"
#include "tools/layout/split/split_ids.h"
#include "tools/layout/split/split_view.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tool_status_bar.h"

using editor::Q;
using editor::Tr;
using editor::W;

// Null while another tool is the main window, even if a split window exists. It works because
// OnActivate stores this frame in m_pMainWnd and ShowTool replaces it.
CMainFrameSplit* GetSplitMainFrame() { return dynamic_cast<CMainFrameSplit*>(theToolsApp.m_pMainWnd); }

namespace {

// PopMenu passes the same table to the popup and to its translation, so an entry added here needs
// no second list.
qv::MenuTable SplitMenu() {
  return {{ID_SPLIT_TO_EDITOR, u"Editor"},
          {ID_SPLIT_TO_PAGE, u"Page"},
          {0},
          {0, u"Window",
           {{ID_SPLIT_SHOW_SETTINGS, u"Split bar"}, {ID_SPLIT_SHOW_PREVIEW, u"Preview bar"}, {ID_SPLIT_SHOW_LIST, u"Batch"}}},
          {0},
          {ID_SPLIT_PRINT, u"Print"},
          {0},
          {ID_SPLIT_RECENT_FILE, u"Recent File"},
          {0},
          {ID_SPLIT_EXIT, u"Exit"}};
}

// Besides raising the window, m_pMainWnd must move to it: GetSplitMainFrame reads that pointer,
// and the split frame is about to be destroyed when OnClose calls this.
void ShowTool(IToolFrame* tool) {
  qv::CFrameWnd* f = tool->GetFrame();
  f->show();
  f->raise();
  f->activateWindow();
  theToolsApp.m_pMainWnd = f;
}

}  // namespace

// Commands are registered before the view or a bar exists. The handlers capture only this and read
// the members when they run, so the order is harmless as long as they cope with null members.
CMainFrameSplit::CMainFrameSplit() {
  setObjectName(QStringLiteral("CMainFrameSplit"));
  RegisterCommands();
}

CMainFrameSplit::~CMainFrameSplit() {
  // OnClose clears the pointer itself. The comparison keeps a late destructor from wiping the
  // pointer to a newer split frame.
  if (theToolsApp.m_pSplitFrame == this) theToolsApp.m_pSplitFrame = nullptr;
}

bool CMainFrameSplit::LoadFrame() {
  // The settings section is named before the window is created; OnActivate uses the same name for
  // the registry base, so the two must stay equal.
  SetWorkspaceBase(u"Split Settings");
  return Create(Tr(u"Crop"));
}

// Builds the view first, then the toolbar, the panes and the status bar; -1 reports the first part
// that fails. The texts and the mode come last because they work on the finished bars.
int CMainFrameSplit::OnCreate() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  // Panes take a fifth of the work area but never less than 350 pixels: 1755 / 5 = 351 is the
  // first computed width, 1920 gives 384, and the 1280 fallback gives 350.
  const int paneWidth = work.width() < 1755 ? 350 : work.width() / 5;
  const int paneHeight = work.height() / 4;
  if (!theToolsApp.m_hIcon.isNull()) setWindowIcon(theToolsApp.m_hIcon);
  if (!CreateCaptionBar()) return -1;
  m_pView = new CSplitView(this, this);
  setCentralWidget(m_pView);
  SetActiveView(m_pView);
  if (!CreateToolbar()) return -1;
  m_pListBar = new CSplitListBar(this);
  if (!m_pListBar->Create(Tr(u"Batch"), this, QSize(paneWidth / 2, paneHeight), ID_SPLIT_LIST_BAR,
                          Qt::RightDockWidgetArea))
    return -1;
  m_pSettingsBar = new CDialogBarSplit(this);
  if (!m_pSettingsBar->Create(Tr(u"Split bar"))) return -1;
  m_pSettingsBar->resize(paneWidth, 300);
  m_pSettingsBar->show();
  m_pPreviewBar = new CSplitPreviewBar(this);
  if (!m_pPreviewBar->Create(Tr(u"Preview"), this, QSize(paneWidth, paneHeight), ID_SPLIT_PREVIEW_BAR,
                             Qt::RightDockWidgetArea))
    return -1;
  // The preview is placed relative to the settings bar, so that bar must have been created by now.
  m_pPreviewBar->DockPaneBeside(m_pSettingsBar, Qt::Vertical);
  m_pPreviewBar->FloatCenter(0.5);
  ST_ToolStatusBar made;
  if (!CreateLayoutStatusBar(this, &made)) return -1;
  m_pStatusBar = made.bar;
  m_pZoomSlider = made.slider;
  m_pZoomPane = made.zoomPane;
  SetAccelerators({{QKeySequence(Qt::CTRL + Qt::Key_P), ID_SPLIT_PRINT},
                   {QKeySequence(Qt::CTRL + Qt::Key_S), ID_SPLIT_SAVE},
                   {QKeySequence(Qt::CTRL + Qt::Key_O), ID_SPLIT_OPEN},
                   {QKeySequence(Qt::CTRL + Qt::Key_Y), ID_SPLIT_REDO},
                   {QKeySequence(Qt::CTRL + Qt::Key_Z), ID_SPLIT_UNDO},
                   {QKeySequence(Qt::CTRL + Qt::Key_Up), ID_SPLIT_ZOOM_IN},
                   {QKeySequence(Qt::CTRL + Qt::Key_Down), ID_SPLIT_ZOOM_OUT}});
  // Replaces some titles given above: the preview pane changes from "Preview" to "Image" and the
  // toolbar from "Standard" to "Toolbar".
  TranslateMenuBar();
  // A new window starts in Crop mode.
  m_pSettingsBar->OnCrop();
  return 0;
}

bool CMainFrameSplit::CreateCaptionBar() {
  m_pCaptionBar = CreateToolCaptionBar(this, ID_SPLIT_CAPTION_BAR,
                                       {{u"Menu", ID_SPLIT_MENU_BUTTON, CAPTION_ICON_MENU, true},
                                        {u"Editor", ID_SPLIT_TO_EDITOR, CAPTION_ICON_EDITOR},
                                        {u"Page", ID_SPLIT_TO_PAGE, CAPTION_ICON_PAGE},
                                        {u"Skin", ID_SPLIT_SKIN_BUTTON, CAPTION_ICON_SKIN}});
  return m_pCaptionBar != nullptr;
}

// The zoom buttons are replaced only after LoadToolBar has put the plain ones in place. Their
// timer id is the command id itself, which is how WindowProc can pass wParam straight on to the
// zoom helper.
bool CMainFrameSplit::CreateToolbar() {
  m_pToolBar = new CQVToolbar(this);
  m_pToolBar->setObjectName(QStringLiteral("SplitToolBar"));
  if (!m_pToolBar->CreateEx(this, ID_SPLIT_TOOLBAR) ||
      !m_pToolBar->LoadToolBar({ID_SPLIT_OPEN, ID_SPLIT_SAVE, 0, ID_SPLIT_PRINT, ID_SPLIT_EMAIL, 0, ID_SPLIT_UNDO,
                                ID_SPLIT_REDO, 0, ID_SPLIT_FLIP_H, ID_SPLIT_FLIP_V, ID_SPLIT_ROTATE_LEFT,
                                ID_SPLIT_ROTATE_RIGHT, ID_SPLIT_ROTATE, 0, ID_SPLIT_ZOOM_IN, ID_SPLIT_ZOOM_OUT},
                               IDB_SPLIT_TOOLBAR, IDB_SPLIT_TOOLBAR, true, QSize(32, 32)))
    return false;
  m_pToolBar->setWindowTitle(Tr(u"Standard"));
  // Held down, the zoom buttons repeat every 80 ms (WM_TIMER with their ids).
  m_pToolBar->ReplaceButton(ID_SPLIT_ZOOM_IN, CQVTimerToolbarButton(ID_SPLIT_ZOOM_IN, 11, this, ID_SPLIT_ZOOM_IN, 80));
  m_pToolBar->ReplaceButton(ID_SPLIT_ZOOM_OUT,
                            CQVTimerToolbarButton(ID_SPLIT_ZOOM_OUT, 12, this, ID_SPLIT_ZOOM_OUT, 80));
  return true;
}

// Sets the texts again in the current language. Each bar is tested because it may not exist;
// buttons are found by command id, so reordering the toolbar does not break their texts. The
// window title follows the mode flag.
void CMainFrameSplit::TranslateMenuBar() {
  if (m_pSettingsBar) {
    m_pSettingsBar->FillControls();
    m_pSettingsBar->setWindowTitle(Tr(u"Split bar"));
  }
  if (m_pPreviewBar) m_pPreviewBar->setWindowTitle(Tr(u"Image"));
  if (m_pListBar) {
    m_pListBar->setWindowTitle(Tr(u"Batch"));
    m_pListBar->TranslateTexts();
  }
  if (m_pToolBar) {
    m_pToolBar->setWindowTitle(Tr(u"Toolbar"));
    m_pToolBar->SetToolBarBtnText(m_pToolBar->CommandToIndex(ID_SPLIT_OPEN), Tr(u"Open"));
    m_pToolBar->SetToolBarBtnText(m_pToolBar->CommandToIndex(ID_SPLIT_SAVE), Tr(u"Save"));
    m_pToolBar->update();
  }
  setWindowTitle(GetSplitFlag() ? Tr(u"Split") : Tr(u"Crop"));
}

void CMainFrameSplit::ChangeSkin() {
  // The shell re-skins the start page after this window.
  if (m_pView) {
    m_pView->ChangeSkin();
    m_pView->RequestRecompose();
  }
}

void CMainFrameSplit::OnActivate(UINT state, qv::CWnd* other, BOOL minimized) {
  qv::CFrameWnd::OnActivate(state, other, minimized);
  // Losing activation changes nothing. On gaining it, the registry base and the main window
  // pointer move here, so settings go to this tool's section and GetSplitMainFrame finds this
  // window.
  if (state == qv::WA_INACTIVE) return;
  theToolsApp.SetRegistryBase(u"Split Settings");
  theToolsApp.m_pMainWnd = this;
}

BOOL CMainFrameSplit::GetToolbarButtonToolTipText(UINT id, QString& text) {
  // Only the page button has a text of its own here; the other ids get the texts shared by the
  // layout tools.
  if (id == ID_SPLIT_TO_PAGE) {
    text = Tr(u"Split the picture to page");
    return TRUE;
  }
  return GetLayoutToolTipText(id, text);
}

void CMainFrameSplit::SetStatusText(UINT paneId, const QString& text) {
  // A missing status bar or an unknown pane id is ignored, so callers may report before the bar is
  // made; GetStatusText answers an empty string in the same cases.
  if (qv::CStatusBarPane* p = m_pStatusBar ? m_pStatusBar->FindPane(paneId) : nullptr) {
    p->SetText(text);
    p->Redraw();
  }
}

QString CMainFrameSplit::GetStatusText(UINT paneId) const {
  qv::CStatusBarPane* p = m_pStatusBar ? m_pStatusBar->FindPane(paneId) : nullptr;
  return p ? p->GetText() : QString();
}

// A true result also proves that m_pView is set. Many methods below rely on this and use the view
// with no further test.
bool CMainFrameSplit::HasLayers() const { return m_pView && m_pView->HasLayers(); }

// The settings bar owns the mode. Before it exists the answer is 0, which reads as Crop.
int CMainFrameSplit::GetSplitFlag() const { return m_pSettingsBar ? m_pSettingsBar->m_bSplitMode : 0; }

void CMainFrameSplit::SetSplitFlag(int flag) {
  // Only stores the flag, as 0 or 1, and lays nothing out; OnSplit and OnCrop go through the bar's
  // own handlers instead.
  if (m_pSettingsBar) m_pSettingsBar->m_bSplitMode = flag ? 1 : 0;
}

void CMainFrameSplit::OnSplit() {
  if (m_pSettingsBar) m_pSettingsBar->OnSplit();
}

void CMainFrameSplit::OnCrop() {
  if (m_pSettingsBar) m_pSettingsBar->OnCrop();
}

void CMainFrameSplit::TakePictureSize() {
  if (m_pSettingsBar && m_pView) m_pSettingsBar->SetPictureSize(m_pView->GetCanvas().GetWidth(), m_pView->GetCanvas().GetHeight());
}

// ---------------------------------------------------------------- pictures

namespace {
// Rebuilds the settings for the picture now shown. Only Split has a grid to apply, and it is
// applied after the layout. Callers that change the size through TakePictureSize do so first, so
// that the layout sees the new size.
void LayOutForMode(CDialogBarSplit* bar) {
  if (bar->m_bSplitMode) {
    bar->LayoutForSplit();
    bar->ApplyGrid();
  } else {
    bar->LayoutForCrop();
  }
}
}  // namespace

bool CMainFrameSplit::OpenPicture(const WCHAR* path, bool notify) {
  if (!m_pView || !path || !*path) return false;
  // The copy must be made before LoadPicture, which could change the string that path points to.
  const TStringW file(path);  // path may be the view's own member
  m_pView->GetCanvas().InitScroll();
  // Both paths are set only after the load succeeded, so after a failed load they still name the
  // former picture.
  if (!m_pView->LoadPicture(file.c_str())) return false;
  m_pView->m_strCurrentPath = file;
  m_pView->m_strDocPath = file;
  TakePictureSize();
  LayOutForMode(m_pSettingsBar);
  // The preview is reset before it is updated, so it starts afresh with the new picture. The
  // result of the update is not the result of the open: from here on the picture counts as opened.
  if (m_pPreviewBar) m_pPreviewBar->GetPreview()->Reset();
  m_pView->UpdatePreview(notify);
  return true;
}

bool CMainFrameSplit::OpenImage(const CKXImage& image) {
  if (!m_pView || !m_pView->SetImage(image)) return false;
  // Another tool's picture has no file: Reset image and the export's title know it so.
  m_pView->m_strCurrentPath.Empty();
  m_pView->m_strDocPath.Empty();
  LayOutForMode(m_pSettingsBar);
  if (m_pPreviewBar) m_pPreviewBar->GetPreview()->Reset();
  // The preview's answer (no rectangle yet in Crop mode) is not the open's.
  m_pView->UpdatePreview(true);
  return true;
}

bool CMainFrameSplit::SetViewImage(const CKXImage& picture) {
  // Unlike OpenImage this keeps the current path, so the picture is still matched with its row in
  // the file list on export.
  if (!m_pView || !m_pView->SetImage(picture)) return false;
  // The editor may hand back another size (a turn, a crop): the grid and the
  // preview follow it, or the export would cut the old grid.
  LayOutForMode(m_pSettingsBar);
  if (m_pPreviewBar) m_pPreviewBar->GetPreview()->Reset();
  m_pView->UpdatePreview(false);
  return true;
}

// Each chosen file joins the list but only the last one is shown: choosing a, b and c adds three
// rows and opens c. The others are read from disk at export.
void CMainFrameSplit::OnFileOpen() {
  TStringW filter = GetOpenPictureFilter();
  QStringList paths;
  if (!ShowOpenFileDialog(this, Tr(u"Open"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()), true, &paths) ||
      paths.isEmpty())
    return;
  // New files mean that an earlier export no longer counts, so closing asks again.
  m_bExported = 0;
  for (const QString& p : paths) {
    m_pListBar->AddFile(p);
    theToolsApp.SetOpenDirectory(W(p));
  }
  bool ok;
  {
    LayoutWaitCursor wait;
    ok = OpenPicture(W(paths.last()), true);
  }
  if (ok)
    theToolsApp.m_recentFiles.Add(paths.last());
  else
    ShowFailToLoad(W(paths.last()), this);
}

void CMainFrameSplit::OnFileSave() {
  if (!HasLayers()) return;
  // In Crop mode the canvas is cut to the handles first, because ExportCropRow writes the shown
  // picture whole and applies the margins to the other rows only. Without a rectangle there is
  // nothing to cut.
  if (!GetSplitFlag() && !m_pView->GetCropRect().isEmpty()) m_pView->CropToHandles();
  ExportPieces();
}

void CMainFrameSplit::OnEmail() {
  if (!HasLayers()) return;
  // Files of the last export are sent again without asking; only an empty list starts an export.
  // If that is cancelled or the shown picture is not fully written, no mail is made.
  if (m_exportedFiles.isEmpty() && !ExportPieces()) return;
  if (m_exportedFiles.isEmpty()) return;
  TStringList files;
  for (const QString& f : m_exportedFiles) files.AddTail(TStringW(W(f)));
  SendMail(files);
}

void CMainFrameSplit::OnCopy() {
  if (HasLayers()) CopyMergedCanvasToClipboard(m_pView->GetCanvas(), this);
}

void CMainFrameSplit::OnUndoRedo(bool undo) {
  if (!m_pView) return;
  // A step may bring back another size, such as 800x600 after a quarter turn to 600x800, so the
  // settings bar takes the size anew before the view and preview are refreshed.
  if (undo ? m_pView->Undo() : m_pView->Redo()) {
    TakePictureSize();
    m_pView->SetViewRect();
    m_pView->UpdatePreview(false);
  }
}

void CMainFrameSplit::OnFlip(bool vertical) {
  // A flip keeps width and height, so the size and the grid stay valid and only the preview needs
  // an update.
  if (!HasLayers()) return;
  vertical ? m_pView->FlipLayerVertical() : m_pView->FlipLayerHorizontal();
  m_pView->UpdatePreview(false);
}

// Turns the canvas layer's picture by 90 degrees. Width and height swap, so scroll position, view
// rectangle, picture size and grid are all renewed afterwards, the size before the layout that
// depends on it.
void CMainFrameSplit::OnQuarterTurn(bool right) {
  if (!m_pView) return;
  CQVCanvas& c = m_pView->GetCanvas();
  CLayerInfo* l = c.GetCanvasLayer();
  if (!l) return;
  // A step of its own: an Undo after it never mixes the sizes before and after.
  CHistoryStep step(c, l, m_pView->IsHistoryOn());
  CKXImage turned(l->Image());
  // The canvas is touched only if the turn worked. On either failure the history step is dropped,
  // or Undo would offer a step that changed nothing.
  if (!(right ? turned.RotateRight() : turned.RotateLeft()) || !c.UpdateCanvas(turned)) {
    step.Drop();
    return;
  }
  // The layer is fetched again, since the pointer taken before UpdateCanvas may no longer be the
  // canvas layer.
  if (CLayerInfo* nl = c.GetCanvasLayer()) nl->Backup();
  m_pView->GetScrollBar(true)->setValue(0);
  m_pView->GetScrollBar(false)->setValue(0);
  m_pView->SetViewRect();
  m_pView->RequestRecompose();
  TakePictureSize();
  LayOutForMode(m_pSettingsBar);
}

void CMainFrameSplit::OnRotate() {
  if (!m_pView || !m_pView->GetCanvas().GetCanvasLayer()) return;
  // A cancelled dialog leaves size and layout alone; an accepted one may have changed the canvas
  // size.
  if (!RunCanvasRotateDialog(m_pView)) return;
  TakePictureSize();
  LayOutForMode(m_pSettingsBar);
}

// ---------------------------------------------------------------- hand-overs

std::vector<CKXImage> CMainFrameSplit::CutGridPieces(int* rows, int* columns) {
  // Cuts the canvas layer by the view's cell size and works the counts out from the picture, not
  // from the settings bar. With no layer the result is empty and rows and columns are left unset,
  // so callers give them a start value.
  std::vector<CKXImage> pieces;
  CLayerInfo* l = m_pView ? m_pView->GetCanvas().GetCanvasLayer() : nullptr;
  if (!l) return pieces;
  CKXImage& pic = l->Image();
  // At least one pixel per cell keeps the divisions below away from zero.
  const float pw = std::max(1.f, m_pView->m_fGridWidth), ph = std::max(1.f, m_pView->m_fGridHeight);
  const int W = int(pic.GetWidth()), H = int(pic.GetHeight());
  // Rounds to the nearest count: a height of 1000 with cells of 333.3 gives 3.0003 + 0.5, floored
  // to 3. The clamp ensures at least one row and at most kMaxGridCount.
  const int R = std::clamp(int(std::floor(H / ph + 0.5f)), 1, split::kMaxGridCount);
  const int C = std::clamp(int(std::floor(W / pw + 0.5f)), 1, split::kMaxGridCount);
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      CKXImage piece;
      // Cell sizes lose their fraction here, 333.3 becoming 333. A cell that cannot be cut is left
      // out, so the vector may hold fewer than R * C pieces, in row order.
      if (pic.CropImage(long(pw), long(ph), r, c, &piece)) pieces.push_back(std::move(piece));
    }
  if (rows) *rows = R;
  if (columns) *columns = C;
  return pieces;
}

void CMainFrameSplit::SendToEditor() {
  CKXImage merged;
  // The picture is merged before the editor opens, and this window hides only once the editor has
  // accepted it. A failure on the way therefore leaves the tool visible with its picture.
  if (!HasLayers() || !m_pView->GetCanvas().MergeAllLayerToImage(merged) || !merged.IsValid()) return;
  theToolsApp.OpenEditor();
  IEditorFrame* editor = theToolsApp.m_pEditorFrame;
  if (!editor) return;
  if (!editor->NewDocumentFromImage(merged)) return;
  hide();
  editor->SetOpenMode(EDITOR_OPEN_FROM_SPLIT);
  HideCaptionBar(editor);
  ShowCloseToReturnNotice();
}

void CMainFrameSplit::SendToPageTool() {
  if (!HasLayers()) return;
  std::vector<CKXImage> pieces;
  // Split sends the grid as one image per piece, Crop the merged canvas as a single image. The
  // pieces are complete before the page tool opens, so an empty result changes nothing on screen.
  if (GetSplitFlag()) {
    pieces = CutGridPieces(nullptr, nullptr);
  } else {
    CKXImage merged;
    if (!m_pView->GetCanvas().MergeAllLayerToImage(merged)) return;
    pieces.push_back(std::move(merged));
  }
  if (pieces.empty()) return;
  theToolsApp.OpenPageTool();
  IPageFrame* page = theToolsApp.m_pPageFrame;
  if (!page) return;
  hide();
  page->SetOpenMode(PAGE_OPEN_FROM_SPLIT);
  HideCaptionBar(page);
  if (GetSplitFlag())
    page->AddImagePages(pieces);
  else
    page->AddImage(pieces.front());
  ShowCloseToReturnNotice();
}

void CMainFrameSplit::ExportToCombine() {
  if (!HasLayers()) return;
  int rows = 0, columns = 0;
  // Cuts by the grid whatever the mode flag says. The combine tool also gets the cell size,
  // truncated like the pieces themselves, and the row and column counts it needs to put them back
  // in place.
  std::vector<CKXImage> pieces = CutGridPieces(&rows, &columns);
  if (pieces.empty()) return;
  theToolsApp.OpenCombineTool();
  ICombineFrame* combine = theToolsApp.m_pCombineFrame;
  if (!combine) return;
  hide();
  combine->SetOpenMode(COMBINE_OPEN_FROM_SPLIT);
  combine->TakeSplitPieces(pieces, int(m_pView->m_fGridWidth), int(m_pView->m_fGridHeight), rows, columns);
  ShowCloseToReturnNotice();
}

// ---------------------------------------------------------------- closing

bool CMainFrameSplit::QuerySaveChanges() {
  // True means the window may close. Nothing is asked after a successful export, without a
  // picture, or when another tool opened the window, since OnClose then deals with the picture
  // itself.
  if (m_bExported || (m_nOpenMode != SPLIT_OPEN_ALONE && m_nOpenMode != SPLIT_OPEN_CMDLINE) || !HasLayers())
    return true;
  const int answer = qv::UiMessageBox(this, Tr(u"Save changes before continuing ?"), QString(), qv::MB_YESNOCANCEL);
  if (answer == qv::IDCANCEL) return false;
  // Cancel in the export dialog keeps the window and its picture.
  if (answer == qv::IDYES) return ExportPieces();
  return true;
}

// Hands the picture back to the tool that opened the window, or shows the start page. The merge
// has to come before DestroyWindow, while the view and its canvas still exist.
void CMainFrameSplit::OnClose() {
  if (m_bClosing) return;
  if (!QuerySaveChanges()) return;
  hide();
  CKXImage merged;
  const bool hasPicture = HasLayers() && m_pView->GetCanvas().MergeAllLayerToImage(merged) && merged.IsValid();
  bool shownBack = false;
  // shownBack stays false when the tool that opened this one is gone, so the start page appears
  // and the user is not left without a window. For a command line start it is set to true, because
  // the program ends and no start page is wanted.
  switch (m_nOpenMode) {
    case SPLIT_OPEN_FROM_EDITOR:
      if (IEditorFrame* editor = theToolsApp.m_pEditorFrame) {
        // Without a picture the editor's layer stays as it is.
        if (hasPicture) editor->ReplaceCurrentLayerPicture(merged);
        ShowTool(editor);
        shownBack = true;
      }
      break;
    case SPLIT_OPEN_FROM_EFFECT:
      if (IEffectFrame* effect = theToolsApp.m_pEffectFrame) {
        if (hasPicture) effect->CreateCanvasFromImage(merged);
        ShowTool(effect);
        shownBack = true;
      }
      break;
    case SPLIT_OPEN_CMDLINE:
      EndProgramFromTool();
      shownBack = true;
      break;
    default:
      break;
  }
  if (!shownBack) ShowStartPageAgain();
  // From here on a further close request returns at once. The application's pointer is cleared
  // before the window is destroyed so that no one reaches a dying frame through it.
  m_bClosing = true;
  theToolsApp.m_pSplitFrame = nullptr;
  DestroyWindow();
}

// ---------------------------------------------------------------- zoom

void CMainFrameSplit::UpdateZoomSlider() {
  if (HasLayers()) UpdateToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane);
}

void CMainFrameSplit::OnZoomSlider() { ApplyToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane); }

void CMainFrameSplit::OnZoomPreset(UINT id) { ApplyToolZoomPreset(id, m_pView, m_pZoomSlider, m_pZoomPane); }

LRESULT CMainFrameSplit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The zoom buttons' timers arrive here with the command id in wParam. The message still goes on
  // to the base class, which may have timers of its own.
  if (msg == WM_TIMER && m_pView && HasLayers()) HandleToolZoomTimer(wParam, m_pView);
  return qv::CFrameWnd::WindowProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------- commands

void CMainFrameSplit::PopMenu(UINT buttonId) {
  // The skin button has a menu of its own and leaves early. The main menu opens at the button, or
  // at the mouse when the button is not found, and its recent files are filled in last, once the
  // menu exists.
  CQVCaptionButton* b = m_pCaptionBar ? m_pCaptionBar->FindCaptionButton(buttonId) : nullptr;
  if (buttonId == ID_SPLIT_SKIN_BUTTON) {
    ShowCaptionButtonMenu(this, m_pCaptionBar, buttonId);
    return;
  }
  const QRect r = b ? b->GetScreenRect() : QRect(QCursor::pos(), QSize(1, 1));
  const qv::MenuTable items = SplitMenu();
  qv::CQVMenu* menu = PopupLayoutMenu(this, items, r);
  if (!menu) return;
  TranslateLayoutMenu(menu, items);
  theToolsApp.m_recentFiles.UpdateMenu(this, menu, Tr(u"Recent File"));
}

void CMainFrameSplit::RegisterCommands() {
  auto layers = [this](qv::CCmdUI* ui) { ui->Enable(HasLayers()); };
  // Shared by the two hand-over commands, told apart by the id in ui. Both are off when another
  // tool opened the window, because closing then handles the return of the picture.
  auto handOver = [this](qv::CCmdUI* ui) {
    ui->Enable(HasLayers() && (m_nOpenMode == SPLIT_OPEN_ALONE || m_nOpenMode == SPLIT_OPEN_CMDLINE) &&
               theToolsApp.IsToolAvailable(ui->m_nID == ID_SPLIT_TO_EDITOR ? ToolKind::Editor : ToolKind::Page));
  };
  OnCommand(ID_SPLIT_MENU_BUTTON, [this] { PopMenu(ID_SPLIT_MENU_BUTTON); });
  OnCommand(ID_SPLIT_SKIN_BUTTON, [this] { PopMenu(ID_SPLIT_SKIN_BUTTON); });
  OnCommand(ID_SPLIT_TO_EDITOR, [this] { SendToEditor(); });
  OnUpdate(ID_SPLIT_TO_EDITOR, handOver);
  OnCommand(ID_SPLIT_TO_PAGE, [this] { SendToPageTool(); });
  OnUpdate(ID_SPLIT_TO_PAGE, handOver);
  OnCommand(ID_SPLIT_EXIT, [this] { close(); });

  OnCommand(ID_SPLIT_OPEN, [this] { OnFileOpen(); });
  OnCommand(ID_SPLIT_SAVE, [this] { OnFileSave(); });
  OnUpdate(ID_SPLIT_SAVE, layers);
  auto print = [this] {
    if (HasLayers()) m_pView->PrintPage();
  };
  OnCommand(ID_SPLIT_PRINT, print);
  OnUpdate(ID_SPLIT_PRINT, [this](qv::CCmdUI* ui) { ui->Enable(GetSplitMainFrame() == this && HasLayers()); });
  OnCommand(ID_LAYOUT_STATUS_PRINT, print);
  OnCommand(ID_SPLIT_EMAIL, [this] { OnEmail(); });
  OnUpdate(ID_SPLIT_EMAIL, layers);
  OnCommand(ID_LAYOUT_STATUS_EMAIL, [this] { OnEmail(); });
  OnCommand(ID_LAYOUT_STATUS_COPY, [this] { OnCopy(); });

  OnCommand(ID_SPLIT_UNDO, [this] { OnUndoRedo(true); });
  OnCommand(ID_SPLIT_REDO, [this] { OnUndoRedo(false); });
  // Makes the update rule for one direction: Undo is off at the beginning of the history, Redo at
  // its last step. Both are off in Split mode and while the history is empty.
  auto history = [this](bool undo) {
    return [this, undo](qv::CCmdUI* ui) {
      const CHistoryManage* h = m_pView ? &m_pView->GetCanvas().GetHistory() : nullptr;
      ui->Enable(!GetSplitFlag() && h && h->Count() > 0 && (undo ? !h->IsBegin() : !h->IsLast()));
    };
  };
  OnUpdate(ID_SPLIT_UNDO, history(true));
  OnUpdate(ID_SPLIT_REDO, history(false));
  OnCommand(ID_SPLIT_FLIP_H, [this] { OnFlip(false); });
  OnCommand(ID_SPLIT_FLIP_V, [this] { OnFlip(true); });
  OnCommand(ID_SPLIT_ROTATE_LEFT, [this] { OnQuarterTurn(false); });
  OnCommand(ID_SPLIT_ROTATE_RIGHT, [this] { OnQuarterTurn(true); });
  OnCommand(ID_SPLIT_ROTATE, [this] { OnRotate(); });
  for (UINT id : {ID_SPLIT_FLIP_H, ID_SPLIT_FLIP_V, ID_SPLIT_ROTATE_LEFT, ID_SPLIT_ROTATE_RIGHT, ID_SPLIT_ROTATE})
    OnUpdate(id, layers);

  // Zoom: the buttons repeat by timer; a click alone is one step.
  OnCommand(ID_SPLIT_ZOOM_IN, [] {});
  OnCommand(ID_SPLIT_ZOOM_OUT, [] {});
  // The zoom is rounded to two decimals before the comparison, so 15.998 counts as 16 and greys
  // the zoom-in button. A direct comparison could leave it enabled at the limit.
  auto zoomRule = [this](float limit) {
    return [this, limit](qv::CCmdUI* ui) {
      ui->Enable(HasLayers() && std::round(m_pView->GetZoom() * 100) / 100 != limit);
    };
  };
  OnUpdate(ID_SPLIT_ZOOM_IN, zoomRule(16.f));
  OnUpdate(ID_SPLIT_ZOOM_OUT, zoomRule(0.05f));
  OnCommand(ID_TOOL_STATUS_ZOOM_SLIDER, [this] { OnZoomSlider(); });
  OnCommand(ID_TOOL_STATUS_ZOOM_PANE, [this] {
    if (HasLayers()) PopupToolZoomMenu(this, m_pZoomPane);
  });
  AddToolZoomPresetCommands(
      this, [this]() -> CLayeredViewWnd* { return m_pView; }, [this](UINT id) { OnZoomPreset(id); },
      [this](CLayeredViewWnd* v) {
        return ToolAutoZoomChecked(v->GetZoom(), v->GetCanvas().GetAutoZoom(v->width(), v->height()));
      });

  // Panes.
  OnCommand(ID_SPLIT_SHOW_SETTINGS, [this] { ShowControlBar(m_pSettingsBar, !m_pSettingsBar->isVisible()); });
  OnUpdate(ID_SPLIT_SHOW_SETTINGS, [this](qv::CCmdUI* ui) { ui->SetCheck(m_pSettingsBar && m_pSettingsBar->isVisible()); });
  OnCommand(ID_SPLIT_SHOW_PREVIEW, [this] { ShowControlBar(m_pPreviewBar, !m_pPreviewBar->isVisible()); });
  OnUpdate(ID_SPLIT_SHOW_PREVIEW, [this](qv::CCmdUI* ui) { ui->SetCheck(m_pPreviewBar && m_pPreviewBar->isVisible()); });
  OnCommand(ID_SPLIT_SHOW_LIST, [this] { ShowControlBar(m_pListBar, !m_pListBar->isVisible()); });
  OnUpdate(ID_SPLIT_SHOW_LIST, [this](qv::CCmdUI* ui) { ui->SetCheck(m_pListBar && m_pListBar->isVisible()); });
  OnCommand(ID_SPLIT_LIST_ADD, [this] { m_pListBar->OnAdd(); });
  OnCommand(ID_SPLIT_LIST_DELETE, [this] { m_pListBar->OnDelete(); });
  OnUpdate(ID_SPLIT_LIST_DELETE, [this](qv::CCmdUI* ui) { ui->Enable(m_pListBar && m_pListBar->CanDelete()); });
}

// ---------------------------------------------------------------- effect host

CQVCanvas* CMainFrameSplit::GetEffectCanvas() { return m_pView ? &m_pView->GetCanvas() : nullptr; }
QWidget* CMainFrameSplit::GetEffectView() { return m_pView; }

// The repaint is queued, not done at once, and runs in the frame's thread. The guarded pointer
// turns null if the view is deleted before the call is delivered, and Qt drops the call if the
// frame itself is gone.
void CMainFrameSplit::RequestRepaint() {
  QPointer<CSplitView> v(m_pView);
  QMetaObject::invokeMethod(this, [v] {
    if (v) v->RequestRecompose();
  }, Qt::QueuedConnection);
}

void CMainFrameSplit::RefreshCanvas() {
  if (m_pView) m_pView->RefreshCanvas();
}

bool CMainFrameSplit::IsHistoryOn() const { return m_pView && m_pView->IsHistoryOn(); }
int CMainFrameSplit::GetToolNumber() const { return m_pView ? m_pView->m_nToolType : 0; }
