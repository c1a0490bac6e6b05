// The split tool's export against ImageMagick's convert -crop 4x4@ (README.md).
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>

#include <sched.h>

#include <cstdio>

#include "kximage/core/parallel.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit_ctrls.h"
#include "tools/layout/split/dialog_bar_split.h"
#include "tools/layout/split/dlg_split_export.h"
#include "tools/layout/split/main_frame_split.h"
#include "tools/layout/split/split_bars.h"
#include "tools/layout/split/split_ids.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {

// Times the split tool's export of a 6000x4000 JPEG into 4x4 pieces against convert doing the same
// cut, first on all cores and then on two. The export goes through the real main frame, with a
// dialog hook filling in the export dialog in place of a user. The pass on all cores must come
// first, since the process is then held to two cores and never released. After each pass identify
// checks the pieces of both tools, and a wrong count or size makes the exit code 1.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// Started in the dialog hook and read after ExportPieces returns, so filling in the dialog is not
// timed.
QElapsedTimer gClock;

// Identify's answer for every file of folder matching pattern: all 1500 x 1000.
bool CheckPieces(const QString& folder, const QString& pattern) {
  const QStringList files = QDir(folder).entryList({pattern}, QDir::Files);
  // A 4x4 cut gives 16 pieces of 6000/4 = 1500 by 4000/4 = 1000. A missing folder lists no files
  // and fails here.
  if (files.size() != 16) {
    std::printf("  %s: %d files, not 16\n", qPrintable(folder), int(files.size()));
    return false;
  }
  for (const QString& f : files) {
    QProcess p;
    p.start("identify", {"-format", "%w %h", folder + "/" + f});
    p.waitForFinished(30000);
    // If identify cannot run, the text is empty and the piece fails the comparison.
    const QString wh = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (wh != "1500 1000") {
      std::printf("  %s is %s\n", qPrintable(f), qPrintable(wh));
      return false;
    }
  }
  return true;
}

double RunOurs(CMainFrameSplit* frame, const QString& out) {
  // Old pieces go first, so each run writes its files anew.
  QDir(out).removeRecursively();
  double ms = -1;
  qv::SetDialogHook([&](QDialog* d) {
    auto* e = dynamic_cast<CDlgSplitExport*>(d);
    // Any other dialog that comes up is turned down, so the run does not wait for a user.
    if (!e) return int(QDialog::Rejected);
    e->GetFolderEdit()->setText(out);
    e->GetTypeList()->setCurrentIndex(1);
    e->OnTypeChanged(1);
    // The same JPEG quality that RunPeer gives convert.
    e->GetSlider()->setValue(6);  // 90
    e->findChild<QCheckBox*>(QString::number(IDC_EXPORT_OPEN_FOLDER))->setChecked(false);
    e->OnOK();
    // Starts after OnOK, so the time covers what ExportPieces does once the dialog is answered.
    gClock.start();
    return e->GetResult();
  });
  frame->ExportPieces();
  ms = gClock.nsecsElapsed() / 1e6;
  // The hook refers to this call's locals and must not outlive it.
  qv::SetDialogHook(nullptr);
  return ms;
}

double RunPeer(const QString& src, const QString& out, bool twoCores) {
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  QStringList args = {"x.jpg", "-crop", "4x4@", "+repage", "-quality", "90", "piece_%d.jpg"};
  QString program = "convert";
  if (twoCores) {
    // The program's name moves into the arguments before taskset takes its place: taskset -c 0,1
    // convert x.jpg and so on.
    args.prepend(program);
    args = QStringList{"-c", "0,1"} + args;
    program = "taskset";
  }
  // Copied before the clock starts. The time does include starting the process, which the split
  // tool's time has no counterpart for.
  QFile::copy(src, out + "/x.jpg");
  QProcess p;
  p.setWorkingDirectory(out);
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  p.waitForFinished(600000);
  const double ms = t.nsecsElapsed() / 1e6;
  QFile::remove(out + "/x.jpg");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  for (const char* sub : {"config", "cache", "run"}) QDir().mkpath(home.path() + "/" + sub);
  // These must be set before QApplication is made, as Qt reads the platform then; the temporary
  // home keeps the user's own settings out of the run.
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
  QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  const QString big = home.path() + "/big.jpg";
  {
    QImage pic(6000, 4000, QImage::Format_RGB32);
    QPainter p(&pic);
    QLinearGradient g(0, 0, 6000, 4000);
    g.setColorAt(0, QColor(220, 40, 30));
    g.setColorAt(0.5, QColor(40, 200, 90));
    g.setColorAt(1, QColor(30, 60, 220));
    p.fillRect(pic.rect(), g);
    // Hard-edged boxes over the smooth gradient give the JPEG coder detail to work on; the
    // remainders scatter them over the whole picture.
    for (int i = 0; i < 400; ++i) p.fillRect((i * 733) % 6000, (i * 397) % 4000, 120, 80, QColor((i * 37) % 256, 120, 200));
    p.end();
    if (!pic.save(big, "JPG", 92)) return 1;
  }
  const QString shown = home.path() + "/shown.png";
  QImage(800, 600, QImage::Format_RGB32).save(shown);

  auto* frame = new CMainFrameSplit;
  if (!frame->LoadFrame()) return 1;
  frame->show();
  theToolsApp.m_pSplitFrame = frame;
  theToolsApp.m_pMainWnd = frame;
  frame->OpenPicture(W(shown), false);
  frame->OnSplit();
  frame->GetSettingsBar()->OnQuickGrid(4);
  frame->GetListBar()->AddFile(shown);
  frame->GetListBar()->AddFile(big);

  bool ok = true;
  for (bool two : {false, true}) {
    if (two) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(0, &set);
      CPU_SET(1, &set);
      // 0 means the calling thread; threads and programs it starts later inherit the mask. These
      // are the two cores taskset gives convert.
      sched_setaffinity(0, sizeof(set), &set);
      // The shared pool's workers were made before: made again, they take the two.
      kx::SetPoolSize(0);
    }
    const QString ours = home.path() + (two ? "/ours2" : "/ours");
    const QString peer = home.path() + (two ? "/peer2" : "/peer");
    RunOurs(frame, ours);  // warm: files cached, pools made
    const double a = RunOurs(frame, ours);
    const double b = RunPeer(big, peer, two);
    // A failed check is remembered but does not stop the run, so the times are still printed.
    ok &= CheckPieces(ours + QString::fromUtf8("/big_4\u00d74"), "*.jpg") && CheckPieces(peer, "piece_*.jpg");
    // Above 1 the split tool is faster: 3000 ms against 1000 ms prints 3.00.
    std::printf("%s: split tool %.0f ms, convert %.0f ms, convert / split tool = %.2f\n",
                two ? "2 cores" : "all cores", a, b, b / a);
  }
  frame->m_bExported = 1;
  frame->DestroyWindow();
  return ok ? 0 : 1;
}
