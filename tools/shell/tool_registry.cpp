/*
 * Keeps one maker per tool kind and one camera runner in plain globals without a lock; a later
 * registration replaces the earlier one.
 */
#include "tools/shell/tool_frames.h"

#include "kxuilib/base/ribbon_bar.h"
#include "platform/ui/frame_wnd.h"

namespace {

// Capture must stay the last ToolKind, since its value sizes the table.
constexpr int kToolKinds = static_cast<int>(ToolKind::Capture) + 1;
ToolFrameMaker gMakers[kToolKinds] = {};
ICameraRunner* gCamera = nullptr;

}  // namespace

void RegisterToolFrame(ToolKind kind, ToolFrameMaker make) { gMakers[static_cast<int>(kind)] = make; }

ToolFrameMaker GetToolFrameMaker(ToolKind kind) { return gMakers[static_cast<int>(kind)]; }

void RegisterCameraRunner(ICameraRunner* runner) { gCamera = runner; }

ICameraRunner* GetCameraRunner() { return gCamera; }

void HideCaptionBar(IToolFrame* tool) {
  // A null tool, frame or bar is simply passed over.
  if (qv::CFrameWnd* f = tool ? tool->GetFrame() : nullptr)
    if (auto* caption = f->findChild<CQVRibbonBar*>()) caption->hide();
}
