// The capture joins the tool suite: its frame maker and the camera dialog.
#include <QtGlobal>

#include "tools/capture/dlg_camera.h"
#include "tools/capture/screen_capture_frame.h"

static void InitCaptureResourcesOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  Q_INIT_RESOURCE(capture);
}

void RegisterCaptureTool() {
  InitCaptureResourcesOnce();
  RegisterToolFrame(ToolKind::Capture, []() -> IToolFrame* { return new CScreenCaptureFrame; });
  static CCameraRunner runner;
  RegisterCameraRunner(&runner);
}
