/*
 * Builds the three pages of the recorder's options and the sheet that holds them, all editing the
 * application's one shared settings record. LoadSetting copies that record into a page's members,
 * DoDataExchange moves values between members and controls, and SaveSetting writes the members
 * back, saves them and passes the record to the engine. CreateControls has to come before
 * OnInitDialog, which finds the controls by their ids. The output format and the audio device
 * bypass the exchange when saving: their signal handlers store the choice as it is made.
 */
#include "recorder/sheet_option.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "core/dialog_util.h"
#include "kxuilib/controls/num_edit.h"
#include "platform/ui/ddx.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/skin.h"
#include "platform/ui/toolbar_images.h"
#include "recorder/engine/sound_capture.h"
#include "recorder/record_app.h"

using coreui::Q;
using coreui::Tr;

namespace {

// Returns the live record by reference, so a write through it changes the application's settings
// at once, while the engine sees it only after Publish.
ST_RecordSettings& Settings() { return theRecordApp.m_settings; }

// The engine reads the settings from its own copy: handed over after each save.
void Publish() { theRecordApp.m_engine.SetSettings(Settings()); }

std::u16string U(const QString& s) { return s.toStdU16String(); }

// The key is read as Latin-1 by SetTexts, so it has to stay within that character set.
struct Text {
  UINT id;
  const char* key;
};

// The table's length is deduced from the array, so rows can be added without a count. The control
// receives the key itself, not a translated string.
template <class Page, size_t N>
void SetTexts(Page* page, const Text (&texts)[N]) {
  for (const Text& t : texts) page->SetCtrlTextKey(page->GetDlgItem(t.id), QString::fromLatin1(t.key));
}

// A hot key as the control holds it: key byte and modifier byte.
DWORD KeyValue(DWORD v) { return (v & 0xFF) | (((v >> 16) & 0xFF) << 16); }

}  // namespace

// System page ---------------------------------------------------------------------------

void CPageOptionSystem::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const UINT labels[3] = {IDC_RECORD_LABEL, IDC_PAUSE_LABEL, IDC_STOP_LABEL};
  const UINT keys[3] = {IDC_RECORD_KEY, IDC_PAUSE_KEY, IDC_STOP_KEY};
  // Labels, keys and m_keys share one index: record, pause, stop. DoDataExchange relies on the
  // same order.
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(AddControl(labels[i], new QLabel(this)), i, 0);
    m_keys[i] = AddControl(keys[i], new qv::CHotKeyCtrl(this));
    grid->addWidget(m_keys[i], i, 1);
    QObject::connect(m_keys[i], &qv::CHotKeyCtrl::hotKeyChanged, this, [this] { EnableApplyButton(true); });
  }
  grid->addWidget(AddControl(IDC_FORMAT_LABEL, new QLabel(this)), 3, 0);
  auto* format = AddControl(IDC_FORMAT, new QComboBox(this));
  grid->addWidget(format, 3, 1);
  grid->addWidget(AddControl(IDC_FOLDER_LABEL, new QLabel(this)), 4, 0);
  m_folder = AddControl(IDC_FOLDER, new qv::CBrowseEdit(this));
  m_folder->SetMode(qv::CBrowseEdit::kFolder);
  m_folder->SetBrowseTitle(QStringLiteral("Change"));
  grid->addWidget(m_folder, 4, 1);
  grid->setColumnStretch(1, 1);
  top->addLayout(grid);
  auto* always = AddControl(IDC_ALWAYS_TOP, new QCheckBox(this));
  top->addWidget(always);
  top->addStretch(1);
  top->addLayout(DefaultRow(IDC_DEFAULT));

  // textEdited and clicked are emitted for user input, not for setText or setChecked, so filling
  // the page does not enable Apply. A folder chosen by browsing therefore needs its own signal.
  auto changed = [this] { EnableApplyButton(true); };
  QObject::connect(m_folder, &QLineEdit::textEdited, this, changed);
  QObject::connect(m_folder, &qv::CBrowseEdit::browsed, this, changed);
  QObject::connect(always, &QCheckBox::clicked, this, changed);
  // The format takes effect at once, also when the sheet is cancelled.
  QObject::connect(format, QOverload<int>::of(&QComboBox::activated), this,
                   [](int index) { Settings().GIF = index == 1 ? 1 : 0; Publish(); });
  OnCommand(IDC_DEFAULT, [this] { RestoreDefaults(); });
}

BOOL CPageOptionSystem::OnInitDialog() {
  static const Text texts[] = {{IDC_RECORD_LABEL, "Record HotKey"}, {IDC_PAUSE_LABEL, "Pause HotKey"},
                               {IDC_STOP_LABEL, "Stop HotKey"},     {IDC_FORMAT_LABEL, "Output Format"},
                               {IDC_FOLDER_LABEL, "Output Folder"}, {IDC_ALWAYS_TOP, "Window always on top"},
                               {IDC_DEFAULT, "Default"}};
  SetTexts(this, texts);
  auto* format = static_cast<QComboBox*>(GetDlgItem(IDC_FORMAT));
  // The order is fixed by the handler in CreateControls, which takes index 1 as GIF and every
  // other index as AVI.
  format->addItems({QStringLiteral("AVI"), QStringLiteral("GIF")});
  format->setCurrentIndex(Settings().GIF ? 1 : 0);
  m_folder->GetBrowseAction()->setToolTip(Tr(u"Change"));
  return CQVPropertyPage::OnInitDialog();
}

// With m_bSaveAndValidate set, values go from the controls to the members, otherwise the other
// way.
void CPageOptionSystem::DoDataExchange(CDataExchange* pDX) {
  qv::DDX_Check(pDX, IDC_ALWAYS_TOP, m_bAlwaysTop);
  qv::DDX_Text(pDX, IDC_FOLDER, m_strFolder);
  // Tests the member, so it has to follow the DDX_Text that fills it from the edit.
  qv::DDV_AbsoluteFolder(pDX, m_strFolder);
  DWORD* values[3] = {&m_nRecordKey, &m_nPauseKey, &m_nStopKey};
  for (int i = 0; i < 3; ++i) {
    if (pDX->m_bSaveAndValidate) *values[i] = m_keys[i]->GetHotKeyValue();
    else m_keys[i]->SetHotKeyValue(*values[i]);
  }
  // The format has no page member. It is shown from the settings, and nothing is collected on
  // saving because the combo's handler has already stored it.
  if (!pDX->m_bSaveAndValidate) static_cast<QComboBox*>(GetDlgItem(IDC_FORMAT))->setCurrentIndex(Settings().GIF ? 1 : 0);
}

// With bDefault the defaults are first written into the shared settings and then loaded into the
// members like stored values. Saving and publishing are left to SaveSetting.
void CPageOptionSystem::LoadSetting(bool bDefault) {
  ST_RecordSettings& s = Settings();
  if (bDefault) {
    // A freshly constructed record supplies the default hot keys and the always-on-top flag; the
    // folder is worked out by a function instead.
    const ST_RecordSettings d;
    s.RecordHotkey = d.RecordHotkey;
    s.PauseHotkey = d.PauseHotkey;
    s.StopHotkey = d.StopHotkey;
    s.AlwaysTop = d.AlwaysTop;
    s.SaveFolder = GetDefaultSaveFolder();
    s.GIF = 0;
  }
  // KeyValue keeps bits 0-7 and 16-23 and clears the rest: 0x12345678 becomes 0x00340078.
  m_nRecordKey = KeyValue(s.RecordHotkey);
  m_nPauseKey = KeyValue(s.PauseHotkey);
  m_nStopKey = KeyValue(s.StopHotkey);
  m_bAlwaysTop = s.AlwaysTop ? 1 : 0;
  m_strFolder = Q(s.SaveFolder.c_str());
}

// Works from the members, not the controls, so the exchange must have collected the input first.
// GIF is not touched here.
void CPageOptionSystem::SaveSetting() {
  ST_RecordSettings& s = Settings();
  s.RecordHotkey = KeyValue(m_nRecordKey);
  s.PauseHotkey = KeyValue(m_nPauseKey);
  s.StopHotkey = KeyValue(m_nStopKey);
  s.AlwaysTop = m_bAlwaysTop ? 1 : 0;
  s.SaveFolder = U(m_strFolder.trimmed());
  SaveSystemOptions(s);
  Publish();
}

// Video page ------------------------------------------------------------------------------

void CPageOptionVideo::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(AddControl(IDC_RATE_LABEL, new QLabel(this)), 0, 0);
  m_rate = AddControl(IDC_RATE, new QComboBox(this));
  // Editable, so a rate outside the list can be typed; NoInsert keeps Return from adding the typed
  // text to the list.
  m_rate->setEditable(true);
  m_rate->setInsertPolicy(QComboBox::NoInsert);
  grid->addWidget(m_rate, 0, 1, 1, 2);
  grid->addWidget(AddControl(IDC_MARK_LABEL, new QLabel(this)), 1, 0);
  auto* mark = AddControl(IDC_MARK, new QLineEdit(this));
  grid->addWidget(mark, 1, 1);
  auto* pos = AddControl(IDC_POS, new QComboBox(this));
  grid->addWidget(pos, 1, 2);
  grid->addWidget(AddControl(IDC_SIZE_LABEL, new QLabel(this)), 2, 0);
  m_slider = AddControl(IDC_SIZE_SLIDER, new QSlider(Qt::Horizontal, this));
  grid->addWidget(m_slider, 2, 1);
  m_size = AddControl(IDC_SIZE, new CQVNumEdit(this));
  auto* spin = AddControl(IDC_SIZE_SPIN, new CQVNumSpinCtrl(this));
  // The spin control is not placed in the grid; it is tied to the size edit as its buddy.
  spin->SetBuddy(m_size);
  m_size->setFixedWidth(70);
  grid->addWidget(m_size, 2, 2, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  top->addLayout(grid);
  top->addStretch(1);
  top->addLayout(DefaultRow(IDC_DEFAULT));

  auto changed = [this] { EnableApplyButton(true); };
  // The user's changes only, not the page's own filling.
  QObject::connect(m_rate->lineEdit(), &QLineEdit::textEdited, this, changed);
  QObject::connect(m_rate, QOverload<int>::of(&QComboBox::activated), this, changed);
  QObject::connect(mark, &QLineEdit::textEdited, this, changed);
  QObject::connect(pos, QOverload<int>::of(&QComboBox::activated), this, changed);
  // sliderMoved reports dragging only. The edit is what DoDataExchange reads on saving, so each
  // slider change has to be copied into it.
  QObject::connect(m_slider, &QSlider::sliderMoved, this, [this](int v) {
    m_size->SetValue(v);
    EnableApplyButton(true);
  });
  // Covers arrow keys and clicks in the groove. Qt emits this signal after sliderPosition has
  // changed but before value has, so value() would still give the old number here.
  QObject::connect(m_slider, &QSlider::actionTriggered, this, [this](int) {
    m_size->SetValue(m_slider->sliderPosition());
    EnableApplyButton(true);
  });
  // The fraction is cut off, so 7.9 sets the slider to 7. setValue emits neither sliderMoved nor
  // actionTriggered, so the change does not echo back into the edit.
  QObject::connect(m_size, &CQVNumEdit::valueEdited, this, [this](double v) {
    m_slider->setValue(static_cast<int>(v));
    EnableApplyButton(true);
  });
  QObject::connect(spin, &CQVNumSpinCtrl::valueStepped, this, [this](double v) {
    m_slider->setValue(static_cast<int>(v));
    EnableApplyButton(true);
  });
  OnCommand(IDC_DEFAULT, [this] { RestoreDefaults(); });
}

BOOL CPageOptionVideo::OnInitDialog() {
  static const Text texts[] = {{IDC_RATE_LABEL, "Frame rate"}, {IDC_MARK_LABEL, "Watermark"},
                               {IDC_SIZE_LABEL, "Watermark Size"}, {IDC_DEFAULT, "Default"}};
  SetTexts(this, texts);
  // The setting stores the text itself, not an index, so these entries can be reordered without
  // changing a saved rate.
  m_rate->addItems({"5.0 fps", "10.0 fps", "15.0 fps", "20.0 fps", "24.0 fps", "25.0 fps", "30.0 fps", "50.0 fps",
                    "60.0 fps"});
  auto* pos = static_cast<QComboBox*>(GetDlgItem(IDC_POS));
  const WCHAR* sides[4][2] = {{u"Left", u"Top"}, {u"Left", u"Bottom"}, {u"Right", u"Top"}, {u"Right", u"Bottom"}};
  // The index is the stored position: 0 Left-Top, 1 Left-Bottom, 2 Right-Top, 3 Right-Bottom.
  // Reordering the table would change the meaning of saved settings.
  for (const auto& s : sides) pos->addItem(Tr(s[0]) + '-' + Tr(s[1]));
  // The range comes before the value because QSlider clamps: with its default maximum of 99, a
  // size of 100 would become 99.
  m_slider->setRange(1, 100);
  static_cast<CQVNumSpinCtrl*>(GetDlgItem(IDC_SIZE_SPIN))->SetRangeAndDelta(1, 100, 1);
  m_slider->setValue(static_cast<int>(Settings().WatermarkSize));
  return CQVPropertyPage::OnInitDialog();
}

void CPageOptionVideo::DoDataExchange(CDataExchange* pDX) {
  qv::DDX_Text(pDX, IDC_MARK, m_strWatermark);
  qv::DDX_CBIndex(pDX, IDC_POS, m_nPos);
  qv::DDX_Text(pDX, IDC_SIZE, m_nSize);
  // The same limits as the slider and the spin control; the three have to change together.
  qv::DDV_MinMaxInt(pDX, m_nSize, 1, 100);
  if (pDX->m_bSaveAndValidate) {
    m_strFrameRate = m_rate->currentText();
  } else {
    // Sets the text rather than an index, so a typed rate that matches no list entry is shown too.
    m_rate->setEditText(m_strFrameRate);
    m_slider->setValue(m_nSize);
  }
}

void CPageOptionVideo::LoadSetting(bool bDefault) {
  ST_RecordSettings& s = Settings();
  if (bDefault) {
    s.FrameRate = u"15.0 fps";
    s.Watermark = DefaultWatermark();
    // Index 3 is Right-Bottom in the list filled by OnInitDialog.
    s.Pos = 3;
    s.WatermarkSize = 5;
  }
  m_strFrameRate = Q(s.FrameRate.c_str());
  m_strWatermark = Q(s.Watermark.c_str());
  m_nPos = static_cast<int>(s.Pos);
  m_nSize = static_cast<int>(s.WatermarkSize);
}

void CPageOptionVideo::SaveSetting() {
  ST_RecordSettings& s = Settings();
  s.FrameRate = U(m_strFrameRate);
  s.Watermark = U(m_strWatermark);
  // An index of -1, Qt's value for no selection, is stored as 0 (Left-Top); the bare cast to DWORD
  // would give 4294967295.
  s.Pos = static_cast<DWORD>(std::max(0, m_nPos));
  s.WatermarkSize = static_cast<DWORD>(m_nSize);
  SaveVideoOptions(s);
  Publish();
}

// Audio page -------------------------------------------------------------------------------

void CPageOptionAudio::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* mic = AddControl(IDC_MICROPHONE, new QCheckBox(this));
  top->addWidget(mic);
  auto* row = new QHBoxLayout;
  row->addWidget(AddControl(IDC_DEVICE_LABEL, new QLabel(this)));
  auto* list = AddControl(IDC_DEVICE, new QComboBox(this));
  row->addWidget(list, 1);
  top->addLayout(row);
  top->addStretch(1);
  top->addLayout(DefaultRow(IDC_DEFAULT));

  // The members are updated at once because EnableDeviceControls reads m_bMicrophone, which would
  // otherwise keep its old value until the next exchange.
  QObject::connect(mic, &QCheckBox::clicked, this, [this, list](bool on) {
    m_bMicrophone = on ? 1 : 0;
    m_nDevice = std::max(0, list->currentIndex());
    EnableDeviceControls();
    EnableApplyButton(true);
  });
  QObject::connect(list, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    // Without devices the list holds only the default entry, so a choice there changes nothing.
    if (!m_bHasDevices) return;
    m_nDevice = index;
    EnableApplyButton(true);
  });
  OnCommand(IDC_DEFAULT, [this] {
    RestoreDefaults();
    EnableDeviceControls();
  });
}

BOOL CPageOptionAudio::OnInitDialog() {
  auto* list = static_cast<QComboBox*>(GetDlgItem(IDC_DEVICE));
  // Emptied first, so that a repeated initialisation does not list the devices twice.
  list->clear();
  list->addItem(Tr(u"Default input device"));
  const std::vector<CaptureDevice> devices = EnumCaptureDevices();
  // Entry 0 is the default device, so devices[i] stands at index i + 1: the second device found is
  // stored as 2.
  for (const CaptureDevice& d : devices) list->addItem(Q(d.description.c_str()));
  list->setCurrentIndex(0);
  m_bHasDevices = !devices.empty();
  static const Text texts[] = {{IDC_MICROPHONE, "Use microphone"}, {IDC_DEVICE_LABEL, "Device"}, {IDC_DEFAULT, "Default"}};
  SetTexts(this, texts);
  BOOL r = CQVPropertyPage::OnInitDialog();
  EnableDeviceControls();
  return r;
}

// The check box needs a device to exist; the label and the list also need the microphone switched
// on. Call it after either flag changes.
void CPageOptionAudio::EnableDeviceControls() {
  GetDlgItem(IDC_MICROPHONE)->setEnabled(m_bHasDevices);
  GetDlgItem(IDC_DEVICE_LABEL)->setEnabled(m_bHasDevices && m_bMicrophone);
  GetDlgItem(IDC_DEVICE)->setEnabled(m_bHasDevices && m_bMicrophone);
}

void CPageOptionAudio::DoDataExchange(CDataExchange* pDX) {
  qv::DDX_Check(pDX, IDC_MICROPHONE, m_bMicrophone);
  if (!pDX->m_bSaveAndValidate) {
    auto* list = static_cast<QComboBox*>(GetDlgItem(IDC_DEVICE));
    // A stored index can exceed the present list: with 2 entries, a stored 4 shows entry 0.
    // m_nDevice itself keeps the 4 until the user clicks the check box or picks a device.
    list->setCurrentIndex(m_nDevice >= 0 && m_nDevice < list->count() ? m_nDevice : 0);
    EnableDeviceControls();
  }
}

void CPageOptionAudio::LoadSetting(bool bDefault) {
  ST_RecordSettings& s = Settings();
  if (bDefault) {
    s.UseMicrophone = 0;
    s.Device = 0;
  }
  m_bMicrophone = s.UseMicrophone ? 1 : 0;
  m_nDevice = static_cast<int>(s.Device);
}

void CPageOptionAudio::SaveSetting() {
  ST_RecordSettings& s = Settings();
  s.UseMicrophone = m_bMicrophone ? 1 : 0;
  s.Device = static_cast<DWORD>(std::max(0, m_nDevice));
  SaveAudioOptions(s);
  Publish();
}

// The sheet ------------------------------------------------------------------------------------

CSheetOption::CSheetOption(const QString& captionKey, QWidget* owner) : qv::CPropertySheet(captionKey, owner) {
  qv::CToolBarImages icons;
  icons.SetImageSize(QSize(64, 64));
  icons.SetTransparentColor(QColor(255, 0, 255));
  icons.Load(167);
  SetNavigationWidth(150);
  SetNavigationIconSize(64);
  EnablePageHeader(70);
  // The order of these calls has to match the icon indices, and the page number later selects the
  // icon and title in OnDrawPageHeader.
  AddPage(&m_pageSystem, QStringLiteral("System"), icons.GetIcon(0));
  AddPage(&m_pageVideo, QStringLiteral("Video"), icons.GetIcon(1));
  AddPage(&m_pageAudio, QStringLiteral("Audio"), icons.GetIcon(2));
}

BOOL CSheetOption::OnInitDialog() {
  BOOL r = qv::CPropertySheet::OnInitDialog();
  // 640 by 400 is a minimum; a larger size set by the base class is kept. The resize comes before
  // the centring, which depends on the frame's size.
  resize(std::max(width(), 640), std::max(height(), 400));
  if (QWidget* owner = parentWidget()) {
    // Centred on the owner, kept on the screen.
    QRect g = frameGeometry();
    g.moveCenter(owner->frameGeometry().center());
    // Stops the top-left corner from going negative: a frame 640 pixels wide centred at x = 200
    // would start at -119 and is moved to 0.
    move(std::max(0, g.left()), std::max(0, g.top()));
  }
  return r;
}

// Returns true once the header is painted, and false, with nothing drawn, when there is no page or
// too little height.
bool CSheetOption::OnDrawPageHeader(QPainter* p, int page, const QRect& header) {
  if (page < 0) return false;
  // Takes 10 pixels off the top and bottom and 2 off the right, so a 70-pixel header leaves a box
  // 50 high. At 4 or less, the gradient's 2-pixel margins would leave nothing to fill.
  const QRect r = header.adjusted(0, 10, -2, -10);
  if (r.height() <= 4) return false;
  p->setRenderHint(QPainter::Antialiasing);
  const QColor highlight = palette().color(QPalette::Highlight);
  // Shadow of depth 1, then the gradient inside a 2-pixel margin and the outline.
  QPainterPath box;
  // The half-pixel inset puts the 1-pixel pen on pixel centres, which keeps straight edges sharp
  // under antialiasing.
  box.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  p->setPen(QPen(QColor(0, 0, 0, 60), 1));
  p->drawPath(box.translated(1, 1));
  // On a dark skin the gradient fades into the page, not into a white patch.
  const bool dark = qv::IsDarkSkin();
  QLinearGradient fill(r.topLeft(), r.topRight());
  fill.setColorAt(0, highlight);
  fill.setColorAt(1, dark ? palette().color(QPalette::Window) : QColor(Qt::white));
  p->fillRect(r.adjusted(2, 2, -2, -2), fill);
  p->setPen(QPen(highlight.darker(130), 1));
  p->setBrush(Qt::NoBrush);
  p->drawPath(box);
  // The page's icon at the top-left, fitted to the header.
  const int side = std::min(64, r.height() - 6);
  const QRect icon(r.left() + 5, r.top() + (r.height() - side) / 2, side, side);
  GetPageIcon(page).paint(p, icon);
  QFont f = font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.2);
  p->setFont(f);
  p->setPen(dark ? palette().color(QPalette::WindowText) : QColor(20, 20, 20));
  // QRect::right() is the last pixel inside, hence the + 1. The text starts 15 pixels after the
  // icon and ends 5 pixels before the box's right().
  const QRect text(icon.right() + 1 + 5 + 10, r.top(), r.right() - icon.right() - 20, r.height());
  // utf16() points into the key's string, so it is used within this one statement; a pointer kept
  // from a temporary string would dangle.
  p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, Tr(reinterpret_cast<const WCHAR*>(GetPageTextKey(page).utf16())));
  return true;
}
