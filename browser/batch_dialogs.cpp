/*
 * Runs the option dialogs for batch work on pictures: convert, with an optimise layout in the same
 * class, then rotate, rename and organise. CreateControls builds the widgets, and OnInitDialog,
 * where a dialog has one, fills them, so the controls must exist before it runs. The accepting
 * step reads the controls, writes the results and ends with CQVDialog::OnOK. Convert writes to
 * objects the caller passed by reference and to theCfg, rename works on the shared
 * gBatchRenameMethod, and rotate and organise leave their answer in public members.
 */
#include "browser/batch_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "browser/batch_engine.h"
#include "browser/batch_rename.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/msg_box.h"

namespace {

// The tables must be in ascending order, because SliderIndexForValue stops at the first entry that
// is not below the value. The sliders hold positions in a table, not pixels, and their ranges
// follow from its length.
const int kSizes[] = {640, 800, 1024, 1280, 1440, 1600, 1920, 2048, 3840};
const int kOptimizeSizes[] = {640, 800, 1024, 1200, 1600, 1920, 2400};
constexpr int kOptimizeSizeCount = sizeof(kOptimizeSizes) / sizeof(kOptimizeSizes[0]);
// Position 0 is quality 0, which QualityText shows as Automatic.
const int kQualities[] = {0, 40, 50, 60, 70, 80, 90, 100};
constexpr int kSizeCount = sizeof(kSizes) / sizeof(kSizes[0]);
constexpr int kQualityCount = sizeof(kQualities) / sizeof(kQualities[0]);

QString QualityText(int q) { return q <= 0 ? ShowsTr(u"Automatic") : QString::number(q); }

}  // namespace

// A linear scan over an ascending table. In kSizes, 1100 gives 3 (1280), 1280 gives 3 as well, and
// 5000 passes all entries and gives 8 (3840). Zero or a negative value gives 0. The count must be
// at least 1, as an empty table would give -1.
int SliderIndexForValue(const int* table, int count, int value) {
  for (int i = 0; i < count; ++i)
    if (table[i] >= value) return i;
  return count - 1;
}

CDlgBatchConvert::CDlgBatchConvert(ST_BatchConvertParam& param, QString& outputFolder, const QString& currentFolder,
                                   QWidget* parent)
    : CDlgBatchConvert(IDD, false, param, outputFolder, currentFolder, parent) {}

// The param and output folder are kept as references, so the caller's objects must outlive the
// dialog; the current folder is copied. In the convert layout the controls that only optimise has
// stay null.
CDlgBatchConvert::CDlgBatchConvert(UINT idd, bool optimize, ST_BatchConvertParam& param, QString& outputFolder,
                                   const QString& currentFolder, QWidget* parent)
    : CQVDialog(idd, parent), m_bOptimize(optimize), m_param(param), m_strOutput(outputFolder),
      m_strCurrent(currentFolder) {}

// The same slider position means different sizes in the two layouts: position 3 is 1280 for
// convert and 1200 for optimise. Use this table together with SizeCount.
const int* CDlgBatchConvert::Sizes() const { return m_bOptimize ? kOptimizeSizes : kSizes; }
int CDlgBatchConvert::SizeCount() const { return m_bOptimize ? kOptimizeSizeCount : kSizeCount; }
// Separate sections keep the two layouts from overwriting each other's stored choices.
const WCHAR* CDlgBatchConvert::Section() const { return m_bOptimize ? u"BatchOptimize" : u"BatchConvert"; }

// The last part goes through ShowsTr, so the folder name follows the interface language. For /pics
// and untranslated texts it is /pics/Quorvane_Convert or /pics/Quorvane_Optimize. Nothing is
// created here; TakeValues does that on OK.
QString CDlgBatchConvert::DefaultOutputFolder() const {
  return QDir::cleanPath(m_strCurrent) + QStringLiteral("/Quorvane_") + ShowsTr(m_bOptimize ? u"Optimize" : u"Convert");
}

// Connects the value handlers after the widgets are built, so setting ranges and items on the way
// runs none of them. m_pScheme and m_pRemoveExif are made only when m_bOptimize is set, so other
// methods must test it before using them.
void CDlgBatchConvert::CreateControls() {
  setObjectName(QString::number(GetTemplateId()));
  SetCaptionKey(m_bOptimize ? QStringLiteral("Optimize") : QStringLiteral("Convert"));
  auto* form = new QFormLayout;
  if (m_bOptimize) {
    m_pScheme = AddControl(1482, new QComboBox);
    for (const char16_t* t : {u"Keep the original resolution", u"Keep the original resolution and quality",
                              u"Limit the resolution in most mobile devices", u"Limit the resolution in most PC devices"})
      m_pScheme->addItem(ShowsTr(t));
    form->addRow(AddControl(1502, new QLabel(ShowsTr(u"Default Scheme"))), m_pScheme);
  }
  m_pFileType = AddControl(1501, new QComboBox);
  // The position in this list is what nFileType holds: 0 JPG, 1 WebP, and for convert also 2 PNG,
  // 3 BMP and 4 GIF. The range check in OnInitDialog depends on this order and length.
  m_pFileType->addItems({QStringLiteral("JPG"), QStringLiteral("WebP")});
  if (!m_bOptimize) m_pFileType->addItems({QStringLiteral("PNG"), QStringLiteral("BMP"), QStringLiteral("GIF")});
  form->addRow(ShowsTr(u"File Type"), m_pFileType);
  m_pLimit = AddControl(1500, new QCheckBox(ShowsTr(u"Limit the maximum resolution")));
  form->addRow(m_pLimit);
  m_pSize = AddControl(1423, new QSlider(Qt::Horizontal));
  // The range covers exactly the table's positions, which is why the slider's handler can index
  // Sizes() without a check.
  m_pSize->setRange(0, SizeCount() - 1);
  m_pSizeLabel = AddControl(1445, new QLabel);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(m_pSize, 1);
  sizeRow->addWidget(m_pSizeLabel);
  form->addRow(QString(), sizeRow);
  m_pWidth = AddControl(1072, new QSpinBox);
  m_pHeight = AddControl(1073, new QSpinBox);
  for (QSpinBox* b : {m_pWidth, m_pHeight}) b->setRange(0, 30000);
  auto* whRow = new QHBoxLayout;
  whRow->addWidget(m_pWidth);
  whRow->addWidget(new QLabel(QStringLiteral("x")));
  whRow->addWidget(m_pHeight);
  form->addRow(QString(), whRow);
  m_pQuality = AddControl(1070, new QSpinBox);
  m_pQuality->setRange(0, 100);
  m_pQualitySlider = AddControl(1424, new QSlider(Qt::Horizontal));
  m_pQualitySlider->setRange(0, kQualityCount - 1);
  m_pQualityLabel = AddControl(1446, new QLabel);
  auto* qRow = new QHBoxLayout;
  qRow->addWidget(m_pQualitySlider, 1);
  qRow->addWidget(m_pQualityLabel);
  qRow->addWidget(m_pQuality);
  auto* qLabel = AddControl(1492, new QLabel(ShowsTr(u"Quality")));
  form->addRow(qLabel, qRow);
  if (m_bOptimize) {
    m_pRemoveExif = AddControl(1493, new QCheckBox(ShowsTr(u"Remove EXIF Data")));
    form->addRow(m_pRemoveExif);
  }
  m_pOverwrite = AddControl(1510, new QRadioButton(ShowsTr(u"Overwrite original file")));
  m_pToFolder = AddControl(1511, new QRadioButton(ShowsTr(u"Output Folder")));
  form->addRow(m_pOverwrite);
  form->addRow(m_pToFolder);
  m_pFolder = AddControl(1499, new qv::CBrowseEdit);
  m_pFolder->SetMode(qv::CBrowseEdit::kFolder);
  // Wide enough to read a usual output path.
  m_pFolder->setMinimumWidth(fontMetrics().averageCharWidth() * 64);
  form->addRow(QString(), m_pFolder);
  auto* box = new QVBoxLayout(this);
  box->addLayout(form);
  QBoxLayout* buttons = MakeOkCancelRow();
  box->addLayout(buttons);
  // A key, so the dialog's own retranslation keeps it.
  if (QWidget* ok = GetDlgItem(qv::IDOK)) SetCtrlTextKey(ok, m_bOptimize ? QStringLiteral("Optimize") : QStringLiteral("Convert"));
  if (m_bOptimize) {
    auto* test = AddControl(1456, new QPushButton(ShowsTr(u"Test")));
    // Counted from the end, so Test lands in front of the row's last two items.
    buttons->insertWidget(buttons->count() - 2, test);
    OnCommand(1456, [this] { TakeValues(true); });
    // activated is sent only for a user's choice, so the setCurrentIndex in ApplyScheme does not
    // start this again.
    connect(m_pScheme, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { ApplyScheme(i); });
  }

  // Setting the width runs the edit handler below while the height is still old. Going from 3840
  // to 640, the larger side is then still 3840 and the slider jumps back for a moment; setting the
  // height runs the handler again and settles everything at 640. Reading the size into v first
  // keeps both edits independent of that jump.
  connect(m_pSize, &QSlider::valueChanged, this, [this](int i) {
    const int v = Sizes()[i];
    m_pWidth->setValue(v);
    m_pHeight->setValue(v);
    m_pSizeLabel->setText(QString::number(v));
  });
  // A size typed into the edits is what the label tells, the slider at the entry next to it.
  for (QSpinBox* edit : {m_pWidth, m_pHeight}) {
    connect(edit, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
      const int v = std::max(m_pWidth->value(), m_pHeight->value());
      m_pSizeLabel->setText(QString::number(v));
      // Unblocked, the slider's handler would write its table value into both edits, so a typed
      // 1000 x 700 would become 1024 x 1024.
      const QSignalBlocker b(m_pSize);
      m_pSize->setValue(SliderIndexForValue(Sizes(), SizeCount(), v));
    });
  }
  connect(m_pQualitySlider, &QSlider::valueChanged, this, [this](int i) {
    // The spin box is what TakeValues reads; the slider only puts fixed steps into it.
    m_pQuality->setValue(kQualities[i]);
    m_pQualityLabel->setText(QualityText(kQualities[i]));
  });
  connect(m_pLimit, &QCheckBox::toggled, this, [this] { ShowByState(); });
  // Listening to one button is enough: the two exclude each other, so choosing to overwrite also
  // toggles this one off.
  connect(m_pToFolder, &QRadioButton::toggled, this, [this] { ShowByState(); });
  connect(m_pFolder, &qv::CBrowseEdit::browsed, this, [this](const QString& path) {
    // Only a warning: the path stays in the edit, and TakeValues refuses it if it is still not
    // writable. A folder that does not exist yet passes, because isDir is false for it.
    const QFileInfo fi(path);
    if (fi.isDir() && !fi.isWritable())
      qv::UiMessageBox(this, ShowsTr(u"Folder is readonly"), windowTitle(), qv::MB_OK | qv::MB_ICONWARNING);
  });
}

// Called from the toggled signals and also directly, since toggled is silent when a button already
// has the requested state. Hiding the size controls keeps their values, so they are still stored
// while the limit is off.
void CDlgBatchConvert::ShowByState() {
  const bool limit = m_pLimit->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(m_pSize), static_cast<QWidget*>(m_pSizeLabel),
                     static_cast<QWidget*>(m_pWidth), static_cast<QWidget*>(m_pHeight)})
    w->setVisible(limit);
  m_pFolder->setVisible(m_pToFolder->isChecked());
}

// Fills m_param from theCfg and then the controls from m_param. What the caller had in these
// fields is replaced at this point, even if the dialog is cancelled later.
BOOL CDlgBatchConvert::OnInitDialog() {
  CQVDialog::OnInitDialog();
  const WCHAR* kSection = Section();
  m_param.nQuality = theCfg.GetInt(kSection, u"Quality", 80);
  m_param.nMaxWidth = theCfg.GetInt(kSection, u"MaxWidth", 1920);
  m_param.nMaxHeight = theCfg.GetInt(kSection, u"MaxHeight", 1920);
  m_param.bLimit = theCfg.GetInt(kSection, u"MaxLimit", 1) != 0;
  // Only the two known ways, whatever was stored.
  const int outType = theCfg.GetInt(kSection, u"OutputType", 0);
  m_param.nOutputType = outType == 1 ? 1 : 0;
  const int fileType = theCfg.GetInt(kSection, u"FileType", 0);
  // A stored type outside this layout's list falls back to JPG: 3 is BMP for convert, but becomes
  // 0 for optimise.
  m_param.nFileType = fileType >= 0 && fileType <= (m_bOptimize ? 1 : 4) ? fileType : 0;
  if (m_bOptimize) {
    m_param.bRemoveMetadata = theCfg.GetInt(kSection, u"RemoveEXIF", 0) != 0;
    m_pRemoveExif->setChecked(m_param.bRemoveMetadata);
    // No scheme is shown at first, because the loaded values need not match one.
    m_pScheme->setCurrentIndex(-1);
  }

  m_pFileType->setCurrentIndex(m_param.nFileType);
  m_pLimit->setChecked(m_param.bLimit);
  {
    const QSignalBlocker b(m_pSize);
    // The larger side picks the position: 1920 x 1080 gives 6 in kSizes and 5 in kOptimizeSizes.
    m_pSize->setValue(SliderIndexForValue(Sizes(), SizeCount(), std::max(m_param.nMaxWidth, m_param.nMaxHeight)));
  }
  m_pSizeLabel->setText(QString::number(Sizes()[m_pSize->value()]));
  {
    // Both edits are blocked, as the edit handler would otherwise run with one side loaded and the
    // other still old.
    const QSignalBlocker w(m_pWidth), h(m_pHeight);
    m_pWidth->setValue(m_param.nMaxWidth);
    m_pHeight->setValue(m_param.nMaxHeight);
  }
  {
    const QSignalBlocker b(m_pQualitySlider);
    m_pQualitySlider->setValue(SliderIndexForValue(kQualities, kQualityCount, m_param.nQuality));
  }
  m_pQualityLabel->setText(QualityText(kQualities[m_pQualitySlider->value()]));
  // Comes after the slider and takes the stored number itself, so a quality of 75 stays 75
  // although the slider stands at the entry for 80.
  m_pQuality->setValue(m_param.nQuality);
  (m_param.nOutputType == 1 ? m_pOverwrite : m_pToFolder)->setChecked(true);
  // A folder the caller already holds wins over the default.
  m_pFolder->setText(m_strOutput.isEmpty() ? DefaultOutputFolder() : m_strOutput);
  ShowByState();
  return TRUE;
}

void CDlgBatchConvert::OnOK() { TakeValues(false); }

// Puts a preset into the controls only; nothing is stored until TakeValues runs. Scheme 2, for
// example, gives automatic quality and a limit of 1200 x 1200, while scheme 1 gives quality 100
// and no limit. Other numbers, or a call in the convert layout, change nothing.
void CDlgBatchConvert::ApplyScheme(int scheme) {
  if (!m_bOptimize || scheme < 0 || scheme > 3) return;
  static const struct {
    int quality;
    bool limit;
    int size;
  } kSchemes[] = {{0, false, 0}, {100, false, 0}, {0, true, 1200}, {0, true, 1920}};
  const auto& s = kSchemes[scheme];
  m_pScheme->setCurrentIndex(scheme);
  m_pQualitySlider->setValue(SliderIndexForValue(kQualities, kQualityCount, s.quality));
  // Needed besides the slider, which sends no signal when it already stands at the position. With
  // the slider at 100 and 75 typed in the box, scheme 1 would otherwise leave 75.
  m_pQuality->setValue(s.quality);
  m_pQualityLabel->setText(QualityText(kQualities[m_pQualitySlider->value()]));
  m_pLimit->setChecked(s.limit);
  // 1200 and 1920 are entries of kOptimizeSizes, so the slider meets them exactly, at positions 3
  // and 5. Without a limit the old sizes stay in the hidden edits.
  if (s.limit) {
    m_pSize->setValue(SliderIndexForValue(Sizes(), SizeCount(), s.size));
    m_pWidth->setValue(s.size);
    m_pHeight->setValue(s.size);
  }
  m_pRemoveExif->setChecked(false);
  ShowByState();
}

// All checks come before the first write, so a refused input leaves m_param, m_strOutput and
// theCfg as they were. Test stores the options just as OK does; it differs in bTest and in not
// creating the folder.
bool CDlgBatchConvert::TakeValues(bool test) {
  const WCHAR* kSection = Section();
  const bool limit = m_pLimit->isChecked();
  // Zero is refused only while the limit is on; otherwise the sizes are hidden and any value in
  // them is accepted.
  if (limit && (m_pWidth->value() <= 0 || m_pHeight->value() <= 0)) {
    qv::UiMessageBox(this, ShowsTr(u"Invalid Value"), windowTitle(), qv::MB_OK | qv::MB_ICONWARNING);
    return false;
  }
  const int outType = m_pOverwrite->isChecked() ? 1 : 0;
  const QString folder = QDir::cleanPath(m_pFolder->text().trimmed());
  if (outType == 0) {
    const QFileInfo fi(folder);
    // The typed text is tested for emptiness, the tidied path for the rest. A relative path is
    // refused, and so is one that names an existing file.
    if (m_pFolder->text().trimmed().isEmpty() || !QDir::isAbsolutePath(folder) || (fi.exists() && !fi.isDir())) {
      qv::UiMessageBox(this, ShowsTr(u"Invalid Value"), windowTitle(), qv::MB_OK | qv::MB_ICONWARNING);
      return false;
    }
    if (fi.isDir() && !fi.isWritable()) {
      qv::UiMessageBox(this, ShowsTr(u"Folder is readonly"), windowTitle(), qv::MB_OK | qv::MB_ICONWARNING);
      return false;
    }
    // The order of the conditions matters: mkpath runs only for OK and only when the folder is
    // missing. It makes missing parent folders too.
    if (!test && !fi.exists() && !QDir().mkpath(folder)) {
      qv::UiMessageBox(this, ShowsTr(u"Folder is readonly"), windowTitle(), qv::MB_OK | qv::MB_ICONWARNING);
      return false;
    }
  }
  // Written for both output types, so the folder is remembered even when the originals are
  // overwritten.
  m_strOutput = folder;
  m_param.nMaxWidth = m_pWidth->value();
  m_param.nMaxHeight = m_pHeight->value();
  m_param.nQuality = m_pQuality->value();
  m_param.bLimit = limit;
  m_param.nOutputType = outType;
  m_param.nFileType = std::max(0, m_pFileType->currentIndex());
  m_param.bTest = test;
  // Convert has no control for this, so a value left in the caller's object is cleared.
  if (!m_bOptimize) m_param.bRemoveMetadata = false;
  if (m_bOptimize) {
    m_param.bRemoveMetadata = m_pRemoveExif->isChecked();
    theCfg.SetInt(kSection, u"RemoveEXIF", m_param.bRemoveMetadata ? 1 : 0);
  }
  theCfg.SetInt(kSection, u"Quality", m_param.nQuality);
  theCfg.SetInt(kSection, u"MaxWidth", m_param.nMaxWidth);
  theCfg.SetInt(kSection, u"MaxHeight", m_param.nMaxHeight);
  theCfg.SetInt(kSection, u"MaxLimit", limit ? 1 : 0);
  theCfg.SetInt(kSection, u"OutputType", outType);
  theCfg.SetInt(kSection, u"FileType", m_param.nFileType);
  // Called with its class name, because the virtual OnOK leads back into this method.
  CQVDialog::OnOK();
  return true;
}

CDlgBatchRotate::CDlgBatchRotate(const QString& sample, QWidget* parent) : CQVDialog(IDD, parent), m_strSample(sample) {}

void CDlgBatchRotate::CreateControls() {
  setObjectName(QStringLiteral("300"));
  SetCaptionKey(QStringLiteral("Rotate"));
  m_pPreview = AddControl(1422, new CKXImageStatic);
  m_pPreview->setMinimumSize(320, 240);
  // The index in this table is the turn number. The switch in Choose and the table in OnOK must
  // keep the same order, or the preview would show another turn than the one returned.
  const struct {
    UINT id;
    QString text;
  } kTurns[] = {{1478, ShowsTr(u"Rotate Left") + QStringLiteral(" 90")},
                {1479, ShowsTr(u"Rotate Right") + QStringLiteral(" 90")},
                {1481, ShowsTr(u"Rotate") + QStringLiteral(" 180")},
                {1477, ShowsTr(u"Flip horizontal")},
                {1480, ShowsTr(u"Flip vertical")}};
  auto* turns = new QVBoxLayout;
  for (int i = 0; i < 5; ++i) {
    m_pTurn[i] = AddControl(kTurns[i].id, new QRadioButton(kTurns[i].text));
    // clicked, unlike toggled, is not sent by the setChecked call in Choose, so Choose does not
    // call itself.
    connect(m_pTurn[i], &QRadioButton::clicked, this, [this, i] { Choose(i); });
    turns->addWidget(m_pTurn[i]);
  }
  turns->addStretch(1);
  auto* body = new QHBoxLayout;
  body->addWidget(m_pPreview, 1);
  body->addLayout(turns);
  auto* box = new QVBoxLayout(this);
  box->addLayout(body);
  box->addLayout(MakeOkCancelRow());
}

BOOL CDlgBatchRotate::OnInitDialog() {
  CQVDialog::OnInitDialog();
  m_pPreview->ShowPic(m_strSample, true);
  // Stays disabled until Choose has run, so that OK has a turn to return.
  GetDlgItem(qv::IDOK)->setEnabled(false);
  return TRUE;
}

const CKXImage& CDlgBatchRotate::GetPreview() const { return m_pPreview->GetImage(); }

// Each choice starts again from the sample, so choosing twice turns once.
void CDlgBatchRotate::Choose(int turn) {
  if (turn < 0 || turn > 4) return;
  m_pTurn[turn]->setChecked(true);
  m_pPreview->ShowPic(m_strSample, false);
  CKXImage& pic = m_pPreview->GetImageRef();
  // Without a usable sample the preview is left alone, but the choice still counts and OK is
  // enabled.
  if (pic.IsValid()) {
    switch (turn) {
      case 0: pic.Rotate(-90); break;
      case 1: pic.Rotate(90); break;
      case 2: pic.Rotate(180); break;
      case 3: pic.Mirror(false, true); break;
      default: pic.Flip(false, true); break;
    }
  }
  m_pPreview->UpdateImage();
  GetDlgItem(qv::IDOK)->setEnabled(true);
}

// Turns the checked button into the command word and its values. Rotate Left gives RotaryZoom with
// "-90 1 1"; the two flips need no values and give an empty m_strExtra.
void CDlgBatchRotate::OnOK() {
  static const struct {
    const char* word;
    const char* values;
  } kTurns[] = {{"RotaryZoom", "-90 1 1"}, {"RotaryZoom", "90 1 1"}, {"RotaryZoom", "180 1 1"},
                {"Mirror", ""},          {"Flip", ""}};
  int i = 0;
  while (i < 5 && !m_pTurn[i]->isChecked()) ++i;
  if (i == 5) return;  // nothing chosen yet
  m_strCommand = QString::fromLatin1(kTurns[i].word);
  m_strExtra = QString::fromLatin1(kTurns[i].values);
  CQVDialog::OnOK();
}

// ---- Rename

CDlgBatchRename::CDlgBatchRename(QWidget* parent) : CQVDialog(IDD, parent) {}

// The position in this list is what m_nPatternIndex holds, so reordering it changes what a kept
// index means. Index 4 is the file name alone, 7 the file name followed by the number.
QStringList CDlgBatchRename::Presets() {
  const QString fn = CBatchRenameMethod::Token(u"File Name"), nu = CBatchRenameMethod::Token(u"Number"),
                da = CBatchRenameMethod::Token(u"Date"), ti = CBatchRenameMethod::Token(u"Time"),
                md = CBatchRenameMethod::Token(u"MD5 Unique ID");
  return {da + nu, da + fn, da + ti + fn, da + ti + nu, fn, fn + da + ti, fn + da, fn + nu, nu + fn, nu + da,
          nu + da + ti, md};
}

void CDlgBatchRename::CreateControls() {
  setObjectName(QStringLiteral("255"));
  SetCaptionKey(QStringLiteral("Rename"));
  m_pPreview = AddControl(1073, new QLabel);
  m_pPreview->setAlignment(Qt::AlignCenter);
  m_pPattern = AddControl(1390, new QComboBox);
  m_pPattern->setEditable(true);
  m_pPattern->addItems(Presets());
  m_pVariable = AddControl(1391, new QComboBox);
  for (const char16_t* t : {u"Number", u"Date", u"Time", u"File Name", u"MD5 Unique ID"})
    m_pVariable->addItem(CBatchRenameMethod::Token(t));
  auto* add = AddControl(1414, new QPushButton(QStringLiteral("+")));
  m_pRemove = AddControl(1404, new QLineEdit);
  m_pIgnore = AddControl(1276, new QCheckBox(ShowsTr(u"Ignore date and time characters")));
  m_pMore = AddControl(1061, new QPushButton(ShowsTr(u"More")));
  m_pPhotoDate = AddControl(1394, new QRadioButton(ShowsTr(u"Photo Date")));
  m_pFileDate = AddControl(1392, new QRadioButton(ShowsTr(u"File Date")));
  m_pCurrentDate = AddControl(1393, new QRadioButton(ShowsTr(u"Current Date")));
  m_pDate = AddControl(1381, new QComboBox);
  // The user sees the first text, and StoreSettings takes the second from the item data as the
  // format.
  for (const auto& d : {std::pair<const char*, const char*>{"YYYY-MM-DD", "%Y-%m-%d"}, {"YYYY_MM_DD", "%Y_%m_%d"},
                        {"YYYY.MM.DD", "%Y.%m.%d"}, {"YYYY MM DD", "%Y %m %d"}, {"YYYYMMDD", "%Y%m%d"}})
    m_pDate->addItem(QString::fromLatin1(d.first), QString::fromLatin1(d.second));
  m_pTime = AddControl(1382, new QComboBox);
  for (const auto& d : {std::pair<const char*, const char*>{"HH-MM", "%H-%M"}, {"HH_MM", "%H_%M"}, {"HH.MM", "%H.%M"},
                        {"HH MM", "%H %M"}, {"HHMM", "%H%M"}})
    m_pTime->addItem(QString::fromLatin1(d.first), QString::fromLatin1(d.second));
  m_pDelimiter = AddControl(1388, new QComboBox);
  m_pDelimiter->addItems({ShowsTr(u"Space"), QStringLiteral("-"), QStringLiteral("_"), QStringLiteral(".")});
  m_pStart = AddControl(1383, new QSpinBox);
  m_pStart->setRange(0, 999999999);
  m_pNumberFormat = AddControl(1483, new QComboBox);
  m_pNumberFormat->addItems({QStringLiteral("X"), QStringLiteral("0X"), QStringLiteral("00X"), QStringLiteral("000X")});

  auto* top = new QFormLayout;
  auto* patRow = new QHBoxLayout;
  patRow->addWidget(m_pPattern, 1);
  top->addRow(ShowsTr(u"File Name"), patRow);
  auto* varRow = new QHBoxLayout;
  varRow->addWidget(m_pVariable, 1);
  varRow->addWidget(add);
  top->addRow(ShowsTr(u"Variable"), varRow);
  top->addRow(ShowsTr(u"Remove String"), m_pRemove);
  top->addRow(m_pIgnore);
  // The rows behind More share one parent widget, so a single show or hide covers them all.
  m_pLower = new QWidget;
  auto* lower = new QFormLayout(m_pLower);
  lower->setContentsMargins(0, 0, 0, 0);
  auto* dates = new QHBoxLayout;
  dates->addWidget(m_pPhotoDate);
  dates->addWidget(m_pFileDate);
  dates->addWidget(m_pCurrentDate);
  lower->addRow(ShowsTr(u"Date"), dates);
  lower->addRow(ShowsTr(u"Date"), m_pDate);
  lower->addRow(ShowsTr(u"Time"), m_pTime);
  lower->addRow(ShowsTr(u"Delimiter"), m_pDelimiter);
  lower->addRow(ShowsTr(u"Start Number"), m_pStart);
  lower->addRow(ShowsTr(u"Number Format"), m_pNumberFormat);
  auto* box = new QVBoxLayout(this);
  box->addWidget(m_pPreview);
  box->addLayout(top);
  box->addWidget(m_pLower);
  QBoxLayout* buttons = MakeOkCancelRow();
  buttons->insertWidget(0, m_pMore);
  box->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, [this] { OnAddVariable(); });
  connect(m_pMore, &QPushButton::clicked, this, [this] { OnMore(); });
  // UpdatePreview also stores the settings, so each of these changes reaches gBatchRenameMethod at
  // once, before OK.
  for (QComboBox* c : {m_pPattern, m_pDelimiter, m_pDate, m_pTime, m_pNumberFormat})
    connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { UpdatePreview(); });
  connect(m_pPattern, &QComboBox::editTextChanged, this, [this] { UpdatePreview(); });
}

BOOL CDlgBatchRename::OnInitDialog() {
  CQVDialog::OnInitDialog();
  CBatchRenameMethod& m = gBatchRenameMethod;
  // A stored index outside its list picks the first entry.
  auto pick = [](QComboBox* c, int i) {
    // Unblocked, the first pick would run UpdatePreview, whose StoreSettings writes every control
    // back into m. The pattern, delimiter, date and time indexes would then be overwritten before
    // they are read below.
    const QSignalBlocker b(c);
    c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0);
  };
  pick(m_pNumberFormat, m.m_nNumberFormat);
  pick(m_pPattern, m.m_nPatternIndex);
  pick(m_pDelimiter, m.m_nDelimiterIndex);
  pick(m_pDate, m.m_nDateIndex);
  pick(m_pTime, m.m_nTimeIndex);
  (m.m_nDateType == 1 ? m_pFileDate : m.m_nDateType == 2 ? m_pCurrentDate : m_pPhotoDate)->setChecked(true);
  // The start number is not restored: each opening begins at 1, in the dialog, the shared object
  // and the edit alike.
  m_nStartNumber = 1;
  m.m_nStartNumber = 1;
  m_pStart->setValue(1);
  m_pIgnore->setChecked(true);
  m_pLower->hide();
  UpdatePreview();
  return TRUE;
}

// Copies all controls into the shared object. An index of -1, which a combo box gives when nothing
// is selected, is stored as 0.
void CDlgBatchRename::StoreSettings() {
  CBatchRenameMethod& m = gBatchRenameMethod;
  m_nStartNumber = m_pStart->value();
  m.m_nNumberFormat = std::max(0, m_pNumberFormat->currentIndex());
  m.m_nDelimiterIndex = std::max(0, m_pDelimiter->currentIndex());
  m.m_nDateIndex = std::max(0, m_pDate->currentIndex());
  m.m_strDateFormat = m_pDate->itemData(m.m_nDateIndex).toString();
  m.m_nTimeIndex = std::max(0, m_pTime->currentIndex());
  m.m_strTimeFormat = m_pTime->itemData(m.m_nTimeIndex).toString();
  m.m_nStartNumber = m_nStartNumber;
  m.m_strRemove = m_pRemove->text();
  m.m_bIgnoreDateTimeChar = m_pIgnore->isChecked();
  const QString delim = m_pDelimiter->currentText();
  // The list shows a translated word for the space, so it is compared with the same translation
  // and replaced by a real one; the other entries are used as they stand.
  m.m_strDelimiter = delim == ShowsTr(u"Space") ? QStringLiteral(" ") : delim;
  // A typed pattern is not one of the presets: it is used, index 0 is kept.
  const int preset = Presets().indexOf(m_pPattern->currentText());
  m.m_nPatternIndex = std::max(0, preset);
  m.m_strPattern = m_pPattern->currentText();
  // 0 is the photo date, 1 the file date and 2 the current date, matching the choice made in
  // OnInitDialog.
  m.m_nDateType = m_pCurrentDate->isChecked() ? 2 : m_pPhotoDate->isChecked() ? 0 : 1;
}

// Builds the sample name with the same BuildNewName a real run uses, after storing the controls,
// so it shows the current settings.
void CDlgBatchRename::UpdatePreview() {
  StoreSettings();
  CBatchRenameMethod& m = gBatchRenameMethod;
  // The counter is kept and put back, so a preview leaves m_nCounter as it found it.
  const int counter = m.m_nCounter;
  m.BeginRun();
  QString out;
  m.BuildNewName(QStringLiteral("MyPicture.jpg"), out);
  m.m_nCounter = counter;
  m_pPreview->setText(QStringLiteral("MyPicture.jpg -> ") + out);
}

// The variable goes to the end of the pattern, wherever the cursor is.
void CDlgBatchRename::OnAddVariable() {
  if (m_pVariable->currentText().isEmpty()) return;
  m_pPattern->setEditText(m_pPattern->currentText() + m_pVariable->currentText());
  UpdatePreview();
}

// Works one way only: the button hides itself, and the rows are folded away again at the next
// opening.
void CDlgBatchRename::OnMore() {
  m_pLower->show();
  m_pMore->hide();
  adjustSize();
}

// Stores once more, because the date buttons, the start number, the text to remove and the ignore
// box have no handler that does so. The previews used this same object, so the run state is reset
// and m_setGiven emptied last.
void CDlgBatchRename::OnOK() {
  StoreSettings();
  gBatchRenameMethod.SaveSetting();
  gBatchRenameMethod.BeginRun();
  gBatchRenameMethod.m_setGiven.clear();
  CQVDialog::OnOK();
}

// ---- Organize

CDlgOrganize::CDlgOrganize(const QString& currentFolder, QWidget* parent)
    : CQVDialog(IDD, parent),
      m_strFolder(QDir::cleanPath(currentFolder) + QStringLiteral("/Quorvane_") + ShowsTr(u"Organize")) {}

void CDlgOrganize::CreateControls() {
  setObjectName(QStringLiteral("306"));
  SetCaptionKey(QStringLiteral("Please select a organizing method"));
  auto* date = AddControl(1457, new QPushButton(ShowsTr(u"Date")));
  auto* res = AddControl(1466, new QPushButton(ShowsTr(u"Resolution")));
  for (QPushButton* b : {date, res}) {
    b->setMinimumSize(120, 48);
    // Keeps Enter in the folder edit from pressing one of these buttons, which would accept the
    // dialog.
    b->setAutoDefault(false);
  }
  m_pFolder = AddControl(1452, new qv::CBrowseEdit);
  m_pFolder->SetMode(qv::CBrowseEdit::kFolder);
  m_pFolder->setText(m_strFolder);
  m_pFolder->setMinimumWidth(320);
  m_pTransfer = AddControl(1485, new QComboBox);
  m_pTransfer->addItems({ShowsTr(u"Copy"), ShowsTr(u"Move")});
  auto* row = new QHBoxLayout;
  row->addWidget(date);
  row->addWidget(res);
  auto* form = new QFormLayout;
  form->addRow(AddControl(1504, new QLabel(ShowsTr(u"Output Folder"))), m_pFolder);
  form->addRow(QString(), m_pTransfer);
  auto* box = new QVBoxLayout(this);
  box->addLayout(row);
  box->addLayout(form);
  connect(date, &QPushButton::clicked, this, [this] { Choose(0); });
  connect(res, &QPushButton::clicked, this, [this] { Choose(1); });
}

// Both buttons end here, so the choice of a method is also the OK. A refused folder leaves the
// members unchanged and the dialog open. The folder is only checked for being an absolute path and
// is not created here.
void CDlgOrganize::Choose(int kind) {
  const QString folder = QDir::cleanPath(m_pFolder->text().trimmed());
  if (m_pFolder->text().trimmed().isEmpty() || !QDir::isAbsolutePath(folder)) {
    qv::UiMessageBox(this, ShowsTr(u"Invalid Value"), windowTitle(), qv::MB_OK | qv::MB_ICONWARNING);
    return;
  }
  m_strFolder = folder;
  m_nTransfer = m_pTransfer->currentIndex() == 1 ? 1 : 0;
  m_nKind = kind;
  CQVDialog::OnOK();
}
