// The editor joins the tool suite: its window maker, called by the shell.
#include "tools/editor/main_frame.h"

namespace {
IToolFrame* MakeEditorFrame() { return new CMainFrame; }
}  // namespace

void RegisterEditorTool() { RegisterToolFrame(ToolKind::Editor, &MakeEditorFrame); }
