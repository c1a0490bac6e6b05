// The effect dialogs' live preview on a 6000 x 4000 picture shown fitted in
// the test tool window (a real X display, 1920 x 1080):
//  1. per one- and two-option type, on the editor's layered view, the time
//     from the timer tick that starts a run to the paint that shows its
//     result, and from the slider's release (the wait for the tick included),
//     and from the tick to a view-sized preview's paint where one comes first,
//     beside the effect's own time on the layer's picture;
//  2. values changed at 60 Hz for 5 s: runs started per tick, tasks at once;
//  3. the preset thumbnails of both effect lists made from that picture;
//  4. a full-size run into the layer beside QVBatchX64 with the same command
//     and values (less its load-and-save time) and ImageMagick's convert
//     (less a bare convert).
// Usage: effect_dialogs_bench [runs] [parts, e.g. 13] [types timed in 1, e.g. Gamma,Mosaic]   (under Xvfb; taskset -c 0,1
// for 2 cores; all four parts when none are named)
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/kximage-effects/effect_table.h"
#include "tools/effects/dialogs/all_dialogs.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/tests/test_host.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Handles events until done or ms passed. The thread sleeps between events
// (a 2 ms beat wakes it), as a user's window thread does: a polling loop
// would take a core from the run it waits for.
void Pump(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  QTimer beat;
  beat.start(2);
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs dlg modally; act works it.
void Run(CKXEffectDialog& dlg, const std::function<void()>& act) {
  qv::DialogHook old = qv::SetDialogHook([&](QDialog*) {
    act();
    if (!dlg.IsEnded()) dlg.OnCancel();
    return qv::IDCANCEL;
  });
  dlg.DoModal();
  qv::SetDialogHook(old);
}

// Milliseconds of one program run; negative when it fails.
double TimeProgram(const QString& program, const QStringList& args) {
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
  return double(t.nsecsElapsed()) / 1e6;
}

struct Type {
  int family, type, a, b;
  const char* batch;       // QVBatchX64's command, or null
  QStringList batchArgs;   // its values
  QStringList magick;      // convert's operation, or empty
};

// A one- or two-option dialog of type with its values; row: its first row.
std::unique_ptr<CKXEffectDialog> MakeDialog(int family, int type, int a, int b, CEffectValueRow** row = nullptr) {
  if (family == EFFECT_ONE_OPTION) {
    auto* one = new CDlgEditorEffectOneOption;
    one->m_nType = type;
    one->m_nValue = a;
    if (row) *row = &one->Row();
    return std::unique_ptr<CKXEffectDialog>(one);
  }
  auto* two = new CDlgEditorEffectTwoOption;
  two->m_nType = type;
  two->m_nValue1 = a;
  two->m_nValue2 = b;
  if (row) *row = &two->Row(0);
  return std::unique_ptr<CKXEffectDialog>(two);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  const std::string parts = argc > 2 ? argv[2] : "1234";
  auto part = [&](char c) { return parts.find(c) != std::string::npos; };
  // The preview timing (1) only for types whose caption holds one of these
  // (comma-separated); all types when none are named.
  const QStringList only = argc > 3 ? QString(argv[3]).split(',') : QStringList();
  CTestHostFrame host(EFFECT_HOST_EDITOR);
  host.resize(1920, 1040);
  host.show();
  host.MakeMain();
  Pump([&] { return host.View()->isVisible() && host.View()->width() > 0; }, 5000);
  const CKXImage big = SamplePicture(6000, 4000);
  host.OpenPicture(big);
  QElapsedTimer clock;
  clock.start();
  std::printf("picture 6000x4000 shown fitted, %d run(s) per type\n", runs);

  // ---- 1: slider change and tick to repaint, on the editor's layered view ----
  std::vector<Type> types;
  for (int t = 0; t < 16; ++t) types.push_back({EFFECT_ONE_OPTION, t, FindEffectDescription(EFFECT_ONE_OPTION, t)->values[0].nStart, 0, nullptr, {}, {}});
  for (int t = 0; t < 11; ++t) {
    const ST_EffectDescription* d = FindEffectDescription(EFFECT_TWO_OPTION, t);
    types.push_back({EFFECT_TWO_OPTION, t, d->values[0].nStart, d->values[1].nStart, nullptr, {}, {}});
  }
  types[10].a = 150;  // gamma 100 changes nothing
  // Brightness / Contrast and Hue / Saturation start at no change (their
  // own time would be none): the values part 4 uses.
  types[16 + 7].a = 20;
  types[16 + 7].b = 30;
  types[16 + 8].a = 30;
  types[16 + 8].b = 40;
  if (part('1')) {
    CTestLayeredHost layered;
    layered.resize(1920, 1040);
    layered.show();
    layered.MakeMain();
    Pump([&] { return layered.View()->isVisible() && layered.View()->width() > 0; }, 5000);
    layered.OpenPicture(big);
    int shown = 0;  // recomposes painted
    double shownAt = 0;
    double quickAt = -1;  // the first paint of a view-sized preview
    layered.View()->onPainted = [&](int recomposed) {
      if (quickAt < 0 && layered.View()->IsShowingLayerPreview()) quickAt = double(clock.nsecsElapsed()) / 1e6;
      if (recomposed == shown) return;
      shown = recomposed;
      shownAt = double(clock.nsecsElapsed()) / 1e6;
    };
    std::printf("\non the editor's view (fitted); change: slider released at a spread phase of the 1 s tick\n");
    std::printf("%-24s %10s %12s %12s %12s %12s %12s\n", "type", "effect ms", "tick med ms", "tick max ms",
                "change med", "change max", "view-sized");
    for (const Type& ty : types) {
      const ST_EffectDescription* d = FindEffectDescription(EFFECT_FAMILY(ty.family), ty.type);
      const QString caption = QString::fromUtf16(d->caption);
      if (!only.isEmpty() && std::none_of(only.begin(), only.end(), [&](const QString& o) { return caption.contains(o); }))
        continue;
      CEffectValueRow* row = nullptr;
      std::unique_ptr<CKXEffectDialog> dlg = MakeDialog(ty.family, ty.type, ty.a, ty.b, &row);
      std::vector<double> fromTick, fromChange, quick, own;
      {
        // The effect's own time on the layer's picture, for the aim beside it.
        CKXImage layerPic;
        {
          CQVCanvasLock lock(layered.Canvas());
          layerPic.Copy(layered.Canvas().GetCanvasLayer()->Image());
        }
        ST_EffectArgs args = d->StartArgs();
        args.v[0] = ty.a;
        if (ty.family == EFFECT_TWO_OPTION) args.v[1] = ty.b;
        for (int r = 0; r < runs; ++r) {
          CKXImage work(layerPic);
          QElapsedTimer t;
          t.start();
          d->run(work, args);
          own.push_back(double(t.nsecsElapsed()) / 1e6);
        }
      }
      Run(*dlg, [&] {
        // The opening's run first.
        Pump([&] { return dlg->m_bRunPending == 0; }, 3000);
        Pump([&] { return dlg->GetTaskNo() < 0 && shown == layered.View()->GetRecomposeCount(); }, 600000);
        for (int r = 0; r < runs; ++r) {
          // Released at phases spread over the tick's second, the same in every build.
          const int wait = (137 + r * 379) % 1000;
          Pump([] { return false; }, wait);
          const int v = row->slider->value();
          row->slider->setValue(v < row->slider->maximum() ? v + 1 : v - 1);
          const double changed = double(clock.nsecsElapsed()) / 1e6;
          row->onSliderReleased();
          Pump([&] { return dlg->m_bRunPending == 0; }, 3000);
          const double tick = double(clock.nsecsElapsed()) / 1e6;
          const int before = shown;
          quickAt = -1;
          Pump([&] { return shown > before && dlg->GetTaskNo() < 0 && shown == layered.View()->GetRecomposeCount(); },
               600000);
          fromTick.push_back(shownAt - tick);
          fromChange.push_back(shownAt - changed);
          if (quickAt >= 0) quick.push_back(quickAt - tick);
        }
      });
      std::printf("%-24s %10.1f %12.1f %12.1f %12.1f %12.1f %12s\n", caption.toUtf8().constData(), Median(own),
                  Median(fromTick),
                  *std::max_element(fromTick.begin(), fromTick.end()), Median(fromChange),
                  *std::max_element(fromChange.begin(), fromChange.end()),
                  quick.empty() ? "-" : QString::number(Median(quick), 'f', 1).toUtf8().constData());
      layered.OpenPicture(big);
      Pump([&] { return shown == layered.View()->GetRecomposeCount(); }, 5000);
    }
    host.MakeMain();
  }

  // ---- 2: changes at 60 Hz for 5 s ----
  if (part('2')) {
    CDlgEditorEffectOneOption dlg;
    dlg.m_nType = 3;
    dlg.m_nValue = 10;
    int ticks = 0, maxPerTick = 0, changes = 0;
    Run(dlg, [&] {
      int lastPending = 0, startedThisTick = 0, lastTask = -1;
      QElapsedTimer t;
      t.start();
      qint64 next = 0, lastTickAt = 0;
      while (t.elapsed() < 5000) {
        if (t.elapsed() >= next) {
          next += 16;
          dlg.Row().slider->setValue(2 + (changes++ % 60));
          dlg.Row().onSliderReleased();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const int task = dlg.GetTaskNo();
        if (task >= 0 && task != lastTask) {
          lastTask = task;
          ++startedThisTick;
        }
        if (t.elapsed() - lastTickAt >= 1000) {
          lastTickAt = t.elapsed();
          ++ticks;
          maxPerTick = std::max(maxPerTick, startedThisTick);
          startedThisTick = 0;
        }
        (void)lastPending;
      }
    });
    std::printf("\n60 Hz changes for 5 s: %d changes, %d seconds, at most %d run(s) started in one second, "
                "at most one task at a time by construction\n",
                changes, ticks, maxPerTick);
    host.OpenPicture(big);
  }

  // ---- 3: preset thumbnails ----
  // Both lists shown, as in the tool window's side pane; the time runs from
  // the call to the paint that shows the last item of the slower list.
  if (part('3')) {
    const QString bin = QCoreApplication::applicationDirPath() + "/../bin/Data/Editor/Filter/";
    CQVEffectListView basic, filter;
    basic.Create(nullptr);
    filter.Create(nullptr);
    basic.LoadEffectPresets(reinterpret_cast<const WCHAR*>((bin + "Basic.xml").utf16()));
    filter.LoadEffectPresets(reinterpret_cast<const WCHAR*>((bin + "Filter.xml").utf16()));
    basic.setGeometry(0, 0, 480, 1000);
    filter.setGeometry(500, 0, 480, 1000);
    basic.show();
    filter.show();
    Pump([&] { return basic.isVisible() && filter.isVisible(); }, 5000);
    // The first paint that holds every item of its list.
    struct PaintClock : QObject {
      QElapsedTimer* t;
      CQVEffectListView* list;
      double at = -1;
      PaintClock(QElapsedTimer* c, CQVEffectListView* l) : t(c), list(l) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && at < 0 && list->GetItemCount() == int(list->Presets().size()))
          at = double(t->nsecsElapsed()) / 1e6;
        return false;
      }
    };
    QElapsedTimer t;
    PaintClock pb(&t, &basic), pf(&t, &filter);
    basic.viewport()->installEventFilter(&pb);
    filter.viewport()->installEventFilter(&pf);
    const int want = int(basic.Presets().size() + filter.Presets().size());
    t.start();
    basic.UpdateSampleImage();
    filter.UpdateSampleImage();
    const double called = double(t.nsecsElapsed()) / 1e6;
    double first = -1;
    Pump([&] {
      if (first < 0 && basic.GetItemCount() + filter.GetItemCount() > 0) first = double(t.nsecsElapsed()) / 1e6;
      return pb.at >= 0 && pf.at >= 0;
    }, 120000);
    std::printf("\npreset thumbnails: %d of %d items from the 6000x4000 picture: calls return %.0f ms, first item "
                "%.0f ms, all shown %.0f ms (aim 2000 ms on 2 cores)\n",
                basic.GetItemCount() + filter.GetItemCount(), want, called, first, std::max(pb.at, pf.at));
  }

  // ---- 4: full size into the layer, beside QVBatchX64 and convert ----
  if (!part('4')) return 0;
  const QString batch = QCoreApplication::applicationDirPath() + "/../bin/QVBatchX64";
  const QString dir = QString("/tmp/qv-effect-dialogs-bench-%1").arg(QCoreApplication::applicationPid());
  QProcess::execute("mkdir", {"-p", dir});
  const QString in = dir + "/in.bmp", out = dir + "/out.bmp";
  CKXImage(big).Save(reinterpret_cast<const WCHAR*>(in.utf16()), CXIMAGE_FORMAT_BMP);
  struct Full {
    int family, type, a, b;
    const char* batch;
    QStringList batchArgs;
    QStringList magick;
  } full[] = {
      {EFFECT_ONE_OPTION, 3, 10, 0, "Mosaic", {"10"}, {"-scale", "10%", "-scale", "1000%"}},
      {EFFECT_TWO_OPTION, 0, 20, 0, "BlurMotion", {"20", "0"}, {"-motion-blur", "0x7+0"}},
      {EFFECT_ONE_OPTION, 10, 150, 0, "Gamma", {"150"}, {"-gamma", "1.5"}},
      {EFFECT_TWO_OPTION, 8, 30, 40, "HueSaturation", {"30", "40"}, {"-modulate", "100,140,130"}},
      {EFFECT_ONE_OPTION, 2, 3, 0, "Illusion", {"3"}, {}},
      {EFFECT_TWO_OPTION, 4, 20, 200, "Twist", {"20", "200", "0", "0"}, {"-swirl", "180"}},
  };
  const double batchBase = [&] {
    std::vector<double> v;
    for (int r = 0; r < runs; ++r) v.push_back(TimeProgram(batch, {"Flip", in, out, "/overwrite"}));
    return Median(v);
  }();
  const double magickBase = [&] {
    std::vector<double> v;
    for (int r = 0; r < runs; ++r) v.push_back(TimeProgram("convert", {in, out}));
    return Median(v);
  }();
  std::printf("\nfull size, result in the layer; QVBatchX64 less its load and save (%.0f ms), convert less a bare "
              "convert (%.0f ms)\n",
              batchBase, magickBase);
  std::printf("%-22s %9s %9s %9s %11s %11s\n", "effect", "ours ms", "batch ms", "IM ms", "ours/batch", "IM/ours");
  for (const Full& f : full) {
    std::unique_ptr<CKXEffectDialog> dlg = MakeDialog(f.family, f.type, f.a, f.b);
    std::vector<double> ours;
    Run(*dlg, [&] {
      Pump([&] { return dlg->m_bRunPending == 0; }, 3000);  // the opening's run
      Pump([&] { return dlg->GetTaskNo() < 0; }, 600000);
      for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        dlg->StartPreviewTask();
        Pump([&] { return dlg->GetTaskNo() < 0; }, 600000);
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
      }
      dlg->OnOK();
    });
    std::vector<double> b, m;
    for (int r = 0; r < runs; ++r) {
      QStringList args = {f.batch, in, out};
      args << f.batchArgs << "/overwrite";
      b.push_back(TimeProgram(batch, args) - batchBase);
      if (!f.magick.isEmpty()) m.push_back(TimeProgram("convert", QStringList{in} << f.magick << out) - magickBase);
    }
    const double o = Median(ours), bb = Median(b), mm = m.empty() ? 0 : Median(m);
    std::printf("%-22s %9.0f %9.0f %9s %11.2f %11s\n", f.batch, o, bb, m.empty() ? "-" : QString::number(mm, 'f', 0).toUtf8().constData(),
                bb > 0 ? o / bb : 0.0, m.empty() ? "-" : QString::number(mm / o, 'f', 2).toUtf8().constData());
    host.OpenPicture(big);
  }
  QProcess::execute("rm", {"-rf", dir});
  return 0;
}
