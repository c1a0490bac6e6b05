// Building blocks of the editor's dialogs: labels with text keys, number
// edits with their spins, colour buttons and sliders, each added under its id.
#pragma once

#include <QLabel>
#include <QObject>
#include <QSlider>
#include <QString>

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/num_edit.h"
#include "platform/ui/color_button.h"

namespace editor {

inline QLabel* Label(CQVDialog* d, UINT id, const char* key) {
  auto* l = d->AddControl(id, new QLabel(d));
  d->SetCtrlTextKey(l, QString::fromLatin1(key));
  return l;
}

// A number edit with its spin as one row item.
inline CQVNumEdit* NumEdit(CQVDialog* d, UINT editId, UINT spinId, double lo, double hi,
                           CQVNumSpinCtrl** spinOut = nullptr) {
  auto* e = d->AddControl(editId, new CQVNumEdit(d));
  e->setFixedWidth(84);
  auto* s = d->AddControl(spinId, new CQVNumSpinCtrl(d));
  s->SetBuddy(e);
  s->SetRangeAndDelta(lo, hi, 1);
  if (spinOut) *spinOut = s;
  return e;
}

inline qv::CColorButton* ColorButton(CQVDialog* d, UINT id, COLORREF automatic) {
  auto* b = d->AddControl(id, new qv::CColorButton(d));
  b->EnableAutomaticButton(QStringLiteral("Automatic"), automatic);
  b->EnableOtherButton(QStringLiteral("Other"));
  return b;
}

inline QSlider* Slider(CQVDialog* d, UINT id, int lo, int hi) {
  auto* s = d->AddControl(id, new QSlider(Qt::Horizontal, d));
  s->setRange(lo, hi);
  return s;
}

// Wires a number edit (and its spin, when there is one) to a handler that
// ignores an empty edit.
template <class Fn>
void OnEdit(CQVDialog* d, UINT editId, UINT spinId, Fn fn) {
  auto* e = static_cast<CQVNumEdit*>(d->GetDlgItem(editId));
  auto handler = [e, fn] {
    if (!e->IsWindowTextEmpty()) fn();
  };
  QObject::connect(e, &CQVNumEdit::valueEdited, d, handler);
  if (spinId)
    if (auto* s = static_cast<CQVNumSpinCtrl*>(d->GetDlgItem(spinId)))
      QObject::connect(s, &CQVNumSpinCtrl::valueStepped, d, handler);
}

}  // namespace editor
