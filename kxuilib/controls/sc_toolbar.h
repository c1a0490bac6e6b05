// CSCToolbar: the floating annotation toolbar of screen capture. Its button
// ranges are shown and hidden as the chosen tool needs, and it takes the
// size of what it shows.
#pragma once

#include "kxuilib/base/qv_toolbar.h"

class CSCToolbar : public CQVToolbar {
 public:
  explicit CSCToolbar(QWidget* parent = nullptr) : CQVToolbar(parent) {}
  // Shows or hides the buttons with ids first..last; the bar fits itself again.
  void ShowButtons(UINT firstId, UINT lastId, bool show);
  bool IsButtonShown(UINT id) const;
};
