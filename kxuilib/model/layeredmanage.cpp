/*
 * Owns the layers through a vector of unique pointers and tracks the current one by index.
 * Reordering moves the pointers and not the layers, so a raw CLayerInfo pointer holds until its
 * layer is removed and destroyed. Each layer that enters passes through Adopt, which settles its
 * id, and each edit of the vector has to correct m_nCurrent as well. History uses CloneList and
 * SwapList to save and exchange the whole list.
 */
#include "kxuilib/model/layeredmanage.h"

#include <algorithm>

#include "kxuilib/model/compose.h"

CLayerInfo* CLayeredManage::GetLayer(int i) const {
  return i >= 0 && i < GetCount() ? m_layers[size_t(i)].get() : nullptr;
}

int CLayeredManage::IndexOf(const CLayerInfo* l) const {
  if (!l) return -1;
  for (int i = 0; i < GetCount(); ++i)
    if (m_layers[size_t(i)].get() == l) return i;
  return -1;
}

int CLayeredManage::IndexOfId(uint64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_layers[size_t(i)]->m_nId == id) return i;
  return -1;
}

// An unknown id gives index -1, which GetLayer turns into null.
CLayerInfo* CLayeredManage::FindById(uint64_t id) const { return GetLayer(IndexOfId(id)); }

bool CLayeredManage::SetCurrentLayer(int i) {
  if (i < 0 || i >= GetCount()) return false;
  m_nCurrent = i;
  return true;
}

CLayerInfo* CLayeredManage::GetCanvasLayer() const {
  CLayerInfo* l = GetLayer(0);
  return l && l->GetType() == LAYER_CANVAS ? l : nullptr;
}

bool CLayeredManage::SetCanvasLayer() { return GetCanvasLayer() ? SetCurrentLayer(0) : false; }

CKXImage* CLayeredManage::GetLayerCurrentImage() const {
  CLayerInfo* l = GetCurrentLayer();
  return l ? &l->Image() : nullptr;
}

// Id 0 means a new layer and takes the next number. A layer that already has an id keeps it and
// pushes the counter past it: with the counter at 5, id 9 makes it 10, while id 3 leaves it at 5.
CLayerInfo* CLayeredManage::Adopt(std::unique_ptr<CLayerInfo>& l) {
  if (l->m_nId == 0) l->m_nId = m_nNextId++;
  else m_nNextId = std::max(m_nNextId, l->m_nId + 1);
  return l.get();
}

CLayerInfo* CLayeredManage::AddLayer() {
  auto l = std::make_unique<CLayerInfo>();
  Adopt(l);
  m_layers.push_back(std::move(l));
  m_nCurrent = GetCount() - 1;
  return m_layers.back().get();
}

CLayerInfo* CLayeredManage::InsertTopLayer() {
  auto l = std::make_unique<CLayerInfo>();
  return InsertLayer(0, std::move(l));
}

CLayerInfo* CLayeredManage::InsertLayer(int index, std::unique_ptr<CLayerInfo> l) {
  if (!l || index < 0 || index > GetCount()) return nullptr;
  CLayerInfo* p = Adopt(l);
  m_layers.insert(m_layers.begin() + index, std::move(l));
  // An insert at or below the current layer shifts it up: current 2 with an insert at 1 becomes 3.
  // With no current layer (-1) the new one takes the role.
  if (m_nCurrent >= index) ++m_nCurrent;
  if (m_nCurrent < 0) m_nCurrent = index;
  return p;
}

CLayerInfo* CLayeredManage::Duplicate(const CLayerInfo* src) {
  int i = IndexOf(src);
  if (i < 0) return nullptr;
  auto l = std::make_unique<CLayerInfo>(*src);
  // Zero makes Adopt hand out a fresh id, so history cannot confuse the copy with its source.
  l->m_nId = 0;
  // GetCanvasLayer looks only at index 0, and the copy lands above that.
  if (l->GetType() == LAYER_CANVAS) l->SetType(LAYER_IMAGE);
  CLayerInfo* p = InsertLayer(i + 1, std::move(l));
  m_nCurrent = i + 1;
  return p;
}

std::unique_ptr<CLayerInfo> CLayeredManage::Detach(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  std::unique_ptr<CLayerInfo> l = std::move(m_layers[size_t(index)]);
  m_layers.erase(m_layers.begin() + index);
  // When the current layer itself goes, the one above slides into its index. At the top there is
  // none, so the index steps down: of three layers with 2 current, detaching 2 leaves 1.
  if (m_nCurrent > index || m_nCurrent >= GetCount()) --m_nCurrent;
  if (GetCount() == 0) m_nCurrent = -1;
  return l;
}

// A null or foreign pointer gives index -1, which Detach refuses. Otherwise the returned owner is
// a temporary, so the layer is destroyed here.
bool CLayeredManage::RemoveLayer(const CLayerInfo* l) { return Detach(IndexOf(l)) != nullptr; }

bool CLayeredManage::PopBack() { return Detach(GetCount() - 1) != nullptr; }

void CLayeredManage::Clear() {
  m_layers.clear();
  m_nCurrent = -1;
}

bool CLayeredManage::MoveLayer(int from, int to) {
  if (from < 0 || from >= GetCount() || to < 0 || to >= GetCount()) return false;
  if (from == to) return true;
  bool wasCurrent = m_nCurrent == from;
  // Held by pointer because the erase and insert shift the indices; null leads back to -1.
  CLayerInfo* cur = GetCurrentLayer();
  std::unique_ptr<CLayerInfo> l = std::move(m_layers[size_t(from)]);
  m_layers.erase(m_layers.begin() + from);
  // The erase comes first, so to is the final index: moving 0 to 2 in A B C D gives B C A D.
  m_layers.insert(m_layers.begin() + to, std::move(l));
  m_nCurrent = wasCurrent ? to : IndexOf(cur);
  return true;
}

bool CLayeredManage::ResizeAllLayer(float sx, float sy) {
  // Written as a negation so that NaN is refused too.
  if (!(sx > 0.f) || !(sy > 0.f)) return false;
  bool ok = true;
  for (auto& l : m_layers) {
    // A factor of 2 halves the size: 301 gives 150.5, rounded to 151. The floor of 1 keeps a tiny
    // layer from vanishing.
    int w = std::max(1, KXRound(l->GetWidth() / sx)), h = std::max(1, KXRound(l->GetHeight() / sy));
    CKXPointF r = l->GetReal();
    // A failure does not stop the loop, so false can mean that other layers were resized.
    if (l->GetWidth() > 0 && !l->Resize(w, h, 0, false)) ok = false;
    l->SetReal(CKXPointF(r.x / sx, r.y / sy));
  }
  return ok;
}

bool CLayeredManage::IsWatermarkLayer() const {
  return std::any_of(m_layers.begin(), m_layers.end(),
                     [](const auto& l) { return l->GetType() == LAYER_WATERMARK; });
}

bool CLayeredManage::DeleteWatermarkLayer() {
  // Searches from the top and removes one watermark per call.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (m_layers[size_t(i)]->GetType() == LAYER_WATERMARK) return Detach(i) != nullptr;
  return false;
}

bool CLayeredManage::SetLayerCanvasImage(const CxImage& pic, bool bBackup) {
  CLayerInfo* c = GetCanvasLayer();
  if (!c || !pic.IsValid()) return false;
  if (!c->SetImage(pic)) return false;
  if (bBackup) c->Backup();
  return true;
}

bool CLayeredManage::MergeAllLayerToImage(CKXImage& out, int w, int h) const {
  return kxm::ComposeLayers(out, *this, w, h);
}

bool CLayeredManage::CreateNonTransparentRgn(CLayerInfo* l, float zoom) const {
  if (!l || !l->Image().IsValid()) return false;
  const CKXImage& img = l->Image();
  const long w = long(img.GetWidth()), h = long(img.GetHeight());
  long x0 = w, x1 = -1, y0 = h, y1 = -1;  // y from the top
  for (long y = 0; y < h; ++y) {
    // Rows are stored bottom-up, so y from the top is flipped here.
    const BYTE* row = img.GetBits(DWORD(h - 1 - y));
    for (long x = 0; x < w; ++x)
      if (row[x * 4 + 3]) {
        x0 = std::min(x0, x); x1 = std::max(x1, x);
        y0 = std::min(y0, y); y1 = std::max(y1, y);
      }
  }
  // No pixel with alpha was found: the region is emptied, which counts as success.
  if (x1 < 0) {
    l->Hit().Empty();
    return true;
  }
  CKXPointF o = l->GetLocation();
  // The + 1 takes in the whole last pixel: a lone pixel in column 5 at zoom 2 spans 10 to 12 from
  // the location.
  CKXPointF pts[4] = {{o.x + x0 * zoom, o.y + y0 * zoom}, {o.x + (x1 + 1) * zoom, o.y + y0 * zoom},
                      {o.x + (x1 + 1) * zoom, o.y + (y1 + 1) * zoom}, {o.x + x0 * zoom, o.y + (y1 + 1) * zoom}};
  l->Hit().CreateHitPoints(pts, 4);
  return true;
}

void CLayeredManage::SwapList(std::vector<std::unique_ptr<CLayerInfo>>& list, int& current) {
  m_layers.swap(list);
  std::swap(m_nCurrent, current);
  // Returning layers keep their ids, and the counter ends above the highest of them.
  for (auto& l : m_layers) Adopt(l);
  if (m_nCurrent >= GetCount()) m_nCurrent = GetCount() - 1;
}

std::vector<std::unique_ptr<CLayerInfo>> CLayeredManage::CloneList() const {
  std::vector<std::unique_ptr<CLayerInfo>> out;
  for (const auto& l : m_layers) {
    auto c = std::make_unique<CLayerInfo>(*l);
    // Set explicitly so the clone stands for the same layer when history looks it up by id.
    c->m_nId = l->m_nId;
    out.push_back(std::move(c));
  }
  return out;
}

size_t CLayeredManage::ByteSize() const {
  size_t n = 0;
  for (const auto& l : m_layers) n += l->ByteSize();
  return n;
}
