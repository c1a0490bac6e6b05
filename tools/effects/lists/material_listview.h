// CQVMaterialListView: the material pictures of one folder below
// Data/Material. A double click, or the item's add button, adds the picture
// as a new layer to the picture of whichever tool is the main window (the
// editor, the page tool or the effect tool); "Add" copies the user's own
// PNG and WebP files into the folder shown.
#pragma once

#include "kxuilib/lists/res_listview.h"

constexpr UINT kMaterialButtonAdd = 7008;

class CQVMaterialListView : public CQVResListView {
 public:
  explicit CQVMaterialListView(QWidget* parent = nullptr);
  // Its workers call the hooks below; they end before the members go.
  ~CQVMaterialListView() override { StopThreads(); }
  int OnCreate() override;
  bool LoadFileList(const WCHAR* folder) override;
  bool OnFileSearched(const WCHAR* path, DWORD& flags) override;
  bool OnItemDBClicked(int index) override;
  bool ItemAddBTClicked(int index) override { return OnItemDBClicked(index); }
  void RecalclayoutTagSize() override;
  bool IsRoot(const WCHAR* folder) override;
  bool OnToolBarItemClicked(UINT id) override;
  // "Add": the chosen files copied into the folder shown (a name there is
  // replaced), then the folder read again; false when cancelled.
  bool AddMaterialFiles();

  int m_nRefreshHours = 24;  // how old the folder list may be before it is fetched again
};

// The material folder list (Data/Material/FileList.xml) fetched again into
// localPath when it is older than hours (IsFileOlderThan). Its separators
// become the system's. 0 when fetched or current, else the HTTP status; a
// 404 counts as checked (the file's times set to now) so the next try waits.
int RefreshMaterialFileList(CDownloadResFileList& server, int hours, TStringW& localPath);
