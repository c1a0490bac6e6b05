// On a private 1920 × 1080 Xvfb: the screen copy the capture freezes (XShm of
// the root window) against ImageMagick's `import -window root`, and the
// capture view's redraw (copy, pending text, selection, magnifier) that the
// 40 ms tick runs. Medians of n runs and the ratio to ours.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/x11/x11_grab.h"
#include "tools/capture/screen_capture_wnd.h"
#include "testsupport/x_session.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Row(const char* what, const std::vector<double>& ms, double ours) {
  const double m = Median(ms);
  std::printf("| %s | %.2f | %.2f–%.2f | %.2f |\n", what, m, *std::min_element(ms.begin(), ms.end()),
              *std::max_element(ms.begin(), ms.end()), ours > 0 ? m / ours : 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
  testsupport::XSession xs;
  if (!xs.Start("1920x1080")) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  qputenv("DISPLAY", xs.Display().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  // Something on the screen: a full-screen gradient window.
  QWidget back;
  back.setGeometry(0, 0, 1920, 1080);
  QPalette pal;
  QLinearGradient g(0, 0, 1920, 1080);
  g.setColorAt(0, Qt::darkBlue);
  g.setColorAt(1, Qt::darkYellow);
  pal.setBrush(QPalette::Window, g);
  back.setPalette(pal);
  back.setAutoFillBackground(true);
  back.show();
  testsupport::XSession::WaitFor([&] {
    app.processEvents();
    return back.isVisible();
  });
  for (int i = 0; i < 20; ++i) app.processEvents(), QThread::msleep(10);

  std::printf("| what | median ms | low–high | vs ours |\n|---|---|---|---|\n");
  qv::CX11ScreenGrab grab;
  grab.Open();
  std::vector<double> ours, im;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    QImage img = grab.GrabImage(QRect(0, 0, 1920, 1080), false);
    ours.push_back(t.nsecsElapsed() / 1e6);
    if (img.isNull()) return 1;
  }
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessEnvironment(xs.Env());
    p.start("import", {"-window", "root", "-depth", "8", "rgb:/dev/null"});
    p.waitForFinished(60000);
    im.push_back(t.nsecsElapsed() / 1e6);
  }
  const double oursMedian = Median(ours);
  Row("grab 1920×1080 (XShm, ours)", ours, oursMedian);
  Row("import -window root (ImageMagick)", im, oursMedian);

  // The redraw, with a selection, the magnifier and a line of pending text.
  SetCaptureScreenSource([&](SCScreenShot* s) {
    s->picture = grab.GrabImage(QRect(0, 0, 1920, 1080), false);
    return !s->picture.isNull();
  });
  CScreenCaptureWnd view;
  view.OnLButtonDown(POINT{400, 300});
  view.OnMouseMove(POINT{1400, 800}, true);
  view.OnLButtonUp(POINT{1400, 800});
  view.m_nTool = SC_TOOL_TEXT;
  view.OnLButtonDown(POINT{500, 400});
  view.OnLButtonUp(POINT{500, 400});
  for (char16_t c : std::u16string(u"Quarterly figures")) view.OnChar(c);
  view.m_bShowReadout = 1;
  std::vector<double> redraw;
  for (int i = 0; i < runs; ++i) {
    view.OnMouseMove(POINT{600 + i * 10, 500}, false);
    view.m_bShowReadout = 1;
    QElapsedTimer t;
    t.start();
    view.OnRedraw();
    redraw.push_back(t.nsecsElapsed() / 1e6);
  }
  Row("capture view redraw 1920×1080", redraw, Median(redraw));
  return 0;
}
