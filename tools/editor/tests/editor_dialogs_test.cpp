// The new-picture and blank-layer dialogs worked through their handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <QSlider>

#include "platform/ui/dialog.h"
#include "tools/editor/dialogs/create_file_dialog.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/dialogs/save_dialogs.h"
#include "tools/editor/tests/editor_test_env.h"

namespace {

// Runs the dialog with act working it while it is open.
template <class T>
void Work(T& dlg, const std::function<void(T&)>& act) {
  // The hook stands in for the user: DoModal calls it with the controls already built, act works
  // them, and OnOK closes the dialog unless act has ended it. The old hook is put back afterwards,
  // because this one refers to dlg and act, which are gone once the test ends.
  qv::DialogHook old = qv::SetDialogHook([&](QDialog*) {
    act(dlg);
    if (!dlg.IsEnded()) dlg.OnOK();
    return qv::IDOK;
  });
  dlg.DoModal();
  qv::SetDialogHook(old);
}

// Setting the text is followed by an explicit valueEdited, so that the dialog's handlers run as
// they would after typing. The id must belong to a CQVNumEdit, since the cast is not checked.
void Type(qv::CDialog& d, UINT id, const QString& text) {
  auto* e = static_cast<CQVNumEdit*>(d.GetDlgItem(id));
  e->setText(text);
  emit e->valueEdited(e->GetValue());
}

class EditorDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    // An earlier test may have left a picture on the clipboard, and that would change the size the
    // new-picture dialog starts with.
    QApplication::clipboard()->clear();
  }
};

// The numbers follow from the resolution. Preset 1 has 72 pixels per inch, so 800 x 600 shows as
// 800 / 72 = 11.11 by 600 / 72 = 8.33 inches, and 72 / 2.54 = 28.35 pixels per cm. Unit 0 is
// pixels and unit 2 inches.
TEST_F(EditorDialogsTest, NewPicturePresetsUnitsAndResolution) {
  CDlgEditorCreateFile dlg;
  Work<CDlgEditorCreateFile>(dlg, [](CDlgEditorCreateFile& d) {
    // Without a clipboard picture: 800 x 600 and the paste box off.
    EXPECT_EQ(static_cast<QComboBox*>(d.GetDlgItem(1436))->currentIndex(), 1);
    EXPECT_FALSE(d.GetDlgItem(1533)->isEnabled());
    d.OnPreset(9);  // A4, landscape
    EXPECT_EQ(d.GetPixelSize(), QSize(2337, 1654));
    EXPECT_EQ(d.GetPixelsPerInch(), 200);
    d.OnPreset(18);  // photo 4 x 6, portrait
    EXPECT_EQ(d.GetPixelSize(), QSize(1200, 1800));
    d.OnPreset(1);
    d.OnUnitChange(2);
    EXPECT_EQ(d.GetDlgItemText(1057), "11.11");
    EXPECT_EQ(d.GetDlgItemText(1069), "8.33");
    d.OnUnitChange(0);
    EXPECT_EQ(d.GetDlgItemText(1057), "800");
    EXPECT_EQ(d.GetDlgItemText(1069), "600");
    d.OnResUnitChange(1);
    EXPECT_EQ(d.GetDlgItemText(1525), "28.35");
    // 100 px/cm rounds to 254 px/inch.
    Type(d, 1525, "100");
    EXPECT_EQ(d.GetPixelsPerInch(), 254);
    // Keep Ratio: 1000 wide gives 750 high, in inches 10 gives 7.5.
    d.OnResUnitChange(0);
    static_cast<QCheckBox*>(d.GetDlgItem(1443))->setChecked(true);
    d.OnPreset(1);
    Type(d, 1057, "1000");
    EXPECT_EQ(d.GetDlgItemText(1069), "750");
    d.OnUnitChange(2);
    Type(d, 1057, "10");
    EXPECT_DOUBLE_EQ(d.m_dHeight, 7.5);
    d.OnUnitChange(0);
    d.OnPreset(1);
    d.OnSwap();
    EXPECT_EQ(d.m_dWidth, 600);
    // The aspect is width over height and is turned with the swap: 600 / 800 = 0.75.
    EXPECT_FLOAT_EQ(d.m_fAspect, 0.75f);
    // "Clipboard" without a picture falls back to 800 x 600.
    d.OnPreset(9);
    d.OnPreset(0);
    EXPECT_EQ(static_cast<QComboBox*>(d.GetDlgItem(1436))->currentIndex(), 1);
    EXPECT_EQ(d.GetPixelSize(), QSize(800, 600));
    static_cast<QCheckBox*>(d.GetDlgItem(1464))->setChecked(true);
  });
  EXPECT_EQ(dlg.m_bAutoTransparent, 1);
  EXPECT_EQ(dlg.GetFill().rgbReserved, 0);
}

// With a picture on the clipboard the dialog opens on entry 0 and takes the picture's size. The
// paste box becomes available but stays unticked.
TEST_F(EditorDialogsTest, NewPictureOpensOnTheClipboardPicture) {
  QImage img(1024, 768, QImage::Format_RGB32);
  img.fill(Qt::red);
  QApplication::clipboard()->setImage(img);
  if (CDlgEditorCreateFile::GetClipboardPictureSize().isEmpty()) GTEST_SKIP() << "no clipboard on this platform";
  CDlgEditorCreateFile dlg;
  Work<CDlgEditorCreateFile>(dlg, [](CDlgEditorCreateFile& d) {
    EXPECT_EQ(static_cast<QComboBox*>(d.GetDlgItem(1436))->currentIndex(), 0);
    EXPECT_EQ(d.GetPixelSize(), QSize(1024, 768));
    EXPECT_TRUE(d.GetDlgItem(1533)->isEnabled());
    EXPECT_FALSE(static_cast<QCheckBox*>(d.GetDlgItem(1533))->isChecked());
  });
}

// 401 * 300 / 400 is 300.75, and the fraction is dropped, so the height stays 300. A typed 0 is
// raised to 1, which keeps the layer from having no rows.
TEST_F(EditorDialogsTest, BlankLayerKeepsItsRatioByFloor) {
  CDlgEditorBlank dlg;
  dlg.m_nWidth = dlg.m_nRefWidth = 400;
  dlg.m_nHeight = dlg.m_nRefHeight = 300;
  dlg.m_bKeepRatio = 1;
  Work<CDlgEditorBlank>(dlg, [](CDlgEditorBlank& d) {
    Type(d, 1057, "401");
    EXPECT_EQ(d.GetDlgItemText(1069), "300");
    Type(d, 1069, "0");
    EXPECT_EQ(d.m_nHeight, 1);
  });
  EXPECT_EQ(dlg.GetFill().rgbReserved, 255);
}

}  // namespace

namespace {

// The slider has coarse steps, so 75 is shown at step 5 as "80". The stored number changes only
// when the slider moves, and opening and accepting the dialog must not turn 75 into 80. 0 stands
// for "Automatic", and step 7 gives 100.
TEST_F(EditorDialogsTest, QualityKeepsItsNumberUntilTheSliderMoves) {
  CDlgFileQuality dlg;
  dlg.m_nQuality = 75;
  Work<CDlgFileQuality>(dlg, [](CDlgFileQuality& d) {
    EXPECT_EQ(static_cast<QSlider*>(d.GetDlgItem(1424))->value(), 5);
    EXPECT_EQ(d.GetDlgItemText(1446), "80");
  });
  EXPECT_EQ(dlg.m_nQuality, 75);
  CDlgFileQuality automatic;
  automatic.m_nQuality = 0;
  Work<CDlgFileQuality>(automatic, [](CDlgFileQuality& d) {
    EXPECT_EQ(static_cast<QSlider*>(d.GetDlgItem(1424))->value(), 0);
    EXPECT_EQ(d.GetDlgItemText(1446), "Automatic");
    static_cast<QSlider*>(d.GetDlgItem(1424))->setValue(7);
  });
  EXPECT_EQ(automatic.m_nQuality, 100);
}

// The time is passed in to make the name predictable. Its parts are padded to two digits, and true
// as the second argument replaces the extension with PNG.
TEST_F(EditorDialogsTest, ASaveBesideTheFileTakesAStampedName) {
  const QDateTime t(QDate(2024, 3, 3), QTime(9, 5, 7));
  EXPECT_EQ(NewStampedName("/P/cat.jpg", false, t), "/P/cat_2024-03-03_09_05_07.jpg");
  EXPECT_EQ(NewStampedName("/P/cat.jpg", true, t), "/P/cat_2024-03-03_09_05_07.PNG");
}

TEST_F(EditorDialogsTest, ShapeToPageKeepsItsChoiceEvenWhenCancelled) {
  {
    CDlgExportShapeToPage dlg;
    // Work() would finish with OK, so this test sets a hook of its own that cancels. isVisibleTo
    // asks whether a control would show with its dialog, which holds even if the dialog itself is
    // not on the screen.
    qv::DialogHook old = qv::SetDialogHook([&](QDialog*) {
      static_cast<QRadioButton*>(dlg.GetDlgItem(1537))->click();
      EXPECT_FALSE(dlg.GetDlgItem(1540)->isVisibleTo(&dlg));
      EXPECT_TRUE(dlg.GetDlgItem(1541)->isVisibleTo(&dlg));
      dlg.OnCancel();
      return qv::IDCANCEL;
    });
    dlg.DoModal();
    qv::SetDialogHook(old);
  }
  CDlgExportShapeToPage again;
  again.LoadChoices();
  EXPECT_EQ(again.m_nTarget, 1);
  EXPECT_EQ(again.m_bRun, 1);
}

}  // namespace
