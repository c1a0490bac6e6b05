// CDlgQuorvaneTools: offered when the tool suite is not beside the browser.
// "Download" starts the online installer when it is there; without it the
// dialog says so and stays open.
#pragma once

#include "kxuilib/base/qv_dialog.h"

class QLabel;

class CDlgQuorvaneTools : public CQVDialog {
 public:
  enum : UINT { IDD = 316, IDC_TEXT = 1508, IDC_PICTURE = 315 };
  explicit CDlgQuorvaneTools(QWidget* parent = nullptr);
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // Where the installer is looked for ("<program folder>/QNInstOnline").
  static QString InstallerPath();
  QString GetNote() const;

 private:
  QLabel* m_pNote = nullptr;
};
