// The dialogs with controls of their own: controls start from the members,
// picked colours keep the library's byte order, click maths of the centre
// previews, ranges that follow the picture, and the rotation's calls.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <cmath>
#include <memory>

#include "tools/effects/dialogs/all_dialogs.h"
#include "tools/effects/tests/effect_test_util.h"

namespace {

// Checks effect dialogs in three ways: by opening them over a host and reading their controls, by
// calling their handlers directly, and by running the process they create. The fixture shows an
// editor host and makes it the main window, and a test opens a picture there before it opens a
// dialog, because scales and ranges come from that picture. Most pixel checks run the dialog's
// process on a separate picture and compare the result with a direct call of the library effect,
// where a difference of 0 means the dialog passed the same arguments.
class OwnDialogs : public qvtest::AppTest {
 protected:
  void SetUp() override {
    host.reset(new CTestHostFrame(EFFECT_HOST_EDITOR));
    host->show();
    host->MakeMain();
  }
  void Open(long w, long h, WORD bpp = 24) { ASSERT_TRUE(host->OpenPicture(fxt::Busy(w, h, bpp))); }
  std::unique_ptr<CTestHostFrame> host;
};

// The caller owns the process that CreateProcess returns. When there is none, the copy comes back
// unchanged, so a comparison with the source gives 0.
CKXImage ProcessedBy(CKXEffectDialog& dlg, const CKXImage& p) {
  std::unique_ptr<CProcessBase> proc(dlg.CreateProcess());
  CKXImage out(p);
  if (proc) proc->Process(&out);
  return out;
}

// Opens dlg, lets check look at it, cancels.
void Opened(CKXEffectDialog& dlg, const std::function<void()>& check = {}) {
  fxt::RunDialog(dlg, [&](CKXEffectDialog&) {
    if (check) check();
  });
}

TEST_F(OwnDialogs, ColourControlsStartFromTheMembers) {
  Open(80, 60);
  CDlgEditorEffectColorBalance balance;
  balance.m_nToneRegion = 2;
  balance.m_bPreserveLuminosity = 1;
  balance.m_nGreen = 35;
  Opened(balance, [&] {
    EXPECT_TRUE(static_cast<QRadioButton*>(balance.GetDlgItem(1628))->isChecked());
    EXPECT_TRUE(static_cast<QCheckBox*>(balance.GetDlgItem(1558))->isChecked());
    EXPECT_EQ(balance.Slider(1)->value(), 35);
    EXPECT_EQ(balance.GetDlgItemText(1624), "35");
  });
  const CKXImage p = fxt::Busy(40, 30);
  CKXImage direct(p);
  direct.EffectColorBalance(true, 2, 0, 35, 0);
  // The dialog was cancelled by now, yet its members still hold the values, so it can still build
  // a process.
  EXPECT_EQ(fxt::MaxDiff(ProcessedBy(balance, p), direct), 0);

  CDlgEditorEffectColorTone tone;
  tone.m_rgbColor = RGBQUAD{255, 0, 0, 0};  // blue
  Opened(tone, [&] { EXPECT_EQ(tone.Picker()->GetColor().hue(), QColor(Qt::blue).hue()); });
  // Opening alone leaves the reserved byte at 0; it becomes 255 only when a colour is picked.
  EXPECT_EQ(tone.m_rgbColor.rgbReserved, 0);
  tone.OnColorPicked(0x0000FF);  // red as a COLORREF
  EXPECT_EQ(tone.m_rgbColor.rgbRed, 255);
  EXPECT_EQ(tone.m_rgbColor.rgbBlue, 0);
  EXPECT_EQ(tone.m_rgbColor.rgbReserved, 255);
}

TEST_F(OwnDialogs, ThresholdAndLevelCalls) {
  const CKXImage p = fxt::Busy(40, 30);
  CDlgEditorThreshold th;
  th.m_nLevel = 128;
  th.m_bPreserve = 1;
  CKXImage direct(p);
  // With preserve on, the dialog must match the second threshold call; with it off, the plain one
  // that takes just the level.
  direct.EffectThreshold2(128, true, RGBQUAD{255, 255, 255, 255}, true);
  EXPECT_EQ(fxt::MaxDiff(ProcessedBy(th, p), direct), 0);
  th.m_bPreserve = 0;
  direct = p;
  direct.EffectThreshold(128);
  EXPECT_EQ(fxt::MaxDiff(ProcessedBy(th, p), direct), 0);

  Open(80, 60);
  CDlgEditorEffectColorLevel level;
  Opened(level, [&] {
    // The list index is not the channel number: entry 3 stands for channel 4, which is what the
    // effect call below receives.
    level.OnChannelChanged(3);  // "B"
    EXPECT_EQ(level.m_nChannel, 4);
    // Setting the histogram by code doesn't reach the dialog, so its change handler is called by
    // hand to carry the levels over.
    level.Histogram()->SetLevels(40, 1.5, 200);
    level.OnLevelsChanged();
    EXPECT_EQ(level.GetDlgItemText(1633), "1.50");
    EXPECT_EQ(level.GetDlgItemText(1116), "40");
  });
  direct = p;
  direct.EffectColorLevel(40, 1.5f, 200, 0, 255, 4);
  EXPECT_EQ(fxt::MaxDiff(ProcessedBy(level, p), direct), 0);
}

TEST_F(OwnDialogs, BlindsWidthRangeFollowsTheOrientation) {
  Open(400, 300);
  CDlgEditorEffectBlinds blinds;
  Opened(blinds, [&] {
    // The picture is 400 by 300, so orientation 0 limits the width to the height of 300 and
    // orientation 1 to the width of 400.
    EXPECT_EQ(blinds.Row(1).slider->maximum(), 300);
    blinds.OnOrientation(1);
    EXPECT_EQ(blinds.Row(1).slider->maximum(), 400);
    blinds.OnOrientation(0);
    EXPECT_EQ(blinds.Row(1).slider->maximum(), 300);
    blinds.OnColor(0x00FF8040);  // red 0x40, green 0x80, blue 0xFF
  });
  EXPECT_EQ(blinds.m_rgbColor.rgbBlue, 0xFF);
  EXPECT_EQ(blinds.m_rgbColor.rgbGreen, 0x80);
  EXPECT_EQ(blinds.m_rgbColor.rgbRed, 0x40);
  EXPECT_EQ(blinds.m_rgbColor.rgbReserved, 255);
}

TEST_F(OwnDialogs, SunshinePreviewScaleAndClicks) {
  Open(4000, 200);
  CDlgEditorEffectSupernova sun;
  Opened(sun, [&] {
    EXPECT_NEAR(sun.m_dScale, 350.0 / 4000, 1e-9);
    EXPECT_EQ(sun.PreviewRadius(), 1);  // 10 x 0.0875 is 0, raised to 1
    const QRect fit = CalcFitRect(sun.Preview()->GetImage().size(), sun.Preview()->rect());
    sun.OnPreviewClick(fit.topLeft());
    EXPECT_EQ(sun.m_ptCenter.x, 0);
    // One preview pixel covers 4000 / 350, about 11.4 picture pixels, so the 12 in the tolerance
    // allows for one preview row.
    EXPECT_NEAR(sun.m_ptCenter.y, 200, 200 * 0.02 + 12);  // the top row, counted from the bottom
    sun.OnColor(0x0000FF);
  });
  EXPECT_EQ(sun.m_rgbColor.rgbRed, 255);
  EXPECT_EQ(sun.m_rgbColor.rgbBlue, 0);
  // The canvas run keeps the dialog's radius.
  std::unique_ptr<CProcessBase> proc(sun.CreateProcess());
  // The preview radius was raised to 1, but the process for the canvas must carry the unscaled 10.
  EXPECT_EQ(static_cast<CEffectDescribed*>(proc.get())->m_args.v[0], 10);
}

TEST_F(OwnDialogs, LensFlareClickGivesTheCentreInPictureRows) {
  Open(1000, 500);
  CDlgEditorEffectLensFlare flare;
  flare.m_ptCenter = POINT{900, 450};
  Opened(flare, [&] {
    // The scale is 350 / 1000, so the 1000 by 500 picture has a preview of 350 by 175.
    ASSERT_NEAR(flare.m_dScale, 0.35, 1e-9);
    EXPECT_EQ(CalcFitRect(flare.Preview()->GetImage().size(), flare.Preview()->rect()).topLeft(), QPoint(1, 58));
    std::unique_ptr<CProcessBase> first(flare.CreateProcess());
    EXPECT_EQ(static_cast<CEffectDescribed*>(first.get())->m_args.centre.x, 900);  // the given centre
    // With the image at (1, 58), this click is column 175 and row 88 from the top, which is row
    // 175 - 88 = 87 from the bottom. Dividing by 0.35 gives 500 and 248.57, cut to 248.
    flare.OnPreviewClick(QPoint(176, 146));
    EXPECT_EQ(flare.m_ptPreviewCenter.x, 175);
    EXPECT_EQ(flare.m_ptPreviewCenter.y, 87);
    EXPECT_EQ(flare.m_ptCenter.x, 500);
    EXPECT_EQ(flare.m_ptCenter.y, 248);
    EXPECT_TRUE(flare.IsRunPending());
  });
}

TEST_F(OwnDialogs, TransparentColourAtOpacityZeroClearsMatchingPixels) {
  CKXImage pic = fxt::Busy(60, 40, 32);
  // The block fills the left 20 columns, so the pixel at x 5 lies inside it and the one at x 50
  // outside. In blue, green, red order its red is 30.
  pic.SetRectColor(0, 0, 20, 40, RGBQUAD{10, 20, 30, 255}, true);
  ASSERT_TRUE(host->OpenPicture(pic));
  CDlgEditorEffectTransparentColor dlg;
  const INT_PTR r = fxt::RunDialog(dlg, [&](CKXEffectDialog& d) {
    d.StartPreviewTask();
    // A negative task number means that no preview is running, so OK is clicked only after the
    // preview has finished.
    ASSERT_TRUE(qvtest::WaitUntil([&] { return d.GetTaskNo() < 0; }));
    fxt::Click(d, qv::IDOK);
    ASSERT_TRUE(qvtest::WaitUntil([&] { return d.IsEnded(); }));
  });
  EXPECT_EQ(r, qv::IDOK);
  EXPECT_EQ(dlg.m_rgbColor.rgbRed, 30);
  const CKXImage out = fxt::LayerPicture(*host);
  EXPECT_EQ(out.GetPixelColor(5, 5, true).rgbReserved, 0);
  EXPECT_EQ(out.GetPixelColor(50, 5, true).rgbReserved, 255);
}

TEST_F(OwnDialogs, CurveChannelsAndLevels) {
  const CKXImage p = fxt::Busy(40, 30);
  CDlgEditorEffectCurve curve;
  Open(40, 30);
  Opened(curve, [&] {
    curve.OnChannelChanged(2);  // "G", curve untouched: the identity
    EXPECT_EQ(fxt::MaxDiff(ProcessedBy(curve, p), p), 0);
    curve.OnChannelChanged(0);
    // A line from (0, 255) to (255, 0) inverts the picture, so entry 0 of the table becomes 255.
    curve.Curve()->SetPoints({QPoint(0, 255), QPoint(255, 0)});
    curve.OnCurveChanged();
    curve.OnChannelChanged(3);  // "B": the edited table on blue only
  });
  EXPECT_EQ(curve.m_nChannel, 4);
  EXPECT_EQ(curve.m_byLevels[0], 255);
  CKXImage direct(p);
  direct.EffectCurve(curve.m_byLevels, 4);
  EXPECT_EQ(fxt::MaxDiff(ProcessedBy(curve, p), direct), 0);
}

TEST_F(OwnDialogs, RotateCallsFillAndAngle) {
  const CKXImage p = fxt::Busy(60, 40);
  // Crop: rotated, then brought back to the size it had.
  CProcessRotate crop(0, 0xFFFFFF, 0, 0, 1);
  CKXImage out(p);
  crop.Process(&out);
  EXPECT_EQ(out.GetWidth(), 60u);
  EXPECT_EQ(out.GetHeight(), 40u);
  CProcessRotate tilt(30, 0xFFFFFF, 0, 0, 1);
  out = p;
  tilt.Process(&out);
  // The last argument asks for cropping, which keeps the size even at 30 degrees while the pixels
  // change.
  EXPECT_EQ(out.GetWidth(), 60u);
  EXPECT_GT(fxt::MaxDiff(out, p), 0);

  // The fill is a COLORREF with red in the low byte, so 0x0000FF is opaque red.
  CProcessRotate manual(30, 0x0000FF, 0, 0, 0);
  EXPECT_EQ(manual.Fill().rgbReserved, 255);
  EXPECT_EQ(manual.Fill().rgbRed, 255);
  EXPECT_EQ(manual.m_bSetLayerAngle, 0);
  out = p;
  manual.Process(&out);
  EXPECT_GT(out.GetWidth(), 60u);  // the whole rotated picture

  // With the fourth argument set, the fill is fully transparent and the layer's angle is set as
  // well, in radians.
  CProcessRotate transparent(90, 0xFFFFFF, 0, 1, 0);
  EXPECT_EQ(transparent.Fill().rgbReserved, 0);
  EXPECT_EQ(transparent.m_bSetLayerAngle, 1);
  EXPECT_NEAR(transparent.m_fLayerAngle, M_PI / 2, 1e-6);

  // Controls start from the members; dragging runs only on release.
  Open(60, 40);
  CDlgEditorRotate dlg;
  dlg.m_bCrop = 0;
  dlg.m_nAngle = 45;
  Opened(dlg, [&] {
    EXPECT_TRUE(static_cast<QRadioButton*>(dlg.GetDlgItem(1650))->isChecked());
    EXPECT_TRUE(dlg.GetDlgItem(1463)->isEnabled());
    EXPECT_EQ(dlg.Dial()->GetPos(), 45);
    qvtest::Pump(20);
    // Opening the dialog may already have queued a run, so the flag is cleared to make the next
    // checks show the drag alone.
    dlg.m_bRunPending = 0;
    dlg.OnDialMoved(60);
    EXPECT_FALSE(dlg.IsRunPending());
    EXPECT_EQ(dlg.m_nAngle, 60);
    dlg.OnDialReleased(70);
    EXPECT_TRUE(dlg.IsRunPending());
    dlg.OnPreset(4);
    EXPECT_EQ(dlg.m_nAngle, 90);
  });
}

TEST_F(OwnDialogs, RotateWithTransparencySetsTheLayerAngleAndCancelPutsItBack) {
  Open(60, 40);
  CDlgEditorRotate dlg;
  dlg.m_bCrop = 0;
  dlg.m_bAutoTransparent = 1;
  dlg.m_nAngle = 90;
  dlg.m_bRefreshCanvas = 1;
  float shownAngle = 0.f;
  fxt::RunDialog(dlg, [&](CKXEffectDialog& d) {
    d.StartPreviewTask();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return d.GetTaskNo() < 0; }));
    // The angle has to be read while the dialog is still open, because Cancel sets it back.
    shownAngle = host->Canvas().GetCurrentLayer()->GetAngle();
    fxt::Click(d, qv::IDCANCEL);
  });
  EXPECT_NEAR(shownAngle, M_PI / 2, 1e-5);
  EXPECT_NEAR(host->Canvas().GetCurrentLayer()->GetAngle(), 0.f, 1e-6);
  EXPECT_GT(host->nRefreshCanvas, 0);
}

}  // namespace
