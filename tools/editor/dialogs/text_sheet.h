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
  enum : UINT {
    IDC_TEXT = 1057,
    IDC_DATE = 1527,
    IDC_MONTH = 1534,
    IDC_FONT_LABEL = 1111,
    IDC_FONT = 1428,
    IDC_SIZE_LABEL = 1439,
    IDC_SIZE = 1436,
    IDC_BOLD = 1434,
    IDC_ITALIC = 1437,
    IDC_UNDERLINE = 1438,
    IDC_GALLERY = 1187,
  };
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
  enum : UINT {
    IDC_TEXT_EFFECT_LABEL = 1113,
    IDC_TEXT_EFFECT = 1100,
    IDC_TEXT_COLOR_LABEL = 1112,
    IDC_TEXT_COLOR = 1081,
    IDC_GRADIENT = 1080,
    IDC_GRADIENT_COLOR_LABEL = 1108,
    IDC_GRADIENT_COLOR = 1059,
    IDC_OUTLINE_GROUP = 1115,
    IDC_OUTLINE1_COLOR_LABEL = 1082,
    IDC_OUTLINE1_COLOR = 1083,
    IDC_OUTLINE1_THICKNESS_LABEL = 1084,
    IDC_OUTLINE1_THICKNESS = 1085,
    IDC_OUTLINE1_THICKNESS_SPIN = 1467,
    IDC_OUTLINE1_ALPHA_LABEL = 1086,
    IDC_OUTLINE1_ALPHA = 1087,
    IDC_OUTLINE1_ALPHA_SPIN = 1214,
    IDC_OUTLINE2_COLOR_LABEL = 1088,
    IDC_OUTLINE2_COLOR = 1089,
    IDC_OUTLINE2_THICKNESS_LABEL = 1090,
    IDC_OUTLINE2_THICKNESS = 1091,
    IDC_OUTLINE2_THICKNESS_SPIN = 1468,
    IDC_OUTLINE2_ALPHA_LABEL = 1092,
    IDC_OUTLINE2_ALPHA = 1093,
    IDC_OUTLINE2_ALPHA_SPIN = 1215,
    IDC_SHADOW = 1101,
    IDC_SHADOW_GROUP = 1116,
    IDC_SHADOW_COLOR_LABEL = 1094,
    IDC_SHADOW_COLOR = 1095,
    IDC_SHADOW_THICKNESS_LABEL = 1096,
    IDC_SHADOW_THICKNESS = 1097,
    IDC_SHADOW_THICKNESS_SPIN = 1515,
    IDC_SHADOW_ALPHA_LABEL = 1098,
    IDC_SHADOW_ALPHA = 1099,
    IDC_SHADOW_ALPHA_SPIN = 1518,
    IDC_SHADOW_X_LABEL = 1521,
    IDC_SHADOW_X = 1057,
    IDC_SHADOW_X_SPIN = 1519,
    IDC_SHADOW_Y_LABEL = 1522,
    IDC_SHADOW_Y = 1069,
    IDC_SHADOW_Y_SPIN = 1520,
  };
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
