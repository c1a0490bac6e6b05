// Saving and restoring a frame's bars and panes under its workspace base.
#include <QDockWidget>
#include <QToolBar>
#include <QVariant>

#include <vector>

#include "platform/ui/frame_wnd.h"
#include "platform/ui/reg_store.h"
#include "platform/ui/win_app.h"

namespace qv {

namespace {

constexpr int kLayoutVersion = 1;
const char kNoSave[] = "qvNoSave";  // a pane left out of the saved layout
const char kShownOnLoad[] = "qvShownOnLoad";

QString LayoutKey(const QString& base) { return AppRegistryPath() + QLatin1Char('\\') + base + QStringLiteral("\\Workspace"); }

}  // namespace

bool CFrameWnd::SaveLayout() {
  if (workspaceBase_.isEmpty()) return false;
  // Panes that do not persist are nameless while the state is taken.
  std::vector<std::pair<QDockWidget*, QString>> hidden;
  for (QDockWidget* d : findChildren<QDockWidget*>()) {
    if (d->property(kNoSave).toBool()) {
      hidden.emplace_back(d, d->objectName());
      d->setObjectName(QString());
    }
  }
  QByteArray state = saveState(kLayoutVersion);
  for (auto& [d, name] : hidden) d->setObjectName(name);
  return RegWriteBinary(LayoutKey(workspaceBase_), QStringLiteral("Layout"), state);
}

bool CFrameWnd::LoadLayout() {
  if (workspaceBase_.isEmpty()) return false;
  QByteArray state;
  if (!RegReadBinary(LayoutKey(workspaceBase_), QStringLiteral("Layout"), state) || state.isEmpty()) return false;
  // Qt checks the whole state before it applies any of it, so a damaged one
  // leaves the layout that OnCreate built.
  if (!restoreState(state, kLayoutVersion)) return false;
  for (QToolBar* t : findChildren<QToolBar*>())
    if (t->property(kShownOnLoad).toBool()) t->show();
  return true;
}

void CFrameWnd::KeepShownOnLoad(QWidget* bar) {
  if (bar) bar->setProperty(kShownOnLoad, true);
}

}  // namespace qv
