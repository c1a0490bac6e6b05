// The effect tool's brush dialogs: cut-out, erase and mask cut-out. They
// never paint: they set the effect view's brush, which stamps marks into the
// view's overlay while its flag is set; "Ok" runs the library with a copy of
// the overlay as the mask.
#pragma once

#include <QSlider>

#include "kxuilib/controls/buttons.h"
#include "tools/effects/dialogs/effect_dialog.h"
#include "tools/effects/dialogs/value_row.h"

class QComboBox;

enum CUTOUT_KIND : int { CUTOUT_CUT = 0, CUTOUT_ERASE = 1, CUTOUT_MASK = 2 };

// Buttons of the dialogs.
constexpr UINT IDC_CUTOUT_KEEP = 1527;
constexpr UINT IDC_CUTOUT_REMOVE = 1642;
constexpr UINT IDC_CUTOUT_ERASER = 1438;
constexpr UINT IDC_CUTOUT_CLEAR = 1439;
constexpr UINT IDC_CUTOUT_LEVELS = 1635;
constexpr UINT IDC_CUTOUT_OK = 1643;

// The library's working size of a cut-out for an overlay of w x h at a
// quality (0 high, 1 medium, 2 low; another keeps the size).
void CutoutWorkSize(int quality, long w, long h, long& outW, long& outH);

// Each holds its own copy of the overlay, taken when the run starts.
class CEffectCutout : public CProcessBase {
 public:
  CEffectCutout(const CxImage& overlay, long w, long h) : m_mask(overlay), m_nWidth(w), m_nHeight(h) {}
  void Process(CKXImage* pic) override;
  CKXImage m_mask;
  long m_nWidth, m_nHeight;
};

class CEffectInpaint : public CProcessBase {
 public:
  explicit CEffectInpaint(const CxImage& overlay) : m_mask(overlay) {}
  void Process(CKXImage* pic) override;
  CKXImage m_mask;
};

class CEffectMaskCutout : public CProcessBase {
 public:
  explicit CEffectMaskCutout(const CxImage& overlay) : m_mask(overlay) {}
  void Process(CKXImage* pic) override;
  CKXImage m_mask;
};

class CDlgEditorEffectCutout : public CKXEffectDialog {
 public:
  enum : UINT {
    IDC_MARKS_PICTURE = 1646,
    IDC_RESULT_PICTURE = 1647,
    IDC_BRUSH_GROUP = 1651,
    IDC_SIZE_LABEL = 1182,
    IDC_SIZE = 1057,
    IDC_SIZE_SPIN = 1460,
    IDC_SIZE_SLIDER = 1183,
    IDC_QUALITY_LABEL = 1665,
    IDC_QUALITY = 1428,
  };
  explicit CDlgEditorEffectCutout(CUTOUT_KIND kind = CUTOUT_CUT);
  int m_nPenSize = 50;
  int m_nQuality = 2;

  CUTOUT_KIND Kind() const { return m_nKind; }
  CEffectValueRow& SizeRow() { return m_size; }
  // A brush button (IDC_CUTOUT_REMOVE, _KEEP, _ERASER) was clicked.
  void OnBrush(UINT id);
  void OnSizeChanged();
  void OnClearAll();
  // "Ok": the run starts at once; the dialog closes with its result.
  void OnRun();
  // The mask's colour levels, on the overlay.
  void OnAdjustMask();
  UINT PushedBrush() const { return m_nPushed; }

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CProcessBase* CreateProcess() override;

 private:
  ST_EffectBrush BrushFor(UINT id) const;
  int CursorRadius() const;
  CUTOUT_KIND m_nKind;
  UINT m_nPushed = 0;
  CEffectValueRow m_size;
};

class CDlgEditorEffectInPaint : public CDlgEditorEffectCutout {
 public:
  CDlgEditorEffectInPaint() : CDlgEditorEffectCutout(CUTOUT_ERASE) {}
};

class CDlgEditorEffectMaskCutout : public CDlgEditorEffectCutout {
 public:
  CDlgEditorEffectMaskCutout() : CDlgEditorEffectCutout(CUTOUT_MASK) {}
};
