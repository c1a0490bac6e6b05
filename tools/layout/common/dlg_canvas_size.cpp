/*
 * Runs the dialog that edits a canvas size, keeping the members and the controls in step through
 * UpdateData. Most handlers read the edits into the members, work on those and write them back.
 * Sizes are held in the unit m_nUnit and become pixels only in GetPixelSize. The edits clamp to
 * their range, which depends on unit and resolution, so ApplyUnitRange has to run before new
 * values are shown.
 */
#include "tools/layout/common/dlg_canvas_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "kxuilib/controls/canvas_size.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/ui_text.h"


CDlgCanvasSize::CDlgCanvasSize(QWidget* parent) : CQVDialog(616, parent) {}

QSize CDlgCanvasSize::GetPixelSize() const {
  return CanvasSizeToPixels(m_dWidth, m_dHeight, m_nUnit, m_dResolution, m_nResUnit);
}

void CDlgCanvasSize::CreateControls() {
  auto* box = new QVBoxLayout(this);
  m_size = BuildCanvasSizeGroup(this, m_nMaxPixels);
  box->addWidget(m_size.group);
  box->addLayout(MakeOkCancelRow());
  ST_CanvasSizeHandlers h;
  h.width = [this] { OnWidthChanged(); };
  h.height = [this] { OnHeightChanged(); };
  h.resolution = [this] { OnResolutionChanged(); };
  h.keepRatio = [this] { OnKeepRatio(); };
  h.unit = [this](int i) { OnUnitChanged(i); };
  h.resUnit = [this](int i) { OnResUnitChanged(i); };
  h.preset = [this](int i) { OnPresetChosen(i); };
  ConnectCanvasSizeGroup(this, m_size, h);
}

BOOL CDlgCanvasSize::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Custom canvas size"));
  SetDlgItemText(qv::IDOK, qv::UiTr(QStringLiteral("Ok")));
  SetDlgItemText(qv::IDCANCEL, qv::UiTr(QStringLiteral("Cancel")));
  FillCanvasSizeBoxes(m_size);
  const QSize clip = GetClipboardImageSize();
  // Entry 0 of the preset box stands for the clipboard picture, so it is selected when the start
  // size comes from there.
  if (m_bClipboardStart && clip.width() != 0) {
    m_dWidth = m_fRefWidth = float(clip.width());
    m_dHeight = m_fRefHeight = float(clip.height());
    m_size.preset->setCurrentIndex(0);
  }
  m_fRatio = m_fRefHeight != 0.f ? m_fRefWidth / m_fRefHeight : 1.f;
  // The caller may hand in any resolution; the edit holds 1 to 6000.
  m_dResolution = std::min(std::max(m_dResolution, kMinResolution), kMaxResolution);
  m_size.resolutionSpin->SetRangeAndDelta(kMinResolution, kMaxResolution, 1, 2);
  // Both units are brought into range first, because they serve as combo box indexes and choose
  // the conversion.
  m_nUnit = std::min(std::max(m_nUnit, 0), 2);
  m_nResUnit = std::min(std::max(m_nResUnit, 0), 1);
  m_size.unit->setCurrentIndex(m_nUnit);
  m_size.resUnit->setCurrentIndex(m_nResUnit);
  ApplyUnitRange();
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgCanvasSize::OnOK() {
  // A failed exchange keeps the dialog open; the change handlers below ignore that result.
  if (!UpdateData(TRUE)) return;
  CQVDialog::OnOK();
}

void CDlgCanvasSize::DoDataExchange(CDataExchange* pDX) {
  if (pDX->m_bSaveAndValidate) {
    QV_DDX_Text(pDX, 1057, m_dWidth);
    QV_DDX_Text(pDX, 1069, m_dHeight);
    QV_DDX_Text(pDX, 1525, m_dResolution);
    // Keeps the resolution at 1 or more, so the divisor in ApplyUnitRange cannot come from a
    // resolution of 0.
    m_dResolution = std::min(std::max(m_dResolution, kMinResolution), kMaxResolution);
  } else {
    m_size.width->SetValue(m_dWidth);
    m_size.height->SetValue(m_dHeight);
    m_size.resolution->SetValue(m_dResolution);
  }
  qv::DDX_Check(pDX, 1443, m_bKeepRatio);
}

// The edits hold at most m_nMaxPixels pixels in the present unit.
void CDlgCanvasSize::ApplyUnitRange() {
  const double ppu = m_nUnit == 1   ? CanvasPixelsPerCm(m_dResolution, m_nResUnit)
                     : m_nUnit == 2 ? CanvasPixelsPerInch(m_dResolution, m_nResUnit)
                                    : 1.0;
  // At 72 pixels per inch and 20000 pixels at most, the edits in inches stop at about 277.78.
  const double hi = m_nMaxPixels / ppu;
  m_size.widthSpin->SetRangeAndDelta(0, hi, 1, SizeDecimals());
  m_size.heightSpin->SetRangeAndDelta(0, hi, 1, SizeDecimals());
}

void CDlgCanvasSize::OnWidthChanged() {
  UpdateData(TRUE);
  // The flag names the edited side, here the width; OnHeightChanged passes false.
  ApplyCanvasSizeEdit(true, m_bKeepRatio, m_fRatio, m_nUnit, m_dWidth, m_dHeight);
  UpdateData(FALSE);
}

void CDlgCanvasSize::OnHeightChanged() {
  UpdateData(TRUE);
  ApplyCanvasSizeEdit(false, m_bKeepRatio, m_fRatio, m_nUnit, m_dWidth, m_dHeight);
  UpdateData(FALSE);
}

void CDlgCanvasSize::OnResolutionChanged() {
  UpdateData(TRUE);
  // Width and height keep their numbers, but in cm or inches the pixel limit now falls at another
  // value.
  ApplyUnitRange();
  UpdateData(FALSE);
}

void CDlgCanvasSize::OnResUnitChanged(int unit) {
  if (unit < 0 || unit > 1) return;
  UpdateData(TRUE);
  // The conversion needs the old unit, so m_nResUnit changes only afterwards: 254 per inch becomes
  // 100 per cm.
  m_dResolution = ConvertCanvasResolution(m_dResolution, m_nResUnit, unit);
  m_nResUnit = unit;
  m_size.resUnit->setCurrentIndex(unit);
  UpdateData(FALSE);
}

void CDlgCanvasSize::OnUnitChanged(int s) {
  if (s < 0 || s > 2 || s == m_nUnit) {
    // Nothing to convert; a valid index only sets the box again.
    if (s >= 0 && s <= 2) m_size.unit->setCurrentIndex(s);
    return;
  }
  UpdateData(TRUE);
  // Both lengths are converted before m_nUnit changes. 800 pixels at 72 per inch give 11.111
  // inches, which the edit shows with two places, and the last UpdateData reads back 11.11.
  const double w = ConvertCanvasLength(m_dWidth, m_nUnit, s, m_dResolution, m_nResUnit);
  const double h = ConvertCanvasLength(m_dHeight, m_nUnit, s, m_dResolution, m_nResUnit);
  m_nUnit = s;
  m_size.unit->setCurrentIndex(s);
  ApplyUnitRange();
  m_size.width->SetValue(w);
  m_size.height->SetValue(h);
  // The members take what the edits show (rounded to their places).
  UpdateData(TRUE);
}

void CDlgCanvasSize::OnPresetChosen(int entry) {
  if (entry < 0 || entry >= kCanvasSizePresetCount) return;
  // Size and resolution are replaced below, but this also reads the keep-ratio switch, which the
  // closing UpdateData writes back.
  UpdateData(TRUE);
  if (entry == 0) {
    const QSize clip = GetClipboardImageSize();
    if (clip.width() != 0) {
      m_dWidth = m_fRefWidth = float(clip.width());
      m_dHeight = m_fRefHeight = float(clip.height());
      m_dResolution = 72;
      m_nUnit = 0;
      m_nResUnit = 0;
    } else {
      // With no picture in the clipboard the choice falls to the first fixed preset.
      entry = 1;
    }
  }
  if (entry > 0) {
    const ST_CanvasSizePreset& p = GetCanvasSizePresets()[entry];
    m_dWidth = double(p.w);
    m_dHeight = double(p.h);
    m_fRefWidth = p.w;
    m_fRefHeight = p.h;
    m_dResolution = p.resolution;
    m_nUnit = p.unit;
    // Preset resolutions are taken as pixels per inch.
    m_nResUnit = 0;
  }
  m_size.preset->setCurrentIndex(entry);
  m_size.unit->setCurrentIndex(m_nUnit);
  m_size.resUnit->setCurrentIndex(m_nResUnit);
  m_fRatio = m_fRefHeight != 0.f ? m_fRefWidth / m_fRefHeight : 1.f;
  // The edits clamp what they show, so their range follows the preset's unit.
  ApplyUnitRange();
  UpdateData(FALSE);
}

void CDlgCanvasSize::OnKeepRatio() {
  // Reads the edits first, so the ratio is taken from the size now entered.
  UpdateData(TRUE);
  TakeCanvasRatio(m_dWidth, m_dHeight, m_fRefWidth, m_fRefHeight, m_fRatio);
}
