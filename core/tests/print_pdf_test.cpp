// Photo printing end to end through CNRCore::ShowDlgPrints, as the tool suite
// and the browser call it: both dialogs answered, the pages written to PDF,
// and the PDF checked with pdfinfo and pdftoppm (photo cells found by their
// colours where the layout puts them, in millimetres, within 1 mm).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <functional>
#include <map>

#include "core/nrcore.h"
#include "core/print/dlgcropoption.h"
#include "core/tests/core_fixture.h"
#include "core/tests/print_fixture.h"
#include "kximage/ximagegif.h"
#include "platform/win/text.h"

using namespace coretest;
using namespace printtest;

namespace {

// Qt's PDF pages keep 10 points free at each edge.
constexpr double kMargin = 10 * 25.4 / 72;

class PrintToPdf : public PrivateHome {
 protected:
  void SetUp() override {
    PrivateHome::SetUp();
    App();
    pdf = home + "/out.pdf";
    Install(answers);
  }
  void TearDown() override {
    Uninstall();
    PrivateHome::TearDown();
  }
  // Runs the launcher; act works the print dialog, which is then accepted
  // (unless act says otherwise) and the system dialog prints to `pdf`. The
  // paper is chosen in the page setup first; Custom leaves it untouched.
  void Print(const std::vector<std::string>& paths, std::function<void(CRZPrintDialog*)> act,
             QPageSize::PageSizeId paper = QPageSize::A4) {
    answers.print = [this, act, paper](CRZPrintDialog* d) {
      answers.setup = [paper](QPageSetupDialog* s) {
        s->printer()->setPageSize(QPageSize(paper));
        s->printer()->setPageOrientation(QPageLayout::Portrait);
        return static_cast<int>(QDialog::Accepted);
      };
      if (paper != QPageSize::Custom) QTest::mouseClick(d->m_BtnSetup, Qt::LeftButton);
      if (act) act(d);
      return printAnswer;
    };
    answers.system = [this](QPrintDialog* s) {
      s->printer()->setOutputFileName(QString::fromStdString(pdf));
      return systemAnswer;
    };
    TStringList list;
    for (const std::string& p : paths) list.AddTail(TStringW(qv::FromUtf8(p).c_str()));
    QFile::remove(QString::fromStdString(pdf));
    rendered.clear();
    gNRCore.ShowDlgPrints(list, nullptr);
  }
  std::string File(const CKXImage& img, const std::string& name) { return Save(img, home, name); }
  // The preview paints, as the dialog's timer would while the user looks.
  static void Repaint(CRZPrintDialog* d) { d->m_preview->updatePreview(); }
  static void Choose(CRZPrintDialog* d, int table, int row) {
    d->m_CBCode->setCurrentIndex(table);
    d->m_CBSizePrint->setCurrentIndex(row);
  }
  int Pages() {
    int pages = 0;
    double w = 0, h = 0;
    EXPECT_TRUE(PdfInfo(pdf, &pages, &w, &h));
    return pages;
  }
  // Boxes of colour c on page n, sorted top to bottom, then left to right.
  std::vector<Box> Cells(int page, QColor c, double minSide = 5) {
    if (!rendered.count(page)) rendered[page] = RenderPage(pdf, page);
    const QImage& img = rendered[page];
    EXPECT_FALSE(img.isNull()) << page;
    std::vector<Box> all = FindBoxes(img, c), big;
    for (const Box& b : all)
      if (b.width() >= minSide && b.height() >= minSide) big.push_back(b);
    std::sort(big.begin(), big.end(), [](const Box& a, const Box& b) {
      return std::fabs(a.top - b.top) > 2 ? a.top < b.top : a.left < b.left;
    });
    return big;
  }
  // Drags the frame's bottom-right handle left to the picture's middle: the
  // frame keeps its proportions and becomes the top-left quarter.
  static int CropTopLeftQuarter(CDlgCropOption* c) {
    c->show();
    QCoreApplication::processEvents();
    CRZCropWnd* w = c->m_pCropWnd;
    const QRectF p = w->PictureRect();
    const QPoint from = w->m_rcFrame.bottomRight().toPoint();
    const QPoint to = from - QPoint(static_cast<int>(p.width() / 2), 0);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
    c->hide();
    return QDialog::Accepted;
  }
  static void ExpectBox(const Box& b, double left, double top, double w, double h, const char* what) {
    EXPECT_NEAR(b.left, left, 1) << what;
    EXPECT_NEAR(b.top, top, 1) << what;
    EXPECT_NEAR(b.width(), w, 1) << what;
    EXPECT_NEAR(b.height(), h, 1) << what;
  }

  Answers answers;
  std::string pdf;
  std::map<int, QImage> rendered;
  int printAnswer = QDialog::Accepted;
  int systemAnswer = QDialog::Accepted;
};

TEST_F(PrintToPdf, OnePictureWithCopiesAtMarginsAndCentred) {
  const std::string red = File(Solid(500, 700, Qt::red), "red.png");
  Print({red}, [](CRZPrintDialog* d) {
    Choose(d, 0, 8);  // 5 x 7 cm
    d->m_SBNumber->setValue(3);
    Repaint(d);
    d->m_DSBLeft->setValue(1.0);
    d->m_DSBTop->setValue(2.0);
  });
  int pages = 0;
  double w = 0, h = 0;
  ASSERT_TRUE(PdfInfo(pdf, &pages, &w, &h));
  EXPECT_EQ(pages, 1);
  // A4 is 595.28 x 841.89 points; Qt 5 writes page sizes in whole points.
  EXPECT_NEAR(w, 595.28, 0.5);
  EXPECT_NEAR(h, 841.89, 0.5);
  std::vector<Box> cells = Cells(1, Qt::red);
  ASSERT_EQ(cells.size(), 3u);
  // 50 x 70 mm with 1 mm between, from 10 mm and 20 mm of the printable area.
  for (int k = 0; k < 3; ++k) ExpectBox(cells[k], kMargin + 10 + 51 * k, kMargin + 20, 50, 70, "margins");

  Print({red}, [](CRZPrintDialog* d) {
    Choose(d, 0, 8);
    d->m_SBNumber->setValue(3);
    d->m_checkCenter->setChecked(true);
  });
  cells = Cells(1, Qt::red);
  ASSERT_EQ(cells.size(), 3u);
  const double printableW = 210 - 2 * kMargin, printableH = 297 - 2 * kMargin;
  const double left = kMargin + (printableW - (3 * 50 + 2 * 1)) / 2, top = kMargin + (printableH - 70) / 2;
  for (int k = 0; k < 3; ++k) ExpectBox(cells[k], left + 51 * k, top, 50, 70, "centred");
}

TEST_F(PrintToPdf, ThreePicturesTwoCopiesOverFourAndThreeCells) {
  std::vector<std::string> paths = {File(Solid(950, 1270, Qt::red), "r.png"),
                                    File(Solid(950, 1270, Qt::green), "g.png"),
                                    File(Solid(950, 1270, Qt::blue), "b.png")};
  Print(paths, [](CRZPrintDialog* d) {
    Choose(d, 0, 18);  // D3 9.5 x 12.7 cm: 2 x 2 cells
    EXPECT_EQ(d->m_nCellsPerPage, 4);
    d->m_SBNumber->setValue(2);
  });
  ASSERT_EQ(Pages(), 2);
  auto at = [](int col, int row) { return std::make_pair(kMargin + 96 * col, kMargin + 128 * row); };
  std::vector<Box> r = Cells(1, Qt::red), g = Cells(1, Qt::green), b1 = Cells(1, Qt::blue);
  ASSERT_EQ(r.size(), 2u);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_TRUE(b1.empty());
  for (int k = 0; k < 2; ++k) {
    ExpectBox(r[k], at(k, 0).first, at(k, 0).second, 95, 127, "page 1 row 1");
    ExpectBox(g[k], at(k, 1).first, at(k, 1).second, 95, 127, "page 1 row 2");
  }
  std::vector<Box> b = Cells(2, Qt::blue);
  ASSERT_EQ(b.size(), 2u);
  for (int k = 0; k < 2; ++k) ExpectBox(b[k], at(k, 0).first, at(k, 0).second, 95, 127, "page 2");
  EXPECT_TRUE(Cells(2, Qt::red).empty());

  // Three cells a page (6 x 15 cm side by side): 1, 1, 2 then 2, 3, 3.
  paths = {File(Solid(600, 1500, Qt::red), "r3.png"), File(Solid(600, 1500, Qt::green), "g3.png"),
           File(Solid(600, 1500, Qt::blue), "b3.png")};
  Print(paths, [](CRZPrintDialog* d) {
    d->m_DSBWidth->setValue(6);
    EXPECT_EQ(d->m_nCellsPerPage, 3);
    d->m_SBNumber->setValue(2);
  });
  ASSERT_EQ(Pages(), 2);
  const QColor page1[3] = {Qt::red, Qt::red, Qt::green}, page2[3] = {Qt::green, Qt::blue, Qt::blue};
  for (int page = 1; page <= 2; ++page)
    for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
      std::vector<Box> found = Cells(page, c);
      const QColor* want = page == 1 ? page1 : page2;
      size_t n = 0;
      for (int k = 0; k < 3; ++k)
        if (want[k] == c) {
          ASSERT_LT(n, found.size()) << page;
          ExpectBox(found[n++], kMargin + 61 * k, kMargin, 60, 150, "three cells");
        }
      EXPECT_EQ(found.size(), n) << "page " << page;
    }
}

TEST_F(PrintToPdf, StretchFillsTheCell) {
  // A square picture whose left quarter is red.
  CKXImage sq = Solid(600, 600, Qt::blue);
  sq.SetRectColor(0, 0, 150, 600, RGBQUAD{0, 0, 255, 255});
  Print({File(sq, "sq.png")}, [](CRZPrintDialog* d) { Choose(d, 0, 2); });
  const double printableW = 210 - 2 * kMargin, printableH = 297 - 2 * kMargin;
  std::vector<Box> red = Cells(1, Qt::red), blue = Cells(1, Qt::blue);
  ASSERT_EQ(red.size(), 1u);
  ASSERT_EQ(blue.size(), 1u);
  // Distorted to the whole printable area: the quarter stays a quarter.
  ExpectBox(red[0], kMargin, kMargin, printableW / 4, printableH, "red quarter");
  ExpectBox(blue[0], kMargin + printableW / 4, kMargin, printableW * 3 / 4, printableH, "blue rest");
}

TEST_F(PrintToPdf, ACropToOneQuadrantPrintsOnlyItsColour) {
  const std::string quad = File(Quadrants(1000, 1400, Qt::red, Qt::green, Qt::blue, Qt::yellow), "q.png");
  answers.crop = CropTopLeftQuarter;
  Print({quad}, [](CRZPrintDialog* d) {
    Choose(d, 0, 8);
    QTest::mouseClick(d->m_BtnCrop, Qt::LeftButton);
  });
  std::vector<Box> red = Cells(1, Qt::red);
  ASSERT_EQ(red.size(), 1u);
  ExpectBox(red[0], kMargin, kMargin, 50, 70, "the quadrant fills the cell");
  for (QColor other : {QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow)})
    EXPECT_TRUE(Cells(1, other, 1.5).empty()) << other.name().toStdString();
}

TEST_F(PrintToPdf, WidePicturesAndLandscapeTurnAsSeen) {
  // Wide, red above blue: stands up a quarter turn clockwise, red on the right.
  const std::string wide = File(Bands(1400, 1000, 500, Qt::red, Qt::blue), "wide.png");
  Print({wide}, [](CRZPrintDialog* d) { Choose(d, 0, 8); });
  std::vector<Box> red = Cells(1, Qt::red), blue = Cells(1, Qt::blue);
  ASSERT_EQ(red.size(), 1u);
  ASSERT_EQ(blue.size(), 1u);
  ExpectBox(blue[0], kMargin, kMargin, 25, 70, "wide: blue left");
  ExpectBox(red[0], kMargin + 25, kMargin, 25, 70, "wide: red right");

  // The same in landscape: turned back, red above blue again, 70 x 50.
  Print({wide}, [](CRZPrintDialog* d) {
    Choose(d, 0, 8);
    QTest::mouseClick(d->m_RBLandscape, Qt::LeftButton);
  });
  red = Cells(1, Qt::red), blue = Cells(1, Qt::blue);
  ASSERT_EQ(red.size(), 1u);
  ASSERT_EQ(blue.size(), 1u);
  ExpectBox(red[0], kMargin, kMargin, 70, 25, "landscape: red above");
  ExpectBox(blue[0], kMargin, kMargin + 25, 70, 25, "landscape: blue below");

  // A tall picture in landscape: a quarter turn counter-clockwise, red on the left.
  Print({File(Bands(1000, 1400, 700, Qt::red, Qt::blue), "tall.png")}, [](CRZPrintDialog* d) {
    Choose(d, 0, 8);
    QTest::mouseClick(d->m_RBLandscape, Qt::LeftButton);
  });
  red = Cells(1, Qt::red), blue = Cells(1, Qt::blue);
  ASSERT_EQ(red.size(), 1u);
  ASSERT_EQ(blue.size(), 1u);
  ExpectBox(red[0], kMargin, kMargin, 35, 50, "tall landscape: red left");
  ExpectBox(blue[0], kMargin + 35, kMargin, 35, 50, "tall landscape: blue right");
}

TEST_F(PrintToPdf, AnAnimatedPictureTakesACellPerFrameCopy) {
  const QColor colours[10] = {QColor(255, 0, 0),   QColor(0, 200, 0),   QColor(0, 0, 255),  QColor(255, 255, 0),
                              QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 128, 0), QColor(128, 0, 255),
                              QColor(0, 100, 0),   QColor(128, 128, 128)};
  std::vector<CKXImage> frames;
  std::vector<CxImage*> pointers;
  for (QColor c : colours) frames.push_back(Solid(80, 200, c));
  for (CKXImage& f : frames) pointers.push_back(&f);
  const std::string gif = home + "/anim.gif";
  {
    CxIOFile file;
    ASSERT_TRUE(file.Open(qv::FromUtf8(gif).c_str(), u"wb"));
    CxImageGIF writer;
    ASSERT_TRUE(writer.Encode(&file, pointers.data(), 10, true, false));
    ASSERT_TRUE(file.Close());
  }
  Print({gif}, [](CRZPrintDialog* d) {
    d->m_DSBWidth->setValue(4.5);  // 4.5 x 11.25 cm: 4 x 2 cells
    EXPECT_EQ(d->m_nCellsPerPage, 8);
    d->m_SBNumber->setValue(2);
  });
  ASSERT_EQ(Pages(), 3);
  // Frames 1 to 4 fill page 1, 5 to 8 page 2, 9 and 10 four cells of page 3.
  for (int f = 0; f < 10; ++f) {
    const int page = f / 4 + 1, slot = (f % 4) * 2;
    std::vector<Box> cells = Cells(page, colours[f]);
    ASSERT_EQ(cells.size(), 2u) << "frame " << f + 1;
    for (int k = 0; k < 2; ++k) {
      const int cell = slot + k;
      ExpectBox(cells[k], kMargin + 46 * (cell % 4), kMargin + 113.5 * (cell / 4), 45, 112.5, "frame");
    }
  }
  EXPECT_TRUE(Cells(3, colours[0]).empty());
}

TEST_F(PrintToPdf, FramesTurnAsTheStillPictureAndShareItsCrop) {
  // Wide frames: each stands up a quarter turn clockwise, as a still picture
  // does, so the crop set on the still view cuts the same corner of each.
  const QColor orange(255, 128, 0), grey(128, 128, 128);
  std::vector<CKXImage> frames = {Quadrants(280, 200, Qt::red, Qt::green, Qt::blue, Qt::yellow),
                                  Quadrants(280, 200, Qt::magenta, Qt::cyan, orange, grey)};
  std::vector<CxImage*> pointers = {&frames[0], &frames[1]};
  const std::string gif = home + "/two.gif";
  {
    CxIOFile file;
    ASSERT_TRUE(file.Open(qv::FromUtf8(gif).c_str(), u"wb"));
    CxImageGIF writer;
    ASSERT_TRUE(writer.Encode(&file, pointers.data(), 2, true, false));
    ASSERT_TRUE(file.Close());
  }
  answers.crop = CropTopLeftQuarter;
  Print({gif}, [](CRZPrintDialog* d) {
    Choose(d, 0, 8);
    QTest::mouseClick(d->m_BtnCrop, Qt::LeftButton);
  });
  ASSERT_EQ(Pages(), 1);
  // Turned clockwise, the bottom-left quarter is seen at the top left.
  std::vector<Box> first = Cells(1, Qt::blue), second = Cells(1, orange);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  ExpectBox(first[0], kMargin, kMargin, 50, 70, "frame 1");
  ExpectBox(second[0], kMargin + 51, kMargin, 50, 70, "frame 2");
  for (QColor other : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::yellow), QColor(Qt::magenta),
                       QColor(Qt::cyan), grey})
    EXPECT_TRUE(Cells(1, other, 1.5).empty()) << other.name().toStdString();
}

TEST_F(PrintToPdf, PathsThatDoNotLoadAreSkipped) {
  const std::string broken = home + "/broken.png";
  FILE* f = fopen(broken.c_str(), "wb");
  fputs("\x89PNG but not a picture", f);
  fclose(f);
  std::vector<std::string> paths = {home + "/missing.png", File(Solid(950, 1270, Qt::red), "r.png"), broken,
                                    File(Solid(950, 1270, Qt::green), "g.png"),
                                    File(Solid(950, 1270, Qt::blue), "b.png")};
  Print(paths, [](CRZPrintDialog* d) {
    // The first picture that loads is the dialog's; the list stays as given.
    EXPECT_EQ(d->m_fileList.GetCount(), 5);
    EXPECT_NEAR(d->m_fAspect, 950.0 / 1270, 0.01);
    Choose(d, 0, 18);
    d->m_SBNumber->setValue(2);
  });
  // Red, red, green, green, then blue, blue: nothing twice, no empty page.
  ASSERT_EQ(Pages(), 2);
  EXPECT_EQ(Cells(1, Qt::red).size(), 2u);
  EXPECT_EQ(Cells(1, Qt::green).size(), 2u);
  EXPECT_EQ(Cells(2, Qt::blue).size(), 2u);
  EXPECT_TRUE(Cells(2, Qt::green).empty());

  // Nothing loads: the dialog still opens, and nothing is printed.
  answers.seen.clear();
  Print({home + "/missing.png"}, [](CRZPrintDialog* d) {
    EXPECT_FALSE(d->m_image.IsValid());
    EXPECT_TRUE(std::isfinite(d->m_dWidth) && d->m_dWidth > 0);
    EXPECT_TRUE(std::isfinite(d->m_dHeight) && d->m_dHeight > 0);
    Repaint(d);
  });
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"print", "setup"}));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

TEST_F(PrintToPdf, EveryPageOfSeveralPicturesPrintsUnlookedAt) {
  // OK before the preview ever painted: every page still prints.
  Print({File(Solid(500, 700, Qt::red), "r.png"), File(Solid(500, 700, Qt::green), "g.png"),
         File(Solid(500, 700, Qt::blue), "b.png")},
        nullptr, QPageSize::Custom);
  ASSERT_EQ(Pages(), 3);
  EXPECT_EQ(Cells(3, Qt::blue).size(), 1u);
}

TEST_F(PrintToPdf, CancelInEitherDialogWritesNothing) {
  const std::string red = File(Solid(500, 700, Qt::red), "red.png");
  printAnswer = QDialog::Rejected;
  Print({red}, nullptr);
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"print", "setup"}));
  printAnswer = QDialog::Accepted;
  systemAnswer = QDialog::Rejected;
  answers.seen.clear();
  Print({red}, nullptr);
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"print", "setup", "system"}));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

TEST_F(PrintToPdf, LetterPaper) {
  Print({File(Solid(500, 700, Qt::red), "red.png")}, [](CRZPrintDialog* d) { Choose(d, 0, 8); },
        QPageSize::Letter);
  int pages = 0;
  double w = 0, h = 0;
  ASSERT_TRUE(PdfInfo(pdf, &pages, &w, &h));
  EXPECT_EQ(pages, 1);
  EXPECT_NEAR(w, 612, 0.01);
  EXPECT_NEAR(h, 792, 0.01);
  std::vector<Box> red = Cells(1, Qt::red);
  ASSERT_EQ(red.size(), 1u);
  ExpectBox(red[0], kMargin, kMargin, 50, 70, "letter");
}

}  // namespace
