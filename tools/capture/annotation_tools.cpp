/*
 * Turns mouse presses and moves on the capture window into a selection, strokes or text, and draws
 * recorded history entries again. MakeCaptureTool gives the window one tool object per kind; the
 * tool holds only what a single drag needs, while the selection, drawing, snapshot, points and pen
 * settings stay in CScreenCaptureWnd. A press commits pending text first, except inside the text
 * box, and the shared Move hands on to Drag only while the left button is held. Live strokes use
 * the window's present colour and width, Replay those kept in the entry.
 */
#include "tools/capture/annotation_tools.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "kxuilib/controls/sc_toolbar.h"
#include "tools/capture/screen_capture_wnd.h"

namespace {

QColor FromColorRef(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// For rectangle and ellipse a and b may be any two opposite corners; for an arrow a is the tail
// and b the tip. A kind outside these three draws nothing.
void DrawShape(QPainter& p, int kind, POINT a, POINT b, const QColor& c, int width) {
  QPen pen(c, width);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Corners (50, 40) and (10, 70) give x 10, y 40, width 40, height 30, so dragging up or left
  // works too.
  const QRectF r(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
  if (kind == SC_TOOL_RECTANGLE) {
    p.drawRect(r);
  } else if (kind == SC_TOOL_ELLIPSE) {
    p.drawEllipse(r);
  } else if (kind == SC_TOOL_ARROW) {
    // The cap: a filled triangle 5 pen widths long, 3 wide, its tip on the end.
    const QPointF s(a.x, a.y), e(b.x, b.y);
    const QLineF line(s, e);
    const double len = line.length();
    const double capLen = 5.0 * width, capHalf = 1.5 * width;
    // Start and end on the same pixel give length 0, which the next line would divide by.
    if (len < 0.5) return;
    const QPointF u = (e - s) / len, n(-u.y(), u.x());
    // With width 4 the cap is 20 long and 12 across: an arrow of 100 gets a shaft of 80, while one
    // of 15 has no shaft and a cap squeezed to 15, still 12 across.
    const QPointF base = len > capLen ? e - u * capLen : s;
    // Qt's default square cap would push the shaft half a pen width past both of its ends.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    if (len > capLen) p.drawLine(s, base);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QPointF tri[3] = {e, base + n * capHalf, base - n * capHalf};
    p.drawPolygon(tri, 3);
  }
}

// Fewer than two points leave no mark. The round flag changes only the ends of the line; its
// corners are rounded either way.
void DrawPath(QPainter& p, const std::vector<POINT>& pts, const QColor& c, int width, bool round) {
  if (pts.size() < 2) return;
  QPainterPath path(QPointF(pts[0].x, pts[0].y));
  for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i].x, pts[i].y);
  QPen pen(c, width);
  pen.setCapStyle(round ? Qt::RoundCap : Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// A painter on the drawing, smoothing its edges.
class DrawingPainter : public QPainter {
 public:
  // An image takes one active painter at a time, so this one has to go out of scope before another
  // is opened on the drawing.
  explicit DrawingPainter(CScreenCaptureWnd& w) : QPainter(&w.m_dcDrawing.GetImage()) {
    setRenderHint(QPainter::Antialiasing);
  }
};

// ---------------------------------------------------------------- select

class CSelectTool : public CCaptureTool {
 public:
  int Kind() const override { return SC_TOOL_SELECT; }

  void Press(CScreenCaptureWnd& w, POINT pt) override {
    CCaptureTool::Press(w, pt);
    CQVRectTracker& t = w.m_tracker;
    t.SetBounds(w.rect());
    w.m_bShowReadout = 1;
    w.m_nHitHandle = t.HasSelection() ? t.HitTest(pt) : -1;
    // Off the handles the press starts a new rectangle, and until the pointer moves the detected
    // one is selected.
    if (w.m_nHitHandle < 0 || !w.HasSelection()) {
      w.m_nHitHandle = -1;
      t.SetRect(w.m_rcDetected);
      return;
    }
    RECT& r = t.m_rect;
    m_dragW = r.right - r.left;
    m_dragH = r.bottom - r.top;
    static LONG* const kNone = nullptr;
    // Indexed by handle: four corners clockwise from top left, then top, right, bottom, left, and
    // last the inside. A null entry keeps that axis still, so the top handle moves only the top.
    LONG* xs[9] = {&r.left, &r.right, &r.right, &r.left, kNone, &r.right, kNone, &r.left, &r.left};
    LONG* ys[9] = {&r.top, &r.top, &r.bottom, &r.bottom, &r.top, kNone, &r.bottom, kNone, &r.top};
    m_pModX = xs[w.m_nHitHandle];
    m_pModY = ys[w.m_nHitHandle];
    // Taking a right side at 100 from x 103 keeps an offset of 3; moving to 150 then puts it at
    // 147 and the side does not jump on the first move.
    m_grabDx = m_pModX ? pt.x - *m_pModX : 0;
    m_grabDy = m_pModY ? pt.y - *m_pModY : 0;
    if (CSCToolbar* bar = w.GetToolbar()) bar->hide();
  }

  void Move(CScreenCaptureWnd& w, POINT pt, bool leftHeld) override {
    CQVRectTracker& t = w.m_tracker;
    if (leftHeld && w.m_nHitHandle < 0) {
      const POINT s = w.m_ptStart;
      RECT r{std::min(s.x, pt.x), std::min(s.y, pt.y), std::max(s.x, pt.x), std::max(s.y, pt.y)};
      // Only when both sides are under 10 does the drag count as a click: 9 by 9 is emptied, 9 by
      // 10 stays.
      if (r.right - r.left < 10 && r.bottom - r.top < 10) r = RECT{0, 0, 0, 0};
      t.SetRect(r);
    } else if (leftHeld && w.m_nHitHandle >= 0) {
      // Writes straight into the tracker's rectangle, which may be inside out until Release sorts
      // its sides.
      if (m_pModX) *m_pModX = pt.x - m_grabDx;
      if (m_pModY) *m_pModY = pt.y - m_grabDy;
      // Only left and top were moved above; right and bottom follow from the size taken at the
      // press, so the rectangle keeps its size.
      if (w.m_nHitHandle == CQVRectTracker::hitMiddle) {
        RECT& r = t.m_rect;
        r.right = r.left + m_dragW;
        r.bottom = r.top + m_dragH;
      }
    }
    if (!w.HasSelection()) w.m_bShowReadout = 1;
    // During a drag the cursor keeps the shape it had at the press, whatever the pointer crosses.
    if (!leftHeld) SetCursor(w);
  }

  void Release(CScreenCaptureWnd& w, POINT) override {
    // A click, or a drag too small to count, ends with the detected rectangle.
    if (!w.HasSelection()) w.m_tracker.SetRect(w.m_rcDetected);
    // A handle dragged over the opposite side turns the rectangle round.
    RECT& r = w.m_tracker.m_rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    m_pModX = m_pModY = nullptr;
  }

  void SetCursor(CScreenCaptureWnd& w) override {
    const int hit = w.m_tracker.HasSelection() ? w.m_tracker.HitTest(w.m_ptCurrent) : -1;
    w.setCursor(hit >= 0 ? QCursor(CQVRectTracker::CursorOf(hit)) : QCursor(Qt::ArrowCursor));
  }

 private:
  // The sides a handle drag moves, and where in the handle it was taken.
  int m_dragW = 0, m_dragH = 0;
  // These point into the tracker's own rectangle from a press on a handle until the release; null
  // means the axis does not move.
  LONG* m_pModX = nullptr;
  LONG* m_pModY = nullptr;
  int m_grabDx = 0, m_grabDy = 0;
};

// ---------------------------------------------------------------- strokes

// Rectangle, ellipse and arrow: drawn again from the snapshot each step.
class CShapeStrokeTool : public CCaptureTool {
 public:
  explicit CShapeStrokeTool(int kind) : m_nKind(kind) {}
  int Kind() const override { return m_nKind; }
  bool RecordsStrokes() const override { return true; }
  void Replay(CScreenCaptureWnd& w, const CSCHistoryData& e) const override {
    DrawingPainter p(w);
    // The two points are the start and end of the drag; an entry with fewer is passed over.
    if (e.m_pPoints.size() >= 2) DrawShape(p, e.m_nKind, e.m_pPoints[0], e.m_pPoints[1], FromColorRef(e.m_crColor), e.m_nWidth);
  }

 protected:
  void Drag(CScreenCaptureWnd& w, POINT) override {
    // Without going back to the snapshot, the shape of every earlier step would stay in the
    // picture.
    w.RestoreFromSnapshot();
    DrawingPainter p(w);
    DrawShape(p, m_nKind, w.m_ptStart, w.m_ptCurrent, w.CurrentColor(), w.m_nPenWidth);
  }

 private:
  int m_nKind;
};

class CPenTool : public CCaptureTool {
 public:
  int Kind() const override { return SC_TOOL_PEN; }
  void Press(CScreenCaptureWnd& w, POINT pt) override {
    m_path = QPainterPath(QPointF(pt.x, pt.y));
    CCaptureTool::Press(w, pt);
  }
  bool RecordsStrokes() const override { return true; }
  void Replay(CScreenCaptureWnd& w, const CSCHistoryData& e) const override {
    DrawingPainter p(w);
    DrawPath(p, e.m_pPoints, FromColorRef(e.m_crColor), e.m_nWidth, false);
  }

 protected:
  void Drag(CScreenCaptureWnd& w, POINT pt) override {
    w.m_points.push_back(pt);
    m_path.lineTo(pt.x, pt.y);
    DrawingPainter p(w);
    QPen pen(w.CurrentColor(), w.m_nPenWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // The whole path is painted over the last step without restoring the snapshot: it only grows,
    // so nothing old has to be removed.
    p.drawPath(m_path);
    // From here m_ptStart trails the pointer; the beginning of the stroke is kept in m_path.
    w.m_ptStart = w.m_ptCurrent;
  }

 private:
  QPainterPath m_path;
};

class CMosaicTool : public CCaptureTool {
 public:
  int Kind() const override { return SC_TOOL_MOSAIC; }
  void SetCursor(CScreenCaptureWnd& w) override {
    w.setCursor(w.m_mosaicCursor ? *w.m_mosaicCursor : QCursor(Qt::ArrowCursor));
  }
  bool RecordsStrokes() const override { return true; }
  void Replay(CScreenCaptureWnd& w, const CSCHistoryData& e) const override {
    // Cells average the picture as it was rebuilt up to this entry.
    w.CopyPicture(w.m_dcSnapshot, w.m_dcDrawing);
    // Takes the same offset as Drag, so the blocks land where they were drawn: point (100, 80)
    // passes (75, 55).
    for (const POINT& p : e.m_pPoints) w.MosaicBlock(e.m_nWidth, p.x - 25, p.y - 25);
  }

 protected:
  void Drag(CScreenCaptureWnd& w, POINT pt) override {
    w.m_points.push_back(pt);
    // One block for each move received; the stretch between two points is not filled in.
    w.MosaicBlock(w.m_nPenWidth, pt.x - 25, pt.y - 25);
  }
};

// ---------------------------------------------------------------- text

class CTextTool : public CCaptureTool {
 public:
  int Kind() const override { return SC_TOOL_TEXT; }
  void Press(CScreenCaptureWnd& w, POINT pt) override {
    const RECT& b = w.m_rcTextBox;
    // Right and bottom lie outside: in a box from 10 to 60, x 59 is in and 60 is beside it. An
    // empty box holds no point.
    const bool inTextBox = b.right > b.left && pt.x >= b.left && pt.x < b.right && pt.y >= b.top && pt.y < b.bottom;
    if (inTextBox) return;
    // A click beside the box places the text so far and starts a new one there.
    w.CommitText();
    // Reset only after the commit, or the pending line would be cleared before it was placed.
    w.m_bCaretActive = 1;
    w.m_strLine.clear();
    w.m_ptText = pt;
  }
  void Move(CScreenCaptureWnd& w, POINT, bool) override { w.m_bShowReadout = 0; }
  void SetCursor(CScreenCaptureWnd& w) override { w.setCursor(Qt::IBeamCursor); }
  bool TakesText() const override { return true; }
  void Replay(CScreenCaptureWnd& w, const CSCHistoryData& e) const override {
    DrawingPainter p(w);
    QImage text = w.RenderText(e.m_textInfo);
    if (!text.isNull()) p.drawImage(e.m_ptText.x, e.m_ptText.y, text);
  }
};

// Stands in for kinds without a row in the table: it reports its kind and otherwise behaves as the
// base class does.
class CNoCaptureTool : public CCaptureTool {
 public:
  explicit CNoCaptureTool(int kind) : m_nKind(kind) {}
  int Kind() const override { return m_nKind; }

 private:
  int m_nKind;
};

struct CaptureToolRow {
  int kind;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  std::unique_ptr<CCaptureTool> (*make)();
};

const CaptureToolRow kCaptureTools[] = {
    {SC_TOOL_SELECT, [] { return std::unique_ptr<CCaptureTool>(new CSelectTool); }},
    {SC_TOOL_RECTANGLE, [] { return std::unique_ptr<CCaptureTool>(new CShapeStrokeTool(SC_TOOL_RECTANGLE)); }},
    {SC_TOOL_ELLIPSE, [] { return std::unique_ptr<CCaptureTool>(new CShapeStrokeTool(SC_TOOL_ELLIPSE)); }},
    {SC_TOOL_ARROW, [] { return std::unique_ptr<CCaptureTool>(new CShapeStrokeTool(SC_TOOL_ARROW)); }},
    {SC_TOOL_PEN, [] { return std::unique_ptr<CCaptureTool>(new CPenTool); }},
    {SC_TOOL_TEXT, [] { return std::unique_ptr<CCaptureTool>(new CTextTool); }},
    {SC_TOOL_MOSAIC, [] { return std::unique_ptr<CCaptureTool>(new CMosaicTool); }},
};

}  // namespace

// An override that skips this has to commit the pending text itself, as the text tool does.
void CCaptureTool::Press(CScreenCaptureWnd& w, POINT) { w.CommitText(); }

void CCaptureTool::Move(CScreenCaptureWnd& w, POINT pt, bool leftHeld) {
  w.m_bShowReadout = 0;
  if (leftHeld) Drag(w, pt);
}

void CCaptureTool::SetCursor(CScreenCaptureWnd& w) { w.setCursor(Qt::CrossCursor); }

// The caller owns the result, which is a new object each time, so no drag state carries over. An
// unknown kind still gets a tool, never null.
std::unique_ptr<CCaptureTool> MakeCaptureTool(int kind) {
  for (const CaptureToolRow& row : kCaptureTools)
    if (row.kind == kind) return row.make();
  return std::make_unique<CNoCaptureTool>(kind);
}
