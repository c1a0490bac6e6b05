/*
 * Keeps an ordered list of pages and pairs it by index with the boxes and items of the page
 * parser: page 3 belongs to box 3 and to the canvas layer named by item 3. New pictures and
 * placeholders are appended, get a default crop outline in the client rectangle, and are then
 * narrowed to the proportions of their box. Changes to the list run under m_PageMutex, with the
 * owner's list lock taken outside it and the parser's lock inside it. Slow work such as cropping
 * or the clipboard uses copies taken under the mutex.
 */
#include "tools/layout/model/pages_manage.h"

#include <QFile>

#include <algorithm>
#include <cmath>

#include "core/qvfolder.h"
#include "foundation/pathfunc.h"
#include "foundation/sysfunc.h"
#include "kximage/graphicscombine.h"
#include "kxuilib/lists/qvimagefile.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/view/canvas_clipboard.h"

namespace {

// The owner's page list lock, or none for a collection without an owner.
std::unique_lock<std::recursive_mutex> ListLock(IPagesOwner* owner) {
  // The caller must keep the returned object in a named local, since the lock lasts as long as
  // that object. The mutex is recursive, so nested calls on one thread can take it again.
  return owner ? std::unique_lock<std::recursive_mutex>(owner->GetPageListMutex())
               : std::unique_lock<std::recursive_mutex>();
}

// A collection without an owner works on its own; an owner that is not the
// main window leaves the parts that need its windows undone.
bool OwnerActive(IPagesOwner* owner) { return !owner || owner->IsMainWindow(); }

std::u16string FileNamePart(const WCHAR* name) {
  if (!name || !*name) return {};
  return GetFileNamePtr(name);
}

}  // namespace

// A shared page points at a picture it does not own, such as the collection's own
// m_SharedPlaceholder member, so deleting it here would free memory that was not allocated for the
// page. bShared must therefore change together with pImage everywhere.
ST_PageInfo::~ST_PageInfo() {
  if (!bShared) delete pImage;
}

CPagesManage::CPagesManage(IPagesOwner* owner) : m_pOwner(owner) {
  // One processor is left free for the interface thread, but there is at least one worker even on
  // a single-processor machine.
  m_nWorkerCount = std::max(1, GetProcessorCount() - 1);
  CKXImage icon;
  if (icon.LoadResource(":/bitmap/558.png", CXIMAGE_FORMAT_PNG)) SetLoadingIcon(icon);
}

// Workers are stopped first because the pages and the cache they use are destroyed right after.
CPagesManage::~CPagesManage() {
  StopWorkers();
  ClearPages();
  ClearRenderCache();
}

void CPagesManage::SetLoadingIcon(const CxImage& icon) {
  m_icon128.Copy(icon);
  if (!m_icon128.IsValid()) return;
  // The conversion comes before the scaling so that the three smaller icons are derived from a
  // 32-bit, 128 x 128 picture.
  if (!m_icon128.IsValid32bits()) m_icon128.Convert24To32();
  if (m_icon128.GetWidth() != 128 || m_icon128.GetHeight() != 128) m_icon128.Zoom(128, 128);
  m_icon128.Zoom(64, 64, &m_icon64);
  m_icon128.Zoom(32, 32, &m_icon32);
  m_icon128.Zoom(16, 16, &m_icon16);
}

// The rectangle has its own mutex, held just for the copy, so outlines can be computed whether or
// not the caller already holds m_PageMutex.
void CPagesManage::SetOwnerClientRect(const RECT& rc) {
  std::lock_guard<std::mutex> g(m_clientMutex);
  m_rcClient = rc;
}

RECT CPagesManage::GetOwnerClientRect() const {
  std::lock_guard<std::mutex> g(m_clientMutex);
  return m_rcClient;
}

// ---------------------------------------------------------------- template

int CPagesManage::OpenPageTemplate(const WCHAR* path) {
  m_parser.Lock();
  // A null path counts as a failed parse. The return value reports the parse alone, not the file
  // copy below.
  const int ok = path ? m_parser.OpenParse(path) : 0;
  m_parser.UnLock();
  // With m_nSCT at 0, ClearCurrentSlotPicture removes the page instead of putting a placeholder in
  // its slot.
  if (!ok) m_nSCT = 0;
  TStringW folder = GetQVFolder(QV_FOLDER_USERDATA, false, false, true);
  std::u16string temp = std::u16string(folder.c_str()) + u"/Temp";
  CreateFolderPath(temp.c_str());
  m_strTemplateCopy = temp + u"/page.xml";
  if (path) {
    const QString target = QString::fromStdU16String(m_strTemplateCopy);
    // QFile::copy does not overwrite an existing file, so the previous copy has to go first.
    QFile::remove(target);
    QFile::copy(QString::fromUtf16(path), target);
  }
  return ok;
}

void CPagesManage::ClearPages() {
  m_parser.Lock();
  m_parser.m_arrRect.clear();
  // The parser's lock is released before m_PageMutex is taken; holding both in this order would
  // reverse the lock order and could deadlock with FitPictureToSlot.
  m_parser.UnLock();
  std::lock_guard<std::mutex> g(m_PageMutex);
  m_pages.clear();
  m_nCurPage = -1;
}

int CPagesManage::SlotCount() {
  m_parser.Lock();
  const int n = int(m_parser.m_arrRect.size());
  m_parser.UnLock();
  return n;
}

// Gives one id per parser item, 0 where there is no canvas, no layer index or no such layer. The
// canvas lock is taken before the parser's, and the callers here collect the ids before they take
// m_PageMutex, so the canvas is not locked inside it.
std::vector<uint64_t> CPagesManage::SlotLayerIds() {
  CQVCanvas* canvas = m_pOwner ? m_pOwner->GetCanvas() : nullptr;
  std::vector<uint64_t> ids;
  if (canvas) canvas->Lock();
  m_parser.Lock();
  for (const ST_PageSlot& s : m_parser.m_arrItem) {
    const CLayerInfo* l = canvas && s.layer >= 0 ? canvas->GetLayeredManage().GetLayer(s.layer) : nullptr;
    ids.push_back(l ? l->GetId() : 0);
  }
  m_parser.UnLock();
  if (canvas) canvas->Unlock();
  return ids;
}

// ---------------------------------------------------------------- queries

ST_PageInfo* CPagesManage::PageAt(int index) {
  // Index -1, meaning no current page, gives null like any other bad index, so callers can pass
  // m_nCurPage unchecked. The pointer is good only until the page is erased.
  return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)].get() : nullptr;
}

int CPagesManage::GetPageCount() {
  std::lock_guard<std::mutex> g(m_PageMutex);
  return int(m_pages.size());
}

// Id 0 never matches, because pages without a layer all carry it. If several pages name the same
// layer, the first one wins.
int CPagesManage::FindPageByLayer(uint64_t layerId) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (layerId && m_pages[i]->nLayerId == layerId) return int(i);
  return -1;
}

// Takes no lock itself: the caller holds m_PageMutex, as PageAt asks, for as long as it uses the
// returned picture, which still belongs to the collection.
CKXImage* CPagesManage::GetCurrentPagePicture() {
  ST_PageInfo* p = PageAt(m_nCurPage);
  return p ? p->pImage : nullptr;
}

bool CPagesManage::CurrentPageHasPicture() {
  ST_PageInfo* p = PageAt(m_nCurPage);
  return p && p->nUpdate;
}

bool CPagesManage::HasUserPictures() {
  std::lock_guard<std::mutex> g(m_PageMutex);
  for (const auto& p : m_pages)
    if (p->nUpdate) return true;
  return false;
}

namespace {
// The first page, or the one strictly wider (narrower) than all before.
void PickPageSize(const std::vector<std::unique_ptr<ST_PageInfo>>& pages, int which, int& w, int& h) {
  const CKXImage* best = nullptr;
  for (const auto& p : pages) {
    const CKXImage* img = p->pImage;
    if (!img) continue;
    // The comparison is strict, so ties keep the earlier page: for widths 800, 1200, 1200 the
    // widest is the second page. Pages without a picture are skipped.
    if (!best || (which == 1 && img->GetWidth() > best->GetWidth()) ||
        (which == 2 && img->GetWidth() < best->GetWidth()))
      best = img;
    if (which == 0) break;
  }
  // With no picture at all, w and h keep the caller's values, so they should be set before the
  // call.
  if (best) {
    w = int(best->GetWidth());
    h = int(best->GetHeight());
  }
}
}  // namespace

void CPagesManage::GetFirstPageSize(int& w, int& h) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  PickPageSize(m_pages, 0, w, h);
}

void CPagesManage::GetWidestPageSize(int& w, int& h) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  PickPageSize(m_pages, 1, w, h);
}

void CPagesManage::GetNarrowestPageSize(int& w, int& h) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  PickPageSize(m_pages, 2, w, h);
}

bool CPagesManage::GetPageOutline(int index, CKXHitTest& out) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  ST_PageInfo* p = PageAt(index);
  if (!p) return false;
  out = p->outline;
  return true;
}

bool CPagesManage::GetPagePicture(int index, CKXImage& out) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  ST_PageInfo* p = PageAt(index);
  return p && p->pImage && out.Copy(*p->pImage);
}

uint64_t CPagesManage::GetPageLayer(int index) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  ST_PageInfo* p = PageAt(index);
  return p ? p->nLayerId : 0;
}

// Returns -1 for a bad index, to tell it apart from 0, a placeholder.
int CPagesManage::GetPageUpdate(int index) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  ST_PageInfo* p = PageAt(index);
  return p ? p->nUpdate : -1;
}

// ---------------------------------------------------------------- outlines

void CPagesManage::GetDefaultOutline(int w, int h, CKXHitTest& out) const {
  out.Empty();
  const RECT c = GetOwnerClientRect();
  // The fitted rectangle is made relative to the client corner, and one scale, taken from the
  // width, serves both axes. If an 800 x 600 picture is fitted 400 wide at offset (50, 20), s is
  // 0.5, P0 is (50, 20), P2 is (450, 320) and P4, the top middle point, is (250, 0).
  const RECT f = CKXObjGraph::CalcFitWindowSize(SIZE{w, h}, c, false);
  const double dx = f.left - c.left, dy = f.top - c.top;
  const float s = w > 0 ? float(double(f.right - f.left) / w) : 0.f;
  const POINT pts[5] = {{LONG(dx), LONG(dy)},
                        {LONG(w * s + dx), LONG(dy)},
                        {LONG(w * s + dx), LONG(h * s + dy)},
                        {LONG(dx), LONG(h * s + dy)},
                        {LONG(w * s * 0.5 + dx), 0}};
  out.CreateHitPoints(pts, 5);
  out.Rotate(0);
  out.InitHitRect();
}

// Resets the outline to the whole picture, then, if toSlot is set, narrows it to the proportions
// of the box. A false result for a missing or empty box still leaves the default outline in place.
// Any crop the user had set is lost.
bool CPagesManage::FitPictureToSlot(int index, bool toSlot) {
  ST_PageInfo* p = PageAt(index);
  if (!p || !p->pImage || !p->pImage->IsValid()) return false;
  GetDefaultOutline(int(p->pImage->GetWidth()), int(p->pImage->GetHeight()), p->outline);
  if (!toSlot) return true;
  m_parser.Lock();
  if (index >= int(m_parser.m_arrRect.size())) {
    m_parser.UnLock();
    return false;
  }
  const ST_PageBox box = m_parser.m_arrRect[size_t(index)];
  m_parser.UnLock();
  if (box.width <= 0 || box.height <= 0) return false;
  const float r = float(double(box.width) / double(box.height));
  const auto& pt = p->outline.GetPoints();
  const LONG x0 = LONG(pt[0].x), y0 = LONG(pt[0].y), x2 = LONG(pt[2].x), y2 = LONG(pt[2].y);
  const LONG bw = x2 - x0, bh = y2 - y0;
  // The longer side of the outline is kept and the other follows from the box ratio r. An outline
  // of 400 x 300 with a 200 x 100 box has r = 2 and a target of 400 x 200; with a 100 x 200 box
  // the target is 400 x 800, which the fit below must bring back inside the outline.
  const SIZE target = bw >= bh ? SIZE{bw, LONG(bw / r)} : SIZE{LONG(bh * r), bh};
  const RECT f = CKXObjGraph::CalcFitWindowSize(target, RECT{x0, y0, x2, y2}, false);
  // P4 keeps its default place. It is copied out first because pt may refer to the very points
  // CreateHitPoints replaces.
  const CKXPointF p4 = pt[4];
  const CKXPointF pts[5] = {{float(f.left), float(f.top)},
                            {float(f.right), float(f.top)},
                            {float(f.right), float(f.bottom)},
                            {float(f.left), float(f.bottom)},
                            p4};
  p->outline.CreateHitPoints(pts, 5);
  p->outline.Rotate(0);
  p->outline.InitHitRect();
  return true;
}

void CPagesManage::RefitSlotPictures() {
  const int n = SlotCount();
  for (int j = 0; j < n; ++j) {
    // The mutex is taken anew for each page, so other threads can get in between. Indexes without
    // a page are harmless, since FitPictureToSlot just returns false.
    std::lock_guard<std::mutex> g(m_PageMutex);
    FitPictureToSlot(j, true);
  }
}

void CPagesManage::ResetMaxPictureSize() {
  // 600 is the floor: boxes of 500 x 400 and 800 x 1200 give 1200, while the first alone gives
  // 600.
  m_nMaxPictureSide = 600;
  m_parser.Lock();
  for (const ST_PageBox& b : m_parser.m_arrRect)
    m_nMaxPictureSide = std::max({m_nMaxPictureSide, int(b.width), int(b.height)});
  m_parser.UnLock();
}

bool CPagesManage::SetCurrentPageOutline(const CKXHitTest& outline) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  ST_PageInfo* p = PageAt(m_nCurPage);
  if (!p) return false;
  p->outline = outline;
  return true;
}

// Also makes the page current. A bad index changes nothing.
void CPagesManage::SetPageLayer(int index, uint64_t layerId) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  ST_PageInfo* p = PageAt(index);
  if (!p) return;
  p->nLayerId = layerId;
  m_nCurPage = index;
}

// ---------------------------------------------------------------- adding

bool CPagesManage::AddImagePage(CKXImage& picture, bool copy, int placeholder, const WCHAR* name) {
  if (!picture.IsValid()) return false;
  // The raised current index picks the slot whose layer the new page gets. An invalid picture
  // returns before this, so a refused call leaves the index alone.
  const int cur = ++m_nCurPage;
  auto page = std::make_unique<ST_PageInfo>();
  GetDefaultOutline(int(picture.GetWidth()), int(picture.GetHeight()), page->outline);
  const std::vector<uint64_t> ids = SlotLayerIds();
  auto* img = new CQVImageFile;
  page->pImage = img;
  // Without copy the pixels move over and the caller's picture is given up. The page already owns
  // img at this point, so it is freed with the page if anything below throws.
  if (copy)
    img->Copy(picture);
  else
    img->Transfer(picture);
  page->nUpdate = placeholder ? 0 : 1;
  page->strFileName = FileNamePart(name);
  // A page beyond the last slot keeps layer id 0.
  if (cur >= 0 && cur < int(ids.size())) page->nLayerId = ids[size_t(cur)];
  std::lock_guard<std::mutex> g(m_PageMutex);
  m_pages.push_back(std::move(page));
  return true;
}

bool CPagesManage::MakePlaceholder(RGBQUAD color, int w, int h, bool bMinimum, CKXImage& out) const {
  if (w <= 0 || h <= 0) return false;
  // Proportions are kept while both sides are brought to at least 128. For 64 x 32 the first step
  // gives 128 x 64 and the second 256 x 128.
  if (bMinimum) {
    if (w < 128) {
      h = int(128.f / (float(w) / float(h)));
      w = 128;
    }
    if (h < 128) {
      w = int(float(w) / float(h) * 128.f);
      h = 128;
    }
  }
  // Checked after the raise above, because a very thin shape can grow past the limit: 1 x 300
  // becomes about 128 x 38400 and is refused.
  if (w > 30000 || h > 30000 || !out.Create(DWORD(w), DWORD(h), 32)) return false;
  out.SetRectColor(0, h, w, 0, color, true);
  // The shorter side decides the icon: below 48 it is 16, up to 96 it is 32, up to 144 it is 64,
  // otherwise 128. A 128 x 256 picture gets the 64 icon at (32, 96). Without a valid icon the
  // plain fill still counts as success.
  const int k = (w < 48 || h < 48) ? 16 : (w <= 96 || h <= 96) ? 32 : (w <= 144 || h <= 144) ? 64 : 128;
  const CKXImage& icon = k == 16 ? m_icon16 : k == 32 ? m_icon32 : k == 64 ? m_icon64 : m_icon128;
  if (icon.IsValid()) CGraphicsCombine::CombineImage(&out, &icon, (w - k) / 2, (h - k) / 2);
  return true;
}

bool CPagesManage::AddPlaceholderPage(RGBQUAD color, int w, int h) {
  if (!OwnerActive(m_pOwner)) return false;
  CKXImage pic;
  if (!MakePlaceholder(color, w, h, true, pic)) return false;
  // The picture is made before the list lock is taken, to hold the lock briefly. AddImagePage then
  // takes m_PageMutex inside it, which is the required order.
  auto list = ListLock(m_pOwner);
  return AddImagePage(pic, false, 1, nullptr);
}

// The picture is rebuilt in place, so its address stays the same and any page still sharing it
// shows the new one. It keeps the exact size asked for, without the 128 minimum, because
// MatchPagesToSlots compares sizes to decide who may share it.
void CPagesManage::MakeSharedPlaceholder(RGBQUAD color, int w, int h) {
  m_SharedPlaceholder.Destroy();
  // The thumbnails' reduced copy was made from the old picture.
  m_SharedPlaceholder.ClearSmallImage();
  MakePlaceholder(color, w, h, false, m_SharedPlaceholder);
}

// The page borrows the picture, which must outlive it. nUpdate stays 0, so RemovePlaceholderPages
// takes the page out again.
bool CPagesManage::AddSharedPlaceholderPage(CQVImageFile* picture) {
  if (!picture || !picture->IsValid()) return false;
  const int cur = ++m_nCurPage;
  auto page = std::make_unique<ST_PageInfo>();
  GetDefaultOutline(int(picture->GetWidth()), int(picture->GetHeight()), page->outline);
  const std::vector<uint64_t> ids = SlotLayerIds();
  page->pImage = picture;
  page->bShared = 1;
  if (cur >= 0 && cur < int(ids.size())) page->nLayerId = ids[size_t(cur)];
  std::lock_guard<std::mutex> g(m_PageMutex);
  m_pages.push_back(std::move(page));
  return true;
}

bool CPagesManage::MatchPagesToSlots() {
  // The parser's data is copied in one go and its lock released, because the steps below take
  // locks that rank outside it.
  m_parser.Lock();
  const int nSlots = int(m_parser.m_arrRect.size());
  const bool combine = m_parser.m_bCombine;
  std::vector<ST_PageSlot> items = m_parser.m_arrItem;
  std::vector<ST_PageBox> boxes = m_parser.m_arrRect;
  m_parser.UnLock();
  // Removing the placeholders first closes the user pictures up to the front. With five slots and
  // the pages picture, placeholder, picture, the two pictures end up in slots 0 and 1, and new
  // placeholders fill slots 2 to 4. It also drops the pages that share the placeholder before it
  // is rebuilt.
  RemovePlaceholderPages();
  const std::vector<uint64_t> ids = SlotLayerIds();
  int n = 0;
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    n = int(m_pages.size());
    for (int i = 0; i < n && i < nSlots && i < int(ids.size()); ++i) m_pages[size_t(i)]->nLayerId = ids[size_t(i)];
  }
  // The add functions raise m_nCurPage before using it, so starting at n - 1 makes it equal the
  // index of each page appended.
  m_nCurPage = n - 1;
  // The lowest byte goes to the first member: 0xFF112233 gives blue 0x33, green 0x22, red 0x11 and
  // 0xFF in the reserved byte.
  auto fill = [](const ST_PageSlot& s) {
    const DWORD c = s.fillColor;
    return RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), BYTE(c >> 24)};
  };
  // The item's own width and height win when positive; otherwise the box size is used, each side
  // on its own. j must be below nSlots, as boxes is indexed unchecked.
  auto size = [&](int j, int& w, int& h) {
    w = j < int(items.size()) && items[size_t(j)].width > 0 ? items[size_t(j)].width : int(boxes[size_t(j)].width);
    h = j < int(items.size()) && items[size_t(j)].height > 0 ? items[size_t(j)].height : int(boxes[size_t(j)].height);
  };
  // In combine mode the first empty slot sets the size of the shared picture. Later slots of the
  // same size borrow it, and the others get a placeholder of their own.
  if (n < nSlots && combine) {
    int w, h;
    size(n, w, h);
    MakeSharedPlaceholder(fill(n < int(items.size()) ? items[size_t(n)] : ST_PageSlot()), w, h);
  }
  for (int j = n; j < nSlots; ++j) {
    int w, h;
    size(j, w, h);
    const RGBQUAD c = fill(j < int(items.size()) ? items[size_t(j)] : ST_PageSlot());
    if (combine && m_SharedPlaceholder.IsValid() && int(m_SharedPlaceholder.GetWidth()) == w &&
        int(m_SharedPlaceholder.GetHeight()) == h)
      AddSharedPlaceholderPage(&m_SharedPlaceholder);
    else
      AddPlaceholderPage(c, w, h);
  }
  {
    // Placeholders past the nSlots go; user pictures stay.
    auto list = ListLock(m_pOwner);
    std::lock_guard<std::mutex> g(m_PageMutex);
    for (int i = std::min(n, int(m_pages.size())) - 1; i >= nSlots; --i)
      if (!m_pages[size_t(i)]->nUpdate) m_pages.erase(m_pages.begin() + i);
  }
  // Pages that were already there are refitted too, since their slot may have changed. User
  // pictures past the last slot keep their outline.
  for (int j = 0; j < nSlots; ++j) {
    std::lock_guard<std::mutex> g(m_PageMutex);
    FitPictureToSlot(j, true);
  }
  return true;
}

// ---------------------------------------------------------------- replacing

bool CPagesManage::SetCurrentPagePicture(const CKXImage& picture, bool placeholder) {
  std::lock_guard<std::mutex> g(m_PageMutex);
  ST_PageInfo* p = PageAt(m_nCurPage);
  if (!p || !p->pImage || !picture.IsValid()) return false;
  m_parser.Lock();
  const bool combine = m_parser.m_bCombine;
  m_parser.UnLock();
  // Remembers the picture to delete, or null if the page only borrowed it.
  CKXImage* old = p->bShared ? nullptr : p->pImage;
  // Outside combine mode the picture object is reused and just its content changes, so old is
  // cleared to keep it from being deleted below. A page that was sharing gets its own object
  // first, or the copy would overwrite the shared placeholder.
  if (!combine) {
    if (p->bShared) {
      p->pImage = new CQVImageFile;
      p->bShared = 0;
    }
    p->pImage->Copy(picture);
    old = nullptr;
  } else if (placeholder) {
    // In combine mode the content of picture is not used for a placeholder; it only had to be
    // valid.
    p->pImage = &m_SharedPlaceholder;
    p->bShared = 1;
  } else {
    auto* img = new CQVImageFile;
    img->Copy(picture);
    p->pImage = img;
    p->bShared = 0;
  }
  // Deleted last, after the copy, so picture may even be the page's own old picture.
  delete old;
  p->nUpdate = placeholder ? 0 : 1;
  if (placeholder) p->strFileName.clear();
  return true;
}

// True means the slot keeps its page with a placeholder in it. Without a matching slot, or if the
// placeholder cannot be made or set, the whole page is removed and the result is false.
bool CPagesManage::ClearCurrentSlotPicture() {
  const int cur = m_nCurPage;
  bool inSlot = false;
  ST_PageSlot item;
  ST_PageBox box;
  m_parser.Lock();
  if (m_nSCT != 0 && cur >= 0 && cur < m_parser.GetBoxCount() && cur < int(m_parser.m_arrItem.size())) {
    inSlot = true;
    item = m_parser.m_arrItem[size_t(cur)];
    box = m_parser.m_arrRect[size_t(cur)];
  }
  m_parser.UnLock();
  CKXImage pic;
  const int w = item.width > 0 ? item.width : int(box.width), h = item.height > 0 ? item.height : int(box.height);
  const DWORD c = item.fillColor;
  if (inSlot && MakePlaceholder(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), BYTE(c >> 24)}, w, h, true, pic) &&
      SetCurrentPagePicture(pic, true)) {
    // SetCurrentPagePicture locks m_PageMutex itself and the mutex is not recursive, so it is
    // taken here only after that call has returned.
    std::lock_guard<std::mutex> g(m_PageMutex);
    FitPictureToSlot(cur, true);
    return true;
  }
  RemovePage(cur);
  return false;
}

// ---------------------------------------------------------------- removing, swapping

void CPagesManage::RemovePageLocked(int index, bool moveLayers) {
  // Layers stay with positions while pictures move up. With layers 10, 11, 12 and index 0 removed,
  // the two remaining pages get 10 and 11, and no page names 12. The loop runs backwards so that
  // each page reads its neighbour's id before that one is changed. The caller holds m_PageMutex
  // and has checked index.
  if (moveLayers)
    for (int k = int(m_pages.size()) - 1; k > index; --k) m_pages[size_t(k)]->nLayerId = m_pages[size_t(k) - 1]->nLayerId;
  m_pages.erase(m_pages.begin() + index);
}

void CPagesManage::RemovePage(int index) {
  if (!OwnerActive(m_pOwner)) return;
  {
    auto list = ListLock(m_pOwner);
    std::lock_guard<std::mutex> g(m_PageMutex);
    if (!PageAt(index)) return;
    RemovePageLocked(index, true);
  }
  // Called after both locks are released, so an owner that asks for page data during the relayout
  // does not block on m_PageMutex.
  if (m_pOwner) m_pOwner->RelayoutPageList();
}

void CPagesManage::RemovePlaceholderPages() {
  auto list = ListLock(m_pOwner);
  std::lock_guard<std::mutex> g(m_PageMutex);
  // Runs backwards so that erasing does not shift pages still to be looked at. Layer ids leave
  // with their pages here, unlike in RemovePage.
  for (int i = int(m_pages.size()) - 1; i >= 0; --i)
    if (!m_pages[size_t(i)]->nUpdate) m_pages.erase(m_pages.begin() + i);
}

void CPagesManage::RemovePagesByLayer(uint64_t layerId) {
  // Id 0 is refused because it would match the pages that have no layer.
  if (!OwnerActive(m_pOwner) || !layerId) return;
  for (int i = GetPageCount() - 1; i >= 0; --i) {
    auto list = ListLock(m_pOwner);
    std::lock_guard<std::mutex> g(m_PageMutex);
    // The locks are taken per page, so the list may have shrunk since the count, and the index is
    // checked again. The other pages keep their own layers.
    if (i < int(m_pages.size()) && m_pages[size_t(i)]->nLayerId == layerId) RemovePageLocked(i, false);
  }
}

void CPagesManage::SwapPages(int a, int b) {
  if (!OwnerActive(m_pOwner)) return;
  auto list = ListLock(m_pOwner);
  std::lock_guard<std::mutex> g(m_PageMutex);
  ST_PageInfo* pa = PageAt(a);
  ST_PageInfo* pb = PageAt(b);
  // Two placeholders are not swapped; at least one side must hold a user's picture.
  if (!pa || !pb || a == b || !pa->pImage || !pb->pImage || !pa->pImage->IsValid() || !pb->pImage->IsValid() ||
      !(pa->nUpdate || pb->nUpdate))
    return;
  // Picture, state, name and ownership flag move together, while nLayerId stays with the position.
  // Outlines are refitted rather than swapped, because the two boxes may differ in shape.
  std::swap(pa->pImage, pb->pImage);
  std::swap(pa->nUpdate, pb->nUpdate);
  std::swap(pa->strFileName, pb->strFileName);
  std::swap(pa->bShared, pb->bShared);
  FitPictureToSlot(a, true);
  FitPictureToSlot(b, true);
}

void CPagesManage::ExchangePages(int a, int b) {
  // Done outside the block below because SwapPages takes m_PageMutex itself.
  SwapPages(a, b);
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    const int n = int(m_pages.size());
    if (a < 0 || b < 0 || a >= n || b >= n) return;
    // Mode 1 renders into the layers the pages already have. The tasks are queued under the mutex,
    // and the workers start after it is released.
    m_tasks.push_back({b, 1});
    m_tasks.push_back({a, 1});
  }
  StartWorkers();
}

// ---------------------------------------------------------------- cropping

bool CPagesManage::CropCurrentPagePicture(CKXImage& out) {
  const int cur = m_nCurPage;
  CKXImage pic;
  CKXHitTest outline;
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    ST_PageInfo* p = PageAt(cur);
    // Picture and outline are copied under one lock so that they belong together; the cropping
    // then runs unlocked.
    if (!p || !p->pImage || !pic.Copy(*p->pImage)) return false;
    outline = p->outline;
  }
  const auto& pt = outline.GetPoints();
  if (pt.size() < 4) return false;
  const long W = long(pic.GetWidth()), H = long(pic.GetHeight());
  const RECT c = GetOwnerClientRect();
  const RECT f = CKXObjGraph::CalcFitWindowSize(SIZE{LONG(W), LONG(H)}, c, false);
  const float dx = float(f.left - c.left), dy = float(f.top - c.top), s = float(f.right - f.left) / float(W);
  // Written this way round so that a NaN scale is refused as well as zero.
  if (!(s > 0)) return false;
  POINT poly[5];
  // Reverses the mapping of GetDefaultOutline and flips y, as picture rows count from the bottom.
  // With H = 600, s = 0.5 and dy = 20, outline y 20 becomes row 599 and y 320 becomes -1. The
  // outline's fifth point plays no part; the polygon is closed with its first corner.
  for (int i = 0; i < 4; ++i) poly[i] = POINT{LONG((pt[size_t(i)].x - dx) / s), LONG(H - LONG((pt[size_t(i)].y - dy) / s) - 1)};
  poly[4] = poly[0];
  pic.SelectionClear();
  pic.SelectionAddPolygonKX(poly, 5, 255);
  RECT box;
  pic.SelectionGetBox(box);
  // Top must be above bottom numerically, since y grows upwards here.
  if (!pic.SelectionIsValid() || box.right <= box.left || box.top <= box.bottom) return false;
  if (!pic.Crop(box, &out)) return false;
  out.SelectionDelete();
  m_parser.Lock();
  const bool slot = cur < int(m_parser.m_arrRect.size());
  const ST_PageBox b = slot ? m_parser.m_arrRect[size_t(cur)] : ST_PageBox();
  m_parser.UnLock();
  // A page in a slot is scaled to the box's size; a page without one keeps the size of the crop.
  if (slot && int(b.width) > 0 && int(b.height) > 0) out.Zoom(long(b.width), long(b.height));
  return true;
}

// ---------------------------------------------------------------- clipboard

bool CPagesManage::CopyPageToClipboard() {
  // Works on a copy so that m_PageMutex is not held during the clipboard calls.
  CKXImage pic;
  {
    std::lock_guard<std::mutex> g(m_PageMutex);
    ST_PageInfo* p = PageAt(m_nCurPage);
    if (!p || !p->pImage || !pic.Copy(*p->pImage)) return false;
  }
  // True only when the clipboard holds the picture afterwards.
  return OwnerActive(m_pOwner) && CopyPictureToClipboard(pic) && IsClipboardPictureThere();
}

bool CPagesManage::PasteIntoCurrentPage() {
  CKXImage pic;
  return OwnerActive(m_pOwner) && ReadPictureFromClipboard(pic) && SetCurrentPagePicture(pic, false);
}

bool CPagesManage::PasteAsNewPage() {
  CKXImage pic;
  // The picture is moved into the page, not copied, and counts as a user's picture without a file
  // name.
  return OwnerActive(m_pOwner) && ReadPictureFromClipboard(pic) && AddImagePage(pic, false, 0, nullptr);
}
