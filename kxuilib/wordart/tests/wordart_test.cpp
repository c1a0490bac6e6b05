/*
 * Checks how a word-art record is drawn, measured, saved, held to limits and kept as a canvas text
 * layer. The pixel tests vary one plain H, draw it through Draw and probe single points, with At
 * correcting for the padding an effect adds. The extrusion and long-line tests instead rebuild the
 * expected picture with Qt paths and measure the gap with Compare. Those rebuilt pictures repeat
 * the padding, baseline and line spacing of the real drawing, so a change to that geometry has to
 * be made in both.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <thread>
#include <vector>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/wordart/wordart_font.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/slimxml/slimxml.h"

namespace {

// A big plain "H": black, no outline, no shadow.
CWordArtInfo PlainH() {
  CWordArtInfo w;
  w.m_strText = u"H";
  w.m_lfFont.lfHeight = -80;
  w.m_nTextEffect = WORDART_NO_OUTLINE;
  w.m_crText = QColor(0, 0, 0);
  return w;
}

QImage Draw(const CWordArtInfo& w, bool transparent = true) {
  CKXImage pic;
  // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value;
  // after a failed drawing the test runs on. The fixed format lets whole pictures be compared with
  // == and gives colours that are not premultiplied.
  EXPECT_TRUE(w.DrawEffectText(pic, transparent));
  return pic.ToQImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixel of img at a point given in the plain picture's coordinates.
QColor At(const QImage& img, const CWordArtInfo& w, int x, int y) {
  // An effect with more padding pushes the glyph right and down by the difference. With paddings
  // of 2 and 7, the plain point (10, 20) is read at (15, 25).
  const int d = w.GetEffectPadding() - PlainH().GetEffectPadding();
  return img.pixelColor(x + d, y + d);
}

// Left edge of the H's left stem on a row above the bar, in the plain picture.
QPoint LeftEdge(const QImage& plain) {
  // Three tenths down, the row meets only the stems, so the first covered pixel from the left is
  // the stem's edge. The alpha threshold skips the faint antialiased fringe.
  const int y = plain.height() * 3 / 10;
  for (int x = 0; x < plain.width(); ++x)
    if (plain.pixelColor(x, y).alpha() > 128) return QPoint(x, y);
  // Nothing drawn on that row; the caller must check for x below 0 before probing around the
  // point.
  return QPoint(-1, -1);
}

}  // namespace

TEST(WordArt, EachEffectChangesPixelsWhereItShould) {
  const CWordArtInfo plain = PlainH();
  const QImage base = Draw(plain);
  const QPoint e = LeftEdge(base);
  ASSERT_GE(e.x(), 0);
  // Empty in the plain picture, so whatever later pictures show at this spot comes from their
  // effect.
  EXPECT_EQ(base.pixelColor(e.x() - 3, e.y()).alpha(), 0);

  CWordArtInfo outline = plain;
  outline.m_nTextEffect = WORDART_SINGLE_OUTLINE;
  outline.m_crOutline1 = QColor(255, 0, 0);
  // Reaches 5 pixels out from the glyph: the probe 3 out must hit it and the one 9 out must miss,
  // both well away from the antialiased rim.
  outline.m_nOutlineThickness1 = 5;
  const QImage o = Draw(outline);
  EXPECT_EQ(At(o, outline, e.x() - 3, e.y()), QColor(255, 0, 0));        // just outside
  EXPECT_EQ(At(o, outline, e.x() - 9, e.y()).alpha(), 0);                  // beyond it
  EXPECT_EQ(At(o, outline, e.x() + 2, e.y()).rgb(), QColor(0, 0, 0).rgb());  // the glyph stays

  CWordArtInfo dbl = outline;
  dbl.m_nTextEffect = WORDART_DOUBLE_OUTLINE;
  dbl.m_crOutline2 = QColor(0, 0, 255);
  // The second outline starts where the first ends, covering 5 to 10 pixels out; 3 out is still
  // red and 8 out is blue.
  dbl.m_nOutlineThickness2 = 5;
  const QImage d = Draw(dbl);
  EXPECT_EQ(At(d, dbl, e.x() - 3, e.y()), QColor(255, 0, 0));
  EXPECT_EQ(At(d, dbl, e.x() - 8, e.y()), QColor(0, 0, 255));

  CWordArtInfo glow = plain;
  glow.m_nTextEffect = WORDART_GLOW;
  glow.m_crOutline1 = QColor(0, 255, 0);
  glow.m_nOutlineThickness1 = 6;
  const QImage g = Draw(glow);
  // Only the fall-off is checked, not exact values. The middle probe lies 9 out, beyond the
  // thickness of 6, and must still carry some glow.
  const int a1 = At(g, glow, e.x() - 3, e.y()).alpha(), a2 = At(g, glow, e.x() - 9, e.y()).alpha(),
            a3 = At(g, glow, e.x() - 15, e.y()).alpha();
  EXPECT_GT(a1, a2);
  EXPECT_GT(a2, a3);
  EXPECT_GT(a2, 0);

  CWordArtInfo shadow = plain;
  shadow.m_bEnableShadow = 1;
  shadow.m_crShadow = QColor(0, 0, 255);
  shadow.m_nShadowAlpha = 255;
  // Zero thickness, full alpha and a purely horizontal shift let a solid blue be expected: the
  // left stem's shadow lands 12 pixels to the right, inside the gap of the H.
  shadow.m_nShadowThickness = 0;
  shadow.m_nShadowX = 12;
  shadow.m_nShadowY = 0;
  const QImage s = Draw(shadow);
  // No shadow left of the stem; the stem's shadow shows in the H's gap.
  EXPECT_EQ(At(s, shadow, e.x() - 2, e.y()).alpha(), 0);
  bool blueInGap = false;
  // Points the plain glyph covers are left out, so a match can only be shadow. One such pixel is
  // enough.
  for (int x = e.x(); x < e.x() + 40; ++x)
    if (base.pixelColor(x, e.y()).alpha() == 0 && At(s, shadow, x, e.y()) == QColor(0, 0, 255)) blueInGap = true;
  EXPECT_TRUE(blueInGap);


  CWordArtInfo grad = plain;
  grad.m_bTextGradient = 1;
  grad.m_crText = QColor(255, 0, 0);
  grad.m_crGradient = QColor(0, 0, 255);
  const QImage gr = Draw(grad);
  // Finds the first and last fully opaque rows of the stem, 3 pixels inside its left edge. The
  // gradient outline below uses the same two rows.
  int top = -1, bottom = -1;
  for (int y = 0; y < base.height(); ++y)
    if (base.pixelColor(e.x() + 3, y).alpha() == 255) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_LT(top, bottom);
  // Read without At, which relies on a gradient fill adding no padding. One row in from each end
  // keeps off the antialiased rim.
  const QColor ct = gr.pixelColor(e.x() + 3, top + 1), cb = gr.pixelColor(e.x() + 3, bottom - 1);
  EXPECT_GT(ct.red(), ct.blue());
  EXPECT_GT(cb.blue(), cb.red());

  // The gradient outline runs from the first outline colour at the top to the second at the bottom.
  CWordArtInfo gradOutline = plain;
  gradOutline.m_nTextEffect = WORDART_GRADIENT_OUTLINE;
  gradOutline.m_crOutline1 = QColor(255, 0, 0);
  gradOutline.m_crOutline2 = QColor(0, 0, 255);
  gradOutline.m_nOutlineThickness1 = 5;
  const QImage go = Draw(gradOutline);
  const QColor gt = At(go, gradOutline, e.x() - 3, top + 2), gb = At(go, gradOutline, e.x() - 3, bottom - 2);
  EXPECT_GT(gt.red(), gt.blue());
  EXPECT_GT(gb.blue(), gb.red());

  CWordArtInfo extruded = plain;
  extruded.m_bExtrudedText = 1;
  extruded.m_crText = QColor(200, 200, 200);
  const QImage ex = Draw(extruded);
  // Only the growth is checked here; how the extrusion looks is compared in
  // ExtrusionLooksAsFilledAtEveryDepth.
  EXPECT_GT(ex.width(), base.width());

  // Opaque on white when no transparency is asked.
  const QImage white = Draw(plain, false);
  EXPECT_EQ(white.pixelColor(0, 0), QColor(255, 255, 255));
}

TEST(WordArt, TextSizeAsTheCallersMeasure) {
  CWordArtInfo w = PlainH();
  const SIZE empty = w.GetTextSize(u"");
  EXPECT_EQ(empty.cx, 0);
  EXPECT_EQ(empty.cy, 0);
  const SIZE spaced = w.GetTextSize(u"w w"), tight = w.GetTextSize(u"ww");
  EXPECT_GT(spaced.cx - tight.cx, 0);
  EXPECT_EQ(spaced.cy, tight.cy);
  const SIZE two = w.GetTextSize(u"ww\nww");
  // Two lines may miss twice the height of one by a pixel, because sizes are rounded to whole
  // numbers; the width is that of the widest line.
  EXPECT_NEAR(two.cy, 2 * tight.cy, 1);
  EXPECT_EQ(two.cx, tight.cx);
  // The picture is the text plus the effects' padding on each side.
  w.m_strText = u"ww";
  CKXImage pic;
  ASSERT_TRUE(w.DrawEffectText(pic));
  EXPECT_EQ(int(pic.GetWidth()), tight.cx + 2 * w.GetEffectPadding());
  EXPECT_EQ(int(pic.GetHeight()), tight.cy + 2 * w.GetEffectPadding());
  w.m_strText = u"";
  // Empty text has no picture, and drawing reports that as a failure rather than returning a blank
  // one.
  EXPECT_FALSE(w.DrawEffectText(pic));
  // A face Linux lacks still draws, and the record keeps its name.
  w.SetFaceName(u"Arial Black");
  w.m_strText = u"A";
  EXPECT_TRUE(w.DrawEffectText(pic));
  EXPECT_EQ(std::u16string(w.m_lfFont.lfFaceName), u"Arial Black");
}

TEST(WordArt, TwoThreadsDrawTheSerialResult) {
  std::vector<CWordArtInfo> styles(3, PlainH());
  styles[0].m_nTextEffect = WORDART_GLOW;
  styles[1].m_nTextEffect = WORDART_DOUBLE_OUTLINE;
  styles[1].m_bEnableShadow = 1;
  styles[2].m_bTextGradient = 1;
  styles[2].m_strText = u"Wq\n[date]";
  std::vector<QImage> serial;
  // The reference pictures are finished before any thread starts, and the workers only read them
  // and the styles.
  for (const auto& s : styles) serial.push_back(Draw(s));
  // Each thread writes only its own element and the expectations run after both joins, so no lock
  // is needed.
  bool same[2] = {true, true};
  auto work = [&](int t) {
    for (int round = 0; round < 4; ++round)
      for (size_t i = 0; i < styles.size(); ++i) {
        CKXImage pic;
        if (!styles[i].DrawEffectText(pic, true) ||
            pic.ToQImage().convertToFormat(QImage::Format_ARGB32) != serial[i])
          same[t] = false;
      }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_TRUE(same[0]);
  EXPECT_TRUE(same[1]);
}

// Sets the fields, then checks them through operator== alone. A newly added field is covered only
// when it is given a value here and operator== compares it.
TEST(WordArt, EveryFieldSurvivesCopyAndXml) {
  CWordArtInfo w;
  w.m_crFirst = QColor(1, 2, 3, 4);
  w.m_crText = QColor(5, 6, 7);
  w.m_crGradient = QColor(8, 9, 10);
  w.m_crOutline1 = QColor(11, 12, 13);
  w.m_crOutline2 = QColor(14, 15, 16, 17);
  w.m_nTextEffect = 6;
  // The top bit is set, so reading the value back through a signed 32-bit number that clips would
  // show.
  w.m_nReserved1 = 0xDEADBEEF;
  // Text is saved as an attribute. By the XML rules a raw line break there reads back as a space,
  // and <, & and quotes are markup, so all of them must be escaped on saving.
  w.m_strText = u"Line one\nzwei <&> \"drei\"";
  w.m_strName = u"Style";
  w.m_byReserved1 = 7;
  w.m_nOutlineAlpha1 = 10;
  w.m_nOutlineAlpha2 = 20;
  // Loading holds thicknesses to 0..999 and shadow offsets to -999..999, as
  // RecordsBeyondTheDialogsAreHeldToThem shows. Test values have to stay inside those ranges, or
  // the loaded record would rightly differ.
  w.m_nOutlineThickness1 = 9;
  w.m_nOutlineThickness2 = 3;
  w.m_lfFont.lfHeight = -33;
  w.m_lfFont.lfWidth = 4;
  w.m_lfFont.lfEscapement = 900;
  w.m_lfFont.lfOrientation = 450;
  w.m_lfFont.lfWeight = 700;
  w.m_lfFont.lfItalic = 1;
  w.m_lfFont.lfUnderline = 1;
  w.m_lfFont.lfStrikeOut = 1;
  w.m_lfFont.lfCharSet = 134;
  w.m_lfFont.lfOutPrecision = 3;
  w.m_lfFont.lfClipPrecision = 2;
  w.m_lfFont.lfQuality = 5;
  w.m_lfFont.lfPitchAndFamily = 34;
  w.SetFaceName(u"Arial Black");
  w.m_nShadowX = -4;
  w.m_nShadowY = 6;
  w.m_nShadowAlpha = 77;
  w.m_bEnableShadow = 1;
  w.m_crShadow = QColor(20, 30, 40);
  w.m_nShadowThickness = 8;
  w.m_byReserved2 = 2;
  w.m_bTextGradient = 1;
  w.m_byReserved3[0] = 3;
  w.m_byReserved3[2] = 255;
  w.m_bExtrudedText = 1;
  w.m_nReserved2[0] = 1;
  w.m_nReserved2[1] = 0xFFFFFFFF;
  w.m_nReserved2[2] = 3;
  w.m_nReserved3 = 44;
  w.m_byReserved4 = 9;

  CWordArtInfo copy = w;
  EXPECT_TRUE(copy == w);
  // Guards the comparison itself: an operator== that answered true for everything would pass the
  // checks around it.
  EXPECT_TRUE(CWordArtInfo() != w);

  slim::XmlDocument doc;
  w.SaveToXml(doc.addChild(u"WordArt"));
  std::vector<BYTE> bytes;
  ASSERT_TRUE(doc.saveToMemory(bytes));
  slim::XmlDocument back;
  ASSERT_TRUE(back.loadFromMemory(bytes.data(), bytes.size()));
  CWordArtInfo loaded;
  ASSERT_TRUE(loaded.LoadFromXml(back.getRootElement()));
  EXPECT_TRUE(loaded == w);
}

TEST(WordArt, ATextLayerIsNamedByTheFirstLineShortened) {
  struct Case {
    const char16_t* text;
    const char16_t* name;
  } cases[] = {
      {u"Hello layer", u"Hello layer"},
      {u"First\r\nsecond", u"First"},
      {u"\nafter an empty line", u""},
      {u"A text of exactly 24 ch.", u"A text of exactly 24 ch."},
      {u"A text that runs on well beyond the list", u"A text that runs on wel\u2026"},
  };
  // A name holds at most 24 characters. The text of exactly 24 stays whole, the longer one keeps
  // 23 and gets an ellipsis as the 24th. A carriage return before the break is dropped, and a text
  // that starts with a break gives an empty name.
  for (const Case& c : cases) EXPECT_EQ(TextLayerName(c.text), std::u16string(c.name)) << QString::fromUtf16(c.text).toStdString();
}

// A record asking for more than the dialogs allow (a 223-byte style file
// with an 11000-pixel shadow once took 4 GB) is held to their ranges, read
// from XML or set field by field as the style file reader does.
TEST(WordArt, RecordsBeyondTheDialogsAreHeldToThem) {
  const char xml[] =
      "<WordArt Text='Bomb' bEnableShadow='1' ShadowX='11000' ShadowY='-2000000000' ShadowThickness='70000' "
      "OutlineThickness1='-5' OutlineThickness2='123456' TextEffect='6' FontHeight='-2147483648'/>";
  slim::XmlDocument doc;
  // The size leaves out the array's closing zero, which is not part of the document.
  ASSERT_TRUE(doc.loadFromMemory(xml, sizeof xml - 1));
  CWordArtInfo read;
  ASSERT_TRUE(read.LoadFromXml(doc.getRootElement()));
  EXPECT_EQ(read.m_nShadowX, 999);
  EXPECT_EQ(read.m_nShadowY, -999);
  EXPECT_EQ(read.m_nShadowThickness, 999);
  EXPECT_EQ(read.m_nOutlineThickness1, 0);
  EXPECT_EQ(read.m_nOutlineThickness2, 999);
  // The XML asks for the lowest 32-bit integer, whose negation overflows, so the limit has to be
  // applied without first taking the absolute value as an int.
  EXPECT_EQ(read.m_lfFont.lfHeight, -CWordArtInfo::kMaxFontHeight);

  // These fields are assigned directly and do not pass through LoadFromXml, so measuring and
  // drawing must apply the limits themselves.
  CWordArtInfo set = PlainH();
  set.m_strText = u"Bomb";
  set.m_bEnableShadow = 1;
  set.m_nShadowX = 11000;
  set.m_nShadowThickness = 3;
  // At most the held offset 999, three times the thickness of 3, and 2 more: 1010 pixels a side,
  // although an offset of 11000 was asked for.
  ASSERT_LE(set.GetEffectPadding(), 999 + 3 * 3 + 2);
  CKXImage pic;
  ASSERT_TRUE(set.DrawEffectText(pic));
  const SIZE ts = set.GetTextSize();
  EXPECT_LE(long(pic.GetWidth()), ts.cx + 2 * (999 + 9 + 2));
  // The shadow is drawn at the held offset: right of the text, not lost.
  CWordArtInfo held = set;
  held.m_nShadowX = 999;
  CKXImage same;
  ASSERT_TRUE(held.DrawEffectText(same));
  EXPECT_EQ(same.GetWidth(), pic.GetWidth());

  // Everything at the dialogs' largest: the margin stops at its cap.
  CWordArtInfo most = PlainH();
  most.m_nTextEffect = WORDART_GLOW_DOUBLE_OUTLINE;
  most.m_nOutlineThickness1 = most.m_nOutlineThickness2 = most.m_nShadowThickness = 999;
  most.m_nShadowX = most.m_nShadowY = 999;
  most.m_bEnableShadow = 1;
  EXPECT_EQ(most.GetEffectPadding(), CWordArtInfo::kMaxEffectPadding);
  // A text that would need a picture over the drawing limit is refused.
  CWordArtInfo huge = PlainH();
  huge.m_lfFont.lfHeight = -CWordArtInfo::kMaxFontHeight;
  const QString ws(200, QLatin1Char('W'));
  huge.m_strText = TStringW(reinterpret_cast<const WCHAR*>(ws.utf16()));
  CKXImage none;
  EXPECT_FALSE(huge.DrawEffectText(none));
}

TEST(WordArt, TextLayersOnTheCanvas) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(RGBQUAD{255, 255, 255, 0}, 400, 300));
  EXPECT_FALSE(c.UpdateLayerText(PlainH()));  // the canvas layer is no text layer
  CWordArtInfo w = PlainH();
  // UpdateLayerText takes no layer and works on the current one, which after this call is the new
  // text layer.
  CLayerInfo* l = c.AddLayerText(w);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->GetType(), LAYER_TEXT);
  EXPECT_EQ(l->GetName(), u"H");
  ASSERT_NE(GetLayerWordArt(l), nullptr);
  const int w0 = l->GetWidth();
  // The picture grows with the text but stays centred where it was, within a pixel of rounding.
  const CKXPointF c0 = l->GetRealCenter();
  w.m_strText = u"HHH";
  ASSERT_TRUE(c.UpdateLayerText(w));
  // Not three times as wide, since both widths include the same padding once.
  EXPECT_GT(l->GetWidth(), 2 * w0);
  EXPECT_NEAR(l->GetRealCenter().x, c0.x, 1);
  EXPECT_TRUE(*GetLayerWordArt(l) == w);
  // The name follows the text as it grows, until the user names the layer.
  EXPECT_EQ(l->GetName(), u"HHH");
  // The record redraws the same picture.
  ASSERT_TRUE(l->DrawWordArt());
  EXPECT_EQ(l->GetWidth(), int(Draw(w).width()));
  EXPECT_TRUE(c.Undo());
  // The layer is fetched again instead of read through l, so the test does not depend on that
  // object surviving the undo.
  EXPECT_EQ(c.GetCurrentLayer()->GetWidth(), w0);

  CWordArtInfo named = PlainH();
  named.m_strText = u"Hello layer\nsecond line";
  ASSERT_TRUE(c.UpdateLayerText(named));
  EXPECT_EQ(c.GetCurrentLayer()->GetName(), u"Hello layer");
  c.GetCurrentLayer()->SetName(u"Mine");
  named.m_strText = u"Hello again";
  ASSERT_TRUE(c.UpdateLayerText(named));
  EXPECT_EQ(c.GetCurrentLayer()->GetName(), u"Mine");

  CLayerInfo* mark = c.AddLayerText(PlainH(), LAYER_WATERMARK);
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(c.GetLayeredManage().IsWatermarkLayer());
  // A text layer can be added as plain text or as a watermark; a shape type is refused with null.
  EXPECT_EQ(c.AddLayerText(PlainH(), LAYER_SHAPE), nullptr);
}

namespace {

// An extruded record drawn the plain way: the text filled at every depth,
// deepest first, then the record without extrusion laid over it.
QImage ExtrudedByEveryFill(const CWordArtInfo& w, bool transparent) {
  // A twelfth of the font height, but at least 3: height -150 gives 12, while -13 gives 1 and is
  // raised to 3. The real drawing must use the same depth, or the size check in the test fails.
  const int depth = std::max(3, std::abs(int(w.m_lfFont.lfHeight)) / 12);
  CWordArtInfo flat = w;
  flat.m_bExtrudedText = 0;
  const QImage top = Draw(flat);
  const int pad = w.GetEffectPadding();
  // The picture grows by the depth on all four sides; at depth 12 it is 24 pixels wider and higher
  // than the flat one.
  QImage img(top.width() + 2 * depth, top.height() + 2 * depth, QImage::Format_ARGB32_Premultiplied);
  img.fill(transparent ? QColor(Qt::transparent) : QColor(Qt::white));
  const QFont font = WordArtFont(w.m_lfFont);
  const QFontMetricsF fm(font);
  QPainterPath path;
  const QStringList lines = QString::fromUtf16(w.m_strText.c_str()).split(QLatin1Char('\n'));
  // Each line sits on its own baseline: with padding 10, ascent 70 and line height 90, the
  // baselines are at 80 and 170.
  for (int i = 0; i < lines.size(); ++i) path.addText(pad, pad + fm.ascent() + i * fm.height(), font, lines[i]);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // A translucent colour builds up where fills overlap: alpha 120 covers 47 % once, but about 85 %
  // after three fills. A sweep has to reproduce that build-up, not just the outline.
  for (int d = depth; d >= 1; --d) p.fillPath(path.translated(d, d), w.m_crText.darker(160));
  p.drawImage(depth, depth, top);
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

struct Difference {
  int most = 0;
  // Kept when two pictures are identical, as the logarithm has no finite value for an error of 0.
  double psnr = 99;
};

// Over premultiplied pixels: a colour barely there differs barely.
Difference Compare(const QImage& ua, const QImage& ub) {
  const QImage a = ua.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = ub.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Difference r;
  double sq = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      for (int shift : {0, 8, 16, 24}) {
        const int d = std::abs(int((pa[x] >> shift) & 0xFF) - int((pb[x] >> shift) & 0xFF));
        r.most = std::max(r.most, d);
        sq += double(d) * d;
      }
  }
  // Averaged over four channels a pixel. If every channel were off by 1, the error would be 1 and
  // the result about 48 dB.
  const double mse = sq / (4.0 * a.width() * a.height());
  if (mse > 0) r.psnr = 10 * std::log10(255.0 * 255.0 / mse);
  return r;
}

}  // namespace

// The extrusion is drawn once and swept along the diagonal rather than
// filled at every depth (333 fills of up to 16 Mpx at the largest font): it
// looks the same over fonts, sizes, texts, colours of the shipped styles
// (one translucent) and effects, on both backgrounds.
TEST(WordArt, ExtrusionLooksAsFilledAtEveryDepth) {
  struct Face {
    const char16_t* name;
    int weight;
    bool italic;
  };
  const Face faces[] = {{u"Arial", 400, false}, {u"Arial Black", 900, false}, {u"Times New Roman", 400, true},
                        {u"Courier New", 700, false}};
  // By the depth rule these give sweeps of 3, 4, 5, 12, 3 and 35 pixels.
  const int heights[] = {-13, -48, -60, -150, 37, -420};
  const char16_t* texts[] = {u"Aa", u"Wg&8\nQuorvane", u"[x]", u"ÅЖ%"};
  // A single number is read as 0xRRGGBB and is opaque; only the last colour is translucent.
  const QColor colours[] = {QColor(0xFF7A18), QColor(0x1E90FF), QColor(0xE8F8FF), QColor(0x39FF14),
                            QColor(0x7B3F00), QColor(0, 0, 0), QColor(200, 30, 90, 120)};
  int worst = 0;
  double lowest = 99;
  // The different divisors mix the properties without running every combination. Text goes by i /
  // 2, because with i % 4 each face would meet just one text. Colour and effect share i % 7, so
  // the translucent colour comes only with effect 6.
  for (int i = 0; i < 36; ++i) {
    CWordArtInfo w;
    const Face& f = faces[i % 4];
    w.SetFaceName(f.name);
    w.m_lfFont.lfWeight = f.weight;
    w.m_lfFont.lfItalic = f.italic;
    w.m_lfFont.lfHeight = heights[i % 6];
    w.m_strText = texts[(i / 2) % 4];
    w.m_crText = colours[i % 7];
    w.m_crGradient = QColor(0xFFD200);
    w.m_bTextGradient = BYTE(i % 3 == 0);
    w.m_nTextEffect = i % 7;
    w.m_nOutlineThickness1 = 2 + i % 5;
    w.m_nOutlineThickness2 = 1 + i % 3;
    w.m_bEnableShadow = BYTE(i % 2);
    w.m_nShadowX = 2 + i % 7;
    w.m_nShadowY = 2 + i % 5;
    w.m_nShadowThickness = 1 + i % 6;
    w.m_crShadow = QColor(0x402000);
    w.m_nShadowAlpha = 150;
    w.m_bExtrudedText = 1;
    for (bool transparent : {true, false}) {
      const QImage swept = Draw(w, transparent);
      const QImage filled = ExtrudedByEveryFill(w, transparent);
      // Stops the test here, as Compare may not be given pictures of different sizes.
      ASSERT_EQ(swept.size(), filled.size()) << i;
      const Difference d = Compare(swept, filled);
      // No channel may be off by more than 4 of 255. The 55 dB below also keeps the mean squared
      // error near 0.2, so small differences may not be widespread.
      EXPECT_LE(d.most, 4) << "style " << i << (transparent ? " on transparent" : " on white");
      EXPECT_GE(d.psnr, 55) << "style " << i << (transparent ? " on transparent" : " on white");
      worst = std::max(worst, d.most);
      lowest = std::min(lowest, d.psnr);
    }
  }
  // Shows how much of the tolerance is used; it cannot fail the test.
  std::printf("largest difference %d, lowest PSNR %.1f dB\n", worst, lowest);
}

namespace {

// The outlines and face of a record without shadow, glow or extrusion,
// painted over the whole picture at once.
QImage PaintedWhole(const CWordArtInfo& w) {
  // Drawn only for its size; none of its pixels go into the expected picture.
  const QImage drawn = Draw(w);
  QImage img(drawn.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  const int pad = w.GetEffectPadding();
  const QFont font = WordArtFont(w.m_lfFont);
  const QFontMetricsF fm(font);
  QPainterPath path;
  const QStringList lines = QString::fromUtf16(w.m_strText.c_str()).split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) path.addText(pad, pad + fm.ascent() + i * fm.height(), font, lines[i]);
  const SIZE ts = w.GetTextSize();
  // The gradients span the text without its padding, so an outline above or below the box keeps
  // the end colour.
  const QRectF box(pad, pad, ts.cx, ts.cy);
  auto pen = [](const QBrush& b, qreal width) { return QPen(b, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); };
  // A pen is centred on the path, so it is made twice as wide as the outline and the face covers
  // its inner half. Thicknesses 9 and 14 give a 46-pixel pen reaching 23 out, then an 18-pixel one
  // over it, leaving 9 to 23 for the second colour.
  const qreal t1 = w.m_nOutlineThickness1, t2 = w.m_nOutlineThickness2;
  QColor o1 = w.m_crOutline1, o2 = w.m_crOutline2;
  o1.setAlpha(w.m_nOutlineAlpha1);
  o2.setAlpha(w.m_nOutlineAlpha2);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (w.m_nTextEffect == WORDART_DOUBLE_OUTLINE) p.strokePath(path, pen(o2, 2 * (t1 + t2)));
  if (w.m_nTextEffect == WORDART_GRADIENT_OUTLINE) {
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, o1);
    g.setColorAt(1, o2);
    p.strokePath(path, pen(g, 2 * t1));
  } else if (w.m_nTextEffect != WORDART_NO_OUTLINE) {
    // Also runs for the double outline, whose wider second outline is already down; where this one
    // is translucent, the second shows through.
    p.strokePath(path, pen(o1, 2 * t1));
  }
  if (w.m_bTextGradient) {
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, w.m_crText);
    g.setColorAt(1, w.m_crGradient);
    p.fillPath(path, g);
  } else {
    p.fillPath(path, w.m_crText);
  }
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Long lines are painted a strip of columns at a time: glyphs across strip
// edges (italic ones lean over them), wide and translucent outlines and
// gradients come out pixel for pixel as painted whole.
TEST(WordArt, LongLinesLookAsPaintedWhole) {
  struct Case {
    int effect;
    const char16_t* face;
    bool italic;
    int height, t1, t2, alpha1;
    bool gradient;
  } cases[] = {
      {WORDART_SINGLE_OUTLINE, u"Arial", false, -150, 6, 2, 255, false},
      {WORDART_DOUBLE_OUTLINE, u"Times New Roman", true, -90, 9, 14, 140, false},
      {WORDART_GRADIENT_OUTLINE, u"Arial Black", false, -60, 3, 1, 255, true},
      {WORDART_NO_OUTLINE, u"Courier New", true, -200, 4, 2, 255, true},
  };
  for (const Case& c : cases) {
    CWordArtInfo w;
    w.m_nTextEffect = c.effect;
    w.SetFaceName(c.face);
    w.m_lfFont.lfItalic = c.italic;
    w.m_lfFont.lfHeight = c.height;
    w.m_nOutlineThickness1 = c.t1;
    w.m_nOutlineThickness2 = c.t2;
    w.m_nOutlineAlpha1 = BYTE(c.alpha1);
    w.m_crText = QColor(0x1E90FF);
    w.m_crOutline1 = QColor(0xFF7A18);
    w.m_crOutline2 = QColor(30, 200, 90);
    w.m_crGradient = QColor(0xFFD200);
    w.m_bTextGradient = c.gradient;
    // Pairs such as ffi, AV and Ty may be joined or kerned, so shaping the pieces of a line
    // separately could move glyphs and show up here.
    w.m_strText = u"Wavy fjord quiz, JAVA & [x] 8%\nsecond line: ffi AV Ty";
    const QImage drawn = Draw(w);
    // More than 1024 columns are demanded so that glyphs and outlines really do cross strip edges;
    // a narrow picture would prove little.
    ASSERT_GT(drawn.width(), 4 * 256) << c.height;
    // No tolerance here, unlike the extrusion test: painting in strips must not change a single
    // channel.
    EXPECT_EQ(Compare(drawn, PaintedWhole(w)).most, 0) << "effect " << c.effect << " at " << c.height;
  }
}
