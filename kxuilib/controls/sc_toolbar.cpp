#include "kxuilib/controls/sc_toolbar.h"

void CSCToolbar::ShowButtons(UINT firstId, UINT lastId, bool show) {
  qv::CToolBar::ShowButtons(firstId, lastId, show);
  // A floating bar is as large as its visible buttons.
  if (!parentWidget() || isFloating() || isWindow()) adjustSize();
  updateGeometry();
}

bool CSCToolbar::IsButtonShown(UINT id) const {
  int index = CommandToIndex(id);
  return index >= 0 && IsButtonVisible(index);
}
