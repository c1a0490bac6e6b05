// The status-bar zoom slider of the suite.
#pragma once

#include "platform/ui/status_bar.h"

class CQVRibbonSlider : public qv::CZoomSlider {
 public:
  // style 0 is the plain horizontal slider, the only one the suite uses.
  CQVRibbonSlider(UINT id, int width, DWORD style = 0) : qv::CZoomSlider(id, width), style_(style) {}
  DWORD GetStyle() const { return style_; }

 private:
  DWORD style_;
};
