// CQuorvaneToolsApp: the tool suite's application object (theToolsApp), with
// the program-wide state every tool window reads: the command line and its
// pending pictures, the update client, the skin, the last folders, the capture
// and word-art settings, and one pointer per tool window.
#pragma once

#include <QIcon>

class QApplication;
#include <QString>

#include <functional>

#include "core/update/nrquery.h"
#include "foundation/tstring.h"
#include "kximage/kximage.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/ui/recent_file_list.h"
#include "platform/ui/toolbar_images.h"
#include "platform/ui/win_app.h"
#include "platform/win/named_mutex.h"
#include "tools/shell/capture_setting.h"
#include "tools/shell/cmdline_ui.h"
#include "tools/shell/tool_frames.h"

class CMainFrameStartPage;

// The version the suite's data folder and titles carry.
extern const WCHAR kToolsVersion[];  // "2.3.0"

class CQuorvaneToolsApp : public qv::CWinApp {
 public:
  CQuorvaneToolsApp();
  ~CQuorvaneToolsApp() override;

  // Start-up in its fixed order (the Qt application object is made here when
  // none exists). argv as main receives it. 1 to run the loop, 0 to end.
  int InitInstance(int argc, char** argv);
  // The event loop, then ExitInstance; the exit code.
  int Run();
  int ExitInstance();
  bool SaveAllModified();

  void OnMainWndDestroyed(qv::CWnd* wnd) override;
  // Ends the event loop (later); m_onQuit, when set, is called instead.
  void PostQuit();
  std::function<void()> m_onQuit;
  void LoadAppSettings();
  // The tool window of the first tool switch, else the start page (hidden
  // with "/start").
  void OpenStartWindow();
  void RegisterContextMenus();
  bool CreateStartPage();

  // Tool-window launchers: create the window once, maximised, afterwards only
  // bring it to the front; pending pictures go to a window they created.
  void OpenEditor();
  void OpenCosmetTool();
  void OpenEffectTool();
  void OpenPageTool();
  void OpenSplitTool();
  void OpenCropTool();
  void OpenCombineTool();
  void OpenAnimationTool();
  void StartScreenCapture();
  void OpenCamera();
  void PrintPictures();

  // The folder of a file the user opened or saved; stored when it changed.
  void SetOpenDirectory(const WCHAR* path);
  void SetSaveDirectory(const WCHAR* path);

  // Skin 0…6, or -1 to apply the current one again without storing it.
  void ApplySkin(int skin);
  // The look of a skin without storing or re-skinning windows (also after a resume).
  void ApplySkinLook(int skin);
  // Re-translates the start page and every tool window (after a language change).
  void RetranslateWindows();
  // Opens recent-file entry index in every tool window that exists.
  void OpenRecentFile(int index);

  // The hot keys of the capture on the start page's window (4001, 4002).
  void RegisterCaptureHotKeys();
  void UnregisterCaptureHotKeys();

  // Whether a tool is in this build; a launcher of one that is not says so.
  bool IsToolAvailable(ToolKind kind) const;
  void ShowNotAvailable(ToolKind kind);
  // The hand-over list, null when no picture is pending.
  const TStringList* PendingPictures() const;
  // The pictures taken by the tool that opens them: a tool opened later (a
  // hand-over) does not get them again.
  TStringList TakePendingPictures();
  static TStringW GetKnownPicturesFolder();

  // The tool window the main window is, if any.
  template <class T>
  T* MainToolAs() const {
    return dynamic_cast<T*>(m_pMainWnd);
  }

  // Members that tool windows read and write.
  CKXImage m_sampleImage;             // Data/Sample/Effect.webp of the user data folder
  qv::CToolBarImages m_toolbarImages;  // 24 × 24, bitmap 626
  bool m_bSecondInstance = false;
  qv::NamedMutex m_hMutex;
  QIcon m_hIcon;                      // the program icon
  UINT m_nClipFormat = 0;             // "RCF_KXIMAGE"
  TStringW m_strLastOpenDir;
  TStringW m_strLastSaveDir;
  TStringW m_strOpenDir;
  TStringW m_strSaveDir;
  CWordArtInfo m_wordArt;
  CQVCmdUI m_cmdUI;                   // its list of pending pictures is the hand-over list
  CNRQuery m_query;
  bool m_bAutoStart = true;
  bool m_bCheckNewVersion = true;
  ST_CaptureSetting m_capture;
  bool m_bRandomScene = true;
  bool m_bToolStart = false;
  int m_bAddWatermark = 1;

  IEditorFrame* m_pEditorFrame = nullptr;
  IPageFrame* m_pPageFrame = nullptr;
  IEffectFrame* m_pEffectFrame = nullptr;
  ICombineFrame* m_pCombineFrame = nullptr;
  ISplitFrame* m_pSplitFrame = nullptr;
  CMainFrameStartPage* m_pStartPage = nullptr;
  ICaptureFrame* m_pCaptureFrame = nullptr;
  IAnimationFrame* m_pAnimationFrame = nullptr;

  // Where the suite's programs and its Data folder are: the running program's folder.
  TStringW m_strProgramFolder;

  int m_nSkin = -1;
  int m_nIconFontHeight = 0;
  qv::CRecentFileList m_recentFiles;

  // The address settings of the Homepage, Help and Bug Report commands and
  // the last tile (empty: nothing is opened).
  static QString GetLinkSetting(const WCHAR* name);
  // False, after telling the user, when a link setting holds no address.
  static bool LinkIsSet(const QString& address);

 private:
  template <class T>
  T* Launch(T*& pointer, ToolKind kind, bool translateBeforeShow, bool* created);
  void OnToolWindowGone();
  // The first pending picture into the effect window; a failure is said.
  void OpenPendingInEffectTool(IEffectFrame* f);
  void RegisterAppCommands();
  void RegisterShellMenus();

  QApplication* m_pQtApp = nullptr;  // made by InitInstance, deleted at exit
};

extern CQuorvaneToolsApp theToolsApp;

// Makes the shell's compiled-in pictures available (once; InitInstance calls it).
void InitShellResources();
// The start-page background file of a skin ("BKBlack.webp" outside 0…6).
const WCHAR* SkinBackgroundName(int skin);
// Width of a docked thumbnail pane for items itemWidth pixels wide.
int CalcThumbnailPaneWidth(int itemWidth);
// The calculation itself, for a work area and scroll-bar width.
int CalcThumbnailPaneWidthFor(int itemWidth, int workAreaWidth, int scrollBarWidth);
// The notice of a tool that another tool opened.
void ShowCloseToReturnNotice();
// A tool window closing with nobody to return to: the start page shown and made the main window.
void ShowStartPageAgain();
// A tool window the command line opened ends the program as it closes.
void EndProgramFromTool();
// "<tool> is not available in this version.", translated.
QString ToolNotAvailableText(ToolKind kind);
// Copies the installed Data folder into the user's unless it is current.
void CheckDataFolder(bool force);
// The same for given folders; true when the target is current afterwards.
bool CheckDataFolderAt(const WCHAR* source, const WCHAR* target, bool force);
// Posts 0x502 to every QuorvaneMainFrame window (the browser refreshes).
void NotifyMainFramesOnExit();

constexpr UINT WM_TOOLS_EXIT_NOTIFY = 0x0502;  // WM_USER + 258
constexpr UINT WM_INSTALLER_CLOSE = 0x0500;    // WM_USER + 256
constexpr int HOTKEY_CAPTURE = 4001;
constexpr int HOTKEY_CAPTURE_SAVE = 4002;
