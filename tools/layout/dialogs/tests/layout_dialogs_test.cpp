// The layout dialogs worked through their controls: the size limit's table,
// slider and Escape; the arrangement's units, buttons and sorted results;
// the rotation's preview on a box picture or a layer and its Cancel; and the
// "Page" settings in the store.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <cmath>

#include "core/nrcore.h"
#include "kxuilib/controls/num_edit.h"
#include "kxuilib/view/layered_view_wnd.h"
#include "tools/layout/common/tests/layout_test_env.h"
#include "tools/layout/dialogs/dlg_page_layer_rotate.h"
#include "tools/layout/dialogs/dlg_page_open_size.h"
#include "tools/layout/dialogs/dlg_position.h"
#include "tools/layout/dialogs/page_settings.h"

namespace {

using layouttest::Work;

// The cast is unchecked: T has to be the class CreateControls made for this id. The callers use
// the result without a null test, so the id has to exist too.
template <class T>
T* Item(qv::CDialog& d, UINT id) {
  return static_cast<T*>(d.GetDlgItem(id));
}

// Emits valueEdited by hand, so that typing into 1425 or 1426 runs OnSizeEdited and updates the
// fraction. Fields without such a handler wait for the next UpdateData(TRUE).
void Type(qv::CDialog& d, UINT id, int value) {
  auto* e = Item<CQVNumEdit>(d, id);
  e->setText(QString::number(value));
  emit e->valueEdited(e->GetValue());
}

// Runs dlg with act, which ends it itself (OK or Cancel).
template <class T>
int RunEnding(T& dlg, const std::function<void(T&)>& act) {
  // The address test keeps act from running for some other dialog shown meanwhile, which just gets
  // IDCANCEL.
  qv::DialogHook old = qv::SetDialogHook([&](QDialog* shown) {
    if (shown == &dlg) act(dlg);
    return qv::IDCANCEL;
  });
  const int r = int(dlg.DoModal());
  // Has to be put back: the hook above refers to act and dlg, which do not outlive the calling
  // test.
  qv::SetDialogHook(old);
  return r;
}

class LayoutDialogsTest : public ::testing::Test {
 protected:
  // Runs before each test. The sub key is set here so that the "Page" values the settings test
  // deletes and writes lie under the tests' own key.
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    theCfg.SetSubKey(u"Nortaven\\QuorvaneDialogsTest");
  }
};

// ---------------------------------------------------------------- 640

TEST_F(LayoutDialogsTest, SizeLimitStartsAtTheFirstEntryNotBelowTheSize) {
  // Covers a size between two entries, one on an entry, one above the table and one below it. 2500
  // goes up to 3000, 9000 stays at the last entry and 1 lands on the first.
  struct Case {
    int size, position;
    const char* shown;
  } cases[] = {{2500, 4, "3000"}, {600, 0, "Automatic"}, {9000, 7, "8000"}, {1000, 1, "1000"}, {1, 0, "Automatic"}};
  for (const Case& c : cases) {
    CDlgPageOpenSize dlg;
    dlg.m_nSize = c.size;
    Work<CDlgPageOpenSize>(dlg, [&](CDlgPageOpenSize& d) {
      EXPECT_EQ(Item<QSlider>(d, 1603)->value(), c.position) << c.size;
      EXPECT_EQ(Item<QLabel>(d, 1615)->text(), QString::fromLatin1(c.shown)) << c.size;
      // The field shows the given size and not the slider's entry, because ShowSize moves the
      // slider with its signals blocked.
      EXPECT_EQ(d.GetDlgItemText(1614), QString::number(c.size));
    });
    EXPECT_EQ(dlg.m_nSize, c.size) << "OK keeps the size it was given";
  }
}

TEST_F(LayoutDialogsTest, SliderChoiceOutlivesEscapeAndTheBoxTogglesOnEachClick) {
  CDlgPageOpenSize dlg;
  dlg.m_nSize = 1500;
  const int r = RunEnding<CDlgPageOpenSize>(dlg, [](CDlgPageOpenSize& d) {
    // setValue signals the change as a drag would, so OnSliderMoved runs and position 6 puts 6000
    // in the member and the field.
    Item<QSlider>(d, 1603)->setValue(6);
    EXPECT_EQ(d.GetDlgItemText(1614), "6000");
    EXPECT_EQ(Item<QLabel>(d, 1615)->text(), "6000");
    // Three clicks take m_bNoAsk from 0 to 1, 0 and 1 again. An odd count here and an even one
    // below tell a toggle from a flag that is merely set.
    Item<QCheckBox>(d, 1558)->click();
    Item<QCheckBox>(d, 1558)->click();
    Item<QCheckBox>(d, 1558)->click();
    d.OnCancel();
  });
  EXPECT_EQ(r, qv::IDCANCEL);
  // The slider wrote 6000 into the member at once, and Cancel does not bring back 1500.
  EXPECT_EQ(dlg.m_nSize, 6000);
  EXPECT_EQ(dlg.m_bNoAsk, 1);

  CDlgPageOpenSize twice;
  RunEnding<CDlgPageOpenSize>(twice, [](CDlgPageOpenSize& d) {
    Item<QCheckBox>(d, 1558)->click();
    Item<QCheckBox>(d, 1558)->click();
    // The slider already stands at 0 for the default size of 600, so this signals nothing; the
    // text checked next comes from ShowSize at opening.
    Item<QSlider>(d, 1603)->setValue(0);
    EXPECT_EQ(Item<QLabel>(d, 1615)->text(), "Automatic");
    d.OnCancel();
  });
  EXPECT_EQ(twice.m_bNoAsk, 0);
  EXPECT_EQ(twice.m_nSize, 600);
}

TEST_F(LayoutDialogsTest, TypedSizeCountsOnOkAndShowsAtTheTopNextTime) {
  CDlgPageOpenSize dlg;
  RunEnding<CDlgPageOpenSize>(dlg, [](CDlgPageOpenSize& d) {
    // Larger than the last entry of 8000, so only the text field can give this size. No handler
    // listens to the field, which is why the member still holds 600 until OnOK reads it.
    Item<QLineEdit>(d, 1614)->setText("12000");
    EXPECT_EQ(d.m_nSize, 600) << "typing changes nothing before OK";
    d.OnOK();
  });
  EXPECT_EQ(dlg.m_nSize, 12000);
  CDlgPageOpenSize again;
  again.m_nSize = dlg.m_nSize;
  // No entry reaches 12000, so PositionOfSize ends at the last position.
  Work<CDlgPageOpenSize>(again, [](CDlgPageOpenSize& d) { EXPECT_EQ(Item<QSlider>(d, 1603)->value(), 7); });
}

// ---------------------------------------------------------------- 615

CDlgPosition& Filled(CDlgPosition& d, int ref, int min, int max) {
  // Unordered and outline are not set here; the tests count on both starting at 0.
  ST_RandomLayout l;
  l.nSizeMin = min;
  l.nSizeMax = max;
  l.nSecondMin = 0;
  l.nSecondMax = 0;
  l.nValues[0] = 1;  // pixels
  l.nValues[1] = 4;  // columns
  l.nValues[2] = 3;  // rows
  d.SetFrom(l, ref);
  return d;
}

TEST_F(LayoutDialogsTest, ArrangementSizesSwitchBetweenPixelsAndPercentAndBack) {
  CDlgPosition dlg;
  Work<CDlgPosition>(Filled(dlg, 2000, 300, 400), [](CDlgPosition& d) {
    EXPECT_EQ(d.GetDlgItemText(1425), "300");
    EXPECT_EQ(d.GetDlgItemText(1426), "400");
    EXPECT_EQ(d.GetDlgItemText(1590), "Pixel");
    // 300 / 2000 is 0.15 and 400 / 2000 is 0.2, shown as 15 and 20. The handler is called directly
    // with the item's index, 1 for percent.
    d.OnUnitChanged(1);
    EXPECT_EQ(d.GetDlgItemText(1425), "15");
    EXPECT_EQ(d.GetDlgItemText(1426), "20");
    EXPECT_EQ(d.GetDlgItemText(1591), "%");
    EXPECT_EQ(d.m_bPixel, 0);
    d.OnUnitChanged(0);
    EXPECT_EQ(d.GetDlgItemText(1425), "300");
    EXPECT_EQ(d.GetDlgItemText(1426), "400");
    // A size typed in percent is a fraction of the reference.
    d.OnUnitChanged(1);
    // Replaces only the upper fraction: 0.35 of 2000 is the 700 expected below, while the lower
    // one stays 0.15 and still gives 300.
    Type(d, 1426, 35);
  });
  EXPECT_EQ(dlg.ResultSizeMax(), 700);
  EXPECT_EQ(dlg.ResultSizeMin(), 300);
  EXPECT_EQ(dlg.m_bPixel, 0);
}

TEST_F(LayoutDialogsTest, DefaultAfterDefaultAngleClearsAnglesAndBoxesButKeepsGridAndSizes) {
  CDlgPosition dlg;
  Filled(dlg, 1000, 250, 500);
  // Set on the members before the dialog runs, so that it opens with both boxes checked and the
  // grid controls off.
  dlg.m_bUnordered = 1;
  dlg.m_bOutline = 1;
  dlg.m_nRows = 5;
  Work<CDlgPosition>(dlg, [](CDlgPosition& d) {
    EXPECT_FALSE(d.GetDlgItem(1070)->isEnabled()) << "unordered: no rows";
    EXPECT_FALSE(d.GetDlgItem(1172)->isEnabled());
    d.OnDefaultAngle();
    EXPECT_EQ(d.GetDlgItemText(1542), "330");
    EXPECT_EQ(d.GetDlgItemText(1543), "390");
    // Clears the unordered flag without a click on its box, so the grid controls have to come back
    // through OnDefault itself.
    d.OnDefault();
    EXPECT_EQ(d.GetDlgItemText(1542), "0");
    EXPECT_EQ(d.GetDlgItemText(1543), "0");
    EXPECT_FALSE(Item<QCheckBox>(d, 1558)->isChecked());
    EXPECT_FALSE(Item<QCheckBox>(d, 1599)->isChecked());
    EXPECT_TRUE(d.GetDlgItem(1070)->isEnabled());
    EXPECT_TRUE(d.GetDlgItem(1171)->isEnabled());
  });
  EXPECT_EQ(dlg.m_nAngleMin, 0);
  EXPECT_EQ(dlg.m_nAngleMax, 0);
  EXPECT_EQ(dlg.m_bUnordered, 0);
  EXPECT_EQ(dlg.m_bOutline, 0);
  // Filled gave 3 rows, which is also the member's default, so a 5 here proves that OnDefault left
  // the rows alone.
  EXPECT_EQ(dlg.m_nRows, 5);
  EXPECT_EQ(dlg.m_nColumns, 4);
  EXPECT_EQ(dlg.ResultSizeMin(), 250);
  EXPECT_EQ(dlg.ResultSizeMax(), 500);
}

TEST_F(LayoutDialogsTest, OkSortsBothRangesAndHandsBackEveryValue) {
  CDlgPosition dlg;
  Work<CDlgPosition>(Filled(dlg, 2000, 300, 400), [](CDlgPosition& d) {
    // Both ranges are typed the wrong way round. The dialog accepts that as it stands, and only
    // ApplyTo and GetResult put the smaller value first.
    Type(d, 1425, 400);
    Type(d, 1426, 300);
    // CDlgPosition connects no handler to the angle and column edits; the outline click below
    // makes OnOutline read them.
    Type(d, 1542, 390);
    Type(d, 1543, 330);
    Type(d, 1071, 2);
    Item<QCheckBox>(d, 1599)->click();
  });
  ST_RandomLayout out;
  dlg.ApplyTo(out);
  EXPECT_EQ(out.nSizeMin, 300);
  EXPECT_EQ(out.nSizeMax, 400);
  EXPECT_EQ(out.nSecondMin, 330);
  EXPECT_EQ(out.nSecondMax, 390);
  EXPECT_EQ(out.nValues[0], 1);
  EXPECT_EQ(out.nValues[1], 2);
  EXPECT_EQ(out.nValues[2], 3);
  EXPECT_EQ(out.nValues[3], 0);
  EXPECT_EQ(out.nValues[4], 1);
  ST_PositionResult r;
  dlg.GetResult(r);
  // The fractions of 300 and 400 in 2000, sorted like the pixels.
  EXPECT_FLOAT_EQ(r.fSizeFactor1, 0.15f);
  EXPECT_FLOAT_EQ(r.fSizeFactor2, 0.2f);
  // Permutation was not pressed, so the arranging is still left to the caller.
  EXPECT_FALSE(r.bKeepLayout);
}

TEST_F(LayoutDialogsTest, PermutationArrangesWithTheReadValuesWhileTheDialogStaysOpen) {
  CDlgPosition dlg;
  int calls = 0;
  ST_RandomLayout seen;
  dlg.m_fnPermutation = [&](const CDlgPosition& d) {
    ++calls;
    // Copies the values during the call, so the checks see what the hook was given and not what
    // the dialog holds later.
    d.ApplyTo(seen);
  };
  Work<CDlgPosition>(Filled(dlg, 1000, 100, 200), [&](CDlgPosition& d) {
    Type(d, 1543, 45);
    Item<QCheckBox>(d, 1558)->click();
    // Reads the fields and then runs the hook before it returns, so calls and seen can be checked
    // straight away.
    d.OnPermutation();
    EXPECT_FALSE(d.IsEnded());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.nSecondMax, 45);
    EXPECT_EQ(seen.nValues[3], 1);
    EXPECT_EQ(d.m_bArranged, 1);
  });
  ST_PositionResult r;
  dlg.GetResult(r);
  EXPECT_TRUE(r.bKeepLayout) << "the caller does not arrange again";

  // Without a page tool to arrange, only the flag is set; a later change clears it.
  CDlgPosition alone;
  Work<CDlgPosition>(Filled(alone, 1000, 100, 200), [](CDlgPosition& d) {
    // m_fnPermutation is empty here. OnPermutation tests it first, since calling an empty
    // std::function throws.
    d.OnPermutation();
    EXPECT_EQ(d.m_bArranged, 1);
    // The angles are 0 already, yet the flag is cleared: the button counts as a change whether or
    // not a value moves.
    d.OnHorizontal();
    EXPECT_EQ(d.m_bArranged, 0);
  });
}

// ---------------------------------------------------------------- 496

CKXImage Striped(int w, int h) {
  // Each column and each row gets its own colour, so a shifted, mirrored or turned picture cannot
  // pass as the original. The bytes wrap, 59 * 5 = 295 becoming 39, but an odd factor gives no
  // repeats below 256 pixels.
  CKXImage pic;
  pic.Create(DWORD(w), DWORD(h), 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pic.SetPixelColor(x, y, RGBQUAD{BYTE(x * 5), BYTE(y * 9), 200, 0});
  return pic;
}

bool SamePixels(const CxImage& a, const CxImage& b) {
  // Sizes come first, so the loops read only pixels that both pictures have. The reserved byte is
  // left out of the comparison.
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (long y = 0; y < long(a.GetHeight()); ++y)
    for (long x = 0; x < long(a.GetWidth()); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
      if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
    }
  return true;
}

TEST_F(LayoutDialogsTest, RotatePresetTurnsTheBoxPictureFromItsCopyAndCancelPutsItBack) {
  CKXImage box = Striped(60, 20);
  // Taken before the dialog runs, because the dialog writes into box itself through the pointer.
  const CKXImage original = box;
  QWidget ctrl;
  CDlgPageLayerRotate dlg;
  dlg.m_pBoxPicture = &box;
  dlg.m_pBoxCtrl = &ctrl;
  RunEnding<CDlgPageLayerRotate>(dlg, [&](CDlgPageLayerRotate& d) {
    EXPECT_EQ(Item<QComboBox>(d, 1428)->currentIndex(), 0);
    d.OnPreset(2);  // 45°
    EXPECT_EQ(d.m_nAngle, 45);
    EXPECT_EQ(d.Dial()->GetPos(), 45);
    // Grown to hold the turn: (60 + 20) / sqrt(2) on each side.
    EXPECT_NEAR(double(box.GetWidth()), 80 / std::sqrt(2.0), 2.0);
    EXPECT_NEAR(double(box.GetHeight()), 80 / std::sqrt(2.0), 2.0);
    d.OnPreset(2);
    EXPECT_NEAR(double(box.GetWidth()), 80 / std::sqrt(2.0), 2.0) << "turns start from the copy, never add up";
    d.OnPreset(4);  // 90°
    // A quarter turn swaps 60 by 20 into 20 by 60. Added to the 45 already on show it would be 135
    // degrees, and the picture would come out near 57 by 57.
    EXPECT_EQ(box.GetWidth(), 20u);
    EXPECT_EQ(box.GetHeight(), 60u);
    d.OnCancel();
  });
  // Checks size and colours: Cancel copies the backup over a picture that was last 20 by 60.
  EXPECT_TRUE(SamePixels(box, original));

  CKXImage kept = Striped(60, 20);
  CDlgPageLayerRotate ok;
  ok.m_pBoxPicture = &kept;
  RunEnding<CDlgPageLayerRotate>(ok, [](CDlgPageLayerRotate& d) {
    d.OnPreset(4);
    d.OnOK();
  });
  EXPECT_EQ(kept.GetWidth(), 20u) << "OK leaves the preview for the caller";
  EXPECT_EQ(ok.m_nAngle, 90);
}

TEST_F(LayoutDialogsTest, RotateTurnsTheToolsLayerAndCancelTurnsItBackToTheStart) {
  // With restoring on, Cancel adds a last turn to the starting angle of 15; with it off the list
  // ends at the last preview, 180.
  struct Case {
    bool restore;
    std::vector<int> expected;
  } cases[] = {{true, {60, 180, 15}}, {false, {60, 180}}};
  for (const Case& c : cases) {
    std::vector<int> turns;
    int after = 0;
    CDlgPageLayerRotate dlg;
    dlg.m_nAngle = 15;
    // Records the angle as handed over, which is absolute: 60 and then 180, not a further step of
    // 120.
    dlg.m_fnRotateLayer = [&](int deg) { turns.push_back(deg); };
    dlg.m_fnAfterPreview = [&] { ++after; };
    dlg.m_bRestoreOnCancel = c.restore;
    RunEnding<CDlgPageLayerRotate>(dlg, [](CDlgPageLayerRotate& d) {
      EXPECT_EQ(d.GetDlgItemText(1140), "15");
      d.OnPreset(3);
      d.OnDialReleased(180);
      d.OnCancel();
    });
    EXPECT_EQ(turns, c.expected);
    // The second hook follows each layer preview, including the one Cancel makes.
    EXPECT_EQ(after, int(c.expected.size()));
  }
}

TEST_F(LayoutDialogsTest, RotateWithoutAHookTurnsTheViewsCurrentLayerByRadians) {
  CLayeredViewWnd view;
  CQVCanvas& c = view.GetCanvas();
  // Asserted, because the checks below use the current layer without a null test.
  ASSERT_TRUE(c.CreateCanvas(RGBQUAD{255, 255, 255, 0}, 200, 100));
  CKXImage pic = Striped(40, 30);
  ASSERT_TRUE(c.AddLayerImage(pic));
  CDlgPageLayerRotate dlg;
  // With neither a box picture nor a layer hook set, Preview goes to the base class, which needs
  // this view.
  dlg.m_pView = &view;
  RunEnding<CDlgPageLayerRotate>(dlg, [&](CDlgPageLayerRotate& d) {
    d.OnPreset(4);
    EXPECT_NEAR(c.GetCurrentLayer()->GetAngle(), float(M_PI / 2), 1e-5) << "90 degrees is a quarter turn";
    d.OnCancel();
  });
  // The start was 0 and the angle 90, so Cancel previews 0 and the layer turns back the same way.
  EXPECT_NEAR(c.GetCurrentLayer()->GetAngle(), 0.f, 1e-6);
}

// ---------------------------------------------------------------- settings

TEST_F(LayoutDialogsTest, PageSettingsHaveTheirDefaultsAndComeBackAsWritten) {
  // Values left by an earlier run would hide the defaults checked next.
  for (const WCHAR* name : {u"RandomSizeMin", u"RandomSizeMax", u"RandomAngleMin", u"RandomAngleMax",
                            u"RandomColumns", u"RandomRows", u"LastPage"})
    theCfg.Delete(u"Page", name);
  const ST_PageRandomSettings d = LoadPageRandomSettings();
  EXPECT_EQ(d.nSizeMin, 300);
  EXPECT_EQ(d.nSizeMax, 400);
  EXPECT_EQ(d.nAngleMin, 0);
  EXPECT_EQ(d.nAngleMax, 0);
  EXPECT_EQ(d.nColumns, 3);
  EXPECT_EQ(d.nRows, 2);
  EXPECT_EQ(LoadLastPageTab(), 0);
  // All six values differ from their defaults and from each other, so a name left out or swapped
  // with another shows up. The negative angle checks that the sign survives.
  ST_PageRandomSettings s{120, 640, -30, 30, 5, 4};
  SavePageRandomSettings(s);
  const ST_PageRandomSettings back = LoadPageRandomSettings();
  EXPECT_EQ(back.nSizeMin, 120);
  EXPECT_EQ(back.nSizeMax, 640);
  EXPECT_EQ(back.nAngleMin, -30);
  EXPECT_EQ(back.nAngleMax, 30);
  EXPECT_EQ(back.nColumns, 5);
  EXPECT_EQ(back.nRows, 4);
  // Reads the store past the loader: a wrong name used by both loading and saving would pass the
  // checks above.
  EXPECT_EQ(theCfg.GetInt(u"Page", u"RandomRows", 0), 4);
  // 3, -1 and 7 are stored without complaint, as saving does not check the range; loading turns
  // them into 0.
  for (int tab : {0, 1, 2, 3, -1, 7}) {
    ASSERT_TRUE(SaveLastPageTab(tab));
    EXPECT_EQ(LoadLastPageTab(), tab >= 0 && tab <= 2 ? tab : 0) << tab;
  }
}

}  // namespace
