// CDlgEditorRotate: rotates the current layer by whole degrees with a live
// preview; openers set m_bRefreshCanvas, as the picture's size may change.
#pragma once

#include "kxuilib/controls/pickers.h"
#include "platform/ui/color_button.h"
#include "tools/effects/dialogs/effect_dialog.h"
#include "tools/effects/dialogs/value_row.h"

class QComboBox;

class CProcessRotate : public CProcessBase {
 public:
  CProcessRotate(int angle, COLORREF background, int keepSize, int autoTransparent, int crop);
  void Process(CKXImage* pic) override;
  // The fill of the uncovered area: opaque only when the whole rotated
  // picture is kept without automatic transparency.
  RGBQUAD Fill() const;
  int m_nAngle;
  COLORREF m_clrBackground;
  int m_bKeepSize, m_bAutoTransparent, m_bCrop;
};

class CDlgEditorRotate : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_DIAL = 1068,
    IDC_ANGLE_LABEL = 1142,
    IDC_ANGLE = 1140,
    IDC_ANGLE_SPIN = 1462,
    IDC_PRESETS = 1428,
    IDC_AUTO_RESIZE = 1584,
    IDC_MANUAL_RESIZE = 1650,
    IDC_BACKGROUND_LABEL = 1458,
    IDC_BACKGROUND = 1434,
    IDC_KEEP_SIZE = 1463,
    IDC_AUTO_TRANSPARENT = 1464,
  };
  CDlgEditorRotate() : CKXEffectDialog(481) {}
  int m_nAngle = 0;
  COLORREF m_clrBackground = 0xFFFFFF;
  int m_bKeepSize = 0;
  int m_bAutoTransparent = 0;
  int m_bCrop = 1;
  int m_nOpenerValue = 0;  // the opener's own, not read here

  CRoundSliderCtrl* Dial() const { return m_wndDial; }
  void OnDialReleased(int pos);
  void OnDialMoved(int pos);  // while dragging: no run
  void OnPreset(int item);
  void OnCrop(int crop);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 private:
  void EnableManual(bool on);
  CRoundSliderCtrl* m_wndDial = nullptr;
  CQVNumEdit* m_wndEdit = nullptr;
  qv::CColorButton* m_wndColor = nullptr;
};
