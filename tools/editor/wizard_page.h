// CDlgWizardPage: the modeless step wizard beside the editor that walks
// through making a page template or scene: create the canvas (or open a
// scene), draw shapes, save and export. It paints its own face; its one
// button moves it on, and a timer notices the steps the user did.
#pragma once

#include <QPixmap>
#include <QTimer>

#include "kxuilib/base/qv_dialog.h"

class CDlgWizardPage : public CQVDialog {
 public:
  CDlgWizardPage() : CQVDialog(728) {}
  int m_nType = 2;         // 0 free scene page, 1 scene page, 2 template page
  int m_nStep = 1;         // steps below it show their number
  int m_nStepsDone = 0;    // steps below it show the check mark

  static QString CaptionOf(int type);
  static QString StepCaption(int type, int step);
  void OnTimer();
  void SetButtonText(const QString& key);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override { hide(); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QTimer m_timer;
  QPixmap m_imgCheck;  // a finished step's mark
};
