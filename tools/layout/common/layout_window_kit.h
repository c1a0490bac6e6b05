// What the four layout windows share around their views: the status bar's
// picture elements, the toolbar tips, the popup and background menus (449)
// with their translated texts, the caption buttons' menus, the merged-canvas
// copy and the panes' list ground.
#pragma once

#include <QString>

#include <vector>

#include "foundation/tstring.h"
#include "platform/ui/menu.h"
#include "tools/shell/tool_status_bar.h"

class CQVCanvas;
class CQVPicListView;
class CQVRibbonBar;
class QMenu;
class QWidget;

enum : UINT {
  ID_LAYOUT_STATUS_PRINT = 32965,
  ID_LAYOUT_STATUS_COPY = 32966,
  ID_LAYOUT_STATUS_EMAIL = 32969,
  IDB_LAYOUT_PRINT = 575,
  IDB_LAYOUT_ZOOM = 576,
  IDB_LAYOUT_COPY = 577,
  IDB_LAYOUT_EMAIL = 625,
  ID_LAYOUT_MENU_BUTTON = 33222,
  ID_LAYOUT_SKIN_BUTTON = 334,
  IDM_LAYOUT_POPUP_MENU = 449,
  IDM_LAYOUT_SKIN_MENU = 522,
};

// The wait cursor while a long step runs; the one before comes back after.
class LayoutWaitCursor {
 public:
  LayoutWaitCursor();
  ~LayoutWaitCursor();
  LayoutWaitCursor(const LayoutWaitCursor&) = delete;
  LayoutWaitCursor& operator=(const LayoutWaitCursor&) = delete;
};

// The picture elements right of the text panes: copy, e-mail, print.
std::vector<ST_StatusIconPane> LayoutStatusIcons();
// The status bar of a layout window: text panes, the three elements, zoom.
bool CreateLayoutStatusBar(qv::CFrameWnd* frame, ST_ToolStatusBar* out);

// The toolbar tips of the layout windows: a listed button gets its
// translated text; any other keeps the one it has. Always TRUE.
BOOL GetLayoutToolTipText(UINT id, QString& text);

// Menu 449: submenu 0 "Popup" (the "Menu" caption button) and submenu 1
// "Insert new background" (the "Canvas" toolbar button). Texts are keys.
qv::MenuTable LayoutPopupMenu();
qv::MenuTable LayoutBackgroundMenu();
// Sets the translated texts of a menu built from one of those tables (or
// menu 574); the items that open a dialog get "..." after the translation.
void TranslateLayoutMenu(QMenu* menu, const qv::MenuTable& items);
// A popup of items over frame's commands at below's bottom-left corner,
// 2 pixels lower (the caption buttons and the "Canvas" button).
qv::CQVMenu* PopupLayoutMenu(qv::CFrameWnd* frame, const qv::MenuTable& items, const QRect& below);
// The "Menu" (33222) and "Skin" (334) caption buttons: menu 449's popup or
// the skin menu below the button, then the caption is repainted. False for
// another button.
bool ShowCaptionButtonMenu(qv::CFrameWnd* frame, CQVRibbonBar* caption, UINT buttonId);

// "Copy to clipboard" (32966): the canvas merged into one picture. A
// refusing clipboard says "Unable to set clipboard data"; false then.
bool CopyMergedCanvasToClipboard(CQVCanvas& canvas, QWidget* parent);

// A skin change: the list takes the panes' ground and is redrawn.
void ApplyPaneListBackground(CQVPicListView* list);

// Pictures that did not load, named once after an add or a drop: the one
// file, or the count and the first.
void ReportUnreadPictures(int count, const TStringW& first, QWidget* parent);
