/*
 * Provides two windows over the primary screen: one to pick a region, one to mark it while it is
 * recorded. The picker shows a still picture of the screen, and Press, MoveTo and Release turn a
 * drag into a rectangle for onRegion. The frame window is cut by a mask to four corner marks.
 * PlaceFrame, ShowFrame and PaintFrame queue their window work, so another thread may call them,
 * while MoveFrame reports a dragged frame back to the engine. Rectangles are in screen pixels with
 * right and bottom included; Qt's logical units appear only at the edges.
 */
#include "recorder/region_windows.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTransform>

#include <algorithm>

#include "recorder/engine/record_engine.h"

namespace {

double Ratio() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->devicePixelRatio() : 1.0;
}

QRect PrimaryGeometry() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1, 1);
}

// Pixels of the screen to the window's logical coordinates.
QRegion ToLogical(const QRegion& pixels) {
  const double r = Ratio();
  if (r == 1.0) return pixels;
  QRegion out;
  for (const QRect& px : pixels) {
    // Rounds outwards so that no marked pixel is lost. At ratio 1.5, pixel 10 alone becomes the
    // logical columns 6 to 7: 10 / 1.5 is cut to 6, and 11 / 1.5 + 0.999 is cut to 8, less 1.
    out += QRect(QPoint(static_cast<int>(px.left() / r), static_cast<int>(px.top() / r)),
                 QPoint(static_cast<int>((px.right() + 1) / r + 0.999) - 1, static_cast<int>((px.bottom() + 1) / r + 0.999) - 1));
  }
  return out;
}

void Normalise(RECT& r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

// Inverts a bar with the backward-diagonal hatch: hatch pixels are turned by
// the hatch colour, the others by white, as a pattern inversion does.
void InvertBar(QImage& img, const QRect& bar) {
  // Clipped to the picture, as scanLine must not be asked for a row outside it.
  const QRect r = bar.intersected(img.rect());
  const QRgb hatch = CRegionPicker::kHatch;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      // The line moves one pixel left with each row: x is 7, 15, 23 in row 0 and 6, 14, 22 in row
      // 1.
      const bool line = (x + y) % 8 == 7;
      row[x] = 0xFF000000u | ((row[x] ^ (line ? hatch : 0xFFFFFFu)) & 0xFFFFFFu);
    }
  }
}

}  // namespace

QSize PrimaryScreenPixels() {
  const QRect g = PrimaryGeometry();
  const double r = Ratio();
  // Qt gives logical sizes; 1536 at ratio 1.25 is 1920 pixels, and 0.5 rounds to the nearest.
  return QSize(static_cast<int>(g.width() * r + 0.5), static_cast<int>(g.height() * r + 0.5));
}

// Region picker ---------------------------------------------------------------------

CRegionPicker::CRegionPicker(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint),
      m_screen(PrimaryScreenPixels()) {
  setWindowTitle(QStringLiteral("Title"));
  setCursor(Qt::CrossCursor);
  // paintEvent covers the whole window, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(PrimaryGeometry());
}

void CRegionPicker::ShowPicker() {
  QScreen* s = QGuiApplication::primaryScreen();
  // Taken before show, or the picker would be in its own picture.
  m_shot = s ? s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
  // A failed grab or one of another size is laid on black, so the picture has the size measured in
  // the constructor.
  if (m_shot.size() != m_screen) {
    QImage full(m_screen, QImage::Format_RGB32);
    full.fill(Qt::black);
    if (!m_shot.isNull()) QPainter(&full).drawImage(0, 0, m_shot);
    m_shot = full;
  }
  m_dragging = false;
  m_sel = RECT{};
  setGeometry(PrimaryGeometry());
  show();
  raise();
  activateWindow();
  // Bypassing the window manager, the window gets the keys only by asking.
  grabKeyboard();
  update();
}

QString CRegionPicker::LabelText(const RECT& r) {
  return QStringLiteral("X : %1  Y : %2  W : %3  H : %4")
      .arg(r.left)
      .arg(r.top)
      .arg(r.right - r.left + 1)
      .arg(r.bottom - r.top + 1);
}

QPoint CRegionPicker::LabelOrigin(const RECT& r) const {
  const int th = QFontMetrics(font()).height();
  // Above the selection when there is room, else below it. With a text height of 16, a top of 100
  // puts the label at 79, while a top of 10 with a bottom of 200 puts it at 205.
  const int y = r.top >= th + 5 ? r.top - (th + 5) : r.bottom + 5;
  return QPoint(r.left + 10, y);
}

void CRegionPicker::DrawSelection(QImage& img, const RECT& r) const {
  // A press without a move has no extent yet and gets neither bars nor label.
  if (r.right <= r.left || r.bottom <= r.top) return;
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  InvertBar(img, QRect(r.left, r.top, w, 3));
  // The side bars leave out the rows of the top and bottom bars, because a pixel inverted twice
  // would look untouched.
  InvertBar(img, QRect(r.left, r.top + 3, 3, h - 6));
  InvertBar(img, QRect(r.right - 3, r.top + 3, 3, h - 6));
  InvertBar(img, QRect(r.left, r.bottom - 3, w, 3));

  const QString text = LabelText(r);
  const QFontMetrics fm(font());
  const int tw = fm.horizontalAdvance(text);
  const int th = fm.height();
  const QPoint o = LabelOrigin(r);
  QPainter p(&img);
  p.setFont(font());
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  // The half pixels put the one-pixel border on pixel centres, which keeps it sharp with
  // antialiasing.
  p.drawRoundedRect(QRectF(r.left + 6.5, o.y() - 3.5, tw + 7, th + 7), 5, 5);
  p.setPen(QColor(kLabelInk));
  p.drawText(QRect(o.x(), o.y(), tw + 1, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QImage CRegionPicker::Composed() const {
  // The copy shares its pixels until it is drawn on, so m_shot stays clean for the next paint.
  QImage img = m_shot;
  if (m_dragging) DrawSelection(img, m_sel);
  return img;
}

QPoint CRegionPicker::ToPixels(QPoint logical) const {
  const double r = Ratio();
  const QPoint g = mapToGlobal(logical);
  return QPoint(static_cast<int>(g.x() * r), static_cast<int>(g.y() * r));
}

void CRegionPicker::Press(QPoint p) {
  m_anchor = POINT{p.x(), p.y()};
  m_sel = RECT{p.x(), p.y(), p.x(), p.y()};
  m_dragging = true;
  update();
}

void CRegionPicker::MoveTo(QPoint p) {
  if (!m_dragging) return;
  RECT s{m_anchor.x, m_anchor.y, p.x(), p.y()};
  // Width and height stay even.
  if ((p.x() - m_anchor.x - 1) % 2 != 0) s.right = p.x() - 1;
  // From an anchor at 10 to 110 the far edge becomes 109, an extent of 100. The test is for not
  // zero because the remainder is -1 when dragging up or left: from 100 to 50 the edge becomes 49,
  // an extent of 52.
  if ((p.y() - m_anchor.y - 1) % 2 != 0) s.bottom = p.y() - 1;
  Normalise(s);
  m_sel = s;
  update();
}

// Ends a pick either way. The keyboard grabbed in ShowPicker must be given back here, or other
// windows would get no keys.
void CRegionPicker::EndPick() {
  Normalise(m_sel);
  m_last = m_sel;
  m_dragging = false;
  releaseKeyboard();
  hide();
}

void CRegionPicker::Release() {
  if (!m_dragging) return;
  EndPick();
  // A plain click closes the picker but keeps the earlier region. The callback comes after hide,
  // so it runs with the picker out of the way.
  if (m_last.right > m_last.left && m_last.bottom > m_last.top && onRegion) onRegion(m_last);
}

// onRegion is not called, so the earlier region stays in force.
void CRegionPicker::Escape() { EndPick(); }

void CRegionPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double r = Ratio();
  // Undoes Qt's scaling, so one pixel of the picture falls on one pixel of the screen.
  p.scale(1 / r, 1 / r);
  p.drawImage(0, 0, Composed());
}

void CRegionPicker::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Press(ToPixels(e->pos()));
}

void CRegionPicker::mouseMoveEvent(QMouseEvent* e) { MoveTo(ToPixels(e->pos())); }

void CRegionPicker::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Release();
}

void CRegionPicker::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) Escape();
  else QWidget::keyPressEvent(e);
}

// Region frame ------------------------------------------------------------------------

CFlashingWnd::CFlashingWnd(CRecordEngine* engine, QSize screenPixels)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      m_engine(engine),
      m_screen(screenPixels) {
  setWindowTitle(QStringLiteral("Recording......"));
  // Showing the marks must not take the focus from the program being recorded.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::SizeAllCursor);
  setGeometry(PrimaryGeometry());
  // No marks until a region is placed.
  setMask(QRegion(0, 0, 1, 1));
}

// The marks lie wholly outside the region, so they do not cover what it holds. For 100, 100, 499,
// 399 the outer box runs from 92 to 506 across, and the hole is exactly 100 to 499. The next two
// cuts remove the middle of the sides and leave the corners. With W or H at 35 or less the
// matching cut is empty and those sides stay whole.
QRegion CFlashingWnd::MarksRegion(const RECT& f) {
  const int W = f.right - f.left;
  const int H = f.bottom - f.top;
  // Windows-style rectangles (right and bottom outside) turned into Qt's.
  auto rect = [](int l, int t, int r, int b) { return QRegion(l, t, std::max(0, r - l), std::max(0, b - t)); };
  QRegion marks = rect(0, 0, W + 16, H + 16);
  marks -= rect(8, 8, W + 9, H + 9);
  marks -= rect(0, 24, W + 16, H - 11);
  marks -= rect(24, 0, W - 11, H + 16);
  marks.translate(f.left - 8, f.top - 8);
  return marks;
}

void CFlashingWnd::ApplyFrame(const RECT& f) {
  m_frame = f;
  QRegion marks = ToLogical(MarksRegion(f));
  // Qt takes an empty mask as no mask, and the window would then cover the whole screen; one pixel
  // stands in for it.
  setMask(marks.isEmpty() ? QRegion(0, 0, 1, 1) : marks);
  update();
}

void CFlashingWnd::PlaceFrame(LONG left, LONG top, LONG width, LONG height) {
  {
    std::lock_guard<std::mutex> lock(m_placeLock);
    m_placed = RECT{left, top, left + width - 1, top + height - 1};
  }
  QMetaObject::invokeMethod(this, [this] {
    RECT f;
    {
      std::lock_guard<std::mutex> lock(m_placeLock);
      // Reads the latest place and not the one of its own call, so several waiting calls all end
      // at the newest position.
      f = m_placed;
    }
    ApplyFrame(f);
  }, Qt::QueuedConnection);
}

void CFlashingWnd::ShowFrame() {
  QMetaObject::invokeMethod(this, [this] {
    // A recording that ended before its marks came up leaves them hidden.
    if (m_engine && !m_engine->IsRecording()) return;
    show();
    raise();
  }, Qt::QueuedConnection);
}

void CFlashingWnd::PaintFrame(COLORREF colour) {
  m_colour = colour;
  // One repaint queued at a time; it paints the latest colour.
  if (m_paintPosted.exchange(true)) return;
  QMetaObject::invokeMethod(this, [this] {
    // Cleared before painting, so a colour set during the repaint queues another one.
    m_paintPosted = false;
    repaint();
  }, Qt::QueuedConnection);
}

void CFlashingWnd::MoveFrame(int dx, int dy) {
  const RECT old = m_frame;
  const LONG w = old.right - old.left;
  const LONG h = old.bottom - old.top;
  RECT f{old.left + dx, old.top + dy, old.right + dx, old.bottom + dy};
  // Pushed back as a whole, keeping its size. On a screen 1920 wide, a frame from 1800 to 1899
  // moved by 50 would end at 1949 and is set to 1820 to 1919.
  if (f.left < 0) { f.left = 0; f.right = w; }
  if (f.top < 0) { f.top = 0; f.bottom = h; }
  if (f.right > m_screen.width() - 1) { f.right = m_screen.width() - 1; f.left = f.right - w; }
  if (f.bottom > m_screen.height() - 1) { f.bottom = m_screen.height() - 1; f.top = f.bottom - h; }
  ApplyFrame(f);
  if (m_engine) m_engine->MoveRegion(f);
}

void CFlashingWnd::paintEvent(QPaintEvent*) {
  const COLORREF c = m_colour;
  // COLORREF holds red in the lowest byte, so 0x0000FF is red.
  QPainter(this).fillRect(rect(), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
}

void CFlashingWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_dragging = true;
  m_dragStart = e->globalPos();
  // The pointer soon leaves the narrow marks, and the grab makes sure the release still arrives
  // here.
  grabMouse();
}

void CFlashingWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !m_dragging) return;
  m_dragging = false;
  releaseMouse();
  const double r = Ratio();
  // The frame moves once, at the release, by the whole distance turned into pixels.
  const QPoint d = e->globalPos() - m_dragStart;
  MoveFrame(static_cast<int>(d.x() * r), static_cast<int>(d.y() * r));
}
