/*
 * Ties the folder tree to the picture list, the address bar and the tool bars through their global
 * pointers, which are tested for null because each may be absent. Before a change, the
 * OnItemExpanding and OnSelectionChanging hooks can refuse it by returning true; after one,
 * OnSelChanged passes the item on, and SelectItemFolder does the navigating. Two flags stop
 * echoes: m_bSuppress is set while the tree alters its own items or selection, and m_bChanging
 * keeps SelectItemFolder from running inside itself.
 */
#include "browser/folder_tree.h"

#include <QContextMenuEvent>
#include <QSysInfo>
#include <QKeyEvent>

#include "browser/browser_toolbar.h"
#include "browser/main_frame.h"
#include "browser/pane_view.h"
#include "browser/picture_list.h"
#include "core/nrcore.h"
#include "browser/quorvane_shows_app.h"
#include "core/qvfolder.h"
#include "foundation/pathfunc.h"
#include "platform/ui/menu.h"
#include "platform/ui/toolbar_images.h"

CQVShellTree* gpFolderTree = nullptr;

namespace {
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT DBT_DEVICEARRIVAL = 0x8000;
// The base's mark of an item whose sub-folders were read.
constexpr int kRoleChildrenRead = Qt::UserRole + 4;
QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
}  // namespace

CQVShellTree::CQVShellTree(QWidget* parent) : CKXShellTree(parent) {
  gpFolderTree = this;
  // Mouse moves must arrive with no button held, or mouseMoveEvent could not collapse the tool bar
  // on hovering.
  setMouseTracking(true);
}

CQVShellTree::~CQVShellTree() {
  // A tree created later may have taken the pointer over; then it is left alone.
  if (gpFolderTree == this) gpFolderTree = nullptr;
}

bool CQVShellTree::HostHasServerNode(const QString& hostName) {
  if (hostName.size() < 3) return false;
  return hostName.left(3).toLower() == QString::fromLatin1(kServerHostPrefix);
}

TStringW CQVShellTree::GalleryDirRoot() {
  TStringW root = GetQVFolder(QV_FOLDER_CACHE, false, false, false);
  root += u"/Dir";
  return root;
}

int CQVShellTree::GetRootItems() {
  // Dropped before the base builds its roots, so no old item is kept if that fails.
  m_pServerNode = nullptr;
  if (!CKXShellTree::GetRootItems()) return 0;
  if (HostHasServerNode(QSysInfo::machineHostName())) {
    // The first root: created after the base's, moved to the top.
    const bool saved = m_bSuppress;
    m_bSuppress = true;
    m_pServerNode = AddItem(nullptr, ShowsTr(u"Quorvane Server"), Q(GalleryDirRoot()), QVSI_CUSTOM,
                            qv::LoadIconResource(333));
    // takeTopLevelItem detaches the item without deleting it, so the same item can go back in at
    // index 0.
    takeTopLevelItem(indexOfTopLevelItem(m_pServerNode));
    insertTopLevelItem(0, m_pServerNode);
    m_pServerNode->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_bSuppress = saved;
  }
  return 1;
}

void CQVShellTree::TranslateUI() {
  if (QMenu* m = qv::GetContextMenuManager()->GetMenuById(IDR_SHELL_TREE_MENU))
    qv::SetMenuItemText(m, ID_OPEN_FOLDER_SYSTEM, ShowsTr(u"Open Folder") + QStringLiteral(" - ") + ShowsTr(u"File Manager"));
}

void CQVShellTree::ClearSelectionQuietly() {
  const bool saved = m_bSuppress;
  // The old value of m_bSuppress is restored at the end rather than false, so a call made while it
  // is already set does not switch it off for the caller.
  m_bSuppress = true;
  m_bChanging = true;
  clearSelection();
  setCurrentItem(nullptr);
  m_bChanging = false;
  m_bSuppress = saved;
}

void CQVShellTree::SelectQuietly(QTreeWidgetItem* item) {
  const bool saved = m_bSuppress;
  m_bSuppress = true;
  setCurrentItem(item);
  m_bSuppress = saved;
}

bool CQVShellTree::OnItemExpanding(QTreeWidgetItem* item, bool expanding) {
  if (gpPictureList && gpPictureList->IsOperateDisabled(true)) return true;
  QTreeWidgetItem* selected = currentItem();
  if (!expanding) {
    // If the selection lies anywhere below the collapsing item, it moves up to that item first:
    // the children are deleted next, and the current item would go with them.
    for (QTreeWidgetItem* p = selected ? selected->parent() : nullptr; p; p = p->parent()) {
      if (p == item) {
        setCurrentItem(item);
        break;
      }
    }
    // Read again on the next expand.
    const int kind = GetItemKind(item);
    if (kind != QVSI_FAVORITES && kind != QVSI_DEVICES) {
      const bool saved = m_bSuppress;
      m_bSuppress = true;
      // takeChildren only detaches the children, so they are deleted here. The indicator must be
      // forced on, since an item without children would otherwise lose its arrow and could not be
      // expanded again.
      qDeleteAll(item->takeChildren());
      item->setData(0, kRoleChildrenRead, false);
      item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
      m_bSuppress = saved;
    }
    return false;
  }
  if (item != selected) setCurrentItem(item);
  if (item == m_pServerNode) {
    TStringW index = GalleryDirRoot();
    index += u"/PicDir.xml";
    // Without a folder list yet the gallery client fetches one, and the list opens it.
    if (!IsFile(index.c_str()) && theShowsApp) {
      theShowsApp->m_bGalleryRefreshAsked = true;
      // The age follows the gallery client's rule, so the default of 24 means hours.
      if (gpPictureList) gpPictureList->GetGalleryClient().StartRefreshThread(theCfg.GetInt(u"Gallery", u"MaxAge", 24));
    }
  }
  return false;
}

bool CQVShellTree::OnSelectionChanging(QTreeWidgetItem*) {
  if (gpPictureList && gpPictureList->IsOperateDisabled(false)) return true;
  return gpFolderBar && gpFolderBar->IsSelectionLocked();
}

void CQVShellTree::OnSelChanged(QTreeWidgetItem* item) {
  emit folderSelected(item);
  if (gpFolderBar) gpFolderBar->OnTreeSelChanged(item);
}

// A gallery path is opened even when the tree is hidden; another folder needs the tree visible.
// The address bar follows only after the list accepted the folder, so the two do not drift apart.
// An item without a path does nothing.
void CQVShellTree::SelectItemFolder(QTreeWidgetItem* item) {
  if (m_bChanging || !m_bSelectNavigate || !gpPictureList || !item) return;
  m_bChanging = true;
  TStringW path = GetItemPath(item);
  if (!path.IsEmpty() && gpPictureList->IsGalleryPath(path.c_str())) {
    if (gpPictureList->EnterGalleryFolder(path.c_str(), 0) && gpAddressBar) {
      gpAddressBar->SetChanging(true);
      gpAddressBar->SelectPath(Q(path));
      gpAddressBar->SetChanging(false);
    }
  } else if (isVisible() && !path.IsEmpty()) {
    if (gpPictureList->UpdateFolder(item, 0)) {
      if (gpAddressBar) {
        gpAddressBar->SetChanging(true);
        CShellCopyItem shell;
        // An item on a device is handed over as a shell item, which carries the device as well as
        // the path.
        if (GetItemShell(item, shell) && !shell.m_strDevice.IsEmpty())
          gpAddressBar->SelectShellItem(shell);
        else
          gpAddressBar->SelectPath(Q(path));
        gpAddressBar->SetChanging(false);
      }
    }
  }
  m_bChanging = false;
}

LRESULT CQVShellTree::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DEVICECHANGE && gpAddressBar && gpPictureList) {
    const QString shown = gpAddressBar->GetSelectedPath();
    if (shown == Q(GetDevicePath(0)) || shown == Q(GetDevicePath(1))) {
      gpAddressBar->SetChanging(true);
      gpAddressBar->SelectPath(shown);
      gpAddressBar->SetChanging(false);
      gpPictureList->Refresh(0);
    }
  }
  // The queued call runs once control is back in the event loop, so after the base has handled the
  // message below. The app pointer is tested again because it may be gone by then, and Qt drops
  // the call if the tree is destroyed first.
  if (msg == WM_DEVICECHANGE && wParam == DBT_DEVICEARRIVAL && theShowsApp) {
    // After the tree has taken the device in.
    QMetaObject::invokeMethod(this, [] { if (theShowsApp) theShowsApp->BackupReminder(); }, Qt::QueuedConnection);
  }
  return CKXShellTree::WindowProc(msg, wParam, lParam);
}

void CQVShellTree::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && gpMainFrame) {
    gpMainFrame->OnFullScreen();
    return;
  }
  CKXShellTree::keyPressEvent(e);
}

void CQVShellTree::mouseMoveEvent(QMouseEvent* e) {
  // Auto-collapse is switched on again after CollapseRow, so the next expanded row collapses on
  // hovering too.
  if (gpToolBar && gpToolBar->IsExpanded() && gpToolBar->IsAutoCollapse()) {
    gpToolBar->CollapseRow();
    gpToolBar->SetAutoCollapse(true);
  }
  CKXShellTree::mouseMoveEvent(e);
}

void CQVShellTree::contextMenuEvent(QContextMenuEvent* e) {
  qv::GetContextMenuManager()->ShowPopupMenu(IDR_SHELL_TREE_MENU, e->globalPos() - QPoint(20, 10), this);
}
