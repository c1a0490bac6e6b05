// What the window programs' tests share: a private home with its own settings
// store and data folders, one Qt application, waiting on the event loop, and
// message boxes answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include "platform/ui/dialog.h"

namespace testsupport {

// HOME and the XDG folders in a temporary folder, set before anything reads them.
inline QString PrivateHome() {
  static QTemporaryDir* dir = [] {
    auto* d = new QTemporaryDir;
    const QString root = d->path();
    for (const char* sub : {"config", "data", "cache", "run", "Pictures", "Documents"}) QDir().mkpath(root + "/" + sub);
    QFile::setPermissions(root + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/run").toUtf8());
    return d;
  }();
  return dir->path();
}

inline QApplication* App() {
  static int argc = 1;
  static char name[] = "shell_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return done();
}

inline void Pump(int ms = 50) { WaitUntil([] { return false; }, ms); }

// Message boxes are answered with `answer` and their texts kept; any other
// dialog goes to `other` (rejected without one).
struct Boxes {
  QStringList texts;
  int answer = qv::IDOK;
  std::function<int(QDialog*)> other;
  // Runs while a message box is up, before it is answered.
  std::function<void(QMessageBox*)> onBox;
  Boxes() {
    qv::SetDialogHook([this](QDialog* dlg) {
      if (auto* box = qobject_cast<QMessageBox*>(dlg)) {
        texts << box->text();
        if (onBox) onBox(box);
        return answer;
      }
      return other ? other(dlg) : static_cast<int>(QDialog::Rejected);
    });
  }
  ~Boxes() { qv::SetDialogHook(nullptr); }
};

}  // namespace testsupport
