// One offscreen GUI application for the harnesses whose readers draw text
// (Qt's font database needs it); made on first use, kept for the process.
#pragma once

#include <QGuiApplication>

#include <cstdlib>

inline void EnsureGuiApplication() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  new QGuiApplication(argc, argv);
}
