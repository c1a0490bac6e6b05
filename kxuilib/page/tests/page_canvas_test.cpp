/*
 * Exercises two round trips between canvas layers and files. In the first, shape layers are saved
 * as a page picture with its template, and the parser reads the template back. In the second, slot
 * layers made from a template are written as page document elements with their pictures, then
 * rebuilt on another canvas and compared. The shape libraries are loaded once for the whole suite,
 * while each test gets its own temporary folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/page/page_parser.h"
#include "kxuilib/shapes/shapeinfo.h"
#include "platform/slimxml/slimxml.h"

namespace {

std::u16string U(const QString& s) { return s.toStdU16String(); }

class PageCanvas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(LoadShapeLibraries(U(QV_BIN_DIR).c_str()), 8); }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(PageCanvas, SaveToPagesReadsBackThroughTheSharedReader) {
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(RGBQUAD{255, 255, 255, 255}, 400, 300));
  const struct {
    int index;  // default library: rectangle, ellipse, hexagon, heart
    float x, y;
    int w, h;
  } shapes[] = {{0, 10, 20, 100, 80}, {2, 150, 20, 120, 60}, {6, 10, 150, 90, 90}, {22, 200, 150, 100, 100}};
  for (const auto& s : shapes) {
    CShapeInfo info;
    info.m_nIndex = s.index;
    info.m_nBorderWidth = 3;
    info.m_crFirst = RGB(255, 0, 0);
    CLayerInfo* l = c.AddLayerShape(info, s.w, s.h);
    ASSERT_NE(l, nullptr);
    // The size is given when the layer is made and the position only here; both must come back as
    // the box in the template.
    l->SetReal(CKXPointF(s.x, s.y));
  }
  c.AddLayerImage(CKXImage(), u"");  // nothing: an invalid picture adds no layer
  const QString webp = dir.filePath("Page1.webp");
  // Only the picture's path is passed. The template is expected beside it with the same title and
  // the ending ".xml".
  ASSERT_TRUE(c.SaveToPages(U(webp).c_str(), true, true));
  const QString xml = dir.filePath("Page1.xml");
  ASSERT_TRUE(QFile::exists(xml));
  // Needs xmllint on the search path: QProcess::execute returns a negative value when the program
  // cannot be started, so a missing tool fails here too.
  EXPECT_EQ(QProcess::execute("xmllint", {"--noout", xml}), 0);

  CPageParser p;
  ASSERT_NE(p.OpenParse(U(xml).c_str()), 0);
  EXPECT_TRUE(p.m_bOverlay);
  EXPECT_TRUE(p.m_bSwap);
  ASSERT_EQ(p.GetBoxCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(p.m_arrRect[i].x, shapes[i].x);
    EXPECT_FLOAT_EQ(p.m_arrRect[i].width, float(shapes[i].w));
    EXPECT_EQ(p.m_arrItem[i].border, 3);
    // RGB() keeps red in the lowest byte, while the template stores 0xAARRGGBB, so pure red has to
    // come back as 0xFFFF0000.
    EXPECT_EQ(p.m_arrItem[i].borderColor, 0xFFFF0000u);
    // Every outline fits its box.
    KXRectF b;
    ASSERT_TRUE(p.m_arrPath[i].GetBounds(b));
    EXPECT_GE(b.X, -0.5f) << i;
    EXPECT_LE(b.X + b.Width, shapes[i].w + 0.5f) << i;
    EXPECT_LE(b.Y + b.Height, shapes[i].h + 0.5f) << i;
    // The checks above would also pass for an outline shrunk to a point, so it must fill more than
    // half the box's width as well.
    EXPECT_GT(b.Width, shapes[i].w / 2.f) << i;
  }
  // A scene without the switches.
  ASSERT_TRUE(c.SaveToPages(U(webp).c_str(), false, false));
  // The same parser is used again, so this also shows that switches left on by the first file are
  // reset.
  ASSERT_NE(p.OpenParse(U(xml).c_str()), 0);
  EXPECT_FALSE(p.m_bOverlay);
  EXPECT_FALSE(p.m_bSwap);
  EXPECT_FALSE(c.SaveToPages(u"/nonexistent/dir/Page.webp", false, false));
}

TEST_F(PageCanvas, SlotLayersFromATemplateAndAPageDocument) {
  const QString xml = dir.filePath("t.xml");
  QFile f(xml);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<Slots Move='on'><Slot a='0' fill='FF00FF00'><box x='10' y='20' width='100' height='50'/>"
          "<ellipse x='0' y='0' width='100' height='50'/></Slot>"
          "<Slot a='90'><box x='200' y='20' width='60' height='60'/><rect x='0' y='0' width='60' height='60'/></Slot></Slots>");
  f.close();
  CQVCanvas c;
  ASSERT_TRUE(c.CreateCanvas(RGBQUAD{255, 255, 255, 255}, 300, 200));
  CPageParser p;
  ASSERT_TRUE(c.CreateSlotFromPageXML(U(xml).c_str(), p));
  // The canvas's own layer plus two slots. That first layer is why the slots have layer indexes 1
  // and 2.
  ASSERT_EQ(c.LayerListCount(), 3);
  // Creating the slots stored each one's layer index in its item, which is how a slot is found on
  // the canvas.
  CLayerInfo* s0 = c.GetLayeredManage().GetLayer(p.m_arrItem[0].layer);
  ASSERT_NE(s0, nullptr);
  EXPECT_EQ(s0->GetType(), LAYER_SLOT);
  EXPECT_FLOAT_EQ(s0->GetReal().x, 10);
  EXPECT_EQ(s0->GetWidth(), 100);
  // Filled inside the ellipse, clear in its corner.
  EXPECT_EQ(s0->Image().GetPixelColor(50, 25).rgbGreen, 255);
  // The ellipse does not reach the corner of its 100 x 50 box, so the alpha there stays 0.
  EXPECT_EQ(s0->Image().GetPixelColor(1, 1).rgbReserved, 0);
  // The template gives degrees and the layer holds radians: 90 becomes about 1.5708.
  EXPECT_NEAR(c.GetLayeredManage().GetLayer(p.m_arrItem[1].layer)->GetAngle(), 1.5708f, 1e-3);
  EXPECT_FALSE(c.CreateSlotFromPageXML(u"/nonexistent.xml", p));

  // The layers written as a page document's elements and read back.
  slim::XmlDocument doc;
  slim::XmlNode* page = doc.addChild(u"QVPage");
  slim::XmlNode* layers = page->addChild(u"Layers");
  for (int i = 0; i < c.LayerListCount(); ++i) {
    CLayerInfo* l = c.GetLayeredManage().GetLayer(i);
    ASSERT_TRUE(c.ExportLayerToXML(layers, i, l, true));
    // The pictures go into the folder that is later handed to CreateSlotFromQPD, so they must be
    // saved before the reading below.
    ASSERT_TRUE(l->Image().Save(U(dir.filePath(QString("Image%1.webp").arg(i))).c_str()));
  }
  CQVCanvas back;
  ASSERT_TRUE(back.CreateCanvas(RGBQUAD{255, 255, 255, 255}, 300, 200));
  CPageParser p2;
  ASSERT_NE(p2.OpenParse(U(xml).c_str()), 0);
  ASSERT_TRUE(back.CreateSlotFromQPD(page, p2, U(dir.path()).c_str()));
  ASSERT_EQ(back.LayerListCount(), 3);
  // Starts at 1 to pass over the canvas's own layer and compare only the slots.
  for (int i = 1; i < 3; ++i) {
    CLayerInfo *a = c.GetLayeredManage().GetLayer(i), *b = back.GetLayeredManage().GetLayer(i);
    EXPECT_EQ(a->GetType(), b->GetType());
    EXPECT_FLOAT_EQ(a->GetReal().x, b->GetReal().x);
    EXPECT_FLOAT_EQ(a->GetAngle(), b->GetAngle());
    EXPECT_EQ(a->GetWidth(), b->GetWidth());
  }
  EXPECT_EQ(p2.m_arrItem[0].layer, 1);
  EXPECT_EQ(p2.m_arrItem[1].layer, 2);

  // A picture name that leaves the folder is refused and nothing is added.
  layers->getChild(1)->setAttribute(u"Picture", u"../Image1.webp");
  CQVCanvas third;
  ASSERT_TRUE(third.CreateCanvas(RGBQUAD{255, 255, 255, 255}, 300, 200));
  EXPECT_FALSE(third.CreateSlotFromQPD(page, p2, U(dir.path()).c_str()));
  // Only the canvas's own layer remains, although the other slot's element was left unchanged: one
  // bad name rejects the whole set.
  EXPECT_EQ(third.LayerListCount(), 1);
}
