// Layers and the layer list: pixels, sizes, alpha, ids and stacking.
#include <gtest/gtest.h>

#include "canvas_fixture.h"

using namespace kxc;

// A 24-bit picture gains an alpha channel of 255 on entry, and the backup taken here is what later
// resizes scale from.
TEST(CanvasLayer, PicturesEnterAs32BitAndResizeFromTheBackup) {
  CKXImage rgb;
  ASSERT_TRUE(rgb.Create(900, 300, 24));
  rgb.SetRectColor(0, 0, 900, 300, Rgb(10, 20, 30));
  CLayerInfo l;
  ASSERT_TRUE(l.SetImage(rgb));
  EXPECT_EQ(l.Image().GetBpp(), 32);
  EXPECT_EQ(At(l.Image(), 5, 5).rgbReserved, 255);
  l.Backup();
  // A third of a 1200-pixel canvas, proportions kept.
  ASSERT_TRUE(l.Resize(400, 400, 0, true));
  // With proportions kept, the width is the tighter limit: 400 / 900 scales the height 300 to
  // 133.3, which is stored as 133.
  EXPECT_EQ(l.GetWidth(), 400);
  EXPECT_EQ(l.GetHeight(), 133);
  // Sizes come from the backup, so growing back loses nothing.
  ASSERT_TRUE(l.Resize(900, 300));
  // Had the second resize started from the 400 x 133 picture, detail would be gone and this
  // comparison with the backup would fail.
  EXPECT_TRUE(Same(l.Image(), l.BackupPicture()));
  // A zero width and an empty picture are both refused through the return value.
  EXPECT_FALSE(l.Resize(0, 10));
  EXPECT_FALSE(CLayerInfo().SetImage(CKXImage()));
}

// Follows one red pixel through turns and flips, which must move the layer's corner so that its
// centre stays put.
TEST(CanvasLayer, QuarterTurnsOfThePixelsKeepTheCentre) {
  CLayerInfo l;
  CKXImage p = Solid(4, 2, Rgb(0, 0, 0));
  // SetPixelColor counts rows from the bottom, so y = 1 is the top row of this 2-pixel-high
  // picture, while At counts from the top.
  p.SetPixelColor(0, 1, Rgb(255, 0, 0), true);  // top-left pixel
  ASSERT_TRUE(l.SetImage(p));
  l.SetReal(CKXPointF(10, 20));
  ASSERT_TRUE(l.RotateLeft());
  EXPECT_EQ(l.GetWidth(), 2);
  EXPECT_EQ(l.GetHeight(), 4);
  // The centre is (10 + 4/2, 20 + 2/2) = (12, 21). The turned picture is 2 x 4, so its corner
  // becomes (12 - 1, 21 - 2) = (11, 19).
  EXPECT_EQ(l.GetReal(), CKXPointF(11, 19));
  // Turned left, the top-left pixel lands at the bottom left.
  EXPECT_EQ(At(l.Image(), 0, 3).rgbRed, 255);
  ASSERT_TRUE(l.RotateRight());
  EXPECT_EQ(At(l.Image(), 0, 0).rgbRed, 255);
  EXPECT_EQ(l.GetReal(), CKXPointF(10, 20));
  ASSERT_TRUE(l.VertFlip());
  // The flips continue from the restored 4 x 2 picture: top left (0, 0) goes to the bottom row (0,
  // 1), then across to the last column (3, 1).
  EXPECT_EQ(At(l.Image(), 0, 1).rgbRed, 255);
  ASSERT_TRUE(l.HorzFlip());
  EXPECT_EQ(At(l.Image(), 3, 1).rgbRed, 255);
  EXPECT_EQ(l.GetAngle(), 0.f);  // pixels turn, the display angle does not
}

// Each case samples one pixel of a fresh layer. Kind 0 fades left to right, 1 top to bottom, 2
// from the centre out, 4 from top left to bottom right, and 5 from top right to bottom left.
TEST(CanvasLayer, TransparencyGradientsAndTheirRemoval) {
  struct Case { int kind; int x, y; int want; };
  // 5 x 5 picture, alpha from 255 to 0.
  const Case cases[] = {{0, 0, 2, 255}, {0, 4, 2, 0},   {0, 2, 0, 128}, {1, 2, 0, 255}, {1, 2, 4, 0},
                        {2, 2, 2, 255}, {2, 0, 0, 0},   {4, 0, 0, 255}, {4, 4, 4, 0},   {5, 4, 0, 255},
                        {5, 0, 4, 0}};
  for (const Case& k : cases) {
    CLayerInfo l;
    l.SetImage(Solid(5, 5, Rgb(9, 9, 9)));
    ASSERT_TRUE(l.MakeAlpha(255, 0, k.kind)) << k.kind;
    EXPECT_EQ(At(l.Image(), k.x, k.y).rgbReserved, k.want) << "kind " << k.kind << " at " << k.x << "," << k.y;
  }
  CLayerInfo l;
  l.SetImage(Solid(5, 5, Rgb(9, 9, 9, 100)));
  ASSERT_TRUE(l.MakeAlpha(255, 0, 0));
  // The gradient is 255 at the left edge, so 100 * 255 / 255 leaves the original 100 there.
  EXPECT_EQ(At(l.Image(), 0, 0).rgbReserved, 100);  // kept transparency multiplies
  // Kind 3 is not a gradient MakeAlpha accepts. The refusal is checked before DeleteAlpha makes
  // even the fully faded right column opaque.
  EXPECT_FALSE(l.MakeAlpha(255, 0, 3));
  ASSERT_TRUE(l.DeleteAlpha());
  EXPECT_EQ(At(l.Image(), 4, 4).rgbReserved, 255);
}

TEST(CanvasLayer, OptionsOutlineAndProcess) {
  CLayerInfo l;
  l.SetImage(Solid(10, 10, Rgb(255, 255, 255)));
  l.Backup();
  l.SetReal(CKXPointF(0, 0));
  ASSERT_TRUE(l.LayerOption(127, 20, 10));
  EXPECT_EQ(l.GetAlpha(), 127);
  EXPECT_EQ(l.GetWidth(), 20);
  // The width grows from 10 to 20 around the centre x = 5, giving 5 - 10 = -5. The height stays
  // 10, so y does not move.
  EXPECT_EQ(l.GetReal(), CKXPointF(-5, 0));  // about its centre
  // The size is the one accepted above, so it is the alpha of 300, beyond 255, that causes the
  // refusal.
  EXPECT_FALSE(l.LayerOption(300, 20, 10));
  l.Outline().bOn = 1;
  l.Outline().nThick = 2;
  l.Outline().color = Rgb(255, 0, 0);
  ASSERT_TRUE(l.Process());
  // Red has no green and white has full green, so the green channel alone tells the 2-pixel frame
  // from the picture.
  EXPECT_EQ(At(l.Image(), 0, 5).rgbGreen, 0);     // frame
  EXPECT_EQ(At(l.Image(), 10, 5).rgbGreen, 255);  // inside
  l.Outline().bOn = 0;
  // Processing again with the outline off must bring back the white edge, so the frame may not be
  // carried over from the previous result.
  ASSERT_TRUE(l.Process());
  EXPECT_EQ(At(l.Image(), 0, 5).rgbGreen, 255);
  // Restore returns to the backup made before LayerOption, hence the width of 10 and not 20.
  ASSERT_TRUE(l.Restore());
  EXPECT_EQ(l.GetWidth(), 10);
}

TEST(CanvasLayerList, IdsAreNeverReusedAndTheCanvasStaysAtTheBottom) {
  CQVCanvas c;
  MakeThreeLayers(c);
  CLayeredManage& m = c.GetLayeredManage();
  uint64_t red = m.GetLayer(1)->GetId(), blue = m.GetLayer(2)->GetId();
  EXPECT_NE(red, blue);
  c.SetCurrentLayer(2);
  ASSERT_TRUE(c.RemoveCurrentLayer());
  CLayerInfo* n = c.NewLayer(Rgb(0, 0, 0), 2, 2);
  // The removed layer had the highest id so far; the new one must still go above it, or undoing
  // the removal would bring back a duplicate id.
  EXPECT_GT(n->GetId(), blue);
  CLayerInfo* copy = c.CopyCurrentLayer();
  EXPECT_NE(copy->GetId(), n->GetId());
  EXPECT_EQ(m.FindById(blue), nullptr);
  ASSERT_TRUE(c.Undo());  // the copy
  ASSERT_TRUE(c.Undo());  // the new layer
  ASSERT_TRUE(c.Undo());  // the removal: the same layer with its id
  EXPECT_NE(m.FindById(blue), nullptr);
  // The canvas layer can be neither removed nor passed.
  c.SetCurrentLayer(0);
  EXPECT_FALSE(c.RemoveCurrentLayer());
  EXPECT_FALSE(c.FrontCurrentLayer());
  EXPECT_TRUE(m.IsBegin());
  c.SetCurrentLayer(1);
  EXPECT_TRUE(m.IsBeginAfter());
  EXPECT_FALSE(c.BackCurrentLayer());
  ASSERT_TRUE(c.FrontCurrentLayer());
  EXPECT_TRUE(m.IsLast());
  // Moving the lower layer to the front swaps the two, so the red id is now found at index 2.
  EXPECT_EQ(m.GetLayer(2)->GetId(), red);
  EXPECT_FALSE(c.FrontCurrentLayer());
}

TEST(CanvasLayerList, HitRegionOfOpaquePixelsAndWatermarks) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 20, 20));
  CKXImage p = Solid(10, 10, Rgb(0, 0, 0, 0));
  p.SetRectColor(2, 10 - 7, 5, 10 - 3, Rgb(0, 0, 0, 255), true);  // rows 3..6 from the top, columns 2..4
  // The transparent border around the block must stay out of the hit region, whose bounds are
  // measured below relative to the layer's location.
  CLayerInfo* l = c.AddLayerImage(p);
  c.SetZoom(2.f);
  ASSERT_TRUE(c.GetLayeredManage().CreateNonTransparentRgn(l, c.GetZoom()));
  CKXRectF b = l->GetHit().GetBounds();
  CKXPointF loc = l->GetLocation();
  // At zoom 2 the block's first column 2 and first row 3 give offsets 4 and 6, and its 3 x 4
  // pixels give a size of 6 x 8.
  EXPECT_FLOAT_EQ(b.x - loc.x, 4);
  EXPECT_FLOAT_EQ(b.y - loc.y, 6);
  EXPECT_FLOAT_EQ(b.w, 6);
  EXPECT_FLOAT_EQ(b.h, 8);
  CLayeredManage& m = c.GetLayeredManage();
  EXPECT_FALSE(m.IsWatermarkLayer());
  m.AddLayer()->SetType(LAYER_WATERMARK);
  EXPECT_TRUE(m.IsWatermarkLayer());
  EXPECT_TRUE(m.DeleteWatermarkLayer());
  EXPECT_FALSE(m.IsWatermarkLayer());
  // Only the watermark went: the canvas and the picture layer remain.
  EXPECT_EQ(m.GetCount(), 2);
}

TEST(CanvasLayerList, AlignmentUsesTheTurnedBoundsOfTheMarkedLayers) {
  CQVCanvas c;
  MakeThreeLayers(c);
  CLayeredManage& m = c.GetLayeredManage();
  EXPECT_FALSE(c.LayersAlignLeft());  // nothing marked
  m.GetLayer(1)->Attr().bSelected = 1;
  m.GetLayer(2)->Attr().bSelected = 1;
  ASSERT_TRUE(c.LayersAlignLeft());
  EXPECT_EQ(m.GetLayer(2)->GetReal().x, 1.f);
  ASSERT_TRUE(c.LayersAlignBottom());
  EXPECT_EQ(m.GetLayer(1)->GetReal().y, 2.f);
  ASSERT_TRUE(c.LayersAlignRight());
  EXPECT_EQ(m.GetLayer(1)->GetReal().x, 2.f);
  ASSERT_TRUE(c.HideAllLayers());
  EXPECT_TRUE(c.GetCanvasLayer()->GetVisible());
  EXPECT_FALSE(m.GetLayer(2)->GetVisible());
  // The canvas stays visible and the other layers are already hidden, so a second call has nothing
  // to change and returns false.
  EXPECT_FALSE(c.HideAllLayers());
  ASSERT_TRUE(c.AddGroup());
  c.SetCurrentLayer(1);
  EXPECT_GE(c.GetCurrentGroup(), 0);
  ASSERT_TRUE(c.Ungroup());
  EXPECT_EQ(c.GetCurrentGroup(), -1);
}

TEST(CanvasLayerList, BakingARotationKeepsThePictureWhereItWasShown) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 40, 40));
  CLayerInfo* l = c.AddLayerImage(Solid(10, 4, Rgb(0, 0, 0)));
  // Rotate changes only the display angle; the pixels stay 10 x 4 until ApplyLayerRotation turns
  // them into 4 x 10 and resets the angle to 0.
  l->Rotate(CQVCanvas::QuarterTurn(0.f, 1));
  c.UpdateCanvas();
  CKXImage shown;
  // A copy is needed because the next UpdateCanvas composes the canvas again, and the comparison
  // needs the earlier result.
  shown.Copy(c.GetImageCanvas());
  ASSERT_TRUE(c.ApplyLayerRotation(l));
  EXPECT_EQ(l->GetAngle(), 0.f);
  EXPECT_EQ(l->GetWidth(), 4);
  EXPECT_EQ(l->GetHeight(), 10);
  c.UpdateCanvas();
  EXPECT_TRUE(Same(shown, c.GetImageCanvas()));
}
