/*
 * Runs effect dialogs whose numbers end up in a CEffectDescribed process. CreateControls builds
 * the rows and hooks up their callbacks; OnInitDialog then sets texts, ranges and values from the
 * description and the members. A user's change goes into the value members first and RequestRun
 * follows, because CreateProcess copies those members into the effect's arguments. The selective
 * focus dialog reuses the two-number dialog but takes its texts, ranges and description from a
 * mode, and the dialog without numbers passes on the parameters its opener has set.
 */
#include "tools/effects/dialogs/option_dialogs.h"

#include <QBoxLayout>
#include <QComboBox>

#include "platform/ui/ui_text.h"

namespace {

// A null text gives a null QString, so descriptions may leave a caption or label out.
QString Key(const WCHAR* text) { return text ? QString::fromUtf16(text) : QString(); }

// The row's edit text, when it holds a number, into value; slider follows.
void TakeEdit(CKXEffectDialog* dlg, CEffectValueRow& row, int& value) {
  // The callers pass the dialog's own member as value, and DoDataExchange writes that same member.
  // The reference therefore already holds the typed number when the slider is moved to it on the
  // next line.
  dlg->UpdateData(TRUE);
  row.SetSliderPos(value);
  (void)value;
}

}  // namespace

// ---- one number ----

void CDlgEditorEffectOneOption::CreateControls() {
  auto* box = new QVBoxLayout(this);
  m_row.Create(this, box, IDC_VALUE_LABEL, IDC_VALUE, IDC_VALUE_SPIN, IDC_VALUE_SLIDER, QString());
  box->addLayout(MakeOkCancelRow());
  // The slider's number is put into the member between the two exchanges: reading the edit after
  // it would bring the old number back, and writing the edit before it would show the old one.
  m_row.onSliderReleased = [this] {
    UpdateData(TRUE);
    m_nValue = m_row.slider->value();
    UpdateData(FALSE);
    RequestRun();
  };
  m_row.onEditChanged = [this] {
    TakeEdit(this, m_row, m_nValue);
    RequestRun();
  };
}

// Changes only members, so it has to come before OnInitDialog, which carries them into the
// controls. If the type has no description, m_nValue stays as it was.
void CDlgEditorEffectOneOption::StartAt(int type) {
  m_nType = type;
  if (const ST_EffectDescription* d = Description()) m_nValue = d->values[0].nStart;
}

void CDlgEditorEffectOneOption::DoDataExchange(CDataExchange* pDX) { QV_DDX_Text(pDX, IDC_VALUE, m_nValue); }

BOOL CDlgEditorEffectOneOption::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  const ST_EffectDescription* d = Description();
  if (d) {
    SetCaptionKey(Key(d->caption));
    SetCtrlTextKey(m_row.label, Key(d->values[0].label));
  }
  QVSetCtrlWidth(this);
  // The limits may depend on the size of the source picture. With m_bTypeRange at 0 the opener's
  // own m_nMin and m_nMax stand.
  if (m_bTypeRange && d) d->Range(0, long(m_imgSource.GetWidth()), long(m_imgSource.GetHeight()), m_nMin, m_nMax);
  if (!CheckHostLayer()) return FALSE;
  // The range comes before the position, since a QSlider clamps a new value to the range it has at
  // that moment.
  m_row.SetRange(m_nMin, m_nMax);
  m_row.SetSliderPos(m_nValue);
  UpdateData(FALSE);
  return TRUE;
}

CProcessBase* CDlgEditorEffectOneOption::CreateProcess() {
  const ST_EffectDescription* d = Description();
  if (!d) return nullptr;
  // StartArgs supplies the arguments that have no control here; slot 0 is then replaced by the
  // user's number.
  ST_EffectArgs a = d->StartArgs();
  a.v[0] = m_nValue;
  return new CEffectDescribed(d, a);
}

// ---- two numbers ----

void CDlgEditorEffectTwoOption::CreateControls() {
  auto* box = new QVBoxLayout(this);
  m_row1.Create(this, box, IDC_VALUE1_LABEL, IDC_VALUE1, IDC_VALUE1_SPIN, IDC_VALUE1_SLIDER, QString());
  m_row2.Create(this, box, IDC_VALUE2_LABEL, IDC_VALUE2, IDC_VALUE2_SPIN, IDC_VALUE2_SLIDER, QString());
  box->addLayout(MakeOkCancelRow());
  // The exchange covers both edits, so reading them first keeps the other row's typed number from
  // being overwritten when the members are written back.
  m_row1.onSliderReleased = [this] {
    UpdateData(TRUE);
    m_nValue1 = m_row1.slider->value();
    UpdateData(FALSE);
    RequestRun();
  };
  m_row2.onSliderReleased = [this] {
    UpdateData(TRUE);
    m_nValue2 = m_row2.slider->value();
    UpdateData(FALSE);
    RequestRun();
  };
  m_row1.onEditChanged = [this] {
    TakeEdit(this, m_row1, m_nValue1);
    RequestRun();
  };
  m_row2.onEditChanged = [this] {
    TakeEdit(this, m_row2, m_nValue2);
    RequestRun();
  };
}

void CDlgEditorEffectTwoOption::StartAt(int type) {
  m_nType = type;
  if (const ST_EffectDescription* d = Description()) {
    m_nValue1 = d->values[0].nStart;
    m_nValue2 = d->values[1].nStart;
  }
}

void CDlgEditorEffectTwoOption::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_VALUE1, m_nValue1);
  QV_DDX_Text(pDX, IDC_VALUE2, m_nValue2);
}

// Called by OnInitDialog before ApplyRanges, which uses the limits stored here. Without a
// description the texts and limits stay as they are.
void CDlgEditorEffectTwoOption::SetTypeTexts() {
  const ST_EffectDescription* d = Description();
  if (!d) return;
  SetCaptionKey(Key(d->caption));
  SetCtrlTextKey(m_row1.label, Key(d->values[0].label));
  SetCtrlTextKey(m_row2.label, Key(d->values[1].label));
  if (m_bTypeRange) {
    const long w = long(m_imgSource.GetWidth()), h = long(m_imgSource.GetHeight());
    d->Range(0, w, h, m_nMin1, m_nMax1);
    d->Range(1, w, h, m_nMin2, m_nMax2);
  }
}

// Carries limits and values from the members to the spin buttons and sliders. The edits are not
// written here, so callers follow with UpdateData(FALSE).
void CDlgEditorEffectTwoOption::ApplyRanges() {
  m_row1.SetRange(m_nMin1, m_nMax1);
  m_row1.SetSliderPos(m_nValue1);
  m_row2.SetRange(m_nMin2, m_nMax2);
  m_row2.SetSliderPos(m_nValue2);
}

BOOL CDlgEditorEffectTwoOption::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  if (!CheckHostLayer()) return FALSE;
  // A virtual call: the selective focus dialog puts in its own caption and mode names at this
  // point instead of texts from the table.
  SetTypeTexts();
  QVSetCtrlWidth(this);
  ApplyRanges();
  UpdateData(FALSE);
  return TRUE;
}

CProcessBase* CDlgEditorEffectTwoOption::CreateProcess() {
  const ST_EffectDescription* d = Description();
  if (!d) return nullptr;
  ST_EffectArgs a = d->StartArgs();
  a.v[0] = m_nValue1;
  a.v[1] = m_nValue2;
  return new CEffectDescribed(d, a);
}

// ---- selective focus ----

void CDlgEditorEffectSelectiveFocus::CreateControls() {
  // The base goes first because it creates the layout into which the mode list is then inserted at
  // the top.
  CDlgEditorEffectTwoOption::CreateControls();
  auto* combo = AddControl(IDC_MODE, new QComboBox(this));
  // The two entries are empty placeholders that fix the indexes 0 and 1; SetTypeTexts gives them
  // their translated names.
  combo->addItem(QString());
  combo->addItem(QString());
  if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->insertWidget(0, combo);
  // activated is emitted for the user's choice only, so setCurrentIndex in OnInitDialog does not
  // reset the value or request a run.
  connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnModeChanged(i); });
}

void CDlgEditorEffectSelectiveFocus::SetTypeTexts() {
  SetCaptionKey(QStringLiteral("Selective Focus"));
  auto* combo = static_cast<QComboBox*>(GetDlgItem(IDC_MODE));
  combo->setItemText(0, qv::UiTr(QStringLiteral("Gaussian Blur")));
  combo->setItemText(1, qv::UiTr(QStringLiteral("Motion Blur")));
}

BOOL CDlgEditorEffectSelectiveFocus::OnInitDialog() {
  if (!CDlgEditorEffectTwoOption::OnInitDialog()) return FALSE;
  auto* combo = static_cast<QComboBox*>(GetDlgItem(IDC_MODE));
  if (m_nMode == 0 || m_nMode == 1) combo->setCurrentIndex(m_nMode);
  // The base has already applied the limits from before the mode was considered, so they are set
  // for the mode and applied a second time.
  ModeSetup(m_nMode);
  ApplyRanges();
  UpdateData(FALSE);
  return TRUE;
}

// Sets labels, limits and the second row's visibility, but leaves the sliders alone: ApplyRanges
// must follow. Mode 0 has a single number and hides the second row, whose limits and value are
// kept. Any other mode than 0 or 1 changes nothing.
void CDlgEditorEffectSelectiveFocus::ModeSetup(int mode) {
  if (mode == 0) {
    m_nMin1 = 1;
    m_nMax1 = 20;
    SetCtrlTextKey(m_row1.label, QStringLiteral("Radius"));
    m_row2.SetVisible(false);
  } else if (mode == 1) {
    m_nMin1 = 1;
    m_nMax1 = 200;
    m_nMin2 = 0;
    m_nMax2 = 360;
    SetCtrlTextKey(m_row1.label, QStringLiteral("Length"));
    SetCtrlTextKey(m_row2.label, QStringLiteral("Angle"));
    m_row2.SetVisible(true);
  }
}

// Each mode restarts the first number, as the ranges differ: a length of 150 would lie beyond the
// radius limit of 20, so going to mode 0 sets 10. The second number is kept across the switch.
void CDlgEditorEffectSelectiveFocus::OnModeChanged(int selection) {
  if (selection == 0) {
    m_nMode = 0;
    m_nValue1 = 10;
  } else if (selection == 1) {
    m_nMode = 1;
    m_nValue1 = 20;
  }
  ModeSetup(m_nMode);
  ApplyRanges();
  UpdateData(FALSE);
  RequestRun();
}

CProcessBase* CDlgEditorEffectSelectiveFocus::CreateProcess() {
  const ST_EffectDescription* d = nullptr;
  // Mode 0 borrows a description from the one-number table, while mode 1 is looked up by name.
  // With any other mode d stays null and no process is made.
  if (m_nMode == 0) d = FindEffectDescription(EFFECT_ONE_OPTION, 12);
  if (m_nMode == 1) d = FindEffectDescription("BGBlurMotion");
  if (!d) return nullptr;
  ST_EffectArgs a = d->StartArgs();
  a.v[0] = m_nValue1;
  a.v[1] = m_nValue2;
  return new CEffectDescribed(d, a);
}

// ---- no numbers ----

void CDlgEditorEffectProcessing::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* label = AddControl(IDC_MESSAGE, new QLabel(this));
  label->setMinimumWidth(260);
  box->addWidget(label);
  box->addLayout(MakeOkCancelRow());
}

BOOL CDlgEditorEffectProcessing::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  if (!CheckHostLayer()) return FALSE;
  GetDlgItem(qv::IDOK)->setVisible(!m_bAutoClose);
  // With m_bAutoClose there is no OK button to press, so the pending flag is set here and the
  // remaining button reads "Stop".
  if (m_bAutoClose) {
    m_bOKPending = 1;
    SetCtrlTextKey(GetDlgItem(qv::IDCANCEL), QStringLiteral("Stop"));
    SetCtrlTextKey(GetDlgItem(IDC_MESSAGE), QStringLiteral("Please wait, processing..."));
  } else {
    SetCtrlTextKey(GetDlgItem(qv::IDOK), QStringLiteral("Ok"));
    SetCtrlTextKey(GetDlgItem(IDC_MESSAGE), QStringLiteral("Press OK to save your changes"));
  }
  QVSetCtrlWidth(this);
  return TRUE;
}

CProcessBase* CDlgEditorEffectProcessing::CreateProcess() {
  const ST_EffectDescription* d = FindEffectDescription(EFFECT_NO_OPTION, m_nIndex);
  if (!d) return nullptr;
  // Starts from plain arguments, not from StartArgs, so the opener's five integers and two doubles
  // are used even where they are 0.
  ST_EffectArgs a;
  const int p[5] = {m_nParam1, m_nParam2, m_nParam3, m_nParam4, m_nParam5};
  for (int i = 0; i < 5; ++i) a.v[i] = p[i];
  a.d[0] = m_dParam1;
  a.d[1] = m_dParam2;
  return new CEffectDescribed(d, a);
}
