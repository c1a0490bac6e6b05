/*
 * Freezes a picture of the screen and lets the user select, annotate and copy part of it. The work
 * runs over pictures of one size: the drawing holds strokes and text, the snapshot is the drawing
 * as of the last finished step, the history's original is the untouched screen, and the composite
 * is the drawing plus shade, text in progress, magnifier and hints. Mouse and key input goes
 * through the current tool and marks the view dirty. A timer turns that mark into a posted
 * message, OnRedraw rebuilds the composite, and paintEvent shows it. ResetCapture fills the
 * pictures and must run before drawing or painting, so the constructor calls it.
 */
#include "tools/capture/screen_capture_wnd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "kxuilib/controls/sc_toolbar.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/ui_text.h"
#include "platform/x11/x11_grab.h"
#include "tools/shell/bitmap_cursor.h"

// Where the input method's window belongs, shared by all views. A press sets it, OnRedraw moves
// its y down to the bottom of the text box, and inputMethodQuery reports it.
POINT CScreenCaptureWnd::s_ptImeComposition{0, 0};

namespace {

// Built on first use, so it exists for a caller in another file's static initialiser. While it is
// empty, ResetCapture falls back to GrabX11Screen.
SCScreenSource& Source() {
  static SCScreenSource s;
  return s;
}

constexpr UINT_PTR kCaretTimer = 1;
constexpr UINT_PTR kRedrawTimer = 2;

// RECT excludes its right and bottom, while QRect's two-point constructor includes the second
// point, hence the -1: {10, 10, 20, 20} becomes a 10 by 10 QRect whose right() is 19.
QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
// Adds width and height because QRect's right() and bottom() would come out one short of a RECT's
// edges.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
COLORREF ToColorRef(const RGBQUAD& c) { return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue); }

}  // namespace

void SetCaptureScreenSource(SCScreenSource source) { Source() = std::move(source); }

namespace {

// One grab for the whole process, so the connection opened by PrepareScreenCapture is the one
// GrabX11Screen uses later.
qv::CX11ScreenGrab& ScreenGrab() {
  static qv::CX11ScreenGrab grab;
  return grab;
}

// The primary screen's rectangle of the root window, in device pixels.
QRect PrimaryArea(QScreen* screen) {
  // Qt gives the geometry in device-independent pixels, the X server counts real ones: a width of
  // 1280 at ratio 1.5 becomes 1920.
  const qreal dpr = screen->devicePixelRatio();
  const QRect g = screen->geometry();
  return QRect(qRound(g.x() * dpr), qRound(g.y() * dpr), qRound(g.width() * dpr), qRound(g.height() * dpr));
}

}  // namespace

// Pays the one-time costs ahead of the first capture; the picture grabbed here is thrown away.
// Skipping the call costs time but breaks nothing, as GrabX11Screen opens the grab itself.
void PrepareScreenCapture() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // The X connection and its shared-memory segment of the screen's size.
  if (ScreenGrab().Open()) ScreenGrab().GrabImage(PrimaryArea(screen), false);
  // A native window made once, so the platform's own set-up is done.
  QWidget probe(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // winId() below forces the native window into being, and this attribute keeps the probe from
  // appearing on the screen.
  probe.setAttribute(Qt::WA_DontShowOnScreen);
  probe.winId();
}

// Fills the shot from the X server or, failing that, from Qt. Returns false when there is no
// primary screen or neither way gives a picture.
bool GrabX11Screen(SCScreenShot* shot) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  shot->dpiY = qRound(screen->logicalDotsPerInchY());
  const QRect area = PrimaryArea(screen);
  qv::CX11ScreenGrab& grab = ScreenGrab();
  if (grab.Open()) {
    // Frozen without the cursor.
    shot->picture = grab.GrabImage(area, false);
    shot->windows.clear();
    for (const qv::X11TopLevel& w : grab.TopLevelWindows()) {
      // Windows wholly off the primary screen are dropped and the rest moved to picture
      // coordinates: with the screen starting at (1920, 0), a frame at (2000, 100) lands at (80,
      // 100). The order is kept, as DetectWindow takes the first match.
      if (!w.frame.intersects(area)) continue;
      shot->windows.push_back(w.frame.translated(-area.topLeft()));
    }
    if (!shot->picture.isNull()) return true;
  }
  // No X server (another platform): Qt's copy of the screen.
  shot->picture = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  // Without a window list DetectWindow can highlight just the whole screen, when the pointer is at
  // its edge.
  shot->windows.clear();
  return !shot->picture.isNull();
}

// Above 15 the cursor is a ring of the given size; otherwise it is a cross in a 16 by 16 picture
// with its centre at (8, 8). So 20 gives a 20 by 20 ring, 10 gives the cross.
QImage CreateMosaicCursorBitmap(int size) {
  const bool circle = size > 15;
  const int side = circle ? size : 16;
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  QPen white(QColor(255, 255, 255), 1);
  // Drawn over the white line, the dots keep the shape visible on light and dark ground. Their
  // 1,1,1 keeps them distinct from the 0,0,0 fill.
  QPen dotted(QColor(1, 1, 1), 1, Qt::DotLine);
  for (const QPen& pen : {white, dotted}) {
    p.setPen(pen);
    if (circle) {
      p.drawEllipse(0, 0, side - 1, side - 1);
    } else {
      p.drawLine(0, 8, 15, 8);
      p.drawLine(8, 0, 8, 15);
    }
  }
  return img;
}

CScreenCaptureWnd::CScreenCaptureWnd(QWidget* parent) : qv::CView(parent) {
  setObjectName(QStringLiteral("View"));
  // paintEvent covers the view with the composite, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Moves without a button held must arrive too: the magnifier and the window highlight follow the
  // hovering pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  ResetCapture();
  SetTimer(kCaretTimer, 500);
  // Redraws are held to about 25 a second, however fast the mouse events come.
  SetTimer(kRedrawTimer, 40);
}

CScreenCaptureWnd::~CScreenCaptureWnd() {
  KillTimer(kCaretTimer);
  KillTimer(kRedrawTimer);
}

// Starts a new session in the same view: takes a new picture of the screen and puts tool,
// selection, text and history back to their starting state. Strokes and text of the session before
// are lost.
void CScreenCaptureWnd::ResetCapture() {
  m_pTool.reset();  // the tools start over too
  m_mosaicCursor.reset();
  m_bCaretActive = 0;
  m_bDirty.exchange(0);
  m_nSpaceWidth = 0;
  m_nTrailingSpaces = 0;
  m_bCaretOn.exchange(1);
  m_bShowReadout = 1;
  m_tracker.Clear();
  m_tracker.Reset(20, 1);
  m_nHitHandle = -1;

  SCScreenShot shot;
  bool ok = Source() ? Source()(&shot) : GrabX11Screen(&shot);
  if (!ok || shot.picture.isNull()) {
    // Nothing to freeze: a black screen of the screen's size.
    QScreen* s = QGuiApplication::primaryScreen();
    shot.picture = QImage(s ? s->geometry().size() : QSize(640, 480), QImage::Format_RGB32);
    shot.picture.fill(Qt::black);
    shot.windows.clear();
  }
  QImage frozen = shot.picture.convertToFormat(QImage::Format_RGB32);
  m_windows = shot.windows;
  // A source that leaves the resolution at 0 gets 96, since the font height below is worked out
  // from it.
  m_nDpiY = shot.dpiY > 0 ? shot.dpiY : 96;
  m_nScreenWidth = frozen.width();
  m_nScreenHeight = frozen.height();
  // A quarter of a percent of the screen width, cut to a whole number and at least 2: 1920 gives
  // 4.8, so 4, and 640 gives 1.6, so 2.
  m_nPenWidth = std::max(2, static_cast<int>(m_nScreenWidth * 0.0025));

  // 32-bit BGRX rows (QPainter's fast path), one picture shared until each
  // is first written: the composite at the first redraw, the drawing at the
  // first stroke. Fresh copies of the whole screen here cost the first
  // capture tens of milliseconds.
  for (CQVMemDC* dc : {&m_dcComposite, &m_dcDrawing, &m_dcSnapshot, &m_history.m_dcOriginal}) dc->SetImage(frozen);
  m_nTool = SC_TOOL_SELECT;
  // RGBQUAD runs blue, green, red, so this is pure red.
  m_color = RGBQUAD{0, 0, 255, 0};

  m_textInfo = CWordArtInfo();
  m_textInfo.m_lfFont = LOGFONTW{};
  // The size the frame's size box starts with (36 points).
  m_textInfo.m_lfFont.lfHeight = FontHeightForSize(m_nDpiY, 36);
  m_textInfo.m_lfFont.lfWeight = 400;
  m_textInfo.m_lfFont.lfQuality = 2;
  m_textInfo.SetFaceName(u"Arial Black");
  m_textInfo.m_crText = QColor(255, 0, 0, 255);
  m_textInfo.m_crGradient = QColor(255, 0, 0);
  m_textInfo.m_crOutline1 = QColor(255, 255, 255);
  m_textInfo.m_crOutline2 = QColor(255, 0, 0);
  m_textInfo.m_nOutlineThickness1 = 4;
  m_textInfo.m_nTextEffect = WORDART_SINGLE_OUTLINE;

  m_history.Clear();
  m_strText.clear();
  m_strLine.clear();
  m_textInfo.m_strText.Empty();
  m_textSize = SIZE{0, 0};
  m_lineSize = SIZE{0, 0};
  m_rcTextBox = RECT{0, 0, 0, 0};
  m_points.clear();
  m_rcDetected = RECT{0, 0, m_nScreenWidth, m_nScreenHeight};
  resize(m_nScreenWidth, m_nScreenHeight);
  // The old tool was dropped above, so this makes the select tool. It has to follow the setting of
  // m_nTool.
  GetTool().SetCursor(*this);
  if (m_pToolbar) m_pToolbar->hide();
  SetDirty();
  // Called directly rather than left to the timer, so the first paint already finds a finished
  // composite.
  OnRedraw();
}

void CScreenCaptureWnd::CopyPicture(CQVMemDC& to, const CQVMemDC& from) {
  // One block copy of the pixel data.
  QImage& t = to.GetImage();
  const QImage& f = from.GetImage();
  // A different layout makes a plain memcpy wrong, so the target then becomes a deep copy of its
  // own.
  if (t.size() != f.size() || t.format() != f.format() || t.bytesPerLine() != f.bytesPerLine()) {
    t = f.copy();
    return;
  }
  // bits() detaches first: a picture still shared after ResetCapture gets its own pixels before
  // they are overwritten, and the others keep theirs. constBits() leaves the source attached.
  memcpy(t.bits(), f.constBits(), static_cast<size_t>(f.sizeInBytes()));
}

// Drops whatever was drawn since the snapshot was last brought up to date by a button release,
// CommitText, Undo or Reload.
void CScreenCaptureWnd::RestoreFromSnapshot() { CopyPicture(m_dcDrawing, m_dcSnapshot); }

void CScreenCaptureWnd::ClearSelection() {
  m_tracker.Clear();
  SetDirty();
  if (m_pToolbar) m_pToolbar->hide();
}

// Reads the drawing, not the composite, so shade, handles and magnifier stay out of the result.
// The rectangle is clipped to the screen first: {-5, 0, 100, 50} gives 100 by 50. If nothing is
// left the image is null and the clipboard is untouched.
QImage CScreenCaptureWnd::CopyRectToBitmap(const RECT& rIn, bool clipboard) {
  RECT r = rIn;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, m_nScreenWidth);
  r.bottom = std::min<LONG>(r.bottom, m_nScreenHeight);
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return QImage();
  QImage out = m_dcDrawing.GetImage().copy(ToQRect(r));
  if (clipboard) {
    QClipboard* cb = QGuiApplication::clipboard();
    // Offered as PNG and BMP, served while the program runs.
    cb->setImage(out);
    // setImage reports no failure, so the clipboard is read back to find out whether it took the
    // picture.
    const QMimeData* md = cb->mimeData();
    if (!md || !md->hasImage()) qv::UiMessageBox(this, qv::UiTr(QStringLiteral("Unable to set clipboard data")), QString(), qv::MB_ICONWARNING | qv::MB_TOPMOST);
  }
  return out;
}

QImage CScreenCaptureWnd::GetSelectionBitmap(bool clipboard) {
  // Text still being typed belongs in every result.
  CommitText();
  // With no selection the whole frozen screen is taken.
  RECT r = HasSelection() ? m_tracker.m_rect : RECT{0, 0, m_nScreenWidth, m_nScreenHeight};
  return CopyRectToBitmap(r, clipboard);
}

// Centres the toolbar 20 pixels below the selection, above it if there is no room, and at the
// screen's top as a last resort. On a screen 1080 high with a toolbar of 40, a selection from 100
// to 1050 gives 1070, which does not fit, so y becomes 100 - 40 - 20 = 40.
void CScreenCaptureWnd::PlaceToolbar() {
  if (!m_pToolbar || !HasSelection()) return;
  m_pToolbar->adjustSize();
  const int w = m_pToolbar->width(), h = m_pToolbar->height();
  const RECT& s = m_tracker.m_rect;
  int x = std::max<int>(0, s.left + ((s.right - s.left) - w) / 2);
  if (x + w > m_nScreenWidth) x = m_nScreenWidth - w;
  int y = s.bottom + 20;
  if (y + h > m_nScreenHeight) y = s.top - h - 20;
  if (y < 0) y = 0;
  m_pToolbar->setGeometry(x, y, w, h);
  m_pToolbar->show();
  m_pToolbar->raise();
}

// Changing m_nTool is enough to switch tools: the next call here replaces the cached one. That
// destroys the old tool with its state, so a reference must not be kept across a change.
CCaptureTool& CScreenCaptureWnd::GetTool() const {
  if (!m_pTool || m_pTool->Kind() != m_nTool) m_pTool = MakeCaptureTool(m_nTool);
  return *m_pTool;
}

void CScreenCaptureWnd::SetMosaicCursor(int size) {
  m_mosaicCursor.reset();
  QImage bmp = CreateMosaicCursorBitmap(size);
  QImage andMask, xorMask;
  // The masks serve as a check here; the cursor itself is made from the bitmap.
  if (!CreateIconMasks(bmp, &andMask, &xorMask)) {
    qv::UiMessageBox(this, QStringLiteral("Cannot create And and Xor masks...!"), QString(), qv::MB_ICONWARNING | qv::MB_TOPMOST);
  } else {
    // The hot spot is the middle of the ring, 10 for size 20, or the crossing point of the small
    // cross.
    const int hot = size > 15 ? size / 2 : 8;
    m_mosaicCursor = CreateCursorFromBitmap(bmp, hot, hot);
  }
  GetTool().SetCursor(*this);
}

// Averages the 10 by 10 cell at (x, y), counting just the pixels inside the image: at x = 1360 in
// a picture 1366 wide the cell is 6 wide, so the sums are divided by 60, not 100. A cell wholly
// outside gives black. The rows are read as 32-bit pixels, so the image must have such a format.
QRgb CScreenCaptureWnd::GetBlockAverageColor(const QImage& image, int x, int y) {
  const QRect cell = QRect(x, y, 10, 10).intersected(image.rect());
  if (cell.isEmpty()) return qRgb(0, 0, 0);
  long r = 0, g = 0, b = 0;
  for (int yy = cell.top(); yy <= cell.bottom(); ++yy) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(yy));
    for (int xx = cell.left(); xx <= cell.right(); ++xx) r += qRed(row[xx]), g += qGreen(row[xx]), b += qBlue(row[xx]);
  }
  const long n = static_cast<long>(cell.width()) * cell.height();
  return qRgb(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

// Cells sit on a grid of 10 fixed to the screen, so neighbouring blocks line up. Averages come
// from the snapshot, so passing over a place again within one stroke does not blur its own result.
void CScreenCaptureWnd::MosaicBlock(int size, int bx, int by) {
  QImage& d = m_dcDrawing.GetImage();
  const QRect block = QRect(bx, by, size, size).intersected(d.rect());
  if (block.isEmpty()) return;
  const QImage& snap = m_dcSnapshot.GetImage();
  for (int y = block.top(); y <= block.bottom(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(d.scanLine(y));
    for (int x = block.left(); x <= block.right(); ++x) {
      // The cell's corner gets the average and the other pixels copy it: (27, 34) reads (20, 30).
      // For a block that starts on the grid, going down and to the right writes the corner before
      // it is read.
      if (x % 10 == 0 && y % 10 == 0)
        row[x] = GetBlockAverageColor(snap, x, y) | 0xFF000000u;
      else
        row[x] = d.pixel(x - x % 10, y - y % 10);
    }
  }
}

// Returns a null image for empty text or a failed rendering; the callers test for that before
// drawing.
QImage CScreenCaptureWnd::RenderText(const CWordArtInfo& info) const {
  CKXImage pic;
  if (info.m_strText.IsEmpty() || !info.DrawEffectText(pic, true)) return QImage();
  return pic.ToQImage();
}

// Just the fill follows the current colour; the outline and gradient colours are left as they are.
void CScreenCaptureWnd::UpdateTextStyleColor() {
  m_textInfo.m_crText = QColor(m_color.rgbRed, m_color.rgbGreen, m_color.rgbBlue, 255);
}

void CScreenCaptureWnd::OnLButtonDown(POINT pt) {
  m_bLeftDown = true;
  m_bCaretActive = 0;
  m_points.clear();
  m_points.push_back(pt);
  m_ptStart = pt;
  m_ptCurrent = pt;
  s_ptImeComposition = pt;
  // Runs after the points and positions are set, so the tool finds them ready for this press.
  GetTool().Press(*this, pt);
  SetDirty();
}

void CScreenCaptureWnd::OnMouseMove(POINT pt, bool leftHeld) {
  // Updated on hovering too, since the magnifier, the window highlight and the place of the hint
  // depend on it.
  m_ptCurrent = pt;
  GetTool().Move(*this, pt, leftHeld);
  SetDirty();
}

void CScreenCaptureWnd::OnLButtonUp(POINT pt) {
  const bool wasDown = m_bLeftDown;
  m_bLeftDown = false;
  // A release whose press did not reach this view must not record a stroke.
  if (!wasDown) return;
  m_points.push_back(pt);
  RecordStroke();
  // Makes the finished stroke part of what RestoreFromSnapshot goes back to. Release comes after,
  // so what it draws is not in this copy.
  CopyPicture(m_dcSnapshot, m_dcDrawing);
  GetTool().Release(*this, pt);
  m_nHitHandle = -1;
  if (HasSelection()) {
    PlaceToolbar();
    m_bShowReadout = 0;
  }
  SetDirty();
}

// Gives the history what Undo needs to draw the stroke again: points, colour, width and tool.
// Strokes of a tool that does not record cannot be replayed.
void CScreenCaptureWnd::RecordStroke() {
  if (!GetTool().RecordsStrokes()) return;
  m_history.AddStroke(m_points.data(), static_cast<int>(m_points.size()), ToColorRef(m_color), m_nPenWidth, m_nTool);
}

// Draws the pending text into the drawing for good and clears the typing state. With nothing
// pending it returns at once, so GetSelectionBitmap can call it unconditionally.
void CScreenCaptureWnd::CommitText() {
  if (m_strText.empty()) return;
  m_textInfo.m_strText = m_strText.c_str();
  UpdateTextStyleColor();
  QImage text = RenderText(m_textInfo);
  if (!text.isNull()) {
    QPainter p(&m_dcDrawing.GetImage());
    p.drawImage(m_ptText.x, m_ptText.y, text);
  }
  CopyPicture(m_dcSnapshot, m_dcDrawing);
  // Must come before the string is emptied below, or the history would get an entry without its
  // text.
  m_history.AddText(m_textInfo, m_ptText);
  m_strText.clear();
  m_textInfo.m_strText.Empty();
  m_strLine.clear();
  m_textSize = SIZE{0, 0};
  m_lineSize = SIZE{0, 0};
  m_rcTextBox = RECT{0, 0, 0, 0};
  m_nSpaceWidth = 0;
  m_nTrailingSpaces = 0;
  SetDirty();
}

// Nothing is drawn backwards: the untouched screen is put back and the remaining entries are
// replayed in order. With three entries, the third is dropped and the first two are drawn again.
// Each replay uses a tool made for it, so the current tool stays as it is.
void CScreenCaptureWnd::Undo() {
  if (m_history.GetCount() == 0) return;
  CopyPicture(m_dcDrawing, m_history.m_dcOriginal);
  m_history.RemoveLast();
  for (const CSCHistoryData& e : m_history.Entries()) {
    MakeCaptureTool(e.m_nKind)->Replay(*this, e);
  }
  // Otherwise the next RestoreFromSnapshot would bring the undone step back.
  CopyPicture(m_dcSnapshot, m_dcDrawing);
  SetDirty();
}

// Goes back to the frozen screen. The history is emptied as well, so Undo cannot reverse this; the
// selection stays.
void CScreenCaptureWnd::Reload() {
  m_history.Clear();
  CopyPicture(m_dcDrawing, m_history.m_dcOriginal);
  CopyPicture(m_dcSnapshot, m_dcDrawing);
  SetDirty();
}

// Keeps three things in step: the whole text, its last line and the number of spaces at its end.
// The last two place the caret. Typing "ab" and two spaces leaves a count of 2.
void CScreenCaptureWnd::OnChar(char16_t ch) {
  // Text goes to the text tool only; other control characters are dropped.
  if (!GetTool().TakesText()) return;
  if (ch == 13) {
    m_strText += u"\n";
    m_strLine.clear();
    m_nTrailingSpaces = 0;
  } else if (ch == 8) {
    if (m_strText.empty()) return;
    const char16_t removed = m_strText.back();
    m_strText.pop_back();
    if (!m_strLine.empty()) m_strLine.pop_back();
    // Removing a line break makes the line before it the current one again: "ab\ncd" plus a break
    // goes back to the line "cd".
    if (removed == u'\n') {
      const size_t nl = m_strText.rfind(u'\n');
      m_strLine = nl == std::u16string::npos ? m_strText : m_strText.substr(nl + 1);
    }
    if (!m_strText.empty() && m_strText.back() == u'\n') m_strLine.assign(1, u'\n');
    // Counted afresh because a deletion can uncover earlier spaces: taking the b off "a  b" leaves
    // two.
    int n = 0;
    for (auto it = m_strText.rbegin(); it != m_strText.rend() && *it == u' '; ++it) ++n;
    m_nTrailingSpaces = n;
  } else if (ch < 32 || ch == 127) {
    return;
  } else {
    m_strText += ch;
    m_strLine += ch;
    if (ch == u' ')
      ++m_nTrailingSpaces;
    else
      m_nTrailingSpaces = 0;
  }
  m_textInfo.m_strText = m_strText.c_str();
  SetDirty();
}

void CScreenCaptureWnd::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return OnChar(13);
  if (e->key() == Qt::Key_Backspace) return OnChar(8);
  // Left to the base class, which ignores the event so that it goes on to the parent instead of
  // typing a letter.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return QWidget::keyPressEvent(e);
  const QString t = e->text();
  if (t.isEmpty()) return QWidget::keyPressEvent(e);
  for (QChar c : t) OnChar(c.unicode());
}

void CScreenCaptureWnd::inputMethodEvent(QInputMethodEvent* e) {
  // Text still being composed is not added; it counts once the input method commits it.
  for (QChar c : e->commitString()) OnChar(c.unicode());
  e->accept();
}

QVariant CScreenCaptureWnd::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The composition window sits just below the last press (the text box's bottom).
  if (query == Qt::ImCursorRectangle)  // the same value as the older ImMicroFocus
    return QRect(s_ptImeComposition.x, s_ptImeComposition.y + 10, 1, 1);
  // Input methods are switched off for tools that take no text.
  if (query == Qt::ImEnabled) return GetTool().TakesText();
  return QWidget::inputMethodQuery(query);
}

int CScreenCaptureWnd::CaretX() const { return m_ptText.x + m_lineSize.cx + m_nSpaceWidth * m_nTrailingSpaces; }

// Spans the last line, measured up from the bottom of the text: text at y 100 that is 60 high,
// with a line of 30, gives 130 to 160.
QRect CScreenCaptureWnd::CaretRect() const {
  const int bottom = m_ptText.y + m_textSize.cy;
  return QRect(QPoint(CaretX(), bottom - m_lineSize.cy), QPoint(CaretX() + 1, bottom));
}

// Shows the 50 by 50 pixels around the pointer four times enlarged, with size or position and
// colour below. Near the right or bottom edge the panel changes sides: on a width of 1920, x =
// 1800 puts its left at 1600 instead of 1820.
void CScreenCaptureWnd::DrawMagnifier(QPainter& p) {
  const int x = m_ptCurrent.x, y = m_ptCurrent.y, W = m_nScreenWidth, H = m_nScreenHeight;
  const QImage& drawing = m_dcDrawing.GetImage();
  // Taken from the drawing, so the shade does not falsify the colour. Outside the picture black
  // stands in.
  const QRgb c = drawing.rect().contains(x, y) ? drawing.pixel(x, y) : qRgb(0, 0, 0);
  QString text;
  if (HasSelection()) {
    const RECT& s = m_tracker.m_rect;
    text = QString::asprintf("W=%d H=%d\nRGB(%d,%d,%d)", int(s.right - s.left), int(s.bottom - s.top), qRed(c), qGreen(c), qBlue(c));
  } else {
    text = QString::asprintf("X=%d Y=%d\nRGB(%d,%d,%d)", x, y, qRed(c), qGreen(c), qBlue(c));
  }
  const int X0 = W - 200 < x + 20 ? x - 200 : x + 20;
  const int Y0 = H - 230 < y + 20 ? y - 230 : y + 20;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRect(QPoint(X0 - 1, Y0 - 1), QPoint(X0 + 201, Y0 + 201)));
  p.drawImage(QRect(X0, Y0, 200, 200), drawing, QRect(x - 25, y - 25, 50, 50));
  p.drawLine(X0 + 100, Y0 + 50, X0 + 100, Y0 + 150);
  p.drawLine(X0 + 50, Y0 + 100, X0 + 150, Y0 + 100);
  p.drawRect(QRect(QPoint(X0 - 1, Y0 + 201), QPoint(X0 + 201, Y0 + 241)));
  p.fillRect(QRect(QPoint(X0, Y0 + 202), QPoint(X0 + 200, Y0 + 240)), QColor(c));
  p.setPen(QColor(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)));
  p.drawText(QRect(QPoint(X0, Y0 + 202), QPoint(X0 + 201, Y0 + 251)), Qt::AlignHCenter | Qt::AlignTop, text);
  p.restore();
}

// Four strips that do not overlap, since a translucent fill laid twice would come out darker. On
// 1000 by 800 with {100, 200, 400, 500}, the top is 200 high, the bottom 300, the left 100 wide
// and the right 600, both sides 300 high.
void CScreenCaptureWnd::ShadeOutside(QPainter& p, const RECT& r) const {
  const int W = m_nScreenWidth, H = m_nScreenHeight;
  const QColor shade(0, 0, 0, 0x5C);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(0, 0, W, std::max<LONG>(0, r.top)), shade);
  p.fillRect(QRect(0, r.bottom, W, std::max<LONG>(0, H - r.bottom)), shade);
  p.fillRect(QRect(0, r.top, std::max<LONG>(0, r.left), r.bottom - r.top), shade);
  p.fillRect(QRect(r.right, r.top, std::max<LONG>(0, W - r.right), r.bottom - r.top), shade);
  p.restore();
}

QRect CScreenCaptureWnd::HintRect() const {
  // Font and wrapping must match DrawHint's, or the text would not fit the box measured here.
  QFont f = font();
  f.setPointSize(11);
  const QFontMetrics fm(f);
  // Wrapped when the screen is narrower than the line.
  const int room = std::max(100, m_nScreenWidth - 72);
  const QSize text = fm.boundingRect(QRect(0, 0, std::min(room, fm.horizontalAdvance(HintText()) + 4), 0),
                                     Qt::AlignCenter | Qt::TextWordWrap, HintText()).size();
  // Leaves 16 pixels at each side and 8 above and below, the same margins DrawHint takes off
  // again.
  const QSize box(text.width() + 32, text.height() + 16);
  QRect r(QPoint((m_nScreenWidth - box.width()) / 2, 24), box);
  // Out of the way of the pointer and its magnifier.
  if (r.adjusted(-222, -262, 20, 20).contains(m_ptCurrent.x, m_ptCurrent.y))
    r.moveBottom(m_nScreenHeight - 25);
  return r;
}

QString CScreenCaptureWnd::HintText() {
  return qv::UiTr(QStringLiteral("Drag to select an area, or click to take the highlighted window. Esc to cancel."));
}

void CScreenCaptureWnd::DrawHint(QPainter& p) {
  QFont f = font();
  f.setPointSize(11);
  const QRect r = HintRect();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 0xB4));
  p.drawRoundedRect(r, 6, 6);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r.adjusted(16, 8, -16, -8), Qt::AlignCenter | Qt::TextWordWrap, HintText());
  p.restore();
}

// Highlights what is under the pointer while nothing is selected, and leaves its rectangle in
// m_rcDetected. With no match nothing is shaded.
void CScreenCaptureWnd::DetectWindow(QPainter& p) {
  const int x = m_ptCurrent.x, y = m_ptCurrent.y, W = m_nScreenWidth, H = m_nScreenHeight;
  // The last pixel row and column are the screen's edges.
  const bool edge = x <= 0 || y <= 0 || x >= W - 1 || y >= H - 1;
  bool found = false;
  if (edge) {
    m_rcDetected = RECT{0, 0, W, H};
    found = true;
  } else {
    for (const QRect& w : m_windows) {
      m_rcDetected = ToRect(w);
      // The first match wins, so for overlapping windows the list must have the front one first.
      if (w.contains(x, y)) {
        found = true;
        break;
      }
    }
  }
  if (!found) return;
  const RECT& r = m_rcDetected;
  p.save();
  ShadeOutside(p, r);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(0x1D, 0xBC, 0xDE, 0xC8), 10));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
  p.restore();
}

// Builds the composite anew from the drawing, so overlays do not pile up or get into the result.
// The order counts: the shade goes down before the tracker, whose handles would otherwise be
// darkened, and the magnifier comes after both.
void CScreenCaptureWnd::OnRedraw() {
  CopyPicture(m_dcComposite, m_dcDrawing);
  QPainter p(&m_dcComposite.GetImage());
  // Pending text, recoloured with the current colour.
  if (!m_strText.empty()) {
    UpdateTextStyleColor();
    m_textInfo.m_strText = m_strText.c_str();
    // Rendering is repeated just when text or style has changed, as mouse moves alone also lead
    // here.
    if (m_renderedText.isNull() || m_renderedInfo != m_textInfo) {
      m_renderedText = RenderText(m_textInfo);
      m_renderedInfo = m_textInfo;
    }
    const QImage& text = m_renderedText;
    if (!text.isNull()) p.drawImage(m_ptText.x, m_ptText.y, text);
    m_textSize = SIZE{text.width(), text.height()};
  } else {
    m_textSize = SIZE{0, 0};
  }
  // The line is measured without its trailing spaces: the caret adds those.
  std::u16string line = m_strLine;
  while (!line.empty() && line.back() == u' ') line.pop_back();
  m_lineSize = line.empty() || line == u"\n" ? SIZE{0, 0} : m_textInfo.GetTextSize(line.c_str());
  if (m_lineSize.cy == 0) {
    // A space's width is the difference between "w w" and "ww": 70 against 60 gives 10.
    m_nSpaceWidth = m_textInfo.GetTextSize(u"w w").cx - m_textInfo.GetTextSize(u"ww").cx;
    // An empty last line still needs room, so one line height is added and the caret has a place
    // to stand after Enter or before the first letter.
    m_textSize.cy += m_textInfo.GetTextSize(u"w w").cy;
    m_lineSize = SIZE{0, m_textInfo.GetTextSize(u"ww").cy};
  } else if (m_nSpaceWidth == 0) {
    // Kept until it is set to 0 again, as CommitText and ResetCapture do.
    m_nSpaceWidth = m_textInfo.GetTextSize(u"w w").cx - m_textInfo.GetTextSize(u"ww").cx;
  }
  if (m_bCaretActive || !m_strText.empty())
    m_rcTextBox = RECT{m_ptText.x, m_ptText.y, m_ptText.x + m_textSize.cx, m_ptText.y + m_textSize.cy};
  else
    m_rcTextBox = RECT{0, 0, 0, 0};
  // A caret without text has a box of zero width, so no dashed frame appears yet.
  if (m_rcTextBox.right > m_rcTextBox.left && GetTool().TakesText()) {
    QPen dash(QColor(0, 0, 0, 0xC8), 2, Qt::DashLine);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(m_rcTextBox.left, m_rcTextBox.top), QPoint(m_rcTextBox.right, m_rcTextBox.bottom)));
    s_ptImeComposition.y = m_rcTextBox.bottom;
  }
  if (HasSelection()) {
    // What the capture leaves out is shown darkened.
    ShadeOutside(p, m_tracker.m_rect);
    m_tracker.Draw(&p);
  }
  if (m_bShowReadout) DrawMagnifier(p);
  if (!HasSelection()) {
    DetectWindow(p);
    DrawHint(p);
  }
  p.end();
  update();
}

void CScreenCaptureWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, m_dcComposite.GetImage());
  // The caret is drawn here and not in the composite, so a blink costs a repaint but no rebuild.
  if (m_bCaretOn && GetTool().TakesText() && m_bCaretActive) {
    p.setPen(QPen(Qt::black, 1));
    const QRect c = CaretRect();
    p.drawLine(c.left(), c.top(), c.left(), c.bottom());
    p.drawLine(c.left() + 1, c.top(), c.left() + 1, c.bottom());
  }
}

LRESULT CScreenCaptureWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    if (wParam == kCaretTimer && GetTool().TakesText()) {
      m_bCaretOn.exchange(m_bCaretOn ? 0 : 1);
      update();
    } else if (wParam == kRedrawTimer && m_bDirty.exchange(0)) {
      PostMessage(WM_SC_REDRAW);
    }
    return 0;
  }
  if (msg == WM_SC_REDRAW) {
    OnRedraw();
    return 0;
  }
  return qv::CView::WindowProc(msg, wParam, lParam);
}

void CScreenCaptureWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Without focus the typed characters and the input method would not reach this view.
  setFocus();
  OnLButtonDown(POINT{e->pos().x(), e->pos().y()});
}

void CScreenCaptureWnd::mouseMoveEvent(QMouseEvent* e) {
  // A drag counts as held just when its press arrived here; one begun elsewhere is treated as
  // hovering.
  OnMouseMove(POINT{e->pos().x(), e->pos().y()}, (e->buttons() & Qt::LeftButton) && m_bLeftDown);
}

void CScreenCaptureWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  OnLButtonUp(POINT{e->pos().x(), e->pos().y()});
}
