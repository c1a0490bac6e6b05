// CDlgPosition: "Option" (dialog 615), the free arrangement of a page's
// pictures: the size range (pixels of the reference size, or percent of it),
// the angle range (degrees 0..720; 330..390 is -30..30 around 360), rows and
// columns of the grid or unordered placement, and the outline switch.
// "Permutation" arranges at once through the caller's hook while the dialog
// stays open; the arranged flag then tells the caller not to arrange again.
#pragma once

#include <functional>

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/num_edit.h"
#include "tools/shell/source_pages.h"

class QCheckBox;
class QComboBox;
class QLabel;

class CDlgPosition : public CQVDialog {
 public:
  explicit CDlgPosition(QWidget* parent = nullptr);

  int m_nSizeMin = 0, m_nSizeMax = 0;    // shown in the unit of the pixel flag
  int m_nAngleMin = 0, m_nAngleMax = 0;  // degrees
  int m_bPixel = 1;                      // 1 pixels, 0 percent
  int m_bArranged = 0;                   // "Permutation" laid the pictures out
  int m_nReference = 0;                  // the larger side of the canvas (set by the caller)
  float m_fSizeMin = 0.f, m_fSizeMax = 0.f;  // of the reference
  int m_nRows = 3, m_nColumns = 4;
  int m_bUnordered = 0;
  int m_bOutline = 0;

  // "Permutation": called with the dialog's values once they are read; the
  // caller lays the pictures out with them (as after OK). Unset when the
  // page tool cannot arrange (not the main window, no layer): then only the
  // arranged flag is set.
  std::function<void(const CDlgPosition&)> m_fnPermutation;

  // The dialog filled from the page tool's settings (sizes in pixels).
  void SetFrom(const ST_RandomLayout& layout, int reference);
  // What OK writes back: sizes from the reference and the fractions, each
  // range sorted; pixel flag, columns, rows, unordered, outline.
  int ResultSizeMin() const;
  int ResultSizeMax() const;
  int ResultAngleMin() const;
  int ResultAngleMax() const;
  void ApplyTo(ST_RandomLayout& layout) const;
  void GetResult(ST_PositionResult& result) const;

  void OnUnitChanged(int item);
  void OnSizeEdited(bool maximum);
  void OnDefault();
  void OnHorizontal();
  void OnDefaultAngle();
  void OnUnordered();
  void OnOutline();
  void OnPermutation();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  // Sizes and unit labels from the fractions in the current unit.
  void ShowSizesInUnit();
  void EnableGridControls();
  int SizeOfFraction(float f) const;

  CQVNumEdit* m_edSizeMin = nullptr;
  CQVNumEdit* m_edSizeMax = nullptr;
  CQVNumEdit* m_edAngleMin = nullptr;
  CQVNumEdit* m_edAngleMax = nullptr;
  QComboBox* m_wndUnit = nullptr;
  CQVNumEdit* m_edRows = nullptr;
  CQVNumEdit* m_edColumns = nullptr;
  CQVNumSpinCtrl* m_spinRows = nullptr;
  CQVNumSpinCtrl* m_spinColumns = nullptr;
};
