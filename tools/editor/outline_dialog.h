// CDlgOutline: the outline a layer draws round its picture (on or off,
// shape, line style, thickness, colour, corner radius), applied at once to
// the current layer; the caller keeps the old values for Cancel.
#pragma once

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/num_edit.h"
#include "kxuilib/controls/pickers.h"
#include "platform/ui/color_button.h"

class QComboBox;
class QSlider;

class CLayeredViewWnd;

class CDlgOutline : public CQVDialog {
 public:
  enum : UINT {
    IDC_ENABLE = 1558,
    IDC_SHAPE_LABEL = 1565,
    IDC_SHAPE = 1434,
    IDC_ROUND_LABEL = 1554,
    IDC_ROUND_SLIDER = 1563,
    IDC_ROUND = 1552,
    IDC_LINE_LABEL = 1566,
    IDC_LINE = 1517,
    IDC_THICKNESS_LABEL = 1548,
    IDC_THICKNESS_SLIDER = 1562,
    IDC_THICKNESS = 1550,
    IDC_COLOR_LABEL = 1547,
    IDC_COLOR = 1549,
  };
  CDlgOutline() : CQVDialog(564) {}
  CLayeredViewWnd* m_pView = nullptr;  // the view changed; the active editor view when null
  int m_nShape = 0;  // 1: the rounded shape, the only one with a radius
  int m_nLineStyle = 0;
  int m_nLayerWidth = 200, m_nLayerHeight = 200;
  int m_nThickness = 0;
  RGBQUAD m_rgbColor{255, 255, 255, 255};
  int m_nRound = 0;
  int m_nMaxRound = 0;
  int m_bEnable = 1;

  // The record written into the current layer, which is drawn again.
  void ApplyToActiveTool();
  void OnThickness(int value);
  void OnRound(int value);
  void OnLineStyle(int index);
  void OnShape(int index);
  void OnColor(COLORREF c);
  void OnEnable();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void ShowRound();
  CImageListPicker* m_wndShape = nullptr;
  QComboBox* m_wndLine = nullptr;
  QSlider* m_wndThick = nullptr;
  QSlider* m_wndRound = nullptr;
  qv::CColorButton* m_wndColor = nullptr;
};
