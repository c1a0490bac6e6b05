#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "kxuilib/controls/buttons.h"
#include "kxuilib/controls/tile_ui.h"
#include "platform/ui/tests/ui_test_app.h"

namespace {

class TilesTest : public qvtest::AppTest {};

// The start page's first tiles: a wide one, then squares, in two groups.
struct Page {
  CQVTileUI tiles;
  Page(bool horizontal, int width) {
    tiles.resize(width, 600);
    tiles.SetHorizontal(horizontal);
    tiles.SetSquareSize(QSize(100, 100));
    tiles.SetGap(10);
    tiles.SetCaption("Quorvane Tools", Qt::black);
    tiles.AddTile("Page design", 586, QColor(37, 113, 235), Qt::white, 0, 8, 1);
    tiles.AddTile("Editor", 238, QColor(82, 52, 172), Qt::white, 0, 3);
    tiles.AddTile("Combine", 238, QColor(37, 113, 235), Qt::white, 0, 9);
    tiles.AddTile("Quorvane Shows", 586, QColor(24, 71, 133), Qt::white, 0, 1, 1);
    tiles.AddTile("Effect", 586, QColor(172, 25, 61), Qt::white, 1, 7, 1);
    tiles.AddTile("Cosmetology", 238, QColor(215, 110, 140), Qt::white, 1, 2);
    tiles.ModifyTiles();
  }
  QRect Rect(UINT number) { return tiles.FindTile(number)->m_rect; }
};

// The bounding box of every tile of the page.
QRect Used(const CQVTileUI& tiles) {
  QRect r;
  for (int i = 0; i < tiles.GetTileCount(); ++i) r |= tiles.GetTile(i)->m_rect;
  return r;
}

TEST_F(TilesTest, TilesArePlacedByGroupAndWidth) {
  Page page(true, 800);
  const QPoint o = page.Rect(8).topLeft();
  EXPECT_EQ(page.Rect(8), QRect(o, QSize(210, 100)));                   // wide: two squares and the gap
  EXPECT_EQ(page.Rect(3), QRect(o + QPoint(0, 110), QSize(100, 100)));
  EXPECT_EQ(page.Rect(9), QRect(o + QPoint(110, 110), QSize(100, 100)));
  EXPECT_EQ(page.Rect(1), QRect(o + QPoint(0, 220), QSize(210, 100)));
  // The second group is a block of its own to the right, with a wider gap.
  EXPECT_EQ(page.Rect(7), QRect(o + QPoint(2 * 110 + 30, 0), QSize(210, 100)));
  EXPECT_EQ(page.Rect(2), QRect(o + QPoint(250, 110), QSize(100, 100)));
  // The arrangement stands in the middle of the page below the caption.
  const QRect used = Used(page.tiles);
  EXPECT_NEAR(used.left(), 800 - 1 - used.right(), 1);
  const int top = 20 + page.tiles.GetCaptionHeight();
  EXPECT_NEAR(used.top() - top, 600 - 20 - 1 - used.bottom(), 1);
  // A narrow page keeps its margin and tiles never go above the caption.
  Page narrow(true, 300);
  EXPECT_EQ(narrow.Rect(8).left(), 20);
  EXPECT_GE(Used(narrow.tiles).top(), top);
}

TEST_F(TilesTest, VerticalPagesRowAsManySquaresAsFit) {
  Page page(false, 20 + 3 * 110 + 20);  // three squares a row
  const QPoint o = page.Rect(8).topLeft();
  EXPECT_EQ(o.x(), 25);  // the spare gap width is shared on both sides
  EXPECT_EQ(page.Rect(3).topLeft(), o + QPoint(220, 0));  // beside the wide one
  EXPECT_EQ(page.Rect(9).topLeft(), o + QPoint(0, 110));
  EXPECT_EQ(page.Rect(1).topLeft(), o + QPoint(110, 110));
  EXPECT_EQ(page.Rect(7).topLeft(), o + QPoint(0, 2 * 110 + 30));  // group 1 below
  EXPECT_EQ(page.Rect(2).topLeft(), o + QPoint(220, 2 * 110 + 30));
  // One square a row: wide tiles become squares.
  Page narrow(false, 150);
  EXPECT_EQ(narrow.Rect(8).width(), 100);
}

TEST_F(TilesTest, ClicksHitTheTileUnderThePointer) {
  Page page(true, 800);
  page.tiles.show();
  QSignalSpy clicked(&page.tiles, &qv::CTilePage::tileClicked);
  UINT viaCallback = 0;
  page.tiles.onTileClicked = [&](qv::CTile* t) { viaCallback = t->m_nNumber; };
  const QRect wide = page.Rect(1);
  EXPECT_EQ(page.tiles.HitTest(wide.topLeft() + QPoint(205, 50))->m_nNumber, 1u);  // its second square
  EXPECT_EQ(page.tiles.HitTest(QPoint(wide.left() + 105, wide.center().y())), page.tiles.FindTile(1));
  EXPECT_EQ(page.tiles.HitTest(QPoint(page.Rect(7).left() - 15, page.Rect(7).center().y())), nullptr);  // between groups
  QTest::mouseClick(&page.tiles, Qt::LeftButton, {}, page.Rect(9).center());
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked[0][0].toUInt(), 9u);
  EXPECT_EQ(viaCallback, 9u);
  // Pressed on one tile, released on another: no click.
  QTest::mousePress(&page.tiles, Qt::LeftButton, {}, page.Rect(9).center());
  QTest::mouseRelease(&page.tiles, Qt::LeftButton, {}, page.Rect(3).center());
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(TilesTest, AnimatedTilesCrossFadeToTheirSecondPicture) {
  Page page(true, 800);
  CQVWinTile* design = static_cast<CQVWinTile*>(page.tiles.FindTile(8));
  EXPECT_FALSE(design->SetAnimationRes(586, 3));  // 588 does not exist
  ASSERT_TRUE(design->SetAnimationRes(586, 2));
  page.tiles.StopAnimation();
  page.tiles.StartAnimation(1000, 400);
  page.tiles.StopAnimation();
  page.tiles.AdvanceAnimation(900);
  EXPECT_EQ(design->m_dFade, 0.0);
  page.tiles.AdvanceAnimation(300);  // 200 ms into the fade
  EXPECT_DOUBLE_EQ(design->m_dFade, 0.5);
  EXPECT_EQ(page.tiles.FindTile(3)->m_dFade, 0.0);  // a still tile stays still
  // Half-way, the tile shows both pictures evenly.
  QImage shot = page.tiles.grab().toImage();
  QColor mid = shot.pixelColor(design->m_rect.center());
  EXPECT_NEAR(mid.red(), 128, 6);
  EXPECT_NEAR(mid.blue(), 128, 6);
  page.tiles.AdvanceAnimation(200);
  EXPECT_EQ(design->m_nFrame, 1);
  EXPECT_EQ(design->m_dFade, 0.0);
  EXPECT_EQ(page.tiles.grab().toImage().pixelColor(design->m_rect.center()), QColor(0, 0, 255));
}

TEST_F(TilesTest, MissingPicturesAndCaptionButtons) {
  CQVTileUI tiles;
  // A tile without its picture still shows its text and still answers.
  CQVWinTile* bare = tiles.AddTile("Online", 999999, Qt::red, Qt::white, 0, 1);
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->m_picture.isNull());
  EXPECT_EQ(tiles.GetTileCount(), 1);
  tiles.resize(600, 400);
  tiles.ModifyTiles();
  tiles.StopAnimation();
  QImage shot = tiles.grab().toImage();
  int inked = 0;  // pixels of the white text on the red tile
  for (int y = bare->m_rect.top(); y <= bare->m_rect.bottom(); ++y)
    for (int x = bare->m_rect.left(); x <= bare->m_rect.right(); ++x) inked += qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) > 150;
  EXPECT_GT(inked, 10);

  UINT pressed = 0;
  tiles.onCaptionButton = [&](UINT id) { pressed = id; };
  // Read left to right in the order added, the row ending at the right margin.
  QToolButton* exit = tiles.AddCaptionButton(641, "Exit", LoadBitmapRes(238));
  QToolButton* help = tiles.AddCaptionButton(336, "Help", QPixmap());
  QToolButton* skin = tiles.AddCaptionButton(520, "Skin", QPixmap());
  EXPECT_LT(exit->x(), help->x());
  EXPECT_LT(help->x(), skin->x());
  EXPECT_EQ(skin->geometry().right(), 600 - 20 - 1);
  EXPECT_EQ(help->text(), "Help");  // no picture: its name
  help->click();
  EXPECT_EQ(pressed, 336u);
}

TEST_F(TilesTest, FlatButtonTakesItsStripFromTheResources) {
  CQVFlatButton b;
  ASSERT_TRUE(SetBmpFlatBTStyle(&b, 563));  // 48 × 12: four frames
  EXPECT_TRUE(b.IsFlatStyle());
  EXPECT_TRUE(b.HasFrames());
  EXPECT_GT(GetUIScale(), 0.99);
}

}  // namespace
