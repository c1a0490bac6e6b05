// Every effect dialog end to end on the test host (opens, its preview
// changes the picture, OK keeps it, Cancel puts the source back), and the
// calls their processes make, checked against the library called directly.
#include <QComboBox>

#include <memory>

#include "tools/effects/dialogs/all_dialogs.h"
#include "tools/effects/tests/effect_test_util.h"

namespace {

// One dialog to try: PreviewOkAndCancel calls make twice, so OK and Cancel each get a dialog with
// untouched start values. The name is more than a label, because "none" also switches off the
// check for a window title.
struct DialogCase {
  const char* name;
  std::function<CKXEffectDialog*()> make;
  // False drops only the check that the preview differs from the source. OK and Cancel are still
  // checked in full.
  bool changes = true;  // its start values change the busy picture
};

// D has to be named by the caller, since a lambda gives no type to deduce it from. The closure
// holds its own copy of set, and whoever calls it owns the new dialog.
template <class D>
std::function<CKXEffectDialog*()> Make(std::function<void(D&)> set) {
  return [set] {
    D* d = new D;
    set(*d);
    return d;
  };
}

// The order matters for reading a failure trace, which prints the position in this list: "one"
// starts at #0, "two" at #16 and "none" at #27. So "two #20" is type 4 and "none #34" is index 7.
std::vector<DialogCase> Cases() {
  std::vector<DialogCase> v;
  // Values where the editor's start would leave the picture as it is.
  const int oneStart[16] = {10, 30, 3, 10, 50, 4, 10, 3, 10, 100, 150, 3, 6, 4, 10, 50};
  // The lambdas run after this function has returned, so t and the table are captured by copy.
  for (int t = 0; t < 16; ++t)
    v.push_back({"one", Make<CDlgEditorEffectOneOption>([t, oneStart](CDlgEditorEffectOneOption& d) {
                   d.m_nType = t;
                   d.m_nValue = oneStart[t];
                 })});
  const int twoStart[11][2] = {{20, 0}, {10, 128}, {30, 20}, {30, 30}, {20, 200}, {6, 6},
                               {8, 15}, {30, 40}, {30, 40}, {4, 20}, {5, 3}};
  for (int t = 0; t < 11; ++t)
    v.push_back({"two", Make<CDlgEditorEffectTwoOption>([t, twoStart](CDlgEditorEffectTwoOption& d) {
                   d.m_nType = t;
                   d.m_nValue1 = twoStart[t][0];
                   d.m_nValue2 = twoStart[t][1];
                 })});
  for (int i = 0; i < 22; ++i) {
    // Face operations find no face here; the watermark finder finds no mark.
    const bool changes = i != 15 && i != 16 && i != 20 && i != 21;
    v.push_back({"none",
                 Make<CDlgEditorEffectProcessing>([i](CDlgEditorEffectProcessing& d) {
                   // Every index gets the same parameter values, whichever of them it reads.
                   d.m_nIndex = i;
                   d.m_nParam1 = 40;
                   d.m_nParam2 = 10;
                   d.m_nParam3 = -20;
                   d.m_nParam4 = 0;
                   d.m_nParam5 = 60;
                   d.m_dParam1 = 4.0;
                   d.m_dParam2 = 8.0;
                 }),
                 changes});
  }
  v.push_back({"selective focus", Make<CDlgEditorEffectSelectiveFocus>([](CDlgEditorEffectSelectiveFocus& d) {
                 d.m_nMode = 1;
                 d.m_nValue1 = 20;
               })});
  v.push_back({"rgb", Make<CDlgEditorEffectAdjustRGB>([](CDlgEditorEffectAdjustRGB& d) {
                 d.m_nRed = 40;
                 d.m_nBlue = -20;
               })});
  v.push_back({"balance", Make<CDlgEditorEffectColorBalance>([](CDlgEditorEffectColorBalance& d) {
                 d.m_nRed = 50;
                 d.m_nBlue = -50;
                 d.m_nToneRegion = 1;
               })});
  v.push_back({"level", Make<CDlgEditorEffectColorLevel>([](CDlgEditorEffectColorLevel& d) {
                 d.m_nInBlack = 30;
                 d.m_fGamma = 1.4f;
                 d.m_nInWhite = 220;
               })});
  // Nothing is set for this dialog and the next, so the values they start with must themselves
  // change the picture.
  v.push_back({"tone", Make<CDlgEditorEffectColorTone>([](CDlgEditorEffectColorTone&) {})});
  v.push_back({"threshold", Make<CDlgEditorThreshold>([](CDlgEditorThreshold&) {})});
  v.push_back({"blinds", Make<CDlgEditorEffectBlinds>([](CDlgEditorEffectBlinds& d) { d.m_nWidth = 10; })});
  // The centre has to suit the 96 x 64 picture that Reset opens; 40, 30 lies inside it.
  v.push_back({"sunshine", Make<CDlgEditorEffectSupernova>([](CDlgEditorEffectSupernova& d) {
                 d.m_ptCenter = POINT{40, 30};
               })});
  v.push_back({"lens flare", Make<CDlgEditorEffectLensFlare>([](CDlgEditorEffectLensFlare& d) {
                 d.m_ptCenter = POINT{40, 30};
               })});
  v.push_back({"transparent", Make<CDlgEditorEffectTransparentColor>([](CDlgEditorEffectTransparentColor& d) {
                 d.m_nTolerance = 20;
               })});
  v.push_back({"curve", Make<CDlgEditorEffectCurve>([](CDlgEditorEffectCurve&) {}), false});
  v.push_back({"rotate", Make<CDlgEditorRotate>([](CDlgEditorRotate& d) { d.m_nAngle = 30; })});
  return v;
}

class EffectDialogs : public qvtest::AppTest {
 protected:
  // Opens no picture, because the tests need different sizes and open their own.
  void SetUp() override {
    host.reset(new CTestHostFrame(EFFECT_HOST_EDITOR));
    host->show();
    host->MakeMain();
  }
  // The reference is read back from the layer, not taken from the generated picture, so later
  // comparisons start from what the host really holds.
  void Reset() {
    ASSERT_TRUE(host->OpenPicture(fxt::Busy(96, 64)));
    before = fxt::LayerPicture(*host);
  }
  std::unique_ptr<CTestHostFrame> host;
  CKXImage before;
};

TEST_F(EffectDialogs, PreviewOkAndCancel) {
  int index = 0;
  for (const DialogCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(index++));
    // Cancel goes first, then OK. Each round reopens the picture, so a result kept by one case
    // cannot become the source of the next.
    for (int ok = 0; ok < 2; ++ok) {
      Reset();
      std::unique_ptr<CKXEffectDialog> dlg(c.make());
      CKXImage shown;
      const INT_PTR r = fxt::RunDialog(*dlg, [&](CKXEffectDialog& d) {
        if (std::string(c.name) != "none") {
          EXPECT_FALSE(d.windowTitle().isEmpty());
        }
        // The timer's path is the base's test; here a run starts at once.
        d.StartPreviewTask();
        // A negative task number means that no run is under way. A failed ASSERT leaves only this
        // lambda, and the checks after RunDialog still run.
        ASSERT_TRUE(qvtest::WaitUntil([&] { return d.GetTaskNo() < 0; }, 20000));
        // Taken before the click, so OK is held to exactly what the preview showed, not to a
        // second calculation.
        shown = fxt::LayerPicture(*host);
        if (c.changes) {
          EXPECT_GT(fxt::MaxDiff(shown, before), 0) << "the preview changed nothing";
        }
        fxt::Click(d, ok ? qv::IDOK : qv::IDCANCEL);
        ASSERT_TRUE(qvtest::WaitUntil([&] { return d.IsEnded(); }));
      });
      EXPECT_EQ(r, ok ? qv::IDOK : qv::IDCANCEL);
      EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), ok ? shown : before), 0) << (ok ? "OK" : "Cancel");
    }
  }
}

// ---- the calls, against the library ----

// The picture p processed by dlg's process (opened on the host first).
CKXImage ProcessedBy(CKXEffectDialog& dlg, const CKXImage& p) {
  // The caller owns the process. It runs directly on a copy, without the host's layer or a preview
  // run, so values set on a dialog that was never opened are enough. With no process the copy
  // comes back unchanged.
  std::unique_ptr<CProcessBase> proc(dlg.CreateProcess());
  CKXImage out(p);
  if (proc) proc->Process(&out);
  return out;
}

// Opens the dialog and does nothing in it, for tests that look at the ranges and values left in
// its members afterwards.
template <class D>
void Opened(D& dlg) {
  fxt::RunDialog(dlg, [](CKXEffectDialog&) {});
}

TEST_F(EffectDialogs, OneOptionRangesAndCalls) {
  ASSERT_TRUE(host->OpenPicture(fxt::Busy(300, 120)));
  CDlgEditorEffectOneOption frame;
  frame.m_nType = 6;
  frame.m_nValue = 10;
  Opened(frame);
  EXPECT_EQ(frame.m_nMin, 2);
  EXPECT_EQ(frame.m_nMax, 60);
  EXPECT_EQ(frame.Row().slider->maximum(), 60);

  // The bulge's centre is the integer halves of the size.
  const CKXImage odd = fxt::Busy(201, 90);
  // For 201 x 90 the centre is 100, 45, not 100.5, 45. It must come from the picture being
  // processed: the one open on the host is 300 x 120 and would give 150, 60.
  CDlgEditorEffectOneOption bulge;
  bulge.m_nType = 9;
  bulge.m_nValue = 100;
  CKXImage direct(odd);
  direct.EffectBulge(100, 100.0, 45.0);
  EXPECT_EQ(fxt::MaxDiff(ProcessedBy(bulge, odd), direct), 0);

  // A raise-frame size below 1 becomes 1.
  CDlgEditorEffectOneOption raise;
  // This dialog is never opened, so the slider's minimum of 2 plays no part and the 0 reaches the
  // code that makes or runs the process.
  raise.m_nType = 6;
  raise.m_nValue = 0;
  direct = odd;
  direct.EffectRaiseFrame(1);
  EXPECT_EQ(fxt::MaxDiff(ProcessedBy(raise, odd), direct), 0);

  // Set Transparent: the percentage becomes alpha in integers.
  for (auto pa : {std::pair<int, int>{100, 255}, {50, 127}, {1, 2}, {0, 0}}) {
    // The division drops the fraction: 50 * 255 / 100 is 127.5 and gives 127, and 1 gives 2 from
    // 2.55.
    EXPECT_EQ(EffectPercentToAlpha(pa.first), pa.second) << pa.first;
    CDlgEditorEffectOneOption alpha;
    alpha.m_nType = 15;
    alpha.m_nValue = pa.first;
    CKXImage pic = fxt::Busy(20, 10, 32);
    direct = pic;
    direct.AlphaSetFromSelection(BYTE(pa.second));
    EXPECT_EQ(fxt::MaxDiff(ProcessedBy(alpha, pic), direct), 0) << pa.first;
  }
  CDlgEditorEffectOneOption none;
  // One past the last type, 15: there is no process to create, and the result is null.
  none.m_nType = 16;
  EXPECT_EQ(std::unique_ptr<CProcessBase>(none.CreateProcess()), nullptr);
}

TEST_F(EffectDialogs, TwoOptionValuesReachTheLibraryAsGiven) {
  // Glass tile opens with 100 on a smaller picture and passes 100.
  ASSERT_TRUE(host->OpenPicture(fxt::Busy(90, 60)));
  CDlgEditorEffectTwoOption glass;
  glass.m_nType = 2;
  glass.m_nValue1 = 100;
  glass.m_nValue2 = 20;
  Opened(glass);
  // The value may stay above the slider's range. A QSlider limits its own position to its maximum,
  // so copying that position back on opening would turn 100 into 60.
  EXPECT_EQ(glass.m_nMax1, 60);
  EXPECT_EQ(glass.m_nValue1, 100);
  const CKXImage p = fxt::Busy(90, 60);
  CKXImage direct(p);
  // The dialog sets only the first two arguments; the 45 has to come from the process.
  direct.EffectTileReflection(100, 20, 45);
  EXPECT_EQ(fxt::MaxDiff(ProcessedBy(glass, p), direct), 0);

  // The values a and b go into the dialog, and call is the library call they must amount to,
  // including arguments the dialog does not offer, such as the twist's 0.0, 0.0.
  struct Row {
    int type, a, b;
    std::function<void(CKXImage&)> call;
  } rows[] = {
      {1, 0, 64, [](CKXImage& i) { i.Effect3DGrid(1, 64); }},           // 0 becomes 1
      {9, 3, 120, [](CKXImage& i) { i.EffectOilPaint(3, 120.0f); }},    // intensity as a float
      {6, 8, 15, [](CKXImage& i) { i.EffectRipple(8, 15, true); }},
      {4, 20, 200, [](CKXImage& i) { i.EffectTwist(20, 200, 0.0, 0.0); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    CDlgEditorEffectTwoOption d;
    d.m_nType = r.type;
    d.m_nValue1 = r.a;
    d.m_nValue2 = r.b;
    // Starts again from the source, or the effects of earlier rows would add up.
    direct = p;
    r.call(direct);
    EXPECT_EQ(fxt::MaxDiff(ProcessedBy(d, p), direct), 0);
  }
}

TEST_F(EffectDialogs, NoOptionCallsAndModes) {
  const CKXImage p = fxt::Busy(60, 40);
  CDlgEditorEffectProcessing tone;
  tone.m_nIndex = 7;
  tone.m_nParam1 = 255;
  tone.m_nParam5 = 150;
  CKXImage direct(p);
  // RGBQUAD lists blue first, so parameter 1 arrives as the third member. Parameter 5 becomes the
  // second argument.
  direct.EffectColorTone(RGBQUAD{0, 0, 255, 0}, 150);  // pure red, reserved 0
  EXPECT_EQ(fxt::MaxDiff(ProcessedBy(tone, p), direct), 0);

  // Automatic mode: no OK, "Stop", closes by itself with the result.
  ASSERT_TRUE(host->OpenPicture(p));
  before = fxt::LayerPicture(*host);
  CDlgEditorEffectProcessing autoDlg;
  autoDlg.m_nIndex = 0;
  autoDlg.m_bAutoClose = 1;
  // Starts as true so that the check below fails if the dialog closes without ever running the
  // body.
  bool okVisible = true;
  const INT_PTR r = fxt::RunDialog(autoDlg, [&](CKXEffectDialog& d) {
    // Read while the dialog is open, since a button in a hidden window is not visible either.
    // Nothing is clicked here: the dialog has to end by itself and still return IDOK.
    okVisible = d.GetDlgItem(qv::IDOK)->isVisible();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return d.IsEnded(); }));
  });
  EXPECT_FALSE(okVisible);
  EXPECT_EQ(r, qv::IDOK);
  direct = before;
  direct.EffectGrayScale();
  EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), direct), 0);

  // Stop during the run restores the source.
  ASSERT_TRUE(host->OpenPicture(p));
  // The previous dialog left a grey picture in the layer, so the source is opened and read afresh.
  before = fxt::LayerPicture(*host);
  CDlgEditorEffectProcessing stop;
  stop.m_nIndex = 0;
  stop.m_bAutoClose = 1;
  // The click comes at once, without waiting for the run, and the layer must still match the
  // source exactly.
  EXPECT_EQ(fxt::RunDialog(stop, [&](CKXEffectDialog& d) { fxt::Click(d, qv::IDCANCEL); }), qv::IDCANCEL);
  EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), before), 0);
}

TEST_F(EffectDialogs, SelectiveFocusStartsFromItsModeAndSwitches) {
  ASSERT_TRUE(host->OpenPicture(fxt::Busy(80, 60)));
  CDlgEditorEffectSelectiveFocus d;
  d.m_nMode = 1;
  d.m_nValue1 = 30;
  d.m_nValue2 = 45;
  fxt::RunDialog(d, [&](CKXEffectDialog&) {
    auto* combo = static_cast<QComboBox*>(d.GetDlgItem(1428));
    EXPECT_EQ(combo->currentIndex(), 1);
    // Asks whether the row would show if the dialog did, so the answer does not depend on the
    // window itself being on screen.
    EXPECT_TRUE(d.Row(1).slider->isVisibleTo(&d));
    EXPECT_EQ(d.Row(0).slider->maximum(), 200);
    // Calls the handler directly, without touching the combo box. The old value of 30 does not fit
    // the new maximum of 20, and the mode brings its own start value of 10 instead of cutting 30
    // down to 20.
    d.OnModeChanged(0);
    EXPECT_EQ(d.m_nValue1, 10);
    EXPECT_EQ(d.Row(0).slider->maximum(), 20);
    EXPECT_FALSE(d.Row(1).slider->isVisibleTo(&d));
    // A mode change only marks a run as pending; it is not expected to have finished one here.
    EXPECT_TRUE(d.IsRunPending());
  });
}

}  // namespace
