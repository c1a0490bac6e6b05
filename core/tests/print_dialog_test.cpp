// The photo print dialog driven offscreen: size tables, opening state, units,
// orientation, page setup, pages and the crop dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <cmath>

#include "core/print/dlgcropoption.h"
#include "core/tests/core_fixture.h"
#include "core/tests/print_fixture.h"
#include "foundation/sysfunc.h"

using namespace coretest;
using namespace printtest;

namespace {

// Centimetre lengths are divided by this to get inches, and pixels times this over a width in
// centimetres give pixels per inch.
constexpr double K = CRZPrintDialog::kInchCm;

// Tests open a dialog on the printer held here. The dialog gets the printer's address, so the
// printer has to outlive it: dialogs are locals of a test body and are gone before the fixture's
// members.
class PrintDialog : public PrivateHome {
 protected:
  void SetUp() override {
    PrivateHome::SetUp();
    // Qt needs an application object before a QPrinter is constructed, so this comes first.
    App();
    pr.reset(new QPrinter(QPrinter::HighResolution));
    PdfA4(*pr);
  }
  void TearDown() override {
    // The dialog hook refers to an Answers object on the test's stack. Clearing it here keeps a
    // later test from calling into a dead object.
    Uninstall();
    PrivateHome::TearDown();
  }
  // The picture is handed over directly, so the default path can name a file that the tests never
  // create. It merely gives the dialog a list of one picture.
  std::unique_ptr<CRZPrintDialog> Open(const CKXImage& pic, std::vector<std::string> paths = {"/none/a.png"}) {
    return OpenDialog(P(), pic, paths);
  }
  // The preview paints its pages now, as the dialog's timer would.
  static void Repaint(CRZPrintDialog& d) { d.m_preview->updatePreview(); }
  static QStringList Rows(const CRZPrintDialog& d) {
    QStringList rows;
    for (int i = 0; i < d.m_CBSizePrint->count(); ++i) rows << d.m_CBSizePrint->itemText(i);
    return rows;
  }
  // The table has to be chosen before the row, because a new table refills the size list and goes
  // back to its automatic row. A combo box sends no change signal for the index it already has, so
  // choosing the current row again applies nothing.
  static void Choose(CRZPrintDialog& d, int table, int row) {
    d.m_CBCode->setCurrentIndex(table);
    d.m_CBSizePrint->setCurrentIndex(row);
  }
  // Writes one single-coloured PNG per colour, in order, as p0.png, p1.png and so on; a second
  // call in the same test would overwrite them. The default 950 x 1270 pixels have the shape of
  // the D3 row, 9.5 x 12.7 cm.
  std::vector<std::string> Files(const std::vector<QColor>& colours, int w = 950, int h = 1270) {
    std::vector<std::string> paths;
    int i = 0;
    for (QColor c : colours) paths.push_back(Save(Solid(w, h, c), home, "p" + std::to_string(i++) + ".png"));
    return paths;
  }
  QPrinter& P() { return *pr; }
  std::unique_ptr<QPrinter> pr;
};

TEST_F(PrintDialog, EveryRowOfTheFourTables) {
  auto d = Open(Solid(600, 800, Qt::red));
  // The inner arrays have the length of the longest table, so shorter tables end in null pointers.
  // The counts below keep the loop from reading those.
  const char* expected[4][23] = {
      {"Automatic", "Full Extent", "Stretch", "2.5 × 3 cm", "3 × 4 cm", "3.5 × 4.5 cm", "4 × 5 cm", "5 × 5 cm",
       "5 × 7 cm", "Wallet 5.6 × 8.6 cm", "Pocket s 5.2 × 7 cm", "Pocket m 5.2 × 7.6 cm", "Pocket b 6 × 9 cm",
       "3 × 4 inches", "3 × 5 inches", "4 × 6 inches", "5 × 7 inches", "8 × 10 inches", "D3 9.5 × 12.7 cm",
       "D4 10.2 × 13.6 cm"},
      {"Automatic", "1\" 2.5 × 3.5 cm", "2\" 3.5 × 5.0 cm", "5\" 8.89 × 12.7 cm", "6\" 10.16 × 15.24 cm",
       "7\" 12.7 × 17.78 cm", "8\" 15.2 × 20.3 cm", "10\" 20.3 × 25.4 cm", "12\" 25.4 × 30.48 cm",
       "Black White small 1\" 2.2 × 3.2 cm", "Color small 1\" 2.7 × 3.8 cm", "Color big 1\" 4.0 × 5.5 cm",
       "Small 2\" 3.3 × 4.8 cm", "Big 2\" 3.5 × 4.5 cm", "ID card 2.6 × 3.2 cm", "Driver's license 2.2 × 3.2 cm",
       "Car photo 6 × 9.1 cm", "ID photo 3.3 × 4.8 cm", "Passport 3.3 × 4.8 cm",
       "Hong Kong-Macau laissez-passer 3.3 × 4.8 cm", "American visa 5.0 × 5.0 cm", "Japanese visa 4.5 × 4.5 cm",
       "Thailand visa 3.5 × 4.5 cm"},
      {"Automatic", "E 8.25 × 12 cm", "L 8.9 × 12.7 cm", "PC 10 × 14.8 cm", "KG 10.2 × 15.2 cm", "2L 12.7 × 17.8 cm",
       "8P 15.2 × 20.3 cm", "6P 20.3 × 25.4 cm", "6PW 20.3 × 30.5 cm", "4P 25.4 × 30.5 cm", "4PW 25.4 × 38.1 cm"},
      {"Automatic", "2R 2.5 × 3.5 inches", "3R 3.5 × 5 inches", "4R 4 × 6 inches", "5R 5 × 7 inches",
       "6R 6 × 8 inches", "8R 8 × 10 inches", "S8R 8 × 12 inches", "10R 10 × 12 inches", "S10R 10 × 15 inches",
       "11R 11 × 14 inches", "S11R 11 × 17 inches", "12R 12 × 15 inches", "S12R 12 × 18 inches",
       "4D 4.5 × 6 inches"}};
  const int counts[4] = {20, 23, 11, 15};
  EXPECT_EQ(d->m_CBCode->count(), 4);
  int total = 0;
  // Runs downwards because the dialog opens on table 0: setting index 0 first would be no change
  // and would not refill the list. This way each of the four tables is reached by a real switch.
  for (int t = 3; t >= 0; --t) {
    d->m_CBCode->setCurrentIndex(t);
    EXPECT_EQ(d->m_CBCode->itemText(t), QStringList({"Common", "CN code", "Jap. code", "US code"})[t]);
    QStringList want;
    for (int r = 0; r < counts[t]; ++r) want << QString::fromUtf8(expected[t][r]);
    EXPECT_EQ(Rows(*d), want) << t;
    total += Rows(*d).size();
    // A new table opens on its automatic row.
    EXPECT_EQ(d->m_CBSizePrint->currentIndex(), 0);
    // The tolerance is just over 0.01, enough for a width that was rounded to two decimals.
    EXPECT_NEAR(d->m_dWidth, d->m_dAutoWidth, 0.011) << t;
  }
  // 20 + 23 + 11 + 15 rows.
  EXPECT_EQ(total, 69);
}

TEST_F(PrintDialog, ApplyingRows) {
  auto d = Open(Solid(600, 800, Qt::red));
  Choose(*d, 3, 1);  // US 2R
  // The unit is the index of the unit box plus one: 1 is centimetres, 2 is inches. A row brings
  // its own unit and moves the box with it.
  EXPECT_EQ(d->m_nUnit, 2);
  EXPECT_EQ(d->m_CBPixels->currentIndex(), 1);
  EXPECT_DOUBLE_EQ(d->m_dWidth, 2.5);
  EXPECT_DOUBLE_EQ(d->m_dHeight, 3.5);
  EXPECT_DOUBLE_EQ(d->m_DSBWidth->value(), 2.5);
  // m_dPaperWidth is the printable width, not the sheet's: 20.28 of A4's 21.00 cm, or about 7.98
  // inches.
  EXPECT_NEAR(d->m_dPaperWidth, 20.28 / K, 0.01);  // the paper follows the unit
  d->m_CBSizePrint->setCurrentIndex(0);  // US Automatic is in centimetres
  EXPECT_EQ(d->m_nUnit, 1);
  EXPECT_EQ(d->m_CBPixels->currentIndex(), 0);
  EXPECT_NEAR(d->m_dPaperWidth, 20.28, 0.01);
  // These four rows have different names but the same 3.3 x 4.8 cm, so each must lead to the same
  // size and unit.
  for (int row : {12, 17, 18, 19}) {
    Choose(*d, 1, row);
    EXPECT_DOUBLE_EQ(d->m_dWidth, 3.3) << row;
    EXPECT_DOUBLE_EQ(d->m_dHeight, 4.8) << row;
    EXPECT_EQ(d->m_nUnit, 1) << row;
  }
  // Stretch is cleared by another Common row, kept by another table's row.
  Choose(*d, 0, 2);
  EXPECT_EQ(d->m_nStretch, 1);
  // Stretch takes the whole printable width as the photo's width.
  EXPECT_DOUBLE_EQ(d->m_dWidth, RoundDecimal(d->m_dPaperWidth, 2));
  d->m_CBSizePrint->setCurrentIndex(8);
  EXPECT_EQ(d->m_nStretch, 0);
  // Stretch is switched on again so that the move to another table starts with the flag set.
  d->m_CBSizePrint->setCurrentIndex(2);
  Choose(*d, 2, 4);
  EXPECT_EQ(d->m_nStretch, 1);
  EXPECT_DOUBLE_EQ(d->m_dWidth, 10.2);
  // Every applied row puts the copies back to 1.
  Choose(*d, 0, 3);
  // Makes sure that three copies fit on a page before three are asked for.
  ASSERT_GE(d->m_nCellsPerPage, 3);
  d->m_SBNumber->setValue(3);
  EXPECT_EQ(d->m_nCopies, 3);
  d->m_CBSizePrint->setCurrentIndex(4);
  EXPECT_EQ(d->m_nCopies, 1);
  EXPECT_EQ(d->m_SBNumber->value(), 1);
}

TEST_F(PrintDialog, OpeningState) {
  auto d = Open(Solid(600, 800, Qt::red));
  EXPECT_EQ(d->m_CBCode->currentIndex(), 0);
  EXPECT_EQ(d->m_CBSizePrint->currentText(), "Automatic");
  EXPECT_TRUE(d->m_RBPortrait->isChecked());
  EXPECT_TRUE(d->m_bPortrait);
  EXPECT_EQ(d->m_CBPixels->currentText(), "cm");
  EXPECT_EQ(d->m_SBNumber->value(), 1);
  EXPECT_DOUBLE_EQ(d->m_DSBThick->value(), 0.1);
  EXPECT_FALSE(d->m_checkCenter->isChecked());
  EXPECT_DOUBLE_EQ(d->m_DSBLeft->value(), 0);
  EXPECT_EQ(d->windowTitle(), "Print");
  EXPECT_EQ(d->titleBar()->text(), "Print");
  // One page: both page buttons off.
  Repaint(*d);
  EXPECT_FALSE(d->m_BtnPrev->isEnabled());
  EXPECT_FALSE(d->m_BtnNext->isEnabled());
  // The label gives the full sheet, 21.00 x 29.70 cm, while the size limits work with the smaller
  // printable area.
  EXPECT_EQ(d->m_labelPaper->text(), QString::fromUtf8("Paper 21.00cm × 29.70cm Current Page:1 Total Page:1"));
  // A photo as wide as the printable area: the gap's maximum is 0.1, one column.
  auto big = Open(Solid(3000, 4000, Qt::red));
  EXPECT_NEAR(big->m_dWidth, RoundDecimal(big->m_dPaperWidth, 2), 0.011);
  EXPECT_DOUBLE_EQ(big->m_dThicknessMax, 0.1);
  EXPECT_DOUBLE_EQ(big->m_DSBThick->maximum(), 0.1);
  // At about 20.28 cm wide, a 3:4 photo is about 27 cm high, which leaves no room for a second
  // column or a second row.
  EXPECT_EQ(big->m_nCellsPerPage, 1);
}

// The usual printable width of 20.28 cm would clamp a photo of 20.32 cm. Side margins of 5 points,
// about 0.18 cm each, leave roughly 20.6 cm, and they are set before the dialog opens so that its
// opening size already uses them.
TEST_F(PrintDialog, ResolutionOfAPictureFittedToThePaper) {
  // 3000 pixels at 375 dpi are 20.32 cm, inside the printable width.
  P().setPageMargins(QMarginsF(5, 10, 5, 10), QPageLayout::Point);
  CKXImage pic = Solid(3000, 4000, Qt::red);
  pic.SetXDPI(375);
  auto d = Open(pic);
  EXPECT_NEAR(d->m_dWidth, 20.32, 0.011);
  EXPECT_EQ(d->m_labelDPI->text(), "Print resolution 375 PPI");
  // Typed, 20.3 cm is 375.37 pixels per inch.
  d->m_DSBWidth->setValue(20.3);
  EXPECT_EQ(d->m_labelDPI->text(), "Print resolution 375 PPI");
  // The resolution follows the printed width: 3000 pixels over 10 cm are 3000 * 2.54 / 10 = 762
  // per inch.
  d->m_DSBWidth->setValue(10);
  EXPECT_EQ(d->m_labelDPI->text(), "Print resolution 762 PPI");
}

// A picture wider than high is turned when the dialog opens, so the pixel sizes swap from 1500 x
// 1000 to 1000 x 1500. The two colours show which way it was turned, which the sizes alone could
// not.
TEST_F(PrintDialog, WidePicturesStandUpright) {
  auto d = Open(Bands(1500, 1000, 100, Qt::blue, Qt::red));
  EXPECT_NEAR(d->m_nPixelWidth, 1000, 1);
  EXPECT_NEAR(d->m_nPixelHeight, 1500, 1);
  // A quarter turn clockwise: the blue top is now the right edge.
  QImage seen = d->m_image.ToQImage();
  // The blue band was 100 rows high, so after the turn it fills columns 900 to 999, and column 995
  // lies inside it.
  EXPECT_EQ(QColor(seen.pixel(995, 750)), QColor(Qt::blue));
  EXPECT_EQ(QColor(seen.pixel(5, 750)), QColor(Qt::red));
}

// Each value is converted and rounded to two decimals on its own, so a switch to inches and back
// can lose a hundredth.
TEST_F(PrintDialog, UnitSwitchConvertsSizesMarginsAndGap) {
  auto d = Open(Solid(500, 700, Qt::red));
  Choose(*d, 0, 8);  // 5 x 7 cm
  Repaint(*d);       // the margins' maxima come from the layout
  // A spin box cuts a value down to its maximum, so the margins below would not hold what was set
  // if the maximum were still small.
  ASSERT_GT(d->m_DSBLeft->maximum(), 10);
  d->m_DSBLeft->setValue(1.0);
  d->m_DSBTop->setValue(2.0);
  d->m_DSBThick->setValue(0.5);
  d->m_CBPixels->setCurrentIndex(1);
  EXPECT_EQ(d->m_nUnit, 2);
  // 5 cm become 1.97 inches and 7 cm become 2.76.
  EXPECT_DOUBLE_EQ(d->m_DSBWidth->value(), RoundDecimal(5 / K, 2));
  EXPECT_DOUBLE_EQ(d->m_DSBHeight->value(), RoundDecimal(7 / K, 2));
  // 1.00 cm is 0.39 inch, not 1.00 inch.
  EXPECT_DOUBLE_EQ(d->m_DSBLeft->value(), 0.39);
  EXPECT_DOUBLE_EQ(d->m_dLeft, 0.39);
  // 2.0 / 2.54 = 0.787, rounded to 0.79; the gap of 0.5 cm likewise becomes 0.197, rounded to 0.2.
  EXPECT_DOUBLE_EQ(d->m_DSBTop->value(), 0.79);
  EXPECT_DOUBLE_EQ(d->m_dThickness, 0.2);
  EXPECT_EQ(d->m_labelPaper->text(), QString::fromUtf8("Paper 8.27inches × 11.69inches Current Page:1 Total Page:1"));
  Repaint(*d);
  // The left margin can grow until the photo meets the right edge of the printable area: about
  // 7.98 - 1.97 = 6.01 inches.
  EXPECT_NEAR(d->m_DSBLeft->maximum(), (d->m_dPaperWidth - d->m_dWidth), 0.011);
  EXPECT_NEAR(d->m_dPaperWidth, 20.28 / K, 0.01);
  // The gap is limited by the smaller of the spare width and the spare height, here the width.
  EXPECT_NEAR(d->m_DSBThick->maximum(),
              std::min(d->m_dPaperWidth - d->m_dWidth, d->m_dPaperHeight - d->m_dHeight), 0.011);
  // And back.
  d->m_CBPixels->setCurrentIndex(0);
  // 0.39 inch times 2.54 is 0.9906 cm, so the original 1.00 does not come back exactly.
  EXPECT_DOUBLE_EQ(d->m_DSBLeft->value(), 0.99);
  EXPECT_NEAR(d->m_DSBWidth->value(), 5.0, 0.011);
  EXPECT_EQ(d->m_labelPaper->text(), QString::fromUtf8("Paper 21.00cm × 29.70cm Current Page:1 Total Page:1"));
}

// Width and height stay in the picture's 5:7 proportion, and whichever box is edited leads the
// other. A width that is too large is cut to the printable width first and the height is worked
// out from the result: 20.28 * 7 / 5 = 28.39 cm.
TEST_F(PrintDialog, AWidthBeyondThePaperIsClamped) {
  auto d = Open(Solid(500, 700, Qt::red));
  Choose(*d, 0, 8);
  d->m_DSBWidth->setValue(50);
  EXPECT_DOUBLE_EQ(d->m_dWidth, RoundDecimal(d->m_dPaperWidth, 2));
  EXPECT_DOUBLE_EQ(d->m_DSBWidth->value(), d->m_dWidth);
  EXPECT_DOUBLE_EQ(d->m_DSBHeight->value(), RoundDecimal(d->m_dWidth * 7 / 5, 2));
  // The resolution has to come from the clamped width, not from the 50 that was entered: 500 *
  // 2.54 / 20.28 rounds to 63.
  EXPECT_EQ(d->m_labelDPI->text(),
            QString("Print resolution %1 PPI").arg(static_cast<int>(RoundDecimal(500 * K / d->m_dWidth, 0))));
  // The height leads the same way.
  d->m_DSBHeight->setValue(14);
  EXPECT_DOUBLE_EQ(d->m_dWidth, 10);
  // Typed, a number counts once complete: the height box does not rewrite it halfway.
  d->m_DSBWidth->selectAll();
  QTest::keyClicks(d->m_DSBWidth, "9.5");
  EXPECT_DOUBLE_EQ(d->m_dWidth, 10);
  // Return completes the entry. Until then the photo keeps its 10 cm; afterwards the height
  // follows as 9.5 * 7 / 5 = 13.3.
  QTest::keyClick(d->m_DSBWidth, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(d->m_dWidth, 9.5);
  EXPECT_DOUBLE_EQ(d->m_DSBHeight->value(), 13.3);
}

TEST_F(PrintDialog, PagesOfSeveralPictures) {
  auto d = Open(Solid(950, 1270, Qt::red), Files({Qt::red, Qt::green, Qt::blue}));
  // Two columns take 2 * 9.5 + 0.1 = 19.1 cm of the 20.28 available and two rows take 25.5 cm,
  // hence four cells.
  Choose(*d, 0, 18);  // D3 9.5 x 12.7 cm: four cells
  EXPECT_EQ(d->m_nCellsPerPage, 4);
  // Three pictures with two copies each need six cells; at four to a page that makes two pages.
  d->m_SBNumber->setValue(2);
  // The layout is worked out while the preview paints, so the page count and the page buttons are
  // checked after this.
  Repaint(*d);
  EXPECT_FALSE(d->m_bSinglePreview);
  EXPECT_EQ(d->m_nPageCount, 2);
  EXPECT_FALSE(d->m_BtnPrev->isEnabled());
  EXPECT_TRUE(d->m_BtnNext->isEnabled());
  QTest::mouseClick(d->m_BtnNext, Qt::LeftButton);
  EXPECT_EQ(d->m_nCurPage, 2);
  EXPECT_TRUE(d->m_bPreviewDirty);
  EXPECT_TRUE(d->m_BtnPrev->isEnabled());
  EXPECT_FALSE(d->m_BtnNext->isEnabled());
  EXPECT_TRUE(d->m_labelPaper->text().endsWith("Current Page:2 Total Page:2"));
  // The button is disabled by now, and Qt delivers no click to a disabled button, so the page
  // number must stay.
  QTest::mouseClick(d->m_BtnNext, Qt::LeftButton);  // already the last
  EXPECT_EQ(d->m_nCurPage, 2);
}

TEST_F(PrintDialog, PageSetupChangesThePaperNotThePhoto) {
  auto d = Open(Solid(500, 700, Qt::red));
  Choose(*d, 0, 8);
  const double width = d->m_dPaperWidth;
  Answers a;
  QPageSize::PageSizeId offered = QPageSize::Custom;
  // Plays the user: notes the paper the setup dialog was opened with, then changes its printer and
  // accepts. A4 in offered shows that the dialog started from the current layout.
  a.setup = [&offered](QPageSetupDialog* s) {
    offered = s->printer()->pageLayout().pageSize().id();
    s->printer()->setPageSize(QPageSize(QPageSize::Letter));
    s->printer()->setPageOrientation(QPageLayout::Landscape);
    return static_cast<int>(QDialog::Accepted);
  };
  Install(a);
  QTest::mouseClick(d->m_BtnSetup, Qt::LeftButton);
  EXPECT_EQ(offered, QPageSize::A4);
  EXPECT_EQ(P().pageLayout().pageSize().id(), QPageSize::Letter);
  EXPECT_EQ(P().pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(d->m_preview->orientation(), QPageLayout::Landscape);
  EXPECT_GT(d->m_dPaperWidth, d->m_dPaperHeight);
  // Landscape Letter is 279.4 mm wide, and a margin of 3.53 mm on each side leaves about 27.23 cm.
  EXPECT_NEAR(d->m_dPaperWidth, (279.4 - 2 * 3.53) / 10, 0.02);
  EXPECT_NE(d->m_dPaperWidth, width);
  EXPECT_TRUE(d->m_bPreviewDirty);
  // The paper's orientation and the photo's are separate settings: turning the sheet must leave
  // the photo's own choice at portrait.
  EXPECT_TRUE(d->m_RBPortrait->isChecked());
  EXPECT_TRUE(d->m_bPortrait);
  Repaint(*d);
  EXPECT_EQ(d->m_labelPaper->text(), QString::fromUtf8("Paper 27.94cm × 21.59cm Current Page:1 Total Page:1"));
  // Refused: nothing changes.
  a.setup = nullptr;
  // The hook holds a reference to a, so the cleared callback counts without another Install, and
  // the setup dialog is now answered with Rejected.
  QTest::mouseClick(d->m_BtnSetup, Qt::LeftButton);
  EXPECT_EQ(P().pageLayout().pageSize().id(), QPageSize::Letter);
  // Both clicks reached the setup dialog, so the unchanged paper comes from the refusal and not
  // from a dialog that never opened.
  EXPECT_EQ(a.seen.size(), 2u);
}

TEST_F(PrintDialog, OrientationTurnsThePhotoAndItsCrop) {
  auto d = Open(Solid(500, 700, Qt::red));
  Choose(*d, 0, 8);
  // The cuts are fractions of the picture at left, top, right and bottom. Four different values
  // make any mix-up of the sides visible.
  TList<ST_PrintCrop>::GetAt(d->m_crops.GetFirst()) = ST_PrintCrop{0.1, 0.2, 0.3, 0.4, true};
  // Returns a copy read afresh at each call, so the checks see the stored crop as it is after each
  // click.
  auto crop = [&d] { return TList<ST_PrintCrop>::GetAt(d->m_crops.GetFirst()); };
  QTest::mouseClick(d->m_RBLandscape, Qt::LeftButton);
  EXPECT_FALSE(d->m_bPortrait);
  EXPECT_DOUBLE_EQ(d->m_dWidth, 7);
  EXPECT_DOUBLE_EQ(d->m_dHeight, 5);
  // The photo turns a quarter counter-clockwise, so each cut moves with its side: top to left,
  // right to top, bottom to right and left to bottom.
  EXPECT_DOUBLE_EQ(crop().left, 0.2);
  EXPECT_DOUBLE_EQ(crop().top, 0.3);
  EXPECT_DOUBLE_EQ(crop().right, 0.4);
  EXPECT_DOUBLE_EQ(crop().bottom, 0.1);
  // A click on the checked button turns nothing.
  QTest::mouseClick(d->m_RBLandscape, Qt::LeftButton);
  EXPECT_FALSE(d->m_bPortrait);
  EXPECT_DOUBLE_EQ(crop().left, 0.2);
  EXPECT_TRUE(crop().bSet);
  QTest::mouseClick(d->m_RBPortrait, Qt::LeftButton);
  EXPECT_TRUE(d->m_bPortrait);
  EXPECT_DOUBLE_EQ(d->m_dWidth, 5);
  // Turning back is the exact reverse, so the first cuts return unchanged.
  EXPECT_DOUBLE_EQ(crop().left, 0.1);
  EXPECT_DOUBLE_EQ(crop().bottom, 0.4);
  // Copies survive an orientation change where they fit.
  d->m_SBNumber->setValue(3);
  QTest::mouseClick(d->m_RBLandscape, Qt::LeftButton);
  EXPECT_EQ(d->m_nCopies, 3);
}

// ---- the crop dialog

TEST_F(PrintDialog, CropOkStoresTheLargestFrame) {
  auto d = Open(Solid(1000, 1000, Qt::red));
  Choose(*d, 0, 8);  // a 5 x 7 frame on a square picture
  Answers a;
  QString title;
  // Accepts without touching the frame, so what gets stored is the frame the crop dialog starts
  // with.
  a.crop = [&title](CDlgCropOption* c) {
    title = c->titleBar()->text();
    return static_cast<int>(QDialog::Accepted);
  };
  Install(a);
  // Cleared first, so that finding it set at the end shows that accepting the crop asked for a new
  // preview.
  d->m_bPreviewDirty = false;
  QTest::mouseClick(d->m_BtnCrop, Qt::LeftButton);
  EXPECT_EQ(title, "Crop");
  const ST_PrintCrop& c = TList<ST_PrintCrop>::GetAt(d->m_crops.GetFirst());
  ASSERT_TRUE(c.bSet);
  // The frame meets the picture's top and bottom and cuts equal amounts left and right.
  const double px = 1.01 / 381;
  EXPECT_NEAR(c.top, 0, px);
  EXPECT_NEAR(c.bottom, 0, px);
  EXPECT_NEAR(c.left, c.right, px);
  // On a square picture a 5:7 frame of full height is 5/7 as wide. The remaining 2/7 is split
  // between the two sides, about 0.143 each.
  EXPECT_NEAR(c.left, (1 - 5.0 / 7) / 2, 2 * px);
  EXPECT_TRUE(d->m_bPreviewDirty);
}

TEST_F(PrintDialog, CropShowsTheStoredFrameAndResets) {
  // The picture has the same 5:7 shape as the photo, so after a reset the frame can cover all of
  // it.
  auto d = Open(Solid(1000, 1400, Qt::red));
  Choose(*d, 0, 8);
  TList<ST_PrintCrop>::GetAt(d->m_crops.GetFirst()) = ST_PrintCrop{0.25, 0.25, 0.25, 0.25, true};
  Answers a;
  QRectF shown, reset, picture;
  a.crop = [&](CDlgCropOption* c) {
    // The dialog is really shown and its events are run, because its widgets get their final size
    // from the layout. The frame is in widget coordinates and would mean little before that.
    c->show();
    QCoreApplication::processEvents();
    CRZCropWnd* w = c->m_pCropWnd;
    shown = w->m_rcFrame;
    picture = w->PictureRect();
    QTest::mouseClick(c->m_BtnReset, Qt::LeftButton);
    reset = w->m_rcFrame;
    c->hide();
    return static_cast<int>(QDialog::Rejected);
  };
  Install(a);
  QTest::mouseClick(d->m_BtnCrop, Qt::LeftButton);
  // A stored cut of 0.25 has to appear as a quarter of the picture's width as drawn, whatever
  // scale it is shown at.
  EXPECT_NEAR(shown.left() - picture.left(), picture.width() / 4, 0.01);
  EXPECT_NEAR(picture.right() - shown.right(), picture.width() / 4, 0.01);
  EXPECT_NEAR(shown.top() - picture.top(), picture.height() / 4, 0.01);
  EXPECT_NEAR(reset.width(), picture.width(), 1.01);
  EXPECT_NEAR(reset.height(), picture.height(), 1.01);
  // Cancel stores nothing.
  EXPECT_DOUBLE_EQ(TList<ST_PrintCrop>::GetAt(d->m_crops.GetFirst()).left, 0.25);
}

// Drives the crop window on its own, without the print dialog. The picture and the photo size are
// set before the window is shown, as the starting frame depends on both.
TEST_F(PrintDialog, CropFrameFollowsTheMouse) {
  CDlgCropOption dlg;
  CRZCropWnd* w = dlg.m_pCropWnd;
  w->m_image = Solid(800, 800, Qt::red);
  // 400 x 300 gives the 4:3 proportion that the frame must keep while it is resized.
  w->m_dPhotoWidth = 400;
  w->m_dPhotoHeight = 300;
  dlg.show();
  QCoreApplication::processEvents();
  const QRectF start = w->m_rcFrame;
  // The frame must be large enough to shrink by 60 pixels and still leave distinct corners and a
  // middle to grab.
  ASSERT_GT(start.width(), 300);
  auto drag = [w](QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    // The move event is built by hand so that it reports the left button as held, as in a real
    // drag. Its own button is NoButton, which is what Qt uses for moves.
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
  };
  // The bottom-right corner dragged left: the frame shrinks about its top-left corner.
  const QPoint br = start.bottomRight().toPoint();
  drag(br, br - QPoint(60, 0));
  QRectF f = w->m_rcFrame;
  EXPECT_DOUBLE_EQ(f.left(), start.left());
  EXPECT_DOUBLE_EQ(f.top(), start.top());
  // The width loses the 60 pixels dragged, and the height follows the 4:3 proportion, so it loses
  // 45.
  EXPECT_NEAR(f.width(), start.width() - 60, 0.01);
  EXPECT_NEAR(f.width() / f.height(), 4.0 / 3, 0.001);
  // Straight down: nothing changes.
  const QPoint br2 = f.bottomRight().toPoint();
  // The horizontal movement alone sets the new size. The half pixel of tolerance covers grabbing
  // the corner at a rounded position.
  drag(br2, br2 + QPoint(0, 40));
  EXPECT_NEAR(w->m_rcFrame.width(), f.width(), 0.5);
  // Moved inside; not out of the picture.
  const QPoint mid = f.center().toPoint();
  drag(mid, mid + QPoint(30, 20));
  EXPECT_NEAR(w->m_rcFrame.left(), f.left() + 30, 0.01);
  const QRectF moved = w->m_rcFrame;
  // A move that would leave the picture is refused as a whole; the frame does not slide up to the
  // edge.
  drag(moved.center().toPoint(), moved.center().toPoint() + QPoint(-500, 0));
  EXPECT_EQ(w->m_rcFrame, moved);
  // A corner pushed outside the picture is ignored.
  const QPoint tl = moved.topLeft().toPoint();
  drag(tl, tl - QPoint(400, 0));
  EXPECT_EQ(w->m_rcFrame, moved);
  dlg.hide();
}

TEST_F(PrintDialog, CropShowsThePictureAsItPrints) {
  auto d = Open(Bands(800, 1100, 550, Qt::red, Qt::blue));
  // Turns the photo before the crop dialog opens, so the dialog has to receive the turned picture
  // and not the one that was loaded.
  QTest::mouseClick(d->m_RBLandscape, Qt::LeftButton);
  Answers a;
  QImage seen;
  a.crop = [&seen](CDlgCropOption* c) {
    seen = c->m_pCropWnd->m_image.ToQImage();
    return static_cast<int>(QDialog::Rejected);
  };
  Install(a);
  QTest::mouseClick(d->m_BtnCrop, Qt::LeftButton);
  // A quarter turn counter-clockwise: the red top is now on the left.
  ASSERT_EQ(seen.size(), QSize(1100, 800));
  // After the turn the colours meet at column 550, so columns 100 and 1000 lie well inside the two
  // halves.
  EXPECT_EQ(QColor(seen.pixel(100, 400)), QColor(Qt::red));
  EXPECT_EQ(QColor(seen.pixel(1000, 400)), QColor(Qt::blue));
}

TEST_F(PrintDialog, CropOfSeveralPicturesGoesByPage) {
  std::vector<std::string> paths = Files({Qt::red, Qt::green, Qt::blue});
  auto d = Open(Solid(950, 1270, Qt::red), paths);
  d->m_SBNumber->setValue(1);  // one cell a page, three pages
  // The page count is known once the preview has painted; without it the Next button could not be
  // relied on to move to page 2.
  Repaint(*d);
  ASSERT_EQ(d->m_nPageCount, 3);
  QTest::mouseClick(d->m_BtnNext, Qt::LeftButton);
  Answers a;
  QColor colour;
  a.crop = [&colour](CDlgCropOption* c) {
    QImage seen = c->m_pCropWnd->m_image.ToQImage();
    colour = QColor(seen.pixel(seen.width() / 2, seen.height() / 2));
    return static_cast<int>(QDialog::Accepted);
  };
  Install(a);
  QTest::mouseClick(d->m_BtnCrop, Qt::LeftButton);
  // With one picture to a page, page 2 shows the second file, the green one.
  EXPECT_EQ(colour, QColor(Qt::green));
  // The crop belongs to the picture on the current page: entry 1 is set and entry 0 stays as it
  // was.
  EXPECT_FALSE(TList<ST_PrintCrop>::GetAt(d->m_crops.FindIndex(0)).bSet);
  EXPECT_TRUE(TList<ST_PrintCrop>::GetAt(d->m_crops.FindIndex(1)).bSet);
  // Past the list there is no picture: Crop offers nothing.
  d->m_SBNumber->setValue(1);
  // Page 4 of a three-picture list is forced through the fields, and the controls are then brought
  // up to date by hand.
  d->m_nCurPage = 4;
  d->m_nPageCount = 6;
  d->UpdatePaperUI();
  EXPECT_FALSE(d->m_BtnCrop->isEnabled());
  a.seen.clear();
  // The slot is called directly because a disabled button takes no click. It has to refuse by
  // itself, without opening a dialog.
  d->on_m_BtnCrop_clicked();
  EXPECT_TRUE(a.seen.empty());
}

TEST_F(PrintDialog, AnUnreadablePictureOnTheLastPageLeavesTheLastReadableOneShown) {
  std::vector<std::string> paths = Files({Qt::red, Qt::green});
  paths.push_back(home + "/broken.png");
  // The file exists but holds no image data, so it fails when it is decoded and not when it is
  // looked up.
  FILE* f = fopen(paths.back().c_str(), "wb");
  fputs("not a picture", f);
  fclose(f);
  auto d = Open(Solid(950, 1270, Qt::red), paths);
  Repaint(*d);
  ASSERT_EQ(d->m_nPageCount, 3);  // not known to be unreadable before it is drawn
  QTest::mouseClick(d->m_BtnNext, Qt::LeftButton);
  QTest::mouseClick(d->m_BtnNext, Qt::LeftButton);
  // Drawing page 3 finds that its picture cannot be read. The page is dropped from the count and
  // the current page steps back, so both end at 2.
  Repaint(*d);
  EXPECT_EQ(d->m_nPageCount, 2);
  EXPECT_EQ(d->m_nCurPage, 2);
  EXPECT_TRUE(d->m_labelPaper->text().endsWith("Current Page:2 Total Page:2")) << d->m_labelPaper->text().toStdString();
  EXPECT_FALSE(d->m_BtnNext->isEnabled());
  EXPECT_TRUE(d->m_BtnPrev->isEnabled());
}

TEST_F(PrintDialog, CropWithoutAPictureStoresNothing) {
  std::vector<std::string> paths = Files({Qt::red});
  paths.push_back(home + "/broken.png");
  FILE* f = fopen(paths.back().c_str(), "wb");
  fputs("not a picture", f);
  fclose(f);
  auto d = Open(Solid(950, 1270, Qt::red), paths);
  // The page is set directly and the preview is not painted, since painting would drop the
  // unreadable page, and the crop dialog would then open on the first picture.
  d->m_nCurPage = 2;
  Answers a;
  a.crop = [](CDlgCropOption* c) {
    EXPECT_FALSE(c->m_pCropWnd->m_image.IsValid());
    return static_cast<int>(QDialog::Accepted);
  };
  Install(a);
  d->on_m_BtnCrop_clicked();
  // Shows that the callback ran, and with it the check inside it. Even an accepted dialog must
  // leave the crop unset when it had no picture.
  EXPECT_EQ(a.seen.size(), 1u);
  EXPECT_FALSE(TList<ST_PrintCrop>::GetAt(d->m_crops.FindIndex(1)).bSet);
}

}  // namespace
