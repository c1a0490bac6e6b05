// CBrowserShellBreadcrumb: the browser's address bar, a breadcrumb over the
// folders of the file system and the devices: a device's folders start at
// the device (its name as the first crumb after the computer), and the home
// folder is "Home".
#pragma once

#include "kxuilib/shell/shell_item.h"
#include "platform/ui/breadcrumb.h"

class CShellBreadcrumbSource : public qv::CFileSystemBreadcrumbSource {
 public:
  QStringList GetSubFolders(const QString& path) override;
  QString GetDisplayName(const QString& path) override;
  QStringList GetCrumbs(const QString& path) override;
};

class CBrowserShellBreadcrumb : public qv::CBreadcrumb {
  Q_OBJECT
 public:
  explicit CBrowserShellBreadcrumb(QWidget* parent = nullptr);
  // Shows the folder of a shell record.
  bool SelectShellItem(const CShellCopyItem& item);
  CShellCopyItem GetSelectedShellItem() const;
  // Chooses the crumb before the last one, as a click would; false at the top.
  bool SelectParent();

 private:
  CShellBreadcrumbSource source_;
};

// The path of a shell record, and whether two records name the same item.
TStringW GetPathFromIDL(const CShellCopyItem& item);
bool CmpIDL(const CShellCopyItem& a, const CShellCopyItem& b);
