// A labelled number of an effect dialog: label, number edit with its spin
// button, and a slider below. Only the user's changes are reported: the
// slider when released (or stepped by key or page click), the edit on each
// acceptable change, the spin button on each step.
#pragma once

#include <QLabel>
#include <QSlider>

#include <functional>

#include "kxuilib/controls/num_edit.h"
#include "tools/effects/dialogs/effect_dialog.h"

class QBoxLayout;

struct CEffectValueRow {
  QLabel* label = nullptr;
  CQVNumEdit* edit = nullptr;
  CQVNumSpinCtrl* spin = nullptr;
  QSlider* slider = nullptr;

  // Adds the row's controls under their ids to dlg and into box.
  void Create(CKXEffectDialog* dlg, QBoxLayout* box, UINT labelId, UINT editId, UINT spinId, UINT sliderId,
              const QString& labelKey);
  // Slider and spin ranges (the edit accepts the same).
  void SetRange(int lo, int hi);
  void SetSliderPos(int pos);
  void SetVisible(bool on);

  std::function<void()> onSliderReleased;  // the slider's position is final
  std::function<void()> onEditChanged;     // the edit holds a new number
};
