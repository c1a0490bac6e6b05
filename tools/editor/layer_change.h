// One undoable change of the current layer: a history step, the change,
// then only the canvas area the layer covered before or after is composed
// again. A change that fails withdraws its step.
#pragma once

#include <algorithm>

#include "kxuilib/model/history_step.h"
#include "kxuilib/model/qvcanvas.h"

namespace editor {
template <class Fn>
bool ChangeCurrentLayer(CQVCanvas& c, bool history, Fn fn) {
  CQVCanvasLock lock(c);
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return false;
  RECT before = c.GetLayerCanvasRect(l);
  CHistoryStep step(c, l, history);
  if (!step.End(fn(*l))) return false;
  l->DestoryImageCache();
  l->DestoryImageShadow();
  c.UpdateRealToLocation(l);
  RECT after = c.GetLayerCanvasRect(l);
  RECT u{std::min(before.left, after.left), std::min(before.top, after.top), std::max(before.right, after.right),
         std::max(before.bottom, after.bottom)};
  c.UpdateCanvasRect(u);
  c.NotifyChanged(u);
  return true;
}
}  // namespace editor
