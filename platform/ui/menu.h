// Menus from tables in code, built over a frame's actions; relabelling by id
// or position; the context-menu manager; popups with a logo strip.
#pragma once

#include <QMenu>
#include <QPointer>

#include <map>
#include <vector>

#include "platform/ui/frame_wnd.h"

class QMenuBar;

namespace qv {

// One item of a menu resource: id 0 without sub-items is a separator, id 0
// with sub-items a popup.
struct MenuItem {
  MenuItem(UINT id, const char16_t* text = nullptr, std::vector<MenuItem> sub = {})
      : id(id), text(text), sub(std::move(sub)) {}
  UINT id;
  const char16_t* text;
  std::vector<MenuItem> sub;
};
typedef std::vector<MenuItem> MenuTable;

class CQVMenu : public QMenu {
 public:
  explicit CQVMenu(QWidget* parent = nullptr);

  // A strip of width pixels on the left, painted by the owning frame.
  void EnableMenuLogo(int width);
  int GetMenuLogoWidth() const { return logoWidth_; }
  void SetOwnerFrame(CFrameWnd* frame) { frame_ = frame; }
  CFrameWnd* GetOwnerFrame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int logoWidth_ = 0;
  QPointer<CFrameWnd> frame_;
};

// A popup over frame's actions; each popup runs the update pass before it shows.
CQVMenu* BuildMenu(CFrameWnd* frame, const MenuTable& items, const QString& title = QString(),
                   QWidget* parent = nullptr);
// The frame's menu bar from a table of top-level popups.
QMenuBar* LoadMenuBar(CFrameWnd* frame, const MenuTable& table);

// ModifyMenu by command: the item with id in menu or its sub-menus.
bool SetMenuItemText(QMenu* menu, UINT id, const QString& text);
// By position (separators count); a popup keeps its sub-menu.
bool SetMenuItemTextByPos(QMenu* menu, int pos, const QString& text);
QMenu* GetSubMenu(QMenu* menu, int pos);
QAction* FindMenuItem(QMenu* menu, UINT id);

// Menus registered by resource id and shown for an owner window; the choice
// goes to the owner first, then through the owner's frame.
class CContextMenuManager {
 public:
  CContextMenuManager() = default;
  ~CContextMenuManager();
  CContextMenuManager(const CContextMenuManager&) = delete;
  CContextMenuManager& operator=(const CContextMenuManager&) = delete;

  // The items of the popup; false when the id is taken.
  bool AddMenu(const QString& name, UINT resId, const MenuTable& items);
  QMenu* GetMenuById(UINT resId) const;
  QMenu* GetMenuByName(const QString& name) const;

  // Shows menu at a screen point without waiting; false for a missing menu.
  bool ShowPopupMenu(UINT resId, const QPoint& screenPos, CWnd* owner, bool ownMessage = false,
                     bool rightAlign = false);
  bool ShowPopupMenu(QMenu* menu, const QPoint& screenPos, CWnd* owner, bool ownMessage = false,
                     bool rightAlign = false);
  // Runs the update pass of the owner's route on menu's items.
  void UpdateMenu(QMenu* menu, CWnd* owner, bool ownMessage = false);
  // Routes a chosen id as ShowPopupMenu does; true when someone handled it.
  bool RouteCommand(UINT id, CWnd* owner, bool ownMessage = false);

 private:
  struct Shown {
    QPointer<QWidget> owner;
    bool ownMessage = false;
  };
  std::map<UINT, QMenu*> menus_;
  std::map<QString, UINT> names_;
  std::map<QMenu*, Shown> shown_;
};

// The application's manager.
CContextMenuManager* GetContextMenuManager();

}  // namespace qv
