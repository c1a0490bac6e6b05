// CQVPicListView: the base of every thumbnail list. It owns the item store
// (the listed folder with its sub-folder and file records), the folder search
// on a worker, sorting, layout, drawing, scrolling, selection, hover, tool
// tips, the thumbnail loader and the clipboard sets; subclasses answer the
// item questions themselves (GetItem, GetItemCount …) or let the store do it.
//
// Threads: the folder search calls OnFileSearched and OnGetFileInfo on its
// worker; the loader calls LoadImageIcon, LoadPreviewImage and
// OnShowFolderPreviewImage on its workers. Everything else, and every widget
// call, runs on the window's thread. Workers change the store only under the
// list lock and report by posted messages; the window thread holds the lock
// only for short reads.
//
// Messages: 0xC00 redraws from the store (OnUpdateView); 3073 adds files that
// appeared in the current folder; 3092 shows (wParam 1) or hides the loading
// animation.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/tmap.h"
#include "foundation/tstring.h"
#include "kxuilib/lists/animate_image.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/shell/shell_item.h"
#include "platform/ui/wnd.h"

class CKXShellTree;
class CShellBrowser;
class QTreeWidgetItem;
class QDrag;

namespace qvlist {
class CFolderSearch;
class CThumbLoader;
}  // namespace qvlist

// Messages of the lists.
constexpr UINT QVLM_UPDATE_VIEW = 0x0C00;
constexpr UINT QVLM_NEW_FILES = 0x0C01;
constexpr UINT QVLM_LOADING = 0x0C14;

// Icon sizes 0 (smallest) .. 4 (largest); 5 re-applies the present size.
enum QV_LS_ICON_SIZE { QVLS_ICON_SMALLEST = 0, QVLS_ICON_SMALL, QVLS_ICON_NORMAL, QVLS_ICON_LARGE, QVLS_ICON_LARGEST };
constexpr int kIconSizeCount = 5;
constexpr int kIconSizeCurrent = 5;
// The thumbnail box of an icon size.
QSize GetIconSizeBox(int iconSize);

// The panes' list ground: the window face with each channel c made c / 2 + 64.
QColor GetPaneListFaceColor();

// Flags of UpdateFolder and Refresh.
enum : DWORD {
  QVUF_KEEP_POSITION = 1,  // re-entering the same folder keeps scroll and selection
  QVUF_SHELL = 2,          // entered through the shell (a removable volume or device)
  QVUF_FAVORITE = 8,       // the folder is a favourite
};

// Browse modes of SwitchBrowseMode.
enum : int { QVBM_LOCAL = 0, QVBM_DEVICE = 1, QVBM_ONLINE = 2 };

class CQVPicListView : public QAbstractScrollArea, public qv::CWnd {
  Q_OBJECT
 public:
  typedef std::recursive_mutex ListMutex;

  explicit CQVPicListView(QWidget* parent = nullptr);
  ~CQVPicListView() override;

  // Makes the window a child of parent (id becomes its object name) and runs
  // OnCreate; false when OnCreate returns -1.
  bool Create(QWidget* parent, UINT id = 0);
  // The window's creation: -1 fails it. Subclasses call the base first.
  virtual int OnCreate();

  // ---- the item questions (the store answers by default)
  virtual bool GetItem(int index, QV_PIC_LIST_ITEM* item);
  virtual int GetItemCount();
  virtual bool SetItemState(int index, DWORD setBits, DWORD clearBits);
  virtual DWORD GetItemState(int index);
  // The item's path on disk: the folder + name of a record, empty otherwise.
  virtual TStringW GetItemFullFileName(int index);

  // ---- notifications and hooks (true: handled, the base does nothing more)
  virtual void UpdateCtrlState() {}
  virtual bool OnItemClicked(int index, UINT keyFlags);
  virtual bool OnItemDBClicked(int index);
  virtual bool OnItemRightClicked(int index) { return false; }
  // A plain click chose index alone; false lets the base go on.
  virtual bool OnItemSingleSelected(int index) { return false; }
  virtual bool OnItemSelStateChanged(int index, bool selected) { return true; }
  virtual void OnFileItemClicked(int fileIndex, bool fullScreen) {}
  virtual void OnSpecialItemClicked(int index, void* record) {}
  virtual bool ItemCloseBTClicked(int index) { return false; }
  virtual bool ItemAddBTClicked(int index) { return false; }
  // After a drag moved item a onto item b (EnableExchange).
  virtual bool ItemExchange(int a, int b) { return false; }
  virtual void OnIconLoadedUpdate(int index) {}
  // Folder search, on its worker: false leaves the file out; flags may gain state bits.
  virtual bool OnFileSearched(const WCHAR* path, DWORD& flags) { return true; }
  virtual void OnGetFileInfo(CQVListFile* file, const WCHAR* path, int64_t size, bool fromDisk) {}
  virtual void OnEndFolderSearch();
  virtual void OnFolderChanged(const WCHAR* path) {}
  // A drag of items started; false when nothing more is to be done.
  virtual bool BeginDrag();
  // The files a drag from item pressed carries: every selected file when
  // pressed is selected, else that file alone. False when there is none.
  bool GetDragFiles(int pressed, TStringSet& paths);
  virtual void DrawFocusRect(QPainter& p, const QRect& rect, int index);
  // Stops the search and the loader and forgets pending thumbnails.
  virtual void StopAll();
  // Ends the search and the thumbnail workers for good (joined). A subclass
  // whose hooks the workers call runs it first in its destructor.
  void StopThreads();
  virtual void Recalclayout();
  virtual void RecalclayoutIcon(bool redraw);
  // The sizes of the item buttons and marks at the present icon size.
  virtual void RecalclayoutTagSize();
  void RecalclayoutTagSize(int tagSize, LPCWSTR addIconName, const char* module = nullptr);
  virtual void SwitchBrowseMode(int mode);
  // Bits 0x100 new folders and pasted files allowed, 0x200 copy allowed, 0x400 no paste.
  virtual DWORD GetFolderAttr(const WCHAR* path) { return 0x300; }
  virtual bool Refresh(DWORD flags);
  virtual void OnHoverItem(int index);
  virtual bool EnterFolder(int index);
  // The folder of a tree item.
  virtual bool UpdateFolder(QTreeWidgetItem* treeItem, DWORD flags);
  virtual bool UpdateFolder(const WCHAR* path, DWORD flags);
  // A folder of a removable volume or device (its shell record).
  virtual bool UpdateShellFolder(const CShellCopyItem& folder, DWORD flags);
  // Loader hooks, on a loader worker. LoadImageIcon makes the thumbnail of
  // a file record: true when the record got its picture.
  virtual bool LoadImageIcon(CQVListFile* item, const WCHAR* path, int index);
  virtual bool LoadPreviewImage(int fileIndex);
  virtual bool OnShowFolderPreviewImage(int folderIndex) { return true; }
  bool LoadFolderPreviewImage(int folderIndex);
  virtual bool TestItemBTClicked(int index, const QPoint& pt) { return false; }
  virtual bool TestItemDrag(const QPoint& pt) { return true; }
  virtual void ResetSelectedCount();
  virtual void DrawListView();
  virtual void OnBeginPreviewThread() {}
  virtual void OnEndPreviewThread() {}
  virtual void OnIdleUpdatePreviewThread(int loaded) {}
  virtual bool IsOperateDisabled(bool notify) { return false; }
  virtual void ShowSortMenu() {}
  virtual void RemoveAllItem();
  // Files dropped from outside onto the list (itemIndex: the item under the point, or -1).
  virtual void OnDropFiles(const TStringList& paths, int itemIndex) {}
  // A right click (or the menu key) that OnItemRightClicked did not take.
  virtual void OnContextMenu(const QPoint& globalPos) {}
  virtual void OnUpdateView();

  // ---- the store
  ListMutex& GetListMutex() { return m_mutexList; }
  void Lock() { m_mutexList.lock(); }
  void UnLock() { m_mutexList.unlock(); }
  CQVListFolder* GetListFolder() { return m_root.get(); }
  int GetFolderCount() const;
  int GetFileCount() const;
  // The file record of item index (folders first), or null.
  CQVListFile* GetListFile(int index);
  CQVListFolder* GetListFolderItem(int index);
  const TStringW& GetCurrentFolder() const { return m_strFolder; }
  const CShellCopyItem& GetShellFolder() const { return m_shellFolder; }
  bool IsDeviceMode() const { return m_bDeviceMode; }
  int GetBrowseMode() const { return m_nBrowseMode; }
  // Appends a folder record after the folders (not in sorted place); GUI thread.
  int AddFolderItem(const WCHAR* name, DWORD state);
  // Appends a file record for path (its folder must be the listed one); GUI thread.
  int AddFileItem(const WCHAR* name, int64_t size, int64_t modifyTime);
  // Appends a file record without laying out (for lists filled in one go); any thread.
  CQVListFile* AppendFileRecord(const WCHAR* name, int64_t size, int64_t modifyTime);
  // Special items (Import, Download More) come after everything else.
  int AddSpecialItem(LPCWSTR text, const QImage& picture, void* record = nullptr);
  int GetSpecialCount() const { return static_cast<int>(m_special.size()); }
  // Removes the item from the list only; the file stays.
  bool DeleteItem(int index, bool redraw, bool updateCounts);
  // Removes the selected items; false when none was.
  bool RemoveSelectItem(bool redraw);
  // Sorts with gQVListView_SortType and gQVListView_bSortAscend.
  void SortItems();
  void SortItemByName() { SetSortType(QVLS_SORT_NAME); }
  void SortItemBySize() { SetSortType(QVLS_SORT_SIZE); }
  void SortItemByModifyTime() { SetSortType(QVLS_SORT_MODIFY); }
  void SortItemByCreateTime() { SetSortType(QVLS_SORT_CREATE); }
  void SortItemByType() { SetSortType(QVLS_SORT_TYPE); }
  void SortItemNoSort() { SetSortType(QVLS_SORT_NONE); }
  void SortItemByAscend() { SetSortAscend(true); }
  void SortItemByDescend() { SetSortAscend(false); }
  void SetSortType(int type);
  void SetSortAscend(bool ascend);
  void SetSearchFilter(const WCHAR* filter) { m_strFilter = filter; }
  const TStringW& GetSearchFilter() const { return m_strFilter; }
  // The picture types the suite reads, as a wildcard list.
  static const WCHAR* GetPictureFilter();
  bool IsSearching() const { return m_bSearching.load(); }
  // Sub-folders' files listed with the folder's own.
  void SetPenetrateMode(bool on) { m_bPenetrate = on; }
  bool IsPenetrateMode() const { return m_bPenetrate; }

  // ---- selection and hover
  int GetSelectedCount() const { return m_nSelected; }
  // The first selected item after index (-1 starts from the top); -1 at the end.
  int GetNextSelectItem(int index);
  // The item a command acts on: with selectedFirst the first selected item
  // when there is a selection; otherwise the item under the pointer.
  // withFolders false leaves folder items out. -1 for none.
  int GetHoverItem(bool selectedFirst, bool withFolders);
  // Whether the item under the pointer is a file; anyFile false asks for a
  // picture (not an item the system draws).
  bool IsHoverItemFile(bool anyFile);
  int GetHoverIndex() const { return m_nHover; }
  int GetPressedItem() const { return m_nPressed; }
  bool ToggleSelectItem(int index, bool redraw);
  void SelectItem(int index, bool select);
  void SelectAll();
  void Deselect();
  int GetItemOnPoint(const QPoint& pt);
  // The item's rectangle in window coordinates (empty when not laid out).
  QRect GetItemRect(int index);
  QRect GetThumbRect(int index);
  void EnsureVisible(int index, bool redraw);
  // Items index first..last are (partly) visible; -1 when none.
  void GetVisibleRange(int* first, int* last);
  void EnableExchange(bool on) { m_bExchange = on; }
  // Total size of the selected files and of all files.
  int64_t GetSelectedSize();
  int64_t GetFolderSize();

  // ---- thumbnails
  // Makes the item's thumbnail again.
  void UpdateItemIcon(int index, bool redraw);
  // Makes the thumbnail of the folder item named by path again.
  bool UpdateSubFolderIcon(const WCHAR* path, bool redraw);
  // Drops the reduced copy of the item's picture (so it is drawn anew), or all with -1.
  void ClearImageCache(int index = -1);
  // Reloads every thumbnail.
  void ReloadAllListItemImage();
  void UpdatePreviewThread();
  // Thumbnails of the files first .. first + count - 1 (file indices) are
  // made before any other; restart wakes the loader for them at once.
  void UpdatePreviewImageList(int first, int count, bool restart);
  // Fits a thumbnail to the present icon box (aspect mode 0 fitted, 1 filled);
  // any thread.
  void PrepareThumbnail(CQVImageFile* image);
  // Gives record its thumbnail, from any thread: under the list lock, when
  // the record still belongs to the listing of generation (0: the present
  // one); then the window is told. Otherwise false, and an own image is deleted.
  bool StoreThumbnail(CQVListFile* record, CQVImageFile* image, bool shared, int loadState, uint64_t generation = 0);
  // The listing's number; a new folder gets a new one. Any thread.
  uint64_t GetGeneration();
  // Memory for thumbnails; those far from the view go first.
  void SetThumbnailBudget(int64_t bytes) { m_nThumbBudget = bytes; }
  int64_t GetThumbnailBytes() const { return m_nThumbBytes.load(); }

  // ---- icon size and display
  // size 0..4 of the size list (5: the present one).
  void ChangeIconSize(int size, bool redraw);
  void ChangeIconSize(int width, int height, bool redraw);
  int GetIconSize() const { return m_nIconSize; }
  QSize GetThumbSize() const { return m_szThumb; }
  QSize GetClientSize() const { return viewport()->size(); }
  void ShowSplash(const QString& text, const QImage& picture);
  void ShowSplash(LPCWSTR text, UINT pictureId, const char* module = nullptr);
  void HideSplash();
  bool IsSplashVisible() const { return m_animate.IsSplashVisible(); }
  QString GetSplashText() const { return m_animate.GetSplashText(); }
  CAnimateImage& GetAnimate() { return m_animate; }
  // The pictures the base draws in place of missing ones.
  CQVImageFile* GetPlaceholderImage() { return &m_imgPlaceholder; }
  CQVImageFile* GetGenericFileImage() { return &m_imgFile; }
  CQVImageFile* GetBrokenImage() { return &m_imgBroken; }
  CQVImageFile* GetFolderImage() { return &m_imgFolder; }
  CQVImageFile* GetEmptyImage() { return &m_imgEmpty; }
  QImage GetDownloadMoreImage() const;
  QImage GetImportImage() const;
  // An owner's colour stays through skin changes; without one the list takes the skin's.
  void SetFaceColor(const QColor& c);
  // A new skin: the base takes its list colour (unless an owner set one) and redraws.
  virtual void OnSkinChanged(int skin);

  // ---- the clipboard sets of Copy and Cut
  void UpdateItemCopyCutState();
  void ClearItemCopyCutState();
  bool HasPendingCopyCut() const { return m_setCut.GetCount() || m_setCopy.GetCount() || m_mapDevice.GetCount(); }

  CShellBrowser& GetShellBrowser() { return *m_pShell; }
  void SetShellTree(CKXShellTree* tree) { m_pShellTree = tree; }
  CKXShellTree* GetShellTree() const { return m_pShellTree; }
  bool IsReady() const { return m_bReady; }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The list's toolbar takes height pixels above the items.
  void ApplyToolBarMargin(int height);

  // ---- live view settings (the owners read and write them)
  bool m_bShowFileName = true;
  bool m_bShowFileSize = false;
  bool m_bShowFileDate = false;
  int m_nAspectMode = 0;  // 0 keep aspect, 1 full extent
  bool m_bForceName = false;
  bool m_bShowText = true;         // item texts under the pictures
  bool m_bMultiSelect = true;
  bool m_bShowHoverFrame = true;
  bool m_bShowToolTip = true;
  bool m_bLoadAnimation = true;    // thumbnails appear with the loading animation
  int m_nSmallFileFilter = 0;      // files below this many KiB are left out; 0 none
  int m_nMaxAge = 24 * 7;          // hours a downloaded list stays fresh
  QColor m_crFace;                 // the list's background

  // ---- the clipboard sets (read and written by the owners' commands)
  TStringW m_strClipFolder;
  TStringSet m_setCut;
  TStringSet m_setCopy;
  TMap<TStringW, CShellCopyItem> m_mapDevice;
  std::atomic<bool> m_bCopyCancel{false};

  // ---- worker flags
  std::atomic<BYTE> m_bStop{0};
  std::atomic<BYTE> m_bLoading{0};
  std::atomic<BYTE> m_bTimerFlag{0};

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool viewportEvent(QEvent* e) override;

  // Input as the suite's windows see it (flags: 1 Shift, 2 Ctrl).
  virtual void OnLButtonDown(UINT flags, const QPoint& pt);
  virtual void OnLButtonUp(UINT flags, const QPoint& pt);
  virtual void OnLButtonDblClk(UINT flags, const QPoint& pt);
  virtual void OnMouseMove(UINT flags, const QPoint& pt);
  virtual void OnKeyDown(int key, UINT flags);
  virtual void OnTimer(UINT_PTR id);
  // Draws one item into rect.
  virtual void DrawItem(QPainter& p, const QRect& rect, int index, const QV_PIC_LIST_ITEM& item);

  // Starts searching the listed folder (the store must be empty, unless
  // addOnly lets only the files not listed yet join).
  void StartFolderSearch(const WCHAR* folder, DWORD flags, bool addOnly = false);
  void ClearStore();
  // The file record's path, on any thread (under the list lock).
  TStringW FilePathOf(const CQVListFile& file) const;
  void UpdateScrollRange();
  void UpdateTimerState();
  void NotifyThumbPriority();
  bool OnGuiThreadCheck() const;

  ListMutex m_mutexList;
  std::unique_ptr<CQVListFolder> m_root;
  TStringW m_strFolder;
  TStringW m_strFilter;
  CShellCopyItem m_shellFolder;
  bool m_bDeviceMode = false;
  int m_nBrowseMode = QVBM_LOCAL;
  bool m_bPenetrate = false;
  bool m_bReady = false;
  uint64_t m_nGeneration = 0;

 private:
  friend class qvlist::CFolderSearch;
  friend class qvlist::CThumbLoader;
  friend class CQVThumbFileBKTask;

  struct Special {
    TStringW text;
    std::unique_ptr<CQVImageFile> picture;
    void* record;
    DWORD state;
  };
  struct Layout {
    int columns = 1;
    int rows = 0;
    QSize cell;
    QRect thumb;  // inside the cell
    int textLines = 0;
    int lineHeight = 0;
    int margin = 6;
  };

  // Called by the search worker (under no lock) with a sorted batch.
  void MergeSearchBatch(uint64_t generation, std::vector<std::unique_ptr<CQVListFolder>>& folders,
                        std::vector<std::shared_ptr<CQVListFile>>& files, bool addOnly);
  // One loader job: the item's thumbnail or folder preview; true when made.
  bool RunThumbJob(int index, bool inAround);
  void RenumberFiles();
  void ComputeLayout();
  int StoreItemCount() const;
  bool IsFolderIndex(int index) const { return index >= 0 && index < GetFolderCount(); }
  bool IsSpecialIndex(int index);
  QPoint ContentOffset() const;
  void SetHover(int index);
  void ApplyClickSelection(int index, UINT flags);
  void TrimThumbnails();
  void LoadBaseImages();
  void PrepareBaseShown();
  void StartLoader();
  void StartDrag(int pressed);

  std::vector<Special> m_special;
  Layout m_layout;
  int m_nIconSize = QVLS_ICON_NORMAL;
  QSize m_szThumb;
  int m_nSelected = 0;
  int m_nHover = -1;
  int m_nPressed = -1;
  int m_nAnchor = -1;
  bool m_bMouseInside = false;
  bool m_bExchange = false;
  int m_nExchangeTarget = -1;
  QPoint m_ptPress;
  bool m_bDragging = false;
  bool m_bSelectOnRelease = false;
  int m_nTagSize = 20;
  CQVImageFile m_imgAddButton;
  CQVImageFile m_imgPlaceholder, m_imgFile, m_imgBroken, m_imgFolder, m_imgEmpty;
  CQVImageFile m_imgClose, m_imgCloseHot, m_imgNewMark, m_imgCopyMark, m_imgCloudMark;
  CAnimateImage m_animate;
  std::unique_ptr<CShellBrowser> m_pShell;
  CKXShellTree* m_pShellTree = nullptr;
  std::unique_ptr<qvlist::CFolderSearch> m_pSearch;
  std::unique_ptr<qvlist::CThumbLoader> m_pLoader;
  std::atomic<bool> m_bSearching{false};
  std::atomic<int64_t> m_nThumbBytes{0};
  int64_t m_nThumbBudget = int64_t(256) << 20;
  bool m_bLayoutDirty = true;
  bool m_bFaceSet = false;
  bool m_bRepaintPending = false;
  QRect m_rcPending;
  // The base's pictures ready to draw at the present icon size.
  QImage m_shownPlaceholder, m_shownBroken, m_shownFolder;
  int m_nKeepScroll = -1;   // scroll position kept while a folder is read again
  int m_nSearchError = 0;   // errno of the last folder search, 0 when it read the folder
};
