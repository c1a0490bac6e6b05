// The effect dialog base with real timers: runs are coalesced per tick of
// timer 2, stale results are dropped, OK waits for a run, Cancel restores,
// and a run that cannot give a result still lets the dialog close.
#include <atomic>
#include <set>
#include <chrono>
#include <thread>

#include "kxuilib/view/layered_view_wnd.h"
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

// The editor's kind of layered view, 500 x 400, showing a picture at 30 %.
struct ZoomedOutView {
  bool Show(const CxImage& pic) {
    host.resize(500, 400);
    host.show();
    host.MakeMain();
    if (!qvtest::WaitUntil([&] { return host.View()->isVisible(); }) || !host.OpenPicture(pic)) return false;
    host.View()->SetZoom(0.3f);
    host.View()->ZoomView();
    host.View()->onPainted = [this](int) { ++painted; };
    return true;
  }
  // The view's cache once a recompose asked for now is painted.
  QImage Recomposed() {
    CTestLayeredView& view = *host.View();
    const int at = view.GetRecomposeCount(), p = painted;
    host.RequestRepaint();
    EXPECT_TRUE(qvtest::WaitUntil([&] { return view.GetRecomposeCount() > at && painted > p; }));
    return view.GetViewCache();
  }
  CTestLayeredHost host;
  int painted = 0;
};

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

// Each run's result in the layer is the effect on the picture the dialog
// opened with, byte for byte, also once later runs write into the pictures
// earlier results leave behind; OK keeps the last, Cancel puts the source
// back exactly.
TEST_F(EffectDialogBase, EveryResultIsTheEffectOnTheSourceAndCancelRestoresIt) {
  struct Case {
    const char* name;
    WORD bpp;         // 32: alpha across the picture
    bool selection;
    bool upperLayer;  // the target is a smaller layer above the canvas
  } cases[] = {{"24 bit", 24, false, false},
               {"32 bit with alpha", 32, false, false},
               {"selection", 24, true, false},
               {"selection, 32 bit", 32, true, false},
               {"upper layer", 24, false, true},
               {"upper layer with a selection", 32, true, true}};
  for (const Case& c : cases) {
    for (bool ok : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ok ? ", OK" : ", Cancel"));
      host.reset(new CTestHostFrame(EFFECT_HOST_EDITOR));
      host->show();
      host->MakeMain();
      CKXImage pic = fxt::Busy(160, 120, c.bpp);
      if (c.bpp == 32)
        for (long y = 0; y < 120; ++y)
          for (long x = 0; x < 160; ++x) {
            RGBQUAD q = pic.GetPixelColor(x, y);
            q.rgbReserved = BYTE(x * 255 / 159);
            pic.SetPixelColor(x, y, q, true);
          }
      CQVCanvas& canvas = host->Canvas();
      if (c.upperLayer) {
        ASSERT_TRUE(host->OpenPicture(fxt::Busy(200, 150)));
        CLayerInfo* l = canvas.AddLayerImage(pic);
        ASSERT_TRUE(l);
        l->SetReal(CKXPointF(17, 9));
        canvas.UpdateRealToLocation(l);
      } else {
        ASSERT_TRUE(host->OpenPicture(pic));
      }
      if (c.selection) canvas.SelectionRect(20, 10, 90, 70);
      before = fxt::LayerPicture(*host);
      CDlgEditorEffectOneOption dlg;
      dlg.m_nType = 3;  // mosaic
      dlg.m_nValue = 9;
      const INT_PTR r = fxt::RunDialog(dlg, [&](CKXEffectDialog&) {
        ASSERT_EQ(dlg.GetSource().SelectionIsValid(), c.selection);
        for (int v : {9, 5, 13, 6}) {
          ASSERT_TRUE(qvtest::WaitUntil([&] { return dlg.GetTaskNo() < 0; }));
          dlg.Row().slider->setValue(v);
          dlg.Row().onSliderReleased();
          // Run now rather than on the tick.
          dlg.m_bRunPending = 0;
          dlg.StartPreviewTask();
          ASSERT_TRUE(qvtest::WaitUntil([&] {
            return fxt::MaxDiff(fxt::LayerPicture(*host), Mosaic(dlg.GetSource(), v)) == 0;
          }, 8000));
        }
        fxt::Click(dlg, ok ? qv::IDOK : qv::IDCANCEL);
      });
      EXPECT_EQ(r, ok ? qv::IDOK : qv::IDCANCEL);
      EXPECT_EQ(fxt::MaxDiff(dlg.GetSource(), before), 0);
      EXPECT_EQ(fxt::MaxDiff(fxt::LayerPicture(*host), ok ? Mosaic(dlg.GetSource(), 6) : before), 0);
      EXPECT_EQ(fxt::LayerPicture(*host).SelectionIsValid(), c.selection);
    }
  }
}

// The view's reduction against the alpha-weighted mean of each block, for
// opaque blocks, clear ones and mixed ones, at offsets and factors.
TEST_F(EffectDialogBase, ViewReductionIsTheWeightedMeanOfEachBlock) {
  CKXImage pic = fxt::Busy(97, 61, 32);
  for (long y = 0; y < 61; ++y)
    for (long x = 0; x < 97; ++x) {
      RGBQUAD q = pic.GetPixelColor(x, y);
      q.rgbReserved = x < 40 ? 255 : x < 50 ? 0 : BYTE((x * 37 + y * 11) & 255);
      pic.SetPixelColor(x, y, q, true);
    }
  for (int f : {2, 3, 7}) {
    for (QRect r : {QRect(0, 0, 97, 61), QRect(5, 3, 60, 40)}) {
      SCOPED_TRACE(testing::Message() << "f " << f << " at " << r.x());
      const QImage got = ReducePictureRegion(pic, r, f);
      ASSERT_EQ(got.size(), QSize(r.width() / f, r.height() / f));
      int worst = 0;
      for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
          unsigned long s[3] = {0, 0, 0}, sa = 0;
          for (int j = 0; j < f; ++j)
            for (int i = 0; i < f; ++i) {
              // GetPixelColor counts rows from the bottom.
              const RGBQUAD q = pic.GetPixelColor(r.x() + x * f + i, 60 - (r.y() + y * f + j), true);
              s[0] += q.rgbRed * q.rgbReserved;
              s[1] += q.rgbGreen * q.rgbReserved;
              s[2] += q.rgbBlue * q.rgbReserved;
              sa += q.rgbReserved;
            }
          const QRgb want = sa ? qRgba(int(s[0] / sa), int(s[1] / sa), int(s[2] / sa), int(sa / (f * f))) : 0;
          const QRgb have = got.pixel(x, y);
          worst = std::max({worst, std::abs(qRed(want) - qRed(have)), std::abs(qGreen(want) - qGreen(have)),
                            std::abs(qBlue(want) - qBlue(have)), std::abs(qAlpha(want) - qAlpha(have))});
        }
      EXPECT_EQ(worst, 0);
      // Only the opaque left part reports itself opaque.
      bool opaque = false;
      ReducePictureRegion(pic, r, f, &opaque);
      EXPECT_FALSE(opaque);
      ReducePictureRegion(pic, QRect(r.x(), r.y(), 39 - r.x(), r.height()), f, &opaque);
      EXPECT_TRUE(opaque);
    }
  }
}

// Zoomed out, a lone layer's view is read from its picture without composing
// it: it shows what the composition shows, stray colours of clear pixels
// included, and the checker board under the clear part.
TEST_F(EffectDialogBase, LoneLayerViewShowsItsComposition) {
  ZoomedOutView zoomed;
  CTestLayeredHost& lhost = zoomed.host;
  // The left half opaque, the right half clear but coloured.
  CKXImage pic = fxt::Busy(1400, 1000, 32);
  for (long y = 0; y < 1000; ++y)
    for (long x = 700; x < 1400; ++x) {
      RGBQUAD q = pic.GetPixelColor(x, y);
      q.rgbReserved = 0;
      pic.SetPixelColor(x, y, q, true);
    }
  ASSERT_TRUE(zoomed.Show(pic));
  CTestLayeredView& view = *lhost.View();
  const QImage lone = zoomed.Recomposed();
  const QImage screen = view.grab().toImage();
  // A hidden second layer changes nothing shown but makes the view compose.
  CLayerInfo* hidden = lhost.Canvas().AddLayerImage(fxt::Busy(50, 40));
  ASSERT_NE(hidden, nullptr);
  hidden->SetVisible(false);
  const QImage composed = zoomed.Recomposed();
  ASSERT_FALSE(lone.isNull());
  EXPECT_EQ(lone, composed);
  EXPECT_EQ(screen, view.grab().toImage());
  // The clear half: the white and grey cells of the checker board.
  const CKXPointF o = lhost.Canvas().GetOrigin();
  const POINT sc = lhost.Canvas().GetScrollOffset();
  const QPoint middle(int(o.x) - sc.x + int(0.3f * 1050), int(o.y) - sc.y + int(0.3f * 500));
  std::set<QRgb> cells;
  for (int x = 0; x < 16; ++x) cells.insert(screen.pixel(middle + QPoint(x, 0)) & 0xffffff);
  EXPECT_TRUE(cells.count(0xffffff) && cells.count(0xcccccc)) << cells.size();
  // The opaque half shows the picture.
  EXPECT_NE(screen.pixel(middle - QPoint(int(0.3f * 700), 0)) & 0xffffff, 0xccccccu);
}

// On the editor's kind of view, zoomed out and scrolled: the painted view
// after each result is what composing the canvas afresh paints; a slow
// effect's view-sized preview comes first and the full-size result replaces
// it; OK pressed while only the view-sized one is in waits for the full size.
TEST_F(EffectDialogBase, ViewSizedPreviewIsReplacedByTheFullResult) {
  ZoomedOutView zoomed;
  CTestLayeredHost& lhost = zoomed.host;
  ASSERT_TRUE(zoomed.Show(fxt::Busy(1400, 1000)));
  CTestLayeredView& view = *lhost.View();
  view.ShowImageCenterOnScrollBar(800, 600);
  auto layer = [&] {
    CQVCanvasLock lock(lhost.Canvas());
    return CKXImage(lhost.Canvas().GetCanvasLayer()->Image());
  };
  const CKXImage source = layer();
  // A full-size run that waits for the test; its view-sized run does not.
  struct Held : CProcessBase {
    Held(std::atomic<bool>* g, long v, bool q) : go(g), value(v), quick(q) {}
    void Process(CKXImage* pic) override {
      while (!quick && !go->load() && !pic->GetEscape()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!pic->GetEscape()) pic->EffectMosaic(value);
    }
    CProcessBase* Reduced(double) const override { return new Held(go, value, true); }
    std::atomic<bool>* go;
    long value;
    bool quick;
  };
  struct Dlg : CDlgEditorEffectOneOption {
    CProcessBase* CreateProcess() override { return new Held(&go, m_nValue, false); }
    std::atomic<bool> go{true};
  } dlg;
  dlg.m_nType = 3;
  dlg.m_nValue = 8;
  dlg.m_nQuickPreviewMs = 0;  // every effect counts as slow
  const INT_PTR r = fxt::RunDialog(dlg, [&](CKXEffectDialog&) {
    // The opening's run is full size only: its time is not yet known.
    ASSERT_TRUE(qvtest::WaitUntil([&] { return dlg.GetTaskNo() < 0 && fxt::MaxDiff(layer(), source) != 0; }, 8000));
    EXPECT_EQ(dlg.GetQuickPreviewCount(), 0);
    ASSERT_EQ(fxt::MaxDiff(layer(), Mosaic(source, 8)), 0);
    qvtest::WaitUntil([&] { return !view.IsShowingLayerPreview() && !view.GetViewCache().isNull(); });
    const QImage shown = view.GetViewCache();
    EXPECT_EQ(shown, zoomed.Recomposed());

    dlg.go = false;
    dlg.Row().slider->setValue(20);
    dlg.Row().onSliderReleased();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return dlg.GetQuickPreviewCount() == 1; }, 8000));
    EXPECT_TRUE(view.IsShowingLayerPreview());
    EXPECT_EQ(fxt::MaxDiff(layer(), Mosaic(source, 8)), 0) << "the layer keeps the last full-size result";
    fxt::Click(dlg, qv::IDOK);
    qvtest::Pump(50);
    EXPECT_FALSE(dlg.IsEnded()) << "OK took the view-sized preview";
    dlg.go = true;
    ASSERT_TRUE(qvtest::WaitUntil([&] { return dlg.IsEnded(); }, 8000));
  });
  EXPECT_EQ(r, qv::IDOK);
  EXPECT_EQ(fxt::MaxDiff(layer(), Mosaic(source, 20)), 0);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !view.IsShowingLayerPreview(); }));
  const QImage kept = view.GetViewCache();
  EXPECT_EQ(kept, zoomed.Recomposed());

  // A second layer: the view cannot show a reduced picture in its place.
  lhost.Canvas().AddLayerImage(fxt::Busy(50, 40));
  EXPECT_TRUE(lhost.GetLayerPreviewSize(lhost.Canvas().GetCanvasLayer()->GetId()).isEmpty());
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
