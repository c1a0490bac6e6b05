// The item store of the thumbnail lists: file records, folder records, the
// listed folder with its file sequence, the item state bits, and the sort
// orders (names compare naturally, without case).
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/tlist.h"
#include "foundation/tstring.h"
#include "kxuilib/lists/qvimagefile.h"
#include "kxuilib/shell/shell_item.h"

// Item state bits (GetItemState, SetItemState).
enum : DWORD {
  QVLS_SELECTED = 0x1,
  QVLS_FOLDER = 0x2,
  QVLS_SHARED_IMAGE = 0x4,     // the picture is not the item's own
  QVLS_LOADED = 0x400,         // the thumbnail was made
  QVLS_CUT = 0x100,            // marked by Cut
  QVLS_COPY = 0x200,           // marked by Copy
  QVLS_NOT_LOCAL = 0x800,      // a download that has no local copy yet
  QVLS_NEW = 0x10000,          // a folder just made, a file new since the last import
  QVLS_CLOSE_BUTTON = 0x20000, // the item shows a delete button
  QVLS_ADD_BUTTON = 0x40000,   // the item shows an add button
  QVLS_SHELL_THUMB = 0x2000000,  // a video or a file without a decodable picture
  QVLS_SPECIAL = 0x8000000,    // Import, Download More
};

// Thumbnail load states of a file record.
enum : int {
  QVLOAD_NOT_TRIED = -1,
  QVLOAD_QUEUED = 0,
  QVLOAD_DONE = 1,
  QVLOAD_SHELL = 2,    // the system's picture of the file is used
  QVLOAD_DECODE = 3,   // not in the thumbnail cache: the background task decodes it
  QVLOAD_FAILED = 4,   // broken or unreadable: the placeholder stays
};

// Sort orders of gQVListView_SortType.
enum QV_LIST_SORT { QVLS_SORT_NONE = 0, QVLS_SORT_NAME, QVLS_SORT_SIZE, QVLS_SORT_MODIFY, QVLS_SORT_CREATE, QVLS_SORT_TYPE };
extern int gQVListView_SortType;
extern bool gQVListView_bSortAscend;

// What a list draws for one item; GetItem fills it.
struct QV_PIC_LIST_ITEM {
  CQVImageFile* pImage = nullptr;  // never owned by this record
  const QImage* pShown = nullptr;  // the same picture ready to draw, when the store has it
  TStringW strText;
  DWORD nState = 0;
  int64_t nSize = -1;  // shown with the size line; -1 for none
  int64_t nTime = 0;   // seconds since 1970, shown with the date line; 0 for none
};

// Facts of a picture that the viewer and the information bar show.
struct ST_QVImageInfo {
  int32_t nWidth = 0;
  int32_t nHeight = 0;
  int32_t nBpp = 0;
  int64_t nSize = 0;
  int64_t nCreateTime = 0;  // seconds since 1970
  int64_t nModifyTime = 0;
  int64_t nPhotoTime = 0;   // EXIF date taken; 0 when unknown
};

class CQVPicListView;

// One file of a list.
class CQVListFile : public std::enable_shared_from_this<CQVListFile> {
 public:
  CQVListFile() = default;
  ~CQVListFile();
  CQVListFile(const CQVListFile&) = delete;
  CQVListFile& operator=(const CQVListFile&) = delete;

  // The thumbnail; the record deletes an own one when it changes or dies.
  void SetImage(CQVImageFile* image, bool shared);
  void DeleteImage() { SetImage(nullptr, false); }
  // Width, height and bits per pixel of the picture; with a picture given,
  // taken from it (and stored), else the stored values. False when unknown.
  bool GetImageInfo(int32_t* width, int32_t* height, int32_t* bpp, const CxImage* from = nullptr);
  const WCHAR* GetDisplayText() const { return m_strText.IsEmpty() ? m_strName.c_str() : m_strText.c_str(); }
  bool IsShellItem() const { return !m_shell.IsEmpty(); }

  TStringW m_strName;  // the file's name in its folder (or a relative path below it)
  TStringW m_strText;  // shown instead of the name when set
  int64_t m_nSize = 0;
  int64_t m_nModifyTime = 0;  // seconds since 1970
  int64_t m_nCreateTime = 0;
  DWORD m_nState = 0;
  int m_nLoadState = QVLOAD_NOT_TRIED;
  // Far from the view, beyond the memory for thumbnails, the file's thumbnail
  // is only made for the thumbnail cache: 0 not yet, 1 being made, 2 in the cache.
  int m_nDiskState = 0;
  CQVImageFile* m_pImage = nullptr;
  QImage m_shown;  // m_pImage as the window draws it, made by the thread that made the picture
  ST_QVImageInfo m_info;
  CShellCopyItem m_shell;       // set for items of a removable volume or device
  void* m_pOnline = nullptr;    // the owner's record of a downloadable item
  TStringList m_lstDetail;      // texts of the item's details
  int32_t m_nDate = 0;          // last write as yyyymmdd, for resource lists
  int32_t m_nSlotCount = 0;     // the owner's number (resource lists: layout slots)
  BYTE m_nFlag = 0;
  bool m_bThumbLoaded = false;  // the viewer's strip has drawn it
  int32_t m_nIndex = -1;        // place in the file sequence, kept current by the list
  uint64_t m_nGeneration = 0;   // the listing it belongs to
  CQVPicListView* m_pOwner = nullptr;
};

// A folder of a list. The listed folder is one too: it holds the sub-folder
// records and the file records in display order (folders come first).
class CQVListFolder {
 public:
  CQVListFolder() = default;
  ~CQVListFolder();
  CQVListFolder(const CQVListFolder&) = delete;
  CQVListFolder& operator=(const CQVListFolder&) = delete;

  const WCHAR* GetDisplayText() const { return m_strText.IsEmpty() ? m_strName.c_str() : m_strText.c_str(); }
  void SetPreview(CQVImageFile* image);

  // ---- the file sequence (items after the folders)
  int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
  int GetFileCount() const { return static_cast<int>(m_files.size()); }
  // Offset of the first file among the list's items.
  int GetFileOffset() const { return GetFolderCount(); }
  // The next file index from index in direction dir (+1 or -1); at an end,
  // the other end with wrap, else index itself. -1 without files.
  int GetNextIndex(int index, int dir, bool wrap) const;
  int GetPrevIndex(int index, bool wrap) const { return GetNextIndex(index, -1, wrap); }
  CQVListFile* GetFile(int index) const;
  CQVListFolder* GetFolder(int index) const;
  void Clear();

  TStringW m_strName;  // a record's name; the listed folder's full path
  TStringW m_strText;
  DWORD m_nFlags = 0;  // the owner's item flags
  DWORD m_nState = QVLS_FOLDER;
  CShellCopyItem m_shell;
  CQVImageFile* m_pPreview = nullptr;  // owned
  QImage m_shownPreview;
  int32_t m_nPictureCount = -1;        // pictures counted for the preview, -1 not yet
  bool m_bPreviewTried = false;
  int64_t m_nModifyTime = 0;
  int64_t m_nCreateTime = 0;
  std::vector<std::unique_ptr<CQVListFolder>> m_folders;
  std::vector<std::shared_ptr<CQVListFile>> m_files;
};

// Names in natural order without case: "img2" before "img10", "a" before "B".
int CompareNaturalNoCase(const WCHAR* a, const WCHAR* b);
// The list's order of two files (by type, then name, for equal keys).
bool FileSortsBefore(const CQVListFile& a, const CQVListFile& b, int sortType, bool ascend);
bool FolderSortsBefore(const CQVListFolder& a, const CQVListFolder& b, int sortType, bool ascend);
void SortFiles(std::vector<std::shared_ptr<CQVListFile>>& files, int sortType, bool ascend);
void SortFolders(std::vector<std::unique_ptr<CQVListFolder>>& folders, int sortType, bool ascend);
