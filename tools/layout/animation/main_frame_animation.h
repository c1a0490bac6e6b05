// CMainFrameAnimation: the animated-GIF maker. The user frames sit in the
// strip at the bottom, the current one on the canvas; the "Source Pictures"
// pane adds from a folder, the options bar on the right sets delays,
// transitions and the output size, plays the animation, and the toolbar
// saves it as a GIF.
#pragma once

#include <vector>

#include "foundation/tstring.h"
#include "kxuilib/base/ribbon_bar.h"
#include "platform/ui/frame_wnd.h"
#include "tools/layout/animation/animation_frame_list.h"
#include "tools/shell/source_pages.h"
#include "tools/shell/tool_frames.h"

class CAnimationView;
class CDialogBarAnimation;
class CDockBarSource;
class CQVSrcListView;
class CQVToolbar;
class CSrcImageListBar;
class CSrcPicListView;
namespace qv {
class CStatusBar;
class CStatusBarPane;
class CZoomSlider;
}  // namespace qv

class CMainFrameAnimation : public qv::CFrameWnd,
                            public IAnimationFrame,
                            public ISourcePagesTool,
                            public ISourcePictureTarget,
                            public IAnimationListOwner {
 public:
  CMainFrameAnimation();
  ~CMainFrameAnimation() override;

  // ---- IAnimationFrame ----
  qv::CFrameWnd* GetFrame() override { return this; }
  bool LoadFrame() override;
  void TranslateMenuBar() override;
  void ChangeSkin() override;
  int GetOpenMode() const override { return m_nOpenMode; }
  void SetOpenMode(int mode) override { m_nOpenMode = mode; }
  void SetModified(int modified) override { m_bModified = modified; }
  int LoadPictureFile(const WCHAR* path) override;
  // The canvas emptied; pictures the command line brought stay shown.
  void ClearCanvas() override;
  void ReplaceCurrentFrame(const CKXImage& picture) override;

  // ---- the window's own operations ----
  void ShowCurrentFrame() override;
  void UpdateZoomSlider();
  void OnAddPicture() override;
  // Each path as frames (under the strip lock); the files that gave nothing
  // are named in one message. rememberFolder: the last open folder follows.
  // Answers how many files gave frames.
  int AddPictureFiles(const std::vector<TStringW>& paths, bool rememberFolder);
  void DeleteCurrentFrame();
  void ClearAllFrames();
  void OnCut();
  void OnPaste();
  void OnFlip(bool vertical);
  void OnQuarterTurn(bool right);
  void OnRotate();
  void OnEmail();
  void HandToEditor();
  // Save and Save As write a GIF only; false when nothing was written.
  bool OnFileSave();
  bool OnFileSaveAs(const QString& title);
  // The path a save writes: a name that does not end in ".gif" gets it.
  static TStringW GifPath(const TStringW& chosen);
  // The options bar's width for a work area that wide.
  static int OptionsBarWidth(int workAreaWidth);

  // What the options bar asks.
  CAnimationFrameList& Frames() { return m_frames; }
  void StopPlayback();
  void StartPlayback();
  // modified := 1, then 0 again while the canvas shows nothing.
  void ApplyModifiedRule();
  bool IsModified() const { return m_bModified != 0; }
  const TStringW& GetSavePath() const { return m_strSavePath; }

  CAnimationView* GetView() const { return m_pView; }
  CDialogBarAnimation* GetOptionsBar() const { return m_pOptionsBar; }
  CSrcImageListBar* GetStrip() const { return m_pStrip; }
  CQVSrcListView* GetStripList() const;
  CDockBarSource* GetSourcePane() const { return m_pSourceBar; }
  CQVToolbar* GetToolBar() const { return m_pToolBar; }
  CQVRibbonBar* GetCaptionBar() const { return m_pCaptionBar; }
  qv::CZoomSlider* GetZoomSlider() const { return m_pZoomSlider; }
  qv::CStatusBarPane* GetZoomPane() const { return m_pZoomPane; }

  int m_nOpenMode = TOOL_OPEN_MODE_PLAIN;
  int m_bNoSizeDialog = 0;

  // ---- ISourcePagesTool (kind 2; the page-tool calls do nothing) ----
  int GetSourceToolKind() const override { return SOURCE_ANIMATION_TOOL; }
  int GetSourceCount() override { return m_frames.GetCount(); }
  int GetCurrentSourceIndex() override { return m_frames.m_nCurrent; }
  void ExchangeCurrentSourceIndex(int index) override { m_frames.m_nCurrent.exchange(index); }
  CQVImageFile* GetSourcePicture(int index) override;
  TStringW GetSourceFileName(int index) override;
  void SetSourceModified(int modified) override { m_bModified = modified; }
  bool IsFreeLayout() override { return false; }
  int GetTemplateSlotCount() override { return 0; }
  void SetPageLayerCurrent(int, int) override {}
  void SetCanvasLayerCurrent() override {}
  void RequestCanvasRedraw() override {}
  bool RefreshShotsCtrl() override { return true; }
  void UpdateSourceListButtons() override {}
  void OpenPictureForCurrentSlot() override {}
  void ShowBoxPicturePane() override {}
  void DeleteCurrentSource() override { DeleteCurrentFrame(); }
  void ExchangeSources(int a, int b) override { m_frames.ExchangeFrames(a, b); }
  void ClearAllSources() override { ClearAllFrames(); }
  void StopPageWorkers() override {}
  void ClearRenderCache() override {}
  void EmptyPageList() override {}
  void MatchPagesToSlots() override {}
  void RenderAllPages() override {}
  void RemoveSlotLayers() override {}
  void ClearPages() override {}
  void OnAddShadow() override {}
  void OnAddOutline() override {}
  void ApplyShotsOutline() override {}
  int GetCanvasLayerCount() override;
  int GetCanvasWidth() override;
  int GetCanvasHeight() override;
  ST_RandomLayout& RandomLayout() override { return m_random; }
  bool RunPositionDialog(int, const ST_RandomLayout&, ST_PositionResult&) override { return false; }
  void ReloadTemplate() override {}

  // ---- ISourcePictureTarget: the "Source Pictures" list adds frames ----
  void AskPictureSize() override;
  void MarkSourceModified() override;
  void PrepareAddFiles() override {}
  bool AddSourceFile(const TStringW& path) override;
  void FinishAddFiles(int added) override;
  int GetCurrentCell() override { return -1; }
  bool CellHasPicture(int) override { return false; }
  int FirstEmptyCell() override { return -1; }
  bool FillCell(int, const TStringW&) override { return false; }
  void FinishItemAppend() override { ShowCurrentFrame(); }

  // ---- IAnimationListOwner ----
  bool IsActiveTool() const override;
  std::recursive_mutex& StripLock() override;
  void RecalcStrip() override;

  int OnCreate() override;
  void OnClose() override;
  void OnActivate(UINT state, qv::CWnd* other, BOOL minimized) override;
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void showEvent(QShowEvent* e) override;
  // Cut's first step: the shown frame onto the clipboard; false when the
  // clipboard did not take it.
  virtual bool CopyShownFrame();

 private:
  void RegisterCommands();
  bool CreateCaptionBar();
  bool CreateToolBar();
  // The canvas emptied; the frames stay.
  void ClearView();
  void ReplaceFromView();
  void EnableClearAll(bool enable);
  void PostStripUpdate();
  bool SaveTo(const TStringW& chosen);
  bool HasLayer() const;
  void ShowCaptionMenu(UINT buttonId);

  CAnimationView* m_pView = nullptr;
  CSrcImageListBar* m_pStrip = nullptr;
  CDockBarSource* m_pSourceBar = nullptr;
  CDialogBarAnimation* m_pOptionsBar = nullptr;
  CQVToolbar* m_pToolBar = nullptr;
  CQVRibbonBar* m_pCaptionBar = nullptr;
  qv::CStatusBar* m_pStatusBar = nullptr;
  qv::CZoomSlider* m_pZoomSlider = nullptr;
  qv::CStatusBarPane* m_pZoomPane = nullptr;
  int m_bModified = 0;
  TStringW m_strSavePath;
  ST_RandomLayout m_random;
  bool m_bClosing = false;
  bool m_bDocksSized = false;
  std::recursive_mutex m_noStrip;  // before the strip exists
  CAnimationFrameList m_frames;
};

// The GIF maker when it is the application's main window, else null.
CMainFrameAnimation* GetAnimationMainFrame();
