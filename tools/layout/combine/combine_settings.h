// The combine tool's layout settings as both settings bars keep them, the
// rules their controls follow, and the layout arithmetic of the grid and the
// two waterfalls. Pure code: the bars and the window wrap it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kxuilib/page/page_template.h"
#include "platform/win/wintypes.h"

// The largest canvas a layout may make, in pixels.
constexpr int64_t kCombineCanvasLimit = 400000000;

// Canvas kinds of combo 1161.
enum CombineCanvasKind : int {
  COMBINE_KIND_REFERENCE = 0,
  COMBINE_KIND_FIRST_PHOTO = 1,
  COMBINE_KIND_BIG_PHOTO = 2,
  COMBINE_KIND_SMALL_PHOTO = 3,
  COMBINE_KIND_FIXED = 4,
  COMBINE_KIND_WATERFALL_LANDSCAPE = 5,
  COMBINE_KIND_WATERFALL_PORTRAIT = 6,
};
constexpr int kCombineFixedCustom = 7;  // "Custom canvas size" of combo 1436

struct ST_CombineSettings {
  int bLiveLayout = 1;
  int nCanvasWidth = 0, nCanvasHeight = 0;
  int nMaxRound = 0;
  int nMaxOuter = 0;
  int64_t nLimit = kCombineCanvasLimit;
  int nCellBudget = 0;
  int nCellWidth = 320;
  int nCellHeight = 240;
  int nOuter = 20;
  int nRows = 3;
  int nColumns = 3;
  int nThickness = 0;
  RGBQUAD borderColor{255, 255, 255, 255};
  int bFixedCanvas = 0;
  int nRound = 0;
  int nOpacity = 100;

  // limit / ((Outer + cell height) x (Outer + cell width)); 4524 for the defaults.
  int ComputeCellBudget() const;
  void RecomputeCellBudget() { nCellBudget = ComputeCellBudget(); }
  // Outer + (Outer + cell) x count, each way.
  int LabelWidth() const { return nOuter + (nOuter + nCellWidth) * nColumns; }
  int LabelHeight() const { return nOuter + (nOuter + nCellHeight) * nRows; }
  // min(cell width, cell height) / 2.
  int LargestRound() const;
  // The eight stored values written into other (the bars' "copy").
  void CopyStoredTo(ST_CombineSettings& other) const;
};

// The reference cell sizes of combo 1437 and the fixed canvases of 1436.
struct ST_CombineSize {
  int w, h;
};
extern const ST_CombineSize kCombineReferenceSizes[5];
extern const ST_CombineSize kCombineFixedSizes[7];

// ---- stored values: section "Combine" of the program's settings ----
// Reads the eight values; all of them go back to their defaults when a size
// or count is below 1 or the stored grid would pass the limit. The budget
// follows the values read.
void ReadCombineSettings(ST_CombineSettings& s);
void WriteCombineSettings(const ST_CombineSettings& s);
// The registry path of one value ("HKCU\...\Combine\<name>").
std::u16string CombineSettingPath(const char16_t* name);

// ---- the basic bar's rules (all arithmetic 32-bit, limit tests in 64) ----
// Sizes of the pages for canvas kinds 1 to 3; false when there is no page.
using CombinePageSizeQuery = std::function<bool(int kind, int& w, int& h)>;

class CCombineRules {
 public:
  explicit CCombineRules(ST_CombineSettings& s) : m(s) {}

  // After a change of the cell size: Round kept within its largest value.
  void ClampRoundToCells();
  // Canvas kind k applied (1161); fixedIndex and refIndex are 1436 and 1437.
  void ApplyCanvasKind(int kind, int fixedIndex, int refIndex, const CombinePageSizeQuery& pages);
  // The fixed canvas size divided among the cells (without the dialog);
  // fixed (w, h) is the size of 1436's entry.
  void ApplyFixedSize(int w, int h);
  // Entry i of the reference list.
  void ApplyReferenceSize(int index);
  // The minimum rule: cells of at least 20 pixels, then the budget is the count.
  void ApplyMinimumCells();
  // Typed values (edits 1069..1073); each clamps as the bar does.
  void EditOuter(int v);
  void EditRows(int v);
  void EditColumns(int v);
  void EditCellWidth(int v);
  void EditCellHeight(int v);
  // The plus and minus buttons (1440/1441 rows, 1446/1447 columns).
  void RowsMinus();
  void RowsPlus();
  void ColumnsMinus();
  void ColumnsPlus();
  // Rotate 90: canvas, cells and counts exchanged.
  void Rotate90();
  // The advanced bar's edits.
  void EditOpacity(int v);
  void EditThickness(int v);
  void EditRound(int v);
  // "Rounded rectangle": a quarter of the shorter cell side.
  void RoundedRectangle();

 private:
  ST_CombineSettings& m;
};

// ---- layouts ----
// Whether the grid's canvas (W + O)(H + O) C R stays within the limit.
bool CombineGridFits(const ST_CombineSettings& s);
// The grid canvas: O + C (W + O) by O + R (H + O).
void CombineGridCanvas(const ST_CombineSettings& s, int& w, int& h);

// A waterfall: at most R x C pictures of the given sizes packed into R rows
// of height H (landscape) or C columns of width W (portrait), each into the
// lane with the smallest end (the lowest on ties); the last picture of each
// lane is stretched to the longest lane. Cells in picture order.
struct ST_WaterfallResult {
  std::vector<ST_PageBox> cells;
  std::vector<int> lastOfLane;  // per lane: the index of its last cell, -1 when empty
  int64_t width = 0, height = 0;
};
ST_WaterfallResult ComputeWaterfall(bool landscape, const ST_CombineSettings& s,
                                    const std::vector<ST_CombineSize>& pictures);
// Whether a waterfall's canvas stays within the limit.
bool CombineCanvasFits(int64_t w, int64_t h, int64_t limit);
