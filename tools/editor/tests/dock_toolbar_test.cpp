// The tools toolbar's column layout and its one pressed button.
#include <gtest/gtest.h>

#include "tools/editor/dock_toolbar.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

using Item = CKXDockToolbar::Item;
using Stripe = CKXDockToolbar::Stripe;

// The flags are separator and visible, in that order: Sep() sets the first, and the "hidden" case
// below clears the second.
Item B(int w = 31, int h = 30) { return Item{false, true, QSize(w, h)}; }
Item Sep() { return Item{true, true, QSize(0, 8)}; }

// A stripe reads count, height, width. The row width is 2 * 31 + 12 = 74, which is the separator's
// width, and a docked bar adds 10 to give 84. The height is 37 above the rows, 3 * 30 + 8 + 30 =
// 128 for the stripes and 4 below, 169 in all.
TEST(DockToolbarLayout, WorkedExample) {
  std::vector<Item> items = {B(), B(), B(), B(), B(), B(), Sep(), B(), B()};
  std::vector<QRect> rects;
  std::vector<Stripe> stripes;
  const QSize docked = CKXDockToolbar::CalcStripeLayout(items, 2, 31, 30, 3, false, QRect(0, 0, 0, 0), &rects, &stripes);
  EXPECT_EQ(docked, QSize(84, 169));
  EXPECT_EQ(stripes, (std::vector<Stripe>{{2, 30, 62}, {2, 30, 62}, {2, 30, 62}, {1, 8, 0}, {2, 30, 62}}));
  // Rows start at R.left + 6, below the title (27) and the docked margin (10).
  EXPECT_EQ(rects[0], QRect(14, 37, 31, 30));
  EXPECT_EQ(rects[1], QRect(45, 37, 31, 30));
  EXPECT_EQ(rects[2].top(), 67);
  EXPECT_EQ(rects[6], QRect(8, 127, 74, 8));
  EXPECT_EQ(rects[7].top(), 135);
  EXPECT_EQ(CKXDockToolbar::CalcStripeLayout(items, 2, 31, 30, 3, true, QRect(), nullptr), QSize(85, 169));
  // Floating: a 1-pixel margin and no extra size.
  EXPECT_EQ(CKXDockToolbar::CalcStripeLayout(items, 2, 31, 30, 1, false, QRect(), nullptr), QSize(74, 155));
}

// A separator counts only between two rows, and a run of them counts once. A hidden button takes
// no place, so its neighbours share a stripe. A button wider than the 62 of a full row gets a
// stripe of its own and widens the bar: 100 + 10 = 110.
TEST(DockToolbarLayout, SkippedSeparatorsHiddenButtonsAndWideButtons) {
  struct Case {
    const char* what;
    std::vector<Item> items;
    QSize size;
    std::vector<Stripe> stripes;
  } cases[] = {
      {"only separators", {Sep(), Sep()}, QSize(0, 0), {}},
      {"trailing separator", {B(), Sep()}, QSize(84, 71), {{1, 30, 31}}},
      {"leading and doubled", {Sep(), B(), Sep(), Sep(), B()}, QSize(84, 109), {{1, 30, 31}, {1, 8, 0}, {1, 30, 31}}},
      {"hidden", {B(), Item{false, false, QSize(31, 30)}, B()}, QSize(84, 71), {{2, 30, 62}}},
      {"wide", {B(), B(100, 30), B()}, QSize(110, 131), {{1, 30, 31}, {1, 30, 100}, {1, 30, 31}}},
  };
  for (const Case& c : cases) {
    std::vector<Stripe> stripes;
    std::vector<QRect> rects;
    EXPECT_EQ(CKXDockToolbar::CalcStripeLayout(c.items, 2, 31, 30, 3, false, QRect(), &rects, &stripes), c.size) << c.what;
    EXPECT_EQ(stripes, c.stripes) << c.what;
  }
  // The wide button sits where (W - its width) / 2 puts it: W = 100.
  std::vector<QRect> rects;
  CKXDockToolbar::CalcStripeLayout({B(), B(100, 30), B()}, 2, 31, 30, 3, false, QRect(), &rects);
  EXPECT_EQ(rects[1].left(), 8);
  // Narrower rows are centred in the same W, here at 8 + 34 = 42 after the integer division.
  EXPECT_EQ(rects[0].left(), 8 + (100 - 31) / 2);
}

// The width toggle turns on only when the column count really changes. Counts below 1 are ignored.
// For CheckCommand an id the bar lacks keeps the pressed button, while UINT(-1) releases it.
TEST(DockToolbar, ColumnsAndThePressedButton) {
  shelltest::App();
  qv::CFrameWnd frame;
  auto* bar = new CKXDockToolbar(&frame);
  ASSERT_TRUE(bar->CreateEx(&frame, 120, Qt::LeftToolBarArea));
  ASSERT_TRUE(bar->LoadToolBar({31001, 31002, 32833, 32933}, 0, 0, true, QSize(24, 24)));
  EXPECT_EQ(bar->GetColumnCount(), 2);
  bar->SetColumnCount(2);
  EXPECT_FALSE(bar->GetWidthToggle());
  for (int bad : {0, -3}) {
    bar->SetColumnCount(bad);
    EXPECT_EQ(bar->GetColumnCount(), 2);
  }
  bar->SetColumnCount(5);
  EXPECT_TRUE(bar->GetWidthToggle());
  EXPECT_EQ(NextPaletteColumnCount(bar->GetColumnCount()), 2);
  bar->CheckCommand(32833);
  EXPECT_EQ(bar->GetCheckedIndex(), 2);
  EXPECT_TRUE(bar->GetButtonStyle(2) & qv::TBBS_CHECKED);
  // An update handler cannot press another button.
  bar->SetButtonStyle(0, qv::TBBS_CHECKED);
  EXPECT_FALSE(bar->GetButtonStyle(0) & qv::TBBS_CHECKED);
  bar->CheckCommand(40000);
  EXPECT_EQ(bar->GetCheckedIndex(), 2);
  bar->CheckCommand(UINT(-1));
  EXPECT_EQ(bar->GetCheckedIndex(), -1);
}

}  // namespace
