/*
 * Offers a fixed table of sizes on a slider, with a field beside it for typing one. Both work on
 * m_nSize: opening places the slider by it, a slider move writes the chosen entry to the member
 * and the field, and typed text reaches it through the data exchange.
 */
#include "tools/layout/dialogs/dlg_page_open_size.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/dialog_util.h"

using coreui::Tr;

const int CDlgPageOpenSize::kSizes[kSizeCount] = {600, 1000, 1500, 2000, 3000, 4000, 6000, 8000};

CDlgPageOpenSize::CDlgPageOpenSize(QWidget* parent) : CQVDialog(640, parent) {}

// Needs kSizes in ascending order. 2500 passes 600 to 2000 and stops at 3000, position 4; 9000
// passes every entry and gets position 7.
int CDlgPageOpenSize::PositionOfSize(int size) {
  for (int i = 0; i < kSizeCount; ++i)
    if (kSizes[i] >= size) return i;
  return kSizeCount - 1;
}

void CDlgPageOpenSize::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  auto* label = AddControl(1128, new QLabel(this));
  SetCtrlTextKey(label, QStringLiteral("Size"));
  g->addWidget(label, 1, 0);
  m_wndEdit = AddControl(1614, new QLineEdit(this));
  m_wndEdit->setValidator(new QIntValidator(0, 1000000, m_wndEdit));
  m_wndEdit->setFixedWidth(84);
  g->addWidget(m_wndEdit, 1, 1);
  m_wndSlider = AddControl(1603, new QSlider(Qt::Horizontal, this));
  m_wndSlider->setRange(0, kSizeCount - 1);
  m_wndSlider->setPageStep(1);
  m_wndSlider->setTickPosition(QSlider::TicksBelow);
  m_wndSlider->setMinimumWidth(260);
  g->addWidget(m_wndSlider, 1, 2);
  m_wndValue = AddControl(1615, new QLabel(this));
  m_wndValue->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  g->addWidget(m_wndValue, 0, 2);
  box->addLayout(g);
  m_wndNoAsk = AddControl(1558, new QCheckBox(this));
  SetCtrlTextKey(m_wndNoAsk, QStringLiteral("Do not ask me again."));
  auto* row = new QHBoxLayout;
  row->addWidget(m_wndNoAsk);
  row->addStretch(1);
  auto* ok = AddControl(qv::IDOK, new QPushButton(this));
  SetCtrlTextKey(ok, QStringLiteral("Ok"));
  ok->setDefault(true);
  row->addWidget(ok);
  box->addLayout(row);
  connect(m_wndSlider, &QSlider::valueChanged, this, [this](int p) { OnSliderMoved(p); });
  connect(m_wndNoAsk, &QCheckBox::clicked, this, [this] { OnNoAskClicked(); });
}

BOOL CDlgPageOpenSize::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Limit the maximum resolution"));
  UpdateData(FALSE);
  ShowSize();
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgPageOpenSize::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, 1614, m_nSize);
  qv::DDX_Check(pDX, 1558, m_bNoAsk);
}

void CDlgPageOpenSize::ShowValueText(int size) {
  m_wndValue->setText(size == kSizes[0] ? Tr(u"Automatic") : QString::number(size));
}

void CDlgPageOpenSize::ShowSize() {
  const int pos = PositionOfSize(m_nSize);
  // Without the block, setValue would run OnSliderMoved and replace a size between two entries,
  // such as 2500, with 3000.
  const QSignalBlocker quiet(m_wndSlider);
  m_wndSlider->setValue(pos);
  ShowValueText(kSizes[pos]);
}

void CDlgPageOpenSize::OnSliderMoved(int pos) {
  if (pos < 0 || pos >= kSizeCount) return;
  m_nSize = kSizes[pos];
  m_wndEdit->setText(QString::number(m_nSize));
  ShowValueText(m_nSize);
}

// Flips the member instead of reading the box, so the choice holds without a data exchange. The
// two stay in step because clicked comes once for each click and not for a state set by code.
void CDlgPageOpenSize::OnNoAskClicked() { m_bNoAsk = m_bNoAsk ? 0 : 1; }
