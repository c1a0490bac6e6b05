// The handle rectangle and the selection outline of the canvas view: their
// geometry, hit tests, overlay, and the outline turned into the layer
// picture's selection. Also the crop to the handle rectangle.
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/edit_tool.h"

namespace {
constexpr UINT_PTR kAntsTimer = 1;
constexpr UINT kAntsPeriod = 333;

bool IsSelectionTool(int t) { return (t >= 5 && t <= 7) || (t >= 9 && t <= 13); }
}  // namespace

// Corners 0 to 3 run round from (x, y); 4 to 7 are the left, top, right and bottom midpoints,
// written only in mode 1. (10, 20, 100, 50) puts corner 2 at (110, 70) and handle 4 at (10, 45).
void CPicEditView::SetHandleRect(float x, float y, float w, float h) {
  m_ptHandles[0] = CKXPointF(x, y);
  m_ptHandles[1] = CKXPointF(x + w, y);
  m_ptHandles[2] = CKXPointF(x + w, y + h);
  m_ptHandles[3] = CKXPointF(x, y + h);
  if (m_nHandleMode == 1) {
    m_ptHandles[4] = CKXPointF(x, y + h * 0.5f);
    m_ptHandles[5] = CKXPointF(x + w * 0.5f, y);
    m_ptHandles[6] = CKXPointF(x + w, y + h * 0.5f);
    m_ptHandles[7] = CKXPointF(x + w * 0.5f, y + h);
  }
}

CKXRectF CPicEditView::GetHandleBounds() const { return KXBoundsOf(m_ptHandles, 4); }

// r is height over width, and 0 frees the ratio without touching the rectangle. The top left and
// the width stay: 200 wide at 0.75 becomes 150 high.
void CPicEditView::SetHandleRatio(float r) {
  m_fHandleRatio = r;
  if (r != 0.f) {
    const CKXRectF b = GetHandleBounds();
    SetHandleRect(b.x, b.y, b.w, b.w * r);
  }
}

bool CPicEditView::HasHandleRect() const {
  const CKXRectF b = GetHandleBounds();
  return int(b.w) >= 1 && int(b.h) >= 1;
}

QRect CPicEditView::GetHandleSquare(int i) const {
  auto client = [this](CKXPointF p) {
    const POINT c = m_canvas.CanvasToClient(POINT{LONG(p.x), LONG(p.y)});
    return QPoint(c.x, c.y);
  };
  if (i == 8) return QRect(client(m_ptHandles[0]), client(m_ptHandles[2]) - QPoint(1, 1));
  const QPoint c = client(m_ptHandles[i]);
  const int s = GetHandleSize(), d = s / 2;
  return QRect(c.x() - d, c.y() - d, s, s);
}

// The small handles are tried before the body, which covers part of each corner square; the other
// way round, mode 2 would lose that part to the body.
int CPicEditView::HitTestHandle(QPoint p) const {
  const int n = m_nHandleMode == 1 ? 8 : 4;
  // QRect::contains is inclusive of right and bottom; the squares are not.
  auto inside = [p](const QRect& r) {
    return p.x() >= r.left() && p.y() >= r.top() && p.x() < r.left() + r.width() && p.y() < r.top() + r.height();
  };
  for (int i = 0; i < n; ++i)
    if (inside(GetHandleSquare(i))) return i;
  if (m_nHandleMode == 2 && inside(GetHandleSquare(8))) return 8;
  return -1;
}

namespace {
// The neighbours of handle i follow it so the sides stay straight.
void FollowHandle(CKXPointF* pt, int i, CKXPointF d) {
  // Corner 2 at (100, 50) moved by (10, 5) goes to (110, 55); corner 1 takes x 110 and corner 3
  // takes y 55. Handles 4 to 7 use only the part of d across their side.
  switch (i) {
    case 0: pt[0] += d; pt[3].x = pt[0].x; pt[1].y = pt[0].y; break;
    case 1: pt[1] += d; pt[2].x = pt[1].x; pt[0].y = pt[1].y; break;
    case 2: pt[2] += d; pt[1].x = pt[2].x; pt[3].y = pt[2].y; break;
    case 3: pt[3] += d; pt[0].x = pt[3].x; pt[2].y = pt[3].y; break;
    case 4: pt[4].x += d.x; pt[0].x = pt[3].x = pt[4].x; break;
    case 5: pt[5].y += d.y; pt[0].y = pt[1].y = pt[5].y; break;
    case 6: pt[6].x += d.x; pt[1].x = pt[2].x = pt[6].x; break;
    case 7: pt[7].y += d.y; pt[2].y = pt[3].y = pt[7].y; break;
    default: break;
  }
}
}  // namespace

// Rebuilding from the bounds puts the corners back in order when one was dragged past its
// opposite, and recentres the mid-side handles in mode 1. The body, 8, is refused here.
void CPicEditView::MoveHandle(int i, CKXPointF d) {
  if (i < 0 || i > 7) return;
  FollowHandle(m_ptHandles, i, d);
  const CKXRectF b = GetHandleBounds();
  SetHandleRect(b.x, b.y, b.w, b.h);
}

// Tries the move on a copy, so the view keeps its handles. Handle i ends at pos + d: handle 0 at x
// 90 moved by 15 passes corner 1 at x 100, and the width of -5 gives false.
bool CPicEditView::CanMoveHandle(int i, CKXPointF pos, CKXPointF d) const {
  if (i < 0 || i > 8) return false;
  CKXPointF pt[9];
  std::copy(m_ptHandles, m_ptHandles + 9, pt);
  pt[i] = pos;
  if (i < 8) FollowHandle(pt, i, d);
  return pt[1].x - pt[0].x > 0 && pt[2].y - pt[1].y > 0;
}

CKXPointF CPicEditView::GetDraggedHandlePoint() const {
  return m_nActiveHandle >= 0 && m_nActiveHandle < 9 ? m_ptHandles[m_nActiveHandle] : CKXPointF();
}

// Asks by cross product whether the two other corners lie on the same side of each edge. The first
// one sets the expected sign, so either winding passes; a corner exactly on the line counts as
// false.
bool CPicEditView::IsHandleQuadConvex() const {
  auto side = [](CKXPointF a, CKXPointF n, CKXPointF o) {
    return (o.y - a.y) * (n.x - a.x) - (n.y - a.y) * (o.x - a.x) > 0;
  };
  for (int i = 0; i < 4; ++i) {
    const CKXPointF a = m_ptHandles[i], n = m_ptHandles[(i + 1) % 4];
    const bool s1 = side(a, n, m_ptHandles[(i + 2) % 4]);
    for (int j = 0; j < 4; ++j) {
      if (j == i || j == (i + 1) % 4) continue;
      if (side(a, n, m_ptHandles[j]) != s1) return false;
    }
  }
  return true;
}

int CPicEditView::SetHandleCursor() {
  const QPoint cur = mapFromGlobal(QCursor::pos());
  const POINT c = m_canvas.GetCorrectPoint(POINT{cur.x(), cur.y()});
  const int h = HitTestHandle(QPoint(c.x, c.y));
  if (h < 0) return 0;
  static const int kinds[9] = {CURSOR_SIZE_DIAG, CURSOR_SIZE_DIAG, CURSOR_SIZE_DIAG, CURSOR_SIZE_DIAG,
                               CURSOR_SIZE_HOR,  CURSOR_SIZE_VER,  CURSOR_SIZE_HOR,  CURSOR_SIZE_VER, CURSOR_MOVE};
  SetCurCursor(kinds[h]);
  // The two diagonals differ: 1 and 3 run north-east to south-west.
  if (h == 1 || h == 3) setCursor(Qt::SizeBDiagCursor);
  return 1;
}

// A handle hit returns early, with outline and rectangle kept for the drag. Otherwise a press
// inside the outline sets the anchor for moving it, and one outside starts a new outline; tool 15
// does neither.
void CPicEditView::PressOnSelection() {
  const POINT c = m_canvas.CanvasToClient(m_ptPress);
  m_nActiveHandle = HitTestHandle(QPoint(c.x, c.y));
  m_bHandleHit = m_nActiveHandle != -1;
  if (m_bHandleHit) return;
  if (m_nToolType == 15) {
    m_bDragging = 0;
    return;
  }
  const bool inside = m_canvas.PtInPolygon(m_ptPress);
  SetHandleRect(0, 0, 0, 0);
  if (inside) {
    m_ptAnchor = m_ptPress;
    m_bNewOutline = false;
  } else {
    m_canvas.GetOutline().clear();
    m_bNewOutline = true;
    m_ptPress.x = std::clamp<LONG>(m_ptPress.x, 0, m_canvas.GetWidth());
    m_ptPress.y = std::clamp<LONG>(m_ptPress.y, 0, m_canvas.GetHeight());
  }
  m_bDragging = 1;
}

void CPicEditView::ClearOutline() {
  SetHandleRect(0, 0, 0, 0);
  m_canvas.GetOutline().clear();
}

void CPicEditView::ClearToolState() {
  KillTimer(kAntsTimer);
  m_nDashPhase = 0;
  ClearOutline();
}

void CPicEditView::CancelOutlineEdit() {
  if (m_canvas.GetOutline().empty()) return;
  m_bSkipContextMenu = true;
  m_canvas.GetOutline().clear();
  const CKXRectF s = m_canvas.GetSelectionRect();
  SetHandleRect(s.x, s.y, s.w, s.h);
  m_bDimOutside = 0;
}

// Selection (10, 20, 50, 40) and handles (30, 30, 100, 80) give factors of 2; the scaled outline
// starts at (20, 40), and a shift of (10, -10) brings it to (30, 30).
void CPicEditView::FitOutlineToHandles() {
  if (!m_canvas.IsHaveSelection()) return;
  const CKXRectF s = m_canvas.GetSelectionRect();
  const CKXRectF b = GetHandleBounds();
  if (s.w <= 0 || s.h <= 0) return;
  auto& out = m_canvas.GetOutline();
  // Scaled about the canvas origin, then moved onto the handle rectangle.
  const float fx = b.w / s.w, fy = b.h / s.h;
  for (CKXPointF& p : out) p = CKXPointF(p.x * fx, p.y * fy);
  const CKXRectF s2 = m_canvas.GetSelectionRect();
  for (CKXPointF& p : out) p += CKXPointF(b.x - s2.x, b.y - s2.y);
}

// Canvas points become picture pixels, with y turned over because the picture counts rows from the
// bottom: for a layer at (100, 50), 200 high, canvas (130, 80) gives (30, 170). Returns 0 for a
// collapsed rectangle or fewer than three points.
int CPicEditView::AddOutlineToLayerSelection(CLayerInfo* l, const std::vector<CKXPointF>& pts, BYTE value) {
  CKXImage& img = l->Image();
  const CKXPointF at = l->GetReal();
  const long W = long(img.GetWidth()), H = long(img.GetHeight());
  const size_t n = pts.size();
  std::vector<POINT> px(n);
  size_t left = 0, right = 0, below = 0, above = 0;
  for (size_t i = 0; i < n; ++i) {
    long x = long(pts[i].x - at.x), y = long(H - (pts[i].y - at.y));
    if (x < 0) x = 0, ++left;
    if (x > W) x = W, ++right;
    if (y < 0) y = 0, ++below;
    if (y > H) y = H, ++above;
    px[i] = POINT{LONG(x), LONG(y)};
  }
  // With every point past one side the outline misses the picture, which is no failure. Tested
  // before the next check, because clamping has flattened a rectangle off to the left or right to
  // zero width, and it would return 0.
  if (n && (left == n || right == n || below == n || above == n)) return 1;
  if (n == 5 && px[0].x == px[1].x && px[0].y == px[1].y && px[2].x == px[3].x && px[2].y == px[3].y) return 0;
  if (n < 3) return 0;
  img.SelectionAddPolygonKX(px.data(), long(n), value);
  return 1;
}

// Rewrites the current layer's selection from the outline. Without an outline the layer's
// selection is deleted; with a tool outside IsSelectionTool the outline goes and the layer's
// selection is left alone. Both return 1.
int CPicEditView::ApplySelection() {
  CQVCanvasLock lock(m_canvas);
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l) return 0;
  if (!m_canvas.IsHaveSelection()) {
    l->Image().SelectionDelete();
    return 1;
  }
  const int t = m_nToolType;
  if (!IsSelectionTool(t)) {
    ClearToolState();
    return 1;
  }
  auto& out = m_canvas.GetOutline();
  // Comparing the ends first keeps a second call from adding the closing point again.
  if (t == 6 && !out.empty() && out.front() != out.back()) out.push_back(out.front());
  m_bNewOutline = false;
  SetTimer(kAntsTimer, kAntsPeriod);
  l->Image().SelectionClear(0);
  const int r = AddOutlineToLayerSelection(l, out, 255);
  // Inverted only after the fill, on a mask that was cleared to 0: an outline that misses the
  // layer leaves it all 0, so inverting selects the whole layer.
  if (m_canvas.IsInvertSelection()) l->Image().SelectionInvert();
  return r;
}

namespace {
// Outline of the selected pixels in canvas coordinates, top row first.
std::vector<CKXPointF> SelectionToOutline(CLayerInfo* l) {
  std::vector<POINT> poly;
  std::vector<CKXPointF> out;
  if (!l->Image().GetSelectionPolygon(poly, 255)) return out;
  const CKXPointF at = l->GetReal();
  const float H = float(l->Image().GetHeight());
  // Undoes the mapping of AddOutlineToLayerSelection: with the same layer, (30, 170) comes back as
  // (130, 80).
  for (const POINT& p : poly) out.emplace_back(float(p.x) + at.x, H - float(p.y) + at.y);
  return out;
}
}  // namespace

namespace {
// The second outline added (255) or taken away (0) from the main one; the
// result becomes the main outline.
void CombineOutlines(CPicEditView& v, BYTE second) {
  CQVCanvas& c = v.GetCanvas();
  CQVCanvasLock lock(c);
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l) return;
  // The layer's selection serves as the scratch mask, so its former contents are lost, and so are
  // parts of either outline beyond the picture. The second goes on last, because a value of 0 can
  // only take away what is already filled.
  l->Image().SelectionClear(0);
  v.AddOutlineToLayerSelection(l, c.GetOutline(), 255);
  v.AddOutlineToLayerSelection(l, c.GetSecondOutline(), second);
  c.GetOutline() = SelectionToOutline(l);
  c.GetSecondOutline().clear();
}
}  // namespace

void CPicEditView::UniteOutlineSelection() { CombineOutlines(*this, 255); }
void CPicEditView::SubtractOutlineSelection() { CombineOutlines(*this, 0); }

int CPicEditView::SelectCurrentLayer() {
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l) return 0;
  m_bDragging = 1;
  m_bDimOutside = 0;
  // Set before SetHandleRect, which places handles 4 to 7 only in mode 1.
  m_nHandleMode = 1;
  m_bShowHandleFrame = (m_nToolType == 5 || m_nToolType == 10 || m_nToolType == 12) ? 0 : 1;
  const CKXPointF at = l->GetReal();
  const float w = float(l->Image().GetWidth()), h = float(l->Image().GetHeight());
  SetHandleRect(at.x, at.y, w, h);
  m_ptPress = POINT{LONG(at.x), LONG(at.y)};
  m_canvas.GetOutline() = {{at.x, at.y}, {at.x + w, at.y}, {at.x + w, at.y + h}, {at.x, at.y + h}, {at.x, at.y}};
  const int r = ApplySelection();
  RequestRepaint();
  return r;
}

void CPicEditView::SelectEllipse(bool follow) {
  m_nToolType = 9;
  float l = 0, t = 0;
  const float w = float(m_canvas.GetWidth()), h = float(m_canvas.GetHeight());
  CLayerInfo* cur = m_canvas.GetCurrentLayer();
  if (follow && cur && !m_canvas.IsCanvasLayer()) {
    l = cur->GetReal().x;
    t = cur->GetReal().y;
  }
  m_canvas.SelectionEllipse(l, t, l + w, t + h);
  RequestOverlay();
}

// ---------------------------------------------------------------- overlay

void CPicEditView::DrawDashedLine(QPainter& p, QPoint a, QPoint b) {
  // The 4 white, 4 black pattern; the counter runs on from segment to segment.
  const int n = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())) + 1;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(a, b);
  QPen black(Qt::black, 1);
  black.setDashPattern({4, 4});
  // An offset of 4 starts in the gap, so a counter of 0 shows 4 white pixels first. From (0, 0) to
  // (10, 0) is 11 pixels and leaves the counter at 3, so the next segment begins with the one
  // white pixel still due.
  black.setDashOffset((m_nDashCounter + 4) % 8);
  black.setCapStyle(Qt::FlatCap);
  p.setPen(black);
  p.drawLine(a, b);
  p.restore();
  m_nDashCounter = (m_nDashCounter + n) % 8;
}

// Painted from the bottom up: frame, outlines, the tool's overlay, dimming, then the handles,
// which therefore stay bright over the dimmed area.
void CPicEditView::DrawHandles(QPainter& p) {
  auto client = [this](CKXPointF pt) {
    const POINT c = m_canvas.CanvasToClient(POINT{LONG(pt.x), LONG(pt.y)});
    return QPoint(c.x, c.y);
  };
  QPoint corner[4];
  for (int i = 0; i < 4; ++i) corner[i] = client(m_ptHandles[i]);
  const CKXRectF b = GetHandleBounds();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (m_bShowHandleFrame && b.w > 0 && b.h > 0) {
    QPolygon quad;
    for (const QPoint& c : corner) quad << c;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 120), 3));
    p.drawPolygon(quad);
    p.setPen(QPen(Qt::black, 1));
    p.drawPolygon(quad);
  }
  auto dashed = [&](const std::vector<CKXPointF>& pts) {
    for (size_t i = 1; i < pts.size(); ++i) DrawDashedLine(p, client(pts[i - 1]), client(pts[i]));
  };
  const auto& main = m_canvas.GetOutline();
  if (main.size() >= 2) {
    m_nDashCounter = m_nDashPhase;
    dashed(main);
  }
  const auto& second = m_canvas.GetSecondOutline();
  if (second.size() >= 2) {
    m_nDashCounter = m_nDashPhase;
    dashed(second);
  }
  if (m_canvas.IsSelectAll() && main.size() >= 2) {
    m_nDashCounter = m_nDashPhase;
    const float w = float(m_canvas.GetWidth()), h = float(m_canvas.GetHeight());
    dashed({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}});
  }
  CToolContext ctx{*this, m_canvas, 0};
  GetTool().PaintOverlay(ctx, p);
  if (m_bDimOutside && b.w >= 1 && b.h >= 1) {
    const QPoint tl = client(CKXPointF(b.x, b.y)), br = client(CKXPointF(b.Right(), b.Bottom()));
    const int W = width(), H = height();
    const QColor dim(0, 0, 0, 92);
    // The bands above and below take the full width and the side bands only the height between, so
    // no pixel is dimmed twice.
    p.fillRect(QRect(0, 0, W, tl.y()), dim);
    p.fillRect(QRect(0, br.y(), W, H - br.y()), dim);
    p.fillRect(QRect(0, tl.y(), tl.x(), br.y() - tl.y()), dim);
    p.fillRect(QRect(br.x(), tl.y(), W - br.x(), br.y() - tl.y()), dim);
  }
  if (b.w != 0 && b.h != 0 && m_bDragging) {
    const int n = (m_nHandleMode == 1 && m_fHandleRatio == 0.f) ? 8 : 4;
    const qreal d = GetHandleSize();
    QPainterPath path;
    for (int i = 0; i < n; ++i) {
      const QPoint c = client(m_ptHandles[i]);
      path.addEllipse(QPointF(c), d / 2, d / 2);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 128), 3));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 0));
    p.drawPath(path);
  }
  p.restore();
}


// ---------------------------------------------------------------- crop

BOOL CPicEditView::CropToHandles() {
  const CKXRectF b = GetHandleBounds();
  if (int(b.w) < 1 || int(b.h) < 1) return FALSE;
  const int left = int(b.x), top = int(b.y);
  int right, bottom;
  // A -1 in either size takes the handle rectangle: x 10.7 and width 99.6 give left 10 and right
  // 109. Otherwise the fixed size is laid from its top left corner.
  if (m_nCropWidth == -1 || m_nCropHeight == -1) {
    right = int(left + b.w);
    bottom = int(top + b.h);
  } else {
    right = left + m_nCropWidth;
    bottom = top + m_nCropHeight;
  }
  // The canvas cuts all or nothing: a picture it cannot cut leaves every
  // layer and the handle rectangle where they were.
  {
    CQVCanvasLock lock(m_canvas);
    const int W = m_canvas.GetWidth(), H = m_canvas.GetHeight();
    // Clamped to the canvas, so a fixed size can come out smaller: 300 wide from x 600 on an 800
    // wide canvas ends at 800.
    if (!m_canvas.CropCanvas(std::max(0, left), std::max(0, top), std::min(W, right), std::min(H, bottom)))
      return FALSE;
  }
  SetViewRect();
  m_canvas.NotifyChanged();
  // CMainFrame::UpdateFunctionPanes refreshes the panes' samples only when this is set.
  m_bLayersChanged = 1;
  RequestRecompose();
  RequestLayerList();
  OnUpdateZoomUI();
  // Both are in the coordinates of the canvas before the cut, so they no longer fit.
  SetHandleRect(0, 0, 0, 0);
  m_canvas.GetOutline().clear();
  return TRUE;
}
