// CMainFrameSplit: the split and crop tool. One picture in CSplitView, the
// settings bar with the preview docked under it, the file list, a caption
// ribbon (Menu, Editor, Page, Skin), toolbar 553 and the status bar with the
// read-outs and zoom. Split cuts the picture into a grid of pieces; Crop
// cuts it to a rectangle. Export writes them, and the pieces go to the page,
// combine or editor tools; closing returns the picture to whoever opened it.
#pragma once

#include <QStringList>

#include "kxuilib/base/ribbon_bar.h"
#include "platform/ui/frame_wnd.h"
#include "tools/effects/dialogs/effect_host.h"
#include "tools/layout/split/piece_writer.h"
#include "tools/shell/tool_frames.h"

class CDialogBarSplit;
class CQVToolbar;
class CSplitListBar;
class CSplitPreviewBar;
class CSplitView;
namespace qv {
class CStatusBar;
class CStatusBarPane;
class CZoomSlider;
}  // namespace qv

class CMainFrameSplit : public qv::CFrameWnd, public ISplitFrame, public CEffectHost {
 public:
  CMainFrameSplit();
  ~CMainFrameSplit() override;

  // ---- ISplitFrame ----
  qv::CFrameWnd* GetFrame() override { return this; }
  bool LoadFrame() override;
  void TranslateMenuBar() override;
  void ChangeSkin() override;
  int GetOpenMode() const override { return m_nOpenMode; }
  void SetOpenMode(int mode) override { m_nOpenMode = mode; }
  int GetSplitFlag() const override;
  void SetSplitFlag(int flag) override;
  bool OpenPicture(const WCHAR* path, bool notify) override;
  // Whether the view took the picture (a copy; no path).
  bool OpenImage(const CKXImage& image) override;
  void OnSplit() override;
  void OnCrop() override;
  bool SetViewImage(const CKXImage& picture) override;

  // ---- commands ----
  void OnFileOpen();
  void OnFileSave();
  void OnEmail();
  void OnCopy();
  void OnUndoRedo(bool undo);
  void OnFlip(bool vertical);
  void OnQuarterTurn(bool right);
  void OnRotate();
  void SendToEditor();
  void SendToPageTool();
  void ExportToCombine();
  // Save, E-mail and the close question: the dialog, then every row of the
  // file list written. False when the dialog was cancelled.
  bool ExportPieces();
  void UpdateZoomSlider();
  void OnZoomSlider();
  void OnZoomPreset(UINT id);

  // The settings bar takes the view's picture size.
  void TakePictureSize();
  void SetStatusText(UINT paneId, const QString& text);
  QString GetStatusText(UINT paneId) const;
  bool HasLayers() const;
  // The pieces of the grid shown, row by row (the page and combine tools').
  std::vector<CKXImage> CutGridPieces(int* rows, int* columns);

  CSplitView* GetView() const { return m_pView; }
  CDialogBarSplit* GetSettingsBar() const { return m_pSettingsBar; }
  CSplitPreviewBar* GetPreviewBar() const { return m_pPreviewBar; }
  CSplitListBar* GetListBar() const { return m_pListBar; }
  CQVRibbonBar* GetCaptionBar() const { return m_pCaptionBar; }
  CQVToolbar* GetToolBar() const { return m_pToolBar; }
  qv::CZoomSlider* GetZoomSlider() const { return m_pZoomSlider; }
  qv::CStatusBarPane* GetZoomPane() const { return m_pZoomPane; }

  // ---- CEffectHost: the rotate dialog works on the view ----
  EFFECT_HOST_KIND GetEffectHostKind() const override { return EFFECT_HOST_SPLIT; }
  CQVCanvas* GetEffectCanvas() override;
  QWidget* GetEffectView() override;
  void RequestRepaint() override;
  void RefreshCanvas() override;
  void ApplySelection() override {}
  bool IsHistoryOn() const override;
  int GetToolNumber() const override;
  void OnToolPoint() override {}

  int OnCreate() override;
  void OnClose() override;
  void OnActivate(UINT state, qv::CWnd* other, BOOL minimized) override;
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  int m_nOpenMode = SPLIT_OPEN_ALONE;
  int m_bExported = 0;
  int m_bAskOnExisting = 1;
  int m_bRenameOnExisting = 0;
  QStringList m_exportedFiles;
  // What the last export could not do, for tests and the message.
  split::ST_WriteReport m_lastExport;

 private:
  void RegisterCommands();
  bool CreateCaptionBar();
  bool CreateToolbar();
  void PopMenu(UINT buttonId);
  // The close question; false when the window stays.
  bool QuerySaveChanges();
  void ShowExportFailures(const split::ST_WriteReport& report, int skipped, const QString& firstSkipped);
  bool ExportCropRow(CKXImage& pic, const QString& path, bool current, const QString& outDir, DWORD type,
                     const QString& ext, int quality, int rowCount, split::ST_WriteReport* report);

  CSplitView* m_pView = nullptr;
  CDialogBarSplit* m_pSettingsBar = nullptr;
  CQVToolbar* m_pToolBar = nullptr;
  CSplitPreviewBar* m_pPreviewBar = nullptr;
  CSplitListBar* m_pListBar = nullptr;
  CQVRibbonBar* m_pCaptionBar = nullptr;
  qv::CStatusBar* m_pStatusBar = nullptr;
  qv::CZoomSlider* m_pZoomSlider = nullptr;
  qv::CStatusBarPane* m_pZoomPane = nullptr;
  bool m_bClosing = false;
};

// The split tool when it is the application's main window, else null.
CMainFrameSplit* GetSplitMainFrame();
