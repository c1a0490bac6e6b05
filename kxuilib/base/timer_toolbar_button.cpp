/*
 * Builds the widget of a toolbar button that repeats while held: pressing starts a timer on the
 * frame, releasing stops it, and a click runs the command. The timer's messages go to the frame,
 * which decides what each period does.
 */
#include "kxuilib/base/timer_toolbar_button.h"

#include <QToolButton>

CQVTimerToolbarButton::CQVTimerToolbarButton(UINT id, int image, qv::CFrameWnd* frame, UINT timerId,
                                             UINT elapseMs, const QString& text)
    : id_(id), image_(image), frame_(frame), timerId_(timerId), elapse_(elapseMs), text_(text) {}

QWidget* CQVTimerToolbarButton::CreateWidget(qv::CToolBar* bar) const {
  auto* button = new QToolButton;
  button->setAutoRaise(true);
  button->setIcon(bar->GetColdImages().GetIcon(image_));
  button->setIconSize(bar->iconSize());
  if (!text_.isEmpty()) {
    button->setText(text_);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  // The handlers capture copies and not this, so the widget does not depend on the object that
  // made it. The guarded pointer turns null when the frame is destroyed, and the handlers then do
  // nothing.
  QPointer<qv::CFrameWnd> frame = frame_;
  const UINT id = id_, timerId = timerId_, elapse = elapse_;
  QObject::connect(button, &QToolButton::pressed, button, [frame, timerId, elapse] {
    if (frame) frame->SetTimer(timerId, elapse);
  });
  QObject::connect(button, &QToolButton::released, button, [frame, timerId] {
    if (frame) frame->KillTimer(timerId);
  });
  QObject::connect(button, &QToolButton::clicked, button, [frame, id] {
    if (frame) frame->RunCommand(id);
  });
  // A button that goes away while held must not leave the timer running.
  QObject::connect(button, &QObject::destroyed, [frame, timerId] {
    if (frame) frame->KillTimer(timerId);
  });
  return button;
}
