// CQuorvaneShowsApp: the picture browser's application object (theShowsApp):
// the in-memory settings, the update client, the picture cache, the command
// line, the crash guard and the pointers to the long-lived windows. main makes
// it before the QApplication; its destructor records a normal end.
#pragma once

#include <QIcon>
#include <QString>

#include <functional>

#include "browser/cmdline_ui.h"
#include "browser/gallery/shows_download_list.h"
#include "core/update/nrquery.h"
#include "foundation/tlist.h"
#include "foundation/tstring.h"
#include "kxuilib/lists/image_cache.h"
#include "platform/ui/win_app.h"
#include "platform/win/named_mutex.h"

class QApplication;
class QWidget;
class QTreeWidgetItem;
class CMainFrame;
class CDlgProgress;

extern const WCHAR kShowsVersion[];       // "2.3.0"
extern const WCHAR kShowsSubKey[];        // "Nortaven\Quorvane\QuorvaneShows"
extern const WCHAR kShowsMutexName[];     // "QuorvaneShows"
// The gallery server node shows on computers whose name starts with this.
extern const char kServerHostPrefix[];    // "qvg"
// The default background music, made by the data generators.
extern const WCHAR kDefaultMusicFile[];   // "Data/Music/Lilac.ogg"

// The slideshow ("Browse") settings.
struct ST_BrowseSetting {
  DWORD clrBackground = 0xFFFFFFFF;  // -1: automatic
  int iPlaySpeedTime = 5;
  int iVolume = 50;
  bool bPlayMusic = false;
  bool bFolderThumb = true;
  bool bLoop = true;
  bool bSwitchAni = true;
  TStringList lstMusic;
};

struct ST_ShowsSetting {
  bool bHideTree = false;
  bool bShowMore = true;
  ST_BrowseSetting browse;
  bool bCheckDefault = true;
  bool bCheckNewVersion = true;
  bool bMouseWheelZoom = false;
};

// Window commands of the application (menus 198, 522 and the others).
enum : UINT {
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_PAGES = 33067,
  ID_BUG_REPORT = 33069,
  ID_OPTION = 32875,
  ID_CHECK_NEW_VERSION = 33121,
  ID_LANG_AUTO = 32868,
  ID_LANG_ENGLISH = 32876,
  ID_LANG_SELECT = 32867,
  ID_CAPTION_MENU = 32928,
  ID_CAPTION_SKIN = 32927,
  ID_SKIN_WHITE = 32870,
  ID_SKIN_BLACK = 32916,
  ID_SKIN_PINK = 32915,
  ID_SKIN_YELLOW = 32917,
  ID_SKIN_GREEN = 32919,
  ID_SKIN_BLUE = 32871,
  ID_SKIN_PURPLE = 32918,
  ID_COPY_TO_CLIPBOARD = 33065,
  ID_PRINT = 33064,
  ID_EMAIL = 33068,
  ID_ADD_FAVORITE = 33031,
  ID_OPEN_WALLPAPER_FOLDER = 32911,
  ID_OPEN_CONTROL_PANEL = 32913,
  ID_OPEN_FOLDER_SYSTEM = 32959,
  ID_FULL_SCREEN = 34000,
};

// Registered menus.
enum : UINT {
  IDR_BROWSE_DISPLAY_OPTION = 398,
  IDR_PICTURE_LIST_VIEW = 422,
  IDR_MAIN_MENU = 198,
  IDR_SORT_MENU = 216,
  IDR_ICON_SIZE = 524,
  IDR_ICON_CONTENT = 423,
  IDR_SKIN_MENU = 522,
  IDR_PICTURE_SIZE = 523,
  IDR_EXPORT_MENU = 285,
  IDR_EDIT_MENU = 248,
  IDR_OPTION_MENU = 525,
  IDR_SHELL_TREE_MENU = 382,
};

class CQuorvaneShowsApp : public qv::CWinApp {
 public:
  // The construction steps: the settings store's sub-key, the crash flag
  // read and set to "running", the skin variable.
  CQuorvaneShowsApp();
  // Writes "SafeFinished" = 1.
  ~CQuorvaneShowsApp() override;

  // Start-up in its fixed order; false ends the program before the loop.
  // The Qt application is made here when none exists.
  bool InitInstance(int argc, char** argv);
  int Run();
  int ExitInstance();
  void PostQuit();
  std::function<void()> m_onQuit;  // tests end here instead of the loop
  void OnMainWndDestroyed(qv::CWnd* wnd) override;

  void LoadAppSettings();
  void LoadSettings();
  void LoadBrowseSettings();
  void SaveBrowseSettings();
  void RegisterContextMenus();

  // Skins and language.
  void ApplySkin(int skin);
  // The value the skin is stored in: the tool suite's when it exists.
  static const WCHAR* StoredSkinPath();

  // Commands other Parts call.
  void CheckDefaultViewer();
  static bool IsDefaultViewer();
  void RunInstallerInstall();
  bool ResizePictureFile(const WCHAR* path, QWidget* owner = nullptr);
  bool IsToolsProgramInstalled() const;
  static int ImageTypeFromExtension(const WCHAR* path);
  void ShowOptions();
  void ImportCommand(const WCHAR* deviceName);
  // On a device's arrival: asks once for the first device whose favourite
  // has not been backed up for a week; Yes starts the import.
  void BackupReminder();
  // The pictures commands act on: the viewer's, or the list's selection.
  TStringList GetCurrentPictures(bool hoverFallback);
  // Opens a picture in the viewer; false while the viewer is not in the build.
  bool OpenInViewer(const WCHAR* path, bool fullScreen = false);
  // The offer to get the tool suite when it is missing (CDlgQuorvaneTools);
  // m_onOfferTools, when set, is called instead.
  void OfferToolsProgram();
  std::function<void()> m_onOfferTools;
  // The favourite dialogs (add with folder proposed, edit); true after OK.
  bool ShowAddFavoriteDialog(const WCHAR* folder);
  bool ShowEditFavoriteDialog(QTreeWidgetItem* item);

  // Where the suite's programs are: the running program's folder with "/".
  TStringW m_strProgramFolder;
  // Settings kept outside the registry keys of the original: help site and support mail.
  static QString GetLinkSetting(const WCHAR* name);

  qv::NamedMutex m_hMutex;
  ST_ShowsSetting m_setting;
  CNRQuery m_query;
  CQVImageCache m_imageCache;
  // The gallery pictures the viewer shows, fetched for the thumbnail list's items.
  CQuorvaneShowsDownloadFileList m_downloadList;
  int64_t m_nBatchStartTime = 0;
  QIcon m_hIcon;
  QIcon m_hIconNotice;
  CDlgProgress* m_pProgress = nullptr;
  CMainFrame* m_pMainFrame = nullptr;
  QWidget* m_pViewerFrame = nullptr;  // the viewer's frame once it exists
  BYTE m_bSafeFinished = 1;
  TStringW m_strStartFolder;
  TStringW m_strCmdLineFile;
  TStringW m_strCacheFolder;
  CQuorvaneShowsCmdUI m_cmdUI;
  bool m_bBatch = false;
  bool m_bImport = false;
  bool m_bResize = false;
  bool m_bShowMax = false;
  bool m_bShowMaxFullPic = false;
  bool m_bShowMaxRead = false;
  bool m_bShowMaxFullPicRead = false;
  bool m_bViewerOnly = false;
  int64_t m_nLastBackupReminder = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nWidthRead = 0;
  int m_nHeightRead = 0;
  int m_nIconFontHeight = 0;
  int m_nTileSize = 0;
  int m_nSkin = -1;
  bool m_bHideTreeRead = false;
  bool m_bShowMoreRead = true;
  // The index of the list item last handed to the tool suite (-1 none).
  int m_nLastToolItem = -1;
  // Expanding the server node without a folder list asks the gallery client for one.
  bool m_bGalleryRefreshAsked = false;

 private:
  void RegisterAppCommands();
  QApplication* m_pQtApp = nullptr;
};

extern CQuorvaneShowsApp* theShowsApp;

// The window rectangle centred in the work area as the frame is placed.
QRect CenterInWorkArea(const QRect& work, int width, int height);
// The window size from the stored values and the work area (both cut to it).
QSize ClampFrameSize(int storedWidth, int storedHeight, const QSize& work);
// Translated text of an English key.
QString ShowsTr(const WCHAR* key);
