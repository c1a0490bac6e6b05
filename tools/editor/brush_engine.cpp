// The brush engine of the canvas view: the brush picture built from the tip
// files, stamping along the mouse path, and flood fill.
#include <QApplication>

#include <algorithm>
#include <array>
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
  const int d = std::max(2, int(m_nBrushSize * GetZoom()));
  CreateMyCursor(d, d);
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
