// The capture joins the tool suite: its frame maker and the camera dialog.
#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#include "tools/capture/dlg_camera.h"
#include "tools/capture/screen_capture_frame.h"

static void InitCaptureResourcesOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  Q_INIT_RESOURCE(capture);
}

// Once the program is up and idle, so the hot key's first capture shows at
// once without slowing the start.
static void PrepareCaptureSoon() {
  QTimer::singleShot(1000, QCoreApplication::instance(), [] { PrepareScreenCapture(); });
}

void RegisterCaptureTool() {
  InitCaptureResourcesOnce();
  qAddPreRoutine(PrepareCaptureSoon);
  RegisterToolFrame(ToolKind::Capture, []() -> IToolFrame* { return new CScreenCaptureFrame; });
  static CCameraRunner runner;
  RegisterCameraRunner(&runner);
}
