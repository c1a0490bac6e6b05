// The browser's batch engine in one run, side by side with ImageMagick:
//   - N JPEGs of 12 MP converted to WebP within 1920 x 1920 at automatic
//     quality by the engine, against mogrify on copies (same size, quality
//     and format);
//   - Gray through QVBatchX64 per file, against mogrify -colorspace Gray;
//   - the engine's own cost per file over 1000 small pictures (a rename that
//     keeps every name, so no picture work).
// Usage: batch_bench WORK_FOLDER [N=200]
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "browser/batch_engine.h"
#include "browser/batch_rename.h"
#include "bench/browser/bench_browser.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "foundation/cfg.h"
#include "foundation/regpath.h"
#include "platform/ui/dialog.h"

namespace {

using benchbrowser::W;
using benchbrowser::WaitListed;

// Runs argv in a child; its time in seconds and peak memory in MiB.
double RunChild(const std::vector<std::string>& args, long* peakMb) {
  QElapsedTimer t;
  t.start();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> a;
    for (const std::string& s : args) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execvp(a[0], a.data());
    _exit(127);
  }
  int status = 0;
  struct rusage ru = {};
  wait4(pid, &status, 0, &ru);
  *peakMb = ru.ru_maxrss / 1024;
  return t.nsecsElapsed() / 1e9;
}

double RunEngine(CBatchEngine* e, CPictureListView* list, bool convert) {
  list->SelectAll();
  QElapsedTimer t;
  t.start();
  if (convert)
    e->StartBatchWithCallback(&CBatchEngine::OnBatchConvertFile);
  else
    e->StartBatchTask("GrayScale", QString());
  e->WaitFinished(3600000);
  return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc < 2) {
    std::fprintf(stderr, "usage: batch_bench WORK_FOLDER [N]\n");
    return 2;
  }
  const QString work = QString::fromLocal8Bit(argv[1]);
  const int n = argc > 2 ? std::atoi(argv[2]) : 200;
  benchbrowser::PrivateHome(work);
  QApplication app(argc, argv);
  qv::SetDialogHook([](QDialog*) { return static_cast<int>(qv::IDOK); });

  // A photo-like 4000 x 3000 scene at JPEG quality 90.
  const QString src = work + "/src", ours = work + "/ours", theirs = work + "/theirs";
  for (const QString& d : {src, ours, theirs, work + "/small", work + "/out2"}) QDir().mkpath(d);
  QImage img(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < 3000; ++y)
    for (int x = 0; x < 4000; ++x) img.setPixel(x, y, qRgb((x / 16) & 255, (y / 12) & 255, ((x ^ y) >> 3) & 255));
  img.save(src + "/p0000.jpg", "JPG", 90);
  for (int i = 1; i < n; ++i) QFile::copy(src + "/p0000.jpg", src + QStringLiteral("/p%1.jpg").arg(i, 4, 10, QChar('0')));
  for (const QString& f : QDir(src).entryList(QDir::Files)) {
    QFile::copy(src + "/" + f, ours + "/" + f);
    QFile::copy(src + "/" + f, theirs + "/" + f);
  }
  QImage tiny(16, 16, QImage::Format_RGB32);
  tiny.fill(Qt::gray);
  for (int i = 0; i < 1000; ++i) tiny.save(work + QStringLiteral("/small/s%1.png").arg(i, 4, 10, QChar('0')));

  CCfg cfg;
  cfg.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneShows");
  cfg.SetString(nullptr, u"LastViewPath", W(src).c_str());
  cfg.SetInt(u"System", u"iCheckDefaultOnStartup", 0);
  RegSetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", false);
  CQuorvaneShowsApp shows;
  shows.m_onQuit = [] {};
  shows.m_query.SetOnlineTest([] { return false; });
  shows.m_strProgramFolder = W(QCoreApplication::applicationDirPath() + "/../bin/");
  char name[] = "QuorvaneShowsX64";
  char* args[] = {name, nullptr};
  if (!shows.InitInstance(1, args) || !WaitListed(src, n)) {
    std::fprintf(stderr, "the browser did not list %s\n", qPrintable(src));
    return 1;
  }
  CPictureListView* list = gpPictureList;
  CBatchEngine* e = list->GetBatchEngine();

  // Convert: WebP, within 1920 x 1920, automatic quality (80 at this size).
  e->m_convert.nFileType = 1;
  e->m_convert.nOutputType = 0;
  e->m_convert.bLimit = true;
  e->m_convert.nMaxWidth = e->m_convert.nMaxHeight = 1920;
  e->m_convert.nQuality = 0;
  e->m_strOutputFolder = work + "/out";
  struct rusage self0 = {};
  getrusage(RUSAGE_SELF, &self0);
  const double convOurs = RunEngine(e, list, true);
  struct rusage self1 = {};
  getrusage(RUSAGE_SELF, &self1);
  long convTheirsMb = 0;
  const double convTheirs =
      RunChild({"sh", "-c",
                ("mogrify -path '" + (work + "/out2").toStdString() +
                 "' -format webp -resize '1920x1920>' -quality 80 '" + src.toStdString() + "'/*.jpg")
                    .c_str()},
               &convTheirsMb);
  std::printf("convert %d x 12 MP JPEG to WebP 1920: engine %.2f s (peak %ld MiB), mogrify %.2f s (peak %ld MiB), "
              "ratio %.2f\n",
              n, convOurs, self1.ru_maxrss / 1024, convTheirs, convTheirsMb, convOurs > 0 ? convTheirs / convOurs : 0);

  // Gray in place through the batch processor, on copies.
  list->GoToFolder(W(ours).c_str(), 0);
  WaitListed(ours, n);
  const double grayOurs = RunEngine(e, list, false);
  struct rusage kids = {};
  getrusage(RUSAGE_CHILDREN, &kids);  // the batch processors and the convert mogrify
  long grayTheirsMb = 0;
  const double grayTheirs = RunChild(
      {"sh", "-c", ("mogrify -colorspace Gray '" + theirs.toStdString() + "'/*.jpg").c_str()}, &grayTheirsMb);
  std::printf("gray %d x 12 MP JPEG in place: QVBatchX64 per file %.2f s (peak %ld MiB incl. mogrify above), "
              "mogrify %.2f s (peak %ld MiB), ratio %.2f\n",
              n, grayOurs, kids.ru_maxrss / 1024, grayTheirs, grayTheirsMb, grayOurs > 0 ? grayTheirs / grayOurs : 0);

  // The engine's own cost: names kept, so nothing but the walk, progress and posting.
  list->GoToFolder(W(work + "/small").c_str(), 0);
  WaitListed(work + "/small", 1000);
  gBatchRenameMethod.m_strPattern = CBatchRenameMethod::Token(u"File Name");
  gBatchRenameMethod.m_bIgnoreDateTimeChar = false;
  gBatchRenameMethod.m_strDelimiter.clear();
  gBatchRenameMethod.m_setGiven.clear();
  list->SelectAll();
  QElapsedTimer t;
  t.start();
  e->StartBatchWithCallback(&CBatchEngine::OnBatchRenameFile);
  e->WaitFinished(600000);
  const double own = t.nsecsElapsed() / 1e6;
  std::printf("engine's own cost over 1000 small pictures: %.3f ms per file (%d done)\n", own / 1000,
              e->GetResult().nSucceeded);
  shows.ExitInstance();
  return 0;
}
