// The brush engine of the canvas view: the brush picture built from the tip
// files, stamping along the mouse path, and flood fill.
#include <QApplication>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <cmath>
#include <mutex>

#include "core/qvfolder.h"
#include "kximage/graphicscombine.h"
#include "kximage/kximage.h"
#include "tools/editor/pic_edit_view.h"

namespace {
const WCHAR* const kBrushFiles[5] = {u"Data/Editor/Brushes/Default.webp", u"Data/Editor/Brushes/pen.webp",
                                     u"Data/Editor/Brushes/Nature.webp", u"Data/Editor/Brushes/Animals.webp",
                                     u"Data/Editor/Brushes/Kisses.webp"};

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

const CKXImage* CPicEditView::GetBrushTip(int set, int index) {
  // Each file is read once; the tips are cut from it on demand.
  static std::mutex mutex;
  static std::array<CKXImage, 5> strips;
  static std::array<bool, 5> tried{};
  static std::array<std::vector<CKXImage>, 5> tips;
  if (set < 0 || set >= 5 || index < 0) return nullptr;
  std::lock_guard<std::mutex> g(mutex);
  if (!tried[set]) {
    tried[set] = true;
    const TStringW path = GetQVDataFolder(kBrushFiles[set]);
    if (strips[set].Load(path.c_str())) {
      const long h = long(strips[set].GetHeight());
      const long n = h > 0 ? long(strips[set].GetWidth()) / h : 0;
      tips[set].resize(size_t(n));
      for (long i = 0; i < n; ++i) strips[set].Crop(h * i, h, h * (i + 1), 0, &tips[set][size_t(i)]);
    }
  }
  if (size_t(index) >= tips[set].size()) return nullptr;
  return &tips[set][size_t(index)];
}

void CPicEditView::SetBrush(int kind, int size, int tip, int opacity, int autoSpacing, int spacing) {
  m_nBrushKind = kind;
  m_nBrushSize = std::max(1, size);
  m_nBrushTip = tip;
  m_nBrushOpacity = std::clamp(opacity, 0, 255);
  m_bBrushAutoSpacing = autoSpacing;
  m_nBrushSpacing = autoSpacing ? m_nBrushSize / 4 : std::max(0, spacing);
  if (kind == 3) m_nEraserSize = m_nBrushSize;
  const float z = GetZoom();
  m_nBrushRadius = m_nBrushSize * z < 16.f ? 8 : int((m_nBrushSize / 2) * z);
  m_bBrushDirty = true;
}

void CPicEditView::PrepareBrushImage() {
  if (m_nBrushKind <= 0) return;
  // The cursor is made again only when its size changed (size or zoom).
  const int d = std::max(2, int(m_nBrushSize * GetZoom()));
  if (d != m_nCursorSide || m_bBrushDirty) {
    CreateMyCursor(d, d);
    m_nCursorSide = d;
  }
  if (!m_bBrushDirty) return;
  WaitCursor wait;
  m_imgBrush.Destroy();
  if (m_nBrushKind >= 1 && m_nBrushKind <= 3) {
    // The pen and the eraser take the hard tips unless a set was chosen.
    const int set = m_nBrushKind == 1 ? m_nBrushSet : (m_nBrushSet == 0 ? 1 : m_nBrushSet);
    if (const CKXImage* tip = GetBrushTip(set, m_nBrushTip)) {
      m_imgBrush.Copy(*tip);
      m_imgBrush.Resample(m_nBrushSize, m_nBrushSize, 1);
      if (m_nBrushKind >= 2) m_imgBrush.EffectThreshold(128);
      if (m_imgBrush.GetBpp() == 24) m_imgBrush.IncreaseBpp(32);
    }
  }
  m_bBrushDirty = false;
}

void CPicEditView::StampAt(POINT at, POINT towards) {
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || !m_imgBrush.IsValid()) return;
  CKXImage* dst = &l->Image();
  const long s = m_nBrushSize;
  const BYTE op = BYTE(m_nBrushOpacity);
  switch (m_nBrushKind) {
    case 2: CGraphicsCombine::CombinePen(dst, at.x, at.y, s, s, &m_imgBrush, op, m_clrFore, towards.x, towards.y); break;
    case 3:
      CGraphicsCombine::CombineEraser(dst, at.x, at.y, s, s, &m_imgBrush, op, m_clrBack, towards.x, towards.y,
                                      m_bBrushTransparent ? 0 : 1);
      break;
    default: CGraphicsCombine::CombineBrush(dst, at.x, at.y, s, s, &m_imgBrush, op, m_clrFore, towards.x, towards.y); break;
  }
  ++m_nStampCount;
}

void CPicEditView::StampLine(POINT to) {
  const POINT from = m_ptLastStroke;
  const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y), n = std::max(dx, dy);
  if (n == 0) {
    // A click: one stamp, a row lower for an odd size so it sits centred.
    StampAt(POINT{from.x, (m_nBrushSize & 1) ? from.y - 1 : from.y}, to);
    return;
  }
  const int minor = std::min(dx, dy);
  const int sx = to.x >= from.x ? 1 : -1, sy = to.y >= from.y ? 1 : -1;
  int err = n / 2;
  POINT p = from;
  const bool xMajor = dx >= dy;
  for (int i = 0; i <= n; ++i) {
    if (std::abs(p.x - m_ptLastStamp.x) > m_nBrushSpacing || std::abs(p.y - m_ptLastStamp.y) > m_nBrushSpacing) {
      StampAt(p, to);
      m_ptLastStamp = p;
    }
    err += minor;
    if (err >= n) {
      p.x += sx;
      p.y += sy;
      err -= n;
    } else if (xMajor) {
      p.x += sx;
    } else {
      p.y += sy;
    }
  }
}

namespace {
// Layer pixel (rows from the bottom) of a canvas point.
POINT LayerPixel(const CLayerInfo* l, POINT canvas) {
  const CKXPointF at = l->GetReal();
  return POINT{LONG(std::lround(canvas.x - at.x)), LONG(std::lround(l->Image().GetHeight() - 1 - (canvas.y - at.y)))};
}
}  // namespace

void CPicEditView::BeginBrushStroke(QPoint point) {
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  if (IsHistoryOn() && !m_bCutoutMode) m_canvas.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
  if (l->GetAngle() != 0.f) m_canvas.ApplyLayerRotation(l);
  if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
  const POINT px = LayerPixel(l, m_canvas.ClientToCanvas(c));
  m_ptLastStroke = px;
  m_ptLastStamp = px;
  m_nStampCount = 0;
  ApplyBrushAt(m_canvas.ClientToCanvas(c));
}

void CPicEditView::BrushStrokeStep(QPoint point) { ApplyBrushAt(m_canvas.ClientToCanvas(POINT{point.x(), point.y()})); }

void CPicEditView::ApplyBrushAt(POINT canvas) {
  RECT changed{0, 0, 0, 0};
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    if (!l || l->GetLocked()) return;
    const POINT px = LayerPixel(l, canvas);
    l->DestoryImageCache();
    StampLine(px);
    // Only the stretch of the stroke is composed again.
    const CKXPointF at = l->GetReal();
    const long H = long(l->Image().GetHeight()), r = m_nBrushSize / 2 + 2;
    const long x0 = std::min(px.x, m_ptLastStroke.x) - r, x1 = std::max(px.x, m_ptLastStroke.x) + r;
    const long y0 = std::min(px.y, m_ptLastStroke.y) - r, y1 = std::max(px.y, m_ptLastStroke.y) + r;
    changed = RECT{LONG(std::max(0L, long(at.x) + x0)), LONG(std::max(0L, long(at.y) + (H - 1 - y1))),
                   LONG(std::min(long(m_canvas.GetWidth()), long(at.x) + x1 + 1)),
                   LONG(std::min(long(m_canvas.GetHeight()), long(at.y) + (H - 1 - y0) + 1))};
    m_ptLastStroke = px;
    if (changed.right > changed.left && changed.bottom > changed.top) m_canvas.UpdateCanvasRect(changed);
  }
  if (changed.right > changed.left && changed.bottom > changed.top) m_canvas.NotifyChanged(changed);
}

void CPicEditView::FloodFillAt(QPoint point) {
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    if (!l || l->GetLocked()) return;
    if (IsHistoryOn()) m_canvas.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
    if (l->GetAngle() != 0.f) m_canvas.ApplyLayerRotation(l);
    const POINT px = LayerPixel(l, m_canvas.ClientToCanvas(c));
    RGBQUAD color = m_clrFore;
    color.rgbReserved = 255;
    m_ptLastStroke = px;
    m_ptLastStamp = px;
    l->Image().FloodFillKX(px.x, px.y, color, 30, 255, false, 255);
    l->DestoryImageCache();
    if (m_bBackup) l->Backup();
    if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
    m_canvas.UpdateCanvas();
  }
  m_canvas.NotifyChanged();
}

// ---------------------------------------------------------------- effect brushes

namespace {
// Starts a painting press on the current layer: one history step, the
// rotation drawn into the pixels, a text or shape layer made a picture.
CLayerInfo* StartPress(CQVCanvas& c, bool history) {
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return nullptr;
  if (history) c.AddChangeLayerData(l, HISTORY_CHANGE_LAYER);
  if (l->GetAngle() != 0.f) c.ApplyLayerRotation(l);
  if (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE) l->ConvertToImage();
  return l;
}

void Recompose(CQVCanvas& c, CLayerInfo* l) {
  l->DestoryImageCache();
  const RECT r = c.GetLayerCanvasRect(l);
  c.UpdateCanvasRect(r);
  c.NotifyChanged(r.right > r.left ? r : RECT{0, 0, 1, 1});
}

// Only the canvas pixels of layer pixels [x0, x1) x [y0, y1) (rows from the
// bottom) are composed again.
void RecomposeArea(CQVCanvas& c, CLayerInfo* l, long x0, long y0, long x1, long y1) {
  l->DestoryImageCache();
  const CKXPointF at = l->GetReal();
  const long H = long(l->Image().GetHeight());
  const RECT r{LONG(std::max(0L, long(at.x) + x0)), LONG(std::max(0L, long(at.y) + H - y1)),
               LONG(std::min(long(c.GetWidth()), long(at.x) + x1)), LONG(std::min(long(c.GetHeight()), long(at.y) + H - y0))};
  if (r.right <= r.left || r.bottom <= r.top) return;
  c.UpdateCanvasRect(r);
  c.NotifyChanged(r);
}
}  // namespace

void CPicEditView::PrepareEffectBrush() {
  // The copy brushes paint from the layer as it is now, changed once.
  m_imgBrush.Destroy();
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  const CKXImage& src = l->BackupPicture().IsValid() ? l->BackupPicture() : l->Image();
  switch (m_nBrushKind) {
    case 4: m_imgBrush.Copy(src); m_imgBrush.EffectMosaic(m_nMosaicCell); break;
    case 13: m_imgBrush.Copy(src); m_imgBrush.EffectGrayScale(); break;
    case 14: m_imgBrush.Copy(src); m_imgBrush.GaussianBlur(8); break;
    case 15: m_imgBrush.Copy(src); break;
    default: return;
  }
  if (m_imgBrush.GetBpp() == 24) m_imgBrush.IncreaseBpp(32);
}

void CPicEditView::ApplyCircleEffect(CLayerInfo* l) {
  CKXImage& img = l->Image();
  const CKXPointF at = l->GetReal();
  const long W = long(img.GetWidth()), H = long(img.GetHeight());
  const int cw = m_canvas.GetWidth(), ch = m_canvas.GetHeight();
  std::vector<POINT> pts;
  size_t outside = 0;
  for (const CKXPointF& p : m_canvas.GetOutline()) {
    if (p.x < 0 || p.y < 0 || p.x > cw || p.y > ch) ++outside;
    pts.push_back(POINT{LONG(std::clamp(long(p.x - at.x), 0L, W - 1)), LONG(std::clamp(long(H - 1 - (p.y - at.y)), 0L, H - 1))});
  }
  img.SelectionClear(0);
  if (!pts.empty() && outside < pts.size()) {
    img.SelectionAddPolygonKX(pts.data(), long(pts.size()), 255);
    static const long kSharpen[9] = {-1, -1, -1, -1, 200, -1, -1, -1, -1};
    static const long kBlur[9] = {1, 1, 1, 1, 200, 1, 1, 1, 1};
    switch (m_nBrushKind) {
      case 5: img.RedEyeRemove(0.8f); break;
      case 9: img.EffectBrightnessContrast(1, 0); break;
      case 10: img.EffectBrightnessContrast(-1, 0); break;
      case 11: img.Filter(kSharpen, 3, 192, 0); break;
      case 12: img.Filter(kBlur, 3, 208, 0); break;
      default: break;
    }
  }
  img.SelectionDelete();
}

void CPicEditView::EffectBrushStep(QPoint point, bool press) {
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  const POINT canvas = m_canvas.ClientToCanvas(c);
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = press ? StartPress(m_canvas, IsHistoryOn()) : m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  const int k = m_nBrushKind;
  const bool circle = k == 5 || (k >= 9 && k <= 12);
  if (press && !circle) PrepareEffectBrush();
  const POINT px = LayerPixel(l, canvas);
  if (circle) {
    m_bPolygon = false;
    m_canvas.SelectionCircle(float(canvas.x), float(canvas.y), float(m_nBrushSize / 2));
    ApplyCircleEffect(l);
    m_canvas.GetOutline().clear();
  } else {
    // The blended square is centred on the pointer, as the brush cursor shows it.
    const long s = m_nBrushSize, x0 = px.x - s / 2, y0 = px.y - s / 2;
    if (k == 16)
      CGraphicsCombine::CombineBlended(&l->Image(), x0, y0, s, s, &l->Image(), x0 - m_ptCloneOffset.x,
                                       y0 + m_ptCloneOffset.y, 100, 0, 48);
    else if (m_imgBrush.IsValid())
      CGraphicsCombine::CombineBlended(&l->Image(), x0, y0, s, s, &m_imgBrush, x0, y0, 100, 0, 48);
  }
  m_ptLastStroke = px;
  const long r = m_nBrushSize / 2 + 2;
  RecomposeArea(m_canvas, l, px.x - r, px.y - r, px.x + r + 1, px.y + r + 1);
}

void CPicEditView::CloneStampPress(QPoint point) {
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  if (m_nCloneState == 1) {
    // The first click only picks the source.
    m_bDragging = 1;
    m_bOutlineClosed = false;
    m_ptCloneSource = c;
    m_ptPress = m_canvas.ClientToCanvas(c);
    m_nCloneState = 2;
    return;
  }
  if (m_nCloneState == 2) {
    RequestOverlay();
    m_bDragging = 0;
    ClearToolState();
    m_nCloneState = 3;
    const float z = GetZoom();
    m_ptCloneOffset = POINT{LONG((c.x - m_ptCloneSource.x) / z), LONG((c.y - m_ptCloneSource.y) / z)};
    const int d = std::max(2, int(m_nBrushSize * z));
    CreateStampCursor(d, d, int(m_ptCloneOffset.x * z), int(m_ptCloneOffset.y * z));
  }
  EffectBrushStep(point, true);
}

// ---------------------------------------------------------------- warpers

namespace {
POINT WarpPixel(const CQVCanvas& c, const CLayerInfo* l, POINT client, float zoom) {
  const POINT s = c.GetScrollOffset();
  const CKXPointF lc = l->GetLeftTopFromHit();
  const long W = long(l->Image().GetWidth()), H = long(l->Image().GetHeight());
  long x = long((s.x + (client.x - lc.x)) / zoom);
  long y = long(H - (s.y + (client.y - lc.y)) / zoom);
  return POINT{LONG(std::clamp(x, 0L, W - 1)), LONG(std::clamp(y, 0L, H - 1))};
}
}  // namespace

void CPicEditView::WarpPress(QPoint point) {
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  CQVCanvasLock lock(m_canvas);
  if (m_nToolType == 39) {
    CLayerInfo* l = StartPress(m_canvas, IsHistoryOn());
    m_pWarper.reset();
    if (!l) return;
    CKXImage& img = l->Image();
    if (img.GetBpp() < 24) img.IncreaseBpp(24);
    const int bpp = img.GetBpp() / 8, h = int(img.GetHeight()), stride = int(img.GetEffWidth());
    if (!m_warpData.Resize(int(img.GetWidth()), h, bpp, stride)) return;
    std::memcpy(m_warpData.pixels.data(), img.GetBits(), size_t(stride) * h);
    m_pWarper = std::make_unique<ImageWarper::Warper>(m_warpData);
    m_pWarper->BeginWarp(WarpPixel(m_canvas, l, c, GetZoom()), m_nBrushSize, 0);
    return;
  }
  CLayerInfo* l = StartPress(m_canvas, IsHistoryOn());
  if (!l) return;
  const POINT s = m_canvas.GetScrollOffset();
  const CKXPointF lc = l->GetLeftTopFromHit();
  const float z = GetZoom();
  const float x = (s.x + (c.x - lc.x)) / z, y = l->Image().GetHeight() - (s.y + (c.y - lc.y)) / z;
  if (x < 0 || y < 0 || x > l->Image().GetWidth() || y > l->Image().GetHeight()) {
    // A click beside the picture leaves no step behind.
    if (IsHistoryOn()) m_canvas.GetHistory().RemoveLast();
    return;
  }
  if (m_nToolType == 40) l->Image().WarperGrow(x, y, m_nBrushSize);
  else l->Image().WarperShrink(x, y, m_nBrushSize);
  if (m_bBackup) l->Backup();
  Recompose(m_canvas, l);
}

void CPicEditView::PasteWarpRegion(CLayerInfo* l, const ImageWarper::Region* r) {
  if (!r || r->width <= 0 || r->height <= 0) return;
  CKXImage& img = l->Image();
  // The region's rows go straight back into the picture (same row order).
  const int bpp = img.GetBpp() / 8;
  for (int row = 0; row < r->height; ++row) {
    BYTE* dst = img.GetBits(DWORD(r->y + row)) + size_t(r->x) * bpp;
    std::memcpy(dst, r->pixels.data() + size_t(row) * r->stride, size_t(r->width) * bpp);
  }
  RecomposeArea(m_canvas, l, r->x, r->y, r->x + r->width, r->y + r->height);
}

void CPicEditView::WarpStep(QPoint point, bool release) {
  if (!m_pWarper) return;
  const POINT c = m_canvas.GetCorrectPoint(POINT{point.x(), point.y()});
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  const ImageWarper::Region* r = m_pWarper->UpdateWarp(WarpPixel(m_canvas, l, c, GetZoom()));
  if (release) {
    m_pWarper->EndWarp(r);
    PasteWarpRegion(l, r);
    if (m_bBackup) l->Backup();
    m_pWarper.reset();
    return;
  }
  PasteWarpRegion(l, r);
}
