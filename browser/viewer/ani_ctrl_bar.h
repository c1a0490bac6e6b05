// CAniCtrlToolbar: the small floating bar of an animated picture: previous
// frame, play from the first, play/pause, next frame. Its own caption line
// tells the frame count and delay; it shows only while an animated picture is shown.
#pragma once

#include <QPoint>
#include <QWidget>

#include "platform/win/wintypes.h"

namespace qv {
class CFrameWnd;
}
class QLabel;

class CAniCtrlToolbar : public QWidget {
 public:
  CAniCtrlToolbar(qv::CFrameWnd* frame, QWidget* parent);
  // "%dF x %.2fs" from the frame count and the delay in hundredths.
  void SetCaption(int frames, int delay);
  QString GetCaption() const { return windowTitle(); }
  QWidget* GetButton(UINT id) const;
  bool IsPlaced() const { return m_bPlaced; }
  void SetPlaced() { m_bPlaced = true; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  qv::CFrameWnd* m_pFrame;
  QLabel* m_pCaption = nullptr;
  QPoint m_ptDrag;
  bool m_bDragging = false;
  bool m_bPlaced = false;
};
