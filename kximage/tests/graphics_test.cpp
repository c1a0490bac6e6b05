// Vector drawing, masks, compositing and frames.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "fixtures.h"
#include "kximage/graphicscombine.h"
#include "kximage/kxgraphics.h"

TEST(Graphics, ColourConversion) {
  // RGB packs red into the lowest byte while RGBQUAD stores blue first, so the order must be
  // swapped. That is why 0x0000FF below is pure red.
  RGBQUAD c = CKXGraphicsColor::RGBtoRGBQUAD(RGB(10, 20, 30));
  EXPECT_EQ(c.rgbRed, 10);
  EXPECT_EQ(c.rgbGreen, 20);
  EXPECT_EQ(c.rgbBlue, 30);
  EXPECT_EQ(c.rgbReserved, 0);
  EXPECT_EQ(CKXGraphicsColor::RGBtoRGBQUAD(0x0000FF).rgbRed, 255);
}

TEST(Graphics, SvgPathDataAndTokenizer) {
  // The minus ends the 10 and starts the next number without a separator, and the exponent belongs
  // to it: -5.5e1 is -55.
  CKXSvgPathTokenizer t(u"M10-5.5e1,3 z");
  WCHAR cmd;
  float v;
  ASSERT_TRUE(t.NextCommand(cmd));
  EXPECT_EQ(cmd, u'M');
  ASSERT_TRUE(t.NextNumber(v));
  EXPECT_FLOAT_EQ(v, 10);
  ASSERT_TRUE(t.NextNumber(v));
  EXPECT_FLOAT_EQ(v, -55);
  ASSERT_TRUE(t.NextNumber(v));
  EXPECT_FLOAT_EQ(v, 3);
  ASSERT_TRUE(t.NextCommand(cmd));
  EXPECT_EQ(cmd, u'z');
  EXPECT_TRUE(t.AtEnd());
  struct Case {
    const char16_t* d;
    // The expected bounds follow the curve itself, not its control points: the Bezier's height is
    // 30t(1 - t), at most 7.5 at t = 0.5, though its control points lie at 10. The arc spans a
    // chord of twice its radius, so it is a half circle, and its sweep flag sends it through y =
    // -5.
    float x, y, w, h;
  } cases[] = {{u"M0 0 L10 0 L10 5 Z", 0, 0, 10, 5},
               {u"m1 1 h4 v3 h-4 z", 1, 1, 4, 3},
               {u"M0,0 C0,10 10,10 10,0", 0, 0, 10, 7.5f},
               {u"M0 0 A5 5 0 0 1 10 0", 0, -5, 10, 5}};
  for (auto c : cases) {
    CKXGraphicsPath p;
    ASSERT_TRUE(p.AddSvgPath(c.d));
    KXRectF b;
    ASSERT_TRUE(p.GetBounds(b));
    EXPECT_NEAR(b.X, c.x, 0.05);
    EXPECT_NEAR(b.Y, c.y, 0.05);
    EXPECT_NEAR(b.Width, c.w, 0.05);
    EXPECT_NEAR(b.Height, c.h, 0.05);
  }
  CKXGraphicsPath bad;
  EXPECT_FALSE(bad.AddSvgPath(u"M 1"));
  EXPECT_FALSE(bad.AddSvgPath(u"10 10"));
  // Neither refused text may leave points behind, not even the part read before the error.
  EXPECT_TRUE(bad.IsEmpty());
  CKXGraphicsPath pts;
  ASSERT_TRUE(pts.AddSvgPoints(u"0,0 4,0 4,4"));
  EXPECT_EQ(pts.GetPointCount(), 4);  // closed
}

TEST(Graphics, MatrixOrders) {
  CKXMatrix m;
  m.Scale(2, 3);
  // Appending applies the shift after the scale: (1, 1) becomes (2, 3), then (3, 4). Shifting
  // first would give (4, 6).
  m.Translate(1, 1, CKXMatrix::MatrixOrderAppend);
  KXPointF p{1, 1};
  m.TransformPoints(&p, 1);
  EXPECT_FLOAT_EQ(p.X, 3);
  EXPECT_FLOAT_EQ(p.Y, 4);
  CKXMatrix r;
  r.RotateAt(90, KXPointF{1, 1}, CKXMatrix::MatrixOrderAppend);
  KXPointF q{2, 1};
  // The point lies one unit along x from the centre; a quarter turn takes that offset from (1, 0)
  // to (0, 1), giving (1, 2).
  r.TransformPoints(&q, 1);
  EXPECT_NEAR(q.X, 1, 1e-5);
  EXPECT_NEAR(q.Y, 2, 1e-5);
  CKXGraphicsPath path;
  path.AddRectangle(KXRectF{0, 0, 10, 10});
  CKXMatrix s;
  s.Scale(0.5f, 2);
  path.Transform(&s);
  KXRectF b;
  path.GetBounds(b);
  EXPECT_FLOAT_EQ(b.Width, 5);
  EXPECT_FLOAT_EQ(b.Height, 20);
  std::vector<KXPointF> pts = path.GetPathPoints();
  for (auto& pt : pts) pt.X += 1;
  // The loop changed only a local vector, so the points must be written back for the path to move.
  ASSERT_TRUE(path.SetPathPoints(pts.data(), static_cast<int>(pts.size())));
  path.GetBounds(b);
  EXPECT_FLOAT_EQ(b.X, 1);
}

TEST(Graphics, DrawsOnThePicturesRows) {
  CxImage img;
  img.Create(40, 30, 24);
  img.SetRectColor(0, 0, 40, 30, RGBQUAD{255, 255, 255, 0});
  CKXGraphics g(&img);
  RGBQUAD red{0, 0, 255, 255};
  ASSERT_TRUE(g.FillRectangle(red, KXRectF{0, 0, 10, 5}));
  // Row 0 of memory is y = 0.
  EXPECT_EQ(img.GetPixelColor(2, 2).rgbRed, 255);
  EXPECT_EQ(img.GetPixelColor(2, 2).rgbBlue, 0);
  EXPECT_EQ(img.GetPixelColor(2, 25).rgbBlue, 255);
  CKXPen pen(RGBQUAD{255, 0, 0, 255}, 4);
  // Inset puts the whole 4 px line inside the path, on columns 0 to 3. A line centred on the edge
  // would reach only column 1 and leave (3, 15) white.
  pen.m_nStyle = CKXPen::StyleInset;
  CKXGraphicsPath frame;
  frame.AddRectangle(KXRectF{0, 0, 40, 30});
  ASSERT_TRUE(g.DrawPath(&pen, &frame));
  EXPECT_EQ(img.GetPixelColor(0, 15).rgbBlue, 255);   // border inside the edge
  EXPECT_EQ(img.GetPixelColor(3, 15).rgbBlue, 255);
  EXPECT_EQ(img.GetPixelColor(6, 15).rgbRed, 255);    // white inside
  // A path text scaled into a box.
  CxImage strip;
  strip.Create(48, 24, 24);
  strip.SetRectColor(0, 0, 48, 24, RGBQUAD{255, 255, 255, 0});
  CKXGraphics g2(&strip);
  CKXPen p2(RGBQUAD{109, 79, 50, 255}, 1.6f);
  RGBQUAD fill{109, 79, 50, 255};
  // The 100 x 100 path is scaled to the 20 x 20 box at (25, 1), so (35, 11) is its middle and (10,
  // 11) lies outside.
  ASSERT_TRUE(g2.DrawPathString(u"M0 0 L100 0 L100 100 L0 100 Z", 25, 1, 20, 20, &p2, &fill));
  EXPECT_EQ(strip.GetPixelColor(35, 11).rgbRed, 50);
  EXPECT_EQ(strip.GetPixelColor(10, 11).rgbRed, 255);
  EXPECT_FALSE(g2.DrawPathString(u"nonsense", 0, 0, 10, 10, &p2));
}

TEST(Graphics, MaskBecomesAlpha) {
  CKXImage piece = kxt::Pattern(50, 40, 24);
  CKXGraphics g(&piece);
  ASSERT_TRUE(g.ClearMask());
  ASSERT_TRUE(g.CreateMask());
  CKXGraphicsPath round;
  round.AddRoundedRect(0, 0, 50, 40, 10);
  ASSERT_TRUE(g.FillPathMask(&round, 255));
  // The shape was drawn into the mask alone; this conversion turns the mask into the picture's
  // alpha channel.
  ASSERT_TRUE(piece.Convert24To32());
  EXPECT_EQ(piece.GetPixelColor(25, 20).rgbReserved, 255);
  EXPECT_EQ(piece.GetPixelColor(0, 0).rgbReserved, 0);  // corner cut off
  // x = 25 is on the straight part of the edge, between the rounded corners, so it stays opaque.
  EXPECT_EQ(piece.GetPixelColor(25, 0).rgbReserved, 255);
}

TEST(Graphics, GradientFollowsTheLine) {
  CxImage img;
  img.Create(101, 3, 24);
  ASSERT_TRUE(CKXGraphicsPainter::LinearGradient(&img, POINT{0, 0}, POINT{100, 0}, RGBQUAD{0, 0, 0, 255},
                                                 RGBQUAD{200, 100, 0, 255}, 0));
  EXPECT_EQ(img.GetPixelColor(0, 1).rgbBlue, 0);
  EXPECT_EQ(img.GetPixelColor(50, 1).rgbBlue, 100);
  EXPECT_EQ(img.GetPixelColor(100, 1).rgbBlue, 200);
  // Only inside the selection.
  img.Clear();
  img.SelectionAddRect(RECT{0, 3, 10, 0}, 255);
  // Both ends have the same colour, so only the selection can make pixels 5 and 50 differ.
  CKXGraphicsPainter::LinearGradient(&img, POINT{0, 0}, POINT{100, 0}, RGBQUAD{90, 90, 90, 255}, RGBQUAD{90, 90, 90, 255}, 0);
  EXPECT_EQ(img.GetPixelColor(5, 1).rgbBlue, 90);
  EXPECT_EQ(img.GetPixelColor(50, 1).rgbBlue, 0);
}

TEST(Combine, ImageOverImage) {
  CxImage bg;
  bg.Create(20, 20, 24);
  bg.SetRectColor(0, 0, 20, 20, RGBQUAD{255, 255, 255, 0});
  CxImage fg;
  fg.Create(4, 4, 32);
  fg.SetRectColor(0, 0, 4, 4, RGBQUAD{0, 0, 255, 255}, true);
  fg.SetRectColor(0, 0, 2, 4, RGBQUAD{0, 0, 255, 0}, true);  // left half clear
  // The foreground covers columns 10 to 13 and rows 5 to 8 from the bottom, so (13, 6) reads its
  // opaque half and (10, 6) its clear one.
  ASSERT_TRUE(CGraphicsCombine::CombineImage(&bg, &fg, 10, 5));
  EXPECT_EQ(bg.GetPixelColor(13, 6).rgbBlue, 0);    // opaque part
  EXPECT_EQ(bg.GetPixelColor(10, 6).rgbBlue, 255);  // clear part shows white
  EXPECT_EQ(bg.GetPixelColor(13, 4).rgbBlue, 255);  // below: untouched
  CxImage copy;
  copy.Create(20, 20, 32);
  ASSERT_TRUE(CGraphicsCombine::CombineImageNoBlended(&copy, &fg, 0, 0));
  EXPECT_EQ(copy.GetPixelColor(0, 0).rgbReserved, 0);
  EXPECT_EQ(copy.GetPixelColor(3, 0).rgbReserved, 255);
  CKXImage mask = kxt::Solid(4, 4, 8, RGBQUAD{0, 0, 0, 0});
  mask.SetRectColor(0, 0, 4, 2, RGBQUAD{255, 255, 255, 0});
  CKXImage bg2 = kxt::Solid(4, 4, 24, RGBQUAD{0, 0, 0, 0});
  CKXImage solid = kxt::Solid(4, 4, 24, RGBQUAD{0, 200, 0, 0});
  // White in the mask lets the new picture through and black keeps the background; only rows 0 and
  // 1 are white.
  ASSERT_TRUE(CGraphicsCombine::CombineImageMask(&bg2, &solid, &mask, 0, 0, 255));
  EXPECT_EQ(bg2.GetPixelColor(1, 0).rgbGreen, 200);
  EXPECT_EQ(bg2.GetPixelColor(1, 3).rgbGreen, 0);
}

TEST(Combine, FrameTypes) {
  // A frame: opaque red border 10 px wide around a clear middle.
  CxImage frame;
  frame.Create(60, 60, 32);
  frame.SetRectColor(0, 0, 60, 60, RGBQUAD{0, 0, 255, 255}, true);
  frame.SetRectColor(10, 10, 50, 50, RGBQUAD{0, 0, 0, 0}, true);
  for (int type = 0; type < 3; ++type) {
    CKXImage pic;
    pic.Create(200, 100, 24);
    pic.SetRectColor(0, 0, 200, 100, RGBQUAD{0, 255, 0, 0});
    ASSERT_TRUE(CGraphicsCombine::CombineFrame(&pic, &frame, 1.0f, type)) << type;
    EXPECT_EQ(pic.GetPixelColor(1, 1).rgbRed, 255) << type;      // corner
    EXPECT_EQ(pic.GetPixelColor(198, 98).rgbRed, 255) << type;
    EXPECT_EQ(pic.GetPixelColor(100, 50).rgbGreen, 255) << type;  // middle untouched
    EXPECT_EQ(pic.GetProgress(), 100);
    // Sides: stretched frame (0) and surround (2) have them; four corners (1) does not.
    bool side = pic.GetPixelColor(100, 2).rgbRed == 255;
    // (100, 2) is halfway along the bottom edge, far from the corner pieces, so red there means
    // that the border was continued.
    EXPECT_EQ(side, type != 1) << type;
  }
  CKXImage esc;
  esc.Create(200, 100, 24);
  // The flag is set before the call, so the operation has to notice it and report failure.
  esc.SetEscape(1);
  EXPECT_FALSE(CGraphicsCombine::CombineFrame(&esc, &frame, 1.0f, 2));
}

TEST(Combine, BrushStamps) {
  CKXImage tip = kxt::Solid(8, 8, 8, RGBQUAD{255, 255, 255, 0});
  CKXImage canvas = kxt::Solid(40, 40, 32, RGBQUAD{255, 255, 255, 255});
  ASSERT_TRUE(CGraphicsCombine::CombineBrush(&canvas, 20, 20, 8, 8, &tip, 255, RGBQUAD{0, 0, 255, 255}, 30, 20));
  EXPECT_EQ(canvas.GetPixelColor(20, 20).rgbBlue, 0);
  EXPECT_EQ(canvas.GetPixelColor(30, 30).rgbBlue, 255);
  // The three stamps build on each other at the same spot: the brush paints it, the eraser clears
  // its alpha, and the last one makes it opaque again.
  ASSERT_TRUE(CGraphicsCombine::CombineEraser(&canvas, 20, 20, 8, 8, &tip, 255, RGBQUAD{}, 20, 20, 0));
  EXPECT_EQ(canvas.GetPixelColor(20, 20).rgbReserved, 0);
  ASSERT_TRUE(CGraphicsCombine::CombineRemoveAlpha(&canvas, 20, 20, 8, 8, &tip, 255, 20, 20));
  EXPECT_EQ(canvas.GetPixelColor(20, 20).rgbReserved, 255);
  CKXImage src = kxt::Pattern(40, 40, 24);
  CxImage dst;
  dst.Create(40, 40, 24);
  ASSERT_TRUE(CGraphicsCombine::CombineBlended(&dst, 10, 10, 20, 20, &src, 10, 10, 100, 0, 0));
  EXPECT_EQ(dst.GetPixelColor(20, 20).rgbRed, src.GetPixelColor(20, 20).rgbRed);
  // (11, 11) is inside the 20 x 20 square but about 12 pixels from its centre, beyond the radius
  // of 10.
  EXPECT_EQ(dst.GetPixelColor(11, 11).rgbRed, 0);  // outside the round stamp
}

TEST(Drawing, OntoAPainterUpright) {
  CKXImage img;
  img.Create(4, 2, 24);
  img.SetRectColor(0, 1, 4, 2, RGBQUAD{0, 0, 255, 0});  // top row red
  QImage target(8, 4, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    // The inner block ends the painter before the target's pixels are read.
    QPainter p(&target);
    ASSERT_TRUE(img.Draw(&p, RECT{0, 0, 8, 4}));
  }
  EXPECT_EQ(target.pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(target.pixel(1, 3), qRgb(0, 0, 0));
  RECT fit = img.GetAutoFitRect(RECT{0, 0, 100, 100});
  EXPECT_EQ(fit.right - fit.left, 4);  // never enlarged
  // The 4 x 2 picture is centred in the 100 rows: (100 - 2) / 2 = 49.
  EXPECT_EQ(fit.top, 49);
  QImage tiles(8, 8, QImage::Format_RGB32);
  {
    QPainter p(&tiles);
    ASSERT_TRUE(img.Tile(&p, RECT{0, 0, 8, 8}));
  }
  // Each tile is 4 x 2, so (5, 2) is the top row of a tile in the second column and second row of
  // tiles.
  EXPECT_EQ(tiles.pixel(5, 2), qRgb(255, 0, 0));
  EXPECT_EQ(tiles.pixel(5, 3), qRgb(0, 0, 0));
}

TEST(Selection, CropPolygonClearsOutside) {
  CKXImage img = kxt::Pattern(20, 20, 24);
  POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  CKXImage out;
  ASSERT_TRUE(img.CropPolygon(tri, 3, &out));
  EXPECT_EQ(out.GetWidth(), 10u);
  EXPECT_EQ(out.GetHeight(), 10u);
  EXPECT_EQ(out.GetPixelColor(1, 1).rgbReserved, 255);
  // The output is cut to the triangle's 10 x 10 box, and (9, 9) is in the box but past the slanted
  // side.
  EXPECT_EQ(out.GetPixelColor(9, 9).rgbReserved, 0);
  EXPECT_EQ(out.GetPixelColor(1, 1).rgbGreen, img.GetPixelColor(1, 1).rgbGreen);
}

TEST(Drawing, FullSupportCoversAndAutoFitFits) {
  // 1000 x 500: left half red, right half blue.
  CKXImage img = kxt::Solid(1000, 500, 24, RGBQUAD{255, 0, 0, 0});
  img.SetRectColor(0, 0, 500, 500, RGBQUAD{0, 0, 255, 0});
  QImage target(200, 200, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    QPainter p(&target);
    ASSERT_TRUE(img.DrawFullSupport(&p, RECT{0, 0, 200, 200}));
  }
  // The middle 500 x 500 covers the target: red left, blue right, no white.
  EXPECT_EQ(qRed(target.pixel(10, 100)), 255);
  EXPECT_EQ(qBlue(target.pixel(190, 100)), 255);
  // Covering needs the factor 0.4, giving 400 x 200. Fitting the picture inside would use 0.2 and
  // leave this spot near the top white.
  EXPECT_NE(target.pixel(100, 2), qRgb(255, 255, 255));
  target.fill(Qt::white);
  {
    QPainter p(&target);
    ASSERT_TRUE(img.DrawAutoFit(&p, RECT{0, 0, 200, 200}));
  }
  EXPECT_EQ(target.pixel(100, 20), qRgb(255, 255, 255));  // above the 200 x 100 band
  EXPECT_EQ(qRed(target.pixel(10, 100)), 255);
}

TEST(Progress, LongOperationsStopOnEscape) {
  CKXImage a = kxt::Pattern(800, 600, 24);
  a.SetEscape(1);
  CKXImage out;
  EXPECT_FALSE(a.Zoom(400, 300, &out));
  EXPECT_FALSE(a.Rotate2(10, &out, RGBQUAD{0, 0, 0, 0}, true, false));
  // The flag stays set after a stopped call, as the two refusals above show, so it must be reset
  // before work can succeed.
  a.SetEscape(0);
  ASSERT_TRUE(a.Zoom(400, 300, &out));
  // Progress is kept on the source picture, even when the result goes to another one.
  EXPECT_EQ(a.GetProgress(), 100);
}
