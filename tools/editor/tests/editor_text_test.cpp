// The text sheet and the word-art gallery: the styles file, the live text
// layer, and the gallery's worker.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QComboBox>

#include <set>

#include "core/nrcore.h"
#include "platform/ui/tests/ui_test_app.h"
#include "tools/editor/dialogs/text_sheet.h"
#include "tools/editor/dialogs/wordart_gallery.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/tests/editor_test_env.h"

namespace {

// The pointer leads into the string's own buffer and is good only while that string lives
// unchanged. A temporary passed straight into a call is fine, since it lasts to the end of the
// full expression; the pointer must not be stored.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// The tests run the text command, which opens a sheet, and the answer set by AnswerSheet() plays
// the user while the sheet is open. That answer works on the page, and the tests then compare the
// application's word-art record with the text layer in the canvas, both during the sheet and after
// it closes.
class EditorTextTest : public editortest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // This record belongs to the application object, which outlives a single test. Without the
    // reset, the text and font of one test would turn up in the next one's sheet.
    theToolsApp.m_wordArt = CWordArtInfo();
    // The user's data folder holds the installed styles, as the program's start leaves it.
    const QString target = QString::fromUtf16(WordArtFilePath().c_str());
    // QFile::copy neither creates folders nor overwrites a file, so the folder is made and any old
    // file removed before copying.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    QFile::copy(QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Editor/WordArt/WordArt.xml", target);
  }
  // Sheets answer with act, run while the sheet is open.
  void AnswerSheet(std::function<int(CTextPropSheet&)> act) {
    // act is captured by value because the handler runs long after this call returns, and it stays
    // in force until replaced. Locals that act itself holds by reference must still be alive when
    // the command runs. Any other dialog is rejected.
    boxes.other = [act](QDialog* d) {
      auto* s = dynamic_cast<CTextPropSheet*>(d);
      return s ? act(*s) : int(QDialog::Rejected);
    };
  }
};

TEST(WordArtFile, NumbersAndColoursReadAsTheFileWritesThem) {
  // The digits are read as alpha, red, green, blue: 80 is alpha 128 and C0 is blue 192.
  const QColor blue = WordArtColor(u"800000C0");
  EXPECT_EQ(blue.blue(), 192);
  EXPECT_EQ(blue.alpha(), 128);
  EXPECT_EQ(WordArtColor(u"800000c0"), blue);
  // Text that is no hex number gives black with alpha 0, so nothing would be drawn with it.
  EXPECT_EQ(WordArtColor(u"zz"), QColor(0, 0, 0, 0));
  // Reading stops at the first character that does not fit, and with no leading number at all the
  // result is 0.
  EXPECT_EQ(WordArtInt(u"-12abc"), -12);
  EXPECT_EQ(WordArtInt(u"x1"), 0);
  EXPECT_EQ(int(WordArtDouble(u"127.9")), 127);
  // The conversion to int cuts towards zero, so -3.7 becomes -3 and not -4.
  EXPECT_EQ(int(WordArtDouble(u"-3.7")), -3);
}

TEST(WordArtFile, AStyleWithoutAnElementKeepsTheOneBefore) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/WordArt.xml";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The second style leaves out the shadow elements and so inherits them, but its empty Name is
  // present and clears the name. The Other element is no style and must not add a third entry.
  f.write("<?xml version=\"1.0\"?><WordArts>"
          "<WordArt><Name>One</Name><ShadowColor>FF102030</ShadowColor><OutlineAlpha2>127.9</OutlineAlpha2>"
          "<ShadowY>-3.7</ShadowY><TextEffect>5</TextEffect></WordArt>"
          "<WordArt><Name/><TextEffect>2</TextEffect></WordArt>"
          "<Other/></WordArts>");
  // Closing flushes the buffered text to disk; the loader opens the file by its path and could
  // otherwise find it incomplete.
  f.close();
  const std::vector<CWordArtInfo> s = LoadWordArtFile(W(path));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].m_nOutlineAlpha2, 127);
  EXPECT_EQ(s[0].m_nShadowY, -3);
  EXPECT_EQ(s[1].m_crShadow, QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(s[1].m_nShadowY, -3);
  EXPECT_EQ(s[1].m_nTextEffect, 2);
  EXPECT_TRUE(s[1].m_strName.IsEmpty());
  EXPECT_TRUE(LoadWordArtFile(W(dir.path() + "/missing.xml")).empty());
}

TEST(WordArtFile, TheShippedStylesEachDrawTheirOwnThumbnail) {
  // This test has no fixture to create the application object, which Qt needs before fonts can be
  // used for drawing.
  shelltest::App();
  const QString path = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Editor/WordArt/WordArt.xml";
  EXPECT_EQ(editortest::Run("xmllint", {"--noout", path}), QString());
  const std::vector<CWordArtInfo> styles = LoadWordArtFile(W(path));
  ASSERT_GE(styles.size(), 30u);
  std::set<int> effects;
  std::set<QByteArray> drawn;
  bool gradient = false, extruded = false, shadow = false;
  for (const CWordArtInfo& s : styles) {
    effects.insert(s.m_nTextEffect);
    gradient |= s.m_bTextGradient != 0;
    extruded |= s.m_bExtrudedText != 0;
    shadow |= s.m_bEnableShadow != 0;
    const QImage t = DrawWordArtThumbnail(s, WordArtThumbnailFont(), 96, 96);
    ASSERT_FALSE(t.isNull());
    // The raw pixels serve as the key, so two styles that draw alike collapse into one entry and
    // the set ends up smaller than the list.
    drawn.insert(QByteArray(reinterpret_cast<const char*>(t.constBits()), int(t.sizeInBytes())));
  }
  EXPECT_EQ(effects, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(gradient && extruded && shadow);
  EXPECT_EQ(drawn.size(), styles.size());
}

TEST(TextSheet, SizesAndPercentsRoundAsTheSheetShowsThem) {
  EXPECT_EQ(PointsToFontHeight(12, 96), -16);
  // 11 * 96 / 72 is 14.67, cut to 14. The minus sign is the LOGFONT way of giving a character
  // height instead of a cell height.
  EXPECT_EQ(PointsToFontHeight(11, 96), -14);
  // A resolution of 0 gives a height of 0.
  EXPECT_EQ(PointsToFontHeight(12, 0), 0);
  EXPECT_EQ(FontHeightToPoints(-16, 96), 12);
  EXPECT_EQ(FontHeightToPoints(-100, 96), 75);
  EXPECT_EQ(FormatFontSize(12), "12");
  EXPECT_EQ(FormatFontSize(10.5), "10.50");
  EXPECT_EQ(AlphaToPercent(180), 71);
  // The trip through percent is not exact: 180 is 70.6 %, shown as 71, and 71 % of 255 is 181.05,
  // stored as 181.
  EXPECT_EQ(PercentToAlpha(71), 181);
  // The list's order differs from the effect numbers, so both directions go through a mapping; -1
  // marks an effect with no entry in the list.
  EXPECT_EQ(CDlgTextFuncAdvanced::EntryOfEffect(5), -1);
  EXPECT_EQ(CDlgTextFuncAdvanced::EntryOfEffect(0), 3);
  EXPECT_EQ(CDlgTextFuncAdvanced::EffectOfEntry(0), 4);
}

TEST_F(EditorTextTest, TheTextLayerAppearsAtTheFirstChangeAndGoesOnCancel) {
  CPicEditView* v = Open(editortest::WritePicture(TempPath("t.png")));
  ASSERT_NE(v, nullptr);
  CQVCanvas& c = v->GetCanvas();
  // Opened and closed untouched: no layer.
  AnswerSheet([](CTextPropSheet& s) {
    // The returned code only tells the caller how the sheet ended. The sheet's own cancel work has
    // to be called here, as the button would do it.
    s.OnCancel();
    return qv::IDCANCEL;
  });
  frame->RunCommand(ID_TOOL_TEXT);
  EXPECT_EQ(c.LayerListCount(), 1);
  int during = 0;
  AnswerSheet([&](CTextPropSheet& s) {
    s.m_pageMain.TextBox()->setPlainText("Hello");
    // Counted while the sheet is open, because after the cancel the layer is gone again.
    during = c.LayerListCount();
    EXPECT_EQ(c.GetCurrentLayerKind(), LAYER_TEXT);
    s.OnCancel();
    return qv::IDCANCEL;
  });
  frame->RunCommand(ID_TOOL_TEXT);
  EXPECT_EQ(during, 2);
  EXPECT_EQ(c.LayerListCount(), 1);
  // The short-lived layer must leave no undo step behind either.
  EXPECT_EQ(c.GetHistory().Count(), 0);
  EXPECT_EQ(v->m_nToolType, 3);
  // OK keeps it; "12" sets the height from the screen's resolution.
  AnswerSheet([&](CTextPropSheet& s) {
    s.m_pageMain.TextBox()->setPlainText("Hi");
    s.m_pageMain.OnSizeText("12");
    s.OnOK();
    return qv::IDOK;
  });
  frame->RunCommand(ID_TOOL_TEXT);
  ASSERT_EQ(c.LayerListCount(), 2);
  const CWordArtInfo* w = GetLayerWordArt(c.GetCurrentLayer());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(QString::fromUtf16(w->m_strText.c_str()), "Hi");
  EXPECT_EQ(w->m_lfFont.lfHeight, PointsToFontHeight(12, NRCore_GetScreenDpi()));
}

TEST_F(EditorTextTest, ANewTextComesUpInTheMiddleOfWhatTheViewShows) {
  CPicEditView* v = Open(editortest::WritePicture(TempPath("big.png"), editortest::TestPicture(1600, 1200)));
  ASSERT_NE(v, nullptr);
  CQVCanvas& c = v->GetCanvas();
  // Zoomed in on the top-left part of the picture.
  v->SetZoom(2.f);
  v->ZoomView();
  v->ShowImageCenterOnScrollBar(200, 150);
  const CKXRectF shown = c.GetVisibleRealRect();
  ASSERT_GT(shown.w, 0.f);
  // The visible part ends left of the picture's middle at 800, so a text centred on the whole
  // picture could not pass for one centred on the view.
  ASSERT_LT(shown.x + shown.w, 800.f);
  AnswerSheet([](CTextPropSheet& s) {
    s.m_pageMain.TextBox()->setPlainText("Here");
    s.OnOK();
    return qv::IDOK;
  });
  frame->RunCommand(ID_TOOL_TEXT);
  ASSERT_EQ(c.GetCurrentLayerKind(), LAYER_TEXT);
  const CLayerInfo* l = c.GetCurrentLayer();
  EXPECT_NEAR(l->GetRealCenter().x, shown.x + shown.w / 2, 1.0);
  EXPECT_NEAR(l->GetRealCenter().y, shown.y + shown.h / 2, 1.0);
  // Typing on in another sheet keeps each new text where the view is now.
  v->ShowImageCenterOnScrollBar(1400, 1000);
  const CKXRectF later = c.GetVisibleRealRect();
  // The answer set above is still in force, so this second sheet also types its text and ends with
  // OK.
  frame->RunCommand(ID_TOOL_TEXT);
  EXPECT_NEAR(c.GetCurrentLayer()->GetRealCenter().x, later.x + later.w / 2, 1.0);
  EXPECT_NEAR(c.GetCurrentLayer()->GetRealCenter().y, later.y + later.h / 2, 1.0);
}

TEST_F(EditorTextTest, AGalleryClickKeepsTheTextAndTheFontAndTheWorkerStopsOnClose) {
  CPicEditView* v = Open(editortest::WritePicture(TempPath("t.png")));
  ASSERT_NE(v, nullptr);
  bool stopped = false;
  CWordArtInfo clicked;
  AnswerSheet([&](CTextPropSheet& s) {
    CDlgTextFuncMain& page = s.m_pageMain;
    page.TextBox()->setPlainText("Word");
    page.OnBold();
    // A copy taken after the bold click, so the later comparison shows that the style did not
    // bring its own weight along.
    const LOGFONTW font = theToolsApp.m_wordArt.m_lfFont;
    EXPECT_GE(page.Gallery()->count(), 30);
    // An index of -1 stands for a click that meets no style; it must be ignored and not used to
    // index the list.
    page.OnWordArtClick(-1);
    page.OnWordArtClick(3);
    clicked = page.m_styles[3];
    const CWordArtInfo& now = theToolsApp.m_wordArt;
    EXPECT_EQ(QString::fromUtf16(now.m_strText.c_str()), "Word");
    EXPECT_EQ(now.m_lfFont.lfWeight, font.lfWeight);
    EXPECT_EQ(now.m_nTextEffect, clicked.m_nTextEffect);
    EXPECT_EQ(now.m_crText, clicked.m_crText);
    // The layer follows at once.
    const CWordArtInfo* layer = GetLayerWordArt(v->GetCanvas().GetCurrentLayer());
    EXPECT_TRUE(layer && layer->m_crText == clicked.m_crText);
    s.OnOK();
    // Read here, while the page is still open to the answer, and kept in a local for the check
    // after the command returns.
    stopped = !page.Thumbnailer().IsRunning();
    return qv::IDOK;
  });
  frame->RunCommand(ID_TOOL_TEXT);
  EXPECT_TRUE(stopped);
}

TEST_F(EditorTextTest, EditingAnExistingTextAndCancellingPutsItBack) {
  CPicEditView* v = Open(editortest::WritePicture(TempPath("t.png")));
  ASSERT_NE(v, nullptr);
  CWordArtInfo w;
  w.m_strText = u"Old";
  w.m_lfFont.lfWeight = 600;
  v->GetCanvas().AddLayerText(w);
  // Clears whatever adding the layer recorded, so the count at the end speaks for the edit alone.
  v->GetCanvas().GetHistory().Clear();
  AnswerSheet([&](CTextPropSheet& s) {
    EXPECT_EQ(s.m_pageMain.TextBox()->toPlainText(), "Old");
    s.m_pageMain.OnBold();
    // The toggle treats 600 as bold already and therefore goes to the normal weight of 400.
    EXPECT_EQ(theToolsApp.m_wordArt.m_lfFont.lfWeight, 400);
    s.m_pageMain.TextBox()->setPlainText("New");
    EXPECT_EQ(QString::fromUtf16(GetLayerWordArt(v->GetCanvas().GetCurrentLayer())->m_strText.c_str()), "New");
    s.OnCancel();
    return qv::IDCANCEL;
  });
  frame->RunCommand(ID_LAYERS_EDIT_TEXT);
  EXPECT_EQ(QString::fromUtf16(GetLayerWordArt(v->GetCanvas().GetCurrentLayer())->m_strText.c_str()), "Old");
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), 0);
  // The layer existed before the sheet, so cancelling restores its content and must not remove it:
  // picture and text make 2.
  EXPECT_EQ(v->GetCanvas().LayerListCount(), 2);
}

}  // namespace

namespace {

TEST_F(EditorTextTest, ADoubleClickOnTheTextLayerOpensTheSheet) {
  CPicEditView* v = Open(editortest::WritePicture(TempPath("t.png")));
  ASSERT_NE(v, nullptr);
  CWordArtInfo w;
  w.m_strText = u"Click";
  CLayerInfo* l = v->GetCanvas().AddLayerText(w);
  ASSERT_NE(l, nullptr);
  int opened = 0;
  AnswerSheet([&](CTextPropSheet& s) {
    ++opened;
    s.OnCancel();
    return qv::IDCANCEL;
  });
  // The layer's centre is converted to client pixels, so the click meets the layer whatever zoom
  // the view has chosen; cutting the fractions does not matter that far from its edges.
  const CKXPointF c = v->GetCanvas().RealToClient(l->GetRealCenter());
  QTest::mouseDClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(int(c.x), int(c.y)));
  EXPECT_EQ(opened, 1);
  // Beside the layer: no sheet.
  QTest::mouseDClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  EXPECT_EQ(opened, 1);
}

}  // namespace
