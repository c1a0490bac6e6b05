/*
 * Keeps the first application object constructed in gApp, where the free functions look up the
 * main window and the registry path.
 */
#include "platform/ui/win_app.h"

#include "platform/ui/ui_text.h"

namespace qv {

namespace {
CWinApp* gApp = nullptr;
}

CWinApp::CWinApp() {
  if (!gApp) gApp = this;
}

// A second object leaves gApp alone when it goes; only the current one clears it.
CWinApp::~CWinApp() {
  if (gApp == this) gApp = nullptr;
}

CWnd* CWinApp::GetMainWnd() const { return m_pMainWnd; }
void CWinApp::SetMainWnd(CWnd* wnd) { m_pMainWnd = wnd; }

// Null or empty keeps the name already set, so the path gets no empty part.
void CWinApp::SetRegistryKey(LPCWSTR key) {
  if (key && *key) registryKey_ = QStr(key);
}

void CWinApp::SetProfileName(LPCWSTR profile) {
  if (profile && *profile) profileName_ = QStr(profile);
}

void CWinApp::SetRegistryBase(LPCWSTR base) { registryBase_ = QStr(base); }

QString CWinApp::GetAppRegistryPath() const {
  return QStringLiteral("Software\\") + registryKey_ + QLatin1Char('\\') + profileName_;
}

CWinApp* AfxGetApp() { return gApp; }
CWnd* AfxGetMainWnd() { return gApp ? gApp->m_pMainWnd : nullptr; }

QString AppRegistryPath() {
  return gApp ? gApp->GetAppRegistryPath() : QStringLiteral("Software\\Nortaven\\Quorvane");
}

}  // namespace qv
