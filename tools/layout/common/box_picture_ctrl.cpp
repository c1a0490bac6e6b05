/*
 * Shows one page's picture fitted to the control and lets the user reshape the crop outline drawn
 * over it. A press stores the outline and its hit code, moves work out the new outline from that
 * stored copy, and the release hands the result to the page collection and renders the page again.
 * Outlines are held in client coordinates, so a resize maps them through the old and the new fit
 * of each page's picture. Pages are shared with render workers: ShowPage and RemapOutlines hold
 * m_PageMutex while they use them.
 */
#include "tools/layout/common/box_picture_ctrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "platform/ui/skin.h"
#include "tools/layout/model/pages_manage.h"

namespace {

constexpr UINT kMsgRefresh = 0x0C00;

// The cursor index of each hit code. Cursor indexes: 0 hand, 1 west-east, 2 north-south, 3 NE-SW, 4 NW-SE.
const int kHitCursorIndex[8] = {4, 3, 3, 4, 2, 2, 1, 1};
const Qt::CursorShape kCursors[5] = {Qt::PointingHandCursor, Qt::SizeHorCursor, Qt::SizeVerCursor,
                                     Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};

// The five points of an outline (zeros where it has fewer).
void PointsOf(const CKXHitTest& o, CKXPointF (&p)[5]) {
  const auto& pts = o.GetPoints();
  for (size_t i = 0; i < 5; ++i) p[i] = i < pts.size() ? pts[i] : CKXPointF();
}

void Rebuild(CKXHitTest& o, const CKXPointF (&p)[5]) {
  o.CreateHitPoints(p, 5);
  o.Rotate(0);
  o.InitHitRect();
}

// Distance test against one edge of the rectangle P0..P3 (the fifth point
// is no corner of it).
bool PtInEdge(const CKXPointF (&p)[5], int line, CKXPointF pt, float tolerance = 3.f) {
  const CKXPointF a = p[line], b = p[(line + 1) % 4];
  const double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
  // Projects pt onto the edge and clamps to its ends, so the distance is to the segment and not to
  // the endless line. For an edge from (0,0) to (100,0) and pt (50,2), t is 0.5 and the squared
  // distance 4, within 9: a hit. An edge of no length gives t = 0 and is tested as a single point.
  double t = len2 > 0 ? ((pt.x - a.x) * vx + (pt.y - a.y) * vy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = a.x + t * vx - pt.x, dy = a.y + t * vy - pt.y;
  return dx * dx + dy * dy <= double(tolerance) * tolerance;
}

bool PtInRectangle(const CKXHitTest& o, POINT pt) {
  CKXPointF p[5];
  PointsOf(o, p);
  // The polygon test runs on a copy with the four corners only, since a fifth point would change
  // the shape.
  CKXHitTest four;
  four.CreateHitPoints(p, 4);
  return o.GetPoints().size() >= 4 && four.PtInPolygon(pt);
}

}  // namespace

CKXShotsCtrl::CKXShotsCtrl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("1"));
  setMouseTracking(true);
  // With this attribute Qt does not clear the background, so paintEvent has to fill the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The empty-state picture of the program's resources; without it the
  // empty control stays plain.
  m_emptySource.load(QStringLiteral(":/bitmap/1042.png"));
}

void CKXShotsCtrl::SetPages(CPagesManage* pages) {
  m_pPages = pages;
  // Later remaps start from this stored rectangle, so it must be the client area the outlines were
  // measured in.
  if (m_pPages) m_pPages->SetOwnerClientRect(ClientRect());
}

RECT CKXShotsCtrl::ClientRect() const { return RECT{0, 0, width(), height()}; }

void CKXShotsCtrl::LayoutPicture() {
  const RECT c = ClientRect();
  const RECT f = CKXObjGraph::CalcFitWindowSize(SIZE{LONG(m_picture.GetWidth()), LONG(m_picture.GetHeight())}, c, false);
  m_rcFit = f;
  m_nOffsetY = f.top - c.top;
  m_nOffsetX = f.left - c.left;
  // A picture 400 wide with a fit rectangle 200 wide gives 0.5; a picture of no width gives 1 and
  // avoids the division.
  m_fScale = m_picture.GetWidth() ? float(double(f.right - f.left) / m_picture.GetWidth()) : 1.f;
}

int CKXShotsCtrl::HitTestOutline(POINT p) const {
  const auto& h = m_outline.GetHandles();
  // Handles run round the outline, while hit codes go row by row, so the last two are swapped:
  // handle 2 is bottom right, code 3. Handles are tested before edges, so a corner wins where two
  // edges meet.
  const int codes[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4 && i < int(h.size()); ++i) {
    const RECT& r = h[size_t(i)];
    if (r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom) return codes[i];
  }
  if (m_outline.GetPoints().size() < 4) return -1;
  CKXPointF pts[5];
  PointsOf(m_outline, pts);
  const CKXPointF pt(float(p.x), float(p.y));
  // Line i joins point i to the next one, which makes the order top, right, bottom, left; the
  // codes are top 4, right 7, bottom 5, left 6.
  const int edges[4] = {4, 7, 5, 6};
  for (int line = 0; line < 4; ++line)
    if (PtInEdge(pts, line, pt)) return edges[line];
  return -1;
}

void CKXShotsCtrl::SetCursorIndex(int index) {
  m_nCursor = index;
  if (index < 0)
    unsetCursor();
  else
    setCursor(kCursors[index]);
}

void CKXShotsCtrl::mouseMoveEvent(QMouseEvent* e) {
  const POINT p{LONG(e->pos().x()), LONG(e->pos().y())};
  const int hit = HitTestOutline(p);
  SetCursorIndex(hit >= 0 ? kHitCursorIndex[hit] : PtInRectangle(m_outline, p) ? 0 : -1);
  if (!(e->buttons() & Qt::LeftButton) || m_startOutline.GetPoints().size() < 4) return;
  CKXPointF s[5], o[5];
  // Each move starts again from the outline at the press and the total distance since then, so the
  // truncation to whole pixels does not add up over a long drag.
  PointsOf(m_startOutline, s);
  PointsOf(m_startOutline, o);
  const float dx = float(p.x - m_ptPress.x), dy = float(p.y - m_ptPress.y);
  const float ratio = m_fRatio;
  auto t = [](float v) { return float(LONG(v)); };
  bool changed = true;
  switch (m_nDragMode) {
    case 0: o[0].x = t(s[0].x + dx); o[3].x = t(s[3].x + dx); o[0].y = t(s[0].y + dy); o[1].y = t(s[1].y + dy); break;
    case 1: o[1].x = t(s[1].x + dx); o[2].x = t(s[2].x + dx); o[0].y = t(s[0].y + dy); o[1].y = t(s[1].y + dy); break;
    case 2: o[0].x = t(s[0].x + dx); o[3].x = t(s[3].x + dx); o[2].y = t(s[2].y + dy); o[3].y = t(s[3].y + dy); break;
    case 3: o[1].x = t(s[1].x + dx); o[2].x = t(s[2].x + dx); o[2].y = t(s[2].y + dy); o[3].y = t(s[3].y + dy); break;
    case 4:
      // The top edge follows the mouse and the right edge keeps the side ratio, while left and
      // bottom stay. With ratio 1.5 and dy = -20 the height grows by 20 and the right edge moves
      // by 30.
      o[0].y = t(s[0].y + dy); o[1].y = t(s[1].y + dy);
      o[1].x = t(s[1].x - float(LONG(dy * ratio))); o[2].x = t(s[2].x - float(LONG(dy * ratio)));
      break;
    case 5:
      o[2].y = t(s[2].y + dy); o[3].y = t(s[3].y + dy);
      o[1].x = t(s[1].x + float(LONG(dy * ratio))); o[2].x = t(s[2].x + float(LONG(dy * ratio)));
      break;
    case 6:
      o[0].x = t(s[0].x + dx); o[3].x = t(s[3].x + dx);
      // A side ratio of 0 (a top edge of no length) keeps the height.
      if (ratio != 0) { o[2].y = t(s[2].y - float(LONG(dx / ratio))); o[3].y = t(s[3].y - float(LONG(dx / ratio))); }
      break;
    case 7:
      // Here the width leads and the bottom edge follows: dx = 30 at ratio 1.5 lowers it by 20.
      o[1].x = t(s[1].x + dx); o[2].x = t(s[2].x + dx);
      if (ratio != 0) { o[2].y = t(s[2].y + float(LONG(dx / ratio))); o[3].y = t(s[3].y + float(LONG(dx / ratio))); }
      break;
    default:
      // The press hit neither a corner nor an edge. The outline moves only while the pointer is
      // inside it, which SetCursorIndex has just recorded as cursor 0; it is updated here, so the
      // rebuild below is skipped.
      if (m_nCursor == 0 && m_bButtonDown) {
        m_outline = m_startOutline;
        m_outline.OffsetRgn(dx, dy);
        m_outline.InitHitRect();
        update();
      }
      changed = false;
  }
  if (changed) {
    Rebuild(m_outline, o);
    update();
  }
}

void CKXShotsCtrl::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_ptPress = POINT{LONG(e->pos().x()), LONG(e->pos().y())};
  m_startOutline = m_outline;
  // The hit code is fixed for the whole drag; later moves change the cursor but not what is being
  // dragged.
  m_nDragMode = HitTestOutline(m_ptPress);
  SetCursorIndex(m_nDragMode >= 0 ? kHitCursorIndex[m_nDragMode] : PtInRectangle(m_outline, m_ptPress) ? 0 : -1);
  m_bButtonDown = true;
}

void CKXShotsCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_bButtonDown = false;
  ApplyOutline();
}

void CKXShotsCtrl::ApplyOutline() {
  if (!m_pPages || !m_picture.IsValid()) return;
  IPagesOwner* owner = m_pPages->GetOwner();
  // An owner that is not the main window blocks the change, but a collection with no owner at all
  // still stores the outline and renders.
  if (owner && !owner->IsMainWindow()) return;
  if (owner) owner->SetModified();
  m_pPages->SetCurrentPageOutline(m_outline);
  m_pPages->RenderPage(m_pPages->m_nCurPage);
}

void CKXShotsCtrl::mouseDoubleClickEvent(QMouseEvent*) {
  if (!m_pPages) return;
  IPagesOwner* owner = m_pPages->GetOwner();
  const int cur = m_pPages->m_nCurPage;
  if (owner && owner->IsMainWindow() && cur >= 0 && cur < m_pPages->GetPageCount()) owner->OpenPictureForCurrentSlot();
}

void CKXShotsCtrl::UpdateEmptyPicture() {
  if (m_emptySource.isNull()) return;
  const RECT f = CKXObjGraph::CalcFitWindowSize(SIZE{m_emptySource.width(), m_emptySource.height()}, ClientRect(), false);
  const int w = f.right - f.left, h = f.bottom - f.top;
  // Scaling starts from m_emptySource each time, so repeated resizes do not blur the picture
  // further.
  if (w != 0 && w != m_emptyPicture.width() && h != m_emptyPicture.height())
    m_emptyPicture = m_emptySource.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void CKXShotsCtrl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  UpdateEmptyPicture();
  RemapOutlines();
}

void CKXShotsCtrl::RemapOutlines() {
  if (!m_pPages) return;
  const RECT oldRc = m_pPages->GetOwnerClientRect(), newRc = ClientRect();
  const int count = m_pPages->GetPageCount();
  const int cur = m_pPages->m_nCurPage;
  // While workers run they must see one layout for all outlines.
  if (m_pPages->IsRendering()) return;
  // Only now is the new rectangle stored. The return above leaves the old one in place during a
  // render pass, and ShowPage later sees the mismatch and calls this again.
  m_pPages->SetOwnerClientRect(newRc);
  LayoutPicture();
  if (count <= 0 || cur < 0 || cur >= count) return;
  std::lock_guard<std::mutex> g(m_pPages->m_PageMutex);
  for (int i = 0;; ++i) {
    ST_PageInfo* p = m_pPages->PageAt(i);
    if (!p) break;
    if (!p->pImage || !p->pImage->IsValid() || p->outline.GetPoints().size() < 4) continue;
    const SIZE s{LONG(p->pImage->GetWidth()), LONG(p->pImage->GetHeight())};
    const RECT f0 = CKXObjGraph::CalcFitWindowSize(s, oldRc, false), f1 = CKXObjGraph::CalcFitWindowSize(s, newRc, false);
    const float a = float(double(f0.right - f0.left) / s.cx), a1 = float(double(f1.right - f1.left) / s.cx);
    // Guards the divisions by a below; the negated form also rejects NaN.
    if (!(a > 0) || !(a1 > 0)) continue;
    const float ox = float(f0.left - oldRc.left), oy = float(f0.top - oldRc.top);
    const float ox1 = float(f1.left - newRc.left), oy1 = float(f1.top - newRc.top);
    CKXPointF q[5];
    PointsOf(p->outline, q);
    const float w = std::fabs(q[1].x - q[0].x), h = std::fabs(q[2].y - q[1].y);
    // Takes the corner back to picture coordinates with the old fit, then out again with the new
    // one. With x = 60, old offset 10 and scale 0.5, the picture x is 100; at new scale 1 and
    // offset 20 it becomes 120.
    const float X = float(LONG((q[0].x - ox) / a * a1 + ox1)), Y = float(LONG((q[0].y - oy) / a * a1 + oy1));
    const float W = float(LONG(w / a * a1)), H = float(LONG(h / a * a1));
    const CKXPointF n[5] = {{X, Y}, {X + W, Y}, {X + W, Y + H}, {X, Y + H}, {0, 0}};
    Rebuild(p->outline, n);
  }
  if (ST_PageInfo* p = m_pPages->PageAt(cur)) m_outline = p->outline;
  update();
}

bool CKXShotsCtrl::ShowPage(int i, bool makeCurrent) {
  if (!m_pPages) return false;
  // Set before the page is looked up, so the index stays at i even when the result is false.
  if (makeCurrent) m_pPages->m_nCurPage = i;
  // A resize that came while a pass ran is caught up first.
  const RECT cached = m_pPages->GetOwnerClientRect();
  // Must come before the lock below: RemapOutlines takes the same mutex, and std::mutex cannot be
  // locked twice by one thread.
  if (cached.right != width() || cached.bottom != height()) RemapOutlines();
  {
    std::lock_guard<std::mutex> g(m_pPages->m_PageMutex);
    ST_PageInfo* p = m_pPages->PageAt(i);
    if (!p || !p->pImage) {
      m_picture.Destroy();
      m_outline.Empty();
      update();
      return false;
    }
    m_picture.Copy(*p->pImage);
    m_outline = p->outline;
  }
  const float l1 = m_outline.GetLineLength(1);
  // Width over height, used by the edge drags: 300 by 200 gives 1.5. A second side of no length
  // leaves the former ratio.
  if (l1 > 0) m_fRatio = m_outline.GetLineLength(0) / l1;
  LayoutPicture();
  update();
  if (makeCurrent && m_pPages->GetOwner())
    if (qv::CMsgWnd* list = m_pPages->GetOwner()->GetPageListWnd()) list->PostMessage(kMsgRefresh, 0, 0);
  return true;
}

void CKXShotsCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor face = qv::GetGlobalColors().clrBtnFace;
  // Each channel is averaged with mid grey, so 240 becomes 184.
  p.fillRect(rect(), QColor((face.red() + 128) / 2, (face.green() + 128) / 2, (face.blue() + 128) / 2));
  if (m_picture.IsValid()) {
    m_picture.Draw(&p, m_rcFit, nullptr, true);
    CKXPointF o[5];
    PointsOf(m_outline, o);
    if (m_outline.GetPoints().size() >= 4) {
      QPainterPath path;
      path.moveTo(o[0].x, o[0].y);
      // The index wraps at 4, which brings the line back to the first corner and leaves the fifth
      // point out.
      for (int i = 1; i <= 4; ++i) path.lineTo(o[i % 4].x, o[i % 4].y);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(70, 162, 209), 3.5));
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    }
  } else if (!m_emptyPicture.isNull()) {
    const QRect r((width() - m_emptyPicture.width()) / 2, (height() - m_emptyPicture.height()) / 2,
                  m_emptyPicture.width(), m_emptyPicture.height());
    p.drawImage(r, m_emptyPicture);
  }
}
