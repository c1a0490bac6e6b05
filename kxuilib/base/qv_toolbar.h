// The suite's toolbar: a kit toolbar created on a frame and loaded from an id
// list with cold and hot strips.
#pragma once

#include "platform/ui/toolbar.h"

class CQVToolbar : public qv::CToolBar {
 public:
  explicit CQVToolbar(QWidget* parent = nullptr) : qv::CToolBar(parent) {}

  // Joins frame's toolbars at area; id names it in the saved layout.
  bool CreateEx(qv::CFrameWnd* frame, UINT id, Qt::ToolBarArea area = Qt::TopToolBarArea);
  // A locked toolbar cannot be moved or customised.
  bool LoadToolBar(const std::vector<UINT>& ids, UINT coldBitmap, UINT hotBitmap, bool locked,
                   const QSize& imageSize = QSize(16, 16));
  bool IsLocked() const { return locked_; }

 private:
  qv::CFrameWnd* frame_ = nullptr;
  UINT id_ = 0;
  bool locked_ = false;
};
