// What the browser's benchmarks share: a private home below the work folder
// and waiting until the list shows a folder.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "browser/picture_list.h"

namespace benchbrowser {

inline TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

// HOME and the XDG folders below work (emptied first); before the application exists.
inline void PrivateHome(const QString& work) {
  const QString home = work + "/home";
  QDir(work).removeRecursively();
  for (const char* sub : {"config", "data", "cache", "run"}) QDir().mkpath(home + "/" + sub);
  QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
}

inline bool WaitListed(const QString& folder, int count, int ms = 120000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    CPictureListView* list = gpPictureList;
    if (list && QString::fromUtf16(list->GetCurrentFolder().c_str()) == folder && !list->IsSearching() &&
        list->GetFileCount() == count)
      return true;
  }
  return false;
}

}  // namespace benchbrowser
