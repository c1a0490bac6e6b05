// CPictureListView: the browser's one thumbnail list (gpPictureList). This
// part holds how it enters folders (by path, by tree item, from the history,
// from a folder item) and keeps the tree, the address bar and the tool bar in
// step; the file operations, menus and picture commands join it later.
#pragma once

#include "foundation/tstring.h"
#include "kxuilib/lists/pic_listview.h"

struct ST_FavFolder;

class CPictureListView : public CQVPicListView {
  Q_OBJECT
 public:
  explicit CPictureListView(QWidget* parent = nullptr);
  ~CPictureListView() override;

  int OnCreate() override;
  DWORD GetFolderAttr(const WCHAR* path) override;
  bool Refresh(DWORD flags) override;
  bool EnterFolder(int index) override;
  bool UpdateFolder(QTreeWidgetItem* treeItem, DWORD flags) override;
  bool UpdateFolder(const WCHAR* path, DWORD flags) override;
  bool IsOperateDisabled(bool notify) override;
  void UpdateCtrlState() override;
  bool OnFileSearched(const WCHAR* path, DWORD& flags) override;
  void OnEndFolderSearch() override;
  void OnUpdateView() override;
  void OnFileItemClicked(int fileIndex, bool fullScreen) override;

  // The navigation routine of the history, the address bar and folder items.
  bool GoToFolder(const WCHAR* path, DWORD flags);
  // The gallery's mirrored folders: the root and everything below it.
  bool IsGalleryPath(const WCHAR* path) const;
  // Entered by the gallery client once it lands; false until then.
  virtual bool EnterGalleryFolder(const WCHAR* path, DWORD flags);
  // True while a batch run is going (the batch side sets it).
  bool HasRunningBatch() const { return m_bBatchRunning; }
  void SetBatchRunning(bool running) { m_bBatchRunning = running; }
  // Stops a running batch and waits for it (the batch side owns the worker).
  virtual void StopBatchWorker();
  // The search filter: the pictures, and the videos when shown.
  void BuildSearchFilter();

  bool m_bFolderWritable = false;
  ST_FavFolder* m_pFavorite = nullptr;
  int64_t m_nOpeningTime = 0;
  bool m_bOnlineMode = false;
  bool m_bFixedDrive = true;
  bool m_bShowVideo = true;
  TStringW m_strVideoFilter;
  TStringW m_strGalleryRoot;
  // Index (among all items) of the pending command-line picture once found.
  int m_nPendingFileIndex = -1;

 private:
  bool m_bBatchRunning = false;
  int m_nFilesFound = 0;
};

extern CPictureListView* gpPictureList;
