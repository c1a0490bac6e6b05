/*
 * Builds the editor's main window with its menus, bars, shortcuts and panes, opens and closes
 * documents in it, and gives effects access to the active document. Requests about a document go
 * to the view that GetActiveEditView returns at that moment, and having no view is treated as a
 * normal state. The frame shares theToolsApp with the other tools: m_pMainWnd says which tool is
 * in front, and m_pEditorFrame is this frame until it closes. m_nOpenMode records who opened the
 * editor, and OnClose uses it to choose where the merged picture goes.
 */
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
#include "kxuilib/model/history_step.h"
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

// Null while another tool's frame is the main window. Comparing the result with this therefore
// asks whether the editor is the tool in front.
CMainFrame* GetEditorMainFrame() { return dynamic_cast<CMainFrame*>(theToolsApp.m_pMainWnd); }

namespace {

// The editor's menu 103. Texts are keys; TranslateMenuBar shows their translations.
qv::MenuTable EditorMenu() {
  using qv::MenuItem;
  // An entry of {0} is a separator, and an id of 0 with a list opens a submenu. TranslateMenuBar
  // builds this table again and matches it to the loaded menu by position, so its order and length
  // must not depend on changing state.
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
      // Ids not listed here may belong to the Adjust and Filters menus, which know their own
      // dialogs.
      return EffectCommandHasDots(id);
  }
}

// The first recent file takes the table's own row and is not counted as later. With three recent
// files, the second and third are the ones filtered out.
bool IsLaterRecentFile(QAction* a) {
  const UINT id = a->data().toUInt();
  return id > ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST;
}

// Pairs menu actions with table rows by position, separators included, and stops at the shorter of
// the two. Texts are made from the keys rather than from what the menu shows, so running it again
// does not add a second "...".
void TranslateMenu(QMenu* menu, const qv::MenuTable& items) {
  // The recent files stand in the place of one item.
  QList<QAction*> actions = menu->actions();
  // Removes the extra recent files from this copy of the list, not from the menu. Left in, two of
  // them would push the Exit row's text two places off.
  actions.erase(std::remove_if(actions.begin(), actions.end(), IsLaterRecentFile), actions.end());
  for (int i = 0; i < int(items.size()) && i < actions.size(); ++i) {
    const qv::MenuItem& item = items[size_t(i)];
    // The list's own texts, or "Recent File" while it is empty.
    if (!item.text || (item.id == ID_FILE_MRU_FIRST && theToolsApp.m_recentFiles.GetSize() > 0)) continue;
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
  // Cleared only if it still names this frame. OnClose has usually reset it already, and by now it
  // may point to a newer editor.
  if (theToolsApp.m_pEditorFrame == this) theToolsApp.m_pEditorFrame = nullptr;
}

bool CMainFrame::LoadFrame() {
  SetWorkspaceBase(u"Editor Settings");
  return Create(Tr(u"Editor"));
}

// A part that cannot be made ends the creation with -1. The panes and the menu bar have to exist
// before TranslateMenuBar at the end, which writes the captions of both.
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
  // Qt identifies a dock by its object name when it saves and restores a window layout, so this
  // name should stay the same.
  m_pContextBar->setObjectName(QStringLiteral("ContextBar"));
  // Movable and floatable but not closable: the bar is shown and hidden with the tools, and the
  // user gets no close button for it.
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
  m_pCaptionBar = CreateToolCaptionBar(this, ID_BAR_MENU,
                                       {{u"Crop", ID_VIEW_SPLIT, CAPTION_ICON_CROP},
                                        {u"Cutout", ID_VIEW_CUTOUT, CAPTION_ICON_CUTOUT},
                                        {u"Skin", ID_SKIN_BUTTON, CAPTION_ICON_SKIN}});
  return m_pCaptionBar != nullptr;
}

// The ids are listed in button order, with 0 for a gap. A bar that cannot be created or loaded
// makes this return false, and OnCreate then gives up the window.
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
  // The tools may be docked at the left or right edge, but not at the top or bottom.
  m_pToolsBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea);
  m_pToolsBar->setWindowTitle(Tr(u"Tools"));
  // Loaded with the others and then hidden, so the button strip still has a place for it.
  m_pToolsBar->HideButtons(ID_TOOL_OBJECT_POINT, ID_TOOL_OBJECT_POINT);
  m_pToolsBar->HideButtons(ID_TOOL_PERSPECTIVE, ID_TOOL_PERSPECTIVE);
  // Works on the buttons loaded above, and the remembered tool is checked once the groups are in
  // place.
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

// Gives the window, the pane captions and the whole menu their translated texts. It can run again
// after a language change, because the texts come from the keys each time.
void CMainFrame::TranslateMenuBar() {
  setWindowTitle(Tr(u"Editor"));
  const std::pair<QWidget*, const char16_t*> captions[] = {{m_pFilterBar, u"Filter"}, {m_pMainBar, u"Light Shadow"},
                                                           {m_pLayerBar, u"Layer List View"},
                                                           {m_pMaterialBar, u"Material"}, {m_pFrameBar, u"Frame"}};
  // Panes that do not exist are skipped, and so is the menu when there is no menu bar.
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

// Passes the new colours to the open views, then to the pane lists, and last to the start page if
// there is one.
void CMainFrame::ChangeSkin() {
  for (qv::CMDIChildWnd* c : GetMDIChildren())
    if (auto* child = dynamic_cast<CChildFrame*>(c))
      if (CPicEditView* v = child->GetView()) {
        v->ChangeSkin();
        v->RequestRecompose();
      }
  // The lists take the window colour halfway to grey.
  const QColor g = palette().color(QPalette::Window);
  // The average with 128: a channel of 240 becomes 184 and one of 40 becomes 84, so lists stand
  // out a little from light and dark windows alike.
  const QColor back((g.red() + 128) / 2, (g.green() + 128) / 2, (g.blue() + 128) / 2);
  // A missing pane gives a null entry that the loop skips. The material list sits one level
  // deeper, inside the pane's view, so that view is tested too.
  QWidget* lists[] = {m_pFilterBar ? m_pFilterBar->GetList() : nullptr, m_pFrameBar ? m_pFrameBar->GetList() : nullptr,
                      m_pMainBar ? m_pMainBar->GetList() : nullptr,
                      m_pMaterialBar && m_pMaterialBar->GetView() ? m_pMaterialBar->GetView()->GetList() : nullptr,
                      m_pLayerBar ? m_pLayerBar->GetList() : nullptr};
  for (QWidget* list : lists) {
    if (!list) continue;
    // A copy of the list's palette is changed and set back, which leaves its other colours, such
    // as the text colour, as they were.
    QPalette p = list->palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Window, back);
    list->setPalette(p);
    list->update();
  }
  if (theToolsApp.m_pStartPage) theToolsApp.m_pStartPage->ChangeSkin();
}

// Coming to the front makes this frame the main window and points the registry at the editor's
// section. GetEditorMainFrame and the checks built on it depend on this. Losing the focus changes
// neither; the next tool to be activated takes over.
void CMainFrame::OnActivate(UINT state, qv::CWnd* other, BOOL minimized) {
  qv::CMDIFrameWnd::OnActivate(state, other, minimized);
  if (state == qv::WA_INACTIVE) return;
  theToolsApp.SetRegistryBase(u"Editor Settings");
  theToolsApp.m_pMainWnd = this;
}

// ---------------------------------------------------------------- documents

QString CMainFrame::NextUntitledTitle() {
  // With the counter at 3 this gives Untitled-3 and leaves 4 for the next call. The number is used
  // up even if the window cannot be made afterwards.
  QString t = Tr(u"Untitled") + QStringLiteral("-%1").arg(m_toolSettings.m_nUntitledCount);
  ++m_toolSettings.m_nUntitledCount;
  return t;
}

// Returns an activated, maximized but still empty document, or null. A caller that then fails to
// fill it has to call DestroyWindow on it, as the open and new methods do.
CChildFrame* CMainFrame::NewDocumentWindow(const QString& title) {
  auto* child = new CChildFrame;
  if (!child->Create(this, title)) {
    delete child;
    return nullptr;
  }
  child->SetDocumentTitle(title);
  child->showMaximized();
  MDIActivate(child);
  // The frame keeps its own title, not the document's, after the child is activated.
  setWindowTitle(Tr(u"Editor"));
  return child;
}

// Works only while the editor is the main window. False can mean a bad path, a stopped read or a
// failure; a message is shown for a project that cannot be read and for a file that cannot be
// loaded into its window.
bool CMainFrame::OpenFileInEditor(const WCHAR* path) {
  if (!path || GetEditorMainFrame() != this) return false;
  const bool project = IsFileExtInList(path, u"QVD;QNIMAGE");
  // Returns false itself, so a failing path can report and leave in one statement.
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
  // The project decoded above is handed on, so its layers are not read twice; a plain picture is
  // read here.
  const bool ok = project ? view->OpenProjectFile(path, read) : view->OpenPicture(path);
  if (ok) {
    view->m_bAskBeforeOverwrite = 1;
    return true;
  }
  // The empty window goes before the message appears, so the user is not left with a blank
  // document.
  child->DestroyWindow();
  return failed();
}

bool CMainFrame::NewDocumentFromImage(const CKXImage& image) {
  if (!image.IsValid()) return false;
  // Set before the window is made: a document started here belongs to the editor itself, so
  // OnClose asks about documents instead of handing a picture back to a tool.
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

// Puts a picture edited elsewhere back into the current layer. The canvas layer is handled apart
// because its picture also sets the size of the document.
bool CMainFrame::ReplaceCurrentLayerPicture(const CKXImage& picture) {
  if (!picture.IsValid()) return false;
  // The document that handed the layer over, while it is still open.
  CPicEditView* v = nullptr;
  // m_pView may name a document that has since been closed. It is only compared with the views of
  // living children, and used after one of them matches.
  for (qv::CMDIChildWnd* child : GetMDIChildren())
    if (auto* c = dynamic_cast<CChildFrame*>(child))
      if (!c->IsDestroyed() && c->GetView() == m_pView) v = m_pView;
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  CLayerInfo* current = c.GetCurrentLayer();
  if (current && current == c.GetCanvasLayer()) {
    // The canvas takes the cut picture and its size; the step gives both back.
    CHistoryStep step(c, current, v->IsHistoryOn());
    if (!c.UpdateCanvas(picture)) {
      // A step that changed nothing must not stay in the history, where undo would seem to do
      // nothing.
      step.Drop();
      return false;
    }
    if (CLayerInfo* l = c.GetCanvasLayer()) l->Backup();
    // The canvas may now have another size, so the view's area and zoom are worked out again.
    v->SetViewRect();
    v->ZoomView();
  } else if (!editor::ChangeCurrentLayer(c, v->IsHistoryOn(), [&picture](CLayerInfo& l) {
               // SetImage comes first, so a refused picture leaves before the backup, angle and
               // processing are touched.
               if (!l.SetImage(picture)) return false;
               l.Backup();
               l.Rotate(0.f);
               l.Process();
               return true;
             })) {
    return false;
  }
  // Reached from both branches, but only after a successful change.
  v->m_bLayersChanged = 1;
  v->RequestRecompose();
  v->RequestLayerList();
  return true;
}

// Closes the active document again and again until none is left, which is also the result when
// none was open. It stops at the first one that declines; those closed before it stay closed.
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
  // The opener may be absent, and then the main window is left as it is. Otherwise m_pMainWnd is
  // set here directly, so code that runs next already finds the right tool in front without
  // waiting for the activation event.
  if (!opener || !opener->GetFrame()) return;
  qv::CFrameWnd* f = opener->GetFrame();
  f->show();
  f->raise();
  f->activateWindow();
  theToolsApp.m_pMainWnd = f;
}

}  // namespace

// Hands the result to the tool that opened the editor, brings that tool back and destroys this
// frame. The merged picture is taken first, because the plain and command-line modes close the
// documents further down.
void CMainFrame::OnClose() {
  if (m_bClosing) return;
  StopPanes();
  m_pView = GetActiveEditView();
  // The picture handed back: every layer merged.
  CKXImage merged;
  // Read from left to right: no view, a failed merge or an invalid result each give false, and the
  // later tests are not reached.
  const bool hasPicture = m_pView && m_pView->GetCanvas().MergeAllLayerToImage(merged) && merged.IsValid();
  switch (m_nOpenMode) {
    case TOOL_OPEN_MODE_PLAIN:
      // A document that declines keeps the editor open. m_bClosing is still false at this point,
      // so the user can close again later.
      if (GetEditorMainFrame() == this && !CloseAllDocuments()) return;
      if (theToolsApp.m_pStartPage) {
        theToolsApp.m_pMainWnd = theToolsApp.m_pStartPage;
        theToolsApp.m_pStartPage->ShowPage(SW_SHOW);
        theToolsApp.m_pStartPage->raise();
        theToolsApp.m_pStartPage->activateWindow();
      }
      break;
    case EDITOR_OPEN_FROM_EFFECT:
      // The picture is handed over before the effect tool is shown, so it comes up with the new
      // content. The page, combine, split and animation modes keep the same order.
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
    // Here the order is reversed: the page is saved, the page tool is shown, and then it opens the
    // file. Wizard type 0 saves nothing and just brings the page tool back.
    case EDITOR_OPEN_FROM_WIZARD: {
      // The document becomes a page of the page tool (a free scene is not saved).
      const QString page =
          m_pView && theToolsApp.m_pPageFrame && m_nWizardType != 0 ? SavePage(m_nWizardType == 2) : QString();
      // The page tool lays out slots only while it is the main window: shown first.
      ShowOpener(theToolsApp.m_pPageFrame);
      // A page name can only be non-empty if m_pPageFrame was there when it was saved, so the
      // pointer is not tested again.
      if (!page.isEmpty()) theToolsApp.m_pPageFrame->OpenTemplate(W(page));
      break;
    }
    case EDITOR_OPEN_CMDLINE:
      if (GetEditorMainFrame() == this && !CloseAllDocuments()) return;
      // Reached once the documents have agreed to close, since posting it earlier would end the
      // program even though one of them declined.
      theToolsApp.PostQuit();
      if (theToolsApp.m_pStartPage && !theToolsApp.m_pStartPage->IsDestroyed()) theToolsApp.m_pStartPage->close();
      break;
    default:
      break;
  }
  // Set after the last point where closing can be refused. From here a second OnClose, for
  // instance one caused by DestroyWindow, returns at once.
  m_bClosing = true;
  theToolsApp.m_pEditorFrame = nullptr;
  theToolsApp.SetRegistryBase(u"Editor Settings");
  DestroyWindow();
}

void CMainFrame::OnDropFiles(const QStringList& paths) {
  // Files are opened one by one, and one that fails does not stop the rest.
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

// Passes the view on even when it is null, so the shared tool function decides what the slider
// shows without a document.
void CMainFrame::UpdateZoomSlider() { UpdateToolZoomSlider(GetActiveEditView(), m_pZoomSlider, m_pZoomPane); }

void CMainFrame::OnZoomSlider() { ApplyToolZoomSlider(GetActiveEditView(), m_pZoomSlider, m_pZoomPane); }

// Switches between a normal window and a frameless one over the work area. Qt hides a window whose
// flags change, so both ways end with a call that shows it again.
void CMainFrame::OnToggleFullScreen() {
  // A maximized window is brought back to normal first, before its flags and geometry are changed.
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
  // For a work area of 1920x1080 at 0,0 the window starts at -1,-1 and measures 1923x1083, so it
  // covers x from -1 to 1921 and y from -1 to 1081.
  setGeometry(work.x() - 1, work.y() - 1, work.width() + 3, work.height() + 3);
}

void CMainFrame::OnZoomPreset(UINT id) { ApplyToolZoomPreset(id, GetActiveEditView(), m_pZoomSlider, m_pZoomPane); }

// Brings the zoom slider up to date as well, so it also follows a switch to another document. The
// list is left out while the pane or its list does not exist.
void CMainFrame::RefreshLayerList() {
  UpdateZoomSlider();
  if (m_pLayerBar && m_pLayerBar->GetList()) m_pLayerBar->GetList()->RefreshLayers();
}

// A missing status bar or an unknown pane is passed over in silence, so callers need not know
// which panes exist.
void CMainFrame::SetStatusText(UINT paneId, const QString& text) {
  if (!m_pStatusBar) return;
  if (qv::CStatusBarPane* p = m_pStatusBar->FindPane(paneId)) {
    p->SetText(text);
    p->Redraw();
  }
}

QString CMainFrame::GetStatusText(UINT paneId) const {
  qv::CStatusBarPane* p = m_pStatusBar ? m_pStatusBar->FindPane(paneId) : nullptr;
  // An empty string stands both for a pane without text and for one that was not found.
  return p ? p->GetText() : QString();
}

// Timer messages go to the zoom buttons' handler and then on to the base class as well, while the
// colour message is finished here.
LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) HandleToolZoomTimer(wParam, GetActiveEditView());
  if (msg == WM_APP + 1) {
    // A colour from the colour button: wParam 0 first, 1 second.
    const COLORREF c = COLORREF(lParam);
    // A COLORREF holds red in its low byte, while RGBQUAD starts with blue, so the bytes are
    // swapped. Orange, 0x000080FF, becomes blue 0, green 128, red 255, and the fourth byte is set
    // to 255.
    RGBQUAD q{BYTE((c >> 16) & 0xFF), BYTE((c >> 8) & 0xFF), BYTE(c & 0xFF), 255};
    (wParam == 0 ? m_toolSettings.m_clrFore : m_toolSettings.m_clrBack) = q;
    // The colour is kept in the tool settings and in the active view, so it is remembered even
    // when no document is open.
    if (CPicEditView* v = GetActiveEditView()) (wParam == 0 ? v->m_clrFore : v->m_clrBack) = q;
    return 0;
  }
  return qv::CMDIFrameWnd::WindowProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------- effect host

CQVCanvas* CMainFrame::GetEffectCanvas() {
  // The canvas belongs to the view, so the pointer is good only while that document stays open.
  // Null means there is no document.
  CPicEditView* v = GetActiveEditView();
  return v ? &v->GetCanvas() : nullptr;
}

QWidget* CMainFrame::GetEffectView() { return GetActiveEditView(); }

// Returns at once; the work waits in the window thread's queue. The document active when it runs
// is the one composed again, and Qt drops the call if the frame is destroyed first.
void CMainFrame::RequestRepaint() {
  // Workers ask too: the view is found on the window thread. A layer's
  // pixels changed, so the view composes its picture again before painting.
  QMetaObject::invokeMethod(this, [] {
    if (CPicEditView* v = GetActiveEditView()) v->RequestRecompose();
  }, Qt::QueuedConnection);
}

// Unlike RequestRepaint this acts at once on the calling thread.
void CMainFrame::RefreshCanvas() {
  if (CPicEditView* v = GetActiveEditView()) v->RefreshCanvas();
}

void CMainFrame::DropLayerCache(uint64_t layerId) {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  // Covers both the search and the deletion, so the layer cannot be removed in between by code
  // that takes the same lock. An id that is not found is ignored.
  CQVCanvasLock lock(v->GetCanvas());
  if (CLayerInfo* l = v->GetCanvas().GetLayeredManage().FindById(layerId)) {
    l->DestoryImageCache();
    l->DestoryImageShadow();
  }
}

QSize CMainFrame::GetLayerPreviewSize(uint64_t layerId) {
  CPicEditView* v = GetActiveEditView();
  // Without a document the size is invalid, which QSize::isValid tells apart from a real one.
  return v ? v->GetLayerPreviewSize(layerId) : QSize();
}

bool CMainFrame::ShowLayerPreview(uint64_t layerId, const QImage& pic) {
  CPicEditView* v = GetActiveEditView();
  // False tells the caller that no preview was set, either because the view refused it or because
  // there is none.
  return v && v->SetLayerPreview(layerId, pic);
}

// Without a selection the current layer is left untouched.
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
  // With no document there is nothing to convert, so the answer is yes and the caller is not held
  // up.
  return !v || v->ConfirmConvertToImageLayer();
}

// Marks the layers as changed and refreshes the list, but does not compose the picture again;
// RequestRepaint is there for that.
void CMainFrame::OnLayersChanged() {
  if (CPicEditView* v = GetActiveEditView()) {
    v->m_bLayersChanged = 1;
    v->RequestLayerList();
  }
}

// r is in canvas coordinates, or in the layer's own when bOffsetByLayer is set. With the layer at
// 40,30 a rectangle from 0,0 to 100,50 selects the ellipse from 40,30 to 140,80.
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
  // Sets the view's tool number directly and drops the old selection. An overlay request is enough
  // afterwards, as no layer pixels change.
  v->m_nToolType = 3;
  v->GetCanvas().ClearSelection();
  v->RequestOverlay();
}
