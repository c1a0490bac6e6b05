// The viewer window's input: pointer, wheel, keys and touch.
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

#include "browser/quorvane_shows_app.h"
#include "browser/viewer/navigation_bar.h"
#include "browser/viewer/pic_full_frame.h"
#include "browser/viewer/pic_full_wnd.h"
#include "core/nrcore.h"

void CPicFullWnd::ApplyCursor() {
  switch (m_cursorKind) {
    case CURSOR_PREV: setCursor(Qt::PointingHandCursor); break;
    case CURSOR_NEXT: setCursor(Qt::PointingHandCursor); break;
    case CURSOR_HAND: setCursor(m_panning ? Qt::ClosedHandCursor : Qt::OpenHandCursor); break;
    default: unsetCursor(); break;
  }
}

// Hovering, panning and pressing are told apart here. With the left button up the move picks the
// cursor and may bring the bar back. With it down it pans, or starts a file drag once the pointer
// leaves the window.
void CPicFullWnd::mouseMoveEvent(QMouseEvent* e) {
  // With more than one finger down OnTouch does the zooming, and a mouse move made from the touch
  // would pan at the same time.
  if (m_multiContact) return;
  const QPoint pt = e->pos();
  ST_PicSlot& s = *m_cur;
  if (!(e->buttons() & Qt::LeftButton)) {
    m_buttonDown = false;
    // In full screen the hidden bar comes back at the edge the pointer reaches.
    CNavigationBar* bar = m_frame ? m_frame->GetNavigationBar() : nullptr;
    if (IsFullScreen() && bar && !bar->isVisible()) {
      // With a window 800 high and a bar row of 60, y from 740 down puts the bar at the bottom and
      // y below 60 puts it at the top.
      if (pt.y() >= m_height - bar->GetRowHeight()) m_frame->PlaceNavigationBar(false);
      else if (pt.y() < bar->GetRowHeight()) m_frame->PlaceNavigationBar(true);
    }
    const int hit = HitTestPreviewStrip(pt);
    // A zero lParam makes WindowProc redraw without loading the picture again.
    if (m_strip.SetHover(hit)) PostMessage(WM_QV_FULLWND_REFRESH, 0, 0);
    const QRect pic(s.left, s.top, s.dispWidth, s.dispHeight);
    // The order matches mousePressEvent: the columns come first, then a picture larger than the
    // window takes the hand even over the paging zones, since a press there pans.
    if (hit >= 0) {
      m_cursorKind = CURSOR_DEFAULT;
    } else if (s.dispWidth > m_width || s.dispHeight > m_height || (!m_exactFit && pic.contains(pt) && m_manualView)) {
      m_cursorKind = CURSOR_HAND;
    } else if (PrevZone().contains(pt)) {
      m_cursorKind = CURSOR_PREV;
    } else if (NextZone().contains(pt)) {
      m_cursorKind = CURSOR_NEXT;
    } else {
      m_cursorKind = CURSOR_DEFAULT;
    }
    // A plain move ends the hand-placed view, so the next layout may centre or fit the picture
    // again.
    m_manualView = false;
  } else if (m_panning) {
    m_cursorKind = CURSOR_HAND;
    if (!m_exactFit) {
      s.left += pt.x() - m_lastPoint.x();
      s.top += pt.y() - m_lastPoint.y();
      // Set before LayoutPicture, which would otherwise put the picture back in its computed
      // place. The anchor is taken again so that a later zoom continues from what is now at the
      // centre.
      m_manualView = true;
      UpdateAnchor(nullptr);
      LayoutPicture();
      Redraw();
    }
  } else if (m_buttonDown && m_downPoint.x() >= 0 && !m_dragStarted && !rect().contains(pt)) {
    StartDrag();
  }
  ApplyCursor();
  m_lastPoint = pt;
}

void CPicFullWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  setFocus();
  m_buttonDown = true;
  m_dragStarted = false;
  const QPoint pt = e->pos();
  m_lastPoint = pt;
  // A down point of -1 marks a press that is spent or must not count. mouseReleaseEvent and the
  // drag checks skip it, so a press during the loading animation neither swipes nor drags.
  m_downPoint = m_animate.IsVisible() ? QPoint(-1, -1) : pt;
  ST_PicSlot& s = *m_cur;
  // The paging zones work only while the picture fits in the window. On a larger one a press in
  // the same place falls through to panning.
  const bool fits = s.dispWidth <= m_width && s.dispHeight <= m_height;
  const int cell = HitTestPreviewStrip(pt);
  if (cell >= 0) {
    // The columns keep their files: the clicked one is inside them.
    if (cell != m_loader.GetIndex()) ShowPicture(cell, kShowNoAnimation);
    m_strip.SetDirty(false);
    m_downPoint = QPoint(-1, -1);
  } else if (!m_touchInProgress && fits && PrevZone().contains(pt)) {
    ShowPicture(kShowPrev, kShowNoAnimation);
    m_downPoint = QPoint(-1, -1);
  } else if (!m_touchInProgress && fits && NextZone().contains(pt)) {
    ShowPicture(kShowNext, kShowNoAnimation);
    m_downPoint = QPoint(-1, -1);
  } else if (!m_exactFit && QRect(s.left, s.top, s.dispWidth, s.dispHeight).contains(pt)) {
    m_panning = true;
    m_manualView = true;
    m_cursorKind = CURSOR_HAND;
    ApplyCursor();
  }
}

void CPicFullWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (!m_buttonDown || m_multiContact) {
    m_buttonDown = m_multiContact = false;
    return;
  }
  if (!m_panning && m_downPoint.x() >= 0) {
    const int dx = m_downPoint.x() - e->pos().x(), dy = m_downPoint.y() - e->pos().y();
    // A swipe must cover more than a sixteenth of the width and be more horizontal than vertical:
    // over 100 pixels in a window 1600 wide. dx is start minus end, so moving left is positive and
    // goes to the next picture.
    if (dx > m_width / 16 && std::abs(dy) < std::abs(dx)) {
      ShowPicture(kShowNext, 0);
    } else if (dx < -(m_width / 16) && std::abs(dy) < std::abs(dx)) {
      ShowPicture(kShowPrev, 0);
    } else if (IsFullScreen() && m_frame) {
      // A click in full screen hides the bar, or brings it back at the bottom.
      CNavigationBar* bar = m_frame->GetNavigationBar();
      const bool show = !(bar && bar->isVisible());
      if (!show) bar->hide();
      else m_frame->PlaceNavigationBar(false);
      ShowPreviewStrip(show, false);
    }
  }
  m_downPoint = QPoint(-1, -1);
  m_buttonDown = m_manualView = m_multiContact = m_panning = false;
}

// Qt delivers the second press of a quick pair here and not to mousePressEvent. The zones are
// therefore handled again, and two quick clicks in one move two pictures on.
void CPicFullWnd::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || m_touchInProgress) return;
  const QPoint pt = e->pos();
  if (PrevZone().contains(pt)) {
    ShowPicture(kShowPrev, kShowNoAnimation);
  } else if (NextZone().contains(pt)) {
    ShowPicture(kShowNext, kShowNoAnimation);
  } else if (m_frame && !IsFullScreen()) {
    m_frame->RunCommand(ID_VIEW_FULL_SCREEN);
  }
  m_downPoint = QPoint(-1, -1);
}

void CPicFullWnd::leaveEvent(QEvent*) {
  // The same conditions as in mouseMoveEvent, for a pointer that leaves without a move outside
  // being seen. m_dragStarted keeps one press from starting two drags.
  if (m_buttonDown && !m_panning && m_downPoint.x() >= 0 && !m_dragStarted) StartDrag();
}

void CPicFullWnd::StartDrag() {
  const TStringW& path = m_loader.GetPath();
  if (path.IsEmpty()) return;
  m_dragStarted = true;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromUtf16(path.c_str()))});
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  // exec returns when the drag is over, and the release that ended it may not reach this window,
  // so the press is closed by hand.
  m_buttonDown = false;
  m_downPoint = QPoint(-1, -1);
}

void CPicFullWnd::wheelEvent(QWheelEvent* e) {
  const qint64 now = m_clock.elapsed();
  const int delta = e->angleDelta().y();
  const bool zoom = theShowsApp && theShowsApp->m_setting.bMouseWheelZoom;
  const qint64 since = now - m_lastWheel;
  // Stored before the checks, so ignored steps also restart the interval. Steps 100 ms apart page
  // once and then no more until there is a pause, since 100 is not above 150, while in zoom mode
  // they all count because the limit there is 50.
  m_lastWheel = now;
  if (delta == 0) return;
  if (zoom) {
    if (since <= 50) return;
    const QPoint pt = e->position().toPoint();
    if (delta < 0) ZoomIn(&pt);
    else ZoomOut(&pt);
  } else {
    if (since <= 150) return;
    ShowPicture(delta < 0 ? kShowNext : kShowPrev, kShowNoAnimation);
  }
}

// Ctrl changes the arrow keys from paging to turning (left, right) and zooming (up, down). Handled
// keys return at once, and the rest go to QWidget, which leaves them to the parent.
void CPicFullWnd::keyPressEvent(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  switch (e->key()) {
    case Qt::Key_Left:
      if (ctrl) RotateLeft();
      else ShowPicture(kShowPrev, kShowNoAnimation);
      return;
    case Qt::Key_Right:
      if (ctrl) RotateRight();
      else ShowPicture(kShowNext, kShowNoAnimation);
      return;
    case Qt::Key_Up:
      if (ctrl) ZoomIn();
      else ShowPicture(kShowPrev, kShowNoAnimation);
      return;
    case Qt::Key_Down:
      if (ctrl) ZoomOut();
      else ShowPicture(kShowNext, kShowNoAnimation);
      return;
    case Qt::Key_PageUp:
      ShowPicture(kShowPrev, kShowNoAnimation);
      return;
    case Qt::Key_PageDown:
      ShowPicture(kShowNext, kShowNoAnimation);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      if (m_frame) m_frame->ToggleFullScreen();
      return;
    case Qt::Key_Delete:
      if (m_frame) m_frame->DeleteCurrent(false);
      return;
    case Qt::Key_F1:
      if (m_frame) m_frame->ShowFileInfo();
      return;
    case Qt::Key_F2:
      if (m_frame) m_frame->RenameCurrent();
      return;
    case Qt::Key_Space:
      if (m_frame) m_frame->ToggleSlideshow(true);
      return;
    case Qt::Key_Minus:
      ZoomOut();
      return;
    case Qt::Key_Equal:
      ZoomIn();
      return;
    default:
      break;
  }
  if (ctrl && e->key() == Qt::Key_P && m_frame) {
    m_frame->ExecuteCommand(ID_PRINT);
    return;
  }
  QWidget::keyPressEvent(e);
}

bool CPicFullWnd::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      // Returning true accepts the touch. Qt sends updates and the end only to a widget that
      // accepted the begin.
      OnTouch(static_cast<QTouchEvent*>(e));
      return true;
    default:
      return QWidget::event(e);
  }
}

void CPicFullWnd::OnTouch(QTouchEvent* e) {
  const auto& points = e->touchPoints();
  m_multiContact = points.size() > 1;
  for (const auto& tp : points) {
    // Contact ids are folded into the ten entries of the touch arrays. The pinch below uses
    // entries 0 and 1.
    const int id = tp.id() % 10;
    if (id < 0) continue;
    if (tp.state() == Qt::TouchPointPressed) {
      m_touchInProgress = true;
      m_touchStart[id] = m_touchNow[id] = tp.pos();
      m_touchDown[id] = true;
    } else if (tp.state() == Qt::TouchPointReleased) {
      m_touchDown[id] = false;
    } else {
      // A contact whose press was not recorded starts from where it is now, so no stale start
      // point enters the distance.
      if (!m_touchDown[id]) {
        m_touchStart[id] = tp.pos();
        m_touchDown[id] = true;
      }
      m_touchNow[id] = tp.pos();
    }
  }
  if (e->type() == QEvent::TouchUpdate && m_multiContact) m_manualView = false;
  if (m_touchDown[0] && m_touchDown[1] && e->type() == QEvent::TouchUpdate) {
    const double d0 = QLineF(m_touchStart[0], m_touchStart[1]).length();
    const double d1 = QLineF(m_touchNow[0], m_touchNow[1]).length();
    // A step needs a change of more than 10 pixels. Fingers 200 apart that reach 211 zoom in once
    // about their midpoint, then the start points move up to the present ones and the next step
    // needs more than 221.
    if (d0 != d1 && std::abs(d0 - d1) > 10) {
      for (int i = 0; i < 10; ++i) m_touchStart[i] = m_touchNow[i];
      const QPoint mid = ((m_touchNow[0] + m_touchNow[1]) / 2).toPoint();
      if (d0 < d1) ZoomIn(&mid);
      else ZoomOut(&mid);
    }
  }
  if (e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel) {
    m_touchInProgress = false;
    for (bool& d : m_touchDown) d = false;
    m_multiContact = false;
  }
}
