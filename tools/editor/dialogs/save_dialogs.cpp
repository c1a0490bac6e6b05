/*
 * Builds a time-stamped file name and runs two small dialogs that collect choices for a picture
 * being saved or exported. In both dialogs CreateControls makes the widgets, OnInitDialog fills
 * them from the members, and DoDataExchange carries values between members and controls. The
 * quality dialog turns a slider position into a table value and keeps the number in a hidden field
 * for the exchange. The page dialog reads its choices from the settings when it opens and stores
 * them again at each click.
 */
#include "tools/editor/dialogs/save_dialogs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "platform/ui/ui_text.h"

// The title runs up to the last dot, so "cat.v2.jpg" gives "cat.v2_", the stamp and "jpg". The dot
// before the extension is the last character of the time format. Whether the name is already taken
// is not checked here.
QString NewStampedName(const QString& path, bool transparent, const QDateTime& time) {
  const QFileInfo fi(path);
  return fi.absolutePath() + QStringLiteral("/") + fi.completeBaseName() + QStringLiteral("_") +
         time.toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss.")) + (transparent ? QStringLiteral("PNG") : fi.suffix());
}

// ---------------------------------------------------------------- quality

namespace {
// Ascending order matters: IndexOfQuality takes the first entry that is large enough. The entry 0
// is shown as the word Automatic.
constexpr int kQualities[8] = {0, 40, 50, 60, 70, 80, 90, 100};
}

int CDlgFileQuality::QualityOfIndex(int index) { return index >= 0 && index < 8 ? kQualities[index] : 0; }

// Rounds up to the next step: 85 passes 80 and stops at 90, index 6, while 1 already gives 40,
// index 1. Zero or less gives index 0, and anything above 100 the last index.
int CDlgFileQuality::IndexOfQuality(int q) {
  for (int i = 0; i < 8; ++i)
    if (kQualities[i] >= q) return i;
  return 7;
}

void CDlgFileQuality::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* l = AddControl(IDC_QUALITY_LABEL, new QLabel(this));
  SetCtrlTextKey(l, QStringLiteral("Quality"));
  m_wndSlider = AddControl(IDC_QUALITY_SLIDER, new QSlider(Qt::Horizontal, this));
  // One stop for each entry of kQualities; the two must change together.
  m_wndSlider->setRange(0, 7);
  m_wndSlider->setMinimumWidth(200);
  auto* shown = AddControl(IDC_QUALITY_SHOWN, new QLabel(this));
  shown->setMinimumWidth(60);
  auto* edit = AddControl(IDC_QUALITY, new QLineEdit(this));
  edit->setFixedWidth(48);
  edit->hide();  // carries the number; the label shows it
  row->addWidget(l);
  row->addWidget(m_wndSlider, 1);
  row->addWidget(shown);
  row->addWidget(edit);
  box->addLayout(row);
  box->addLayout(MakeOkCancelRow());
  connect(m_wndSlider, &QSlider::valueChanged, this, [this](int i) { OnSlider(i); });
}

BOOL CDlgFileQuality::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("File Quality"));
  const int index = IndexOfQuality(m_nQuality);
  {
    // Without the block, setting the position would run OnSlider, as if the user had moved it.
    const QSignalBlocker block(m_wndSlider);
    m_wndSlider->setValue(index);
  }
  const int shown = QualityOfIndex(index);
  SetDlgItemText(IDC_QUALITY_SHOWN, shown ? QString::number(shown) : qv::UiTr(u"Automatic"));
  // The hidden field receives m_nQuality itself, not the step the slider was rounded to.
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

// m_nQuality is not touched here; the number waits in the hidden field until UpdateData(TRUE)
// reads it.
void CDlgFileQuality::OnSlider(int index) {
  const QString text = QString::number(QualityOfIndex(index));
  SetDlgItemText(IDC_QUALITY, text);
  SetDlgItemText(IDC_QUALITY_SHOWN, text == QStringLiteral("0") ? qv::UiTr(u"Automatic") : text);
}

void CDlgFileQuality::DoDataExchange(CDataExchange* pDX) { qv::DDX_Text(pDX, IDC_QUALITY, m_nQuality); }

// ---------------------------------------------------------------- shape to page

namespace {
// The two page kinds, drawn by the data generator; a missing file leaves
// its place empty.
QPixmap PagePicture(bool tmpl) {
  const QString dir = QString::fromUtf16(GetQVDataFolder(u"Data/Editor/Dialogs").c_str());
  return QPixmap(dir + (tmpl ? QStringLiteral("/TemplatePage.png") : QStringLiteral("/ScenePage.png")));
}
}  // namespace

void CDlgExportShapeToPage::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  auto* group = new QButtonGroup(this);
  auto* scene = AddControl(IDC_SCENE_PAGE, new QRadioButton(this));
  SetCtrlTextKey(scene, QStringLiteral("Export Shape to Scene Page"));
  auto* tmpl = AddControl(IDC_TEMPLATE_PAGE, new QRadioButton(this));
  SetCtrlTextKey(tmpl, QStringLiteral("Export Shape to Template Page"));
  group->addButton(scene);
  group->addButton(tmpl);
  g->addWidget(scene, 0, 0);
  g->addWidget(tmpl, 1, 0);
  auto* p1 = AddControl(IDC_SCENE_PICTURE, new QLabel(this));
  p1->setPixmap(PagePicture(false));
  auto* p2 = AddControl(IDC_TEMPLATE_PICTURE, new QLabel(this));
  p2->setPixmap(PagePicture(true));
  // Both pictures share one cell across the two radio rows; ShowPicture decides which is visible.
  g->addWidget(p1, 0, 1, 2, 1);
  g->addWidget(p2, 0, 1, 2, 1);
  box->addLayout(g);
  auto* alpha = AddControl(IDC_ALPHA, new QCheckBox(this));
  SetCtrlTextKey(alpha, QStringLiteral("Alpha Channel"));
  auto* run = AddControl(IDC_RUN_PAGE, new QCheckBox(this));
  SetCtrlTextKey(run, QStringLiteral("Run Quorvane Page"));
  box->addWidget(alpha);
  box->addWidget(run);
  box->addLayout(MakeOkCancelRow());
  // clicked comes from the user and not from setChecked, so filling the dialog does not run
  // OnChoice.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{scene, tmpl, alpha, run})
    connect(b, &QAbstractButton::clicked, this, [this] { OnChoice(); });
}

void CDlgExportShapeToPage::LoadChoices() {
  m_nTarget = theCfg.GetInt(u"Editor", u"TemplatePage", 0);
  m_bAlpha = theCfg.GetInt(u"Editor", u"AlphaPage", 0);
  m_bRun = theCfg.GetInt(u"Editor", u"RunPage", 1);
}

void CDlgExportShapeToPage::SaveChoices() const {
  theCfg.SetInt(u"Editor", u"TemplatePage", m_nTarget);
  theCfg.SetInt(u"Editor", u"AlphaPage", m_bAlpha);
  theCfg.SetInt(u"Editor", u"RunPage", m_bRun);
}

BOOL CDlgExportShapeToPage::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Shape to page"));
  // Must come first: the controls and the picture are both set from the members loaded here.
  LoadChoices();
  UpdateData(FALSE);
  ShowPicture();
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgExportShapeToPage::OnChoice() {
  // The members must be read back before the picture and the settings can follow them.
  UpdateData(TRUE);
  ShowPicture();
  SaveChoices();
}

void CDlgExportShapeToPage::ShowPicture() {
  GetDlgItem(IDC_SCENE_PICTURE)->setVisible(m_nTarget == 0);
  GetDlgItem(IDC_TEMPLATE_PICTURE)->setVisible(m_nTarget == 1);
}

void CDlgExportShapeToPage::DoDataExchange(CDataExchange* pDX) {
  // The template radio follows the scene radio in this dialog, not by id.
  if (pDX->m_bSaveAndValidate) {
    // The radios exclude each other, so reading one is enough.
    m_nTarget = static_cast<QRadioButton*>(GetDlgItem(IDC_TEMPLATE_PAGE))->isChecked() ? 1 : 0;
  } else {
    static_cast<QRadioButton*>(GetDlgItem(m_nTarget == 1 ? IDC_TEMPLATE_PAGE : IDC_SCENE_PAGE))->setChecked(true);
  }
  qv::DDX_Check(pDX, IDC_ALPHA, m_bAlpha);
  qv::DDX_Check(pDX, IDC_RUN_PAGE, m_bRun);
}
