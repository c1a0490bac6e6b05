// The custom canvas size dialog worked through its handlers: presets, units,
// resolution units, keep ratio, the clipboard entry and bad input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>

#include <cmath>

#include "kxuilib/controls/num_edit.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/ui_text.h"
#include "tools/layout/common/dlg_canvas_size.h"
#include "tools/layout/common/tests/layout_test_env.h"

namespace {

using layouttest::Work;

// Setting the text is followed by the edit's own signal, raised by hand, so the dialog reacts as
// it does to typing. The value sent is the one the edit parsed from the text.
void Type(qv::CDialog& d, UINT id, const QString& text) {
  auto* e = static_cast<CQVNumEdit*>(d.GetDlgItem(id));
  e->setText(text);
  emit e->valueEdited(e->GetValue());
}

// The cast is unchecked, so id must belong to a combo box of an open dialog.
QComboBox* Box(qv::CDialog& d, UINT id) { return static_cast<QComboBox*>(d.GetDlgItem(id)); }

class CanvasSizeTest : public ::testing::Test {
 protected:
  // The wait matters because the clipboard may clear late; a picture left by an earlier test would
  // change what the dialog offers and starts with.
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    QApplication::clipboard()->clear();
    shelltest::WaitUntil([] { return !IsClipboardPictureThere(); });
  }
};

TEST_F(CanvasSizeTest, PaperPresetGivesTheToolsCanvasInPixels) {
  CDlgCanvasSize dlg;
  Work<CDlgCanvasSize>(dlg, [](CDlgCanvasSize& d) {
    EXPECT_EQ(Box(d, 1436)->currentIndex(), 1);
    // Entry 0 is the clipboard, 1 to 8 are screen sizes and 9 to 24 the rest; the tests pick
    // entries by these positions.
    EXPECT_EQ(Box(d, 1436)->count(), 25);
    d.OnPresetChosen(9);  // A4, landscape
    EXPECT_EQ(d.GetDlgItemText(1057), "11.69");
    EXPECT_EQ(d.GetDlgItemText(1069), "8.27");
    EXPECT_EQ(d.m_nUnit, 2);
    EXPECT_EQ(Box(d, 1428)->currentIndex(), 2);
    EXPECT_EQ(d.m_dResolution, 200);
    // The presets are the single-precision values of their decimals.
    EXPECT_EQ(d.m_dWidth, double(11.69f));
    EXPECT_EQ(d.m_fRefWidth, 11.69f);
  });
  // After OK the members hold what the edits show.
  EXPECT_EQ(dlg.GetPixelSize(), QSize(2338, 1654));
  EXPECT_EQ(dlg.m_nResUnit, 0);
}

TEST_F(CanvasSizeTest, KeepRatioFollowsTheSizeOnScreen) {
  CDlgCanvasSize dlg;
  Work<CDlgCanvasSize>(dlg, [](CDlgCanvasSize& d) {
    static_cast<QCheckBox*>(d.GetDlgItem(1443))->setChecked(true);
    d.OnKeepRatio();
    // The starting size is 800 x 600. From the ratio 4 / 3 a width of 1000 gives the height 750,
    // and a height of 300 gives the width 400.
    EXPECT_FLOAT_EQ(d.m_fRatio, 4.f / 3.f);
    Type(d, 1057, "1000");
    EXPECT_EQ(d.GetDlgItemText(1069), "750");
    Type(d, 1069, "300");
    EXPECT_EQ(d.GetDlgItemText(1057), "400");
    // In inches the partner gets two decimals.
    d.OnUnitChanged(2);
    Type(d, 1057, "5");
    EXPECT_DOUBLE_EQ(d.m_dHeight, 3.75);
    Type(d, 1057, "1");
    EXPECT_DOUBLE_EQ(d.m_dHeight, 0.75);
    // A new reference: what is on screen now.
    Type(d, 1069, "2");
    // The ratio is taken again from the current sizes. The width that followed the height of 2 has
    // been rounded to about 2.67, so the new ratio is near 1.335 and no longer exactly 4 / 3.
    d.OnKeepRatio();
    EXPECT_FLOAT_EQ(d.m_fRatio, float(d.m_dWidth) / 2.f);
  });
  EXPECT_EQ(dlg.m_bKeepRatio, 1);
}

TEST_F(CanvasSizeTest, UnitsAndResolutionUnitsConvert) {
  CDlgCanvasSize dlg;
  Work<CDlgCanvasSize>(dlg, [](CDlgCanvasSize& d) {
    d.OnUnitChanged(1);
    // At 72 pixels per inch, 800 / 72 * 2.54 = 28.22 cm and 600 / 72 * 2.54 = 21.17 cm.
    EXPECT_EQ(d.GetDlgItemText(1057), "28.22");
    EXPECT_DOUBLE_EQ(d.m_dWidth, 28.22);
    EXPECT_EQ(d.GetDlgItemText(1069), "21.17");
    // The same unit again changes nothing.
    d.OnUnitChanged(1);
    EXPECT_DOUBLE_EQ(d.m_dWidth, 28.22);
    d.OnUnitChanged(2);
    EXPECT_EQ(d.GetDlgItemText(1057), "11.11");
    d.OnUnitChanged(0);
    // The rounding on the way is absorbed: 11.11 * 72 = 799.92, which comes back as 800 whole
    // pixels.
    EXPECT_EQ(d.GetDlgItemText(1057), "800");
    // Only the resolution changes with its unit.
    d.OnResUnitChanged(1);
    EXPECT_EQ(d.GetDlgItemText(1525), "28.35");
    EXPECT_EQ(d.GetDlgItemText(1057), "800");
    EXPECT_EQ(d.m_nUnit, 0);
    d.OnResUnitChanged(0);
    // The resolution does not survive the round trip exactly: 72 / 2.54 is shown as 28.35, and
    // 28.35 * 2.54 = 72.009 is shown as 72.01.
    EXPECT_EQ(d.GetDlgItemText(1525), "72.01");
  });
}

TEST_F(CanvasSizeTest, BadInputNeverGivesAnEmptyCanvas) {
  CDlgCanvasSize dlg;
  Work<CDlgCanvasSize>(dlg, [](CDlgCanvasSize& d) {
    // A typed 0 is raised to 1 at once, while the emptied edit further down leaves the member at
    // its last value, 600.
    Type(d, 1057, "0");
    EXPECT_EQ(d.m_dWidth, 1);
    // An emptied edit waits for a number.
    Type(d, 1069, "");
    EXPECT_EQ(d.m_dHeight, 600);
    // A resolution of 0 is held at 1, so a unit change stays finite.
    Type(d, 1525, "0");
    EXPECT_GE(d.m_dResolution, 1.0);
    d.OnUnitChanged(2);
    EXPECT_TRUE(std::isfinite(d.m_dWidth));
    EXPECT_GT(d.GetPixelSize().width(), 0);
  });
  // A caller's resolution outside the range is brought into it.
  CDlgCanvasSize high;
  high.m_dResolution = 90000;
  // No input is needed: working the dialog through once is enough to bring 90000 down to the upper
  // limit of 6000.
  Work<CDlgCanvasSize>(high, [](CDlgCanvasSize&) {});
  EXPECT_EQ(high.m_dResolution, 6000);
}

TEST_F(CanvasSizeTest, ScreenSizesStayUntranslated) {
  qv::UiTranslateFn old = qv::SetUiTranslator([](const QString& key) { return QStringLiteral("<") + key + ">"; });
  CDlgCanvasSize dlg;
  Work<CDlgCanvasSize>(dlg, [](CDlgCanvasSize& d) {
    QComboBox* presets = Box(d, 1436);
    EXPECT_EQ(presets->itemText(0), "<Clipboard>");
    for (int i = 1; i <= 8; ++i) EXPECT_FALSE(presets->itemText(i).startsWith("<")) << i;
    EXPECT_EQ(presets->itemText(4), QString::fromUtf8("1920 × 1080"));
    for (int i = 9; i < 25; ++i) EXPECT_TRUE(presets->itemText(i).startsWith("<")) << i;
    EXPECT_EQ(Box(d, 1428)->itemText(1), "<cm>");
  });
  // The translator is shared by the whole process; without this the tests that follow would see
  // bracketed texts.
  qv::SetUiTranslator(old);
}

TEST_F(CanvasSizeTest, ClipboardEntryFallsBackWithoutAPicture) {
  CDlgCanvasSize dlg;
  // Asks the dialog to start on the clipboard entry, which needs a picture there; without one the
  // selection falls back to entry 1.
  dlg.m_bClipboardStart = 1;
  Work<CDlgCanvasSize>(dlg, [](CDlgCanvasSize& d) {
    // Nothing on the clipboard: the caller's size and "800 × 600".
    EXPECT_EQ(Box(d, 1436)->currentIndex(), 1);
    // The paper preset switches to inches and another size first, so going back to entry 0 has to
    // restore both the pixel unit and 800 x 600.
    d.OnPresetChosen(9);
    d.OnPresetChosen(0);
    EXPECT_EQ(Box(d, 1436)->currentIndex(), 1);
    EXPECT_EQ(d.m_nUnit, 0);
    EXPECT_EQ(d.GetDlgItemText(1057), "800");
    EXPECT_EQ(d.GetDlgItemText(1069), "600");
  });
  EXPECT_EQ(dlg.GetPixelSize(), QSize(800, 600));

  QImage img(1024, 768, QImage::Format_RGB32);
  img.fill(Qt::red);
  QApplication::clipboard()->setImage(img);
  // Some platforms do not hand the picture back, and then the second half has nothing to check.
  if (GetClipboardImageSize().isEmpty()) GTEST_SKIP() << "no clipboard on this platform";
  CDlgCanvasSize withPicture;
  withPicture.m_bClipboardStart = 1;
  Work<CDlgCanvasSize>(withPicture, [](CDlgCanvasSize& d) {
    EXPECT_EQ(Box(d, 1436)->currentIndex(), 0);
    EXPECT_EQ(d.GetDlgItemText(1057), "1024");
    // The same detour as above: the preset leaves inches and 200 behind, and the clipboard entry
    // must bring back pixels, 72 and the picture's own size.
    d.OnPresetChosen(9);
    d.OnPresetChosen(0);
    EXPECT_EQ(d.m_nUnit, 0);
    EXPECT_EQ(d.m_dResolution, 72);
    EXPECT_EQ(d.GetDlgItemText(1069), "768");
  });
  EXPECT_EQ(withPicture.GetPixelSize(), QSize(1024, 768));
}

}  // namespace
