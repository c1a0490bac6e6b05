// The effect dialogs built from the description table: one number, two
// numbers, and none (the opener chooses the effect and its values).
#pragma once

#include "tools/effects/dialogs/effect_dialog.h"
#include "tools/effects/dialogs/value_row.h"

class CDlgEditorEffectOneOption : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_VALUE_LABEL = 1205,
    IDC_VALUE = 1209,
    IDC_VALUE_SPIN = 1467,
    IDC_VALUE_SLIDER = 1208,
  };
  CDlgEditorEffectOneOption() : CKXEffectDialog(369) {}

  int m_nValue = 1;
  int m_nMax = 100;
  int m_nMin = 1;
  int m_nType = 0;  // EFFECT_ONE_OPTION type of the description table
  int m_bTypeRange = 1;

  const ST_EffectDescription* Description() const { return FindEffectDescription(EFFECT_ONE_OPTION, m_nType); }
  CEffectValueRow& Row() { return m_row; }
  // The type, opening on the description's start value.
  void StartAt(int type);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 private:
  CEffectValueRow m_row;
};

class CDlgEditorEffectTwoOption : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_VALUE1_LABEL = 1205,
    IDC_VALUE1 = 1209,
    IDC_VALUE1_SPIN = 1467,
    IDC_VALUE1_SLIDER = 1208,
    IDC_VALUE2_LABEL = 1142,
    IDC_VALUE2 = 1140,
    IDC_VALUE2_SPIN = 1468,
    IDC_VALUE2_SLIDER = 1141,
  };
  explicit CDlgEditorEffectTwoOption(UINT idd = 301) : CKXEffectDialog(idd) {}

  int m_nValue1 = 20;
  int m_nValue2 = 0;
  int m_nMax1 = 100, m_nMin1 = 1, m_nMax2 = 100, m_nMin2 = 0;
  int m_nType = 0;  // EFFECT_TWO_OPTION type
  int m_bTypeRange = 1;

  const ST_EffectDescription* Description() const { return FindEffectDescription(EFFECT_TWO_OPTION, m_nType); }
  CEffectValueRow& Row(int i) { return i ? m_row2 : m_row1; }
  // The type, opening on the description's start values.
  void StartAt(int type);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 protected:
  // Caption and labels; ranges into the members when m_bTypeRange is set.
  virtual void SetTypeTexts();
  void ApplyRanges();
  CEffectValueRow m_row1, m_row2;
};

class CDlgEditorEffectProcessing : public CKXEffectDialog {
 public:
  enum : UINT { IDC_MESSAGE = 1486 };
  CDlgEditorEffectProcessing() : CKXEffectDialog(490) {}

  int m_nIndex = 0;  // EFFECT_NO_OPTION index
  int m_bAutoClose = 0;
  int m_nParam1 = 0, m_nParam2 = 0, m_nParam3 = 0, m_nParam4 = 0, m_nParam5 = 0;
  double m_dParam1 = 0.0, m_dParam2 = 0.0;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;
};

// The selective focus dialog: background blur (mode 0) or motion blur (1).
class CDlgEditorEffectSelectiveFocus : public CDlgEditorEffectTwoOption {
 public:
  enum : UINT { IDC_MODE = 1428 };
  CDlgEditorEffectSelectiveFocus() : CDlgEditorEffectTwoOption(617) { m_bTypeRange = 0; }
  int m_nMode = 0;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;
  void OnModeChanged(int selection);

 protected:
  void SetTypeTexts() override;

 private:
  void ModeSetup(int mode);
};
