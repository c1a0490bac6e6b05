// CDlgSaveChanges: asked before Save writes over the opened file: overwrite
// it, or save under a new name beside it; a box stops the question.
#pragma once

#include "kxuilib/base/qv_dialog.h"

class QCheckBox;
class QRadioButton;

enum : UINT { IDD_SAVE_CHANGES = 620, IDC_SAVE_OVERWRITE = 1001, IDC_SAVE_NEW_NAME = 1002, IDC_SAVE_DONT_ASK = 1003 };

class CDlgSaveChanges : public CQVDialog {
 public:
  CDlgSaveChanges() : CQVDialog(IDD_SAVE_CHANGES) {}
  int m_nChoice = 0;  // 0 overwrite, 1 a new name
  int m_bDontAsk = 0;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  QRadioButton* m_btnOverwrite = nullptr;
  QRadioButton* m_btnNewName = nullptr;
  QCheckBox* m_chkDontAsk = nullptr;
};

// Runs the dialog; false when cancelled.
bool ShowDlgSaveChanges(QWidget* parent, int* choice, bool* dontAsk);
