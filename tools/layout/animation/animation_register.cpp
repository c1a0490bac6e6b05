// The GIF maker joins the tool suite: its window maker, called by the shell.
#include "tools/layout/animation/main_frame_animation.h"

namespace {
IToolFrame* MakeAnimationFrame() { return new CMainFrameAnimation; }
}  // namespace

void RegisterAnimationTool() { RegisterToolFrame(ToolKind::Animation, &MakeAnimationFrame); }
