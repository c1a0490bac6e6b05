// The page-design tool joins the tool suite: its window maker, called by the shell.
#include "tools/layout/page/main_frame_page.h"

namespace {
IToolFrame* MakePageFrame() { return new CMainFramePage; }
}  // namespace

void RegisterPageTool() { RegisterToolFrame(ToolKind::Page, &MakePageFrame); }
