// CScreenCaptureFrame: the full-screen, topmost window of the screen capture,
// with the capture view and its floating annotation toolbar (tools, pen
// width, colour, font, Undo and Reload, and the ways out: Complete, Save,
// Editor, Split, Option, Close). Made on the first capture, then hidden
// between captures.
#pragma once

#include <QColorDialog>
#include <QPointer>
#include <QToolButton>

#include "kxuilib/controls/sc_toolbar.h"
#include "platform/ui/frame_wnd.h"
#include "tools/capture/screen_capture_wnd.h"
#include "tools/shell/tool_frames.h"

class QComboBox;
class QFontComboBox;
class QLineEdit;
class CDlgSCPenOptions;

enum : UINT {
  ID_SC_CROP = 33229,
  ID_SC_RECTANGLE = 33230,
  ID_SC_CIRCLE = 33231,
  ID_SC_LINE = 33232,
  ID_SC_PEN = 33233,
  ID_SC_COMPLETE = 33234,
  ID_SC_EDITOR = 33235,
  ID_SC_CLOSE = 33236,
  ID_SC_UNDO = 33237,
  ID_SC_TEXT = 33238,
  ID_SC_COLOR = 33239,
  ID_SC_FONT = 33240,
  ID_SC_FONT_SIZE = 33241,
  ID_SC_PEN_WIDTH = 33243,
  ID_SC_MOSAIC = 33244,
  ID_SC_SPLIT = 33247,
  ID_SC_SAVE = 33264,
  ID_SC_RELOAD = 33265,
  ID_SC_OPTION = 33381,
  ID_SC_FULL_SCREEN = 116,
  IDR_SC_TOOLBAR = 631,
  IDB_SC_TOOLBAR = 633,
};
constexpr UINT WM_SC_COLOR = 0x8001;  // WM_APP + 1: lParam the colour

// The colour dialog of the capture: on top of the capture window.
class CSCColorDialog : public QColorDialog {
 public:
  CSCColorDialog(const QColor& initial, QWidget* parent);
};

// The toolbar's colour button.
class CSCToolbarColorPicker : public QToolButton {
 public:
  explicit CSCToolbarColorPicker(QWidget* owner, QWidget* parent = nullptr);
  COLORREF GetColor() const { return m_color; }
  // A colour that differs is stored, shown and posted to the owner.
  void SetColor(COLORREF color);
  QRect ColorRect() const { return rect().adjusted(2, 2, -2, -2); }
  std::function<CSCColorDialog*(COLORREF)> makeDialog;  // the frame keeps track of it

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QWidget* m_owner;
  COLORREF m_color = 0xFFFFFFFF;
};

class CScreenCaptureFrame : public qv::CFrameWnd, public ICaptureFrame {
 public:
  CScreenCaptureFrame();
  ~CScreenCaptureFrame() override;

  // ICaptureFrame
  qv::CFrameWnd* GetFrame() override { return this; }
  bool LoadFrame() override { return CreateCaptureFrame(); }
  void TranslateMenuBar() override;
  void ChangeSkin() override {}
  int GetOpenMode() const override { return 0; }
  void SetOpenMode(int) override {}
  bool CreateCaptureFrame() override;
  void CreateToolbar() override;
  void ResetCapture() override;
  void SetSaveMode(int saveMode) override { m_bSaveMode = saveMode; }

  int OnCreate() override;
  void OnClose() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override;

  CScreenCaptureWnd* GetView() const { return m_pView; }
  CSCToolbar* GetToolbar() const { return m_pToolbar; }
  CSCToolbarColorPicker* GetColorButton() const { return m_pColor; }
  QLineEdit* GetPenBox() const { return m_pPenBox; }
  QFontComboBox* GetFontBox() const { return m_pFontBox; }
  QComboBox* GetFontSizeBox() const { return m_pSizeBox; }
  CDlgSCPenOptions* GetPenOptions() const { return m_pPenOptions; }

  // The ways out (the toolbar's buttons run these).
  void OnComplete();
  // fromComplete: a cancelled dialog still ends the capture.
  void OnSave(bool fromComplete);
  void OnEditor();
  void OnSplit();
  void EndCapture();
  // Escape: a selection is emptied; without one the capture ends.
  void OnEscape();
  // The slider of the pen-size strip was released at position.
  void OnPenSize(int position);
  void OnFontSize(const QString& text, bool focusView);
  // The face and size the boxes show, given to the view's text again.
  void ApplyTextBoxes();

  QPointer<CSCColorDialog> m_pColorDialog;
  bool m_bClosing = false;
  int m_bOpenedEditor = 0, m_bOpenedSplit = 0;
  int m_nShapeWidth = 2;
  int m_nMosaicSize = 20;
  int m_bSaveMode = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void SelectTool(UINT id);
  void RegisterCommands();
  void ShowPenWidth();
  bool WriteSelection(const QString& path);

  CScreenCaptureWnd* m_pView = nullptr;
  CSCToolbar* m_pToolbar = nullptr;
  CSCToolbarColorPicker* m_pColor = nullptr;
  QLineEdit* m_pPenBox = nullptr;
  QFontComboBox* m_pFontBox = nullptr;
  QComboBox* m_pSizeBox = nullptr;
  CDlgSCPenOptions* m_pPenOptions = nullptr;
};

// Registers the capture frame and the camera dialog with the shell.
void RegisterCaptureTool();
