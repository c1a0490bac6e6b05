// Composition, merges, canvas inserts and layer expansion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "canvas_fixture.h"
#include "kxuilib/model/pixels.h"

using namespace kxc;

namespace {
// White, 300 dpi, JPEG quality 77: the state saving must keep.
CKXImage PrintBase(int w, int h) {
  // The saving tests below compare with the literals 300 and 77, so a change to either value here
  // has to be made in their checks too.
  CKXImage base = Solid(w, h, Rgb(255, 255, 255));
  base.SetXDPI(300);
  base.SetYDPI(300);
  base.SetJpegQuality(77);
  return base;
}
}  // namespace

TEST(CanvasCompose, OpacityAndVisibilityDecideWhatIsDrawn) {
  CQVCanvas c;
  MakeThreeLayers(c);
  CLayerInfo* red = c.GetLayeredManage().GetLayer(1);
  // Alpha and visibility are set on the layers themselves, so the canvas is composed again below
  // before its picture is read.
  red->SetAlpha(128);
  c.GetLayeredManage().GetLayer(2)->SetVisible(false);
  ASSERT_TRUE(c.UpdateCanvas());
  const CKXImage& pic = c.GetImageCanvas();
  ASSERT_EQ(pic.GetWidth(), 8u);
  RGBQUAD p = At(pic, 1, 1);
  // Red at 128/255 over white.
  EXPECT_EQ(p.rgbRed, 255);
  // Green and blue come from the white alone: 255 * (255 - 128) / 255 = 127. Red is 255 in both
  // layers and stays full.
  EXPECT_EQ(p.rgbGreen, 127);
  EXPECT_EQ(p.rgbBlue, 127);
  EXPECT_EQ(p.rgbReserved, 255);
  // The hidden blue layer leaves white.
  EXPECT_EQ(At(pic, 5, 3).rgbRed, 255);
  // Blue is 255 in white and in the hidden layer alike; the red check above is the one that tells
  // them apart.
  EXPECT_EQ(At(pic, 5, 3).rgbBlue, 255);
  EXPECT_EQ(At(pic, 0, 0).rgbGreen, 255);
}

TEST(CanvasCompose, MergesKeepOrDropHiddenLayers) {
  CQVCanvas c;
  MakeThreeLayers(c);
  c.GetLayeredManage().GetLayer(1)->SetAlpha(100);
  c.GetLayeredManage().GetLayer(2)->SetVisible(false);
  CKXImage before;
  // The reference for both merges. It is taken while all three layers still exist, and since the
  // hidden layer is not drawn, keeping or dropping it must give the same canvas pixels.
  ASSERT_TRUE(c.MergeAllLayerToImage(before));

  ASSERT_TRUE(c.MergeAllVisibleLayerToCanvas());
  ASSERT_EQ(c.LayerListCount(), 2);  // the hidden blue layer stays
  // Blue moves down from index 2 to 1 when red goes into the canvas, and it must still be hidden.
  EXPECT_FALSE(c.GetLayeredManage().GetLayer(1)->GetVisible());
  EXPECT_TRUE(Same(c.GetCanvasLayer()->Image(), before));
  EXPECT_TRUE(c.IsCanvasLayer());

  // Brings back red's alpha of 100 and blue's hidden state as well as the count. If either were
  // lost, the second merge would no longer match the reference.
  ASSERT_TRUE(c.Undo());
  ASSERT_EQ(c.LayerListCount(), 3);
  ASSERT_TRUE(c.MergeAllLayerToCanvas());
  EXPECT_EQ(c.LayerListCount(), 1);
  EXPECT_TRUE(Same(c.GetCanvasLayer()->Image(), before));
  EXPECT_FALSE(c.MergeAllLayerToCanvas());  // nothing left to merge
}

TEST(CanvasCompose, SeamlessMergeBlendsPictureLayersIntoTheCanvas) {
  // A grey canvas, a red checkered picture layer on it, a hidden layer and
  // a text layer beside it.
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(100, 100, 100), 48, 40));
  CKXImage cloth = Solid(16, 16, Rgb(200, 60, 60));
  // Neighbours alternate between red 200 and 220, which gives the step of 20 that is looked for
  // after the merge.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if ((x + y) % 2) cloth.SetPixelColor(x, y, Rgb(220, 80, 80), true);
  // The cloth covers x 8 to 23 and y 10 to 25 of the canvas; the seam is measured along its top
  // and bottom rows.
  c.AddLayerImage(cloth)->SetReal(CKXPointF(8, 10));
  c.AddLayerImage(Solid(6, 6, Rgb(0, 0, 255)))->SetVisible(false);
  CLayerInfo* text = c.AddLayerImage(Solid(4, 4, Rgb(0, 255, 0)));
  text->SetType(LAYER_TEXT);
  text->SetReal(CKXPointF(36, 4));
  CKXImage plain;
  // The ordinary merge serves as the yardstick for the seam, so it goes into a separate picture
  // and leaves the layers in place.
  ASSERT_TRUE(c.MergeAllLayerToImage(plain));
  auto before = Fingerprint(c);
  // Counted after all layers are added, so that the merge alone accounts for the one further step
  // expected below.
  const int steps = c.GetHistory().Count();

  ASSERT_TRUE(c.SeamlessMergeToCanvas());
  // Canvas, cloth, hidden layer and text make four; the cloth and the text go into the canvas,
  // which leaves two.
  ASSERT_EQ(c.LayerListCount(), 2);  // the hidden layer stays above
  EXPECT_FALSE(c.GetLayeredManage().GetLayer(1)->GetVisible());
  EXPECT_TRUE(c.IsCanvasLayer());
  const CKXImage& merged = c.GetCanvasLayer()->Image();
  ASSERT_EQ(merged.GetWidth(), 48u);
  // The layer's edge meets the grey: far nearer to it than the plain merge.
  double seam = 0, paste = 0;
  for (int x = 8; x < 24; ++x)
    for (int y : {10, 25}) {
      seam += std::abs(At(merged, x, y).rgbRed - 100);
      paste += std::abs(At(plain, x, y).rgbRed - 100);
    }
  // Pasted plainly, each row is off by 8 * 100 + 8 * 120 = 1760, or 3520 for both. The blended
  // seam must stay below 1173, about 37 per pixel instead of 110.
  EXPECT_LT(seam, paste / 3);
  // Its checkers stay: neighbours inside still differ by about 20.
  for (int x = 12; x < 20; ++x) EXPECT_NEAR(std::abs(At(merged, x + 1, 18).rgbRed - At(merged, x, 18).rgbRed), 20, 5);
  // The text layer is drawn as it is; the canvas away from both is untouched.
  EXPECT_TRUE(At(merged, 37, 5).rgbGreen == 255 && At(merged, 37, 5).rgbRed == 0);
  EXPECT_EQ(At(merged, 44, 36).rgbRed, 100);
  EXPECT_EQ(At(merged, 2, 2).rgbReserved, 255);
  // Only the hidden layer is left above the canvas, so the composed picture has to equal the
  // canvas layer itself.
  EXPECT_TRUE(Same(c.GetImageCanvas(), merged));

  // One step: undo brings the layers back exactly.
  EXPECT_EQ(c.GetHistory().Count(), steps + 1);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(Fingerprint(c), before);

  // Nothing visible above the canvas, or no layer above it: refused.
  for (int i = 1; i < c.LayerListCount(); ++i) c.GetLayeredManage().GetLayer(i)->SetVisible(false);
  // Hiding the layers changed their attributes, so the earlier fingerprint no longer applies and a
  // new one is taken.
  before = Fingerprint(c);
  // After the undo above, a new step could take the place of the undone one and leave the count as
  // it was. The position would still show it.
  const int position = c.GetHistory().GetPosition();
  EXPECT_FALSE(c.SeamlessMergeToCanvas());
  EXPECT_EQ(Fingerprint(c), before);
  EXPECT_EQ(c.GetHistory().GetPosition(), position);
  CQVCanvas single;
  ASSERT_TRUE(single.CreateCanvas(Rgb(1, 2, 3), 4, 4));
  EXPECT_FALSE(single.SeamlessMergeToCanvas());
}

TEST(CanvasCompose, ShadowIsDrawnAtItsOffsetBelowTheLayer) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 8, 8));
  CLayerInfo* l = c.AddLayerImage(Solid(2, 2, Rgb(0, 0, 255)));
  l->SetReal(CKXPointF(1, 1));
  l->Shadow().bOn = 1;
  l->Shadow().nX = 2;
  l->Shadow().nY = 1;
  // The layer covers x and y from 1 to 2, so the offset (2, 1) puts the shadow at x 3 to 4, y 2 to
  // 3. The pixel (4, 3) is its far corner and (5, 3) lies just outside.
  l->Shadow().color = Rgb(0, 0, 0, 255);
  ASSERT_TRUE(c.UpdateCanvas());
  const CKXImage& pic = c.GetImageCanvas();
  EXPECT_EQ(At(pic, 1, 1).rgbBlue, 255);  // layer
  EXPECT_EQ(At(pic, 2, 2).rgbBlue, 255);  // layer over its shadow
  RGBQUAD s = At(pic, 4, 3);              // shadow only
  EXPECT_EQ(s.rgbRed + s.rgbGreen + s.rgbBlue, 0);
  EXPECT_EQ(At(pic, 3, 1).rgbRed, 255);   // right of the layer, above the shadow
  EXPECT_EQ(At(pic, 5, 3).rgbRed, 255);   // past the shadow
  // A half-transparent shadow colour darkens by half.
  l->Shadow().color = Rgb(0, 0, 0, 128);
  // The shadow picture was made with the opaque colour. It is dropped before composing so that the
  // new colour takes effect.
  l->DestoryImageShadow();
  c.UpdateCanvas();
  // Black at 128 over white leaves 255 * 127 / 255 = 127.
  EXPECT_EQ(At(c.GetImageCanvas(), 4, 3).rgbRed, 127);
}

TEST(CanvasCompose, InsertCanvasPutsANewBackgroundBelowEverything) {
  CQVCanvas c;
  MakeThreeLayers(c);
  auto before = Fingerprint(c);
  ASSERT_TRUE(c.InsertCanvas(Rgb(0, 255, 0), 10, 7));
  CLayeredManage& m = c.GetLayeredManage();
  ASSERT_EQ(m.GetCount(), 4);
  EXPECT_EQ(m.GetLayer(0)->GetType(), LAYER_CANVAS);
  EXPECT_EQ(m.GetLayer(1)->GetType(), LAYER_IMAGE);  // the old canvas
  // The old canvas keeps its own 8 x 6 size as a picture layer, while the canvas as a whole takes
  // the size of the new background.
  EXPECT_EQ(m.GetLayer(1)->GetWidth(), 8);
  EXPECT_EQ(c.GetWidth(), 10);
  EXPECT_EQ(c.GetHeight(), 7);
  const CKXImage& pic = c.GetImageCanvas();
  // This is the last pixel of the 10 x 7 background, outside the old 8 x 6 canvas, so the green
  // shows.
  EXPECT_EQ(At(pic, 9, 6).rgbGreen, 255);
  EXPECT_EQ(At(pic, 9, 6).rgbRed, 0);
  EXPECT_EQ(At(pic, 7, 5).rgbRed, 255);  // old white canvas still on top there
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(Fingerprint(c), before);
}

TEST(CanvasCompose, ExpandLayerCoversTheCanvasFromItsPlace) {
  CQVCanvas c;
  MakeThreeLayers(c);
  c.SetCurrentLayer(1);
  // The layer is made a text layer before the fingerprint is taken: expanding must turn it into a
  // picture layer, and undo must bring the text type back.
  c.GetCurrentLayer()->SetType(LAYER_TEXT);
  auto before = Fingerprint(c);
  // The fill has alpha 0, so the alpha checks below can tell added area from the layer's own
  // opaque pixels. The red square keeps its place on the canvas at (1, 1) to (2, 2), although the
  // layer now starts at (0, 0).
  ASSERT_TRUE(c.ExpandLayer(Rgb(255, 255, 255, 0), 8, 6));
  CLayerInfo* l = c.GetCurrentLayer();
  EXPECT_EQ(l->GetReal(), CKXPointF(0, 0));
  EXPECT_EQ(l->GetWidth(), 8);
  EXPECT_EQ(l->GetHeight(), 6);
  EXPECT_EQ(l->GetType(), LAYER_IMAGE);
  EXPECT_EQ(At(l->Image(), 1, 1).rgbRed, 255);
  EXPECT_EQ(At(l->Image(), 2, 2).rgbReserved, 255);
  EXPECT_EQ(At(l->Image(), 0, 0).rgbReserved, 0);
  EXPECT_EQ(At(l->Image(), 3, 1).rgbReserved, 0);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(Fingerprint(c), before);
  // The canvas layer expanded: the canvas grows with it.
  c.SetCurrentLayer(0);
  ASSERT_TRUE(c.ExpandLayer(Rgb(0, 0, 0, 255), 10, 9));
  EXPECT_EQ(c.GetWidth(), 10);
  EXPECT_EQ(c.GetHeight(), 9);
  // The pixel (9, 8) is the new far corner and takes the black fill; (7, 5) was the old far corner
  // and stays white.
  EXPECT_EQ(At(c.GetCanvasLayer()->Image(), 9, 8).rgbRed, 0);
  EXPECT_EQ(At(c.GetCanvasLayer()->Image(), 7, 5).rgbRed, 255);
  ASSERT_TRUE(c.Undo());
  EXPECT_EQ(c.GetWidth(), 8);
  // Without a layer there is nothing to expand.
  CQVCanvas empty;
  EXPECT_FALSE(empty.ExpandLayer(Rgb(0, 0, 0), 4, 4));
}

TEST(CanvasCompose, ATwentyFourBitPictureBecomesTheCanvasLayerAsACopyWouldMakeIt) {
  // Kind 0 is a plain picture, 1 adds an alpha channel with one changed pixel, and 2 sets a
  // transparent colour.
  for (int kind : {0, 1, 2}) {
    CKXImage pic;
    ASSERT_TRUE(pic.Create(40, 30, 24));
    // The largest values are 39 * 6 = 234, 29 * 8 = 232 and 39 + 29 = 68, so nothing wraps in a
    // byte and no two pixels share a colour. RGBQUAD lists blue first, so the pixel at 2, 2 is
    // {12, 16, 4}, the only one that matches the transparent colour of kind 2.
    for (long y = 0; y < 30; ++y)
      for (long x = 0; x < 40; ++x) pic.SetPixelColor(x, y, RGBQUAD{BYTE(x * 6), BYTE(y * 8), BYTE(x + y), 0});
    pic.SetJpegQuality(66);
    pic.SetXDPI(150);
    if (kind == 1) {
      pic.AlphaCreate();
      pic.AlphaSet(3, 4, 17);
    }
    if (kind == 2) pic.SetTransColor(RGBQUAD{12, 16, 4, 0});  // the pixel at 2, 2
    CKXImage expected;
    // The reference goes the long way round: a full copy, then the conversion to 32-bit. Creating
    // the canvas must give the same result by whatever route it takes.
    ASSERT_TRUE(expected.Copy(pic));
    ASSERT_TRUE(CLayerInfo::MakeBGRA(expected));
    CQVCanvas c;
    ASSERT_TRUE(c.CreateCanvas(pic)) << kind;
    const CKXImage& got = c.GetCanvasLayer()->Image();
    EXPECT_TRUE(Same(got, expected)) << kind;
    EXPECT_EQ(got.GetBpp(), 32);
    EXPECT_EQ(got.GetJpegQuality(), 66);
    EXPECT_EQ(got.GetXDPI(), 150);
    EXPECT_EQ(c.GetJpegQuality(), 66);
    if (kind == 1) {
      EXPECT_EQ(got.GetPixelColor(3, 4, true).rgbReserved, 17);
    }
  }
  // A quality chosen later is the one the composed picture and saves carry.
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(PrintBase(8, 6)));
  // The base picture brought 77 with it; the later choice must replace it in the merged output and
  // in the composed picture alike.
  c.SetJpegQuality(40);
  CKXImage out;
  ASSERT_TRUE(c.MergeAllLayerToImage(out));
  EXPECT_EQ(out.GetJpegQuality(), 40);
  EXPECT_EQ(c.GetImageCanvas().GetJpegQuality(), 40);
}

TEST(CanvasCompose, SavedPictureKeepsPixelsQualityAndResolution) {
  std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(PrintBase(8, 6)));
  c.AddLayerImage(Solid(2, 2, Rgb(255, 0, 0)))->SetReal(CKXPointF(1, 1));
  std::u16string png = W(dir + "/out.png");
  // PNG is lossless, so the picture read back can be compared exactly, which a JPEG would not
  // allow.
  ASSERT_TRUE(c.SaveToImage(png.c_str()));
  CKXImage back;
  ASSERT_TRUE(back.LoadFile(png.c_str()));
  // The composed picture is 32-bit, so the loaded one is brought to the same form before the two
  // are compared.
  CLayerInfo::MakeBGRA(back);
  EXPECT_TRUE(Same(back, c.GetImageCanvas()));
  // PNG stores the resolution in whole pixels per metre: 300 dpi becomes 11811, which is 299.9994
  // dpi again, so getting 300 back depends on rounding.
  EXPECT_EQ(back.GetXDPI(), 300);
  EXPECT_EQ(c.GetImageCanvas().GetJpegQuality(), 77);
  // The name still contains .png, but its last extension is unknown, and that is enough to refuse
  // it.
  std::u16string bad = png + u".nosuchtype";
  EXPECT_FALSE(c.SaveToImage(bad.c_str()));
  EXPECT_FALSE(c.SaveToImage(nullptr));
}

TEST(CanvasCompose, ExportedLayerIsTheLayerAsShown) {
  std::string dir = TempDir();
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 50, 50));
  CLayerInfo* l = c.AddLayerImage(Solid(10, 4, Rgb(0, 128, 0)));
  // A quarter turn makes the 10 x 4 layer 4 x 10 as shown. The export must have that turned size,
  // not the size of the layer's stored picture.
  l->Rotate(CQVCanvas::QuarterTurn(0.f, -1));
  std::u16string path = W(dir + "/layer.png");
  ASSERT_TRUE(c.ExportCurrentLayer(path.c_str(), CXIMAGE_FORMAT_PNG));
  CKXImage back;
  ASSERT_TRUE(back.LoadFile(path.c_str()));
  EXPECT_EQ(back.GetWidth(), 4u);
  EXPECT_EQ(back.GetHeight(), 10u);
  // Row 5 exists only in the turned picture, as the unturned one has just 4 rows.
  EXPECT_EQ(back.GetPixelColor(1, 5, true).rgbGreen, 128);
}

TEST(CanvasCompose, CropAndResizeMoveAndScaleEveryLayer) {
  CQVCanvas c;
  MakeThreeLayers(c);
  // Right and bottom are exclusive: 7 - 1 = 6 wide and 5 - 1 = 4 high. Each layer moves by (-1,
  // -1), so blue goes from (4, 2) to (3, 1).
  ASSERT_TRUE(c.CropCanvas(1, 1, 7, 5));
  EXPECT_EQ(c.GetWidth(), 6);
  EXPECT_EQ(c.GetHeight(), 4);
  EXPECT_EQ(c.GetLayeredManage().GetLayer(1)->GetReal(), CKXPointF(0, 0));
  EXPECT_EQ(c.GetLayeredManage().GetLayer(2)->GetReal(), CKXPointF(3, 1));
  EXPECT_EQ(At(c.GetImageCanvas(), 0, 0).rgbGreen, 0);  // red layer now at the corner
  // The canvas is 6 x 4 by now, so a right edge of 7 lies outside it.
  EXPECT_FALSE(c.CropCanvas(0, 0, 7, 4));                // beyond the canvas
  EXPECT_FALSE(c.CropCanvas(2, 2, 2, 3));                // empty
  // From 6 x 4 to 12 x 8 is a factor of 2 both ways: blue goes from (3, 1) to (6, 2) and from 3 x
  // 2 to 6 x 4, which puts (8, 4) inside it.
  ASSERT_TRUE(c.ResizeCanvas(12, 8, 150));
  EXPECT_EQ(c.GetWidth(), 12);
  EXPECT_EQ(c.GetGeometry().nXDPI, 150);
  CLayerInfo* blue = c.GetLayeredManage().GetLayer(2);
  EXPECT_EQ(blue->GetReal(), CKXPointF(6, 2));
  EXPECT_EQ(blue->GetWidth(), 6);
  EXPECT_EQ(blue->GetHeight(), 4);
  EXPECT_EQ(At(c.GetImageCanvas(), 8, 4).rgbBlue, 255);
  EXPECT_EQ(At(c.GetImageCanvas(), 8, 4).rgbRed, 0);
}

TEST(CanvasCompose, ExportTypeCodesWriteTheirFormats) {
  std::string probe;
  if (kxc::Run({"/usr/bin/identify", "-version"}, &probe) != 0) GTEST_SKIP() << "ImageMagick identify is missing";
  std::string dir = TempDir();
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(PrintBase(16, 12)));
  // The layer is smaller than the 16 x 12 canvas, so the size 6 4 reported below proves that the
  // layer alone was written.
  c.AddLayerImage(Solid(6, 4, Rgb(200, 10, 10, 128)));
  struct Case { DWORD type; const char* ext; const char* magick; };
  // The last: the type code decides the format, whatever the name says.
  const Case cases[] = {{4, "png", "PNG"}, {3, "jpg", "JPEG"}, {2, "gif", "GIF"},  {1, "bmp", "BMP"},
                        {5, "ico", "ICO"}, {7, "tga", "TGA"},  {21, "webp", "WEBP"}, {3, "png", "JPEG"}};
  for (const Case& k : cases) {
    // The type code is part of the name, so the JPEG written under a .png name does not overwrite
    // another case's file.
    std::string path = dir + "/layer_" + std::to_string(k.type) + "." + k.ext;
    ASSERT_TRUE(c.ExportCurrentLayer(W(path).c_str(), k.type)) << k.magick;
    std::string out;
    ASSERT_EQ(kxc::Run({"/usr/bin/identify", "-format", "%m %w %h\n", path}, &out), 0) << k.magick;
    // ImageMagick names version-3 BMP files "BMP3".
    std::string first = out.substr(0, out.find('\n'));
    // Only as many letters as expected are compared, so "BMP3 6 4" gives "BMP" and passes.
    EXPECT_EQ(first.substr(0, first.find(' ')).substr(0, strlen(k.magick)), k.magick) << first;
    EXPECT_EQ(first.substr(first.find(' ')), " 6 4") << k.magick;
  }
  EXPECT_FALSE(c.ExportCurrentLayer(W(dir + "/x.unknown").c_str(), 0));
  // The merged canvas keeps the canvas's JPEG quality and resolution.
  std::string jpg = dir + "/canvas.jpg";
  ASSERT_TRUE(c.SaveToImage(W(jpg).c_str()));
  std::string out;
  ASSERT_EQ(kxc::Run({"/usr/bin/identify", "-format", "%Q %x %w", jpg}, &out), 0);
  EXPECT_EQ(out.substr(0, 2), "77");
  // The text is searched rather than compared whole, because identify may print a unit after the
  // number. The width of 16 cannot supply the 300.
  EXPECT_NE(out.find("300"), std::string::npos) << out;
}

TEST(CanvasCompose, ZoomedCacheTakesLayersAtItsScale) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 20, 10));
  c.SetZoom(0.5f);
  ASSERT_TRUE(c.CreateCanvasCache());
  EXPECT_EQ(c.GetImageCanvasCache().GetWidth(), 10u);
  // Straight into the list: the cache stays as it was made.
  CLayerInfo* l = c.GetLayeredManage().AddLayer();
  l->SetImage(Solid(4, 4, Rgb(0, 0, 0)));
  l->SetReal(CKXPointF(8, 2));
  // At zoom 0.5 the 4 x 4 layer at (8, 2) becomes 2 x 2 at (4, 1). The checks take its two
  // opposite corners and the pixels just left and right of it.
  ASSERT_TRUE(c.DrawLayerOnCanvasCache(l));
  const CKXImage& cache = c.GetImageCanvasCache();
  EXPECT_EQ(At(cache, 4, 1).rgbRed, 0);
  EXPECT_EQ(At(cache, 5, 2).rgbRed, 0);
  EXPECT_EQ(At(cache, 6, 1).rgbRed, 255);
  EXPECT_EQ(At(cache, 3, 1).rgbRed, 255);
}

TEST(CanvasCompose, FailedLoadsLeaveTheCanvasAsItWas) {
  CQVCanvas c;
  MakeThreeLayers(c);
  auto before = Fingerprint(c);
  std::string dir = TempDir();
  std::string junk = dir + "/junk.png";
  FILE* f = std::fopen(junk.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a picture", f);
  std::fclose(f);
  EXPECT_FALSE(c.CreateCanvas(W(dir + "/missing.png").c_str()));
  EXPECT_FALSE(c.CreateCanvas(W(junk).c_str()));
  EXPECT_FALSE(c.AddLayerImage(W(junk).c_str()));
  EXPECT_FALSE(c.CreateCanvas(Rgb(0, 0, 0), 0, 10));
  EXPECT_EQ(c.NewLayer(Rgb(0, 0, 0), -1, 3), nullptr);
  EXPECT_EQ(Fingerprint(c), before);
  // The fixture hands over an empty history, so a step recorded by any of the refused calls would
  // show here.
  EXPECT_EQ(c.GetHistory().Count(), 0);
}

TEST(CanvasCompose, ABottomLayerCoveringThePictureComposesAsOverOnNothing) {
  // The same layer at 0,0 and moved by a pixel: the first is copied in one
  // pass, the second blended; the pixels they share must agree, clear ones
  // coming out as 0,0,0,0.
  CKXImage pic = Solid(6, 4, Rgb(10, 20, 30));
  // Four bytes per pixel with alpha as the fourth: this is the alpha of the pixel at x 2 in row 1
  // from the top.
  kxm::RowTop(pic, 1)[2 * 4 + 3] = 0;    // clear, with colour left in it
  kxm::RowTop(pic, 2)[3 * 4 + 3] = 128;  // half covered
  CQVCanvas copied;
  ASSERT_TRUE(copied.CreateCanvas(pic));
  // One column wider, with a clear first column. The rows are copied in one pixel further right,
  // and the layer's place at x = -1 cancels that, so both canvases show the same pixels.
  CKXImage shifted = Solid(7, 4, Rgb(0, 0, 0, 0));
  for (int y = 0; y < 4; ++y) std::memcpy(kxm::RowTop(shifted, y) + 4, kxm::RowTop(pic, y), 6 * 4);
  CQVCanvas blended;
  ASSERT_TRUE(blended.CreateCanvas(Solid(6, 4, Rgb(0, 0, 0, 0))));
  CLayerInfo* top = blended.GetLayeredManage().AddLayer();
  ASSERT_TRUE(top->SetImage(shifted));
  top->SetReal(CKXPointF(-1, 0));
  // Hidden so that the shifted layer is the lowest one drawn and, like the other canvas's picture,
  // is composed over nothing.
  blended.GetLayeredManage().GetCanvasLayer()->SetVisible(false);
  ASSERT_TRUE(copied.UpdateCanvas());
  ASSERT_TRUE(blended.UpdateCanvas());
  EXPECT_TRUE(Same(copied.GetImageCanvas(), blended.GetImageCanvas()));
  const RGBQUAD clear = At(copied.GetImageCanvas(), 2, 1);
  EXPECT_EQ(clear.rgbRed | clear.rgbGreen | clear.rgbBlue | clear.rgbReserved, 0);
  EXPECT_EQ(At(copied.GetImageCanvas(), 3, 2).rgbReserved, 128);
  // Colours are not multiplied by alpha: red stays 10 at half cover, where a multiplied value
  // would be about 5.
  EXPECT_EQ(At(copied.GetImageCanvas(), 3, 2).rgbRed, 10);
}

TEST(CanvasCompose, TakingAPictureOverLeavesTheSourceEmpty) {
  CKXImage pic;
  ASSERT_TRUE(pic.Create(5, 3, 24));
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Solid(5, 3, Rgb(1, 2, 3))));
  ASSERT_TRUE(c.TakeLayerPicture(c.GetCanvasLayer()->GetId(), pic, true));
  // The pixels are handed over rather than copied, so a caller must not go on using the picture
  // after a successful call.
  EXPECT_FALSE(pic.IsValid());
  EXPECT_EQ(c.GetCanvasLayer()->Image().GetBpp(), 32u);
  EXPECT_TRUE(c.GetCanvasLayer()->BackupPicture().IsValid());
  CKXImage none;
  EXPECT_FALSE(c.TakeLayerPicture(c.GetCanvasLayer()->GetId(), none, true));
}

TEST(CanvasShapes, APageIsLaidOverItsPhotosOnlyWhereEverySlotShowsThrough) {
  // A 100 x 80 page; slots are clear 20 x 20 shape layers, one in the middle.
  struct Slot {
    float x, y;
    int kind;
  };
  struct Case {
    const char* what;
    BYTE canvasAlpha;
    bool hole;  // the page cleared under the middle slot
    std::vector<Slot> slots;
    bool transparent;
  } const cases[] = {
      {"no slots", 0, false, {}, false},
      {"clear slot on an opaque page", 255, false, {{40, 30, LAYER_SHAPE}}, false},
      {"clear slot on a clear page", 0, false, {{40, 30, LAYER_SHAPE}}, true},
      {"slot over a hole", 255, true, {{40, 30, LAYER_SLOT}}, true},
      {"one slot over the hole, one covered", 255, true, {{40, 30, LAYER_SHAPE}, {5, 5, LAYER_SHAPE}}, false},
      {"a slot off the page does not count", 255, true, {{40, 30, LAYER_SHAPE}, {300, 5, LAYER_SHAPE}}, true},
      {"a picture layer is no slot", 255, false, {{40, 30, LAYER_IMAGE}}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CQVCanvas c;
    ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 100, 80, 96, k.canvasAlpha));
    // The hole is exactly the middle slot, x 40 to 59 and y 30 to 49. With 30 rows above and 30
    // below, it is the same whether rows count from the top or the bottom.
    if (k.hole) c.GetCanvasLayer()->Image().SetRectColor(40, 30, 60, 50, Rgb(0, 0, 0, 0), true);
    for (const Slot& s : k.slots) {
      CLayerInfo* l = c.AddLayerImage(Solid(20, 20, Rgb(0, 0, 0, 0)));
      ASSERT_NE(l, nullptr);
      l->SetType(s.kind);
      // This moves the current layer, which is the one just added, so it has to run before the
      // next slot is added.
      c.SetRealPoint(CKXPointF(s.x, s.y));
    }
    EXPECT_EQ(c.GetShapeIsTransparent(), k.transparent);
  }
  // A filled shape covers its own hole.
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 100, 80, 96, 0));
  // The page is fully clear here, so only the shape's own alpha of 200 can make the answer false.
  c.AddLayerImage(Solid(20, 20, Rgb(0, 192, 255, 200)))->SetType(LAYER_SHAPE);
  EXPECT_FALSE(c.GetShapeIsTransparent());
}
