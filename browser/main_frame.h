// CMainFrame: the browser's main window (gpMainFrame) of class
// "QuorvaneMainFrame": caption bar with Menu, Skin and Full Screen, the tool
// bar, the folder pane, the file information pane, the thumbnail list and
// the status bar. It answers the other programs' messages and the update
// check's, routes commands to the list first, and decides on close what is
// stored.
#pragma once

#include <QIcon>

#include "platform/ui/frame_wnd.h"

class CQVRibbonBar;
class CPicFileInfoBar;
class CPaneView;
class CBrowserToolBar;
class CPictureListView;
class QCheckBox;
class QLabel;
namespace qv {
class CStatusBar;
}

constexpr UINT WM_QV_QUIT = 1280;          // 0x500 from the installer
constexpr UINT WM_QV_PICTURE_EDITED = 1282;  // 0x502 from the tool suite
constexpr UINT WM_QV_REFRESH = 3072;           // a window redraws its contents
constexpr UINT WM_QV_BATCH_FINISHED = 3074;
constexpr UINT WM_QV_POPUP_NOTICE = 3077;
constexpr UINT WM_QV_NEW_VERSION = 4976;
constexpr UINT WM_QV_LATEST_VERSION = 4978;
constexpr UINT WM_QV_UPDATE_FAILED = 4979;

class CMainFrame : public qv::CFrameWnd {
 public:
  enum : UINT {
    ID_STATUS_ICON_SIZE = 120,
    ID_STATUS_ICON_CONTENT = 121,
    ID_STATUS_SORT = 122,
    ID_STATUS_SMALL_FILTER = 124,
    ID_STATUS_LOAD_ANI = 125,
    ID_STATUS_VIDEO = 126,
    ID_STATUS_FOLDER_INFO = 127,
    ID_STATUS_FILE_INFO = 128,
  };
  CMainFrame();
  ~CMainFrame() override;

  int OnCreate() override;
  void OnClose() override;
  bool OnCmdMsg(UINT id, qv::CCmdUI* pCmdUI) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnShowPopupMenu(qv::CQVMenu* menu) override;
  void OnDrawMenuLogo(QPainter* painter, qv::CQVMenu* menu, const QRect& rect) override;

  void TranslateUI();
  void UpdateStatusText();
  void RefreshSkinColours(bool redraw);
  void OnFullScreen();
  // An in-process notice: the text travels by value.
  void ShowPopupNotice(const QString& text);
  bool IsFrameCreated() const { return m_bCreated; }
  // The close rules ran and the frame may go (false: it stays open).
  bool CanClose();

  CPictureListView* GetList() const { return m_pList; }
  CBrowserToolBar* GetToolBar() const { return m_pToolBar; }
  CPaneView* GetPaneView() const { return m_pPaneView; }
  CQVRibbonBar* GetCaptionBar() const { return m_pCaption; }
  qv::CStatusBar* GetStatusBar() const { return m_pStatus; }
  CPicFileInfoBar* GetFileInfoBar() const { return m_pFileInfo; }
  QString GetFolderInfoText() const;

 private:
  void StoreWindowState();
  void ShowMenuBelowCaptionButton(UINT buttonId, UINT menuId);
  void ShowMenuAtPane(UINT paneId, UINT menuId);
  bool m_bCreated = false;
  bool m_bClosing = false;
  CQVRibbonBar* m_pCaption = nullptr;
  qv::CStatusBar* m_pStatus = nullptr;
  QLabel* m_pFolderInfo = nullptr;
  QLabel* m_pFileInfoLabel = nullptr;
  CPicFileInfoBar* m_pFileInfo = nullptr;
  CPaneView* m_pPaneView = nullptr;
  CBrowserToolBar* m_pToolBar = nullptr;
  CPictureListView* m_pList = nullptr;
  QPixmap m_menuLogo;
};

extern CMainFrame* gpMainFrame;
