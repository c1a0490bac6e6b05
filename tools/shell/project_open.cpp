#include "tools/shell/project_open.h"

#include <QApplication>
#include <QEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <string>

#include "core/dialog_util.h"
#include "foundation/pathfunc.h"
#include "kxuilib/lists/work_runner.h"
#include "kxuilib/notices/progress.h"
#include "kxuilib/notices/qv_msgbox.h"

namespace {
// The project whose last read the user stopped: its failure says nothing.
thread_local std::u16string t_stoppedPath;

// While the read runs no window but the progress dialog takes input or a
// close: the document the read goes to, and its window, must stay.
class CInputHold : public QObject {
 public:
  explicit CInputHold(QWidget* open) : m_open(open) { qApp->installEventFilter(this); }
  ~CInputHold() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Close: {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w || w == m_open || m_open->isAncestorOf(w)) return false;
        e->ignore();  // a close goes ahead unless refused
        return true;
      }
      default:
        return false;
    }
  }

 private:
  QWidget* m_open;
};
}  // namespace

ProjectRead ReadProjectWithProgress(const WCHAR* path, CQVDProject& out, int showAfterMs) {
  using coreui::Tr;
  CDlgProgress* dlg = GetProgressCtrl();
  std::atomic<bool> stop{false};
  bool done = false, ok = false;
  std::u16string why;
  qvwork::CWorkRunner runner;
  dlg->SetStopFlag(&stop);
  dlg->SetRange(0, 1);
  dlg->SetPos(0);
  dlg->SetText(GetFileNamePtr(path));
  runner.Start([&, path](qvwork::CWorkRun& run) {
    const bool read = ReadQVDProject(path, out, [&](int layers, int count) {
      dlg->SetRange(0, count);
      dlg->SetPos(layers);
      return !stop.load() && !run.Stopped();
    });
    const std::u16string reason = GetQVDFailReason();
    run.Deliver([&, read, reason] {
      ok = read;
      why = reason;
      done = true;
    });
  });
  QTimer later;
  later.setSingleShot(true);
  QObject::connect(&later, &QTimer::timeout, [&] {
    if (!done) dlg->ShowBusy(true, reinterpret_cast<const WCHAR*>(Tr(u"Loading").utf16()));
  });
  later.start(showAfterMs);
  {
    // Events one batch at a time rather than a loop of their own, which a
    // quit asked before would end at once; the read is bounded, so a quit
    // asked meanwhile waits for it.
    CInputHold hold(dlg);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  later.stop();
  dlg->SendMessage(WM_PROGRESS_END, 0, 0);
  dlg->SetStopFlag(nullptr);
  SetQVDFailReason(why.c_str());
  t_stoppedPath.clear();
  if (ok) return ProjectRead::kRead;
  out = CQVDProject();
  if (!stop.load()) return ProjectRead::kFailed;
  t_stoppedPath = path;
  return ProjectRead::kStopped;
}

void ShowOpenFailure(const WCHAR* path, QWidget* parent) {
  if (path && t_stoppedPath == path) return;
  const char16_t* why = path && IsFileExtInList(path, u"QVD;QNIMAGE") ? GetQVDFailReason() : u"";
  if (*why)
    MyMessageBox(coreui::Tr(u"Fail to load !") + QStringLiteral("\n") + coreui::Q(GetFileNamePtr(path)) +
                     QStringLiteral(": ") + coreui::Tr(why),
                 parent, QVMB_INFO);
  else
    ShowFailToLoad(path, parent);
}
