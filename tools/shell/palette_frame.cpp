/*
 * Runs the editor's floating palette window and paints the soft shadow that lies under it as a
 * separate window. The frame reports its moves, resizes, shows, hides and activation changes to
 * the shadow through Reposition, which copies the frame's geometry and then fixes the stacking
 * order with xcb. A short timer in the shadow repeats that work for a while, because the window
 * manager acts in its own time. Mouse events in the caption either drag the frame or, on the
 * glyph, ask the hosted bar for another column count and resize the frame to its new hint. The
 * shadow has no Qt parent, so the frame must move, hide and delete it itself.
 */
#include "tools/shell/palette_frame.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QX11Info>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/skin.h"
#include "platform/ui/toolbar_images.h"

// The sequence is 2, 3, 4, 5 and then 2 again: for 5, 5 + 1 = 6 is above 5, so 2 comes back.
int NextPaletteColumnCount(int columns) { return columns + 1 > 5 ? 2 : columns + 1; }

// The platform is tested first, so the compositing query is made only on X11; elsewhere the answer
// is false.
bool LayeredWindowsAvailable() {
  if (!QX11Info::isPlatformX11() || !QX11Info::isCompositingManagerRunning()) return false;
  QScreen* s = QGuiApplication::primaryScreen();
  return s && s->depth() > 8;
}

namespace {

// The window directly under the root that holds w (its window manager's frame).
xcb_window_t TopLevelOf(QWidget* w) {
  // Climbs parent by parent until the parent is the root. An unframed window is returned as it is;
  // a failed query ends the climb at the window reached so far.
  xcb_connection_t* c = QX11Info::connection();
  xcb_window_t win = static_cast<xcb_window_t>(w->winId());
  // The limit of 16 levels bounds the number of round trips to the X server, since each level
  // costs one.
  for (int depth = 0; depth < 16; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, win), nullptr);
    if (!tree) return win;
    xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_WINDOW_NONE) return win;
    win = parent;
  }
  return win;
}

}  // namespace

// Shadow ---------------------------------------------------------------------

CShadowWnd::CShadowWnd(QWidget* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      m_owner(owner) {
  setObjectName(QStringLiteral("BCGPShadowWnd"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_X11DoNotAcceptFocus);
  // Asked once: the answer holds for the life of the shadow, while OnCapture asks again at each
  // drag.
  m_bEnabled = LayeredWindowsAvailable();
  // With one tick each 150 ms, a watch of 10000 ms makes about 66 checks before it stops itself.
  m_stackWatch.setInterval(150);
  connect(&m_stackWatch, &QTimer::timeout, this, [this] {
    if (!isVisible() || !m_owner || !m_owner->isVisible() || m_sinceReposition.elapsed() > kStackWatchMs) {
      m_stackWatch.stop();
      return;
    }
    // The frame's decoration may arrive late too.
    QRect r = m_owner->frameGeometry().adjusted(-kMarginLeft, -kMarginTop, kMarginRight, kMarginBottom);
    if (geometry() != r) setGeometry(r);
    if (!IsJustBelowOwner()) Restack();
  });
}

// Can be called on any change of the frame: the owner's visibility is tested here, so a call with
// true for a hidden frame still hides the shadow.
void CShadowWnd::Reposition(bool visible) {
  if (!m_bEnabled || !visible || !m_owner || !m_owner->isVisible()) {
    m_stackWatch.stop();
    hide();
    return;
  }
  // An owner of 100 x 80 at (10, 10) gives a shadow of 104 x 87 at (8, 8), with the deeper margin
  // at the bottom.
  QRect r = m_owner->frameGeometry().adjusted(-kMarginLeft, -kMarginTop, kMarginRight, kMarginBottom);
  setGeometry(r);
  if (!isVisible()) QWidget::show();
  Restack();
  // Each reposition starts the 10 seconds anew, so a frame that keeps moving keeps being watched.
  m_sinceReposition.restart();
  if (QX11Info::isPlatformX11() && !m_stackWatch.isActive()) m_stackWatch.start();
}

void CShadowWnd::Restack() {
  // Directly below the owner in the stacking order.
  if (!QX11Info::isPlatformX11() || !m_owner) return;
  xcb_connection_t* c = QX11Info::connection();
  // The values must stand in the order of their mask bits, sibling before stack mode, as the X
  // protocol reads them.
  const uint32_t values[] = {TopLevelOf(m_owner), XCB_STACK_MODE_BELOW};
  xcb_configure_window(c, static_cast<xcb_window_t>(winId()), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                       values);
  // xcb only queues requests; without the flush the new order could wait for some later call.
  xcb_flush(c);
}

// The shadow bypasses the window manager and so stays a direct child of the root: its own id is
// looked up, but for the owner the frame around it.
bool CShadowWnd::IsJustBelowOwner() const {
  if (!QX11Info::isPlatformX11() || !m_owner) return false;
  xcb_connection_t* c = QX11Info::connection();
  xcb_window_t owner = TopLevelOf(m_owner);
  xcb_window_t self = static_cast<xcb_window_t>(winId());
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(QX11Info::appRootWindow())), nullptr);
  if (!tree) return false;
  // Children come bottom to top.
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  int n = xcb_query_tree_children_length(tree);
  bool below = false;
  // Stops one short of the end so that kids[i + 1] exists. A shadow that is topmost therefore
  // counts as not below.
  for (int i = 0; i + 1 < n; ++i)
    if (kids[i] == self) {
      below = kids[i + 1] == owner;
      break;
    }
  std::free(tree);
  return below;
}

QImage CShadowWnd::RenderShadow(const QSize& size) const {
  // The rings are drawn opaque over each other, then shown at the shadow's alpha.
  QImage rings(size, QImage::Format_ARGB32_Premultiplied);
  rings.fill(Qt::transparent);
  {
    QPainter p(&rings);
    // The widest margin sets the number of rings: 5 here.
    const int n = std::max({kMarginLeft, kMarginTop, kMarginRight, kMarginBottom});
    QRect ring(QPoint(0, 0), size);
    for (int i = 0; i < n && ring.width() > 0 && ring.height() > 0; ++i) {
      // Blends from the outer to the inner colour: with 0, 160 and n = 5 the rings get 0, 32, 64,
      // 96 and 128.
      auto channel = [&](int outer, int inner) { return outer + i * (inner - outer) / n; };
      QColor c(channel(m_clrOuter.red(), m_clrInner.red()), channel(m_clrOuter.green(), m_clrInner.green()),
               channel(m_clrOuter.blue(), m_clrInner.blue()));
      // The pen is 2 pixels wide but the rectangle shrinks by 1 on each side, so neighbouring
      // rings overlap and leave no gaps.
      QPen pen(c, 2);
      pen.setJoinStyle(Qt::MiterJoin);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      // A 2-pixel pen along the inside of the ring's rectangle.
      QRectF r = QRectF(ring).adjusted(1, 1, -1, -1);
      if (kRadius > 0)
        p.drawRoundedRect(r, kRadius, kRadius);
      else
        p.drawRect(r);
      ring.adjust(1, 1, -1, -1);
    }
  }
  // Alpha is replaced below, which needs colours that are not premultiplied; the image is
  // converted back afterwards for painting.
  QImage img = rings.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      // Pixels no ring touched stay fully transparent, such as those outside the rounded corners.
      if (qAlpha(row[x])) row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), kAlpha);
    }
  }
  img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  // Nothing shows where the owner is.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  QSize ownerSize = m_owner ? m_owner->frameGeometry().size()
                            : size - QSize(kMarginLeft + kMarginRight, kMarginTop + kMarginBottom);
  p.fillRect(QRect(QPoint(kMarginLeft, kMarginTop), ownerSize), Qt::transparent);
  return img;
}

void CShadowWnd::paintEvent(QPaintEvent*) {
  if (!m_bEnabled) return;
  QPainter p(this);
  // Source mode replaces the window's pixels, alpha included, instead of blending over what is
  // there.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, RenderShadow(size()));
}

// Palette frame ----------------------------------------------------------------

CPaletteMiniFrame::CPaletteMiniFrame(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("PaletteMiniFrame"));
  QImage glyph(qv::ImageResourcePath(199));
  if (!glyph.isNull()) {
    // White is the glyph's transparent colour.
    glyph = glyph.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyph.height(); ++y)
      for (int x = 0; x < glyph.width(); ++x)
        if ((glyph.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) glyph.setPixel(x, y, 0);
    m_glyph = QPixmap::fromImage(glyph);
  }
  // Must be set before GetMinSize, which derives the smallest size from it: 24 + 23 = 47 each way.
  m_nCaptionHeight = 16 + 8;
  setMinimumSize(GetMinSize());
  m_shadow = new CShadowWnd(this);
}

// The shadow is a parentless top-level window, so Qt does not delete it along with the frame.
CPaletteMiniFrame::~CPaletteMiniFrame() { delete m_shadow; }

void CPaletteMiniFrame::SetBar(QWidget* bar, IPaletteBar* columns) {
  m_bar = bar;
  m_columns = columns;
  if (bar) {
    bar->setParent(this);
    bar->show();
    QSize hint = bar->sizeHint();
    // The caption is added to the bar's height: a hint of 60 x 200 makes a frame of 60 x 224.
    resize(std::max(hint.width(), GetMinSize().width()), std::max(hint.height() + m_nCaptionHeight, GetMinSize().height()));
  }
  // A resize to the size the frame already has brings no resizeEvent, so the new bar is placed
  // here explicitly.
  Layout();
}

void CPaletteMiniFrame::Layout() {
  if (m_bar) m_bar->setGeometry(0, m_nCaptionHeight, width(), height() - m_nCaptionHeight);
}

// For a frame 100 wide with a 24 caption, the stored rectangle starts at (78, 3) and the returned
// one at (81, 5), 14 x 14.
QRect CPaletteMiniFrame::GetCaptionButtonRect() const {
  QRect stored(width() - 22, (m_nCaptionHeight - 14) / 2 - 2, 14, 14);
  return stored.translated(3, 2);
}

void CPaletteMiniFrame::OnCaptionButton() {
  if (!m_columns) return;
  // The count changes first, since the size hint read below is that of the new arrangement.
  m_columns->SetColumnCount(NextPaletteColumnCount(m_columns->GetColumnCount()));
  if (m_bar) {
    QSize hint = m_bar->sizeHint();
    resize(std::max(hint.width(), GetMinSize().width()), std::max(hint.height() + m_nCaptionHeight, GetMinSize().height()));
  }
}

void CPaletteMiniFrame::OnCapture(bool dragging) {
  m_dragging = dragging;
  if (LayeredWindowsAvailable()) setWindowOpacity(dragging ? 127 / 255.0 : 1.0);
}

void CPaletteMiniFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const qv::GlobalColors& g = qv::GetGlobalColors();
  p.fillRect(rect(), g.clrBarFace);
  p.fillRect(QRect(0, 0, width(), m_nCaptionHeight), g.clrHeaderBk);
  if (!m_glyph.isNull()) {
    QRect b = GetCaptionButtonRect();
    p.drawPixmap(b.center() - QPoint(m_glyph.width() / 2, m_glyph.height() / 2), m_glyph);
  }
  p.setPen(g.clrBarBorder);
  // A one-pixel outline falls just past the right and bottom of its rectangle, so one pixel is
  // taken off to keep it inside.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CPaletteMiniFrame::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || e->pos().y() >= m_nCaptionHeight) return QWidget::mousePressEvent(e);
  // A press on the glyph starts no drag; the click is carried out on release.
  if (GetCaptionButtonRect().contains(e->pos())) return;
  // The whole caption (and no border) drags the frame.
  m_dragOffset = e->globalPos() - frameGeometry().topLeft();
  OnCapture(true);
}

void CPaletteMiniFrame::mouseMoveEvent(QMouseEvent* e) {
  if (m_dragging) move(e->globalPos() - m_dragOffset);
}

void CPaletteMiniFrame::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // A release that ends a drag stops here, so letting go over the glyph does not also change the
  // columns.
  if (m_dragging) {
    OnCapture(false);
    return;
  }
  if (e->pos().y() < m_nCaptionHeight && GetCaptionButtonRect().contains(e->pos())) OnCaptionButton();
}

void CPaletteMiniFrame::mouseDoubleClickEvent(QMouseEvent*) {}  // no docking by double click

void CPaletteMiniFrame::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  m_shadow->Reposition(true);
}

void CPaletteMiniFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Layout();
  m_shadow->Reposition(true);
}

void CPaletteMiniFrame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  m_shadow->Reposition(true);
}

bool CPaletteMiniFrame::event(QEvent* e) {
  // The base class handles the event first, so the shadow is restacked after the frame has reacted
  // to it.
  bool r = QWidget::event(e);
  // Activation raises the frame; the shadow goes back under it.
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) m_shadow->Reposition(true);
  return r;
}

void CPaletteMiniFrame::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  m_shadow->Reposition(false);
}
