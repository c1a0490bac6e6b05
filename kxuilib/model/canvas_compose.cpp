// The composed picture of the canvas, merges and saving.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kxuilib/model/compose.h"
#include "kxuilib/model/pixels.h"
#include "kxuilib/model/qvcanvas.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

// Types whose files carry no alpha get the picture on white.
bool FlattenForType(CKXImage& pic, DWORD type) {
  if (type != CXIMAGE_FORMAT_JPG) return true;
  CKXImage white;
  if (!white.Create(pic.GetWidth(), pic.GetHeight(), 32)) return false;
  white.SetRectColor(0, 0, long(pic.GetWidth()), long(pic.GetHeight()), RGBQUAD{255, 255, 255, 255}, true);
  kxm::DrawPicture(white, pic, CKXPointF(0, 0), int(pic.GetWidth()), int(pic.GetHeight()), 0.f, 255);
  // pic takes over white's contents below, so its resolution and quality have to be carried across
  // first.
  white.SetXDPI(pic.GetXDPI());
  white.SetYDPI(pic.GetYDPI());
  white.SetJpegQuality(pic.GetJpegQuality());
  if (!white.Convert32To24()) return false;
  // pic changes only here; when a step above fails, it still holds its own picture.
  pic.Transfer(white);
  return true;
}
}  // namespace

bool CQVCanvas::MergeAllLayerToImage(CKXImage& out) {
  Guard g(m_mutex);
  if (!m_layers.MergeAllLayerToImage(out, m_geom.nWidth, m_geom.nHeight)) return false;
  out.SetXDPI(m_geom.nXDPI);
  out.SetYDPI(m_geom.nYDPI);
  out.SetJpegQuality(m_nJpegQuality);
  return true;
}

// The zoomed cache goes first, so it cannot outlive the composition it was made from, even when
// the merge fails.
bool CQVCanvas::UpdateCanvas() {
  Guard g(m_mutex);
  m_imgCanvasCache.Destroy();
  return MergeAllLayerToImage(m_imgCanvas);
}

// Puts pic into the canvas layer at the origin. The geometry is synced before the recompose,
// because the merge takes its size and resolution from m_geom.
bool CQVCanvas::UpdateCanvas(const CxImage& pic) {
  Guard g(m_mutex);
  if (!m_layers.SetLayerCanvasImage(pic, false)) return false;
  CLayerInfo* c = m_layers.GetCanvasLayer();
  c->SetReal(CKXPointF(0, 0));
  SyncGeometry();
  UpdateAllLayersRealToLocation();
  return UpdateCanvas();
}

// Draws l over what is already composed, whatever its index, and saves a full merge. With no
// composition yet, everything is merged instead.
bool CQVCanvas::DrawLayerOnCanvas(CLayerInfo* l) {
  Guard g(m_mutex);
  if (m_layers.IndexOf(l) < 0) return false;
  if (!m_imgCanvas.IsValid()) return UpdateCanvas();
  kxm::DrawLayer(m_imgCanvas, *l);
  m_imgCanvasCache.Destroy();
  return true;
}

// Composes on first use. The result is still invalid when that merge fails, so callers test it as
// CreateCanvasCache does.
const CKXImage& CQVCanvas::GetImageCanvas() {
  Guard g(m_mutex);
  if (!m_imgCanvas.IsValid()) UpdateCanvas();
  return m_imgCanvas;
}

void CQVCanvas::DestoryImageCanvas() {
  Guard g(m_mutex);
  m_imgCanvas.Destroy();
  m_imgCanvasCache.Destroy();
}

bool CQVCanvas::CreateCanvasCache() {
  Guard g(m_mutex);
  const CKXImage& full = GetImageCanvas();
  if (!full.IsValid()) return false;
  // A 1000 x 600 page at zoom 0.25 gives 250 x 150; a side of 3 pixels would truncate to 0 and is
  // raised to 1.
  long w = std::max(1L, long(full.GetWidth() * m_fZoom)), h = std::max(1L, long(full.GetHeight() * m_fZoom));
  if (w == long(full.GetWidth()) && h == long(full.GetHeight())) return m_imgCanvasCache.Copy(full);
  return const_cast<CKXImage&>(full).Zoom(w, h, &m_imgCanvasCache);
}

bool CQVCanvas::DrawLayerOnCanvasCache(CLayerInfo* l) {
  Guard g(m_mutex);
  if (m_layers.IndexOf(l) < 0) return false;
  if (!m_imgCanvasCache.IsValid()) return CreateCanvasCache();
  // A hidden or empty layer has nothing to draw, which counts as success.
  if (!l->GetVisible() || !l->Image().IsValid()) return true;
  // The same drawing at the cache's scale.
  const float sx = float(m_imgCanvasCache.GetWidth()) / m_geom.nWidth;
  const float sy = float(m_imgCanvasCache.GetHeight()) / m_geom.nHeight;
  const CLayerAttributes& a = l->Attr();
  auto draw = [&](const CxImage& pic, CKXPointF at) {
    // With a 2000 pixel wide page and a 500 pixel cache, sx is 0.25: a layer at x 400 and 100 wide
    // is drawn at 100, 25 wide. Thin layers keep at least one pixel.
    kxm::DrawPicture(m_imgCanvasCache, pic, CKXPointF(at.x * sx, at.y * sy), std::max(1, KXRound(a.nWidth * sx)),
                     std::max(1, KXRound(a.nHeight * sy)), a.fAngle, a.nAlpha);
  };
  // The shadow is drawn first so that it lies under the picture; its offset is in page pixels and
  // is scaled along with the position.
  if (a.shadow.bOn) draw(l->ShadowPicture(), a.ptReal + CKXPointF(float(a.shadow.nX), float(a.shadow.nY)));
  draw(l->Image(), a.ptReal);
  return true;
}

// Picture layers laid into the composition below them by seamless cloning;
// other kinds (text, shapes, marks) are drawn as they are.
bool CQVCanvas::SeamlessCompose(CKXImage& out) {
  const int W = m_geom.nWidth, H = m_geom.nHeight;
  if (W <= 0 || H <= 0 || !out.Create(DWORD(W), DWORD(H), 32)) return false;
  out.Clear(0);
  // Layer 0 is the base the others blend into. It must exist, which MergeInto checks before
  // calling.
  kxm::DrawLayer(out, *m_layers.GetLayer(0));
  for (int i = 1; i < m_layers.GetCount(); ++i) {
    CLayerInfo& l = *m_layers.GetLayer(i);
    if (!l.GetVisible() || !l.Image().IsValid()) continue;
    if (l.GetType() != LAYER_IMAGE) {
      kxm::DrawLayer(out, l);
      continue;
    }
    // The layer as shown, on a transparent piece of its bounds.
    RECT b = kxm::LayerPixelBounds(l);
    // Only the part on the page is cloned: on a page 100 wide, bounds from 70 to 130 become 70 to
    // 100, a piece 30 wide drawn with an x offset of -70.
    b = RECT{std::max<LONG>(b.left, 0), std::max<LONG>(b.top, 0), std::min<LONG>(b.right, W),
             std::min<LONG>(b.bottom, H)};
    // A layer wholly off the page leaves an empty or reversed rectangle, whose negative size would
    // turn huge in the DWORD casts.
    if (b.right <= b.left || b.bottom <= b.top) continue;
    CKXImage piece;
    if (!piece.Create(DWORD(b.right - b.left), DWORD(b.bottom - b.top), 32)) return false;
    piece.Clear(0);
    kxm::DrawLayer(piece, l, CKXPointF(-float(b.left), -float(b.top)));
    // The piece's bottom row counted from the canvas's bottom row.
    if (!out.SeamlessClone(&piece, b.left, H - b.bottom)) return false;
  }
  out.SetXDPI(m_geom.nXDPI);
  out.SetYDPI(m_geom.nYDPI);
  out.SetJpegQuality(m_nJpegQuality);
  return true;
}

// Composes into a separate picture first and touches the layers only once that has worked, so a
// failed merge leaves the document and its history as they were. Hidden layers survive unless
// dropHidden is set.
bool CQVCanvas::MergeInto(bool dropHidden, bool seamless) {
  Guard g(m_mutex);
  CLayerInfo* c = m_layers.GetCanvasLayer();
  if (!c || m_layers.GetCount() < 2) return false;
  CKXImage merged;
  if (seamless) {
    bool any = false;
    for (int i = 1; i < m_layers.GetCount(); ++i) any |= m_layers.GetLayer(i)->GetVisible();
    if (!any || !SeamlessCompose(merged)) return false;  // nothing to merge into the canvas
  } else if (!MergeAllLayerToImage(merged)) {
    return false;
  }
  // The undo record must be taken before any layer is detached or the canvas picture replaced.
  if (IsHistoryOn()) m_history.AddDocumentData(m_layers, m_geom);
  // Runs from the top down, since detaching a layer shifts the indexes above it; layer 0 stays to
  // receive the result.
  for (int i = m_layers.GetCount() - 1; i >= 1; --i) {
    CLayerInfo* l = m_layers.GetLayer(i);
    if (dropHidden || l->GetVisible()) m_layers.Detach(i);
  }
  c->SetImage(merged);
  // The merged picture already contains the canvas layer's position, rotation, opacity and shadow.
  // They are reset here, or they would be applied a second time when the canvas is next drawn.
  c->SetVisible(true);
  c->SetReal(CKXPointF(0, 0));
  c->Attr().fAngle = 0.f;
  c->Attr().nAlpha = 255;
  c->Attr().shadow.bOn = 0;
  c->Backup();
  m_layers.SetCanvasLayer();
  SyncGeometry();
  UpdateAllLayersRealToLocation();
  return UpdateCanvas();
}

bool CQVCanvas::MergeAllLayerToCanvas() { return MergeInto(true, false); }
bool CQVCanvas::MergeAllVisibleLayerToCanvas() { return MergeInto(false, false); }
bool CQVCanvas::SeamlessMergeToCanvas() { return MergeInto(false, true); }

// Saves pic, or the merged layers when pic is null. The format comes from the file name and is
// checked before any composing is done.
bool CQVCanvas::SaveToImage(const WCHAR* path, const CxImage* pic) {
  if (!path || !*path) return false;
  DWORD type = CxImage::GetTypeFromFileName(path);
  if (type == CXIMAGE_FORMAT_UNKNOWN) return false;
  CKXImage out;
  if (pic) {
    // Works on a copy, because FlattenForType may replace the picture it is given.
    if (!pic->IsValid() || !out.Copy(*pic)) return false;
  } else if (!MergeAllLayerToImage(out)) {
    return false;
  }
  return FlattenForType(out, type) && out.SaveFile(path, type);
}

// A type of 0 takes the format from the file name. The lock covers only the drawing; flattening
// and writing the file run on the local picture after it is released.
bool CQVCanvas::ExportCurrentLayer(const WCHAR* path, DWORD type) {
  if (!path || !*path) return false;
  if (type == 0) type = CxImage::GetTypeFromFileName(path);
  if (type == CXIMAGE_FORMAT_UNKNOWN) return false;
  CKXImage out;
  {
    Guard g(m_mutex);
    CLayerInfo* l = m_layers.GetCurrentLayer();
    if (!l || !l->Image().IsValid()) return false;
    // The layer as shown: its size and rotation drawn, its opacity kept.
    CLayerInfo shown(*l);
    shown.Attr().shadow.bOn = 0;
    shown.SetReal(CKXPointF(0, 0));
    RECT b = KXPixelBounds(shown.GetRealBounds());
    int w = std::max(1, int(b.right - b.left)), h = std::max(1, int(b.bottom - b.top));
    if (!out.Create(DWORD(w), DWORD(h), 32)) return false;
    out.Clear(0);
    // Rotation can push the bounds below zero, so the drawing is shifted back: a left edge of -25
    // draws the picture at x 25. Only the layer's image is drawn, without its shadow.
    kxm::DrawPicture(out, l->Image(), CKXPointF(-float(b.left), -float(b.top)), l->GetWidth(), l->GetHeight(),
                     l->GetAngle(), l->GetAlpha());
    out.SetXDPI(m_geom.nXDPI);
    out.SetYDPI(m_geom.nYDPI);
    out.SetJpegQuality(m_nJpegQuality);
  }
  return FlattenForType(out, type) && out.SaveFile(path, type);
}

// Tells whether the merged page is clear at the centre of each shape and slot layer on it,
// sampling one pixel per layer.
bool CQVCanvas::GetShapeIsTransparent() {
  Guard g(m_mutex);
  std::vector<POINT> centres;
  for (int i = 1; i < m_layers.GetCount(); ++i) {
    const CLayerInfo* l = m_layers.GetLayer(i);
    if (l->GetType() != LAYER_SHAPE && l->GetType() != LAYER_SLOT) continue;
    const CKXPointF c = l->GetRealCenter();
    // Floor, not a cast: a centre at -0.5 becomes -1 and is rejected below, where truncation would
    // give 0 and count it as on the page.
    const POINT p{LONG(std::floor(c.x)), LONG(std::floor(c.y))};
    // A slot off the page holds no photo that could be covered.
    if (p.x >= 0 && p.y >= 0 && p.x < m_geom.nWidth && p.y < m_geom.nHeight) centres.push_back(p);
  }
  // all_of is true for an empty range, so a page without such layers has to be answered here.
  if (centres.empty()) return false;
  CKXImage merged;
  // The test below reads alpha as the fourth byte of a pixel, for x 10 the byte at 43, which holds
  // only at 32 bits.
  if (!MergeAllLayerToImage(merged) || merged.GetBpp() != 32) return false;
  // One covered slot is enough to say no: the page is laid over every photo.
  // More than half clear counts as showing it.
  return std::all_of(centres.begin(), centres.end(),
                     [&](POINT p) { return kxm::RowTop(merged, p.y)[4 * p.x + 3] < 128; });
}
