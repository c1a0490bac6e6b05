// CMainFramePage: the page-design tool's window. It owns the page view, the
// page collection, the image pane with its box picture control, the page
// thumbnail strip, the material and frame panes, the layout bar, two
// toolbars, the caption bar and the status bar; it keeps the document path,
// the modified mark and the open mode, and takes pictures from other tools.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/tstring.h"
#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/pages_owner.h"
#include "tools/layout/page/page_view.h"
#include "tools/shell/source_pages.h"
#include "tools/shell/tool_frames.h"
#include "platform/ui/frame_wnd.h"

class CFuncFrameBar;
class CFuncMaterialBar;
class CPageMainBar;
class CPageMethodBar;
class CQVRibbonBar;
class CQVSrcListView;
class CQVToolbar;
class CSrcImageListBar;
namespace qv {
class CStatusBar;
class CStatusBarPane;
class CZoomSlider;
}  // namespace qv

// Who opened the page tool; decides where closing it returns.
enum PAGE_TOOL_OPEN_MODE : int {
  PAGE_OPEN_START = 3,
  PAGE_OPEN_EDITOR = PAGE_OPEN_FROM_EDITOR,  // 8
  PAGE_OPEN_EFFECT = 15,
  PAGE_OPEN_SPLIT = 26,
  PAGE_OPEN_PROGRAM = PAGE_OPEN_CMDLINE,  // 34: closing ends the program
};

// Command ids of the window (toolbars 439 and 530, menus 449 and 574).
enum : UINT {
  ID_PAGE_HIDE_BAR = 33317,
  ID_PAGE_SHOW_BAR = 33318,
  ID_PAGE_ADD_PICTURE = 33392,
  ID_PAGE_OPEN = 32925,
  ID_PAGE_SAVE = 32901,
  ID_PAGE_SAVE_AS = 32923,
  ID_PAGE_BACKGROUND = 33138,
  ID_PAGE_TEXT = 32980,
  ID_PAGE_PRINT = 33219,
  ID_PAGE_EMAIL = 33218,
  ID_PAGE_CUT = 31008,
  ID_PAGE_COPY = 31009,
  ID_PAGE_PASTE = 31010,
  ID_PAGE_FLIP_H = 31014,
  ID_PAGE_FLIP_V = 31013,
  ID_PAGE_ROTATE_LEFT = 33382,
  ID_PAGE_ROTATE_RIGHT = 33383,
  ID_PAGE_ROTATE = 31015,
  ID_PAGE_ZOOM_IN = 31011,
  ID_PAGE_ZOOM_OUT = 31012,
  ID_PAGE_EDITOR = 33003,
  ID_PAGE_FRAME = 32775,
  ID_PAGE_CUTOUT = 33300,
  ID_PAGE_UNUSED_HANDOVER = 32999,
  ID_PAGE_BG_PICTURE = 33137,
  ID_PAGE_BG_PICTURE_DATA = 33391,
  ID_PAGE_BG_COLOR = 33045,
  ID_PAGE_BG_TRANSPARENT = 33046,
  ID_PAGE_CANVAS_SIZE = 33271,
  ID_PAGE_ROTATE_CANVAS = 33272,
  ID_PAGE_ZOOM_PANE = 32958,
  ID_PAGE_ZOOM_SLIDER = 32959,
  ID_PAGE_WINDOW_LIST = 33134,
  ID_PAGE_WINDOW_IMAGE = 33135,
  ID_PAGE_EXIT = 57665,
  ID_PAGE_CAPTION_BAR = 59398,
  ID_PAGE_MAIN_TOOLBAR = 0xE800,
  ID_PAGE_LAYER_TOOLBAR = 33000,
  ID_PAGE_LIST_PANE = 33002,
  ID_PAGE_METHOD_BAR = 1,
  ID_PAGE_IMAGE_PANE = 32808,
  ID_PAGE_MATERIAL_PANE = 32774,
  ID_PAGE_FRAME_PANE = 32775,
  IDB_PAGE_TOOLBAR = 452,
  IDB_PAGE_LAYER_TOOLBAR = 532,
};

class CMainFramePage : public qv::CFrameWnd, public IPageFrame, public ISourcePagesTool, public IPageViewHost {
 public:
  CMainFramePage();
  ~CMainFramePage() override;

  // ---- IToolFrame ----
  qv::CFrameWnd* GetFrame() override { return this; }
  bool LoadFrame() override;
  void TranslateMenuBar() override;
  void ChangeSkin() override;
  int GetOpenMode() const override { return m_nOpenMode; }
  void SetOpenMode(int mode) override { m_nOpenMode = mode; }

  // ---- IPageFrame ----
  void SetCurrentPagePicture(const CKXImage& picture) override;
  bool AddImage(const CKXImage& picture) override;
  void OpenTemplate(const WCHAR* path) override;
  bool IsMethodPageShown(const QWidget* list) const override;
  void ResetPagesForScene(int sceneKind) override;
  int GetPagesSceneKind() const override;
  void ShowSceneLoading(int percent) override;
  void SetSceneLoadingProgress(const WCHAR* text, int percent) override;
  void HideSceneLoading() override;
  void BeginSceneOpen(const WCHAR* path) override;
  void OpenSceneTemplate(const WCHAR* path) override;
  void FitCanvasToScene(const CKXImage& picture) override;
  void ShowFramesPane(bool show) override;
  void AddPictureFiles(const TStringList& paths) override;
  void ShowEditorWizard(int kind) override;
  bool AddMaterialPicture(const WCHAR* path) override;
  bool AddImagePages(const std::vector<CKXImage>& pieces) override;

  // ---- IPageViewHost ----
  bool IsPageToolMain() const override { return IsMainWindow(); }
  void OpenPictureForCurrentSlot() override;
  bool RefreshShotsCtrl() override;
  void UpdateSourceListButtons() override;
  void DeleteCurrentPage() override;
  void UpdateZoomSlider() override;
  void SetDocumentChanged() override { m_bModified = 1; }
  void RefreshPageList() override;
  void ClearPageListCache(int index) override;
  void ShowPageInMainBar(int index) override;
  void ClearBoxPicture() override;
  void ShowCanvasSize(const QString& label, const QString& size) override;

  // Whether the page tool is the application's main window (any thread).
  bool IsMainWindow() const;
  std::recursive_mutex& GetPageListMutex();

  // ---- ISourcePagesTool (the page thumbnail strip) ----
  int GetSourceToolKind() const override { return SOURCE_PAGE_TOOL; }
  int GetSourceCount() override { return m_pages.GetPageCount(); }
  int GetCurrentSourceIndex() override { return m_pages.m_nCurPage.load(); }
  void ExchangeCurrentSourceIndex(int index) override { m_pages.m_nCurPage.exchange(index); }
  CQVImageFile* GetSourcePicture(int index) override;
  TStringW GetSourceFileName(int index) override;
  void SetSourceModified(int modified) override { m_bModified = modified; }
  bool IsFreeLayout() override { return m_pages.m_nSCT == 0; }
  int GetTemplateSlotCount() override;
  void SetPageLayerCurrent(int index, int layerKind) override;
  void SetCanvasLayerCurrent() override;
  void RequestCanvasRedraw() override;
  void ShowBoxPicturePane() override;
  void DeleteCurrentSource() override { DeleteCurrentPage(); }
  void ExchangeSources(int a, int b) override { m_pages.ExchangePages(a, b); }
  void OnAddPicture() override;
  void ShowCurrentFrame() override {}
  void ClearAllSources() override;
  void StopPageWorkers() override;
  void ClearRenderCache() override { m_pages.ClearRenderCache(); }
  void EmptyPageList() override;
  void MatchPagesToSlots() override { m_pages.MatchPagesToSlots(); }
  void RenderAllPages() override { m_pages.RenderAllPages(); }
  void RemoveSlotLayers() override;
  void ClearPages() override { EmptyPageList(); }
  void OnAddShadow() override;
  void OnAddOutline() override;
  void ApplyShotsOutline() override;
  int GetCanvasLayerCount() override;
  int GetCanvasWidth() override;
  int GetCanvasHeight() override;
  ST_RandomLayout& RandomLayout() override;
  bool RunPositionDialog(int sizeBase, const ST_RandomLayout& settings, ST_PositionResult& result) override;
  void ReloadTemplate() override;

  // ---- commands (page_commands.cpp) ----
  void OnOpen();
  // A page document read into the page; false (after a message) when it
  // cannot be read: the current page, path and mark stay.
  bool OpenPageDocument(const WCHAR* path);
  // False when nothing was written (cancelled or failed; the failure said).
  bool OnSave();
  bool OnSaveAs();
  // Writes by the path's extension: page document, project or flat picture.
  // A page document is written as <title>.QNpage; path becomes that name.
  bool SaveByExtension(TStringW& path);
  // The save dialog (page documents first); false when cancelled.
  bool AskSavePath(const QString& title, TStringW& path);
  // SaveByExtension, then the path and the cleared mark; a failure is said.
  bool WriteDocument(TStringW path);
  void OnEmail();
  void OnEditor();
  // Frame (32775, the cropped page) and Cutout (33300, the whole picture).
  void HandToEffectTool(bool cutout);
  void OnCut();
  void OnCopy();
  void OnPaste();
  void OnFlipOrTurn(UINT id);
  void OnRotate();
  void OnAddText();
  void OnCopyToClipboard();
  void OnBackground();
  void OnTransparentBackground();
  void OnColorBackground();
  void OnPictureBackground(bool fromData);
  // The background picture of path fills the canvas; false (with "Fail to
  // load !") when it does not load, the page then unchanged.
  bool SetBackgroundPicture(const WCHAR* path);
  void OnCanvasSize();
  void OnRotateCanvas();
  void OnHideMethodBar();
  void OnShowMethodBar();
  void OnZoomSlider();
  // The pictures added by Add Picture (empty pages dropped first); files
  // that do not load are named. False when none loaded.
  bool AddPicturesToPages(const QStringList& paths);
  // The question and the write of closing; false keeps the window open.
  bool QuerySaveOnClose();
  // The free layout's grid and sizes for the canvas and page count.
  static void FreeLayoutDefaults(int W, int H, int n, int& columns, int& rows, int& sizeMin, int& sizeMax);
  // The zoom slider position of a factor and back.
  static int ZoomToSliderPos(float zoom);
  static float SliderPosToZoom(int pos);
  // The pane width for a work area width.
  static int PaneWidthFor(int workWidth) { return workWidth < 1926 ? 320 : workWidth / 6; }

  // ---- parts, for the commands, the lists and the tests ----
  CPageView* GetView() const { return m_pView; }
  CPagesManage& GetPages() { return m_pages; }
  CPageMainBar* GetMainBar() const { return m_pMainBar; }
  CSrcImageListBar* GetListBar() const { return m_pListBar; }
  CQVSrcListView* GetPageList() const;
  CPageMethodBar* GetMethodBar() const { return m_pMethodBar; }
  CFuncMaterialBar* GetMaterialBar() const { return m_pMaterialBar; }
  CFuncFrameBar* GetFrameBar() const { return m_pFrameBar; }
  CQVRibbonBar* GetCaptionBar() const { return m_pCaptionBar; }
  CQVToolbar* GetToolBar() const { return m_pToolBar; }
  CQVToolbar* GetLayerToolBar() const { return m_pLayerBar; }
  qv::CZoomSlider* GetZoomSlider() const { return m_pZoomSlider; }
  qv::CStatusBarPane* GetZoomPane() const { return m_pZoomPane; }
  int GetPaneWidth() const { return m_nPaneWidth; }

  int OnCreate() override;
  void OnClose() override;
  void OnActivate(UINT state, qv::CWnd* other, BOOL minimized) override;
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override;
  BOOL OnShowPopupMenu(qv::CQVMenu* menu) override;
  void OnDrawMenuLogo(QPainter* painter, qv::CQVMenu* menu, const QRect& rect) override;
  bool OnCmdMsg(UINT id, qv::CCmdUI* ui) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  TStringW m_strDocPath;
  int m_bModified = 0;
  int m_nOpenMode = PAGE_OPEN_START;
  int m_bNoSizeQuestion = 0;  // "Do not ask me again." of dialog 640, for this window's life
  int m_bKeepRatio = 1;       // the canvas size dialog's "Keep Ratio", handed back to it
  // The work area width the panes are sized from; tests set it before LoadFrame.
  int m_nWorkAreaWidth = 0;

 private:
  void RegisterPageCommands();
  bool CreateCaptionBar();
  bool CreateToolbars();
  bool CreatePanes();
  // The hand-over condition of 33003, 32999, 32775, 33300.
  bool CanHandOver();
  bool CurrentPageHasPicture();
  // A copy of the current page's picture (cropped by its outline); false without one.
  bool TakeCurrentPicture(CKXImage& out, bool cropped);
  // Each page's slot layer to its box of the template (after a resize or turn).
  void MoveSlotLayersToBoxes();
  void RemoveEmptyPages();
  // What AddImage and the split pieces end with.
  void FinishHandedPages();
  void ShowToolBack(IToolFrame* tool);

  class COwner;
  std::unique_ptr<COwner> m_pOwner;  // what the page collection asks of the window
  CPageView* m_pView = nullptr;
  CPageMainBar* m_pMainBar = nullptr;
  CSrcImageListBar* m_pListBar = nullptr;
  CQVToolbar* m_pLayerBar = nullptr;
  CPagesManage m_pages;
  CFuncMaterialBar* m_pMaterialBar = nullptr;
  CFuncFrameBar* m_pFrameBar = nullptr;
  CQVRibbonBar* m_pCaptionBar = nullptr;
  CPageMethodBar* m_pMethodBar = nullptr;
  CQVToolbar* m_pToolBar = nullptr;
  qv::CStatusBar* m_pStatusBar = nullptr;
  qv::CZoomSlider* m_pZoomSlider = nullptr;
  qv::CStatusBarPane* m_pZoomPane = nullptr;
  ST_RandomLayout m_randomLayout;
  int m_nPaneWidth = 320;
  bool m_bClosing = false;
};

// The page tool when it is the application's main window, else null.
CMainFramePage* GetPageMainFrame();
