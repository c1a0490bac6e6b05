// Coordinates, fitting and hit tests of the canvas model.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas_fixture.h"
#include "kxuilib/model/qvcanvas.h"

using namespace kxc;

TEST(CanvasCoordinates, ClientRealClientRoundTripsAtZoomsWithScroll) {
  struct Case { float zoom, ox, oy; int sx, sy; float scx, scy; };
  const Case cases[] = {{1.f, 0, 0, 0, 0, 1, 1},     {2.f, 100, 50, 30, 7, 1, 1},
                        {0.25f, 12, 3, 400, 90, 1, 1}, {3.5f, -20, 10, 11, 5, 2.f, 1.5f},
                        {0.1f, 0, 0, 3, 3, 10.f, 10.f}};
  for (const Case& k : cases) {
    CQVCanvas c;
    ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 640, 480));
    c.SetZoom(k.zoom);
    c.SetOrigin(k.ox, k.oy);
    c.SetScroll(k.sx, k.sy, k.scx, k.scy);
    POINT off = c.GetScrollOffset();
    EXPECT_EQ(off.x, LONG(k.sx * k.scx));
    for (float x : {-17.f, 0.f, 33.f, 251.5f}) {
      for (float y : {-3.f, 0.f, 77.25f}) {
        CKXPointF client(x, y);
        CKXPointF back = c.RealToClient(c.ClientToReal(client));
        EXPECT_NEAR(back.x, x, 1e-3) << "zoom " << k.zoom;
        EXPECT_NEAR(back.y, y, 1e-3) << "zoom " << k.zoom;
        // Location is client plus scroll, whatever the zoom.
        CKXPointF loc = c.RealToLocation(c.ClientToReal(client));
        EXPECT_NEAR(loc.x - off.x, x, 1e-3);
        EXPECT_NEAR(loc.y - off.y, y, 1e-3);
      }
    }
    // The canvas origin sits at the origin minus the scroll offset.
    CKXPointF o = c.RealToClient(CKXPointF(0, 0));
    EXPECT_FLOAT_EQ(o.x, k.ox - off.x);
    EXPECT_FLOAT_EQ(o.y, k.oy - off.y);
  }
}

TEST(CanvasCoordinates, CanvasPointsFloorNegativeReals) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(0, 0, 0), 100, 100));
  c.SetZoom(2.f);
  c.SetOrigin(100, 50);
  // Half a canvas pixel left of and above the canvas: -1, not 0.
  POINT p = c.ClientToCanvas(POINT{99, 49});
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.y, -1);
  p = c.ClientToCanvas(POINT{101, 51});
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  c.SetScroll(10, 4);
  p = c.ClientToCanvas(POINT{95, 45});  // real (2.5, -0.5)
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, -1);
  POINT back = c.CanvasToClient(POINT{2, -1});
  EXPECT_EQ(back.x, 94);
  EXPECT_EQ(back.y, 44);
}

TEST(CanvasCoordinates, LayerHitPolygonsFollowZoomOriginAndScroll) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 200, 100));
  CLayerInfo* l = c.AddLayerImage(Solid(20, 10, Rgb(1, 2, 3)));
  ASSERT_NE(l, nullptr);
  c.SetRealPoint(CKXPointF(10, 20));
  c.SetZoom(2.f);
  c.SetOrigin(5, 6);
  c.SetScroll(30, 8);
  // Real stays the truth; location and hit polygon are derived.
  EXPECT_EQ(l->GetReal(), CKXPointF(10, 20));
  EXPECT_EQ(l->GetLocation(), CKXPointF(25, 46));
  const auto& pts = l->GetHit().GetPoints();
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_FLOAT_EQ(pts[0].x, 10 * 2 + 5 - 30);
  EXPECT_FLOAT_EQ(pts[0].y, 20 * 2 + 6 - 8);
  EXPECT_FLOAT_EQ(pts[2].x, 30 * 2 + 5 - 30);
  EXPECT_TRUE(l->GetHit().PtInPolygon(c.RealToClient(CKXPointF(12, 22))));
  // Placing by location gives the same real point at any scroll.
  c.SetLayerLocation(l, CKXPointF(45, 66));
  EXPECT_EQ(l->GetReal(), CKXPointF(20, 30));
}

TEST(CanvasFit, CalcFitWindowSizeKeepsAspectInside) {
  struct Case { SIZE s; RECT in; RECT want; };
  const Case cases[] = {
      {{200, 100}, {0, 0, 100, 100}, {0, 25, 100, 75}},
      {{50, 50}, {0, 0, 200, 100}, {50, 0, 150, 100}},
      {{10, 40}, {10, 10, 110, 110}, {47, 10, 72, 110}},
      {{0, 40}, {0, 0, 10, 10}, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    RECT r = CKXObjGraph::CalcFitWindowSize(k.s, k.in, false);
    EXPECT_EQ(r.left, k.want.left);
    EXPECT_EQ(r.top, k.want.top);
    EXPECT_EQ(r.right, k.want.right);
    EXPECT_EQ(r.bottom, k.want.bottom);
  }
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(0, 0, 0), 800, 400));
  EXPECT_FLOAT_EQ(c.GetAutoZoom(400, 400), 0.5f);
  EXPECT_FLOAT_EQ(c.GetAutoZoom(2000, 2000), 1.f);
  // Fitted into a 400 x 400 view: half size, centred vertically.
  c.SetClientRect(RECT{0, 0, 400, 400});
  ASSERT_TRUE(c.UpdateCanvasOnClient(true));
  EXPECT_FLOAT_EQ(c.GetZoom(), 0.5f);
  EXPECT_EQ(c.GetOrigin(), CKXPointF(0, 100));
  POINT p = c.ClientToCanvas(POINT{399, 299});
  EXPECT_EQ(p.x, 798);
  EXPECT_EQ(p.y, 398);
  // Without fitting the zoom stays; a larger canvas starts at the corner.
  c.SetZoom(2.f);
  ASSERT_TRUE(c.UpdateCanvasOnClient(false));
  EXPECT_EQ(c.GetOrigin(), CKXPointF(0, 0));
  c.SetClientRect(RECT{0, 0, 0, 0});
  EXPECT_FALSE(c.UpdateCanvasOnClient(true));
}

TEST(CanvasHitTest, RotatedLayerIsHitWhereItIsDrawn) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 100, 100));
  CLayerInfo* l = c.AddLayerImage(Solid(40, 20, Rgb(0, 0, 0)));
  c.SetRealPoint(CKXPointF(30, 40));  // centre (50, 50)
  l->Rotate(CQVCanvas::QuarterTurn(l->GetAngle(), 1));
  c.UpdateHitDataAndRotateAfter(l);
  const CKXHitTest& h = l->GetHit();
  // Standing upright now: x 40..60, y 30..70.
  EXPECT_TRUE(h.PtInPolygon(CKXPointF(50, 33)));
  EXPECT_TRUE(h.PtInPolygon(CKXPointF(42, 68)));
  EXPECT_FALSE(h.PtInPolygon(CKXPointF(32, 50)));
  EXPECT_FALSE(h.PtInPolygon(CKXPointF(65, 45)));
  CKXRectF b = h.GetBounds();
  EXPECT_NEAR(b.x, 40, 1e-4);
  EXPECT_NEAR(b.w, 20, 1e-4);
  EXPECT_NEAR(b.h, 40, 1e-4);
  // Turned left: the layer's top-left corner is now at the bottom left.
  EXPECT_NEAR(h.GetPoints()[0].x, 40, 1e-4);
  EXPECT_NEAR(h.GetPoints()[0].y, 70, 1e-4);
  EXPECT_TRUE(h.PtInLine(CKXPointF(60.5f, 50), 1.f));
  EXPECT_NEAR(h.GetLineLength(0), 40, 1e-4);
  EXPECT_EQ(h.HitHandle(POINT{41, 71}), 0);
  EXPECT_EQ(h.HitHandle(POINT{50, 50}), -1);
  // The composition draws it where it is hit.
  const CKXImage& pic = c.GetImageCanvas();
  EXPECT_EQ(At(pic, 50, 33).rgbRed, 0);
  EXPECT_EQ(At(pic, 32, 50).rgbRed, 255);
}

TEST(CanvasAngles, QuarterTurnsAreExactAndRoundingIsToNearest) {
  float a = 0.f;
  for (int i = 0; i < 4; ++i) a = CQVCanvas::QuarterTurn(a, 1);
  EXPECT_EQ(a, 0.f);
  a = CQVCanvas::QuarterTurn(0.f, 1);
  EXPECT_EQ(CQVCanvas::RoundAngle(a), 90);
  for (int i = 0; i < 4; ++i) a = CQVCanvas::QuarterTurn(a, -1);
  EXPECT_EQ(CQVCanvas::RoundAngle(a), 90);
  // Off the quarters the turn just adds a quarter.
  EXPECT_NEAR(CQVCanvas::QuarterTurn(0.1f, 1), 0.1 + M_PI / 2, 1e-6);
  EXPECT_EQ(CQVCanvas::RoundAngle(CQVCanvas::AngleToRadian(-30.7)), -31);
  EXPECT_EQ(CQVCanvas::RoundAngle(CQVCanvas::AngleToRadian(-30.2)), -30);
  EXPECT_EQ(CQVCanvas::RoundAngle(CQVCanvas::AngleToRadian(179.6)), 180);
}

TEST(CanvasCoordinates, CorrectPointStaysOnTheCanvas) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(0, 0, 0), 10, 10));
  c.SetZoom(2.f);
  c.SetOrigin(20, 20);
  POINT p = c.GetCorrectPoint(POINT{5, 100});
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 39);
  p = c.GetCorrectPoint(POINT{25, 26});
  EXPECT_EQ(p.x, 25);
  EXPECT_EQ(p.y, 26);
}

TEST(CanvasCoordinates, VisiblePartFollowsTheScroll) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(0, 0, 0), 1000, 800));
  c.SetClientRect(RECT{0, 0, 300, 200});
  c.SetZoom(2.f);
  c.SetOrigin(0, 0);
  c.SetScroll(0, 0);
  CKXRectF v = c.GetVisibleRealRect();
  EXPECT_EQ(v.x, 0.f);
  EXPECT_EQ(v.w, 150.f);
  // Scrolled by (400, 100) client pixels: the view shows from (200, 50) on.
  c.SetScroll(400, 100);
  v = c.GetVisibleRealRect();
  EXPECT_EQ(v.x, 200.f);
  EXPECT_EQ(v.y, 50.f);
  EXPECT_EQ(v.h, 100.f);
  // A layer placed at the visible corner is drawn at the client corner.
  CLayerInfo* l = c.AddLayerImage(Solid(10, 10, Rgb(1, 1, 1)));
  c.SetRealPoint(CKXPointF(v.x, v.y));
  EXPECT_EQ(l->GetHit().GetPoints()[0], CKXPointF(0, 0));
  // Near the far edge the rectangle ends with the canvas.
  c.SetScroll(1900, 1500);
  v = c.GetVisibleRealRect();
  EXPECT_EQ(v.x + v.w, 1000.f);
  EXPECT_EQ(v.y + v.h, 800.f);
}

TEST(CanvasTextLocation, NewTextGoesToTheMiddleOfTheViewAndStaysOnTheCanvas) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 400, 300));
  c.SetClientRect(RECT{0, 0, 200, 100});
  c.SetZoom(1.f);
  c.SetOrigin(0, 0);
  // Without a location a new layer keeps the canvas centre.
  EXPECT_FALSE(c.HasTextLocation());
  EXPECT_EQ(c.GetTextLocation(), CKXPointF(200, 150));
  // Scrolled to (100, 50): the view shows (100, 50)-(300, 150).
  c.SetScroll(100, 50);
  c.InitTextLocation();
  EXPECT_EQ(c.GetTextLocation(), CKXPointF(200, 100));
  struct Case {
    CKXPointF at;
    int w, h;
    CKXPointF real;
  } const cases[] = {
      {{200, 100}, 40, 20, {180, 90}},     // centred on the location
      {{395, 295}, 40, 20, {360, 280}},    // held inside at the far edge
      {{3, 2}, 41, 21, {0, 0}},            // and at the near edge
      {{10, 150}, 500, 20, {-50, 140}},    // wider than the canvas: both sides alike
      {{201.5f, 99.5f}, 7, 5, {198, 97}},  // whole pixels
  };
  for (const Case& k : cases) {
    c.SetTextLocation(k.at);
    CLayerInfo* l = c.AddLayerImage(Solid(k.w, k.h, Rgb(0, 0, 0)));
    ASSERT_NE(l, nullptr);
    c.PlaceAtTextLocation(l);
    EXPECT_EQ(l->GetReal(), k.real) << k.at.x << "," << k.at.y;
    // The client position follows the real one.
    EXPECT_EQ(l->GetHit().GetPoints()[0], c.RealToClient(k.real));
  }
  // A view showing nothing of the canvas: its centre.
  c.SetScroll(5000, 5000);
  c.InitTextLocation();
  EXPECT_EQ(c.GetTextLocation(), CKXPointF(200, 150));
  // A new canvas forgets the location.
  ASSERT_TRUE(c.CreateCanvas(Rgb(255, 255, 255), 50, 50));
  EXPECT_FALSE(c.HasTextLocation());
}
