// The effect tool joins the tool suite: its window maker, called by the shell.
#include "tools/effects/window/main_frame_effect.h"

namespace {
IToolFrame* MakeEffectFrame() { return new CMainFrameEffect; }
}  // namespace

void RegisterEffectTool() { RegisterToolFrame(ToolKind::Effect, &MakeEffectFrame); }
