/*
 * Keeps paths with the newest first, stores them as numbered registry strings and puts them into a
 * menu as a run of actions. Add and Remove change only the list in memory; WriteList stores it and
 * UpdateMenu shows it.
 */
#include "platform/ui/recent_file_list.h"

#include <QAction>
#include <QMenu>

#include "platform/ui/frame_wnd.h"
#include "platform/ui/reg_store.h"
#include "platform/ui/win_app.h"

namespace qv {

CRecentFileList::CRecentFileList(UINT firstId, const QString& section, const QString& entryFormat, int size)
    : firstId_(firstId), section_(section), entryFormat_(entryFormat), max_(size > 0 ? size : 1) {}

void CRecentFileList::Add(const QString& path) {
  if (path.isEmpty()) return;
  // Taken out first, so that a known path moves and is not counted twice. With room for four,
  // adding C to A B C D gives C A B D, and adding E to that drops D.
  files_.removeAll(path);
  files_.prepend(path);
  while (files_.size() > max_) files_.removeLast();
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < files_.size()) files_.removeAt(index);
}

QString CRecentFileList::KeyPath() const { return AppRegistryPath() + QLatin1Char('\\') + section_; }

bool CRecentFileList::ReadList() {
  files_.clear();
  for (int i = 0; i < max_; ++i) {
    QString path;
    // Missing, empty and repeated values are skipped, so the entries after a gap move up.
    if (RegReadString(KeyPath(), entryFormat_.arg(i + 1), path) && !path.isEmpty() && !files_.contains(path))
      files_.append(path);
  }
  return true;
}

bool CRecentFileList::WriteList() const {
  bool ok = true;
  for (int i = 0; i < max_; ++i) {
    QString name = entryFormat_.arg(i + 1);
    // Values past the end are removed, or ReadList would bring old entries back. A failed write
    // does not stop the others.
    if (i < files_.size())
      ok = RegWriteString(KeyPath(), name, files_[i]) && ok;
    else
      RegRemoveValue(KeyPath(), name);  // a missing value is what we want
  }
  return ok;
}

bool CRecentFileList::UpdateMenu(CFrameWnd* frame, QMenu* menu, const QString& emptyText) const {
  if (!frame || !menu) return false;
  // The place of the first entry holds the list.
  int place = -1;
  const QList<QAction*> items = menu->actions();
  for (int i = 0; i < items.size(); ++i) {
    UINT id = items[i]->data().toUInt();
    if (id >= firstId_ && id < firstId_ + UINT(max_)) {
      if (place < 0) place = i;
      menu->removeAction(items[i]);
    }
  }
  if (place < 0) return false;
  // Nothing before place was removed, so the index still fits the shortened menu.
  QAction* before = place < menu->actions().size() ? menu->actions().at(place) : nullptr;
  int shown = files_.isEmpty() ? 1 : static_cast<int>(files_.size());
  for (int i = 0; i < shown; ++i) {
    QAction* a = frame->GetAction(firstId_ + UINT(i));
    // The path goes in last, so a "%1" inside it stays as it is. A first entry "a&b" reads "&1
    // a&&b", which keeps its ampersand from becoming a shortcut.
    a->setText(files_.isEmpty() ? emptyText : QStringLiteral("&%1 %2").arg(i + 1).arg(QString(files_[i]).replace(QLatin1Char('&'), QLatin1String("&&"))));
    menu->insertAction(before, a);
  }
  return true;
}

}  // namespace qv
