// CDlgEditorCreateFile: the size and background of a new picture (dialog
// 261): presets, a size in pixels, centimetres or inches at a resolution in
// pixels per inch or per centimetre, a colour or transparency, or the
// clipboard's picture. It only collects the values.
#pragma once

#include <QSize>

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/canvas_size.h"
#include "kxuilib/controls/num_edit.h"

class QComboBox;
namespace qv {
class CColorButton;
}

class CDlgEditorCreateFile : public CQVDialog {
 public:
  enum : UINT {
    // Of the size group the dialog builds with BuildCanvasSizeGroup.
    IDC_WIDTH = 1057,
    IDC_WIDTH_SPIN = 1452,
    IDC_HEIGHT = 1069,
    IDC_HEIGHT_SPIN = 1453,
    IDC_RESOLUTION = 1525,
    IDC_KEEP_RATIO = 1443,
    // The dialog's own.
    IDC_SWAP = 1664,
    IDC_BACKGROUND_GROUP = 1465,
    IDC_COLOR_LABEL = 1108,
    IDC_COLOR = 1060,
    IDC_PASTE_CLIPBOARD = 1533,
    IDC_AUTO_TRANSPARENT = 1464,
  };
  CDlgEditorCreateFile() : CQVDialog(261) {}
  static constexpr double kInch = kCanvasCmPerInch;

  double m_dWidth = 800.0, m_dHeight = 600.0;
  float m_fWidthBase = 800.f, m_fHeightBase = 600.f;
  float m_fAspect = 800.f / 600.f;
  int m_nMaximum = 20000;
  int m_nUnit = 0;     // 0 pixels, 1 cm, 2 inches
  int m_nResUnit = 0;  // 0 pixels/inch, 1 pixels/cm
  double m_dResolution = 72.0;
  int m_bKeepRatio = 0;
  int m_bAutoTransparent = 0;
  COLORREF m_clrColor = 0xFFFFFF;
  int m_bPasteClipboard = 0;

  // The clipboard picture's size, 0 x 0 without one.
  static QSize GetClipboardPictureSize();
  // Pixels per inch of the chosen resolution, rounded to whole pixels.
  int GetPixelsPerInch() const;
  // The picture's size in pixels (truncated).
  QSize GetPixelSize() const;
  // The background: opaque colour, or white with alpha 0.
  RGBQUAD GetFill() const;

  void OnPreset(int entry);
  void OnUnitChange(int unit);
  void OnResUnitChange(int unit);
  void OnWidthChange();
  void OnHeightChange();
  void OnKeepRatio();
  void OnSwap();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void SetSizeDecimals();
  ST_CanvasSizeControls m_size;
  CQVNumEdit* m_wndWidth = nullptr;
  CQVNumEdit* m_wndHeight = nullptr;
  CQVNumEdit* m_wndRes = nullptr;
  QComboBox* m_wndUnit = nullptr;
  QComboBox* m_wndResUnit = nullptr;
  QComboBox* m_wndPreset = nullptr;
  qv::CColorButton* m_wndColor = nullptr;
};
