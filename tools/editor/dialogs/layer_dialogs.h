// The editor's layer dialogs: a blank layer, a new background or an expanded
// layer's colour, a layer's name, its export format, and the live ones that
// change the current layer of a view while their controls move (options,
// rotation, shadow). The live dialogs never record history: their callers
// record a step before and take it back on Cancel.
#pragma once

#include <QString>

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/num_edit.h"
#include "kxuilib/controls/pickers.h"
#include "kxuilib/model/layerinfo.h"
#include "platform/ui/color_button.h"

class CLayeredViewWnd;
class QSlider;

// A new layer's size and colour (dialog 482, "New").
class CDlgEditorBlank : public CQVDialog {
 public:
  enum : UINT {
    IDC_SIZE_GROUP = 1128,
    IDC_WIDTH_LABEL = 1118,
    IDC_WIDTH = 1057,
    IDC_WIDTH_SPIN = 1452,
    IDC_HEIGHT_LABEL = 1119,
    IDC_HEIGHT = 1069,
    IDC_HEIGHT_SPIN = 1453,
    IDC_KEEP_RATIO = 1443,
    IDC_LAYER_GROUP = 1465,
    IDC_COLOR_LABEL = 1108,
    IDC_COLOR = 1060,
    IDC_AUTO_TRANSPARENT = 1464,
  };
  CDlgEditorBlank() : CQVDialog(482) {}
  int m_nWidth = 0, m_nHeight = 0;
  int m_nRefWidth = 0, m_nRefHeight = 0;
  float m_fAspect = 1.f;
  int m_bKeepRatio = 0;
  int m_bAutoTransparent = 0;
  COLORREF m_clrColor = 0xFFFFFF;

  // The layer's colour as the command uses it: opaque, or transparent white.
  RGBQUAD GetFill() const;
  void OnWidthChange();
  void OnHeightChange();
  void OnKeepRatio();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
};

// A colour for a new background (title on) or an expanded layer (dialog 483).
class CDlgEditorInsertNewBG : public CQVDialog {
 public:
  enum : UINT { IDC_COLOR_LABEL = 1108, IDC_COLOR = 1060 };
  CDlgEditorInsertNewBG() : CQVDialog(483) {}
  COLORREF m_clrColor = 0xFFFFFF;
  BYTE m_bTitle = 1;
  void OnColor(COLORREF chosen);

  void CreateControls() override;
  BOOL OnInitDialog() override;

 private:
  qv::CColorButton* m_wndColor = nullptr;
};

// A layer's new name (dialog 484).
class CDlgEditorRenLayer : public CQVDialog {
 public:
  enum : UINT { IDC_PROMPT = 1466, IDC_NAME = 1425 };
  CDlgEditorRenLayer() : CQVDialog(484) {}
  QString m_strName;
  QString m_strCaptionKey = QStringLiteral("Rename layer");  // other names ask under their own caption

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
};

// The picture type a layer is exported in (dialog 489).
class CDlgEditorExportLayer : public CQVDialog {
 public:
  enum : UINT {
    IDC_FORMAT_GROUP = 1473,
    IDC_PNG = 1474,
    IDC_JPG = 1475,
    IDC_GIF = 1476,
    IDC_BMP = 1477,
    IDC_ICO = 1479,
    IDC_TGA = 1483,
    IDC_WEBP = 1481,
  };
  CDlgEditorExportLayer() : CQVDialog(489) {}
  int m_nType = 0;  // 0 PNG, 1 JPG, 2 GIF, 3 BMP, 4 ICO, 5 TGA, 6 WEBP

  // The save filter and the picture type code of a choice (empty and 0 outside 0..6).
  static QString FilterOf(int choice);
  static DWORD TypeCodeOf(int choice);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
};

// Base of the live dialogs: the view whose current layer they change (the
// active editor view unless the caller names another).
class CLiveLayerDialog : public CQVDialog {
 public:
  enum : UINT { IDC_OPACITY_LABEL = 1109, IDC_OPACITY_SLIDER = 1061, IDC_OPACITY = 1057 };
  explicit CLiveLayerDialog(UINT idd) : CQVDialog(idd) {}
  CLayeredViewWnd* m_pView = nullptr;

 protected:
  CLayeredViewWnd* TargetView() const;
  // The current layer when there is one and it is not locked.
  CLayerInfo* TargetLayer() const;
  void Repaint() const;
};

// Opacity, rotation, size and position of the current layer (dialog 485).
class CDlgEditorLayerOptions : public CLiveLayerDialog {
 public:
  enum : UINT {
    IDC_ROTATE_LABEL = 1110,
    IDC_ANGLE_SLIDER = 1068,
    IDC_ANGLE = 1069,
    IDC_ANGLE_SPIN = 1460,
    IDC_OPACITY_SPIN = 1467,
    IDC_SIZE_GROUP = 1128,
    IDC_WIDTH_LABEL = 1118,
    IDC_WIDTH = 1058,
    IDC_WIDTH_SPIN = 1452,
    IDC_HEIGHT_LABEL = 1119,
    IDC_HEIGHT = 1070,
    IDC_HEIGHT_SPIN = 1453,
    IDC_KEEP_RATIO = 1443,
    IDC_X = 1425,
    IDC_Y = 1542,
  };
  CDlgEditorLayerOptions() : CLiveLayerDialog(485) {}
  int m_nMaxSize = 20000;
  int m_nWidth = 0, m_nHeight = 0;
  int m_nBaseWidth = 0, m_nBaseHeight = 0;
  float m_fRatio = 1.f;
  int m_nOpacity = 100;  // percent
  int m_nAngle = 0;      // degrees
  int m_bKeepRatio = 0;
  int m_nX = 0, m_nY = 0;

  // Opacity percent to the layer's 0..255 (100 % is 255).
  static BYTE PercentToAlpha(int percent) { return BYTE(percent * 255 / 100); }
  // The members written into the current layer.
  void ApplyToActiveTool();
  void OnWidthChange();
  void OnHeightChange();
  void OnKeepRatio();
  void OnPositionChange();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  QSlider* m_wndOpacity = nullptr;
  QSlider* m_wndAngle = nullptr;
};

// The current layer's rotation in whole degrees (dialog 496).
class CDlgEditorLayerRotate : public CLiveLayerDialog {
 public:
  enum : UINT {
    IDC_DIAL = 1068,
    IDC_ANGLE_LABEL = 1142,
    IDC_ANGLE = 1140,
    IDC_ANGLE_SPIN = 1462,
    IDC_PRESETS = 1428,
  };
  CDlgEditorLayerRotate() : CLiveLayerDialog(496) {}
  int m_nAngle = 0;

  // The preview of m_nAngle; the layout tools' dialog turns its own target.
  virtual void ApplyToActiveTool();
  void OnPreset(int item);
  void OnDialReleased(int pos);
  CRoundSliderCtrl* Dial() const { return m_wndDial; }

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CRoundSliderCtrl* m_wndDial = nullptr;
};

// The current layer's drop shadow (dialog 543).
class CDlgShadowOption : public CLiveLayerDialog {
 public:
  enum : UINT {
    IDC_ANGLE_LABEL = 1110,
    IDC_ENABLE = 1524,
    IDC_COLOR = 1095,
    IDC_DIAL = 1068,
    IDC_DISTANCE_LABEL = 1137,
    IDC_DISTANCE_SLIDER = 1138,
    IDC_DISTANCE = 1139,
  };
  CDlgShadowOption() : CLiveLayerDialog(543) {}
  int m_nShadowX = 0, m_nShadowY = 0;
  RGBQUAD m_rgbColor{128, 128, 128, 180};
  int m_bShadow = 0;
  int m_nAngle = 0;
  int m_nOpacity = 0;
  int m_nDistance = 30;

  // The offsets of angle and distance along the diamond (and the shadow on).
  void UpdateOffsets();
  void ApplyToActiveTool();
  void OnDialReleased(int pos);
  void OnOpacityChange(int percent);
  void OnDistanceChange(int distance);
  void OnColor(COLORREF c);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CRoundSliderCtrl* m_wndDial = nullptr;
  QSlider* m_wndOpacity = nullptr;
  QSlider* m_wndDistance = nullptr;
  qv::CColorButton* m_wndColor = nullptr;
};
