// Building blocks the strips lay their one row of controls out with.
#pragma once

#include <QHBoxLayout>
#include <QLabel>

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/num_edit.h"

namespace editorstrips {

// Makes the row layout and the labelled, numbered controls the strips are built from, registering
// each control with its dialog under an id so it can be found again.
inline QHBoxLayout* Row(QWidget* w, int spacing = 10) {
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(4, 1, 4, 1);
  row->setSpacing(spacing);
  return row;
}

inline QLabel* Label(CQVDialog* d, UINT id, const QString& key, QHBoxLayout* row) {
  auto* l = d->AddControl(id, new QLabel(d));
  d->SetCtrlTextKey(l, key);
  if (row) row->addWidget(l);
  return l;
}

inline CQVNumEdit* NumEdit(CQVDialog* d, UINT id, int lo, int hi, QHBoxLayout* row, int width = 56) {
  auto* e = d->AddControl(id, new CQVNumEdit(d));
  e->SetMinMax(lo, hi);
  e->setFixedWidth(width);
  // A null row leaves placing the field to the caller.
  if (row) row->addWidget(e);
  return e;
}

// Takes no row: the spin buttons are tied to their field, whose limits should be passed again
// here.
inline CQVNumSpinCtrl* Spin(CQVDialog* d, UINT id, CQVNumEdit* buddy, int lo, int hi) {
  auto* s = d->AddControl(id, new CQVNumSpinCtrl(d));
  s->SetBuddy(buddy);
  s->SetRangeAndDelta(lo, hi, 1);
  return s;
}

}  // namespace editorstrips
