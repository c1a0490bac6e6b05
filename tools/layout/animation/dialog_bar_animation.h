// CDialogBarAnimation: the GIF maker's "Animation" options bar (form 618):
// Play and Stop, the delay with its scope, the transition with its direction
// and colour, the fit mode with its margin colour, and the output size with
// presets and a kept ratio. Every change goes at once into the tool's frame
// list; nothing is kept in the settings.
#pragma once

#include "kxuilib/base/qv_dialog.h"
#include "platform/win/wintypes.h"

class CMainFrameAnimation;
class CQVNumEdit;
class CQVNumSpinCtrl;
class QCheckBox;
class QComboBox;
class QPushButton;
namespace qv {
class CColorButton;
}

class CDialogBarAnimation : public CQVDialogBar {
 public:
  // Items of the lists, in order.
  enum { SCOPE_ALL = 0, SCOPE_CURRENT = 1 };
  enum { FIT_CENTER = 0, FIT_STRETCH = 1 };
  enum { SIZE_CUSTOM = 0, SIZE_FIRST = 1, SIZE_LARGEST = 2, SIZE_SMALLEST = 3 };
  enum { TR_NONE = 0, TR_ERASE, TR_ERASE_COLOR, TR_GRADIENT, TR_MOSAIC, TR_SLIDE, TR_RANDOM };

  explicit CDialogBarAnimation(CMainFrameAnimation* tool, QWidget* parent = nullptr);

  // Docks the bar on the tool's right, titled "Animation".
  bool Create(int width);

  int m_bKeepRatio = 1;
  float m_fRatio = 1.0f;
  int m_nDelay = 0;  // hundredths of a second
  double m_dDelaySeconds = 0.0;
  int m_nWidth = 200, m_nHeight = 200;
  COLORREF m_crFill = 0xFFFFFF;

  // Seconds to hundredths: rounded, so 2.3 s is 230.
  static int SecondsToHundredths(double seconds);

  // Handlers (the controls' signals reach them; public for the window).
  void OnPlay();
  void OnStop();
  void OnDelayChanged();
  void OnScopeChanged();
  void OnFitChanged();
  void OnWidthChanged();
  void OnHeightChanged();
  void ApplySizePreset();
  void OnKeepRatio();
  void OnFillColor();
  void OnTransitionColor();
  void OnTransitionChanged();
  void OnDirectionChanged();
  // The current frame's delay into the delay edit.
  void ShowFrameDelay();
  // Play on, Stop off (the tool's playback stopped by the caller).
  void ShowStopped();
  void TranslateTexts();

  QPushButton* PlayButton() const { return m_btnPlay; }
  QPushButton* StopButton() const { return m_btnStop; }
  CQVNumEdit* DelayEdit() const { return m_editDelay; }
  CQVNumSpinCtrl* DelaySpin() const { return m_spinDelay; }
  CQVNumEdit* WidthEdit() const { return m_editWidth; }
  CQVNumEdit* HeightEdit() const { return m_editHeight; }
  QComboBox* ScopeList() const { return m_comboScope; }
  QComboBox* FitList() const { return m_comboFit; }
  QComboBox* SizeList() const { return m_comboSize; }
  QComboBox* TransitionList() const { return m_comboTransition; }
  QComboBox* DirectionList() const { return m_comboDirection; }
  QCheckBox* KeepRatioBox() const { return m_checkKeepRatio; }
  qv::CColorButton* FillColorButton() const { return m_btnFillColor; }
  qv::CColorButton* TransitionColorButton() const { return m_btnTransitionColor; }

 private:
  class Form;
  friend class Form;
  void BuildControls(qv::CDialog* form);
  void InitControls();
  void Exchange(bool save);
  void StopPlayback();
  void ModifiedRule();
  void ApplyTransition();
  void ApplyDelay();
  void FillList(QComboBox* list, std::initializer_list<const char16_t*> items, int selected);

  CMainFrameAnimation* m_pTool;
  QPushButton* m_btnPlay = nullptr;
  QPushButton* m_btnStop = nullptr;
  CQVNumEdit* m_editDelay = nullptr;
  CQVNumSpinCtrl* m_spinDelay = nullptr;
  QComboBox* m_comboScope = nullptr;
  QComboBox* m_comboFit = nullptr;
  QComboBox* m_comboSize = nullptr;
  QComboBox* m_comboTransition = nullptr;
  QComboBox* m_comboDirection = nullptr;
  qv::CColorButton* m_btnFillColor = nullptr;
  qv::CColorButton* m_btnTransitionColor = nullptr;
  CQVNumEdit* m_editWidth = nullptr;
  CQVNumEdit* m_editHeight = nullptr;
  CQVNumSpinCtrl* m_spinWidth = nullptr;
  CQVNumSpinCtrl* m_spinHeight = nullptr;
  QCheckBox* m_checkKeepRatio = nullptr;
  bool m_bFilling = false;  // the bar writes its own controls
};
