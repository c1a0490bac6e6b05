// The list base: item store, folders, the folder search and the thumbnails.
// Layout, drawing and input are in pic_listview_view.cpp.
#include "kxuilib/lists/pic_listview.h"

#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <cstring>

#include "foundation/pathfunc.h"
#include "foundation/sysfunc.h"
#include "kximage/damaged_load.h"
#include "kxuilib/lists/list_workers.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/shell/shell_browser.h"
#include "kxuilib/shell/shell_tree.h"
#include "platform/ui/skin.h"
#include "platform/ui/ui_text.h"

namespace {

// Timer of the delayed loading animation while a folder is read.
constexpr UINT_PTR kSearchAnimateTimer = 101;
// A folder that is read within this quarter of a second shows no animation, because the end
// message kills the timer before it fires.
constexpr UINT kSearchAnimateDelayMs = 250;
constexpr UINT_PTR kRepaintTimer = 102;
// Rectangles of finished thumbnails are gathered for this long and then repainted in one go.
constexpr UINT kRepaintMs = 40;

// The record that the loader thread took in RunThumbJob, null outside a job. LoadPreviewImage
// compares it with the record now at the index, since a merged batch can move records between the
// two calls.
thread_local CQVListFile* tJobRecord = nullptr;

// What a record's thumbnail costs in memory (nothing for a picture it shares).
int64_t RecordBytes(const CQVListFile& r) {
  // Callers subtract this before they change a record's picture and add it again afterwards. The
  // picture, the shared flag and m_shown must therefore all still be the old ones at the first
  // call and the new ones at the second.
  if (!r.m_pImage || (r.m_nState & QVLS_SHARED_IMAGE)) return 0;
  return static_cast<int64_t>(r.m_pImage->GetSize()) + static_cast<int64_t>(r.m_shown.sizeInBytes());
}

}  // namespace

QColor GetPaneListFaceColor() {
  const QColor face =
      qv::GetGlobalColors().clrBtnFace.isValid() ? qv::GetGlobalColors().clrBtnFace : QColor(240, 240, 240);
  // Halves the contrast around a middle grey: a channel of 240 becomes 184, and the result stays
  // within 64 to 191 for any skin colour.
  return QColor(face.red() / 2 + 64, face.green() / 2 + 64, face.blue() / 2 + 64);
}

QSize GetIconSizeBox(int iconSize) {
  static const QSize boxes[kIconSizeCount] = {{64, 48}, {96, 72}, {128, 96}, {176, 132}, {240, 180}};
  // Out of range sizes are pulled to the nearest end, so a bad setting still gives a usable box.
  // The table needs one entry for each of the kIconSizeCount sizes.
  if (iconSize < 0) iconSize = 0;
  if (iconSize >= kIconSizeCount) iconSize = kIconSizeCount - 1;
  return boxes[iconSize];
}

const WCHAR* CQVPicListView::GetPictureFilter() {
  // One semicolon-separated wildcard list, used both as the default filter of the folder search
  // and to find the picture for a folder's preview.
  return u"*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.gif;*.bmp;*.dib;*.rle;*.tif;*.tiff;*.webp;*.heic;*.heif;*.avif;*.ico;"
         u"*.cur;*.tga;*.pcx;*.wbmp;*.jp2;*.j2k;*.jpc;*.j2c;*.pgx;*.pnm;*.pbm;*.pgm;*.ppm;*.ras;*.jbg;*.jbig;*.mng;"
         u"*.jng;*.psd;*.svg;*.wmf;*.raw;*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.rw2;*.dng;*.pef;*.x3f;"
         u"*.arw;*.sr2;*.mef;*.orf";
}

// The two workers only store the owner pointer here. Loader threads start in OnCreate and the
// search thread with the first folder, so none of them sees a half-built list.
CQVPicListView::CQVPicListView(QWidget* parent)
    : QAbstractScrollArea(parent),
      qv::CWnd(this),
      m_root(new CQVListFolder),
      m_animate(this),
      m_pShell(new CShellBrowser),
      m_pSearch(new qvlist::CFolderSearch(this)),
      m_pLoader(new qvlist::CThumbLoader(this)) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  viewport()->setMouseTracking(true);
  viewport()->setAcceptDrops(true);
  verticalScrollBar()->setSingleStep(24);
  m_pShell->SetOwner(this);
  m_pShell->SetCancelFlag(&m_bCopyCancel);
  m_strFilter = GetPictureFilter();
  m_szThumb = GetIconSizeBox(m_nIconSize);
  m_crFace = qv::GetGlobalColors().clrListBk.isValid() ? qv::GetGlobalColors().clrListBk : QColor(250, 250, 250);
  LoadBaseImages();
  PrepareBaseShown();
  RecalclayoutTagSize();
  // With this as the context object Qt drops the connection when the list is destroyed, so the
  // captured pointer is not used after that.
  connect(qv::GetSkinNotifier(), &qv::SkinNotifier::skinChanged, this, [this](int skin) { OnSkinChanged(skin); });
}

// The workers hold a plain pointer to the list, so they have to end before its members are
// destroyed.
CQVPicListView::~CQVPicListView() { StopThreads(); }

void CQVPicListView::StopThreads() {
  // Set first, so that RunThumbJob refuses further items while the threads are being waited for.
  m_bStop = 1;
  m_pSearch->Stop();
  m_pLoader->Stop();
  // Comes after the loader has stopped, because the loader's threads are the ones that hand jobs
  // to this task on behalf of the list.
  gThumbBKTask.RemoveOwner(this);
}

bool CQVPicListView::Create(QWidget* parent, UINT id) {
  if (parent) setParent(parent);
  if (id) setObjectName(QString::number(id));
  // A result of -1 ends creation before the list counts as ready or is shown; the base OnCreate
  // returns 0.
  if (OnCreate() == -1) return false;
  m_bReady = true;
  if (parent) show();
  return true;
}

int CQVPicListView::OnCreate() {
  StartLoader();
  return 0;
}

void CQVPicListView::StartLoader() {
  // One core is left for the window: 8 processors give 7 threads, 1 still gives 1. A device is
  // read by a single thread.
  int n = m_bDeviceMode ? 1 : std::max(1, GetProcessorCount() - 1);
  // Start also resizes a running pool, so this may be called again whenever the device mode may
  // have changed, as UpdateFolder does.
  m_pLoader->Start(n);
}

void CQVPicListView::LoadBaseImages() {
  auto load = [](CQVImageFile& img, const char* name) {
    img.LoadResource((std::string(":/kxuilib/png/") + name + ".png").c_str(), CXIMAGE_FORMAT_PNG);
  };
  load(m_imgPlaceholder, "Placeholder");
  load(m_imgFile, "File");
  load(m_imgBroken, "Broken");
  load(m_imgFolder, "Folder");
  load(m_imgClose, "CloseBT");
  load(m_imgCloseHot, "CloseBTHot");
  load(m_imgNewMark, "NewMark");
  load(m_imgCopyMark, "CopyMark");
  load(m_imgCloudMark, "CloudMark");
  load(m_imgAddButton, "AddBT");
  // A tiny picture whose alpha is 0 throughout, in the same 4:3 shape as the icon boxes.
  m_imgEmpty.Create(4, 3, 32);
  m_imgEmpty.AlphaSet32(0);
}

QImage CQVPicListView::GetDownloadMoreImage() const { return QImage(":/kxuilib/png/DownloadMore.png"); }
QImage CQVPicListView::GetImportImage() const { return QImage(":/kxuilib/png/Import.png"); }

void CQVPicListView::SetFaceColor(const QColor& c) {
  m_crFace = c;
  // From now on a skin change leaves the colour alone; see OnSkinChanged.
  m_bFaceSet = true;
  viewport()->update();
}

void CQVPicListView::OnSkinChanged(int) {
  if (!m_bFaceSet && qv::GetGlobalColors().clrListBk.isValid()) m_crFace = qv::GetGlobalColors().clrListBk;
  viewport()->update();
}

uint64_t CQVPicListView::GetGeneration() {
  // The list mutex must be re-entrant: several methods, ClearImageCache for one, call other
  // locking methods while they hold it.
  std::lock_guard<ListMutex> lk(m_mutexList);
  return m_nGeneration;
}

// ---- the item questions of the store

int CQVPicListView::GetFolderCount() const { return m_root->GetFolderCount(); }
int CQVPicListView::GetFileCount() const { return m_root->GetFileCount(); }
// Item indexes run through the folders, then the files, then the special items. With 3 folders, 10
// files and 2 specials, folders are 0 to 2, files 3 to 12 and specials 13 to 14; this returns 13.
// It takes no lock itself.
int CQVPicListView::StoreItemCount() const { return m_root->GetFolderCount() + m_root->GetFileCount(); }

int CQVPicListView::GetItemCount() {
  std::lock_guard<ListMutex> lk(m_mutexList);
  return StoreItemCount() + static_cast<int>(m_special.size());
}

CQVListFile* CQVPicListView::GetListFile(int index) {
  std::lock_guard<ListMutex> lk(m_mutexList);
  // Turns an item index into a file index. The pointer returned does not own the record, which
  // lives only as long as the store or a worker holds it.
  return m_root->GetFile(index - m_root->GetFolderCount());
}

CQVListFolder* CQVPicListView::GetListFolderItem(int index) {
  std::lock_guard<ListMutex> lk(m_mutexList);
  return m_root->GetFolder(index);
}

bool CQVPicListView::IsSpecialIndex(int index) {
  // The first special item has s = 0. Folder and file indexes give a negative s and fail the test
  // below. No lock is taken here; SetItemState and DeleteItem already hold it.
  int s = index - StoreItemCount();
  return s >= 0 && s < static_cast<int>(m_special.size());
}

bool CQVPicListView::GetItem(int index, QV_PIC_LIST_ITEM* item) {
  // The pointers put into item refer to pictures inside the store or the list. Keep the list lock
  // while using them if another thread could change the listing, as ClearImageCache does.
  if (!item) return false;
  std::lock_guard<ListMutex> lk(m_mutexList);
  if (CQVListFolder* f = m_root->GetFolder(index)) {
    item->pImage = &m_imgFolder;
    item->strText = f->GetDisplayText();
    item->nState = f->m_nState | QVLS_FOLDER;
    item->nSize = -1;
    item->nTime = f->m_nModifyTime;
    return true;
  }
  if (CQVListFile* r = m_root->GetFile(index - m_root->GetFolderCount())) {
    // A file without a picture shows the broken mark only after loading has failed; in the other
    // states it shows the placeholder.
    item->pImage = r->m_pImage ? r->m_pImage : (r->m_nLoadState == QVLOAD_FAILED ? &m_imgBroken : &m_imgPlaceholder);
    item->pShown = r->m_pImage && !r->m_shown.isNull() ? &r->m_shown : nullptr;
    item->strText = r->GetDisplayText();
    item->nState = r->m_nState;
    item->nSize = r->m_nSize;
    item->nTime = r->m_nModifyTime;
    return true;
  }
  int s = index - StoreItemCount();
  if (s >= 0 && s < static_cast<int>(m_special.size())) {
    item->pImage = m_special[s].picture.get();
    item->strText = m_special[s].text;
    item->nState = m_special[s].state;
    item->nSize = -1;
    item->nTime = 0;
    return true;
  }
  return false;
}

DWORD CQVPicListView::GetItemState(int index) {
  std::lock_guard<ListMutex> lk(m_mutexList);
  if (CQVListFolder* f = m_root->GetFolder(index)) return f->m_nState | QVLS_FOLDER;
  if (CQVListFile* r = m_root->GetFile(index - m_root->GetFolderCount())) return r->m_nState;
  int s = index - StoreItemCount();
  if (s >= 0 && s < static_cast<int>(m_special.size())) return m_special[s].state;
  // An index outside the listing has no state bits, so callers that only test for a bit need no
  // range check of their own.
  return 0;
}

bool CQVPicListView::SetItemState(int index, DWORD setBits, DWORD clearBits) {
  DWORD* state = nullptr;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    if (CQVListFolder* f = m_root->GetFolder(index))
      state = &f->m_nState;
    else if (CQVListFile* r = m_root->GetFile(index - m_root->GetFolderCount()))
      state = &r->m_nState;
    else if (IsSpecialIndex(index))
      state = &m_special[index - StoreItemCount()].state;
    if (!state) return false;
    // The old value is kept to see whether the selected bit really changed. Adding a cut mark to a
    // selected item changes only the cut bit, so the selection hook is not called. A bit in both
    // masks ends up cleared.
    DWORD before = *state;
    *state = (*state | setBits) & ~clearBits;
    if (((before ^ *state) & QVLS_SELECTED) == 0) return true;
  }
  // Called after this method has released its lock, with the state read afresh. The hook's answer
  // becomes the result.
  return OnItemSelStateChanged(index, (GetItemState(index) & QVLS_SELECTED) != 0);
}

TStringW CQVPicListView::FilePathOf(const CQVListFile& file) const {
  TStringW p = m_strFolder;
  // The folder normally has no slash at its end, but the root does: "/home/x" gives
  // "/home/x/a.jpg" and "/" gives "/a.jpg", not "//a.jpg".
  if (!p.IsEmpty() && p.c_str()[p.GetLength() - 1] != u'/') p += u"/";
  p += file.m_strName;
  return p;
}

TStringW CQVPicListView::GetItemFullFileName(int index) {
  std::lock_guard<ListMutex> lk(m_mutexList);
  TStringW p;
  if (CQVListFolder* f = m_root->GetFolder(index)) {
    // A folder from a shell listing carries its own full path, which wins over one built from the
    // current folder.
    if (!f->m_shell.IsEmpty()) return f->m_shell.m_strPath;
    p = m_strFolder;
    if (!p.IsEmpty() && p.c_str()[p.GetLength() - 1] != u'/') p += u"/";
    p += f->m_strName;
  } else if (CQVListFile* r = m_root->GetFile(index - m_root->GetFolderCount())) {
    p = FilePathOf(*r);
  }
  // Still empty for special items and for indexes outside the listing. UpdateItemCopyCutState
  // relies on that to leave such items unmarked.
  return p;
}

void CQVPicListView::RenumberFiles() {
  // m_nIndex is the position among the files, without the folders. It must be renewed under the
  // lock after each sort, merge or erase, since StoreThumbnail uses it to check that a record is
  // still listed.
  for (size_t i = 0; i < m_root->m_files.size(); ++i) m_root->m_files[i]->m_nIndex = static_cast<int32_t>(i);
}

int CQVPicListView::AddFolderItem(const WCHAR* name, DWORD state) {
  if (!name || !*name) return -1;
  int index;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    auto f = std::make_unique<CQVListFolder>();
    f->m_strName = name;
    f->m_nState = state | QVLS_FOLDER;
    // The list lock is taken first and the shell lock second, the same order as in
    // MergeSearchBatch. Reversing it in one place could deadlock the two.
    std::lock_guard<std::recursive_mutex> lk2(m_pShell->GetMutex());
    m_root->m_folders.push_back(std::move(f));
    // The folder goes to the end of the folders, not to its sorted place, and the item index of
    // each file behind it grows by one.
    index = m_root->GetFolderCount() - 1;
  }
  Recalclayout();
  return index;
}

CQVListFile* CQVPicListView::AppendFileRecord(const WCHAR* name, int64_t size, int64_t modifyTime) {
  if (!name || !*name) return nullptr;
  std::lock_guard<ListMutex> lk(m_mutexList);
  auto r = std::make_shared<CQVListFile>();
  r->m_strName = name;
  r->m_nSize = size;
  r->m_nModifyTime = modifyTime;
  r->m_info.nSize = size;
  r->m_info.nModifyTime = modifyTime;
  r->m_pOwner = this;
  // The generation and the index tie the record to this listing. StoreThumbnail refuses a picture
  // when either no longer fits.
  r->m_nGeneration = m_nGeneration;
  r->m_nIndex = m_root->GetFileCount();
  m_root->m_files.push_back(r);
  return r.get();
}

int CQVPicListView::AddFileItem(const WCHAR* name, int64_t size, int64_t modifyTime) {
  if (!AppendFileRecord(name, size, modifyTime)) return -1;
  Recalclayout();
  NotifyThumbPriority();
  // The new file is the last of the files, so its item index is the folder and file count less
  // one: with 3 folders and now 10 files, 12.
  return StoreItemCount() - 1;
}

int CQVPicListView::AddSpecialItem(LPCWSTR text, const QImage& picture, void* record) {
  Special s;
  s.text = text;
  // The image object exists even when no picture was given, so GetItem has a non-null pImage for a
  // special item. It is filled before the lock is taken.
  s.picture.reset(new CQVImageFile);
  if (!picture.isNull()) s.picture->CreateFromQImage(picture);
  s.record = record;
  s.state = QVLS_SPECIAL;
  int index;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    m_special.push_back(std::move(s));
    index = StoreItemCount() + static_cast<int>(m_special.size()) - 1;
  }
  Recalclayout();
  return index;
}

// Takes the item off the listing only; nothing on disk is touched. Loops that remove many items
// pass false for both flags and do the layout and the count once at the end.
bool CQVPicListView::DeleteItem(int index, bool redraw, bool updateCounts) {
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    const int folders = m_root->GetFolderCount();
    if (index >= 0 && index < folders) {
      m_root->m_folders.erase(m_root->m_folders.begin() + index);
    } else if (CQVListFile* r = m_root->GetFile(index - folders)) {
      // Has to come before the erase, while the record and the size of its picture are still at
      // hand.
      m_nThumbBytes -= RecordBytes(*r);
      r->m_nIndex = -1;  // a loader still working on it stores nothing
      m_root->m_files.erase(m_root->m_files.begin() + (index - folders));
      RenumberFiles();
    } else if (IsSpecialIndex(index)) {
      m_special.erase(m_special.begin() + (index - StoreItemCount()));
    } else {
      return false;
    }
    // Keeps the hover on the same item: with the hover on 5, removing item 3 makes it 4, and
    // removing item 5 itself clears it.
    if (m_nHover == index) m_nHover = -1;
    else if (m_nHover > index) --m_nHover;
  }
  if (updateCounts) ResetSelectedCount();
  // Marks the layout as stale even when no redraw was asked for.
  m_bLayoutDirty = true;
  if (redraw) Recalclayout();
  return true;
}

bool CQVPicListView::RemoveSelectItem(bool redraw) {
  bool removed = false;
  // Runs from the end, so a removal does not shift the items still to be looked at: with 2 and 5
  // selected, removing 5 first leaves 2 where it was.
  for (int i = GetItemCount() - 1; i >= 0; --i) {
    if (GetItemState(i) & QVLS_SELECTED) removed = DeleteItem(i, false, false) || removed;
  }
  ResetSelectedCount();
  if (removed && redraw) Recalclayout();
  return removed;
}

void CQVPicListView::ClearStore() {
  std::lock_guard<ListMutex> lk(m_mutexList);
  // A worker may still hold a shared pointer to one of these records. With the index at -1
  // StoreThumbnail rejects whatever it makes.
  for (auto& f : m_root->m_files) f->m_nIndex = -1;
  m_root.reset(new CQVListFolder);
  m_root->m_strName = m_strFolder;
  m_special.clear();
  // Search batches and window messages that carry the old number are dropped from here on.
  ++m_nGeneration;
  m_nThumbBytes = 0;
  m_nSelected = 0;
  m_nHover = -1;
  m_nPressed = -1;
  m_nAnchor = -1;
  // The list lock is still held here, so Reset must not wait for a running job, which may itself
  // need that lock.
  m_pLoader->Reset();
}

void CQVPicListView::RemoveAllItem() {
  ClearStore();
  Recalclayout();
}

void CQVPicListView::SortItems() {
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    // MergeSearchBatch merges into the store in one pass and so depends on folders and files being
    // in the current sort order.
    SortFolders(m_root->m_folders, gQVListView_SortType, gQVListView_bSortAscend);
    SortFiles(m_root->m_files, gQVListView_SortType, gQVListView_bSortAscend);
    RenumberFiles();
  }
  Recalclayout();
  NotifyThumbPriority();
}

void CQVPicListView::SetSortType(int type) {
  // The sort settings are shared and not part of this object. Only this list is sorted again at
  // once.
  gQVListView_SortType = type;
  SortItems();
}

void CQVPicListView::SetSortAscend(bool ascend) {
  gQVListView_bSortAscend = ascend;
  SortItems();
}

int64_t CQVPicListView::GetSelectedSize() {
  std::lock_guard<ListMutex> lk(m_mutexList);
  int64_t total = 0;
  // Selected folders add nothing, since only file records have a size here.
  for (auto& f : m_root->m_files)
    if (f->m_nState & QVLS_SELECTED) total += f->m_nSize;
  return total;
}

// Adds up the listed files. Subfolders and files that the filter kept out are not part of the sum.
int64_t CQVPicListView::GetFolderSize() {
  std::lock_guard<ListMutex> lk(m_mutexList);
  int64_t total = 0;
  for (auto& f : m_root->m_files) total += f->m_nSize;
  return total;
}

// ---- entering folders

bool CQVPicListView::UpdateFolder(const WCHAR* path, DWORD flags) {
  // Refused before anything is stopped or cleared, so a bad path leaves the current listing as it
  // is.
  if (!path || !*path || !IsFolder(path)) return false;
  // Works on a copy with the slashes at the end cut off: "/a/b//" becomes "/a/b", while the root
  // "/" keeps its only character. The comparison with m_strFolder and the path building depend on
  // this form.
  TStringW folder(path);
  while (folder.GetLength() > 1 && folder.c_str()[folder.GetLength() - 1] == u'/') folder.SetLength(folder.GetLength() - 1);
  const bool same = folder == m_strFolder.c_str();
  // Read now, since the scroll bar is set to 0 further down. A value of -1 means that there is no
  // position to restore.
  const int keepScroll = (same && (flags & QVUF_KEEP_POSITION)) ? verticalScrollBar()->value() : -1;
  // The old search has to end before m_strFolder changes, or it could merge its entries into the
  // new folder.
  StopAll();
  m_strFolder = folder;
  // A plain path leaves device mode. UpdateShellFolder passes the flag because it has just set the
  // shell record and the mode itself.
  if (!(flags & QVUF_SHELL)) {
    std::lock_guard<ListMutex> lk(m_mutexList);
    m_shellFolder.Empty();
    m_bDeviceMode = false;
  }
  // Follows the assignment of m_strFolder, because the new root takes its name from it.
  ClearStore();
  HideSplash();
  SwitchBrowseMode(m_bDeviceMode ? QVBM_DEVICE : QVBM_LOCAL);
  StartLoader();
  OnFolderChanged(m_strFolder.c_str());
  verticalScrollBar()->setValue(0);
  // Only remembered here: the listing is still empty and cannot be scrolled. The batch and end
  // messages apply the position once there are items.
  m_nKeepScroll = keepScroll;
  // Must come after ClearStore, which raises the generation. A request made earlier would carry
  // the old number and its batches would be thrown away.
  StartFolderSearch(m_strFolder.c_str(), flags);
  Recalclayout();
  return true;
}

bool CQVPicListView::UpdateShellFolder(const CShellCopyItem& folder, DWORD flags) {
  if (folder.IsEmpty() || !IsFolder(folder.m_strPath.c_str())) return false;
  CShellCopyItem keep = folder;
  ST_ShellDevice dev;
  // The device is looked up from the path only when the caller did not already name one.
  if (keep.m_strDevice.IsEmpty() && FindShellDevice(keep.m_strPath.c_str(), &dev)) {
    keep.m_strDevice = dev.strKey;
    keep.m_bDevice = dev.bDevice;
  }
  // Set before UpdateFolder, which picks the browse mode and the number of loader threads from it.
  m_bDeviceMode = keep.m_bDevice;
  // The record is in place before the search starts: its first batch may
  // be merged before UpdateFolder returns.
  CShellCopyItem prev;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    prev = m_shellFolder;
    m_shellFolder = keep;
  }
  // The flag keeps UpdateFolder from emptying the shell record that was just put in place. If it
  // fails, the earlier record is put back below.
  bool ok = UpdateFolder(keep.m_strPath.c_str(), flags | QVUF_SHELL);
  if (!ok) {
    std::lock_guard<ListMutex> lk(m_mutexList);
    m_shellFolder = prev;
  }
  return ok;
}

bool CQVPicListView::UpdateFolder(QTreeWidgetItem* treeItem, DWORD flags) {
  if (!treeItem || !m_pShellTree) return false;
  CShellCopyItem item;
  if (!m_pShellTree->GetItemShell(treeItem, item) || item.IsEmpty()) return false;
  // The device key decides the way in: with one the shell route is taken, without one the path is
  // opened like any other folder.
  if (!item.m_strDevice.IsEmpty()) return UpdateShellFolder(item, flags);
  return UpdateFolder(item.m_strPath.c_str(), flags);
}

bool CQVPicListView::Refresh(DWORD flags) {
  if (m_strFolder.IsEmpty()) return false;
  // Copies are passed here and below, because the called methods replace the very members the
  // arguments would otherwise refer to. If the folder is gone, they return false and the listing
  // stays.
  if (!m_shellFolder.IsEmpty()) return UpdateShellFolder(CShellCopyItem(m_shellFolder), flags | QVUF_KEEP_POSITION);
  return UpdateFolder(TStringW(m_strFolder).c_str(), flags | QVUF_KEEP_POSITION);
}

bool CQVPicListView::EnterFolder(int index) {
  CShellCopyItem shell;
  TStringW path;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    CQVListFolder* f = m_root->GetFolder(index);
    if (!f) return false;
    shell = f->m_shell;
  }
  // Taken before the folder is opened, since that clears the store the path comes from.
  path = GetItemFullFileName(index);
  if (!m_shellFolder.IsEmpty()) {
    // A subfolder of a shell listing stays on the same device: it gets its own path but inherits
    // the device key, the device flag and the name.
    CShellCopyItem sub(path.c_str(), m_shellFolder.m_strDevice.c_str());
    sub.m_bDevice = m_shellFolder.m_bDevice;
    sub.m_strName = m_shellFolder.m_strName;
    return UpdateShellFolder(sub, QVUF_SHELL);
  }
  return UpdateFolder(path.c_str(), 0);
}

void CQVPicListView::StartFolderSearch(const WCHAR* folder, DWORD flags, bool addOnly) {
  qvlist::SearchRequest req;
  req.folder = folder;
  req.filter = m_strFilter;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    // The worker's batches and messages are matched against this number, so they count only while
    // this listing is current.
    req.generation = m_nGeneration;
  }
  req.penetrate = m_bPenetrate;
  req.addOnly = addOnly;
  // The setting is in kilobytes: 10 becomes 10240 bytes. The cast comes first so that the product
  // is computed in 64 bits.
  req.minSize = static_cast<int64_t>(m_nSmallFileFilter) * 1024;
  req.sortType = gQVListView_SortType;
  // Without a sort type the direction is ignored. MergeSearchBatch uses the same rule, and the two
  // must agree or the merge would get input in the wrong order.
  req.ascend = gQVListView_SortType == QVLS_SORT_NONE ? true : gQVListView_bSortAscend;
  m_bSearching = true;
  // A search that only adds new files keeps the listing on screen, so it needs no animation.
  if (!addOnly) SetTimer(kSearchAnimateTimer, kSearchAnimateDelayMs);
  m_pSearch->Start(req);
}

// Both batches must already be sorted by the current type and direction. The folders are moved out
// of the caller's vector, and in add-only mode the files already listed are erased from it.
void CQVPicListView::MergeSearchBatch(uint64_t generation, std::vector<std::unique_ptr<CQVListFolder>>& folders,
                                      std::vector<std::shared_ptr<CQVListFile>>& files, bool addOnly) {
  // Sorted outside the lock by the worker; merged here in one pass.
  const int sortType = gQVListView_SortType;
  const bool ascend = sortType == QVLS_SORT_NONE ? true : gQVListView_bSortAscend;
  std::lock_guard<ListMutex> lk(m_mutexList);
  // The folder was left while this batch was being made, so it is dropped.
  if (generation != m_nGeneration) return;
  std::lock_guard<std::recursive_mutex> lk2(m_pShell->GetMutex());
  if (addOnly) {
    // Names already listed are taken out of the batch first: with A and B listed, a batch of B and
    // C adds only C.
    TStringSet listed;
    for (auto& r : m_root->m_files) listed.Insert(r->m_strName);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const std::shared_ptr<CQVListFile>& r) { return listed.Find(r->m_strName) != listed.End(); }),
                files.end());
    if (files.empty()) return;
  }
  // In a shell listing each new entry gets a copy of the folder's shell record, and with it the
  // device, but with its own path.
  if (!m_shellFolder.IsEmpty()) {
    for (auto& f : folders) {
      f->m_shell = m_shellFolder;
      f->m_shell.m_strPath = m_strFolder;
      f->m_shell.m_strPath += u"/";
      f->m_shell.m_strPath += f->m_strName;
    }
    for (auto& r : files) {
      r->m_shell = m_shellFolder;
      r->m_shell.m_strPath = FilePathOf(*r).c_str();
    }
  }
  auto& F = m_root->m_folders;
  std::vector<std::unique_ptr<CQVListFolder>> mf;
  mf.reserve(F.size() + folders.size());
  // The folders have a single owner and can only be moved. F then holds empty pointers until the
  // swap puts the merged list in place. For equal entries std::merge puts those already listed
  // first.
  std::merge(std::make_move_iterator(F.begin()), std::make_move_iterator(F.end()), std::make_move_iterator(folders.begin()),
             std::make_move_iterator(folders.end()), std::back_inserter(mf),
             [&](const std::unique_ptr<CQVListFolder>& a, const std::unique_ptr<CQVListFolder>& b) {
               return FolderSortsBefore(*a, *b, sortType, ascend);
             });
  F.swap(mf);
  auto& R = m_root->m_files;
  std::vector<std::shared_ptr<CQVListFile>> mr;
  mr.reserve(R.size() + files.size());
  std::merge(R.begin(), R.end(), files.begin(), files.end(), std::back_inserter(mr),
             [&](const std::shared_ptr<CQVListFile>& a, const std::shared_ptr<CQVListFile>& b) {
               return FileSortsBefore(*a, *b, sortType, ascend);
             });
  R.swap(mr);
  // Files behind an inserted one have moved. A thumbnail job under way finds out through the new
  // index, as the end of RunThumbJob shows.
  RenumberFiles();
}

void CQVPicListView::OnEndFolderSearch() {
  // An error after some entries were read keeps the partial listing on view; the message appears
  // only when nothing was listed.
  if (m_nSearchError != 0 && StoreItemCount() == 0) {
    ShowSplash(qv::UiTr(QStringLiteral("This folder cannot be read")) + "\n" +
                   QString::fromLocal8Bit(strerror(m_nSearchError)),
               QImage(":/kxuilib/png/Splash.png"));
  }
}

void CQVPicListView::StopAll() {
  m_bStop = 1;
  // Waited for before the list lock is taken. A worker that is merging a batch needs that lock, so
  // waiting with it held would deadlock.
  m_pSearch->Stop();
  m_bSearching = false;
  KillTimer(kSearchAnimateTimer);
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    ++m_nGeneration;
    // Jobs taken but not done are given back, so a later start makes them.
    for (auto& r : m_root->m_files) {
      // The records stay listed and so get the new number too; without it StoreThumbnail would
      // refuse each later picture for them.
      r->m_nGeneration = m_nGeneration;
      if (r->m_nLoadState == QVLOAD_QUEUED || r->m_nLoadState == QVLOAD_DECODE) r->m_nLoadState = QVLOAD_NOT_TRIED;
    }
    m_pLoader->Reset();
  }
  m_animate.Show(false);
  // The loader's threads were not ended, only their queue was reset, so they may take jobs again
  // from here.
  m_bStop = 0;
}

void CQVPicListView::SwitchBrowseMode(int mode) { m_nBrowseMode = mode; }

// ---- selection

void CQVPicListView::ResetSelectedCount() {
  // SetItemState does not touch m_nSelected, so code that changes selection bits calls this
  // afterwards. It walks the whole listing, which is why bulk changes call it once at the end.
  int n = 0;
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i)
    if (GetItemState(i) & QVLS_SELECTED) ++n;
  m_nSelected = n;
}

int CQVPicListView::GetNextSelectItem(int index) {
  const int count = GetItemCount();
  // Starts behind index, and -1 starts at the top. With 2 and 7 selected, repeated calls give 2, 7
  // and then -1.
  for (int i = std::max(-1, index) + 1; i < count; ++i)
    if (GetItemState(i) & QVLS_SELECTED) return i;
  return -1;
}

int CQVPicListView::GetHoverItem(bool selectedFirst, bool withFolders) {
  const int count = GetItemCount();
  if (selectedFirst && m_nSelected > 0) {
    // Takes the first selected item that is allowed here. If the selection holds only special
    // items or unwanted folders, the hovered item is tried instead.
    for (int i = GetNextSelectItem(-1); i >= 0; i = GetNextSelectItem(i)) {
      DWORD s = GetItemState(i);
      if (s & QVLS_SPECIAL) continue;
      if (!withFolders && (s & QVLS_FOLDER)) continue;
      return i;
    }
  }
  if (m_nHover < 0 || m_nHover >= count) return -1;
  DWORD s = GetItemState(m_nHover);
  if (s & QVLS_SPECIAL) return -1;
  if (!withFolders && (s & QVLS_FOLDER)) return -1;
  return m_nHover;
}

bool CQVPicListView::IsHoverItemFile(bool anyFile) {
  if (m_nHover < 0 || m_nHover >= GetItemCount()) return false;
  DWORD s = GetItemState(m_nHover);
  if (s & (QVLS_FOLDER | QVLS_SPECIAL)) return false;
  // Unless any file will do, files marked QVLS_SHELL_THUMB are turned down as well.
  return anyFile || !(s & QVLS_SHELL_THUMB);
}

bool CQVPicListView::ToggleSelectItem(int index, bool redraw) {
  DWORD s = GetItemState(index);
  if (index < 0 || index >= GetItemCount()) return false;
  bool on = !(s & QVLS_SELECTED);
  if (on) SetItemState(index, QVLS_SELECTED, 0);
  else SetItemState(index, 0, QVLS_SELECTED);
  m_nAnchor = index;
  ResetSelectedCount();
  if (redraw) viewport()->update();
  return true;
}

void CQVPicListView::SelectItem(int index, bool select) {
  // Nothing is repainted here, and each call recounts the listing. For many items SetItemState
  // with one recount is cheaper, as in SelectAll.
  if (select) SetItemState(index, QVLS_SELECTED, 0);
  else SetItemState(index, 0, QVLS_SELECTED);
  ResetSelectedCount();
}

void CQVPicListView::SelectAll() {
  const int count = GetItemCount();
  // Special items are left out here, while Deselect clears the bit on whatever item has it.
  for (int i = 0; i < count; ++i)
    if (!(GetItemState(i) & QVLS_SPECIAL)) SetItemState(i, QVLS_SELECTED, 0);
  ResetSelectedCount();
  viewport()->update();
}

void CQVPicListView::Deselect() {
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i)
    if (GetItemState(i) & QVLS_SELECTED) SetItemState(i, 0, QVLS_SELECTED);
  ResetSelectedCount();
  viewport()->update();
}

// ---- copy and cut marks

void CQVPicListView::UpdateItemCopyCutState() {
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    TStringW p = GetItemFullFileName(i);
    DWORD set = 0;
    if (!p.IsEmpty()) {
      if (m_setCut.Find(p) != m_setCut.End()) set |= QVLS_CUT;
      // A path waiting in the device map is marked as copied too.
      if (m_setCopy.Find(p) != m_setCopy.End() || m_mapDevice.Find(p) != m_mapDevice.End()) set |= QVLS_COPY;
    }
    // Sets and clears in one call, so a stale mark goes away: for a cut item the copy bit is in
    // the clear mask, and for a path in none of the sets both bits are.
    SetItemState(i, set, (QVLS_CUT | QVLS_COPY) & ~set);
  }
  viewport()->update();
}

void CQVPicListView::ClearItemCopyCutState() {
  const int count = GetItemCount();
  // Only the marks are removed. The path sets stay, so UpdateItemCopyCutState would bring them
  // back.
  for (int i = 0; i < count; ++i) SetItemState(i, 0, QVLS_CUT | QVLS_COPY);
  viewport()->update();
}

// ---- thumbnails

void CQVPicListView::PrepareThumbnail(CQVImageFile* image) {
  if (!image || !image->IsValid()) return;
  QSize box;
  int aspect;
  {
    // Only the settings are read under the lock. The scaling runs outside it, so several threads
    // can do it at once.
    std::lock_guard<ListMutex> lk(m_mutexList);
    box = m_szThumb;
    aspect = m_nAspectMode;
  }
  if (box.width() < 1 || box.height() < 1) return;
  const long w = image->GetWidth(), h = image->GetHeight();
  // Mode 1 passes the whole box to a crop and zoom; the other modes fit the picture inside and
  // keep its proportions. Pictures smaller than the box are never enlarged.
  if (aspect == 1) {
    if (w > box.width() || h > box.height()) image->CropZoomIncFrame(box.width(), box.height());
  } else if (w > box.width() || h > box.height()) {
    // The tighter side sets the scale: 200 by 150 in a 128 by 96 box gives 0.64 and 128 by 96.
    // Sizes are rounded to the nearest pixel and kept at 1 or more, so a 1000 by 1 strip does not
    // vanish.
    const double s = std::min(static_cast<double>(box.width()) / w, static_cast<double>(box.height()) / h);
    const long tw = std::max(1L, static_cast<long>(w * s + 0.5)), th = std::max(1L, static_cast<long>(h * s + 0.5));
    // A small step down (the cache's 256 pixels to the icon box) needs no filter beyond bilinear.
    if (s > 0.5)
      image->ZoomFast(tw, th);
    else
      image->Zoom(tw, th);
  }
}

// Takes over image unless shared is set: it goes to the record, or is deleted here when the record
// is no longer listed. A null image with a failed state is stored and announced like the others.
bool CQVPicListView::StoreThumbnail(CQVListFile* record, CQVImageFile* image, bool shared, int loadState,
                                    uint64_t generation) {
  int index = -1;
  uint64_t gen;
  // Made ready to draw here, on the thread that made the picture, so the
  // window only copies it onto the screen.
  QImage shown = image && image->IsValid() ? image->ToQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                           : QImage();
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    // A generation of 0 stands for the current one.
    gen = generation ? generation : m_nGeneration;
    bool alive = record && gen == m_nGeneration && record->m_nGeneration == m_nGeneration && record->m_nIndex >= 0 &&
                 record->m_nIndex < m_root->GetFileCount() && m_root->m_files[record->m_nIndex].get() == record;
    if (alive) {
      // The old cost goes off before the picture is replaced and the new one is added once image,
      // shared flag and m_shown are all in place, so m_nThumbBytes matches the store.
      m_nThumbBytes -= RecordBytes(*record);
      record->SetImage(image, shared);
      // A swap keeps the time under the lock short. The previous picture ends up in the local
      // variable and is released when the method returns.
      record->m_shown.swap(shown);
      record->m_nLoadState = loadState;
      m_nThumbBytes += RecordBytes(*record);
      index = m_root->GetFolderCount() + record->m_nIndex;
    }
  }
  if (index < 0) {
    if (!shared) delete image;
    return false;
  }
  // The index was worked out under the lock and may be outdated when the window reads it. The
  // generation lets the window ignore it after a folder change.
  PostMessage(qvlist::kMsgThumbReady, static_cast<WPARAM>(gen), index);
  return true;
}

// index counts folders first, as in the whole list. The item is claimed under the lock and the
// slow work is done outside it. The result is false when no picture was stored during this call.
bool CQVPicListView::RunThumbJob(int index, bool inAround) {
  std::shared_ptr<CQVListFile> rec;
  int fileIndex;
  bool cacheOnly = false;
  TStringW path;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    if (m_bStop) return false;
    if (CQVListFolder* f = m_root->GetFolder(index)) {
      if (f->m_bPreviewTried) return false;
      // Set before the work starts, so a second thread does not take the same folder. A folder
      // without pictures is not searched again until UpdateItemIcon or ReloadAllListItemImage
      // resets the flag.
      f->m_bPreviewTried = true;
    } else {
      fileIndex = index - m_root->GetFolderCount();
      if (fileIndex < 0 || fileIndex >= m_root->GetFileCount()) return false;
      // The shared pointer keeps the record alive through the decoding, even if the listing is
      // cleared meanwhile.
      rec = m_root->m_files[fileIndex];
      if (rec->m_nLoadState != QVLOAD_NOT_TRIED) return false;
      // Memory holds only what is near the view once the budget is spent;
      // further away the thumbnails are only made for the thumbnail cache.
      if (!inAround && m_nThumbBytes.load() >= m_nThumbBudget) {
        // The disk state is 0 for an untouched record, 1 once it is taken for the thumbnail cache
        // and 2 when nothing more is to be done there. The load state stays untried, so the
        // picture is still loaded when the view comes near.
        if (rec->m_nDiskState != 0) return false;
        rec->m_nDiskState = 1;
        cacheOnly = true;
        path = FilePathOf(*rec);
      } else {
        rec->m_nLoadState = QVLOAD_QUEUED;
      }
    }
  }
  if (cacheOnly) {
    if (gThumbnailCache.HasThumbnail(path.c_str()) || !gThumbBKTask.AddFiles(rec.get(), path.c_str(), fileIndex, true)) {
      std::lock_guard<ListMutex> lk(m_mutexList);
      rec->m_nDiskState = 2;
    }
    return false;
  }
  // No record means that the index named a folder.
  if (!rec) return OnShowFolderPreviewImage(index);
  tJobRecord = rec.get();
  bool made = LoadPreviewImage(fileIndex);
  tJobRecord = nullptr;
  std::lock_guard<ListMutex> lk(m_mutexList);
  // Still queued at another index means LoadPreviewImage found a different record: taken at file 5
  // and moved to 8 by a merge, it would stay queued for good. Records with index -1 have left the
  // listing and are not retried.
  if (rec->m_nLoadState == QVLOAD_QUEUED && rec->m_nIndex != fileIndex && rec->m_nIndex >= 0) {
    // The record moved (a batch was merged in) before its hook ran: again later.
    rec->m_nLoadState = QVLOAD_NOT_TRIED;
    m_pLoader->Wake();
  }
  return made;
}

bool CQVPicListView::LoadPreviewImage(int fileIndex) {
  std::shared_ptr<CQVListFile> rec;
  TStringW path;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    CQVListFile* r = m_root->GetFile(fileIndex);
    if (!r) return false;
    // Only the job the loader took (or a record not taken yet).
    if (tJobRecord && r != tJobRecord) return false;
    // A call from outside a loader job may take only an untried record. The loader's own record is
    // already queued and would fail this test.
    if (!tJobRecord && r->m_nLoadState != QVLOAD_NOT_TRIED) return false;
    r->m_nLoadState = QVLOAD_QUEUED;
    rec = m_root->m_files[fileIndex];
    path = FilePathOf(*rec);
  }
  return LoadImageIcon(rec.get(), path.c_str(), fileIndex);
}

bool CQVPicListView::LoadImageIcon(CQVListFile* item, const WCHAR* path, int index) {
  if (!item || !path) return false;
  // Tries the thumbnail cache first. Without a picture, the load state left in item tells whether
  // the file still has to be decoded or has failed.
  CQVImageFile* img = gThumbnailCache.LoadImageIcon(path, item, true);
  if (!img) {
    if (item->m_nLoadState == QVLOAD_DECODE) {
      // The background task has taken the file over, so false here means that the picture comes
      // later, not that it failed.
      if (gThumbBKTask.AddFiles(item, path, index)) return false;
      // Without the background task the file is decoded here.
      CKXImage thumb;
      SIZE full{0, 0};
      if (LoadThumbnailKeepingDamaged(thumb, path, kThumbnailSide, &full)) {
        // Saved before Transfer hands the pixels over to img, and before PrepareThumbnail scales
        // them, so the cache keeps the larger picture for other icon sizes.
        gThumbnailCache.SaveThumbnail(path, &thumb, full.cx, full.cy);
        img = new CQVImageFile;
        img->Transfer(thumb);
      }
    }
    if (!img) {
      // Storing the failure shows the broken mark and keeps the loader from trying the file again
      // and again.
      StoreThumbnail(item, nullptr, false, QVLOAD_FAILED);
      return false;
    }
  }
  PrepareThumbnail(img);
  return StoreThumbnail(item, img, false, QVLOAD_DONE);
}

bool CQVPicListView::LoadFolderPreviewImage(int folderIndex) {
  TStringW folder = GetItemFullFileName(folderIndex);
  // Remembered before the disk is read, so that a folder change during the slow part is noticed
  // when the preview is stored.
  uint64_t gen = GetGeneration();
  if (folder.IsEmpty()) return false;
  // The folder's first picture by name among the first entries read.
  ST_FindFile ff;
  TStringW best;
  // Counts each entry read, skipped ones included, because continue jumps to the loop condition.
  // At most 400 entries are looked at, so a huge folder cannot hold a loader thread for long.
  int seen = 0;
  if (FileFindFirst(folder.c_str(), &ff)) {
    do {
      if ((ff.dwAttr & QV_ATTR_FOLDER) || ff.szName[0] == u'.') continue;
      if (!MatchWildcardList(GetPictureFilter(), ff.szName)) continue;
      if (best.IsEmpty() || CompareNaturalNoCase(ff.szName, best.c_str()) < 0) best = ff.szName;
    } while (++seen < 400 && FileFindNext(&ff));
    FileFindClose(&ff);
  }
  if (best.IsEmpty()) return false;
  TStringW path = folder + u"/" + best;
  // A throwaway record that only receives the load state from the cache; it never joins the
  // listing.
  CQVListFile probe;
  CQVImageFile* img = gThumbnailCache.LoadImageIcon(path.c_str(), &probe, true);
  // Decoded right here, without the background task, because the picture is needed before this
  // call can go on.
  if (!img && probe.m_nLoadState == QVLOAD_DECODE) {
    CKXImage thumb;
    SIZE full{0, 0};
    if (thumb.LoadThumbnail(path.c_str(), kThumbnailSide, &full)) {
      gThumbnailCache.SaveThumbnail(path.c_str(), &thumb, full.cx, full.cy);
      img = new CQVImageFile;
      img->Transfer(thumb);
    }
  }
  if (!img) return false;
  QSize box;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    box = m_szThumb;
  }
  // The preview gets three quarters of the icon box on each side: 96 by 72 in a box of 128 by 96.
  img->ResampleInFrame(box.width() * 3 / 4, box.height() * 3 / 4, true);
  int index = -1;
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    CQVListFolder* f = gen == m_nGeneration ? m_root->GetFolder(folderIndex) : nullptr;
    // The generation alone is not enough: a batch merged into the same listing can put another
    // folder at this index, so the path is compared as well.
    if (f && folder == GetItemFullFileName(folderIndex).c_str()) {
      f->SetPreview(img);
      // The folder has the picture now. Clearing the pointer makes the delete below do nothing; a
      // preview that was not stored is freed there.
      img = nullptr;
      index = folderIndex;
    }
  }
  delete img;
  if (index >= 0) PostMessage(qvlist::kMsgThumbReady, static_cast<WPARAM>(gen), index);
  return index >= 0;
}

void CQVPicListView::UpdateItemIcon(int index, bool redraw) {
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    if (CQVListFolder* f = m_root->GetFolder(index)) {
      f->SetPreview(nullptr);
      f->m_bPreviewTried = false;
    } else if (CQVListFile* r = m_root->GetFile(index - m_root->GetFolderCount())) {
      m_nThumbBytes -= RecordBytes(*r);
      r->DeleteImage();
      // Back to untried, which is the state RunThumbJob looks for. The loader is woken only after
      // this, so it finds the item open.
      r->m_nLoadState = QVLOAD_NOT_TRIED;
      r->m_nState &= ~QVLS_SHELL_THUMB;
    }
  }
  m_pLoader->Wake();
  if (redraw) viewport()->update();
}

bool CQVPicListView::UpdateSubFolderIcon(const WCHAR* path, bool redraw) {
  if (!path) return false;
  for (int i = 0; i < GetFolderCount(); ++i) {
    // The path must be written as GetItemFullFileName builds it, without a slash at the end.
    if (GetItemFullFileName(i) == path) {
      UpdateItemIcon(i, redraw);
      return true;
    }
  }
  return false;
}

void CQVPicListView::ClearImageCache(int index) {
  // Held over the whole loop, because the picture pointers that GetItem returns point into the
  // store.
  std::lock_guard<ListMutex> lk(m_mutexList);
  const int count = GetItemCount();
  // A negative index covers all items; otherwise the upper bound of index + 1 makes this a single
  // pass.
  for (int i = index < 0 ? 0 : index; i < (index < 0 ? count : index + 1); ++i) {
    QV_PIC_LIST_ITEM item;
    if (GetItem(i, &item) && item.pImage) item.pImage->ClearSmallImage();
  }
}

void CQVPicListView::ReloadAllListItemImage() {
  {
    std::lock_guard<ListMutex> lk(m_mutexList);
    for (auto& r : m_root->m_files) {
      r->DeleteImage();
      r->m_nLoadState = QVLOAD_NOT_TRIED;
    }
    for (auto& f : m_root->m_folders) {
      f->SetPreview(nullptr);
      f->m_bPreviewTried = false;
    }
    // All pictures are gone, so the sum is simply set to 0 instead of being lowered record by
    // record.
    m_nThumbBytes = 0;
  }
  NotifyThumbPriority();
}

void CQVPicListView::UpdatePreviewThread() {
  StartLoader();
  NotifyThumbPriority();
}

void CQVPicListView::UpdatePreviewImageList(int first, int count, bool restart) {
  if (count <= 0) return;
  const int folders = GetFolderCount();
  StartLoader();
  // first counts files only, so the folders are added: with 3 folders, first 10 and count 20 cover
  // the items 13 to 32, and another 20 on each side come next.
  m_pLoader->SetPriority(folders + first, folders + first + count - 1, count, StoreItemCount());
  if (restart) m_pLoader->Wake();
}

void CQVPicListView::TrimThumbnails() {
  // A cheap test before the lock, since this runs with each change of the priority.
  if (m_nThumbBytes.load() <= m_nThumbBudget) return;
  std::lock_guard<ListMutex> lk(m_mutexList);
  const int folders = m_root->GetFolderCount();
  const int n = m_root->GetFileCount();
  int first = 0, last = -1;
  GetVisibleRange(&first, &last);
  // From both ends of the listing inwards, skipping what is near the view.
  int lo = 0, hi = n - 1;
  // Goes down to nine tenths of the budget, so the next few thumbnails do not start another round
  // at once.
  const int64_t target = m_nThumbBudget * 9 / 10;
  while (m_nThumbBytes.load() > target && lo <= hi) {
    // Takes the end that is farther from the view. With 100 files, no folders and 20 to 29
    // visible, the distances are 20 and 70, so file 99 goes first and the top is touched only once
    // the two are about level.
    int pick = (first - folders - lo) > (hi - (last - folders)) ? lo++ : hi--;
    CQVListFile* r = m_root->m_files[pick].get();
    // The end has already moved on, so skipping here still brings the loop to its end.
    if (m_pLoader->InAround(pick + folders)) continue;
    // Shared pictures are not counted in the budget, so dropping one would gain nothing.
    if (r->m_pImage && !(r->m_nState & QVLS_SHARED_IMAGE) && r->m_nLoadState == QVLOAD_DONE) {
      m_nThumbBytes -= RecordBytes(*r);
      r->DeleteImage();
      // Untried again, so the loader fetches the picture once more when the view comes near.
      r->m_nLoadState = QVLOAD_NOT_TRIED;
      r->m_nDiskState = 2;  // made once, so it is in the thumbnail cache
    }
  }
}

void CQVPicListView::NotifyThumbPriority() {
  int first = 0, last = -1;
  GetVisibleRange(&first, &last);
  const int count = StoreItemCount();
  // The number of visible items serves as the reach on each side: with 20 to 29 visible it is 10.
  // An empty range still gives 1.
  int screen = std::max(1, last - first + 1);
  // Must come before the trimming, which asks the loader what lies near the view.
  m_pLoader->SetPriority(first, last, screen, count);
  TrimThumbnails();
}

// ---- messages

LRESULT CQVPicListView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case QVLM_UPDATE_VIEW:
      OnUpdateView();
      return 0;
    case QVLM_NEW_FILES:
      // Only the files that are not listed yet join.
      if (!m_strFolder.IsEmpty() && !m_bSearching) StartFolderSearch(TStringW(m_strFolder).c_str(), 0, true);
      return 0;
    case QVLM_LOADING:
      m_animate.Show(wParam != 0);
      viewport()->update();
      return 0;
    case qvlist::kMsgSearchBatch:
      // The batch itself is already merged; only layout and loading order follow here. A message
      // from a folder that was left is ignored.
      if (static_cast<uint64_t>(wParam) == GetGeneration()) {
        Recalclayout();
        // Repeated for each batch, because the scroll bar limits the value to its range, which
        // grows as items arrive.
        if (m_nKeepScroll >= 0) verticalScrollBar()->setValue(m_nKeepScroll);
        NotifyThumbPriority();
      }
      return 0;
    case qvlist::kMsgSearchEnd:
      if (static_cast<uint64_t>(wParam) == GetGeneration()) {
        m_bSearching = false;
        KillTimer(kSearchAnimateTimer);
        m_animate.Show(false);
        if (lParam == -1) {  // files that appeared joined the listing
          Recalclayout();
          NotifyThumbPriority();
          return 0;
        }
        m_nSearchError = static_cast<int>(lParam);
        if (m_nKeepScroll >= 0) verticalScrollBar()->setValue(m_nKeepScroll);
        // Forgotten after the last use, so later layouts do not pull the user back to the old
        // position.
        m_nKeepScroll = -1;
        ResetSelectedCount();
        // Runs after the error has been stored, which decides whether the message is shown.
        OnEndFolderSearch();
        Recalclayout();
        NotifyThumbPriority();
      }
      return 0;
    case qvlist::kMsgThumbReady:
      if (static_cast<uint64_t>(wParam) == GetGeneration()) {
        int index = static_cast<int>(lParam);
        if (m_nThumbBytes.load() > m_nThumbBudget) TrimThumbnails();
        OnIconLoadedUpdate(index);
        // Thumbnails arrive in bursts: the window draws them at most 25 times a second.
        QRect r = GetItemRect(index);
        if (!r.isEmpty() && r.intersects(viewport()->rect())) {
          m_rcPending = m_rcPending.united(r);
          // A timer that is already running is left alone. Restarting it for each thumbnail would
          // put the repaint off for as long as they keep arriving.
          if (!m_bRepaintPending) {
            m_bRepaintPending = true;
            SetTimer(kRepaintTimer, kRepaintMs);
          }
        }
      }
      return 0;
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return 0;
    default:
      break;
  }
  return qv::CWnd::WindowProc(msg, wParam, lParam);
}

void CQVPicListView::OnTimer(UINT_PTR id) {
  if (id == kRepaintTimer) {
    // Both this timer and the search timer are used once for each start, so they are killed as
    // soon as they fire.
    KillTimer(kRepaintTimer);
    m_bRepaintPending = false;
    viewport()->update(m_rcPending);
    // Emptied after the update, so the next burst gathers its own area only.
    m_rcPending = QRect();
  } else if (id == kAnimateTimerId) {
    if (m_animate.OnTimer()) viewport()->update();
  } else if (id == kSearchAnimateTimer) {
    KillTimer(kSearchAnimateTimer);
    // The animation appears only if the folder is still being read after the delay.
    if (m_bSearching) {
      m_animate.Show(true);
      viewport()->update();
    }
  }
}

void CQVPicListView::OnUpdateView() {
  Recalclayout();
  NotifyThumbPriority();
  UpdateTimerState();
  viewport()->update();
}

void CQVPicListView::UpdateTimerState() {
  // A subclass's own worker marks itself busy with the loading flag.
  if (m_bLoading.load() && !m_animate.IsVisible()) m_animate.Show(true);
  else if (!m_bLoading.load() && !m_bSearching.load() && m_animate.IsVisible()) m_animate.Show(false);
}

void CQVPicListView::ShowSplash(const QString& text, const QImage& picture) {
  m_animate.ShowSplash(text, picture);
  viewport()->update();
}

void CQVPicListView::ShowSplash(LPCWSTR text, UINT pictureId, const char* module) {
  QString path = module ? QString(":/%1/png/%2.png").arg(module).arg(pictureId) : QString(":/png/%1.png").arg(pictureId);
  QImage pic(path);
  // Falls back step by step: the module's picture, then the general bitmap with this number, then
  // the standard splash picture.
  if (pic.isNull()) pic.load(":/bitmap/" + QString::number(pictureId) + ".png");
  if (pic.isNull()) pic.load(":/kxuilib/png/Splash.png");
  ShowSplash(qv::QStr(text), pic);
}

void CQVPicListView::HideSplash() {
  // Without a splash on view there is nothing to repaint, so UpdateFolder can call this each time.
  if (!m_animate.IsSplashVisible()) return;
  m_animate.HideSplash();
  viewport()->update();
}
