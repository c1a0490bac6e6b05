/*
 * Runs the effect tool's main window: it builds the bars around one picture view, turns commands
 * into calls on that view's canvas, and opens, saves and hands pictures on to the other tools.
 * RegisterCommands binds the command ids to lambdas, and the bars made in OnCreate send those ids.
 * Opening replaces the canvas and the paths, puts the pointer tool back and queues a rebuild of
 * the effect lists; saving goes through WritePicture and then marks the history. The open mode
 * says who supplied the picture, and OnClose uses it to decide who gets the result. Effect dialogs
 * and lists reach the view through the small forwarding methods at the end, some of which may be
 * called from workers.
 */
#include "tools/effects/window/main_frame_effect.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QMimeData>
#include <QSpinBox>
#include <QTimer>

#include <cmath>

#include "foundation/pathfunc.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/spin_edit_toolbar_button.h"
#include "kxuilib/base/timer_toolbar_button.h"
#include "kxuilib/controls/dlg_resize.h"
#include "kxuilib/controls/tile_ui.h"
#include "kxuilib/lists/file_info_bar.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/menu.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/status_bar.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/child_frame.h"
#include "tools/editor/main_frame.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/lists/frame_listview.h"
#include "tools/effects/view/frame_view.h"
#include "tools/effects/dialogs/dlg_save_changes.h"
#include "tools/effects/window/effect_ids.h"
#include "tools/effects/window/frame_method_bar.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/project_open.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tool_status_bar.h"

using editor::Q;
using editor::Tr;
using editor::W;

// Null whenever another tool's window is the main one, so callers must test the result. OnActivate
// makes this window the main one each time it becomes active.
CMainFrameEffect* GetEffectMainFrame() { return dynamic_cast<CMainFrameEffect*>(theToolsApp.m_pMainWnd); }

namespace {

// The text is the English key; it is translated at lookup, so the table itself stays constant when
// the language changes.
struct TipRow {
  UINT id;
  const char16_t* text;
};
constexpr TipRow kTips[] = {
    {ID_EFFECT_POINTER, u"Pointer"}, {ID_EFFECT_SEL_RECT, u"Rectangle"}, {ID_EFFECT_REDO, u"Redo"},
    {ID_EFFECT_UNDO, u"Undo"}, {ID_EFFECT_ZOOM_IN, u"Zoom in"}, {ID_EFFECT_ZOOM_OUT, u"Zoom out"},
    {ID_EFFECT_FLIP_V, u"Flip vertical"}, {ID_EFFECT_FLIP_H, u"Flip horizontal"}, {ID_EFFECT_ROTATE, u"Rotate"},
    {ID_EFFECT_BRUSH_RED_EYE, u"Red eye correction"}, {ID_EFFECT_BRUSH_MOSAIC, u"Mosaic"},
    {ID_EFFECT_SEL_CIRCLE, u"Circle"}, {ID_EFFECT_BRUSH_GRAY, u"Gray scale"}, {ID_EFFECT_BRUSH_BLUR, u"Blur"},
    {ID_EFFECT_SEL_ROUND, u"Round rectangle"}, {ID_EFFECT_SEL_HEART, u"Heart"}, {ID_EFFECT_SAVE, u"Save"},
    {ID_EFFECT_SAVE_AS, u"Save the active image with a new name"}, {ID_EFFECT_OPEN, u"Add picture"},
    {ID_EFFECT_SEL_WAND, u"Magic wand"}, {ID_EFFECT_SEL_POLYGON, u"Polygon"}, {ID_EFFECT_SEL_LASSO, u"Lasso"},
    {ID_EFFECT_TEXT, u"Add text"}, {ID_EFFECT_BRUSH_ORIGINAL, u"Original"}, {ID_EFFECT_BRUSH_REPAIR, u"Repair"},
    {ID_EFFECT_BRUSH_REMOVE, u"Remove"}, {ID_EFFECT_CANVAS_MENU, u"Canvas"}, {ID_EFFECT_EMAIL, u"Email"},
    {ID_EFFECT_PRINT, u"Print"}, {ID_EFFECT_PERSPECTIVE, u"Perspective"}, {ID_METHOD_COLLAPSE, u"Collapse"},
    {ID_METHOD_EXPAND, u"Expand"}, {ID_EFFECT_RESET_IMAGE, u"Reset image"}, {ID_EFFECT_CLEAR_FRAME, u"Clear frame"},
    {ID_EFFECT_AUTO_CROP, u"Automatic crop"}, {ID_EFFECT_DELETE_SELECTION, u"Delete Selection"},
    {ID_EFFECT_OUTLINE, u"Add outline"}, {ID_EFFECT_FEATHER, u"Feather"}, {ID_EFFECT_WARP_MOVE, u"Warper translate"},
    {ID_EFFECT_WARP_GROW, u"Warper grow"}, {ID_EFFECT_WARP_SHRINK, u"Warper shrink"},
    {ID_EFFECT_ROTATE_LEFT, u"Rotate left"}, {ID_EFFECT_ROTATE_RIGHT, u"Rotate right"},
};

// Tool commands of toolbar 692 and the view's tool numbers.
struct ToolRow {
  // The command id also serves as the value of m_nToolCommand, which drives the radio state of the
  // buttons.
  UINT id;
  // Goes into the view's m_nToolType; the command handler also compares it to choose brush sizes.
  int number;
  // True for tools that take a brush size; false hides the size boxes when the tool is picked.
  bool brush;
};
// RegisterCommands makes one command and one update rule per row, so a new tool needs a row here
// as well as its button in CreateToolbars. The pointer row is handled apart, by OnToolPoint, which
// sets the same number 3.
constexpr ToolRow kTools[] = {
    {ID_EFFECT_POINTER, 3, false},        {ID_EFFECT_SEL_RECT, 5, false},      {ID_EFFECT_SEL_CIRCLE, 9, false},
    {ID_EFFECT_SEL_ROUND, 10, false},     {ID_EFFECT_SEL_HEART, 11, false},    {ID_EFFECT_SEL_LASSO, 6, false},
    {ID_EFFECT_SEL_POLYGON, 7, false},    {ID_EFFECT_SEL_WAND, 13, false},     {ID_EFFECT_BRUSH_ORIGINAL, 37, true},
    {ID_EFFECT_BRUSH_GRAY, 36, true},     {ID_EFFECT_BRUSH_MOSAIC, 35, true},  {ID_EFFECT_BRUSH_BLUR, 38, true},
    {ID_EFFECT_BRUSH_REPAIR, 30, true},   {ID_EFFECT_BRUSH_RED_EYE, 27, true}, {ID_EFFECT_BRUSH_REMOVE, 24, true},
    {ID_EFFECT_WARP_MOVE, 39, true},      {ID_EFFECT_WARP_GROW, 40, true},     {ID_EFFECT_WARP_SHRINK, 41, true},
};

// The texts stay untranslated here because PopMenu translates them on the finished menu. Rows
// holding only 0 carry no text, and PopMenu skips entries without text.
qv::MenuTable MainMenu() {
  return {{ID_EFFECT_TO_EDITOR, u"Editor"},
          {ID_EFFECT_TO_PAGE, u"Page"},
          {0},
          {ID_EFFECT_FILE_INFO, u"File Information"},
          {ID_EFFECT_FILE_QUALITY, u"File Quality"},
          {0},
          {ID_EFFECT_PRINT, u"Print"},
          {0},
          {ID_EFFECT_RECENT_FILE, u"Recent File"},
          {0},
          {ID_EFFECT_EXIT, u"Exit"}};
}

// Qt keeps override cursors on a stack, so each set needs one restore. Tying the pair to a scope
// keeps it balanced on early returns, and closing the scope before a message box gives the box a
// normal cursor.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Decides both how a file is read and how it is written: a project keeps its layers' canvas form,
// anything else is treated as a flat picture. Null and empty paths count as no project.
bool IsProjectPath(const WCHAR* path) { return path && *path && IsFileExtInList(path, u"QVD;QNIMAGE"); }

// Returns the folder as a string of its own, so the result outlives the local buffer.
TStringW FileFolder(const WCHAR* path) {
  WCHAR folder[kMaxPathChars] = {0};
  GetFileFolder(path, folder);
  return TStringW(folder);
}

// Null or empty gives an empty title, so a picture without a path proposes an empty name in the
// save dialogs.
TStringW FileTitle(const WCHAR* path) {
  WCHAR title[kMaxPathChars] = {0};
  if (path && *path) GetFileTitleNoExt(path, title);
  return TStringW(title);
}

}  // namespace

// The commands are registered before the view and the bars exist. That works because the handlers
// read the member pointers when they run, not when they are registered.
CMainFrameEffect::CMainFrameEffect() {
  setObjectName(QStringLiteral("CMainFrameEffect"));
  RegisterCommands();
}

// The shared pointer is cleared only while it still names this window. OnClose has usually cleared
// it already, and a newer effect window may have been stored there since.
CMainFrameEffect::~CMainFrameEffect() {
  if (theToolsApp.m_pEffectFrame == this) theToolsApp.m_pEffectFrame = nullptr;
  if (m_pView) m_pView->StopFolderScan();
}

// The workspace base is set before Create so that the window is created with it in place. The same
// key is used for the registry base in OnActivate and OnClose.
bool CMainFrameEffect::LoadFrame() {
  SetWorkspaceBase(u"Frame Settings");
  return Create(Tr(u"Effect"));
}

// Returns -1 as soon as one part cannot be made. The view comes first since it is the central
// widget, and the skin, the texts and the lists come last because those calls skip parts that are
// still null.
int CMainFrameEffect::OnCreate() {
  if (!theToolsApp.m_hIcon.isNull()) setWindowIcon(theToolsApp.m_hIcon);
  m_pView = new CFrameView(this);
  m_pView->setObjectName(QStringLiteral("CFrameView"));
  setCentralWidget(m_pView);
  SetActiveView(m_pView);
  if (!CreateCaptionBar() || !CreateToolbars() || !CreateStatusBar()) return -1;
  m_pMethodBar = new CFrameMethodBar(this);
  const int width = CalcThumbnailPaneWidth(140);
  if (!m_pMethodBar->Create(QString(), this, QSize(width, 500), 1, Qt::LeftDockWidgetArea)) return -1;
  m_pMethodBar->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  m_pFileInfoBar = new CPicFileInfoBar(this);
  if (!m_pFileInfoBar->Create(Tr(u"File Information"), this, QSize(400, 600), ID_FILE_INFO_PANE,
                              Qt::RightDockWidgetArea))
    return -1;
  m_pFileInfoBar->setAllowedAreas(Qt::RightDockWidgetArea);
  // Stays hidden until the File Information command fills it with the current path and shows it.
  m_pFileInfoBar->hide();
  SetAccelerators({{QKeySequence(Qt::CTRL + Qt::Key_O), ID_EFFECT_OPEN},
                   {QKeySequence(Qt::CTRL + Qt::Key_S), ID_EFFECT_SAVE},
                   {QKeySequence(Qt::CTRL + Qt::Key_Z), ID_EFFECT_UNDO},
                   {QKeySequence(Qt::CTRL + Qt::Key_Y), ID_EFFECT_REDO},
                   {QKeySequence(Qt::CTRL + Qt::Key_P), ID_EFFECT_PRINT}});
  ChangeSkin();
  TranslateMenuBar();
  // Only marks the pointer button as the chosen one; the view's own tool number is not touched
  // here.
  m_nToolCommand = ID_EFFECT_POINTER;
  // This only queues the first fill of the lists, which then runs from the event loop after
  // creation has returned.
  UpdateMethodLists();
  return 0;
}

// PopMenu finds the Menu and Skin buttons again by these ids to place their menus, so the ids must
// match the ones given there.
bool CMainFrameEffect::CreateCaptionBar() {
  m_pCaptionBar = CreateToolCaptionBar(this, ID_EFFECT_CAPTION_BAR,
                                       {{u"Menu", ID_EFFECT_MENU_BUTTON, CAPTION_ICON_MENU, true},
                                        {u"Crop", ID_EFFECT_TO_CROP, CAPTION_ICON_CROP},
                                        {u"Editor", ID_EFFECT_TO_EDITOR, CAPTION_ICON_EDITOR},
                                        {u"Skin", ID_EFFECT_SKIN_BUTTON, CAPTION_ICON_SKIN}});
  return m_pCaptionBar != nullptr;
}

// Makes the three toolbars in turn and gives up at the first that fails. Each zero in the button
// lists separates groups. Buttons that need a special control are loaded as plain ones first and
// then swapped by id with ReplaceButton.
bool CMainFrameEffect::CreateToolbars() {
  m_pToolBar = new CQVToolbar(this);
  m_pToolBar->setObjectName(QStringLiteral("EffectToolBar"));
  if (!m_pToolBar->CreateEx(this, IDR_EFFECT_TOOLBAR) ||
      !m_pToolBar->LoadToolBar({ID_METHOD_COLLAPSE, ID_METHOD_EXPAND, 0, ID_EFFECT_OPEN, ID_EFFECT_SAVE,
                                ID_EFFECT_SAVE_AS, 0, ID_EFFECT_CANVAS_MENU, ID_EFFECT_TEXT, 0, ID_EFFECT_PRINT,
                                ID_EFFECT_EMAIL, 0, ID_EFFECT_UNDO, ID_EFFECT_REDO, 0, ID_EFFECT_FLIP_H,
                                ID_EFFECT_FLIP_V, ID_EFFECT_ROTATE_LEFT, ID_EFFECT_ROTATE_RIGHT, ID_EFFECT_ROTATE, 0,
                                ID_EFFECT_ZOOM_IN, ID_EFFECT_ZOOM_OUT},
                               IDB_EFFECT_TOOLBAR, IDB_EFFECT_TOOLBAR, true, QSize(32, 32)))
    return false;
  m_pToolBar->setWindowTitle(Tr(u"Standard"));
  // Held down, the zoom buttons repeat every 80 ms (WM_TIMER with their ids).
  m_pToolBar->ReplaceButton(ID_EFFECT_ZOOM_IN, CQVTimerToolbarButton(ID_EFFECT_ZOOM_IN, 16, this, ID_EFFECT_ZOOM_IN, 80));
  m_pToolBar->ReplaceButton(ID_EFFECT_ZOOM_OUT,
                            CQVTimerToolbarButton(ID_EFFECT_ZOOM_OUT, 17, this, ID_EFFECT_ZOOM_OUT, 80));
  // The two ids are the ends of a range, so the same id twice hides one button. Expand starts
  // hidden because the method bar starts open.
  m_pToolBar->HideButtons(ID_METHOD_EXPAND, ID_METHOD_EXPAND);

  m_pToolsToolBar = new CQVToolbar(this);
  m_pToolsToolBar->setObjectName(QStringLiteral("EffectToolsBar"));
  if (!m_pToolsToolBar->CreateEx(this, IDR_EFFECT_TOOLS_BAR) ||
      !m_pToolsToolBar->LoadToolBar({ID_EFFECT_POINTER, ID_EFFECT_SEL_RECT, ID_EFFECT_SEL_ROUND, ID_EFFECT_SEL_CIRCLE,
                                     ID_EFFECT_SEL_HEART, ID_EFFECT_SEL_POLYGON, ID_EFFECT_SEL_LASSO,
                                     ID_EFFECT_SEL_WAND, 0, ID_EFFECT_BRUSH_ORIGINAL, 0, ID_EFFECT_BRUSH_GRAY,
                                     ID_EFFECT_BRUSH_MOSAIC, ID_EFFECT_BRUSH_BLUR, ID_EFFECT_BRUSH_REPAIR,
                                     ID_EFFECT_BRUSH_RED_EYE, ID_EFFECT_BRUSH_REMOVE, ID_EFFECT_PERSPECTIVE,
                                     ID_EFFECT_WARP_MOVE, ID_EFFECT_WARP_GROW, ID_EFFECT_WARP_SHRINK,
                                     ID_EFFECT_BRUSH_SIZE_LABEL, ID_EFFECT_BRUSH_SIZE, ID_EFFECT_MOSAIC_SIZE_LABEL,
                                     ID_EFFECT_MOSAIC_SIZE},
                                    IDB_EFFECT_TOOLS, IDB_EFFECT_TOOLS, true, QSize(24, 24)))
    return false;
  m_pToolsToolBar->setWindowTitle(Tr(u"Tools"));
  // The width follows the UI scale: 60 becomes 90 at a scale of 1.5. The range set here is only
  // the starting one; picking a brush tool replaces this box with limits worked out from the
  // picture.
  CQVToolbarSpinEditBoxButton brush(ID_EFFECT_BRUSH_SIZE, -1, 128, int(60 * GetUIScale()));
  brush.SetRange(1, 1000);
  brush.SetPos(m_nBrushSize);
  m_pToolsToolBar->ReplaceButton(ID_EFFECT_BRUSH_SIZE, brush);
  // The range of 1 to 100 is the same one used when the mosaic tool rebuilds this box.
  CQVToolbarSpinEditBoxButton mosaic(ID_EFFECT_MOSAIC_SIZE, -1, 128, int(60 * GetUIScale()));
  mosaic.SetRange(1, 100);
  mosaic.SetPos(m_nMosaicSize);
  m_pToolsToolBar->ReplaceButton(ID_EFFECT_MOSAIC_SIZE, mosaic);
  // The boxes show with a brush tool.
  m_pToolsToolBar->HideButtons(ID_EFFECT_BRUSH_SIZE_LABEL, ID_EFFECT_MOSAIC_SIZE);

  m_pPictureToolBar = new CQVToolbar(this);
  m_pPictureToolBar->setObjectName(QStringLiteral("EffectPictureBar"));
  if (!m_pPictureToolBar->CreateEx(this, IDR_EFFECT_PICTURE_BAR, Qt::BottomToolBarArea) ||
      !m_pPictureToolBar->LoadToolBar({ID_EFFECT_RESET_IMAGE, ID_EFFECT_CLEAR_FRAME, ID_EFFECT_AUTO_CROP,
                                       ID_EFFECT_DELETE_SELECTION, ID_EFFECT_FEATHER, ID_EFFECT_OUTLINE},
                                      IDB_EFFECT_PICTURE, IDB_EFFECT_PICTURE, true, QSize(24, 24)))
    return false;
  m_pPictureToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return true;
}

// CreateToolStatusBar returns its parts through one struct. The slider and pane pointers are kept
// because the zoom methods pass them back to the shared zoom helpers.
bool CMainFrameEffect::CreateStatusBar() {
  ST_ToolStatusBar made;
  const bool ok = CreateToolStatusBar(this,
                                      {{ID_EFFECT_PREVIOUS, u"Previous", IDB_EFFECT_PREVIOUS},
                                       {ID_EFFECT_NEXT, u"Next", IDB_EFFECT_NEXT},
                                       {ID_EFFECT_GRID, u"Grid", IDB_EFFECT_GRID},
                                       {ID_EFFECT_HISTOGRAM, u"Histogram", IDB_EFFECT_HISTOGRAM},
                                       {ID_EFFECT_COPY_CLIPBOARD, u"Copy to clipboard", IDB_EFFECT_COPY},
                                       {ID_EFFECT_STATUS_EMAIL, u"Email", IDB_EFFECT_MAIL},
                                       {ID_EFFECT_STATUS_PRINT, u"Print", IDB_EFFECT_PRINT}},
                                      IDB_EFFECT_ZOOM, &made);
  m_pStatusBar = made.bar;
  m_pZoomSlider = made.slider;
  m_pZoomPane = made.zoomPane;
  return ok;
}

// Can run again after a language change, since it sets texts from their English keys and skips
// bars that do not exist. Buttons are addressed by position, so each id is first turned into an
// index.
void CMainFrameEffect::TranslateMenuBar() {
  setWindowTitle(Tr(u"Effect"));
  if (m_pMethodBar) m_pMethodBar->TranslateTabs();
  if (m_pToolBar) {
    m_pToolBar->setWindowTitle(Tr(u"Toolbar"));
    const std::pair<UINT, const char16_t*> texts[] = {{ID_EFFECT_OPEN, u"Open"}, {ID_EFFECT_TEXT, u"Text"},
                                                      {ID_EFFECT_SAVE, u"Save"}, {ID_EFFECT_SAVE_AS, u"Save as"},
                                                      {ID_EFFECT_CANVAS_MENU, u"Canvas"}};
    for (const auto& t : texts) m_pToolBar->SetToolBarBtnText(m_pToolBar->CommandToIndex(t.first), Tr(t.second));
  }
  if (m_pToolsToolBar) {
    CQVToolbar* b = m_pToolsToolBar;
    b->SetToolBarBtnText(b->CommandToIndex(ID_EFFECT_BRUSH_ORIGINAL), Tr(u"Original"));
    b->SetToolBarBtnText(b->CommandToIndex(ID_EFFECT_BRUSH_SIZE_LABEL), Tr(u"Brush size"), false, true);
    b->SetToolBarBtnText(b->CommandToIndex(ID_EFFECT_MOSAIC_SIZE_LABEL), Tr(u"Mosaic size"), false, true);
  }
  if (m_pPictureToolBar) {
    const std::pair<UINT, const char16_t*> texts[] = {
        {ID_EFFECT_RESET_IMAGE, u"Reset image"},  {ID_EFFECT_CLEAR_FRAME, u"Clear frame"},
        {ID_EFFECT_AUTO_CROP, u"Automatic crop"}, {ID_EFFECT_DELETE_SELECTION, u"Delete Selection"},
        {ID_EFFECT_FEATHER, u"Feather"},          {ID_EFFECT_OUTLINE, u"Add outline"}};
    for (const auto& t : texts)
      m_pPictureToolBar->SetToolBarBtnText(m_pPictureToolBar->CommandToIndex(t.first), Tr(t.second));
  }
}

// The view is asked to compose again after its skin has changed, so the new picture is drawn with
// the new colours. The start page is told as well, because it shares the skin.
void CMainFrameEffect::ChangeSkin() {
  if (m_pView) {
    m_pView->ChangeSkin();
    m_pView->RequestRecompose();
  }
  if (m_pMethodBar) m_pMethodBar->ChangeSkin();
  if (theToolsApp.m_pStartPage) theToolsApp.m_pStartPage->ChangeSkin();
}

// Takes a PAGE_ number, not a tab index; the bar does the mapping, and a page it does not hold has
// no tab to show.
void CMainFrameEffect::SetActiveMethodPage(int page) {
  if (m_pMethodBar) m_pMethodBar->ShowPage(page);
}

// The tools share one application object, so the window that becomes active takes over the
// registry base and the main window pointer. Losing activation changes neither; the next tool to
// be activated sets its own.
void CMainFrameEffect::OnActivate(UINT state, qv::CWnd* other, BOOL minimized) {
  qv::CFrameWnd::OnActivate(state, other, minimized);
  if (state == qv::WA_INACTIVE) return;
  theToolsApp.SetRegistryBase(u"Frame Settings");
  theToolsApp.m_pMainWnd = this;
}

// An id without a row leaves the text as it came in, and the result is TRUE either way.
BOOL CMainFrameEffect::GetToolbarButtonToolTipText(UINT id, QString& text) {
  for (const TipRow& t : kTips)
    if (t.id == id) text = Tr(t.text);
  return TRUE;
}

// Does nothing when the status bar or the pane is absent, so it may be called while the window is
// still being built.
void CMainFrameEffect::ShowPaneText(UINT id, const QString& text) {
  if (qv::CStatusBarPane* p = m_pStatusBar ? m_pStatusBar->FindPane(id) : nullptr) {
    p->SetText(text);
    p->Redraw();
  }
}

// True means the command must stop: the picture is missing and the user has been told. A false
// result also proves that m_pView is not null, which the tool handlers rely on.
bool CMainFrameEffect::RequirePicture() {
  if (m_pView && m_pView->HasPicture()) return false;
  // The notice is placed at the view's top left corner; without a view a null position is passed
  // instead of a false point.
  QPoint at = m_pView ? m_pView->mapToGlobal(QPoint(0, 0)) : QPoint();
  PopupNotifyWnd(u"Please add a picture file to be processed", 2, theToolsApp.m_hIcon, m_pView ? &at : nullptr);
  return true;
}

void CMainFrameEffect::UpdateMethodLists() {
  // The changes of one turn of the event loop (an open makes several) rebuild
  // the lists once, after the picture is shown.
  if (m_bListsQueued) return;
  m_bListsQueued = true;
  // With this window as the context object, Qt drops the call if the window is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so a change that arrives while the lists are updated queues
    // another pass instead of being lost.
    m_bListsQueued = false;
    if (m_pMethodBar) m_pMethodBar->UpdateLists();
  });
}

// ---------------------------------------------------------------- files

bool CMainFrameEffect::OpenPictureOrProject(const WCHAR* path) {
  // Reads the file, swaps the canvas, then resets what belonged to the old picture and stores the
  // new paths. False means the picture was not opened; showing the failure is left to the caller.
  if (!m_pView || !path || !*path) return false;
  // A failed load keeps what is shown: the file is read in full before it
  // replaces the view's canvas.
  const bool project = IsProjectPath(path);
  // Stays empty for a project, and the end of the method uses that to choose where the base
  // picture comes from.
  CKXImage pic;
  if (project) {
    // Decoded on a worker while this window goes on with its events.
    CQVDProject read;
    // Any result other than kRead, whatever the reason, stops before the overlay or the canvas is
    // touched.
    if (ReadProjectWithProgress(path, read) != ProjectRead::kRead) return false;
    if (m_pView->m_bOverlay) m_pView->EmptyOverlay();
    if (!m_pView->OpenProjectFile(path, read)) return false;
  } else {
    if (!pic.LoadFile(path) || !pic.IsValid()) return false;
    // Done before the canvas is made, because the canvas takes its size from the picture and a
    // quarter turn swaps width and height.
    pic.RotateExif(0);
    // Emptied only now that the file has been read, so a failed load also leaves an open overlay
    // alone.
    if (m_pView->m_bOverlay) m_pView->EmptyOverlay();
    if (!m_pView->CreateCanvasFromImage(pic)) return false;
  }
  // The base and the copy from before a frame belong to the previous picture and must not be put
  // back onto the new one. The new base is set at the end.
  m_pView->m_imgBase.Destroy();
  m_pView->m_imgBeforeFrame.Destroy();
  m_pView->m_bHasBeforeFrame = 0;
  m_pView->m_bHasTransparency = 0;
  // A picture's canvas is composed as it is made; a project's is composed again.
  if (project)
    m_pView->RequestRecompose();
  else
    m_pView->RequestRepaint();
  // The document path gives the name for Save As and the place in the folder for Previous and
  // Next; the info path feeds the File Information bar.
  m_pView->m_strDocPath = path;
  m_pView->m_strInfoPath = path;
  OnToolPoint();
  CQVCanvas& c = m_pView->GetCanvas();
  c.GetHistory().GetHistorySizeFromImageSize(c.GetWidth(), c.GetHeight());
  UpdateMethodLists();
  // Save writes to this path until a Save As sets the other one, so the old Save As path has to be
  // emptied here or Save would overwrite the previous picture's file.
  m_strFilePath = path;
  m_strSavedAsPath.Empty();
  m_bFrameApplied = 0;
  // The loaded picture is the base as it is (the canvas has its own copy).
  if (pic.IsValid())
    m_pView->m_imgBase.Transfer(pic);
  else if (CLayerInfo* l = c.GetCanvasLayer())
    m_pView->m_imgBase = l->Image();
  return true;
}

// Takes a picture from memory, so there is no file behind it. With every path empty, Save has no
// target and asks for a name, and Previous and Next look up an empty name.
bool CMainFrameEffect::OpenImage(const CKXImage& picture) {
  if (!m_pView) return false;
  if (m_pView->m_bOverlay) m_pView->EmptyOverlay();
  if (!m_pView->CreateCanvasFromImage(picture)) return false;
  m_pView->RequestRecompose();
  m_pView->m_strDocPath.Empty();
  m_pView->m_strInfoPath.Empty();
  m_strFilePath.Empty();
  m_strSavedAsPath.Empty();
  m_pView->m_imgBeforeFrame.Destroy();
  m_pView->m_bHasBeforeFrame = 0;
  OnToolPoint();
  CQVCanvas& c = m_pView->GetCanvas();
  c.GetHistory().GetHistorySizeFromImageSize(c.GetWidth(), c.GetHeight());
  UpdateMethodLists();
  // The argument is const and cannot be moved from, so the base is taken from the new canvas layer
  // instead.
  if (CLayerInfo* l = c.GetCanvasLayer()) m_pView->m_imgBase = l->Image();
  return true;
}

void CMainFrameEffect::OnFileOpen() {
  if (m_pMethodBar) m_pMethodBar->HideMethodDialogs();
  TStringW filter = GetOpenPictureFilter();
  QStringList paths;
  if (!ShowOpenFileDialog(this, Tr(u"Open"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()), false, &paths) ||
      paths.isEmpty())
    return;
  const QString chosen = paths.first();
  // Makes the next Save ask again whether to replace the file or write a new one, even if the user
  // switched the question off for an earlier picture.
  m_bAskSaveMode = 1;
  const TStringW folder = FileFolder(W(chosen));
  theToolsApp.m_strOpenDir = folder;
  // A folder already scanned is not scanned again; Previous and Next walk the names found by this
  // scan.
  if (!(folder == m_pView->m_strScanFolder)) m_pView->StartFolderScan(folder.c_str());
  bool ok;
  {
    WaitCursor wait;
    ok = OpenPictureOrProject(W(chosen));
    // The watermark is a text layer on the new canvas, so it can be added only after the open
    // succeeded.
    if (ok && theToolsApp.m_bAddWatermark) m_pView->AddDefaultTextLayer();
  }
  if (!ok) {
    ShowOpenFailure(W(chosen), this);
    return;
  }
  // Reached only after a successful open, so a file that failed does not enter the recent list.
  theToolsApp.m_recentFiles.Add(chosen);
}

// Differs from OnFileOpen in that it starts no folder scan and adds no watermark layer, and it
// ends by opening one of two method dialogs.
void CMainFrameEffect::OpenForMethod(bool cutout) {
  if (m_pMethodBar) m_pMethodBar->HideMethodDialogs();
  TStringW filter = GetOpenPictureFilter();
  QStringList paths;
  if (!ShowOpenFileDialog(this, Tr(u"Open"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()), false, &paths) ||
      paths.isEmpty())
    return;
  m_bAskSaveMode = 1;
  theToolsApp.SetOpenDirectory(W(paths.first()));
  bool ok;
  {
    WaitCursor wait;
    ok = OpenPictureOrProject(W(paths.first()));
  }
  if (!ok) {
    ShowOpenFailure(W(paths.first()), this);
    return;
  }
  theToolsApp.m_recentFiles.Add(paths.first());
  // Last on purpose: the dialog works on the picture shown, so it must not open when the user
  // cancelled or the load failed.
  cutout ? ShowCutoutDialog() : ShowInPaintDialog();
}

void CMainFrameEffect::OpenPictureForCutout() { OpenForMethod(true); }
void CMainFrameEffect::OpenPictureForInPaint() { OpenForMethod(false); }

void CMainFrameEffect::ShowCutoutDialog() {
  if (m_pMethodBar) m_pMethodBar->ShowCutoutDialog();
}

void CMainFrameEffect::ShowInPaintDialog() {
  if (m_pMethodBar) m_pMethodBar->ShowInPaintDialog();
}

// True means the caller may replace or close the picture: nothing was changed, the user answered
// No, or the save succeeded. Here IsSave is true while there are changes still to be saved, the
// same sense that enables the Save button.
bool CMainFrameEffect::QuerySaveChanges() {
  if (!m_pView || !m_pView->GetCanvas().GetHistory().IsSave()) return true;
  // A picture lent by the editor or the page tool goes back to it in OnClose, so there is no file
  // to ask about.
  if (m_nOpenMode == FRAME_OPEN_EDITOR || m_nOpenMode == FRAME_OPEN_PAGE || !m_pView->HasPicture()) return true;
  const int answer = qv::UiMessageBox(this, Tr(u"Save changes before continuing ?"), QString(), qv::MB_YESNOCANCEL);
  if (answer == qv::IDCANCEL) return false;
  // A save that was cancelled or failed keeps the window and the picture.
  if (answer == qv::IDYES) return OnFileSave();
  return true;
}

// The extension picks the format: a project path saves the canvas as a project, any other path
// saves one picture. It does not mark the history as saved; the callers do that after a true
// result.
bool CMainFrameEffect::WritePicture(const TStringW& path) {
  CQVCanvas& c = m_pView->GetCanvas();
  bool ok;
  {
    WaitCursor wait;
    ok = IsProjectPath(path.c_str()) ? c.SaveToQVD(path.c_str(), 1, 1) : c.SaveToImage(path.c_str());
  }
  if (!ok) {
    // The old file stays as it was and the picture stays marked changed.
    ShowFailtoSaveFile(path.c_str(), this);
    return false;
  }
  // Added only after the write succeeded, so the recent list does not gain a file that was not
  // written.
  theToolsApp.m_recentFiles.Add(Q(path.c_str()));
  return true;
}

bool CMainFrameEffect::OnFileSave() {
  if (!m_pView || !m_pView->HasPicture()) return false;
  TStringW filter = GetSavePictureFilter();
  // After a Save As the file written last is the one Save writes again.
  TStringW& path = m_strSavedAsPath.IsEmpty() ? m_strFilePath : m_strSavedAsPath;
  // Writes straight to the known file only if there is one, it can be written and the picture has
  // no transparency. Otherwise the else branch asks for a name.
  if (!path.IsEmpty() && IsFileWritable(path.c_str()) && !m_pView->m_bHasTransparency) {
    // A copy, so that a new name or a failed write leaves the remembered path unchanged until the
    // file is really written.
    TStringW target = path;
    if (m_bAskSaveMode) {
      int choice = 0;
      bool dontAsk = false;
      if (!ShowDlgSaveChanges(this, &choice, &dontAsk)) return false;
      // Holds until another picture is opened through a file dialog, which sets the flag again.
      if (dontAsk) m_bAskSaveMode = 0;
      if (choice == 1) {
        // A new name beside the original, which stays unchanged.
        const QString ext = QFileInfo(Q(path.c_str())).suffix();
        // The format text ends in a dot, so the extension follows directly: photo.jpg becomes
        // photo_ plus the date and time plus .jpg, in the same folder. The time keeps repeated
        // saves from proposing the same name.
        const QString proposed = Q(FileFolder(path.c_str()).c_str()) + "/" +
                                 Q(FileTitle(path.c_str()).c_str()) + "_" +
                                 QDateTime::currentDateTime().toString("yyyy-MM-dd_HH_mm_ss.") + ext;
        QString chosen;
        if (!ShowSaveFileDialog(this, Tr(u"Save"), filter.c_str(), QFileInfo(proposed).absolutePath(),
                                QFileInfo(proposed).fileName(), GetSaveFilterIndex(W(proposed)), &chosen))
          return false;
        target = W(chosen);
      }
    }
    if (!WritePicture(target)) return false;
    // path is a reference, so this updates the very member it was bound to, and the next Save
    // writes to the same file.
    path = target;
  } else {
    QString chosen;
    // A picture with transparency starts on the same filter index that OnFileSaveAs forces for it.
    const int index = m_pView->m_bHasTransparency ? 4 : 0;
    if (!ShowSaveFileDialog(this, Tr(u"Save"), filter.c_str(), Q(theToolsApp.m_strSaveDir.c_str()),
                            Q(FileTitle(path.c_str()).c_str()), index, &chosen))
      return false;
    theToolsApp.SetSaveDirectory(W(chosen));
    if (!WritePicture(W(chosen))) return false;
    path = W(chosen);
  }
  // Reached only after a successful write on either branch. It marks the present state as saved,
  // which is what IsSave and so the Save button and QuerySaveChanges go by.
  if (m_pView->IsHistoryOn()) m_pView->GetCanvas().GetHistory().Save();
  return true;
}

bool CMainFrameEffect::OnFileSaveAs() {
  if (!m_pView || !m_pView->HasPicture()) return false;
  // The proposed name and filter come from the picture that was opened, not from the file written
  // last.
  const TStringW& current = m_pView->m_strDocPath;
  int index = current.IsEmpty() ? 0 : GetSaveFilterIndex(current.c_str());
  // Transparency outweighs the type of the opened file, so a picture opened from a format without
  // it does not start on that format's filter.
  if (m_pView->m_bHasTransparency) index = 4;
  TStringW filter = GetSavePictureFilter();
  QString chosen;
  if (!ShowSaveFileDialog(this, Tr(u"Save as"), filter.c_str(), Q(theToolsApp.m_strSaveDir.c_str()),
                          Q(FileTitle(current.c_str()).c_str()), index, &chosen))
    return false;
  theToolsApp.SetSaveDirectory(W(chosen));
  if (!WritePicture(W(chosen))) return false;
  // The changes are saved, in the file chosen; Previous and Next still go
  // by the picture that was opened.
  m_strSavedAsPath = W(chosen);
  if (m_pView->IsHistoryOn()) m_pView->GetCanvas().GetHistory().Save();
  return true;
}

void CMainFrameEffect::OpenNeighbour(bool next) {
  // Does nothing while an overlay is up, since a method dialog is then working on this picture.
  if (!m_pView || !m_pView->HasPicture() || m_pView->m_bOverlay) return;
  // Asked before the neighbour is looked up, so Cancel keeps the picture and its changes.
  if (!QuerySaveChanges()) return;
  const WCHAR* name = m_pView->m_strDocPath.IsEmpty() ? u"" : GetFileNamePtr(m_pView->m_strDocPath.c_str());
  const TStringW found = next ? m_pView->GetNextFile(name) : m_pView->GetPreviousFile(name);
  // An empty name means the scan has no file to offer in that direction.
  if (found.IsEmpty()) return;
  // The scanned folder, which the list's names belong to.
  const TStringW path = m_pView->m_strScanFolder + u"/" + found;
  bool ok;
  {
    WaitCursor wait;
    ok = OpenPictureOrProject(path.c_str());
  }
  if (ok) {
    theToolsApp.m_recentFiles.Add(Q(path.c_str()));
  } else {
    ShowOpenFailure(path.c_str(), this);
  }
}

// ---------------------------------------------------------------- closing

void CMainFrameEffect::OnClose() {
  // Keeps a second close, for instance one raised during DestroyWindow, from handing the picture
  // over twice. The flag is set only near the end, so a close cancelled at the save question can
  // be tried again.
  if (m_bClosing) return;
  // Dialogs and lists may still be working on the canvas, so they are stopped before the layers
  // are merged and the window goes.
  if (m_pMethodBar) {
    m_pMethodBar->CloseMethodDialogs();
    if (m_pMethodBar->GetLightList()) m_pMethodBar->GetLightList()->StopAll();
    if (m_pMethodBar->GetFilterList()) m_pMethodBar->GetFilterList()->StopAll();
    if (m_pMethodBar->GetFrameList()) m_pMethodBar->GetFrameList()->StopAll();
  }
  // The editor's view that handed the picture over, when it is still there.
  auto* editor = dynamic_cast<CMainFrame*>(theToolsApp.m_pEditorFrame);
  // Stays null unless the editor's current view still sits in a child window that is not being
  // destroyed. The view is only compared here, so a stale pointer is not followed.
  CPicEditView* target = nullptr;
  if (editor)
    for (qv::CMDIChildWnd* child : editor->GetMDIChildren())
      if (auto* c = dynamic_cast<CChildFrame*>(child))
        if (c->GetView() == editor->m_pView && !c->IsDestroyed()) target = editor->m_pView;
  // A picture whose hand-back target is gone has nowhere to go: it is asked
  // for like the user's own, and the start page comes back.
  if ((m_nOpenMode == FRAME_OPEN_EDITOR && !target) || (m_nOpenMode == FRAME_OPEN_PAGE && !theToolsApp.m_pPageFrame) ||
      (m_nOpenMode == FRAME_OPEN_COMBINE && !theToolsApp.m_pCombineFrame))
    m_nOpenMode = FRAME_OPEN_USER;
  // Comes after the mode was settled: QuerySaveChanges lets lent pictures pass without a question,
  // so a picture that lost its lender must already count as the user's own.
  if (!QuerySaveChanges()) return;
  hide();
  CKXImage merged;
  // Merged once, before the switch, since several branches need the flat picture and the canvas
  // goes away with the window.
  const bool hasPicture = m_pView && m_pView->HasPicture() && m_pView->GetCanvas().MergeAllLayerToImage(merged);
  // With no step taken here the editor's picture stays as it was, unchanged.
  const bool changed = !m_pView || !m_pView->IsHistoryOn() || m_pView->GetCanvas().GetHistory().Count() > 0;
  // Besides showing the tool, this makes it the main window, so the application does not keep
  // pointing at the one about to be destroyed.
  auto showTool = [](IToolFrame* tool) {
    qv::CFrameWnd* f = tool->GetFrame();
    f->show();
    f->raise();
    f->activateWindow();
    theToolsApp.m_pMainWnd = f;
  };
  bool shownBack = false;
  switch (m_nOpenMode) {
    // target is not null here, because the mode was changed to FRAME_OPEN_USER above when no live
    // view was found.
    case FRAME_OPEN_EDITOR: {
      CQVCanvas& ec = target->GetCanvas();
      if (CLayerInfo* l = ec.GetCurrentLayer()) {
        if (hasPicture && changed) {
          // The layer's old data goes into the editor's history before the picture is replaced, so
          // the whole effect session can be undone there as one step.
          if (target->IsHistoryOn()) ec.AddChangeLayerData(l, 3);
          {
            // The lock covers the picture swap and the steps that rebuild the layer from it, so no
            // other holder of the lock sees a half-changed layer. It ends before the canvas is
            // refreshed.
            CQVCanvasLock lock(ec);
            l->SetImage(merged);
            // The backup is taken from the new picture, and the rotation and processing that
            // follow come after it, so the order must be kept.
            l->Backup();
            l->Rotate(0.f);
            l->Process();
          }
          // Only the canvas layer needs this: it is the one that stands for the canvas itself,
          // which may now have another size or content.
          if (l == ec.GetCanvasLayer()) target->RefreshCanvas();
          ec.UpdateCanvas();
          target->RequestRecompose();
        }
      }
      showTool(editor);
      shownBack = true;
      break;
    }
    case FRAME_OPEN_PAGE:
      // Unlike the editor branch, the merged picture is handed back here even when no step was
      // taken.
      if (hasPicture) theToolsApp.m_pPageFrame->SetCurrentPagePicture(merged);
      showTool(theToolsApp.m_pPageFrame);
      shownBack = true;
      break;
    case FRAME_OPEN_COMBINE:
      if (hasPicture) theToolsApp.m_pCombineFrame->SetCurrentPagePicture(merged);
      showTool(theToolsApp.m_pCombineFrame);
      shownBack = true;
      break;
    case FRAME_OPEN_CMDLINE:
      // Started from the command line there is no tool to return to, so the program ends;
      // shownBack is set so that the start page does not appear.
      EndProgramFromTool();
      shownBack = true;
      break;
    default:
      break;
  }
  // The user's own picture, or one whose lender has gone, ends at the start page so that the
  // program is not left without a window.
  if (!shownBack) ShowStartPageAgain();
  // The flag and the shared pointer are set before DestroyWindow, so code that runs during
  // destruction finds the window closing and no longer registered.
  m_bClosing = true;
  theToolsApp.m_pEffectFrame = nullptr;
  theToolsApp.SetRegistryBase(u"Frame Settings");
  DestroyWindow();
}

// ---------------------------------------------------------------- hand-overs

void CMainFrameEffect::HandToEditor() {
  // The layers are merged before the editor is opened, so a picture that cannot be merged leaves
  // this window as it is. The editor gets one flat picture, and the canvas here keeps its layers.
  if (m_pMethodBar) m_pMethodBar->HideMethodDialogs();
  CKXImage merged;
  if (!m_pView || !m_pView->GetCanvas().MergeAllLayerToImage(merged) || !merged.IsValid()) return;
  theToolsApp.OpenEditor();
  IEditorFrame* editor = theToolsApp.m_pEditorFrame;
  if (!editor) return;
  hide();
  if (!editor->NewDocumentFromImage(merged)) return;
  // Tells the editor where its picture came from, the counterpart of m_nOpenMode in this window.
  editor->SetOpenMode(EDITOR_OPEN_FROM_EFFECT);
  if (auto* e = dynamic_cast<CMainFrame*>(editor))
    if (e->GetCaptionBar()) e->GetCaptionBar()->hide();
  ShowCloseToReturnNotice();
}

void CMainFrameEffect::HandToCrop() {
  // Merges first and hides only once the crop tool exists, so the early returns leave this window
  // in view.
  if (m_pMethodBar) m_pMethodBar->HideMethodDialogs();
  CKXImage merged;
  if (!m_pView || !m_pView->GetCanvas().MergeAllLayerToImage(merged) || !merged.IsValid()) return;
  theToolsApp.OpenCropTool();
  ISplitFrame* split = theToolsApp.m_pSplitFrame;
  if (!split) return;
  hide();
  split->SetOpenMode(SPLIT_OPEN_FROM_EFFECT);
  HideCaptionBar(split);
  if (!split->OpenImage(merged)) {
    // The picture did not get there: this window stays, nothing is lost.
    split->SetOpenMode(SPLIT_OPEN_ALONE);
    split->GetFrame()->hide();
    show();
    return;
  }
  // Cropping starts only after the picture has arrived, since OpenImage can fail and then this
  // window is shown again.
  split->OnCrop();
  ShowCloseToReturnNotice();
}

void CMainFrameEffect::HandToPage() {
  // Same order as the other two hand-overs: merge, open the tool, check that it exists, and only
  // then hide this window.
  if (m_pMethodBar) m_pMethodBar->HideMethodDialogs();
  CKXImage merged;
  if (!m_pView || !m_pView->GetCanvas().MergeAllLayerToImage(merged) || !merged.IsValid()) return;
  theToolsApp.OpenPageTool();
  IPageFrame* page = theToolsApp.m_pPageFrame;
  if (!page) return;
  hide();
  // Closing the page tool brings this window back.
  page->SetOpenMode(15);
  HideCaptionBar(page);
  page->AddImage(merged);
  ShowCloseToReturnNotice();
}

// ---------------------------------------------------------------- zoom

int CMainFrameEffect::ZoomToSliderPos(float zoom) { return ToolZoomToSliderPos(zoom); }

float CMainFrameEffect::SliderPosToZoom(int pos) { return ToolSliderPosToZoom(pos); }

void CMainFrameEffect::UpdateZoomSlider() {
  // Without a picture there is no zoom to show, so the slider and the pane keep what they had.
  if (m_pView && m_pView->HasPicture()) UpdateToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane);
}

void CMainFrameEffect::OnZoomSlider() { ApplyToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane); }

void CMainFrameEffect::OnZoomPreset(UINT id) { ApplyToolZoomPreset(id, m_pView, m_pZoomSlider, m_pZoomPane); }

LRESULT CMainFrameEffect::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The zoom toolbar buttons post timer messages with their command id in wParam while held down.
  // The message is not swallowed, so the base class still receives its timers.
  if (msg == WM_TIMER && m_pView) HandleToolZoomTimer(wParam, m_pView);
  // A colour was chosen: wParam 0 sets the foreground, any other value the background, and lParam
  // carries the colour.
  if (msg == WM_APP + 1 && m_pView) {
    const COLORREF c = COLORREF(lParam);
    // COLORREF holds red in its lowest byte, while RGBQUAD starts with blue, so the bytes are
    // reversed. Pure red, 0x0000FF, becomes {0, 0, 255, 255}, the last value being full opacity.
    RGBQUAD q{BYTE((c >> 16) & 0xFF), BYTE((c >> 8) & 0xFF), BYTE(c & 0xFF), 255};
    (wParam == 0 ? m_pView->m_clrFore : m_pView->m_clrBack) = q;
    return 0;
  }
  return qv::CFrameWnd::WindowProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------- tools

void CMainFrameEffect::OnToolPoint() {
  // The neutral state that opening a picture and applying a list effect both return to. The
  // command id is set even without a view, so the pointer button shows as chosen.
  m_nToolCommand = ID_EFFECT_POINTER;
  if (!m_pView) return;
  m_pView->m_nToolType = 3;
  m_pView->DeleteMyCursor();
  // Drops the brush kind left by an effect; the brush tools pass the view's kind on to SetBrush.
  m_pView->m_nBrushKind = 0;
  if (!m_pView->m_bLayerEditing) {
    m_pView->m_bLayerEditing = true;
    m_pView->RequestRepaint();  // the composition does not change
  }
  if (m_pToolsToolBar) m_pToolsToolBar->HideButtons(ID_EFFECT_BRUSH_SIZE_LABEL, ID_EFFECT_MOSAIC_SIZE);
}

// ---------------------------------------------------------------- commands

void CMainFrameEffect::RegisterCommands() {
  // The common rule: a picture is shown and no overlay is up. While a method dialog holds the
  // overlay, commands under this rule are greyed out.
  auto ruleE = [this](qv::CCmdUI* ui) { ui->Enable(m_pView && m_pView->HasPicture() && !m_pView->m_bOverlay); };
  // One rule for the three hand-over commands, told apart by m_nID. It also needs the picture to
  // be the user's own or from the command line: one lent by another tool must go back there, not
  // on to a third.
  auto ruleH = [this](qv::CCmdUI* ui) {
    ui->Enable(m_pView && m_pView->HasPicture() && !m_pView->m_bOverlay &&
               (m_nOpenMode == FRAME_OPEN_USER || m_nOpenMode == FRAME_OPEN_CMDLINE) &&
               ((ui->m_nID == ID_EFFECT_TO_EDITOR && theToolsApp.IsToolAvailable(ToolKind::Editor)) ||
                (ui->m_nID == ID_EFFECT_TO_PAGE && theToolsApp.IsToolAvailable(ToolKind::Page)) ||
                (ui->m_nID == ID_EFFECT_TO_CROP && theToolsApp.IsToolAvailable(ToolKind::Split))));
  };

  OnCommand(ID_EFFECT_MENU_BUTTON, [this] { PopMenu(IDM_EFFECT_MENU, ID_EFFECT_MENU_BUTTON); });
  OnCommand(ID_EFFECT_SKIN_BUTTON, [this] { PopMenu(IDM_SKIN_MENU, ID_EFFECT_SKIN_BUTTON); });
  OnCommand(ID_EFFECT_TO_EDITOR, [this] { HandToEditor(); });
  OnCommand(ID_EFFECT_TO_CROP, [this] { HandToCrop(); });
  OnCommand(ID_EFFECT_TO_PAGE, [this] { HandToPage(); });
  for (UINT id : {ID_EFFECT_TO_EDITOR, ID_EFFECT_TO_PAGE, ID_EFFECT_TO_CROP}) OnUpdate(id, ruleH);
  OnCommand(ID_EFFECT_EXIT, [this] { close(); });

  // Files
  OnCommand(ID_EFFECT_OPEN, [this] { OnFileOpen(); });
  OnCommand(ID_EFFECT_SAVE, [this] { OnFileSave(); });
  // Adds to the common rule that there are changes to save.
  OnUpdate(ID_EFFECT_SAVE, [this](qv::CCmdUI* ui) {
    ui->Enable(m_pView && m_pView->HasPicture() && !m_pView->m_bOverlay && m_pView->GetCanvas().GetHistory().IsSave());
  });
  OnCommand(ID_EFFECT_SAVE_AS, [this] { OnFileSaveAs(); });
  OnUpdate(ID_EFFECT_SAVE_AS, ruleE);
  OnCommand(ID_EFFECT_PREVIOUS, [this] { OnPreviousFile(); });
  OnCommand(ID_EFFECT_NEXT, [this] { OnNextFile(); });
  OnCommand(ID_EFFECT_FILE_INFO, [this] {
    if (m_pFileInfoBar && m_pView) {
      m_pFileInfoBar->ShowFileInfoBar(m_pView->m_strInfoPath.c_str());
      m_pFileInfoBar->show();
    }
  });
  OnUpdate(ID_EFFECT_FILE_INFO, ruleE);
  // Two buttons share this handler, and it repeats the picture test itself because only the
  // toolbar command gets the update rule here.
  auto print = [this] {
    if (m_pView && m_pView->HasPicture() && !m_pView->m_bOverlay) m_pView->PrintPage();
  };
  OnCommand(ID_EFFECT_PRINT, print);
  OnUpdate(ID_EFFECT_PRINT, ruleE);
  OnCommand(ID_EFFECT_STATUS_PRINT, print);

  // Status bar
  OnCommand(ID_EFFECT_GRID, [this] {
    if (m_pView && m_pView->HasPicture()) {
      m_pView->m_bShowGrid = !m_pView->m_bShowGrid;
      // The grid is drawn over the picture, so only the overlay is asked for and the layers are
      // not composed again.
      m_pView->RequestOverlay();
    }
  });
  OnCommand(ID_EFFECT_HISTOGRAM, [this] {
    if (m_pView && m_pView->HasPicture() && !m_pView->m_bOverlay)
      ShowDlgHistogram(&m_pView->GetCanvas().GetImageCanvas(), this);
  });

  // Zoom
  OnCommand(ID_EFFECT_ZOOM_IN, [] {});
  // Both zoom commands are empty on purpose: the steps come from the timer messages handled in
  // WindowProc, and zooming here as well would count a click twice.
  OnCommand(ID_EFFECT_ZOOM_OUT, [] {});
  // Greys out a zoom button at its limit. The zoom is rounded to whole percents first, because
  // repeated steps seldom land exactly on the limit: 15.998 becomes 1600 percent, so 16, and
  // zooming in is disabled.
  auto zoomRule = [this](float limit) {
    return [this, limit](qv::CCmdUI* ui) {
      ui->Enable(m_pView && m_pView->HasPicture() && std::round(m_pView->GetZoom() * 100) / 100 != limit);
    };
  };
  OnUpdate(ID_EFFECT_ZOOM_IN, zoomRule(16.f));
  OnUpdate(ID_EFFECT_ZOOM_OUT, zoomRule(0.05f));
  OnCommand(ID_EFFECT_ZOOM_SLIDER, [this] { OnZoomSlider(); });
  OnCommand(ID_EFFECT_ZOOM_PANE, [this] {
    if (m_pView && m_pView->HasPicture()) PopupToolZoomMenu(this, m_pZoomPane, true);
  });
  // The view is passed as a function because it does not exist yet when the constructor registers
  // the commands.
  AddToolZoomPresetCommands(
      this, [this]() -> CLayeredViewWnd* { return m_pView; }, [this](UINT id) { OnZoomPreset(id); },
      [](CLayeredViewWnd* v) { return v->IsAutoZoom(); });

  // Tools: the view's tool number; the brush tools show their size boxes.
  for (const ToolRow& t : kTools) {
    const ToolRow row = t;
    OnCommand(row.id, [this, row] {
      // Handled before the picture test, so the pointer can be chosen in an empty window without a
      // notice.
      if (row.id == ID_EFFECT_POINTER) {
        OnToolPoint();
        return;
      }
      // Returning here keeps the previous tool marked, as m_nToolCommand has not been changed yet.
      if (RequirePicture()) return;
      m_nToolCommand = int(row.id);
      m_pView->m_nToolType = row.number;
      m_pView->GetCanvas().SetCurrentLayer(0);
      m_pView->DeleteMyCursor();
      // Selection tools have no size, so they end here and the brush of the view is left as it
      // was.
      if (!row.brush) {
        m_pToolsToolBar->HideButtons(ID_EFFECT_BRUSH_SIZE_LABEL, ID_EFFECT_MOSAIC_SIZE);
        return;
      }
      // Brush sizes follow the shorter side. For 1600 x 1200, b is 75, so the brush starts at 75
      // and may grow to 600. For 320 x 240, b is 15, so it starts at 50, or at 15 for tool 37, and
      // the top is 120.
      const int b = std::min(m_pView->GetCanvas().GetWidth(), m_pView->GetCanvas().GetHeight()) / 16;
      m_nBrushSize = std::max(b, row.number == 37 ? 10 : 50);
      int top = std::min(8 * b, 1000);
      // Tools 24 and 27 start at 50 whatever the picture size, but keep the computed top.
      if (row.number == 24 || row.number == 27) m_nBrushSize = 50;
      // Tool 30 ignores the picture size altogether: it starts at 20 and stops at 100.
      if (row.number == 30) {
        m_nBrushSize = 20;
        top = 100;
      }
      // One hundredth of the shorter side, but at least 8: 1200 gives 12, while 600 would give 6
      // and becomes 8.
      if (row.number == 35)
        m_nMosaicSize = std::max(std::min(m_pView->GetCanvas().GetWidth(), m_pView->GetCanvas().GetHeight()) / 100, 8);
      CQVToolbarSpinEditBoxButton brush(ID_EFFECT_BRUSH_SIZE, -1, 128, int(60 * GetUIScale()));
      // A shorter side under 16 gives b = 0 by integer division and so a top of 0; raising it to 1
      // keeps the range valid.
      brush.SetRange(1, std::max(1, top));
      brush.SetPos(m_nBrushSize);
      m_pToolsToolBar->ReplaceButton(ID_EFFECT_BRUSH_SIZE, brush);
      m_pToolsToolBar->ShowButtons(ID_EFFECT_BRUSH_SIZE_LABEL, ID_EFFECT_BRUSH_SIZE, true);
      if (row.number == 35) {
        CQVToolbarSpinEditBoxButton mosaic(ID_EFFECT_MOSAIC_SIZE, -1, 128, int(60 * GetUIScale()));
        mosaic.SetRange(1, 100);
        mosaic.SetPos(m_nMosaicSize);
        m_pToolsToolBar->ReplaceButton(ID_EFFECT_MOSAIC_SIZE, mosaic);
      }
      // The mosaic size shows only with tool 35; for the other brush tools this call hides it
      // again.
      m_pToolsToolBar->ShowButtons(ID_EFFECT_MOSAIC_SIZE_LABEL, ID_EFFECT_MOSAIC_SIZE, row.number == 35);
      // The arguments are, in the order SetEffectBrush uses, kind, size, tip index, opacity,
      // automatic spacing and spacing. The spacing is a quarter of the size, so a brush of 75 gets
      // 18.
      m_pView->SetBrush(m_pView->m_nBrushKind, m_nBrushSize, 0, 255, 1, m_nBrushSize / 4);
    });
    // ruleE is captured by copy, as it is a local of this function and the update handler outlives
    // it. The radio mark compares command ids, so picking one tool clears the mark of the others.
    OnUpdate(row.id, [this, row, ruleE](qv::CCmdUI* ui) {
      ruleE(ui);
      ui->SetRadio(m_nToolCommand == int(row.id));
    });
  }
  // Shared by both boxes. The brush is set again in either case, with the same spacing rule as
  // when a tool is picked.
  auto sizeBox = [this](UINT id) {
    QSpinBox* box = CQVToolbarSpinEditBoxButton::FindSpinBox(m_pToolsToolBar, id);
    if (!box) return;
    // A typed value below 1 becomes 1; other values are kept as typed.
    const int value = std::max(1, box->value());
    (id == ID_EFFECT_BRUSH_SIZE ? m_nBrushSize : m_nMosaicSize) = value;
    if (m_pView) m_pView->SetBrush(m_pView->m_nBrushKind, m_nBrushSize, 0, 255, 1, m_nBrushSize / 4);
  };
  OnCommand(ID_EFFECT_BRUSH_SIZE, [sizeBox] { sizeBox(ID_EFFECT_BRUSH_SIZE); });
  OnCommand(ID_EFFECT_MOSAIC_SIZE, [sizeBox] { sizeBox(ID_EFFECT_MOSAIC_SIZE); });

  RegisterPictureCommands();
}

// Opens the menu just under its caption button, or at the mouse pointer when the button cannot be
// found.
void CMainFrameEffect::PopMenu(UINT menuId, UINT buttonId) {
  CQVCaptionButton* b = m_pCaptionBar ? m_pCaptionBar->FindCaptionButton(buttonId) : nullptr;
  const QPoint at = b ? b->GetScreenRect().bottomLeft() + QPoint(0, 2) : QCursor::pos();
  if (menuId == IDM_SKIN_MENU) {
    qv::GetContextMenuManager()->ShowPopupMenu(IDM_SKIN_MENU, at, this);
    return;
  }
  qv::MenuTable items = MainMenu();
  qv::CQVMenu* menu = qv::BuildMenu(this, items);
  // Each text is still the English key, which Tr takes as UTF-16; QString stores exactly that, so
  // the cast only changes the pointer type. Separators have no text and are skipped.
  for (QAction* a : menu->actions())
    if (!a->text().isEmpty()) a->setText(Tr(reinterpret_cast<const char16_t*>(a->text().utf16())));
  // Must follow the translation loop, since the submenu is named by its translated title and its
  // file names must not go through Tr.
  theToolsApp.m_recentFiles.UpdateMenu(this, menu, Tr(u"Recent File"));
  // popup returns at once while the menu is still open, so the menu has to delete itself when it
  // closes. A new one is built each time, which keeps the recent files current.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(at);
}

// ---------------------------------------------------------------- effect host

CQVCanvas* CMainFrameEffect::GetEffectCanvas() { return m_pView ? &m_pView->GetCanvas() : nullptr; }
QWidget* CMainFrameEffect::GetEffectView() { return m_pView; }

void CMainFrameEffect::RequestRepaint() {
  // Workers ask too; the view's request is an atomic exchange, so any thread may.
  QPointer<CFrameView> v(m_pView);
  // Queued to this window's thread. The guarded pointer is tested again on arrival, because the
  // view may be gone by then, and Qt drops the call if the window itself is destroyed.
  QMetaObject::invokeMethod(this, [v] {
    if (v) v->RequestRecompose();
  }, Qt::QueuedConnection);
}

void CMainFrameEffect::RefreshCanvas() {
  if (m_pView) m_pView->RefreshCanvas();
}

// Takes an id, not a pointer, so a caller that outlives the layer does no harm: the lookup then
// finds nothing. The canvas lock is held from the lookup until both caches are dropped.
void CMainFrameEffect::DropLayerCache(uint64_t layerId) {
  if (!m_pView) return;
  CQVCanvasLock lock(m_pView->GetCanvas());
  if (CLayerInfo* l = m_pView->GetCanvas().GetLayeredManage().FindById(layerId)) {
    l->DestoryImageCache();
    l->DestoryImageShadow();
  }
}

QSize CMainFrameEffect::GetLayerPreviewSize(uint64_t layerId) {
  return m_pView ? m_pView->GetLayerPreviewSize(layerId) : QSize();
}

// False means the preview was not taken, either for lack of a view or because the view refused it.
bool CMainFrameEffect::ShowLayerPreview(uint64_t layerId, const QImage& pic) {
  return m_pView && m_pView->SetLayerPreview(layerId, pic);
}

void CMainFrameEffect::ApplySelection() {
  if (!m_pView) return;
  CQVCanvas& c = m_pView->GetCanvas();
  // Without a selection the layer stays whole; nothing is cut.
  if (c.IsHaveSelection()) c.ApplyOutlineToLayer(c.GetCurrentLayer());
}

bool CMainFrameEffect::IsHistoryOn() const { return m_pView && m_pView->IsHistoryOn(); }
int CMainFrameEffect::GetToolNumber() const { return m_pView ? m_pView->m_nToolType : 0; }
// Points into the view, which keeps ownership, so callers must not delete it or hold it longer
// than the view lives.
CKXImage* CMainFrameEffect::GetOverlayImage() { return m_pView ? &m_pView->m_imgOverlay : nullptr; }
bool CMainFrameEffect::GetOverlayFlag() const { return m_pView && m_pView->m_bOverlay; }

// Both flags move together. While they are on, the commands under the common rule are disabled and
// Previous and Next do nothing, so each caller that sets them must clear them again.
void CMainFrameEffect::SetOverlayFlag(bool on) {
  if (!m_pView) return;
  m_pView->m_bOverlay = on;
  m_pView->m_bCutoutMode = on;
}

void CMainFrameEffect::EmptyOverlay() {
  if (m_pView) m_pView->EmptyOverlay();
}

bool CMainFrameEffect::CreateOverlayImage() {
  // Checks the image as well as the call, so true promises a picture that can be drawn on.
  return m_pView && m_pView->CreateOverlayImage() && m_pView->m_imgOverlay.IsValid();
}

void CMainFrameEffect::ClearOverlayImage() {
  if (m_pView) m_pView->ClearOverlayImage();
}

void CMainFrameEffect::RequestOverlayRepaint() {
  // The dialogs change the overlay picture themselves; the shown mask follows.
  QPointer<CFrameView> v(m_pView);
  // Queued like RequestRepaint, with the same guard for a view that is gone on arrival.
  QMetaObject::invokeMethod(this, [v] {
    if (v) v->SyncOverlayMask();
  }, Qt::QueuedConnection);
}

void CMainFrameEffect::SetEffectBrush(const ST_EffectBrush& b) {
  if (!m_pView) return;
  // Without this flag only the brush changes, and the tool and colour already chosen stay in
  // force.
  if (b.bSetTool) {
    m_pView->m_nToolType = b.nTool;
    m_pView->m_clrFore = b.color;
  }
  m_pView->SetBrush(b.nBrushKind, b.nSize, b.nTipIndex, b.nOpacity, b.bAutoSpacing, b.nSpacing);
  m_pView->m_nBrushRadius = b.nCursorRadius;
  // Called after the brush is set so that there is an overlay picture for the strokes to go on.
  m_pView->CreateOverlayImage();
}

void CMainFrameEffect::OnListEffectApplied() {
  // A tool chosen for the picture before the effect is dropped, so the next click does not paint
  // or select by surprise.
  OnToolPoint();
  m_bFrameApplied = 0;
  // The previews show the picture as it was before the effect, so they are rebuilt from the new
  // one.
  UpdateMethodLists();
}
