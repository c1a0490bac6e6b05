// The source picture list and its pane: adding through the toolbar and the
// items' own buttons to the list's own tool, drags, and the pane's splitter.
#include <gtest/gtest.h>

#include <QFile>
#include <QSplitter>
#include <QTest>

#include <memory>

#include "platform/ui/frame_wnd.h"
#include "tools/layout/common/dock_bar_source.h"
#include "tools/layout/common/tests/fake_source_target.h"
#include "tools/layout/common/tests/layout_test_env.h"

namespace {

// Gives each test its own folder of five pictures, pic0 at 100 x 50 up to pic4 at 140 x 70. The
// tests take item i of a list to be File(i), which holds as long as the list shows the files in
// name order. The tool is declared before the list in each test, so the list is destroyed first
// and its target pointer stays valid throughout.
class SourceListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    ASSERT_TRUE(dir.isValid());
    folder = layouttest::MakePictureFolder(dir, 5);
  }
  // A list over the folder for target, shown and filled.
  std::unique_ptr<CSrcPicListView> MakeList(ISourcePictureTarget* target) {
    auto list = std::make_unique<CSrcPicListView>(target);
    EXPECT_TRUE(list->Create(nullptr, 1));
    list->resize(480, 360);
    list->show();
    list->UpdateFolder(reinterpret_cast<const WCHAR*>(folder.utf16()), 0);
    // The folder is read in the background. Without this wait a test could select items that are
    // not there yet.
    EXPECT_TRUE(shelltest::WaitUntil([&] { return !list->IsSearching() && list->GetItemCount() == 5; }));
    return list;
  }
  QString File(int i) const { return dir.filePath(QStringLiteral("pic%1.png").arg(i)); }

  QTemporaryDir dir;
  QString folder;
};

TEST_F(SourceListTest, ToolbarButtonsAndAddWithNothingSelected) {
  CFakeSourceTarget tool;
  auto list = MakeList(&tool);
  EXPECT_EQ(list->GetButtonIds(), (std::vector<UINT>{7020, 7021, 7022}));
  EXPECT_TRUE(list->GetItemState(0) & QVLS_ADD_BUTTON);
  // Nothing selected: nothing changes, not even the modified mark.
  EXPECT_TRUE(list->OnToolBarItemClicked(ID_SRCPIC_ADD));
  EXPECT_EQ(tool.modified, 0);
  EXPECT_EQ(tool.asked + tool.prepared + tool.finished, 0);

  list->OnToolBarItemClicked(ID_SRCPIC_SELECT_ALL);
  EXPECT_EQ(list->GetSelectedCount(), 5);
  list->OnToolBarItemClicked(ID_SRCPIC_DESELECT);
  EXPECT_EQ(list->GetSelectedCount(), 0);

  // Two selected: the empty cells go, both files follow in list order, the
  // selection is cleared.
  tool.cells = {File(0), QString(), File(1)};
  // Selected in the order 3, 1 on purpose: the files must still arrive as 1, 3.
  list->SelectItem(3, true);
  list->SelectItem(1, true);
  list->OnToolBarItemClicked(ID_SRCPIC_ADD);
  // The fake sets this mark to 1 rather than counting, so it tells that the call came, not how
  // often.
  EXPECT_EQ(tool.modified, 1);
  EXPECT_EQ(tool.asked, 1);
  EXPECT_EQ(tool.lastAdded, 2);
  // Traced: pic0, empty, pic1 loses its empty cell, then pic1 and pic3 are appended. pic1 now
  // stands there twice, as a picture already in use is added again.
  EXPECT_EQ(tool.cells, (std::vector<QString>{File(0), File(1), File(1), File(3)}));
  EXPECT_EQ(list->GetSelectedCount(), 0);
}

TEST_F(SourceListTest, ItemAddFillsTheEmptyCellOrAppends) {
  CFakeSourceTarget tool;
  auto list = MakeList(&tool);
  struct Case {
    const char* what;
    std::vector<int> filled;  // which of four cells hold a picture
    int current;
    int wantCell;  // -1: appended
  };
  // The three outcomes: an empty current cell is filled itself, a filled current cell sends the
  // file to the first empty one, and with no empty cell or no current cell the file is appended.
  // The text "cell 4" counts from one and is index 3.
  const Case cases[] = {
      {"cell 4 empty, current on cell 1", {1, 1, 1, 0}, 0, 3},
      {"the current cell is empty", {1, 0, 1, 0}, 1, 1},
      {"every cell filled", {1, 1, 1, 1}, 0, -1},
      {"no valid current cell", {1, 0, 1, 1}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tool.cells.clear();
    // Filled cells all hold pic0, so the added pic4 can be told from what was there before.
    for (size_t i = 0; i < c.filled.size(); ++i) tool.cells.push_back(c.filled[i] ? File(0) : QString());
    tool.current = c.current;
    tool.appended = 0;
    tool.modified = 0;
    EXPECT_TRUE(list->ItemAddBTClicked(4));
    EXPECT_EQ(tool.modified, 1);
    if (c.wantCell >= 0) {
      EXPECT_EQ(tool.cells[size_t(c.wantCell)], File(4));
      // Filling also makes the cell current, which for the first case moves it from 0 to 3.
      EXPECT_EQ(tool.current, c.wantCell);
      EXPECT_EQ(tool.cells.size(), 4u);
      EXPECT_EQ(tool.appended, 0);
    } else {
      // In the last case index 1 is empty, yet there are five cells afterwards. The item button's
      // append leaves empty cells alone, unlike the toolbar's add, which would have ended with
      // four.
      EXPECT_EQ(tool.cells.size(), 5u);
      EXPECT_EQ(tool.cells.back(), File(4));
      EXPECT_EQ(tool.appended, 1);
    }
  }
}

TEST_F(SourceListTest, AFileThatDoesNotLoadAddsNothingAndIsNamedOnce) {
  CFakeSourceTarget tool;
  auto list = MakeList(&tool);
  // pic2 turns into something that is no picture after it was listed.
  QFile bad(File(2));
  // The list has already taken pic2 in, so it can still be selected and fails only when the tool
  // tries to load it.
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
  bad.write("not a picture");
  bad.close();
  int shown = 0;
  // The hook answers any dialog at once, so the message about the bad file cannot block the test,
  // and counts it.
  qv::DialogHook old = qv::SetDialogHook([&](QDialog*) {
    ++shown;
    return qv::IDOK;
  });
  for (int i : {1, 2, 3}) list->SelectItem(i, true);
  list->OnToolBarItemClicked(ID_SRCPIC_ADD);
  qv::SetDialogHook(old);
  // The bad file stands between two good ones, which shows that a failure skips that file and does
  // not end the run.
  EXPECT_EQ(tool.frames, (QStringList{File(1), File(3)}));
  // Counts the files that loaded, not the three selected.
  EXPECT_EQ(tool.lastAdded, 2);
  EXPECT_EQ(shown, 1);
}

TEST_F(SourceListTest, ADragCarriesTheSelectionOrTheUnselectedItemAlone) {
  CFakeSourceTarget tool;
  auto list = MakeList(&tool);
  list->SelectItem(0, true);
  list->SelectItem(2, true);
  // The rule: an unselected item drags alone, whatever else is selected.
  TStringSet alone;
  // Asked directly, without a mouse press, because a press on item 4 would change the selection
  // and the rule could not be seen.
  ASSERT_TRUE(list->GetDragFiles(4, alone));
  EXPECT_EQ(alone.GetCount(), 1);
  // Pressed on item 4 (the press makes it the selection): only its file.
  QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->GetItemRect(4).center());
  ASSERT_EQ(list->GetPressedItem(), 4);
  // The set is collected from the pressed item, so this has to happen between press and release.
  ASSERT_TRUE(list->CollectDragSet());
  EXPECT_EQ(list->GetDragSet().GetCount(), 1);
  EXPECT_TRUE(list->GetDragSet().Find(TStringW(reinterpret_cast<const WCHAR*>(File(4).utf16()))) !=
              list->GetDragSet().End());
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->GetItemRect(4).center());
  // Pressed on a selected item: every selected file.
  list->Deselect();
  // The press on item 4 replaced the earlier selection, so both items are selected again.
  list->SelectItem(0, true);
  list->SelectItem(2, true);
  QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->GetItemRect(2).center());
  ASSERT_EQ(list->GetPressedItem(), 2);
  ASSERT_TRUE(list->CollectDragSet());
  // Pressing an item that is already selected must keep the selection, or only pic2 would be
  // carried.
  EXPECT_EQ(list->GetDragSet().GetCount(), 2);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->GetItemRect(2).center());
}

TEST_F(SourceListTest, EachListAddsToItsOwnTool) {
  // One tool has cells and the other only frames, so a file sent to the wrong list's tool shows up
  // in the wrong record.
  CFakeSourceTarget combine(true), animation(false);
  auto a = MakeList(&combine);
  auto b = MakeList(&animation);
  a->SelectItem(0, true);
  a->OnToolBarItemClicked(ID_SRCPIC_ADD);
  b->SelectItem(1, true);
  b->SelectItem(2, true);
  b->OnToolBarItemClicked(ID_SRCPIC_ADD);
  // A tool without cells reports no current cell, so the item button takes the append path and
  // pic3 follows the two files from the toolbar.
  b->ItemAddBTClicked(3);
  EXPECT_EQ(combine.frames, (QStringList{File(0)}));
  EXPECT_EQ(animation.frames, (QStringList{File(1), File(2), File(3)}));
  // Only the item button ends in FinishItemAppend; the toolbar's add of two files ends in
  // FinishAddFiles and does not count here.
  EXPECT_EQ(animation.appended, 1);
  // A list without a tool adds nowhere.
  auto none = MakeList(nullptr);
  none->SelectItem(0, true);
  // The click still counts as handled, though there is no tool to receive the file.
  EXPECT_TRUE(none->OnToolBarItemClicked(ID_SRCPIC_ADD));
  EXPECT_TRUE(none->ItemAddBTClicked(0));
}

TEST_F(SourceListTest, PaneKeepsTheTreeAtAThird) {
  CFakeSourceTarget tool;
  auto* frame = new qv::CFrameWnd;
  frame->setCentralWidget(new QWidget(frame));
  auto* pane = new CDockBarSource(&tool);
  ASSERT_TRUE(pane->Create(QStringLiteral("Source Pictures"), frame, QSize(300, 600), 32821, Qt::LeftDockWidgetArea));
  frame->resize(900, 700);
  frame->show();
  QSplitter* s = pane->Splitter();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->count(), 2);
  EXPECT_EQ(s->widget(0), &pane->Tree());
  EXPECT_EQ(s->widget(1), &pane->List());
  EXPECT_EQ(pane->Tree().GetTargetList(), &pane->List());
  EXPECT_EQ(pane->List().GetTarget(), &tool);
  // One pixel of leeway covers the rounding of the division: at a height of 700 the tree may be
  // 232 to 234 high.
  auto third = [s] { return std::abs(s->sizes().value(0) - s->height() / 3) <= 1; };
  EXPECT_TRUE(shelltest::WaitUntil(third));
  frame->resize(900, 1000);
  // The height is tested first, because the old layout already meets the one-third rule and would
  // pass before the resize has taken effect.
  EXPECT_TRUE(shelltest::WaitUntil([&] { return s->height() > 800 && third(); })) << s->height();
  // A folder chosen in the tree opens in the pane's list.
  pane->Tree().SelectPath(reinterpret_cast<const WCHAR*>(folder.utf16()));
  EXPECT_TRUE(shelltest::WaitUntil([&] { return pane->List().GetItemCount() == 5; }));
  frame->close();
  // The frame goes while the tool on the stack still exists, so the pane never holds a dead
  // target.
  delete frame;
}

}  // namespace
