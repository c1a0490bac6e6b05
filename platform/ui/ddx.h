// Data exchange between a dialog's members and its controls. A failed check
// shows its message, focuses the control and marks the exchange failed; the
// exchanges after it do nothing. Writing to controls never emits the signals
// that report the user's changes (textEdited, activated, clicked, slider release).
#pragma once

#include <QString>

#include "platform/win/wintypes.h"

class QWidget;

namespace qv {

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CDialog* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}

  // The control of id, remembered for the checks that follow; null when missing.
  QWidget* PrepareCtrl(UINT id);
  // Shows text (translated), focuses the last prepared control, fails.
  void Fail(const QString& text);
  bool IsFailed() const { return failed_; }
  QWidget* LastCtrl() const { return last_; }

  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;

 private:
  QWidget* last_ = nullptr;
  bool failed_ = false;
};

// Edits, labels, spin boxes and combo boxes with an edit field.
void DDX_Text(CDataExchange* pDX, UINT id, int& value);
void DDX_Text(CDataExchange* pDX, UINT id, double& value);
void DDX_Text(CDataExchange* pDX, UINT id, QString& value);
// Check boxes: 0 off, 1 on, 2 partial.
void DDX_Check(CDataExchange* pDX, UINT id, int& value);
// The first radio button of a group of consecutive ids; -1 when none is on.
void DDX_Radio(CDataExchange* pDX, UINT firstId, int& value);
void DDX_CBIndex(CDataExchange* pDX, UINT id, int& index);
void DDX_Slider(CDataExchange* pDX, UINT id, int& value);

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);
void DDV_MaxChars(CDataExchange* pDX, const QString& value, int maxChars);
// A folder typed by hand must be a whole path (empty is left to the caller):
// a relative one would land wherever the program happened to be started.
void DDV_AbsoluteFolder(CDataExchange* pDX, const QString& folder);

// Text of a control of any kind the exchange knows; empty when none.
QString ControlText(QWidget* control);
// Sets it without a user-change signal.
void SetControlText(QWidget* control, const QString& text);

}  // namespace qv
