// CPagesManage: the pages of the page-design and combine tools (the pictures
// put into a template's slots or a collage's cells, each with its crop
// outline), the template parser that says where they go, the render workers
// that turn pages into slot-layer pictures, and the page document (.QNpage).
//
// Lock order, outermost first: the owner's page list lock, m_PageMutex, the
// parser's lock. Workers take m_ResultMutex alone. Pages and results name
// canvas layers by id (CLayerInfo::GetId), never by pointer.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kximage/kximage.h"
#include "kxuilib/lists/compute_threads.h"
#include "kxuilib/lists/qvimagefile.h"
#include "kxuilib/model/hittest.h"
#include "kxuilib/page/page_parser.h"
#include "tools/layout/model/pages_owner.h"

class CQVCanvas;

// One page.
struct ST_PageInfo {
  ST_PageInfo() = default;
  ST_PageInfo(const ST_PageInfo&) = delete;
  ST_PageInfo& operator=(const ST_PageInfo&) = delete;
  ~ST_PageInfo();

  int nUpdate = 0;             // 1 a user's picture, 0 a placeholder
  int bShared = 0;             // pImage is the shared placeholder, not owned
  // Owned unless shared. The page thumbnails draw it with the fields only a
  // list picture has (its reduced copy and claim flag): the shared
  // placeholder is one too.
  CQVImageFile* pImage = nullptr;
  CKXHitTest outline;          // crop outline P0..P4 in the box control's client area
  std::u16string strFileName;  // file-name part of the source file, or empty
  uint64_t nLayerId = 0;       // the slot layer showing the page, 0 for none
};

// A render task: mode 0 a picture for a new layer, 1 for the page's layer.
struct ST_PageTask {
  int nPage = 0;
  int nMode = 0;
};

// A render result. kind 0 new slot layer, 1 new free layer, 2 the slot
// layer's new picture, 3 the free layer's new picture.
struct ST_PageResult {
  int nKind = 0;
  int nPage = -1;
  uint64_t nLayerId = 0;  // kinds 2 and 3
  std::unique_ptr<CKXImage> pImage;
};

class CPagesManage {
 public:
  explicit CPagesManage(IPagesOwner* owner = nullptr);
  ~CPagesManage();
  CPagesManage(const CPagesManage&) = delete;
  CPagesManage& operator=(const CPagesManage&) = delete;

  void SetOwner(IPagesOwner* owner) { m_pOwner = owner; }
  IPagesOwner* GetOwner() const { return m_pOwner; }
  // The box control's client rectangle, cached by the interface thread on
  // every resize; outlines are measured in it and workers read it.
  void SetOwnerClientRect(const RECT& rc);
  RECT GetOwnerClientRect() const;
  // The loading icon (128 px; the smaller ones are made from it).
  void SetLoadingIcon(const CxImage& icon);

  // ---- template ----
  int OpenPageTemplate(const WCHAR* path);
  void ClearPages();
  CPageParser& GetParser() { return m_parser; }

  // ---- queries ----
  int GetPageCount();
  int FindPageByLayer(uint64_t layerId);
  CKXImage* GetCurrentPagePicture();
  bool CurrentPageHasPicture();
  bool HasUserPictures();
  void GetFirstPageSize(int& w, int& h);
  void GetWidestPageSize(int& w, int& h);
  void GetNarrowestPageSize(int& w, int& h);
  // Copies of one page's fields (page mutex); false for a bad index.
  bool GetPageOutline(int index, CKXHitTest& out);
  bool GetPagePicture(int index, CKXImage& out);
  uint64_t GetPageLayer(int index);
  int GetPageUpdate(int index);
  // Page i under the caller's hold of m_PageMutex; null for a bad index.
  ST_PageInfo* PageAt(int index);

  // The outline a picture of w x h gets by default in the client rectangle.
  void GetDefaultOutline(int w, int h, CKXHitTest& out) const;

  // ---- changes ----
  bool AddImagePage(CKXImage& picture, bool copy, int placeholder, const WCHAR* name);
  bool AddPlaceholderPage(RGBQUAD color, int w, int h);
  bool AddSharedPlaceholderPage(CQVImageFile* picture);
  void MakeSharedPlaceholder(RGBQUAD color, int w, int h);
  CQVImageFile& GetSharedPlaceholder() { return m_SharedPlaceholder; }
  // A placeholder picture of w x h filled with color and the loading icon
  // in its middle; bMinimum raises the shorter side to 128 first.
  bool MakePlaceholder(RGBQUAD color, int w, int h, bool bMinimum, CKXImage& out) const;
  bool LoadPictureIntoPage(const WCHAR* path);
  // Several files decoded on the worker pool, added in the given order;
  // files that give no picture are named in failed. The number of pages added.
  int LoadPicturesIntoPages(const std::vector<std::u16string>& paths, std::vector<std::u16string>* failed = nullptr);
  bool SetCurrentPageFile(const WCHAR* path);
  bool SetCurrentPagePicture(const CKXImage& picture, bool placeholder);
  bool ClearCurrentSlotPicture();
  bool MatchPagesToSlots();
  // Caller holds m_PageMutex.
  bool FitPictureToSlot(int index, bool toSlot);
  void RefitSlotPictures();
  void ResetMaxPictureSize();
  bool SetCurrentPageOutline(const CKXHitTest& outline);
  void SetPageLayer(int index, uint64_t layerId);
  void RemovePage(int index);
  void RemovePagesByLayer(uint64_t layerId);
  void RemovePlaceholderPages();
  void SwapPages(int a, int b);
  void ExchangePages(int a, int b);
  bool CropCurrentPagePicture(CKXImage& out);

  // ---- clipboard ----
  bool CopyPageToClipboard();
  bool PasteIntoCurrentPage();
  bool PasteAsNewPage();

  // ---- render workers ----
  void StartWorkers();
  void JoinWorkers();
  // Stop flag set, workers joined: before any wholesale change of the pages.
  void StopWorkers();
  void RenderAllPages();
  void RenderPagesFrom(int first);
  void RenderFreePagesFrom(int first);
  void RenderPage(int index);
  void RenderCurrentPage();
  void ClearRenderCache();
  bool IsRendering() const { return m_bRunning.load(); }
  bool IsStopRequested() const { return m_bStop.load(); }
  int GetWorkerCount() const { return m_nWorkerCount; }
  // Workers of the running pass that found no task left and ended.
  int GetEndedWorkerCount() const { return m_nFinished.load(); }
  // The results so far, moved out (result mutex).
  void TakeRenderResults(std::vector<ST_PageResult>& out);
  // Kinds 2 and 3 put into their layers of canvas; a result whose layer is
  // gone is dropped. The others are left in results. Returns how many went in.
  static int ApplyLayerResults(CQVCanvas& canvas, std::vector<ST_PageResult>& results);

  // ---- page documents ----
  // Writes folder/title.QNpage of path; false keeps any old document.
  bool SavePageDocument(const WCHAR* path, CQVCanvas& canvas);
  // Replaces pages, slots and canvas; false leaves all three as they were.
  bool LoadPageDocument(const WCHAR* path, CQVCanvas& canvas);

  std::mutex m_PageMutex;
  std::mutex m_ResultMutex;
  std::atomic<int> m_nCurPage{-1};
  int m_nMaxPictureSide = 600;
  int m_nSCT = 0;
  std::u16string m_strTemplateCopy;

 private:
  void PageWorkerThread();
  bool RenderOne(const ST_PageTask& task, const RECT& client);
  bool RenderSlotPicture(CKXImage& picture, int page, bool layerMode, uint64_t layerId, bool whole);
  void AppendResult(ST_PageResult r);
  void NotifyRenderDone();
  void QueueFrom(int first, int forcedMode);
  int SlotCount();
  // Slot layer ids of items [0, n) (canvas lock, then parser lock).
  std::vector<uint64_t> SlotLayerIds();
  bool ReadPictureFile(const WCHAR* path, bool allFrames, std::vector<CKXImage>& out) const;
  void LimitWidth(CKXImage& pic) const;
  bool AddLoaded(std::vector<CKXImage>& frames, const WCHAR* path);
  void RemovePageLocked(int index, bool moveLayers);

  IPagesOwner* m_pOwner = nullptr;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bStop{false};
  int m_nWorkerCount = 1;
  std::atomic<int> m_nNextTask{-1};
  std::atomic<int> m_nFinished{0};
  qvwork::CComputeThreads m_workers;
  std::vector<ST_PageTask> m_tasks;
  std::vector<ST_PageResult> m_results;
  std::vector<std::unique_ptr<ST_PageInfo>> m_pages;
  CKXImage m_icon128, m_icon64, m_icon32, m_icon16;
  CQVImageFile m_SharedPlaceholder;
  CPageParser m_parser;
  mutable std::mutex m_clientMutex;
  RECT m_rcClient{0, 0, 0, 0};
};
