/*
 * Feeds the address bar with folders and devices: the source sorts subfolders, names crumbs and
 * builds the crumb chain for phones and cameras, while the widget converts between crumb paths and
 * shell records. Device lookups go through ListShellDevices and FindShellDevice, which read the
 * mounts afresh on each call, so names and crumbs follow what is connected.
 */
#include "kxuilib/shell/shell_breadcrumb.h"

#include <QDir>

#include "kxuilib/lists/list_items.h"
#include "kxuilib/shell/shell_browser.h"
#include "platform/ui/ui_text.h"

namespace {
QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
}  // namespace

QStringList CShellBreadcrumbSource::GetSubFolders(const QString& path) {
  QStringList subs = CFileSystemBreadcrumbSource::GetSubFolders(path);
  std::sort(subs.begin(), subs.end(), [](const QString& a, const QString& b) {
    return CompareNaturalNoCase(reinterpret_cast<const WCHAR*>(a.utf16()), reinterpret_cast<const WCHAR*>(b.utf16())) < 0;
  });
  return subs;
}

QString CShellBreadcrumbSource::GetDisplayName(const QString& path) {
  // Both sides are cleaned so that a trailing slash does not stop the home folder from matching.
  if (QDir::cleanPath(path) == QDir::cleanPath(QDir::homePath())) return qv::UiTr(QStringLiteral("Home"));
  for (const ST_ShellDevice& d : ListShellDevices())
    if (QDir::cleanPath(Q(d.strPath)) == QDir::cleanPath(path)) return Q(d.strKey);
  return CFileSystemBreadcrumbSource::GetDisplayName(path);
}

QStringList CShellBreadcrumbSource::GetCrumbs(const QString& path) {
  QString p = QDir::cleanPath(path);
  // A device's folders: the computer, the device, then the folders on it.
  ST_ShellDevice d;
  TStringW w(reinterpret_cast<const WCHAR*>(p.utf16()));
  // A removable volume without bDevice falls through to the empty list below.
  if (FindShellDevice(w.c_str(), &d) && d.bDevice) {
    QString root = QDir::cleanPath(Q(d.strPath));
    QStringList out{QStringLiteral("/"), root};
    // With root /gvfs/mtp:x and path /gvfs/mtp:x/DCIM/100, rest is /DCIM/100 and the crumbs are /,
    // the root, /gvfs/mtp:x/DCIM and the full path.
    QString rest = p.mid(root.size());
    QString acc = root;
    for (const QString& part : rest.split('/', Qt::SkipEmptyParts)) {
      acc += "/" + part;
      out << acc;
    }
    return out;
  }
  return QStringList();
}

CBrowserShellBreadcrumb::CBrowserShellBreadcrumb(QWidget* parent) : qv::CBreadcrumb(parent) { SetSource(&source_); }

bool CBrowserShellBreadcrumb::SelectShellItem(const CShellCopyItem& item) {
  return !item.IsEmpty() && SelectPath(Q(item.m_strPath));
}

CShellCopyItem CBrowserShellBreadcrumb::GetSelectedShellItem() const {
  QString p = GetSelectedPath();
  TStringW w(reinterpret_cast<const WCHAR*>(p.utf16()));
  return CShellBrowser::ItemFromPath(w.c_str());
}

bool CBrowserShellBreadcrumb::SelectParent() {
  QStringList crumbs = GetCrumbPaths();
  // With fewer than two crumbs there is no entry at size() - 2 to choose.
  if (crumbs.size() < 2) return false;
  OnSelectionChanged(crumbs[crumbs.size() - 2]);
  return true;
}

TStringW GetPathFromIDL(const CShellCopyItem& item) { return item.m_strPath; }

bool CmpIDL(const CShellCopyItem& a, const CShellCopyItem& b) {
  return QDir::cleanPath(Q(a.m_strPath)) == QDir::cleanPath(Q(b.m_strPath));
}
