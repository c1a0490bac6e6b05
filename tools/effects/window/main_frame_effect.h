// CMainFrameEffect: the effect and frame tool. One picture on CFrameView,
// the method bar on the left (tools, make-up, two effect lists, materials,
// photo frames), three toolbars, the caption bar and a status bar with the
// zoom controls and Previous / Next through the opened picture's folder.
#pragma once

#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/base/ribbon_slider.h"
#include "platform/ui/frame_wnd.h"
#include "tools/effects/dialogs/effect_host.h"
#include "tools/shell/tool_frames.h"

class CFrameView;
class CFrameMethodBar;
class CPicFileInfoBar;
class CQVToolbar;
class CQVToolbarSpinEditBoxButton;
namespace qv {
class CStatusBar;
class CStatusBarPane;
}  // namespace qv

// Who opened the effect tool; decides what closing does.
enum FRAME_TOOL_OPEN_MODE : int {
  FRAME_OPEN_USER = 1,
  FRAME_OPEN_EDITOR = 10,
  FRAME_OPEN_PAGE = 20,
  FRAME_OPEN_COMBINE = 24,
  FRAME_OPEN_CMDLINE = 32,
};

class CMainFrameEffect : public qv::CFrameWnd, public IEffectFrame, public CEffectHost {
 public:
  CMainFrameEffect();
  ~CMainFrameEffect() override;

  // ---- IEffectFrame ----
  qv::CFrameWnd* GetFrame() override { return this; }
  bool LoadFrame() override;
  void TranslateMenuBar() override;
  void ChangeSkin() override;
  int GetOpenMode() const override { return m_nOpenMode; }
  void SetOpenMode(int mode) override { m_nOpenMode = mode == EFFECT_OPEN_CMDLINE ? FRAME_OPEN_CMDLINE : mode; }
  void SetActiveMethodPage(int page) override;
  bool OpenPictureOrProject(const WCHAR* path) override;
  void ShowCutoutDialog() override;
  void ShowInPaintDialog() override;
  void OpenPictureForCutout() override;
  void OpenPictureForInPaint() override;
  bool CreateCanvasFromImage(const CKXImage& picture) override { return OpenImage(picture); }

  // A copy of another tool's picture becomes the canvas; no path.
  bool OpenImage(const CKXImage& picture);
  // False when the user cancelled "Save changes before continuing ?" or the
  // save it asked for did not write.
  bool QuerySaveChanges();
  // Save and Save As; false when nothing was written.
  bool OnFileSave();
  bool OnFileSaveAs();
  void OnFileOpen();
  void OnPreviousFile() { OpenNeighbour(false); }
  void OnNextFile() { OpenNeighbour(true); }

  // ---- commands used from outside ----
  void OnToolPoint() override;
  void UpdateZoomSlider();
  void OnPerspective();
  // The notice for a command that needs a picture: true when there is none.
  bool RequirePicture();
  // Both effect lists and the frame list follow the picture.
  void UpdateMethodLists();
  bool IsMethodListUpdateQueued() const { return m_bListsQueued; }
  // Zoom slider position for a factor and back (1500 = 100 %).
  static int ZoomToSliderPos(float zoom);
  static float SliderPosToZoom(int pos);

  CFrameView* GetView() const { return m_pView; }
  CFrameMethodBar* GetMethodBar() const { return m_pMethodBar; }
  qv::CZoomSlider* GetZoomSlider() const { return m_pZoomSlider; }
  qv::CStatusBarPane* GetZoomPane() const { return m_pZoomPane; }
  CQVRibbonBar* GetCaptionBar() const { return m_pCaptionBar; }
  CQVToolbar* GetToolBar() const { return m_pToolBar; }
  CQVToolbar* GetToolsToolBar() const { return m_pToolsToolBar; }
  CQVToolbar* GetPictureToolBar() const { return m_pPictureToolBar; }
  CPicFileInfoBar* GetFileInfoBar() const { return m_pFileInfoBar; }

  // ---- CEffectHost: the dialogs work on the view ----
  EFFECT_HOST_KIND GetEffectHostKind() const override { return EFFECT_HOST_EFFECT; }
  CQVCanvas* GetEffectCanvas() override;
  QWidget* GetEffectView() override;
  void RequestRepaint() override;
  void RefreshCanvas() override;
  void DropLayerCache(uint64_t layerId) override;
  QSize GetLayerPreviewSize(uint64_t layerId) override;
  bool ShowLayerPreview(uint64_t layerId, const QImage& pic) override;
  void ApplySelection() override;
  bool IsHistoryOn() const override;
  int GetToolNumber() const override;
  CKXImage* GetOverlayImage() override;
  bool GetOverlayFlag() const override;
  void SetOverlayFlag(bool on) override;
  void EmptyOverlay() override;
  bool CreateOverlayImage() override;
  void ClearOverlayImage() override;
  void RequestOverlayRepaint() override;
  void SetEffectBrush(const ST_EffectBrush& brush) override;
  void OnListEffectApplied() override;

  int OnCreate() override;
  void OnClose() override;
  void OnActivate(UINT state, qv::CWnd* other, BOOL minimized) override;
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  int m_bFrameApplied = 0;
  bool m_bListsQueued = false;  // a rebuild of the method lists waits for the event loop
  int m_bAskSaveMode = 1;
  int m_nOpenMode = FRAME_OPEN_USER;
  int m_nToolCommand = 31001;
  int m_nMosaicSize = 20;
  int m_nBrushSize = 50;
  int m_bResizeKeepRatio = 1;
  TStringW m_strFilePath;
  TStringW m_strSavedAsPath;  // the file the last Save As wrote, for this picture

 private:
  void RegisterCommands();
  bool CreateCaptionBar();
  bool CreateToolbars();
  bool CreateStatusBar();
  void OpenNeighbour(bool next);
  bool WritePicture(const TStringW& path);
  void OnZoomSlider();
  void OnZoomPreset(UINT id);
  void PopMenu(UINT menuId, UINT buttonId);
  void HandToEditor();
  void HandToCrop();
  // "Page" (33002): the picture as a new page of the page tool.
  void HandToPage();
  void OpenForMethod(bool cutout);
  void ShowPaneText(UINT id, const QString& text);

  // ---- picture commands (picture_commands.cpp) ----
 public:
  void OnUndoRedo(bool undo);
  void OnFlip(bool vertical);
  void OnRotate();
  void OnQuarterTurn(bool right);
  void OnCollapseMethodBar();
  void OnExpandMethodBar();
  void OnResetImage();
  void RestorePictureWithoutFrame();
  void OnAutoCrop();
  void OnFeather();
  void OnAddOutline();
  void OnCanvasMenu();
  void OnBackgroundColor();
  void OnResize();
  void OnCanvasSize();
  void OnFileQuality();
  void OnText();
  void OnEmail();
  void OnCopyToClipboard();

 private:
  void RegisterPictureCommands();
  // The base picture becomes the canvas layer's picture as it is now.
  void TakeBaseFromCanvas();

  CFrameView* m_pView = nullptr;
  CFrameMethodBar* m_pMethodBar = nullptr;
  CPicFileInfoBar* m_pFileInfoBar = nullptr;
  CQVRibbonBar* m_pCaptionBar = nullptr;
  CQVToolbar* m_pToolBar = nullptr;
  CQVToolbar* m_pToolsToolBar = nullptr;
  CQVToolbar* m_pPictureToolBar = nullptr;
  qv::CStatusBar* m_pStatusBar = nullptr;
  qv::CZoomSlider* m_pZoomSlider = nullptr;
  qv::CStatusBarPane* m_pZoomPane = nullptr;
  bool m_bClosing = false;
};

// The effect tool when it is the application's main window, else null.
CMainFrameEffect* GetEffectMainFrame();
