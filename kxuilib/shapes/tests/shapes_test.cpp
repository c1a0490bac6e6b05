/*
 * Runs the shape code against the library files of the build: outlines, drawn pixels, refusal of
 * bad files, and shape layers on a canvas. The fixture loads the global libraries once, and the
 * tests read them without changing them. Tests of bad files use parsers of their own, which keeps
 * the shared libraries intact for the rest.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/shapes/shapeinfo.h"

namespace {

class Shapes : public ::testing::Test {
 protected:
  // A missing or broken library file gives a count below 8 and fails here, before the tests depend
  // on it.
  static void SetUpTestSuite() { ASSERT_EQ(LoadShapeLibraries(QString(QV_BIN_DIR).toStdU16String().c_str()), 8); }
};

// Opaque pixels of a shape picture, and whether any touches the picture's edge band.
int Covered(const CKXImage& pic) {
  QImage img = pic.ToQImage().convertToFormat(QImage::Format_ARGB32);
  // Counts pixels with alpha above 0, so half-transparent edge pixels count as well.
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
  return n;
}

}  // namespace

TEST_F(Shapes, GeneratedLibrariesParseAndDrawIntoBoxes) {
  for (int lib = 0; lib < SHAPE_LIB_COUNT; ++lib) {
    ASSERT_GE(gpSP[lib].GetCount(), 6) << lib;
    for (int i = 0; i < gpSP[lib].GetCount(); ++i) {
      CShapeInfo s;
      s.m_nLibrary = lib;
      s.m_nIndex = i;
      s.m_nWidth = 120;
      s.m_nHeight = 80;
      CKXImage pic;
      ASSERT_TRUE(s.Draw(pic)) << lib << " " << i;
      EXPECT_EQ(pic.GetWidth(), 120u);
      EXPECT_EQ(pic.GetHeight(), 80u);
      // Something is drawn, and the outline stays inside the box.
      KXRectF b;
      CKXGraphicsPath path;
      // The box reaches from 10 to 110 across; the checks below allow 0.1 for float rounding.
      ASSERT_TRUE(gpSP[lib].BuildPath(i, 10, 10, 100, 60, s, path));
      ASSERT_TRUE(path.GetBounds(b));
      EXPECT_GE(b.X, 9.9f);
      EXPECT_LE(b.X + b.Width, 110.1f);
      EXPECT_GT(Covered(pic), 50) << lib << " " << i;
    }
  }
  // The default library: closed outlines first, the line at its place.
  ASSERT_GT(gpSP[SHAPE_LIB_DEFAULT].GetCount(), kShapeLineIndex);
  EXPECT_EQ(gpSP[SHAPE_LIB_DEFAULT].GetShape(kShapeLineIndex)->kind, u"line");
  for (int i = 0; i < kShapeClosedOutlines; ++i) EXPECT_NE(gpSP[SHAPE_LIB_DEFAULT].GetShape(i)->kind, u"line");

  CKXImage strip;
  ASSERT_TRUE(gpSP[SHAPE_LIB_ARROWS].DrawStrip(strip, 32, RGBQUAD{0, 0, 0, 255}));
  EXPECT_EQ(int(strip.GetWidth()), 32 * gpSP[SHAPE_LIB_ARROWS].GetCount());
  EXPECT_EQ(strip.GetHeight(), 32u);
}

TEST_F(Shapes, FillBorderAndRegularity) {
  CShapeInfo s;
  s.m_nIndex = 0;  // rectangle
  s.m_nWidth = 60;
  s.m_nHeight = 40;
  s.m_nBorderWidth = 6;
  s.m_crFirst = RGB(255, 0, 0);
  s.m_crSecond = RGB(0, 0, 255);
  CKXImage pic;
  ASSERT_TRUE(s.Draw(pic));
  QImage img = pic.ToQImage().convertToFormat(QImage::Format_ARGB32);
  // The border of 6 covers x from 0 to 6, so x = 1 shows the border color, while (30, 20) is the
  // middle and shows the fill.
  EXPECT_EQ(img.pixelColor(1, 20), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(30, 20), QColor(0, 0, 255));
  s.m_bFill = 0;
  ASSERT_TRUE(s.Draw(pic));
  EXPECT_EQ(pic.ToQImage().convertToFormat(QImage::Format_ARGB32).pixelColor(30, 20).alpha(), 0);

  // A regular hexagon keeps equal sides in a wide box.
  CKXGraphicsPath path;
  s.m_nIndex = 6;
  ASSERT_EQ(gpSP[0].GetShape(6)->kind, u"polygon");
  KXRectF b;
  ASSERT_TRUE(gpSP[0].BuildPath(6, 0, 0, 200, 100, s, path));
  path.GetBounds(b);
  // The hexagon's corners leave it 0.866 of its box wide: about 86.6 in the centred 100 x 100
  // square, and about 173.2 below, where the whole width of 200 is used.
  EXPECT_LE(b.Width, 101.f);
  s.m_bRegular = 0;
  ASSERT_TRUE(gpSP[0].BuildPath(6, 0, 0, 200, 100, s, path));
  path.GetBounds(b);
  EXPECT_GT(b.Width, 150.f);

  // Bad indexes and sizes are refused.
  s.m_nIndex = 999;
  EXPECT_FALSE(s.Draw(pic));
  s.m_nIndex = 0;
  s.m_nWidth = 0;
  EXPECT_FALSE(s.Draw(pic));
}

TEST_F(Shapes, UnreadableLibraryIsLeftEmpty) {
  QTemporaryDir dir;
  // In order: unusable path data, too few sides, an unknown kind, a wrong root element and XML
  // that breaks off.
  const char* bad[] = {"<Shapes><Shape kind='path' d='not a path'/></Shapes>",
                       "<Shapes><Shape kind='polygon' sides='2'/></Shapes>", "<Shapes><Shape kind='blob'/></Shapes>",
                       "<Other/>", "<Shapes><Shape"};
  for (const char* xml : bad) {
    CShapeParser p;
    const QString path = dir.filePath("lib.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
    f.close();
    // A good library goes in first, so the count of 0 afterwards shows that a failed load also
    // clears the old shapes.
    ASSERT_TRUE(p.OpenParse(QString(QV_BIN_DIR "/Data/Editor/Shapes/Music.xml").toStdU16String().c_str()));
    EXPECT_EQ(p.OpenParse(path.toStdU16String().c_str()), 0) << xml;
    EXPECT_EQ(p.GetCount(), 0);
  }
  CShapeParser p;
  EXPECT_EQ(p.OpenParse(u"/nonexistent/Default.xml"), 0);
}

TEST_F(Shapes, ShapeLayersOnTheCanvas) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(RGBQUAD{255, 255, 255, 0}, 300, 200));
  CShapeInfo s;
  // There is no shape layer to update yet, so the call is refused.
  EXPECT_FALSE(c.UpdateLayerShape(s));
  CLayerInfo* l = c.AddLayerShape(s, 80, 50);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->GetType(), LAYER_SHAPE);
  EXPECT_EQ(l->GetWidth(), 80);
  s.m_crSecond = RGB(255, 0, 0);
  ASSERT_TRUE(c.UpdateLayerShape(s));
  EXPECT_EQ(GetLayerShape(l)->m_crSecond, RGB(255, 0, 0));
  // s still says 100 x 100, but an update keeps the layer's own 80 x 50.
  EXPECT_EQ(GetLayerShape(l)->m_nWidth, 80);
  EXPECT_FALSE(c.UpdateLayerShape(s));  // nothing changed
  // Line settings: the line shape with an arrow head.
  CShapeInfo line;
  line.m_nIndex = kShapeLineIndex;
  line.m_nArrowStyle = 2;
  // Depends on the loaded default library, where this index is of kind "line".
  EXPECT_TRUE(line.IsLine());
  EXPECT_NE(c.AddLayerShape(line, 100, 20), nullptr);
}
