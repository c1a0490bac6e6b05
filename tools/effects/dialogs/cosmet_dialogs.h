// Make-up dialogs of the effect tool's cosmetic page: eye brow, eye lash,
// eye shadow and blush from a shape template in a colour, and lip gloss.
// The template thumbnails are made as QImages on one thread and handed to
// the list by queued signal; closing stops and joins it at once.
#pragma once

#include <QImage>
#include <QListWidget>

#include <atomic>
#include <vector>

#include "foundation/tstring.h"
#include "platform/ui/color_button.h"
#include "tools/effects/dialogs/effect_dialog.h"
#include "tools/effects/dialogs/value_row.h"

enum COSMET_KIND : int { COSMET_EYEBROW = 0, COSMET_EYELASH = 1, COSMET_EYESHADOW = 2, COSMET_BLUSH = 3 };

// Alpha in the top byte, then blue, green, red.
inline DWORD CosmetColorValue(RGBQUAD c) {
  return (DWORD(c.rgbReserved) << 24) | (DWORD(c.rgbBlue) << 16) | (DWORD(c.rgbGreen) << 8) | c.rgbRed;
}

// Where a w x h template is drawn in its 96 x 64 thumbnail.
QRect CosmetThumbRect(int w, int h);
// The thumbnail of a template file: fitted, laid over white by its alpha, grey frame.
QImage CosmetThumbnail(const WCHAR* path);
// The template folder of a kind under the data folder (empty for another kind).
TStringW CosmetTemplateFolder(int kind);

class CEffectEyeBrow : public CProcessBase {
 public:
  CEffectEyeBrow(const WCHAR* path, RGBQUAD c) : m_strTemplate(path ? path : u""), m_colColor(c) {}
  void Process(CKXImage* pic) override;
  TStringW m_strTemplate;
  RGBQUAD m_colColor;
};

class CEffectEyeLash : public CProcessBase {
 public:
  CEffectEyeLash(const WCHAR* path, DWORD color) : m_strTemplate(path ? path : u""), m_nColor(color) {}
  void Process(CKXImage* pic) override;
  TStringW m_strTemplate;
  DWORD m_nColor;
};

class CEffectEyeShadow : public CProcessBase {
 public:
  CEffectEyeShadow(const WCHAR* path, const DWORD* colors);
  void Process(CKXImage* pic) override;
  TStringW m_strTemplate;
  DWORD m_nColors[3];
};

class CEffectBlush : public CProcessBase {
 public:
  CEffectBlush(DWORD color, const WCHAR* path) : m_nColor(color), m_strTemplate(path ? path : u"") {}
  void Process(CKXImage* pic) override;
  DWORD m_nColor;
  TStringW m_strTemplate;
};

class CEffectLipGloss : public CProcessBase {
 public:
  explicit CEffectLipGloss(RGBQUAD c) : m_colColor(c) {}
  void Process(CKXImage* pic) override;
  RGBQUAD m_colColor;
};

// The colour, opacity and their controls, shared by both dialogs.
class CDlgEditorEffectLipGloss : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_COLOR = 1060,
    IDC_OPACITY_LABEL = 1109,
    IDC_OPACITY = 1057,
    IDC_OPACITY_SPIN = 1467,
    IDC_OPACITY_SLIDER = 1061,
  };
  explicit CDlgEditorEffectLipGloss(UINT idd = 710) : CKXEffectDialog(idd) {}
  RGBQUAD m_colColor{0, 0, 0, 255};
  int m_nOpacity = 100;  // percent

  CEffectValueRow& OpacityRow() { return m_opacity; }
  void OnColor(COLORREF c, bool automatic);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 protected:
  void AddColourRow(QBoxLayout* box);
  qv::CColorButton* m_btnColor = nullptr;
  CEffectValueRow m_opacity;
  RGBQUAD m_colStart{0, 0, 0, 255};
};

class CDlgEditorEffectCosmetColor : public CDlgEditorEffectLipGloss {
  Q_OBJECT
 public:
  enum : UINT { IDC_TEMPLATES = 1656 };
  CDlgEditorEffectCosmetColor() : CDlgEditorEffectLipGloss(711) {}
  ~CDlgEditorEffectCosmetColor() override;
  int m_nKind = 0;
  TStringW m_strFolder;  // empty: the kind's folder under the data folder
  TStringW m_strTemplate;

  QListWidget* Templates() const { return m_wndTemplates; }
  const std::vector<TStringW>& TemplateNames() const { return m_lstTemplateNames; }
  bool IsThumbnailThreadRunning() const { return m_thumbs.HasTask(); }
  // Item index of the list clicked (-1: beside the items).
  void OnTemplateClicked(int index);
  // Stops and joins the thumbnail thread.
  void StopThumbnails();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  CProcessBase* CreateProcess() override;
  // Both stop the thumbnails first.
  void OnOK() override;
  void OnCancel() override;

 signals:
  void thumbnailReady(int index, QImage image);

 private:
  void ScanTemplates(const TStringW& folder);
  QListWidget* m_wndTemplates = nullptr;
  std::vector<TStringW> m_lstTemplateNames;
  qvwork::CWorkRunner m_thumbs;  // last: joined before the names go
};
