/*
 * Builds the editor's layer dialogs and moves values between their controls and public members. In
 * the plain dialogs the caller sets the members, the controls change them, and the caller reads
 * the result (a fill colour, a name, a format choice). The live dialogs go further: their handlers
 * bring the members up to date and then write them into the current layer under a canvas lock,
 * followed by a repaint. UpdateData(TRUE) pulls the controls into the members and
 * UpdateData(FALSE) pushes them back, so a handler has to pull before it computes and push after.
 * Colours, sliders and dials are outside that exchange and are copied by hand.
 */
#include "tools/editor/dialogs/layer_dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <cmath>

#include "kximage/kxgraphics.h"
#include "kxuilib/view/layered_view_wnd.h"
#include "tools/editor/dialogs/dialog_controls.h"
#include "tools/editor/dialogs/size_fields.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"

using editor::Label;
using editor::NumEdit;
using editor::ColorButton;
using editor::Slider;
using editor::OnEdit;

// ---------------------------------------------------------------- blank layer

RGBQUAD CDlgEditorBlank::GetFill() const {
  // Transparency wins over the chosen colour: m_clrColor is ignored and the fill is white with
  // alpha 0.
  if (m_bAutoTransparent) return RGBQUAD{255, 255, 255, 0};
  RGBQUAD c = CKXGraphicsColor::RGBtoRGBQUAD(m_clrColor);
  // A COLORREF has no alpha of its own, so the opaque value is set explicitly here.
  c.rgbReserved = 255;
  return c;
}

// The controls have to be added before the OnEdit calls at the end, because OnEdit finds the edit
// and its spin by id and connects to what it finds.
void CDlgEditorBlank::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* size = AddControl(IDC_SIZE_GROUP, new QGroupBox(this));
  SetCtrlTextKey(size, QStringLiteral("Size"));
  auto* g = new QGridLayout(size);
  g->addWidget(Label(this, IDC_WIDTH_LABEL, "Width"), 0, 0);
  g->addWidget(NumEdit(this, IDC_WIDTH, IDC_WIDTH_SPIN, 1, 10000), 0, 1);
  g->addWidget(Label(this, IDC_HEIGHT_LABEL, "Height"), 1, 0);
  g->addWidget(NumEdit(this, IDC_HEIGHT, IDC_HEIGHT_SPIN, 1, 10000), 1, 1);
  auto* keep = AddControl(IDC_KEEP_RATIO, new QCheckBox(this));
  SetCtrlTextKey(keep, QStringLiteral("Keep Ratio"));
  g->addWidget(keep, 2, 0, 1, 2);
  box->addWidget(size);
  auto* layer = AddControl(IDC_LAYER_GROUP, new QGroupBox(this));
  SetCtrlTextKey(layer, QStringLiteral("Layer"));
  auto* lg = new QGridLayout(layer);
  lg->addWidget(Label(this, IDC_COLOR_LABEL, "Color"), 0, 0);
  auto* color = ColorButton(this, IDC_COLOR, 0);
  lg->addWidget(color, 0, 1);
  auto* transp = AddControl(IDC_AUTO_TRANSPARENT, new QCheckBox(this));
  SetCtrlTextKey(transp, QStringLiteral("Automatic transparency"));
  lg->addWidget(transp, 1, 0, 1, 2);
  box->addWidget(layer);
  box->addLayout(MakeOkCancelRow());
  OnEdit(this, IDC_WIDTH, IDC_WIDTH_SPIN, [this] { OnWidthChange(); });
  OnEdit(this, IDC_HEIGHT, IDC_HEIGHT_SPIN, [this] { OnHeightChange(); });
  connect(keep, &QCheckBox::clicked, this, [this] { OnKeepRatio(); });
  // The button reports the automatic choice as the marker kColorAutomatic, not as a colour. It is
  // swapped for the button's automatic colour, 0 (black) here, so that m_clrColor always receives
  // a real colour from this handler.
  connect(color, &qv::CColorButton::colorChosen, this, [this, color](unsigned c) {
    m_clrColor = c == qv::kColorAutomatic ? color->GetAutomaticColor() : COLORREF(c);
  });
  // Only pulls the check state into m_bAutoTransparent; GetFill applies it later.
  connect(transp, &QCheckBox::clicked, this, [this] { UpdateData(TRUE); });
}

BOOL CDlgEditorBlank::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("New"));
  // The ratio comes from the reference size, not from m_nWidth and m_nHeight, so the caller sets
  // the reference before the dialog opens. 800 x 600 gives about 1.333; a reference height of 0
  // gives 1 instead of dividing by zero.
  m_fAspect = m_nRefHeight ? float(m_nRefWidth) / float(m_nRefHeight) : 1.f;
  static_cast<qv::CColorButton*>(GetDlgItem(IDC_COLOR))->SetColor(m_clrColor);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

// The colour is missing here on purpose of the flow: OnInitDialog gives it to the button and the
// colorChosen handler brings it back.
void CDlgEditorBlank::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_WIDTH, m_nWidth);
  QV_DDX_Text(pDX, IDC_HEIGHT, m_nHeight);
  qv::DDX_Check(pDX, IDC_KEEP_RATIO, m_bKeepRatio);
  qv::DDX_Check(pDX, IDC_AUTO_TRANSPARENT, m_bAutoTransparent);
}

// The last argument of FollowSize tells which side was edited, true for the width and false in
// OnHeightChange. The push afterwards shows the size members as they stand after the call.
void CDlgEditorBlank::OnWidthChange() {
  UpdateData(TRUE);
  editor::FollowSize(m_nWidth, m_nHeight, m_fAspect, m_bKeepRatio, true);
  UpdateData(FALSE);
}

void CDlgEditorBlank::OnHeightChange() {
  UpdateData(TRUE);
  editor::FollowSize(m_nWidth, m_nHeight, m_fAspect, m_bKeepRatio, false);
  UpdateData(FALSE);
}

// Runs when the box is ticked and also when it is cleared. The size now in the fields becomes the
// new reference, so 400 x 200 makes the ratio 2 for later edits, whatever the caller's reference
// was.
void CDlgEditorBlank::OnKeepRatio() {
  UpdateData(TRUE);
  m_nRefWidth = m_nWidth;
  m_nRefHeight = m_nHeight;
  m_fAspect = m_nRefHeight ? float(m_nRefWidth) / float(m_nRefHeight) : 1.f;
}

// ---------------------------------------------------------------- background colour

void CDlgEditorInsertNewBG::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(Label(this, IDC_COLOR_LABEL, "Color"));
  m_wndColor = ColorButton(this, IDC_COLOR, 0);
  row->addWidget(m_wndColor);
  row->addStretch(1);
  box->addLayout(row);
  box->addLayout(MakeOkCancelRow());
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) { OnColor(COLORREF(c)); });
}

// Resolves the automatic marker to the button's own colour before storing, so callers never see
// the marker in m_clrColor through this path.
void CDlgEditorInsertNewBG::OnColor(COLORREF chosen) {
  m_clrColor = chosen == qv::kColorAutomatic ? m_wndColor->GetAutomaticColor() : chosen;
}

BOOL CDlgEditorInsertNewBG::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(m_bTitle ? QStringLiteral("Insert new background") : QStringLiteral("Expand layer"));
  m_wndColor->SetColor(m_clrColor);
  QVSetCtrlWidth(this);
  return TRUE;
}

// ---------------------------------------------------------------- rename

void CDlgEditorRenLayer::CreateControls() {
  auto* box = new QVBoxLayout(this);
  box->addWidget(Label(this, IDC_PROMPT, "Input a new name"));
  auto* edit = AddControl(IDC_NAME, new QLineEdit(this));
  edit->setMinimumWidth(240);
  box->addWidget(edit);
  box->addLayout(MakeOkCancelRow());
  // The name follows each keystroke. textEdited fires for typing but not for text set by the
  // program, so the push in OnInitDialog does not come back through here.
  connect(edit, &QLineEdit::textEdited, this, [this] { UpdateData(TRUE); });
}

BOOL CDlgEditorRenLayer::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(m_strCaptionKey);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorRenLayer::DoDataExchange(CDataExchange* pDX) {
  // The plain exchange: an emptied edit empties the name.
  qv::DDX_Text(pDX, IDC_NAME, m_strName);
}

// ---------------------------------------------------------------- export format

namespace {
// One output format: the filter text for the save dialog, as a label and a pattern split by bars,
// and the picture type code that goes with it.
struct ExportRow {
  const char* filter;
  DWORD type;
};
// The index is the choice kept in m_nType, and it is not the type code: choice 1 (JPG) has code 3
// and choice 6 (WEBP) has code 21. The radio ids in kExportRadios and the captions in
// CreateControls use the same order. A new format needs a row at the same place in all three, and
// the bound 7 raised in both lookups and both loops.
constexpr ExportRow kExport[] = {{"PNG (*.png)|*.png||", 4}, {"JPG (*.jpg)|*.jpg||", 3}, {"GIF (*.gif)|*.gif||", 2},
                                 {"BMP (*.bmp)|*.bmp||", 1}, {"ICO (*.ico)|*.ico||", 5}, {"TGA (*.tga)|*.tga||", 7},
                                 {"WEBP (*.webp)|*.webp||", 21}};
}  // namespace

QString CDlgEditorExportLayer::FilterOf(int choice) {
  return choice >= 0 && choice < 7 ? QString::fromLatin1(kExport[choice].filter) : QString();
}

DWORD CDlgEditorExportLayer::TypeCodeOf(int choice) { return choice >= 0 && choice < 7 ? kExport[choice].type : 0; }

namespace {
// The format radios, in the order of the choices.
constexpr UINT kExportRadios[7] = {CDlgEditorExportLayer::IDC_PNG, CDlgEditorExportLayer::IDC_JPG,
                                   CDlgEditorExportLayer::IDC_GIF, CDlgEditorExportLayer::IDC_BMP,
                                   CDlgEditorExportLayer::IDC_ICO, CDlgEditorExportLayer::IDC_TGA,
                                   CDlgEditorExportLayer::IDC_WEBP};
}  // namespace

void CDlgEditorExportLayer::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* group = AddControl(IDC_FORMAT_GROUP, new QGroupBox(this));
  SetCtrlTextKey(group, QStringLiteral("Output format"));
  auto* g = new QGridLayout(group);
  static const char* kNames[7] = {"PNG", "JPG", "GIF", "BMP", "ICO", "TGA", "WEBP"};
  for (int i = 0; i < 7; ++i) {
    auto* r = AddControl(kExportRadios[i], new QRadioButton(QString::fromLatin1(kNames[i]), this));
    // Four radios to a row: index 5 (TGA) lands in row 1, column 1. Adding them to the group's
    // layout makes them children of the group box, and radio buttons with the same parent exclude
    // each other.
    g->addWidget(r, i / 4, i % 4);
  }
  box->addWidget(group);
  box->addLayout(MakeOkCancelRow());
}

BOOL CDlgEditorExportLayer::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Export layer"));
  SetCtrlTextKey(GetDlgItem(qv::IDOK), QStringLiteral("Export"));
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

// Pushing checks the radio whose index equals m_nType. Pulling takes the index of the checked one;
// if none is checked, m_nType keeps its value.
void CDlgEditorExportLayer::DoDataExchange(CDataExchange* pDX) {
  for (int i = 0; i < 7; ++i) {
    auto* r = static_cast<QRadioButton*>(GetDlgItem(kExportRadios[i]));
    if (!pDX->m_bSaveAndValidate) r->setChecked(i == m_nType);
    else if (r->isChecked()) m_nType = i;
  }
}

// ---------------------------------------------------------------- live dialogs

CLayeredViewWnd* CLiveLayerDialog::TargetView() const {
  // A view named by the caller is returned at once, without the tool check below, which concerns
  // only the active editor view.
  if (m_pView) return m_pView;
  CPicEditView* v = GetActiveEditView();
  // The perspective tool lets go of the layer before it is changed.
  if (v && v->m_nToolType == 15)
    if (CMainFrame* f = GetEditorMainFrame()) f->OnToolPoint();
  return v;
}

// Goes through TargetView, so asking for the layer can also switch the tool. Null covers three
// cases: no view, no current layer, or a locked one. The handlers leave the layer alone in all
// three.
CLayerInfo* CLiveLayerDialog::TargetLayer() const {
  CLayeredViewWnd* v = TargetView();
  if (!v) return nullptr;
  CLayerInfo* l = v->GetCanvas().GetCurrentLayer();
  return l && !l->GetLocked() ? l : nullptr;
}

void CLiveLayerDialog::Repaint() const {
  if (CLayeredViewWnd* v = TargetView()) {
    v->GetCanvas().NotifyChanged();
    v->RequestRecompose();
  }
}

// Options

void CDlgEditorLayerOptions::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  g->addWidget(Label(this, IDC_OPACITY_LABEL, "Opacity"), 0, 0);
  m_wndOpacity = Slider(this, IDC_OPACITY_SLIDER, 0, 100);
  g->addWidget(m_wndOpacity, 0, 1);
  g->addWidget(NumEdit(this, IDC_OPACITY, IDC_OPACITY_SPIN, 0, 100), 0, 2);
  g->addWidget(Label(this, IDC_ROTATE_LABEL, "Rotate"), 1, 0);
  m_wndAngle = Slider(this, IDC_ANGLE_SLIDER, -180, 180);
  g->addWidget(m_wndAngle, 1, 1);
  g->addWidget(NumEdit(this, IDC_ANGLE, IDC_ANGLE_SPIN, -180, 180), 1, 2);
  box->addLayout(g);
  auto* size = AddControl(IDC_SIZE_GROUP, new QGroupBox(this));
  SetCtrlTextKey(size, QStringLiteral("Size"));
  auto* sg = new QGridLayout(size);
  sg->addWidget(Label(this, IDC_WIDTH_LABEL, "Width"), 0, 0);
  // m_nMaxSize is read while the controls are built, so a caller's other limit has to be set
  // before then. The lower limit of 0 lets a 0 be typed; the size handlers raise it to 1.
  sg->addWidget(NumEdit(this, IDC_WIDTH, IDC_WIDTH_SPIN, 0, m_nMaxSize), 0, 1);
  sg->addWidget(Label(this, IDC_HEIGHT_LABEL, "Height"), 1, 0);
  sg->addWidget(NumEdit(this, IDC_HEIGHT, IDC_HEIGHT_SPIN, 0, m_nMaxSize), 1, 1);
  auto* keep = AddControl(IDC_KEEP_RATIO, new QCheckBox(this));
  SetCtrlTextKey(keep, QStringLiteral("Preserve aspect ratio"));
  sg->addWidget(keep, 2, 0, 1, 2);
  sg->addWidget(new QLabel(QStringLiteral("X"), this), 0, 2);
  auto* x = AddControl(IDC_X, new CQVNumEdit(this));
  x->SetMinMax(-100000, 100000);
  sg->addWidget(x, 0, 3);
  sg->addWidget(new QLabel(QStringLiteral("Y"), this), 1, 2);
  auto* y = AddControl(IDC_Y, new CQVNumEdit(this));
  y->SetMinMax(-100000, 100000);
  sg->addWidget(y, 1, 3);
  box->addWidget(size);
  box->addLayout(MakeOkCancelRow());

  OnEdit(this, IDC_WIDTH, IDC_WIDTH_SPIN, [this] { OnWidthChange(); });
  OnEdit(this, IDC_HEIGHT, IDC_HEIGHT_SPIN, [this] { OnHeightChange(); });
  // A typed or stepped opacity or angle moves its slider too. Setting a slider from code does not
  // emit sliderReleased, so this does not loop back into the handlers below.
  auto valueEdited = [this] {
    UpdateData(TRUE);
    m_wndOpacity->setValue(m_nOpacity);
    m_wndAngle->setValue(m_nAngle);
    ApplyToActiveTool();
  };
  OnEdit(this, IDC_OPACITY, IDC_OPACITY_SPIN, valueEdited);
  OnEdit(this, IDC_ANGLE, IDC_ANGLE_SPIN, valueEdited);
  // The order matters: the pull collects the other fields but also reads the old opacity from its
  // edit, so the slider's value is stored after it, and the push then shows it in the edit. The
  // layer changes on release, not during the drag.
  connect(m_wndOpacity, &QSlider::sliderReleased, this, [this] {
    UpdateData(TRUE);
    m_nOpacity = m_wndOpacity->value();
    UpdateData(FALSE);
    ApplyToActiveTool();
  });
  connect(m_wndAngle, &QSlider::sliderReleased, this, [this] {
    UpdateData(TRUE);
    m_nAngle = m_wndAngle->value();
    UpdateData(FALSE);
    ApplyToActiveTool();
  });
  // The position edits have no spin, hence the id 0, which makes OnEdit connect the edit alone.
  OnEdit(this, IDC_X, 0, [this] { OnPositionChange(); });
  OnEdit(this, IDC_Y, 0, [this] { OnPositionChange(); });
  connect(keep, &QCheckBox::clicked, this, [this] { OnKeepRatio(); });
}

BOOL CDlgEditorLayerOptions::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Options"));
  // The ratio comes from the base size, which may differ from the current width and height.
  // Opening the dialog only fills the controls; the layer stays as it is until one of them is
  // used.
  m_fRatio = m_nBaseHeight ? float(m_nBaseWidth) / float(m_nBaseHeight) : 1.f;
  m_wndOpacity->setValue(m_nOpacity);
  m_wndAngle->setValue(m_nAngle);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorLayerOptions::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_WIDTH, m_nWidth);
  QV_DDX_Text(pDX, IDC_HEIGHT, m_nHeight);
  QV_DDX_Text(pDX, IDC_OPACITY, m_nOpacity);
  QV_DDX_Text(pDX, IDC_ANGLE, m_nAngle);
  QV_DDX_Text(pDX, IDC_X, m_nX);
  QV_DDX_Text(pDX, IDC_Y, m_nY);
  qv::DDX_Check(pDX, IDC_KEEP_RATIO, m_bKeepRatio);
}

// Writes size, opacity and rotation together, then reads the position back. A typed position
// therefore cannot go through here: m_nX and m_nY would be overwritten by the layer's own values.
// OnPositionChange handles it instead.
void CDlgEditorLayerOptions::ApplyToActiveTool() {
  CLayeredViewWnd* v = TargetView();
  CLayerInfo* l = TargetLayer();
  if (!v || !l) return;
  CQVCanvas& c = v->GetCanvas();
  {
    CQVCanvasLock lock(c);
    // The size is held to at least 1 here as well, since the opacity and angle handlers arrive
    // without clamping it. An opacity of 50 becomes alpha 127, because the integer division drops
    // the fraction.
    l->LayerOption(PercentToAlpha(m_nOpacity), std::max(1, m_nWidth), std::max(1, m_nHeight));
    l->Rotate(float(CQVCanvas::AngleToRadian(m_nAngle)));
    c.UpdateRealToLocation(l);
    c.SetKeep(m_bKeepRatio != 0);
    // Read after the resize, the turn and the location update, so the X and Y fields show where
    // the layer now is. The fraction is cut off for display.
    const CKXPointF at = l->GetReal();
    m_nX = int(at.x);
    m_nY = int(at.y);
  }
  UpdateData(FALSE);
  Repaint();
}

void CDlgEditorLayerOptions::OnWidthChange() {
  UpdateData(TRUE);
  // Ratio is width over height: at 1.5 a width of 100 gives 66.67, floored to 66. A base width of
  // 0 makes the ratio 0, and the test then keeps the division from running. The clamps come
  // afterwards, so a side that floors to 0 still ends as 1.
  if (m_bKeepRatio && m_fRatio > 0) m_nHeight = int(std::floor(m_nWidth / m_fRatio));
  m_nWidth = std::max(1, m_nWidth);
  m_nHeight = std::max(1, m_nHeight);
  UpdateData(FALSE);
  ApplyToActiveTool();
}

void CDlgEditorLayerOptions::OnHeightChange() {
  UpdateData(TRUE);
  // The reverse of the width case: at ratio 1.5 a height of 67 gives 100.5, floored to 100.
  if (m_bKeepRatio) m_nWidth = int(std::floor(m_nHeight * m_fRatio));
  m_nWidth = std::max(1, m_nWidth);
  m_nHeight = std::max(1, m_nHeight);
  UpdateData(FALSE);
  ApplyToActiveTool();
}

// Takes the current size as the new base on ticking and on clearing. The apply at the end also
// hands the new state to the canvas through SetKeep.
void CDlgEditorLayerOptions::OnKeepRatio() {
  UpdateData(TRUE);
  m_nBaseWidth = m_nWidth;
  m_nBaseHeight = m_nHeight;
  m_fRatio = m_nHeight ? float(m_nWidth) / float(m_nHeight) : 1.f;
  ApplyToActiveTool();
}

// Moves the layer without touching its size, opacity or angle. With no editable layer the typed
// numbers stay in the members and nothing else happens.
void CDlgEditorLayerOptions::OnPositionChange() {
  UpdateData(TRUE);
  CLayeredViewWnd* v = TargetView();
  CLayerInfo* l = TargetLayer();
  if (!v || !l) return;
  CQVCanvasLock lock(v->GetCanvas());
  l->SetReal(CKXPointF(float(m_nX), float(m_nY)));
  v->GetCanvas().UpdateRealToLocation(l);
  Repaint();
}

// Rotate

void CDlgEditorLayerRotate::CreateControls() {
  auto* box = new QHBoxLayout;
  m_wndDial = AddControl(IDC_DIAL, new CRoundSliderCtrl(this));
  m_wndDial->setFixedSize(96, 96);
  box->addWidget(m_wndDial);
  auto* right = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  row->addWidget(Label(this, IDC_ANGLE_LABEL, "Angle"));
  row->addWidget(NumEdit(this, IDC_ANGLE, IDC_ANGLE_SPIN, -180, 180));
  right->addLayout(row);
  auto* presets = AddControl(IDC_PRESETS, new QComboBox(this));
  presets->addItems({QStringLiteral("0°"), QStringLiteral("30°"), QStringLiteral("45°"), QStringLiteral("60°"),
                     QStringLiteral("90°"), QStringLiteral("180°")});
  right->addWidget(presets);
  right->addStretch(1);
  box->addLayout(right, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(box);
  outer->addLayout(MakeOkCancelRow());
  connect(m_wndDial, &CRoundSliderCtrl::released, this, [this](int p) { OnDialReleased(p); });
  // While the dial is dragged only the number follows. The layer is turned by the released
  // handler, once per drag.
  connect(m_wndDial, &CRoundSliderCtrl::posChanged, this, [this](int p) {
    m_nAngle = p;
    UpdateData(FALSE);
  });
  OnEdit(this, IDC_ANGLE, IDC_ANGLE_SPIN, [this] {
    UpdateData(TRUE);
    m_wndDial->SetPos(m_nAngle);
    m_wndDial->update();
    ApplyToActiveTool();
  });
  // activated fires only for a choice made by the user, also when the same entry is picked again,
  // so resetting the index in OnInitDialog does not turn the layer.
  connect(presets, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnPreset(i); });
}

BOOL CDlgEditorLayerRotate::OnInitDialog() {
  CQVDialog::OnInitDialog();
  // With nothing to rotate the dialog cancels itself before the dial is set up.
  if (!TargetLayer()) {
    EndDialog(qv::IDCANCEL);
    return FALSE;
  }
  SetCaptionKey(QStringLiteral("Rotate"));
  // The range is set before the position, so that a negative m_nAngle already lies within the
  // dial's limits.
  m_wndDial->SetRange(-180, 180);
  m_wndDial->SetDialSettings(0, true);
  m_wndDial->SetPos(m_nAngle);
  static_cast<QComboBox*>(GetDlgItem(IDC_PRESETS))->setCurrentIndex(0);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorLayerRotate::DoDataExchange(CDataExchange* pDX) { QV_DDX_Text(pDX, IDC_ANGLE, m_nAngle); }

void CDlgEditorLayerRotate::OnDialReleased(int pos) {
  m_nAngle = pos;
  UpdateData(FALSE);
  ApplyToActiveTool();
}

// The angles match the entries added in CreateControls by position: entry 4 reads 90° and gives
// 90. Both lists have to change together. An index outside 0..5 is ignored.
void CDlgEditorLayerRotate::OnPreset(int item) {
  static const int kAngles[6] = {0, 30, 45, 60, 90, 180};
  if (item < 0 || item >= 6) return;
  m_nAngle = kAngles[item];
  m_wndDial->SetPos(m_nAngle);
  m_wndDial->update();
  UpdateData(FALSE);
  ApplyToActiveTool();
}

// Sets the rotation to m_nAngle and refreshes the layer's location under the lock. Size and
// opacity are untouched, unlike in the options dialog.
void CDlgEditorLayerRotate::ApplyToActiveTool() {
  CLayeredViewWnd* v = TargetView();
  CLayerInfo* l = TargetLayer();
  if (!v || !l) return;
  {
    CQVCanvasLock lock(v->GetCanvas());
    l->Rotate(float(CQVCanvas::AngleToRadian(m_nAngle)));
    v->GetCanvas().UpdateRealToLocation(l);
  }
  Repaint();
}

// Shadow

void CDlgShadowOption::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* on = AddControl(IDC_ENABLE, new QCheckBox(this));
  SetCtrlTextKey(on, QStringLiteral("Shadow"));
  box->addWidget(on);
  auto* g = new QGridLayout;
  m_wndColor = ColorButton(this, IDC_COLOR, 0x808080);
  g->addWidget(m_wndColor, 0, 0);
  g->addWidget(Label(this, IDC_ANGLE_LABEL, "Angle"), 1, 0);
  m_wndDial = AddControl(IDC_DIAL, new CRoundSliderCtrl(this));
  m_wndDial->setFixedSize(80, 80);
  g->addWidget(m_wndDial, 1, 1, 1, 2);
  g->addWidget(Label(this, IDC_OPACITY_LABEL, "Opacity"), 2, 0);
  m_wndOpacity = Slider(this, IDC_OPACITY_SLIDER, 0, 100);
  g->addWidget(m_wndOpacity, 2, 1);
  auto* op = AddControl(IDC_OPACITY, new CQVNumEdit(this));
  op->SetMinMax(0, 100);
  op->setFixedWidth(64);
  g->addWidget(op, 2, 2);
  g->addWidget(Label(this, IDC_DISTANCE_LABEL, "Distance"), 3, 0);
  m_wndDistance = Slider(this, IDC_DISTANCE_SLIDER, 0, 300);
  g->addWidget(m_wndDistance, 3, 1);
  auto* dist = AddControl(IDC_DISTANCE, new CQVNumEdit(this));
  dist->SetMinMax(0, 300);
  dist->setFixedWidth(64);
  g->addWidget(dist, 3, 2);
  box->addLayout(g);
  box->addLayout(MakeOkCancelRow());

  // This box is the way to switch the shadow off. Moving the dial or changing the distance
  // switches it on again, because UpdateOffsets sets m_bShadow.
  connect(on, &QCheckBox::clicked, this, [this] {
    UpdateData(TRUE);
    UpdateData(FALSE);
    ApplyToActiveTool();
  });
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) { OnColor(COLORREF(c)); });
  connect(m_wndDial, &CRoundSliderCtrl::released, this, [this](int p) { OnDialReleased(p); });
  // During the drag the offsets and the tick are refreshed in the dialog, but the layer's shadow
  // waits for the release.
  connect(m_wndDial, &CRoundSliderCtrl::posChanged, this, [this](int p) {
    m_nAngle = p;
    UpdateOffsets();
    UpdateData(FALSE);
  });
  connect(m_wndOpacity, &QSlider::sliderReleased, this, [this] { OnOpacityChange(m_wndOpacity->value()); });
  OnEdit(this, IDC_OPACITY, 0, [this, op] { OnOpacityChange(int(op->GetValue())); });
  connect(m_wndDistance, &QSlider::sliderReleased, this, [this] { OnDistanceChange(m_wndDistance->value()); });
  OnEdit(this, IDC_DISTANCE, 0, [this, dist] { OnDistanceChange(int(dist->GetValue())); });
}

BOOL CDlgShadowOption::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Shadow Option"));
  m_wndColor->SetColor(RGB(m_rgbColor.rgbRed, m_rgbColor.rgbGreen, m_rgbColor.rgbBlue));
  // The percentage is derived from the colour's alpha, so a value the caller put in m_nOpacity is
  // replaced. Alpha 180 gives 70.59 + 0.5, cut to 71. The alpha itself stays 180 until the opacity
  // or the colour is changed; 71 % then converts to 181.
  m_nOpacity = int(m_rgbColor.rgbReserved / 2.55 + 0.5);
  m_wndDial->SetRange(0, 360);
  m_wndDial->SetDialSettings(270, true);  // 0 below, 90 to the left: where the shadow falls
  m_wndDial->SetPos(m_nAngle);
  m_wndOpacity->setValue(m_nOpacity);
  m_wndDistance->setValue(m_nDistance);
  UpdateData(FALSE);
  // The members are written to the layer as soon as the dialog opens. The offsets are those the
  // caller supplied, since UpdateOffsets has not run yet.
  ApplyToActiveTool();
  return TRUE;
}

// The angle has no edit in this dialog; it comes from the dial's handlers.
void CDlgShadowOption::DoDataExchange(CDataExchange* pDX) {
  qv::DDX_Check(pDX, IDC_ENABLE, m_bShadow);
  QV_DDX_Text(pDX, IDC_OPACITY, m_nOpacity);
  QV_DDX_Text(pDX, IDC_DISTANCE, m_nDistance);
}

// Splits the distance between X and Y in proportion to the angle within its quarter, with no sine
// or cosine. At distance 30, angle 0 gives (0, 30), angle 45 gives (-14, 15) and angle 315 gives
// (15, 15): 0.5 is added before the cut toward zero, so -15 becomes -14.5 and then -14. Each
// boundary angle belongs to the lower quarter. An angle above 360 leaves the old offsets.
void CDlgShadowOption::UpdateOffsets() {
  m_bShadow = 1;
  const int a = m_nAngle;
  const float d = float(m_nDistance);
  auto cut = [](double v) { return int(v); };  // toward zero
  if (a <= 90) {
    m_nShadowX = cut(0.5 - double(float(a) / 90.f * d));
    m_nShadowY = cut(double(float(90 - a) / 90.f * d) + 0.5);
  } else if (a <= 180) {
    m_nShadowY = cut(double(float(a - 90) / 90.f * -d) + 0.5);
    m_nShadowX = cut(double(float(180 - a) / 90.f * -d) + 0.5);
  } else if (a <= 270) {
    m_nShadowX = cut(double(float(a - 180) / 90.f * d) + 0.5);
    m_nShadowY = cut(0.5 - double(float(270 - a) / 90.f * d));
  } else if (a <= 360) {
    m_nShadowX = cut(double(float(360 - a) / 90.f * d) + 0.5);
    m_nShadowY = cut(double(float(a - 270) / 90.f * d) + 0.5);
  }
}

void CDlgShadowOption::ApplyToActiveTool() {
  CLayeredViewWnd* v = TargetView();
  CLayerInfo* l = TargetLayer();
  if (!v || !l) return;
  {
    CQVCanvasLock lock(v->GetCanvas());
    CLayerShadow& s = l->Shadow();
    s.bOn = m_bShadow;
    s.nAngle = m_nAngle;
    s.nX = m_nShadowX;
    s.nY = m_nShadowY;
    s.color = m_rgbColor;
    // Dropped after the new values are stored and still under the lock, so images made with the
    // old settings are not kept.
    l->DestoryImageShadow();
    l->DestoryImageCache();
  }
  Repaint();
}

void CDlgShadowOption::OnDialReleased(int pos) {
  m_nAngle = pos;
  UpdateOffsets();
  UpdateData(FALSE);
  ApplyToActiveTool();
}

// Sets slider, edit and alpha from one clamped number, whichever control it came from. 50 becomes
// alpha 127. The offsets and the on state are not touched, so a shadow that is off stays off.
void CDlgShadowOption::OnOpacityChange(int percent) {
  m_nOpacity = std::clamp(percent, 0, 100);
  m_wndOpacity->setValue(m_nOpacity);
  static_cast<CQVNumEdit*>(GetDlgItem(IDC_OPACITY))->SetValue(m_nOpacity);
  m_rgbColor.rgbReserved = BYTE(m_nOpacity * 255 / 100);
  ApplyToActiveTool();
}

// The offsets depend on the distance, so they are recomputed before the layer is written. A
// distance of 0 puts both at 0 for each angle on the dial.
void CDlgShadowOption::OnDistanceChange(int distance) {
  m_nDistance = std::clamp(distance, 0, 300);
  m_wndDistance->setValue(m_nDistance);
  static_cast<CQVNumEdit*>(GetDlgItem(IDC_DISTANCE))->SetValue(m_nDistance);
  UpdateOffsets();
  UpdateData(FALSE);
  ApplyToActiveTool();
}

void CDlgShadowOption::OnColor(COLORREF c) {
  if (c == qv::kColorAutomatic) c = m_wndColor->GetAutomaticColor();
  m_rgbColor.rgbRed = GetRValue(c);
  m_rgbColor.rgbGreen = GetGValue(c);
  m_rgbColor.rgbBlue = GetBValue(c);
  // The picked colour brings no alpha, so it is rebuilt from the current percentage and the
  // opacity survives a change of colour.
  m_rgbColor.rgbReserved = BYTE(m_nOpacity * 255 / 100);
  ApplyToActiveTool();
}
