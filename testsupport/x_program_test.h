// What the tests of a real program on a private X display share: the display
// with a window manager, the program's windows found by title, the screen as
// a picture, and keys, text and clicks sent with xdotool.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "testsupport/test_env.h"
#include "testsupport/x_session.h"

namespace testsupport {

class XProgramTest : public ::testing::Test {
 protected:
  explicit XProgramTest(QString size = QStringLiteral("1600x1000"), int typeDelayMs = 20, int windowWaitMs = 20000)
      : m_strSize(std::move(size)), m_nTypeDelayMs(typeDelayMs), m_nWindowWaitMs(windowWaitMs) {}

  void SetUp() override {
    PrivateHome();
    ASSERT_TRUE(xs.Start(m_strSize));
    ASSERT_TRUE(xs.StartWindowManager());
  }
  // p's shown windows whose title matches name.
  QStringList Visible(QProcess* p, const QString& name) {
    return xs.Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", name});
  }
  bool IsToolTip(const QString& window) {
    return xs.Run("xprop", {"-id", window, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_TOOLTIP");
  }
  int VisibleCount(QProcess* p) {
    return xs.Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--class", "."})
        .size();
  }
  // ms < 0: as long as this test waits for windows.
  bool WaitForWindow(QProcess* p, const QString& name, bool shown = true, int ms = -1) {
    return XSession::WaitFor([&] { return Visible(p, name).isEmpty() != shown; }, ms < 0 ? m_nWindowWaitMs : ms);
  }
  // The first shown window of p named name is the active one: keys go to it
  // (on a busy machine a window just back from a dialog is not active yet).
  bool Activate(QProcess* p, const QString& name, int ms = -1) {
    return XSession::WaitFor([&] {
      const QString w = Visible(p, name).value(0);
      if (w.isEmpty()) return false;
      xs.Run("xdotool", {"windowactivate", w});
      return xs.Run("xdotool", {"getactivewindow"}).trimmed() == w;
    }, ms < 0 ? m_nWindowWaitMs : ms);
  }
  // Alt+F4 to the window named name until it is gone: pressed once more,
  // after the window is active again, when it is still there after the wait
  // (on a loaded machine a first press has been seen to change nothing).
  bool CloseByKey(QProcess* p, const QString& name) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!Activate(p, name)) return Visible(p, name).isEmpty();
      Key("alt+F4");
      if (WaitForWindow(p, name, false)) return true;
    }
    return false;
  }
  QImage Screen() {
    const QString file = tmp.path() + "/screen.png";
    QFile::remove(file);
    xs.Run("import", {"-window", "root", file});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
  }
  void Shot(const QString& name) { Screen().save(qEnvironmentVariable("QV_SHOT_DIR", "/tmp") + "/" + name); }
  void Key(const QString& keys) { xs.Run("xdotool", {"key", "--clearmodifiers", keys}); }
  void Type(const QString& text) { xs.Run("xdotool", {"type", "--delay", QString::number(m_nTypeDelayMs), text}); }
  void ClickAt(QPoint pt) {
    xs.Run("xdotool", {"mousemove", QString::number(pt.x()), QString::number(pt.y()), "click", "1"});
  }

  // Types path into the file dialog named title and confirms.
  bool AnswerFileDialog(QProcess* p, const QString& title, const QString& path) {
    if (!WaitForWindow(p, title) || !Activate(p, title)) return false;
    QThread::msleep(400);
    Key("ctrl+a");
    Type(path);
    Key("Return");
    return WaitForWindow(p, title, false);
  }

  XSession xs;
  QTemporaryDir tmp;

 private:
  QString m_strSize;
  int m_nTypeDelayMs;
  int m_nWindowWaitMs;
};

}  // namespace testsupport
