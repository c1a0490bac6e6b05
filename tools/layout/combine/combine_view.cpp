/*
 * Shows the combine canvas and turns rendered page pictures into cell layers on it. BuildCanvas
 * comes first, since cells are refused while the canvas has no width; a timer then collects
 * finished pictures from the host's pages and adds or replaces cells. The plain picture of each
 * cell is kept by layer id, so border, corners, opacity and shadow can be redone without rendering
 * again. Mouse presses on cells are handled here as selection or swap, while the rest goes to the
 * base class. Layer access is mostly wrapped in the canvas lock, with notifications sent after it
 * is released.
 */
#include "tools/layout/combine/combine_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "kximage/core/parallel.h"
#include "kximage/kxgraphics.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msg_box.h"
#include "tools/editor/editor_text.h"

using editor::Tr;

namespace {
constexpr int kResultTimerMs = 30;

// Layer rectangle on the canvas (pixels), from its real position and size.
RECT LayerRect(const CLayerInfo* l) {
  // The corner is rounded once and the size added to it, so the rectangle always has exactly the
  // layer's width and height.
  const CKXPointF p = l->GetReal();
  const LONG x = LONG(std::lround(p.x)), y = LONG(std::lround(p.y));
  return RECT{x, y, x + l->GetWidth(), y + l->GetHeight()};
}

// An empty rectangle is not ignored: one of all zeros would stretch the result to the origin, so
// both arguments must be real areas.
RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}
}  // namespace

CCombineView::CCombineView(ICombineViewHost* host, QWidget* parent) : CLayeredViewWnd(parent), m_pHost(host) {
  setObjectName(QStringLiteral("CCombineView"));
  SetHistoryOn(false);
  m_resultTimer = new QTimer(this);
  m_resultTimer->setInterval(kResultTimerMs);
  connect(m_resultTimer, &QTimer::timeout, this, [this] { ConsumeRenderResults(); });
  // The timer runs from the start; its ticks do nothing until the host reports the combine tool
  // active.
  m_resultTimer->start();
}

CCombineView::~CCombineView() = default;

void CCombineView::SetResultTimer(int ms) { m_resultTimer->start(ms); }
int CCombineView::GetResultTimerInterval() const { return m_resultTimer->interval(); }

// ---------------------------------------------------------------- canvas

bool CCombineView::BuildCanvas(RGBQUAD color, int w, int h) {
  ClearAllLayers();
  // The kept pictures are keyed by layer id and mean nothing once the layers are gone, so both are
  // emptied together, even when the size below turns out to be unusable.
  m_rendered.clear();
  if (w < 1 || h < 1) return true;
  // A chosen background picture is scaled in place to the canvas size; otherwise a plain one is
  // filled with the colour.
  if (m_background.IsValid() && !m_strPicture.IsEmpty()) {
    if (long(m_background.GetWidth()) != w || long(m_background.GetHeight()) != h) m_background.Zoom(w, h);
  } else {
    SetBackgroundColor(color, w, h);
  }
  if (!m_canvas.CreateCanvas(m_background)) return true;
  if (CLayerInfo* c = m_canvas.GetCanvasLayer()) c->SetName(std::u16string());
  m_canvas.InitScroll();
  if (m_bAutoZoom) ZoomFit();
  RequestRecompose();
  return true;
}

void CCombineView::SetBackgroundColor(RGBQUAD color, int w, int h) {
  // Stored before the size check, so the colour is remembered even when no bitmap is made and the
  // old background stays.
  m_bgColor = color;
  CKXImage bg;
  if (w < 1 || h < 1 || !bg.Create(w, h, 32)) return;
  bg.SetRectColor(0, 0, w, h, color, true);
  m_background.Transfer(bg);
}

void CCombineView::ApplyBackgroundImage() {
  if (!m_background.IsValid()) return;
  bool changed;
  {
    CQVCanvasLock lock(m_canvas);
    changed = m_canvas.GetLayeredManage().SetLayerCanvasImage(m_background, true);
    // The canvas layer's cache was made from the former image and has to go before the recompose
    // below.
    if (changed)
      if (CLayerInfo* c = m_canvas.GetCanvasLayer()) c->DestoryImageCache();
  }
  if (changed) RequestRecompose();
  RequestRepaint();
}

// ---------------------------------------------------------------- cells

void CCombineView::StyleCell(CLayerInfo* l, CKXImage& pic) {
  // Border and corner mask are drawn into the picture passed in, and the layer then takes it.
  // Callers that want the plain picture later must save it through KeepRendered first.
  // RestyleCells runs this on several threads at once, so it may read members but must change only
  // its own layer and picture.
  const long w = long(pic.GetWidth()), h = long(pic.GetHeight());
  if (m_nBorderThickness != 0 || m_nCornerRadius != 0) {
    CKXGraphicsPath path;
    path.AddRoundedRect(0, 0, float(w), float(h), float(m_nCornerRadius));
    if (m_nBorderThickness > 0) {
      RGBQUAD c = m_borderColor;
      // The border is drawn opaque whatever alpha the colour carries; transparency comes from the
      // opacity step further down.
      c.rgbReserved = 255;
      CKXPen pen(c, float(m_nBorderThickness));
      pen.m_nStyle = CKXPen::StyleInset;
      CKXGraphics g(&pic);
      g.DrawPath(&pen, &path);
    }
    // After the border, along the same path, so the border's outer corners are cut together with
    // the picture.
    if (m_nCornerRadius != 0) {
      // Only the inside of the rounded rectangle stays visible.
      CKXGraphics g(&pic);
      g.ClearMask();
      g.CreateMask();
      g.FillPathMask(&path, 255);
    }
  }
  l->TakeImage(pic);
  // Works on the layer's own image, so it must follow TakeImage. Opacity 50 gives a largest alpha
  // of 127, negative values count as 0, and 100 skips the step.
  if (m_nOpacity < 100) l->Image().AlphaSetMax(BYTE(int(std::max(0, m_nOpacity) * 2.55)));
  // This type is what marks a layer as a cell: restyling, swapping and the refusal in
  // DeleteFreeLayer all test it.
  l->SetType(LAYER_SLOT);
  CLayerShadow& s = l->Shadow();
  s.bOn = m_bShadow;
  s.nAngle = m_nShadowAngle;
  s.nX = m_nShadowX;
  s.nY = m_nShadowY;
  s.color = m_shadowColor;
  s.nDistance = m_nShadowDistance;
  // Both were built from the earlier picture and style and would otherwise still show them.
  l->DestoryImageCache();
  l->DestoryImageShadow();
}

// Replaces the entry when the layer already has one, so a cell rendered again is restyled from its
// newest picture.
void CCombineView::KeepRendered(uint64_t layerId, const CKXImage& picture) {
  m_rendered[layerId].CopyShared(picture);
}

// Works all or nothing: if a cell lacks its kept picture, or the number of cells differs from the
// layout's, it returns false before any layer is touched.
bool CCombineView::RestyleCells() {
  CPageParser& parser = m_pHost->GetCombinePages().GetParser();
  // The parser lock is released before the canvas lock is taken, here and in AddCellLayer, so the
  // two are not nested.
  parser.Lock();
  const size_t cells = parser.m_arrRect.size();
  parser.UnLock();
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& lm = m_canvas.GetLayeredManage();
    std::vector<std::pair<CLayerInfo*, const CKXImage*>> work;
    for (int i = 0; i < lm.GetCount(); ++i) {
      CLayerInfo* l = lm.GetLayer(i);
      if (l->GetType() != LAYER_SLOT) continue;
      const auto it = m_rendered.find(l->GetId());
      if (it == m_rendered.end() || !it->second.IsValid()) return false;
      work.emplace_back(l, &it->second);
    }
    if (cells == 0 || work.size() != cells) return false;
    // Each index has its own layer and its own copy, so the threads do not meet, and the canvas
    // lock held around the loop keeps the layer pointers valid. A failed copy leaves that cell
    // with its old look.
    kx::ParallelFor(long(work.size()), [&](long i) {
      CKXImage pic;
      if (pic.CopyShared(*work[size_t(i)].second)) StyleCell(work[size_t(i)].first, pic);
    });
    m_canvas.UpdateCanvas();
  }
  m_canvas.NotifyChanged();
  RequestRepaint();
  return true;
}

RECT CCombineView::CellRectWithShadow(const CLayerInfo* l) const {
  RECT r = LayerRect(l);
  // The shadow is the cell's rectangle moved by its offset: a cell from (20, 20) to (340, 260)
  // with offset 5, 5 gives (20, 20) to (345, 265).
  if (l->Attr().shadow.bOn) {
    RECT s = r;
    s.left += l->Attr().shadow.nX;
    s.right += l->Attr().shadow.nX;
    s.top += l->Attr().shadow.nY;
    s.bottom += l->Attr().shadow.nY;
    r = Union(r, s);
  }
  return r;
}

CLayerInfo* CCombineView::AddCellLayer(std::unique_ptr<CKXImage>& picture, int index) {
  ST_PageBox box;
  CPageParser& parser = m_pHost->GetCombinePages().GetParser();
  parser.Lock();
  // The index is the page number from the render result and picks the box of the same position in
  // the layout. Only the position is used for the layer; its size is that of the picture.
  if (index >= 0 && index < int(parser.m_arrRect.size())) box = parser.m_arrRect[size_t(index)];
  parser.UnLock();
  if (!picture || !picture->IsValid() || box.width <= 0 || box.height <= 0 || m_canvas.GetWidth() <= 0)
    return nullptr;
  CLayerInfo* l;
  {
    CQVCanvasLock lock(m_canvas);
    l = m_canvas.GetLayeredManage().AddLayer();
    if (!l) return nullptr;
    l->SetName(std::u16string());
    // Must come before StyleCell, which draws into the picture and hands it to the layer.
    KeepRendered(l->GetId(), *picture);
    StyleCell(l, *picture);
    l->SetReal(CKXPointF(box.x, box.y));
    m_canvas.UpdateRealToLocation(l);
  }
  // Draws just this layer and sends no notice; ConsumeRenderResults notifies once after the whole
  // batch.
  m_canvas.DrawLayerOnCanvas(l);
  return l;
}

void CCombineView::UpdateCellLayer(std::unique_ptr<CKXImage>& picture, uint64_t layerId) {
  if (!picture || !picture->IsValid()) return;
  RECT dirty{0, 0, 0, 0};
  {
    CQVCanvasLock lock(m_canvas);
    // Looked up by id because the layer may have been removed while its picture was being
    // rendered; the result is then dropped.
    CLayerInfo* l = m_canvas.GetLayeredManage().FindById(layerId);
    if (!l) return;
    // Measured before the new picture goes in, so the area of the old picture and shadow is
    // composed again too and leaves no traces.
    const RECT before = CellRectWithShadow(l);
    KeepRendered(layerId, *picture);
    StyleCell(l, *picture);
    m_canvas.UpdateRealToLocation(l);
    dirty = Union(before, CellRectWithShadow(l));
  }
  // Only the cell and its shadow are composed again, background included.
  dirty.left = std::max<LONG>(0, dirty.left);
  dirty.top = std::max<LONG>(0, dirty.top);
  dirty.right = std::min<LONG>(m_canvas.GetWidth(), dirty.right);
  dirty.bottom = std::min<LONG>(m_canvas.GetHeight(), dirty.bottom);
  // A cell lying wholly outside the canvas leaves an empty or reversed rectangle after the clamps,
  // and nothing is composed.
  if (dirty.right > dirty.left && dirty.bottom > dirty.top) {
    m_canvas.UpdateCanvasRect(dirty);
    m_canvas.NotifyChanged(dirty);
  }
}

void CCombineView::ConsumeRenderResults() {
  // While the tool is not active the results are left with the pages and picked up by a later
  // tick.
  if (!m_pHost || !m_pHost->IsCombineActive()) return;
  CPagesManage& pages = m_pHost->GetCombinePages();
  std::vector<ST_PageResult> results;
  pages.TakeRenderResults(results);
  if (results.empty()) return;
  bool added = false;
  for (ST_PageResult& r : results) {
    // Kind 0 is a picture for a new cell and kind 2 one for an existing cell; other kinds change
    // no layer but still lead to the list refresh below.
    if (r.nKind == 0) {
      CLayerInfo* l = AddCellLayer(r.pImage, r.nPage);
      // A cell that could not be made is recorded as layer 0.
      pages.SetPageLayer(r.nPage, l ? l->GetId() : 0);
      added = true;
    } else if (r.nKind == 2) {
      UpdateCellLayer(r.pImage, r.nLayerId);
    }
  }
  m_pHost->PostPageListRefresh();
  // New cells were drawn one by one; the view composes its picture once.
  if (added) m_canvas.NotifyChanged();
  RequestRepaint();
}

// ---------------------------------------------------------------- queries

bool CCombineView::IsCurrentLayerPage() {
  if (!m_pHost || !m_pHost->IsCombineActive()) return false;
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  return l && m_pHost->GetCombinePages().FindPageByLayer(l->GetId()) != -1;
}

bool CCombineView::DeleteFreeLayer() {
  bool removed = false;
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    // Only free layers go this way. Cells belong to pages and are deleted through the host, and
    // locked layers are kept.
    if (l && l != m_canvas.GetCanvasLayer() && !l->GetLocked() && l->GetType() != LAYER_SLOT &&
        l->GetType() != LAYER_FRAME_OVERLAY)
      removed = m_canvas.GetLayeredManage().RemoveLayer(l);
  }
  if (removed) RequestRecompose();
  return removed;
}

CLayerInfo* CCombineView::FindLayerAt(QPoint client) {
  CQVCanvasLock lock(m_canvas);
  CLayeredManage& lm = m_canvas.GetLayeredManage();
  const CKXPointF real = m_canvas.ClientToReal(CKXPointF(float(client.x()), float(client.y())));
  // Runs from the last layer to the first, so where layers overlap the later one wins. Only
  // rectangles are tested, so the cut corners of a rounded cell still count as hit; right and
  // bottom edges are outside, so touching layers do not both claim a point.
  for (int i = lm.GetCount() - 1; i >= 0; --i) {
    CLayerInfo* l = lm.GetLayer(i);
    if (!l || l == lm.GetCanvasLayer() || l->GetType() == LAYER_FRAME_OVERLAY || !l->GetVisible()) continue;
    const RECT r = LayerRect(l);
    if (real.x >= r.left && real.x < r.right && real.y >= r.top && real.y < r.bottom) return l;
  }
  return nullptr;
}

// ---------------------------------------------------------------- commands

void CCombineView::DuplicateLayer() {
  if (!m_pHost || !m_pHost->IsCombineActive()) return;
  CKXImage copy;
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    // The pixels are copied under the lock, so the page can be added after it is released without
    // depending on the layer any more.
    if (!l || l == m_canvas.GetCanvasLayer() || !copy.Copy(l->Image())) return;
  }
  // The copy becomes a page of its own; the next layout gives it a cell.
  if (m_pHost->GetCombinePages().AddImagePage(copy, false, 0, nullptr)) m_pHost->PostPageListRefresh();
}

void CCombineView::OnDeleteCmd() {
  if (!m_pHost || !m_pHost->IsCombineActive()) return;
  m_pHost->DeleteCurrentCell();
}

void CCombineView::ToggleLock() {
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (l && l != m_canvas.GetCanvasLayer()) l->SetLocked(!l->GetLocked());
}

int CCombineView::OnDeleteLayer() {
  if (qv::UiMessageBox(this, Tr(u"Are you sure to delete the layer ?"), QString(), qv::MB_YESNO) != qv::IDYES)
    return 0;
  if (m_pHost) m_pHost->DeleteCurrentPage();
  return 1;
}

int CCombineView::OnOpenFile(const WCHAR* path) {
  if (!m_pHost) return 0;
  // Called before the load, so it takes effect even when the picture cannot be opened.
  m_pHost->EnableClearAll();
  if (!m_pHost->AddDroppedPicture(path)) {
    ShowFailToLoad(path, this);
    return 0;
  }
  return 1;
}

void CCombineView::OnUpdateZoomUI() {
  if (m_pHost) m_pHost->UpdateZoomSlider();
}

// ---------------------------------------------------------------- pointer

void CCombineView::mousePressEvent(QMouseEvent* e) {
  // Decides who gets the following moves and the release: this class when set, the base class
  // otherwise. It is cleared first so that a press passed to the base keeps its whole gesture
  // there.
  m_bOwnPress = false;
  if (e->button() != Qt::LeftButton || !m_pHost || !m_pHost->IsCombineActive()) {
    CLayeredViewWnd::mousePressEvent(e);
    return;
  }
  CLayerInfo* hit = FindLayerAt(e->pos());
  if (!hit || hit->GetType() != LAYER_SLOT) {
    // The canvas and free layers: the base pans or moves them.
    CLayeredViewWnd::mousePressEvent(e);
    return;
  }
  // A cell is never moved: the press selects it and may start a swap.
  if (!hasFocus()) setFocus();
  m_bOwnPress = true;
  CPagesManage& pages = m_pHost->GetCombinePages();
  const uint64_t id = hit->GetId();
  {
    CQVCanvasLock lock(m_canvas);
    m_canvas.GetLayeredManage().SetCurrentLayer(hit);
  }
  const int page = pages.FindPageByLayer(id);
  // A cell without a page is selected but starts no drag; its moves and release are still
  // swallowed.
  if (page < 0) return;
  m_pHost->ShowPageInMainBar(page);
  CPageParser& parser = pages.GetParser();
  parser.Lock();
  const bool swap = parser.m_bSwap;
  parser.UnLock();
  if (!swap) return;
  m_bSwapDrag = 1;
  // The ghost appears with the first move, so a plain click does not show it.
  m_bGhostMoving = 0;
  // The id is kept rather than the pointer, as the layer may be gone by the time the button is
  // released.
  m_nDragSource = id;
  {
    CQVCanvasLock lock(m_canvas);
    const CKXPointF corner = m_canvas.RealToClient(hit->GetReal());
    const QImage full = hit->Image().ToQImage();
    const float z = GetZoom();
    // Scaled to the size seen on screen, at least 1 pixel each way: 320 x 240 at zoom 0.5 gives
    // 160 x 120.
    m_ghost = full.scaled(std::max(1, int(hit->GetWidth() * z)), std::max(1, int(hit->GetHeight() * z)));
    // Keeps the grabbed point under the pointer: a press at (130, 90) on a cell with its corner at
    // (100, 50) gives (30, 40), and with the pointer at (200, 200) the ghost is drawn at (170,
    // 160).
    m_ghostOffset = e->pos() - QPoint(int(corner.x), int(corner.y));
  }
  m_ghostPos = e->pos();
}

void CCombineView::mouseMoveEvent(QMouseEvent* e) {
  if (m_bOwnPress) {
    if (m_bSwapDrag) {
      m_bGhostMoving = 1;
      m_ghostPos = e->pos();
      RequestOverlay();
    }
    // Moves are swallowed even without a swap drag, so the base class does not pan or move
    // anything after a press on a cell.
    return;
  }
  CLayeredViewWnd::mouseMoveEvent(e);
}

void CCombineView::EndSwapDrag(QPoint at) {
  // The drag state is reset before anything else, so every way out below leaves no ghost behind.
  m_bSwapDrag = 0;
  m_bGhostMoving = 0;
  m_ghost = QImage();
  RequestOverlay();
  CPagesManage& pages = m_pHost->GetCombinePages();
  CLayerInfo* target = FindLayerAt(at);
  CLayerInfo* source = m_canvas.GetLayeredManage().FindById(m_nDragSource);
  m_nDragSource = 0;
  // A swap needs two different cells; a drop on the source itself, on a free layer or beside the
  // layers falls through to a plain selection.
  if (target && source && target != source && target->GetType() == LAYER_SLOT) {
    {
      CQVCanvasLock lock(m_canvas);
      m_canvas.GetLayeredManage().SetCurrentLayer(target);
    }
    const int e = pages.FindPageByLayer(target->GetId());
    const int f = pages.FindPageByLayer(source->GetId());
    if (e >= 0 && f >= 0) {
      // The target's page becomes the current one, in step with the layer selected above.
      pages.m_nCurPage.exchange(e);
      // The two cells come back re-rendered through the timer.
      pages.ExchangePages(e, f);
    }
    return;
  }
  // Without a swap the layer under the pointer is selected, or the source cell when there is none.
  CLayerInfo* current = target ? target : source;
  if (current) {
    CQVCanvasLock lock(m_canvas);
    m_canvas.GetLayeredManage().SetCurrentLayer(current);
  }
  RequestRepaint();
}

void CCombineView::mouseReleaseEvent(QMouseEvent* e) {
  if (m_bOwnPress) {
    m_bOwnPress = false;
    if (m_bSwapDrag) EndSwapDrag(e->pos());
    return;
  }
  CLayeredViewWnd::mouseReleaseEvent(e);
}

void CCombineView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (m_pHost && m_pHost->IsCombineActive()) {
    CLayerInfo* l = FindLayerAt(e->pos());
    // The first click of the pair has already selected the cell, so only the current one opens the
    // picture dialogue of the host.
    if (l && l->GetType() == LAYER_SLOT && l == m_canvas.GetCurrentLayer()) {
      // Ends the press state here, so the release that follows a double click is not taken for the
      // end of a drag.
      m_bOwnPress = false;
      m_bSwapDrag = 0;
      m_pHost->OpenPictureForCurrentSlot();
      return;
    }
  }
  CLayeredViewWnd::mouseDoubleClickEvent(e);
}

void CCombineView::DrawToolOverlay(QPainter& p) {
  // The dragged picture follows the pointer, half transparent.
  if (!m_bSwapDrag || !m_bGhostMoving || m_ghost.isNull()) return;
  // The painter is shared with whatever is drawn after this, so the opacity of about 0.49 must not
  // stay set.
  p.save();
  p.setOpacity(125 / 255.0);
  p.drawImage(m_ghostPos - m_ghostOffset, m_ghost);
  p.restore();
}
