// What the source picture strip (CQVSrcListView) asks of the layout tool
// that is the main window: the page tool, the combine tool or the
// animated-GIF maker implements it beside its own tool interface. The strip
// keeps nothing itself; each answer and each action goes to the tool.
#pragma once

#include "foundation/tstring.h"

class CQVImageFile;

// The page tool's random-arrangement settings (edited by CDlgPosition).
struct ST_RandomLayout {
  int nSizeMin = 0, nSizeMax = 0;      // pixels
  int nSecondMin = 0, nSecondMax = 0;  // the second range
  int nValues[5] = {0, 0, 0, 0, 0};
};

// What the arrangement dialog gives back on OK.
struct ST_PositionResult {
  float fSizeFactor1 = 0, fSizeFactor2 = 0;  // of the size base
  int nSecondA = 0, nSecondB = 0;
  int nValues[5] = {0, 0, 0, 0, 0};
  bool bKeepLayout = false;
};

class ISourcePagesTool {
 public:
  enum Kind { SOURCE_PAGE_TOOL = 0, SOURCE_COMBINE_TOOL = 1, SOURCE_ANIMATION_TOOL = 2 };
  virtual ~ISourcePagesTool() = default;
  virtual int GetSourceToolKind() const = 0;

  // Pages (page and combine tools) or frames (GIF maker).
  virtual int GetSourceCount() = 0;
  virtual int GetCurrentSourceIndex() = 0;
  virtual void ExchangeCurrentSourceIndex(int index) = 0;  // atomic exchange
  virtual CQVImageFile* GetSourcePicture(int index) = 0;    // the tool's own object
  virtual TStringW GetSourceFileName(int index) = 0;
  virtual void SetSourceModified(int modified) = 0;

  // Page and combine tools.
  virtual bool IsFreeLayout() = 0;
  virtual int GetTemplateSlotCount() = 0;  // read under the page parser's lock
  // The page's slot layer becomes the canvas's current layer, with the
  // current-layer kind set first (4 free layout, 1 template; -1 leaves it).
  virtual void SetPageLayerCurrent(int index, int layerKind) = 0;
  virtual void SetCanvasLayerCurrent() = 0;
  virtual void RequestCanvasRedraw() = 0;
  // Returns true (one call with the page view's host, whose callers ignore it).
  virtual bool RefreshShotsCtrl() = 0;
  virtual void UpdateSourceListButtons() = 0;
  virtual void OpenPictureForCurrentSlot() = 0;
  virtual void ShowBoxPicturePane() = 0;  // shown, not delayed, activated

  // Every tool: DeleteCurrentPage or DeleteCurrentFrame; ExchangePages or
  // ExchangeFrames; OnAddPicture.
  virtual void DeleteCurrentSource() = 0;
  virtual void ExchangeSources(int a, int b) = 0;
  virtual void OnAddPicture() = 0;
  // GIF maker.
  virtual void ShowCurrentFrame() = 0;
  // Combine tool ClearAllPages; GIF maker ClearAllFrames.
  virtual void ClearAllSources() = 0;

  // Page tool: the pieces of "Clear all".
  virtual void StopPageWorkers() = 0;  // stop flag set, workers joined
  virtual void ClearRenderCache() = 0;
  virtual void EmptyPageList() = 0;  // under the page mutex
  virtual void MatchPagesToSlots() = 0;
  virtual void RenderAllPages() = 0;
  virtual void RemoveSlotLayers() = 0;
  virtual void ClearPages() = 0;
  // Page tool: the page view's and box control's commands.
  virtual void OnAddShadow() = 0;
  virtual void OnAddOutline() = 0;
  virtual void ApplyShotsOutline() = 0;
  virtual int GetCanvasLayerCount() = 0;
  virtual int GetCanvasWidth() = 0;
  virtual int GetCanvasHeight() = 0;
  virtual ST_RandomLayout& RandomLayout() = 0;
  // CDlgPosition (615) modal on settings with sizeBase; true on OK.
  virtual bool RunPositionDialog(int sizeBase, const ST_RandomLayout& settings, ST_PositionResult& result) = 0;
  virtual void ReloadTemplate() = 0;
};

// What the "Source Pictures" list asks of the tool it adds to: the combine
// tool (its pages are the collage's cells) or the animated-GIF maker (its
// frames). Each pane is made with its own tool, so two lists never mix.
class ISourcePictureTarget {
 public:
  virtual ~ISourcePictureTarget() = default;
  // The picture-size question: dialog 640 unless the tool was told not to ask.
  virtual void AskPictureSize() = 0;
  // modified = 1 and the tool's "Clear all" button (7009) enabled.
  virtual void MarkSourceModified() = 0;
  // Toolbar "Add", before the files: the combine tool drops its empty pages.
  virtual void PrepareAddFiles() = 0;
  // One file as a new page or frame, under the tool's list lock; false when
  // it did not load (nothing was added).
  virtual bool AddSourceFile(const TStringW& path) = 0;
  // After the toolbar's "Add": the combine tool lays its collage out again,
  // the GIF maker shows its current frame when added > 0.
  virtual void FinishAddFiles(int added) = 0;

  // Cells, for an item's own "add" button; a tool without cells answers -1.
  virtual int GetCurrentCell() = 0;  // -1 when the current index is not valid
  virtual bool CellHasPicture(int cell) = 0;
  virtual int FirstEmptyCell() = 0;  // the first page whose Update flag is clear
  // The file goes into the cell, which becomes current and is drawn again;
  // false when it did not load.
  virtual bool FillCell(int cell, const TStringW& path) = 0;
  // After an item's "add" appended a page or frame.
  virtual void FinishItemAppend() = 0;
};
