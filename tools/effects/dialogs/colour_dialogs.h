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
  // The ids within each red, green, blue group must stay consecutive: CreateControls adds 0 to 2
  // to the first of each, and likewise to IDC_CYAN_LABEL.
  enum : UINT {
    IDC_RED = 1617,
    IDC_GREEN = 1618,
    IDC_BLUE = 1619,
    IDC_RED_LABEL = 1620,
    IDC_GREEN_LABEL = 1621,
    IDC_BLUE_LABEL = 1622,
    IDC_RED_VALUE = 1623,
    IDC_GREEN_VALUE = 1624,
    IDC_BLUE_VALUE = 1625,
    IDC_CYAN_LABEL = 1629,
    IDC_MAGENTA_LABEL = 1630,
    IDC_YELLOW_LABEL = 1631,
  };
  // The range sets the slider limits on both sides of zero and also decides the caption in
  // OnInitDialog.
  explicit CDlgEditorEffectAdjustRGB(UINT idd = 644, int range = 255) : CKXEffectDialog(idd), m_nRange(range) {}
  // Values set before the dialog opens become the start positions of the sliders.
  int m_nRed = 0, m_nGreen = 0, m_nBlue = 0;

  QSlider* Slider(int i) const { return m_sliders[i]; }
  // The slider i was released at its position.
  void OnSliderReleased(int i);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;

 protected:
  // Hook called by CreateControls after the three sliders and before the button row; the base adds
  // nothing.
  virtual void AddExtraControls(QBoxLayout* box) { (void)box; }
  // Gives the member behind slider i, so handlers can loop; an index other than 0 and 1 gives
  // blue.
  int* Value(int i) { return i == 0 ? &m_nRed : i == 1 ? &m_nGreen : &m_nBlue; }
  int m_nRange;
  // Null until CreateControls has run; the widgets belong to the dialog as their Qt parent.
  QSlider* m_sliders[3] = {};
  QLabel* m_values[3] = {};
};

// Reuses the three sliders with a range of 100 and adds a tone region and a luminosity option,
// which travel in argument slots of their own.
class CDlgEditorEffectColorBalance : public CDlgEditorEffectAdjustRGB {
 public:
  enum : UINT {
    // The three tone ids must stay consecutive and in the order of m_nToneRegion, which is added
    // to the first.
    IDC_SHADOWS = 1626,
    IDC_MIDTONES = 1627,
    IDC_HIGHLIGHTS = 1628,
    IDC_PRESERVE_LUMINOSITY = 1558,
  };
  CDlgEditorEffectColorBalance() : CDlgEditorEffectAdjustRGB(646, 100) {}
  BYTE m_bPreserveLuminosity = 0;
  int m_nToneRegion = 0;  // 0 shadows, 1 midtones, 2 highlights

  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;

 protected:
  void AddExtraControls(QBoxLayout* box) override;
};

// Maps input levels to output levels for one channel or all of them. The histogram and the grey
// bar hold the levels being edited, and the members are refreshed from both at each change.
class CDlgEditorEffectColorLevel : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_CHANNEL_LABEL = 1480,
    IDC_CHANNEL = 1479,
    IDC_HISTOGRAM = 1195,
    IDC_IN_BLACK = 1116,
    IDC_GAMMA = 1633,
    IDC_IN_WHITE = 1634,
    IDC_OUTPUT_LEVELS = 1196,
    IDC_OUT_BLACK = 1117,
    IDC_OUT_WHITE = 1635,
  };
  CDlgEditorEffectColorLevel() : CKXEffectDialog(648) {}
  unsigned m_nInBlack = 0;
  float m_fGamma = 1.0f;
  unsigned m_nInWhite = 255;
  unsigned m_nOutBlack = 0;
  unsigned m_nOutWhite = 255;
  // A bit mask, not an index: 7 is 1 | 2 | 4.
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
  // Takes the combo box index, not the mask kept in m_nChannel.
  void ShowHistogram(int selection);
  CQVHistogramWnd* m_wndHistogram = nullptr;
  CQVGrayLevelWnd* m_wndGray = nullptr;
  QComboBox* m_wndChannel = nullptr;
};

// Tints with a picked colour and a saturation; each control has a handler that stores its value
// and requests a run.
class CDlgEditorEffectColorTone : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_COLOR_LABEL = 1108,
    IDC_COLOR = 1434,
    IDC_SATURATION_LABEL = 1632,
    IDC_SATURATION = 1472,
  };
  CDlgEditorEffectColorTone() : CKXEffectDialog(300) {}
  // RGBQUAD lists blue, green, red, reserved, so the second number is the green one.
  RGBQUAD m_rgbColor{0, 255, 0, 0};  // pure green
  // Within the slider's 0 to 255.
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

// Keeps an edit, a spin control and a slider on one level through the row's callbacks, with the
// members exchanged by UpdateData.
class CDlgEditorThreshold : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_LEVEL_LABEL = 1468,
    IDC_LEVEL = 1425,
    IDC_LEVEL_SPIN = 1467,
    IDC_LEVEL_SLIDER = 1469,
    IDC_PRESERVE = 1071,
  };
  CDlgEditorThreshold() : CKXEffectDialog(486) {}
  // 0 to 255, the range OnInitDialog gives the row.
  int m_nLevel = 128;
  int m_bPreserve = 0;

  CEffectValueRow& Row() { return m_row; }

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 private:
  // Its callbacks capture the dialog's this pointer, which holds because the row is a member and
  // goes with the dialog.
  CEffectValueRow m_row;
};
