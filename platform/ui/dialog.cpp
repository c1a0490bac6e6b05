/*
 * Builds a dialog once, runs it modal or modeless, and brings its ways of closing together in
 * EndDialog. Prepare creates the controls, sets their texts and calls OnInitDialog, which by
 * default loads the members into the controls. OnOK reads them back and ends the dialog only if
 * the checks pass. Clicks are dispatched by the ids given to RegisterControl. Modal runs share one
 * hook, guarded by a mutex.
 */
#include "platform/ui/dialog.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>

#include "platform/ui/ddx.h"
#include "platform/ui/skin.h"
#include "platform/ui/ui_text.h"

namespace qv {

namespace {
QMutex gHookMutex;
// The untranslated text of a control, kept on the control itself.
const char kTextKeyProperty[] = "qvTextKey";
DialogHook gHook;
}  // namespace

DialogHook SetDialogHook(DialogHook hook) {
  QMutexLocker lock(&gHookMutex);
  DialogHook old = std::move(gHook);
  gHook = std::move(hook);
  return old;
}

bool HasDialogHook() {
  QMutexLocker lock(&gHookMutex);
  return static_cast<bool>(gHook);
}

int RunModal(QDialog* dlg) {
  if (!dlg) return -1;
  // The hook is copied under the lock and called outside it. It may open another dialog or replace
  // the hook, and either would deadlock on a mutex that is still held.
  DialogHook hook;
  {
    QMutexLocker lock(&gHookMutex);
    hook = gHook;
  }
  if (!hook) return dlg->exec();
  return hook(dlg);
}

// The controls are not built here, because virtual calls from a constructor would not reach the
// derived class.
CDialog::CDialog(UINT idd, QWidget* parent) : QDialog(parent), CWnd(this), idd_(idd) {
  setObjectName(QString::number(idd));
}

CDialog::~CDialog() = default;

bool CDialog::Prepare() {
  if (!prepared_) {
    // Set before the virtual calls, so that a nested call cannot build the controls twice.
    prepared_ = true;
    ended_ = false;
    // A dialog of its own (not a page inside another) wears the kit's sheet.
    if (isWindow()) ApplySkinStyleSheet(this);
    CreateControls();
    RetranslateTexts();
    OnInitDialog();
  }
  return !ended_;
}

INT_PTR CDialog::DoModal() {
  ended_ = false;
  if (!Prepare()) return endResult_;
  // Lets EndDialog finish the dialog even when a hook works it without ever showing it.
  inModal_ = true;
  int r = RunModal(this);
  inModal_ = false;
  // A result from EndDialog wins over the return value: if the hook clicks OK but returns 2, the
  // caller still gets IDOK.
  if (ended_) return endResult_;
  // A hook that left the dialog running answers for it.
  hide();
  return r;
}

bool CDialog::Create(QWidget* parent, bool embedded) {
  // The parent is set before Prepare, which applies the style sheet only to a dialog that is a
  // window.
  if (parent) setParent(parent, embedded ? Qt::Widget : windowFlags() | Qt::Dialog);
  if (!Prepare()) return false;
  show();
  return true;
}

void CDialog::EndDialog(int result) {
  ended_ = true;
  endResult_ = result;
  // Calls the base class, since the done override leads back here. During OnInitDialog the result
  // is only recorded.
  if (isVisible() || inModal_) QDialog::done(result);
}

void CDialog::done(int r) { EndDialog(r); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::closeEvent(QCloseEvent* e) {
  // The dialog closes only through EndDialog.
  if (ended_) return e->accept();
  // Refused first, so an OnClose that does not end the dialog keeps it open.
  e->ignore();
  OnClose();
}

BOOL CDialog::UpdateData(BOOL save) {
  CDataExchange dx(this, save);
  DoDataExchange(&dx);
  return !dx.IsFailed();
}

// A control with id 0 is neither listed nor connected. If an id is registered twice, lookups find
// the later control.
void CDialog::RegisterControl(UINT id, QWidget* control) {
  if (!control) return;
  if (id) {
    control->setObjectName(QString::number(id));
    controls_[id] = control;
  }
  auto* button = qobject_cast<QAbstractButton*>(control);
  if (!button || !id) return;
  QObject::connect(button, &QAbstractButton::clicked, this, [this, id] {
    if (id == static_cast<UINT>(IDOK)) OnOK();
    else if (id == static_cast<UINT>(IDCANCEL)) OnCancel();
    else if (!OnCmdMsg(id, nullptr) && onUnhandledCommand) onUnhandledCommand(id);
  });
}

QWidget* CDialog::GetDlgItem(UINT id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void CDialog::SetDlgItemText(UINT id, const QString& text) { SetControlText(GetDlgItem(id), text); }

QString CDialog::GetDlgItemText(UINT id) const { return ControlText(GetDlgItem(id)); }

void CDialog::SetCtrlTextKey(QWidget* control, const QString& key) {
  if (!control) return;
  control->setProperty(kTextKeyProperty, key);
  SetControlText(control, UiTr(key));
}

void CDialog::SetCaptionKey(const QString& key) {
  captionKey_ = key;
  setWindowTitle(UiTr(key));
}

void CDialog::RetranslateTexts() {
  if (!captionKey_.isEmpty()) setWindowTitle(UiTr(captionKey_));
  // Searches all descendants, so controls without an id are translated too.
  for (QWidget* control : findChildren<QWidget*>()) {
    QVariant key = control->property(kTextKeyProperty);
    if (key.isValid()) SetControlText(control, UiTr(key.toString()));
  }
}

// The buttons belong to the dialog, but the caller must add the returned row to a layout.
QBoxLayout* CDialog::MakeOkCancelRow(bool withCancel) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = AddControl(IDOK, new QPushButton(this));
  ok->setDefault(true);
  SetCtrlTextKey(ok, QStringLiteral("OK"));
  row->addWidget(ok);
  if (withCancel) {
    auto* cancel = AddControl(IDCANCEL, new QPushButton(this));
    SetCtrlTextKey(cancel, QStringLiteral("Cancel"));
    row->addWidget(cancel);
  }
  return row;
}

}  // namespace qv
