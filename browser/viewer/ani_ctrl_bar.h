// CAniCtrlToolbar: the small floating bar of an animated picture: previous
// frame, play from the first, play/pause, next frame. Its caption tells the
// frame count and delay; it shows only while an animated picture is shown.
#pragma once

#include <QWidget>

#include "platform/win/wintypes.h"

namespace qv {
class CFrameWnd;
}

class CAniCtrlToolbar : public QWidget {
 public:
  CAniCtrlToolbar(qv::CFrameWnd* frame, QWidget* parent);
  // "%dF x %.2fs" from the frame count and the delay in hundredths.
  void SetCaption(int frames, int delay);
  QString GetCaption() const { return windowTitle(); }
  QWidget* GetButton(UINT id) const;
  bool IsPlaced() const { return placed_; }
  void SetPlaced() { placed_ = true; }

 private:
  qv::CFrameWnd* frame_;
  bool placed_ = false;
};
