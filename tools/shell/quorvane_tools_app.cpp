/*
 * Holds the application object of the tools program and carries it from start-up to exit.
 * InitInstance brings the user's copy of the data up to date, loads settings and resources, reads
 * the command line, makes the start page and then opens either one tool or that page. Tool windows
 * come from registered makers through Launch, which keeps one window per slot and clears the slot
 * when the window is destroyed. Pictures to open travel in the command-line object's list, and a
 * newly made tool takes them from there, as it does a camera snapshot. Quitting goes through
 * PostQuit, after which ExitInstance tears things down in a fixed order.
 */
#include "tools/shell/quorvane_tools_app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QFontInfo>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "core/update/quorvane_config.h"
#include "foundation/pathfunc.h"
#include "foundation/regpath.h"
#include "kxuilib/base/visual_manager.h"
#include "kxuilib/lists/res_listview.h"
#include "kxuilib/lists/server_name.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/shapes/shapeinfo.h"
#include "platform/ui/clipboard_format.h"
#include "platform/ui/global_hotkey.h"
#include "platform/ui/menu.h"
#include "platform/ui/msg_box_caption.h"
#include "platform/ui/ui_text.h"
#include "platform/win/window_class.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/start_page.h"

// CheckDataFolderAt also compares this with the stored DataVer, so a changed version makes the
// next start copy the data folder again.
const WCHAR kToolsVersion[] = u"2.3.0";

// Can be called repeatedly. It stands outside a namespace because Q_INIT_RESOURCE does not work
// inside one.
void InitShellResources() {
  static bool done = false;
  if (done) return;
  done = true;
  Q_INIT_RESOURCE(shell);
}

// Constructed before main runs, so its constructor must not need a QApplication; InitInstance
// makes that later.
CQuorvaneToolsApp theToolsApp;

namespace {

// A null pointer becomes an empty string, so callers need no test of their own.
QString Q(const WCHAR* s) { return QString::fromUtf16(s ? s : u""); }
QString Tr(const WCHAR* s) { return Q(gMultiLanguage.TranslateString(s)); }
QString QT(const TStringW& s) { return Q(s.c_str()); }

// The eight shape libraries, in the order they are read.
const struct {
  // The index into gpSP, which differs from the reading order: Arrows is read fifth but fills
  // entry 1.
  int entry;
  const WCHAR* file;
} kShapeLibraries[] = {
    {0, u"Data/Editor/Shapes/Default.xml"},       {2, u"Data/Editor/Shapes/Nature.xml"},
    {3, u"Data/Editor/Shapes/Science.xml"},       {4, u"Data/Editor/Shapes/DialogBalloon.xml"},
    {1, u"Data/Editor/Shapes/Arrows.xml"},        {5, u"Data/Editor/Shapes/Flowchart.xml"},
    {6, u"Data/Editor/Shapes/Music.xml"},         {7, u"Data/Editor/Shapes/Symbols.xml"},
};

// The names a missing tool is announced with.
const WCHAR* ToolName(ToolKind kind) {
  switch (kind) {
    case ToolKind::Editor: return u"Editor";
    case ToolKind::Effect: return u"Effect";
    case ToolKind::Page: return u"Page design";
    case ToolKind::Combine: return u"Combine";
    case ToolKind::Split: return u"Split";
    case ToolKind::Animation: return u"Animation";
    case ToolKind::Capture: return u"Screen Capture";
  }
  return u"";
}

void BringWindowToTop(QWidget* w) {
  if (!w) return;
  w->raise();
  w->activateWindow();
}

// The usable part of the primary screen, or 1920 x 1080 when there is no screen.
QRect WorkArea() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}

}  // namespace

// Construction -----------------------------------------------------------------

CQuorvaneToolsApp::CQuorvaneToolsApp() : m_recentFiles(57616, QStringLiteral("Recent File List"), QStringLiteral("File%1"), 4) {
  theCfg.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneTools");
  m_strProgramFolder = CModulePathStr();
  // Only tells a second instance apart; both run.
  m_bSecondInstance = m_hMutex.Create(u"QuorvaneTools") == ERROR_ALREADY_EXISTS;
  m_nSkin = -1;
  SetSkinVar(&m_nSkin);
  SetRegistryKey(u"Nortaven\\Quorvane");
  SetProfileName(u"QuorvaneTools");
  qv::SetMessageBoxCaption(QStringLiteral("Quorvane Tools"));
  RegisterAppCommands();
}

CQuorvaneToolsApp::~CQuorvaneToolsApp() { m_hMutex.Close(); }

// Start-up and shutdown ---------------------------------------------------------

int CQuorvaneToolsApp::InitInstance(int argc, char** argv) {
  // An application object that already exists is used as it is. Only one made here goes into
  // m_pQtApp, and ExitInstance deletes windows only when that is set.
  if (!QCoreApplication::instance()) {
    // QApplication keeps a reference to argc, so the variable must outlive this call.
    static int qtArgc;
    qtArgc = argc;
    m_pQtApp = new QApplication(qtArgc, argv);
  }
  // Hiding or closing the last visible window must not end the program, which can go on from the
  // notification area; the end comes through PostQuit.
  QApplication::setQuitOnLastWindowClosed(false);
  InitShellResources();
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  LoadQuorvaneConfigSettings();
  // Set after the load, so this name stands whatever the load put there, and before the query
  // object is given the configuration.
  QuorvaneConfig.szAppName = u"QuorvaneTools";
  m_query.Init(&QuorvaneConfig);

  SetRegistryBase(u"Settings");
  // Comes before the settings and resources, because the shape libraries and the sample picture
  // are read from the user's data folder. A failed copy is reported but does not stop the start.
  CheckDataFolder(false);
  // The layout and material lists read the user's copy of the data.
  CQVResListView::SetDefaultDataFolder(GetQVDataFolder(nullptr).c_str());
  SetRegistryBase(u"StartPage Settings");
  LoadAppSettings();
  RegisterContextMenus();

  // The program's own name is skipped. Arguments that ParseArgs refuses end the start with 0
  // before a window is made.
  if (argc > 1 && !m_cmdUI.ParseArgs(argv + 1, argc - 1)) return 0;
  m_recentFiles.ReadList();

  if (!CreateStartPage()) return 0;

  OpenStartWindow();

  if (m_bCheckNewVersion) m_query.CheckUpdateStartup();
  m_query.Statistics();
  return 1;
}

// ExitInstance runs whatever the loop returned; a nonzero code from the loop takes precedence over
// its result.
int CQuorvaneToolsApp::Run() {
  int code = QApplication::exec();
  int exitCode = ExitInstance();
  return code != 0 ? code : exitCode;
}

// The order matters: popups and shared data first, then the query threads, the windows, the
// application object, and last the thumbnail workers and the core.
int CQuorvaneToolsApp::ExitInstance() {
  CloseAllPopupWnd();
  for (const auto& lib : kShapeLibraries) gpSP[lib.entry].Clear();
  if (m_bToolStart) NotifyMainFramesOnExit();
  m_recentFiles.WriteList();
  // A check still downloading (a slow server) is cancelled, not waited for.
  m_query.CancelThreads();
  m_query.WaitForThreads(10000);
  if (m_pQtApp) {
    // A tray icon owns a hidden top-level window of its own: the icon goes
    // first, so the loop below never deletes that window under it.
    if (m_pStartPage) m_pStartPage->RemoveTrayIcon();
    // The windows go before the application object that drew them.
    QList<QPointer<QWidget>> windows;
    // Deleting one window may delete others in the list. The QPointers of those turn null, and
    // deleting null does nothing.
    for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
    for (QPointer<QWidget>& w : windows) delete w.data();
    delete m_pQtApp;
    m_pQtApp = nullptr;
  }
  // The thumbnail workers end here, not in a static destructor after the
  // libraries they call have gone.
  gThumbBKTask.Release(true);
  gNRCore.Release();
  return 0;
}

bool CQuorvaneToolsApp::SaveAllModified() { return true; }

// A handler in m_onQuit replaces the normal quit altogether.
void CQuorvaneToolsApp::PostQuit() {
  if (m_onQuit) return m_onQuit();
  // Queued, so the code that asked can finish first. It also works before the event loop starts,
  // when a direct exit call would have no effect.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void CQuorvaneToolsApp::OnMainWndDestroyed(qv::CWnd*) {
  // Closing the main window ends the program.
  PostQuit();
}

// Needs the QApplication for the font and the checked data folder for the shapes, so InitInstance
// calls it after both.
void CQuorvaneToolsApp::LoadAppSettings() {
  m_nIconFontHeight = QFontInfo(QApplication::font()).pixelSize();
  m_bAutoStart = theCfg.GetInt(u"General", u"iAutoStart", 1) != 0;
  RegGetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", m_bCheckNewVersion, true);
  m_capture.Load();
  m_nClipFormat = qv::RegisterClipboardFormat(u"RCF_KXIMAGE");
  m_wordArt = CWordArtInfo();
  m_wordArt.m_lfFont = LOGFONTW();
  // In a LOGFONT a negative height measures the characters rather than the line cell, so this asks
  // for 100 units; a weight of 400 is normal.
  m_wordArt.m_lfFont.lfHeight = -100;
  m_wordArt.m_lfFont.lfWeight = 400;
  m_wordArt.m_lfFont.lfQuality = 2;
  m_wordArt.SetFaceName(u"Arial Black");
  for (const auto& lib : kShapeLibraries) {
    TStringW path = GetQVDataFolder(lib.file);
    gpSP[lib.entry].OpenParse(path.c_str());
  }
  // Downloadable materials, scenes, templates and frames: nothing is fetched until it is set.
  CQVResListView::SetDefaultServer(ResourceServerAddress(theCfg.GetString(u"Resource", u"BaseURL", u"").c_str()).c_str());
  m_strOpenDir = theCfg.GetString(u"General", u"OpenDirectory", u"");
  m_strSaveDir = theCfg.GetString(u"General", u"SaveDirectory", u"");
  TStringW pictures = GetKnownPicturesFolder();
  // A remembered folder that was deleted, or lies on a drive no longer mounted, gives way to the
  // pictures folder. Only the member changes; the stored setting stays until a folder is next
  // remembered.
  if (m_strOpenDir.IsEmpty() || !IsFolder(m_strOpenDir.c_str())) m_strOpenDir = pictures;
  if (m_strSaveDir.IsEmpty() || !IsFolder(m_strSaveDir.c_str())) m_strSaveDir = pictures;
  m_query.LoadSetting();
}

// Besides the menus this loads the icon, the sample picture and the toolbar images. A missing
// sample is reported and the start goes on.
void CQuorvaneToolsApp::RegisterContextMenus() {
  m_hIcon = qv::LoadIconResource(103);
  if (!m_hIcon.isNull()) QApplication::setWindowIcon(m_hIcon);
  TStringW sample = GetQVDataFolder(u"Data/Sample/Effect.webp");
  if (!m_sampleImage.Load(sample.c_str(), CXIMAGE_FORMAT_UNKNOWN))
    MyMessageBox(Tr(u"Fail to load Data\\Sample\\Effect.webp"), nullptr, QVMB_INFO);
  RegisterShellMenus();
  m_toolbarImages.SetImageSize(QSize(24, 24));
  m_toolbarImages.Load(626);
}

void CQuorvaneToolsApp::OpenStartWindow() {
  // Stays true when a switch opens a tool and is taken back at the end when none is set;
  // ExitInstance notifies the main frames only while it is true.
  m_bToolStart = true;
  struct {
    bool set;
    ToolKind kind;
    void (CQuorvaneToolsApp::*open)();
  } switches[] = {
      {m_cmdUI.editor, ToolKind::Editor, &CQuorvaneToolsApp::OpenEditor},
      {m_cmdUI.cosmet, ToolKind::Effect, &CQuorvaneToolsApp::OpenCosmetTool},
      {m_cmdUI.page, ToolKind::Page, &CQuorvaneToolsApp::OpenPageTool},
      {m_cmdUI.effect, ToolKind::Effect, &CQuorvaneToolsApp::OpenEffectTool},
      {m_cmdUI.split, ToolKind::Split, &CQuorvaneToolsApp::OpenSplitTool},
      {m_cmdUI.crop, ToolKind::Split, &CQuorvaneToolsApp::OpenCropTool},
      {m_cmdUI.combine, ToolKind::Combine, &CQuorvaneToolsApp::OpenCombineTool},
  };
  // The order of the table decides between switches given together: with both split and crop set,
  // only split opens.
  for (const auto& s : switches) {
    if (!s.set) continue;
    // Only the first switch opens its tool. One that is not in this build
    // starts on the start page, which says so.
    if (!GetToolFrameMaker(s.kind) && m_pStartPage) m_pStartPage->ShowPage(SW_SHOW);
    (this->*s.open)();
    return;
  }
  m_bToolStart = false;
  // With the start switch the page is made but kept hidden.
  if (m_pStartPage) m_pStartPage->ShowPage(m_cmdUI.start ? SW_HIDE : SW_SHOW);
}

// Tool windows -----------------------------------------------------------------

QString ToolNotAvailableText(ToolKind kind) {
  // The name goes in after the translation, so each language can place it where it likes. For
  // Split the English text reads "Split is not available in this version."
  return Tr(u"%s is not available in this version.").replace(QStringLiteral("%s"), Tr(ToolName(kind)));
}

void CQuorvaneToolsApp::ShowNotAvailable(ToolKind kind) {
  MyMessageBox(ToolNotAvailableText(kind), m_pStartPage, QVMB_INFO);
}

bool CQuorvaneToolsApp::IsToolAvailable(ToolKind kind) const { return GetToolFrameMaker(kind) != nullptr; }

// Opens the tool of a kind or brings up the one already open. The result is null on failure, and
// created is true only for a window made by this call, which is how callers know whether to hand
// over pending pictures. pointer must be a member of the application object, because its address
// is kept beyond this call.
template <class T>
T* CQuorvaneToolsApp::Launch(T*& pointer, ToolKind kind, bool translateBeforeShow, bool* created) {
  *created = false;
  // One window per slot: an open tool is raised, and created stays false.
  if (pointer) {
    BringWindowToTop(pointer->GetFrame());
    return pointer;
  }
  ToolFrameMaker make = GetToolFrameMaker(kind);
  IToolFrame* tool = make ? make() : nullptr;
  // Null when there is no maker, when the maker returned nothing, or when its tool is of another
  // type; the branch below covers the three cases.
  T* typed = dynamic_cast<T*>(tool);
  if (!typed) {
    if (tool && tool->GetFrame()) tool->GetFrame()->deleteLater();
    // The message is only for a tool that has no maker; the other failures return null silently.
    if (!make) ShowNotAvailable(kind);
    return nullptr;
  }
  qv::CFrameWnd* frame = typed->GetFrame();
  // Filled before LoadFrame, so code that runs during the load already finds the window through
  // the application object.
  pointer = typed;
  // The address of the member itself, which the handler below uses long after this function has
  // returned.
  T** slot = &pointer;
  QObject::connect(frame, &QObject::destroyed, [this, slot, typed] {
    // The comparison keeps the end of an old window from clearing a slot that a newer one has
    // taken.
    if (*slot == typed) *slot = nullptr;
    OnToolWindowGone();
  });
  if (!typed->LoadFrame()) {
    // The half-made window goes; its pointer is cleared as it does.
    if (!frame->IsDestroyed()) frame->DestroyWindow();
    pointer = nullptr;
    return nullptr;
  }
  // The page tool has its menu translated before the window shows, the others after it.
  if (translateBeforeShow) typed->TranslateMenuBar();
  frame->showMaximized();
  BringWindowToTop(frame);
  // Showing activates it, which makes it the main window; not waiting for
  // the window manager to say so.
  m_pMainWnd = frame;
  if (!translateBeforeShow) typed->TranslateMenuBar();
  *created = true;
  return typed;
}

// Called as each tool window is destroyed, after its slot was cleared. The capture window is not
// counted here: it does not keep the program running.
void CQuorvaneToolsApp::OnToolWindowGone() {
  // With the start page gone, the last tool window takes the program with it.
  if (m_pStartPage || m_pEditorFrame || m_pPageFrame || m_pEffectFrame || m_pCombineFrame || m_pSplitFrame ||
      m_pAnimationFrame)
    return;
  PostQuit();
}

// Null stands for an empty list, so one test tells whether there is something to open.
const TStringList* CQuorvaneToolsApp::PendingPictures() const {
  return m_cmdUI.m_lstFiles.IsEmpty() ? nullptr : &m_cmdUI.m_lstFiles;
}

// Empties the shared list as it hands it over, so the same pictures are not opened a second time
// by another tool.
TStringList CQuorvaneToolsApp::TakePendingPictures() {
  TStringList files = m_cmdUI.m_lstFiles;
  m_cmdUI.m_lstFiles.RemoveAll();
  return files;
}

namespace {
// The list must not be empty; the callers test PendingPictures before they take it.
const WCHAR* First(const TStringList& list) { return TStringList::GetAt(list.GetFirst()).c_str(); }
}  // namespace

void CQuorvaneToolsApp::OpenEditor() {
  bool created;
  IEditorFrame* f = Launch(m_pEditorFrame, ToolKind::Editor, false, &created);
  // A window that was already open is only raised; pictures go to one that was just made.
  if (!f || !created || !PendingPictures()) return;
  f->SetOpenMode(EDITOR_OPEN_CMDLINE);
  // A copy: a failed open may show a message while the list is in use.
  const TStringList files = TakePendingPictures();
  for (TListIter it = files.GetFirst(); it != files.End(); it = it->pNext) {
    // The user may close the editor while a file opens, which deletes it and clears the member.
    // That is why the member is tested on each turn and f is no longer used.
    if (!m_pEditorFrame) break;
    m_pEditorFrame->OpenFileInEditor(TStringList::GetAt(it).c_str());
  }
}

// Shows one picture only: the first is opened, and the rest leave the pending list with it.
void CQuorvaneToolsApp::OpenPendingInEffectTool(IEffectFrame* f) {
  if (!PendingPictures()) return;
  f->SetOpenMode(EFFECT_OPEN_CMDLINE);
  const TStringList files = TakePendingPictures();
  // The window would otherwise stand empty without a word about the file.
  if (!f->OpenPictureOrProject(First(files))) ShowFailToLoad(First(files), f->GetFrame());
}

// Shares its window and slot with OpenEffectTool; the two differ in the method page they select,
// and this one looks at no dialog switches.
void CQuorvaneToolsApp::OpenCosmetTool() {
  bool created;
  IEffectFrame* f = Launch(m_pEffectFrame, ToolKind::Effect, false, &created);
  if (!f || !created) return;
  f->SetActiveMethodPage(IEffectFrame::PAGE_COSMETOLOGY);
  OpenPendingInEffectTool(f);
}

void CQuorvaneToolsApp::OpenEffectTool() {
  bool created;
  IEffectFrame* f = Launch(m_pEffectFrame, ToolKind::Effect, false, &created);
  if (!f || !created) return;
  f->SetActiveMethodPage(IEffectFrame::PAGE_LIGHT_SHADOW);
  OpenPendingInEffectTool(f);
  // Opening the picture can show a message, during which the window may close, so the member is
  // checked again before a dialog is shown.
  if (!m_pEffectFrame) return;
  // Cut-out is tried before inpainting. The switch is cleared once its dialog has been shown, so a
  // later effect window does not open it again.
  if (m_cmdUI.CutOut) {
    m_pEffectFrame->ShowCutoutDialog();
    m_cmdUI.CutOut = false;
  } else if (m_cmdUI.Inpaint) {
    m_pEffectFrame->ShowInPaintDialog();
    m_cmdUI.Inpaint = false;
  }
}

void CQuorvaneToolsApp::OpenPageTool() {
  bool created;
  // The window's scene list takes the pictures while it is made.
  const bool pending = PendingPictures() != nullptr;
  // Pending pictures were noted beforehand because the list may already be empty when Launch
  // returns.
  IPageFrame* f = Launch(m_pPageFrame, ToolKind::Page, true, &created);
  if (f && created && pending) f->SetOpenMode(PAGE_OPEN_CMDLINE);
}

// Split and crop share one window type and slot, told apart by the split flag: 1 here, 0 in
// OpenCropTool.
void CQuorvaneToolsApp::OpenSplitTool() {
  bool created;
  ISplitFrame* f = Launch(m_pSplitFrame, ToolKind::Split, false, &created);
  if (!f || !created || !PendingPictures()) return;
  f->SetOpenMode(SPLIT_OPEN_CMDLINE);
  f->SetSplitFlag(1);
  const TStringList files = TakePendingPictures();
  // A file that does not load says so; the window stays, empty.
  if (!f->OpenPicture(First(files), true)) ShowFailToLoad(First(files), f->GetFrame());
  // Tested again through the member, since the failure message above gives the window time to
  // close.
  if (m_pSplitFrame) m_pSplitFrame->OnSplit();
}

void CQuorvaneToolsApp::OpenCropTool() {
  bool created;
  ISplitFrame* f = Launch(m_pSplitFrame, ToolKind::Split, false, &created);
  if (!f || !created) return;
  // Title and flag are set before the test for pictures, so an empty window also comes up as the
  // crop tool.
  f->GetFrame()->setWindowTitle(Tr(u"Crop"));
  f->SetSplitFlag(0);
  if (!PendingPictures()) return;
  f->SetOpenMode(SPLIT_OPEN_CMDLINE);
  const TStringList files = TakePendingPictures();
  if (!f->OpenPicture(First(files), true)) ShowFailToLoad(First(files), f->GetFrame());
  if (m_pSplitFrame) m_pSplitFrame->OnCrop();
}

void CQuorvaneToolsApp::OpenCombineTool() {
  bool created;
  ICombineFrame* f = Launch(m_pCombineFrame, ToolKind::Combine, false, &created);
  if (!f || !created || !PendingPictures()) return;
  f->SetOpenMode(COMBINE_OPEN_CMDLINE);
  // The list goes over whole in one call, unlike the editor, which is given its files one by one.
  f->AddPictureFiles(TakePendingPictures());
}

void CQuorvaneToolsApp::OpenAnimationTool() {
  bool created;
  IAnimationFrame* f = Launch(m_pAnimationFrame, ToolKind::Animation, false, &created);
  if (!f || !created || !PendingPictures()) return;
  f->SetOpenMode(ANIMATION_OPEN_CMDLINE);
  f->SetModified(1);
  const TStringList files = TakePendingPictures();
  for (TListIter it = files.GetFirst(); it != files.End(); it = it->pNext) {
    // As in OpenEditor, the window can go away between two files.
    if (!m_pAnimationFrame) break;
    m_pAnimationFrame->LoadPictureFile(TStringList::GetAt(it).c_str());
  }
}

// Reuses an open capture window after a reset, or else makes one: create the frame, go full
// screen, then add the toolbar. The hot keys are released in both cases.
void CQuorvaneToolsApp::StartScreenCapture() {
  if (m_pCaptureFrame) {
    m_pCaptureFrame->ResetCapture();
  } else {
    ToolFrameMaker make = GetToolFrameMaker(ToolKind::Capture);
    ICaptureFrame* capture = make ? dynamic_cast<ICaptureFrame*>(make()) : nullptr;
    if (!capture) {
      if (!make) ShowNotAvailable(ToolKind::Capture);
      return;
    }
    qv::CFrameWnd* frame = capture->GetFrame();
    m_pCaptureFrame = capture;
    // Only clears the pointer; unlike the handler in Launch it does not check whether the program
    // should end.
    QObject::connect(frame, &QObject::destroyed, [this, capture] {
      if (m_pCaptureFrame == capture) m_pCaptureFrame = nullptr;
    });
    if (!capture->CreateCaptureFrame()) {
      // Cleared before the frame is destroyed, so the handler above finds nothing left to do.
      m_pCaptureFrame = nullptr;
      if (!frame->IsDestroyed()) frame->DestroyWindow();
      return;
    }
    // Painting is held back until the toolbar exists, so the half-built full-screen window is not
    // drawn.
    frame->setUpdatesEnabled(false);
    frame->ShowFullScreen();
    if (QWidget* bar = frame->GetFullScreenBar()) bar->hide();
    capture->CreateToolbar();
    frame->setUpdatesEnabled(true);
  }
  // The hot keys are given up as the capture window comes up; RegisterCaptureHotKeys takes them
  // again.
  UnregisterCaptureHotKeys();
  if (m_pCaptureFrame) {
    m_pCaptureFrame->GetFrame()->show();
    BringWindowToTop(m_pCaptureFrame->GetFrame());
  }
}

void CQuorvaneToolsApp::OpenCamera() {
  ICameraRunner* camera = GetCameraRunner();
  if (!camera) {
    QString text = Tr(u"%s is not available in this version.").replace(QStringLiteral("%s"), Tr(u"Camera"));
    MyMessageBox(text, m_pStartPage, QVMB_INFO);
    return;
  }
  // Hidden while the camera runs. It returns when the run fails or is cancelled, and stays hidden
  // when the snapshot goes on to a tool.
  if (m_pStartPage) m_pStartPage->ShowPage(SW_HIDE);
  TStringW snapshot;
  int openWith = 0;
  if (!camera->Run(m_pStartPage, true, snapshot, openWith)) {
    if (m_pStartPage) m_pStartPage->ShowPage(SW_SHOWNORMAL);
    return;
  }
  // The snapshot replaces the pending pictures, so the chosen tool picks it up the same way as a
  // file from the command line.
  m_cmdUI.m_lstFiles.RemoveAll();
  m_cmdUI.m_lstFiles.AddTail(snapshot);
  switch (openWith) {
    case 0: OpenEditor(); break;
    case 1: OpenEffectTool(); break;
    case 2: OpenPageTool(); break;
    case 3: OpenSplitTool(); break;
    case 4: OpenCombineTool(); break;
    default:
      // Saved only: without a notification area the page is the only way back.
      if (m_pStartPage && !m_pStartPage->IsInNotificationArea()) m_pStartPage->ShowPage(SW_SHOW);
      break;
  }
}

void CQuorvaneToolsApp::PrintPictures() {
  QStringList chosen;
  QWidget* owner = m_pMainWnd ? m_pMainWnd->GetWidget() : nullptr;
  // A cancelled dialog ends here without printing.
  if (!ShowOpenFileDialog(owner, Tr(u"Open"), gszPictureSrcFileFilter, QT(m_strOpenDir), true, &chosen)) return;
  TStringList paths;
  for (const QString& p : chosen) paths.AddTail(TStringW(reinterpret_cast<const WCHAR*>(p.utf16())));
  if (paths.IsEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::restoreOverrideCursor();
  gNRCore.ShowDlgPrints(paths, owner);
}

// Shared services ------------------------------------------------------------

namespace {

// Stored when it differs from the value written last in this session (empty
// at start, so the first folder of a session is always written).
void RememberFolder(const WCHAR* path, TStringW& current, TStringW& lastWritten, const WCHAR* name) {
  // current follows each call, but the setting is written only on a change: files from folders A,
  // A and B cause two writes.
  WCHAR folder[kMaxPathChars] = {0};
  GetFileFolder(path, folder);
  current = folder;
  if (current == lastWritten) return;
  theCfg.SetString(u"General", name, current.c_str());
  lastWritten = current;
}

}  // namespace

void CQuorvaneToolsApp::SetOpenDirectory(const WCHAR* path) {
  RememberFolder(path, m_strOpenDir, m_strLastOpenDir, u"OpenDirectory");
}

void CQuorvaneToolsApp::SetSaveDirectory(const WCHAR* path) {
  RememberFolder(path, m_strSaveDir, m_strLastSaveDir, u"SaveDirectory");
}

// The keys belong to the start page's window, so without that page none are registered.
void CQuorvaneToolsApp::RegisterCaptureHotKeys() {
  if (!m_pStartPage) return;
  HWND hwnd = m_pStartPage->GetSafeHwnd();
  qv::RegisterStoredHotKey(hwnd, HOTKEY_CAPTURE, static_cast<DWORD>(m_capture.Hotkey));
  qv::RegisterStoredHotKey(hwnd, HOTKEY_CAPTURE_SAVE, static_cast<DWORD>(m_capture.SaveHotkey));
}

void CQuorvaneToolsApp::UnregisterCaptureHotKeys() {
  if (!m_pStartPage) return;
  qv::UnregisterHotKey(m_pStartPage->GetSafeHwnd(), HOTKEY_CAPTURE);
  qv::UnregisterHotKey(m_pStartPage->GetSafeHwnd(), HOTKEY_CAPTURE_SAVE);
}

TStringW CQuorvaneToolsApp::GetKnownPicturesFolder() {
  QString p = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return TStringW(reinterpret_cast<const WCHAR*>(p.utf16()));
}

// A link that is not set comes back as an empty string, and one of spaces only does too.
QString CQuorvaneToolsApp::GetLinkSetting(const WCHAR* name) {
  return QT(theCfg.GetString(u"Links", name, u"")).trimmed();
}

// Gives the width that holds a whole number of thumbnail columns plus the scroll bar. Items of 100
// on a 1920 wide area with a bar of 17: the scale is 1, a cell is 120, (384 - 17) / 120 gives 3
// columns, and the width is 300 + 60 + 17 = 377.
int CalcThumbnailPaneWidthFor(int itemWidth, int workAreaWidth, int scrollBarWidth) {
  const int b = scrollBarWidth;
  const int W = workAreaWidth;
  // Grows with screens wider than 1920 but never drops below 1, so items do not shrink on small
  // ones.
  float s = std::max(1.0f, static_cast<float>(W / 1920.0));
  int c;
  if (W > 3200) {
    // Very wide areas get two columns of enlarged items: at 3840 the scale is 2, and items of 100
    // with a bar of 17 need 400 + 40 + 17 = 457.
    c = 2;
  } else {
    int cell = static_cast<int>(itemWidth * s + 20);
    // Aims at a fifth of the work area with at least two columns; the test of cell avoids a
    // division by zero.
    c = cell > 0 ? std::max(2, (W / 5 - b) / cell) : 2;
  }
  return static_cast<int>(static_cast<double>(itemWidth) * s * c + 20.0 * c + b);
}

int CalcThumbnailPaneWidth(int itemWidth) {
  int b = QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 17;
  return CalcThumbnailPaneWidthFor(itemWidth, WorkArea().width(), b);
}

void ShowCloseToReturnNotice() {
  PopupNotifyWnd(Tr(u"Once completed, click on the Close button to exit."), 2, theToolsApp.m_hIcon);
}

void ShowStartPageAgain() {
  CMainFrameStartPage* page = theToolsApp.m_pStartPage;
  if (!page) return;
  // The page becomes the main window again before it is shown, in place of the tool that was in
  // front.
  theToolsApp.m_pMainWnd = page;
  page->ShowPage(SW_SHOW);
  page->raise();
  page->activateWindow();
}

void EndProgramFromTool() {
  // The default quit is only queued, so the start page below still gets its close before the loop
  // ends.
  theToolsApp.PostQuit();
  if (theToolsApp.m_pStartPage && !theToolsApp.m_pStartPage->IsDestroyed()) theToolsApp.m_pStartPage->close();
}

void NotifyMainFramesOnExit() { qv::PostToWindowClass(kMainFrameClass, WM_TOOLS_EXIT_NOTIFY, 0, 0); }

// The data folder -------------------------------------------------------------

bool CheckDataFolderAt(const WCHAR* source, const WCHAR* target, bool force) {
  // A few sample files stand for the whole folder, so the usual start compares three sizes instead
  // of walking the tree.
  static const WCHAR* const kCheckFiles[] = {u"StartPage/BKBlack.webp", u"Editor/Filter/Filter.xml",
                                             u"Sample/Sample.webp"};
  // A copy is made when forced, when the target folder is missing, when the stored version differs
  // (2.2.0 against 2.3.0, say), or when a sample's size differs. The cheaper tests come first.
  bool copy = force || !IsFolder(target);
  if (!copy) copy = theCfg.GetString(nullptr, u"DataVer", u"") != TStringW(kToolsVersion);
  if (!copy) {
    for (const WCHAR* name : kCheckFiles) {
      TStringW s(source), t(target);
      s += u"/";
      s += name;
      t += u"/";
      t += name;
      int64_t ss = GetFileSizeByPath(s.c_str());
      int64_t ts = GetFileSizeByPath(t.c_str());
      // A source of 5000 bytes against a target of 4200, or against a missing one, means the
      // user's copy is stale or incomplete.
      if (ss > 0 && ss != ts) {
        copy = true;
        break;
      }
      // Neither side has the file, so copying could not supply it: this is reported as an error.
      // If only the source lacks it, the user's copy is good enough and the loop goes on.
      if (ss <= 0 && ts < 1) {
        QString text = Tr(u"Missing file(s)") + QStringLiteral(" : \"") + Q(name) + QLatin1Char('"');
        ShowFormatMsgError(gMultiLanguage.TranslateString(u"Error"), reinterpret_cast<const WCHAR*>(text.utf16()));
        return false;
      }
    }
    if (!copy) return true;
  }
  CreateFolderPath(target);
  if (!CopyFolder(source, target)) {
    // The version is written only for a whole copy, so the next start tries again.
    QString text = Tr(u"Fail to copy the data folder") + QStringLiteral(" : \"") + Q(target) + QLatin1Char('"');
    ShowFormatMsgError(gMultiLanguage.TranslateString(u"Error"), reinterpret_cast<const WCHAR*>(text.utf16()));
    return false;
  }
  // Reached only after a complete copy; from now on the version test passes until kToolsVersion
  // changes.
  theCfg.SetString(nullptr, u"DataVer", kToolsVersion);
  return true;
}

void CheckDataFolder(bool force) {
  TStringW source = theToolsApp.m_strProgramFolder;
  // Data is appended directly, so m_strProgramFolder must end with a separator.
  source += u"Data";
  TStringW target = GetQVDataFolder(u"Data");
  CheckDataFolderAt(source.c_str(), target.c_str(), force);
}
