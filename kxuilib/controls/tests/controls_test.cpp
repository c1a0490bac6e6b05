/*
 * Drives the edit, spin, button, dial, list and colour controls with simulated input and with
 * their setters, then checks the resulting state and who was told of it. Signals are counted with
 * QSignalSpy, while messages to an owner window are collected by the Owner class below. A
 * recurring rule is that setters stay silent and only the user's actions are reported. The tests
 * that read the owner's record pump events first.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "kxuilib/controls/buttons.h"
#include "kxuilib/controls/num_edit.h"
#include "kxuilib/controls/pickers.h"
#include "platform/ui/color_button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tests/ui_test_app.h"

namespace {

class ControlsTest : public qvtest::AppTest {};

// Records the numbered messages it receives.
class Owner : public QObject, public qv::CMsgWnd {
 public:
  // QObject is the first base, so it is already constructed when CMsgWnd receives the pointer.
  Owner() : qv::CMsgWnd(this) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override {
    // A command is stored as its wParam with bit 0x10000 set, so a control id such as 1441 cannot
    // be mistaken for a message number.
    got.push_back(msg == WM_COMMAND ? static_cast<UINT>(0x10000 | wParam) : msg);
    return 0;
  }
  std::vector<UINT> got;
};

// Refusal works key by key: a key that would break the rule is dropped and the text before it
// stays. For -180 to 180, "-", "-2" and "-20" are taken and the last zero of "-200" is not.
TEST_F(ControlsTest, NumberEditRefusesWhatCannotBecomeInRange) {
  struct Case {
    double min, max;
    int places;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {1, 100, 0, "150", "15"},     // the third digit would leave the range
      {1, 100, 0, "100", "100"},
      {1, 100, 0, "-5", "5"},       // no sign below a positive range
      {-180, 180, 0, "-200", "-20"},
      {0, 10, 2, "3.14159", "3.14"},  // places
      {0, 10, 0, "3.5", "3"},        // no point without places; 35 is refused
      {0, 6000, 0, "12a3", "123"},
  };
  for (const Case& c : cases) {
    CQVNumEdit edit;
    edit.SetMinMax(c.min, c.max);
    edit.SetDecimalPlaces(c.places);
    // Typed as single keys, so the edit judges the partial text after each one, as it does for a
    // user.
    QTest::keyClicks(&edit, c.typed);
    EXPECT_EQ(edit.text(), QString(c.shown)) << c.typed;
  }
}

TEST_F(ControlsTest, NumberEditClampsSetValuesAndReportsOnlyUserEdits) {
  CQVNumEdit edit;
  edit.SetMinMax(1, 100);
  Owner owner;
  edit.SetNotifyOwner(&owner);
  QSignalSpy spy(&edit, &CQVNumEdit::valueEdited);
  EXPECT_TRUE(edit.IsWindowTextEmpty());
  edit.SetValue(500);
  EXPECT_EQ(edit.text(), "100");
  edit.SetValue(-3);
  EXPECT_EQ(edit.GetValue(), 1);
  EXPECT_EQ(spy.count(), 0);
  // Clearing from code reports nothing either: the count below is 2, from the two digits alone.
  edit.clear();
  QTest::keyClicks(&edit, "42");
  EXPECT_EQ(spy.count(), 2);  // "4" and "42"
  EXPECT_EQ(spy.last().at(0).toDouble(), 42);
  qvtest::Pump(20);
  // One message for each digit typed. SetValue and clear have added none, and the missing 0x10000
  // bit shows that these are not commands.
  EXPECT_EQ(owner.got, (std::vector<UINT>{0xC00, 0xC00}));
}

TEST_F(ControlsTest, SpinStepsItsBuddyWithinTheRange) {
  CQVNumEdit edit;
  CQVNumSpinCtrl spin;
  spin.SetBuddy(&edit);
  spin.SetRangeAndDelta(0, 1, 0.25, 2);
  QSignalSpy spy(&spin, &CQVNumSpinCtrl::valueStepped);
  edit.SetValue(0.5);
  // 0.5 goes to 0.75 and then to 1.00; the third and fourth steps meet the upper limit and send no
  // signal.
  for (int i = 0; i < 4; ++i) spin.Step(+1);
  EXPECT_EQ(edit.text(), "1.00");
  EXPECT_EQ(spy.count(), 2);  // steps at the top change nothing
  spin.Step(-1);
  EXPECT_EQ(edit.GetValue(), 0.75);
}

TEST_F(ControlsTest, SpinArrowsBecomeTheEditsRightEnd) {
  // Laid out beside the edit, as a dialog would, before the row has a parent.
  QWidget page;
  auto* row = new QHBoxLayout;
  auto* edit = new CQVNumEdit;
  auto* spin = new CQVNumSpinCtrl;
  row->addWidget(edit);
  row->addWidget(spin);
  // Neither widget has a parent yet, since a layout without a parent cannot give them one. Adding
  // the row to the page's layout does so later, and the spin must still end up inside the edit.
  spin->SetBuddy(edit);
  (new QVBoxLayout(&page))->addLayout(row);
  page.resize(300, 80);
  page.show();
  qvtest::Pump(20);
  ASSERT_EQ(spin->parentWidget(), edit);
  // right() is the last column covered, and the edit's own last column is width - 1, so one column
  // stays free for the frame.
  EXPECT_EQ(spin->geometry().right(), edit->width() - 2);
  EXPECT_EQ(spin->height(), edit->height() - 2);
  EXPECT_GT(edit->textMargins().right(), 0);  // the text stops before the arrows
  // The arrows have to follow a later resize too: at a width of 200 their last column is 198.
  edit->resize(200, 40);
  qvtest::Pump(10);
  EXPECT_EQ(spin->geometry().right(), 198);
  // Qt disables children along with their parent, so this also confirms that the spin belongs to
  // the edit.
  edit->setEnabled(false);
  EXPECT_FALSE(spin->isEnabled());
}

// The expected record of a long press is start, one command for each repeat, end, refresh. That is
// the repeat count plus 3, and the button's own clicked signal stays out of it.
TEST_F(ControlsTest, LongPressRepeatsAndTellsItsOwner) {
  Owner owner;
  CQVLongPressButton button;
  button.resize(30, 20);
  button.SetOwner(&owner, 1441);
  button.SetTimes(50, 20);
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  QTest::mousePress(&button, Qt::LeftButton);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return button.GetRepeatCount() >= 3; }, 2000));
  QTest::mouseRelease(&button, Qt::LeftButton);
  qvtest::Pump(50);
  // Three repeats and the three framing messages make 6. The assertion also protects the indexing
  // below, which needs a filled record.
  ASSERT_GE(owner.got.size(), 6u);
  EXPECT_EQ(owner.got.front(), WM_LONGPRESS_START);
  EXPECT_EQ(owner.got[1], 0x10000u | 1441);
  EXPECT_EQ(owner.got[owner.got.size() - 2], WM_LONGPRESS_END);
  EXPECT_EQ(owner.got.back(), WM_LONGPRESS_REFRESH);
  EXPECT_EQ(static_cast<int>(owner.got.size()), button.GetRepeatCount() + 3);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button.IsRepeating());
  // A short press is an ordinary click and tells the owner nothing.
  owner.got.clear();
  QTest::mouseClick(&button, Qt::LeftButton);
  // Pumps for longer than both times set above, so a repeat wrongly started by the short press
  // would show up in the record.
  qvtest::Pump(100);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(owner.got.empty());
}

TEST_F(ControlsTest, FlatButtonPaintsTheFrameOfItsState) {
  QPixmap strip(48, 12);
  strip.fill(Qt::red);
  // Frames are as wide as the strip is high: 48 by 12 gives four, while 30 by 12 would give two
  // and a half and stays whole.
  EXPECT_EQ(SplitButtonStrip(strip).size(), 4u);
  EXPECT_EQ(SplitButtonStrip(QPixmap(30, 12)).size(), 1u);  // not a whole number of frames
  // The mark that lets a dark skin turn a picture's ink survives the cut.
  QImage marked(48, 12, QImage::Format_ARGB32);
  marked.fill(QColor(60, 60, 60));
  marked.setText(QStringLiteral("QvLineIcon"), QStringLiteral("1"));
  for (const QPixmap& frame : SplitButtonStrip(QPixmap::fromImage(marked)))
    EXPECT_EQ(frame.toImage().text(QStringLiteral("QvLineIcon")), QStringLiteral("1"));
  EXPECT_FALSE(SetBmpBTStyle(nullptr, 1));
  EXPECT_FALSE(SetBmpFlatBTStyle(new CQVFlatButton, 999999));  // no such picture
  CQVFlatButton b;
  b.SetFrames(SplitButtonStrip(strip));
  // The strip's order shows in the indices checked here: 0 at rest, 2 when down, 3 when disabled.
  EXPECT_EQ(b.CurrentFrame(), 0);
  b.setDown(true);
  EXPECT_EQ(b.CurrentFrame(), 2);
  b.setDown(false);
  b.setEnabled(false);
  EXPECT_EQ(b.CurrentFrame(), 3);
  b.SetFrames(SplitButtonStrip(QPixmap(12, 12)));
  EXPECT_EQ(b.CurrentFrame(), 0);  // a one-frame strip serves every state
}

TEST_F(ControlsTest, RoundSliderMapsPointsToPositions) {
  CRoundSliderCtrl dial;
  // An odd side gives the dial an exact middle pixel, (50, 50), so the points below lie exactly
  // right, above and below it.
  dial.resize(101, 101);
  struct Case {
    int min, max, zero;
    bool clockwise;
    QPoint at;
    int pos;
  };
  // Angles start at the right and grow counter-clockwise, so the top is 90, or 360 - 90 = 270
  // clockwise. In the range -180 to 180 the bottom, 270, becomes -90. A zero of 90 makes the top
  // 0.
  const Case cases[] = {
      {0, 359, 0, false, {100, 50}, 0},
      {0, 359, 0, false, {50, 0}, 90},
      {0, 359, 0, true, {50, 0}, 270},
      {-180, 180, 0, false, {50, 100}, -90},
      {-180, 180, 90, false, {50, 0}, 0},
  };
  for (const Case& c : cases) {
    dial.SetRange(c.min, c.max);
    dial.SetDialSettings(c.zero, c.clockwise);
    EXPECT_EQ(dial.PosFromPoint(c.at), c.pos);
    dial.SetPos(c.pos);
    // The way back: the knob drawn for a position must map to that same position.
    EXPECT_EQ(dial.PosFromPoint(dial.KnobPoint()), c.pos);
  }
  QSignalSpy released(&dial, &CRoundSliderCtrl::released);
  dial.SetPos(500);
  EXPECT_EQ(dial.GetPos(), 180);
  EXPECT_EQ(released.count(), 0);
  // The dial still has the last case's settings: the left is 180, less the zero of 90 gives 90.
  QTest::mouseClick(&dial, Qt::LeftButton, {}, QPoint(0, 50));
  EXPECT_EQ(released.count(), 1);
  EXPECT_EQ(dial.GetPos(), 90);  // left of centre, zero pointing up
}

TEST_F(ControlsTest, ComboAndPickerSelectSilently) {
  CQVComboBox combo;
  combo.AddString("JPG", 10);
  combo.AddString("PNG", 20);
  QSignalSpy activated(&combo, QOverload<int>::of(&QComboBox::activated));
  EXPECT_EQ(combo.SetCurSel(1), 1);
  // An index past the end returns -1 and leaves the earlier selection, as the next line checks.
  EXPECT_EQ(combo.SetCurSel(5), -1);
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(combo.GetItemData(1), 20u);
  EXPECT_EQ(combo.FindItemData(10), 0);
  EXPECT_EQ(combo.FindItemData(30), -1);
  EXPECT_EQ(activated.count(), 0);
  CImageListPicker picker;
  EXPECT_FALSE(picker.SetImageStrip(QPixmap(10, 10), 16));
  // 83 pixels hold five whole pictures of 16; the 3 left over are ignored. The strip above is
  // narrower than one picture and is refused.
  EXPECT_TRUE(picker.SetImageStrip(QPixmap(16 * 5 + 3, 16), 16));
  EXPECT_EQ(picker.GetImageCount(), 5);
  EXPECT_EQ(picker.SetCurSel(4), 4);
}

TEST_F(ControlsTest, ColorButtonAutomaticSwatchesAndOther) {
  qv::CColorButton button;
  button.EnableAutomaticButton("Automatic", RGB(0, 0, 255));
  button.EnableOtherButton("Other");
  QSignalSpy chosen(&button, &qv::CColorButton::colorChosen);
  button.SetColor(RGB(1, 2, 3));
  EXPECT_EQ(chosen.count(), 0);
  button.GetColorMenu()->findChild<QAction*>("automatic")->trigger();
  // The button keeps a marker for the automatic choice, not its colour; only the shown colour
  // resolves to the blue given above.
  EXPECT_EQ(button.GetColor(), qv::kColorAutomatic);
  EXPECT_EQ(button.GetShownColor(), QColor(0, 0, 255));
  QList<QPushButton*> swatches = button.GetColorMenu()->findChildren<QPushButton*>();
  ASSERT_EQ(swatches.size(), 40);
  swatches[16]->click();  // red
  EXPECT_EQ(button.GetColor(), RGB(255, 0, 0));
  // The hook answers dialogs in the user's place, so nothing waits for input; a dialog that is not
  // a colour dialog is rejected.
  qv::SetDialogHook([](QDialog* dlg) {
    auto* cd = qobject_cast<QColorDialog*>(dlg);
    if (!cd) return static_cast<int>(QDialog::Rejected);
    cd->setCurrentColor(QColor(10, 20, 30));
    return static_cast<int>(QDialog::Accepted);
  });
  button.GetColorMenu()->findChild<QAction*>("other")->trigger();
  EXPECT_EQ(button.GetColor(), RGB(10, 20, 30));
  qv::SetDialogHook([](QDialog*) { return static_cast<int>(QDialog::Rejected); });
  EXPECT_FALSE(button.ChooseOther());
  EXPECT_EQ(button.GetColor(), RGB(10, 20, 30));
  qv::SetDialogHook(nullptr);
  // Automatic, the red swatch and the accepted dialog make three; SetColor and the rejected dialog
  // add nothing.
  EXPECT_EQ(chosen.count(), 3);
}

}  // namespace
