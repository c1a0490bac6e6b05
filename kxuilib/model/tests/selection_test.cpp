// Selection outlines: shapes, bounds, wand, invert and the layer's selection.
#include <gtest/gtest.h>

#include <functional>

#include "canvas_fixture.h"

using namespace kxc;

TEST(CanvasSelection, ShapesSpanTheirBoxAndClose) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 200, 200));
  struct Case { const char* name; std::function<bool()> make; CKXRectF want; };
  const Case cases[] = {
      {"rect", [&] { return c.SelectionRect(10, 20, 110, 70); }, {10, 20, 100, 50}},
      {"rect dragged up-left", [&] { return c.SelectionRect(110, 70, 10, 20); }, {10, 20, 100, 50}},
      {"ellipse", [&] { return c.SelectionEllipse(30, 40, 130, 90); }, {30, 40, 100, 50}},
      {"round rect", [&] { return c.SelectionRoundRect(0, 0, 64, 32, 8, 8); }, {0, 0, 64, 32}},
      {"heart", [&] { return c.SelectionLove(50, 60, 150, 160); }, {50, 60, 100, 100}},
      {"circle", [&] { return c.SelectionCircle(100, 100, 25); }, {75, 75, 50, 50}},
  };
  for (const Case& k : cases) {
    c.ClearSelection();
    ASSERT_TRUE(k.make()) << k.name;
    EXPECT_TRUE(c.IsHaveSelection()) << k.name;
    CKXRectF r = c.GetSelectionRect();
    EXPECT_NEAR(r.x, k.want.x, 0.01) << k.name;
    EXPECT_NEAR(r.y, k.want.y, 0.01) << k.name;
    EXPECT_NEAR(r.w, k.want.w, 0.01) << k.name;
    EXPECT_NEAR(r.h, k.want.h, 0.01) << k.name;
    EXPECT_EQ(c.GetOutline().front(), c.GetOutline().back()) << k.name;
  }
  c.SelectionRect(10, 20, 110, 70);
  EXPECT_EQ(c.GetOutline().size(), 5u);
  // A zero-width or zero-height drag changes nothing.
  EXPECT_FALSE(c.SelectionRect(5, 5, 5, 40));
  EXPECT_FALSE(c.SelectionEllipse(5, 5, 40, 5));
  EXPECT_EQ(c.GetSelectionRect().w, 100.f);
  // Rounding radius 0 is a plain rectangle.
  c.SelectionRoundRect(0, 0, 7, 7, 0, 0);
  EXPECT_EQ(c.GetOutline().size(), 5u);
  // The heart is not its box: the top middle notch is outside.
  c.SelectionLove(0, 0, 100, 100);
  EXPECT_FALSE(c.PtInPolygon(POINT{50, 2}));
  EXPECT_TRUE(c.PtInPolygon(POINT{50, 60}));
  EXPECT_FALSE(c.PtInPolygon(POINT{3, 97}));
}

TEST(CanvasSelection, SelectAllInvertAndMultiSelection) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 40, 30));
  c.SelectionInvert();
  ASSERT_TRUE(c.SelectAll());
  EXPECT_TRUE(c.IsSelectAll());
  EXPECT_FALSE(c.IsInvertSelection());  // select all clears it
  CKXRectF r = c.GetSelectionRect();
  EXPECT_EQ(r.w, 40.f);
  EXPECT_EQ(r.h, 30.f);
  c.SelectionRect(1, 1, 5, 5);
  c.SelectionInvert();
  EXPECT_TRUE(c.IsInvertSelection());
  EXPECT_FALSE(c.IsSelectAll());
  // With the multi-selection flag shapes go to the second outline.
  c.SetMultiSelection(true);
  c.SelectionEllipse(10, 10, 20, 20);
  c.SetMultiSelection(false);
  EXPECT_EQ(c.GetSelectionRect().w, 4.f);
  EXPECT_FALSE(c.GetSecondOutline().empty());
  c.ClearSelection();
  EXPECT_FALSE(c.IsHaveSelection());
  EXPECT_EQ(c.GetSelectionRect().w, 0.f);
  const CKXPointF line[2] = {{0, 0}, {5, 5}};
  EXPECT_FALSE(c.SelectionPolygon(line, 2));
}

TEST(CanvasSelection, MagicWandOutlinesTheSimilarRegion) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 20, 10));
  CLayerInfo* l = c.AddLayerImage(Solid(8, 6, Rgb(250, 250, 250)));
  l->SetReal(CKXPointF(4, 2));
  // A dark 3 x 2 block at layer pixels (2..4, 1..2), from the top.
  l->Image().SetRectColor(2, 6 - 3, 5, 6 - 1, Rgb(10, 10, 10), true);
  ASSERT_TRUE(c.SetMagicWand(POINT{7, 4}));
  CKXRectF r = c.GetSelectionRect();
  EXPECT_FLOAT_EQ(r.x, 6);
  EXPECT_FLOAT_EQ(r.y, 3);
  EXPECT_FLOAT_EQ(r.w, 3);
  EXPECT_FLOAT_EQ(r.h, 2);
  // Near-white within the tolerance counts with the white around it.
  ASSERT_TRUE(c.SetMagicWand(POINT{4, 2}));
  EXPECT_FLOAT_EQ(c.GetSelectionRect().w, 8);
  EXPECT_FALSE(c.SetMagicWand(POINT{1, 1}));  // off the layer
}

TEST(CanvasSelection, OutlineBecomesTheLayersPictureSelection) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 30, 30));
  CLayerInfo* l = c.AddLayerImage(Solid(10, 10, Rgb(0, 0, 0)));
  l->SetReal(CKXPointF(10, 10));
  c.SelectionRect(12, 12, 16, 15);
  ASSERT_TRUE(c.ApplyOutlineToLayer(l));
  CKXImage& img = l->Image();
  ASSERT_TRUE(img.SelectionIsValid());
  // Layer pixel (3, 3) from the top is row 10 - 1 - 3 from the bottom.
  EXPECT_TRUE(img.SelectionIsInside(3, 6));
  EXPECT_FALSE(img.SelectionIsInside(8, 6));
  EXPECT_FALSE(img.SelectionIsInside(3, 1));
  c.SelectionInvert();
  ASSERT_TRUE(c.ApplyOutlineToLayer(l));
  EXPECT_FALSE(img.SelectionIsInside(3, 6));
  EXPECT_TRUE(img.SelectionIsInside(8, 6));
  c.ClearSelection();
  ASSERT_TRUE(c.ApplyOutlineToLayer(l));
  EXPECT_FALSE(img.SelectionIsValid());
}
