// Direct filters of the current layer, partial recomposition and the views
// that are told what changed.
#include <algorithm>

#include "kxuilib/model/compose.h"
#include "kxuilib/model/pixels.h"
#include "kxuilib/model/qvcanvas.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

// Limits the layer's drawn area, shadow and one pixel of spill included, to the canvas. A plain
// layer spanning x from -10 to 20 has bounds -11 to 21, which become 0 to 21 here. A layer wholly
// outside gives four zeros, not a reversed rectangle.
RECT CQVCanvas::GetLayerCanvasRect(const CLayerInfo* l) const {
  Guard g(m_mutex);
  if (!l) return RECT{0, 0, 0, 0};
  RECT b = kxm::LayerPixelBounds(*l);
  b.left = std::max<LONG>(0, b.left);
  b.top = std::max<LONG>(0, b.top);
  b.right = std::min<LONG>(m_geom.nWidth, b.right);
  b.bottom = std::min<LONG>(m_geom.nHeight, b.bottom);
  if (IsEmptyRect(b)) return RECT{0, 0, 0, 0};
  return b;
}

namespace {

// Runs fn on the current layer's picture as one history step; the step goes
// again when the filter fails, so a failure leaves nothing to undo.
template <class Fn>
bool FilterCurrent(CQVCanvas& c, Fn fn) {
  CQVCanvasLock lock(c);
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked() || !l->Image().IsValid()) return false;
  // The step is recorded before fn runs because its snapshot must hold the pixels from before the
  // filter. step stays false when history is off or nothing was recorded, so the failure path does
  // not remove somebody else's entry.
  const bool step = c.IsHistoryEnabled() && c.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
  if (!fn(l->Image())) {
    if (step) c.GetHistory().RemoveLast();
    return false;
  }
  // The cache and the shadow come from the old pixels, so they have to go before UpdateCanvasRect
  // draws the layer again. Observers are told last, once the composed picture is up to date.
  l->DestoryImageCache();
  l->DestoryImageShadow();
  if (l->BackupPicture().IsValid()) l->Backup();
  RECT rc = c.GetLayerCanvasRect(l);
  c.UpdateCanvasRect(rc);
  c.NotifyChanged(rc);
  return true;
}

}  // namespace

bool CQVCanvas::Edge(long ksize) {
  return FilterCurrent(*this, [ksize](CKXImage& pic) { return pic.Edge(ksize); });
}

bool CQVCanvas::Filter(const long* kernel, long ksize, long divisor, long offset) {
  // Bad arguments are refused before FilterCurrent, so they cost no history step.
  if (!kernel || ksize <= 0) return false;
  return FilterCurrent(*this, [&](CKXImage& pic) { return pic.Filter(kernel, ksize, divisor, offset); });
}

bool CQVCanvas::SetCanvasDPI(long dpi) {
  Guard g(m_mutex);
  CLayerInfo* c = m_layers.GetCanvasLayer();
  if (!c || dpi <= 0) return false;
  c->Image().SetXDPI(dpi);
  c->Image().SetYDPI(dpi);
  m_geom.nXDPI = m_geom.nYDPI = dpi;
  return true;
}

BYTE CQVCanvas::GetJpegQuality() const {
  Guard g(m_mutex);
  return m_nJpegQuality;
}

void CQVCanvas::SetJpegQuality(BYTE q) {
  Guard g(m_mutex);
  m_nJpegQuality = q;
  if (CLayerInfo* c = m_layers.GetCanvasLayer()) c->Image().SetJpegQuality(q);
  m_imgCanvas.SetJpegQuality(q);
}

bool CQVCanvas::IsOriginalCanvasSize() const {
  Guard g(m_mutex);
  return m_imgCanvas.IsValid() && long(m_imgCanvas.GetWidth()) == m_geom.nWidth &&
         long(m_imgCanvas.GetHeight()) == m_geom.nHeight;
}

bool CQVCanvas::UpdateOriginalCanvas() {
  Guard g(m_mutex);
  if (!IsOriginalCanvasSize()) return false;
  if (!UpdateCanvas()) return false;
  NotifyChanged();
  return true;
}

// Recomposes just the given area. It needs a composed picture of exactly the canvas size to patch;
// without one, the whole canvas is composed. An area that is empty after clipping counts as
// success.
bool CQVCanvas::UpdateCanvasRect(const RECT& in) {
  Guard g(m_mutex);
  if (!IsOriginalCanvasSize()) return UpdateCanvas();
  RECT rc{std::max<LONG>(0, in.left), std::max<LONG>(0, in.top), std::min<LONG>(m_geom.nWidth, in.right),
          std::min<LONG>(m_geom.nHeight, in.bottom)};
  if (IsEmptyRect(rc)) return true;
  // The whole canvas: composed afresh, which may share a lone layer's pixels.
  if (rc.left == 0 && rc.top == 0 && rc.right == m_geom.nWidth && rc.bottom == m_geom.nHeight) return UpdateCanvas();
  const long w = rc.right - rc.left, h = rc.bottom - rc.top;
  CxImage part;
  if (!part.Create(DWORD(w), DWORD(h), 32)) return false;
  part.Clear(0);
  // The offset moves canvas coordinates into the small picture: with rc starting at (40, 30),
  // canvas point (45, 32) lands on (5, 2). Layers are drawn in list order, so later ones cover
  // earlier ones.
  const CKXPointF offset(-float(rc.left), -float(rc.top));
  for (int i = 0; i < m_layers.GetCount(); ++i) kxm::DrawLayer(part, *m_layers.GetLayer(i), offset);
  // Rows are replaced, not blended, since part already holds the complete composition of this
  // area; blending would count the old pixels a second time.
  for (long y = 0; y < h; ++y)
    std::copy_n(kxm::RowTop(part, y), size_t(w) * 4, kxm::RowTop(m_imgCanvas, rc.top + y) + size_t(rc.left) * 4);
  m_imgCanvasCache.Destroy();
  return true;
}

void CQVCanvas::AddObserver(ICanvasObserver* o) {
  Guard g(m_mutex);
  // Null and repeated pointers are ignored, so an observer gets one call per change. The list does
  // not own its observers.
  if (o && std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end()) m_observers.push_back(o);
}

void CQVCanvas::RemoveObserver(ICanvasObserver* o) {
  Guard g(m_mutex);
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), o), m_observers.end());
}

void CQVCanvas::NotifyChanged(const RECT& canvasRect) {
  // The calls run over a copy made under the lock, so an observer that adds or removes observers
  // inside OnCanvasChanged does not disturb this loop.
  std::vector<ICanvasObserver*> copy;
  {
    Guard g(m_mutex);
    copy = m_observers;
  }
  for (ICanvasObserver* o : copy) o->OnCanvasChanged(canvasRect);
}
