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
#include "tools/shell/project_open.h"
#include "tools/shell/color_picker.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tool_status_bar.h"

using editor::Q;
using editor::Tr;
using editor::W;

CMainFrame* GetEditorMainFrame() { return dynamic_cast<CMainFrame*>(theToolsApp.m_pMainWnd); }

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
    {31001, u"Point", false}, {31002, u"Select Tool: Rect", true}, {31003, u"Select", false}, {31004, u"Select Cut", false},
    {31005, u"Cut out", false}, {31006, u"Redo", false}, {31007, u"Undo", false}, {31008, u"Cut", false},
    {31009, u"Copy", false}, {31010, u"Paste", false}, {31011, u"Zoom in", false}, {31012, u"Zoom out", false},
    {31013, u"Flip vertical", false}, {31014, u"Flip horizontal", false}, {31015, u"Rotate", false},
    {32833, u"Brush", true}, {32849, u"Shape", false}, {32850, u"Red eye", false}, {32852, u"Brush: Mosaic", true},
    {32854, u"Select Tool: Circle", true}, {32855, u"Brush: Gray Scale", true}, {32856, u"Brush: Blur", true},
    {32857, u"Delete", false}, {32858, u"Select Tool: Round Rect", true}, {32859, u"Select Tool: Love", true},
    {32901, u"Save the active image", false}, {32923, u"Save the active image with a new name", false},
    {32925, u"Open an existing image", false}, {32926, u"Create a new image", false}, {32932, u"Space", false},
    {32933, u"Pen", true}, {32934, u"Select Tool: Magic Wand", false}, {32935, u"Select Tool: Polygon", true},
    {32937, u"Select Tool: Lasso", true}, {32938, u"History", false}, {32939, u"Flood Fill", false},
    {32941, u"Eraser", false}, {32942, u"Clone Stamp", false}, {32943, u"Blur", true}, {32944, u"Sharpen", true},
    {32945, u"Darken", true}, {32946, u"Lighten", true}, {32980, u"Text", false}, {32981, u"Line", false},
    {32992, u"Straw", false}, {33047, u"Duplicate", false}, {33218, u"Email", false}, {33219, u"Print", false},
    {33311, u"Perspective", false}, {33343, u"Warper translate", false}, {33344, u"Warper grow", false},
    {33345, u"Warper shrink", false}, {33359, u"Object point", false}, {33361, u"Group", false},
    {33362, u"Ungroup", false}, {33363, u"Layers alingment left", false}, {33364, u"Layers alingment right", false},
    {33365, u"Layers alingment top", false}, {33366, u"Layers alingment bottom", false}, {33393, u"Gradient", false},
};

// The editor's menu 103. Texts are keys; TranslateMenuBar shows their translations.
qv::MenuTable EditorMenu() {
  using qv::MenuItem;
  return {
      MenuItem(0, u"File",
               {{ID_EDITOR_NEW, u"New"},
                {ID_EDITOR_OPEN, u"Open"},
                {ID_EDITOR_FROM_CLIPBOARD, u"From Clipboard"},
                {ID_EDITOR_FROM_CAMERA, u"From Camera"},
                {0},
                {ID_EDITOR_SAVE, u"Save"},
                {ID_EDITOR_SAVE_AS, u"Save as"},
                {ID_FILE_CLOSE, u"Close"},
                {0},
                {0, u"Export", {{ID_EDITOR_EXPORT_SHAPE, u"Shape to Page"}}},
                {ID_EDITOR_FILE_INFO, u"File Information"},
                {ID_EDITOR_FILE_QUALITY, u"File Quality"},
                {ID_EDITOR_PRINT, u"Print"},
                {0},
                {ID_FILE_MRU_FIRST, u"Recent File"},
                {0},
                {ID_APP_EXIT, u"Exit"}}),
      MenuItem(0, u"Edit",
               {{ID_EDITOR_UNDO, u"Undo"},
                {ID_EDITOR_REDO, u"Redo"},
                {0},
                {ID_EDITOR_CUT, u"Cut"},
                {ID_EDITOR_COPY, u"Copy"},
                {ID_EDITOR_PASTE, u"Paste"},
                {ID_EDITOR_DELETE, u"Delete"},
                {ID_EDITOR_SELECT_ALL, u"Select all"},
                {ID_EDITOR_INVERT, u"Invert"}}),
      MenuItem(0, u"Image",
               {{ID_EDITOR_RESIZE, u"Resize"},
                {ID_EDITOR_CANVAS_SIZE, u"Canvas size"},
                {ID_TOOL_PERSPECTIVE, u"Perspective"},
                {0, u"Transform",
                 {{ID_IMAGE_ROTATE_LEFT, u"Rotate Left"},
                  {ID_IMAGE_ROTATE_RIGHT, u"Rotate Right"},
                  {ID_EDITOR_FLIP_VERTICAL, u"Flip vertical"},
                  {ID_EDITOR_FLIP_HORIZONTAL, u"Flip horizontal"},
                  {ID_EDITOR_ROTATE, u"Rotate"}}},
                {ID_TOOL_CROP, u"Crop"},
                {ID_IMAGE_TRANSPARENT_COLOR, u"Transparent color"}}),
      MenuItem(0, u"Layer", EditorLayerMenu()),
      MenuItem(0, u"Adjust", EditorAdjustMenu()),
      MenuItem(0, u"Filters", EditorFiltersMenu()),
      MenuItem(0, u"View",
               {{ID_EDITOR_ZOOM_IN, u"Zoom in"},
                {ID_EDITOR_ZOOM_OUT, u"Zoom out"},
                {ID_ZOOM_AUTO, u"Automatic"},
                {0},
                {ID_VIEW_SHOW_GRID, u"Show grid"},
                {ID_VIEW_GRID_WIDTH, u"Set the grid width"},
                {0},
                {ID_VIEW_PAGE, u"Page"},
                {ID_VIEW_SPLIT, u"Split"},
                {ID_VIEW_CUTOUT, u"Cutout"},
                {0},
                {0, u"Window",
                 {{ID_WINDOW_LAYER, u"Layer List View"},
                  {ID_WINDOW_MAIN, u"Light Shadow bar"},
                  {ID_WINDOW_FILTER, u"Filter bar"},
                  {ID_WINDOW_MATERIAL, u"Material bar"},
                  {ID_WINDOW_FRAME, u"Frame bar"},
                  {0},
                  {ID_WINDOW_LIST, u"Windows"}}}}),
      MenuItem(0, u"Help", {{ID_HELP_ABOUT, u"About"}}),
  };
}

// Menu texts that end in "..." after translation: the items that open a dialog.
bool HasDots(UINT id) {
  switch (id) {
    case ID_EDITOR_RESIZE: case ID_EDITOR_PRINT: case ID_EDITOR_SAVE_AS: case ID_EDITOR_CANVAS_SIZE:
    case ID_LAYER_NEW_BLANK: case ID_LAYERS_OPTIONS: case ID_LAYERS_RENAME: case ID_LAYER_BG_BLANK:
    case ID_LAYERS_ADD_SHADOW: case ID_IMAGE_TRANSPARENT_COLOR: case ID_LAYER_NEW_TEXT: case ID_LAYERS_EDIT_TEXT:
    case ID_EDITOR_FILE_QUALITY: case ID_EDITOR_FILE_INFO: case ID_WINDOW_LIST: case ID_EDITOR_EXPORT_SHAPE: case ID_LAYERS_ADD_OUTLINE:
    case ID_LAYER_OPEN_AS_LAYER: case ID_VIEW_GRID_WIDTH:
      return true;
    default:
      return EffectCommandHasDots(id);
  }
}

bool IsLaterRecentFile(QAction* a) {
  const UINT id = a->data().toUInt();
  return id > ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST;
}

void TranslateMenu(QMenu* menu, const qv::MenuTable& items) {
  // The recent files stand in the place of one item.
  QList<QAction*> actions = menu->actions();
  actions.erase(std::remove_if(actions.begin(), actions.end(), IsLaterRecentFile), actions.end());
  for (int i = 0; i < int(items.size()) && i < actions.size(); ++i) {
    const qv::MenuItem& item = items[size_t(i)];
    // The list's own texts, or "Recent File" untranslated while it is empty.
    if (!item.text || item.id == ID_FILE_MRU_FIRST) continue;
    QString text = Tr(item.text);
    if (HasDots(item.id)) text += QStringLiteral("...");
    actions[i]->setText(text);
    if (QMenu* sub = actions[i]->menu()) TranslateMenu(sub, item.sub);
  }
}

}  // namespace

CMainFrame::CMainFrame() {
  setObjectName(QStringLiteral("CMainFrame"));
  RegisterCommands();
  RegisterLayerCommands();
  RegisterPaneCommands();
}

CMainFrame::~CMainFrame() {
  if (theToolsApp.m_pEditorFrame == this) theToolsApp.m_pEditorFrame = nullptr;
}

bool CMainFrame::LoadFrame() {
  SetWorkspaceBase(u"Editor Settings");
  return Create(Tr(u"Editor"));
}

int CMainFrame::OnCreate() {
  DragAcceptFiles(TRUE);
  if (!theToolsApp.m_hIcon.isNull()) setWindowIcon(theToolsApp.m_hIcon);
  m_pMenuBar = qv::LoadMenuBar(this, EditorMenu());
  if (!m_pMenuBar) return -1;
  // A hand-over item that is off says why when pointed at.
  for (QAction* top : m_pMenuBar->actions())
    if (QMenu* m = top->menu()) m->setToolTipsVisible(true);
  if (!CreateCaptionBar() || !CreateToolbars() || !CreateStatusBar()) return -1;
  // The context bar: tool strips join it with their tools; hidden until then.
  m_pContextBar = new QDockWidget(this);
  m_pContextBar->setObjectName(QStringLiteral("ContextBar"));
  m_pContextBar->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  {
    auto* strips = new CDlgEditorContextBar;
    strips->Create(m_pContextBar, true);
    m_pContextBar->setWidget(strips);
  }
  addDockWidget(Qt::TopDockWidgetArea, m_pContextBar);
  m_pContextBar->hide();
  if (!CreatePanes()) return -1;
  SetAccelerators({{QKeySequence(Qt::CTRL + Qt::Key_N), ID_EDITOR_NEW},
                   {QKeySequence(Qt::CTRL + Qt::Key_O), ID_EDITOR_OPEN},
                   {QKeySequence(Qt::CTRL + Qt::Key_S), ID_EDITOR_SAVE},
                   {QKeySequence(Qt::CTRL + Qt::Key_Z), ID_EDITOR_UNDO},
                   {QKeySequence(Qt::CTRL + Qt::Key_Y), ID_EDITOR_REDO},
                   {QKeySequence(Qt::CTRL + Qt::Key_X), ID_EDITOR_CUT},
                   {QKeySequence(Qt::CTRL + Qt::Key_C), ID_EDITOR_COPY},
                   {QKeySequence(Qt::CTRL + Qt::Key_V), ID_EDITOR_PASTE},
                   {QKeySequence(Qt::CTRL + Qt::Key_P), ID_EDITOR_PRINT},
                   {QKeySequence(Qt::CTRL + Qt::Key_T), ID_TOOL_TEXT},
                   {QKeySequence(Qt::CTRL + Qt::Key_E), ID_LAYER_EXPAND},
                   {QKeySequence(Qt::CTRL + Qt::Key_A), ID_EDITOR_SELECT_ALL},
                   {QKeySequence(Qt::CTRL + Qt::Key_I), ID_EDITOR_INVERT},
                   {QKeySequence(Qt::Key_Delete), ID_EDITOR_DELETE}});
  EnableMDITabbedGroups(true);
  EnableWindowsDialog(ID_WINDOW_LIST, TRUE);
  TranslateMenuBar();
  return 0;
}

bool CMainFrame::CreateCaptionBar() {
  m_pCaptionBar = new CQVRibbonBar(this);
  if (!m_pCaptionBar->Create(this, ID_BAR_MENU)) return false;
  const auto& images = theToolsApp.m_toolbarImages;
  m_pCaptionBar->AddCaptionButton(QString(), Tr(u"Crop"), ID_VIEW_SPLIT, images.GetIcon(9));
  m_pCaptionBar->AddCaptionButton(QString(), Tr(u"Cutout"), ID_VIEW_CUTOUT, images.GetIcon(8));
  m_pCaptionBar->AddCaptionButton(QString(), Tr(u"Skin"), ID_SKIN_BUTTON, images.GetIcon(2));
  return true;
}

bool CMainFrame::CreateToolbars() {
  m_pStandardBar = new CQVToolbar(this);
  m_pStandardBar->setObjectName(QStringLiteral("StandardBar"));
  if (!m_pStandardBar->CreateEx(this, ID_BAR_STANDARD) ||
      !m_pStandardBar->LoadToolBar({ID_EDITOR_NEW, ID_EDITOR_OPEN, ID_EDITOR_SAVE, 0, ID_EDITOR_UNDO, ID_EDITOR_REDO, 0,
                                    ID_EDITOR_CUT, ID_EDITOR_COPY, ID_EDITOR_PASTE, 0, ID_QUICK_ROTATE_LEFT,
                                    ID_QUICK_ROTATE_RIGHT, 0, ID_EDITOR_ZOOM_IN, ID_EDITOR_ZOOM_OUT, 0,
                                    ID_TOOLBAR_EMAIL, ID_EDITOR_PRINT},
                                   IDB_EDITOR_STANDARD, IDB_EDITOR_STANDARD, true))
    return false;
  m_pStandardBar->setWindowTitle(Tr(u"Standard"));
  // Held down, the zoom buttons repeat every 80 ms.
  m_pStandardBar->ReplaceButton(ID_EDITOR_ZOOM_IN,
                                CQVTimerToolbarButton(ID_EDITOR_ZOOM_IN, 10, this, ID_EDITOR_ZOOM_IN, 80));
  m_pStandardBar->ReplaceButton(ID_EDITOR_ZOOM_OUT,
                                CQVTimerToolbarButton(ID_EDITOR_ZOOM_OUT, 11, this, ID_EDITOR_ZOOM_OUT, 80));

  m_pToolsBar = new CKXDockToolbar(this);
  m_pToolsBar->setObjectName(QStringLiteral("ToolsBar"));
  if (!m_pToolsBar->CreateEx(this, ID_BAR_TOOLS, Qt::LeftToolBarArea) ||
      !m_pToolsBar->LoadToolBar({ID_TOOL_POINT, ID_TOOL_OBJECT_POINT, ID_TOOL_SELECT_RECT, ID_TOOL_CROP,
                                 ID_TOOL_PERSPECTIVE, ID_TOOL_TEXT, ID_TOOL_SHAPE, ID_TOOL_LINE, ID_TOOL_BRUSH,
                                 ID_TOOL_PEN, ID_TOOL_ERASER, ID_TOOL_FILL, ID_TOOL_GRADIENT, ID_TOOL_STRAW,
                                 ID_TOOL_STAMP, ID_TOOL_HISTORY, ID_TOOL_RED_EYE, ID_TOOL_MOSAIC, ID_TOOL_BLUR,
                                 ID_TOOL_LIGHTEN, ID_TOOL_WARP_MOVE, ID_TOOL_WARP_GROW, ID_TOOL_WARP_SHRINK, 0,
                                 ID_TOOL_COLOR},
                                IDB_EDITOR_TOOLS, IDB_EDITOR_TOOLS, true, QSize(24, 24)))
    return false;
  m_pToolsBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea);
  m_pToolsBar->setWindowTitle(Tr(u"Tools"));
  m_pToolsBar->HideButtons(ID_TOOL_OBJECT_POINT, ID_TOOL_OBJECT_POINT);
  m_pToolsBar->HideButtons(ID_TOOL_PERSPECTIVE, ID_TOOL_PERSPECTIVE);
  if (!CreateToolGroups()) return false;
  m_pToolsBar->CheckCommand(m_toolSettings.m_nToolCommand);
  return true;
}

bool CMainFrame::CreateStatusBar() {
  ST_ToolStatusBar made;
  const bool ok = CreateToolStatusBar(this,
                                      {{ID_STATUS_GRID, u"Grid", IDB_EDITOR_GRID},
                                       {ID_STATUS_HISTOGRAM, u"Histogram", IDB_EDITOR_HISTOGRAM},
                                       {ID_STATUS_COPY_CLIPBOARD, u"Copy to clipboard", IDB_EDITOR_COPY},
                                       {ID_STATUS_EMAIL, u"Email", IDB_EDITOR_EMAIL},
                                       {ID_STATUS_PRINT, u"Print", IDB_EDITOR_PRINT}},
                                      IDB_EDITOR_ZOOM, &made);
  m_pStatusBar = made.bar;
  m_pZoomSlider = made.slider;
  m_pZoomPane = made.zoomPane;
  return ok;
}

QWidget* CMainFrame::GetContextBar() const { return m_pContextBar; }

void CMainFrame::TranslateMenuBar() {
  setWindowTitle(Tr(u"Editor"));
  const std::pair<QWidget*, const char16_t*> captions[] = {{m_pFilterBar, u"Filter"}, {m_pMainBar, u"Light Shadow"},
                                                           {m_pLayerBar, u"Layer List View"},
                                                           {m_pMaterialBar, u"Material"}, {m_pFrameBar, u"Frame"}};
  for (const auto& c : captions)
    if (c.first) c.first->setWindowTitle(Tr(c.second));
  if (!m_pMenuBar) return;
  const qv::MenuTable table = EditorMenu();
  const QList<QAction*> tops = m_pMenuBar->actions();
  for (int i = 0; i < int(table.size()) && i < tops.size(); ++i) {
    tops[i]->setText(Tr(table[size_t(i)].text));
    if (QMenu* m = tops[i]->menu()) TranslateMenu(m, table[size_t(i)].sub);
  }
}

void CMainFrame::ChangeSkin() {
  for (qv::CMDIChildWnd* c : GetMDIChildren())
    if (auto* child = dynamic_cast<CChildFrame*>(c))
      if (CPicEditView* v = child->GetView()) {
        v->ChangeSkin();
        v->RequestRecompose();
      }
  // The lists take the window colour halfway to grey.
  const QColor g = palette().color(QPalette::Window);
  const QColor back((g.red() + 128) / 2, (g.green() + 128) / 2, (g.blue() + 128) / 2);
  QWidget* lists[] = {m_pFilterBar ? m_pFilterBar->GetList() : nullptr, m_pFrameBar ? m_pFrameBar->GetList() : nullptr,
                      m_pMainBar ? m_pMainBar->GetList() : nullptr,
                      m_pMaterialBar && m_pMaterialBar->GetView() ? m_pMaterialBar->GetView()->GetList() : nullptr,
                      m_pLayerBar ? m_pLayerBar->GetList() : nullptr};
  for (QWidget* list : lists) {
    if (!list) continue;
    QPalette p = list->palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Window, back);
    list->setPalette(p);
    list->update();
  }
  if (theToolsApp.m_pStartPage) theToolsApp.m_pStartPage->ChangeSkin();
}

void CMainFrame::OnActivate(UINT state, qv::CWnd* other, BOOL minimized) {
  qv::CMDIFrameWnd::OnActivate(state, other, minimized);
  if (state == qv::WA_INACTIVE) return;
  theToolsApp.SetRegistryBase(u"Editor Settings");
  theToolsApp.m_pMainWnd = this;
}

BOOL CMainFrame::GetToolbarButtonToolTipText(UINT id, QString& text) {
  for (const TipRow& t : kTips) {
    if (t.id != id) continue;
    text = Tr(t.text);
    if (t.more) text += QStringLiteral("\n") + Tr(u"Long press,tool more...");
    break;
  }
  return TRUE;
}

// ---------------------------------------------------------------- documents

QString CMainFrame::NextUntitledTitle() {
  QString t = Tr(u"Untitled") + QStringLiteral("-%1").arg(m_toolSettings.m_nUntitledCount);
  ++m_toolSettings.m_nUntitledCount;
  return t;
}

CChildFrame* CMainFrame::NewDocumentWindow(const QString& title) {
  auto* child = new CChildFrame;
  if (!child->Create(this, title)) {
    delete child;
    return nullptr;
  }
  child->SetDocumentTitle(title);
  child->showMaximized();
  MDIActivate(child);
  setWindowTitle(Tr(u"Editor"));
  return child;
}

bool CMainFrame::OpenFileInEditor(const WCHAR* path) {
  if (!path || GetEditorMainFrame() != this) return false;
  const bool project = IsFileExtInList(path, u"QVD;QNIMAGE");
  auto failed = [&] {
    ShowOpenFailure(path, this);
    return false;
  };
  // A project's layers are decoded before its window is made; a read the
  // user stopped says nothing.
  CQVDProject read;
  if (project) {
    const ProjectRead r = ReadProjectWithProgress(path, read);
    if (r == ProjectRead::kStopped) return false;
    if (r == ProjectRead::kFailed) return failed();
  }
  CChildFrame* child = NewDocumentWindow(Q(GetFileNamePtr(path)));
  if (!child || !child->GetView()) return false;
  CPicEditView* view = child->GetView();
  const bool ok = project ? view->OpenProjectFile(path, read) : view->OpenPicture(path);
  if (ok) {
    view->m_bAskBeforeOverwrite = 1;
    return true;
  }
  child->DestroyWindow();
  return failed();
}

bool CMainFrame::NewDocumentFromImage(const CKXImage& image) {
  if (!image.IsValid()) return false;
  m_nOpenMode = TOOL_OPEN_MODE_PLAIN;
  CChildFrame* child = NewDocumentWindow(NextUntitledTitle());
  if (!child) return false;
  if (!child->GetView()->CreateCanvasFromImage(image)) {
    child->DestroyWindow();
    return false;
  }
  child->GetView()->RequestRecompose();
  return true;
}

bool CMainFrame::ReplaceCurrentLayerPicture(const CKXImage& picture) {
  if (!picture.IsValid()) return false;
  // The document that handed the layer over, while it is still open.
  CPicEditView* v = nullptr;
  for (qv::CMDIChildWnd* child : GetMDIChildren())
    if (auto* c = dynamic_cast<CChildFrame*>(child))
      if (!c->IsDestroyed() && c->GetView() == m_pView) v = m_pView;
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  CLayerInfo* current = c.GetCurrentLayer();
  if (current && current == c.GetCanvasLayer()) {
    // The canvas takes the cut picture and its size; the step gives both back.
    const bool step = v->IsHistoryOn() && c.AddChangeLayerData(current, HISTORY_CHANGE_LAYER);
    if (!c.UpdateCanvas(picture)) {
      if (step) c.GetHistory().RemoveLast();
      return false;
    }
    if (CLayerInfo* l = c.GetCanvasLayer()) l->Backup();
    v->SetViewRect();
    v->ZoomView();
  } else if (!editor::ChangeCurrentLayer(c, v->IsHistoryOn(), [&picture](CLayerInfo& l) {
               if (!l.SetImage(picture)) return false;
               l.Backup();
               l.Rotate(0.f);
               l.Process();
               return true;
             })) {
    return false;
  }
  v->m_bLayersChanged = 1;
  v->RequestRecompose();
  v->RequestLayerList();
  return true;
}

bool CMainFrame::CloseAllDocuments() {
  while (CPicEditView* v = GetActiveEditView()) {
    CChildFrame* child = v->GetChildFrame();
    child->OnClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!child->IsDestroyed()) return false;  // the document declined
  }
  return true;
}

namespace {

// The opener shown again and made the main window.
void ShowOpener(IToolFrame* opener) {
  if (!opener || !opener->GetFrame()) return;
  qv::CFrameWnd* f = opener->GetFrame();
  f->show();
  f->raise();
  f->activateWindow();
  theToolsApp.m_pMainWnd = f;
}

}  // namespace

void CMainFrame::OnClose() {
  if (m_bClosing) return;
  StopPanes();
  m_pView = GetActiveEditView();
  // The picture handed back: every layer merged.
  CKXImage merged;
  const bool hasPicture = m_pView && m_pView->GetCanvas().MergeAllLayerToImage(merged) && merged.IsValid();
  switch (m_nOpenMode) {
    case TOOL_OPEN_MODE_PLAIN:
      if (GetEditorMainFrame() == this && !CloseAllDocuments()) return;
      if (theToolsApp.m_pStartPage) {
        theToolsApp.m_pMainWnd = theToolsApp.m_pStartPage;
        theToolsApp.m_pStartPage->ShowPage(SW_SHOW);
        theToolsApp.m_pStartPage->raise();
        theToolsApp.m_pStartPage->activateWindow();
      }
      break;
    case EDITOR_OPEN_FROM_EFFECT:
      if (hasPicture && theToolsApp.m_pEffectFrame) theToolsApp.m_pEffectFrame->CreateCanvasFromImage(merged);
      ShowOpener(theToolsApp.m_pEffectFrame);
      break;
    case EDITOR_OPEN_FROM_PAGE:
      // Without a document nothing goes back, but the opener comes back.
      if (hasPicture && theToolsApp.m_pPageFrame) theToolsApp.m_pPageFrame->SetCurrentPagePicture(merged);
      ShowOpener(theToolsApp.m_pPageFrame);
      break;
    case EDITOR_OPEN_FROM_COMBINE:
      if (hasPicture && theToolsApp.m_pCombineFrame) theToolsApp.m_pCombineFrame->SetCurrentPagePicture(merged);
      ShowOpener(theToolsApp.m_pCombineFrame);
      break;
    case EDITOR_OPEN_FROM_SPLIT:
      if (hasPicture && theToolsApp.m_pSplitFrame) theToolsApp.m_pSplitFrame->SetViewImage(merged);
      ShowOpener(theToolsApp.m_pSplitFrame);
      break;
    case EDITOR_OPEN_FROM_ANIMATION:
      if (hasPicture && theToolsApp.m_pAnimationFrame) theToolsApp.m_pAnimationFrame->ReplaceCurrentFrame(merged);
      ShowOpener(theToolsApp.m_pAnimationFrame);
      break;
    case EDITOR_OPEN_FROM_WIZARD:
      // The document becomes a page of the page tool (a free scene is not saved).
      if (m_pView && theToolsApp.m_pPageFrame && m_nWizardType != 0) {
        const QString page = SavePage(m_nWizardType == 2);
        if (!page.isEmpty()) theToolsApp.m_pPageFrame->OpenTemplate(W(page));
      }
      ShowOpener(theToolsApp.m_pPageFrame);
      break;
    case EDITOR_OPEN_CMDLINE:
      if (GetEditorMainFrame() == this && !CloseAllDocuments()) return;
      theToolsApp.PostQuit();
      if (theToolsApp.m_pStartPage && !theToolsApp.m_pStartPage->IsDestroyed()) theToolsApp.m_pStartPage->close();
      break;
    default:
      break;
  }
  m_bClosing = true;
  theToolsApp.m_pEditorFrame = nullptr;
  theToolsApp.SetRegistryBase(u"Editor Settings");
  DestroyWindow();
}

void CMainFrame::OnDropFiles(const QStringList& paths) {
  for (const QString& p : paths) OpenFileInEditor(W(p));
  if (CPicEditView* v = GetActiveEditView()) {
    v->RequestLayerList();
    v->RequestSecondPanel();
  }
  OnToolPoint();
  activateWindow();
}

// ---------------------------------------------------------------- zoom

int CMainFrame::ZoomToSliderPos(float zoom) { return ToolZoomToSliderPos(zoom); }

float CMainFrame::SliderPosToZoom(int pos) { return ToolSliderPosToZoom(pos); }

void CMainFrame::UpdateZoomSlider() { UpdateToolZoomSlider(GetActiveEditView(), m_pZoomSlider, m_pZoomPane); }

void CMainFrame::OnZoomSlider() { ApplyToolZoomSlider(GetActiveEditView(), m_pZoomSlider, m_pZoomPane); }

void CMainFrame::OnToggleFullScreen() {
  if (isMaximized()) showNormal();
  m_bFullScreen = !m_bFullScreen;
  if (!m_bFullScreen) {
    setWindowFlag(Qt::FramelessWindowHint, false);
    showNormal();
    return;
  }
  // Without its frame, and a pixel past the work area on every side, so no border shows.
  setWindowFlag(Qt::FramelessWindowHint, true);
  const QRect work = screen() ? screen()->availableGeometry() : geometry();
  showMaximized();
  setGeometry(work.x() - 1, work.y() - 1, work.width() + 3, work.height() + 3);
}

void CMainFrame::OnZoomPreset(UINT id) { ApplyToolZoomPreset(id, GetActiveEditView(), m_pZoomSlider, m_pZoomPane); }

void CMainFrame::RefreshLayerList() {
  UpdateZoomSlider();
  if (m_pLayerBar && m_pLayerBar->GetList()) m_pLayerBar->GetList()->RefreshLayers();
}

void CMainFrame::SetStatusText(UINT paneId, const QString& text) {
  if (!m_pStatusBar) return;
  if (qv::CStatusBarPane* p = m_pStatusBar->FindPane(paneId)) {
    p->SetText(text);
    p->Redraw();
  }
}

QString CMainFrame::GetStatusText(UINT paneId) const {
  qv::CStatusBarPane* p = m_pStatusBar ? m_pStatusBar->FindPane(paneId) : nullptr;
  return p ? p->GetText() : QString();
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) HandleToolZoomTimer(wParam, GetActiveEditView());
  if (msg == WM_APP + 1) {
    // A colour from the colour button: wParam 0 first, 1 second.
    const COLORREF c = COLORREF(lParam);
    RGBQUAD q{BYTE((c >> 16) & 0xFF), BYTE((c >> 8) & 0xFF), BYTE(c & 0xFF), 255};
    (wParam == 0 ? m_toolSettings.m_clrFore : m_toolSettings.m_clrBack) = q;
    if (CPicEditView* v = GetActiveEditView()) (wParam == 0 ? v->m_clrFore : v->m_clrBack) = q;
    return 0;
  }
  return qv::CMDIFrameWnd::WindowProc(msg, wParam, lParam);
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
  theToolsApp.m_recentFiles.UpdateMenu(this, menu, QStringLiteral("Recent File"));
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

// ---------------------------------------------------------------- effect host

CQVCanvas* CMainFrame::GetEffectCanvas() {
  CPicEditView* v = GetActiveEditView();
  return v ? &v->GetCanvas() : nullptr;
}

QWidget* CMainFrame::GetEffectView() { return GetActiveEditView(); }

void CMainFrame::RequestRepaint() {
  // Workers ask too: the view is found on the window thread. A layer's
  // pixels changed, so the view composes its picture again before painting.
  QMetaObject::invokeMethod(this, [] {
    if (CPicEditView* v = GetActiveEditView()) v->RequestRecompose();
  }, Qt::QueuedConnection);
}

void CMainFrame::RefreshCanvas() {
  if (CPicEditView* v = GetActiveEditView()) v->RefreshCanvas();
}

void CMainFrame::DropLayerCache(uint64_t layerId) {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  CQVCanvasLock lock(v->GetCanvas());
  if (CLayerInfo* l = v->GetCanvas().GetLayeredManage().FindById(layerId)) {
    l->DestoryImageCache();
    l->DestoryImageShadow();
  }
}

void CMainFrame::ApplySelection() {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  CQVCanvas& c = v->GetCanvas();
  if (c.IsHaveSelection()) c.ApplyOutlineToLayer(c.GetCurrentLayer());
}

bool CMainFrame::IsHistoryOn() const {
  CPicEditView* v = GetActiveEditView();
  return v && v->IsHistoryOn();
}

int CMainFrame::GetToolNumber() const {
  CPicEditView* v = GetActiveEditView();
  return v ? v->m_nToolType : 0;
}

bool CMainFrame::ConfirmConvertToImageLayer() {
  CPicEditView* v = GetActiveEditView();
  return !v || v->ConfirmConvertToImageLayer();
}

void CMainFrame::OnLayersChanged() {
  if (CPicEditView* v = GetActiveEditView()) {
    v->m_bLayersChanged = 1;
    v->RequestLayerList();
  }
}

void CMainFrame::SelectEllipse(const RECT& r, bool bOffsetByLayer) {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  CQVCanvas& c = v->GetCanvas();
  CKXPointF at(0, 0);
  if (bOffsetByLayer)
    if (CLayerInfo* l = c.GetCurrentLayer()) at = l->GetReal();
  c.SelectionEllipse(at.x + r.left, at.y + r.top, at.x + r.right, at.y + r.bottom);
  v->RequestOverlay();
}

void CMainFrame::ResetSelectionTool() {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  v->m_nToolType = 3;
  v->GetCanvas().ClearSelection();
  v->RequestOverlay();
}
