// The effect dialog base with real timers: runs are coalesced per tick of
// timer 2, stale results are dropped, OK waits for a run, Cancel restores,
// and a run that cannot give a result still lets the dialog close.
#include "tools/effects/dialogs/option_dialogs.h"
#include "tools/effects/tests/effect_test_util.h"

namespace {

class EffectDialogBase : public qvtest::AppTest {
 protected:
  void Open(EFFECT_HOST_KIND kind = EFFECT_HOST_EDITOR, long w = 120, long h = 80) {
    host.reset(new CTestHostFrame(kind));
    host->show();
    host->MakeMain();
    ASSERT_TRUE(host->OpenPicture(fxt::Busy(w, h)));
    before = fxt::LayerPicture(*host);
  }
  void TearDown() override { host.reset(); }
  std::unique_ptr<CTestHostFrame> host;
  CKXImage before;
};

CKXImage Mosaic(const CKXImage& src, long v) {
  CKXImage out(src);
  out.EffectMosaic(v);
  return out;
}

TEST_F(EffectDialogBase, ChangesBetweenTicksGiveOneRunWithTheLastValue) {
  Open();
  CDlgEditorEffectOneOption dlg;
  dlg.m_nType = 3;  // mosaic
  dlg.m_nValue = 10;
  int firstTask = -1, tasksAfter = -1;
  const INT_PTR r = fxt::RunDialog(dlg, [&](CKXEffectDialog&) {
    ASSERT_TRUE(fxt::WaitForChange(*host, before));
    ASSERT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), Mosaic(before, 10)), 0);
    firstTask = CKXEffectDialog::PeekNextTaskNo();
    for (int v : {4, 20, 7}) {
      dlg.Row().slider->setValue(v);
      dlg.Row().onSliderReleased();
    }
    ASSERT_TRUE(qvtest::WaitUntil([&] { return fxt::MaxDiff(fxt::LayerPicture(*host), Mosaic(before, 7)) == 0; }));
    tasksAfter = CKXEffectDialog::PeekNextTaskNo();
    fxt::Click(dlg, qv::IDOK);
  });
  EXPECT_EQ(r, qv::IDOK);
  EXPECT_EQ(tasksAfter - firstTask, 1);
  EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), Mosaic(before, 7)), 0);
}

TEST_F(EffectDialogBase, StaleResultIsIgnoredAndOkWaitsForTheRun) {
  Open(EFFECT_HOST_EDITOR, 400, 300);
  CDlgEditorEffectOneOption dlg;
  dlg.m_nType = 3;
  dlg.m_nValue = 12;
  const INT_PTR r = fxt::RunDialog(dlg, [&](CKXEffectDialog&) {
    dlg.StartPreviewTask();
    const int first = dlg.GetTaskNo();
    dlg.StartPreviewTask();  // the first is escaped, joined and dropped
    ASSERT_EQ(dlg.GetTaskNo(), first + 1);
    // Its late message, handled before the new run can end (no events run).
    dlg.WindowProc(WM_EFFECT_RESULT, WPARAM(first), 0);
    ASSERT_EQ(dlg.GetTaskNo(), first + 1) << "a stale result ended the new run";
    fxt::Click(dlg, qv::IDOK);
    EXPECT_EQ(dlg.m_bOKPending, 1);
    EXPECT_FALSE(dlg.GetDlgItem(qv::IDOK)->isEnabled());
    ASSERT_TRUE(qvtest::WaitUntil([&] { return dlg.IsEnded(); }));
  });
  EXPECT_EQ(r, qv::IDOK);
  EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), Mosaic(before, 12)), 0);
}

TEST_F(EffectDialogBase, CancelAfterRunsRestoresAndTakesTheHistoryStepBack) {
  Open(EFFECT_HOST_EFFECT);
  CQVCanvas& c = host->Canvas();
  c.GetHistory().AddChangeLayerData(c.GetLayeredManage(), c.GetCanvasLayer(), 3);  // the opener's step
  const int steps = c.GetHistory().Count();
  CDlgEditorEffectTwoOption dlg;
  dlg.m_nType = 3;  // ribbon
  dlg.m_nValue1 = dlg.m_nValue2 = 30;
  dlg.m_bHistoryStep = 1;
  const INT_PTR r = fxt::RunDialog(dlg, [&](CKXEffectDialog&) {
    ASSERT_TRUE(fxt::WaitForChange(*host, before));
    dlg.StartPreviewTask();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return dlg.GetTaskNo() < 0; }));
    fxt::Click(dlg, qv::IDCANCEL);
  });
  EXPECT_EQ(r, qv::IDCANCEL);
  EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), before), 0);
  EXPECT_EQ(c.GetHistory().Count(), steps - 1);
}

TEST_F(EffectDialogBase, LockedLayerClosesAtOnceWithoutRun) {
  for (EFFECT_HOST_KIND kind : {EFFECT_HOST_EDITOR, EFFECT_HOST_EFFECT, EFFECT_HOST_SPLIT}) {
    SCOPED_TRACE(kind);
    Open(kind);
    host->Canvas().SetLocked(true);
    const int next = CKXEffectDialog::PeekNextTaskNo();
    CDlgEditorEffectOneOption dlg;
    dlg.m_nType = 3;
    bool shown = false;
    EXPECT_EQ(fxt::RunDialog(dlg, [&](CKXEffectDialog&) { shown = true; }), qv::IDCANCEL);
    EXPECT_FALSE(shown);
    qvtest::Pump(50);
    EXPECT_EQ(CKXEffectDialog::PeekNextTaskNo(), next);
    EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), before), 0);
  }
}

TEST_F(EffectDialogBase, OverlayFlagHoldsTheFirstRunUntilAChange) {
  Open(EFFECT_HOST_EFFECT);
  host->bOverlay = true;
  CDlgEditorEffectOneOption dlg;
  dlg.m_nType = 3;
  dlg.m_nValue = 10;
  fxt::RunDialog(dlg, [&](CKXEffectDialog&) {
    EXPECT_FALSE(dlg.GetProgress()->isVisible());
    qvtest::Pump(1300);  // more than a tick of timer 2
    EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), before), 0);
    EXPECT_EQ(dlg.GetTaskNo(), -1);
    dlg.Row().slider->setValue(6);
    dlg.Row().onSliderReleased();
    ASSERT_TRUE(fxt::WaitForChange(*host, before));
    fxt::Click(dlg, qv::IDOK);
  });
  EXPECT_FALSE(host->bOverlay) << "the result ends the overlay";
}

TEST_F(EffectDialogBase, RunWithoutResultStillLetsOkClose) {
  // The view goes while the dialog is open: runs have no target.
  Open();
  CDlgEditorEffectOneOption dlg;
  dlg.m_nType = 3;
  const INT_PTR r = fxt::RunDialog(dlg, [&](CKXEffectDialog&) {
    host->CloseView();
    dlg.StartPreviewTask();
    fxt::Click(dlg, qv::IDOK);
    ASSERT_TRUE(qvtest::WaitUntil([&] { return dlg.IsEnded(); }));
  });
  EXPECT_EQ(r, qv::IDOK);
  EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), before), 0);

  // No effect host at all: an empty source, and OK still ends.
  host.reset();
  CDlgEditorEffectOneOption lone;
  lone.m_nType = 3;
  EXPECT_EQ(fxt::RunDialog(lone, [&](CKXEffectDialog&) {
              lone.StartPreviewTask();
              fxt::Click(lone, qv::IDOK);
              ASSERT_TRUE(qvtest::WaitUntil([&] { return lone.IsEnded(); }));
            }),
            qv::IDOK);
}

TEST_F(EffectDialogBase, TaskNumbersKeepIncreasingAcrossDialogs) {
  Open();
  int seen[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    CDlgEditorEffectOneOption dlg;
    dlg.m_nType = 3;
    fxt::RunDialog(dlg, [&](CKXEffectDialog&) {
      dlg.StartPreviewTask();
      seen[i] = dlg.GetTaskNo();
    });
  }
  EXPECT_GE(seen[0], 0);
  EXPECT_EQ(seen[1], seen[0] + 1);
}

}  // namespace
