// The effect tool's window as the in-process tests open and close it: shown
// at 1000 x 700 as the application's main window and effect tool.
#pragma once

#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/main_frame_effect.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"

namespace fxt {

inline CMainFrameEffect* ShowEffectFrame() {
  auto* frame = new CMainFrameEffect;
  if (!frame->LoadFrame()) return nullptr;
  frame->resize(1000, 700);
  frame->show();
  theToolsApp.m_pMainWnd = frame;
  theToolsApp.m_pEffectFrame = frame;
  return frame;
}

// Closed without the question about unsaved changes.
inline void CloseEffectFrame(CMainFrameEffect* frame) {
  if (frame && theToolsApp.m_pEffectFrame == frame) {
    frame->GetView()->GetCanvas().GetHistory().Save();
    frame->DestroyWindow();
  }
  theToolsApp.m_pMainWnd = nullptr;
  theToolsApp.m_pEffectFrame = nullptr;
  shelltest::Pump(20);
}

}  // namespace fxt
