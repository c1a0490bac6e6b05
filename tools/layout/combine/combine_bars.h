// The combine tool's two settings bars, tabs of one pane: the basic bar
// (dialog 555: grid, cell size, gap, kind of canvas) and the advanced bar
// (dialog 619: border, rounded corners, opacity, shadow). Both keep the same
// settings; every change in one is copied into the other, and the layouts
// read the basic bar's copy.
#pragma once

#include <functional>

#include "kxuilib/base/qv_dialog.h"
#include "tools/layout/combine/combine_settings.h"

class CQVNumEdit;
class QComboBox;
class QLabel;
class QSlider;
namespace qv {
class CColorButton;
}

// What the bars ask of the window.
struct ST_CombineBarHooks {
  std::function<void()> rebuildLayout;
  // Only the cells' style changed.
  std::function<void()> restyle;
  CombinePageSizeQuery pageSize;
  // Dialog 616 on the current canvas size; false on Cancel.
  std::function<bool(int& w, int& h)> canvasSizeDialog;
  // The shadow options dialog (editor's 543); true on OK.
  std::function<bool()> shadowDialog;
};

class CCombineAdvancedForm;

class CCombineBasicForm : public CQVDialog {
 public:
  CCombineBasicForm();
  ~CCombineBasicForm() override;

  ST_CombineSettings m_set;
  QString m_strCanvasLabel;
  ST_CombineBarHooks m_hooks;
  CCombineAdvancedForm* m_pAdvanced = nullptr;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void RetranslateTexts() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Controls shown from the settings, and read back.
  void Show();
  void Read();
  void UpdateLabel();
  void CopyToAdvanced();
  int GetCanvasKind() const;
  int GetFixedIndex() const;
  int GetReferenceIndex() const;
  void SelectCanvasKind(int kind);
  void SelectFixedIndex(int index);
  void SelectReferenceIndex(int index);

  // The handlers, as the controls run them.
  void OnCanvasKindChanged();
  void OnFixedSizeChanged();
  void OnReferenceChanged();
  void OnEdit(UINT id);
  void OnOuterSliderReleased();
  void OnPlusMinus(UINT id);
  void OnGridButton(int n);
  void OnWaterfallButton(bool landscape);
  void OnRotate90();
  // The canvas kind applied as combo 1161 shows it.
  void ApplyCanvasKind();
  // The fixed canvas divided among the cells; withDialog lets entry 7 ask.
  void ApplyFixedCanvasSize(bool withDialog);
  // The page thumbnails' Custom canvas size (33271).
  void OnCustomCanvasSize();

  QWidget* Item(UINT id) const { return GetDlgItem(id); }

 private:
  void Rebuild();
  void FillKindCombo();
  void FillFixedCombo();
  void FillReferenceCombo(bool numbers);
  QComboBox* m_kind = nullptr;
  QComboBox* m_fixed = nullptr;
  QComboBox* m_ref = nullptr;
  QSlider* m_outerSlider = nullptr;
  QLabel* m_label = nullptr;
  bool m_bShowing = false;
};

class CCombineAdvancedForm : public CQVDialog {
 public:
  CCombineAdvancedForm();

  ST_CombineSettings m_set;
  ST_CombineBarHooks m_hooks;
  CCombineBasicForm* m_pBasic = nullptr;
  bool m_bInitialised = false;
  COLORREF m_crInitial = RGB(0, 192, 255);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void Show();
  void Read();
  void CopyToBasic();
  // The outline colour as the layouts take it (Automatic is black).
  COLORREF GetOutlineColor() const;
  qv::CColorButton* GetColorButton() const { return m_color; }
  // The Round slider's range follows the cell size.
  void SetRoundRange(int most);

  void OnEdit(UINT id);
  void OnSliderReleased(UINT id);
  void OnColor();
  void OnRoundedRectangle();
  void OnShadow();

 private:
  // The window told that only the cells' style changed.
  void Restyle();
  QSlider* m_opacity = nullptr;
  QSlider* m_thickness = nullptr;
  QSlider* m_round = nullptr;
  qv::CColorButton* m_color = nullptr;
  bool m_bShowing = false;
};

// The two bars as panes of the window (control id 31017 both).
class CDialogBarCombine : public CQVDialogBar {
 public:
  CDialogBarCombine();
  CCombineBasicForm* Form() const { return m_form; }
  bool Create(qv::CFrameWnd* frame, int width);

 private:
  CCombineBasicForm* m_form;
};

class CDialogBarCombineAdvanced : public CQVDialogBar {
 public:
  CDialogBarCombineAdvanced();
  CCombineAdvancedForm* Form() const { return m_form; }
  bool Create(qv::CFrameWnd* frame, int width);

 private:
  CCombineAdvancedForm* m_form;
};

// The width of both bars for a work area: 470 below 1884 pixels, else a quarter.
int CombineBarWidth(int workAreaWidth);
