/*
 * Asks for the size, resolution and background of a new picture. Sizes are held as doubles in the
 * chosen unit and become pixels only through GetPixelSize. The clipboard picture, when there is
 * one, supplies the starting size and can be pasted into the new canvas. Handlers read the
 * controls into the members, change them, and write them back; the unit and the resolution must be
 * current before SetSizeDecimals, which derives the edits' range from them.
 */
#include "tools/editor/dialogs/create_file_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "foundation/sysfunc.h"
#include "kximage/kxgraphics.h"
#include "kxuilib/controls/canvas_size.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/color_button.h"
#include "platform/ui/ui_text.h"
#include "tools/editor/dialogs/dialog_controls.h"

using editor::Label;

QSize CDlgEditorCreateFile::GetClipboardPictureSize() { return GetClipboardImageSize(); }

int CDlgEditorCreateFile::GetPixelsPerInch() const {
  return int(std::lround(CanvasPixelsPerInch(m_dResolution, m_nResUnit)));
}

QSize CDlgEditorCreateFile::GetPixelSize() const {
  return CanvasSizeToPixels(m_dWidth, m_dHeight, m_nUnit, m_dResolution, m_nResUnit);
}

RGBQUAD CDlgEditorCreateFile::GetFill() const {
  // Transparency wins over the chosen colour: the fill is white with alpha 0. Otherwise the colour
  // is made fully opaque with alpha 255.
  if (m_bAutoTransparent) return RGBQUAD{255, 255, 255, 0};
  RGBQUAD c = CKXGraphicsColor::RGBtoRGBQUAD(m_clrColor);
  c.rgbReserved = 255;
  return c;
}

void CDlgEditorCreateFile::CreateControls() {
  auto* box = new QVBoxLayout(this);
  m_size = BuildCanvasSizeGroup(this, m_nMaximum);
  m_wndWidth = m_size.width;
  m_wndHeight = m_size.height;
  m_wndRes = m_size.resolution;
  m_wndUnit = m_size.unit;
  m_wndResUnit = m_size.resUnit;
  m_wndPreset = m_size.preset;
  auto* swap = AddControl(IDC_SWAP, new QPushButton(this));
  SetCtrlTextKey(swap, QStringLiteral("Swap width and height"));
  m_size.grid->addWidget(swap, 3, 2);
  box->addWidget(m_size.group);
  auto* bg = AddControl(IDC_BACKGROUND_GROUP, new QGroupBox(this));
  SetCtrlTextKey(bg, QStringLiteral("Background"));
  auto* bgl = new QGridLayout(bg);
  bgl->addWidget(Label(this, IDC_COLOR_LABEL, "Color"), 0, 0);
  m_wndColor = AddControl(IDC_COLOR, new qv::CColorButton(this));
  m_wndColor->EnableAutomaticButton(QStringLiteral("Automatic"), 0);
  m_wndColor->EnableOtherButton(QStringLiteral("Other"));
  bgl->addWidget(m_wndColor, 0, 1, Qt::AlignLeft);
  auto* paste = AddControl(IDC_PASTE_CLIPBOARD, new QCheckBox(this));
  SetCtrlTextKey(paste, QStringLiteral("Paste an image from clipboard"));
  bgl->addWidget(paste, 1, 0, 1, 2);
  auto* transp = AddControl(IDC_AUTO_TRANSPARENT, new QCheckBox(this));
  SetCtrlTextKey(transp, QStringLiteral("Automatic transparency"));
  bgl->addWidget(transp, 2, 0, 1, 2);
  box->addWidget(bg);
  box->addLayout(MakeOkCancelRow());

  ST_CanvasSizeHandlers h;
  h.width = [this] { OnWidthChange(); };
  h.height = [this] { OnHeightChange(); };
  // Reading and writing back at once shows the typed resolution again in the form the edit uses.
  h.resolution = [this] {
    UpdateData(TRUE);
    UpdateData(FALSE);
  };
  h.keepRatio = [this] { OnKeepRatio(); };
  h.unit = [this](int i) { OnUnitChange(i); };
  h.resUnit = [this](int i) { OnResUnitChange(i); };
  h.preset = [this](int i) { OnPreset(i); };
  ConnectCanvasSizeGroup(this, m_size, h);
  connect(swap, &QPushButton::clicked, this, [this] { OnSwap(); });
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) {
    m_clrColor = c == qv::kColorAutomatic ? m_wndColor->GetAutomaticColor() : COLORREF(c);
  });
}

BOOL CDlgEditorCreateFile::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("New"));
  FillCanvasSizeBoxes(m_size);
  const QSize clip = GetClipboardPictureSize();
  // A width of 0 means the clipboard has no picture; the paste box is then disabled and the size
  // members stay as they were.
  if (clip.width() != 0) {
    m_dWidth = m_fWidthBase = clip.width();
    m_dHeight = m_fHeightBase = clip.height();
    m_wndPreset->setCurrentIndex(0);
  } else {
    GetDlgItem(IDC_PASTE_CLIPBOARD)->setEnabled(false);
  }
  // Pasting starts switched off even when a picture is there, so the user has to ask for it.
  m_bPasteClipboard = 0;
  TakeCanvasRatio(m_fWidthBase, m_fHeightBase, m_fWidthBase, m_fHeightBase, m_fAspect);
  m_wndColor->SetColor(m_clrColor);
  m_wndUnit->setCurrentIndex(m_nUnit);
  m_wndResUnit->setCurrentIndex(m_nResUnit);
  // The number of places must be set before UpdateData shows the sizes, since the edits format
  // their values with it.
  SetSizeDecimals();
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorCreateFile::OnOK() {
  // Takes the final state of the controls, including boxes that have no handler of their own,
  // before the base class ends the dialog.
  UpdateData(TRUE);
  CQVDialog::OnOK();
}

void CDlgEditorCreateFile::DoDataExchange(CDataExchange* pDX) {
  // Shown with the edits' places (0 for pixels, 2 otherwise).
  if (pDX->m_bSaveAndValidate) {
    QV_DDX_Text(pDX, IDC_WIDTH, m_dWidth);
    QV_DDX_Text(pDX, IDC_HEIGHT, m_dHeight);
    QV_DDX_Text(pDX, IDC_RESOLUTION, m_dResolution);
  } else {
    m_wndWidth->SetValue(m_dWidth);
    m_wndHeight->SetValue(m_dHeight);
    m_wndRes->SetValue(m_dResolution);
  }
  qv::DDX_Check(pDX, IDC_KEEP_RATIO, m_bKeepRatio);
  qv::DDX_Check(pDX, IDC_AUTO_TRANSPARENT, m_bAutoTransparent);
  qv::DDX_Check(pDX, IDC_PASTE_CLIPBOARD, m_bPasteClipboard);
}

// The size edits' range and places for the unit.
void CDlgEditorCreateFile::SetSizeDecimals() {
  const double ppi = CanvasPixelsPerInch(m_dResolution, m_nResUnit);
  const double ppcm = CanvasPixelsPerCm(m_dResolution, m_nResUnit);
  // The pixel limit is turned into the current unit: a maximum of 6000 at 300 pixels per inch
  // allows 20 inches. The small floor keeps a resolution of 0 from dividing by zero.
  const double hi = m_nUnit == 0 ? m_nMaximum : m_nUnit == 1 ? m_nMaximum / std::max(ppcm, 1e-6)
                                                              : m_nMaximum / std::max(ppi, 1e-6);
  const int places = m_nUnit == 0 ? 0 : 2;
  for (UINT spin : {IDC_WIDTH_SPIN, IDC_HEIGHT_SPIN})
    static_cast<CQVNumSpinCtrl*>(GetDlgItem(spin))->SetRangeAndDelta(0, hi, 1, places);
}

void CDlgEditorCreateFile::OnWidthChange() {
  UpdateData(TRUE);
  ApplyCanvasSizeEdit(true, m_bKeepRatio, m_fAspect, m_nUnit, m_dWidth, m_dHeight);
  // A size typed by hand no longer follows the clipboard picture, so the paste choice is dropped.
  m_bPasteClipboard = 0;
  UpdateData(FALSE);
}

void CDlgEditorCreateFile::OnHeightChange() {
  UpdateData(TRUE);
  ApplyCanvasSizeEdit(false, m_bKeepRatio, m_fAspect, m_nUnit, m_dWidth, m_dHeight);
  m_bPasteClipboard = 0;
  UpdateData(FALSE);
}

void CDlgEditorCreateFile::OnUnitChange(int n) {
  if (n < 0 || n > 2) return;
  UpdateData(TRUE);
  // Both lengths are converted from the old unit to n, so m_nUnit may change only after them. The
  // unit then has to be set before SetSizeDecimals, which picks the range and places by it.
  m_dWidth = ConvertCanvasLength(m_dWidth, m_nUnit, n, m_dResolution, m_nResUnit);
  m_dHeight = ConvertCanvasLength(m_dHeight, m_nUnit, n, m_dResolution, m_nResUnit);
  m_nUnit = n;
  m_wndUnit->setCurrentIndex(n);
  SetSizeDecimals();
  UpdateData(FALSE);
  // Reads the fields again so that the members hold the numbers on show, rounded to the unit's
  // places.
  UpdateData(TRUE);
}

void CDlgEditorCreateFile::OnResUnitChange(int unit) {
  if (unit < 0 || unit > 1) return;
  UpdateData(TRUE);
  // The conversion needs the old resolution unit, so the member is changed afterwards. Width and
  // height keep their numbers.
  m_dResolution = ConvertCanvasResolution(m_dResolution, m_nResUnit, unit);
  m_nResUnit = unit;
  m_wndResUnit->setCurrentIndex(unit);
  UpdateData(FALSE);
}

void CDlgEditorCreateFile::OnPreset(int entry) {
  if (entry < 0 || entry >= kCanvasSizePresetCount) return;
  // Keeps the ratio and transparency boxes as the user set them, since the UpdateData at the end
  // writes every control from the members.
  UpdateData(TRUE);
  m_bPasteClipboard = 0;
  // Pasting is off for each preset but the clipboard one, which enables it again below when a
  // picture is found.
  GetDlgItem(IDC_PASTE_CLIPBOARD)->setEnabled(false);
  if (entry == 0) {
    const QSize clip = GetClipboardPictureSize();
    if (clip.width() != 0) {
      m_dWidth = m_fWidthBase = clip.width();
      m_dHeight = m_fHeightBase = clip.height();
      GetDlgItem(IDC_PASTE_CLIPBOARD)->setEnabled(true);
      m_bPasteClipboard = 1;
      m_nUnit = 0;
      m_dResolution = 72;
      m_nResUnit = 0;
    } else {
      // The clipboard may have been emptied since the dialog opened. Entry 1 then stands in, the
      // list is moved to match, and the block below loads its values.
      entry = 1;
      m_wndPreset->setCurrentIndex(1);
    }
  }
  if (entry > 0) {
    const ST_CanvasSizePreset& p = GetCanvasSizePresets()[entry];
    m_dWidth = double(p.w);
    m_dHeight = double(p.h);
    m_fWidthBase = p.w;
    m_fHeightBase = p.h;
    m_nUnit = p.unit;
    m_dResolution = p.resolution;
    m_nResUnit = 0;
  }
  m_wndUnit->setCurrentIndex(m_nUnit);
  m_wndResUnit->setCurrentIndex(m_nResUnit);
  // The base sizes now belong to the new preset, so the ratio is taken again before any edit can
  // use it.
  TakeCanvasRatio(m_fWidthBase, m_fHeightBase, m_fWidthBase, m_fHeightBase, m_fAspect);
  SetSizeDecimals();
  UpdateData(FALSE);
}

void CDlgEditorCreateFile::OnKeepRatio() {
  UpdateData(TRUE);
  TakeCanvasRatio(m_dWidth, m_dHeight, m_fWidthBase, m_fHeightBase, m_fAspect);
}

void CDlgEditorCreateFile::OnSwap() {
  UpdateData(TRUE);
  std::swap(m_dWidth, m_dHeight);
  // The ratio has to turn with the sides; with the old one, the next edit with the ratio kept
  // would pull the size back to the former shape.
  TakeCanvasRatio(m_dWidth, m_dHeight, m_fWidthBase, m_fHeightBase, m_fAspect);
  UpdateData(FALSE);
}
