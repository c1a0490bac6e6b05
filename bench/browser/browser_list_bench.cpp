// The browser's thumbnail list in one run, side by side:
//   - 1,000 selected files deleted to the trash by the list's Delete, against
//     gio trash on the same number of files;
//   - Select All and Invert Selection on 20,000 items, each with the list
//     repainted.
// Usage: browser_list_bench WORK_FOLDER
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <string>

#include "browser/list/list_ids.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "foundation/cfg.h"
#include "foundation/regpath.h"
#include "platform/ui/dialog.h"

namespace {

// QString holds UTF-16 and utf16() ends it with a null, so the units are taken over without
// conversion.
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

// Names carry a five-digit, zero-padded index: number 7 with "jpg" becomes f00007.jpg. The content
// is 512 letters x, not image data.
void MakeFiles(const QString& folder, int count, const QString& ext) {
  QDir().mkpath(folder);
  const QByteArray bytes(512, 'x');
  for (int i = 0; i < count; ++i) {
    QFile f(QStringLiteral("%1/f%2.%3").arg(folder).arg(i, 5, 10, QChar('0')).arg(ext));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
}

// Runs the event loop until the list shows exactly this folder, has finished searching and holds
// exactly count files. The folder is compared as text, so it must be spelled as the list reports
// it. Gives up with false after 120 seconds.
bool WaitListed(const QString& folder, int count) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 120000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    CPictureListView* list = gpPictureList;
    if (list && QString::fromUtf16(list->GetCurrentFolder().c_str()) == folder && !list->IsSearching() &&
        list->GetFileCount() == count)
      return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A platform chosen by the caller wins; offscreen is only the fallback. Qt reads this when
  // QApplication is constructed, so it has to be set before that.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (argc < 2) {
    std::fprintf(stderr, "usage: browser_list_bench WORK_FOLDER\n");
    return 2;
  }
  const QString work = QString::fromLocal8Bit(argv[1]);
  const QString home = work + "/home";
  // Erases everything in the work folder, so leftovers cannot upset the exact counts awaited
  // below.
  QDir(work).removeRecursively();
  for (const char* sub : {"config", "data", "cache", "run"}) QDir().mkpath(home + "/" + sub);
  // The XDG rules want the runtime folder open to its owner only.
  QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
  QApplication app(argc, argv);
  qv::SetDialogHook([](QDialog*) { return static_cast<int>(qv::IDYES); });

  const QString mine = work + "/delete", theirs = work + "/gio";
  MakeFiles(mine, 1000, "jpg");
  MakeFiles(theirs, 1000, "jpg");
  const QString big = work + "/big";
  MakeFiles(big, 20000, "png");

  CCfg cfg;
  cfg.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneShows");
  // Written before InitInstance, since the wait after it expects the browser to start in this
  // folder.
  cfg.SetString(nullptr, u"LastViewPath", W(mine).c_str());
  cfg.SetInt(u"System", u"iCheckDefaultOnStartup", 0);
  RegSetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", false);
  CQuorvaneShowsApp shows;
  shows.m_onQuit = [] {};
  shows.m_query.SetOnlineTest([] { return false; });
  char name[] = "QuorvaneShowsX64";
  char* args[] = {name, nullptr};
  if (!shows.InitInstance(1, args) || !WaitListed(mine, 1000)) {
    std::fprintf(stderr, "the browser did not list %s\n", qPrintable(mine));
    return 1;
  }
  CPictureListView* list = gpPictureList;
  list->OnCmdMsg(ID_LIST_SELECT_ALL, nullptr);
  QElapsedTimer t;
  t.start();
  list->OnCmdMsg(ID_LIST_DELETE, nullptr);
  const double ours = t.nsecsElapsed() / 1e9;
  // Counted after the clock has stopped; anything above 0 means the timed call left files behind.
  const int left = static_cast<int>(QDir(mine).entryList(QDir::Files).size());

  QStringList files;
  for (const QString& f : QDir(theirs).entryList(QDir::Files)) files << theirs + "/" + f;
  // Restarted once the argument list is built, so gio's time covers its process start and its
  // work, but not the folder listing.
  t.restart();
  const int rc = QProcess::execute("gio", QStringList{"trash"} + files);
  const double gio = t.nsecsElapsed() / 1e9;

  // Below 1 the list is faster: 0.5 s against 2 s gives 0.25.
  std::printf("delete 1000 files to the trash: list %.3f s (%d left), gio trash %.3f s (exit %d), ratio %.2f\n", ours,
              left, gio, rc, gio > 0 ? ours / gio : 0.0);

  list->GoToFolder(W(big).c_str(), 0);
  if (!WaitListed(big, 20000)) {
    std::fprintf(stderr, "the browser did not list %s\n", qPrintable(big));
    return 1;
  }
  double worst[2] = {0, 0};
  for (int round = 0; round < 5; ++round) {
    for (int k = 0; k < 2; ++k) {
      t.restart();
      // Select All goes first, so Invert Selection starts from a full selection each round and
      // clears it.
      list->OnCmdMsg(k == 0 ? ID_LIST_SELECT_ALL : ID_LIST_INVERT_SELECTION, nullptr);
      // repaint() draws before it returns, where update() would only queue the paint and leave it
      // out of the time.
      list->viewport()->repaint();
      worst[k] = std::max(worst[k], t.nsecsElapsed() / 1e6);
    }
  }
  std::printf("20000 items, slowest of 5 with the repaint: Select All %.1f ms, Invert Selection %.1f ms\n", worst[0],
              worst[1]);
  shows.ExitInstance();
  return 0;
}
