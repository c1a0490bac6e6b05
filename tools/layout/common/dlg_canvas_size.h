// CDlgCanvasSize: "Custom canvas size" (dialog 616). Edits a width and a
// height in pixels, centimetres or inches at a resolution in pixels per inch
// or per centimetre, with a keep-ratio switch and 25 preset sizes. The caller
// fills the members, runs it and turns the result into pixels (GetPixelSize).
#pragma once

#include <QSize>

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/canvas_size.h"
#include "kxuilib/controls/num_edit.h"

class CDlgCanvasSize : public CQVDialog {
 public:
  explicit CDlgCanvasSize(QWidget* parent = nullptr);

  int m_nMaxPixels = 20000;
  int m_nUnit = 0;     // 0 pixels, 1 cm, 2 inches
  int m_nResUnit = 0;  // 0 pixels/inch, 1 pixels/cm
  double m_dWidth = 800.0;
  double m_dHeight = 600.0;
  float m_fRefWidth = 800.f;
  float m_fRefHeight = 600.f;
  float m_fRatio = 800.f / 600.f;
  int m_bKeepRatio = 0;
  double m_dResolution = 72.0;
  int m_bClipboardStart = 0;

  // The resolution the edit takes: a resolution of 0 would make every unit
  // change divide by zero and every canvas 0 pixels wide.
  static constexpr double kMinResolution = 1.0;
  static constexpr double kMaxResolution = 6000.0;

  // The chosen size in pixels, as both tools make their canvas.
  QSize GetPixelSize() const;

  void OnWidthChanged();
  void OnHeightChanged();
  void OnUnitChanged(int unit);
  void OnResUnitChanged(int unit);
  void OnResolutionChanged();
  void OnPresetChosen(int entry);
  void OnKeepRatio();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void ApplyUnitRange();
  int SizeDecimals() const { return m_nUnit == 0 ? 0 : 2; }

  ST_CanvasSizeControls m_size;
};
