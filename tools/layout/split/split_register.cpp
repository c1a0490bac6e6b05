// The split and crop tool joins the tool suite: its window maker, called by the shell.
#include "tools/layout/split/main_frame_split.h"

namespace {
IToolFrame* MakeSplitFrame() { return new CMainFrameSplit; }
}  // namespace

void RegisterSplitTool() { RegisterToolFrame(ToolKind::Split, &MakeSplitFrame); }
