/*
 * Builds a frameless tool window whose four buttons send command ids to the frame window, so
 * playback itself is not handled here. The caption text is kept as the window title and copied to
 * the label. Mouse presses that reach the bar itself start a drag.
 */
#include "browser/viewer/ani_ctrl_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "browser/viewer/pic_full_frame.h"
#include "platform/ui/toolbar_images.h"

CAniCtrlToolbar::CAniCtrlToolbar(qv::CFrameWnd* frame, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_pFrame(frame) {
  setObjectName(QStringLiteral("AniCtrlToolbar"));
  // A small floating bar of its own: its caption is drawn here, as wide as
  // its text, without the window manager's title buttons; it is dragged by it.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 2, 4, 4);
  column->setSpacing(2);
  m_pCaption = new QLabel(this);
  m_pCaption->setObjectName(QStringLiteral("caption"));
  m_pCaption->setAlignment(Qt::AlignCenter);
  QFont small = m_pCaption->font();
  small.setBold(true);
  m_pCaption->setFont(small);
  column->addWidget(m_pCaption);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  column->addLayout(row);
  qv::CToolBarImages strip;
  strip.SetImageSize(QSize(32, 32));
  strip.Load(337);
  // The order must match the images in the strip, since index i picks both the id and the icon.
  const UINT ids[] = {ID_VIEW_ANI_PREV, ID_VIEW_ANI_RESTART, ID_VIEW_ANI_PLAY, ID_VIEW_ANI_NEXT};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QToolButton(this);
    // GetButton finds a button by this name, so both patterns must stay the same.
    b->setObjectName(QStringLiteral("ani%1").arg(ids[i]));
    b->setIcon(strip.GetIcon(i));
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    const UINT id = ids[i];
    QObject::connect(b, &QToolButton::clicked, this, [this, id] {
      if (m_pFrame) m_pFrame->RunCommand(id);
    });
    row->addWidget(b);
  }
  hide();
}

void CAniCtrlToolbar::SetCaption(int frames, int delay) {
  // Delays below 10 count as 10: 12 frames with delay 4 give "12F x 0.10s".
  setWindowTitle(QString::asprintf("%dF x %.2fs", frames, std::max(delay, 10) * 0.01));
  m_pCaption->setText(windowTitle());
  adjustSize();
}

void CAniCtrlToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(palette().mid().color());
  // A one-pixel outline extends past the rectangle's width and height, so shrinking by one keeps
  // the right and bottom edges visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CAniCtrlToolbar::mousePressEvent(QMouseEvent* e) {
  m_bDragging = e->button() == Qt::LeftButton;
  // Keeps the grab point relative to the window's corner, so the bar doesn't jump when moved.
  m_ptDrag = e->globalPos() - frameGeometry().topLeft();
}

void CAniCtrlToolbar::mouseMoveEvent(QMouseEvent* e) {
  if (m_bDragging && (e->buttons() & Qt::LeftButton)) move(e->globalPos() - m_ptDrag);
}

void CAniCtrlToolbar::mouseReleaseEvent(QMouseEvent*) { m_bDragging = false; }

QWidget* CAniCtrlToolbar::GetButton(UINT id) const {
  return findChild<QWidget*>(QStringLiteral("ani%1").arg(id));
}
