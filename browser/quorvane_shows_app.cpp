/*
 * Carries a picture browser through one run: settings are loaded, the main frame or the picture
 * viewer is shown, the event loop runs, and teardown follows in a fixed order. The constructor
 * must come first, since it points the settings store at the program's own key and registers the
 * menu commands. InitInstance, Run and ExitInstance follow, the last one called by Run. Closing
 * the browser frame leads through OnMainWndDestroyed to PostQuit, which ends the loop. Menu
 * commands are small handlers that read the global frame, list and viewer pointers when they run,
 * so they cope with windows that come and go.
 */
#include "browser/favorite_dialog.h"
#include "browser/quorvane_shows_app.h"
#include "browser/list/list_menus.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

#include "browser/folder_tree.h"
#include "browser/main_frame.h"
#include "browser/options_sheet.h"
#include "browser/picture_list.h"
#include "browser/viewer/pic_full_frame.h"
#include "browser/viewer/pic_full_wnd.h"
#include "browser/viewer/tools_offer.h"
#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "core/update/quorvane_config.h"
#include "foundation/cfg.h"
#include "foundation/pathfunc.h"
#include "foundation/process.h"
#include "foundation/regpath.h"
#include "kximage/kximage.h"
#include "kxuilib/base/visual_manager.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/notices/progress.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/shell/send_mail.h"
#include "platform/desktop/mime_apps.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/ui/menu.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/msg_box_caption.h"
#include "platform/ui/outer_geometry.h"
#include "platform/ui/toolbar_images.h"
#include "platform/win/text.h"

const WCHAR kShowsVersion[] = u"2.3.0";
const WCHAR kShowsSubKey[] = u"Nortaven\\Quorvane\\QuorvaneShows";
const WCHAR kShowsMutexName[] = u"QuorvaneShows";
const char kServerHostPrefix[] = "qvg";
const WCHAR kDefaultMusicFile[] = u"Data/Music/Lilac.ogg";

// Set by the constructor and cleared by the destructor, so it is null outside the life of the
// application object. Code that may run without one has to test it, as Owner does.
CQuorvaneShowsApp* theShowsApp = nullptr;

namespace {

// A null pointer becomes an empty string, so callers can pass on a lookup result without testing
// it.
QString Q(const WCHAR* s) { return QString::fromUtf16(s ? s : u""); }
QString Q(const TStringW& s) { return Q(s.c_str()); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

const WCHAR kToolsSkinPath[] = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools\\Skin";
const WCHAR kShowsSkinPath[] = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneShows\\Skin";
const WCHAR kCheckNewVersionPath[] = u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion";

// The area without panels and docks. With no screen known, a 1920 by 1080 area at the origin
// stands in, so the size calculations have numbers to work with.
QRect WorkArea() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// The user's Pictures folder (xdg-user-dirs).
TStringW MyPictures() {
  QString p = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (p.isEmpty()) p = QDir::homePath();
  return W(QDir::cleanPath(p));
}

// One skin: the command that picks it, its menu text, and the theme and accent colour that
// ApplySkin hands to the visual manager. Rows are looked up by index, so the row at position n
// must have skin number n.
struct SkinRow {
  int skin;
  UINT command;
  const WCHAR* text;
  int theme;
  QColor accent;
};
// By skin number; skin 2's accent is the control library's accent colour 6, a fixed pink.
const SkinRow kSkins[7] = {
    {0, ID_SKIN_WHITE, u"White", 16, QColor(128, 128, 128)}, {1, ID_SKIN_BLACK, u"Black", 23, QColor(80, 80, 80)},
    {2, ID_SKIN_PINK, u"Pink", 22, QColor(232, 80, 140)},    {3, ID_SKIN_YELLOW, u"Yellow", 16, QColor(180, 150, 80)},
    {4, ID_SKIN_GREEN, u"Green", 16, QColor(72, 147, 92)},   {5, ID_SKIN_BLUE, u"Blue", 16, QColor(40, 160, 255)},
    {6, ID_SKIN_PURPLE, u"Purple", 16, QColor(100, 80, 180)},
};

// Parent for dialogs and messages: the viewer frame while there is one, otherwise the browser
// frame. The result can be null before the main frame exists.
QWidget* Owner() {
  if (theShowsApp && theShowsApp->m_pViewerFrame) return theShowsApp->m_pViewerFrame;
  return gpMainFrame;
}

// The links are empty until set up: the entry says so instead of doing nothing.
bool LinkIsSet(const QString& address) {
  if (!address.isEmpty()) return true;
  MyMessageBox(ShowsTr(u"No address is set for this link."), Owner(), QVMB_INFO);
  return false;
}

}  // namespace

QString ShowsTr(const WCHAR* key) { return Q(gMultiLanguage.TranslateString(key)); }

QRect CenterInWorkArea(const QRect& work, int width, int height) {
  // The right and bottom edges are built from left plus width and top plus height, because
  // QRect::right() and bottom() give one less than that.
  const int L = work.left(), T = work.top(), R = work.left() + work.width(), B = work.top() + work.height();
  const int x = (R - width - L) / 2;
  const int y = (B - height - T) / 2;
  return QRect(x, y, width, height);
}

// A stored size below 800 by 600 in either direction is dropped as a whole. On a 1920 by 1080 work
// area a stored 700 by 900 becomes 1536 by 900, the default of four fifths by five sixths, while
// 2500 by 900 becomes 1920 by 900. The limit to the work area comes last, so on a small screen the
// result can be under 800 by 600.
QSize ClampFrameSize(int storedWidth, int storedHeight, const QSize& work) {
  const int w0 = (4 * work.width()) / 5, h0 = (5 * work.height()) / 6;
  int w = storedWidth, h = storedHeight;
  if (w < 800 || h < 600) {
    w = w0;
    h = h0;
  }
  return QSize(std::min(w, work.width()), std::min(h, work.height()));
}

// Construction and start-up -----------------------------------------------------

CQuorvaneShowsApp::CQuorvaneShowsApp() {
  theShowsApp = this;
  theCfg.SetSubKey(kShowsSubKey);
  // Read before the line below overwrites it: this is the flag as the previous run left it, and
  // LoadAppSettings acts on it later.
  m_bSafeFinished = theCfg.GetBool(u"Safe", u"SafeFinished", true) ? 1 : 0;
  // From here until the destructor the store says a run is in progress.
  theCfg.SetBool(u"Safe", u"SafeFinished", false);
  // No skin yet. ApplySkin returns early when asked for the current number, so a valid number here
  // would make the first call for that skin do nothing.
  m_nSkin = -1;
  // Hands out the address of the member, not its value. The destructor takes it back, because the
  // pointer must not outlive this object.
  SetSkinVar(&m_nSkin);
  SetRegistryKey(u"Nortaven\\Quorvane");
  SetProfileName(u"QuorvaneShows");
  qv::SetMessageBoxCaption(QStringLiteral("Quorvane Shows"));
  m_strProgramFolder = CModulePathStr();
  RegisterAppCommands();
}

CQuorvaneShowsApp::~CQuorvaneShowsApp() {
  // A run that ends without reaching this line leaves the flag false, and the next start then
  // moves away from the last folder.
  theCfg.SetBool(u"Safe", u"SafeFinished", true);
  m_hMutex.Close();
  if (GetSkinVar() == &m_nSkin) SetSkinVar(nullptr);
  if (theShowsApp == this) theShowsApp = nullptr;
}

// Returns false when the command line cannot be parsed or the main frame cannot be created.
// Settings are loaded before the arguments are read, so that a folder given on the command line
// replaces the stored one. The frame comes after both, since it needs the size and the skin.
bool CQuorvaneShowsApp::InitInstance(int argc, char** argv) {
  m_imageCache.Init(20, 0);
  if (!QCoreApplication::instance()) {
    // QApplication keeps a reference to the argument count for its whole life, so the variable has
    // to outlast this call.
    static int qtArgc;
    qtArgc = argc;
    // Set only when no application object existed. ExitInstance deletes through this pointer, so
    // an application object made elsewhere is left alone.
    m_pQtApp = new QApplication(qtArgc, argv);
  }
  // Closing the last visible window does not end the loop by itself; the end is asked for through
  // PostQuit when the browser frame goes.
  QApplication::setQuitOnLastWindowClosed(false);
  gNRCore.Init(kShowsSubKey);
  LoadQuorvaneConfigSettings();
  QuorvaneConfig.szAppName = u"QuorvaneShows";
  m_query.Init(&QuorvaneConfig);
  m_pProgress = GetProgressCtrl();
  m_strCacheFolder = GetQVFolder(QV_FOLDER_CACHE, false, false, true);
  SetRegistryBase(u"Settings");
  gThumbnailCache.Init(GetQVFolder(QV_FOLDER_THUMBNAIL, false, false, true).c_str());

  LoadAppSettings();
  RegisterContextMenus();

  if (argc > 1) {
    if (!m_cmdUI.ParseArgs(argv + 1, argc - 1)) return false;
    m_bBatch = m_cmdUI.batch;
    m_bImport = m_cmdUI.import;
    m_bResize = m_cmdUI.resize;
    // Without a file or folder argument, the start folder from the settings stays in force.
    if (m_cmdUI.m_bHasArgument) {
      m_strStartFolder = m_cmdUI.m_strStartFolder;
      m_strCmdLineFile = m_cmdUI.m_strFile;
      m_bViewerOnly = m_cmdUI.m_bViewerOnly;
    }
  }

  const QRect rect = CenterInWorkArea(WorkArea(), m_nWidth, m_nHeight);
  auto* frame = new CMainFrame;
  m_pMainFrame = frame;
  m_pMainWnd = frame;
  frame->resize(rect.size());
  frame->move(rect.topLeft());
  if (!frame->Create(ShowsTr(u"Quorvane Shows"))) return false;
  frame->resize(rect.size());
  frame->move(rect.topLeft());
  // A picture of the command line opens in the viewer alone; when it cannot
  // be shown the browser shows its folder with it selected.
  const bool viewerShown = m_bViewerOnly && !m_strCmdLineFile.IsEmpty() && OpenInViewer(m_strCmdLineFile.c_str());
  if (!viewerShown) {
    if (m_bShowMax) frame->showMaximized();
    else frame->show();
    // The first layout pass measured the bars before their texts were final.
    frame->layout()->invalidate();
    // Runs the layout at once instead of at the next event, so the bars are measured before the
    // outer geometry is set below.
    frame->layout()->activate();
    // The stored size is the outer one, as the close writes it.
    if (!m_bShowMax) qv::PlaceOuterGeometry(frame, rect);
  }
  // A cache that could not be used was replaced: say so, and where the old one is.
  const TStringW aside = gThumbnailCache.GetSetAsidePath();
  if (!aside.IsEmpty())
    PopupNotifyWnd(QStringLiteral("The thumbnail cache could not be read and was made again. The old file is kept as %1")
                       .arg(QString::fromUtf16(aside.c_str())),
                   8);
  CheckDefaultViewer();
  if (m_setting.bCheckNewVersion) m_query.CheckUpdateStartup();
  m_query.Statistics();
  return true;
}

// A non-zero code from the event loop wins over the teardown's. ExitInstance returns 0, so the
// result is in effect the loop's own code.
int CQuorvaneShowsApp::Run() {
  int code = QApplication::exec();
  int exitCode = ExitInstance();
  return code != 0 ? code : exitCode;
}

// Takes things down in the order of their use: popups, viewer and list work stop first, then the
// caches' background tasks and the update threads, then the windows, and the application object
// and the core last. Moving a step up can leave a later one using something already released.
int CQuorvaneShowsApp::ExitInstance() {
  CloseAllPopupWnd();
  // The viewer lets go of its cached pictures before the cache stops.
  if (gpFullScreenFrame) {
    gpFullScreenFrame->SetExiting();
    delete gpFullScreenFrame;
  }
  if (gpPictureList) gpPictureList->StopAll();
  m_downloadList.Release();
  CThumbFolder::CheckOnAppExit();
  gThumbBKTask.Release(true);
  m_imageCache.Release(true);
  // A check still downloading (a slow server) is cancelled, not waited for.
  m_query.CancelThreads();
  m_query.WaitForThreads(10000);
  m_pMainFrame = nullptr;  // ending already: its window going asks for nothing
  {
    // The windows go before the application object that drew them.
    QList<QPointer<QWidget>> windows;
    // The registered menus stay with the menu manager that owns them.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!qobject_cast<QMenu*>(w)) windows << w;
    // Deleting one window can delete others in the list that it owns. The QPointer of such a
    // window turns null, and deleting null does nothing, so none is deleted twice.
    for (QPointer<QWidget>& w : windows) delete w.data();
  }
  m_pMainWnd = nullptr;
  gThumbnailCache.Release();
  if (m_pQtApp) {
    delete m_pQtApp;
    m_pQtApp = nullptr;
  }
  gNRCore.Release();
  return 0;
}

// A set m_onQuit hook takes the place of the normal exit. Otherwise the exit is queued, so the
// handler that asked for it, often a window still being destroyed, returns before the loop ends.
void CQuorvaneShowsApp::PostQuit() {
  if (m_onQuit) return m_onQuit();
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void CQuorvaneShowsApp::OnMainWndDestroyed(qv::CWnd* wnd) {
  // The main window is the frame last activated; another one (the viewer)
  // going hands it back to the browser, and only the browser's going ends
  // the program (its destructor ends it when it was not the main window).
  if (m_pMainFrame && wnd != static_cast<qv::CWnd*>(m_pMainFrame)) {
    m_pMainWnd = m_pMainFrame;
    return;
  }
  // Null once the end has been asked for or ExitInstance has begun, so windows destroyed after
  // that do not ask again.
  if (!m_pMainFrame) return;
  // Cleared before PostQuit, so that a second call caused by it stops at the test above.
  m_pMainFrame = nullptr;
  PostQuit();
}

// Settings ---------------------------------------------------------------------

void CQuorvaneShowsApp::LoadAppSettings() {
  const QRect work = WorkArea();
  m_nIconFontHeight = std::abs(QFontInfo(QApplication::font()).pixelSize());
  // Scales a 110 pixel tile, meant for a 12 pixel font, with the font in use and cuts off the
  // fraction: 18 pixels give 165, 15 pixels give 137.5 and so 137.
  m_nTileSize = static_cast<int>(static_cast<float>(m_nIconFontHeight) / 12.0f * 110.0f);

  const int w0 = (4 * work.width()) / 5, h0 = (5 * work.height()) / 6;
  // The stored values are kept beside the ones in use. On a work area 1920 wide, a stored width of
  // 2500 stays in m_nWidthRead while m_nWidth becomes 1920.
  m_nWidthRead = theCfg.GetInt(nullptr, u"MainFrameWidth", w0);
  m_nHeightRead = theCfg.GetInt(nullptr, u"MainFrameHeight", h0);
  const QSize size = ClampFrameSize(m_nWidthRead, m_nHeightRead, work.size());
  m_nWidth = size.width();
  m_nHeight = size.height();
  m_bShowMax = m_bShowMaxRead = theCfg.GetInt(nullptr, u"ShowMax", 0) != 0;
  m_bShowMaxFullPic = m_bShowMaxFullPicRead = theCfg.GetInt(nullptr, u"ShowMaxFullPic", 0) != 0;

  const TStringW pictures = MyPictures();
  m_strStartFolder = theCfg.GetString(nullptr, u"LastViewPath", pictures.c_str());
  if (m_bSafeFinished == 0) {
    // The flag belongs to a browser that still runs when its mutex is held.
    qv::NamedMutex probe;
    // An unfinished flag alone does not prove a crash: a second copy started while the first still
    // runs reads the same false. The held name tells the two apart, and the message is left out in
    // that case.
    const bool running = probe.Create(kShowsMutexName) == ERROR_ALREADY_EXISTS;
    // Let go before m_hMutex takes the same name at the end of this method.
    probe.Close();
    if (!running) ShowMsgError(m_strStartFolder.c_str(), gMultiLanguage.TranslateString(u"Last crash"), nullptr);
    // After an unfinished run the same folder is not opened again: the Pictures folder gives way
    // to the home folder, and another folder gives way to Pictures. The choice is stored at once,
    // so it holds even if this run breaks off too.
    m_strStartFolder = (m_strStartFolder == pictures) ? W(QDir::homePath()) : pictures;
    theCfg.SetString(nullptr, u"LastViewPath", m_strStartFolder.c_str());
  }
  // Also covers the folder chosen just above, since that one may not exist either.
  if (m_strStartFolder == u"\\" || m_strStartFolder.IsEmpty() || !IsFolder(m_strStartFolder.c_str())) {
    m_strStartFolder = pictures;
    theCfg.SetString(nullptr, u"LastViewPath", m_strStartFolder.c_str());
  }
  LoadSettings();
  m_query.LoadSetting();

  int skin = -1;
  // The key of the tools program comes first, and the browser's own key is read only when that
  // gives nothing. StoredSkinPath picks the key to write in the same order, so a changed skin is
  // found again at the next start.
  if (!RegGetDWordByPath(kToolsSkinPath, skin, 1)) RegGetDWordByPath(kShowsSkinPath, skin, 1);
  // The skin table has rows 0 to 6, so a stored 7 or -3 falls back to skin 1.
  if (skin >= 7 || skin < 0) skin = 1;
  ApplySkin(skin);
  // Taken last, after the probe above has looked for the same name; taken earlier, this run could
  // be mistaken for another one.
  m_hMutex.Create(kShowsMutexName);
}

void CQuorvaneShowsApp::LoadSettings() {
  m_setting.bHideTree = m_bHideTreeRead = theCfg.GetInt(nullptr, u"HideTree", 0) != 0;
  m_setting.bShowMore = m_bShowMoreRead = theCfg.GetInt(nullptr, u"ShowMore", 1) != 0;
  LoadBrowseSettings();
  m_setting.bCheckDefault = theCfg.GetInt(u"System", u"iCheckDefaultOnStartup", 1) != 0;
  // This switch lies directly under the Quorvane key, not under the browser's own subkey like the
  // values read through theCfg.
  RegGetBoolByPath(kCheckNewVersionPath, m_setting.bCheckNewVersion, true);
  m_setting.bMouseWheelZoom = theCfg.GetInt(u"Control", u"iMouseWheelZoom", 0) != 0;
}

void CQuorvaneShowsApp::LoadBrowseSettings() {
  ST_BrowseSetting& b = m_setting.browse;
  // The default track is written to the store, not put straight into the list, so the loop below
  // reads it like the other entries.
  if (!theCfg.Exists(u"Browse", u"BGMusic0")) {
    TStringW music = GetQVDataFolder(kDefaultMusicFile);
    if (IsFile(music.c_str())) theCfg.SetString(u"Browse", u"BGMusic0", music.c_str());
  }
  // Colours are stored as signed numbers and cast back, which keeps the bits: the default of -1
  // becomes 0xFFFFFFFF. SaveBrowseSettings makes the opposite cast.
  b.clrBackground = static_cast<DWORD>(theCfg.GetInt(u"Browse", u"clrBackground", -1));
  b.iPlaySpeedTime = theCfg.GetInt(u"Browse", u"iPlaySpeedTime", 5);
  b.iVolume = std::clamp(theCfg.GetInt(u"Browse", u"iVolume", 50), 0, 100);
  b.bPlayMusic = theCfg.GetInt(u"Browse", u"iPlayMusic", 0) != 0;
  b.bFolderThumb = theCfg.GetInt(u"Browse", u"iFolderThumb", 1) != 0;
  b.bLoop = theCfg.GetInt(u"Browse", u"iLoop", 1) != 0;
  b.bSwitchAni = theCfg.GetInt(u"Browse", u"iSwitchAni", 1) != 0;
  // Emptied first, so that loading again does not add the same tracks a second time.
  b.lstMusic.RemoveAll();
  // The entries are numbered without gaps and the first missing number ends the list: with 0, 1
  // and 3 stored, two tracks are read.
  for (int i = 0;; ++i) {
    TStringW name;
    name.Format(u"BGMusic%d", i);
    if (!theCfg.Exists(u"Browse", name.c_str())) break;
    b.lstMusic.AddTail(theCfg.GetString(u"Browse", name.c_str(), u""));
  }
}

void CQuorvaneShowsApp::SaveBrowseSettings() {
  const ST_BrowseSetting& b = m_setting.browse;
  theCfg.SetInt(u"Browse", u"clrBackground", static_cast<int32_t>(b.clrBackground));
  theCfg.SetInt(u"Browse", u"iPlaySpeedTime", b.iPlaySpeedTime);
  theCfg.SetInt(u"Browse", u"iPlayMusic", b.bPlayMusic ? 1 : 0);
  theCfg.SetInt(u"Browse", u"iLoop", b.bLoop ? 1 : 0);
  theCfg.SetInt(u"Browse", u"iSwitchAni", b.bSwitchAni ? 1 : 0);
  theCfg.SetInt(u"Browse", u"iFolderThumb", b.bFolderThumb ? 1 : 0);
  theCfg.SetInt(u"Browse", u"iVolume", b.iVolume);
  // The old entries go before the new ones are written. With five stored and two left in the list,
  // numbers 2 to 4 would otherwise stay behind and be read back as tracks.
  for (int i = 0;; ++i) {
    TStringW name;
    name.Format(u"BGMusic%d", i);
    if (!theCfg.Delete(u"Browse", name.c_str())) break;
  }
  int n = 0;
  for (TListIter it = b.lstMusic.GetFirst(); it != b.lstMusic.End(); it = it->pNext, ++n) {
    TStringW name;
    name.Format(u"BGMusic%d", n);
    theCfg.SetString(u"Browse", name.c_str(), TStringList::GetAt(it).c_str());
  }
}

void CQuorvaneShowsApp::RegisterContextMenus() {
  m_hIcon = qv::LoadIconResource(128);
  m_hIconNotice = qv::LoadIconResource(361);
  if (!m_hIcon.isNull()) QApplication::setWindowIcon(m_hIcon);
  qv::CContextMenuManager* menus = qv::GetContextMenuManager();
  qv::MenuTable skins;
  // The menu order differs from the table order: skin 1 comes last. One table serves both the Skin
  // submenu and the separate skin menu, so the two stay alike.
  for (int skin : {0, 2, 3, 4, 5, 6, 1}) skins.push_back({kSkins[skin].command, kSkins[skin].text});
  menus->AddMenu(QStringLiteral("Main Menu"), IDR_MAIN_MENU,
                 {{ID_OPTION, u"Option"},
                  {0, u"Skin", skins},
                  {0, u"Language", {{ID_LANG_AUTO, u"Auto"}, {ID_LANG_ENGLISH, u"English"}, {0}, {ID_LANG_SELECT, u"Select Language"}}},
                  {0, u"Help", {{ID_HELP_PAGES, u"Help"}, {ID_BUG_REPORT, u"Bug Report"}, {0}, {ID_APP_ABOUT, u"About"}}},
                  {ID_CHECK_NEW_VERSION, u"Check New Version"},
                  {0},
                  {ID_APP_EXIT, u"Exit"}});
  menus->AddMenu(QStringLiteral("Skin Menu"), IDR_SKIN_MENU, skins);
  menus->AddMenu(QStringLiteral("Shell Tree Menu"), IDR_SHELL_TREE_MENU, {{ID_OPEN_FOLDER_SYSTEM, u"Open Folder"}});
  menus->AddMenu(QStringLiteral("Edit Menu"), IDR_EDIT_MENU,
                 {{32924, u"Edit"}, {32926, u"Page"}, {33042, u"Effect"}, {32925, u"Cosmetology"}, {33117, u"Erase"},
                  {33102, u"Cutout"}, {33044, u"Split"}, {33062, u"Resize"}, {33047, u"Crop"}, {33046, u"Combine"},
                  {0, u"Wallpaper", {{32909, u"Automatic"}, {33037, u"Center"}, {33036, u"Tile"}, {33038, u"Stretch"},
                                     {33039, u"Keep Aspect"}, {0}, {ID_OPEN_WALLPAPER_FOLDER, u"Open Wallpaper Folder"},
                                     {ID_OPEN_CONTROL_PANEL, u"Open Control Panel"}}},
                  {32947, u"Rename"},
                  {0, u"Open Folder", {{ID_OPEN_FOLDER_SYSTEM, u"Open Folder - File Manager"},
                                       {33075, u"Open Folder - Quorvane"}}},
                  {33105, u"File Information"}});
  RegisterListMenus(menus);
}

// Skins and language -------------------------------------------------------------

const WCHAR* CQuorvaneShowsApp::StoredSkinPath() {
  // The buffer's contents are not used. A result above zero just shows that the value exists, and
  // the skin is then written there.
  BYTE probe[16];
  return RegQueryPathValueW(kToolsSkinPath, probe, sizeof probe) > 0 ? kToolsSkinPath : kShowsSkinPath;
}

// Passing -1 applies the current skin again without storing it. The current number does nothing,
// and a new number is remembered, stored and applied.
void CQuorvaneShowsApp::ApplySkin(int skin) {
  if (skin == -1) {
    skin = m_nSkin;
  } else {
    if (skin == m_nSkin) return;
    m_nSkin = skin;
    RegSetDWordByPath(StoredSkinPath(), skin);
  }
  // A number outside the table is drawn with row 1, which also covers -1 while no skin has been
  // set.
  const SkinRow& row = kSkins[(skin >= 0 && skin < 7) ? skin : 1];
  CQVVisualManager* vm = CQVVisualManager::GetInstance();
  vm->SetVisualTheme(row.theme);
  gQtSkin.ChangeSkin(skin);
  // After the core's skin, which sets the skin's own accent first.
  vm->SetAccentColorRGB(static_cast<BYTE>(row.accent.red()), static_cast<BYTE>(row.accent.green()),
                        static_cast<BYTE>(row.accent.blue()));
  // The first call comes from LoadAppSettings, before the main frame has been made.
  if (gpMainFrame) gpMainFrame->RefreshSkinColours(true);
}

// Runs in the constructor, before there are windows. The handlers therefore look up frame, list
// and viewer when they are invoked, and test those that may be null.
void CQuorvaneShowsApp::RegisterAppCommands() {
  OnCommand(ID_APP_ABOUT, [] {
    QString title = ShowsTr(u"Quorvane Shows") + QLatin1Char(' ') + Q(kShowsVersion);
    // utf16() points into the title string, which has to stay alive until the call returns.
    ShowAbout(reinterpret_cast<const WCHAR*>(title.utf16()), Owner());
  });
  OnCommand(ID_HELP_PAGES, [] {
    QString site = GetLinkSetting(u"Homepage");
    if (!LinkIsSet(site)) return;
    bool chinese = Q(gMultiLanguage.GetLanguageName(false)).contains(QStringLiteral("Chinese"), Qt::CaseSensitive);
    while (site.endsWith(QLatin1Char('/'))) site.chop(1);
    // Slashes at the end of the stored address were cut off above, so the added path does not
    // produce a double one.
    QDesktopServices::openUrl(QUrl::fromUserInput(site + (chinese ? QStringLiteral("/Help/HelpCN/") : QStringLiteral("/Help/HelpEN/"))));
  });
  OnCommand(ID_BUG_REPORT, [] {
    QString mail = GetLinkSetting(u"SupportMail");
    if (!LinkIsSet(mail)) return;
    QProcess::startDetached(QStringLiteral("xdg-email"), {QStringLiteral("--subject"), QStringLiteral("Bug Report"), mail});
  });
  OnCommand(ID_APP_EXIT, [this] {
    // Closed even when the close rules keep the window.
    m_hMutex.Close();
    if (gpMainFrame) gpMainFrame->close();
  });
  OnCommand(ID_OPTION, [this] { ShowOptions(); });
  OnCommand(ID_CHECK_NEW_VERSION, [this] { m_query.CheckUpdate(true); });
  OnCommand(ID_LANG_AUTO, [] {
    gMultiLanguage.SelectLanguage(u"Auto");
    if (gpMainFrame) gpMainFrame->TranslateUI();
  });
  OnCommand(ID_LANG_ENGLISH, [] {
    gMultiLanguage.SelectLanguage(u"English");
    if (gpMainFrame) gpMainFrame->TranslateUI();
  });
  OnCommand(ID_LANG_SELECT, [] {
    QString mail = GetLinkSetting(u"SupportMail");
    // The texts are redone only when the language list reports success, and only if there is a
    // frame to translate.
    if (gNRCore.ShowLangList(reinterpret_cast<const WCHAR*>(mail.utf16()), gpMainFrame) && gpMainFrame)
      gpMainFrame->TranslateUI();
  });
  OnUpdate(ID_LANG_AUTO, [](qv::CCmdUI* ui) { ui->SetCheck(Q(gMultiLanguage.GetLanguageName(true)) == QStringLiteral("Auto")); });
  OnUpdate(ID_LANG_ENGLISH,
           [](qv::CCmdUI* ui) { ui->SetCheck(Q(gMultiLanguage.GetLanguageName(true)) == QStringLiteral("English")); });
  for (const SkinRow& row : kSkins) {
    // The handlers keep their own copy of the number, while the check mark compares it with
    // m_nSkin as it stands when the menu is updated.
    const int skin = row.skin;
    OnCommand(row.command, [this, skin] { ApplySkin(skin); });
    OnUpdate(row.command, [this, skin](qv::CCmdUI* ui) { ui->SetRadio(m_nSkin == skin); });
  }
  OnCommand(ID_PRINT, [this] {
    TStringList files = GetCurrentPictures(false);
    if (!files.IsEmpty()) gNRCore.ShowDlgPrints(files, gpMainFrame);
  });
  // Unlike printing, which takes the selection alone, mailing starts from the item GetHoverItem
  // gives.
  OnCommand(ID_EMAIL, [this] { SendMail(GetCurrentPictures(true)); });
  // The viewer's picture while the viewer shows; the list's own command otherwise.
  const struct {
    UINT id;
    int style;
  } wallpapers[] = {{32909, 4}, {33036, 1}, {33037, 0}, {33038, 2}, {33039, 3}};
  auto viewed = [] {
    // Asked anew at each use. A hidden viewer, or one without a picture, gives null, and the
    // command then goes to the list.
    CPicFullWnd* w = gpFullScreenFrame && gpFullScreenFrame->isVisible() ? gpFullScreenFrame->GetPicWnd() : nullptr;
    return w && !w->GetCurrentPath().IsEmpty() ? w : nullptr;
  };
  for (const auto& w : wallpapers) {
    // Copied because the wallpapers array is local and gone by the time a command runs; a
    // reference kept in the handler would dangle.
    const int style = w.style;
    OnCommand(w.id, [viewed, style] {
      if (CPicFullWnd* v = viewed())
        CPictureListView::SetWallpaperFromFile(v->GetCurrentPath().c_str(), style, gpFullScreenFrame);
      else if (gpPictureList)
        gpPictureList->SetWallpaperFromList(style);
    });
    OnUpdate(w.id, [viewed](qv::CCmdUI* ui) { ui->Enable(viewed() || gpPictureList); });
  }
  OnCommand(ID_OPEN_WALLPAPER_FOLDER, [] {
    // The test applies only while there is a list; without one the folder is opened directly.
    if (gpPictureList && gpPictureList->IsOperateDisabled(true)) return;
    TStringW folder = GetQVFolder(QV_FOLDER_WALLPAPER, false, false, true);
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder)));
  });
  OnCommand(ID_OPEN_CONTROL_PANEL, [] {
    // The desktop's own background settings, where the desktop is known.
    const std::vector<std::string> desktops = qv::desktop::CurrentDesktops();
    // A desktop can report several names, and they are tried in turn. startDetached returns false
    // when the program cannot be started, so the loop goes on, and the notice below appears only
    // when nothing was started.
    for (const std::string& d : desktops) {
      QString name = QString::fromStdString(d).toUpper();
      if (name == QStringLiteral("GNOME") || name == QStringLiteral("UNITY")) {
        if (QProcess::startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("background")})) return;
      } else if (name == QStringLiteral("KDE")) {
        if (QProcess::startDetached(QStringLiteral("systemsettings5"), {QStringLiteral("kcm_wallpaper")})) return;
      } else if (name == QStringLiteral("XFCE")) {
        if (QProcess::startDetached(QStringLiteral("xfdesktop-settings"), {})) return;
      } else if (name == QStringLiteral("MATE")) {
        if (QProcess::startDetached(QStringLiteral("mate-appearance-properties"), {QStringLiteral("--show-page=background")})) return;
      }
    }
    QPoint at = QCursor::pos();
    PopupNotifyWnd(ShowsTr(u"Open the background settings of your desktop to choose its wallpaper."), 2,
                   theShowsApp->m_hIcon, &at);
  });
}

// A link that is not stored gives an empty string. Blanks are trimmed, so a value of spaces alone
// also counts as not set in LinkIsSet.
QString CQuorvaneShowsApp::GetLinkSetting(const WCHAR* name) {
  TStringW path(u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneShows\\Links\\");
  path += name;
  TStringW value;
  RegGetStringByPath(path.c_str(), value, u"");
  return Q(value).trimmed();
}

// Commands other parts use -------------------------------------------------------

TStringList CQuorvaneShowsApp::GetCurrentPictures(bool hoverFallback) {
  TStringList files;
  CPictureListView* list = gpPictureList;
  if (!list) return files;
  // The start is either the item from GetHoverItem or the first selected one; from there the loop
  // walks on through the selected items. A negative index ends it, so nothing found gives an empty
  // list.
  int i = hoverFallback ? list->GetHoverItem(true, false) : list->GetNextSelectItem(-1);
  for (; i >= 0; i = list->GetNextSelectItem(i)) {
    // Folders come first in the list. With 3 folders, indexes 0 to 2 are skipped and index 3 is
    // the first picture.
    if (i < list->GetFolderCount()) continue;
    TStringW path = list->GetItemFullFileName(i);
    // A file that has gone from the disk since it was listed is left out.
    if (!path.IsEmpty() && IsFile(path.c_str())) files.AddTail(path);
  }
  return files;
}

bool CQuorvaneShowsApp::OpenInViewer(const WCHAR* path, bool fullScreen) {
  if (!path || !*path) return false;
  // A picture of the listed folder opens in its place of the file sequence.
  CPictureListView* list = gpPictureList;
  if (list && !m_bViewerOnly) {
    const TStringW wanted(path);
    // Here i counts pictures without folders. With 3 folders, picture 0 is list item 3, yet the
    // viewer is given 0. Paths are compared as text, so another spelling of the same path falls
    // through to OpenFile.
    for (int i = 0; i < list->GetFileCount(); ++i)
      if (list->GetItemFullFileName(i + list->GetFolderCount()) == wanted)
        return CPicFullScreenFrame::OpenAtIndex(i, fullScreen);
  }
  return CPicFullScreenFrame::OpenFile(path);
}

void CQuorvaneShowsApp::OfferToolsProgram() {
  // A set hook replaces the dialog, so no window is opened then.
  if (m_onOfferTools) return m_onOfferTools();
  CDlgQuorvaneTools dlg(m_pViewerFrame ? m_pViewerFrame : static_cast<QWidget*>(gpMainFrame));
  dlg.DoModal();
}

void CQuorvaneShowsApp::ShowOptions() {
  CSheetOption sheet(ShowsTr(u"Option"), Owner());
  sheet.DoModal();
}

bool CQuorvaneShowsApp::ShowAddFavoriteDialog(const WCHAR* folder) { return RunAddFavorite(folder, gpMainFrame); }

bool CQuorvaneShowsApp::ShowEditFavoriteDialog(QTreeWidgetItem* item) { return RunEditFavorite(item, gpMainFrame); }

bool CQuorvaneShowsApp::IsDefaultViewer() {
  // The desktop's default for JPEG pictures names our entry.
  const std::u16string ours = u"QuorvaneShowsX64.desktop";
  return qv::desktop::EffectiveDefaultApplication(u"image/jpeg") == ours;
}

void CQuorvaneShowsApp::CheckDefaultViewer() {
  if (!m_setting.bCheckDefault || IsDefaultViewer()) return;
  QMessageBox box(QMessageBox::Question, ShowsTr(u"Quorvane Shows isn't the default viewer"),
                  ShowsTr(u"Do you want to make Quorvane Shows default viewer ?"), QMessageBox::Yes | QMessageBox::No,
                  gpMainFrame);
  // Qt's own button texts are English: ours come from the language service.
  box.button(QMessageBox::Yes)->setText(ShowsTr(u"Yes"));
  box.button(QMessageBox::No)->setText(ShowsTr(u"No"));
  auto* check = new QCheckBox(ShowsTr(u"Always check to see if Quorvane Shows is the default viewer"));
  check->setObjectName(QStringLiteral("CheckDefaultOnStartup"));
  check->setChecked(true);
  // The box takes ownership of the check box, which is why it is not deleted here and why its
  // state is read while the box still exists.
  box.setCheckBox(check);
  const int answer = qv::RunModal(&box);
  const bool always = check->isChecked();
  // Since the method returns early when the check is off, the setting is on at this point: the
  // store is written just when the user has cleared the box, whichever button was pressed.
  if (always != m_setting.bCheckDefault) {
    m_setting.bCheckDefault = always;
    theCfg.SetInt(u"System", u"iCheckDefaultOnStartup", always ? 1 : 0);
  }
  if (answer == QMessageBox::Yes || answer == qv::IDYES) RunInstallerInstall();
}

void CQuorvaneShowsApp::RunInstallerInstall() {
  // File names are appended without a separator, here and in IsToolsProgramInstalled, so
  // m_strProgramFolder has to end with one.
  TStringW installer = m_strProgramFolder;
  installer += u"QVInstX64";
  int exitCode = -1;
  RunProgram(installer.c_str(), u"/install", true, false, m_strProgramFolder.c_str(), &exitCode);
  // The desktop's default-applications settings, where it has them.
  for (const std::string& d : qv::desktop::CurrentDesktops()) {
    // Put in upper case so that the comparison does not depend on how the desktop writes its name.
    // The first settings program that starts ends the method; if none does, it ends without a
    // message.
    QString name = QString::fromStdString(d).toUpper();
    if (name == QStringLiteral("GNOME") &&
        QProcess::startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("default-apps")}))
      return;
    if (name == QStringLiteral("KDE") &&
        QProcess::startDetached(QStringLiteral("systemsettings5"), {QStringLiteral("kcm_componentchooser")}))
      return;
  }
}

bool CQuorvaneShowsApp::IsToolsProgramInstalled() const {
  TStringW tools = m_strProgramFolder;
  tools += u"QuorvaneToolsX64";
  return IsFile(tools.c_str());
}

// Gives the type number for a file name's extension, or -1 for a null path, a name without a dot,
// a dot at the end or an extension not in the table.
int CQuorvaneShowsApp::ImageTypeFromExtension(const WCHAR* path) {
  if (!path) return -1;
  const WCHAR* name = GetFileNamePtr(path);
  const WCHAR* dot = nullptr;
  // The last dot counts: "a.b.PNG" gives "png" and so 4. The search starts at the file name, so
  // dots in folder names play no part.
  for (const WCHAR* p = name; p && *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot || !dot[1]) return -1;
  QString ext;
  // Lowers just the letters A to Z by adding 32, independent of the system language; other
  // characters stay as they are.
  for (const WCHAR* p = dot + 1; *p; ++p) ext += (*p >= u'A' && *p <= u'Z') ? QChar(*p + 32) : QChar(*p);
  static const struct {
    const char* ext;
    int type;
  } table[] = {{"webp", 21}, {"jpg", 3}, {"jp2", 11}, {"jpc", 12}, {"png", 4}, {"bmp", 1}, {"gif", 2}, {"tif", 6},
               {"pcx", 8},   {"ico", 5}, {"tga", 7},  {"wbm", 9},  {"wmf", 10}, {"pgx", 13}, {"pnm", 14}, {"ras", 15}};
  for (const auto& row : table)
    if (ext == QLatin1String(row.ext)) return row.type;
  return -1;
}

// Returns true only when the file has been rewritten. Cancelling, an unchanged size, a No and a
// failure all return false, and the failures to scale or save also show a message.
bool CQuorvaneShowsApp::ResizePictureFile(const WCHAR* path, QWidget* owner) {
  CKXImage image;
  if (!path || !image.LoadFile(path)) return false;
  int width = static_cast<int>(image.GetWidth()), height = static_cast<int>(image.GetHeight());
  int resolution = static_cast<int>(image.GetXDPI()), keep = 1;
  const int oldWidth = width, oldHeight = height;
  // The dialog works on these variables in place, so the old size is kept above for the comparison
  // that follows. A result other than 1 leaves the file alone.
  if (gNRCore.ShowDlgResize(&width, &height, &resolution, &keep, 0, owner ? owner : gpMainFrame) != 1) return false;
  if (width == oldWidth && height == oldHeight) return false;
  QString question = ShowsTr(u"This operation will modify your files") + QStringLiteral("!\n") + ShowsTr(u"Do you want to continue ?");
  if (qv::UiMessageBox(owner ? owner : gpMainFrame, question, QString(), qv::MB_YESNO | qv::MB_ICONWARNING) == qv::IDNO)
    return false;
  // Scales the picture in memory; nothing has been written yet, so a failure here leaves the file
  // as it was.
  if (!image.Zoom(width, height)) {
    ShowFailtoSaveFile(path, owner);
    return false;
  }
  // Done this late so that a file the user decides not to change keeps its read-only mark.
  ClearReadOnlyAttr(path);
  // The picture library writes beside the picture and puts the file in its
  // place only once complete: a failed save keeps the original.
  if (!image.SaveFile(path, CxImage::GetTypeFromFileName(path))) {
    ShowFailtoSaveFile(path, owner);
    return false;
  }
  return true;
}
