// CQVShellTree: the browser's folder tree (gpFolderTree). Adds the gallery
// server node on the gallery's own machines, opens a selected folder in the
// list and the address bar, refuses changes while a batch runs, collapses
// with its children dropped, and toggles full screen on Enter.
#pragma once

#include "kxuilib/shell/shell_tree.h"

class CQVShellTree : public CKXShellTree {
  Q_OBJECT
 public:
  explicit CQVShellTree(QWidget* parent = nullptr);
  ~CQVShellTree() override;

  int GetRootItems() override;
  // Opens the folder of item in the list and the address bar.
  virtual void SelectItemFolder(QTreeWidgetItem* item);
  void TranslateUI();
  // Clears the selection without navigating (the list and the address bar moved).
  void ClearSelectionQuietly();
  // Selects item without navigating.
  void SelectQuietly(QTreeWidgetItem* item);
  QTreeWidgetItem* GetServerNode() const { return m_pServerNode; }
  bool IsChanging() const { return m_bChanging; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The machine names that get the server node (first three letters, any case).
  static bool HostHasServerNode(const QString& hostName);
  // The gallery's mirrored folders (the gallery client fills them).
  static TStringW GalleryDirRoot();

 protected:
  bool OnItemExpanding(QTreeWidgetItem* item, bool expanding) override;
  bool OnSelectionChanging(QTreeWidgetItem* item) override;
  void OnSelChanged(QTreeWidgetItem* item) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  QTreeWidgetItem* m_pServerNode = nullptr;
  bool m_bChanging = false;
};

extern CQVShellTree* gpFolderTree;
