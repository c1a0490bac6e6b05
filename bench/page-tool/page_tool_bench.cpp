// The page-design window on a private Xvfb (1920 x 1080), in one run:
//   collage: the twelve-slot template Collage_12 open, twelve JPEGs of 24 MP
//            added at once (what OK of Add Picture starts) until every slot
//            layer holds its photo and the view is painted;
//   crop:    the box control's bottom-right corner dragged inwards and
//            released until the slot holds its new crop and the view is
//            painted;
//   peer:    ImageMagick `montage -tile 4x3` of the same files at the slot
//            size (322 x 311, the template's 44 px gaps), told the JPEG size
//            it needs; run between our runs, on the same cores.
// On cores 0-7 and on 0-1 (each a child process under taskset).
// Run: build/bench/page_tool_bench [folder]; the photos are kept there.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/qvfolder.h"
#include "kxuilib/lists/res_listview.h"
#include "kxuilib/model/qvcanvas.h"
#include "tools/layout/common/box_picture_ctrl.h"
#include "tools/layout/common/page_main_bar.h"
#include "tools/layout/page/main_frame_page.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_session.h"

namespace {

constexpr int kPhotos = 12, kRuns = 5, kWaitMs = 60000;
constexpr int kW = 6000, kH = 4000;
// Collage_12's cells: 4 x 3 on a 1600 x 1200 page, 90 px margin, 44 px gaps.
constexpr int kSlotW = 322, kSlotH = 311, kGap = 22;

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

QString LoadAverage() {
  QFile f("/proc/loadavg");
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QString("?");
}

QStringList PhotoNames(const QString& folder) {
  QStringList files;
  for (int i = 0; i < kPhotos; ++i) files << QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
  return files;
}

// Photos with detail everywhere, so that decoding costs what it does on a real one.
bool MakePhotos(const QStringList& files) {
  for (int i = 0; i < files.size(); ++i) {
    if (QFileInfo(files[i]).size() > 0) continue;
    QImage img(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < kW; ++x) {
        const int n = int((x * 7919u + y * 104729u + unsigned(i) * 31u) * 2654435761u >> 27);
        row[x] = qRgb((x / 23 + i * 40 + n) & 255, (y / 17 + n * 3) & 255, ((x + y) / 31 + i * 20) & 255);
      }
    }
    if (!img.save(files[i], "JPEG", 90)) return false;
  }
  return true;
}

// What a slot layer shows, in a few pixels: a new picture changes it.
struct Probe {
  int w = 0, h = 0;
  QRgb px[3] = {0, 0, 0};
  bool operator==(const Probe& o) const {
    return w == o.w && h == o.h && std::equal(std::begin(px), std::end(px), std::begin(o.px));
  }
};

Probe ProbeSlot(CMainFramePage* frame, int page) {
  Probe p;
  CLayerInfo* l = frame->GetView()->GetCanvas().GetLayeredManage().FindById(frame->GetPages().GetPageLayer(page));
  if (!l) return p;
  const QImage img = l->Image().ToQImage();
  if (img.isNull()) return p;
  p.w = img.width();
  p.h = img.height();
  p.px[0] = img.pixel(img.width() / 2, img.height() / 2);
  p.px[1] = img.pixel(img.width() / 3, img.height() / 4);
  p.px[2] = img.pixel(img.width() - 1 - img.width() / 5, img.height() - 1 - img.height() / 3);
  return p;
}

std::vector<Probe> ProbeSlots(CMainFramePage* frame) {
  std::vector<Probe> out;
  for (int i = 0; i < frame->GetPages().GetPageCount(); ++i) out.push_back(ProbeSlot(frame, i));
  return out;
}

// Every page listed holds a photo, no pass runs, and every slot shows
// something other than it did before.
bool AllSlotsChanged(CMainFramePage* frame, const std::vector<Probe>& before) {
  CPagesManage& pages = frame->GetPages();
  if (pages.IsRendering() || pages.GetPageCount() != kPhotos) return false;
  for (int i = 0; i < kPhotos; ++i) {
    if (pages.GetPageUpdate(i) != 1) return false;
    const Probe now = ProbeSlot(frame, i);
    if (now.w == 0 || (i < int(before.size()) && now == before[size_t(i)])) return false;
  }
  return true;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// One window: the collage and a crop, in ms (-1: not reached).
void Measure(const QString& layout, const QStringList& files, double& collage, double& crop, int& workers) {
  collage = crop = -1;
  theToolsApp.m_bRandomScene = false;
  auto* frame = new CMainFramePage;
  theToolsApp.m_pPageFrame = frame;
  if (!frame->LoadFrame()) return;
  theToolsApp.m_pMainWnd = frame;
  frame->showMaximized();
  frame->ResetPagesForScene(2);
  frame->BeginSceneOpen(W(layout));
  frame->OpenSceneTemplate(W(layout));
  // The empty template's placeholders drawn first.
  shelltest::WaitUntil([&] { return !frame->GetPages().IsRendering(); }, kWaitMs);
  shelltest::Pump(300);
  const std::vector<Probe> empty = ProbeSlots(frame);
  frame->m_bNoSizeQuestion = 1;
  QElapsedTimer t;
  t.start();
  frame->AddPicturesToPages(files);
  if (shelltest::WaitUntil([&] { return AllSlotsChanged(frame, empty); }, kWaitMs)) {
    frame->GetView()->repaint();
    collage = Ms(t);
  } else {
    std::fprintf(stderr, "not drawn: %d pages, rendering %d\n", frame->GetPages().GetPageCount(),
                 int(frame->GetPages().IsRendering()));
  }
  workers = frame->GetPages().GetWorkerCount();
  CKXShotsCtrl& box = frame->GetMainBar()->GetShotsCtrl();
  const int cur = frame->GetPages().m_nCurPage.load();
  if (collage > 0 && box.GetOutline().GetPoints().size() >= 4 && cur >= 0) {
    shelltest::Pump(200);
    // The outline's bottom-right corner (its third point) a quarter of the way in.
    const CKXPointF c = box.GetOutline().GetPoints()[2];
    const QPoint corner(int(c.x), int(c.y));
    const CKXRectF b = box.GetOutline().GetBounds();
    const QPoint inside = corner - QPoint(int(b.w) / 4, int(b.h) / 4);
    const Probe before = ProbeSlot(frame, cur);
    Mouse(&box, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    Mouse(&box, QEvent::MouseMove, inside, Qt::LeftButton);
    t.restart();
    Mouse(&box, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    if (shelltest::WaitUntil(
            [&] {
              const Probe now = ProbeSlot(frame, cur);
              return !frame->GetPages().IsRendering() && now.w > 0 && !(now == before);
            },
            kWaitMs)) {
      frame->GetView()->repaint();
      crop = Ms(t);
    } else {
      std::fprintf(stderr, "the crop did not show\n");
    }
  }
  frame->m_bModified = 0;
  frame->StopPageWorkers();
  frame->DestroyWindow();
  theToolsApp.m_pPageFrame = nullptr;
  theToolsApp.m_pMainWnd = nullptr;
  shelltest::Pump(200);
}

double Montage(const QStringList& files, const QString& out) {
  QStringList args{"-define", QStringLiteral("jpeg:size=%1x%2").arg(kSlotW * 2).arg(kSlotH * 2)};
  args << files;
  args << "-tile" << "4x3" << "-geometry" << QStringLiteral("%1x%2+%3+%3").arg(kSlotW).arg(kSlotH).arg(kGap) << out;
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start("montage", args);
  p.waitForFinished(600000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? Ms(t) : -1;
}

QString ProgramFolder() {
  const QByteArray env = qgetenv("QV_BIN_DIR");
  return env.isEmpty() ? QCoreApplication::applicationDirPath() + "/../bin" : QString::fromLocal8Bit(env);
}

}  // namespace

int main(int argc, char** argv) {
  const bool child = argc > 1 && QString(argv[1]) == "--child";
  const int at = child ? 2 : 1;
  const QString folder = argc > at ? QString::fromLocal8Bit(argv[at]) : QDir::tempPath() + "/page_tool_bench";
  const QStringList files = PhotoNames(folder + "/photos24mp");
  if (!child) {
    QDir().mkpath(folder + "/photos24mp");
    if (!MakePhotos(files)) return std::fprintf(stderr, "cannot write the photos\n"), 1;
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    std::printf("load average before: %s\n", qPrintable(LoadAverage()));
    std::printf("%d photos of %d x %d on Collage_12; medians of %d runs after a warming one, montage between them\n",
                kPhotos, kW, kH, kRuns);
    std::printf("| cores | workers | collage ms | crop ms | montage ms | montage / ours |\n|---|---|---|---|---|---|\n");
    for (const QString& cpus : {QString("0-7"), QString("0-1")}) {
      QProcess me;
      me.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      me.start("taskset", {"-c", cpus, self, "--child", folder});
      me.waitForFinished(1800000);
      double collage = -1, crop = -1, peer = -1;
      int workers = 0;
      std::sscanf(me.readAllStandardOutput().constData(), "%lf %lf %lf %d", &collage, &crop, &peer, &workers);
      std::printf("| %s | %d | %.0f | %.0f | %.0f | %.2f |\n", qPrintable(cpus), workers, collage, crop, peer,
                  collage > 0 ? peer / collage : 0.0);
      std::fflush(stdout);
    }
    std::printf("load average after: %s\n", qPrintable(LoadAverage()));
    return 0;
  }
  const QString home = shelltest::PrivateHome();
  shelltest::XSession xs;
  if (!xs.StartForThisProcess("1920x1080")) return std::fprintf(stderr, "no Xvfb\n"), 1;
  QApplication app(argc, argv);
  theToolsApp.m_onQuit = [] {};
  // The user's data folder holds the program's Data, as after the shell's first start.
  QDir().mkpath(home + "/data/Quorvane/Data");
  QProcess::execute("cp", {"-r", ProgramFolder() + "/Data/Page", home + "/data/Quorvane/Data/"});
  CQVResListView::SetDefaultDataFolder(GetQVDataFolder(nullptr).c_str());
  const QString layout = QString::fromUtf16(GetQVDataFolder(u"Data/Page/Template/Collage_12.webp").c_str());
  if (!QFile::exists(layout)) return std::fprintf(stderr, "no template at %s\n", qPrintable(layout)), 1;
  // The first run warms the file cache and is not counted.
  std::vector<double> collages, crops, peers;
  int workers = 0;
  for (int run = 0; run <= kRuns; ++run) {
    double collage, crop;
    Measure(layout, files, collage, crop, workers);
    if (run == 0) continue;
    collages.push_back(collage);
    crops.push_back(crop);
    peers.push_back(Montage(files, folder + "/montage.png"));
  }
  std::printf("%.1f %.1f %.1f %d\n", Median(collages), Median(crops), Median(peers), workers);
  return 0;
}
