/*
 * Adjusts colours through five dialogs that share one cycle. OnInitDialog loads the controls from
 * the members, a control's handler writes the user's change back to the members and calls
 * RequestRun, and CreateProcess packs the members into an effect found by name. CreateControls has
 * to run before OnInitDialog, which uses the control pointers unchecked. The members are therefore
 * the only source for an effect: a change that stays in a control never reaches the picture.
 */
#include "tools/effects/dialogs/colour_dialogs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "kximage/kxgraphics.h"

namespace {

// Returns the effect's starting arguments by value, so a caller overwrites its own copy and leaves
// the description alone. For an unknown name *d is null and the arguments are default ones;
// callers test d at the end and return no process.
ST_EffectArgs ArgsOf(const char* name, const ST_EffectDescription** d) {
  *d = FindEffectDescription(name);
  return *d ? (*d)->StartArgs() : ST_EffectArgs();
}

}  // namespace

// ---- RGB value and colour balance ----

void CDlgEditorEffectAdjustRGB::CreateControls() {
  auto* box = new QVBoxLayout(this);
  const char* right[3] = {"Red", "Green", "Blue"};
  const char* left[3] = {"Cyan", "Magenta", "Yellow"};
  // The ids of each group are consecutive, so adding i to the first reaches the matching control
  // of row i.
  for (int i = 0; i < 3; ++i) {
    auto* row = new QHBoxLayout;
    auto* l = AddControl(IDC_CYAN_LABEL + i, new QLabel(this));
    SetCtrlTextKey(l, left[i]);
    m_sliders[i] = AddControl(IDC_RED + i, new QSlider(Qt::Horizontal, this));
    m_sliders[i]->setMinimumWidth(220);
    // Symmetric around zero: -255 to 255 for RGB value, -100 to 100 for colour balance.
    m_sliders[i]->setRange(-m_nRange, m_nRange);
    auto* r = AddControl(IDC_RED_LABEL + i, new QLabel(this));
    SetCtrlTextKey(r, right[i]);
    m_values[i] = AddControl(IDC_RED_VALUE + i, new QLabel(this));
    m_values[i]->setMinimumWidth(36);
    m_values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(l);
    row->addWidget(m_sliders[i], 1);
    row->addWidget(r);
    row->addWidget(m_values[i]);
    box->addLayout(row);
    // A drag is applied once, on release, not at each position passed on the way.
    connect(m_sliders[i], &QSlider::sliderReleased, this, [this, i] { OnSliderReleased(i); });
    // Covers keys and clicks in the groove, which send no sliderReleased. Qt emits actionTriggered
    // before value() has changed, so the handler is queued; called directly it would read the old
    // value. Drags are left out, as their release is handled above.
    connect(m_sliders[i], &QSlider::actionTriggered, this, [this, i](int a) {
      if (a != QAbstractSlider::SliderMove && !m_sliders[i]->isSliderDown())
        QMetaObject::invokeMethod(this, [this, i] { OnSliderReleased(i); }, Qt::QueuedConnection);
    });
  }
  // A derived dialog puts its own controls here, between the sliders and the buttons.
  AddExtraControls(box);
  box->addLayout(MakeOkCancelRow());
}

void CDlgEditorEffectAdjustRGB::OnSliderReleased(int i) {
  *Value(i) = m_sliders[i]->value();
  m_values[i]->setText(QString::number(*Value(i)));
  RequestRun();
}

BOOL CDlgEditorEffectAdjustRGB::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  // The base may already have ended the dialog while opening; nothing more is set up then.
  if (IsEnded()) return FALSE;
  if (!CheckHostLayer()) return FALSE;
  // The range tells the two dialogs apart: 255 is RGB value, another range is colour balance.
  SetCaptionKey(m_nRange == 255 ? QStringLiteral("RGB Value") : QStringLiteral("Color Balance"));
  for (int i = 0; i < 3; ++i) {
    // Keeps the slider silent while it takes its start value, so the label is filled by hand
    // below.
    const QSignalBlocker block(m_sliders[i]);
    m_sliders[i]->setValue(*Value(i));
    m_values[i]->setText(QString::number(*Value(i)));
  }
  QVSetCtrlWidth(this);
  return TRUE;
}

CProcessBase* CDlgEditorEffectAdjustRGB::CreateProcess() {
  // The first three argument slots are red, green and blue, in that order.
  const ST_EffectDescription* d;
  ST_EffectArgs a = ArgsOf("AdjustRGB", &d);
  a.v[0] = m_nRed;
  a.v[1] = m_nGreen;
  a.v[2] = m_nBlue;
  return d ? new CEffectDescribed(d, a) : nullptr;
}

void CDlgEditorEffectColorBalance::AddExtraControls(QBoxLayout* box) {
  auto* row = new QHBoxLayout;
  const char* names[3] = {"Shadow", "Midtone", "Highlight"};
  for (int i = 0; i < 3; ++i) {
    auto* rb = AddControl(IDC_SHADOWS + i, new QRadioButton(this));
    SetCtrlTextKey(rb, names[i]);
    row->addWidget(rb);
    // clicked comes from the user and not from setChecked, so showing the start choice in
    // OnInitDialog requests no run.
    connect(rb, &QRadioButton::clicked, this, [this, i] {
      m_nToneRegion = i;
      RequestRun();
    });
  }
  box->addLayout(row);
  auto* check = AddControl(IDC_PRESERVE_LUMINOSITY, new QCheckBox(this));
  SetCtrlTextKey(check, QStringLiteral("Preserve Luminosity"));
  box->addWidget(check);
  connect(check, &QCheckBox::clicked, this, [this] {
    // The member is flipped, not read from the box. The two agree only because OnInitDialog sets
    // the box from the member first.
    m_bPreserveLuminosity = !m_bPreserveLuminosity;
    RequestRun();
  });
}

BOOL CDlgEditorEffectColorBalance::OnInitDialog() {
  if (!CDlgEditorEffectAdjustRGB::OnInitDialog()) return FALSE;
  // An out-of-range region checks no button here, which also keeps the id sum below within the
  // three radio buttons.
  if (m_nToneRegion >= 0 && m_nToneRegion < 3)
    static_cast<QRadioButton*>(GetDlgItem(IDC_SHADOWS + UINT(m_nToneRegion)))->setChecked(true);
  static_cast<QCheckBox*>(GetDlgItem(IDC_PRESERVE_LUMINOSITY))->setChecked(m_bPreserveLuminosity != 0);
  return TRUE;
}

CProcessBase* CDlgEditorEffectColorBalance::CreateProcess() {
  const ST_EffectDescription* d;
  ST_EffectArgs a = ArgsOf("ColorBalance", &d);
  a.v[0] = m_nRed;
  a.v[1] = m_nGreen;
  a.v[2] = m_nBlue;
  // A byte with some other non-zero value is passed on as 1.
  a.v[3] = m_bPreserveLuminosity ? 1 : 0;
  a.v[4] = m_nToneRegion;
  return d ? new CEffectDescribed(d, a) : nullptr;
}

// ---- colour level ----

void CDlgEditorEffectColorLevel::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* l = AddControl(IDC_CHANNEL_LABEL, new QLabel(this));
  SetCtrlTextKey(l, QStringLiteral("Channel"));
  m_wndChannel = AddControl(IDC_CHANNEL, new QComboBox(this));
  // This order is relied on by the tables in ShowHistogram and OnChannelChanged and by the index
  // chosen in OnInitDialog; change them together.
  m_wndChannel->addItems({"RGB", "R", "G", "B"});
  top->addWidget(l);
  top->addWidget(m_wndChannel, 1);
  box->addLayout(top);
  m_wndHistogram = AddControl(IDC_HISTOGRAM, new CQVHistogramWnd(this));
  m_wndHistogram->setMinimumSize(260, 130);
  box->addWidget(m_wndHistogram);
  auto* in = new QHBoxLayout;
  for (UINT id : {IDC_IN_BLACK, IDC_GAMMA, IDC_IN_WHITE}) {
    auto* v = AddControl(id, new QLabel(this));
    in->addWidget(v, 1, id == IDC_IN_BLACK ? Qt::AlignLeft : id == IDC_GAMMA ? Qt::AlignHCenter : Qt::AlignRight);
  }
  box->addLayout(in);
  m_wndGray = AddControl(IDC_OUTPUT_LEVELS, new CQVGrayLevelWnd(this));
  m_wndGray->setMinimumSize(260, 24);
  box->addWidget(m_wndGray);
  auto* out = new QHBoxLayout;
  for (UINT id : {IDC_OUT_BLACK, IDC_OUT_WHITE})
    out->addWidget(AddControl(id, new QLabel(this)), 1, id == IDC_OUT_BLACK ? Qt::AlignLeft : Qt::AlignRight);
  box->addLayout(out);
  box->addLayout(MakeOkCancelRow());
  // activated is sent for a user's choice only, so setCurrentIndex in OnInitDialog does not come
  // back through OnChannelChanged.
  connect(m_wndChannel, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnChannelChanged(i); });
  // Both level controls share one handler, which reads all five values whichever of them moved.
  connect(m_wndHistogram, &CQVPictureCtrl::changed, this, [this] { OnLevelsChanged(); });
  connect(m_wndGray, &CQVPictureCtrl::changed, this, [this] { OnLevelsChanged(); });
}

// Counts the source picture, not the adjusted one, so the bars stay put while the levels move. The
// selection is the combo box index; one out of range shows luminance.
void CDlgEditorEffectColorLevel::ShowHistogram(int selection) {
  static const int kChannel[4] = {3, 2, 1, 0};  // luminance, red, green, blue
  const int ch = kChannel[selection >= 0 && selection < 4 ? selection : 0];
  m_wndHistogram->SetHistogram(CQVHistogramWnd::CountImage(m_imgSource.ToQImage(), ch));
  update();
}

BOOL CDlgEditorEffectColorLevel::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  SetCaptionKey(QStringLiteral("Color Level"));
  // The reverse of kMask: mask 4 (blue) gives index 3, and a mask that is no single channel gives
  // index 0, all channels.
  const int sel = m_nChannel == 1 ? 1 : m_nChannel == 2 ? 2 : m_nChannel == 4 ? 3 : 0;
  m_wndChannel->setCurrentIndex(sel);
  ShowHistogram(sel);
  m_wndHistogram->SetLevels(int(m_nInBlack), m_fGamma, int(m_nInWhite));
  m_wndGray->SetLevels(int(m_nOutBlack), int(m_nOutWhite));
  // Fills the five labels. It reads the levels back from the controls, so both SetLevels calls
  // must come first or the members would take whatever the controls held before.
  OnLevelsChanged();
  // OnLevelsChanged has just asked for a run, which is dropped here.
  m_bRunPending = 0;  // the opening's own request follows
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorEffectColorLevel::OnChannelChanged(int selection) {
  ShowHistogram(selection);
  // Combo index to channel mask: index 3 (B) gives 4, an index out of range gives 7.
  static const int kMask[4] = {7, 1, 2, 4};
  m_nChannel = kMask[selection >= 0 && selection < 4 ? selection : 0];
  RequestRun();
}

void CDlgEditorEffectColorLevel::OnLevelsChanged() {
  m_nInBlack = unsigned(m_wndHistogram->GetBlack());
  m_fGamma = float(m_wndHistogram->GetGamma());
  m_nInWhite = unsigned(m_wndHistogram->GetWhite());
  m_nOutBlack = unsigned(m_wndGray->GetBlack());
  m_nOutWhite = unsigned(m_wndGray->GetWhite());
  // Only the label is rounded to two decimals; m_fGamma keeps the control's value at float
  // precision.
  SetDlgItemText(IDC_GAMMA, QString::asprintf("%.2f", double(m_fGamma)));
  SetDlgItemText(IDC_IN_BLACK, QString::number(m_nInBlack));
  SetDlgItemText(IDC_IN_WHITE, QString::number(m_nInWhite));
  SetDlgItemText(IDC_OUT_BLACK, QString::number(m_nOutBlack));
  SetDlgItemText(IDC_OUT_WHITE, QString::number(m_nOutWhite));
  RequestRun();
}

CProcessBase* CDlgEditorEffectColorLevel::CreateProcess() {
  const ST_EffectDescription* d;
  ST_EffectArgs a = ArgsOf("ColorLevel", &d);
  // Slot order is input black, input white, output black, output white, channel mask; gamma goes
  // alone into the floating-point slot.
  a.v[0] = long(m_nInBlack);
  a.v[1] = long(m_nInWhite);
  a.v[2] = long(m_nOutBlack);
  a.v[3] = long(m_nOutWhite);
  a.v[4] = m_nChannel;
  a.d[0] = m_fGamma;
  return d ? new CEffectDescribed(d, a) : nullptr;
}

// ---- colour tone ----

void CDlgEditorEffectColorTone::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* l1 = AddControl(IDC_COLOR_LABEL, new QLabel(this));
  SetCtrlTextKey(l1, QStringLiteral("Color"));
  box->addWidget(l1);
  m_wndPicker = AddControl(IDC_COLOR, new CQVRGBSliderCtrl(this));
  m_wndPicker->setMinimumSize(260, 24);
  box->addWidget(m_wndPicker);
  auto* l2 = AddControl(IDC_SATURATION_LABEL, new QLabel(this));
  SetCtrlTextKey(l2, QStringLiteral("Saturation"));
  box->addWidget(l2);
  m_wndSlider = AddControl(IDC_SATURATION, new QSlider(Qt::Horizontal, this));
  m_wndSlider->setRange(0, 255);
  box->addWidget(m_wndSlider);
  box->addLayout(MakeOkCancelRow());
  connect(m_wndPicker, &CQVPictureCtrl::changed, this, [this] {
    const QColor c = m_wndPicker->GetColor();
    // COLORREF holds red in its lowest byte: red 255, green 128, blue 0 becomes 0x0080FF.
    OnColorPicked(COLORREF(c.red() | (c.green() << 8) | (c.blue() << 16)));
  });
  connect(m_wndSlider, &QSlider::sliderReleased, this, [this] { OnSliderReleased(); });
  // As with the RGB sliders: queued, because value() is still the old one when this signal
  // arrives.
  connect(m_wndSlider, &QSlider::actionTriggered, this, [this](int a) {
    if (a != QAbstractSlider::SliderMove && !m_wndSlider->isSliderDown())
      QMetaObject::invokeMethod(this, [this] { OnSliderReleased(); }, Qt::QueuedConnection);
  });
}

BOOL CDlgEditorEffectColorTone::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  if (!CheckHostLayer()) return FALSE;
  SetCaptionKey(QStringLiteral("Color Tone"));
  m_wndPicker->SetColor(QColor(m_rgbColor.rgbRed, m_rgbColor.rgbGreen, m_rgbColor.rgbBlue));
  // The block lasts to the end of the function, so the start value sends no signal.
  const QSignalBlocker block(m_wndSlider);
  m_wndSlider->setValue(m_nSaturation);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorEffectColorTone::OnColorPicked(COLORREF c) {
  m_rgbColor = CKXGraphicsColor::RGBtoRGBQUAD(c);
  // The fourth byte is set to 255 whatever the conversion left in it.
  m_rgbColor.rgbReserved = 255;
  RequestRun();
}

void CDlgEditorEffectColorTone::OnSliderReleased() {
  m_nSaturation = m_wndSlider->value();
  RequestRun();
}

CProcessBase* CDlgEditorEffectColorTone::CreateProcess() {
  const ST_EffectDescription* d;
  ST_EffectArgs a = ArgsOf("ColorToneDialog", &d);
  // The colour has its own field in the arguments; only the saturation uses a numbered slot.
  a.colour = m_rgbColor;
  a.v[0] = m_nSaturation;
  return d ? new CEffectDescribed(d, a) : nullptr;
}

// ---- threshold ----

void CDlgEditorThreshold::CreateControls() {
  auto* box = new QVBoxLayout(this);
  m_row.Create(this, box, IDC_LEVEL_LABEL, IDC_LEVEL, IDC_LEVEL_SPIN, IDC_LEVEL_SLIDER, QStringLiteral("Level"));
  auto* check = AddControl(IDC_PRESERVE, new QCheckBox(this));
  SetCtrlTextKey(check, QStringLiteral("Preserve colors less than the threshold"));
  box->addWidget(check);
  box->addLayout(MakeOkCancelRow());
  // Order matters. UpdateData(TRUE) overwrites m_nLevel with the edit's old text, so the slider is
  // read after it. With 128 in the edit and the slider released at 90, the member goes 128, then
  // 90, and UpdateData(FALSE) writes 90 into the edit.
  m_row.onSliderReleased = [this] {
    UpdateData(TRUE);
    m_nLevel = m_row.slider->value();
    UpdateData(FALSE);
    RequestRun();
  };
  // The other direction: the typed level reaches the member first, then the slider follows it.
  m_row.onEditChanged = [this] {
    UpdateData(TRUE);
    m_row.SetSliderPos(m_nLevel);
    RequestRun();
  };
  connect(check, &QCheckBox::clicked, this, [this] {
    UpdateData(TRUE);
    RequestRun();
  });
}

// Runs both ways: UpdateData(TRUE) moves the controls into the members, UpdateData(FALSE) the
// members into the controls.
void CDlgEditorThreshold::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_LEVEL, m_nLevel);
  qv::DDX_Check(pDX, IDC_PRESERVE, m_bPreserve);
}

BOOL CDlgEditorThreshold::OnInitDialog() {
  CKXEffectDialog::OnInitDialog();
  if (IsEnded()) return FALSE;
  if (!CheckHostLayer()) return FALSE;
  SetCaptionKey(QStringLiteral("Threshold"));
  // The range comes before the position, since a slider clamps its position to the range it has at
  // that moment.
  m_row.SetRange(0, 255);
  m_row.SetSliderPos(m_nLevel);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

CProcessBase* CDlgEditorThreshold::CreateProcess() {
  const ST_EffectDescription* d;
  ST_EffectArgs a = ArgsOf("ThresholdDialog", &d);
  a.v[0] = m_nLevel;
  a.v[1] = m_bPreserve;
  return d ? new CEffectDescribed(d, a) : nullptr;
}
