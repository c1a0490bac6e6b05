/*
 * Turns nested item tables into two kinds of menu. Those of BuildMenu and LoadMenuBar place the
 * frame's own actions and refresh their state each time a popup is about to show. Those of
 * CContextMenuManager have actions of their own that carry the command id in data(), and belong to
 * no fixed window: ShowPopupMenu records the owner in shown_, updates the items and opens the
 * popup, and the later choice is routed by that record.
 */
#include "platform/ui/menu.h"

#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>

#include <functional>

#include "platform/ui/skin.h"

namespace qv {

namespace {

QString Text(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// Builds items into menu; makeAction gives the action of an id.
void Fill(QMenu* menu, const MenuTable& items, const std::function<QAction*(UINT, const QString&)>& makeAction,
          const std::function<CQVMenu*(const MenuItem&, QWidget*)>& makePopup) {
  for (const MenuItem& item : items) {
    // The id is tested first: {0} is a separator, {0, text, {{5}}} a popup with one command, and
    // {5, text, {{6}}} just command 5, its sub-items unused.
    if (item.id == 0 && item.sub.empty()) {
      menu->addSeparator();
    } else if (item.id == 0) {
      menu->addMenu(makePopup(item, menu));
    } else if (QAction* a = makeAction(item.id, Text(item.text))) {
      menu->addAction(a);
    }
  }
}

// Visits commands depth first. The entry that opens a sub-menu is not passed to fn, nor is an
// action whose data() holds no id.
void ForEachCommand(QMenu* menu, const std::function<void(QAction*, UINT)>& fn) {
  for (QAction* a : menu->actions()) {
    if (a->menu())
      ForEachCommand(a->menu(), fn);
    else if (!a->isSeparator() && a->data().toUInt())
      fn(a, a->data().toUInt());
  }
}

}  // namespace

CQVMenu::CQVMenu(QWidget* parent) : QMenu(parent) {
  QObject::connect(GetSkinNotifier(), &SkinNotifier::skinChanged, this, [this] { update(); });
}

void CQVMenu::EnableMenuLogo(int width) {
  logoWidth_ = width > 0 ? width : 0;
  // The margin moves the items right, so they do not cover the strip.
  setContentsMargins(logoWidth_, 0, 0, 0);
}

void CQVMenu::paintEvent(QPaintEvent* e) {
  // The base paints first; the logo would otherwise be painted over.
  QMenu::paintEvent(e);
  if (logoWidth_ <= 0 || !frame_) return;
  QPainter p(this);
  frame_->OnDrawMenuLogo(&p, this, QRect(0, 0, logoWidth_, height()));
}

CQVMenu* BuildMenu(CFrameWnd* frame, const MenuTable& items, const QString& title, QWidget* parent) {
  auto* menu = new CQVMenu(parent);
  menu->setTitle(title);
  menu->SetOwnerFrame(frame);
  // The menu's parent need not be the frame, so the handler holds a guarded pointer and does
  // nothing once the frame is gone.
  QPointer<CFrameWnd> owner(frame);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [owner, menu] {
    if (!owner) return;
    // The frame may change the items here, so the update pass comes after it.
    owner->OnShowPopupMenu(menu);
    owner->UpdateCmdUI();
  });
  Fill(
      menu, items,
      [frame](UINT id, const QString& text) {
        QAction* a = frame->GetAction(id);
        // The text goes on the frame's action itself, so it changes wherever that action is
        // placed.
        a->setText(text);
        return a;
      },
      [frame](const MenuItem& item, QWidget* p) { return BuildMenu(frame, item.sub, Text(item.text), p); });
  return menu;
}

QMenuBar* LoadMenuBar(CFrameWnd* frame, const MenuTable& table) {
  QMenuBar* bar = frame->menuBar();
  bar->clear();
  for (const MenuItem& top : table) {
    // A top-level entry with neither id nor sub-items is skipped; one with an id becomes a command
    // directly on the bar.
    if (top.id == 0 && !top.sub.empty()) {
      bar->addMenu(BuildMenu(frame, top.sub, Text(top.text), bar));
    } else if (top.id) {
      QAction* a = frame->GetAction(top.id);
      a->setText(Text(top.text));
      bar->addAction(a);
    }
  }
  return bar;
}

QAction* FindMenuItem(QMenu* menu, UINT id) {
  if (!menu || !id) return nullptr;
  QAction* found = nullptr;
  ForEachCommand(menu, [&](QAction* a, UINT aid) {
    // The walk cannot stop early, so the test on found keeps the first match when an id occurs
    // twice.
    if (!found && aid == id) found = a;
  });
  return found;
}

bool SetMenuItemText(QMenu* menu, UINT id, const QString& text) {
  QAction* a = FindMenuItem(menu, id);
  if (!a) return false;
  a->setText(text);
  return true;
}

bool SetMenuItemTextByPos(QMenu* menu, int pos, const QString& text) {
  // In a menu of Open, separator, Exit, position 2 is Exit and position 1 is refused below as a
  // separator.
  if (!menu || pos < 0 || pos >= menu->actions().size()) return false;
  QAction* a = menu->actions().at(pos);
  if (a->isSeparator()) return false;
  a->setText(text);  // a popup's action keeps its menu
  return true;
}

QMenu* GetSubMenu(QMenu* menu, int pos) {
  if (!menu || pos < 0 || pos >= menu->actions().size()) return nullptr;
  return menu->actions().at(pos)->menu();
}

// Context menus ----------------------------------------------------------------

CContextMenuManager::~CContextMenuManager() {
  // The registered menus are made without a parent, so the manager has to delete them; their
  // sub-menus and actions go with them as children.
  for (auto& [id, menu] : menus_) delete menu;
}

bool CContextMenuManager::AddMenu(const QString& name, UINT resId, const MenuTable& items) {
  // Id 0 is refused, since the lookups use it for no menu. A name may repeat: it then leads to the
  // newer menu, and the older one is still found by id.
  if (!resId || menus_.count(resId)) return false;
  // Held in a named std::function so that it can hand itself to Fill and build sub-menus to any
  // depth.
  std::function<CQVMenu*(const MenuItem&, QWidget*)> popup = [&](const MenuItem& item, QWidget* parent) {
    auto* m = new CQVMenu(parent);
    m->setTitle(Text(item.text));
    Fill(
        m, item.sub,
        [m](UINT id, const QString& text) {
          auto* a = new QAction(text, m);
          a->setData(id);
          return a;
        },
        popup);
    return m;
  };
  CQVMenu* menu = popup(MenuItem{0, nullptr, items}, nullptr);
  menu->setObjectName(name);
  // A popup of its own, with no frame above it: it wears the kit's sheet itself.
  ApplySkinStyleSheet(menu);
  // Qt also emits the root menu's triggered signal for a choice in a sub-menu, so one connection
  // serves the whole tree.
  QObject::connect(menu, &QMenu::triggered, menu, [this, menu](QAction* a) {
    auto it = shown_.find(menu);
    if (it == shown_.end()) return;
    // The owner is looked up from its guarded widget only now, because the window may have closed
    // while the popup was open.
    CWnd* owner = CWnd::FromWidget(it->second.owner);
    if (owner) RouteCommand(a->data().toUInt(), owner, it->second.ownMessage);
  });
  menus_[resId] = menu;
  names_[name] = resId;
  return true;
}

QMenu* CContextMenuManager::GetMenuById(UINT resId) const {
  auto it = menus_.find(resId);
  return it == menus_.end() ? nullptr : it->second;
}

QMenu* CContextMenuManager::GetMenuByName(const QString& name) const {
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : GetMenuById(it->second);
}

void CContextMenuManager::UpdateMenu(QMenu* menu, CWnd* owner, bool ownMessage) {
  if (!menu || !owner) return;
  CFrameWnd* frame = FrameOfWidget(owner->GetWidget());
  ForEachCommand(menu, [&](QAction* a, UINT id) {
    CCmdUI ui(id);
    // Passing a CCmdUI asks for the command's state; RouteCommand passes null to run it. Both ask
    // the owner first and then its frame, unless ownMessage is set or the owner is that frame.
    bool handled = owner->OnCmdMsg(id, &ui);
    if (!handled && !ownMessage && frame && static_cast<CWnd*>(frame) != owner) handled = frame->OnCmdMsg(id, &ui);
    ApplyCmdState(a, ui, handled);
  });
}

bool CContextMenuManager::RouteCommand(UINT id, CWnd* owner, bool ownMessage) {
  if (!owner || !id) return false;
  CFrameWnd* frame = FrameOfWidget(owner->GetWidget());
  // The command may destroy the frame, so this guard is tested before the frame is used again.
  QPointer<QWidget> alive(frame);
  if (owner->OnCmdMsg(id, nullptr)) {
    if (alive) frame->UpdateCmdUI();
    return true;
  }
  if (ownMessage || !frame || static_cast<CWnd*>(frame) == owner) return false;
  return frame->RunCommand(id);
}

bool CContextMenuManager::ShowPopupMenu(UINT resId, const QPoint& screenPos, CWnd* owner, bool ownMessage,
                                        bool rightAlign) {
  return ShowPopupMenu(GetMenuById(resId), screenPos, owner, ownMessage, rightAlign);
}

bool CContextMenuManager::ShowPopupMenu(QMenu* menu, const QPoint& screenPos, CWnd* owner, bool ownMessage,
                                        bool rightAlign) {
  if (!menu || !owner) return false;
  // Only registered menus are accepted, as only they have the handler that routes the choice.
  auto it = std::find_if(menus_.begin(), menus_.end(), [menu](const auto& e) { return e.second == menu; });
  if (it == menus_.end()) return false;
  // Replaces the record of an earlier showing, so the choice goes to the latest owner.
  shown_[menu] = Shown{owner->GetWidget(), ownMessage};
  CFrameWnd* frame = FrameOfWidget(owner->GetWidget());
  if (auto* qv = dynamic_cast<CQVMenu*>(menu)) {
    qv->SetOwnerFrame(frame);
    if (frame) frame->OnShowPopupMenu(qv);
  }
  UpdateMenu(menu, owner, ownMessage);
  QPoint at = screenPos;
  // Measured after the update pass, which can change the width: at x 500 a menu 120 wide opens at
  // 380.
  if (rightAlign) at.rx() -= menu->sizeHint().width();
  // popup() returns at once, so true means shown, not that something was chosen.
  menu->popup(at);
  return true;
}

CContextMenuManager* GetContextMenuManager() {
  static CContextMenuManager* manager = new CContextMenuManager;  // lives as long as the process
  return manager;
}

}  // namespace qv
