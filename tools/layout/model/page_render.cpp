// The render workers of a page collection: each page picture cropped by its
// outline, turned by a scene slot's angle, stretched to its slot, bordered
// and cut to the slot's shape, as a result for the view to put into a layer.
#include <algorithm>

#include "kximage/kxgraphics.h"
#include "kxuilib/model/qvcanvas.h"
#include "tools/layout/model/pages_manage.h"

namespace {
constexpr UINT kMsgRefresh = 0x0C00;
constexpr UINT kMsgRenderDone = 0x8007;
}  // namespace

void CPagesManage::StartWorkers() {
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    if (m_bRunning) return;
  }
  JoinWorkers();
  m_bStop = false;
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    // Set here, not by the threads, so that a second call before they run
    // starts no second pool.
    m_bRunning = true;
  }
  m_workers.Start(m_nWorkerCount, [this](int) { PageWorkerThread(); });
}

void CPagesManage::JoinWorkers() { m_workers.Join(); }

void CPagesManage::StopWorkers() {
  m_bStop = true;
  JoinWorkers();
  m_bStop = false;
}

void CPagesManage::QueueFrom(int first, int forcedMode) {
  StopWorkers();
  m_parser.Lock();
  const int nSlots = int(m_parser.m_arrRect.size());
  const bool combine = m_parser.m_bCombine;
  m_parser.UnLock();
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    const int mode = forcedMode >= 0 ? forcedMode : (m_nSCT != 0 && !combine) ? 1 : 0;
    for (int i = std::max(0, first); i < int(m_pages.size()); ++i) {
      if (m_nSCT != 0 && i >= nSlots) break;
      m_tasks.push_back({i, mode});
    }
  }
  StartWorkers();
}

void CPagesManage::RenderAllPages() { QueueFrom(0, -1); }
void CPagesManage::RenderPagesFrom(int first) { QueueFrom(first, -1); }
void CPagesManage::RenderFreePagesFrom(int first) { QueueFrom(first, 1); }

void CPagesManage::RenderPage(int index) {
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    m_tasks.push_back({index, 1});
  }
  StartWorkers();
}

void CPagesManage::RenderCurrentPage() { RenderPage(m_nCurPage); }

void CPagesManage::ClearRenderCache() {
  std::lock_guard<std::mutex> g(m_ResultMutex);
  m_results.clear();
}

void CPagesManage::TakeRenderResults(std::vector<ST_PageResult>& out) {
  std::lock_guard<std::mutex> g(m_ResultMutex);
  for (ST_PageResult& r : m_results) out.push_back(std::move(r));
  m_results.clear();
}

int CPagesManage::ApplyLayerResults(CQVCanvas& canvas, std::vector<ST_PageResult>& results) {
  int applied = 0;
  std::vector<ST_PageResult> rest;
  for (ST_PageResult& r : results) {
    if (r.nKind == 2 || r.nKind == 3) {
      // A layer removed meanwhile is not found by its id: the result goes.
      if (r.pImage && canvas.TakeLayerPicture(r.nLayerId, *r.pImage)) ++applied;
    } else {
      rest.push_back(std::move(r));
    }
  }
  results = std::move(rest);
  if (applied) canvas.DestoryImageCanvas();
  return applied;
}

void CPagesManage::PageWorkerThread() {
  std::unique_lock<std::mutex> lk(m_PageMutex);
  // The counter moves only onto a task that is there: a worker leaving must
  // not step past one queued meanwhile, which the others would then skip.
  while (m_nNextTask + 1 < int(m_tasks.size()) && !m_bStop) {
    const ST_PageTask task = m_tasks[size_t(++m_nNextTask)];
    lk.unlock();
    RenderOne(task, GetOwnerClientRect());
    lk.lock();
  }
  const bool last = ++m_nFinished == m_nWorkerCount;
  if (last) {
    m_nFinished = 0;
    m_nNextTask = -1;
    m_tasks.clear();
    m_bRunning = false;
  }
  lk.unlock();
  if (last) {
    NotifyRenderDone();
    m_bStop = false;
  }
}

bool CPagesManage::RenderOne(const ST_PageTask& task, const RECT& client) {
  CKXImage pic;
  CKXHitTest outline;
  uint64_t layer = 0;
  int update = 0;
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    // A page removed since the task was queued is skipped; the worker goes on.
    ST_PageInfo* p = PageAt(task.nPage);
    if (!p || !p->pImage) return false;
    pic.Copy(*p->pImage);
    outline = p->outline;
    layer = p->nLayerId;
    update = p->nUpdate;
  }
  if (!pic.IsValid()) return false;
  m_parser.Lock();
  const bool combine = m_parser.m_bCombine;
  const double angle =
      task.nPage < int(m_parser.m_arrItem.size()) ? m_parser.m_arrItem[size_t(task.nPage)].angle : 0.0;
  m_parser.UnLock();
  if (update == 0 && combine) return RenderSlotPicture(pic, task.nPage, task.nMode == 1, layer, true);

  const auto& pt = outline.GetPoints();
  if (pt.size() < 3) return false;
  const long W = long(pic.GetWidth()), H = long(pic.GetHeight());
  const RECT f = CKXObjGraph::CalcFitWindowSize(SIZE{LONG(W), LONG(H)}, client, false);
  const float dx = float(f.left - client.left), dy = float(f.top - client.top);
  const float s = float(f.right - f.left) / float(W);
  if (!(s > 0)) return false;
  const long x0 = long((pt[0].x - dx) / s), x2 = long((pt[2].x - dx) / s);
  const long y0 = H - long((pt[0].y - dy) / s) - 1, y2 = H - long((pt[2].y - dy) / s) - 1;
  // The rectangle's pixels that lie on the picture, as a selection would
  // give them; nothing when it misses the picture.
  const long l = std::max(0L, std::min(x0, x2)), r = std::min(W, std::max(x0, x2));
  const long b = std::max(0L, std::min(y0, y2)), top = std::min(H, std::max(y0, y2));
  if (r <= l || top <= b) return false;
  CKXImage cropped;
  if (!pic.Crop(l, top, r, b, &cropped)) return false;
  pic.Destroy();
  if (m_nSCT == 1 && angle != 0) cropped.Rotate2(float(angle), nullptr, RGBQUAD{0, 0, 0, 0}, true, false);
  return RenderSlotPicture(cropped, task.nPage, task.nMode == 1, layer, false);
}

bool CPagesManage::RenderSlotPicture(CKXImage& picture, int page, bool layerMode, uint64_t layerId, bool whole) {
  ST_PageResult res;
  res.nPage = page;
  res.nLayerId = layerMode ? layerId : 0;
  if (m_nSCT == 0) {
    res.nKind = layerMode ? 3 : 1;
  } else {
    res.nKind = layerMode ? 2 : 0;
    m_parser.Lock();
    const bool inSlot = page >= 0 && page < int(m_parser.m_arrRect.size());
    const ST_PageBox box = inSlot ? m_parser.m_arrRect[size_t(page)] : ST_PageBox();
    m_parser.UnLock();
    if (!inSlot || !picture.IsValid()) return false;
    // An untouched collage cell goes in as it is, unless a layer's picture
    // must take the slot's size.
    if (!whole || layerMode) {
      if (int(box.width) > 0 && int(box.height) > 0) picture.Zoom(long(box.width), long(box.height));
    }
    // The slot's outline is copied, so that the workers draw side by side.
    m_parser.Lock();
    const bool outlined = !whole && !m_parser.m_bCombine && page < int(m_parser.m_arrItem.size()) &&
                          page < int(m_parser.m_arrPath.size());
    const ST_PageSlot item = outlined ? m_parser.m_arrItem[size_t(page)] : ST_PageSlot();
    const CKXGraphicsPath path = outlined ? m_parser.m_arrPath[size_t(page)] : CKXGraphicsPath();
    m_parser.UnLock();
    if (outlined) {
      if (layerMode) picture.ExpandKX(0, 0, 0, 0, RGBQUAD{255, 255, 255, 255});
      picture.Flip(false, true);
      picture.Convert32To24();
      CKXGraphics g(&picture);
      if (item.border > 0) {
        const DWORD c = item.borderColor;
        CKXPen pen(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), BYTE(c >> 24)}, float(item.border));
        pen.m_nStyle = CKXPen::StyleInset;
        g.DrawPath(&pen, &path);
      }
      g.ClearMask();
      g.CreateMask();
      g.FillPathMask(&path, 255);
      picture.Convert24To32();
      picture.Flip(false, true);
    }
  }
  res.pImage = std::make_unique<CKXImage>();
  res.pImage->Transfer(picture);
  if (!res.pImage->IsValid()) return false;
  AppendResult(std::move(res));
  return true;
}

void CPagesManage::AppendResult(ST_PageResult r) {
  std::lock_guard<std::mutex> g(m_ResultMutex);
  m_results.push_back(std::move(r));
}

void CPagesManage::NotifyRenderDone() {
  if (!m_pOwner || !m_pOwner->IsMainWindow()) return;
  if (m_pOwner->TakeNewLayoutFlag()) m_nCurPage = 0;
  if (qv::CMsgWnd* v = m_pOwner->GetViewWnd()) v->PostMessage(kMsgRenderDone, 0, 0);
  if (qv::CMsgWnd* l = m_pOwner->GetPageListWnd()) l->PostMessage(kMsgRefresh, 0, 0);
  m_pOwner->SetViewChanged();
  if (qv::CMsgWnd* b = m_pOwner->GetMainBarWnd()) b->PostMessage(kMsgRefresh, 0, 0);
}
