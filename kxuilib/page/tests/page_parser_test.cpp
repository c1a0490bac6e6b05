/*
 * Tests the parser without a canvas. The first two tests write small XML files to a temporary
 * folder and open them, checking both what is read and that a failed open leaves nothing behind.
 * The other two build slots in memory and check that grid layout, updates, zoom and a quarter turn
 * keep boxes, items and outlines in step.
 */
#include "kxuilib/page/page_parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes xml into dir and returns its path as UTF-16.
std::u16string WriteFile(const QTemporaryDir& dir, const char* name, const char* xml) {
  QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(xml);
  f.close();
  return path.toStdU16String();
}

// The second slot's size, 80 x 40, differs from both its box and its path, so scaling and centring
// each leave a visible result.
const char* kTwoSlots =
    "<Slots Transparent='on' Move='on'>"
    "<Slot a='15' border='4' bordercolor='FF112233' fill='FF00FF00'>"
    "<box x='10' y='20' width='300' height='200'/><ellipse x='0' y='0' width='300' height='200'/></Slot>"
    "<Slot width='80' height='40'><box x='400' y='20' width='100' height='100'/>"
    "<path d='M0 0 L10 0 L10 10 Z'/></Slot></Slots>";

}  // namespace

TEST(PageParser, ReadsSlotsSwitchesAndOutlines) {
  QTemporaryDir dir;
  CPageParser p;
  // OpenParse does not lock by itself, so holding the lock across it and the reads below cannot
  // block.
  p.Lock();
  ASSERT_NE(p.OpenParse(WriteFile(dir, "t.xml", kTwoSlots).c_str()), 0);
  ASSERT_EQ(p.GetBoxCount(), 2);
  EXPECT_TRUE(p.m_bSwap);
  EXPECT_TRUE(p.m_bOverlay);
  EXPECT_FLOAT_EQ(p.m_arrRect[1].x, 400);
  EXPECT_DOUBLE_EQ(p.m_arrItem[0].angle, 15);
  EXPECT_EQ(p.m_arrItem[0].borderColor, 0xFF112233u);
  EXPECT_EQ(p.m_arrItem[0].fillColor, 0xFF00FF00u);
  ASSERT_EQ(p.m_arrPath.size(), 2u);
  // The path outline is scaled to the slot size and centred in its box.
  KXRectF b;
  p.m_arrPath[1].GetBounds(b);
  // The 10 x 10 path is scaled by 8 and 4 to 80 x 40, then moved by (100 - 80) / 2 = 10 and (100 -
  // 40) / 2 = 30.
  EXPECT_NEAR(b.Width, 80, 0.01);
  EXPECT_NEAR(b.X, 10, 0.01);
  EXPECT_NEAR(b.Y, 30, 0.01);
  p.UnLock();
}

TEST(PageParser, UnreadableOrUnpairedFilesLeaveItEmpty) {
  QTemporaryDir dir;
  CPageParser p;
  // A good file is opened first so that the first bad one has something to clear.
  ASSERT_NE(p.OpenParse(WriteFile(dir, "t.xml", kTwoSlots).c_str()), 0);
  const char* bad[] = {
      "<Slots><Slot><box x='0' y='0' width='5' height='5'/></Slot></Slots>",  // no outline
      "<Page><Slot/></Page>",                                                  // wrong root
      "<Slots><Slot>",                                                         // malformed
  };
  for (const char* xml : bad) {
    EXPECT_EQ(p.OpenParse(WriteFile(dir, "bad.xml", xml).c_str()), 0) << xml;
    EXPECT_EQ(p.GetBoxCount(), 0);
    EXPECT_TRUE(p.m_arrPath.empty());
    EXPECT_FALSE(p.m_bSwap);
  }
  EXPECT_EQ(p.OpenParse(u"/nonexistent/t.xml"), 0);
}

TEST(PageParser, GridCellsRowByRowAndUpdates) {
  CPageParser p;
  p.m_bCombine = true;
  for (int i = 0; i < 5; ++i) p.AddLayerCombineRect(100, 50, 10, 3, i);
  ASSERT_EQ(p.GetBoxCount(), 5);
  ASSERT_EQ(p.m_arrItem.size(), 5u);
  // Index 2 is the last cell of the first row, at 10 + 2 * 110 = 230. Index 4 is the second cell
  // of the second row, at (120, 70).
  EXPECT_FLOAT_EQ(p.m_arrRect[2].x, 10 + 2 * 110);
  EXPECT_FLOAT_EQ(p.m_arrRect[4].x, 10 + 110);
  EXPECT_FLOAT_EQ(p.m_arrRect[4].y, 10 + 60);
  EXPECT_EQ(p.m_arrItem[4].width, 100);

  ST_PageBox wide{10, 70, 300, 50};
  // A new item has layer -1, so the 7 can only survive the update if it is carried over on
  // purpose.
  p.m_arrItem[4].layer = 7;
  ASSERT_TRUE(p.UpdateCombineRectToPages(wide, 4));
  EXPECT_EQ(p.m_arrItem[4].width, 300);
  EXPECT_EQ(p.m_arrItem[4].layer, 7);
  KXRectF b;
  p.m_arrPath[4].GetBounds(b);
  EXPECT_NEAR(b.Width, 300, 0.01);
  // Five cells make 4 the last valid index, so 5 is one past the end.
  EXPECT_FALSE(p.UpdateCombineRectToPages(wide, 5));

  // The box is pushed by the caller because the next call appends only the item and the outline.
  // That call does not grow m_arrRect, so the reference to its last element stays valid.
  p.m_arrRect.push_back(ST_PageBox{0, 0, 20, 30});
  p.AddCombineRectToPages(p.m_arrRect.back());
  EXPECT_EQ(p.m_arrItem.size(), 6u);
  EXPECT_EQ(p.m_arrPath.size(), 6u);
}

TEST(PageParser, ZoomAndQuarterTurn) {
  CPageParser p;
  p.m_arrRect.push_back(ST_PageBox{10, 20, 100, 50});
  p.AddCombineRectToPages(p.m_arrRect.back());
  // Gives the box (20, 10) 200 x 25, the starting point of the turn below.
  p.Zoom(2, 0.5f);
  EXPECT_FLOAT_EQ(p.m_arrRect[0].x, 20);
  EXPECT_FLOAT_EQ(p.m_arrRect[0].height, 25);
  EXPECT_EQ(p.m_arrItem[0].width, 200);
  // On a 400 x 300 canvas the box at (20, 10) 200 x 25 turns to (300 - 35, 20) 25 x 200.
  p.Rotate90(400, 300);
  EXPECT_FLOAT_EQ(p.m_arrRect[0].x, 265);
  EXPECT_FLOAT_EQ(p.m_arrRect[0].y, 20);
  EXPECT_FLOAT_EQ(p.m_arrRect[0].width, 25);
  EXPECT_FLOAT_EQ(p.m_arrRect[0].height, 200);
  KXRectF b;
  p.m_arrPath[0].GetBounds(b);
  // Turning about the origin alone would put the outline at x from -25 to 0; adding the old
  // height, 25, brings it back to the box's corner.
  EXPECT_NEAR(b.X, 0, 0.01);
  EXPECT_NEAR(b.Y, 0, 0.01);
  EXPECT_NEAR(b.Width, 25, 0.01);
  EXPECT_NEAR(b.Height, 200, 0.01);
}
