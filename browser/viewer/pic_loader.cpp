/*
 * Turns a request for a picture into a file index, a list record and a path, and asks the image
 * cache for that path. A request passes through Resolve, SelectItem and then RequestCurrent;
 * Resolve only returns the new index, and SetIndex stores it. The cache answers through
 * OnImageReady or OnImageFailed, which compare the path with the current one under m_pathMutex and
 * post a message to the owner. KeepIfCurrent repeats that comparison when the message is handled,
 * since the current file may have changed in between.
 */
#include "browser/viewer/pic_loader.h"

#include <QDateTime>
#include <QFileInfo>

#include "browser/viewer/pic_full_wnd.h"
#include "browser/viewer/viewer_shared.h"
#include "foundation/pathfunc.h"
#include "kxuilib/lists/list_items.h"

using qvviewer::Browse;
using qvviewer::Cache;
using qvviewer::Downloads;
using qvviewer::List;

void CPicLoader::SetPath(const TStringW& path) {
  std::lock_guard<std::mutex> p(m_pathMutex);
  m_path = path;
}

void CPicLoader::SetFile(const WCHAR* path) {
  // Clearing the index lets Resolve look the path up in the listed folder at the next step.
  m_index = -1;
  m_item = nullptr;
  SetPath(path);
}

// -1 and -2 pass the first range check because they are the step requests; an explicit index
// changes neither m_direction nor m_index.
int CPicLoader::Resolve(int index, int* from, const WCHAR** notice) {
  CPictureListView* list = List();
  if (!list || !list->GetListFolder()) return -1;
  CQVListFolder* seq = list->GetListFolder();
  const int count = seq->GetFileCount();
  if (index < -2 || index >= count) return -1;
  const bool loop = Browse().bLoop;
  // Folders precede files in the list, so file i is item i + GetFolderCount(). A path that is not
  // listed leaves m_index at -1.
  if (m_index < 0 && index < 0 && !m_path.IsEmpty()) {
    // Opened by path: steps start from its place in the listed folder.
    for (int i = 0; i < count; ++i)
      if (list->GetItemFullFileName(i + list->GetFolderCount()) == m_path) {
        m_index = i;
        break;
      }
  }
  *from = m_index;
  if (index == kShowNext) {
    index = seq->GetNextIndex(m_index, 1, loop);
    // An unchanged index with looping off means the end of the sequence. With looping on it is
    // accepted, as in a folder of one file.
    if (index == m_index && !loop) {
      *notice = u"This is the last one";
      return -1;
    }
    m_direction = 1;
  } else if (index == kShowPrev) {
    index = seq->GetPrevIndex(m_index, loop);
    if (index == m_index && !loop) {
      *notice = u"This is the first one";
      return -1;
    }
    m_direction = -1;
  }
  if (index < 0 || index >= list->GetFileCount()) return -1;
  return index;
}

// Takes an index that Resolve has accepted: neither the list nor the range is checked here. m_item
// and m_path are replaced even when the result is false.
bool CPicLoader::SelectItem(int index, bool* gallery) {
  CPictureListView* list = List();
  const int itemIndex = index + list->GetFolderCount();
  m_item = list->GetListFile(itemIndex);
  // A gallery item is shown from its copy in the viewer's size, downloaded when missing.
  CQuorvaneShowsDownloadFileList* downloads = Downloads();
  *gallery = m_item && m_item->m_pOnline && downloads;
  const TStringW path = *gallery ? downloads->GetRelatedPicFileName(downloads->GetFolder().c_str(), m_item)
                                 : list->GetItemFullFileName(itemIndex);
  SetPath(path);
  return !path.IsEmpty();
}

bool CPicLoader::IsCurrentFile(const WCHAR* path) const {
  std::lock_guard<std::mutex> p(m_pathMutex);
  return path && m_path == TStringW(path);
}

// On a mismatch this gives back the reference OnImageReady took for the message, so the caller
// must not touch image after false.
bool CPicLoader::KeepIfCurrent(CKXCacheImage* image) const {
  std::lock_guard<std::mutex> p(m_pathMutex);
  if (image->m_strPath == m_path) return true;
  image->Release();
  return false;
}

bool CPicLoader::RequestCurrent() {
  CQVImageCache* cache = Cache();
  if (!cache) return false;
  if (m_item && m_item->IsShellItem()) return cache->LoadShellImage(m_item, m_path.c_str());
  return cache->LoadRealImage(m_item, m_path.c_str());
}

// No list record goes along: the file is the downloaded copy whose path SelectItem stored, not the
// list's own file.
bool CPicLoader::RequestDownloaded() {
  CQVImageCache* cache = Cache();
  return cache && cache->LoadRealImage(nullptr, m_path.c_str());
}

void CPicLoader::PrefetchNeighbours(int index) {
  CPictureListView* list = List();
  if (!list || !list->GetListFolder()) return;
  CQVListFolder* seq = list->GetListFolder();
  const bool loop = Browse().bLoop;
  // Only the first picture needs the neighbour behind it; later that one has usually just been
  // shown.
  if (m_firstPicture) {
    m_firstPicture = false;
    const int behind = seq->GetNextIndex(index, -m_direction, loop);
    if (behind != index) PrefetchPicture(behind);
  }
  int j = index;
  for (int n = 0; n < 3; ++n) {
    const int next = seq->GetNextIndex(j, m_direction, loop);
    // Stops at the end of the sequence or when looping comes back to the start: with two files, 0
    // prefetches 1 and the next step returns 0.
    if (next == j || next == index) break;
    PrefetchPicture(next);
    j = next;
  }
}

// False also means the picture is already cached or being loaded, so it is no sign of failure.
// Path, size and time together identify the picture.
bool CPicLoader::PrefetchPicture(int index) {
  CPictureListView* list = List();
  CQVImageCache* cache = Cache();
  if (!list || !cache || index < 0 || index >= list->GetFileCount()) return false;
  const int itemIndex = index + list->GetFolderCount();
  CQVListFile* item = list->GetListFile(itemIndex);
  const TStringW path = list->GetItemFullFileName(itemIndex);
  if (path.IsEmpty()) return false;
  const int64_t size = item ? item->m_nSize : 0, time = item ? item->m_nModifyTime : 0;
  if (cache->GetImage(path.c_str(), size, time) || cache->IsImageTaskExist(path.c_str(), size, time, true))
    return false;
  if (item && item->IsShellItem()) return cache->LoadShellImage(item, path.c_str());
  return cache->LoadRealImage(item, path.c_str());
}

void CPicLoader::Restamp() {
  if (Cache()) Cache()->ClearCache();
  if (m_item && List()) {
    // A tool has rewritten the file: the cache knows a picture by the list's
    // stamp of it, which must be the file's new one.
    QFileInfo info(QString::fromUtf16(m_path.c_str()));
    std::lock_guard<CQVPicListView::ListMutex> hold(List()->GetListMutex());
    // A file that no longer exists keeps its old stamp.
    if (info.exists()) {
      m_item->m_nSize = info.size();
      m_item->m_nModifyTime = info.lastModified().toSecsSinceEpoch();
    }
  }
}

bool CPicLoader::LoadWholePicture(ST_PicSlot& s) {
  if (!s.cached) return false;
  if (!s.cached->IsReduced()) return true;
  CQVImageCache* cache = Cache();
  CKXCacheImage* whole = cache ? cache->LoadImageW(s.cached->m_strPath.c_str(), 0, 0) : nullptr;
  if (!whole || whole->IsReduced()) return false;
  // The slot gets a counted reference of its own to the whole picture.
  whole->AddRef();
  s.SetCached(whole);
  return true;
}

void CPicLoader::RequestWholePicture(const ST_PicSlot& s) {
  // An empty slot or absent cache does not use up the single request; ResetWholePicture allows
  // another.
  if (m_wholeAsked || !s.cached || !Cache()) return;
  m_wholeAsked = true;
  Cache()->LoadWholeImage(m_item, s.cached->m_strPath.c_str());
}

// Needs a current item and a list. Without a valid thumbnail the former placeholder stays until
// DropPlaceholder.
void CPicLoader::TakePlaceholder() {
  std::lock_guard<CQVPicListView::ListMutex> hold(List()->GetListMutex());
  if (m_item->m_pImage && m_item->m_pImage->IsValid()) m_placeholder = m_item->m_pImage->ToQImage();
}

void CPicLoader::StartDownloads(bool back) {
  const int files = List() ? List()->GetFileCount() : 0;
  // The range is cut at the list's ends: from index 5 going back it ends at 0, and from 15 of 20
  // files going forward it ends at 19.
  const int last = back ? std::max(0, m_index - 8) : std::min(m_index + 8, files - 1);
  Downloads()->StartDownloadPicFile(m_index, last);
}

bool CPicLoader::OnImageReady(CKXCacheImage* image, const WCHAR* path) {
  {
    std::lock_guard<std::mutex> p(m_pathMutex);
    if (m_path != TStringW(path ? path : u"")) return false;
  }
  // The posted message carries this reference, which keeps the image alive in the queue; a failed
  // post gives it back at once.
  image->AddRef();
  if (!m_owner->PostMessage(WM_QV_IMAGE_READY, 0, reinterpret_cast<LPARAM>(image))) image->Release();
  return true;
}

bool CPicLoader::OnImageFailed(const WCHAR* path, const WCHAR* message) {
  std::lock_guard<std::mutex> p(m_pathMutex);
  if (m_path != TStringW(path ? path : u"")) return false;
  // The text is stored before posting because the message carries no data; the window reads it
  // through GetFailure.
  m_failure = message ? message : u"";
  m_owner->PostMessage(WM_QV_IMAGE_FAILED, 0, 0);
  return true;
}
