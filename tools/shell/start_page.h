// CMainFrameStartPage: the tool suite's home window. Tiles open the tools,
// start the browser and the recorder and run camera, print and capture; it
// owns the notification-area icon, the two capture hot keys and the update
// client's host window. It lives for the session, hidden behind the tools.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QSize>

#include "kxuilib/controls/tile_ui.h"
#include "platform/ui/frame_wnd.h"

#include <QMenu>
#include <QSystemTrayIcon>

// Show commands of ShowPage.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Window class of the start page, also of the browser's main windows.
extern const WCHAR kMainFrameClass[];  // "QuorvaneMainFrame"

// Tile numbers (what a click reports).
enum StartTile : UINT {
  TILE_BROWSER = 1,
  TILE_COSMET = 2,
  TILE_EDITOR = 3,
  TILE_BATCH = 4,
  TILE_IMPORT = 5,
  TILE_EFFECT = 7,
  TILE_PAGE = 8,
  TILE_COMBINE = 9,
  TILE_ANIMATION = 10,
  TILE_CAMERA = 11,
  TILE_PRINT = 12,
  TILE_CUTOUT = 13,
  TILE_ERASE = 14,
  TILE_SPLIT = 15,
  TILE_CAPTURE = 16,
  TILE_MAKER = 21,
  TILE_RECORDER = 22,
};

// Commands of the start page's menus.
enum : UINT {
  ID_TRAY_CAPTURE = 33260,
  ID_TRAY_SHOW = 33261,
  ID_TRAY_EXIT = 33262,
  ID_OPTION = 33263,
  ID_CHECK_NEW_VERSION = 33349,
  ID_CAPTION_EXIT = 641,
  ID_CAPTION_HELP = 336,
  ID_CAPTION_SETTING = 333,
  ID_CAPTION_SKIN = 520,
};

// Context menus by resource id.
enum : UINT {
  IDR_MENU_TRAY = 194,
  IDR_MENU_SKIN = 522,
  IDR_MENU_SETTING = 523,
  IDR_MENU_HELP = 576,
};

class CMainFrameStartPage : public qv::CFrameWnd {
 public:
  CMainFrameStartPage();
  ~CMainFrameStartPage() override;

  // The window's size and tile square for an icon-font height and a work area.
  struct Geometry {
    QSize window;
    QSize tile;
    QPoint topLeft;
  };
  static Geometry CalcGeometry(int iconFontHeight, const QRect& workArea);

  // Every showing and hiding of the page goes through here.
  void ShowPage(int showCommand);
  // Hides the page and starts a screen capture, in saveMode (0 or 1; -1
  // keeps the last). A page that was on the screen is given time to leave
  // it first, so it is not in the frozen picture.
  void HideAndCapture(int saveMode);
  void ChangeSkin();
  void UpdateTexts();
  void UpdateCaptureTileText();
  void ShowOptions(bool captureOnly);
  void AddTrayIcon(const QString& tip, UINT iconId);
  void RemoveTrayIcon();
  void RunBrowserWith(const WCHAR* switchText);

  int OnCreate() override;
  void OnClose() override;
  void OnDestroy() override;
  void OnActivate(UINT state, qv::CWnd* other, BOOL minimized) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnShowPopupMenu(qv::CQVMenu* menu) override;
  void OnDrawMenuLogo(QPainter* painter, qv::CQVMenu* menu, const QRect& rect) override;

  void OnTileClick(UINT number);
  void OnCaptionButtonClick(UINT id);
  // The session manager asks to end the session (the page lets it).
  void OnQueryEndSession();
  // After a resume from standby: the current skin's look again.
  void OnPowerResume();

  CQVTileUI* GetTiles() const { return m_tiles; }
  CQVWinTile* GetTile(UINT number) const;
  bool HasTrayIcon() const { return m_bTrayIcon; }
  // The icon is there and a notification area shows it.
  bool IsInNotificationArea() const { return m_bTrayIcon && QSystemTrayIcon::isSystemTrayAvailable(); }
  QSystemTrayIcon* GetTrayIcon() const { return m_trayIcon; }
  QString GetBackgroundPath() const { return m_strBackground; }

  QColor m_clrCaption = Qt::black;
  QSize m_sizeTile{155, 145};
  QString m_strTrayTip = QStringLiteral("Quorvane");
  UINT m_nTrayIconId = 103;
  int m_bShowAfterCapture = 1;

 protected:
  void RunAndWait(const WCHAR* program, const WCHAR* parameters);

 private:
  void AddTiles();
  void BuildMenus();

  CQVTileUI* m_tiles = nullptr;
  QPixmap m_logoImage;
  QPointer<QSystemTrayIcon> m_trayIcon;
  QPointer<QMenu> m_trayMenu;
  bool m_bTrayIcon = false;
  bool m_bWaitingForProgram = false;  // a program started from a tile runs
  bool m_bCapturePending = false;     // the page is leaving the screen for a capture
  QString m_strBackground;
};
