// CPicFileInfoBar: the file information pane. For one file it shows a
// preview and the file's facts (name, folder, size, type, picture size and
// depth, times) with what its EXIF block tells (camera, exposure, date
// taken); for several items their count and total size.
#pragma once

#include <QString>
#include <QStringList>

#include "foundation/tlist.h"
#include "foundation/tstring.h"
#include "kxuilib/base/docking_control_bar.h"

class CKXImageStatic;
class CQVListFile;
class QLabel;
class QTreeWidget;

class CPicFileInfoBar : public CQVDockingControlBar {
  Q_OBJECT
 public:
  explicit CPicFileInfoBar(QWidget* parent = nullptr);

  // The facts of the file at path, shown under shownPath when given (a
  // temporary copy of a device file shows as the device's item). False when
  // the file cannot be read; the pane then says so.
  bool ShowFileInfoBar(const WCHAR* path, const WCHAR* shownPath = nullptr);
  // A list item's facts from its record (no disk access beyond the EXIF block).
  bool ShowListFile(const CQVListFile* record, const WCHAR* folder);
  // Several items: how many, and their total size (folders with their content).
  void ShowMultiItemInfo(const TStringList& paths);
  void ClearInfo();

  // What the pane shows: the translated label's value, empty when absent.
  QString GetFact(const QString& label) const;
  QStringList GetLabels() const;
  CKXImageStatic* GetPreview() const { return preview_; }
  QString GetTitle() const;

 private:
  void AddFact(const QString& label, const QString& value);
  void Begin(const QString& title);

  QWidget* body_;
  QLabel* title_;
  CKXImageStatic* preview_;
  QTreeWidget* facts_;
};
