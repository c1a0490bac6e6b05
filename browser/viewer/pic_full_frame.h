// CPicFullScreenFrame: the viewer (gpFullScreenFrame), a top-level frame over
// the browser holding the picture window and the file information pane. It
// handles the commands on the current picture: previous and next, full
// screen, turning and saving, delete, rename, copy, the tool suite's tools.
#pragma once

#include "browser/viewer/mci_control.h"
#include "foundation/tstring.h"
#include "platform/ui/frame_wnd.h"

class CPicFullWnd;
class CPicFileInfoBar;
class CNavigationBar;

enum : UINT {
  ID_VIEW_FULL_SCREEN = 34000,
  ID_VIEW_PREV = 34001,
  ID_VIEW_FULL_SCREEN_BUTTON = 34002,
  ID_VIEW_NEXT = 34003,
  ID_VIEW_PLAY = 34004,
  ID_VIEW_MUSIC = 34005,
  ID_VIEW_ZOOM_IN_BUTTON = 34006,
  ID_VIEW_DISPLAY_OPTION = 34007,
  ID_VIEW_ZOOM_OUT_BUTTON = 34008,
  ID_VIEW_OPTION = 34011,
  ID_VIEW_EDIT_MENU = 34014,
  ID_VIEW_EXPORT = 34017,
  ID_VIEW_PREVIEW_LIST = 32949,
  ID_VIEW_LOOP = 33101,
  ID_VIEW_SWITCH_ANI = 33138,
  ID_VIEW_SPEED_2 = 33090,  // 33090..33098: the play speeds
  ID_VIEW_SPEED_LAST = 33098,
  IDR_VIEWER_OPTION = 525,
  IDR_VIEWER_DISPLAY = 398,
  ID_VIEW_ROTATE_LEFT = 34009,
  ID_VIEW_ROTATE_RIGHT = 34010,
  ID_VIEW_CLOSE = 34012,
  ID_VIEW_FOLDER = 34016,
  ID_VIEW_DELETE = 328,
  ID_VIEW_COPY = 32988,
  ID_VIEW_COPY_B = 33065,
  ID_VIEW_RENAME = 32947,
  ID_VIEW_RESIZE = 33062,
  ID_VIEW_SAVE_ROTATION = 33136,
  ID_VIEW_FILE_INFO = 33105,
  ID_VIEW_COPY_NAME = 33145,
  ID_VIEW_OPEN_FOLDER_SYSTEM = 32959,
  ID_VIEW_OPEN_FOLDER_SHOWS = 33075,
  ID_VIEW_MODE_AUTO = 32964,
  ID_VIEW_MODE_FULL = 33148,
  ID_VIEW_MODE_TILE = 33041,
  ID_VIEW_MODE_LOCK = 32948,
  ID_VIEW_ZOOM_FIRST = 32971,  // 25, 50, 75, 100, 125, 150, 200, 300 %
  ID_VIEW_ZOOM_LAST = 32978,
  ID_VIEW_TOOL_EDITOR = 32924,
  ID_VIEW_TOOL_EFFECT = 33042,
  ID_VIEW_TOOL_COSMET = 32925,
  ID_VIEW_TOOL_ERASE = 33117,
  ID_VIEW_TOOL_CUTOUT = 33102,
  ID_VIEW_TOOL_PAGE = 32926,
  ID_VIEW_TOOL_SPLIT = 33044,
  ID_VIEW_TOOL_COMBINE = 33046,
  ID_VIEW_TOOL_CROP = 33047,
  ID_VIEW_ANI_RESTART = 33070,
  ID_VIEW_ANI_PLAY = 33071,
  ID_VIEW_ANI_NEXT = 33072,
  ID_VIEW_ANI_PREV = 33073,
};

class CPicFullScreenFrame : public qv::CFrameWnd {
 public:
  CPicFullScreenFrame();
  ~CPicFullScreenFrame() override;

  // The list's file index (from the first file); false when no viewer came up.
  static bool OpenAtIndex(int index, bool fullScreen);
  static bool OpenFile(const WCHAR* path);

  bool CreateFrame();
  int OnCreate() override;
  void OnClose() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnShowPopupMenu(qv::CQVMenu* menu) override;
  void OnDrawMenuLogo(QPainter* painter, qv::CQVMenu* menu, const QRect& rect) override;

  void ToggleFullScreen();
  bool IsViewerFullScreen() const { return m_bFullScreen; }
  bool DeleteCurrent(bool confirm);
  void RenameCurrent();
  // Resize of the Edit menu: the file is changed, then shown again.
  void OnResizePicture();
  void SaveRotationCommand();
  void LaunchToolsProgram(UINT id);
  void ShowFileInfo();
  // Starts or stops the slideshow (frame timer kSlideTimer at the play speed).
  void ToggleSlideshow(bool stopMusic);
  bool IsSlideshowRunning() const { return m_bSlideshow; }
  void ToggleMusic();
  int GetMusicIndex() const { return m_nMusic; }
  CMCIControl& GetMusicPlayer() { return m_mci; }
  void ToggleNavigationBar();
  void PlaceNavigationBar(bool atTop);
  CNavigationBar* GetNavigationBar() const { return m_pNavBar; }
  static constexpr UINT_PTR kSlideTimer = 10;
  void SetRotationUnsaved(bool unsaved) { m_bRotationUnsaved = unsaved; }
  bool IsRotationUnsaved() const { return m_bRotationUnsaved; }
  // Shows the frame as the first picture arrives: maximised or not, the browser hidden.
  void ShowFirstTime();
  // The program ends: closing shows no browser again.
  void SetExiting() { m_bExiting = true; }

  CPicFullWnd* GetPicWnd() const { return m_pPicWnd; }
  CPicFileInfoBar* GetFileInfoBar() const { return m_pInfoBar; }

 private:
  void RegisterCommands();
  void PopupMenuAtCursor(UINT menuId);
  CPicFileInfoBar* m_pInfoBar = nullptr;
  CNavigationBar* m_pNavBar = nullptr;
  bool m_bSlideshow = false;
  // Opens and plays entry index of the music list; false when nothing plays.
  bool PlayMusicEntry(int index, bool setVolume);
  void OnMusicStopped();
  CMCIControl m_mci;
  int m_nMusic = -1;
  CPicFullWnd* m_pPicWnd = nullptr;
  bool m_bCreated = false;
  bool m_bFullScreen = false;
  bool m_bRotationUnsaved = false;
  bool m_bShown = false;
  bool m_bExiting = false;
  bool m_bMainWasMaximized = false;
  bool m_bMainWasVisible = false;
};

extern CPicFullScreenFrame* gpFullScreenFrame;
