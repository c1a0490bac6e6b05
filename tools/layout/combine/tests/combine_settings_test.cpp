// The collage's arithmetic: the grid's limit and canvas, the waterfalls'
// packing, the settings bars' rules, and the stored settings.
#include <gtest/gtest.h>

#include "foundation/regpath.h"
#include "tools/layout/combine/combine_settings.h"

namespace {

// A box in whole pixels, so that expected cells can be written as plain numbers and compared
// exactly.
struct Cell {
  int x, y, w, h;
};

// The casts drop any fraction, so the tables compare whole pixels, in the order in which the
// result lists its cells.
std::vector<Cell> Cells(const ST_WaterfallResult& r) {
  std::vector<Cell> out;
  for (const ST_PageBox& b : r.cells) out.push_back({int(b.x), int(b.y), int(b.width), int(b.height)});
  return out;
}

// Both operators stand in Cell's own namespace, where argument-dependent lookup finds them: the
// vector comparison in EXPECT_EQ needs this one, and the one below prints the cells of a failed
// row.
bool operator==(const Cell& a, const Cell& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
std::ostream& operator<<(std::ostream& o, const Cell& c) {
  return o << "(" << c.x << "," << c.y << " " << c.w << "x" << c.h << ")";
}

// Fields written directly pass none of the checks in CCombineRules, so a test can build a grid far
// past the limit. The budget depends on cell size and gap, so it is recomputed last.
ST_CombineSettings Grid(int cols, int rows, int w, int h, int outer) {
  ST_CombineSettings s;
  s.nColumns = cols;
  s.nRows = rows;
  s.nCellWidth = w;
  s.nCellHeight = h;
  s.nOuter = outer;
  s.RecomputeCellBudget();
  return s;
}

}  // namespace

// A canvas side is the gap plus count x (cell + gap), one gap more than there are cells: 20 + 3 x
// 340 = 1040. The limit test instead counts each cell with a single gap on either axis.
TEST(CombineLayouts, GridCanvasAndLimit) {
  struct Row {
    int cols, rows, w, h, outer;
    bool fits;
    int canvasW, canvasH;
  };
  const Row rows[] = {
      // The defaults: (340 x 260) x 9 = 795,600 pixels.
      {3, 3, 320, 240, 20, true, 1040, 800},
      // 100 x 100 cells of 2000 with no gap: 40,000,000,000 pixels, in 64 bits.
      {100, 100, 2000, 2000, 0, false, 200000, 200000},
      // Exactly at the limit passes; one pixel more does not.
      {1, 1, 20000, 20000, 0, true, 20000, 20000},
      {1, 1, 20001, 20000, 0, false, 20001, 20000},
  };
  for (const Row& r : rows) {
    const ST_CombineSettings s = Grid(r.cols, r.rows, r.w, r.h, r.outer);
    EXPECT_EQ(CombineGridFits(s), r.fits) << r.cols << "x" << r.rows << " of " << r.w;
    // The canvas size is computed for refused grids too, so both results are checked in every row.
    int w = 0, h = 0;
    CombineGridCanvas(s, w, h);
    EXPECT_EQ(w, r.canvasW);
    EXPECT_EQ(h, r.canvasH);
  }
}

// Each picture is scaled to the lane's side and appended to the lane that is shortest so far;
// afterwards the last cell of a shorter lane is stretched to the longest one. In the first row
// lane 0 ends at 210 and lane 1 at 110, so picture 2 goes into lane 1 at x = 120 and ends at 420;
// picture 0 then grows from 200 to 410 to end there too.
TEST(CombineLayouts, WaterfallsPackIntoTheShortestLane) {
  struct Row {
    const char* what;
    bool landscape;
    int lanesRows, lanesCols, side, outer;
    std::vector<ST_CombineSize> pictures;
    std::vector<Cell> cells;
    int canvasW, canvasH;
  };
  // In the last portrait row the 200 x 100 picture shrinks to 100 x 50, lands at y = 120 in the
  // second column and is stretched to 90, so that it ends at 210 like the first column.
  const Row rows[] = {
      {"the landscape example: picture 0 widened to the longest row",
       true, 2, 3, 100, 10,
       {{200, 100}, {100, 100}, {300, 100}},
       {{10, 10, 410, 100}, {10, 120, 100, 100}, {120, 120, 300, 100}},
       430, 230},
      {"ties go to the lowest lane: the first R pictures fill one lane each, the fourth goes to lane 0 and the "
       "shorter lanes' last cells are stretched to it",
       true, 3, 3, 50, 0,
       {{100, 50}, {100, 50}, {100, 50}, {100, 50}},
       {{0, 0, 100, 50}, {0, 50, 200, 50}, {0, 100, 200, 50}, {100, 0, 100, 50}},
       200, 150},
      {"pictures are scaled to the row height",
       true, 1, 2, 100, 0,
       {{400, 200}, {50, 100}},
       {{0, 0, 200, 100}, {200, 0, 50, 100}},
       250, 100},
      {"empty lanes keep their space",
       true, 3, 3, 100, 10,
       {{100, 100}},
       {{10, 10, 100, 100}},
       120, 340},
      {"no pages: no cell, the margins and the lanes",
       true, 2, 3, 100, 10, {}, {}, 10, 230},
      {"no pages, portrait", false, 3, 2, 100, 10, {}, {}, 230, 10},
      {"portrait: columns of one width, the last stretched down",
       false, 2, 2, 100, 10,
       {{100, 200}, {100, 100}, {200, 100}},
       {{10, 10, 100, 200}, {120, 10, 100, 100}, {120, 120, 100, 90}},
       230, 220},
      {"more pictures than R x C: the extra ones are left out",
       true, 1, 2, 10, 0,
       {{10, 10}, {10, 10}, {10, 10}},
       {{0, 0, 10, 10}, {10, 0, 10, 10}},
       20, 10},
  };
  for (const Row& r : rows) {
    // The side serves as both cell width and cell height: a landscape layout takes it as the row
    // height, a portrait one as the column width. Row lists rows first, while Grid takes columns
    // first.
    ST_CombineSettings s = Grid(r.lanesCols, r.lanesRows, r.side, r.side, r.outer);
    const ST_WaterfallResult w = ComputeWaterfall(r.landscape, s, r.pictures);
    EXPECT_EQ(Cells(w), r.cells) << r.what;
    EXPECT_EQ(w.width, r.canvasW) << r.what;
    EXPECT_EQ(w.height, r.canvasH) << r.what;
  }
}

TEST(CombineLayouts, AWaterfallOverTheLimitIsRefused) {
  // 100 rows of 2000-pixel-high pictures, very wide: far past 400,000,000.
  ST_CombineSettings s = Grid(4, 100, 2000, 2000, 0);
  std::vector<ST_CombineSize> pics(400, ST_CombineSize{8000, 2000});
  // The size is still reported in full: each of the 100 rows gets 4 pictures, which makes 32,000 x
  // 200,000 or 6,400,000,000 pixels. The refusal itself comes from CombineCanvasFits.
  const ST_WaterfallResult w = ComputeWaterfall(true, s, pics);
  EXPECT_GT(w.width * w.height, kCombineCanvasLimit);
  EXPECT_FALSE(CombineCanvasFits(w.width, w.height, s.nLimit));
  EXPECT_TRUE(CombineCanvasFits(20000, 20000, s.nLimit));
}

TEST(CombineBars, BudgetAndLabelOfTheDefaults) {
  ST_CombineSettings s;
  s.RecomputeCellBudget();
  // 400,000,000 / (340 x 260) is 4524.9, cut to whole cells.
  EXPECT_EQ(s.nCellBudget, 4524);
  EXPECT_EQ(s.LabelWidth(), 1040);
  EXPECT_EQ(s.LabelHeight(), 800);
}

// The widest cell is the limit / (9 x 260) less the gap: 170,940 - 20 = 170,920. A larger entry is
// cut to that, and 0 is raised to 1.
TEST(CombineBars, CellSizeEditsKeepTheCanvasWithinTheLimit) {
  struct Row {
    int typed, width;
  };
  // Rows = Columns = 3, cell height 240, Outer 20.
  const Row rows[] = {{2000, 2000}, {200000, 170920}, {0, 1}};
  for (const Row& r : rows) {
    ST_CombineSettings s = Grid(3, 3, 320, 240, 20);
    CCombineRules(s).EditCellWidth(r.typed);
    EXPECT_EQ(s.nCellWidth, r.width) << r.typed;
    EXPECT_LE((int64_t(s.nCellWidth) + 20) * 9 * 260, kCombineCanvasLimit);
    // A new cell size changes how many cells fit, so the stored budget has to match a fresh
    // computation.
    EXPECT_EQ(s.nCellBudget, s.ComputeCellBudget());
  }
  ST_CombineSettings s = Grid(3, 3, 320, 240, 20);
  CCombineRules(s).EditCellHeight(200000);
  // 400,000,000 / 3060 gives 130,718, less the gap 130,698.
  EXPECT_EQ(s.nCellHeight, int(400000000 / (9 * 340)) - 20);
}

TEST(CombineBars, FixedCanvasDividesAmongTheCells) {
  ST_CombineSettings s = Grid(3, 3, 320, 240, 20);
  CCombineRules r(s);
  r.ApplyCanvasKind(COMBINE_KIND_FIXED, 0, 0, nullptr);  // "1280 × 720"
  EXPECT_EQ(s.bFixedCanvas, 1);
  // Three cells need four gaps: (1280 - 80) / 3 = 400 across, and (720 - 80) / 3 = 213 down with
  // the fraction dropped.
  EXPECT_EQ(s.nCellWidth, 400);
  EXPECT_EQ(s.nCellHeight, 213);
  // Rows 40: (720 - 820) / 40 is below 20, so the cells are 20 high and the
  // budget is the count, which the Rows edit cannot pass.
  s.nRows = 40;
  r.ApplyFixedSize(1280, 720);
  EXPECT_EQ(s.nCellHeight, 20);
  EXPECT_EQ(s.nCellBudget, 40 * 3);
  // 41 x 3 = 123 cells exceed the budget of 120, so the old count stays; 4 columns would make 160.
  r.EditRows(41);
  EXPECT_EQ(s.nRows, 40);
  r.EditColumns(4);
  EXPECT_EQ(s.nColumns, 3);
}

TEST(CombineBars, PlusMinusAndTheBudget) {
  ST_CombineSettings s = Grid(3, 3, 320, 240, 20);
  s.nCellBudget = 10;
  // The test is on the count before the step: 9 < budget adds a whole row.
  CCombineRules r(s);
  // With this limit a recomputed budget is 10 as well; the default limit would give 4524.
  s.nLimit = int64_t(10) * 340 * 260;
  r.RowsPlus();
  EXPECT_EQ(s.nRows, 4);
  EXPECT_EQ(s.nCellBudget, 10);
  // The grid now has 4 x 3 = 12 cells, no longer below 10, so neither a row nor a column is added.
  r.RowsPlus();
  EXPECT_EQ(s.nRows, 4);
  r.ColumnsPlus();
  EXPECT_EQ(s.nColumns, 3);
  // More steps than there are rows, to show that the count stops at 1.
  for (int i = 0; i < 5; ++i) r.RowsMinus();
  EXPECT_EQ(s.nRows, 1);
  r.ColumnsMinus();
  r.ColumnsMinus();
  r.ColumnsMinus();
  EXPECT_EQ(s.nColumns, 1);
}

TEST(CombineBars, ReferenceSizesRotateAndRound) {
  ST_CombineSettings s = Grid(3, 3, 320, 240, 20);
  CCombineRules r(s);
  // A waterfall's "640" is a cell of 640 x 480: rows 480 high.
  r.ApplyCanvasKind(COMBINE_KIND_WATERFALL_LANDSCAPE, 0, 2, nullptr);
  EXPECT_EQ(s.nCellWidth, 640);
  EXPECT_EQ(s.nCellHeight, 480);
  EXPECT_EQ(s.bFixedCanvas, 0);
  // Kinds 1 to 3 take a page's size; without pages the size stays.
  r.ApplyCanvasKind(COMBINE_KIND_BIG_PHOTO, 0, 0, [](int kind, int& w, int& h) {
    w = kind == COMBINE_KIND_BIG_PHOTO ? 900 : 1;
    h = 300;
    return true;
  });
  EXPECT_EQ(s.nCellWidth, 900);
  r.ApplyCanvasKind(COMBINE_KIND_FIRST_PHOTO, 0, 0, [](int, int&, int&) { return false; });
  EXPECT_EQ(s.nCellWidth, 900);
  s.nCellWidth = 320;
  s.nCellHeight = 240;
  r.RoundedRectangle();
  // 60 is a quarter of the cell's shorter side, 240; the entry of 500 below stops at 120, half of
  // it.
  EXPECT_EQ(s.nRound, 60);
  r.EditRound(500);
  EXPECT_EQ(s.nRound, 120);
  // Rows and columns, cells and canvas are exchanged.
  s.nRows = 2;
  s.nColumns = 5;
  s.nCanvasWidth = 1000;
  s.nCanvasHeight = 600;
  r.Rotate90();
  EXPECT_EQ(s.nRows, 5);
  EXPECT_EQ(s.nColumns, 2);
  EXPECT_EQ(s.nCellWidth, 240);
  EXPECT_EQ(s.nCanvasWidth, 600);
}

TEST(CombineBars, AdvancedEditsClamp) {
  ST_CombineSettings s;
  CCombineRules r(s);
  // Pairs of typed and stored value: an entry out of range ends at the nearer bound instead of
  // leaving the old value.
  const std::pair<int, int> thickness[] = {{150, 100}, {0, 0}, {-3, 0}, {7, 7}};
  for (const auto& t : thickness) {
    r.EditThickness(t.first);
    EXPECT_EQ(s.nThickness, t.second) << t.first;
  }
  r.EditOpacity(130);
  EXPECT_EQ(s.nOpacity, 100);
  r.EditOpacity(-1);
  EXPECT_EQ(s.nOpacity, 0);
}

TEST(CombineBars, StoredValuesAreReadBackOrReset) {
  // Writes to the stored settings directly, past WriteCombineSettings, so that bad values can be
  // put there.
  auto store = [](const char16_t* name, int v) { RegSetDWordByPath(CombineSettingPath(name).c_str(), v); };
  struct Row {
    const char* what;
    int cols, rows, w, h, outer;
    bool kept;
  };
  // In the last row each value is acceptable by itself; only the product of count and cell size is
  // refused.
  const Row rows[] = {
      {"a 640 x 480 cell survives a restart", 4, 2, 640, 480, 10, true},
      {"a count below 1", 0, 3, 320, 240, 20, false},
      {"a width below 1", 3, 3, 0, 240, 20, false},
      {"a grid past the limit", 100, 100, 2000, 2000, 0, false},
  };
  for (const Row& r : rows) {
    store(u"Columns", r.cols);
    store(u"Rows", r.rows);
    store(u"CellWidth", r.w);
    store(u"CellHeight", r.h);
    store(u"Outer", r.outer);
    store(u"Thickness", 5);
    store(u"Round", 30);
    store(u"Opacity", 80);
    ST_CombineSettings s;
    ReadCombineSettings(s);
    if (r.kept) {
      EXPECT_EQ(s.nColumns, r.cols) << r.what;
      EXPECT_EQ(s.nCellWidth, r.w) << r.what;
      EXPECT_EQ(s.nThickness, 5) << r.what;
      EXPECT_EQ(s.nOpacity, 80) << r.what;
      EXPECT_EQ(s.nCellBudget, s.ComputeCellBudget()) << r.what;
    } else {
      // One bad value resets the whole set: thickness and opacity return to 0 and 100 although the
      // stored 5 and 80 are in range.
      const ST_CombineSettings d;
      EXPECT_EQ(s.nColumns, d.nColumns) << r.what;
      EXPECT_EQ(s.nCellWidth, d.nCellWidth) << r.what;
      EXPECT_EQ(s.nThickness, 0) << r.what;
      EXPECT_EQ(s.nOpacity, 100) << r.what;
      EXPECT_EQ(s.nCellBudget, 4524) << r.what;
    }
  }
  // Written and read back.
  ST_CombineSettings w = Grid(5, 4, 200, 150, 8);
  w.nRound = 12;
  WriteCombineSettings(w);
  ST_CombineSettings back;
  ReadCombineSettings(back);
  EXPECT_EQ(back.nColumns, 5);
  EXPECT_EQ(back.nRows, 4);
  EXPECT_EQ(back.nCellHeight, 150);
  EXPECT_EQ(back.nOuter, 8);
  EXPECT_EQ(back.nRound, 12);
}
