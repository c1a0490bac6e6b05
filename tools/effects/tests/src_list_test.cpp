// The source picture strip of the layout tools, on fake tools that record
// what the strip asks them to do.
#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <vector>

#include "kxuilib/lists/qvimagefile.h"
#include "platform/ui/frame_wnd.h"
#include "tools/effects/lists/src_listview.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/source_pages.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

using K = ISourcePagesTool;

// Stands in for the main tool window. Each action appends one text to calls, so a test compares
// both what the list asked for and in what order. Plain queries such as counts, names and pictures
// leave no trace, which lets a test show that merely reading items triggers no action.
class FakeTool : public qv::CFrameWnd, public ISourcePagesTool {
 public:
  // With the defaults there are 3 pages but only 2 template slots, so index 2 is the first page
  // beyond the slots. The click cases depend on that gap.
  explicit FakeTool(int kind, int pages = 3, bool free = false, int slotCount = 2)
      : kind_(kind), free_(free), slots_(slotCount) {
    for (int i = 0; i < pages; ++i) AddPage(QStringLiteral("p%1.jpg").arg(i));
  }
  // The picture sits behind a unique_ptr, so its address stays the same when the vector grows or
  // pages are swapped, and tests may compare picture pointers.
  void AddPage(const QString& name) {
    auto pic = std::make_unique<CQVImageFile>();
    pic->Create(40, 30, 24);
    pages_.push_back({std::move(pic), TStringW(reinterpret_cast<const WCHAR*>(name.utf16()))});
  }
  void SetName(int i, const QString& name) { pages_[i].name = TStringW(reinterpret_cast<const WCHAR*>(name.utf16())); }
  QString Name(int i) const { return QString::fromUtf16(reinterpret_cast<const ushort*>(pages_[i].name.c_str())); }

  int GetSourceToolKind() const override { return kind_; }
  int GetSourceCount() override { return static_cast<int>(pages_.size()); }
  int GetCurrentSourceIndex() override { return current_; }
  // Recorded first, then stored. Tests that set current_ directly leave no entry in calls.
  void ExchangeCurrentSourceIndex(int i) override { Rec(QStringLiteral("current %1").arg(i)), current_ = i; }
  CQVImageFile* GetSourcePicture(int i) override { return pages_[i].pic.get(); }
  TStringW GetSourceFileName(int i) override { return pages_[i].name; }
  void SetSourceModified(int m) override { Rec(QStringLiteral("modified %1").arg(m)); }
  bool IsFreeLayout() override { return free_; }
  int GetTemplateSlotCount() override { return slots_; }
  void SetPageLayerCurrent(int i, int kind) override { Rec(QStringLiteral("layer %1 kind %2").arg(i).arg(kind)); }
  void SetCanvasLayerCurrent() override { Rec("canvas layer"); }
  void RequestCanvasRedraw() override { Rec("redraw"); }
  bool RefreshShotsCtrl() override { Rec("shots"); return true; }
  void UpdateSourceListButtons() override { Rec("buttons"); }
  void OpenPictureForCurrentSlot() override { Rec("open slot"); }
  void ShowBoxPicturePane() override { Rec("box pane"); }
  // Erases whatever current_ points at, so the caller has to select the page first. current_
  // itself is not adjusted: after deleting index 2 of 3 pages it is still 2 while only 2 pages
  // remain.
  void DeleteCurrentSource() override {
    Rec("delete");
    pages_.erase(pages_.begin() + current_);
  }
  // Picture and name move together, since whole Page entries are swapped. Both indexes must be
  // valid.
  void ExchangeSources(int a, int b) override {
    Rec(QStringLiteral("exchange %1 %2").arg(a).arg(b));
    std::swap(pages_[a], pages_[b]);
  }
  void OnAddPicture() override { Rec("add"); }
  void ShowCurrentFrame() override { Rec("show frame"); }
  void ClearAllSources() override { Rec("clear all"), pages_.clear(); }
  void StopPageWorkers() override { Rec("stop"); }
  void ClearRenderCache() override { Rec("cache"); }
  // Has the same effect on the pages as ClearAllSources and ClearPages, but records its own word
  // so that a test can tell which way of clearing was chosen.
  void EmptyPageList() override { Rec("empty"), pages_.clear(); }
  // Only ever adds pages, with empty names, until there is one per slot. Starting from 0 pages
  // with 4 slots it adds 4; with more pages than slots it changes nothing.
  void MatchPagesToSlots() override {
    Rec("match");
    while (GetSourceCount() < slots_) AddPage(QString());
  }
  void RenderAllPages() override { Rec("render"); }
  void RemoveSlotLayers() override { Rec("slot layers"); }
  void ClearPages() override { Rec("clear pages"), pages_.clear(); }
  void OnAddShadow() override { Rec("shadow"); }
  void OnAddOutline() override { Rec("outline"); }
  void ApplyShotsOutline() override { Rec("apply outline"); }
  int GetCanvasLayerCount() override { return layers_; }
  int GetCanvasWidth() override { return 800; }
  int GetCanvasHeight() override { return 1200; }
  ST_RandomLayout& RandomLayout() override { return layout_; }
  // Overwrites nSizeMin and fills r even when dialogOk_ is false. A cancelled dialog therefore
  // leaves changed settings behind, and the caller has to put them back itself.
  bool RunPositionDialog(int base, const ST_RandomLayout&, ST_PositionResult& r) override {
    Rec(QStringLiteral("position %1").arg(base));
    layout_.nSizeMin = 9999;  // the dialog edits the live settings
    r = result_;
    return dialogOk_;
  }
  void ReloadTemplate() override { Rec("reload"); }

  void Rec(const QString& s) { calls << s; }
  QStringList calls;
  int current_ = 0;
  int layers_ = 1;
  bool dialogOk_ = true;
  ST_PositionResult result_;
  ST_RandomLayout layout_;

 private:
  struct Page {
    std::unique_ptr<CQVImageFile> pic;
    TStringW name;
  };
  int kind_;
  bool free_;
  int slots_;
  std::vector<Page> pages_;
};

// Gives each test a freshly created list. A failed assertion in SetUp is fatal, so the test body
// is then skipped and may rely on owned being usable.
class SrcListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    owned = std::make_unique<CQVSrcListView>();
    ASSERT_TRUE(owned->Create(nullptr));
  }
  void TearDown() override {
    // The tools are locals of the test body and are already destroyed here, so the pointer to the
    // last one is cleared before the list goes.
    theToolsApp.m_pMainWnd = nullptr;
    owned.reset();
  }
  // Stores only the address, so the tool must live as long as the list may still ask for it.
  // Calling it again switches the same list to another tool.
  FakeTool& Use(FakeTool& t) {
    theToolsApp.m_pMainWnd = &t;
    return t;
  }
  QString Text(int i) {
    QV_PIC_LIST_ITEM item;
    EXPECT_TRUE(owned->GetItem(i, &item));
    return QString::fromUtf16(reinterpret_cast<const ushort*>(item.strText.c_str()));
  }
  std::unique_ptr<CQVSrcListView> owned;
};

TEST_F(SrcListTest, ItemsComeFromTheMainToolWindow) {
  CQVSrcListView& list = *owned;
  // Another kind of main window: an empty list whose actions do nothing.
  qv::CFrameWnd other;
  theToolsApp.m_pMainWnd = &other;
  QV_PIC_LIST_ITEM item;
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_FALSE(list.GetItem(0, &item));
  // The action handlers report true even though there is no tool to act on.
  EXPECT_TRUE(list.OnItemClicked(0, 0));
  EXPECT_TRUE(list.OnToolBarItemClicked(ID_SRC_CLEAR_ALL));

  FakeTool tool(K::SOURCE_PAGE_TOOL);
  Use(tool);
  // An unnamed page is shown by its position counted from one, so index 2 becomes "Image 3".
  tool.SetName(2, QString());
  tool.current_ = 1;
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(Text(0), "p0.jpg");
  EXPECT_EQ(Text(2), "Image 3");
  ASSERT_TRUE(list.GetItem(1, &item));
  EXPECT_EQ(item.pImage, tool.GetSourcePicture(1));  // the page's own picture, not a copy
  // Item 1 is the current one and differs from item 0 only in the lowest bit. An index out of
  // range gives a state of 0.
  EXPECT_EQ(item.nState, 0x20001u);
  EXPECT_EQ(list.GetItemState(0), 0x20000u);
  // The values just below and just past the valid range 0 to 2.
  for (int bad : {-1, 3}) {
    EXPECT_EQ(list.GetItemState(bad), 0u);
    EXPECT_FALSE(list.GetItem(bad, &item));
  }
  EXPECT_FALSE(list.SetItemState(0, 1, 0));
  EXPECT_TRUE(tool.calls.isEmpty());
}

TEST_F(SrcListTest, ClicksAndDoubleClicksByTool) {
  CQVSrcListView& list = *owned;
  struct Case {
    int kind;
    bool free;
    int index;
    bool dbl;
    QStringList calls;
  };
  // In the free page layout and in the combine tool, an index below the slot count selects that
  // page's layer, and one beyond it selects the canvas layer: with 2 slots, index 1 gives "layer
  // 1" and index 2 "canvas layer". The fixed page layout uses the page's layer even for index 2.
  // Only the page tool also refreshes the buttons.
  const std::vector<Case> cases = {
      {K::SOURCE_PAGE_TOOL, false, 2, false, {"layer 2 kind 1", "redraw", "current 2", "shots", "buttons"}},
      {K::SOURCE_PAGE_TOOL, true, 1, false, {"layer 1 kind 4", "redraw", "current 1", "shots", "buttons"}},
      {K::SOURCE_PAGE_TOOL, true, 2, false, {"canvas layer", "redraw", "current 2", "shots", "buttons"}},
      {K::SOURCE_COMBINE_TOOL, false, 2, false, {"canvas layer", "redraw", "current 2", "shots"}},
      {K::SOURCE_COMBINE_TOOL, false, 0, false, {"layer 0 kind 4", "redraw", "current 0", "shots"}},
      {K::SOURCE_ANIMATION_TOOL, false, 1, false, {"current 1", "show frame"}},
      // Double clicks: beyond the template's slots nothing is opened.
      {K::SOURCE_PAGE_TOOL, true, 2, true, {"modified 1"}},
      {K::SOURCE_PAGE_TOOL, false, 2, true, {"modified 1", "open slot", "box pane"}},
      {K::SOURCE_COMBINE_TOOL, false, 2, true, {"modified 1"}},
      {K::SOURCE_COMBINE_TOOL, false, 1, true, {"modified 1", "open slot", "box pane"}},
      {K::SOURCE_ANIMATION_TOOL, false, 1, true, {}},
  };
  for (const Case& c : cases) {
    FakeTool tool(c.kind, 3, c.free, 2);
    Use(tool);
    CQVImageFile* pic = tool.GetSourcePicture(c.index);
    // Drawing once makes the small image exist, so a null pointer after the click can only mean
    // that the handler dropped it.
    pic->DrawAutoFit(nullptr, RECT{0, 0, 20, 20});
    ASSERT_NE(pic->GetSmallImage(), nullptr);
    EXPECT_TRUE(c.dbl ? list.OnItemDBClicked(c.index) : list.OnItemClicked(c.index, 0));
    EXPECT_EQ(tool.calls, c.calls) << c.kind << " free " << c.free << " index " << c.index << " dbl " << c.dbl
                                   << ": " << tool.calls.join(", ").toStdString();
    // An opened slot gets its thumbnail made again.
    EXPECT_EQ(pic->GetSmallImage() == nullptr, c.calls.contains("open slot"));
  }
}

TEST_F(SrcListTest, DeleteAsksAndDragExchanges) {
  CQVSrcListView& list = *owned;
  shelltest::Boxes boxes;
  FakeTool page(K::SOURCE_PAGE_TOOL);
  Use(page);
  // Refusing must leave everything untouched: false is returned, nothing is recorded and all 3
  // pages stay.
  boxes.answer = qv::IDNO;
  EXPECT_FALSE(list.ItemCloseBTClicked(1));
  EXPECT_EQ(boxes.texts, QStringList{"Are you sure to delete the layer ?"});
  EXPECT_TRUE(page.calls.isEmpty());
  EXPECT_EQ(page.GetSourceCount(), 3);
  boxes.answer = qv::IDYES;
  EXPECT_TRUE(list.ItemCloseBTClicked(1));
  // The order matters: the page is made current before the delete, because the delete works on the
  // current page. Afterwards p2.jpg has moved down to index 1.
  EXPECT_EQ(page.calls, (QStringList{"layer 1 kind -1", "current 1", "delete"}));
  EXPECT_EQ(page.Name(1), "p2.jpg");

  FakeTool gif(K::SOURCE_ANIMATION_TOOL);
  Use(gif);
  EXPECT_TRUE(list.ItemCloseBTClicked(2));
  EXPECT_EQ(gif.calls, (QStringList{"current 2", "delete"}));
  gif.calls.clear();
  // Deleting index 2 left p0 and p1, so p3 lands at index 2 and the exchange of 0 and 2 has two
  // valid ends.
  gif.AddPage("p3.jpg");
  EXPECT_TRUE(list.ItemExchange(0, 2));
  EXPECT_EQ(gif.calls, (QStringList{"modified 1", "exchange 0 2", "show frame"}));
  EXPECT_EQ(gif.Name(0), "p3.jpg");
  EXPECT_EQ(gif.Name(2), "p0.jpg");

  page.calls.clear();
  Use(page);
  EXPECT_TRUE(list.ItemExchange(1, 0));
  // The page tool gets no "show frame" after an exchange, unlike the animation tool.
  EXPECT_EQ(page.calls, (QStringList{"modified 1", "exchange 1 0"}));
}

TEST_F(SrcListTest, ToolbarButtons) {
  CQVSrcListView& list = *owned;
  struct Row {
    UINT id;
    bool enabled;
  };
  // The button states are read before any tool is put in place with Use.
  const Row initial[] = {{ID_SRC_ADD_PICTURE, true},  {ID_SRC_CLEAR_ALL, false},  {ID_SRC_RANDOM, true},
                         {ID_SRC_ADD_SHADOW, false},  {ID_SRC_ADD_OUTLINE, false}, {ID_SRC_CLEAR_FRAME, false}};
  for (const Row& r : initial) {
    EXPECT_TRUE(list.HasButton(r.id)) << r.id;
    EXPECT_EQ(list.IsButtonEnabled(r.id), r.enabled) << r.id;
  }

  struct Case {
    int kind;
    bool free;
    UINT id;
    QStringList calls;
  };
  // The handler is called directly, so commands whose buttons start disabled still run here. In
  // the free layout the clearing must come before the matching, or the old pages would stay in the
  // slots. The fixed layout removes its slot layers and pages and refills nothing. An unknown id
  // still returns true but asks nothing of the tool.
  const std::vector<Case> cases = {
      {K::SOURCE_PAGE_TOOL, true, ID_SRC_CLEAR_ALL,
       {"modified 1", "stop", "cache", "empty", "match", "render", "buttons"}},
      {K::SOURCE_PAGE_TOOL, false, ID_SRC_CLEAR_ALL, {"modified 1", "stop", "slot layers", "clear pages", "buttons"}},
      {K::SOURCE_COMBINE_TOOL, false, ID_SRC_CLEAR_ALL, {"modified 1", "clear all"}},
      {K::SOURCE_ANIMATION_TOOL, false, ID_SRC_CLEAR_ALL, {"modified 1", "clear all"}},
      {K::SOURCE_ANIMATION_TOOL, false, ID_SRC_ADD_PICTURE, {"add"}},
      {K::SOURCE_PAGE_TOOL, false, ID_SRC_ADD_SHADOW, {"modified 1", "shadow"}},
      {K::SOURCE_PAGE_TOOL, false, ID_SRC_ADD_OUTLINE, {"modified 1", "outline"}},
      {K::SOURCE_PAGE_TOOL, false, ID_SRC_CLEAR_FRAME, {"apply outline"}},
      // The page tool's own commands do nothing in the other tools.
      {K::SOURCE_COMBINE_TOOL, false, ID_SRC_ADD_SHADOW, {}},
      {K::SOURCE_ANIMATION_TOOL, false, ID_SRC_CLEAR_FRAME, {}},
      {K::SOURCE_COMBINE_TOOL, false, ID_SRC_RANDOM, {}},
      {K::SOURCE_PAGE_TOOL, false, 12345, {}},
  };
  for (const Case& c : cases) {
    FakeTool tool(c.kind, 3, c.free, 4);
    Use(tool);
    EXPECT_TRUE(list.OnToolBarItemClicked(c.id));
    EXPECT_EQ(tool.calls, c.calls) << c.kind << " " << c.id << ": " << tool.calls.join(", ").toStdString();
    if (c.kind == K::SOURCE_PAGE_TOOL && c.free && c.id == ID_SRC_CLEAR_ALL) {
      // One empty page per template slot is left.
      ASSERT_EQ(tool.GetSourceCount(), 4);
      // The count alone would not prove the clearing, since 3 old pages plus one added also make
      // 4. The position-based names show that every page is a new, unnamed one.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(i), QStringLiteral("Image %1").arg(i + 1));
    }
  }
}

TEST_F(SrcListTest, RandomPermutationSettings) {
  CQVSrcListView& list = *owned;
  FakeTool tool(K::SOURCE_PAGE_TOOL);
  Use(tool);
  // Starting values that differ from the expected ones, so a setting that was never written shows
  // up.
  tool.layout_ = ST_RandomLayout{10, 20, 30, 40, {1, 2, 3, 4, 5}};
  tool.result_.fSizeFactor1 = 0.3f;  // of 1200 (the larger side): 360 (float 359.99 truncates to 359)
  tool.result_.fSizeFactor2 = 0.1f;
  // Both pairs are given with the larger value first, so the checks below also prove that they are
  // sorted into minimum and maximum: 70 and -5 become -5 and 70.
  tool.result_.nSecondA = 70;
  tool.result_.nSecondB = -5;
  tool.result_.nValues[0] = 6;
  tool.result_.nValues[4] = 9;
  EXPECT_TRUE(list.OnToolBarItemClicked(ID_SRC_RANDOM));
  EXPECT_EQ(tool.calls, (QStringList{"position 1200", "reload"}));
  const ST_RandomLayout& s = tool.layout_;
  // Expected sizes use the same float product and integer cast in place of a typed number, so
  // rounding cannot make the two sides differ.
  EXPECT_EQ(s.nSizeMin, static_cast<int>(1200 * 0.1f));
  EXPECT_EQ(s.nSizeMax, static_cast<int>(1200 * 0.3f));
  EXPECT_EQ(s.nSecondMin, -5);
  EXPECT_EQ(s.nSecondMax, 70);
  EXPECT_EQ(s.nValues[0], 6);
  EXPECT_EQ(s.nValues[4], 9);

  tool.calls.clear();
  tool.result_.bKeepLayout = true;
  EXPECT_TRUE(list.OnToolBarItemClicked(ID_SRC_RANDOM));
  // With bKeepLayout set, the accepted dialog is not followed by a reload.
  EXPECT_EQ(tool.calls, QStringList{"position 1200"});

  // Cancel: every setting back as it was before the dialog, the canvas redrawn.
  tool.calls.clear();
  tool.dialogOk_ = false;
  // A copy and not a reference, because the fake dialog changes layout_ itself.
  const ST_RandomLayout before = tool.layout_;
  EXPECT_TRUE(list.OnToolBarItemClicked(ID_SRC_RANDOM));
  EXPECT_EQ(tool.calls, (QStringList{"position 1200", "redraw"}));
  EXPECT_EQ(tool.layout_.nSizeMin, before.nSizeMin);

  // No layer on the canvas: no dialog.
  tool.calls.clear();
  tool.layers_ = 0;
  EXPECT_TRUE(list.OnToolBarItemClicked(ID_SRC_RANDOM));
  EXPECT_TRUE(tool.calls.isEmpty());
}

TEST_F(SrcListTest, BarHostsTheList) {
  qv::CFrameWnd frame;
  // Declared after the frame, so the bar is destroyed while its parent window still exists.
  CSrcImageListBar bar;
  ASSERT_TRUE(bar.Create("Pictures", &frame, QSize(300, 200), 5001));
  // The bar's widget is the very list that List() returns, so buttons looked up there belong to
  // the hosted list.
  EXPECT_EQ(bar.widget(), &bar.List());
  EXPECT_EQ(bar.List().objectName(), "1");
  EXPECT_TRUE(bar.List().HasButton(ID_SRC_ADD_PICTURE));
}

}  // namespace
