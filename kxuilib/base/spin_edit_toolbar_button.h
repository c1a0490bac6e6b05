// A number box with spin arrows in a toolbar; a changed value runs its id.
// The kept object is the template: its range and value are set before each
// replacement, and the toolbar's copy is found by id.
#pragma once

#include "platform/ui/toolbar.h"

class QSpinBox;

class CQVToolbarSpinEditBoxButton : public qv::CToolbarButtonTemplate {
 public:
  CQVToolbarSpinEditBoxButton(UINT id, int image, DWORD editStyle, int width);

  void SetRange(int min, int max);
  void SetPos(int pos) { pos_ = pos; }
  int GetPos() const { return pos_; }
  int GetMin() const { return min_; }
  int GetMax() const { return max_; }
  QWidget* CreateWidget(qv::CToolBar* bar) const override;

  // The box that stands in bar for id, or null.
  static QSpinBox* FindSpinBox(const qv::CToolBar* bar, UINT id);

 private:
  UINT id_;
  int image_;
  DWORD style_;
  int width_;
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
};
