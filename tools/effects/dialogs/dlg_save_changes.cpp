/*
 * Asks how to save, with the answer held in m_nChoice and m_bDontAsk: OnInitDialog puts them into
 * the controls and OnOK reads them back. ShowDlgSaveChanges wraps one modal run and copies them
 * out only after Ok, so cancelling leaves the caller's variables untouched.
 */
#include "tools/effects/dialogs/dlg_save_changes.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QRadioButton>

void CDlgSaveChanges::CreateControls() {
  auto* box = new QVBoxLayout(this);
  m_btnOverwrite = AddControl(IDC_SAVE_OVERWRITE, new QRadioButton(this));
  SetCtrlTextKey(m_btnOverwrite, QStringLiteral("Save changes to disk. Overwrite original file."));
  m_btnNewName = AddControl(IDC_SAVE_NEW_NAME, new QRadioButton(this));
  SetCtrlTextKey(m_btnNewName, QStringLiteral("Save file to disk under new name. Original file remains unchanged."));
  m_chkDontAsk = AddControl(IDC_SAVE_DONT_ASK, new QCheckBox(this));
  SetCtrlTextKey(m_chkDontAsk, QStringLiteral("Do not ask me again."));
  box->addWidget(m_btnOverwrite);
  box->addWidget(m_btnNewName);
  box->addSpacing(8);
  box->addWidget(m_chkDontAsk);
  box->addLayout(MakeOkCancelRow(true));
  SetCaptionKey(QStringLiteral("Save"));
}

BOOL CDlgSaveChanges::OnInitDialog() {
  CQVDialog::OnInitDialog();
  (m_nChoice == 1 ? m_btnNewName : m_btnOverwrite)->setChecked(true);
  m_chkDontAsk->setChecked(m_bDontAsk != 0);
  return TRUE;
}

void CDlgSaveChanges::OnOK() {
  // Reading one button is enough: radio buttons with the same parent exclude each other.
  m_nChoice = m_btnNewName->isChecked() ? 1 : 0;
  m_bDontAsk = m_chkDontAsk->isChecked() ? 1 : 0;
  CQVDialog::OnOK();
}

bool ShowDlgSaveChanges(QWidget* parent, int* choice, bool* dontAsk) {
  CDlgSaveChanges d;
  // The flags are passed again because setParent with a parent alone would reset them and make the
  // dialog an embedded child.
  if (parent) d.setParent(parent, d.windowFlags());
  if (d.DoModal() != qv::IDOK) return false;
  if (choice) *choice = d.m_nChoice;
  if (dontAsk) *dontAsk = d.m_bDontAsk != 0;
  return true;
}
