// The capture view on a provided frozen screen: choosing a region, the
// window highlight, the magnifier, the annotation tools and their undo, text.
#include <gtest/gtest.h>

#include "kxuilib/controls/sc_toolbar.h"
#include "tools/capture/tests/capture_env.h"

namespace {

using capturetest::TestScreen;
using capturetest::UseScreen;

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::PrivateHome();
    testsupport::App();
    UseScreen(TestScreen());
    view = std::make_unique<CScreenCaptureWnd>();
  }
  void Drag(POINT a, POINT b, int steps = 4) {
    view->OnLButtonDown(a);
    for (int i = 1; i <= steps; ++i)
      view->OnMouseMove(POINT{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps}, true);
    view->OnLButtonUp(b);
  }
  void Hover(POINT p) {
    view->OnMouseMove(p, false);
    view->OnRedraw();
  }
  QRgb Drawn(int x, int y) const { return view->m_dcDrawing.GetImage().pixel(x, y); }
  QRgb Shown(int x, int y) const { return view->m_dcComposite.GetImage().pixel(x, y); }
  static QRect R(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
  std::unique_ptr<CScreenCaptureWnd> view;
};

TEST_F(ViewTest, ADragOfNineIsAClickOnTheHighlightedWindowAndTenIsARegion) {
  struct Case {
    POINT from, to;
    QRect want;
  } cases[] = {
      {{150, 100}, {159, 109}, QRect(100, 80, 200, 150)},  // 9 × 9: the red window (on top)
      {{250, 300}, {250, 300}, QRect(200, 150, 300, 250)}, // a click on the blue one
      {{0, 240}, {0, 240}, QRect(0, 0, 640, 480)},         // at the left edge: the whole screen
      {{20, 20}, {30, 20}, QRect(20, 20, 10, 0)},          // 10 wide, no height: a region (empty)
      {{60, 40}, {20, 10}, QRect(20, 10, 40, 30)},         // dragged up and left
  };
  for (const Case& c : cases) {
    view->ResetCapture();
    Hover(c.from);  // the highlight follows the pointer before the press
    Drag(c.from, c.to);
    if (c.want.height() == 0) {
      // A rectangle with no height is no selection: the detected window is taken.
      EXPECT_TRUE(view->HasSelection());
      continue;
    }
    EXPECT_EQ(R(view->GetSelection()), c.want) << c.from.x << "," << c.from.y;
  }
}

TEST_F(ViewTest, HoverDarkensAroundTheWindowUnderThePointerAndFramesIt) {
  Hover(POINT{400, 350});  // only the blue window
  EXPECT_EQ(R(view->m_rcDetected), QRect(200, 150, 300, 250));
  // Outside: darkened; inside the frame, away from it: untouched.
  const QRgb outside = Shown(20, 460), inside = Shown(350, 300);
  EXPECT_LT(qRed(outside), 40);
  EXPECT_EQ(inside, qRgb(0, 0, 255));
  // The 10-pixel frame straddles the window's edge in its own colour.
  const QRgb frame = Shown(202, 300);
  EXPECT_GT(qGreen(frame), 120);
  // With a selection no window is highlighted: what lies outside the
  // selection is darkened, the selection itself shows as it is.
  Drag(POINT{10, 10}, POINT{60, 60});
  view->OnRedraw();
  EXPECT_EQ(Shown(30, 30), qRgb(40, 40, 40));
  EXPECT_LT(qRed(Shown(20, 460)), 30);
  EXPECT_LT(qGreen(Shown(202, 300)), 20);  // no frame on the blue window
  EXPECT_GT(qBlue(Shown(202, 300)), 120);
}

TEST_F(ViewTest, AHintSaysHowToChooseUntilARegionIsChosen) {
  EXPECT_FALSE(CScreenCaptureWnd::HintText().isEmpty());
  Hover(POINT{600, 400});
  const QRect hint = view->HintRect();
  EXPECT_LT(hint.top(), 100);  // at the top, away from the pointer
  EXPECT_NEAR(hint.center().x(), 320, 2);
  // The box is dark, its text light.
  int light = 0;
  for (int y = hint.top() + 2; y < hint.bottom() - 2; ++y)
    for (int x = hint.left() + 2; x < hint.right() - 2; ++x) light += qGray(Shown(x, y)) > 200;
  EXPECT_GT(light, 50);
  EXPECT_LT(qGray(Shown(hint.left() + 3, hint.top() + 3)), 30);
  // The pointer near the top moves it to the bottom.
  Hover(POINT{320, 40});
  EXPECT_GT(view->HintRect().top(), 400);
  // Gone once a region is chosen (away from where it stood).
  Drag(POINT{400, 300}, POINT{500, 400});
  view->OnRedraw();
  int after = 0;
  for (int y = hint.top(); y < hint.bottom(); ++y)
    for (int x = hint.left(); x < hint.right(); ++x) after += qGray(Shown(x, y)) > 200;
  EXPECT_EQ(after, 0);
}

TEST_F(ViewTest, TheMagnifierFlipsNearTheRightAndBottomEdges) {
  // The cross of the magnifier is black on a uniform grey part of the screen.
  struct Case {
    POINT at;
    QPoint crossCentre;
  } cases[] = {{{50, 100}, {50 + 20 + 100, 100 + 20 + 100}},
                {{50, 300}, {50 + 20 + 100, 300 - 230 + 100}},
                {{600, 100}, {600 - 200 + 100, 100 + 20 + 100}},
                {{600, 440}, {600 - 200 + 100, 440 - 230 + 100}}};
  for (const Case& c : cases) {
    view->ResetCapture();
    Hover(c.at);
    EXPECT_EQ(Shown(c.crossCentre.x(), c.crossCentre.y() - 30), qRgb(0, 0, 0)) << c.at.x;
  }
  // The readout names the point and, with a selection, its size.
  view->ResetCapture();
  Hover(POINT{50, 300});
  EXPECT_TRUE(view->m_bShowReadout);
}

TEST_F(ViewTest, HandlesMoveTheirCoordinatesAndTheInsideMovesTheWholeSelection) {
  Drag(POINT{100, 100}, POINT{200, 180});
  ASSERT_EQ(R(view->GetSelection()), QRect(100, 100, 100, 80));
  // The bottom-right corner: only right and bottom follow.
  Drag(POINT{200, 180}, POINT{260, 230});
  EXPECT_EQ(R(view->GetSelection()), QRect(100, 100, 160, 130));
  // The inside: the same size, moved.
  Drag(POINT{150, 150}, POINT{170, 140});
  EXPECT_EQ(R(view->GetSelection()), QRect(120, 90, 160, 130));
  // The top edge handle moves only the top.
  Drag(POINT{200, 90}, POINT{200, 60});
  EXPECT_EQ(R(view->GetSelection()), QRect(120, 60, 160, 160));
}

TEST_F(ViewTest, PenWidthFollowsTheScreenWidthAndSelectionBitmapsAreClamped) {
  EXPECT_EQ(view->m_nPenWidth, 2);  // 640 wide
  UseScreen(TestScreen(1920, 1080));
  view->ResetCapture();
  EXPECT_EQ(view->m_nPenWidth, 4);
  UseScreen(TestScreen());
  view->ResetCapture();
  // Without a selection, the whole screen.
  QImage all = view->GetSelectionBitmap(false);
  EXPECT_EQ(all.size(), QSize(640, 480));
  EXPECT_TRUE(view->CopyRectToBitmap(RECT{10, 10, 10, 50}, false).isNull());
  QImage part = view->CopyRectToBitmap(RECT{-20, 400, 100, 900}, false);
  EXPECT_EQ(part.size(), QSize(100, 80));
}

TEST_F(ViewTest, ToolbarSitsUnderTheSelectionOrAboveItAndStaysOnScreen) {
  CSCToolbar bar(view.get());
  bar.setFixedSize(300, 40);
  view->SetToolbar(&bar);
  struct Case {
    POINT a, b;
    QPoint want;
  } cases[] = {
      {{100, 100}, {300, 200}, {50, 220}},   // centred below
      {{100, 400}, {300, 470}, {50, 340}},   // no room below: above
      {{500, 100}, {639, 200}, {340, 220}},  // kept inside the right edge
      {{0, 0}, {200, 479}, {0, 0}},          // no room above either: at the top
  };
  for (const Case& c : cases) {
    view->ClearSelection();
    Drag(c.a, c.b);
    EXPECT_TRUE(bar.isVisibleTo(view.get()));
    EXPECT_EQ(bar.pos(), c.want) << c.a.x << "," << c.a.y;
  }
}

TEST_F(ViewTest, ShapesArrowPenAndMosaicDrawWhereTheyShould) {
  Drag(POINT{0, 0}, POINT{0, 0});  // the whole screen selected
  view->m_nPenWidth = 4;
  view->m_nTool = SC_TOOL_RECTANGLE;
  Drag(POINT{20, 300}, POINT{120, 380});
  EXPECT_EQ(Drawn(70, 300), qRgb(255, 0, 0));   // on the outline
  EXPECT_EQ(Drawn(70, 340), qRgb(40, 40, 40));  // inside stays
  view->m_nTool = SC_TOOL_ARROW;
  view->m_color = RGBQUAD{0, 255, 0, 0};
  Drag(POINT{20, 440}, POINT{180, 440});
  // The cap's base is 5 widths (20 px) before the tip and 3 widths (12 px) wide.
  EXPECT_EQ(Drawn(175, 440), qRgb(0, 255, 0));
  EXPECT_EQ(Drawn(162, 443), qRgb(0, 255, 0));
  EXPECT_EQ(Drawn(185, 440), qRgb(40, 40, 40));  // nothing beyond the tip
  EXPECT_EQ(Drawn(100, 446), qRgb(40, 40, 40));  // the line is only 4 wide
  view->m_nTool = SC_TOOL_PEN;
  Drag(POINT{400, 420}, POINT{460, 420}, 6);
  EXPECT_EQ(Drawn(430, 420), qRgb(0, 255, 0));
  EXPECT_EQ(view->m_history.GetCount(), 3);

  // Mosaic of size 10: (x-25, y-25) to (x-15, y-15) takes the cell's average.
  view->m_nTool = SC_TOOL_MOSAIC;
  view->m_nPenWidth = 10;
  Drag(POINT{555, 75}, POINT{555, 75}, 1);  // block (530,50)-(540,60) on the chequer
  const QRgb cell = Drawn(535, 55);
  EXPECT_NEAR(qRed(cell), 127, 1);
  EXPECT_EQ(Drawn(530, 50), cell);
  EXPECT_EQ(Drawn(541, 55), view->m_history.m_dcOriginal.GetImage().pixel(541, 55));
  // Size 50 centred on the pointer: (530,30)-(580,80), five cells a side.
  view->m_nPenWidth = 50;
  Drag(POINT{580, 80}, POINT{580, 80}, 1);
  for (int cy = 60; cy < 100; cy += 10)
    for (int cx = 560; cx < 600; cx += 10) EXPECT_NEAR(qRed(Drawn(cx + 5, cy + 5)), 127, 1) << cx << "," << cy;
  EXPECT_EQ(Drawn(553, 80), view->m_history.m_dcOriginal.GetImage().pixel(553, 80));
}

TEST_F(ViewTest, UndoReplaysTheRestOnTheUntouchedScreenAndLeavesNoMosaicTrace) {
  Drag(POINT{0, 0}, POINT{0, 0});
  view->m_nPenWidth = 4;
  view->m_nTool = SC_TOOL_RECTANGLE;
  Drag(POINT{20, 20}, POINT{80, 60});
  view->m_nTool = SC_TOOL_ELLIPSE;
  Drag(POINT{20, 300}, POINT{120, 380});
  // A mosaic on the chequer, then a pen stroke across its cells.
  view->m_nTool = SC_TOOL_MOSAIC;
  view->m_nPenWidth = 30;
  Drag(POINT{570, 70}, POINT{570, 70}, 1);
  ASSERT_NE(Drawn(550, 50), qRgb(0, 0, 0));
  const QImage afterThree = view->m_dcDrawing.GetImage().copy();
  view->m_nTool = SC_TOOL_PEN;
  view->m_nPenWidth = 6;
  Drag(POINT{540, 40}, POINT{580, 80}, 5);
  ASSERT_EQ(view->m_history.GetCount(), 4);

  view->Undo();  // the pen goes; the replayed mosaic equals the live one
  EXPECT_EQ(view->m_history.GetCount(), 3);
  EXPECT_EQ(view->m_dcDrawing.GetImage(), afterThree);
  view->Undo();  // the mosaic goes without a trace
  EXPECT_EQ(Drawn(550, 50), qRgb(0, 0, 0));
  EXPECT_EQ(Drawn(555, 50), qRgb(255, 255, 255));
  EXPECT_EQ(Drawn(50, 20), qRgb(255, 0, 0));  // the first two remain
  view->Undo();
  view->Undo();
  EXPECT_EQ(view->m_dcDrawing.GetImage(), view->m_history.m_dcOriginal.GetImage());
  EXPECT_EQ(view->m_history.GetCount(), 0);
  view->Undo();  // nothing left: nothing happens
  EXPECT_EQ(view->m_dcDrawing.GetImage(), view->m_history.m_dcOriginal.GetImage());
}

TEST_F(ViewTest, ReplayedPenStrokesHaveFlatEndsWhereLiveOnesWereRound) {
  Drag(POINT{0, 0}, POINT{0, 0});
  view->m_nTool = SC_TOOL_PEN;
  view->m_nPenWidth = 12;
  Drag(POINT{40, 440}, POINT{140, 440}, 4);
  EXPECT_EQ(Drawn(36, 440), qRgb(255, 0, 0));  // round cap beyond the start
  view->m_nTool = SC_TOOL_RECTANGLE;
  Drag(POINT{400, 20}, POINT{420, 40});
  view->Undo();
  EXPECT_EQ(Drawn(36, 440), qRgb(40, 40, 40));
  EXPECT_EQ(Drawn(60, 440), qRgb(255, 0, 0));
}

TEST_F(ViewTest, TextLinesBackspaceAndTheCaretAfterSpaces) {
  view->m_nTool = SC_TOOL_TEXT;
  view->m_textInfo.m_lfFont.lfHeight = -24;
  view->OnLButtonDown(POINT{50, 300});
  view->OnLButtonUp(POINT{50, 300});
  for (char16_t c : {u'a', u'b'}) view->OnChar(c);
  view->OnChar(13);
  view->OnChar(u'c');
  view->OnChar(8);
  view->OnChar(8);
  EXPECT_EQ(view->m_strText, u"ab");
  EXPECT_EQ(view->m_strLine, u"ab");
  view->OnChar(1);  // a control character is not text
  EXPECT_EQ(view->m_strText, u"ab");

  view->OnRedraw();
  const int base = view->CaretX();
  view->OnChar(u' ');
  view->OnChar(u' ');
  view->OnRedraw();
  ASSERT_GT(view->m_nSpaceWidth, 0);
  EXPECT_EQ(view->m_nTrailingSpaces, 2);
  EXPECT_EQ(view->CaretX(), base + 2 * view->m_nSpaceWidth);

  // Pending text is shown, not drawn; a new colour recolours all of it.
  const QRect box(view->m_rcTextBox.left, view->m_rcTextBox.top, view->m_rcTextBox.right - view->m_rcTextBox.left,
                  view->m_rcTextBox.bottom - view->m_rcTextBox.top);
  ASSERT_TRUE(box.isValid());
  auto count = [&](const QImage& img, QRgb c) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) n += img.pixel(x, y) == c;
    return n;
  };
  EXPECT_GT(count(view->m_dcComposite.GetImage(), qRgb(255, 0, 0)), 20);
  EXPECT_EQ(count(view->m_dcDrawing.GetImage(), qRgb(255, 0, 0)), 0);
  view->m_color = RGBQUAD{255, 0, 0, 0};
  view->OnRedraw();
  EXPECT_EQ(count(view->m_dcComposite.GetImage(), qRgb(255, 0, 0)), 0);
  EXPECT_GT(count(view->m_dcComposite.GetImage(), qRgb(0, 0, 255)), 20);

  // A press outside commits it into the drawing and the history; Undo removes it.
  view->OnLButtonDown(POINT{400, 50});
  view->OnLButtonUp(POINT{400, 50});
  EXPECT_EQ(view->m_history.GetCount(), 1);
  EXPECT_GT(count(view->m_dcDrawing.GetImage(), qRgb(0, 0, 255)), 20);
  EXPECT_TRUE(view->m_strText.empty());
  view->Undo();
  EXPECT_EQ(count(view->m_dcDrawing.GetImage(), qRgb(0, 0, 255)), 0);
}

TEST(MosaicCursor, ACircleAboveFifteenElseACrossWithBlackTransparent) {
  testsupport::App();
  QImage big = CreateMosaicCursorBitmap(30);
  EXPECT_EQ(big.size(), QSize(30, 30));
  EXPECT_EQ(big.pixel(15, 15) & 0xFFFFFF, 0u);       // inside the circle: transparent black
  EXPECT_NE(big.pixel(15, 0) & 0xFFFFFF, 0u);        // the outline
  QImage small = CreateMosaicCursorBitmap(10);
  EXPECT_EQ(small.size(), QSize(16, 16));
  EXPECT_NE(small.pixel(8, 3) & 0xFFFFFF, 0u);
  EXPECT_EQ(small.pixel(3, 3) & 0xFFFFFF, 0u);
}

}  // namespace
