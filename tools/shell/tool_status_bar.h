// The status bar the picture tools share (editor, effect tool): the text
// panes, icon panes for the tool's own commands, the zoom pane and the zoom
// slider, which runs from 0 to 3000 with 1500 = 100 %.
#pragma once

#include <vector>

#include "platform/win/wintypes.h"

class QString;
namespace qv {
class CFrameWnd;
class CStatusBar;
class CStatusBarPane;
class CZoomSlider;
}  // namespace qv

enum : UINT {
  ID_TOOL_STATUS_ZOOM_PANE = 32958,
  ID_TOOL_STATUS_ZOOM_SLIDER = 32959,
  ID_TOOL_STATUS_READY = 32961,
  ID_TOOL_STATUS_INFO = 32962,
  ID_TOOL_STATUS_XY = 32963,
  ID_TOOL_STATUS_OTHER = 32964,
};

struct ST_StatusIconPane {
  UINT id;
  const char16_t* text;  // a key, shown translated
  UINT icon;             // picture resource
};

struct ST_ToolStatusBar {
  qv::CStatusBar* bar = nullptr;
  qv::CZoomSlider* slider = nullptr;
  qv::CStatusBarPane* zoomPane = nullptr;
};

// Builds the bar on frame: the four text panes, then icons, the zoom pane
// (with zoomIcon) and the slider at 100 %. False when a part is missing.
bool CreateToolStatusBar(qv::CFrameWnd* frame, const std::vector<ST_StatusIconPane>& icons, UINT zoomIcon,
                         ST_ToolStatusBar* out);

// Slider position of a zoom factor (truncated to whole percent) and back.
int ToolZoomToSliderPos(float zoom);
float ToolSliderPosToZoom(int pos);
// " 100%": the zoom pane's text for a factor, shown at once.
void ShowZoomPercent(qv::CStatusBarPane* pane, float zoom);
