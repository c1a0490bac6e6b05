// The option dialogs of the batches that change pictures in place: Color,
// Cosmetology and Auto BG Replace.
#pragma once

#include <QString>

#include "kximage/kximage.h"
#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/image_static.h"

class QCheckBox;
class QLabel;
class QSlider;
class QSpinBox;
namespace qv {
class CColorButton;
}

class CDlgBatchColor : public CQVDialog {
 public:
  enum { IDD = 339 };
  explicit CDlgBatchColor(const QString& sample, QWidget* parent = nullptr);
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // brightness, contrast, saturation, hue: -100..100 (an edit may hold more).
  int m_nValue[4] = {0, 0, 0, 0};
  // The preview as last built.
  const CKXImage& GetPreview() const { return m_pPreview->GetImage(); }

 private:
  void UpdatePreview();
  QString m_strSample;
  CKXImage m_sample;
  CKXImageStatic* m_pPreview = nullptr;
  QSlider* m_pSlider[4] = {};
  QSpinBox* m_pEdit[4] = {};
};

class CDlgBatchCosmet : public CQVDialog {
 public:
  enum { IDD = 384 };
  explicit CDlgBatchCosmet(QWidget* parent = nullptr);
  void CreateControls() override;
  void OnOK() override;
  bool m_bFaceLift = true, m_bEyeEnlarge = true, m_bSkinSanding = true, m_bAdjustLight = true;

 private:
  QCheckBox* m_pBox[4] = {};
};

class CDlgAutoBGReplace;

// The preview: the two colours (or the first alone) under the sample.
class CAutoBGImageStatic : public CKXImageStatic {
 public:
  explicit CAutoBGImageStatic(CDlgAutoBGReplace* dlg, QWidget* parent = nullptr) : CKXImageStatic(parent), m_pDlg(dlg) {}

 protected:
  void DrawBackground(QPainter& p, const QRect& rect) override;

 private:
  CDlgAutoBGReplace* m_pDlg;
};

class CDlgAutoBGReplace : public CQVDialog {
 public:
  enum { IDD = 356 };
  static constexpr COLORREF kDefaultColor = 14772545, kDefaultColor2 = 16436615;
  explicit CDlgAutoBGReplace(QWidget* parent = nullptr);
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDefault();
  // The batch processor's values: "AARRGGBB", a second one with Gradient.
  QString BatchValues() const;
  COLORREF m_crColor = kDefaultColor, m_crColor2 = kDefaultColor2;
  bool m_bGradient = false;

 private:
  void Refresh();
  qv::CColorButton* m_pColor = nullptr;
  qv::CColorButton* m_pColor2 = nullptr;
  QLabel* m_pLabel = nullptr;
  QLabel* m_pLabel2 = nullptr;
  QCheckBox* m_pGradient = nullptr;
  CAutoBGImageStatic* m_pPreview = nullptr;
};
