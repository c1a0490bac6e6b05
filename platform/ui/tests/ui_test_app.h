// One QApplication for a test program, and waiting on the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace qvtest {

inline QApplication* App() {
  static int argc = 1;
  static char name[] = "qv_ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// A fixture whose members may be widgets: the application comes first.
class AppTest : public ::testing::Test {
 protected:
  AppTest() { App(); }
};

// Runs the event loop until done() holds or ms pass; returns done().
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return done();
}

// Runs the event loop for ms.
inline void Pump(int ms) {
  WaitUntil([] { return false; }, ms);
}

}  // namespace qvtest
