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

namespace {

QLabel* Label(CQVDialog* d, UINT id, const char16_t* key) {
  auto* l = d->AddControl(id, new QLabel(d));
  d->SetCtrlTextKey(l, QString::fromUtf16(key));
  return l;
}

}  // namespace

CDlgCanvasSize::CDlgCanvasSize(QWidget* parent) : CQVDialog(616, parent) {}

QSize CDlgCanvasSize::GetPixelSize() const {
  return CanvasSizeToPixels(m_dWidth, m_dHeight, m_nUnit, m_dResolution, m_nResUnit);
}

void CDlgCanvasSize::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* size = AddControl(1128, new QGroupBox(this));
  SetCtrlTextKey(size, QStringLiteral("Size"));
  auto* g = new QGridLayout(size);
  auto numEdit = [this](UINT editId, UINT spinId, CQVNumSpinCtrl** spin) {
    auto* e = AddControl(editId, new CQVNumEdit(this));
    e->setFixedWidth(96);
    *spin = AddControl(spinId, new CQVNumSpinCtrl(this));
    return e;
  };
  g->addWidget(Label(this, 1118, u"Width"), 0, 0);
  m_wndWidth = numEdit(1057, 1452, &m_wndWidthSpin);
  g->addWidget(m_wndWidth, 0, 1);
  m_wndUnit = AddControl(1428, new QComboBox(this));
  g->addWidget(m_wndUnit, 0, 2, 2, 1, Qt::AlignVCenter);
  g->addWidget(Label(this, 1119, u"Height"), 1, 0);
  m_wndHeight = numEdit(1069, 1453, &m_wndHeightSpin);
  g->addWidget(m_wndHeight, 1, 1);
  g->addWidget(Label(this, 1526, u"Resolution"), 2, 0);
  m_wndResolution = numEdit(1525, 1454, &m_wndResolutionSpin);
  g->addWidget(m_wndResolution, 2, 1);
  m_wndResUnit = AddControl(1429, new QComboBox(this));
  g->addWidget(m_wndResUnit, 2, 2);
  auto* keep = AddControl(1443, new QCheckBox(this));
  SetCtrlTextKey(keep, QStringLiteral("Keep Ratio"));
  g->addWidget(keep, 3, 0, 1, 3);
  g->addWidget(Label(this, 1532, u"Default size"), 4, 0);
  m_wndPreset = AddControl(1436, new QComboBox(this));
  g->addWidget(m_wndPreset, 4, 1, 1, 2);
  box->addWidget(size);
  box->addLayout(MakeOkCancelRow());
  SetDlgItemText(qv::IDOK, qv::UiTr(QStringLiteral("Ok")));

  // An emptied edit waits until it holds a number again.
  auto edited = [this](CQVNumEdit* e, void (CDlgCanvasSize::*fn)()) {
    connect(e, &CQVNumEdit::valueEdited, this, [this, e, fn] {
      if (!e->IsWindowTextEmpty()) (this->*fn)();
    });
  };
  edited(m_wndWidth, &CDlgCanvasSize::OnWidthChanged);
  edited(m_wndHeight, &CDlgCanvasSize::OnHeightChanged);
  edited(m_wndResolution, &CDlgCanvasSize::OnResolutionChanged);
  connect(m_wndWidthSpin, &CQVNumSpinCtrl::valueStepped, this, [this] { OnWidthChanged(); });
  connect(m_wndHeightSpin, &CQVNumSpinCtrl::valueStepped, this, [this] { OnHeightChanged(); });
  connect(m_wndResolutionSpin, &CQVNumSpinCtrl::valueStepped, this, [this] { OnResolutionChanged(); });
  connect(m_wndUnit, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnUnitChanged(i); });
  connect(m_wndResUnit, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnResUnitChanged(i); });
  connect(m_wndPreset, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnPresetChosen(i); });
  connect(keep, &QCheckBox::clicked, this, [this] { OnKeepRatio(); });
}

BOOL CDlgCanvasSize::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Custom canvas size"));
  SetDlgItemText(qv::IDCANCEL, qv::UiTr(QStringLiteral("Cancel")));
  for (int i = 0; i < kCanvasSizePresetCount; ++i) m_wndPreset->addItem(CanvasSizePresetText(i));
  m_wndPreset->setCurrentIndex(1);
  const QSize clip = GetClipboardImageSize();
  if (m_bClipboardStart && clip.width() != 0) {
    m_dWidth = m_fRefWidth = float(clip.width());
    m_dHeight = m_fRefHeight = float(clip.height());
    m_wndPreset->setCurrentIndex(0);
  }
  m_fRatio = m_fRefHeight != 0.f ? m_fRefWidth / m_fRefHeight : 1.f;
  m_wndWidthSpin->SetBuddy(m_wndWidth);
  m_wndHeightSpin->SetBuddy(m_wndHeight);
  m_wndResolutionSpin->SetBuddy(m_wndResolution);
  // The caller may hand in any resolution; the edit holds 1 to 6000.
  m_dResolution = std::min(std::max(m_dResolution, kMinResolution), kMaxResolution);
  m_wndResolutionSpin->SetRangeAndDelta(kMinResolution, kMaxResolution, 1, 2);
  m_wndUnit->addItems({qv::UiTr(u"pixels"), qv::UiTr(u"cm"), qv::UiTr(u"inches")});
  m_wndResUnit->addItems({qv::UiTr(u"pixels/inch"), qv::UiTr(u"pixels/cm")});
  m_nUnit = std::min(std::max(m_nUnit, 0), 2);
  m_nResUnit = std::min(std::max(m_nResUnit, 0), 1);
  m_wndUnit->setCurrentIndex(m_nUnit);
  m_wndResUnit->setCurrentIndex(m_nResUnit);
  ApplyUnitRange();
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgCanvasSize::OnOK() {
  if (!UpdateData(TRUE)) return;
  CQVDialog::OnOK();
}

void CDlgCanvasSize::DoDataExchange(CDataExchange* pDX) {
  if (pDX->m_bSaveAndValidate) {
    QV_DDX_Text(pDX, 1057, m_dWidth);
    QV_DDX_Text(pDX, 1069, m_dHeight);
    QV_DDX_Text(pDX, 1525, m_dResolution);
    m_dResolution = std::min(std::max(m_dResolution, kMinResolution), kMaxResolution);
  } else {
    m_wndWidth->SetValue(m_dWidth);
    m_wndHeight->SetValue(m_dHeight);
    m_wndResolution->SetValue(m_dResolution);
  }
  qv::DDX_Check(pDX, 1443, m_bKeepRatio);
}

// The edits hold at most m_nMaxPixels pixels in the present unit.
void CDlgCanvasSize::ApplyUnitRange() {
  const double ppu = m_nUnit == 1   ? CanvasPixelsPerCm(m_dResolution, m_nResUnit)
                     : m_nUnit == 2 ? CanvasPixelsPerInch(m_dResolution, m_nResUnit)
                                    : 1.0;
  const double hi = m_nMaxPixels / ppu;
  m_wndWidthSpin->SetRangeAndDelta(0, hi, 1, SizeDecimals());
  m_wndHeightSpin->SetRangeAndDelta(0, hi, 1, SizeDecimals());
}

void CDlgCanvasSize::OnWidthChanged() {
  UpdateData(TRUE);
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
  ApplyUnitRange();
  UpdateData(FALSE);
}

void CDlgCanvasSize::OnResUnitChanged(int unit) {
  if (unit < 0 || unit > 1) return;
  UpdateData(TRUE);
  m_dResolution = ConvertCanvasResolution(m_dResolution, m_nResUnit, unit);
  m_nResUnit = unit;
  m_wndResUnit->setCurrentIndex(unit);
  UpdateData(FALSE);
}

void CDlgCanvasSize::OnUnitChanged(int s) {
  if (s < 0 || s > 2 || s == m_nUnit) {
    if (s >= 0 && s <= 2) m_wndUnit->setCurrentIndex(s);
    return;
  }
  UpdateData(TRUE);
  const double w = ConvertCanvasLength(m_dWidth, m_nUnit, s, m_dResolution, m_nResUnit);
  const double h = ConvertCanvasLength(m_dHeight, m_nUnit, s, m_dResolution, m_nResUnit);
  m_nUnit = s;
  m_wndUnit->setCurrentIndex(s);
  ApplyUnitRange();
  m_wndWidth->SetValue(w);
  m_wndHeight->SetValue(h);
  // The members take what the edits show (rounded to their places).
  UpdateData(TRUE);
}

void CDlgCanvasSize::OnPresetChosen(int entry) {
  if (entry < 0 || entry >= kCanvasSizePresetCount) return;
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
    m_nResUnit = 0;
  }
  m_wndPreset->setCurrentIndex(entry);
  m_wndUnit->setCurrentIndex(m_nUnit);
  m_wndResUnit->setCurrentIndex(m_nResUnit);
  m_fRatio = m_fRefHeight != 0.f ? m_fRefWidth / m_fRefHeight : 1.f;
  // The edits clamp what they show, so their range follows the preset's unit.
  ApplyUnitRange();
  UpdateData(FALSE);
}

void CDlgCanvasSize::OnKeepRatio() {
  UpdateData(TRUE);
  TakeCanvasRatio(m_dWidth, m_dHeight, m_fRefWidth, m_fRefHeight, m_fRatio);
}
