/*
 * Joins the toolbar to a frame once, then loads its buttons; CreateEx must come first, because
 * LoadToolBar works with the frame and id it kept.
 */
#include "kxuilib/base/qv_toolbar.h"

bool CQVToolbar::CreateEx(qv::CFrameWnd* frame, UINT id, Qt::ToolBarArea area) {
  if (!frame || frame_) return false;
  frame_ = frame;
  id_ = id;
  setParent(frame);
  frame->addToolBar(area, this);
  return true;
}

bool CQVToolbar::LoadToolBar(const std::vector<UINT>& ids, UINT coldBitmap, UINT hotBitmap, bool locked,
                             const QSize& imageSize) {
  if (!frame_) return false;
  locked_ = locked;
  setMovable(!locked);
  return qv::CToolBar::LoadToolBar(frame_, id_, ids, coldBitmap, hotBitmap, imageSize);
}
