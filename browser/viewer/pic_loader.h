// CPicLoader: which picture the viewer shows and how it comes. It holds the
// current file (its index in the list's sequence, record and path), asks the
// picture cache for it and the neighbours ahead, brings a gallery item down
// and hands the cache's answers, posted, to the window that owns it.
#pragma once

#include <QImage>

#include <atomic>
#include <mutex>

#include "foundation/tstring.h"
#include "platform/ui/msg_wnd.h"

class CKXCacheImage;
class CQVListFile;
struct ST_PicSlot;

constexpr UINT WM_QV_IMAGE_READY = 3078;
constexpr UINT WM_QV_IMAGE_FAILED = 3079;

// ShowPicture: -1 the next picture, -2 the previous one; flag 2 forbids a switch animation.
constexpr int kShowNext = -1;
constexpr int kShowPrev = -2;
constexpr int kShowNoAnimation = 2;

class CPicLoader {
 public:
  // Answers are posted to owner.
  explicit CPicLoader(qv::CMsgWnd* owner) : m_owner(owner) {}

  // Held while a picture is chosen.
  std::mutex& GetLock() { return m_lock; }
  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }
  CQVListFile* GetItem() const { return m_item; }
  const TStringW& GetPath() const { return m_path; }
  // The file shown from now on; the cache's threads compare their answers with it.
  void SetPath(const TStringW& path);
  // Opened by path: no list file, no index.
  void SetFile(const WCHAR* path);
  const TStringW& GetFailure() const { return m_failure; }
  // 1 forward, -1 back: where the neighbours are prefetched and the columns lean.
  int GetDirection() const { return m_direction; }
  // No picture has been prefetched around yet (the window's title shows the first path at once).
  bool IsFirstPicture() const { return m_firstPicture; }

  // The file index a request means (kShowNext and kShowPrev step from the
  // current one, looping as the settings say), or -1. from is the index it
  // stepped from; at the list's end without looping, notice names the end.
  int Resolve(int index, int* from, const WCHAR** notice);
  // File index becomes the current one's record and path (a gallery item's
  // copy in the viewer's size); false when it has no path.
  bool SelectItem(int index, bool* gallery);
  // Whether path is the file shown; any thread.
  bool IsCurrentFile(const WCHAR* path) const;
  // Whether image is still the file shown (released when not).
  bool KeepIfCurrent(CKXCacheImage* image) const;

  // The current file asked of the cache; false when it must load first.
  bool RequestCurrent();
  // A downloaded gallery copy asked of the cache.
  bool RequestDownloaded();
  void PrefetchNeighbours(int index);
  bool PrefetchPicture(int index);
  // The cache forgets everything and the list's stamp of the file is its new one
  // (after a tool rewrote it).
  void Restamp();

  // Swaps a DCT-reduced picture in slot for the whole one (loaded now); false when none.
  bool LoadWholePicture(ST_PicSlot& slot);
  // Asks the cache's threads for the whole picture of slot once.
  void RequestWholePicture(const ST_PicSlot& slot);
  bool IsWholePictureAsked() const { return m_wholeAsked; }
  void ResetWholePicture() { m_wholeAsked = false; }

  // A gallery item not here yet: its thumbnail stands in while it comes.
  void TakePlaceholder();
  // It and up to eight more in the travel direction come down, this one first.
  void StartDownloads(bool back);
  const QImage& GetPlaceholder() const { return m_placeholder; }
  void DropPlaceholder() { m_placeholder = QImage(); }
  // The current gallery picture's download, 0..100, or -1; any thread.
  void SetDownloadProgress(int percent) { m_downloadProgress = percent; }
  int GetDownloadProgress() const { return m_downloadProgress; }

  // The cache's answers (its threads): posted to the owner when they are for the file shown.
  bool OnImageReady(CKXCacheImage* image, const WCHAR* path);
  bool OnImageFailed(const WCHAR* path, const WCHAR* message);

 private:
  qv::CMsgWnd* m_owner;
  std::mutex m_lock;
  mutable std::mutex m_pathMutex;  // the current path as the cache's threads compare it
  int m_index = -1;
  CQVListFile* m_item = nullptr;
  TStringW m_path;
  TStringW m_failure;
  int m_direction = 1;
  bool m_firstPicture = true;
  std::atomic<int> m_downloadProgress{-1};
  bool m_wholeAsked = false;
  QImage m_placeholder;  // a gallery item's thumbnail, enlarged under the download's progress
};
