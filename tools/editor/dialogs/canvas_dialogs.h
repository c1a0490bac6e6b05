// The canvas dialogs: a new canvas size or margins (dialog 479) and the
// grid's cell size (dialog 510). Callers carry out the change.
#pragma once

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/num_edit.h"
#include "platform/ui/color_button.h"

class CDlgEditorExpand : public CQVDialog {
 public:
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
