#include "browser/viewer/ani_ctrl_bar.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "browser/viewer/pic_full_frame.h"
#include "platform/ui/toolbar_images.h"

CAniCtrlToolbar::CAniCtrlToolbar(qv::CFrameWnd* frame, QWidget* parent)
    : QWidget(parent, Qt::Tool), frame_(frame) {
  setObjectName(QStringLiteral("AniCtrlToolbar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(2);
  qv::CToolBarImages strip;
  strip.SetImageSize(QSize(32, 32));
  strip.Load(337);
  const UINT ids[] = {ID_VIEW_ANI_PREV, ID_VIEW_ANI_RESTART, ID_VIEW_ANI_PLAY, ID_VIEW_ANI_NEXT};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("ani%1").arg(ids[i]));
    b->setIcon(strip.GetIcon(i));
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    const UINT id = ids[i];
    QObject::connect(b, &QToolButton::clicked, this, [this, id] {
      if (frame_) frame_->RunCommand(id);
    });
    row->addWidget(b);
  }
  hide();
}

void CAniCtrlToolbar::SetCaption(int frames, int delay) {
  setWindowTitle(QString::asprintf("%dF x %.2fs", frames, std::max(delay, 10) * 0.01));
}

QWidget* CAniCtrlToolbar::GetButton(UINT id) const {
  return findChild<QWidget*>(QStringLiteral("ani%1").arg(id));
}
