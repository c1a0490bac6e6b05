// The chrome the picture tools share (editor, effect tool, layout windows):
// the caption bar, the status bar with its text panes, icon panes for the
// tool's own commands, the zoom pane and the zoom slider, which runs from 0
// to 3000 with 1500 = 100 %.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/win/wintypes.h"

class CLayeredViewWnd;
class CQVRibbonBar;
class QString;
class QWidget;
namespace qv {
class CCmdTarget;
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

// ---- zoom presets: menu 574, "Automatic" and twelve sizes
enum : UINT {
  ID_TOOL_ZOOM_IN = 31011,  // the auto-repeat buttons' commands and timer ids
  ID_TOOL_ZOOM_OUT = 31012,
  ID_TOOL_ZOOM_AUTO = 33189,
  IDM_TOOL_ZOOM_MENU = 574,
};

struct ST_ToolZoomPreset {
  UINT id;
  int pos;      // slider position
  int percent;
  const char16_t* text;
};
constexpr int kToolZoomPresetCount = 12;
extern const ST_ToolZoomPreset kToolZoomPresets[kToolZoomPresetCount];
// The row of a preset command; null for any other id.
const ST_ToolZoomPreset* FindToolZoomPreset(UINT id);

// A preset's check mark: zoom x 100 equals its percentage exactly.
bool ToolZoomPresetChecked(float zoom, int percent);
// "Automatic" checked by value: zoom x 100 equals the fitting zoom x 100.
bool ToolAutoZoomChecked(float zoom, float autoZoom);
// The slider's page size: 10 from position 1500 (100 %) up, else 150.
int ToolZoomPageSize(int sliderPos);

// The slider shows the view's zoom; the pane its percentage.
void UpdateToolZoomSlider(CLayeredViewWnd* view, qv::CZoomSlider* slider, qv::CStatusBarPane* pane);
// The view takes the slider's zoom (nothing at position 0).
void ApplyToolZoomSlider(CLayeredViewWnd* view, qv::CZoomSlider* slider, qv::CStatusBarPane* pane);
// A command of menu 574: "Automatic" fits the view (the slider stays), a
// preset moves the slider and zooms from it. False for another id.
bool ApplyToolZoomPreset(UINT id, CLayeredViewWnd* view, qv::CZoomSlider* slider, qv::CStatusBarPane* pane);

// Menu 574 as a table; some windows set "Automatic" apart by a separator.
qv::MenuTable ToolZoomMenu(bool separatorAfterAuto = false);
// Menu 574 at the zoom pane's top-left corner, over frame's commands.
void PopupToolZoomMenu(qv::CFrameWnd* frame, QWidget* pane, bool separatorAfterAuto = false);
// The presets' commands and check marks on target: view() gives the view
// (or null), apply runs a command of menu 574, autoChecked marks "Automatic".
void AddToolZoomPresetCommands(qv::CCmdTarget* target, const std::function<CLayeredViewWnd*()>& view,
                               const std::function<void(UINT id)>& apply,
                               const std::function<bool(CLayeredViewWnd*)>& autoChecked);
// While an auto-repeat zoom button is held its command comes as a timer id:
// view takes one step in (31011) or out (31012). False for other ids.
bool HandleToolZoomTimer(UINT_PTR id, CLayeredViewWnd* view);

// A button of a tool window's caption bar: its text key (the hint, and the
// label too when labelled) and its picture in the suite's 24 × 24 strip.
struct ST_CaptionButton {
  const char16_t* text;
  UINT id;
  int icon;
  bool labelled = false;
};
enum : int { CAPTION_ICON_MENU = 0, CAPTION_ICON_SKIN = 2, CAPTION_ICON_EDITOR = 3, CAPTION_ICON_PAGE = 4,
             CAPTION_ICON_CUTOUT = 8, CAPTION_ICON_CROP = 9 };
// The caption bar docked above the frame with its buttons in order; null when
// it could not be made.
CQVRibbonBar* CreateToolCaptionBar(qv::CFrameWnd* frame, UINT barId, std::initializer_list<ST_CaptionButton> buttons);
