// The page collection against ImageMagick: twelve 24 MP photos added to the
// twelve-slot template and rendered until every slot layer holds its
// picture, beside `convert` decoding, reducing and cropping the same files
// to the same slots under `xargs -P 8`; on 8 cores and on 2. Then the page
// document saved, beside `zip -1 -q` of the twelve photos.
//
//   build/bench/layout_model_bench WORK
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kxuilib/model/qvcanvas.h"
#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/tests/fake_pages_owner.h"

namespace {

constexpr int kPhotos = 12;
constexpr int kW = 6000, kH = 4000;

QString LoadAverage() {
  QFile f("/proc/loadavg");
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QString("?");
}

// Photos with detail everywhere, so that decoding costs what it does on a real one.
bool MakePhotos(const QString& dir, std::vector<QString>& files) {
  QDir().mkpath(dir);
  for (int i = 0; i < kPhotos; ++i) {
    const QString f = QString("%1/photo%2.jpg").arg(dir).arg(i, 2, 10, QChar('0'));
    files.push_back(f);
    if (QFile::exists(f)) continue;
    QImage img(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < kW; ++x) {
        const int n = int((x * 7919u + y * 104729u + unsigned(i) * 31u) * 2654435761u >> 27);
        row[x] = qRgb((x / 23 + i * 40 + n) & 255, (y / 17 + n * 3) & 255, ((x + y) / 31 + i * 20) & 255);
      }
    }
    if (!img.save(f, "JPEG", 90)) return false;
  }
  return true;
}

struct Layout {
  QString templatePicture, templateXml;
};

// Ours: add, match, one pass, every result in its layer. Seconds.
double RunOurs(const Layout& l, const std::vector<QString>& files, int* workers, int* applied, CPagesManage** keep,
               layouttest::FakeOwner** keepOwner) {
  auto* owner = new layouttest::FakeOwner;
  auto* pages = new CPagesManage(owner);
  pages->SetOwnerClientRect(RECT{0, 0, 320, 240});
  // The template parsed first: making the slot layers gives its items their layers.
  pages->OpenPageTemplate(reinterpret_cast<const WCHAR*>(l.templateXml.utf16()));
  owner->canvas.CreateCanvas(reinterpret_cast<const WCHAR*>(l.templatePicture.utf16()));
  owner->canvas.CreateSlotFromPageXML(reinterpret_cast<const WCHAR*>(l.templateXml.utf16()), pages->GetParser());
  pages->m_nSCT = 2;
  pages->ResetMaxPictureSize();  // "Automatic"
  std::vector<std::u16string> paths;
  for (const QString& f : files) paths.push_back(f.toStdU16String());
  QElapsedTimer t;
  t.start();
  pages->LoadPicturesIntoPages(paths);
  pages->MatchPagesToSlots();
  pages->RenderAllPages();
  int done = 0;
  std::vector<ST_PageResult> results;
  while (done < kPhotos) {
    pages->TakeRenderResults(results);
    done += CPagesManage::ApplyLayerResults(owner->canvas, results);
    if (!pages->IsRendering() && results.empty()) {
      pages->TakeRenderResults(results);
      done += CPagesManage::ApplyLayerResults(owner->canvas, results);
      break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  const double s = t.nsecsElapsed() / 1e9;
  *workers = pages->GetWorkerCount();
  *applied = done;
  if (keep) {
    *keep = pages;
    *keepOwner = owner;
  } else {
    pages->StopWorkers();
    delete pages;
    delete owner;
  }
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// This program again, pinned to cpus, for our side alone.
double OursPinned(const QString& cpus, const QString& work, bool oneWorker, int* workers) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (oneWorker) env.insert("NUMBER_OF_PROCESSORS", "1");
  p.setProcessEnvironment(env);
  p.start("taskset", {"-c", cpus, QCoreApplication::applicationFilePath(), work, "--ours"});
  p.waitForFinished(-1);
  const QString out = QString::fromLatin1(p.readAllStandardOutput());
  *workers = out.section(' ', 1, 1).toInt();
  return out.section(' ', 0, 0).toDouble();
}

// convert per photo, eight at a time: decode (with the JPEG size hint a
// careful user gives), reduce to the page width, cut the slot's proportions
// from the middle and scale to the slot.
double Peer(const QString& cpus, const std::vector<QString>& files, const CPageParser& parser, int maxSide) {
  QStringList lines;
  for (int i = 0; i < kPhotos; ++i) {
    const ST_PageBox& b = parser.m_arrRect[size_t(i)];
    const int w = int(b.width), h = int(b.height);
    const int rh = int(float(maxSide) / kW * kH);
    const double r = double(w) / h;
    int cw = maxSide, ch = int(maxSide / r);
    if (ch > rh) {
      ch = rh;
      cw = int(rh * r);
    }
    lines << QString("-define jpeg:size=%1x%2 %3 -resize %1x -gravity center -crop %4x%5+0+0 +repage -resize %6x%7! null:")
                 .arg(maxSide)
                 .arg(rh)
                 .arg(files[size_t(i)])
                 .arg(cw)
                 .arg(ch)
                 .arg(w)
                 .arg(h);
  }
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start("taskset", {"-c", cpus, "xargs", "-P", "8", "-L", "1", "convert"});
  p.write(lines.join('\n').toUtf8() + "\n");
  p.closeWriteChannel();
  p.waitForFinished(-1);
  return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: layout_model_bench WORK\n");
    return 2;
  }
  const QString work = QString::fromLocal8Bit(argv[1]);
  // A home of the bench's own: the collection keeps its template copy in
  // the user data folder under Documents, which other programs of the same
  // user would otherwise share; the pinned runs inherit it.
  const QString home = work + "/home";
  QDir().mkpath(home);
  qputenv("HOME", home.toLocal8Bit());
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) qunsetenv(v);
  const QString data = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR").isEmpty() ? QByteArray(QCoreApplication::applicationDirPath().toLocal8Bit() + "/../bin")
                                                                                : qgetenv("QV_BIN_DIR")) +
                       "/Data/Page/Template";
  const Layout layout{data + "/Collage_12.webp", data + "/Collage_12.xml"};
  std::vector<QString> files;
  if (!MakePhotos(work + "/photos24mp", files)) return 1;
  if (argc > 2 && QString(argv[2]) == "--ours") {
    std::vector<double> t;
    int workers = 0, applied = 0;
    for (int i = 0; i < 3; ++i) t.push_back(RunOurs(layout, files, &workers, &applied, nullptr, nullptr));
    std::printf("%.4f %d %d\n", Median(t), workers, applied);
    return applied == kPhotos ? 0 : 1;
  }
  if (!QFile::exists(layout.templateXml)) {
    std::fprintf(stderr, "no template at %s\n", qPrintable(layout.templateXml));
    return 1;
  }
  std::printf("load average before: %s\n", qPrintable(LoadAverage()));
  // Slots and the page width as ours sees them.
  CPagesManage probe;
  probe.GetParser().OpenParse(reinterpret_cast<const WCHAR*>(layout.templateXml.utf16()));
  probe.ResetMaxPictureSize();
  std::printf("12 photos of %d x %d, template Collage_12, largest picture side %d\n", kW, kH, probe.m_nMaxPictureSide);
  for (const QString& cpus : {QString("0-7"), QString("0-1")}) {
    int workers = 0, one = 0;
    std::vector<double> peer;
    for (int i = 0; i < 3; ++i) peer.push_back(Peer(cpus, files, probe.GetParser(), probe.m_nMaxPictureSide));
    const double ours = OursPinned(cpus, work, false, &workers);
    const double single = OursPinned(cpus, work, true, &one);
    std::printf("cpus %s: ours %.3f s (%d workers), one worker %.3f s (speed-up %.2f), convert | xargs -P 8 %.3f s, "
                "peer / ours %.2f\n",
                qPrintable(cpus), ours, workers, single, single / ours, Median(peer), Median(peer) / ours);
  }
  // The document of that page beside zip -1 of the photos, on the same disk.
  CPagesManage* pages = nullptr;
  layouttest::FakeOwner* owner = nullptr;
  int workers = 0, applied = 0;
  RunOurs(layout, files, &workers, &applied, &pages, &owner);
  const QString out = work + "/out";
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  std::vector<double> save, zip;
  for (int i = 0; i < 3; ++i) {
    QFile::remove(out + "/card.QNpage");
    QElapsedTimer t;
    t.start();
    const bool ok = pages->SavePageDocument(reinterpret_cast<const WCHAR*>((out + "/card.png").utf16()), owner->canvas);
    save.push_back(t.nsecsElapsed() / 1e9);
    if (!ok) {
      std::fprintf(stderr, "the save failed\n");
      return 1;
    }
    QFile::remove(out + "/photos.zip");
    QStringList args{"-1", "-q", "-j", out + "/photos.zip"};
    for (const QString& f : files) args << f;
    t.restart();
    QProcess::execute("zip", args);
    zip.push_back(t.nsecsElapsed() / 1e9);
  }
  const int test = QProcess::execute("unzip", {"-tq", out + "/card.QNpage"});
  std::printf("SavePageDocument %.3f s (%lld bytes), zip -1 -q of the photos %.3f s, zip / ours %.2f, unzip -t %s\n",
              Median(save), QFileInfo(out + "/card.QNpage").size(), Median(zip), Median(zip) / Median(save),
              test == 0 ? "clean" : "FAILED");
  std::printf("load average after: %s\n", qPrintable(LoadAverage()));
  pages->StopWorkers();
  delete pages;
  delete owner;
  return 0;
}
