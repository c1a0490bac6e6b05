// CQVPLVToolBar: the small toolbar a list can show above its items. A list
// class takes it as its second base; EnableToolBar makes it (usually in
// OnCreate), AddButton fills it, and clicks arrive in OnToolBarItemClicked.
#pragma once

#include <QString>

#include <vector>

#include "platform/win/wintypes.h"

class QToolBar;
class QToolButton;
class QWidget;

// The name of one of the interface library's icons, and the module they are in
// (for AddButton and RecalclayoutTagSize).
LPCWSTR GetKXUILibRes(LPCWSTR name);
const char* GetKXUILibModule();

class CQVPLVToolBar {
 public:
  CQVPLVToolBar() = default;
  virtual ~CQVPLVToolBar();
  CQVPLVToolBar(const CQVPLVToolBar&) = delete;
  CQVPLVToolBar& operator=(const CQVPLVToolBar&) = delete;

  // type 1 buttons with text beside the icon, 2 icons only (text as tool tip);
  // height in pixels (0: the font's height x 5 / 3); alignment 0 left,
  // 1 spread, 2 right; show makes it visible at once.
  bool EnableToolBar(int type, int height, int alignment, bool show);
  bool IsToolBarEnabled() const { return bar_ != nullptr; }
  // Icons by name from a module's pictures (":/<module>/png/<name>.png") or
  // by number from the program's (":/bitmap/<id>.png"); index -1 appends.
  bool AddButton(LPCWSTR text, UINT id, LPCWSTR iconName, const char* module, int index = -1);
  bool AddButton(LPCWSTR text, UINT id, UINT iconId, const char* module = nullptr, int index = -1);
  bool RemoveButton(UINT id);
  bool EnableButton(UINT id, bool enable);
  bool ShowButton(UINT id, bool show);
  bool ChangeButtonText(UINT id, LPCWSTR text);
  bool HasButton(UINT id) const { return Find(id) >= 0; }
  bool IsButtonEnabled(UINT id) const;
  bool IsButtonVisible(UINT id) const;
  QString GetButtonText(UINT id) const;
  QToolButton* GetButton(UINT id) const;
  std::vector<UINT> GetButtonIds() const;

  // A click on button id; true when handled.
  virtual bool OnToolBarItemClicked(UINT id) { return false; }

  // For the list: the height the bar takes and its placement.
  int GetToolBarHeight() const;
  void LayoutToolBar();
  QToolBar* GetToolBarWidget() const { return bar_; }

 private:
  struct Button {
    UINT id;
    QToolButton* button;
  };
  int Find(UINT id) const;
  bool Insert(LPCWSTR text, UINT id, const QString& iconPath, int index);

  QToolBar* bar_ = nullptr;
  int type_ = 1;
  int height_ = 0;
  int alignment_ = 0;
  std::vector<Button> buttons_;
};
