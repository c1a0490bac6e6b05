// The next picture as whole processes: our viewer program and a peer viewer,
// each started on the first picture, full screen on a private X display with
// a window manager, Right pressed by xdotool; a step ends when the window's
// title names the new file and the middle of the screen shows its colour.
#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace viewerbench {

struct Viewer {
  QString name;
  QStringList argv;       // the picture's path is added
  QString fullScreenKey;  // as xdotool names it
  bool closesOnAltF4;     // else it is sent SIGTERM
};

struct ProcessPlan {
  std::vector<Viewer> viewers;
  std::function<QString(int)> path;  // the i-th picture of the folder
  std::function<QRgb(int)> spot;     // its colour in the middle
  int steps = 100;                   // counted, per viewer
  int warmUp = 3;                    // steps first, not counted
  int block = 10;                    // steps per viewer before the other's turn
  QString shots;                     // a grab of each viewer's screen goes here
};

struct ProcessRun {
  std::vector<std::vector<double>> steps;  // per viewer: ms from the key to the painted picture
  std::vector<double> xdotool;             // ms: xdotool's own run, inside each step
  int unsettled = 0;                       // keys pressed while a viewer still worked (after 20 s)
  double loadBefore = 0, loadAfter = 0;
  QString error;
};

ProcessRun MeasureProcesses(const ProcessPlan& plan);

double LoadAverage();

}  // namespace viewerbench
