// The editor's context bar and its tool strips. The strips keep no values of
// their own: every change goes into the frame's tool settings and on to the
// active document's canvas view.
#pragma once

#include <QString>

#include <functional>

#include "kxuilib/base/qv_dialog.h"

class CQVNumEdit;
class CQVNumSpinCtrl;
class CQVComboBox;
class CImageListPicker;
class QSlider;
class QCheckBox;
class QLabel;
class QToolButton;
class QStackedLayout;
struct ST_EditorToolSettings;
namespace qv {
class CColorButton;
}

namespace editorstrips {
// Percent shown to 0..255 stored, so 100 % is 255.
inline int PercentToByte(int p) { return p * 255 / 100; }
inline int ByteToPercent(int v) { return int(v / 2.55 + 0.5); }
// The tool settings of the editor frame, null without one.
ST_EditorToolSettings* Settings();
}  // namespace editorstrips

// Sizes of the twelve effect brushes (and the mosaic cell).
class CDlgEditorPen : public CQVDialog {
 public:
  CDlgEditorPen() : CQVDialog(304) {}
  void CreateControls() override;
  void LoadFromSettings();
  void SetSizeRange(int maximum);
  void TranslateTexts();
  void ApplySettings();
  int m_nSize = 50;
  int m_nMosaicSize = 8;
  int m_nMode = 0;
  int m_nSizeMin = 3;
  int m_nSizeMax = 100;

 private:
  void WriteControls();
  CQVNumEdit* m_pSizeEdit = nullptr;
  QSlider* m_pSizeSlider = nullptr;
  QLabel* m_pMosaicLabel = nullptr;
  CQVNumEdit* m_pMosaicEdit = nullptr;
  QSlider* m_pMosaicSlider = nullptr;
};

// Brush, Pen and Eraser: texture family and tip, opacity, size, step.
class CDlgEditorPaint : public CQVDialog {
 public:
  CDlgEditorPaint() : CQVDialog(303) {}
  void CreateControls() override;
  void LoadFromSettings();
  void TranslateTexts();
  void ApplySettings();
  // The family's file in Data/Editor/Brushes, for the canvas view.
  const QString& GetTextureName() const { return m_strTexture; }
  // Family commands: 32929 Default, 32930 Nature, 32931 Animals, 32956 Track.
  void ChooseFamily(int command);
  void ChooseTexture(int cell);
  int m_nSize = 50;
  int m_nOpacity = 100;
  int m_nStep = 10;
  int m_bAutoStep = 1;
  int m_bTransparent = 0;
  int m_nMode = 0;  // 0 Brush, 1 Pen, 2 Eraser
  int m_nFamily = 32929;

 private:
  void SetFamily(int command);
  void ReadControls();
  void WriteControls();
  QString m_strTexture;
  QToolButton* m_pFamilyButton = nullptr;
  CImageListPicker* m_pPicker = nullptr;
  CQVNumEdit* m_pOpacityEdit = nullptr;
  CQVNumEdit* m_pSizeEdit = nullptr;
  CQVNumEdit* m_pStepEdit = nullptr;
  CQVNumSpinCtrl* m_pStepSpin = nullptr;
  QLabel* m_pStepLabel = nullptr;
  QCheckBox* m_pAutoStep = nullptr;
  QCheckBox* m_pTransparent = nullptr;
};

// The crop rectangle's size, its aspect ratio, Ok and Cancel.
class CDlgEditorCrop : public CQVDialog {
 public:
  CDlgEditorCrop() : CQVDialog(430) {}
  void CreateControls() override;
  void FillControls();
  // The handle rectangle's size shown while the user drags it.
  void ShowSize(unsigned w, unsigned h);
  void OnWidthEdited();
  void OnHeightEdited();
  void OnRatioChosen(int entry);
  void OnCrop();
  void OnCancelCrop();
  // The strip's Ok and Cancel crop and drop; the strip stays.
  void OnOK() override { OnCrop(); }
  void OnCancel() override { OnCancelCrop(); }
  static constexpr int kEntries = 27;
  static float RatioOf(int entry);
  unsigned m_nWidth = 0;
  unsigned m_nHeight = 0;
  unsigned m_nAssignedWidth = 0;
  unsigned m_nAssignedHeight = 0;
  // Asks for the assigned ratio; tests answer in its place.
  std::function<bool(unsigned& w, unsigned& h)> askRatio;

 private:
  void PushToView();
  CQVNumEdit* m_pWidthEdit = nullptr;
  CQVNumEdit* m_pHeightEdit = nullptr;
  CQVComboBox* m_pRatio = nullptr;
};

// Width:Height of an assigned crop ratio.
class CDlgEditorRatio : public CQVDialog {
 public:
  CDlgEditorRatio() : CQVDialog(431) {}
  void CreateControls() override;
  void DoDataExchange(CDataExchange* pDX) override;
  unsigned m_nWidth = 0;
  unsigned m_nHeight = 0;
};

// Dash style, arrow style, width and alpha of the next line.
class CDlgEditorLine : public CQVDialog {
 public:
  CDlgEditorLine() : CQVDialog(444) {}
  void CreateControls() override;
  void LoadFromSettings();
  void TranslateTexts();
  int m_nBorder = 5;
  int m_nAlpha = 100;

 private:
  void Apply();
  CQVComboBox* m_pStyle = nullptr;
  CQVComboBox* m_pArrow = nullptr;
  CQVNumEdit* m_pBorderEdit = nullptr;
  CQVNumEdit* m_pAlphaEdit = nullptr;
};

// The Shape tool's library, shape, border, rounding, fill and alpha; every
// change reaches the selected shape layer at once.
class CDlgEditorShape : public CQVDialog {
 public:
  CDlgEditorShape() : CQVDialog(384) {}
  void CreateControls() override;
  void LoadFromSettings();
  void TranslateTexts();
  // Library commands 33350 Default … 33356 Symbols.
  void LoadShapeLibrary(int command);
  void ChooseShape(int cell);
  void ApplyShapeInfo();
  // The picker strip of a library: 24 x 24 cells drawn from its shapes.
  static QPixmap LibraryStrip(int library);
  static int LibraryOfCommand(int command);
  int m_nBorder = 5;
  int m_nAlpha = 100;
  int m_nRound = 20;
  int m_bFill = 1;
  int m_bRegular = 0;
  int m_nCommand = 33350;

 private:
  void ReadControls();
  void WriteControls();
  void ShowShapeControls(int index);
  QToolButton* m_pLibrary = nullptr;
  CImageListPicker* m_pPicker = nullptr;
  CQVComboBox* m_pStyle = nullptr;
  CQVNumEdit* m_pBorderEdit = nullptr;
  CQVNumEdit* m_pRoundEdit = nullptr;
  CQVNumSpinCtrl* m_pRoundSpin = nullptr;
  QLabel* m_pRoundLabel = nullptr;
  QCheckBox* m_pRegular = nullptr;
  QCheckBox* m_pFill = nullptr;
  qv::CColorButton* m_pColor = nullptr;
  CQVNumEdit* m_pAlphaEdit = nullptr;
};

// The gradient's end colour.
class CDlgEditorGradients : public CQVDialog {
 public:
  CDlgEditorGradients() : CQVDialog(732) {}
  void CreateControls() override;
  void TranslateTexts();
  qv::CColorButton* m_pColor = nullptr;
};

// The bar above the documents showing the current tool's strip.
class CDlgEditorContextBar : public CQVDialog {
 public:
  CDlgEditorContextBar() : CQVDialog(420) {}
  ~CDlgEditorContextBar() override;
  void CreateControls() override;
  // Hides the other strips and shows the tool's; false for a tool without one.
  bool ShowStrip(int tool);
  // The strip shown, null before the first ShowStrip.
  QWidget* GetShownStrip() const { return m_pShown; }
  CDlgEditorPen* m_pPen = nullptr;
  CDlgEditorPaint* m_pPaint = nullptr;
  CDlgEditorCrop* m_pCrop = nullptr;
  CDlgEditorLine* m_pLine = nullptr;
  CDlgEditorGradients* m_pGradient = nullptr;
  CDlgEditorShape* m_pShape = nullptr;

 private:
  void Show(QWidget* strip);
  QWidget* m_pShown = nullptr;
};

// The context bar of the editor frame, null without one.
CDlgEditorContextBar* GetEditorContextBar();
