// CMaterialView: the material pane's body, a drop-down of material folders
// over the thumbnail list of the chosen one. The folder names come from
// Data/Material/FileList.xml, fetched again from the server when it is older
// than the list's refresh interval. CFuncMaterialBar: the editor's pane.
#pragma once

#include <QWidget>

#include <vector>

#include "foundation/tstring.h"
#include "kxuilib/lists/res_listview.h"
#include "kxuilib/base/docking_control_bar.h"
#include "tools/effects/lists/material_listview.h"

class QComboBox;

// The folder names of a material list file in file order. Names that are not
// one plain path component (empty, "..", one holding a separator) are skipped.
std::vector<TStringW> ReadMaterialFolders(const WCHAR* path);

class CMaterialView : public QWidget {
 public:
  explicit CMaterialView(QWidget* parent = nullptr);
  // Builds the combo and the list and fills them; false when a part failed.
  bool Create();
  // The folder list refreshed (from the server when stale) and read again.
  void LoadFolders();
  void OnFolderChanged(int index);
  QComboBox* GetCombo() const { return m_pCombo; }
  CQVMaterialListView* GetList() const { return m_pList; }
  const std::vector<TStringW>& GetFolders() const { return m_folders; }
  TStringW FileListPath() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Layout();
  QComboBox* m_pCombo = nullptr;
  CQVMaterialListView* m_pList = nullptr;
  std::vector<TStringW> m_folders;
  int m_nComboHeight = 0;
  // Its own client: the list may be fetching a folder's list on its worker meanwhile.
  CDownloadResFileList m_folderList;
};

class CFuncMaterialBar : public CQVDockingControlBar {
 public:
  explicit CFuncMaterialBar(QWidget* parent = nullptr) : CQVDockingControlBar(parent) {}
  CMaterialView* GetView() const { return m_pView; }
  int OnCreate() override;

 private:
  CMaterialView* m_pView = nullptr;
};
