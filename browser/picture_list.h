// CPictureListView: the browser's one thumbnail list (gpPictureList). This
// file holds how it enters folders (by path, by tree item, from the history,
// from a folder item), keeps the tree, the address bar and the tool bar in
// step, makes thumbnails and draws the hover buttons. Its commands live in
// browser/list/: file operations, tool launches, menus and view settings,
// picture actions and the export menu.
#pragma once

#include <QImage>

#include <memory>

#include <atomic>
#include <thread>
#include <vector>

#include "browser/gallery/quorvane_client.h"
#include "kxuilib/lists/download_list.h"
#include "foundation/tstring.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/work_runner.h"
#include "kxuilib/shell/import_engine.h"
#include "kxuilib/notices/progress.h"

struct ST_FavFolder;
class CBatchEngine;
class QMenu;

// The progress of the list's copies, forwarded to the program's progress dialog.
class CQuorvaneShowsShellCB : public CProgressCallBack {
 public:
  explicit CQuorvaneShowsShellCB(std::atomic<bool>* cancel) : m_pCancel(cancel) {}
  void SetRange(int count) override;
  void SetRange64(LONGLONG bytes) override;
  void SetPos(int index) override;
  void SetPos64(LONGLONG bytes) override;
  void Show(bool show) override;
  void SetText(LPCWSTR text) override;
  void Wait() override;
  void Finish() override;

 private:
  std::atomic<bool>* m_pCancel;
};

// The seven view values of one mode (local folders or the gallery).
struct ST_ListViewSetting {
  bool bShowFileName = true;
  bool bShowFileSize = false;
  bool bShowFileDate = false;
  int nAspect = 0;
  int nIconSize = QVLS_ICON_NORMAL;
  int nSortType = 0;
  bool bAscend = true;
};

// The default icon size for a primary screen this many pixels wide.
int DefaultIconSizeForWidth(int screenWidth);

// What the gallery client reports to the browser (the list opens the folder it names).
CQuorvaneClientUI* GalleryClientUI();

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
  // The Import item of a device's folders runs the import of that device.
  void OnSpecialItemClicked(int index, void* record) override;
  void OnDeviceImportClicked();
  void OnUpdateView() override;
  void OnFileItemClicked(int fileIndex, bool fullScreen) override;
  void OnHoverItem(int index) override;
  void OnIconLoadedUpdate(int index) override;
  void DrawFocusRect(QPainter& p, const QRect& rect, int index) override;
  void RecalclayoutTagSize() override;
  bool TestItemBTClicked(int index, const QPoint& pt) override;
  bool TestItemDrag(const QPoint& pt) override;
  bool LoadImageIcon(CQVListFile* item, const WCHAR* path, int index) override;
  bool BeginDrag() override;
  void OnDropFiles(const TStringList& paths, int itemIndex) override;
  void OnContextMenu(const QPoint& globalPos) override;
  void StopAll() override;
  void ResetSelectedCount() override;

  // ---- file operations (browser/list/list_file_ops.cpp)
  void OnNewFolder();
  void OnRename();
  void OnDelete();
  void OnCopy();
  void OnCut();
  void OnPaste();
  void OnSelectAll();
  void OnDeselect();
  void OnInvertSelection();
  void OnHide();
  // Counts again what the status bar shows.
  void RecountSelection();
  // The drop's work, with the dropped paths (also what a drop from outside gives).
  void DropFiles(const TStringList& paths, int itemIndex);

  // ---- tool launches (browser/list/list_tools.cpp)
  void LaunchToolsProgramForFile(const WCHAR* toolSwitch);
  void LaunchToolsProgram(const WCHAR* toolSwitch, int limit);
  void OnOpenInEditor();
  void OnResizeFromList();
  // The tool suite's program beside this one.
  TStringW GetToolsProgramPath() const;

  // ---- menus and view settings (browser/list/list_menus.cpp)
  virtual void TranslateMenuText();
  void LoadViewSettings();
  void SaveViewSettings();
  void OnViewDefault();
  bool IsSettingsDirty() const { return m_bSettingsDirty; }
  ST_ListViewSetting& GetOnlineSetting() { return m_online; }

  // ---- picture actions (browser/list/list_actions.cpp)
  void OnView(bool fullScreen);
  void OnOpenWith();
  void OnOpenFolderInExplorer();
  void OnOpenFolderInBrowser();
  void OnCopyPictureToClipboard();
  void OnCopyFileNames();
  void OnFileInformation();
  void SetWallpaperFromList(int style);
  // After asking, a copy of source becomes the wallpaper (the picture itself
  // is never rewritten); the list's command and the viewer's both use it.
  static void SetWallpaperFromFile(const WCHAR* source, int style, QWidget* owner);
  void CopyToWallpaperFolder();
  // Makes path the wallpaper in style (0 center .. 4 crop to fit).
  static bool ApplyWallpaperFile(const WCHAR* path, int style);

  // ---- export menu (browser/list/export_menu.cpp)
  void BuildExportMenu(bool favouriteMode);
  void SetLastOperation(const WCHAR* verb, const WCHAR* displayName);
  void LastOperate();
  void OnCopyToFolderCommand(UINT id);
  void OnMoveToFolderCommand(UINT id);
  void OnSelectFolderCommand(bool move);

  // Where the hover buttons are for an item (window coordinates).
  QRect GetEditButtonRect(int index);
  QRect GetMoreButtonRect(int index);
  QRect GetCheckButtonRect(int index);
  // The six hover-button pictures: check, edit, more; normal and hot.
  const QImage& GetButtonImage(int which) const { return m_imgButtons[which]; }

  // The navigation routine of the history, the address bar and folder items.
  bool GoToFolder(const WCHAR* path, DWORD flags);
  // The gallery's mirrored folders: the root and everything below it.
  bool IsGalleryPath(const WCHAR* path) const;
  // ---- gallery mode (browser/list/gallery_mode.cpp)
  // Enters a gallery folder (its pages are listed on a thread), or with an
  // empty path reads one more page of the present one.
  virtual bool EnterGalleryFolder(const WCHAR* path, DWORD flags);
  void RequestGalleryListing(const WCHAR* path, int wantedPages, DWORD flags);
  // The listing thread's result becomes items (message 3075).
  // error: the client's refusal of the answer (0 when none).
  void OnGalleryListed(const WCHAR* path, int error = 0);
  void SwitchBrowseMode(int mode) override;
  bool LoadPreviewImage(int fileIndex) override;
  bool OnShowFolderPreviewImage(int folderIndex) override;
  // Online: the downloaded picture of a file item (largest variant here).
  TStringW GetItemFullFileName(int index) override;
  CQuorvaneClient& GetGalleryClient() { return *m_pGallery; }
  // The Download More item's index, -1 when there is none.
  int GetDownloadMoreIndex() const { return m_nDownloadMore; }
  bool IsGalleryListing() const { return m_bListing.load(); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // True while a batch run is going (the batch side sets it).
  bool HasRunningBatch() const { return m_bBatchRunning; }
  void SetBatchRunning(bool running) { m_bBatchRunning = running; }
  // Stops a running batch and waits for it (the batch side owns the worker).
  virtual void StopBatchWorker();
  // The batch engine and the Batch menu's commands (browser/batch_*.cpp).
  CBatchEngine* GetBatchEngine() const { return m_pBatch.get(); }
  void RegisterBatchCommands();
  void SaveAsCommand(QWidget* owner);
  // The import rules the import wizard edits and the import follows.
  ST_QV_IMPORT_RULE m_importRule;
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

  // What the last copy or move sent where ("Last operate").
  int m_nLastKind = 0;  // 0 copy, 1 move
  TStringW m_strLastTarget;
  TStringW m_strLastDisplay;
  TStringW m_strLastVerb;
  // The paths of the last drag out.
  TStringSet m_setDrag;
  bool m_bSelectAllToggle = false;

 protected:
  void OnMouseMove(UINT flags, const QPoint& pt) override;
  void OnKeyDown(int key, UINT flags) override;
  void OnLButtonDown(UINT flags, const QPoint& pt) override;
  void OnLButtonUp(UINT flags, const QPoint& pt) override;
  void OnLButtonDblClk(UINT flags, const QPoint& pt) override;
  bool viewportEvent(QEvent* e) override;

 private:
  void RegisterCommands();
  bool NeedSelectionNotice(bool anyFile);
  void ShowSelectionNotice();
  void ShowNotice(const QString& text, int kind, const QPoint* at = nullptr);
  void ApplyViewSetting(const ST_ListViewSetting& s);
  void StoreLiveSetting(ST_ListViewSetting& s) const;
  void SetDirty() { m_bSettingsDirty = true; }
  bool IsFolderItem(int index) { return index >= 0 && index < GetFolderCount(); }
  // Copies or moves sources into target through the copy engine; the number that arrived.
  int TransferFiles(const TStringSet& sources, const WCHAR* target, bool move, bool renameOnCollision);

  bool m_bBatchRunning = false;
  std::unique_ptr<CBatchEngine> m_pBatch;
  int m_nFilesFound = 0;
  bool m_bSettingsDirty = false;
  ST_ListViewSetting m_local;
  ST_ListViewSetting m_online;
  bool m_bHotCheck = false, m_bHotEdit = false, m_bHotMore = false;
  QImage m_imgButtons[6];  // check, check hot, edit, edit hot, more, more hot
  QSize m_szCheck, m_szEdit, m_szMore;
  int64_t m_nLastSelSize = 0;
  int m_nLastSelCount = 0;
  CQuorvaneShowsShellCB m_shellCB{&m_bCopyCancel};

  // Gallery mode.
  void StopGalleryListing();
  std::unique_ptr<CQuorvaneClient> m_pGallery;
  qvwork::CWorkRunner m_listRunner;
  std::atomic<bool> m_bListStopped{false}, m_bListing{false};
  TStringW m_strListingPath;
  DWORD m_dwListFlags = 0;
  bool m_bHasListing = false;
  int m_nDownloadMore = -1;
  std::vector<std::unique_ptr<CQVOnlineFile>> m_onlineRecords;
};

// Button pictures of the hover item by the icon height: the resource ids and
// the edge each is loaded at (0 keeps the picture's own size).
struct ST_HoverButtonRes {
  UINT id;
  int edge;
};
// which: 0 check, 1 check hot, 2 edit, 3 edit hot, 4 more, 5 more hot.
ST_HoverButtonRes HoverButtonResource(int which, int iconHeight);

extern CPictureListView* gpPictureList;
