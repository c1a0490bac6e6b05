/*
 * Carries values between a dialog's members and its controls, in the direction given by
 * m_bSaveAndValidate. A DDX_ function finds its control through PrepareCtrl, which remembers it,
 * so a DDV_ check belongs right after the exchange of the field it tests. Fail sets a flag that
 * the DDX_ and DDV_ functions test first, so one pass reports only the first bad field. Text
 * passes through ControlText and SetControlText, which pick the accessor by the control's class. A
 * control that is missing leaves its member unchanged.
 */
#include "platform/ui/ddx.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

#include "platform/ui/dialog.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/ui_text.h"

namespace qv {

// An id that is not found also clears last_, so a later Fail shows its message without moving the
// focus to an earlier field.
QWidget* CDataExchange::PrepareCtrl(UINT id) {
  last_ = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  return last_;
}

void CDataExchange::Fail(const QString& text) {
  failed_ = true;
  UiMessageBox(m_pDlgWnd, text, QString(), MB_OK | MB_ICONWARNING);
  if (last_) {
    last_->setFocus();
    // The whole entry is selected so that the next key typed replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(last_)) edit->selectAll();
  }
}

// A spin box's text includes its prefix and suffix, which is why the numeric exchanges read
// value() from their own kind of spin box first.
QString ControlText(QWidget* control) {
  if (auto* e = qobject_cast<QLineEdit*>(control)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(control)) return c->currentText();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(control)) return s->text();
  if (auto* l = qobject_cast<QLabel*>(control)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(control)) return b->text();
  if (auto* p = qobject_cast<QPlainTextEdit*>(control)) return p->toPlainText();
  if (control && control->isWindow()) return control->windowTitle();
  return QString();
}

// Where a plain setter would emit valueChanged or textChanged to listeners, as with spin boxes and
// plain text edits, the signals are blocked.
void SetControlText(QWidget* control, const QString& text) {
  if (!control) return;
  if (auto* e = qobject_cast<QLineEdit*>(control)) {
    e->setText(text);  // textEdited stays silent
  } else if (auto* c = qobject_cast<QComboBox*>(control)) {
    // In a list without an edit field, text that matches no entry gives index -1 and clears the
    // selection.
    if (c->isEditable()) c->setEditText(text);
    else c->setCurrentIndex(c->findText(text));
  } else if (auto* s = qobject_cast<QSpinBox*>(control)) {
    QSignalBlocker block(s);
    // Text that does not parse becomes 0, which setValue then clamps to the box's range.
    s->setValue(QLocale::c().toInt(text));
  } else if (auto* d = qobject_cast<QDoubleSpinBox*>(control)) {
    QSignalBlocker block(d);
    d->setValue(QLocale::c().toDouble(text));
  } else if (auto* l = qobject_cast<QLabel*>(control)) {
    l->setText(text);
  } else if (auto* b = qobject_cast<QAbstractButton*>(control)) {
    b->setText(text);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
    QSignalBlocker block(p);
    p->setPlainText(text);
  } else if (auto* g = qobject_cast<QGroupBox*>(control)) {
    g->setTitle(text);
  } else if (control->isWindow()) {
    control->setWindowTitle(text);
  }
}

namespace {

// The C locale keeps the decimal point whatever the user's language, matching the way DDX_Text
// parses numbers.
QString NumberText(double v) {
  // Shortest text that reads back as the same number.
  return QLocale::c().toString(v, 'g', 15);
}

}  // namespace

// value is written only after a successful parse: " 42 " is trimmed and stores 42, while "12.5" or
// an empty field fails and leaves the member as it was.
void DDX_Text(CDataExchange* pDX, UINT id, int& value) {
  if (pDX->IsFailed()) return;
  QWidget* c = pDX->PrepareCtrl(id);
  if (!c) return;
  if (!pDX->m_bSaveAndValidate) return SetControlText(c, QString::number(value));
  if (auto* s = qobject_cast<QSpinBox*>(c)) {
    value = s->value();
    return;
  }
  bool ok = false;
  int v = QLocale::c().toInt(ControlText(c).trimmed(), &ok);
  if (!ok) return pDX->Fail(UiTr(QStringLiteral("Please enter an integer.")));
  value = v;
}

void DDX_Text(CDataExchange* pDX, UINT id, double& value) {
  if (pDX->IsFailed()) return;
  QWidget* c = pDX->PrepareCtrl(id);
  if (!c) return;
  if (!pDX->m_bSaveAndValidate) return SetControlText(c, NumberText(value));
  if (auto* s = qobject_cast<QDoubleSpinBox*>(c)) {
    value = s->value();
    return;
  }
  bool ok = false;
  double v = QLocale::c().toDouble(ControlText(c).trimmed(), &ok);
  // The parser also accepts "inf" and "nan", so the finite test is what keeps them out of the
  // member.
  if (!ok || !std::isfinite(v)) return pDX->Fail(UiTr(QStringLiteral("Please enter a number.")));
  value = v;
}

void DDX_Text(CDataExchange* pDX, UINT id, QString& value) {
  if (pDX->IsFailed()) return;
  QWidget* c = pDX->PrepareCtrl(id);
  if (!c) return;
  if (pDX->m_bSaveAndValidate) value = ControlText(c);
  else SetControlText(c, value);
}

// Only a QCheckBox can give or show 2. Other buttons save 0 or 1 and show any nonzero value as
// checked.
void DDX_Check(CDataExchange* pDX, UINT id, int& value) {
  if (pDX->IsFailed()) return;
  auto* b = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(id));
  if (!b) return;
  if (pDX->m_bSaveAndValidate) {
    auto* box = qobject_cast<QCheckBox*>(b);
    value = box && box->checkState() == Qt::PartiallyChecked ? 2 : (b->isChecked() ? 1 : 0);
    return;
  }
  QSignalBlocker block(b);
  if (auto* box = qobject_cast<QCheckBox*>(b); box && value == 2) {
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
  } else {
    // setChecked has no effect on a button that is not checkable, so this must come first.
    b->setCheckable(true);
    b->setChecked(value != 0);
  }
}

// Walks firstId, firstId + 1 and so on until an id has no button, so a gap in the ids ends the
// group and the id after the last radio button must not belong to another button. With buttons 100
// to 102 and 101 checked, value becomes 1.
void DDX_Radio(CDataExchange* pDX, UINT firstId, int& value) {
  if (pDX->IsFailed()) return;
  if (!pDX->PrepareCtrl(firstId)) return;
  if (pDX->m_bSaveAndValidate) value = -1;
  for (int i = 0;; ++i) {
    auto* b = qobject_cast<QAbstractButton*>(pDX->m_pDlgWnd->GetDlgItem(firstId + i));
    if (!b) break;
    if (pDX->m_bSaveAndValidate) {
      if (b->isChecked()) value = i;
    } else {
      // Radio buttons of one group exclude each other only when one is set.
      bool exclusive = b->autoExclusive();
      // Qt refuses to uncheck the checked button of an exclusive group. Lifting the rule for each
      // write lets -1 clear them all.
      b->setAutoExclusive(false);
      b->setChecked(i == value);
      b->setAutoExclusive(exclusive);
    }
  }
}

// An index outside the list shows no selection: 5 in a list of three entries becomes -1.
void DDX_CBIndex(CDataExchange* pDX, UINT id, int& index) {
  if (pDX->IsFailed()) return;
  auto* c = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
  if (!c) return;
  if (pDX->m_bSaveAndValidate) index = c->currentIndex();
  else c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);  // activated stays silent
}

void DDX_Slider(CDataExchange* pDX, UINT id, int& value) {
  if (pDX->IsFailed()) return;
  auto* s = qobject_cast<QAbstractSlider*>(pDX->PrepareCtrl(id));
  if (!s) return;
  if (pDX->m_bSaveAndValidate) {
    value = s->value();
    return;
  }
  // setValue clamps to the slider's range and would emit valueChanged, which the blocker holds
  // back.
  QSignalBlocker block(s);
  s->setValue(value);
}

// Both bounds are allowed: with 0 to 10, 10 passes and 11 fails. The focus goes to the control
// prepared last, so this must directly follow that field's DDX_Text.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (pDX->IsFailed() || !pDX->m_bSaveAndValidate) return;
  if (value >= minVal && value <= maxVal) return;
  pDX->Fail(UiTr(QStringLiteral("Please enter an integer between %1 and %2."))
                .arg(minVal)
                .arg(maxVal));
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal) {
  if (pDX->IsFailed() || !pDX->m_bSaveAndValidate) return;
  if (value >= minVal && value <= maxVal) return;
  pDX->Fail(UiTr(QStringLiteral("Please enter a number between %1 and %2."))
                .arg(NumberText(minVal), NumberText(maxVal)));
}

// Works in both directions. Loading sets the limit on a line edit, which then cuts longer text and
// stops further typing; saving compares the length, which also covers other kinds of control.
void DDV_MaxChars(CDataExchange* pDX, const QString& value, int maxChars) {
  if (pDX->IsFailed()) return;
  if (auto* e = qobject_cast<QLineEdit*>(pDX->LastCtrl()); e && !pDX->m_bSaveAndValidate) {
    e->setMaxLength(maxChars);
    return;
  }
  if (pDX->m_bSaveAndValidate && value.size() > maxChars)
    pDX->Fail(UiTr(QStringLiteral("Enter no more than %1 characters.")).arg(maxChars));
}

void DDV_AbsoluteFolder(CDataExchange* pDX, const QString& folder) {
  if (pDX->IsFailed() || !pDX->m_bSaveAndValidate) return;
  // Only this copy is trimmed; the caller's text stays as typed. "docs/out" is refused and
  // "/docs/out" passes.
  const QString path = folder.trimmed();
  if (path.isEmpty() || QDir::isAbsolutePath(path)) return;
  pDX->Fail(UiTr(QStringLiteral("\"%1\" is not a full folder path. Please enter one that begins with \"/\".")).arg(path));
}

}  // namespace qv
