// CTextPropSheet: the text and word-art sheet. Its two pages edit the
// application's current word-art settings and hand a copy to the active
// tool's text layer after every change; OK and Cancel only tell the caller
// what to keep. The text page carries the word-art gallery.
#pragma once

#include <functional>

#include <memory>
#include <vector>

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/num_edit.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/ui/color_button.h"
#include "tools/editor/dialogs/wordart_gallery.h"

class QComboBox;
class QFontComboBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QToolButton;
class CTextPropSheet;
class CPicEditView;

// Font size in points to a LOGFONTW height at dpi (integer part), and a
// height back to points (rounded as MulDiv rounds); 0 when it cannot be said.
int PointsToFontHeight(double points, int dpi);
int FontHeightToPoints(int height, int dpi);
// "%.2f" without a trailing ".00".
QString FormatFontSize(double points);
// Alpha 0..255 and percent, rounded both ways.
int AlphaToPercent(int alpha);
int PercentToAlpha(int percent);

class CDlgTextFuncMain : public CQVPropertyPage {
 public:
  CDlgTextFuncMain();
  ~CDlgTextFuncMain() override;

  int m_bNewText = 1;
  int m_bTextChanged = 0;
  int m_bPoints = 0;
  CTextPropSheet* m_pOwner = nullptr;
  int m_nThumbWidth = 96, m_nThumbHeight = 96;
  std::vector<CWordArtInfo> m_styles;

  void OnTextChanged();
  void OnInsertDate() { InsertPlaceholder(QStringLiteral("[date]")); }
  void OnInsertMonth() { InsertPlaceholder(QStringLiteral("[month]")); }
  void OnFontChange();
  void OnSizeText(const QString& text);
  void OnBold();
  void OnItalic();
  void OnUnderline();
  // A click on gallery item index (-1: beside the items).
  void OnWordArtClick(int index);
  void LoadWordArtFile(const WCHAR* path);
  void StopThumbnailThread() { m_thumbs.Stop(); }
  CWordArtThumbnailer& Thumbnailer() { return m_thumbs; }
  QListWidget* Gallery() const { return m_wndGallery; }
  QPlainTextEdit* TextBox() const { return m_wndText; }
  QComboBox* SizeBox() const { return m_wndSize; }

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

 private:
  void InsertPlaceholder(const QString& tag);
  void SetupGallery();
  QPlainTextEdit* m_wndText = nullptr;
  QFontComboBox* m_wndFont = nullptr;
  QComboBox* m_wndSize = nullptr;
  QListWidget* m_wndGallery = nullptr;
  CWordArtThumbnailer m_thumbs;
};

class CDlgTextFuncAdvanced : public CQVPropertyPage {
 public:
  CDlgTextFuncAdvanced() : CQVPropertyPage(222) {}
  CTextPropSheet* m_pOwner = nullptr;
  int m_nOutlineThickness1 = 0, m_nOutlineThickness2 = 0;
  int m_nOutlineAlpha1 = 0, m_nOutlineAlpha2 = 0;  // percent
  int m_nShadowThickness = 0, m_nShadowAlpha = 0;  // percent
  int m_nShadowX = 0, m_nShadowY = 0;
  int m_bGradient = 0, m_bShadow = 0;

  // List entry of an effect code (-1 for none) and back.
  static int EntryOfEffect(int code);
  static int EffectOfEntry(int entry);
  void OnTextEffectChange(int entry);
  void OnGradient();
  void OnShadow();
  void OnColor(UINT id, COLORREF c);
  void OnEdit(UINT id);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void FromSettings();
  void EnableGroups(int code);
  void Apply();
};

class CTextPropSheet : public qv::CPropertySheet {
 public:
  CTextPropSheet();
  int m_bNewLayer = 1;
  CPicEditView* m_pView = nullptr;  // the view the text goes to; the active editor view when null
  CPicEditView* TargetView() const;
  // Another tool's text target (the page view): the current text layer
  // updated, false when it is none; and a new text layer. Unset: the view.
  std::function<bool(const CWordArtInfo&)> m_fnApplyText;
  std::function<bool(const CWordArtInfo&)> m_fnAddText;
  CDlgTextFuncMain m_pageMain;
  CDlgTextFuncAdvanced m_pageAdvanced;

  // A copy of the current settings to the active tool's text layer; false
  // when there was no text layer to update.
  bool ApplyToActiveTool();
  // The current settings as a new text layer of the active tool.
  bool AddToActiveTool();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void done(int r) override;
};
