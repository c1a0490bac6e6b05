// The crop dialog, its crop window, and the print dialog's Crop button.
#include "core/print/dlgcropoption.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "core/dialog_util.h"
#include "core/print/rzprintdialog.h"
#include "core/widgets/rzpreviewwnd.h"
#include "platform/ui/dialog.h"

using namespace coreui;

// ---- CRZCropWnd

CRZCropWnd::CRZCropWnd(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_MouseTracking, true); }

// Worked out afresh from the current window size, so callers need not wait for a paint to update
// m_rcPicture.
QRectF CRZCropWnd::PictureRect() const {
  return QRectF(GetFitRect(static_cast<int>(m_image.GetWidth()), static_cast<int>(m_image.GetHeight()),
                           QRect(0, 0, width(), height()), false));
}

QRectF CRZCropWnd::LargestFrame() const {
  return QRectF(GetFitRect(static_cast<int>(m_dPhotoWidth), static_cast<int>(m_dPhotoHeight),
                           PictureRect().toRect(), true));
}

void CRZCropWnd::PlaceFrame() {
  // A frame that already has a width is kept, so only the first call places it. The crop margins
  // and photo size must therefore be set before the window gets its first resize event.
  if (m_rcFrame.width() != 0) return;
  m_rcPicture = PictureRect();
  if (m_bCropSet) {
    // The inverse of how the print dialog measures the margins, so that a
    // stored crop comes back where it was.
    const QRectF& q = m_rcPicture;
    // The margins are fractions of the picture, each measured inward from its own edge. In a
    // picture from x = 0 to 400, a left margin of 0.25 and a right one of 0.1 put the frame from
    // 100 to 360.
    m_rcFrame = QRectF(QPointF(q.left() + q.width() * m_dCropLeft, q.top() + q.height() * m_dCropTop),
                       QPointF(q.right() - q.width() * m_dCropRight, q.bottom() - q.height() * m_dCropBottom));
  } else {
    m_rcFrame = LargestFrame();
  }
}

void CRZCropWnd::PlaceHandles() {
  // Clockwise from the top left. HitTest() returns these indexes, and the cursor shapes and drag
  // cases in mouseMoveEvent() depend on this order.
  const QPointF corners[4] = {m_rcFrame.topLeft(), m_rcFrame.topRight(), m_rcFrame.bottomRight(),
                              m_rcFrame.bottomLeft()};
  for (int i = 0; i < 4; ++i)
    m_rcHandles[i] = QRect(static_cast<int>(corners[i].x()) - 8, static_cast<int>(corners[i].y()) - 8, 16, 16);
}

int CRZCropWnd::HitTest(const QPoint& pt) const {
  // Handles are tested before the frame because they overlap its corners; the other way round, a
  // press on the inner part of a handle would move the frame instead of resizing it.
  for (int i = 0; i < 4; ++i)
    if (QRectF(m_rcHandles[i]).contains(pt)) return i;
  if (m_rcFrame.contains(pt)) return 4;
  return -1;
}

void CRZCropWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceFrame();
  PlaceHandles();
}

void CRZCropWnd::paintEvent(QPaintEvent*) {
  if (!m_image.IsValid32bits() && !m_image.IsValid24bits()) return;
  QPainter p(this);
  p.fillRect(rect(), Qt::gray);
  m_rcPicture = PictureRect();
  const QSize target = m_rcPicture.size().toSize();
  // The smooth scaling is repeated only when the target size changes, so repaints during a drag
  // reuse m_shown. The size is the only test, so m_image has to be in place before the first
  // paint.
  if (m_shown.size() != target)
    m_shown = m_image.ToQImage().scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  p.drawImage(m_rcPicture, m_shown);
  // Dragging changes only m_rcFrame; the handles catch up here, before they are drawn and before
  // the next hit test.
  PlaceHandles();
  QPainterPath circles;
  for (const QRect& h : m_rcHandles) circles.addEllipse(QRectF(h));
  const QRectF& f = m_rcFrame;
  auto outline = [&](const QPen& pen) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(circles);
    // The sides stop 8 pixels short of the corners, which is the radius of the circles, so no line
    // runs through a handle.
    p.drawLine(QPointF(f.left() + 8, f.top()), QPointF(f.right() - 8, f.top()));
    p.drawLine(QPointF(f.right(), f.top() + 8), QPointF(f.right(), f.bottom() - 8));
    p.drawLine(QPointF(f.right() - 8, f.bottom()), QPointF(f.left() + 8, f.bottom()));
    p.drawLine(QPointF(f.left(), f.bottom() - 8), QPointF(f.left(), f.top() + 8));
  };
  QPen halo(QColor(255, 255, 255, 120), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  halo.setCosmetic(true);
  QPen line(QColor(0, 255, 0), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  line.setCosmetic(true);
  // The wide, translucent white goes first and the thin green line on top, so the outline stands
  // out on dark and light pictures alike.
  outline(halo);
  outline(line);
}

void CRZCropWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_bDragging = true;
  // The grip is fixed at the press, so a drag goes on with the same corner even when the pointer
  // leaves its handle.
  m_nGrip = HitTest(event->pos());
  m_rcFramePress = m_rcFrame;
  m_ptPress = event->pos();
}

void CRZCropWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->pos();
  // The cursor follows what is under the pointer even with no button down, since the constructor
  // turns mouse tracking on.
  switch (HitTest(pos)) {
    case 0:
    case 2: setCursor(Qt::SizeFDiagCursor); break;
    case 1:
    case 3: setCursor(Qt::SizeBDiagCursor); break;
    case 4: setCursor(Qt::PointingHandCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
  }
  // The height test also protects the division for the ratio just below.
  if (m_bDragging && m_dPhotoHeight > 0) {
    // Offsets count from the press and apply to the frame as it was then, so steps do not add up
    // rounding, and a refused step is made good once the pointer comes back.
    const double dx = pos.x() - m_ptPress.x(), dy = pos.y() - m_ptPress.y();
    const double ratio = m_dPhotoWidth / m_dPhotoHeight;
    const QRectF& at = m_rcFramePress;
    QRectF f = m_rcFrame;
    QPointF corner;
    // The opposite corner stays; the height follows the width.
    switch (m_nGrip) {
      case 0:
        f.setLeft(at.left() + dx);
        f.setTop(at.bottom() - f.width() / ratio);
        corner = f.topLeft();
        break;
      case 1:
        f.setRight(at.right() + dx);
        f.setTop(at.bottom() - f.width() / ratio);
        corner = f.topRight();
        break;
      case 2:
        f.setRight(at.right() + dx);
        // With a ratio of 1.5 and a frame of 300 by 200 at the press, dx = 30 gives a width of 330
        // and a height of 220. dy plays no part in resizing.
        f.setBottom(at.top() + f.width() / ratio);
        corner = f.bottomRight();
        break;
      case 3:
        f.setLeft(at.left() + dx);
        f.setBottom(at.top() + f.width() / ratio);
        corner = f.bottomLeft();
        break;
      default:
        break;
    }
    if (m_nGrip >= 0 && m_nGrip <= 3) {
      // Only the dragged corner needs the test, as the opposite one does not move. A step that
      // leaves the picture or turns the frame inside out is dropped, and the last good frame
      // stays.
      if (m_rcPicture.contains(corner) && f.right() > f.left() && f.bottom() > f.top()) m_rcFrame = f;
    } else if (m_nGrip == 4) {
      const QRectF moved = at.translated(dx, dy);
      if (m_rcPicture.contains(moved.topLeft()) && m_rcPicture.contains(moved.topRight()) &&
          m_rcPicture.contains(moved.bottomLeft()) && m_rcPicture.contains(moved.bottomRight()))
        m_rcFrame = moved;
    }
  }
  update();
}

void CRZCropWnd::mouseReleaseEvent(QMouseEvent*) { m_bDragging = false; }

// ---- CDlgCropOption

CDlgCropOption::CDlgCropOption(QWidget* parent) : RZDialog(parent) {
  auto form = [](const char* s) { return QCoreApplication::translate("CDlgCropOption", s); };
  if (objectName().isEmpty()) setObjectName("CDlgCropOption");
  resize(443, 514);
  m_BtnReset = Make<QPushButton>(this, "m_BtnReset", 20, 460, 93, 28);
  buttonBox = Make<QDialogButtonBox>(this, "buttonBox", 140, 460, 281, 32);
  buttonBox->setOrientation(Qt::Horizontal);
  buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  setWindowTitle(form("Dialog"));
  m_BtnReset->setText(form("Reset"));
  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // This connects on_m_BtnReset_clicked() through the object name "m_BtnReset", so the button must
  // exist by now and its name must match the slot's.
  QMetaObject::connectSlotsByName(this);
  m_pCropWnd = new CRZCropWnd(this);
  m_pCropWnd->setObjectName("pPreviewWnd");
  m_pCropWnd->setMinimumSize(300, 300);
  m_pCropWnd->setGeometry(20, 50, 401, 381);
  // These texts come from the program's own language table and replace the ones set above through
  // Qt's translation.
  m_BtnReset->setText(Tr(u"Reset"));
  buttonBox->button(QDialogButtonBox::Ok)->setText(Tr(u"Ok"));
  buttonBox->button(QDialogButtonBox::Cancel)->setText(Tr(u"Cancel"));
  const QString title = Tr(u"Crop");
  setWindowTitle(title);
  m_pTitleBar->setText(title);
  m_pTitleBar->update();
}

void CDlgCropOption::on_m_BtnReset_clicked() {
  // Only the frame on screen changes; the stored crop stays until the dialog is accepted.
  m_pCropWnd->m_rcFrame = m_pCropWnd->LargestFrame();
  m_pCropWnd->update();
}

// ---- the print dialog's Crop button

void CRZPrintDialog::on_m_BtnCrop_clicked() {
  const int count = m_fileList.GetCount();
  // With several pictures, page n crops picture n of the list; past the list there is none.
  if (count >= 2 && (m_nCurPage < 1 || m_nCurPage > count)) return;
  int pw = m_nPixelWidth, ph = m_nPixelHeight;
  // On a landscape page an upright size is turned to match: 1200 by 1800 has a ratio of 1.5 and
  // becomes 1800 by 1200.
  if (!m_bPortrait && pw > 0 && static_cast<float>(ph) / static_cast<float>(pw) > 1) std::swap(pw, ph);
  CDlgCropOption dlg;
  CRZCropWnd* wnd = dlg.m_pCropWnd;
  wnd->m_dPhotoWidth = pw;
  wnd->m_dPhotoHeight = ph;
  if (count < 2) {
    // The still picture (reduced for the screen when it is large), as it prints.
    const CKXImage& source = m_previewImage.IsValid() ? m_previewImage : m_image;
    wnd->m_image.Copy(source, true, true, true, true);
    if (!m_bPortrait && wnd->m_image.IsValid()) wnd->m_image.RotateLeft();
  } else {
    // Pages count from 1 and the list from 0.
    LoadListPicture(m_nCurPage - 1, wnd->m_image, 1024);
  }
  TListIter it = m_nCurPage >= 1 ? m_crops.FindIndex(m_nCurPage - 1) : m_crops.End();
  // The pointer leads into m_crops and is written after the dialog closes, so the list must not
  // lose this entry meanwhile. It is null when the page has no entry, and the new frame is then
  // not stored.
  ST_PrintCrop* entry = it == m_crops.End() ? nullptr : &TList<ST_PrintCrop>::GetAt(it);
  if (entry && entry->bSet) {
    wnd->m_dCropLeft = entry->left;
    wnd->m_dCropTop = entry->top;
    wnd->m_dCropRight = entry->right;
    wnd->m_dCropBottom = entry->bottom;
    wnd->m_bCropSet = true;
  }
  if (qv::RunModal(&dlg) != QDialog::Accepted) return;
  // Gives the frame a place if it has no width yet; otherwise it changes nothing.
  wnd->PlaceFrame();
  const QRectF f = wnd->m_rcFrame, p = wnd->PictureRect();
  // Without a picture there is nothing to measure the frame against.
  if (!wnd->m_image.IsValid() || p.width() <= 0 || p.height() <= 0 || f.width() <= 0) return;
  if (entry) {
    // Stored as fractions, the margins do not depend on the size of the crop window and can be
    // laid over the picture at another scale.
    entry->left = (f.left() - p.left()) / p.width();
    entry->top = (f.top() - p.top()) / p.height();
    entry->right = (p.right() - f.right()) / p.width();
    entry->bottom = (p.bottom() - f.bottom()) / p.height();
    entry->bSet = true;
  }
  m_bPreviewDirty = true;
}
