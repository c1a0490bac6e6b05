// CDialogBarSplit: the split tool's settings pane. Crop and Split choose the
// mode; Split shows rows, columns, quick grids, the piece size and "Export
// to combine"; Crop the aspect-ratio list, the crop size, "Crop" and "Reset
// image". It turns rows and columns into the view's grid and keeps the crop
// size in step with the ratio. Rows and columns persist in section "Split".
#pragma once

#include "kxuilib/base/qv_dialog.h"

class CMainFrameSplit;
class CQVNumEdit;
class CQVNumSpinCtrl;
class QAbstractButton;
class QComboBox;
class QWidget;

class CDialogBarSplit : public CQVDialogBar {
 public:
  explicit CDialogBarSplit(CMainFrameSplit* frame);
  ~CDialogBarSplit() override;

  bool Create(const QString& caption);

  // ---- values ----
  unsigned m_nCropWidth = 0;
  unsigned m_nCropHeight = 0;
  unsigned m_nPieceWidth = 0;
  unsigned m_nPieceHeight = 0;
  float m_fRatio = 0.f;           // height / width of the crop; 0 free
  int m_nAssignWidth = 0;
  int m_nAssignHeight = 0;
  float m_fPieceWidth = 0.f;      // the grid's exact cell size
  float m_fPieceHeight = 0.f;
  int m_nPictureWidth = 0;
  int m_nPictureHeight = 0;
  int m_nRows = 3;
  int m_nColumns = 3;
  int m_bSplitMode = 1;

  static constexpr int kRatioCount = 27;
  // The preset's ratio (entry 26: the assigned one, 0 before).
  float RatioOfEntry(int entry) const;

  void FillControls();
  void OnSplit();
  void OnCrop();
  void LayoutForSplit();
  void LayoutForCrop();
  void ApplyGrid();
  // 0xC00: the committed values applied to the grid or the rectangle.
  void OnApplyValues();
  void OnRatioChanged(int entry);
  void OnQuickGrid(int n);
  void OnResetImage();
  // The crop size while a rectangle is dragged.
  void ShowCropSize(unsigned w, unsigned h);
  void SetPictureSize(int w, int h) {
    m_nPictureWidth = w;
    m_nPictureHeight = h;
  }

  // Controls by id (object names), for the window and tests.
  CQVNumEdit* GetNumEdit(UINT id) const;
  CQVNumSpinCtrl* GetSpin(UINT id) const;
  QComboBox* GetRatioList() const { return m_pRatio; }
  QAbstractButton* GetButton(UINT id) const;

 private:
  void BuildForm();
  void ToControls();
  void FromControls();
  void OnRowsOrColumnsEdited();
  void OnPieceSizeEdited();
  void OnCropWidthEdited();
  void OnCropHeightEdited();
  void PostApply();
  void ShowModeControls(bool split);

  CMainFrameSplit* m_pFrame;
  qv::CDialog* m_pForm = nullptr;
  QWidget* m_pSplitGroup = nullptr;
  QWidget* m_pCropGroup = nullptr;
  QComboBox* m_pRatio = nullptr;
  bool m_bFilling = false;
};
