// The application object: the last command target of every chain, the
// holder of the main window and of the registry names the kit stores under.
#pragma once

#include <QPointer>
#include <QString>

#include "platform/ui/cmd_target.h"

namespace qv {

class CWnd;

class CWinApp : public CCmdTarget {
 public:
  // One application object per process; a second one is not made current.
  CWinApp();
  ~CWinApp() override;

  CWnd* GetMainWnd() const;
  void SetMainWnd(CWnd* wnd);

  // Settings live under HKCU\Software\<key>\<profile>.
  void SetRegistryKey(LPCWSTR key);
  void SetProfileName(LPCWSTR profile);
  // The base of what the kit stores for the window in use (its workspace).
  void SetRegistryBase(LPCWSTR base);
  QString GetRegistryBase() const { return registryBase_; }
  // "Software\<key>\<profile>" (no leading backslash).
  QString GetAppRegistryPath() const;

  // A frame that was the main window has been destroyed (the pointer is
  // already cleared). A program that ends with its main window quits here.
  virtual void OnMainWndDestroyed(CWnd* wnd) { (void)wnd; }

  CWnd* m_pMainWnd = nullptr;  // cleared when that window goes away

 private:
  QString registryKey_ = QStringLiteral("Nortaven");
  QString profileName_ = QStringLiteral("Quorvane");
  QString registryBase_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Where the kit stores under the registry: the application's path, or the
// suite's default when there is no application object.
QString AppRegistryPath();

}  // namespace qv
