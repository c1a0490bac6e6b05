// The canvas dialogs: a new canvas size or margins (dialog 479) and the
// grid's cell size (dialog 510). Callers carry out the change.
#pragma once

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/num_edit.h"
#include "platform/ui/color_button.h"

class CDlgEditorExpand : public CQVDialog {
 public:
  enum : UINT {
    IDC_NEW_DIMENSION = 1440,
    IDC_WIDTH_LABEL = 1118,
    IDC_WIDTH = 1057,
    IDC_WIDTH_SPIN = 1452,
    IDC_HEIGHT_LABEL = 1119,
    IDC_HEIGHT = 1069,
    IDC_HEIGHT_SPIN = 1453,
    IDC_KEEP_RATIO = 1443,
    IDC_LOCATION_LABEL = 1492,
    IDC_ANCHOR = 1502,  // the first of the nine location cells, row by row
    IDC_ENLARGE_SIDES = 1444,
    IDC_LEFT_LABEL = 1445,
    IDC_LEFT = 1425,
    IDC_LEFT_SPIN = 1454,
    IDC_RIGHT_LABEL = 1446,
    IDC_RIGHT = 1449,
    IDC_RIGHT_SPIN = 1455,
    IDC_TOP_LABEL = 1447,
    IDC_TOP = 1450,
    IDC_TOP_SPIN = 1456,
    IDC_BOTTOM_LABEL = 1448,
    IDC_BOTTOM = 1451,
    IDC_BOTTOM_SPIN = 1457,
    IDC_BACKGROUND_LABEL = 1458,
    IDC_BACKGROUND = 1434,
    IDC_AUTO_TRANSPARENT = 1464,
  };
  CDlgEditorExpand() : CQVDialog(479) {}
  int m_nMaxSide = 20000;
  int m_nWidth = 0, m_nHeight = 0;
  int m_nBaseWidth = 0, m_nBaseHeight = 0;
  int m_nLeft = 10, m_nRight = 10, m_nTop = 10, m_nBottom = 10;
  float m_fRatio = 1.f;
  int m_nMode = 1;  // 1 new dimension, 0 enlarge sides
  int m_bKeepRatio = 1;
  COLORREF m_clrBackground = 0xFFFFFF;
  int m_nLocation = 4;  // 0..8 row by row from the top left
  int m_bAutoTransparent = 0;

  // Margins (left, top, right, bottom) for a canvas of w x h.
  RECT Margins(int w, int h) const;
  void OnNewDimension();
  void OnEnlargeSides();
  void OnWidthChange();
  void OnHeightChange();
  void OnKeepRatio();
  void OnColor(COLORREF c);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void EnableGroups();
  qv::CColorButton* m_wndColor = nullptr;
};

class CDlgEditorGrid : public CQVDialog {
 public:
  enum : UINT {
    IDC_PRESET = 1428,
    IDC_WIDTH_LABEL = 1118,
    IDC_WIDTH = 1057,
    IDC_WIDTH_SPIN = 1452,
    IDC_HEIGHT_LABEL = 1119,
    IDC_HEIGHT = 1069,
    IDC_HEIGHT_SPIN = 1453,
  };
  CDlgEditorGrid() : CQVDialog(510) {}
  float m_fExactWidth = 0.f, m_fExactHeight = 0.f;
  int m_nPreset = 0;
  int m_nCanvasWidth = 0, m_nCanvasHeight = 0;
  int m_nWidth = 50, m_nHeight = 50;

  // The preset's sizes into the members.
  void ApplyPreset(int index);
  void OnSizeEdited();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
};
