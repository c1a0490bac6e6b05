// How the page view composes a page: the free layout's cells, fit and
// positions (signed bounds, degrees), kept text and material layers and one
// watermark across template changes, the frame overlay made from each
// template's own picture, failed openings that keep the page, render results
// of a free scene, canvas resizes and material pictures.
#include <cmath>

#include "tools/layout/page/tests/page_view_test_env.h"

namespace {

using namespace pagetest;

// Each test starts with the watermark switched on, because the flag belongs to the application
// object that the tests share and several of them change it. TearDown removes the stubbed random
// draw, so a fixed draw set in one test cannot reach the next.
class PageCompositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Init();
    theToolsApp.m_bAddWatermark = 1;
  }
  void TearDown() override { SetRangeDraw(nullptr); }
};

// Reinterprets the string's own buffer without copying it, so the pointer is good only while the
// string lives. In calls such as W(U(path)) the temporary lasts until the end of the full
// expression, which covers the call.
const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }

// ---------------------------------------------------------------- arithmetic

TEST_F(PageCompositionTest, GridCellOfTheNthPicture) {
  // The cell index is n modulo columns x rows, filled row by row. With 3 x 2, n = 7 gives 7 % 6 =
  // 1, so column 1, row 0; n = 5 gives column 2, row 1. Counts below 1, as in the last case, act
  // as 1.
  struct Case {
    int columns, rows, n, column, row;
  } cases[] = {{3, 2, 7, 1, 0}, {3, 2, 6, 0, 0}, {3, 2, 5, 2, 1}, {3, 2, 1, 1, 0}, {1, 1, 4, 0, 0}, {0, -2, 3, 0, 0}};
  for (const Case& k : cases) {
    ST_FreeCanvas c;
    c.W = 900;
    c.H = 600;
    c.s = 0.5f;
    c.columns = k.columns;
    c.rows = k.rows;
    const ST_FreeCell cell = FreeLayoutCell(c, k.n);
    EXPECT_EQ(cell.column, k.column) << k.columns << "x" << k.rows << " n " << k.n;
    EXPECT_EQ(cell.row, k.row) << k.columns << "x" << k.rows << " n " << k.n;
    // The integer division comes before the zoom: 900 / 3 = 300, times 0.5 gives 150. The max
    // mirrors the rule for counts below 1 and keeps this expectation from dividing by zero.
    EXPECT_EQ(cell.cw, int(float(900 / std::max(1, k.columns)) * 0.5f));
  }
}

TEST_F(PageCompositionTest, FitOnlyReducesAndCountsOnTheDrawnSizes) {
  // The result is a divisor, picture size over drawn size: 800 / 400 = 2 here, and 900 / 300 = 3
  // for the tall picture. A value above 1 therefore means reducing.
  EXPECT_DOUBLE_EQ(FreeLayoutFit(800, 600, 400, 300), 2.0) << "wide: by the first size";
  EXPECT_DOUBLE_EQ(FreeLayoutFit(300, 900, 400, 300), 3.0) << "tall: by the second";
  EXPECT_LE(FreeLayoutFit(200, 100, 300, 400), 1.0) << "a small picture keeps its size";
  EXPECT_GT(FreeLayoutFit(200, 100, 0, -5), 1.0) << "sizes below 1 count as 1";
}

TEST_F(PageCompositionTest, PositionsOfTheOrderedAndUnorderedLayouts) {
  // Every draw now returns its lower bound, which makes the random part of a position a constant
  // the table below can include.
  SetRangeDraw([](int a, int) { return a; });
  ST_FreeCanvas c;
  c.W = 1000;
  c.H = 600;
  c.s = 0.5f;
  c.left = 40;
  c.top = 30;
  // pw and ph are picture sizes before the zoom, while x and y are view positions after it. First
  // case: x = 166 + 40 + 10 + 5 = 221, where 166 is int(333 * 0.5), 40 the left offset and 10 is 2
  // % of 500. Second case: the picture is 50 wide when zoomed, so centring adds (500 - 50) / 2 =
  // 225.
  struct Case {
    int columns, rows;
    bool unordered;
    int pw, ph;
    float x, y;
  } cases[] = {
      // 3 x 3: start offsets 2 % of the canvas; the cell of n = 1 is column 1.
      {3, 3, false, 100, 80, float(166 + 40 + 10) + 5, float(0 + 30 + 6) + 5},
      // One column: centred across the canvas (n = 1 is then row 1).
      {1, 3, false, 100, 80, float(0 + 40 + int(float(500 - 50) * 0.5f)) + 5, float(100 + 30 + 6) + 5},
      // Two columns: 10 % of the canvas height; one row: centred down it.
      {2, 1, false, 100, 80, float(250 + 40 + int(0.5f * 0.1f * 600)) + 5, float(0 + 30 + int(float(300 - 40) * 0.5f)) + 5},
      // Unordered: drawn from 10; a picture wider than the canvas lies at 10 x zoom.
      {3, 2, true, 1200, 100, 10 * 0.5f + 40, 10 * 0.5f + 30},
  };
  for (const Case& k : cases) {
    c.columns = k.columns;
    c.rows = k.rows;
    c.unordered = k.unordered;
    const CKXPointF at = FreeLayoutPosition(c, FreeLayoutCell(c, 1), k.pw, k.ph);
    EXPECT_FLOAT_EQ(at.x, k.x) << k.columns << "x" << k.rows << (k.unordered ? " unordered" : "");
    EXPECT_FLOAT_EQ(at.y, k.y) << k.columns << "x" << k.rows << (k.unordered ? " unordered" : "");
  }
  // Ordered positions stay inside the canvas.
  c.columns = 3;
  c.rows = 2;
  c.unordered = false;
  // n = 5 is the last cell, column 2 of row 1. By the sums above this picture would start near x =
  // 387 and y = 191, beyond the limits of 340 and 180 that keep its right and bottom edges on the
  // canvas, so the position has to be pulled back.
  const CKXPointF far = FreeLayoutPosition(c, FreeLayoutCell(c, 5), 400, 300);
  EXPECT_LE(far.x, (1000 - 400) * 0.5f + 40);
  EXPECT_LE(far.y, (600 - 300) * 0.5f + 30);
}

TEST_F(PageCompositionTest, AnglesAreSignedDegrees) {
  EXPECT_NEAR(DegreesToRadians(90), M_PI / 2, 1e-6);
  // Sines and cosines are compared, not the radians themselves, since 330 and -30 lie a full turn
  // apart and only need to draw alike.
  EXPECT_NEAR(std::sin(DegreesToRadians(330)), std::sin(DegreesToRadians(-30)), 1e-6);
  EXPECT_NEAR(std::cos(DegreesToRadians(390)), std::cos(DegreesToRadians(30)), 1e-6);
  bool negative = false;
  // Both bounds may be drawn. Nearly half the whole degrees in the range are negative, so 400 even
  // draws without a negative one are practically impossible.
  for (int i = 0; i < 400; ++i) {
    const int d = DrawInRange(-30, 30);
    ASSERT_GE(d, -30);
    ASSERT_LE(d, 30);
    negative |= d < 0;
  }
  EXPECT_TRUE(negative);
  // A range of one value gives that value, and a reversed range gives its first bound instead of
  // being swapped.
  EXPECT_EQ(DrawInRange(5, 5), 5);
  EXPECT_EQ(DrawInRange(7, 3), 7);
  EXPECT_EQ(SlotFileOf(u"/d/Page/Collage_04.webp"), u"/d/Page/Collage_04.xml");
  // A dot in a folder name is no extension: the ending is appended to the file name, and the path
  // is not cut at "/d.x".
  EXPECT_EQ(SlotFileOf(u"/d.x/card"), u"/d.x/card.xml");
}

// ---------------------------------------------------------------- templates

TEST_F(PageCompositionTest, TemplateChangeKeepsTextAndMaterialAboveTheNewSlotsWithOneWatermark) {
  QTemporaryDir dir;
  const QString a = WritePage(dir.path(), "a", 400, 300, {{20, 20, 150, 100}, {220, 20, 150, 100}});
  // The second template differs from the first in both size and slot count, so the checks after
  // the change cannot pass on leftovers of the first.
  const QString b = WritePage(dir.path(), "b", 800, 600, {{10, 10, 200, 150}, {300, 10, 200, 150}, {10, 300, 200, 150}});
  QImage m(90, 60, QImage::Format_RGB32);
  m.fill(Qt::yellow);
  m.save(dir.filePath("m.png"));
  FakePageWindow w;
  w.pages.m_nSCT = 2;
  ASSERT_TRUE(w.view.OpenTemplate(W(U(a))));
  CQVCanvas& c = w.view.GetCanvas();
  EXPECT_EQ(CountKind(c, LAYER_WATERMARK), 1);
  CWordArtInfo art;
  art.m_strText = TStringW(u"Kept");
  ASSERT_TRUE(w.view.AddTextLayer(art));
  ASSERT_TRUE(w.view.AddPictureLayer(W(U(dir.filePath("m.png")))));
  ASSERT_TRUE(w.view.AddFreePictureLayer(Solid(50, 50, 1, 2, 3)));
  ASSERT_TRUE(w.view.OpenTemplate(W(U(b))));
  EXPECT_EQ(c.GetWidth(), 800);
  EXPECT_EQ(CountKind(c, LAYER_SLOT), 3);
  EXPECT_EQ(CountKind(c, LAYER_IMAGE), 0) << "free pictures go";
  EXPECT_EQ(CountKind(c, LAYER_FRAME_OVERLAY), 1);
  EXPECT_EQ(CountKind(c, LAYER_WATERMARK), 1);
  CLayeredManage& mgr = c.GetLayeredManage();
  // Higher indexes lie further up. From the top the stack must be watermark, material, text, frame
  // overlay, with the slots below; the free picture added last is gone.
  const int n = mgr.GetCount();
  EXPECT_EQ(mgr.GetLayer(n - 1)->GetType(), LAYER_WATERMARK);
  EXPECT_EQ(mgr.GetLayer(n - 3)->GetType(), LAYER_TEXT) << "kept in their old order";
  EXPECT_EQ(mgr.GetLayer(n - 2)->GetType(), LAYER_MATERIAL);
  EXPECT_EQ(mgr.GetLayer(n - 4)->GetType(), LAYER_FRAME_OVERLAY) << "kept layers lie above the frame";
  CLayerInfo* text = Nth(c, LAYER_TEXT);
  // The text was added on a 400 x 300 canvas, so its place has to be worked out again for 800 x
  // 600. The floor keeps it on whole pixels.
  EXPECT_FLOAT_EQ(text->GetReal().x, std::floor((800 - text->GetWidth()) * 0.5f)) << "centred on the new canvas";
  EXPECT_FLOAT_EQ(text->GetReal().y, std::floor((600 - text->GetHeight()) * 0.5f));
  CLayerInfo* mark = Nth(c, LAYER_WATERMARK);
  EXPECT_FLOAT_EQ(mark->GetReal().x + mark->GetWidth(), 800.f) << "bottom right";
  EXPECT_FLOAT_EQ(mark->GetReal().y + mark->GetHeight(), 600.f);

  // Asked to delete the watermark, even answered No: none on later templates.
  mgr.SetCurrentLayer(mark);
  {
    // The box helper supplies the answer to the question, so no one has to click. OnDeleteLayer
    // works on the current layer, which is why the watermark is selected first.
    shelltest::Boxes boxes;
    boxes.answer = qv::IDNO;
    w.view.OnDeleteLayer();
  }
  // The application flag is what later openings go by, so the choice outlives this page's layers.
  EXPECT_EQ(theToolsApp.m_bAddWatermark, 0);
  ASSERT_TRUE(w.view.OpenTemplate(W(U(a))));
  EXPECT_EQ(CountKind(c, LAYER_WATERMARK), 0);
}

TEST_F(PageCompositionTest, EachTemplatesOwnPictureFramesThePhotosOverTheWhitePage) {
  // Without the watermark, the sampled pixels show nothing but page, photo and frame.
  theToolsApp.m_bAddWatermark = 0;
  QTemporaryDir dir;
  // Both templates have the same slots and differ only in colour, so a pixel outside the slots
  // tells whose frame is on top.
  const QString blue = WritePage(dir.path(), "blue", 400, 300, {{20, 20, 150, 100}, {220, 20, 150, 100}});
  const QString pink =
      WritePage(dir.path(), "pink", 400, 300, {{20, 20, 150, 100}, {220, 20, 150, 100}}, qRgb(255, 0, 255));
  for (int mode : {2, 1}) {
    FakePageWindow w;
    CQVCanvas& c = w.view.GetCanvas();
    CKXImage red = Solid(300, 200, 255, 0, 0);
    w.pages.AddImagePage(red, true, 0, u"red");
    w.pages.m_nSCT = mode;
    ASSERT_TRUE(w.view.OpenTemplate(W(U(blue))));
    // Opening only lays out the slots; rendering is started separately and its results arrive
    // later, hence the wait. The point (95, 70) is the middle of the first slot: 20 + 150 / 2 and
    // 20 + 100 / 2. The points (5, 5) and (200, 200) lie outside both slots.
    w.pages.RenderAllPages();
    // The photo shows through its cell; the frame is the template's own.
    EXPECT_TRUE(WaitForColour(c, 95, 70, qRgb(255, 0, 0))) << mode;
    EXPECT_TRUE(Near(MergedAt(c, 5, 5), qRgb(0, 0, 255))) << mode;
    EXPECT_TRUE(Near(MergedAt(c, 200, 200), qRgb(0, 0, 255))) << mode;
    if (mode == 2) {
      // The canvas layer is white where the merged page is blue, so the blue must come from the
      // overlay above it.
      CLayerInfo* base = c.GetCanvasLayer();
      const RGBQUAD q = base->Image().GetPixelColor(5, 5);
      EXPECT_EQ(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue), qRgb(255, 255, 255)) << "a template lies on white";
    }
    // The next template is framed by its own picture, not the first one's.
    w.view.BeginSceneOpen(W(U(pink)));
    ASSERT_TRUE(w.view.OpenTemplate(W(U(pink))));
    w.pages.RenderAllPages();
    EXPECT_TRUE(WaitForColour(c, 95, 70, qRgb(255, 0, 0))) << mode;
    EXPECT_TRUE(Near(MergedAt(c, 5, 5), qRgb(255, 0, 255))) << mode;
    // The new overlay replaces the old one; a second one left in the stack would show up here.
    EXPECT_EQ(CountKind(c, LAYER_FRAME_OVERLAY), 1);
  }
}

TEST_F(PageCompositionTest, OpeningThatCannotLoadKeepsThePage) {
  QTemporaryDir dir;
  const QString good = WritePage(dir.path(), "good", 400, 300, {{20, 20, 150, 100}});
  const QString noSlots = WritePage(dir.path(), "noslots", 400, 300, {{20, 20, 150, 100}});
  // The picture itself still loads, but in template mode an opening without the slot file beside
  // it must fail too.
  QFile::remove(dir.filePath("noslots.xml"));
  QFile broken(dir.filePath("broken.png"));
  broken.open(QIODevice::WriteOnly);
  broken.write("nothing");
  broken.close();
  FakePageWindow w;
  w.pages.m_nSCT = 2;
  ASSERT_TRUE(w.view.OpenTemplate(W(U(good))));
  CQVCanvas& c = w.view.GetCanvas();
  // Taken before the failed openings: each must leave the layers, the canvas size and the page
  // mode as they were.
  const int layers = c.LayerListCount();
  for (const QString& bad : {dir.filePath("missing.png"), dir.filePath("broken.png"), noSlots}) {
    EXPECT_FALSE(w.view.OpenTemplate(W(U(bad)))) << bad.toStdString();
    EXPECT_EQ(c.LayerListCount(), layers) << bad.toStdString();
    EXPECT_EQ(c.GetWidth(), 400);
    EXPECT_EQ(CountKind(c, LAYER_SLOT), 1);
    EXPECT_EQ(w.pages.m_nSCT, 2);
  }
}

// ---------------------------------------------------------------- free scenes

TEST_F(PageCompositionTest, FreeScenePagesBecomeFreeLayersBoundToTheirPagesAndScaleWithTheCanvas) {
  theToolsApp.m_bAddWatermark = 0;
  QTemporaryDir dir;
  const QString free = WritePage(dir.path(), "free", 600, 400, {}, qRgb(20, 120, 20), false, false);
  FakePageWindow w;
  // Equal bounds leave the draw one possible value, so each layer's angle is known exactly.
  w.view.m_nRandomAngleMin = w.view.m_nRandomAngleMax = 90;
  for (int i = 0; i < 3; ++i) {
    CKXImage pic = Solid(500, 250, 200, 40 * i, 10);
    w.pages.AddImagePage(pic, true, 0, u"p");
  }
  w.pages.m_nSCT = 0;
  ASSERT_TRUE(w.view.OpenTemplate(W(U(free))));
  w.pages.RenderAllPages();
  CQVCanvas& c = w.view.GetCanvas();
  // The layers do not exist when the rendering starts; they are made as results reach the view, so
  // the test waits for all three.
  ASSERT_TRUE(layouttest::WaitFor([&] { return CountKind(c, LAYER_IMAGE) == 3; }));
  for (int i = 0; i < 3; ++i) {
    CLayerInfo* l = Nth(c, LAYER_IMAGE, i);
    // A layer without a page would give a negative index here.
    EXPECT_GE(w.pages.FindPageByLayer(l->GetId()), 0) << i;
    // The pictures are 500 x 250 and the view's default range for the drawn size is 300 to 400, so
    // the longer side has to shrink to 400 at most.
    EXPECT_LE(std::max(l->GetWidth(), l->GetHeight()), 400) << "reduced to the drawn size";
    EXPECT_NEAR(l->GetAngle(), M_PI / 2, 1e-6);
    EXPECT_GE(l->GetReal().x, 0.f);
    EXPECT_LT(l->GetReal().x, 600.f);
  }
  // The positions are copied out because resizing moves these same layers. From 600 x 400 to 1200
  // x 800 both axes double, and so must each coordinate.
  std::vector<CKXPointF> before;
  for (int i = 0; i < 3; ++i) before.push_back(Nth(c, LAYER_IMAGE, i)->GetReal());
  ASSERT_TRUE(w.view.ResizeCanvas(1200, 800));
  EXPECT_EQ(c.GetWidth(), 1200);
  EXPECT_EQ(w.sizeLabel, QString::fromUtf8("Canvas size 1200 × 800"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(Nth(c, LAYER_IMAGE, i)->GetReal().x, before[size_t(i)].x * 2) << i;
    EXPECT_FLOAT_EQ(Nth(c, LAYER_IMAGE, i)->GetReal().y, before[size_t(i)].y * 2) << i;
  }
  ASSERT_TRUE(w.view.RotateCanvas90());
  EXPECT_EQ(c.GetWidth(), 800);
  EXPECT_EQ(c.GetHeight(), 1200);
}

TEST_F(PageCompositionTest, MaterialPicturesAreAtMostAThirdOfTheCanvasAndNonPicturesAddNothing) {
  theToolsApp.m_bAddWatermark = 0;
  QTemporaryDir dir;
  FakePageWindow w;
  w.pages.m_nSCT = 0;
  ASSERT_TRUE(w.view.OpenTemplate(W(U(WritePage(dir.path(), "f", 600, 400, {}, qRgb(0, 0, 255), false, false)))));
  QImage big(400, 100, QImage::Format_RGB32);
  big.fill(Qt::cyan);
  big.save(dir.filePath("big.png"));
  ASSERT_TRUE(w.view.AddPictureLayer(W(U(dir.filePath("big.png")))));
  // A third of 600 is 200, so the 400 x 100 picture is halved to 200 x 50. Centred, it starts at
  // (600 - 200) / 2 = 200 and (400 - 50) / 2 = 175.
  CLayerInfo* m = Nth(w.view.GetCanvas(), LAYER_MATERIAL);
  EXPECT_EQ(m->GetWidth(), 200);
  EXPECT_EQ(m->GetHeight(), 50) << "proportions kept";
  EXPECT_FLOAT_EQ(m->GetReal().x, 200.f);
  EXPECT_FLOAT_EQ(m->GetReal().y, 175.f);
  const int layers = w.view.GetCanvas().LayerListCount();
  EXPECT_FALSE(w.view.AddPictureLayer(W(U(dir.filePath("none.png")))));
  EXPECT_EQ(w.view.GetCanvas().LayerListCount(), layers);
}

}  // namespace
