// The split tool's two panes beside the settings bar: the file list
// ("Batch") whose rows an export processes, with Add and Delete above it, and
// the preview of the piece grid or the crop rectangle.
#pragma once

#include <QStringList>

#include "kxuilib/base/docking_control_bar.h"

class CKXPreviewWnd;
class CMainFrameSplit;
class QTreeWidget;
namespace qv {
class CToolBar;
}

class CSplitListBar : public CQVDockingControlBar {
 public:
  explicit CSplitListBar(CMainFrameSplit* frame);

  int OnCreate() override;
  // A row numbered count + 1 with path; a path already there is added again.
  void AddFile(const QString& path);
  // The dialog "Add Picture": every chosen file a row; nothing is opened.
  void OnAdd();
  // The selected rows, else the last one, removed; the rest renumbered from 1.
  void OnDelete();
  bool CanDelete() const;
  // The row's picture shown in the window; a file that no longer loads says so.
  void OnItemClick(int row);

  int GetCount() const;
  QString GetPath(int row) const;
  QStringList GetPaths() const;
  QTreeWidget* GetList() const { return m_pList; }
  qv::CToolBar* GetToolBar() const { return m_pToolBar; }
  void TranslateTexts();

 private:
  void Renumber();
  CMainFrameSplit* m_pFrame;
  qv::CToolBar* m_pToolBar = nullptr;
  QTreeWidget* m_pList = nullptr;
};

class CSplitPreviewBar : public CQVDockingControlBar {
 public:
  explicit CSplitPreviewBar(QWidget* parent = nullptr);
  int OnCreate() override;
  CKXPreviewWnd* GetPreview() const { return m_pPreview; }

 private:
  CKXPreviewWnd* m_pPreview = nullptr;
};
