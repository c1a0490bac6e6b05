/*
 * Builds a row of label, edit, spin button and slider and turns their Qt signals into two
 * callbacks, which the dialog fills in. The connections hold the row's address, so a row must stay
 * where it is after Create. Positions set by code are not reported.
 */
#include "tools/effects/dialogs/value_row.h"

#include <QBoxLayout>
#include <QTimer>

void CEffectValueRow::Create(CKXEffectDialog* dlg, QBoxLayout* box, UINT labelId, UINT editId, UINT spinId,
                             UINT sliderId, const QString& labelKey) {
  auto* top = new QHBoxLayout;
  label = dlg->AddControl(labelId, new QLabel(dlg));
  dlg->SetCtrlTextKey(label, labelKey);
  edit = dlg->AddControl(editId, new CQVNumEdit(dlg));
  edit->setFixedWidth(72);
  spin = dlg->AddControl(spinId, new CQVNumSpinCtrl(dlg));
  spin->SetBuddy(edit);
  top->addWidget(label, 1);
  top->addWidget(edit);
  box->addLayout(top);
  slider = dlg->AddControl(sliderId, new QSlider(Qt::Horizontal, dlg));
  slider->setMinimumWidth(240);
  box->addWidget(slider);

  QObject::connect(slider, &QSlider::sliderReleased, dlg, [this] {
    if (onSliderReleased) onSliderReleased();
  });
  // Keys and page clicks move the slider without a drag: final at once,
  // once the slider has taken the new position.
  QObject::connect(slider, &QSlider::actionTriggered, dlg, [this, dlg](int action) {
    // A drag is left to sliderReleased; reporting it here too would start a run for every
    // movement.
    if (action == QAbstractSlider::SliderMove || slider->isSliderDown()) return;
    // Qt emits actionTriggered before value() changes, so a direct call would hand over the old
    // number.
    QTimer::singleShot(0, dlg, [this] {
      if (onSliderReleased) onSliderReleased();
    });
  });
  QObject::connect(edit, &CQVNumEdit::valueEdited, dlg, [this] {
    if (!edit->IsWindowTextEmpty() && onEditChanged) onEditChanged();
  });
  QObject::connect(spin, &CQVNumSpinCtrl::valueStepped, dlg, [this] {
    if (onEditChanged) onEditChanged();
  });
}

void CEffectValueRow::SetRange(int lo, int hi) {
  slider->setRange(lo, hi);
  spin->SetRangeAndDelta(lo, hi, 1);
}

// Call after SetRange: with a range of 1 to 100, a position of 150 ends up as 100.
void CEffectValueRow::SetSliderPos(int pos) {
  const QSignalBlocker block(slider);
  slider->setValue(pos);
}

void CEffectValueRow::SetVisible(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(slider)})
    w->setVisible(on);
}
