// Geometry: turns, crops with bottom-up rows, margins, resampling.
#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QTransform>

#include "fixtures.h"

namespace {
// Our picture compared with Qt's own transform of the same pixels.
void ExpectSameAs(const CxImage& ours, const QImage& ref) {
  CxImage r;
  ASSERT_TRUE(r.CreateFromQImage(ref));
  EXPECT_EQ(kxt::MaxDiff(ours, r), 0);
}
}  // namespace

TEST(Geometry, RightAngleTurnsMatchQt) {
  CKXImage a = kxt::Pattern(7, 4, 24);
  QImage q = a.ToQImage();
  CKXImage r(a), l(a), h(a);
  ASSERT_TRUE(r.RotateRight());
  ASSERT_TRUE(l.RotateLeft());
  ASSERT_TRUE(h.Rotate180());
  // Qt's y axis points down, so its positive angles turn clockwise as seen, the same way as
  // RotateRight.
  ExpectSameAs(r, q.transformed(QTransform().rotate(90)));
  ExpectSameAs(l, q.transformed(QTransform().rotate(-90)));
  ExpectSameAs(h, q.transformed(QTransform().rotate(180)));
  CKXImage f(a), m(a);
  ASSERT_TRUE(f.Flip(false, true));
  ASSERT_TRUE(m.Mirror(false, true));
  ExpectSameAs(f, q.mirrored(false, true));
  ExpectSameAs(m, q.mirrored(true, false));
  // Indexed pictures turn too.
  CKXImage p = kxt::Pattern(5, 3, 4);
  QImage pq = p.ToQImage();
  ASSERT_TRUE(p.RotateRight());
  ExpectSameAs(p, pq.transformed(QTransform().rotate(90)));
}

TEST(Geometry, TurnsCarryAlphaAndSelection) {
  CKXImage a = kxt::Pattern(6, 4, 24);
  a.AlphaCreate();
  a.AlphaSet(0, 0, 9);  // bottom-left as seen
  // RECT lists left, top, right, bottom, and top is the higher row here. Right and top are
  // exclusive, so this selects the one pixel whose alpha was just set.
  a.SelectionAddRect(RECT{0, 1, 1, 0}, 255);
  CKXImage r;
  ASSERT_TRUE(a.RotateRight(&r));
  EXPECT_EQ(a.GetWidth(), 6u);  // source untouched
  // Clockwise: the bottom-left corner goes to the top-left.
  EXPECT_EQ(r.AlphaGet(0, 5), 9);
  EXPECT_EQ(r.SelectionGet(0, 5), 255);
  RECT box;
  // The turned picture is 4 x 6, so its top row is 5. A single pixel in that row gives a box from
  // bottom 5 up to the exclusive top 6.
  r.SelectionGetBox(box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.bottom, 5);
  EXPECT_EQ(box.top, 6);
}

TEST(Geometry, CropCountsRowsFromTheBottom) {
  CKXImage a = kxt::Pattern(10, 8, 24);
  CKXImage c;
  ASSERT_TRUE(a.Crop(RECT{2, 5, 6, 1}, &c));  // rows 1..4 from the bottom
  ASSERT_EQ(c.GetWidth(), 4u);
  ASSERT_EQ(c.GetHeight(), 4u);
  for (long y = 0; y < 4; ++y)
    for (long x = 0; x < 4; ++x) {
      RGBQUAD p = c.GetPixelColor(x, y), q = a.GetPixelColor(x + 2, y + 1);
      EXPECT_EQ(p.rgbRed, q.rgbRed);
      EXPECT_EQ(p.rgbGreen, q.rgbGreen);
    }
  EXPECT_FALSE(a.Crop(RECT{20, 30, 40, 25}, &c));
  // A grid piece counts rows from the top.
  CKXImage piece;
  // The cell size is followed by the cell's row, then its column. Column 1 starts at x = 4; row 0
  // from the top holds rows 5 to 7 from the bottom, so row 2 of the piece is row 7 of the source.
  ASSERT_TRUE(a.CropImage(4, 3, 0, 1, &piece));
  EXPECT_EQ(piece.GetWidth(), 4u);
  EXPECT_EQ(piece.GetHeight(), 3u);
  EXPECT_EQ(piece.GetPixelColor(0, 2).rgbGreen, a.GetPixelColor(4, 7).rgbGreen);
  ASSERT_TRUE(a.CropImage(4, 3, 2, 2, &piece));  // cut to the picture at the edge
  EXPECT_EQ(piece.GetWidth(), 2u);
  EXPECT_EQ(piece.GetHeight(), 2u);
}

TEST(Geometry, ExpandAndAutoExpand) {
  CKXImage a = kxt::Pattern(10, 6, 24);
  CKXImage e(a);
  // The margins go left, top, right, bottom: 10 + 1 + 3 = 14 wide and 6 + 2 + 4 = 12 high.
  ASSERT_TRUE(e.ExpandKX(1, 2, 3, 4, RGBQUAD{0, 255, 0, 255}));
  EXPECT_EQ(e.GetWidth(), 14u);
  EXPECT_EQ(e.GetHeight(), 12u);
  EXPECT_EQ(e.GetPixelColor(0, 0).rgbGreen, 255);
  // The bottom margin is 4 rows: the picture's row 0 sits at row 4.
  EXPECT_EQ(e.GetPixelColor(1, 4).rgbRed, a.GetPixelColor(0, 0).rgbRed);
  EXPECT_EQ(e.GetPixelColor(1, 4).rgbGreen, a.GetPixelColor(0, 0).rgbGreen);
  CKXImage n(e);
  ASSERT_TRUE(n.ExpandKX(-1, -2, -3, -4, RGBQUAD{0, 0, 0, 255}));
  EXPECT_EQ(kxt::MaxDiff(n, a), 0);
  // Transparent margins are trimmed back off.
  CKXImage t(a);
  ASSERT_TRUE(t.ExpandKX(5, 5, 5, 5, RGBQUAD{0, 0, 0, 0}));
  EXPECT_EQ(t.GetBpp(), 32);
  ASSERT_TRUE(t.AutoExpand());
  EXPECT_EQ(kxt::MaxDiff(t, a), 0);
  ASSERT_TRUE(t.AutoExpand(4, 4));
  EXPECT_EQ(t.GetWidth(), 4u);
  EXPECT_EQ(t.GetHeight(), 4u);
}

TEST(Geometry, ZoomAndFitting) {
  CKXImage a = kxt::Pattern(300, 200, 24);
  struct Case {
    int kind;  // 0 zoom, 1 in frame, 2 inc frame
    // w and h are the request, ew and eh the expected size. Fitting 300 x 200 to 150 x 150 offers
    // the factors 0.5 and 0.75: kind 1 takes the smaller and stays inside with 150 x 100, kind 2
    // takes the larger and covers the frame with 225 x 150.
    long w, h, ew, eh;
  } cases[] = {{0, 123, 45, 123, 45}, {0, 600, 401, 600, 401}, {1, 150, 150, 150, 100},
               {1, 1000, 100, 150, 100}, {2, 150, 150, 225, 150}, {2, 30, 10, 30, 20}};
  for (auto c : cases) {
    CKXImage b(a);
    bool ok = c.kind == 0 ? b.Zoom(c.w, c.h) : c.kind == 1 ? b.ResampleInFrame(c.w, c.h) : b.ResampleIncFrame(c.w, c.h);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b.GetWidth(), static_cast<DWORD>(c.ew)) << c.kind << " " << c.w;
    EXPECT_EQ(b.GetHeight(), static_cast<DWORD>(c.eh)) << c.kind << " " << c.w;
  }
  CKXImage s(a);
  ASSERT_TRUE(s.ResampleInFrame(1000, 1000, true));  // only shrink
  EXPECT_EQ(s.GetWidth(), 300u);
  // A flat picture stays flat through every filter.
  CKXImage flat;
  flat.Create(50, 40, 24);
  flat.SetRectColor(0, 0, 50, 40, RGBQUAD{10, 120, 240, 0});
  for (int mode = 0; mode < 4; ++mode) {
    CKXImage z(flat);
    // Going from 50 x 40 to 17 x 93 shrinks the columns and stretches the rows in one call. Filter
    // weights that did not add up to one would shift the flat colour.
    ASSERT_TRUE(z.ZoomMode(17, 93, mode));
    RGBQUAD c = z.GetPixelColor(8, 50);
    EXPECT_EQ(c.rgbBlue, 10);
    EXPECT_EQ(c.rgbGreen, 120);
    EXPECT_EQ(c.rgbRed, 240);
  }
  // This rectangle counts from the top, unlike the crops. 1000 x 500 shrinks by 0.2 to 200 x 100,
  // and the 100 spare rows are split into 50 above and 50 below.
  RECT f = CKXImage::CalcFitWindowSize(SIZE{1000, 500}, RECT{0, 0, 200, 200});
  EXPECT_EQ(f.left, 0);
  EXPECT_EQ(f.top, 50);
  EXPECT_EQ(f.right, 200);
  EXPECT_EQ(f.bottom, 150);
}

// Cells of another shape: the centred part of the cell's proportions, first
// unscaled, then from a rectangle reduced to the cell.
TEST(Geometry, CropToTheCellsProportions) {
  CKXImage a = kxt::Pattern(300, 200, 24);
  struct Case {
    // For the 400 x 100 cell the width is the limit: 300 / 400 = 0.75 gives 300 x 75. The 125
    // spare rows halve to 62.5, which is rounded down to bottom 62.
    long w, h, ew, eh, left, bottom;
  } cases[] = {{100, 100, 200, 200, 50, 0}, {30, 60, 100, 200, 100, 0}, {400, 100, 300, 75, 0, 62},
               {3, 2, 300, 200, 0, 0}};
  for (auto c : cases) {
    CKXImage b;
    ASSERT_TRUE(a.CropMax(c.w, c.h, &b)) << c.w;
    EXPECT_EQ(b.GetWidth(), static_cast<DWORD>(c.ew)) << c.w;
    EXPECT_EQ(b.GetHeight(), static_cast<DWORD>(c.eh)) << c.w;
    CKXImage ref;
    ASSERT_TRUE(a.Crop(c.left, c.bottom + c.eh, c.left + c.ew, c.bottom, &ref));
    EXPECT_EQ(kxt::MaxDiff(b, ref), 0) << c.w;
  }
  EXPECT_FALSE(a.CropMax(0, 5));
  // Four quadrants; the upper-left one as seen (high rows) is kept and reduced.
  CKXImage q;
  q.Create(400, 200, 24);
  q.SetRectColor(0, 0, 200, 100, RGBQUAD{0, 0, 255, 0});
  q.SetRectColor(200, 0, 400, 100, RGBQUAD{0, 255, 0, 0});
  q.SetRectColor(0, 100, 200, 200, RGBQUAD{255, 0, 0, 0});
  q.SetRectColor(200, 100, 400, 200, RGBQUAD{255, 255, 0, 0});
  // Each of the other three quadrants has red or green in it, so rows counted from the wrong end
  // or a neighbour's colour mixed in would show at the corners checked below.
  ASSERT_TRUE(q.CropZoomIncFrame(RECT{0, 200, 200, 100}, 40, 30));
  ASSERT_EQ(q.GetWidth(), 40u);
  ASSERT_EQ(q.GetHeight(), 30u);
  for (long y : {0L, 29L})
    for (long x : {0L, 39L}) {
      RGBQUAD c = q.GetPixelColor(x, y);
      EXPECT_EQ(c.rgbBlue, 255);
      EXPECT_EQ(c.rgbRed, 0);
      EXPECT_EQ(c.rgbGreen, 0);
    }
}

TEST(Geometry, FreeRotation) {
  CKXImage a = kxt::Pattern(40, 20, 24);
  CKXImage r(a), rr(a);
  // A quarter turn through the free rotation must equal the exact one, which also fixes that
  // positive angles turn clockwise.
  ASSERT_TRUE(r.Rotate2(90, nullptr, RGBQUAD{0, 0, 0, 255}, false, false));
  ASSERT_TRUE(rr.RotateRight());
  EXPECT_EQ(kxt::MaxDiff(r, rr), 0);
  CKXImage t(a);
  ASSERT_TRUE(t.Rotate2(17, nullptr, RGBQUAD{0, 0, 0, 0}, true, false));
  EXPECT_EQ(t.GetBpp(), 32);
  EXPECT_GT(t.GetWidth(), 40u);
  EXPECT_EQ(t.GetPixelColor(0, 0).rgbReserved, 0);  // uncovered corner
  CKXImage k(a);
  ASSERT_TRUE(k.Rotate2(17, nullptr, RGBQUAD{255, 255, 255, 255}, true, true));
  EXPECT_EQ(k.GetWidth(), 40u);
  EXPECT_EQ(k.GetHeight(), 20u);
  // This pixel's centre is half a pixel off the picture's centre each way, so 17 degrees move it
  // by only about 0.2 pixel. The tolerance covers the mixing with its neighbours.
  RGBQUAD centre = k.GetPixelColor(20, 10), orig = a.GetPixelColor(20, 10);
  EXPECT_NEAR(centre.rgbGreen, orig.rgbGreen, 20);
  CKXImage z(a);
  // 40 x 40 comes from turning to 20 x 40 first and doubling the width afterwards; doubling the
  // width before the turn would give 20 x 80.
  ASSERT_TRUE(z.RotaryZoom(90, 2, 1));
  EXPECT_EQ(z.GetWidth(), 40u);
  EXPECT_EQ(z.GetHeight(), 40u);
}

namespace {
// The free turn written plainly, in doubles per pixel: the reference the
// library's fixed-point walk must meet to within rounding.
CKXImage PlainTurn(const CKXImage& src, float angle, RGBQUAD fill, bool smooth, bool keep) {
  const long w = src.GetWidth(), h = src.GetHeight();
  const bool alpha = fill.rgbReserved != 255 || src.GetBpp() == 32;
  // Rows count upwards, where a positive mathematical angle turns counter-clockwise. The minus
  // makes a positive angle turn clockwise as seen, as Rotate2 does.
  const double rad = -angle * M_PI / 180.0, ca = std::cos(rad), sa = std::sin(rad);
  long nw = w, nh = h;
  if (!keep) {
    // The box around the turned picture: 37 x 23 at 30 degrees needs 43.54 columns, so 44. Taking
    // off 1e-6 keeps the tiny error of a cosine that should be 0 from adding a column at right
    // angles.
    nw = std::max(1L, long(std::ceil(std::fabs(w * ca) + std::fabs(h * sa) - 1e-6)));
    nh = std::max(1L, long(std::ceil(std::fabs(w * sa) + std::fabs(h * ca) - 1e-6)));
  }
  CKXImage out;
  out.Create(nw, nh, alpha ? 32 : 24);
  auto tap = [&](long x, long y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return fill;
    RGBQUAD c = src.GetPixelColor(x, y, true);
    // A source without alpha counts as opaque, so mixing with a clear fill at the rim yields
    // partial alpha.
    if (src.GetBpp() != 32) c.rgbReserved = 255;
    return c;
  };
  for (long y = 0; y < nh; ++y)
    for (long x = 0; x < nw; ++x) {
      // Each target pixel looks up its place in the source, which leaves no holes. The halves make
      // the turn go about pixel centres.
      double dx = x + 0.5 - nw / 2.0, dy = y + 0.5 - nh / 2.0;
      double sx = dx * ca + dy * sa + w / 2.0 - 0.5, sy = -dx * sa + dy * ca + h / 2.0 - 0.5;
      RGBQUAD c;
      if (!smooth) {
        // Rounding with floor keeps negative places outside: -0.7 becomes -1 and takes the fill,
        // while a plain cast of -0.2 would give column 0.
        c = tap(long(std::floor(sx + 0.5)), long(std::floor(sy + 0.5)));
      } else {
        long x0 = long(std::floor(sx)), y0 = long(std::floor(sy));
        // Weights in 256ths, as the library keeps them.
        double fx = std::floor((sx - x0) * 256) / 256, fy = std::floor((sy - y0) * 256) / 256;
        RGBQUAD p[4] = {tap(x0, y0), tap(x0 + 1, y0), tap(x0, y0 + 1), tap(x0 + 1, y0 + 1)};
        BYTE* q[4] = {&p[0].rgbBlue, &p[1].rgbBlue, &p[2].rgbBlue, &p[3].rgbBlue};
        BYTE v[4];
        // All four bytes, alpha included, are mixed alike; colours are not weighted by alpha. With
        // 100 and 200 side by side, fx = 0.25 and fy = 0 the result is 125.
        for (int k = 0; k < 4; ++k)
          v[k] = BYTE(std::lround((q[0][k] * (1 - fx) + q[1][k] * fx) * (1 - fy) + (q[2][k] * (1 - fx) + q[3][k] * fx) * fy));
        c = RGBQUAD{v[0], v[1], v[2], v[3]};
      }
      out.SetPixelColor(x, y, c, true);
    }
  return out;
}
}  // namespace

TEST(Geometry, FreeRotationMatchesThePlainTurn) {
  struct Case { WORD bpp; BYTE fillAlpha; bool smooth; bool keep; };
  const Case cases[] = {{24, 255, true, false}, {24, 0, true, false}, {32, 255, true, true},
                        {32, 0, true, false},   {24, 255, false, false}, {24, 0, false, true}};
  const float angles[] = {17.f, 30.f, -45.f, 123.4f, 200.f, 301.7f, 0.3f};
  for (const Case& k : cases)
    for (float angle : angles) {
      CKXImage src = kxt::Pattern(37, 23, k.bpp), turned;
      const RGBQUAD fill{40, 90, 160, k.fillAlpha};
      ASSERT_TRUE(src.Rotate2(angle, &turned, fill, k.smooth, k.keep));
      CKXImage ref = PlainTurn(src, angle, fill, k.smooth, k.keep);
      ASSERT_EQ(turned.GetBpp(), ref.GetBpp()) << angle;
      ASSERT_EQ(turned.GetWidth(), ref.GetWidth()) << angle;
      ASSERT_EQ(turned.GetHeight(), ref.GetHeight()) << angle;
      // The sizes are asserted first, since comparing pixel by pixel needs equal pictures. The
      // message tells which of the 42 runs failed.
      EXPECT_LE(kxt::MaxDiff(turned, ref, true), 1) << "bpp " << k.bpp << " fill alpha " << int(k.fillAlpha)
                                                     << " smooth " << k.smooth << " keep " << k.keep << " angle " << angle;
    }
}

TEST(Selection, ShapesBoxAndOutline) {
  CxImage img;
  img.Create(20, 20, 24);
  EXPECT_FALSE(img.SelectionIsValid());
  img.SelectionAddRect(RECT{2, 12, 8, 4}, 255);
  RECT b;
  img.SelectionGetBox(b);
  EXPECT_EQ(b.left, 2);
  EXPECT_EQ(b.right, 8);
  EXPECT_EQ(b.bottom, 4);
  EXPECT_EQ(b.top, 12);
  std::vector<POINT> poly;
  // The outline of a rectangle is reduced to its four corners, not one point per border pixel.
  ASSERT_TRUE(img.GetSelectionPolygon(poly, 255));
  ASSERT_EQ(poly.size(), 4u);
  // The outline added back gives the same pixels.
  CxImage other;
  other.Create(20, 20, 24);
  other.SelectionAddPolygon(poly.data(), static_cast<long>(poly.size()), 255);
  for (long y = 0; y < 20; ++y)
    for (long x = 0; x < 20; ++x) EXPECT_EQ(other.SelectionGet(x, y), img.SelectionGet(x, y)) << x << "," << y;
  // Subtracting with level 0, then inverting.
  img.SelectionAddRect(RECT{2, 12, 5, 4}, 0);
  img.SelectionGetBox(b);
  EXPECT_EQ(b.left, 5);
  img.SelectionInvert();
  EXPECT_EQ(img.SelectionGet(0, 0), 255);
  EXPECT_EQ(img.SelectionGet(6, 6), 0);
  // The inversion left the corner at 255, so without clearing, the check that the ellipse misses
  // (0, 0) would fail.
  img.SelectionClear();
  img.SelectionAddEllipse(RECT{0, 20, 20, 0}, 255);
  EXPECT_EQ(img.SelectionGet(10, 10), 255);
  EXPECT_EQ(img.SelectionGet(0, 0), 0);
  img.SelectionDelete();
  EXPECT_FALSE(img.SelectionIsValid());
}

TEST(Alpha, Helpers) {
  CKXImage a = kxt::Pattern(10, 10, 32);
  ASSERT_TRUE(a.AlphaSetMax(100));
  EXPECT_LE(a.GetPixelColor(9, 9).rgbReserved, 100);
  CxImage mask;
  mask.Create(10, 10, 24);
  mask.SetRectColor(0, 0, 5, 10, RGBQUAD{255, 255, 255, 0});
  // The mask's brightness replaces the old alpha, so 255 appears again although it was capped at
  // 100 before.
  ASSERT_TRUE(a.AlphaSetMask(&mask));
  EXPECT_EQ(a.AlphaGet(1, 1), 255);
  EXPECT_EQ(a.AlphaGet(8, 1), 0);
  a.SelectionAddRect(RECT{0, 10, 10, 5}, 255);
  // Only the selected rows 5 to 9 take the new level; row 1 keeps the 255 from the mask.
  ASSERT_TRUE(a.AlphaSetFromSelection(30));
  EXPECT_EQ(a.AlphaGet(1, 7), 30);
  EXPECT_EQ(a.AlphaGet(1, 1), 255);
  ASSERT_TRUE(a.AlphaStrip());
  EXPECT_EQ(a.GetBpp(), 24);
  EXPECT_FALSE(a.AlphaIsValid());
  EXPECT_EQ(a.GetPixelColor(8, 1).rgbRed, 255);  // clear pixels became white
}

TEST(Geometry, PerspectiveMapsTheQuadrilateral) {
  CKXImage src = kxt::Pattern(40, 30, 24);
  // The whole destination as the quadrilateral (given top-down): the same picture.
  CKXImage same;
  same.Create(40, 30, 32);
  // The corners run clockwise from the top-left, and 40 and 30 are the outer edges, not the last
  // pixel.
  POINT full[4] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  ASSERT_TRUE(CKXImage::Perspective(&same, &src, full));
  EXPECT_EQ(kxt::MaxDiff(same, src), 0);
  // A quadrilateral in the left half: the right half stays clear.
  CKXImage half;
  half.Create(80, 30, 32);
  ASSERT_TRUE(CKXImage::Perspective(&half, &src, full));
  EXPECT_EQ(half.GetPixelColor(60, 15).rgbReserved, 0);
  EXPECT_EQ(half.GetPixelColor(20, 15).rgbReserved, 255);
  // Four equal corners enclose no area, so there is nothing to map onto and the call must fail.
  POINT flat[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_FALSE(CKXImage::Perspective(&half, &src, flat));
}

TEST(Geometry, FloodFillStopsAtOtherColours) {
  CKXImage img = kxt::Solid(20, 20, 24, RGBQUAD{255, 255, 255, 0});
  img.SetRectColor(10, 0, 11, 20, RGBQUAD{0, 0, 0, 0});  // a black wall at x = 10
  ASSERT_TRUE(img.FloodFillKX(2, 2, RGBQUAD{0, 0, 255, 255}, 30, 255, false, 255));
  // White already has red 255, so it is the blue of 0 on the next line that proves the paint
  // arrived.
  EXPECT_EQ(img.GetPixelColor(5, 18).rgbRed, 255);
  EXPECT_EQ(img.GetPixelColor(5, 18).rgbBlue, 0);
  EXPECT_EQ(img.GetPixelColor(15, 5).rgbBlue, 255);  // beyond the wall: untouched
  EXPECT_EQ(img.GetPixelColor(10, 5).rgbRed, 0);
  CKXImage sel = kxt::Solid(20, 20, 24, RGBQUAD{255, 255, 255, 0});
  sel.SetRectColor(10, 0, 11, 20, RGBQUAD{0, 0, 0, 0});
  // With true the region goes into the selection, at the level given last, here 200.
  ASSERT_TRUE(sel.FloodFillKX(15, 5, RGBQUAD{}, 0, 255, true, 200));
  EXPECT_EQ(sel.SelectionGet(15, 5), 200);
  EXPECT_EQ(sel.SelectionGet(5, 5), 0);
  EXPECT_FALSE(sel.FloodFillKX(-1, 5, RGBQUAD{}, 0, 255, false, 255));
}
