// A toolbar button that, while held down, delivers WM_TIMER with its timer id
// to its frame every period; a click runs its command as any button does.
#pragma once

#include <QPointer>

#include "platform/ui/toolbar.h"

class CQVTimerToolbarButton : public qv::CToolbarButtonTemplate {
 public:
  CQVTimerToolbarButton(UINT id, int image, qv::CFrameWnd* frame, UINT timerId, UINT elapseMs,
                        const QString& text = QString());

  UINT GetID() const { return id_; }
  UINT GetTimerID() const { return timerId_; }
  UINT GetElapse() const { return elapse_; }
  QWidget* CreateWidget(qv::CToolBar* bar) const override;

 private:
  UINT id_;
  int image_;
  QPointer<qv::CFrameWnd> frame_;
  UINT timerId_;
  UINT elapse_;
  QString text_;
};
