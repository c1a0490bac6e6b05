/*
 * Turns a picture by whole degrees and runs the dialog that chooses the angle and what happens to
 * the uncovered area. Dial, edit, spin button and preset list all lead to m_nAngle, and each
 * handler brings the others into line before it requests a run. CreateProcess reads the edit and
 * check boxes once more and hands the values to a CProcessRotate, whose Process does the turning.
 * Colour and crop choice are outside DoDataExchange and are stored by their own handlers.
 */
#include "tools/effects/dialogs/rotate_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <cmath>

#include "kximage/kxgraphics.h"

CProcessRotate::CProcessRotate(int angle, COLORREF background, int keepSize, int autoTransparent, int crop)
    : m_nAngle(angle), m_clrBackground(background), m_bKeepSize(keepSize), m_bAutoTransparent(autoTransparent),
      m_bCrop(crop) {
  // Degrees to radians: 90 becomes about 1.5708.
  m_fLayerAngle = float(double(float(angle)) * M_PI / 180.0);
  m_bSetLayerAngle = autoTransparent;
}

RGBQUAD CProcessRotate::Fill() const {
  RGBQUAD fill = CKXGraphicsColor::RGBtoRGBQUAD(m_clrBackground);
  // Alpha is 0 with cropping or automatic transparency, though the colour channels still carry the
  // background. m_bKeepSize has no influence on the fill.
  fill.rgbReserved = (!m_bAutoTransparent && !m_bCrop) ? 255 : 0;
  return fill;
}

void CProcessRotate::Process(CKXImage* pic) {
  if (!pic || !pic->IsValid()) return;
  if (m_bCrop) {
    // The size is read before the rotation, because AutoExpand needs the original width and height
    // and Rotate2 may change them. m_bKeepSize is not used in this branch.
    const long w = long(pic->GetWidth()), h = long(pic->GetHeight());
    pic->Rotate2(float(m_nAngle), nullptr, Fill(), true, false);
    pic->AutoExpand(w, h);
  } else {
    pic->Rotate2(float(m_nAngle), nullptr, Fill(), true, m_bKeepSize != 0);
  }
}

void CDlgEditorRotate::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  m_wndDial = AddControl(IDC_DIAL, new CRoundSliderCtrl(this));
  m_wndDial->setFixedSize(96, 96);
  top->addWidget(m_wndDial);
  auto* right = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  auto* l = AddControl(IDC_ANGLE_LABEL, new QLabel(this));
  SetCtrlTextKey(l, QStringLiteral("Angle"));
  m_wndEdit = AddControl(IDC_ANGLE, new CQVNumEdit(this));
  m_wndEdit->setFixedWidth(72);
  auto* spin = AddControl(IDC_ANGLE_SPIN, new CQVNumSpinCtrl(this));
  spin->SetBuddy(m_wndEdit);
  spin->SetRangeAndDelta(-180, 180, 1);
  row->addWidget(l);
  row->addWidget(m_wndEdit);
  right->addLayout(row);
  auto* presets = AddControl(IDC_PRESETS, new QComboBox(this));
  // The order must match kAngles in OnPreset, which looks the angle up by index.
  presets->addItems({QStringLiteral("0°"), QStringLiteral("30°"), QStringLiteral("45°"), QStringLiteral("60°"),
                     QStringLiteral("90°"), QStringLiteral("180°")});
  right->addWidget(presets);
  top->addLayout(right, 1);
  box->addLayout(top);
  auto* crop = AddControl(IDC_AUTO_RESIZE, new QRadioButton(this));
  SetCtrlTextKey(crop, QStringLiteral("Automatic image resize"));
  auto* keep = AddControl(IDC_MANUAL_RESIZE, new QRadioButton(this));
  SetCtrlTextKey(keep, QStringLiteral("Manually resize"));
  box->addWidget(crop);
  box->addWidget(keep);
  auto* colorRow = new QHBoxLayout;
  auto* bl = AddControl(IDC_BACKGROUND_LABEL, new QLabel(this));
  SetCtrlTextKey(bl, QStringLiteral("Background color"));
  m_wndColor = AddControl(IDC_BACKGROUND, new qv::CColorButton(this));
  m_wndColor->EnableAutomaticButton(QStringLiteral("Automatic"), 0);
  m_wndColor->EnableOtherButton(QStringLiteral("Other"));
  colorRow->addSpacing(20);
  colorRow->addWidget(bl);
  colorRow->addWidget(m_wndColor);
  colorRow->addStretch(1);
  box->addLayout(colorRow);
  auto* size = AddControl(IDC_KEEP_SIZE, new QCheckBox(this));
  SetCtrlTextKey(size, QStringLiteral("Keep original size"));
  auto* transp = AddControl(IDC_AUTO_TRANSPARENT, new QCheckBox(this));
  SetCtrlTextKey(transp, QStringLiteral("Automatic transparency"));
  for (QCheckBox* c : {size, transp}) {
    auto* r = new QHBoxLayout;
    r->addSpacing(20);
    r->addWidget(c);
    box->addLayout(r);
  }
  box->addLayout(MakeOkCancelRow());

  connect(m_wndDial, &CRoundSliderCtrl::released, this, [this](int p) { OnDialReleased(p); });
  connect(m_wndDial, &CRoundSliderCtrl::posChanged, this, [this](int p) { OnDialMoved(p); });
  auto edited = [this] {
    // While the user has emptied the edit to type a new number there is nothing to read, so the
    // last angle and preview stay.
    if (m_wndEdit->IsWindowTextEmpty()) return;
    UpdateData(TRUE);
    m_wndDial->SetPos(m_nAngle);
    m_wndDial->update();
    RequestRun();
  };
  connect(m_wndEdit, &CQVNumEdit::valueEdited, this, edited);
  connect(spin, &CQVNumSpinCtrl::valueStepped, this, edited);
  connect(presets, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnPreset(i); });
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) {
    m_clrBackground = COLORREF(c);
    RequestRun();
  });
  connect(size, &QCheckBox::clicked, this, [this] {
    UpdateData(TRUE);
    RequestRun();
  });
  // Needs no exchange of its own, since CreateProcess reads the check boxes.
  connect(transp, &QCheckBox::clicked, this, [this] { RequestRun(); });
  connect(crop, &QRadioButton::clicked, this, [this] { OnCrop(1); });
  connect(keep, &QRadioButton::clicked, this, [this] { OnCrop(0); });
}

void CDlgEditorRotate::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_ANGLE, m_nAngle);
  qv::DDX_Check(pDX, IDC_KEEP_SIZE, m_bKeepSize);
  qv::DDX_Check(pDX, IDC_AUTO_TRANSPARENT, m_bAutoTransparent);
}

// These controls matter only when the picture is not cropped. Disabling them leaves their states
// as they are, so they return unchanged.
void CDlgEditorRotate::EnableManual(bool on) {
  for (UINT id : {IDC_BACKGROUND, IDC_KEEP_SIZE, IDC_BACKGROUND_LABEL, IDC_AUTO_TRANSPARENT})
    GetDlgItem(id)->setEnabled(on);
}

BOOL CDlgEditorRotate::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  if (!CheckHostLayer()) return FALSE;
  SetCaptionKey(QStringLiteral("Rotate"));
  // The range is set before the position so that a negative starting angle falls within it.
  m_wndDial->SetRange(-180, 180);
  m_wndDial->SetDialSettings(0, false);
  m_wndDial->SetPos(m_nAngle);
  m_wndColor->SetColor(m_clrBackground);
  // setChecked does not emit clicked, so OnCrop is not called and the manual controls have to be
  // enabled or disabled separately on the next line.
  static_cast<QRadioButton*>(GetDlgItem(m_bCrop ? IDC_AUTO_RESIZE : IDC_MANUAL_RESIZE))->setChecked(true);
  EnableManual(!m_bCrop);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorRotate::OnDialReleased(int pos) {
  // Reads the check boxes before the members are written back. A click on automatic transparency
  // does not update its member at once, and without this line UpdateData(FALSE) could undo the
  // tick.
  UpdateData(TRUE);
  m_nAngle = pos;
  UpdateData(FALSE);
  RequestRun();
}

// Keeps the edit in step with the dial during a drag; the run waits for OnDialReleased.
void CDlgEditorRotate::OnDialMoved(int pos) {
  UpdateData(TRUE);
  m_nAngle = pos;
  UpdateData(FALSE);
}

void CDlgEditorRotate::OnPreset(int item) {
  static const int kAngles[6] = {0, 30, 45, 60, 90, 180};
  UpdateData(TRUE);
  // Index 2 gives 45 degrees, for example. An index outside the table keeps the current angle.
  if (item >= 0 && item < 6) m_nAngle = kAngles[item];
  m_wndDial->SetPos(m_nAngle);
  m_wndDial->update();
  UpdateData(FALSE);
  RequestRun();
}

// Only the crop choice is stored here; the check boxes are read when CreateProcess runs.
void CDlgEditorRotate::OnCrop(int crop) {
  m_bCrop = crop;
  EnableManual(!crop);
  RequestRun();
}

// The exchange also reads the angle back from the edit. A handler that changes m_nAngle must
// therefore write it out with UpdateData(FALSE) before requesting a run, or the edit's older
// number would replace it.
CProcessBase* CDlgEditorRotate::CreateProcess() {
  // The check boxes' states are taken when the run starts.
  UpdateData(TRUE);
  return new CProcessRotate(m_nAngle, m_clrBackground, m_bKeepSize, m_bAutoTransparent, m_bCrop);
}
