/*
 * Keeps the numbers of a combine layout within their limits and turns them into canvas sizes and
 * cell boxes. Stored values are loaded and repaired first, CCombineRules then edits that same
 * ST_CombineSettings in place through its reference, and the layout functions only read it. A
 * pixel limit ties the parts together: cell size and gap give a cell budget, and the row and
 * column edits are cut to it. The budget is a kept value, so EditRows and EditColumns go by the
 * last one written.
 */
#include "tools/layout/combine/combine_settings.h"

#include <QString>

#include <algorithm>

#include "foundation/regpath.h"
#include "platform/ui/win_app.h"

const ST_CombineSize kCombineReferenceSizes[5] = {{320, 240}, {400, 240}, {640, 480}, {720, 405}, {800, 480}};
// kCombineFixedCustom is the index just past this table. A size added here has to move that
// constant too, or the new entry would be taken for the custom size.
const ST_CombineSize kCombineFixedSizes[7] = {{1280, 720},  {1600, 900},  {1920, 1080}, {2338, 1654},
                                              {1654, 2338}, {2024, 1434}, {1434, 2024}};

namespace {
constexpr int kMinCell = 20;
constexpr int kLargestOuter = 200;

// Counts each cell with one gap per direction, without the extra gap that closes the canvas: the
// defaults give 340 x 260 x 9 = 795600. The casts come before the sums, so neither the sums nor
// the product is worked out in 32 bits.
int64_t GridPixels(const ST_CombineSettings& s, int64_t cells) {
  return (int64_t(s.nCellWidth) + s.nOuter) * (int64_t(s.nCellHeight) + s.nOuter) * cells;
}
}  // namespace

int ST_CombineSettings::ComputeCellBudget() const {
  const int64_t cell = (int64_t(nOuter) + nCellHeight) * (int64_t(nOuter) + nCellWidth);
  // Guards the division: a size and gap that cancel out leave no room for cells instead of
  // dividing by zero.
  if (cell <= 0) return 0;
  return int(std::min<int64_t>(nLimit / cell, INT32_MAX));
}

int ST_CombineSettings::LargestRound() const { return std::min(nCellWidth, nCellHeight) / 2; }

// Must list the same fields as kStored. Colour, canvas size, limit and budget stay as they are in
// the target, so the caller refreshes the budget itself.
void ST_CombineSettings::CopyStoredTo(ST_CombineSettings& o) const {
  o.nColumns = nColumns;
  o.nRows = nRows;
  o.nCellWidth = nCellWidth;
  o.nCellHeight = nCellHeight;
  o.nOuter = nOuter;
  o.nThickness = nThickness;
  o.nRound = nRound;
  o.nOpacity = nOpacity;
}

// ---------------------------------------------------------------- stored values

std::u16string CombineSettingPath(const char16_t* name) {
  const QString path = QStringLiteral("HKCU\\") + qv::AppRegistryPath() + QStringLiteral("\\Combine\\") +
                       QString::fromUtf16(name);
  return path.toStdU16String();
}

namespace {
// Ties a value name to a member pointer, so reading and writing loop over one table and cannot
// disagree about names.
struct StoredRow {
  const char16_t* name;
  int ST_CombineSettings::*field;
};
const StoredRow kStored[] = {
    {u"Columns", &ST_CombineSettings::nColumns},    {u"Rows", &ST_CombineSettings::nRows},
    {u"CellWidth", &ST_CombineSettings::nCellWidth}, {u"CellHeight", &ST_CombineSettings::nCellHeight},
    {u"Outer", &ST_CombineSettings::nOuter},        {u"Thickness", &ST_CombineSettings::nThickness},
    {u"Round", &ST_CombineSettings::nRound},        {u"Opacity", &ST_CombineSettings::nOpacity},
};
}  // namespace

void ReadCombineSettings(ST_CombineSettings& s) {
  const ST_CombineSettings defaults;
  for (const StoredRow& r : kStored) {
    // Starts at the default as well as passing it, so v holds a usable number even if the call
    // leaves it alone.
    int v = defaults.*(r.field);
    RegGetDWordByPath(CombineSettingPath(r.name).c_str(), v, defaults.*(r.field));
    s.*(r.field) = v;
  }
  // A stored grid the layouts would refuse, or a size or count below 1,
  // starts again from the defaults.
  const bool bad = s.nCellWidth < 1 || s.nCellHeight < 1 || s.nColumns < 1 || s.nRows < 1 || s.nOuter < 0 ||
                   GridPixels(s, int64_t(s.nRows) * s.nColumns) > s.nLimit;
  // Comes before the clamps below, so one bad value resets all eight together and no mix of stored
  // and default sizes remains. A gap above 200 is not bad in itself; it is only cut down.
  if (bad) defaults.CopyStoredTo(s);
  s.nOuter = std::min(s.nOuter, kLargestOuter);
  s.nThickness = std::max(0, std::min(s.nThickness, 100));
  s.nOpacity = std::max(0, std::min(s.nOpacity, 100));
  // Round depends on the cell size, so it is clamped only after the sizes are settled. With 320 x
  // 240 cells the most is 120.
  s.nRound = std::max(0, std::min(s.nRound, s.LargestRound()));
  s.RecomputeCellBudget();
}

void WriteCombineSettings(const ST_CombineSettings& s) {
  for (const StoredRow& r : kStored) RegSetDWordByPath(CombineSettingPath(r.name).c_str(), s.*(r.field));
}

// ---------------------------------------------------------------- rules

void CCombineRules::ClampRoundToCells() {
  // Round only ever shrinks here: at 120, a cell height cut from 240 to 100 brings it to 50, and a
  // later larger cell does not bring the old value back.
  m.nMaxRound = m.LargestRound();
  if (m.nRound > m.nMaxRound) m.nRound = m.nMaxRound;
}

void CCombineRules::ApplyMinimumCells() {
  bool raised = false;
  if (m.nCellHeight < kMinCell) {
    m.nCellHeight = kMinCell;
    raised = true;
  }
  if (m.nCellWidth < kMinCell) {
    m.nCellWidth = kMinCell;
    raised = true;
  }
  // Pins the budget to the present count, so typed rows or columns cannot grow a grid already at
  // its smallest cells: 3 x 3 gives 9, and EditRows then allows 9 / 3 = 3. The plus buttons
  // recompute the budget first and so lift this.
  if (raised) m.nCellBudget = m.nColumns * m.nRows;
}

// There is one gap more than there are cells each way. For 1280 x 720 with 3 x 3 cells and a gap
// of 20, the width is (1280 - 80) / 3 = 400 and the height 640 / 3 = 213; the dropped remainder
// makes the grid 719 high. Counts are raised to 1 first because they are divisors, and results
// that are too small or negative become 20.
void CCombineRules::ApplyFixedSize(int w, int h) {
  if (m.nRows < 1) m.nRows = 1;
  if (m.nColumns < 1) m.nColumns = 1;
  m.nCellHeight = (h - m.nOuter * (m.nRows + 1)) / m.nRows;
  m.nCellWidth = (w - m.nOuter * (m.nColumns + 1)) / m.nColumns;
  ApplyMinimumCells();
}

void CCombineRules::ApplyReferenceSize(int index) {
  index = std::max(0, std::min(index, 4));
  m.nCellWidth = kCombineReferenceSizes[index].w;
  m.nCellHeight = kCombineReferenceSizes[index].h;
}

void CCombineRules::ApplyCanvasKind(int kind, int fixedIndex, int refIndex, const CombinePageSizeQuery& pages) {
  // Cleared for each kind, so only the fixed kind leaves it set.
  m.bFixedCanvas = 0;
  switch (kind) {
    case COMBINE_KIND_REFERENCE:
    case COMBINE_KIND_WATERFALL_LANDSCAPE:
    case COMBINE_KIND_WATERFALL_PORTRAIT:
      ApplyReferenceSize(refIndex);
      break;
    case COMBINE_KIND_FIRST_PHOTO:
    case COMBINE_KIND_BIG_PHOTO:
    case COMBINE_KIND_SMALL_PHOTO:
    case COMBINE_KIND_FIXED: {
      int w = 0, h = 0;
      // The query may be empty, fail or give an empty size; the cells then keep the size they had.
      if (kind != COMBINE_KIND_FIXED && pages && pages(kind, w, h) && w > 0 && h > 0) {
        m.nCellWidth = w;
        m.nCellHeight = h;
      }
      if (kind == COMBINE_KIND_FIXED) {
        m.bFixedCanvas = 1;
        // An index outside the table, the custom entry included, uses the canvas size already in
        // the settings.
        int fw = m.nCanvasWidth, fh = m.nCanvasHeight;
        if (fixedIndex >= 0 && fixedIndex < kCombineFixedCustom) {
          fw = kCombineFixedSizes[fixedIndex].w;
          fh = kCombineFixedSizes[fixedIndex].h;
        }
        // When the gaps alone would pass the canvas, the count drops to 1 rather than giving
        // negative cells: 4 rows with a gap of 200 need 800 of 720, so one row of 720 - 400 = 320
        // is left.
        if (m.nRows * m.nOuter > fh) m.nRows = 1;
        if (m.nColumns * m.nOuter > fw) m.nColumns = 1;
        ApplyFixedSize(fw, fh);
      }
      break;
    }
    default:
      break;
  }
  ClampRoundToCells();
}

void CCombineRules::EditOuter(int v) {
  m.nOuter = std::max(0, std::min(v, kLargestOuter));
  // A wider gap lowers the budget: with 320 x 240 cells, going from 20 to 200 takes it from 4524
  // to 1748. Rows and columns are not changed here.
  m.RecomputeCellBudget();
}

void CCombineRules::EditRows(int v) {
  // Divides the budget by the other count: 4524 with 3 columns allows 1508 rows. The outer max
  // keeps one row even when the budget is 0.
  const int most = std::max(1, m.nCellBudget / std::max(1, m.nColumns));
  m.nRows = std::max(1, std::min(v, most));
}

void CCombineRules::EditColumns(int v) {
  const int most = std::max(1, m.nCellBudget / std::max(1, m.nRows));
  m.nColumns = std::max(1, std::min(v, most));
}

void CCombineRules::EditCellWidth(int v) {
  m.nCellWidth = std::max(1, v);
  const int64_t cells = int64_t(m.nRows) * m.nColumns;
  if (GridPixels(m, cells) > m.nLimit) {
    // Solves the limit for the width: 3 x 3 cells 240 high with a gap of 20 take 9 x 260 = 2340
    // pixels per column of width, 400000000 / 2340 = 170940, less the gap 170920.
    const int64_t per = cells * (int64_t(m.nCellHeight) + m.nOuter);
    m.nCellWidth = std::max<int64_t>(1, m.nLimit / per - m.nOuter);
  }
  m.RecomputeCellBudget();
  ClampRoundToCells();
}

void CCombineRules::EditCellHeight(int v) {
  m.nCellHeight = std::max(1, v);
  const int64_t cells = int64_t(m.nRows) * m.nColumns;
  if (GridPixels(m, cells) > m.nLimit) {
    // The same solution for the height; here the width and its gap are the fixed part.
    const int64_t per = cells * (int64_t(m.nCellWidth) + m.nOuter);
    m.nCellHeight = std::max<int64_t>(1, m.nLimit / per - m.nOuter);
  }
  m.RecomputeCellBudget();
  ClampRoundToCells();
}

void CCombineRules::RowsMinus() { m.nRows = std::max(1, m.nRows - 1); }

void CCombineRules::RowsPlus() {
  m.RecomputeCellBudget();
  // The test is on the count before the step.
  if (m.nRows * m.nColumns < m.nCellBudget) ++m.nRows;
}

void CCombineRules::ColumnsMinus() { m.nColumns = std::max(1, m.nColumns - 1); }

void CCombineRules::ColumnsPlus() {
  // The kept budget may be pinned to the count by ApplyMinimumCells, which would block the step,
  // so it is worked out anew.
  m.RecomputeCellBudget();
  if (m.nRows * m.nColumns < m.nCellBudget) ++m.nColumns;
}

// Budget and largest round treat width and height alike, so swapping all three pairs leaves both
// valid and nothing is recomputed.
void CCombineRules::Rotate90() {
  std::swap(m.nCanvasWidth, m.nCanvasHeight);
  std::swap(m.nCellWidth, m.nCellHeight);
  std::swap(m.nRows, m.nColumns);
}

void CCombineRules::EditOpacity(int v) { m.nOpacity = std::max(0, std::min(v, 100)); }

void CCombineRules::EditThickness(int v) { m.nThickness = v < 1 ? 0 : std::min(v, 100); }

void CCombineRules::EditRound(int v) { m.nRound = std::max(0, std::min(v, m.LargestRound())); }

// A quarter of the shorter side is always within LargestRound, which is half of it, so no clamp is
// needed: 320 x 240 gives 60.
void CCombineRules::RoundedRectangle() { m.nRound = std::min(m.nCellWidth, m.nCellHeight) / 4; }

// ---------------------------------------------------------------- layouts

bool CombineGridFits(const ST_CombineSettings& s) {
  return GridPixels(s, int64_t(s.nColumns) * s.nRows) <= s.nLimit;
}

void CombineGridCanvas(const ST_CombineSettings& s, int& w, int& h) {
  w = s.nOuter + s.nColumns * (s.nCellWidth + s.nOuter);
  h = s.nOuter + s.nRows * (s.nCellHeight + s.nOuter);
}

bool CombineCanvasFits(int64_t w, int64_t h, int64_t limit) { return w * h <= limit; }

// Example, portrait, 2 columns 320 wide, gap 20, pictures 640 x 480, 320 x 480 and 320 x 240: the
// first scales to 320 x 240 and ends lane 0 at 260, the second ends lane 1 at 500, the third goes
// below the first at y 280 and ends at 520. The cell in lane 1 is then stretched to 500 high, and
// the canvas is 700 x 540.
ST_WaterfallResult ComputeWaterfall(bool landscape, const ST_CombineSettings& s,
                                    const std::vector<ST_CombineSize>& pictures) {
  ST_WaterfallResult r;
  // At least one lane, because the search for the smallest end needs an element to point at.
  const int lanes = std::max(1, landscape ? s.nRows : s.nColumns);
  const int O = s.nOuter;
  const int side = landscape ? s.nCellHeight : s.nCellWidth;
  std::vector<int64_t> ends(size_t(lanes), 0);
  r.lastOfLane.assign(size_t(lanes), -1);
  int64_t longest = 0;
  const size_t most = size_t(std::max(0, s.nRows)) * size_t(std::max(0, s.nColumns));
  for (size_t i = 0; i < pictures.size() && i < most; ++i) {
    int w = pictures[i].w, h = pictures[i].h;
    // A picture without a size is not scaled, which also keeps the division off zero.
    if (side != 0 && w > 0 && h > 0) {
      const float f = landscape ? float(side) / float(h) : float(side) / float(w);
      w = int(float(w) * f);
      h = int(float(h) * f);
    }
    // The lane with the smallest end; the lowest one on ties.
    const int k = int(std::min_element(ends.begin(), ends.end()) - ends.begin());
    ST_PageBox b;
    if (landscape) {
      b.x = float(ends[size_t(k)] + O);
      b.width = float(w);
      b.y = float(O + k * (h + O));
      b.height = float(h);
      ends[size_t(k)] = int64_t(b.x) + w;
    } else {
      b.y = float(ends[size_t(k)] + O);
      b.height = float(h);
      b.x = float(O + k * (w + O));
      b.width = float(w);
      ends[size_t(k)] = int64_t(b.y) + h;
    }
    longest = std::max(longest, ends[size_t(k)]);
    // Taken before the push, so the size is the index this cell is about to get.
    r.lastOfLane[size_t(k)] = int(r.cells.size());
    r.cells.push_back(b);
  }
  // Every lane ends at the longest one: its last cell is widened.
  for (int last : r.lastOfLane) {
    // With fewer pictures than lanes some lanes stay empty and have no cell to stretch.
    if (last < 0) continue;
    ST_PageBox& b = r.cells[size_t(last)];
    if (landscape)
      b.width = float(longest - int64_t(b.x));
    else
      b.height = float(longest - int64_t(b.y));
  }
  // Across the lanes the canvas follows the counts in the settings, so empty lanes keep their
  // space; along them the longest end gets a closing gap.
  if (landscape) {
    r.width = longest + O;
    r.height = O + int64_t(s.nRows) * (int64_t(s.nCellHeight) + O);
  } else {
    r.width = O + int64_t(s.nColumns) * (int64_t(s.nCellWidth) + O);
    r.height = longest + O;
  }
  return r;
}
