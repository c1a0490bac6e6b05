// CKXShellTree: the folder tree of the browser and the layout tools. Roots:
// Pictures (fixed item 1), Home (fixed item 2), Favorites, Devices (removable
// volumes, phones and cameras) and Computer. Children are read when an item
// is first expanded. Subclasses may refuse an expand or a selection change
// and decide what a new selection opens; by default it opens in the target
// list. Device arrivals and removals come as WM_DEVICECHANGE.
#pragma once

#include <QIcon>
#include <QTreeWidget>

#include "foundation/tstring.h"
#include "kxuilib/shell/favorite_folder.h"
#include "kxuilib/shell/shell_item.h"
#include "platform/ui/wnd.h"

class CQVPicListView;

// Kinds of tree items.
enum QV_SHELL_ITEM_KIND {
  QVSI_FOLDER = 0,
  QVSI_FIXED = 1,        // Pictures, Home
  QVSI_FAVORITES = 2,    // the favourites branch
  QVSI_FAVORITE = 3,     // one favourite
  QVSI_DEVICES = 4,      // the devices branch
  QVSI_DEVICE = 5,       // one device or removable volume
  QVSI_COMPUTER = 6,
  QVSI_CUSTOM = 7,       // an item a subclass adds (a server node)
};

class CKXShellTree : public QTreeWidget, public qv::CWnd {
  Q_OBJECT
 public:
  explicit CKXShellTree(QWidget* parent = nullptr);
  ~CKXShellTree() override;

  // Looks, icons and the roots; selects the start item when asked.
  virtual void InitStyle(bool selectStart = false);
  // Builds the root items; 0 on failure.
  virtual int GetRootItems();
  // Reads the sub-folders of item (once, until it collapses with its children dropped).
  virtual bool GetChildItems(QTreeWidgetItem* item);

  // The folder of an item into path (kMaxPathChars); its length, 0 for an item without one.
  int GetItemPath(WCHAR* path, QTreeWidgetItem* item) const;
  TStringW GetItemPath(QTreeWidgetItem* item) const;
  // The item's shell record (path, and the device key below a device).
  bool GetItemShell(QTreeWidgetItem* item, CShellCopyItem& out) const;
  int GetItemKind(QTreeWidgetItem* item) const;
  QTreeWidgetItem* GetFixedItem(int which) const;  // 1 Pictures, 2 Home
  QTreeWidgetItem* GetStartItem() const { return GetFixedItem(1); }
  QTreeWidgetItem* GetFavoritesItem() const { return favorites_; }
  QTreeWidgetItem* GetDevicesItem() const { return devices_; }
  QTreeWidgetItem* GetComputerItem() const { return computer_; }
  // Finds (reading folders as needed) and selects the item of path; false
  // when no root holds it.
  bool SelectPath(const WCHAR* path, bool notify = true);
  QTreeWidgetItem* FindItemOfPath(const WCHAR* path, bool expand);

  // ---- favourites
  CFavoriteFolder& GetFavorites() { return favoriteStore_; }
  bool IsFavoriteItem(QTreeWidgetItem* item) const { return GetItemKind(item) == QVSI_FAVORITE; }
  ST_FavFolder* GetFavoriteRecord(QTreeWidgetItem* item) const;
  QTreeWidgetItem* AddFavoriteItemToTree(const ST_FavFolder* record, bool select);
  // Reads the favourites again and rebuilds their branch.
  void ReloadFavorite();
  static QIcon GetFavoriteIcon(int index);

  // ---- devices
  virtual LRESULT OnDeviceChange(UINT event, LPARAM data);
  // Paths kept for the import rule of the browser: the folder devices are
  // mounted under, and the device that arrived last.
  const TStringW& GetDevicePath(int which) const { return which == 0 ? devicePath0_ : devicePath1_; }

  // A new selection opens in this list (when the subclass does not take it).
  void SetTargetList(CQVPicListView* list) { target_ = list; }
  CQVPicListView* GetTargetList() const { return target_; }
  // While clear, a selection does not open anything.
  bool m_bSelectNavigate = true;
  // Set around programmatic changes: selections are not reported.
  bool m_bSuppress = false;

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 signals:
  void folderSelected(QTreeWidgetItem* item);

 protected:
  // true refuses the expand (expanding true) or collapse.
  virtual bool OnItemExpanding(QTreeWidgetItem* item, bool expanding) { return false; }
  // true refuses a change of the selection to item.
  virtual bool OnSelectionChanging(QTreeWidgetItem* item) { return false; }
  // A new selection; the base opens it in the target list.
  virtual void OnSelChanged(QTreeWidgetItem* item);
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& text, const QString& path, int kind,
                           const QIcon& icon, const CShellCopyItem* shell = nullptr);
  void RebuildDevices();
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;

 private:
  bool Refused(QTreeWidgetItem* item, bool expanded);
  void OnExpanded(QTreeWidgetItem* item);
  void OnCollapsed(QTreeWidgetItem* item);

  CFavoriteFolder favoriteStore_;
  QTreeWidgetItem* pictures_ = nullptr;
  QTreeWidgetItem* home_ = nullptr;
  QTreeWidgetItem* favorites_ = nullptr;
  QTreeWidgetItem* devices_ = nullptr;
  QTreeWidgetItem* computer_ = nullptr;
  CQVPicListView* target_ = nullptr;
  TStringW devicePath0_, devicePath1_;
  bool reverting_ = false;
  bool built_ = false;
};
