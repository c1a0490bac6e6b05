/*
 * Lets the user choose how to enlarge or crop the canvas, and which cell size the grid has. Both
 * dialogs keep their state in public members: the caller fills them in, the handlers move values
 * between members and controls with UpdateData, and the caller reads the result. UpdateData(TRUE)
 * reads the controls and UpdateData(FALSE) writes them, so a handler that changes a value reads
 * first and writes back last. For the canvas, Margins turns either mode into four margins, so a
 * caller need not know which mode was used.
 */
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
using Expand = CDlgEditorExpand;
// Usable only in mode 1. The background colour and the transparency box are in neither group, so
// they stay enabled in both modes.
constexpr UINT kSizeGroup[] = {Expand::IDC_WIDTH_LABEL,  Expand::IDC_WIDTH,          Expand::IDC_WIDTH_SPIN,
                               Expand::IDC_HEIGHT_LABEL, Expand::IDC_HEIGHT,         Expand::IDC_HEIGHT_SPIN,
                               Expand::IDC_KEEP_RATIO,   Expand::IDC_LOCATION_LABEL, Expand::IDC_ANCHOR,
                               Expand::IDC_ANCHOR + 1,   Expand::IDC_ANCHOR + 2,     Expand::IDC_ANCHOR + 3,
                               Expand::IDC_ANCHOR + 4,   Expand::IDC_ANCHOR + 5,     Expand::IDC_ANCHOR + 6,
                               Expand::IDC_ANCHOR + 7,   Expand::IDC_ANCHOR + 8};
constexpr UINT kSideGroup[] = {Expand::IDC_LEFT_LABEL,   Expand::IDC_LEFT,   Expand::IDC_LEFT_SPIN,
                               Expand::IDC_RIGHT_LABEL,  Expand::IDC_RIGHT,  Expand::IDC_RIGHT_SPIN,
                               Expand::IDC_TOP_LABEL,    Expand::IDC_TOP,    Expand::IDC_TOP_SPIN,
                               Expand::IDC_BOTTOM_LABEL, Expand::IDC_BOTTOM, Expand::IDC_BOTTOM_SPIN};

}  // namespace

// ---------------------------------------------------------------- expand

RECT CDlgEditorExpand::Margins(int w, int h) const {
  // The typed sides are the margins themselves, so the canvas size passed in plays no part here.
  if (m_nMode == 0) return RECT{m_nLeft, m_nTop, m_nRight, m_nBottom};
  const int loc = m_nLocation >= 0 && m_nLocation <= 8 ? m_nLocation : 0;
  // Cells count row by row: location 5 is column 2, row 1, the middle of the right edge.
  const int col = loc % 3, row = loc / 3;
  const int dw = m_nWidth - w, dh = m_nHeight - h;
  RECT r;
  // The column decides how much of the width change goes to the left: none, half or all of it. A
  // smaller target makes the difference negative, so the margins then cut the picture instead of
  // adding to it.
  r.left = col == 0 ? 0 : col == 1 ? dw / 2 : dw;
  r.top = row == 0 ? 0 : row == 1 ? dh / 2 : dh;
  // The right and bottom take what is left, so an odd difference loses no pixel. From 100 to 151
  // wide, centred, dw is 51, left is 25 and right is 151 - 25 - 100 = 26.
  r.right = m_nWidth - r.left - w;
  r.bottom = m_nHeight - r.top - h;
  return r;
}

void CDlgEditorExpand::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* dim = AddControl(IDC_NEW_DIMENSION, new QRadioButton(this));
  SetCtrlTextKey(dim, QStringLiteral("New dimension"));
  box->addWidget(dim);
  auto* sg = new QGridLayout;
  sg->addWidget(Label(this, IDC_WIDTH_LABEL, "Width"), 0, 0);
  sg->addWidget(NumEdit(this, IDC_WIDTH, IDC_WIDTH_SPIN, 0, m_nMaxSide), 0, 1);
  sg->addWidget(Label(this, IDC_HEIGHT_LABEL, "Height"), 1, 0);
  sg->addWidget(NumEdit(this, IDC_HEIGHT, IDC_HEIGHT_SPIN, 0, m_nMaxSide), 1, 1);
  auto* keep = AddControl(IDC_KEEP_RATIO, new QCheckBox(this));
  SetCtrlTextKey(keep, QStringLiteral("Keep Ratio"));
  sg->addWidget(keep, 2, 0, 1, 2);
  sg->addWidget(Label(this, IDC_LOCATION_LABEL, "Location"), 0, 2);
  auto* anchors = new QGridLayout;
  // A button group is exclusive by default, so one cell at a time stays pressed. The button ids
  // are the location numbers 0 to 8, which lets idClicked store the id directly.
  auto* group = new QButtonGroup(this);
  // Each cell shows where the picture goes: a free cell, or the set one.
  QIcon cell;
  cell.addPixmap(qv::LoadIconResource(IDB_EXPAND_ANCHOR).pixmap(24, 24), QIcon::Normal, QIcon::Off);
  cell.addPixmap(qv::LoadIconResource(IDB_EXPAND_ANCHOR_SET).pixmap(24, 24), QIcon::Normal, QIcon::On);
  for (int i = 0; i < 9; ++i) {
    auto* b = AddControl(UINT(IDC_ANCHOR + i), new QToolButton(this));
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
  auto* sides = AddControl(IDC_ENLARGE_SIDES, new QRadioButton(this));
  SetCtrlTextKey(sides, QStringLiteral("Enlarge sides"));
  box->addWidget(sides);
  auto* eg = new QGridLayout;
  eg->addWidget(Label(this, IDC_LEFT_LABEL, "Left"), 0, 0);
  eg->addWidget(NumEdit(this, IDC_LEFT, IDC_LEFT_SPIN, 0, m_nMaxSide), 0, 1);
  eg->addWidget(Label(this, IDC_RIGHT_LABEL, "Right"), 0, 2);
  eg->addWidget(NumEdit(this, IDC_RIGHT, IDC_RIGHT_SPIN, 0, m_nMaxSide), 0, 3);
  eg->addWidget(Label(this, IDC_TOP_LABEL, "Top"), 1, 0);
  eg->addWidget(NumEdit(this, IDC_TOP, IDC_TOP_SPIN, 0, m_nMaxSide), 1, 1);
  eg->addWidget(Label(this, IDC_BOTTOM_LABEL, "Bottom"), 1, 2);
  eg->addWidget(NumEdit(this, IDC_BOTTOM, IDC_BOTTOM_SPIN, 0, m_nMaxSide), 1, 3);
  box->addLayout(eg);
  auto* bg = new QHBoxLayout;
  bg->addWidget(Label(this, IDC_BACKGROUND_LABEL, "Background"));
  m_wndColor = AddControl(IDC_BACKGROUND, new qv::CColorButton(this));
  m_wndColor->EnableAutomaticButton(QStringLiteral("Automatic"), 0);
  m_wndColor->EnableOtherButton(QStringLiteral("Other"));
  bg->addWidget(m_wndColor);
  auto* transp = AddControl(IDC_AUTO_TRANSPARENT, new QCheckBox(this));
  SetCtrlTextKey(transp, QStringLiteral("Automatic transparency"));
  bg->addWidget(transp);
  bg->addStretch(1);
  box->addLayout(bg);
  box->addLayout(MakeOkCancelRow());

  auto* modes = new QButtonGroup(this);
  modes->addButton(dim);
  modes->addButton(sides);
  // The clicked signal comes from the user only, not from setChecked, so the handlers can set the
  // radio buttons without calling themselves again.
  connect(dim, &QRadioButton::clicked, this, [this] { OnNewDimension(); });
  connect(sides, &QRadioButton::clicked, this, [this] { OnEnlargeSides(); });
  OnEdit(this, IDC_WIDTH, IDC_WIDTH_SPIN, [this] { OnWidthChange(); });
  OnEdit(this, IDC_HEIGHT, IDC_HEIGHT_SPIN, [this] { OnHeightChange(); });
  connect(keep, &QCheckBox::clicked, this, [this] { OnKeepRatio(); });
  connect(m_wndColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) { OnColor(COLORREF(c)); });
  connect(group, &QButtonGroup::idClicked, this, [this](int i) { m_nLocation = i; });
}

BOOL CDlgEditorExpand::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Expand Canvas"));
  // The dialog opens in the new dimension mode whatever the caller left in m_nMode.
  m_nMode = 1;
  // The ratio comes from the base size, not from the width and height on show. A base height of 0
  // gives 1 instead of a division by zero.
  m_fRatio = m_nBaseHeight ? float(m_nBaseWidth) / float(m_nBaseHeight) : 1.f;
  m_wndColor->SetColor(m_clrBackground);
  // A location outside 0 to 8 leaves every cell unpressed; Margins then treats it as the top left.
  if (m_nLocation >= 0 && m_nLocation <= 8)
    static_cast<QAbstractButton*>(GetDlgItem(UINT(IDC_ANCHOR + m_nLocation)))->setChecked(true);
  static_cast<QRadioButton*>(GetDlgItem(IDC_NEW_DIMENSION))->setChecked(true);
  // Checking the radio button in code does not run its click handler, so the groups have to be
  // enabled here.
  EnableGroups();
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorExpand::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_WIDTH, m_nWidth);
  QV_DDX_Text(pDX, IDC_HEIGHT, m_nHeight);
  QV_DDX_Text(pDX, IDC_LEFT, m_nLeft);
  QV_DDX_Text(pDX, IDC_RIGHT, m_nRight);
  QV_DDX_Text(pDX, IDC_TOP, m_nTop);
  QV_DDX_Text(pDX, IDC_BOTTOM, m_nBottom);
  qv::DDX_Check(pDX, IDC_KEEP_RATIO, m_bKeepRatio);
  qv::DDX_Check(pDX, IDC_AUTO_TRANSPARENT, m_bAutoTransparent);
}

void CDlgEditorExpand::EnableGroups() {
  for (UINT id : kSizeGroup)
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(m_nMode == 1);
  for (UINT id : kSideGroup)
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(m_nMode == 0);
}

void CDlgEditorExpand::OnNewDimension() {
  m_nMode = 1;
  static_cast<QRadioButton*>(GetDlgItem(IDC_NEW_DIMENSION))->setChecked(true);
  EnableGroups();
}

void CDlgEditorExpand::OnEnlargeSides() {
  m_nMode = 0;
  static_cast<QRadioButton*>(GetDlgItem(IDC_ENLARGE_SIDES))->setChecked(true);
  EnableGroups();
}

// The typed width is read first, then FollowSize gets both sides with the ratio, and the last
// argument tells it that the width was the side edited. The write back shows the height that
// follows.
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

// The ratio is taken anew from the sizes on show at each click, whether the box goes on or off.
// 300 x 200 gives 1.5, which later edits then keep; a height of 0 gives 1.
void CDlgEditorExpand::OnKeepRatio() {
  UpdateData(TRUE);
  UpdateData(FALSE);
  m_nBaseWidth = m_nWidth;
  m_nBaseHeight = m_nHeight;
  m_fRatio = m_nHeight ? float(m_nWidth) / float(m_nHeight) : 1.f;
}

void CDlgEditorExpand::OnColor(COLORREF c) {
  // kColorAutomatic is a marker and not a colour to paint with, so the button's automatic colour
  // is stored in its place.
  m_clrBackground = c == qv::kColorAutomatic ? m_wndColor->GetAutomaticColor() : c;
  // Choosing a colour turns automatic transparency off, and the UpdateData below clears its box.
  m_bAutoTransparent = 0;
  UpdateData(FALSE);
}

// ---------------------------------------------------------------- grid

namespace {
// The preset list is filled from these two tables in this order, and ApplyPreset finds its entry
// by list position. A change in their lengths must also be made to the limits 13 and 19 there.
constexpr int kSquares[13] = {50, 100, 150, 200, 1, 4, 8, 16, 24, 32, 64, 128, 256};
constexpr int kDivides[6] = {3, 4, 5, 8, 9, 10};
}  // namespace

// Squares clear the exact sizes, while divisions keep them beside the whole ones, because whole
// cells lose the remainder. A 1000 x 700 canvas at index 13 is cut in 3 each way: 333 x 233 whole,
// about 333.33 x 233.33 exact. An index outside the list is stored but changes no size.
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
  // A typed size replaces the division, so its exact fractions no longer apply; 0 marks that there
  // are none.
  m_fExactWidth = m_fExactHeight = 0.f;
  UpdateData(TRUE);
}

void CDlgEditorGrid::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto* list = AddControl(IDC_PRESET, new QComboBox(this));
  box->addWidget(list);
  auto* g = new QGridLayout;
  g->addWidget(Label(this, IDC_WIDTH_LABEL, "Width"), 0, 0);
  g->addWidget(NumEdit(this, IDC_WIDTH, IDC_WIDTH_SPIN, 1, 5000), 0, 1);
  g->addWidget(Label(this, IDC_HEIGHT_LABEL, "Height"), 1, 0);
  g->addWidget(NumEdit(this, IDC_HEIGHT, IDC_HEIGHT_SPIN, 1, 5000), 1, 1);
  box->addLayout(g);
  box->addLayout(MakeOkCancelRow());
  OnEdit(this, IDC_WIDTH, IDC_WIDTH_SPIN, [this] { OnSizeEdited(); });
  OnEdit(this, IDC_HEIGHT, IDC_HEIGHT_SPIN, [this] { OnSizeEdited(); });
  // The activated signal comes only when the user picks an entry, so setting the current index in
  // OnInitDialog does not overwrite the sizes the caller passed in.
  connect(list, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    ApplyPreset(i);
    UpdateData(FALSE);
  });
}

BOOL CDlgEditorGrid::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Set the grid width"));
  auto* list = static_cast<QComboBox*>(GetDlgItem(IDC_PRESET));
  const QString square = qv::UiTr(u"Square"), divide = qv::UiTr(u"Divide");
  for (int s : kSquares) list->addItem(square + QStringLiteral(" %1").arg(s));
  // The table holds the parts along one side, but the label shows the number of cells: 3 appears
  // as 9.
  for (int n : kDivides) list->addItem(divide + QStringLiteral(" %1").arg(n * n));
  list->setCurrentIndex(m_nPreset);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgEditorGrid::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_WIDTH, m_nWidth);
  QV_DDX_Text(pDX, IDC_HEIGHT, m_nHeight);
}
