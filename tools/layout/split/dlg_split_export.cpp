/*
 * Runs the export dialog of the split tool, collecting the output folder, file type, quality and
 * whether to open the folder afterwards. CreateControls builds the widgets and connects them so
 * that each change is written straight to a member; OnInitDialog then sets the starting values.
 * The chosen type decides whether the quality controls are enabled, and the slider and the quality
 * edit both feed m_nQuality. OnOK lets the dialog close only with an absolute folder.
 */
#include "tools/layout/split/dlg_split_export.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include "core/nrcore.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/edit_ctrls.h"
#include "tools/editor/editor_text.h"
#include "tools/layout/split/piece_writer.h"
#include "tools/layout/split/split_ids.h"
#include "tools/shell/quorvane_tools_app.h"

using editor::Q;
using editor::Tr;
using editor::W;

CDlgSplitExport::CDlgSplitExport(QWidget* parent) : CQVDialog(IDD_SPLIT_EXPORT, parent) {
  m_strOutDir = Q(theCfg.GetString(u"Split", u"OutDir", u"").c_str());
}

// Stores whatever m_strOutDir holds at the end, so the next dialog starts from that folder.
CDlgSplitExport::~CDlgSplitExport() { theCfg.SetString(u"Split", u"OutDir", W(m_strOutDir)); }

void CDlgSplitExport::CreateControls() {
  SetCaptionKey(QStringLiteral("Export"));
  auto* box = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  box->addLayout(grid);
  auto label = [this](UINT id, const char* key) {
    auto* l = AddControl(id, new QLabel(this));
    SetCtrlTextKey(l, QString::fromLatin1(key));
    return l;
  };
  grid->addWidget(label(IDC_EXPORT_FOLDER_LABEL, "Output Folder"), 0, 0);
  m_pFolder = AddControl(IDC_EXPORT_FOLDER, new qv::CBrowseEdit(this));
  m_pFolder->SetMode(qv::CBrowseEdit::kFolder);
  m_pFolder->SetBrowseTitle(QStringLiteral("Output Folder"));
  m_pFolder->setMaxLength(1023);
  m_pFolder->setMinimumWidth(320);
  grid->addWidget(m_pFolder, 0, 1, 1, 2);
  m_pOpen = AddControl(IDC_EXPORT_OPEN_FOLDER, new QCheckBox(this));
  SetCtrlTextKey(m_pOpen, QStringLiteral("Completed automatic open folder"));
  grid->addWidget(m_pOpen, 1, 1, 1, 2);
  grid->addWidget(label(IDC_EXPORT_TYPE_LABEL, "File Type"), 2, 0);
  m_pType = AddControl(IDC_EXPORT_TYPE, new QComboBox(this));
  grid->addWidget(m_pType, 2, 1, 1, 2);
  grid->addWidget(label(IDC_EXPORT_QUALITY_LABEL, "Quality"), 3, 0);
  m_pQualityEdit = AddControl(IDC_EXPORT_QUALITY, new QLineEdit(this));
  m_pQualityEdit->setValidator(new QIntValidator(0, 100, m_pQualityEdit));
  m_pQualityEdit->setMaximumWidth(60);
  grid->addWidget(m_pQualityEdit, 3, 1);
  m_pSlider = AddControl(IDC_EXPORT_QUALITY_SLIDER, new QSlider(Qt::Horizontal, this));
  m_pSlider->setRange(0, 7);
  grid->addWidget(m_pSlider, 3, 2);
  m_pQualityText = AddControl(IDC_EXPORT_QUALITY_TEXT, new QLabel(this));
  m_pQualityText->setAlignment(Qt::AlignCenter);
  grid->addWidget(m_pQualityText, 4, 2);
  box->addLayout(MakeOkCancelRow());

  // textChanged also fires when code sets the text, so m_strOutDir follows the field however it is
  // filled.
  QObject::connect(m_pFolder, &QLineEdit::textChanged, this, [this](const QString& t) { m_strOutDir = t; });
  QObject::connect(m_pOpen, &QCheckBox::toggled, this, [this](bool on) { m_bOpenFolder = on ? 1 : 0; });
  QObject::connect(m_pType, qOverload<int>(&QComboBox::activated), this, [this](int i) { OnTypeChanged(i); });
  QObject::connect(m_pSlider, &QSlider::valueChanged, this, [this](int p) { OnSliderMoved(p); });
  // textEdited fires for typing only, so the setText call in OnSliderMoved does not come back
  // through OnQualityTyped.
  QObject::connect(m_pQualityEdit, &QLineEdit::textEdited, this, [this] { OnQualityTyped(); });
}

BOOL CDlgSplitExport::OnInitDialog() {
  CQVDialog::OnInitDialog();
  // A first export starts at the picture's folder, else at Pictures.
  if (m_strOutDir.isEmpty())
    m_strOutDir = m_strSourcePath.isEmpty() ? Q(CQuorvaneToolsApp::GetKnownPicturesFolder().c_str())
                                            : QFileInfo(m_strSourcePath).absolutePath();
  m_pType->clear();
  for (const split::ST_ExportType& t : split::kExportTypes)
    m_pType->addItem(t.code == 0 ? Tr(t.text) : QString::fromUtf16(t.text));
  m_pType->setCurrentIndex(0);
  // Set by hand because setCurrentIndex does not emit activated, so OnTypeChanged does not run
  // here.
  m_nTypeCode = 0;
  // Blocked so that moving the slider to 0 does not run OnSliderMoved, which would write a number
  // into the quality edit; the quality and its caption are set below instead.
  m_pSlider->blockSignals(true);
  m_pSlider->setValue(0);
  m_pSlider->blockSignals(false);
  m_nQuality = 0;
  m_pQualityText->setText(Tr(u"Automatic"));
  m_pFolder->setText(m_strOutDir);
  m_pOpen->setChecked(m_bOpenFolder != 0);
  EnableQuality(false);
  return TRUE;
}

void CDlgSplitExport::EnableQuality(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(m_pSlider), static_cast<QWidget*>(m_pQualityEdit),
                     GetDlgItem(IDC_EXPORT_QUALITY_LABEL), static_cast<QWidget*>(m_pQualityText)})
    if (w) w->setEnabled(on);
}

void CDlgSplitExport::OnTypeChanged(int entry) {
  if (entry < 0 || entry >= split::kExportTypeCount) return;
  m_nTypeCode = split::kExportTypes[entry].code;
  // Quality can be set for JPG and WEBP only; m_nQuality keeps its value when the controls are
  // disabled.
  EnableQuality(m_nTypeCode == CXIMAGE_FORMAT_JPG || m_nTypeCode == CXIMAGE_FORMAT_WEBP);
}

// Slider positions run from 0 to 7 and are steps, not percentages; QualityOfPosition maps them. A
// quality of 0 is displayed as "Automatic".
void CDlgSplitExport::OnSliderMoved(int pos) {
  m_nQuality = split::QualityOfPosition(pos);
  m_pQualityEdit->setText(QString::number(m_nQuality));
  m_pQualityText->setText(m_nQuality == 0 ? Tr(u"Automatic") : QString::number(m_nQuality));
}

// An empty or unfinished number fails toInt and leaves the last quality in force. The slider and
// its caption do not follow typed values.
void CDlgSplitExport::OnQualityTyped() {
  bool ok = false;
  const int q = m_pQualityEdit->text().toInt(&ok);
  if (ok) m_nQuality = std::clamp(q, 0, 100);
}

void CDlgSplitExport::OnOK() {
  const QString folder = m_strOutDir.trimmed();
  // Every piece's path starts with the folder: an empty one would write at the root.
  if (folder.isEmpty() || QDir::isRelativePath(folder)) {
    MyMessageBox(Tr(u"Please choose the output folder"), this, QVMB_INFO);
    m_pFolder->setFocus();
    // Returning before the base OnOK keeps the dialog open, with the focus on the folder field.
    return;
  }
  // Stored in normal form, so "/a/b/../c/" is kept as "/a/c".
  m_strOutDir = QDir::cleanPath(folder);
  CQVDialog::OnOK();
}
