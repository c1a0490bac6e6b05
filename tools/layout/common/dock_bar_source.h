// CDockBarSource: the "Source Pictures" pane: a folder tree over the source
// picture list, in a splitter whose upper row keeps a third of the pane.
#pragma once

#include "kxuilib/base/docking_control_bar.h"
#include "kxuilib/shell/shell_tree.h"
#include "tools/layout/common/src_pic_listview.h"

class QSplitter;

// The pane's folder tree: a chosen folder opens in the pane's own list.
class CCombineShellTree : public CKXShellTree {
  Q_OBJECT
 public:
  explicit CCombineShellTree(QWidget* parent = nullptr) : CKXShellTree(parent) {}
  // Set while the tree changes its own selection: nothing opens.
  bool m_bBusy = false;

 protected:
  void OnSelChanged(QTreeWidgetItem* item) override;
};

class CDockBarSource : public CQVDockingControlBar {
 public:
  // target: the tool the list adds to (each pane its own).
  explicit CDockBarSource(ISourcePictureTarget* target = nullptr, QWidget* parent = nullptr);

  int OnCreate() override;
  // The splitter fills the pane; a new height gives the tree a third of it.
  void AdjustLayout();

  CCombineShellTree& Tree() { return m_wndTree; }
  CSrcPicListView& List() { return m_wndList; }
  QSplitter* Splitter() const { return m_pSplitter; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QSplitter* m_pSplitter = nullptr;
  CCombineShellTree m_wndTree;
  CSrcPicListView m_wndList;
  int m_nLastHeight = -1;
};
