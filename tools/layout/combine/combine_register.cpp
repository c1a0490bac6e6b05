// The combine tool joins the tool suite: its window maker, called by the shell.
#include "tools/layout/combine/main_frame_combine.h"

namespace {
IToolFrame* MakeCombineFrame() { return new CMainFrameCombine; }
}  // namespace

void RegisterCombineTool() { RegisterToolFrame(ToolKind::Combine, &MakeCombineFrame); }
