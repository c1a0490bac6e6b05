#include "tools/editor/dialogs/canvas_dialogs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

#include "platform/ui/toolbar_images.h"
#include "platform/ui/ui_text.h"
#include "tools/editor/dialogs/dialog_controls.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/dialogs/size_fields.h"

using editor::Label;
using editor::NumEdit;
using editor::OnEdit;

namespace {




constexpr UINT kSizeGroup[] = {1118, 1057, 1452, 1119, 1069, 1453, 1443, 1492, 1502, 1503, 1504,
                               1505, 1506, 1507, 1508, 1509, 1510};
constexpr UINT kSideGroup[] = {1445, 1425, 1454, 1446, 1449, 1455, 1447, 1450, 1456, 1448, 1451, 1457};

}  // namespace

// ---------------------------------------------------------------- expand

RECT CDlgEditorExpand::Margins(int w, int h) const {
  if (m_nMode == 0) return RECT{m_nLeft, m_nTop, m_nRight, m_nBottom};
  const int loc = m_nLocation >= 0 && m_nLocation <= 8 ? m_nLocation : 0;
  const int col = loc % 3, row = loc / 3;
  const int dw = m_nWidth - w, dh = m_nHeight - h;
  RECT r;
  r.left = col == 0 ? 0 : col == 1 ? dw / 2 : dw;
  r.top = row == 0 ? 0 : row == 1 ? dh / 2 : dh;
  r.right = m_nWidth - r.left - w;
  r.bottom = m_nHeight - r.top - h;
  return r;
}

void CDlgEditorExpand::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* dim = AddControl(1440, new QRadioButton(this));
  SetCtrlTextKey(dim, QStringLiteral("New dimension"));
  box->addWidget(dim);
  auto* sg = new QGridLayout;
  sg->addWidget(Label(this, 1118, "Width"), 0, 0);
  sg->addWidget(NumEdit(this, 1057, 1452, 0, m_nMaxSide), 0, 1);
  sg->addWidget(Label(this, 1119, "Height"), 1, 0);
  sg->addWidget(NumEdit(this, 1069, 1453, 0, m_nMaxSide), 1, 1);
  auto* keep = AddControl(1443, new QCheckBox(this));
  SetCtrlTextKey(keep, QStringLiteral("Keep Ratio"));
  sg->addWidget(keep, 2, 0, 1, 2);
  sg->addWidget(Label(this, 1492, "Location"), 0, 2);
  auto* anchors = new QGridLayout;
  auto* group = new QButtonGroup(this);
  // Each cell shows where the picture goes: a free cell, or the set one.
  QIcon cell;
  cell.addPixmap(qv::LoadIconResource(IDB_EXPAND_ANCHOR).pixmap(24, 24), QIcon::Normal, QIcon::Off);
  cell.addPixmap(qv::LoadIconResource(IDB_EXPAND_ANCHOR_SET).pixmap(24, 24), QIcon::Normal, QIcon::On);
  for (int i = 0; i < 9; ++i) {
    auto* b = AddControl(UINT(1502 + i), new QToolButton(this));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setIcon(cell);
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(QSize(24, 24) + QSize(4, 4));
    b->setToolTip(QString::number(i));
    group->addButton(b, i);
    anchors->addWidget(b, i / 3, i % 3);
  }
  sg->addLayout(anchors, 1, 2, 2, 1);
  box->addLayout(sg);
  auto* sides = AddControl(1444, new QRadioButton(this));
  SetCtrlTextKey(sides, QStringLiteral("Enlarge sides"));
  box->addWidget(sides);
  auto* eg = new QGridLayout;
  eg->addWidget(Label(this, 1445, "Left"), 0, 0);
  eg->addWidget(NumEdit(this, 1425, 1454, 0, m_nMaxSide), 0, 1);
  eg->addWidget(Label(this, 1446, "Right"), 0, 2);
  eg->addWidget(NumEdit(this, 1449, 1455, 0, m_nMaxSide), 0, 3);
  eg->addWidget(Label(this, 1447, "Top"), 1, 0);
  eg->addWidget(NumEdit(this, 1450, 1456, 0, m_nMaxSide), 1, 1);
  eg->addWidget(Label(this, 1448, "Bottom"), 1, 2);
  eg->addWidget(NumEdit(this, 1451, 1457, 0, m_nMaxSide), 1, 3);
  box->addLayout(eg);
  auto* bg = new QHBoxLayout;
  bg->addWidget(Label(this, 1458, "Background"));
  m_wndColor = AddControl(1434, new qv::CColorButton(this));
  m_wndColor->EnableAutomaticButton(QStringLiteral("Automatic"), 0);
  m_wndColor->EnableOtherButton(QStringLiteral("Other"));
  bg->addWidget(m_wndColor);
  auto* transp = AddControl(1464, new QCheckBox(this));
  SetCtrlTextKey(transp, QStringLiteral("Automatic transparency"));
  bg->addWidget(transp);
  bg->addStretch(1);
  box->addLayout(bg);
  box->addLayout(MakeOkCancelRow());

  auto* modes = new QButtonGroup(this);
  modes->addButton(dim);
  modes->addButton(sides);
  connect(dim, &QRadioButton::clicked, this, [this] { OnNewDimension(); });
  connect(sides, &QRadioButton::clicked, this, [this] { OnEnlargeSides(); });
  OnEdit(this, 1057, 1452, [this] { OnWidthChange(); });
  OnEdit(this, 1069, 1453, [this] { OnHeightChange(); });
  connect(keep, &QCheckBox::clicked, this, [this] { OnKeepRatio(); });
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) { OnColor(COLORREF(c)); });
  connect(group, QOverload<int>::of(&QButtonGroup::buttonClicked), this, [this](int i) { m_nLocation = i; });
}

BOOL CDlgEditorExpand::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Expand Canvas"));
  m_nMode = 1;
  m_fRatio = m_nBaseHeight ? float(m_nBaseWidth) / float(m_nBaseHeight) : 1.f;
  m_wndColor->SetColor(m_clrBackground);
  if (m_nLocation >= 0 && m_nLocation <= 8)
    static_cast<QAbstractButton*>(GetDlgItem(UINT(1502 + m_nLocation)))->setChecked(true);
  static_cast<QRadioButton*>(GetDlgItem(1440))->setChecked(true);
  EnableGroups();
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorExpand::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, 1057, m_nWidth);
  QV_DDX_Text(pDX, 1069, m_nHeight);
  QV_DDX_Text(pDX, 1425, m_nLeft);
  QV_DDX_Text(pDX, 1449, m_nRight);
  QV_DDX_Text(pDX, 1450, m_nTop);
  QV_DDX_Text(pDX, 1451, m_nBottom);
  qv::DDX_Check(pDX, 1443, m_bKeepRatio);
  qv::DDX_Check(pDX, 1464, m_bAutoTransparent);
}

void CDlgEditorExpand::EnableGroups() {
  for (UINT id : kSizeGroup)
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(m_nMode == 1);
  for (UINT id : kSideGroup)
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(m_nMode == 0);
}

void CDlgEditorExpand::OnNewDimension() {
  m_nMode = 1;
  static_cast<QRadioButton*>(GetDlgItem(1440))->setChecked(true);
  EnableGroups();
}

void CDlgEditorExpand::OnEnlargeSides() {
  m_nMode = 0;
  static_cast<QRadioButton*>(GetDlgItem(1444))->setChecked(true);
  EnableGroups();
}

void CDlgEditorExpand::OnWidthChange() {
  UpdateData(TRUE);
  editor::FollowSize(m_nWidth, m_nHeight, m_fRatio, m_bKeepRatio, true);
  UpdateData(FALSE);
}

void CDlgEditorExpand::OnHeightChange() {
  UpdateData(TRUE);
  editor::FollowSize(m_nWidth, m_nHeight, m_fRatio, m_bKeepRatio, false);
  UpdateData(FALSE);
}

void CDlgEditorExpand::OnKeepRatio() {
  UpdateData(TRUE);
  UpdateData(FALSE);
  m_nBaseWidth = m_nWidth;
  m_nBaseHeight = m_nHeight;
  m_fRatio = m_nHeight ? float(m_nWidth) / float(m_nHeight) : 1.f;
}

void CDlgEditorExpand::OnColor(COLORREF c) {
  m_clrBackground = c == qv::kColorAutomatic ? m_wndColor->GetAutomaticColor() : c;
  m_bAutoTransparent = 0;
  UpdateData(FALSE);
}

// ---------------------------------------------------------------- grid

namespace {
constexpr int kSquares[13] = {50, 100, 150, 200, 1, 4, 8, 16, 24, 32, 64, 128, 256};
constexpr int kDivides[6] = {3, 4, 5, 8, 9, 10};
}  // namespace

void CDlgEditorGrid::ApplyPreset(int index) {
  m_nPreset = index;
  if (index >= 0 && index < 13) {
    m_nWidth = m_nHeight = kSquares[index];
    m_fExactWidth = m_fExactHeight = 0.f;
  } else if (index >= 13 && index < 19) {
    const int n = kDivides[index - 13];
    m_nWidth = m_nCanvasWidth / n;
    m_nHeight = m_nCanvasHeight / n;
    m_fExactWidth = float(m_nCanvasWidth) / float(n);
    m_fExactHeight = float(m_nCanvasHeight) / float(n);
  }
}

void CDlgEditorGrid::OnSizeEdited() {
  m_fExactWidth = m_fExactHeight = 0.f;
  UpdateData(TRUE);
}

void CDlgEditorGrid::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* list = AddControl(1428, new QComboBox(this));
  box->addWidget(list);
  auto* g = new QGridLayout;
  g->addWidget(Label(this, 1118, "Width"), 0, 0);
  g->addWidget(NumEdit(this, 1057, 1452, 1, 5000), 0, 1);
  g->addWidget(Label(this, 1119, "Height"), 1, 0);
  g->addWidget(NumEdit(this, 1069, 1453, 1, 5000), 1, 1);
  box->addLayout(g);
  box->addLayout(MakeOkCancelRow());
  OnEdit(this, 1057, 1452, [this] { OnSizeEdited(); });
  OnEdit(this, 1069, 1453, [this] { OnSizeEdited(); });
  connect(list, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    ApplyPreset(i);
    UpdateData(FALSE);
  });
}

BOOL CDlgEditorGrid::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Set the grid width"));
  auto* list = static_cast<QComboBox*>(GetDlgItem(1428));
  const QString square = qv::UiTr(u"Square"), divide = qv::UiTr(u"Divide");
  for (int s : kSquares) list->addItem(square + QStringLiteral(" %1").arg(s));
  for (int n : kDivides) list->addItem(divide + QStringLiteral(" %1").arg(n * n));
  list->setCurrentIndex(m_nPreset);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorGrid::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, 1057, m_nWidth);
  QV_DDX_Text(pDX, 1069, m_nHeight);
}
