// The suite's docking pane: a kit pane that, once floated, takes a place
// centred on its frame at a share of the frame's size.
#pragma once

#include "platform/ui/dock_pane.h"

class CQVDockingControlBar : public qv::CDockablePane {
 public:
  explicit CQVDockingControlBar(QWidget* parent = nullptr);

  // ratio of the frame's width and height (0 < ratio <= 1); the pane stays docked.
  void FloatCenter(double ratio);
  double GetFloatRatio() const { return ratio_; }
  QRect FloatingRect() const;

 private:
  double ratio_ = 0;
};
