// The combine window on a private Xvfb, in one run:
//   first:  25 JPEGs of 24 MP added to a 5 x 5 grid (limit Automatic) until
//           every cell is drawn and the view painted;
//   round:  the Round slider released until every cell is drawn anew with
//           clear corners;
//   peer:   ImageMagick `montage -tile 5x5` making the same grid of the same
//           files (320 x 240 cells, 10 px spacing each side, so 20 between),
//           told the JPEG size it needs.
// Each on all cores and on 2 (the run under `taskset -c 0,1`).
// Run: build/bench/combine_bench [folder]; the pictures are kept there.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/regpath.h"
#include "kximage/core/parallel.h"
#include "tools/layout/combine/combine_bars.h"
#include "tools/layout/combine/main_frame_combine.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_session.h"

namespace {

// The Round slider of the advanced bar.
constexpr UINT kRoundSlider = 1563;

double Ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

template <class F>
bool Until(F done, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return true;
}

QStringList MakePictures(const QString& folder) {
  QDir().mkpath(folder);
  QStringList files;
  for (int i = 0; i < 25; ++i) {
    const QString f = QStringLiteral("%1/photo_%2.jpg").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
    files << f;
    if (QFileInfo(f).size() > 0) continue;
    QImage img(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) row[x] = qRgb((x / 23 + i * 40) & 255, (y / 17 + x / 61) & 255, (x ^ y) & 255);
    }
    img.save(f, "JPG", 90);
  }
  return files;
}

int CellLayers(CCombineView* view) {
  int n = 0;
  CLayeredManage& lm = view->GetCanvas().GetLayeredManage();
  for (int i = 0; i < lm.GetCount(); ++i)
    if (lm.GetLayer(i)->GetType() == LAYER_SLOT) ++n;
  return n;
}

bool CellsDrawn(CMainFrameCombine* frame, bool clearCorners) {
  CPagesManage& pages = frame->GetCombinePages();
  if (pages.IsRendering() || CellLayers(frame->GetView()) != 25) return false;
  if (!clearCorners) return true;
  for (int i = 0; i < 25; ++i) {
    CLayerInfo* l = frame->GetView()->GetCanvas().GetLayeredManage().FindById(pages.GetPageLayer(i));
    if (!l || qAlpha(l->Image().ToQImage().convertToFormat(QImage::Format_ARGB32).pixel(1, 1)) != 0) return false;
  }
  return true;
}

// One window: the first collage and a Round change, in ms.
void Measure(const QStringList& files, double& first, double& round) {
  RegSetDWordByPath(CombineSettingPath(u"Rows").c_str(), 5);
  RegSetDWordByPath(CombineSettingPath(u"Columns").c_str(), 5);
  RegSetDWordByPath(CombineSettingPath(u"Round").c_str(), 0);
  auto* frame = new CMainFrameCombine;
  first = round = -1;
  if (!frame->LoadFrame()) return;
  theToolsApp.m_pCombineFrame = frame;
  theToolsApp.m_pMainWnd = frame;
  frame->showMaximized();
  Until([] { return false; }, 300);
  TStringList list;
  for (const QString& f : files) list.AddTail(TStringW(W(f)));
  QElapsedTimer t;
  t.start();
  frame->AddPictureFiles(list);
  if (Until([&] { return CellsDrawn(frame, false); })) {
    frame->GetView()->repaint();
    first = Ms(t);
  } else {
    CPageParser& pp = frame->GetCombinePages().GetParser();
    std::fprintf(stderr, "grid %d x %d, %d rects, kind %d\n", frame->GetBasicForm()->m_set.nRows,
                 frame->GetBasicForm()->m_set.nColumns, int(pp.m_arrRect.size()), frame->GetBasicForm()->GetCanvasKind());
    std::fprintf(stderr, "not drawn: %d pages, %d cells, rendering %d\n", frame->GetCombinePages().GetPageCount(),
                 CellLayers(frame->GetView()), int(frame->GetCombinePages().IsRendering()));
  }
  auto* slider = qobject_cast<QSlider*>(frame->GetAdvancedForm()->GetDlgItem(kRoundSlider));
  if (slider && first > 0) {
    Until([] { return false; }, 300);
    slider->setValue(40);
    t.restart();
    emit slider->sliderReleased();
    if (Until([&] { return CellsDrawn(frame, true); })) {
      frame->GetView()->repaint();
      round = Ms(t);
    }
  }
  frame->SetModifiedFlag(0);
  frame->GetCombinePages().StopWorkers();
  frame->DestroyWindow();
  theToolsApp.m_pCombineFrame = nullptr;
  theToolsApp.m_pMainWnd = nullptr;
  Until([] { return false; }, 200);
}

double Montage(const QStringList& files, const QString& out, const QStringList& prefix) {
  QStringList args = prefix;
  // The size hint lets it decode each JPEG at a fraction of its size (as our
  // loader does); without it the stock resource policy refuses 25 of 24 MP.
  args << "montage" << "-define" << "jpeg:size=640x480";
  args << files;
  args << "-tile" << "5x5" << "-geometry" << "320x240+10+10" << out;
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start(args.takeFirst(), args);
  p.waitForFinished(600000);
  return p.exitCode() == 0 ? Ms(t) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool child = argc > 1 && QString(argv[1]) == "--child";
  const QString folder = argc > (child ? 2 : 1) ? argv[child ? 2 : 1] : QDir::tempPath() + "/combine_bench";
  if (!child) {
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    const QStringList files = MakePictures(folder);
    std::printf("| cores | first collage ms | after Round ms | montage ms | montage / ours |\n|---|---|---|---|---|\n");
    // The processors this run may use (an outer taskset counts), as the pools see them.
    for (int cores : {kx::UsableProcessors(), 2}) {
      QStringList prefix;
      if (cores == 2) prefix << "taskset" << "-c" << "0,1";
      QProcess me;
      me.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      QStringList args = prefix;
      args << self << "--child" << folder;
      me.start(args.takeFirst(), args);
      me.waitForFinished(900000);
      double first = -1, round = -1;
      std::sscanf(me.readAllStandardOutput().constData(), "%lf %lf", &first, &round);
      std::vector<double> peer;
      for (int i = 0; i < 3; ++i) peer.push_back(Montage(files, folder + "/montage.png", prefix));
      const double m = Median(peer);
      std::printf("| %d | %.0f | %.0f | %.0f | %.2f |\n", cores, first, round, m, first > 0 ? m / first : 0.0);
      std::fflush(stdout);
    }
    return 0;
  }
  shelltest::PrivateHome();
  shelltest::XSession xs;
  if (!xs.StartForThisProcess("1920x1080")) return std::fprintf(stderr, "no Xvfb\n"), 1;
  QApplication app(argc, argv);
  theToolsApp.m_onQuit = [] {};
  QStringList files;
  for (int i = 0; i < 25; ++i) files << QStringLiteral("%1/photo_%2.jpg").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
  // The first of three runs warms the file cache; the medians of the other two.
  std::vector<double> firsts, rounds;
  for (int run = 0; run < 3; ++run) {
    double first, round;
    Measure(files, first, round);
    if (run == 0) continue;
    firsts.push_back(first);
    rounds.push_back(round);
  }
  std::printf("%.1f %.1f\n", Median(firsts), Median(rounds));
  return 0;
}
