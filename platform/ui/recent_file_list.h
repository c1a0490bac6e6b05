// The recent-file list: paths under the application's registry key, shown as
// commands firstId, firstId + 1, … in a menu.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/win/wintypes.h"

class QMenu;

namespace qv {

class CFrameWnd;

class CRecentFileList {
 public:
  CRecentFileList(UINT firstId, const QString& section, const QString& entryFormat, int size);

  int GetSize() const { return static_cast<int>(files_.size()); }
  int GetMaxSize() const { return max_; }
  QString operator[](int index) const { return index >= 0 && index < files_.size() ? files_[index] : QString(); }
  // The path goes on top; a path already listed moves there.
  void Add(const QString& path);
  void Remove(int index);
  int Find(const QString& path) const { return files_.indexOf(path); }

  // Under HKCU\<application path>\<section>, values "File1" … (entry format "File%1").
  bool ReadList();
  bool WriteList() const;

  // Shows the entries in place of the item firstId of menu (texts "&1 path");
  // with none, that item reads emptyText.
  bool UpdateMenu(CFrameWnd* frame, QMenu* menu, const QString& emptyText) const;

 private:
  QString KeyPath() const;

  UINT firstId_;
  QString section_;
  QString entryFormat_;
  int max_;
  QStringList files_;
};

}  // namespace qv
