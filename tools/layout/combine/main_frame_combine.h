// CMainFrameCombine: the combine (collage) tool. Its pictures are the pages
// of a page collection; the layouts give each page a cell of the collage
// that CCombineView draws; two settings bars drive the layouts, the
// "Source Pictures" pane adds pictures, the page thumbnails and the image
// pane show the pages.
#pragma once

#include <atomic>
#include <mutex>

#include "kxuilib/base/ribbon_bar.h"
#include "platform/ui/frame_wnd.h"
#include "tools/layout/combine/combine_bars.h"
#include "tools/layout/combine/combine_view.h"
#include "tools/layout/model/pages_manage.h"
#include "tools/shell/source_pages.h"
#include "tools/shell/tool_frames.h"

class CDockBarSource;
class CPageMainBar;
class CQVToolbar;
class CSrcImageListBar;
class CQVSrcListView;
namespace qv {
class CStatusBar;
class CStatusBarPane;
class CZoomSlider;
}  // namespace qv

// Who opened the combine tool decides what closing does (the split tool's
// COMBINE_OPEN_FROM_SPLIT is the shell's).
enum : int {
  COMBINE_OPEN_DEFAULT = 4,
};

enum : UINT {
  ID_COMBINE_ADD = 33104,
  ID_COMBINE_SAVE = 32901,
  ID_COMBINE_SAVE_AS = 32923,
  ID_COMBINE_CANVAS = 33138,
  ID_COMBINE_PRINT = 33219,
  ID_COMBINE_EMAIL = 33218,
  ID_COMBINE_CUT = 31008,
  ID_COMBINE_COPY = 31009,
  ID_COMBINE_PASTE = 31010,
  ID_COMBINE_FLIP_H = 31014,
  ID_COMBINE_FLIP_V = 31013,
  ID_COMBINE_ROTATE_LEFT = 33382,
  ID_COMBINE_ROTATE_RIGHT = 33383,
  ID_COMBINE_ROTATE = 31015,
  ID_COMBINE_EDITOR = 33003,
  ID_COMBINE_IMAGE_LIST = 33134,
  ID_COMBINE_IMAGE_BAR = 33135,
  ID_COMBINE_BG_PICTURE = 33137,
  ID_COMBINE_BG_INSIDE = 33391,
  ID_COMBINE_BG_COLOR = 33045,
  ID_COMBINE_BG_TRANSPARENT = 33046,
  ID_COMBINE_ROTATE90 = 33272,
  ID_COMBINE_CUSTOM_CANVAS = 33271,
  ID_COMBINE_EXIT = 57665,
  // the view's layer commands
  ID_COMBINE_LAYER_VISIBLE = 32994,
  ID_COMBINE_LAYER_DUPLICATE = 33047,
  ID_COMBINE_LAYER_DELETE = 33026,
  ID_COMBINE_LAYER_FRONT = 32997,
  ID_COMBINE_LAYER_BACK = 32998,
  ID_COMBINE_LAYER_LOCKED = 33096,
  // panes
  ID_COMBINE_SOURCE_PANE = 32821,
  ID_COMBINE_SETTINGS_BAR = 31017,
  ID_COMBINE_PAGE_LIST = 33002,
  ID_COMBINE_IMAGE_PANE = 32808,
  ID_COMBINE_CAPTION_BAR = 59398,
  IDR_COMBINE_TOOLBAR = 538,
  IDB_COMBINE_TOOLBAR = 556,
};

// The page collection and the page thumbnails both ask for a refresh of the
// box picture control, with different answers: one body serves both.
class CCombinePagesOwner : public IPagesOwner {
 public:
  bool RefreshShotsCtrl() final {
    RefreshShots();
    return true;
  }
  virtual void RefreshShots() = 0;
};
class CCombinePagesTool : public ISourcePagesTool {
 public:
  bool RefreshShotsCtrl() final {
    RefreshShots();
    return true;
  }
  virtual void RefreshShots() = 0;
};

class CMainFrameCombine : public qv::CFrameWnd,
                          public ICombineFrame,
                          public CCombinePagesOwner,
                          public CCombinePagesTool,
                          public ISourcePictureTarget,
                          public ICombineViewHost {
 public:
  CMainFrameCombine();
  ~CMainFrameCombine() override;

  // ---- ICombineFrame ----
  qv::CFrameWnd* GetFrame() override { return this; }
  bool LoadFrame() override;
  void TranslateMenuBar() override;
  void ChangeSkin() override;
  int GetOpenMode() const override { return m_nOpenMode; }
  void SetOpenMode(int mode) override { m_nOpenMode = mode; }
  void AddPictureFiles(const TStringList& paths) override;
  void RebuildLayout() override;
  // A change of border, corners, opacity or shadow: the cells of the
  // collage restyled, or the layout built again when they are not all there.
  void RestyleCollage();
  void SetCurrentPagePicture(const CKXImage& picture) override;
  bool TakeSplitPieces(const std::vector<CKXImage>& pieces, int cellWidth, int cellHeight, int rows,
                       int columns) override;

  // ---- layouts ----
  void LayoutGrid();
  void LayoutWaterfallLandscape() { LayoutWaterfall(true); }
  void LayoutWaterfallPortrait() { LayoutWaterfall(false); }

  // ---- operations of the window ----
  void OnAddPicture() override;
  void OpenPictureForCurrentSlot() override;
  // RefreshShotsCtrl: the current page in the box picture control, or an empty control.
  void RefreshShots() override;
  void DeleteCurrentPage() override;
  void DeleteCurrentCell() override;
  void ClearAllPages();
  void UpdateZoomSlider() override;
  // Save, Save As and E-mail; false when nothing was written.
  bool OnSave();
  bool OnSaveAs();
  void OnEmail();
  void OnCut();
  void OnCopy();
  void OnPaste();
  void OnEditor();
  // Dialog 496 on the cell's picture in the image pane (or a free layer).
  void OnRotate();
  void OnPictureBackground();
  void OnPictureBackgroundInside();
  void OnColorBackground();
  void OnTransparentBackground();
  // A background picture file for the canvas; false (and "Fail to load !")
  // when it does not load, keeping the old background.
  bool SetBackgroundPicture(const TStringW& path);
  // The command-update rules, for the tests.
  bool CanSave() const;
  bool HasLayers() const;

  int OnCreate() override;
  void OnClose() override;
  void OnActivate(UINT state, qv::CWnd* other, BOOL minimized) override;
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- IPagesOwner ----
  std::recursive_mutex& GetPageListMutex() override;
  qv::CMsgWnd* GetPageListWnd() override;
  qv::CMsgWnd* GetMainBarWnd() override;
  qv::CMsgWnd* GetViewWnd() override { return nullptr; }
  void RelayoutPageList() override;
  void SetViewChanged() override;
  void SetModified() override { m_bModified = 1; }
  bool IsMainWindow() const override;
  bool TakeNewLayoutFlag() override;
  CQVCanvas* GetCanvas() override;

  // ---- ICombineViewHost ----
  CPagesManage& GetCombinePages() override { return m_pages; }
  bool IsCombineActive() const override { return IsMainWindow(); }
  void ShowPageInMainBar(int index) override;
  void PostPageListRefresh() override;
  void DropPageListCache(int index) override;
  void EnableClearAll() override;
  bool AddDroppedPicture(const WCHAR* path) override;

  // ---- ISourcePagesTool (the page thumbnails) ----
  int GetSourceToolKind() const override { return SOURCE_COMBINE_TOOL; }
  int GetSourceCount() override { return m_pages.GetPageCount(); }
  int GetCurrentSourceIndex() override { return m_pages.m_nCurPage; }
  void ExchangeCurrentSourceIndex(int index) override { m_pages.m_nCurPage.exchange(index); }
  CQVImageFile* GetSourcePicture(int index) override;
  TStringW GetSourceFileName(int index) override;
  void SetSourceModified(int modified) override { m_bModified = modified; }
  bool IsFreeLayout() override { return false; }
  int GetTemplateSlotCount() override;
  void SetPageLayerCurrent(int index, int layerKind) override;
  void SetCanvasLayerCurrent() override;
  void RequestCanvasRedraw() override;
  void UpdateSourceListButtons() override {}
  void ShowBoxPicturePane() override;
  void DeleteCurrentSource() override { DeleteCurrentPage(); }
  void ExchangeSources(int a, int b) override;
  void ShowCurrentFrame() override {}
  void ClearAllSources() override { ClearAllPages(); }
  void StopPageWorkers() override { m_pages.StopWorkers(); }
  void ClearRenderCache() override { m_pages.ClearRenderCache(); }
  void EmptyPageList() override { m_pages.ClearPages(); }
  void MatchPagesToSlots() override { m_pages.MatchPagesToSlots(); }
  void RenderAllPages() override { m_pages.RenderAllPages(); }
  void RemoveSlotLayers() override {}
  void ClearPages() override { m_pages.ClearPages(); }
  void OnAddShadow() override {}
  void OnAddOutline() override {}
  void ApplyShotsOutline() override;
  int GetCanvasLayerCount() override;
  int GetCanvasWidth() override;
  int GetCanvasHeight() override;
  ST_RandomLayout& RandomLayout() override { return m_random; }
  bool RunPositionDialog(int, const ST_RandomLayout&, ST_PositionResult&) override { return false; }
  void ReloadTemplate() override {}

  // ---- ISourcePictureTarget (the "Source Pictures" pane) ----
  void AskPictureSize() override;
  void MarkSourceModified() override;
  void PrepareAddFiles() override;
  bool AddSourceFile(const TStringW& path) override;
  void FinishAddFiles(int added) override;
  int GetCurrentCell() override;
  bool CellHasPicture(int cell) override;
  int FirstEmptyCell() override;
  bool FillCell(int cell, const TStringW& path) override;
  void FinishItemAppend() override;

  // ---- parts ----
  CCombineView* GetView() const { return m_pView; }
  CCombineBasicForm* GetBasicForm() const;
  CCombineAdvancedForm* GetAdvancedForm() const;
  CDialogBarCombine* GetBasicBar() const { return m_pBasicBar; }
  CDialogBarCombineAdvanced* GetAdvancedBar() const { return m_pAdvancedBar; }
  CDockBarSource* GetSourcePane() const { return m_pSource; }
  CSrcImageListBar* GetPageListBar() const { return m_pListBar; }
  CQVSrcListView* GetPageList() const;
  CPageMainBar* GetMainBar() const { return m_pMainBar; }
  CQVToolbar* GetToolBar() const { return m_pToolBar; }
  CQVRibbonBar* GetCaptionBar() const { return m_pCaptionBar; }
  qv::CZoomSlider* GetZoomSlider() const { return m_pZoomSlider; }
  qv::CStatusBarPane* GetZoomPane() const { return m_pZoomPane; }
  const TStringW& GetDocumentPath() const { return m_strDocPath; }
  int IsModified() const { return m_bModified; }
  void SetModifiedFlag(int m) { m_bModified = m; }

  int m_nOpenMode = COMBINE_OPEN_DEFAULT;
  int m_bNoSizeQuestion = 0;
  // The work area's width the bars were sized for (tests set it).
  int m_nWorkAreaWidth = 0;

 private:
  void RegisterCommands();
  bool CreateCaptionBar();
  bool CreateToolbar();
  void LayoutWaterfall(bool landscape);
  void LayoutStart();
  void LayoutEnd(int width, int height);
  // The bars' border, corners and opacity into the view.
  void ApplyCellStyle();
  // What decides the cells' places and sizes.
  struct ST_LayoutKey {
    int kind, rows, columns, cellWidth, cellHeight, outer, pages;
    bool operator==(const ST_LayoutKey& o) const {
      return kind == o.kind && rows == o.rows && columns == o.columns && cellWidth == o.cellWidth &&
             cellHeight == o.cellHeight && outer == o.outer && pages == o.pages;
    }
  };
  ST_LayoutKey CurrentLayoutKey();
  void ReportUnreadFiles(const std::vector<std::u16string>& failed);
  bool WriteCollage(const TStringW& path);
  bool SaveWithDialog(const QString& title);
  void BoxPictureCommand(int what);
  void ShowWithRefresh();
  void PopupBackgroundMenu();
  bool RunShadowDialog();
  bool RunCanvasSizeDialog(int& w, int& h);
  void RemovePlaceholders();
  // After the current page's picture changed: fitted, shown, its thumbnail and cell drawn again.
  void CurrentPagePictureChanged();

  CPagesManage m_pages;
  CCombineView* m_pView = nullptr;
  CPageMainBar* m_pMainBar = nullptr;
  CSrcImageListBar* m_pListBar = nullptr;
  CDockBarSource* m_pSource = nullptr;
  CDialogBarCombine* m_pBasicBar = nullptr;
  CDialogBarCombineAdvanced* m_pAdvancedBar = nullptr;
  CQVToolbar* m_pToolBar = nullptr;
  CQVRibbonBar* m_pCaptionBar = nullptr;
  std::atomic<int> m_bModified{0};
  TStringW m_strDocPath;
  qv::CStatusBar* m_pStatusBar = nullptr;
  qv::CZoomSlider* m_pZoomSlider = nullptr;
  qv::CStatusBarPane* m_pZoomPane = nullptr;
  std::recursive_mutex m_noListMutex;  // before the page list exists
  ST_RandomLayout m_random;
  bool m_bClosing = false;
  ST_LayoutKey m_laidOut{-1, 0, 0, 0, 0, 0, 0};
};

// The combine tool when it is the application's main window, else null.
CMainFrameCombine* GetCombineMainFrame();
