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

QString NewStampedName(const QString& path, bool transparent, const QDateTime& time) {
  const QFileInfo fi(path);
  return fi.absolutePath() + QStringLiteral("/") + fi.completeBaseName() + QStringLiteral("_") +
         time.toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss.")) + (transparent ? QStringLiteral("PNG") : fi.suffix());
}

// ---------------------------------------------------------------- quality

namespace {
constexpr int kQualities[8] = {0, 40, 50, 60, 70, 80, 90, 100};
}

int CDlgFileQuality::QualityOfIndex(int index) { return index >= 0 && index < 8 ? kQualities[index] : 0; }

int CDlgFileQuality::IndexOfQuality(int q) {
  for (int i = 0; i < 8; ++i)
    if (kQualities[i] >= q) return i;
  return 7;
}

void CDlgFileQuality::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* l = AddControl(1472, new QLabel(this));
  SetCtrlTextKey(l, QStringLiteral("Quality"));
  m_wndSlider = AddControl(1424, new QSlider(Qt::Horizontal, this));
  m_wndSlider->setRange(0, 7);
  m_wndSlider->setMinimumWidth(200);
  auto* shown = AddControl(1446, new QLabel(this));
  shown->setMinimumWidth(60);
  auto* edit = AddControl(1070, new QLineEdit(this));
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
    const QSignalBlocker block(m_wndSlider);
    m_wndSlider->setValue(index);
  }
  const int shown = QualityOfIndex(index);
  SetDlgItemText(1446, shown ? QString::number(shown) : qv::UiTr(u"Automatic"));
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgFileQuality::OnSlider(int index) {
  const QString text = QString::number(QualityOfIndex(index));
  SetDlgItemText(1070, text);
  SetDlgItemText(1446, text == QStringLiteral("0") ? qv::UiTr(u"Automatic") : text);
}

void CDlgFileQuality::DoDataExchange(CDataExchange* pDX) { qv::DDX_Text(pDX, 1070, m_nQuality); }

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
  auto* scene = AddControl(1511, new QRadioButton(this));
  SetCtrlTextKey(scene, QStringLiteral("Export Shape to Scene Page"));
  auto* tmpl = AddControl(1537, new QRadioButton(this));
  SetCtrlTextKey(tmpl, QStringLiteral("Export Shape to Template Page"));
  group->addButton(scene);
  group->addButton(tmpl);
  g->addWidget(scene, 0, 0);
  g->addWidget(tmpl, 1, 0);
  auto* p1 = AddControl(1540, new QLabel(this));
  p1->setPixmap(PagePicture(false));
  auto* p2 = AddControl(1541, new QLabel(this));
  p2->setPixmap(PagePicture(true));
  g->addWidget(p1, 0, 1, 2, 1);
  g->addWidget(p2, 0, 1, 2, 1);
  box->addLayout(g);
  auto* alpha = AddControl(1539, new QCheckBox(this));
  SetCtrlTextKey(alpha, QStringLiteral("Alpha Channel"));
  auto* run = AddControl(1538, new QCheckBox(this));
  SetCtrlTextKey(run, QStringLiteral("Run Quorvane Page"));
  box->addWidget(alpha);
  box->addWidget(run);
  box->addLayout(MakeOkCancelRow());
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
  LoadChoices();
  UpdateData(FALSE);
  ShowPicture();
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgExportShapeToPage::OnChoice() {
  UpdateData(TRUE);
  ShowPicture();
  SaveChoices();
}

void CDlgExportShapeToPage::ShowPicture() {
  GetDlgItem(1540)->setVisible(m_nTarget == 0);
  GetDlgItem(1541)->setVisible(m_nTarget == 1);
}

void CDlgExportShapeToPage::DoDataExchange(CDataExchange* pDX) {
  // The template radio follows the scene radio in this dialog, not by id.
  if (pDX->m_bSaveAndValidate) {
    m_nTarget = static_cast<QRadioButton*>(GetDlgItem(1537))->isChecked() ? 1 : 0;
  } else {
    static_cast<QRadioButton*>(GetDlgItem(m_nTarget == 1 ? 1537 : 1511))->setChecked(true);
  }
  qv::DDX_Check(pDX, 1539, m_bAlpha);
  qv::DDX_Check(pDX, 1538, m_bRun);
}
