/*
 * Shows folders as a lazily read tree: the roots are built once, and a folder's children are read
 * from disk when it is expanded or when a path search passes through it. Each item carries its
 * path, kind, device key and read flag in data roles, and the other methods work from those. A
 * selection by the user passes selectionCommand, which may refuse it, then OnSelChanged, which
 * emits a signal and may open the folder in the target list. m_bSuppress keeps programmatic
 * selections silent, and reverting_ stops an undone expand from being handled again. The
 * favourites and devices branches can be rebuilt only after GetRootItems has created them.
 */
#include "kxuilib/shell/shell_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QHeaderView>
#include <QStandardPaths>

#include <algorithm>
#include <set>

#include "foundation/pathfunc.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/shell/shell_browser.h"
#include "platform/ui/skin.h"
#include "platform/ui/ui_text.h"
#include "platform/win/text.h"

namespace {

constexpr int kRolePath = Qt::UserRole;
constexpr int kRoleKind = Qt::UserRole + 1;
constexpr int kRoleDevice = Qt::UserRole + 2;
constexpr int kRoleIsDevice = Qt::UserRole + 3;
// Set by GetChildItems once a folder was read. An item that never had it reads as false, because
// an invalid QVariant converts to false.
constexpr int kRoleRead = Qt::UserRole + 4;
// Position of the record in favoriteStore_, so it holds only as long as the store keeps its order;
// ReloadFavorite makes the items anew for that reason.
constexpr int kRoleFavorite = Qt::UserRole + 5;

QIcon Icon(const char* name) { return QIcon(QString(":/kxuilib/png/%1.png").arg(name)); }

QString Q(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

// The folders inside path, names in natural order, hidden ones left out.
QStringList SubFolders(const QString& path) {
  QStringList out;
  std::string p = path.toUtf8().constData();
  DIR* d = opendir(p.c_str());
  if (!d) return out;
  while (struct dirent* de = readdir(d)) {
    // Leaves out "." and ".." together with the hidden folders; without this a folder would list
    // itself and its parent as children.
    if (de->d_name[0] == '.') continue;
    struct stat st;
    // Flag 0 makes fstatat follow symbolic links, so a link to a folder counts as a folder and a
    // dangling link is skipped. A link that leads back up does no harm, since only one level is
    // read at a time.
    if (fstatat(dirfd(d), de->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
    out << QString::fromUtf8(de->d_name);
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
    return CompareNaturalNoCase(reinterpret_cast<const WCHAR*>(a.utf16()), reinterpret_cast<const WCHAR*>(b.utf16())) < 0;
  });
  return out;
}

// Applies the same tests as SubFolders but stops at the first hit, so the expand arrow agrees with
// what an expand would list. Keep the two filters alike.
bool HasSubFolder(const QString& path) {
  std::string p = path.toUtf8().constData();
  DIR* d = opendir(p.c_str());
  if (!d) return false;
  bool found = false;
  while (!found) {
    struct dirent* de = readdir(d);
    if (!de) break;
    if (de->d_name[0] == '.') continue;
    struct stat st;
    found = fstatat(dirfd(d), de->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
  }
  closedir(d);
  return found;
}

// The root already ends in a slash: "/" and "usr" give "/usr", while "/usr" and "lib" give
// "/usr/lib".
QString Join(const QString& folder, const QString& name) { return folder.endsWith('/') ? folder + name : folder + "/" + name; }

}  // namespace

CKXShellTree::CKXShellTree(QWidget* parent) : QTreeWidget(parent), qv::CWnd(this) {
  setHeaderHidden(true);
  setColumnCount(1);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(20, 20));
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) { OnExpanded(it); });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) { OnCollapsed(it); });
  // An emptied selection reports nothing; only a newly selected item reaches OnSelChanged.
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (m_bSuppress || reverting_) return;
    QList<QTreeWidgetItem*> sel = selectedItems();
    if (!sel.isEmpty()) OnSelChanged(sel.first());
  });
  RegisterDeviceListener(GetSafeHwnd());
}

CKXShellTree::~CKXShellTree() { UnregisterDeviceListener(GetSafeHwnd()); }

void CKXShellTree::InitStyle(bool selectStart) {
  setRootIsDecorated(true);
  setAnimated(false);
  setExpandsOnDoubleClick(true);
  // A second InitStyle keeps the existing roots, and with them the expanded folders and the item
  // pointers others may hold.
  if (!built_) GetRootItems();
  if (selectStart && GetStartItem()) {
    m_bSuppress = true;
    setCurrentItem(GetStartItem());
    m_bSuppress = false;
  }
}

// Fills in a new item completely before attaching it, after which the tree owns it. For an item
// with a path this looks into the folder on disk, so adding many items costs one directory scan
// each.
QTreeWidgetItem* CKXShellTree::AddItem(QTreeWidgetItem* parent, const QString& text, const QString& path, int kind,
                                       const QIcon& icon, const CShellCopyItem* shell) {
  auto* it = new QTreeWidgetItem;
  it->setText(0, text);
  it->setIcon(0, icon);
  it->setData(0, kRolePath, path);
  it->setData(0, kRoleKind, kind);
  it->setToolTip(0, path);
  if (shell) {
    it->setData(0, kRoleDevice, Q(shell->m_strDevice.c_str()));
    it->setData(0, kRoleIsDevice, shell->m_bDevice);
  }
  // The arrow must be forced on because the children are not there yet; by default Qt shows none
  // for a childless item, and the user could not open it. The two branches have no path to probe,
  // so their rebuild methods correct the arrow when they turn out empty.
  const bool container = kind == QVSI_FAVORITES || kind == QVSI_DEVICES;
  if (container || (!path.isEmpty() && HasSubFolder(path)))
    it->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  else
    it->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  if (parent)
    parent->addChild(it);
  else
    addTopLevelItem(it);
  return it;
}

// clear() deletes the old items, so every root pointer is assigned again before the branches are
// filled. ReloadFavorite and RebuildDevices return at once while their branch pointer is null,
// which is why they come after the AddItem calls.
int CKXShellTree::GetRootItems() {
  m_bSuppress = true;
  clear();
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const QString home = QDir::homePath();
  pictures_ = AddItem(nullptr, qv::UiTr(QStringLiteral("Pictures")), pictures, QVSI_FIXED, Icon("TreePictures"));
  home_ = AddItem(nullptr, qv::UiTr(QStringLiteral("Home")), home, QVSI_FIXED, Icon("TreeHome"));
  favorites_ = AddItem(nullptr, qv::UiTr(QStringLiteral("Favorites")), QString(), QVSI_FAVORITES, Icon("TreeFavorites"));
  devices_ = AddItem(nullptr, qv::UiTr(QStringLiteral("Devices")), QString(), QVSI_DEVICES, Icon("TreeDevices"));
  computer_ = AddItem(nullptr, qv::UiTr(QStringLiteral("Computer")), QStringLiteral("/"), QVSI_COMPUTER,
                      Icon("TreeComputer"));
  favoriteStore_.Load();
  ReloadFavorite();
  RebuildDevices();
  devices_->setExpanded(devices_->childCount() > 0);
  built_ = true;
  m_bSuppress = false;
  return 1;
}

// Returns whether the item has children afterwards. The favourites and devices branches are filled
// by their own methods, and a folder already read is answered from the tree without touching the
// disk.
bool CKXShellTree::GetChildItems(QTreeWidgetItem* item) {
  if (!item) return false;
  const int kind = GetItemKind(item);
  if (kind == QVSI_FAVORITES || kind == QVSI_DEVICES) return item->childCount() > 0;
  if (item->data(0, kRoleRead).toBool()) return item->childCount() > 0;
  const QString path = item->data(0, kRolePath).toString();
  if (path.isEmpty()) return false;
  CShellCopyItem shell;
  GetItemShell(item, shell);
  const bool saved = m_bSuppress;
  m_bSuppress = true;
  for (const QString& name : SubFolders(path)) {
    // Each child inherits the device key of its parent, so the key travels down from the device
    // item one level per read. Below an ordinary folder the key is empty and no shell record is
    // passed.
    CShellCopyItem sub = shell;
    sub.m_strPath = W(Join(path, name));
    AddItem(item, name, Join(path, name), QVSI_FOLDER, Icon("TreeFolder"), shell.m_strDevice.IsEmpty() ? nullptr : &sub);
  }
  m_bSuppress = saved;
  item->setData(0, kRoleRead, true);
  // The folder may have lost its sub-folders since the arrow was set, so an empty result takes the
  // arrow away.
  if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  return item->childCount() > 0;
}

// A refused change is undone at once.
bool CKXShellTree::Refused(QTreeWidgetItem* item, bool expanded) {
  // setExpanded below emits the opposite signal, which comes back here before the first call ends.
  // A refused expand runs OnExpanded, setExpanded(false), OnCollapsed, then this line, which ends
  // the chain without asking the subclass again.
  if (reverting_) return true;
  if (!OnItemExpanding(item, expanded)) return false;
  reverting_ = true;
  item->setExpanded(!expanded);
  reverting_ = false;
  return true;
}

void CKXShellTree::OnExpanded(QTreeWidgetItem* item) {
  if (!Refused(item, true)) GetChildItems(item);
}

void CKXShellTree::OnCollapsed(QTreeWidgetItem* item) { Refused(item, false); }

// Asks the subclass before Qt changes the selection; NoUpdate leaves the old one in place, so
// itemSelectionChanged does not fire. The cast is needed because Qt declares this method const and
// the hook is not.
QItemSelectionModel::SelectionFlags CKXShellTree::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  auto* self = const_cast<CKXShellTree*>(this);
  if (!reverting_ && !m_bSuppress && index.isValid() && self->OnSelectionChanging(itemFromIndex(index)))
    return QItemSelectionModel::NoUpdate;
  return QTreeWidget::selectionCommand(index, event);
}

// The signal goes out first, so listeners hear of the selection even when navigation is off or no
// target list is set. The branch items have no path and open nothing.
void CKXShellTree::OnSelChanged(QTreeWidgetItem* item) {
  emit folderSelected(item);
  if (!m_bSelectNavigate || !target_) return;
  TStringW path = GetItemPath(item);
  if (!path.IsEmpty()) target_->UpdateFolder(item, 0);
}

int CKXShellTree::GetItemPath(WCHAR* path, QTreeWidgetItem* item) const {
  if (!path) return 0;
  path[0] = 0;
  TStringW p = GetItemPath(item);
  // A path of kMaxPathChars characters is refused too, since the terminator needs the last place.
  // The buffer was emptied above, so a caller gets an empty string and never a cut path.
  if (p.IsEmpty() || p.GetLength() >= kMaxPathChars) return 0;
  StrCopyW(path, p.c_str());
  return p.GetLength();
}

TStringW CKXShellTree::GetItemPath(QTreeWidgetItem* item) const {
  if (!item) return TStringW();
  return W(item->data(0, kRolePath).toString());
}

bool CKXShellTree::GetItemShell(QTreeWidgetItem* item, CShellCopyItem& out) const {
  out.Empty();
  if (!item) return false;
  out.m_strPath = GetItemPath(item);
  out.m_strDevice = W(item->data(0, kRoleDevice).toString());
  out.m_bDevice = item->data(0, kRoleIsDevice).toBool();
  // Climbs from the item to its root; the text of the device item on the way becomes the name.
  // Outside the devices branch the name stays as Empty() left it.
  for (QTreeWidgetItem* p = item; p; p = p->parent())
    if (GetItemKind(p) == QVSI_DEVICE) out.m_strName = W(p->text(0));
  return !out.m_strPath.IsEmpty();
}

// A null item gives -1, which matches no kind, so IsFavoriteItem accepts null.
int CKXShellTree::GetItemKind(QTreeWidgetItem* item) const { return item ? item->data(0, kRoleKind).toInt() : -1; }

QTreeWidgetItem* CKXShellTree::GetFixedItem(int which) const { return which == 1 ? pictures_ : which == 2 ? home_ : nullptr; }

// Picks the deepest starting item, then descends. For /home/u/Pictures/trip the candidates could
// be "/" (length 1), /home/u (7) and /home/u/Pictures (16); the last wins, and one step down finds
// trip.
QTreeWidgetItem* CKXShellTree::FindItemOfPath(const WCHAR* path, bool expand) {
  if (!path || !*path) return nullptr;
  QString target = QDir::cleanPath(Q(path));
  // The root whose folder holds the path most closely, then down one level at a time.
  QTreeWidgetItem* best = nullptr;
  int bestLen = -1;
  std::function<void(QTreeWidgetItem*)> consider = [&](QTreeWidgetItem* it) {
    QString p = it->data(0, kRolePath).toString();
    if (p.isEmpty()) return;
    QString c = QDir::cleanPath(p);
    // The added slash keeps /home/u from matching /home/u2. With equal lengths the first item
    // stays, so the Pictures root wins over a favourite for the same folder.
    if ((target == c || target.startsWith(c.endsWith('/') ? c : c + "/")) && c.size() > bestLen) {
      best = it;
      bestLen = c.size();
    }
  };
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = topLevelItem(i);
    consider(top);
    for (int k = 0; k < top->childCount(); ++k)
      if (GetItemKind(top) == QVSI_FAVORITES || GetItemKind(top) == QVSI_DEVICES) consider(top->child(k));
  }
  QTreeWidgetItem* it = best;
  while (it && QDir::cleanPath(it->data(0, kRolePath).toString()) != target) {
    // The children may not have been read yet, and the search needs them whether or not the item
    // is expanded.
    GetChildItems(it);
    QTreeWidgetItem* next = nullptr;
    for (int k = 0; k < it->childCount() && !next; ++k) {
      QString c = QDir::cleanPath(it->child(k)->data(0, kRolePath).toString());
      if (target == c || target.startsWith(c + "/")) next = it->child(k);
    }
    // Reached when the next folder does not exist or is hidden, since SubFolders does not list it.
    // Ancestors expanded so far stay open.
    if (!next) return nullptr;
    if (expand) {
      const bool saved = m_bSuppress;
      m_bSuppress = true;
      it->setExpanded(true);
      m_bSuppress = saved;
    }
    it = next;
  }
  return it;
}

// Only the ancestors are expanded, not the found item. m_bSuppress is set from notify rather than
// merely raised, so notify reports the change even if the caller had suppressed it; the old value
// returns afterwards.
bool CKXShellTree::SelectPath(const WCHAR* path, bool notify) {
  QTreeWidgetItem* it = FindItemOfPath(path, true);
  if (!it) return false;
  const bool saved = m_bSuppress;
  m_bSuppress = !notify;
  setCurrentItem(it);
  scrollToItem(it);
  m_bSuppress = saved;
  return true;
}

// ---- favourites

QIcon CKXShellTree::GetFavoriteIcon(int index) {
  if (index < 0 || index >= kFavoriteIconCount) index = 0;
  return QIcon(QString(":/kxuilib/png/Fav%1.png").arg(index));
}

ST_FavFolder* CKXShellTree::GetFavoriteRecord(QTreeWidgetItem* item) const {
  if (!IsFavoriteItem(item)) return nullptr;
  return favoriteStore_.GetAt(item->data(0, kRoleFavorite).toInt());
}

QTreeWidgetItem* CKXShellTree::AddFavoriteItemToTree(const ST_FavFolder* record, bool select) {
  if (!record || !favorites_) return nullptr;
  int index = favoriteStore_.IndexOf(record);
  if (index < 0) return nullptr;
  const bool saved = m_bSuppress;
  m_bSuppress = true;
  QTreeWidgetItem* it = AddItem(favorites_, Q(record->strName.c_str()), Q(record->strPath.c_str()), QVSI_FAVORITE,
                                GetFavoriteIcon(record->nIcon));
  it->setData(0, kRoleFavorite, index);
  favorites_->setExpanded(true);
  m_bSuppress = saved;
  // Runs after m_bSuppress was restored, so this selection is reported like one by the user unless
  // the caller suppresses it.
  if (select) setCurrentItem(it);
  return it;
}

// The old items go before the store is loaded, because the positions they carry refer to the old
// records. The new ones follow the store order.
void CKXShellTree::ReloadFavorite() {
  if (!favorites_) return;
  const bool saved = m_bSuppress;
  m_bSuppress = true;
  qDeleteAll(favorites_->takeChildren());
  favoriteStore_.Load();
  for (int i = 0; i < favoriteStore_.GetCount(); ++i) AddFavoriteItemToTree(favoriteStore_.GetAt(i), false);
  favorites_->setChildIndicatorPolicy(favorites_->childCount() ? QTreeWidgetItem::ShowIndicator
                                                               : QTreeWidgetItem::DontShowIndicator);
  m_bSuppress = saved;
}

// ---- devices

void CKXShellTree::RebuildDevices() {
  if (!devices_) return;
  const bool saved = m_bSuppress;
  m_bSuppress = true;
  // Kept as a path because the items are about to be deleted; a device with the same path is
  // selected again below, silently.
  QString current = currentItem() ? currentItem()->data(0, kRolePath).toString() : QString();
  std::set<QString> before;
  for (int i = 0; i < devices_->childCount(); ++i) before.insert(devices_->child(i)->data(0, kRolePath).toString());
  qDeleteAll(devices_->takeChildren());
  for (const ST_ShellDevice& d : ListShellDevices()) {
    CShellCopyItem shell(d.strPath.c_str(), d.strKey.c_str());
    shell.m_bDevice = d.bDevice;
    shell.m_strName = d.strKey;
    QTreeWidgetItem* it = AddItem(devices_, Q(d.strKey.c_str()), Q(d.strPath.c_str()), QVSI_DEVICE,
                                  Icon(d.bDevice ? "TreeCamera" : "TreeUsb"), &shell);
    // A path not listed before is the newcomer: with A known and A and B listed, devicePath1_
    // becomes B. When nothing is new it keeps its value, and on the first build the last device
    // listed wins.
    if (!before.count(Q(d.strPath.c_str()))) devicePath1_ = d.strPath;
    if (!current.isEmpty() && current == Q(d.strPath.c_str())) setCurrentItem(it);
  }
  devices_->setChildIndicatorPolicy(devices_->childCount() ? QTreeWidgetItem::ShowIndicator
                                                           : QTreeWidgetItem::DontShowIndicator);
  if (devices_->childCount()) devices_->setExpanded(true);
  devicePath0_ = GetDeviceMountFolder();
  m_bSuppress = saved;
}

LRESULT CKXShellTree::OnDeviceChange(UINT event, LPARAM) {
  if (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) RebuildDevices();
  return TRUE;
}

LRESULT CKXShellTree::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DEVICECHANGE) return OnDeviceChange(static_cast<UINT>(wParam), lParam);
  return qv::CWnd::WindowProc(msg, wParam, lParam);
}
