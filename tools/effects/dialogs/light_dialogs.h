// Blinds, sunshine (with its own clickable preview), transparent colour,
// lens flare and curve dialogs. Colours are kept as the picture library
// takes them: RGBQUAD blue, green, red, reserved.
#pragma once

#include "kxuilib/controls/picture_ctrls.h"
#include "platform/ui/color_button.h"
#include "tools/effects/dialogs/effect_dialog.h"
#include "tools/effects/dialogs/value_row.h"

class QComboBox;

// A picked colour (COLORREF) as the library's colour with alpha 255.
RGBQUAD EffectColourOf(COLORREF c);
COLORREF EffectColorRefOf(RGBQUAD c);

class CDlgEditorEffectBlinds : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_COLOR = 1060,
    IDC_HORIZONTAL = 1150,
    IDC_VERTICAL = 1104,
    IDC_OPACITY_LABEL = 1109,
    IDC_OPACITY = 1057,
    IDC_OPACITY_SPIN = 1467,
    IDC_OPACITY_SLIDER = 1061,
    IDC_WIDTH_LABEL = 1118,
    IDC_WIDTH = 1058,
    IDC_WIDTH_SPIN = 1460,
    IDC_WIDTH_SLIDER = 1062,
  };
  CDlgEditorEffectBlinds() : CKXEffectDialog(291) {}
  RGBQUAD m_rgbColor{255, 255, 255, 255};
  int m_nOrientation = 0;  // 0 horizontal, 1 vertical
  int m_nOpacity = 50;
  int m_nWidth = 100;

  CEffectValueRow& Row(int i) { return i ? m_width : m_opacity; }
  qv::CColorButton* ColorButton() const { return m_wndColor; }
  void OnOrientation(int vertical);
  void OnColor(COLORREF c);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 private:
  CEffectValueRow m_opacity, m_width;
  qv::CColorButton* m_wndColor = nullptr;
};

// Shared by sunshine and lens flare: the source fitted into a preview in
// which a click sets the centre (rows counted from the bottom).
class CEffectCentreDialog : public CKXEffectDialog {
 public:
  enum : UINT { IDC_PREVIEW = 1195 };
  using CKXEffectDialog::CKXEffectDialog;
  POINT m_ptCenter{0, 0};
  POINT m_ptPreviewCenter{0, 0};
  double m_dScale = 1.0;

  CKXPreviewWnd* Preview() const { return m_wndPreview; }
  const CKXImage& PreviewSource() const { return m_imgPreviewSource; }
  // A click at a point of the preview window (its client coordinates).
  void OnPreviewClick(QPoint client);

 protected:
  CKXPreviewWnd* MakePreview(QBoxLayout* box);
  // Scales the source into the preview (the preview's client inset by 1).
  void SetupPreview();
  // The preview redrawn from the scaled source with the effect.
  virtual void UpdatePreview() = 0;
  CKXPreviewWnd* m_wndPreview = nullptr;
  CKXImage m_imgPreviewSource;
};

class CDlgEditorEffectSupernova : public CEffectCentreDialog {
 public:
  enum : UINT {
    IDC_COLOR = 1060,
    IDC_RADIUS_LABEL = 1122,
    IDC_RADIUS = 1124,
    IDC_RADIUS_SPIN = 1467,
    IDC_RADIUS_SLIDER = 1123,
    IDC_SPOKES_LABEL = 1125,
    IDC_SPOKES = 1127,
    IDC_SPOKES_SPIN = 1460,
    IDC_SPOKES_SLIDER = 1126,
  };
  CDlgEditorEffectSupernova() : CEffectCentreDialog(287) {}
  RGBQUAD m_rgbColor{255, 255, 60, 255};
  int m_nRadius = 10;
  int m_nSpokes = 100;

  CEffectValueRow& Row(int i) { return i ? m_spokes : m_radius; }
  void OnColor(COLORREF c);
  // The radius the preview draws with.
  int PreviewRadius() const;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 protected:
  void UpdatePreview() override;

 private:
  CEffectValueRow m_radius, m_spokes;
  qv::CColorButton* m_wndColor = nullptr;
};

class CDlgEditorEffectLensFlare : public CEffectCentreDialog {
 public:
  CDlgEditorEffectLensFlare() : CEffectCentreDialog(225) {}

  void CreateControls() override;
  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;

 protected:
  void UpdatePreview() override;
};

class CDlgEditorEffectTransparentColor : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_COLOR_LABEL = 1491,
    IDC_COLOR = 1060,
    IDC_TOLERANCE_LABEL = 1487,
    IDC_TOLERANCE = 1488,
    IDC_TOLERANCE_SPIN = 1489,
    IDC_TOLERANCE_SLIDER = 1490,
    IDC_OPACITY_LABEL = 1109,
    IDC_OPACITY = 1057,
    IDC_OPACITY_SPIN = 1467,
    IDC_OPACITY_SLIDER = 1061,
  };
  CDlgEditorEffectTransparentColor() : CKXEffectDialog(495) {}
  RGBQUAD m_rgbColor{255, 255, 255, 255};
  int m_nTolerance = 0;
  int m_nOpacity = 0;  // percent

  CEffectValueRow& Row(int i) { return i ? m_opacity : m_tolerance; }
  void OnColor(COLORREF c);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 private:
  CEffectValueRow m_tolerance, m_opacity;
  qv::CColorButton* m_wndColor = nullptr;
};

class CDlgEditorEffectCurve : public CKXEffectDialog {
 public:
  enum : UINT { IDC_CHANNEL_LABEL = 1480, IDC_CHANNEL = 1479, IDC_CURVE = 1195 };
  CDlgEditorEffectCurve();
  BYTE m_byLevels[256];
  int m_nChannel = 7;

  CQVCurveWnd* Curve() const { return m_wndCurve; }
  void OnChannelChanged(int selection);
  void OnCurveChanged();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;

 private:
  CQVCurveWnd* m_wndCurve = nullptr;
  QComboBox* m_wndChannel = nullptr;
};
