/*
 * Shows a layered canvas in a zoomable, scrollable widget and keeps the visible part of the zoomed
 * picture in a cache, which painting lays over a checker board. SetViewRect fits the scroll bars,
 * zoom and origin; whatever changes these clears m_bCacheValid, and RebuildCache fills the cache
 * again at the next paint. Requests from other threads are flags that ConsumeRequests works off on
 * the widget's thread. Mouse input either pans through the scroll bars or moves a layer, which
 * repairs just the touched part of the cache.
 */
#include "kxuilib/view/layered_view_wnd.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "kximage/core/parallel.h"
#include "kxuilib/model/compose.h"
#include "kxuilib/model/pixels.h"
#include "platform/ui/skin.h"

namespace {

constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 16.f;
// The zoom buttons' stops (percent).
constexpr int kZoomStops[] = {5, 10, 15, 20, 25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400, 500, 600, 800, 1000, 1200, 1600};

// Right and bottom are exclusive. An empty rectangle has a meaning of its own here:
// OnCanvasChanged takes it for a size change and RebuildCache for a rebuild of the whole view.
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Part of a 32-bit bottom-up picture as a top-down QImage (same byte order).
QImage CopyRegion(const CxImage& pic, const QRect& r) {
  // The region is not checked against the picture; the caller has to cut it to the picture first,
  // as RebuildCache does.
  QImage out(r.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < r.height(); ++y)
    std::copy_n(kxm::RowTop(pic, r.top() + y) + size_t(r.left()) * 4, size_t(r.width()) * 4, out.scanLine(y));
  return out;
}

}  // namespace

// Averages blocks of f x f pixels into one pixel each, with colours weighted by alpha. Columns and
// rows that do not fill a block are dropped: a region 103 wide with f = 4 gives 25 pixels and
// leaves out the last 3. A region smaller than one block gives a null image and leaves allOpaque
// unset. f must be at least 1.
QImage ReducePictureRegion(const CxImage& pic, const QRect& r, int f, bool* allOpaque) {
  const int w = r.width() / f, h = r.height() / f;
  QImage out(std::max(1, w), std::max(1, h), QImage::Format_ARGB32);
  if (out.isNull() || w <= 0 || h <= 0) return QImage();
  const unsigned n = unsigned(f) * unsigned(f);
  // Opaque blocks (the common case) need no alpha weights: the weighted mean
  // of a block whose alpha is all 255 is its plain mean, taken by a
  // multiplication that equals the division for every sum of n bytes.
  const bool exact = n < 4096;
  const uint64_t inv = (uint64_t(1) << 32) / n + 1;
  auto mean = [&](unsigned long sum) { return exact ? unsigned((sum * inv) >> 32) : unsigned(sum / n); };
  // The pointer is taken once before the workers start, because bits() and scanLine() on a
  // non-const QImage may detach it.
  uchar* const base = out.bits();
  const size_t line = size_t(out.bytesPerLine());
  std::atomic<bool> clear{false};
  kx::ParallelFor(h, [&](long y) {
    auto* d = reinterpret_cast<QRgb*>(base + size_t(y) * line);
    std::vector<const BYTE*> rows(static_cast<size_t>(f));
    for (int j = 0; j < f; ++j) rows[size_t(j)] = kxm::RowTop(pic, r.top() + int(y) * f + j) + size_t(r.left()) * 4;
    bool rowClear = false;  // told once a row, not per block
    for (int x = 0; x < w; ++x) {
      unsigned long pb = 0, pg = 0, pr = 0;
      // The AND over the alphas stays 255 just when each of them is 255; a single 254 sends the
      // block to the weighted path.
      unsigned opaque = 255;
      for (int j = 0; j < f; ++j) {
        const BYTE* s = rows[size_t(j)] + size_t(x) * f * 4;
        for (int i = 0; i < f; ++i, s += 4) {
          pb += s[0];
          pg += s[1];
          pr += s[2];
          opaque &= s[3];
        }
      }
      if (opaque == 255) {
        d[x] = qRgba(int(mean(pr)), int(mean(pg)), int(mean(pb)), 255);
        continue;
      }
      rowClear = true;
      unsigned long sb = 0, sg = 0, sr = 0, sa = 0;
      for (int j = 0; j < f; ++j) {
        const BYTE* s = rows[size_t(j)] + size_t(x) * f * 4;
        for (int i = 0; i < f; ++i, s += 4) {
          // Weighting by alpha keeps the hidden colour of clear pixels out of the result. One red
          // pixel of alpha 255 among three clear ones gives full red (255 * 255 / 255) with alpha
          // 255 / 4 = 63, where a plain mean would darken the red.
          const unsigned a = s[3];
          sb += s[0] * a;
          sg += s[1] * a;
          sr += s[2] * a;
          sa += a;
        }
      }
      // A fully clear block has no weight to divide by.
      if (!sa) {
        d[x] = 0;
        continue;
      }
      d[x] = qRgba(int(sr / sa), int(sg / sa), int(sb / sa), int(sa / (unsigned long)n));
    }
    if (rowClear) clear.store(true, std::memory_order_relaxed);
  });
  if (allOpaque) *allOpaque = !clear.load();
  return out;
}

QImage PictureThumbnail(const CxImage& pic, int side) {
  if (!pic.IsValid() || side <= 0) return QImage();
  const int w = int(pic.GetWidth()), h = int(pic.GetHeight());
  // Reduced to no less than twice the thumbnail, each block averaged from
  // a grid of up to 4 x 4 of its pixels (a thumbnail needs no more), then
  // filtered down.
  const int f = std::max(1, std::max(w, h) / (2 * side));
  QImage part;
  // The short side must hold at least one block. A 5000 x 20 strip with side 100 has f = 25, which
  // would leave no rows, so it is converted whole further down.
  if (pic.IsValid32bits() && f >= 2 && std::min(w, h) >= f) {
    const int tw = w / f, th = h / f, n = std::min(f, 4);
    part = QImage(tw, th, QImage::Format_ARGB32);
    if (!part.isNull()) {
      uchar* const base = part.bits();
      const size_t line = size_t(part.bytesPerLine());
      kx::ParallelFor(th, [&](long y) {
        auto* d = reinterpret_cast<QRgb*>(base + size_t(y) * line);
        for (int x = 0; x < tw; ++x) {
          unsigned long sb = 0, sg = 0, sr = 0, sa = 0;
          for (int j = 0; j < n; ++j) {
            // Spreads the samples evenly over the block: with f = 20 and n = 4 the offsets are 0,
            // 5, 10 and 15.
            const BYTE* row = kxm::RowTop(pic, long(y) * f + (j * f) / n);
            for (int i = 0; i < n; ++i) {
              const BYTE* s = row + size_t(x * f + (i * f) / n) * 4;
              sb += s[0] * s[3];
              sg += s[1] * s[3];
              sr += s[2] * s[3];
              sa += s[3];
            }
          }
          d[x] = sa ? qRgba(int(sr / sa), int(sg / sa), int(sb / sa), int(sa / (unsigned long)(n * n))) : 0;
        }
      });
    }
  }
  if (part.isNull()) part = pic.ToQImage();
  return part.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

CLayeredViewWnd::CLayeredViewWnd(QWidget* parent)
    : CQVPrintWnd(parent), m_hScroll(new QScrollBar(Qt::Horizontal, this)), m_vScroll(new QScrollBar(Qt::Vertical, this)) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_hScroll->hide();
  m_vScroll->hide();
  // Setting a scroll bar's range can change its value and emit the signal. m_bInLayout mutes that
  // while the layout is half done; SetViewRect passes the scroll position on itself afterwards.
  auto follow = [this](int) {
    if (!m_bInLayout) MoveCanvasToScroll();
  };
  QObject::connect(m_hScroll, &QScrollBar::valueChanged, this, follow);
  QObject::connect(m_vScroll, &QScrollBar::valueChanged, this, follow);
  m_canvas.AddObserver(this);
}

CLayeredViewWnd::~CLayeredViewWnd() { m_canvas.RemoveObserver(this); }

// May be called from another thread. The request flag is set before m_bPaintQueued is tested, so a
// call that is already queued will find it, and many requests share one queued call.
void CLayeredViewWnd::Raise(std::atomic<int>& request) {
  request.exchange(1);
  if (m_bPaintQueued.exchange(true)) return;
  // Queued to the view's thread; dropped with the view when it is gone.
  QMetaObject::invokeMethod(this, [this] { ConsumeRequests(); }, Qt::QueuedConnection);
}

void CLayeredViewWnd::ConsumeRequests() {
  // Cleared before the flags are read. A request raised from here on queues a new call, so it is
  // not lost even if its flag was already passed over. paintEvent also calls this directly, and
  // the queued call then finds the flags at 0.
  m_bPaintQueued = false;
  bool paint = false;
  if (m_nRecompose.exchange(0)) {
    m_preview = QImage();
    // Composed when next asked for: the view may not need it (RebuildCache).
    m_canvas.DestoryImageCanvas();
    ++m_nRecomposeCount;
    m_bCacheValid = false;
    // The canvas may have another size now, so the bars, zoom and origin are worked out again
    // before painting.
    SetViewRect();
    paint = true;
  }
  if (m_nLayerList.exchange(0)) {
    OnUpdateLayerListViewUI();
    OnUpdateListViewUI();
  }
  if (m_nSecondPanel.exchange(0)) OnUpdateListViewUI();
  if (m_nRepaint.exchange(0)) paint = true;
  if (m_nOverlay.exchange(0)) paint = true;
  if (paint) update();
}

// ---------------------------------------------------------------- zoom

void CLayeredViewWnd::SetZoom(float zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // A chosen zoom ends fitting; otherwise SetViewRect would replace it with the automatic one. The
  // layout is not renewed here, so a caller follows up with ZoomView, as ZoomStep does.
  m_bAutoZoom = false;
  m_canvas.SetZoom(zoom);
}

// Finds the next stop above or below the zoom, compared in whole percent. The rounding matters:
// 0.33f becomes 33, so a step up gives 50 and does not land on 33 again. Between stops, 110 % goes
// up to 125 or down to 100. Past the last stop the limit is returned.
float CLayeredViewWnd::NextZoom(float zoom, int direction) {
  const int pct = int(std::lround(zoom * 100));
  if (direction > 0) {
    for (int s : kZoomStops)
      if (s > pct) return s / 100.f;
    return kMaxZoom;
  }
  for (int i = int(std::size(kZoomStops)) - 1; i >= 0; --i)
    if (kZoomStops[i] < pct) return kZoomStops[i] / 100.f;
  return kMinZoom;
}

void CLayeredViewWnd::ZoomStep(int direction) {
  if (m_canvas.GetWidth() <= 0) return;
  // The middle of the view stays where it is.
  const QRect clip = GetClipRect();
  // Taken in canvas coordinates before the zoom changes. ZoomView must run before the centring,
  // since it sets the scroll ranges that the new positions have to fit into.
  CKXPointF mid = m_canvas.ClientToReal(CKXPointF(clip.center().x(), clip.center().y()));
  SetZoom(NextZoom(GetZoom(), direction));
  ZoomView();
  ShowImageCenterOnScrollBar(mid.x, mid.y);
}

void CLayeredViewWnd::ZoomFit() {
  m_bAutoZoom = true;
  ZoomView();
}

void CLayeredViewWnd::ZoomView() {
  SetViewRect();
  m_bCacheValid = false;
  update();
  OnUpdateZoomUI();
}

// The view without its visible scroll bars, so it is right just after LayoutScrollBars has run. In
// a view that is not shown yet isVisible() is false for the bars, and the whole rectangle counts.
QRect CLayeredViewWnd::GetClipRect() const {
  QRect r = rect();
  if (m_hScroll->isVisible()) r.setBottom(r.bottom() - m_hScroll->height());
  if (m_vScroll->isVisible()) r.setRight(r.right() - m_vScroll->width());
  return r;
}

void CLayeredViewWnd::LayoutScrollBars() {
  const int cw = m_canvas.GetWidth(), ch = m_canvas.GetHeight();
  const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  bool needH = false, needV = false;
  if (cw > 0 && !m_bAutoZoom) {
    const float z = GetZoom();
    const int zw = int(std::ceil(cw * z)), zh = int(std::ceil(ch * z));
    // Two passes: one bar may make room for the other.
    for (int pass = 0; pass < 2; ++pass) {
      // In a 500 x 300 view with 16-pixel bars, a 490 x 310 picture first needs just the vertical
      // bar. That leaves 484 pixels of width, so the second pass adds the horizontal one too.
      needH = zw > width() - (needV ? sb : 0);
      needV = zh > height() - (needH ? sb : 0);
    }
  }
  m_bInLayout = true;
  m_hScroll->setVisible(needH);
  m_vScroll->setVisible(needV);
  m_hScroll->setGeometry(0, height() - sb, width() - (needV ? sb : 0), sb);
  m_vScroll->setGeometry(width() - sb, 0, sb, height() - (needH ? sb : 0));
  m_bInLayout = false;
}

// The order matters: the bars decide the clip rectangle, that decides the automatic zoom, and the
// zoom decides origin and scroll ranges. The canvas gets its scroll offset last, because setRange
// may have pulled a bar's value back.
void CLayeredViewWnd::SetViewRect() {
  LayoutScrollBars();
  const QRect clip = GetClipRect();
  m_canvas.SetClientRect(RECT{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
  const int cw = m_canvas.GetWidth(), ch = m_canvas.GetHeight();
  if (cw <= 0 || clip.isEmpty()) return;
  if (m_bAutoZoom) m_canvas.SetZoom(std::max(kMinZoom, m_canvas.GetAutoZoom(clip.width(), clip.height())));
  const float z = GetZoom();
  const float zw = cw * z, zh = ch * z;
  // Centres a picture smaller than the view: 300 zoomed pixels in a clip of 500 start at 100. A
  // larger one starts at the clip's edge and is moved by scrolling. Whole numbers are kept because
  // other places cut the origin to int.
  m_canvas.SetOrigin(clip.left() + std::max(0.f, std::floor((clip.width() - zw) / 2)),
                     clip.top() + std::max(0.f, std::floor((clip.height() - zh) / 2)));
  m_bInLayout = true;
  m_hScroll->setRange(0, std::max(0, int(std::ceil(zw)) - clip.width()));
  m_hScroll->setPageStep(clip.width());
  m_hScroll->setSingleStep(std::max(1, clip.width() / 20));
  m_vScroll->setRange(0, std::max(0, int(std::ceil(zh)) - clip.height()));
  m_vScroll->setPageStep(clip.height());
  m_vScroll->setSingleStep(std::max(1, clip.height() / 20));
  m_bInLayout = false;
  m_canvas.SetScroll(m_hScroll->isVisible() ? m_hScroll->value() : 0, m_vScroll->isVisible() ? m_vScroll->value() : 0);
  m_bCacheValid = false;
}

// A hidden bar can still hold an old value, so it counts as 0.
void CLayeredViewWnd::MoveCanvasToScroll() {
  m_canvas.SetScroll(m_hScroll->isVisible() ? m_hScroll->value() : 0, m_vScroll->isVisible() ? m_vScroll->value() : 0);
  m_bCacheValid = false;
  update();
}

void CLayeredViewWnd::ShowImageCenterOnScrollBar(float realX, float realY) {
  const QRect clip = GetClipRect();
  const float z = GetZoom();
  // Puts the canvas point in the middle: at zoom 2 in a clip of 500, x = 400 gives 800 - 250 =
  // 550. The bar limits the value to its range. The explicit move below is for the case where
  // neither bar changes and no signal comes.
  m_hScroll->setValue(int(realX * z - clip.width() / 2.f));
  m_vScroll->setValue(int(realY * z - clip.height() / 2.f));
  MoveCanvasToScroll();
}

// ---------------------------------------------------------------- cache

void CLayeredViewWnd::OnCanvasChanged(const RECT& rc) {
  // Widgets may be touched just from their own thread, so a change from elsewhere becomes a
  // request. The changed rectangle is lost on that way and the whole view is rebuilt.
  if (QThread::currentThread() != thread()) {
    RequestRecompose();
    return;
  }
  if (IsEmptyRect(rc)) {
    // A size change moves the scroll bars and the origin.
    SetViewRect();
    m_bCacheValid = false;
  } else {
    RebuildCache(rc);
  }
  update();
}

// Gives the zoomed canvas size if a scaled copy of this one layer would look the same as the
// composed canvas, else an empty size. That takes a single visible layer which covers the canvas
// unmoved, with no angle, shadow or reduced alpha, at 50 % or less and with nothing playing. A
// 4000 x 3000 canvas at 25 % gives 1000 x 750. SetLayerPreview and RebuildCache use the size to
// tell whether a preview still fits.
QSize CLayeredViewWnd::GetLayerPreviewSize(uint64_t layerId) const {
  CQVCanvas& c = const_cast<CQVCanvas&>(m_canvas);
  CQVCanvasLock lock(c);
  CLayeredManage& lm = c.GetLayeredManage();
  const CLayerInfo* l = lm.GetCount() == 1 ? lm.GetLayer(0) : nullptr;
  const float z = GetZoom();
  const int cw = c.GetWidth(), ch = c.GetHeight();
  if (!l || l->GetId() != layerId || IsPlaying() || z > 0.5f || cw <= 0 || ch <= 0) return {};
  const CLayerAttributes& a = l->Attr();
  const CxImage& pic = l->Image();
  if (!l->GetVisible() || a.fAngle != 0.f || a.shadow.bOn || a.nAlpha != 255 || a.ptReal.x != 0.f ||
      a.ptReal.y != 0.f || a.nWidth != cw || a.nHeight != ch || long(pic.GetWidth()) != cw ||
      long(pic.GetHeight()) != ch)
    return {};
  return QSize(int(std::ceil(cw * z)), int(std::ceil(ch * z)));
}

bool CLayeredViewWnd::SetLayerPreview(uint64_t layerId, QImage pic) {
  const QSize size = GetLayerPreviewSize(layerId);
  // Refuses a preview made for a zoom or layer state that has changed since its size was asked
  // for.
  if (size.isEmpty() || pic.size() != size) return false;
  m_preview = pic.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  m_nPreviewLayer = layerId;
  m_bCacheValid = false;
  update();
  return true;
}

// Fills m_viewCache with the visible part of the zoomed canvas, or repairs the dirty part of it,
// given in canvas pixels. A fitting preview is used first, then a lone layer's own picture, then
// the composed canvas.
void CLayeredViewWnd::RebuildCache(const RECT& dirty) {
  if (!m_preview.isNull()) {
    // The quick preview is the zoomed canvas: its visible part is the cache.
    const QRect clip = GetClipRect();
    const POINT s = m_canvas.GetScrollOffset();
    const CKXPointF o = m_canvas.GetOrigin();
    const QRect visible =
        QRect(clip.left() + s.x - int(o.x), clip.top() + s.y - int(o.y), clip.width(), clip.height()) &
        m_preview.rect();
    if (m_preview.size() == GetLayerPreviewSize(m_nPreviewLayer) && !visible.isEmpty()) {
      m_viewCache = m_preview.copy(visible);
      m_cacheRect = visible;
      // Nothing is known about the preview's alpha, so the checker board goes under all of it.
      m_cacheOpaque = QRect();
      m_bCacheValid = true;
      return;
    }
    // The preview no longer fits the zoom or the layer, or no part of it is in view. It is dropped
    // and the normal path goes on.
    m_preview = QImage();
  }
  // Held to the end of the method, because full refers straight to pixels of a layer or of the
  // canvas.
  CQVCanvasLock lock(m_canvas);
  const float z = GetZoom();
  // Well below 100 %: reduced by a whole factor first, so the fine scaling
  // works on a small picture.
  const int factor = z < 0.5f ? int(std::floor(1.f / z)) : 1;
  const int cw = m_canvas.GetWidth(), ch = m_canvas.GetHeight();
  // Reduced by whole blocks, a lone layer that covers the canvas as it is
  // gives the pixels of its composition (clear pixels weigh nothing in a
  // block's mean): it is read without being composed first.
  const CxImage* lone = factor >= 2 ? kxm::LoneLayerPicture(m_canvas.GetLayeredManage(), cw, ch) : nullptr;
  const CxImage& full = lone ? *lone : m_canvas.GetImageCanvas();
  if (!full.IsValid() || cw <= 0 || long(full.GetWidth()) != cw || long(full.GetHeight()) != ch ||
      full.GetBpp() != 32) {
    m_viewCache = QImage();
    m_bCacheValid = false;
    return;
  }
  const QRect clip = GetClipRect();
  const POINT s = m_canvas.GetScrollOffset();
  const CKXPointF o = m_canvas.GetOrigin();
  // The visible part of the zoomed canvas.
  const QRect zoomed(0, 0, int(std::ceil(cw * z)), int(std::ceil(ch * z)));
  // In zoomed canvas pixels: a clip 500 wide scrolled by 300 shows 300 to 799. With an origin of
  // 100 and no scrolling it would start at -100, which the cut with the zoomed size removes.
  const QRect visible =
      QRect(clip.left() + s.x - int(o.x), clip.top() + s.y - int(o.y), clip.width(), clip.height()) & zoomed;
  if (visible.isEmpty()) {
    m_viewCache = QImage();
    m_bCacheValid = false;
    return;
  }
  QRect target = visible;
  // A repair is possible just while the cache shows the same part of the canvas. The rectangle is
  // widened for filtering: at 50 %, canvas columns 10 to 20 become 5 to 10, and the target covers
  // 4 to 11.
  if (m_bCacheValid && m_cacheRect == visible && !IsEmptyRect(dirty)) {
    target = QRect(int(std::floor(dirty.left * z)) - 1, int(std::floor(dirty.top * z)) - 1,
                   int(std::ceil((dirty.right - dirty.left) * z)) + 3, int(std::ceil((dirty.bottom - dirty.top) * z)) + 3) &
             visible;
    if (target.isEmpty()) return;
  } else {
    // The last cache's pixels are written again (no fresh pages).
    if (m_viewCache.size() != visible.size() || m_viewCache.format() != QImage::Format_ARGB32_Premultiplied)
      m_viewCache = QImage(visible.size(), QImage::Format_ARGB32_Premultiplied);
    // A reused image still holds the last view. Clearing it matters at the edges too, where
    // columns or rows that do not fill a block are not drawn.
    m_viewCache.fill(Qt::transparent);
    m_cacheOpaque = QRect();
    m_cacheRect = visible;
    m_bCacheValid = true;
  }
  // Source pixels of the target, with a margin so that filtering at its
  // border sees its neighbours.
  const int margin = z < 1.f ? int(std::ceil(1.f / z)) + 1 : 2;
  QRect src(int(std::floor(target.left() / z)) - margin, int(std::floor(target.top() / z)) - margin, 0, 0);
  src.setRight(int(std::ceil((target.right() + 1) / z)) + margin);
  src.setBottom(int(std::ceil((target.bottom() + 1) / z)) + margin);
  src &= QRect(0, 0, cw, ch);
  if (src.isEmpty()) return;
  if (factor >= 2) {
    // Blocks start at multiples of the factor on the canvas, whatever the scroll position, so a
    // repair averages the same blocks as a full rebuild. With factor 3 a left edge of 100 moves to
    // 99. The width is trimmed after that, since setLeft keeps the right edge and widens the
    // rectangle.
    src.setLeft(src.left() - src.left() % factor);
    src.setTop(src.top() - src.top() % factor);
    src.setWidth(src.width() - src.width() % factor);
    src.setHeight(src.height() - src.height() % factor);
    if (src.width() < factor || src.height() < factor) return;
  }
  bool opaque = false;
  // CopyRegion does not look at alpha, so opaque stays false for it and the checker board is laid
  // under the whole cache.
  QImage part = factor >= 2 ? ReducePictureRegion(full, src, factor, &opaque) : CopyRegion(full, src);
  if (part.isNull()) return;
  QPainter p(&m_viewCache);
  // New pixels replace the old ones, alpha included. Blending would let the old picture shine
  // through where a layer has moved away.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setClipRect(target.translated(-visible.topLeft()));
  const QRectF dst(src.left() * z - visible.left(), src.top() * z - visible.top(), src.width() * z, src.height() * z);
  if (z < 1.f) {
    // Area averaging for the reduced picture.
    QImage small = part.scaled(std::max(1, int(std::lround(dst.width()))), std::max(1, int(std::lround(dst.height()))),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(QPointF(dst.left(), dst.top()), small);
  } else {
    // From 400 % on, smoothing is off and the canvas pixels show as sharp squares.
    p.setRenderHint(QPainter::SmoothPixmapTransform, z < 4.f);
    p.drawImage(dst, part);
  }
  // Where the cache is opaque, paint need not lay the checker board under
  // it; the edges of the drawn picture, which filtering may blend, are left out.
  if (!opaque) {
    m_cacheOpaque = QRect();
  } else if (target == visible) {
    m_cacheOpaque = QRect(QPoint(int(std::ceil(dst.left())) + 1, int(std::ceil(dst.top())) + 1),
                          QPoint(int(std::floor(dst.right())) - 2, int(std::floor(dst.bottom())) - 2)) &
                    QRect(QPoint(0, 0), visible.size());
  }
}

// ---------------------------------------------------------------- painting

void CLayeredViewWnd::DrawGrid(QPainter& p, const QRectF& area) {
  const float z = GetZoom();
  p.save();
  p.setClipRect(area);
  QPen pen(QColor(128, 128, 128, 160), 1, Qt::DotLine);
  p.setPen(pen);
  // Lines closer than 3 screen pixels are left out, as they would cover the picture: a grid of 10
  // at 25 % would be 2.5 apart.
  if (m_fGridWidth > 0 && m_fGridWidth * z >= 3)
    for (double x = area.left() + m_fGridWidth * z; x < area.right(); x += m_fGridWidth * z)
      p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  if (m_fGridHeight > 0 && m_fGridHeight * z >= 3)
    for (double y = area.top() + m_fGridHeight * z; y < area.bottom(); y += m_fGridHeight * z)
      p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  if (m_bSplitGrid) {
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    for (int i = 1; i < 3; ++i) {
      p.drawLine(QPointF(area.left() + area.width() * i / 3, area.top()), QPointF(area.left() + area.width() * i / 3, area.bottom()));
      p.drawLine(QPointF(area.left(), area.top() + area.height() * i / 3), QPointF(area.right(), area.top() + area.height() * i / 3));
    }
  }
  p.restore();
}

// ---------------------------------------------------------------- player

int CLayeredViewWnd::PlayDelayMs(const CxImage& picture) {
  // The frame delay counts hundredths of a second. Values of 0 and 1 are played as 10, so they
  // give 100 ms, while 5 gives 50 ms.
  const DWORD d = picture.GetFrameDelay();
  return static_cast<int>(d < 2 ? 10 : d) * 10;
}

// Plays the valid pictures in a loop. The list holds pointers and no copies, so the caller must
// keep the pictures alive until Stop or the next Play. The timer fires once per frame and is
// started again with that frame's own delay.
void CLayeredViewWnd::Play(const std::vector<const CxImage*>& pictures) {
  Stop();
  for (const CxImage* pic : pictures)
    if (pic && pic->IsValid()) m_playList.push_back(pic);
  if (m_playList.empty()) return;
  if (!m_playTimer) {
    m_playTimer = new QTimer(this);
    m_playTimer->setSingleShot(true);
    connect(m_playTimer, &QTimer::timeout, this, [this] {
      if (!m_playList.empty()) ShowPlayFrame((m_nPlayIndex + 1) % static_cast<int>(m_playList.size()));
    });
  }
  ShowPlayFrame(0);
}

void CLayeredViewWnd::Stop() {
  if (m_playTimer) m_playTimer->stop();
  m_playList.clear();
  m_nPlayIndex = -1;
  m_playImage = QImage();
  update();
}

void CLayeredViewWnd::ShowPlayFrame(int index) {
  // The index must lie inside m_playList, and Play must have made the timer.
  m_nPlayIndex = index;
  const CxImage& pic = *m_playList[static_cast<size_t>(index)];
  m_playImage = pic.ToQImage();
  m_playTimer->start(PlayDelayMs(pic));
  update();
}

void CLayeredViewWnd::paintEvent(QPaintEvent*) {
  // Pending requests are worked off first, so this paint already shows their result.
  ConsumeRequests();
  QPainter p(this);
  const QColor back = qv::GetGlobalColors().clrListBk.isValid() ? qv::GetGlobalColors().clrListBk : palette().window().color();
  p.fillRect(rect(), back);
  if (IsPlaying()) {
    // The playing frame, centred, shrunk to the view when larger.
    if (m_playImage.isNull()) return;
    QSize size = m_playImage.size();
    if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_playImage);
    return;
  }
  if (m_canvas.GetWidth() <= 0) return;
  if (!m_bCacheValid) RebuildCache(RECT{0, 0, 0, 0});
  if (m_viewCache.isNull()) return;
  const POINT s = m_canvas.GetScrollOffset();
  const CKXPointF o = m_canvas.GetOrigin();
  // Back from zoomed canvas pixels to the widget: a cache starting at 300 with a scroll offset of
  // 300 and no origin is drawn at 0.
  const QPoint at(m_cacheRect.left() + int(o.x) - s.x, m_cacheRect.top() + int(o.y) - s.y);
  const QRect area(at, m_viewCache.size());
  // Transparent parts over a checker board of 8-pixel cells, white first,
  // filled in one go from a two-by-two cell pattern.
  {
    static const QImage cells = [] {
      QImage c(16, 16, QImage::Format_RGB32);
      c.fill(Qt::white);
      QPainter cp(&c);
      cp.fillRect(8, 0, 8, 8, QColor(204, 204, 204));
      cp.fillRect(0, 8, 8, 8, QColor(204, 204, 204));
      return c;
    }();
    QBrush checker(cells);
    // The pattern starts at the corner of the drawn area, so the first cell there is white
    // wherever the picture lies in the view.
    checker.setTransform(QTransform::fromTranslate(area.left(), area.top()));
    if (m_cacheOpaque.isEmpty()) {
      p.fillRect(area, checker);
    } else {
      for (const QRect& r : QRegion(area).subtracted(QRegion(m_cacheOpaque.translated(at)))) p.fillRect(r, checker);
    }
  }
  p.drawImage(at, m_viewCache);
  // A thin edge, so a picture as light as the background still shows where it ends.
  {
    const float zz = GetZoom();
    // Half a pixel outwards on each side puts the line around the picture and not over its border
    // pixels.
    const QRectF edge(o.x - s.x - 0.5, o.y - s.y - 0.5, m_canvas.GetWidth() * zz + 1, m_canvas.GetHeight() * zz + 1);
    p.setPen(QPen(QColor(128, 128, 128, 160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(edge);
  }
  if (!m_imgMask.isNull() && m_bCutoutMode) {
    const float z = GetZoom();
    // The mask is stretched over the whole canvas and half clear. The opacity is set back, or the
    // grid and tool overlay after it would be faint as well.
    p.setOpacity(0.5);
    p.drawImage(QRectF(o.x - s.x, o.y - s.y, m_canvas.GetWidth() * z, m_canvas.GetHeight() * z), m_imgMask);
    p.setOpacity(1);
  }
  const float z = GetZoom();
  const QRectF canvasOnClient(o.x - s.x, o.y - s.y, m_canvas.GetWidth() * z, m_canvas.GetHeight() * z);
  if (m_bShowGrid || m_bSplitGrid) DrawGrid(p, canvasOnClient);
  DrawToolOverlay(p);
  if (m_bBrushOverlay && m_nBrushRadius > 0 && rect().contains(m_brushPos)) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(m_brushPos, m_nBrushRadius, m_nBrushRadius);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawEllipse(m_brushPos, m_nBrushRadius, m_nBrushRadius);
  }
}

void CLayeredViewWnd::resizeEvent(QResizeEvent*) {
  SetViewRect();
  if (m_bAutoZoom) OnUpdateZoomUI();
}

// ---------------------------------------------------------------- pointer

int CLayeredViewWnd::HitTest(QPoint client) const {
  auto& mgr = const_cast<CQVCanvas&>(m_canvas).GetLayeredManage();
  // Goes from the top layer down, so the uppermost one under the pointer wins. Hidden and
  // unselectable layers let the click through, and -1 means nothing was hit.
  for (int i = mgr.GetCount() - 1; i >= 0; --i) {
    CLayerInfo* l = mgr.GetLayer(i);
    if (l && l->GetVisible() && l->Attr().bSelectable && l->GetHit().PtInPolygon(POINT{client.x(), client.y()})) return i;
  }
  return -1;
}

void CLayeredViewWnd::mousePressEvent(QMouseEvent* e) {
  if (!hasFocus()) setFocus();
  if (!UseBasePointer() || e->button() != Qt::LeftButton || m_canvas.GetWidth() <= 0) return;
  m_dragStart = e->pos();
  // The undo step waits for the first movement, so a plain click adds none.
  m_bMoveStepAdded = false;
  const int hit = HitTest(e->pos());
  // Layer 0 is not dragged: pressing on it makes it current and pans the view. Pressing on a
  // locked layer above it pans too, but leaves the current layer as it was.
  CLayerInfo* l = hit > 0 ? m_canvas.GetLayeredManage().GetLayer(hit) : nullptr;
  if (l && !l->GetLocked()) {
    m_canvas.SetCurrentLayer(hit);
    m_drag = Drag::Move;
    m_dragLayer = l->GetId();
    m_layerStart = l->GetReal();
    OnLayerChange();
    RequestLayerList();
  } else {
    if (hit == 0) m_canvas.SetCurrentLayer(0);
    m_drag = Drag::Pan;
    m_scrollStart = QPoint(m_hScroll->value(), m_vScroll->value());
    SetCurCursor(CURSOR_HAND);
  }
}

void CLayeredViewWnd::mouseMoveEvent(QMouseEvent* e) {
  if (m_bBrushOverlay) {
    m_brushPos = e->pos();
    update();
  }
  if (m_drag == Drag::Pan) {
    const QPoint d = e->pos() - m_dragStart;
    // Reckoned from where the drag began and not from the last event, so reaching the end of a bar
    // leaves no lasting offset.
    m_hScroll->setValue(m_scrollStart.x() - d.x());
    m_vScroll->setValue(m_scrollStart.y() - d.y());
  } else if (m_drag == Drag::Move) {
    CQVCanvasLock lock(m_canvas);
    // Looked up by id at each move, because the layer may have been removed during the drag, which
    // then ends.
    CLayerInfo* l = m_canvas.GetLayeredManage().FindById(m_dragLayer);
    if (!l) {
      m_drag = Drag::None;
      return;
    }
    if (!m_bMoveStepAdded && IsHistoryOn()) {
      // Recorded before SetReal, so the step holds the old position, and once per drag, so one
      // undo takes back the whole move.
      m_canvas.AddChangeLayerData(l, HISTORY_ATTRIBUTES);
      m_bMoveStepAdded = true;
    }
    RECT before = m_canvas.GetLayerCanvasRect(l);
    const QPoint d = e->pos() - m_dragStart;
    const float z = GetZoom();
    // Screen distance becomes canvas distance: 50 pixels of mouse movement at 50 % move the layer
    // by 100.
    l->SetReal(CKXPointF(m_layerStart.x + d.x() / z, m_layerStart.y + d.y() / z));
    m_canvas.UpdateRealToLocation(l);
    RECT after = m_canvas.GetLayerCanvasRect(l);
    // Covers the old and the new place, since the old one has to be redrawn without the layer. If
    // one of them is empty its corners mean nothing, and the other is used alone.
    RECT u{std::min(before.left, after.left), std::min(before.top, after.top), std::max(before.right, after.right),
           std::max(before.bottom, after.bottom)};
    if (IsEmptyRect(before)) u = after;
    if (IsEmptyRect(after)) u = before;
    m_canvas.UpdateCanvasRect(u);
    // An empty rectangle would be read as a size change by OnCanvasChanged, so a single pixel is
    // reported in its place.
    m_canvas.NotifyChanged(u.right > u.left ? u : RECT{0, 0, 1, 1});
    OnUpdateStatusBar();
  }
}

void CLayeredViewWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (m_drag == Drag::Pan) SetCurCursor(CURSOR_ARROW);
  if (m_drag == Drag::Move && m_bMoveStepAdded) {
    m_bLayersChanged = 1;
    RequestLayerList();
  }
  m_drag = Drag::None;
}

void CLayeredViewWnd::wheelEvent(QWheelEvent* e) {
  if (m_canvas.GetWidth() <= 0) return;
  // One notch of a wheel is 120. Smaller amounts give 0 steps, hence the test before ZoomStep,
  // which would take 0 as a step down.
  const int steps = e->angleDelta().y() / 120;
  if (e->modifiers() & Qt::ControlModifier) {
    if (steps) ZoomStep(steps > 0 ? 1 : -1);
    return;
  }
  QScrollBar* bar = (e->modifiers() & Qt::ShiftModifier) ? m_hScroll : m_vScroll;
  if (bar->isVisible()) bar->setValue(bar->value() - steps * bar->singleStep() * 3);
}

void CLayeredViewWnd::contextMenuEvent(QContextMenuEvent* e) { OnLayerContextMenu(e->globalPos()); }

int CLayeredViewWnd::OnOpenFile(const WCHAR* path) {
  // On failure the path and the zoom mode stay as they were.
  if (!path || !m_canvas.CreateCanvas(path)) return 0;
  m_strDocPath = path;
  m_bAutoZoom = true;
  m_bLayersChanged = 1;
  RequestRecompose();
  RequestLayerList();
  return 1;
}

void CLayeredViewWnd::ClearAllLayers() {
  m_canvas.Clear();
  m_viewCache = QImage();
  m_bCacheValid = false;
  m_bLayersChanged = 1;
  SetViewRect();
  update();
  RequestLayerList();
}

// ---------------------------------------------------------------- cursors

void CLayeredViewWnd::SetCurCursor(int kind) {
  // A stock cursor takes the place of the drawn brush circle, so both are not shown together.
  m_bBrushOverlay = false;
  static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,      Qt::SizeAllCursor,  Qt::SizeHorCursor,
                                           Qt::SizeVerCursor,    Qt::SizeFDiagCursor, Qt::PointingHandCursor,
                                           Qt::CrossCursor,      Qt::CrossCursor,    Qt::CrossCursor,
                                           Qt::CrossCursor,      Qt::CrossCursor,    Qt::PointingHandCursor,
                                           Qt::ClosedHandCursor};
  // The kind is an index into the table; one outside it gives the arrow.
  if (kind < 0 || kind >= int(std::size(shapes))) kind = 0;
  setCursor(shapes[kind]);
}

namespace {
// Draws an ellipse, with a cross at ox, oy from its centre if asked. Black dots over a white line
// stay visible on dark and light pictures. The two extra pixels leave room for the smoothed edge.
QPixmap CirclePixmap(int w, int h, int ox, int oy, bool cross) {
  QPixmap pm(w + 2, h + 2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 1));
  p.drawEllipse(QRectF(0.5, 0.5, w, h));
  p.setPen(QPen(Qt::black, 1, Qt::DotLine));
  p.drawEllipse(QRectF(0.5, 0.5, w, h));
  if (cross) {
    const QPointF c(w / 2.0 + 1 + ox, h / 2.0 + 1 + oy);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(c - QPointF(4, 0), c + QPointF(4, 0));
    p.drawLine(c - QPointF(0, 4), c + QPointF(0, 4));
  }
  return pm;
}
}  // namespace

void CLayeredViewWnd::CreateMyCursor(int w, int h) {
  w = std::max(w, 2);
  h = std::max(h, 2);
  if (w > kMaxCursorSide || h > kMaxCursorSide) {
    // Beyond what an X cursor holds: drawn on the overlay.
    m_bBrushOverlay = true;
    // The overlay is a round circle of the longer side: 300 x 200 gives a radius of 150.
    // paintEvent draws it at the position kept by mouseMoveEvent.
    m_nBrushRadius = std::max(w, h) / 2;
    setCursor(Qt::CrossCursor);
    update();
    return;
  }
  m_bBrushOverlay = false;
  // Without a given hot spot Qt takes the middle of the pixmap, which is the centre of the circle.
  setCursor(QCursor(CirclePixmap(w, h, 0, 0, false)));
}

void CLayeredViewWnd::CreateStampCursor(int w, int h, int ox, int oy) {
  w = std::max(w, 2);
  h = std::max(h, 2);
  if (w > kMaxCursorSide || h > kMaxCursorSide) {
    // The large form is the plain brush circle, so the cross and its offset are dropped.
    CreateMyCursor(w, h);
    return;
  }
  m_bBrushOverlay = false;
  // Keeps the cross within the brush's bounds, where the pixmap has room: with w = 40 an offset of
  // 100 becomes 20.
  setCursor(QCursor(CirclePixmap(w, h, std::clamp(ox, -w / 2, w / 2), std::clamp(oy, -h / 2, h / 2), true)));
}

void CLayeredViewWnd::DeleteMyCursor() {
  m_bBrushOverlay = false;
  unsetCursor();
  update();
}

// ---------------------------------------------------------------- print, mail, skin

bool CLayeredViewWnd::GetPrintImage(CKXImage& out) { return m_canvas.MergeAllLayerToImage(out) && out.IsValid(); }

// Sends the written file if it exists. Otherwise the layers are merged into a PNG in the temp
// folder, named after the document or "picture", and that file is sent. It is not removed here.
// Returns false when merging or saving fails.
bool CLayeredViewWnd::Email(const QString& writtenFile) {
  QString path = writtenFile;
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    CKXImage merged;
    if (!GetPrintImage(merged)) return false;
    QString name = QString::fromUtf16(m_strFileName.c_str());
    if (name.isEmpty()) name = QStringLiteral("picture");
    const QString dir = QDir::tempPath() + QStringLiteral("/quorvane-mail");
    QDir().mkpath(dir);
    path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!merged.Save(reinterpret_cast<const WCHAR*>(path.utf16()), CXIMAGE_FORMAT_PNG)) return false;
  }
  return SendMailWithAttachment(path);
}

void CLayeredViewWnd::ChangeSkin() {
  m_bCacheValid = false;
  update();
}
