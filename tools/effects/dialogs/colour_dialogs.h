// Colour adjustment dialogs: RGB value, colour balance, colour level,
// colour tone and threshold. Controls start from the members.
#pragma once

#include <QSlider>

#include "kxuilib/controls/picture_ctrls.h"
#include "tools/effects/dialogs/effect_dialog.h"
#include "tools/effects/dialogs/value_row.h"

class QComboBox;

// Three sliders (red, green, blue) with value labels; the base of both.
class CDlgEditorEffectAdjustRGB : public CKXEffectDialog {
 public:
  explicit CDlgEditorEffectAdjustRGB(UINT idd = 644, int range = 255) : CKXEffectDialog(idd), m_nRange(range) {}
  int m_nRed = 0, m_nGreen = 0, m_nBlue = 0;

  QSlider* Slider(int i) const { return m_sliders[i]; }
  // The slider i was released at its position.
  void OnSliderReleased(int i);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;

 protected:
  virtual void AddExtraControls(QBoxLayout* box) { (void)box; }
  int* Value(int i) { return i == 0 ? &m_nRed : i == 1 ? &m_nGreen : &m_nBlue; }
  int m_nRange;
  QSlider* m_sliders[3] = {};
  QLabel* m_values[3] = {};
};

class CDlgEditorEffectColorBalance : public CDlgEditorEffectAdjustRGB {
 public:
  CDlgEditorEffectColorBalance() : CDlgEditorEffectAdjustRGB(646, 100) {}
  BYTE m_bPreserveLuminosity = 0;
  int m_nToneRegion = 0;  // 0 shadows, 1 midtones, 2 highlights

  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;

 protected:
  void AddExtraControls(QBoxLayout* box) override;
};

class CDlgEditorEffectColorLevel : public CKXEffectDialog {
 public:
  CDlgEditorEffectColorLevel() : CKXEffectDialog(648) {}
  unsigned m_nInBlack = 0;
  float m_fGamma = 1.0f;
  unsigned m_nInWhite = 255;
  unsigned m_nOutBlack = 0;
  unsigned m_nOutWhite = 255;
  int m_nChannel = 7;  // 7 all, 1 red, 2 green, 4 blue

  CQVHistogramWnd* Histogram() const { return m_wndHistogram; }
  CQVGrayLevelWnd* GrayLevel() const { return m_wndGray; }
  void OnChannelChanged(int selection);
  // The levels were moved in either control.
  void OnLevelsChanged();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;

 private:
  void ShowHistogram(int selection);
  CQVHistogramWnd* m_wndHistogram = nullptr;
  CQVGrayLevelWnd* m_wndGray = nullptr;
  QComboBox* m_wndChannel = nullptr;
};

class CDlgEditorEffectColorTone : public CKXEffectDialog {
 public:
  CDlgEditorEffectColorTone() : CKXEffectDialog(300) {}
  RGBQUAD m_rgbColor{0, 255, 0, 0};  // pure green
  int m_nSaturation = 200;

  CQVRGBSliderCtrl* Picker() const { return m_wndPicker; }
  QSlider* Slider() const { return m_wndSlider; }
  // A colour was picked (COLORREF).
  void OnColorPicked(COLORREF c);
  void OnSliderReleased();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;

 private:
  CQVRGBSliderCtrl* m_wndPicker = nullptr;
  QSlider* m_wndSlider = nullptr;
};

class CDlgEditorThreshold : public CKXEffectDialog {
 public:
  CDlgEditorThreshold() : CKXEffectDialog(486) {}
  int m_nLevel = 128;
  int m_bPreserve = 0;

  CEffectValueRow& Row() { return m_row; }

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 private:
  CEffectValueRow m_row;
};
