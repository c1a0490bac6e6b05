// CMainFrame: the image editor's window, a multiple-document frame whose
// documents are CChildFrame windows, each with one canvas view. Around them:
// the menu bar, the standard and tools toolbars, the caption bar, the hidden
// context bar and a status bar with the zoom controls.
#pragma once

#include <QPointer>

#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/base/ribbon_slider.h"
#include "platform/ui/mdi.h"
#include "tools/editor/tool_settings.h"
#include "tools/effects/dialogs/effect_host.h"
#include "tools/shell/tool_frames.h"

class CChildFrame;
class CPicEditView;
class CQVToolbar;
class CKXDockToolbar;
class CLayerBar;
class CFuncMaterialBar;
class CFuncMainBar;
class CFuncFilterBar;
class CFuncFrameBar;
class CPicFileInfoBar;
class CDlgWizardPage;
class QDockWidget;
class QMenuBar;
namespace qv {
class CStatusBar;
class CToolBar;
class CStatusBarPane;
class CDialogBar;
}  // namespace qv

class CMainFrame : public qv::CMDIFrameWnd, public IEditorFrame, public CEffectHost {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // ---- IEditorFrame ----
  qv::CFrameWnd* GetFrame() override { return this; }
  bool LoadFrame() override;
  void TranslateMenuBar() override;
  void ChangeSkin() override;
  int GetOpenMode() const override { return m_nOpenMode; }
  void SetOpenMode(int mode) override { m_nOpenMode = mode; }
  bool OpenFileInEditor(const WCHAR* path) override;
  bool NewDocumentFromImage(const CKXImage& image) override;
  bool ReplaceCurrentLayerPicture(const CKXImage& picture) override;

  // A new document window titled title (hidden until filled); null on failure.
  virtual CChildFrame* NewDocumentWindow(const QString& title = QString());
  // The next "Untitled-n" (the counter moves on).
  QString NextUntitledTitle();

  // ---- status bar ----
  void UpdateZoomSlider();
  void RefreshLayerList();
  // Slider position for a zoom factor and back.
  static int ZoomToSliderPos(float zoom);
  static float SliderPosToZoom(int pos);
  qv::CZoomSlider* GetZoomSlider() const { return m_pZoomSlider; }
  qv::CStatusBarPane* GetZoomPane() const { return m_pZoomPane; }
  qv::CStatusBar* GetStatusBar() const { return m_pStatusBar; }
  void SetStatusText(UINT paneId, const QString& text);
  QString GetStatusText(UINT paneId) const;

  // ---- tools ----
  ST_EditorToolSettings m_toolSettings;
  // Chooses the tool of a command id; the active view follows.
  void SelectTool(UINT commandId);
  void OnToolPoint() override { SelectTool(31001); }
  static int ToolNumberOfCommand(UINT commandId);
  CKXDockToolbar* GetToolsBar() const { return m_pToolsBar; }
  CQVToolbar* GetStandardBar() const { return m_pStandardBar; }
  CQVRibbonBar* GetCaptionBar() const { return m_pCaptionBar; }
  QWidget* GetContextBar() const;
  CLayerBar* GetLayerBar() const { return m_pLayerBar; }
  CFuncMaterialBar* GetMaterialBar() const { return m_pMaterialBar; }
  CFuncMainBar* GetMainBar() const { return m_pMainBar; }
  CFuncFilterBar* GetFilterBar() const { return m_pFilterBar; }
  CFuncFrameBar* GetFrameBar() const { return m_pFrameBar; }
  CQVToolbar* GetAlignBar() const { return m_pAlignBar; }
  // The drop-down tool groups: 0 selections, 1 effect brushes, 2 blur, 3 light.
  qv::CToolBar* GetToolGroup(int i) const { return i >= 0 && i < 4 ? m_pToolGroups[i] : nullptr; }
  // The pane a View > Window item shows and hides (33125 to 33129).
  QDockWidget* PaneOfCommand(UINT id) const;
  void OnTogglePane(UINT id);
  // Width of the pane column on a work area workWidth wide.
  static int PaneColumnWidth(int workWidth);
  // The effect and frame lists stop their background work; the wizard goes.
  void StopPanes();
  // The function panes follow the active document after its layers changed.
  void UpdateFunctionPanes();
  CPicFileInfoBar* GetFileInfoBar() const { return m_pFileInfoBar; }

  // ---- CEffectHost: the effect dialogs work on the active document ----
  EFFECT_HOST_KIND GetEffectHostKind() const override { return EFFECT_HOST_EDITOR; }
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
  bool ConfirmConvertToImageLayer() override;
  void OnLayersChanged() override;
  void SelectEllipse(const RECT& r, bool bOffsetByLayer) override;
  void ResetSelectionTool() override;

  int OnCreate() override;
  void OnClose() override;
  void OnActivate(UINT state, qv::CWnd* other, BOOL minimized) override;
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override;
  void OnDropFiles(const QStringList& paths) override;
  BOOL OnShowPopupMenu(qv::CQVMenu* menu) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- layer and picture commands (false: nothing changed) ----
  bool OnFileNew();
  bool RotateImage(bool left);
  bool QuarterTurnLayer(bool left);
  bool OnRotate();
  bool RunLayerRotate(int startAngle);
  bool OnNewBlankLayer();
  bool OnExportLayer();
  bool OnRenameLayer();
  bool OnLayerOptions();
  bool OnAddShadow();
  bool OnAddOutline();
  bool OnInsertBackground(bool transparent);
  bool OnExpandLayer();
  bool OnCanvasSize();
  // A new text layer through the text sheet, and the current one edited.
  bool OnToolText();
  bool OnFileQuality();
  // The step wizard beside the documents (0 free scene, 1 scene, 2 template).
  void ShowWizard(int type) override;
  void PlaceWizard();
  CDlgWizardPage* GetWizard() const { return m_pWizard; }
  int m_nWizardType = 2;
  bool m_bWizardStarting = false;
  // The active document saved as a project under a name the user gives.
  bool SaveProjectAs();
  // The active document as a page template or scene under the next free
  // name of its title; the path written, empty on failure.
  QString SavePage(bool asTemplate);
  // The canvas as a scene or template page of the page tool; false when nothing was written.
  bool OnExportShapeToPage();
  bool EditTextLayer();

  // Hand-overs: the canvas picture as a new page of the page tool (mode 8),
  // the current layer to the crop tool (mode 9); false when nothing was handed.
  bool OnSendToPage();
  bool OnSendToCrop();
  // Why a hand-over command is off (empty when it may run).
  QString SendToBlockReason(UINT id) const;
  // A snapshot of the camera dialog opened as a new document.
  bool OnFromCamera();

  // Full window: no frame, maximised a pixel past the work area; again: framed and normal.
  void OnToggleFullScreen();
  bool IsFullWindow() const { return m_bFullScreen; }

  int m_nOpenMode = TOOL_OPEN_MODE_PLAIN;
  CPicEditView* m_pView = nullptr;  // the view a hand-over or closing works on

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  void RegisterCommands();
  void RegisterLayerCommands();
  bool CreateToolbars();
  bool CreateStatusBar();
  bool CreateCaptionBar();
  bool CreateToolGroups();
  bool CreatePanes();
  void RegisterPaneCommands();
  // Every document asked to close; false when one declined.
  bool CloseAllDocuments();
  void OnZoomSlider();
  void OnZoomPreset(UINT id);
  void OnFileOpen();
  // Hands the current layer's picture to the effect tool's cut-out (mode 10).
  void OnCutoutInEffectTool();
  void OnCopyToClipboard();
  void OnSetGridWidth();
  void OnEmail();
  void OnResize();
  void OnFilter(UINT id);

  QMenuBar* m_pMenuBar = nullptr;
  CQVToolbar* m_pStandardBar = nullptr;
  CKXDockToolbar* m_pToolsBar = nullptr;
  qv::CStatusBar* m_pStatusBar = nullptr;
  qv::CZoomSlider* m_pZoomSlider = nullptr;
  qv::CStatusBarPane* m_pZoomPane = nullptr;
  CQVRibbonBar* m_pCaptionBar = nullptr;
  QPointer<QDockWidget> m_pContextBar;
  CLayerBar* m_pLayerBar = nullptr;
  CFuncMaterialBar* m_pMaterialBar = nullptr;
  CFuncMainBar* m_pMainBar = nullptr;
  CFuncFilterBar* m_pFilterBar = nullptr;
  CFuncFrameBar* m_pFrameBar = nullptr;
  CQVToolbar* m_pAlignBar = nullptr;
  qv::CToolBar* m_pToolGroups[4] = {nullptr, nullptr, nullptr, nullptr};
  CPicFileInfoBar* m_pFileInfoBar = nullptr;
  CDlgWizardPage* m_pWizard = nullptr;
  bool m_bClosing = false;
  bool m_bFullScreen = false;
};

// The editor frame when it is the application's main window, else null.
CMainFrame* GetEditorMainFrame();
// The layer commands of the canvas view (visibility, lock, order, groups,
// transparency) on the frame's command map.
void RegisterLayerToolCommands(CMainFrame& frame);
