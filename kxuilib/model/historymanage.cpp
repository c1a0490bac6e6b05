/*
 * Keeps undo and redo steps as a list with a position: entries below m_nPos are applied, those
 * from it on can be redone. Applying an entry exchanges its stored state with the live one, so the
 * same entry serves both directions. Layer snapshots share pixels at first; SealLast, called by
 * Undo and by the Add methods that take the layer list, cuts them down to the tiles that changed.
 * Push and Trim keep the list within its limits, and m_nSaved holds the position of the saved
 * state, or -1 once it cannot be reached.
 */
#include "kxuilib/model/historymanage.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "kximage/core/parallel.h"

size_t CPixelTiles::ByteSize() const {
  size_t n = tiles.size() * sizeof(Tile);
  for (const Tile& t : tiles) n += t.px.size();
  return n;
}

// Trim compares this sum with the memory budget, so storage added to an entry has to be counted
// here too, or the history outgrows its budget unnoticed.
size_t CHistoryEntry::ByteSize() const {
  size_t n = sizeof(*this);
  for (const auto& l : m_layers) n += l->ByteSize();
  for (const auto& l : m_list) n += l->ByteSize();
  for (const CLayerPixels& p : m_pixels) n += sizeof(p) + p.image.ByteSize() + p.backup.ByteSize();
  return n;
}

namespace {

// The tiles in which kept differs from live (same size and depth), copied
// from kept into out. False when they are more than half of the picture:
// the whole picture then stays, to be swapped without copying.
// Two pictures of the same size agree on everything but their pixel rows:
// state, selection, alpha plane.
bool SameBesidesPixels(const CKXImage& a, const CKXImage& b) {
  const size_t n = size_t(a.GetWidth()) * a.GetHeight();
  // The same pointer, two nulls included, counts as equal, while one null plane does not. The
  // comparison reads width * height bytes from both, so the caller has to check that the sizes
  // agree first.
  auto samePlane = [n](const BYTE* p, const BYTE* q) { return p == q || (p && q && std::memcmp(p, q, n) == 0); };
  RECT ra, rb;
  a.SelectionGetBox(ra);
  b.SelectionGetBox(rb);
  const RGBQUAD ta = a.GetTransColor(), tb = b.GetTransColor();
  return a.GetXDPI() == b.GetXDPI() && a.GetYDPI() == b.GetYDPI() && a.GetJpegQuality() == b.GetJpegQuality() &&
         a.GetType() == b.GetType() && a.GetTransIndex() == b.GetTransIndex() &&
         std::memcmp(&ta, &tb, sizeof(ta)) == 0 && std::memcmp(&ra, &rb, sizeof(ra)) == 0 &&
         a.GetNumFrames() == b.GetNumFrames() && a.GetFrameDelay() == b.GetFrameDelay() &&
         a.GetXOffset() == b.GetXOffset() && a.GetYOffset() == b.GetYOffset() && a.GetExifData() == b.GetExifData() &&
         samePlane(a.GetSelectionMask(), b.GetSelectionMask()) && samePlane(a.GetAlphaPlane(), b.GetAlphaPlane());
}

// Finds the changed tiles, measures them, and then copies their pixels out of kept. Tiles restore
// pixel rows and nothing else, so any other difference between the pictures returns false and the
// caller keeps the whole picture. Depths below 24 bits are refused.
bool CutToChangedTiles(const CKXImage& kept, const CKXImage& live, CPixelTiles& out) {
  if (!kept.IsValid() || !live.IsValid() || kept.GetBpp() < 24 || kept.GetBpp() != live.GetBpp() ||
      kept.GetWidth() != live.GetWidth() || kept.GetHeight() != live.GetHeight() || !SameBesidesPixels(kept, live))
    return false;
  const long W = long(kept.GetWidth()), H = long(kept.GetHeight());
  const int bpp = kept.GetBpp() / 8, T = CHistoryManage::kTile;
  out = CPixelTiles();
  out.nWidth = W;
  out.nHeight = H;
  out.nBpp = bpp;
  out.bOn = true;
  // True with no tiles means that nothing changed, which differs from false, where the whole
  // picture must stay.
  if (kept.GetPixelsId() == live.GetPixelsId()) return true;  // the very same pixels
  // Rounds up so that the edges get partial tiles. For a tile side of 256 and a width of 600, (600
  // + 255) / 256 gives 3 columns, the last one 88 pixels wide.
  const long cols = (W + T - 1) / T, rows = (H + T - 1) / T;
  // One char per tile lets the parallel rows set their flags without touching each other's bytes;
  // the packed bits of std::vector<bool> would not allow that.
  std::vector<char> changed(size_t(cols * rows), 0);
  kx::ParallelFor(rows, [&](long ty) {
    const long y0 = ty * T, y1 = std::min(H, y0 + T);
    for (long tx = 0; tx < cols; ++tx) {
      const size_t x0 = size_t(tx * T) * bpp, n = size_t(std::min(W, tx * T + T) - tx * T) * bpp;
      for (long y = y0; y < y1; ++y)
        if (std::memcmp(kept.GetBits(DWORD(y)) + x0, live.GetBits(DWORD(y)) + x0, n) != 0) {
          changed[size_t(ty * cols + tx)] = 1;
          break;
        }
    }
  });
  size_t bytes = 0;
  for (long ty = 0; ty < rows; ++ty)
    for (long tx = 0; tx < cols; ++tx)
      if (changed[size_t(ty * cols + tx)]) {
        CPixelTiles::Tile t;
        t.x = int(tx * T);
        t.y = int(ty * T);
        t.w = int(std::min(W, tx * T + T) - tx * T);
        t.h = int(std::min(H, ty * T + T) - ty * T);
        bytes += size_t(t.w) * t.h * bpp;
        out.tiles.push_back(std::move(t));
      }
  // Checked before any pixels are copied, so a large change costs just the comparison. A 100 x 100
  // picture of 4 bytes has 40000 bytes: tiles of 20000 bytes are kept, anything above is refused.
  if (bytes * 2 > size_t(W) * H * bpp) {
    out = CPixelTiles();
    return false;
  }
  kx::ParallelFor(long(out.tiles.size()), [&](long k) {
    CPixelTiles::Tile& t = out.tiles[size_t(k)];
    const size_t n = size_t(t.w) * bpp;
    t.px.resize(n * t.h);
    for (int r = 0; r < t.h; ++r) std::memcpy(t.px.data() + n * r, kept.GetBits(DWORD(t.y + r)) + size_t(t.x) * bpp, n);
  });
  return true;
}

// Tile positions index straight into the picture's rows, so size and depth must match before
// SwapTiles may run.
bool TilesFit(const CKXImage& img, const CPixelTiles& t) {
  return img.IsValid() && long(img.GetWidth()) == t.nWidth && long(img.GetHeight()) == t.nHeight &&
         img.GetBpp() == t.nBpp * 8;
}

// The tiles' pixels and the picture's under them change places.
void SwapTiles(CKXImage& img, CPixelTiles& t) {
  // Leaving early also spares a shared picture the private copy that GetBits() would make for no
  // change.
  if (t.tiles.empty()) return;
  const int bpp = t.nBpp;
  img.GetBits();  // made the picture's own once, before the tiles run in parallel
  kx::ParallelFor(long(t.tiles.size()), [&](long k) {
    CPixelTiles::Tile& tile = t.tiles[size_t(k)];
    const size_t n = size_t(tile.w) * bpp;
    // Swapping leaves the picture's former pixels in the tile, which makes the entry ready for the
    // opposite direction.
    for (int r = 0; r < tile.h; ++r) {
      BYTE* row = img.GetBits(DWORD(tile.y + r)) + size_t(tile.x) * bpp;
      std::swap_ranges(row, row + n, tile.px.data() + n * r);
    }
  });
}

void SwapPictures(CKXImage& a, CKXImage& b) {
  CKXImage t;
  t.Transfer(a);
  a.Transfer(b);
  b.Transfer(t);
}

bool SharesPixels(const CKXImage& backup, const CKXImage& image) {
  return backup.IsValid() && image.IsValid() && backup.GetPixelsId() == image.GetPixelsId();
}

}  // namespace

// Must run while the live layers still show this step's result, before the next change, because
// the tiles are the difference between snapshot and live layer. It works once per entry and skips
// those holding a whole list, a single added or removed layer, or no pictures.
void CHistoryManage::Seal(CHistoryEntry& e, const CLayeredManage& mgr) {
  if (e.m_bSealed || e.m_bWholeList || !e.m_bPictures) return;
  if (e.m_nAction != HISTORY_CHANGE_LAYER && e.m_nAction != HISTORY_LAYER_OPTION &&
      e.m_nAction != HISTORY_MULTI_OUTLINE)
    return;
  e.m_bSealed = true;
  e.m_pixels.assign(e.m_layers.size(), CLayerPixels());
  for (size_t i = 0; i < e.m_layers.size(); ++i) {
    CLayerInfo& s = *e.m_layers[i];
    const CLayerInfo* live = mgr.FindById(s.m_nId);
    // A layer no longer in the list has nothing to compare with, so its snapshot keeps its full
    // pictures.
    if (!live) continue;
    CLayerPixels& px = e.m_pixels[i];
    CutToChangedTiles(s.m_image, live->m_image, px.image);
    // The backup can be rebuilt from the picture just when both shared pixels before the step and
    // still share them after it. This is read before the Destroy calls below, which would take the
    // evidence away.
    px.bBackupIsImage = SharesPixels(s.m_backup, s.m_image) && SharesPixels(live->m_backup, live->m_image);
    if (!px.bBackupIsImage) CutToChangedTiles(s.m_backup, live->m_backup, px.backup);
    if (px.image.bOn) s.m_image.Destroy();
    if (px.bBackupIsImage || px.backup.bOn) s.m_backup.Destroy();
  }
}

void CHistoryManage::SealLast(const CLayeredManage& mgr) {
  if (m_nPos > 0) Seal(*m_entries[size_t(m_nPos - 1)], mgr);
}

bool CHistoryManage::ApplySealed(CHistoryEntry& e, size_t i, CLayerInfo& live) {
  CLayerInfo& s = *e.m_layers[i];
  CLayerPixels& px = e.m_pixels[i];
  // Both fits are tested before anything is exchanged, so a mismatch leaves the layer and the
  // entry untouched.
  if ((px.image.bOn && !TilesFit(live.m_image, px.image)) || (px.backup.bOn && !TilesFit(live.m_backup, px.backup)))
    return false;
  std::swap(live.m_attr, s.m_attr);
  std::swap(live.m_record, s.m_record);
  // A backup that follows the picture is let go first, so that writing the
  // picture back does not copy it.
  if (px.bBackupIsImage) live.m_backup.Destroy();
  if (px.image.bOn) SwapTiles(live.m_image, px.image);
  else SwapPictures(live.m_image, s.m_image);
  // The backup is handled after the picture: when it follows the picture, it has to share the
  // restored pixels, not the ones just swapped out.
  if (px.bBackupIsImage) {
    if (live.m_image.IsValid()) live.m_backup.CopyShared(live.m_image);
  } else if (px.backup.bOn) {
    SwapTiles(live.m_backup, px.backup);
  } else {
    SwapPictures(live.m_backup, s.m_backup);
  }
  live.DropCaches();
  s.DropCaches();
  return true;
}

CHistoryManage::CHistoryManage() : m_nBudget(MachineBudget()) {}

size_t CHistoryManage::MachineBudget() {
  long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  // If the system does not report its memory, 2 GiB is assumed, giving a budget of 256 MiB. A
  // machine with 16 GiB gets 2 GiB; one with 64 GiB would get 8 and is held at 4.
  size_t total = pages > 0 && page > 0 ? size_t(pages) * size_t(page) : size_t(2) << 30;
  // An eighth of the memory, within 64 MiB .. 4 GiB.
  return std::clamp(total / 8, size_t(64) << 20, size_t(4) << 30);
}

std::unique_ptr<CLayerInfo> CHistoryManage::Snapshot(const CLayerInfo& l, bool pictures) {
  auto s = std::make_unique<CLayerInfo>();
  // Seal and ApplyContent pair a snapshot with its live layer by this id, so the copy must carry
  // it.
  s->m_nId = l.m_nId;
  s->m_attr = l.m_attr;
  if (pictures) {
    // Shared until the step paints on the layer; sealing keeps only what changed.
    if (l.m_image.IsValid()) s->m_image.CopyShared(l.m_image);
    if (l.m_backup.IsValid()) s->m_backup.CopyShared(l.m_backup);
    s->m_record = l.m_record ? l.m_record->Clone() : nullptr;
  }
  return s;
}

static uint64_t CurrentId(const CLayeredManage& mgr) {
  const CLayerInfo* l = mgr.GetCurrentLayer();
  return l ? l->GetId() : 0;
}

bool CHistoryManage::Push(std::unique_ptr<CHistoryEntry> e) {
  // A new step drops what could have been redone; the saved state may go with it.
  while (Count() > m_nPos) m_entries.pop_back();
  // With 5 entries, position 3 and a mark at 5, the marked state is dropped with the redo entries
  // and becomes -1; a mark at 3 or lower stays.
  if (m_nSaved > m_nPos) m_nSaved = -1;
  m_entries.push_back(std::move(e));
  m_nPos = Count();
  Trim();
  return true;
}

void CHistoryManage::Trim() {
  // The oldest steps go first, and one entry stays however large it is. A step limit of 0 means no
  // limit, leaving the budget as the sole bound.
  while (Count() > 1 && ((m_nMaxSteps > 0 && Count() > m_nMaxSteps) || ByteSize() > m_nBudget)) {
    m_entries.pop_front();
    --m_nPos;
    // The saved state lay before the dropped entry: it cannot be reached again.
    if (m_nSaved >= 0) m_nSaved = m_nSaved == 0 ? -1 : m_nSaved - 1;
  }
}

// Call this before changing the layer, since the snapshot is the state that Undo brings back.
// HISTORY_ATTRIBUTES stores no pictures, so pixel changes made under it are not undone.
bool CHistoryManage::AddChangeLayerData(const CLayeredManage& mgr, const CLayerInfo* layer, int action) {
  if (!layer || mgr.IndexOf(layer) < 0) return false;
  if (action != HISTORY_CHANGE_LAYER && action != HISTORY_LAYER_OPTION && action != HISTORY_ATTRIBUTES)
    return false;
  SealLast(mgr);
  auto e = std::make_unique<CHistoryEntry>();
  e->m_nAction = action;
  e->m_bPictures = action != HISTORY_ATTRIBUTES;
  e->m_nCurrentId = CurrentId(mgr);
  e->m_layers.push_back(Snapshot(*layer, e->m_bPictures));
  return Push(std::move(e));
}

bool CHistoryManage::AddLayerInfoData(const CLayeredManage& mgr, const CLayerInfo* layer, int action,
                                      uint64_t prevCurrent) {
  int index = mgr.IndexOf(layer);
  // The layer must be in the list at the time of the call: after the insertion for an added layer,
  // before the removal for a removed one.
  if (index < 0 || (action != HISTORY_ADD_LAYER && action != HISTORY_REMOVE_LAYER)) return false;
  SealLast(mgr);
  auto e = std::make_unique<CHistoryEntry>();
  e->m_nAction = action;
  e->m_nLayerId = layer->m_nId;
  e->m_nIndex = index;
  e->m_nCurrentId = CurrentId(mgr);
  if (action == HISTORY_ADD_LAYER) {
    const CLayerInfo* below = mgr.GetLayer(index - 1);
    // Undoing an addition takes the new layer away, so the entry remembers which layer to select
    // then: the previous current one if given, else the one below, else none.
    e->m_nCurrentId = prevCurrent ? prevCurrent : below ? below->GetId() : 0;
  }
  if (action == HISTORY_REMOVE_LAYER) {
    auto copy = std::make_unique<CLayerInfo>(*layer);
    copy->m_nId = layer->m_nId;
    e->m_layers.push_back(std::move(copy));
  }
  return Push(std::move(e));
}

// For a layer already taken out of the list: the entry takes ownership instead of copying it, and
// undoing the step makes that layer current again.
bool CHistoryManage::AddRemovedLayer(std::unique_ptr<CLayerInfo> layer, int index) {
  if (!layer || index < 0) return false;
  auto e = std::make_unique<CHistoryEntry>();
  e->m_nCurrentId = layer->m_nId;
  e->m_nAction = HISTORY_REMOVE_LAYER;
  e->m_nLayerId = layer->m_nId;
  e->m_nIndex = index;
  e->m_layers.push_back(std::move(layer));
  return Push(std::move(e));
}

bool CHistoryManage::AddMultipleNoImageData(const CLayeredManage& mgr, int action) {
  if (action != HISTORY_MULTI_SHADOW && action != HISTORY_MULTI_OUTLINE && action != HISTORY_MULTI_ATTRIBUTES)
    return false;
  SealLast(mgr);
  auto e = std::make_unique<CHistoryEntry>();
  e->m_nAction = action;
  // An outline is drawn into the pixels, so its step keeps them.
  e->m_bPictures = action == HISTORY_MULTI_OUTLINE;
  e->m_nCurrentId = CurrentId(mgr);
  for (int i = 0; i < mgr.GetCount(); ++i) {
    const CLayerInfo* l = mgr.GetLayer(i);
    // An attributes step covers the whole list, while shadow and outline steps take the selected
    // layers. With none selected, no entry is pushed and the redo steps survive.
    if (action == HISTORY_MULTI_ATTRIBUTES || l->Attr().bSelected) e->m_layers.push_back(Snapshot(*l, e->m_bPictures));
  }
  if (e->m_layers.empty()) return false;
  return Push(std::move(e));
}

std::unique_ptr<CHistoryEntry> CHistoryManage::WholeList(const CLayeredManage& mgr, const CCanvasGeometry& g, int action) {
  auto e = std::make_unique<CHistoryEntry>();
  e->m_nAction = action;
  e->m_bWholeList = true;
  e->m_list = mgr.CloneList();
  e->m_nCurrent = mgr.GetCurrentIndex();
  e->m_geom = g;
  return e;
}

bool CHistoryManage::AddCropData(const CLayeredManage& mgr, const CCanvasGeometry& g) {
  if (mgr.GetCount() <= 0) return false;
  SealLast(mgr);
  return Push(WholeList(mgr, g, HISTORY_CROP));
}

bool CHistoryManage::AddResizeData(const CLayeredManage& mgr, const CCanvasGeometry& g) {
  if (mgr.GetCount() <= 0) return false;
  SealLast(mgr);
  return Push(WholeList(mgr, g, HISTORY_RESIZE));
}

bool CHistoryManage::AddDocumentData(const CLayeredManage& mgr, const CCanvasGeometry& g) {
  SealLast(mgr);
  return Push(WholeList(mgr, g, HISTORY_DOCUMENT));
}

bool CHistoryManage::AddOrderData(const CLayeredManage& mgr, int from, int to) {
  const CLayerInfo* l = mgr.GetLayer(from);
  if (!l || !mgr.GetLayer(to)) return false;
  SealLast(mgr);
  auto e = std::make_unique<CHistoryEntry>();
  e->m_nAction = HISTORY_ORDER;
  e->m_nLayerId = l->m_nId;
  // Stores where the layer came from; to is just checked for validity.
  e->m_nIndex = from;
  e->m_nCurrentId = CurrentId(mgr);
  return Push(std::move(e));
}

bool CHistoryManage::Apply(CHistoryEntry& e, CLayeredManage& mgr, CCanvasGeometry& geom) {
  e.m_nSubKind = 0;
  if (e.m_bWholeList) return ApplyContent(e, mgr, geom);
  // The current layer goes back and forth with the entry.
  uint64_t now = CurrentId(mgr);
  // The current layer is read before this call and set after it, as the content may add or remove
  // layers. If A was current before the step and B is now, Undo selects A and leaves B in the
  // entry for Redo.
  bool ok = ApplyContent(e, mgr, geom);
  if (CLayerInfo* l = mgr.FindById(e.m_nCurrentId)) mgr.SetCurrentLayer(l);
  e.m_nCurrentId = now;
  return ok;
}

bool CHistoryManage::ApplyContent(CHistoryEntry& e, CLayeredManage& mgr, CCanvasGeometry& geom) {
  if (e.m_bWholeList) {
    // The swap puts the live list and its current index into the entry, which is why Apply does no
    // selecting by id for whole lists.
    mgr.SwapList(e.m_list, e.m_nCurrent);
    if (!(e.m_geom == geom)) e.m_nSubKind = 11;
    std::swap(e.m_geom, geom);
    return true;
  }
  switch (e.m_nAction) {
    case HISTORY_ADD_LAYER:
    case HISTORY_REMOVE_LAYER: {
      // Present: take it out and keep it; kept: put it back where it was.
      if (e.m_layers.empty()) {
        int i = mgr.IndexOfId(e.m_nLayerId);
        if (i < 0) return false;
        e.m_nIndex = i;
        e.m_layers.push_back(mgr.Detach(i));
        // Taking out the current layer may leave none selected, so the first one stands in; Apply
        // then selects the remembered layer if it exists.
        if (mgr.GetCurrentIndex() < 0 && mgr.GetCount() > 0) mgr.SetCurrentLayer(0);
        return true;
      }
      // An empty m_layers means the layer is in the list, so it is cleared again after the
      // insertion. The index is capped in case the list is shorter now.
      int at = std::min(e.m_nIndex, mgr.GetCount());
      mgr.InsertLayer(at, std::move(e.m_layers.back()));
      e.m_layers.clear();
      mgr.SetCurrentLayer(at);
      return true;
    }
    case HISTORY_ORDER: {
      int i = mgr.IndexOfId(e.m_nLayerId);
      if (i < 0 || !mgr.MoveLayer(i, e.m_nIndex)) return false;
      // For a move from 1 to 3, Undo finds the layer at 3, moves it to 1 and stores 3, which is
      // where Redo sends it.
      e.m_nIndex = i;
      return true;
    }
    default: {
      bool ok = true;
      for (auto& s : e.m_layers) {
        CLayerInfo* live = mgr.FindById(s->m_nId);
        // A missing layer makes the result false, but the remaining layers are still exchanged.
        if (!live) { ok = false; continue; }
        const size_t i = size_t(&s - e.m_layers.data());
        if (e.m_bSealed && i < e.m_pixels.size()) {
          if (!ApplySealed(e, i, *live)) { ok = false; continue; }
        } else {
          live->SwapState(*s, e.m_bPictures);
        }
        // After the exchange s holds the size the layer had a moment ago, so this tells whether
        // the canvas layer's size changed.
        if (live == mgr.GetCanvasLayer() && (live->GetWidth() != s->GetWidth() || live->GetHeight() != s->GetHeight()))
          e.m_nSubKind = 11;
      }
      return ok;
    }
  }
}

bool CHistoryManage::Undo(CLayeredManage& mgr, CCanvasGeometry& geom) {
  if (m_nPos <= 0) return false;
  // The live layers still show this step's result: what it changed is known now.
  SealLast(mgr);
  bool ok = Apply(*m_entries[size_t(m_nPos - 1)], mgr, geom);
  // The position moves whatever Apply returned; the result tells whether the whole entry could be
  // applied.
  --m_nPos;
  return ok;
}

bool CHistoryManage::Redo(CLayeredManage& mgr, CCanvasGeometry& geom) {
  if (m_nPos >= Count()) return false;
  // No sealing is needed here, since Undo sealed the entry when it stepped back over it.
  ++m_nPos;
  return Apply(*m_entries[size_t(m_nPos - 1)], mgr, geom);
}

// Forgets the last step while keeping its effect, and drops the redo steps with it. At position 4,
// a mark at 4 becomes 3 and a mark at 3 becomes -1.
bool CHistoryManage::RemoveLast() {
  if (m_nPos <= 0) return false;
  // The change stays applied: a saved mark just before it no longer holds,
  // one just after it now sits one step lower.
  if (m_nSaved == m_nPos - 1) m_nSaved = -1;
  else if (m_nSaved >= m_nPos) m_nSaved = m_nSaved == m_nPos ? m_nPos - 1 : -1;
  while (Count() >= m_nPos) m_entries.pop_back();
  --m_nPos;
  return true;
}

// Counterpart of RemoveLast for a change that is no longer in the layers: a mark before the step
// stays valid, because the canvas is back in that state.
bool CHistoryManage::WithdrawLast() {
  if (m_nPos <= 0) return false;
  // A mark at or after the step named a state that is gone.
  if (m_nSaved >= m_nPos) m_nSaved = -1;
  while (Count() >= m_nPos) m_entries.pop_back();
  --m_nPos;
  return true;
}

void CHistoryManage::Clear() {
  m_entries.clear();
  m_nPos = 0;
  // Position 0 counts as saved, so a cleared history starts out with its present state marked.
  m_nSaved = 0;
}

const CHistoryEntry* CHistoryManage::GetCurrent() const {
  return m_nPos > 0 ? m_entries[size_t(m_nPos - 1)].get() : nullptr;
}

int CHistoryManage::GetHistorySizeFromImageSize(int w, int h) {
  if (w <= 0 || h <= 0) return 1;
  // A step may keep a layer picture and its backup.
  size_t per = size_t(w) * size_t(h) * 4 * 2;
  // A 4000 x 3000 picture needs 96000000 bytes per step, so a budget of 2 GiB allows 22 steps. At
  // least 1 and at most 1000 are granted.
  int n = int(std::clamp<size_t>(m_nBudget / per, 1, 1000));
  SetMaxSteps(n);
  return n;
}

void CHistoryManage::SetMaxSteps(int n) {
  // Negative limits become 0, which Trim reads as no step limit.
  m_nMaxSteps = std::max(0, n);
  Trim();
}

void CHistoryManage::SetMemoryBudget(size_t bytes) {
  m_nBudget = bytes;
  Trim();
}

size_t CHistoryManage::ByteSize() const {
  size_t n = 0;
  for (const auto& e : m_entries) n += e->ByteSize();
  return n;
}
