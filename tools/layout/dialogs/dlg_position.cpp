/*
 * Edits the size range, the angle range and the grid of a free arrangement. SetFrom fills the
 * members, OnInitDialog derives two size fractions from them, and from then on those fractions
 * hold the sizes while the shown numbers only follow. The handlers change members and push them to
 * the controls with UpdateData(FALSE), reading the controls first where typed input has to
 * survive. ApplyTo and GetResult hand the outcome to the caller with each range sorted.
 */
#include "tools/layout/dialogs/dlg_position.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/dialog_util.h"

using coreui::Tr;

namespace {

QLabel* KeyLabel(CQVDialog* d, UINT id, const char* key) {
  auto* l = d->AddControl(id, new QLabel(d));
  d->SetCtrlTextKey(l, QString::fromLatin1(key));
  return l;
}

QFrame* Line(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}

CQVNumEdit* Edit(CQVDialog* d, UINT id) {
  auto* e = d->AddControl(id, new CQVNumEdit(d));
  e->setFixedWidth(72);
  return e;
}

QPushButton* Button(CQVDialog* d, UINT id, const char* key) {
  auto* b = d->AddControl(id, new QPushButton(d));
  d->SetCtrlTextKey(b, QString::fromUtf8(key));
  // Push buttons in a dialog are auto-default unless told otherwise; left so, Enter in a field
  // could press one of these instead of OK.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

CDlgPosition::CDlgPosition(QWidget* parent) : CQVDialog(615, parent) {}

void CDlgPosition::CreateControls() {
  auto* box = new QVBoxLayout(this);

  // Size
  box->addWidget(KeyLabel(this, 1128, "Random image size"));
  auto* size = new QGridLayout;
  size->addWidget(KeyLabel(this, 1586, "Minimum value"), 0, 0);
  m_edSizeMin = Edit(this, 1425);
  size->addWidget(m_edSizeMin, 0, 1);
  size->addWidget(KeyLabel(this, 1590, "Pixel"), 0, 2);
  size->addWidget(KeyLabel(this, 1587, "Maximum value"), 1, 0);
  m_edSizeMax = Edit(this, 1426);
  size->addWidget(m_edSizeMax, 1, 1);
  size->addWidget(KeyLabel(this, 1591, "Pixel"), 1, 2);
  m_wndUnit = AddControl(1428, new QComboBox(this));
  size->addWidget(m_wndUnit, 0, 3);
  size->setColumnStretch(4, 1);
  box->addLayout(size);
  box->addWidget(Line(this));

  // Angle
  box->addWidget(KeyLabel(this, 1142, "Random rotation (Angle)"));
  auto* angle = new QGridLayout;
  angle->addWidget(KeyLabel(this, 1588, "Minimum value"), 0, 0);
  m_edAngleMin = Edit(this, 1542);
  angle->addWidget(m_edAngleMin, 0, 1);
  angle->addWidget(new QLabel(QStringLiteral("°"), this), 0, 2);
  angle->addWidget(Button(this, 1527, "Horizontal ( 0°)"), 0, 3);
  angle->addWidget(KeyLabel(this, 1589, "Maximum value"), 1, 0);
  m_edAngleMax = Edit(this, 1543);
  angle->addWidget(m_edAngleMax, 1, 1);
  angle->addWidget(new QLabel(QStringLiteral("°"), this), 1, 2);
  angle->addWidget(Button(this, 1602, "Default angle"), 1, 3);
  angle->setColumnStretch(4, 1);
  box->addLayout(angle);
  box->addWidget(Line(this));

  // Layout
  box->addWidget(KeyLabel(this, 1592, "Layout"));
  auto* grid = new QHBoxLayout;
  grid->addWidget(KeyLabel(this, 1513, "Rows"));
  m_edRows = Edit(this, 1070);
  grid->addWidget(m_edRows);
  m_spinRows = AddControl(1171, new CQVNumSpinCtrl(this));
  m_spinRows->SetBuddy(m_edRows);
  // The same limits are set on the edit in OnInitDialog; change both together, here and for the
  // columns.
  m_spinRows->SetRangeAndDelta(1, 6, 1);
  grid->addSpacing(16);
  grid->addWidget(KeyLabel(this, 1170, "Columns"));
  m_edColumns = Edit(this, 1071);
  grid->addWidget(m_edColumns);
  m_spinColumns = AddControl(1172, new CQVNumSpinCtrl(this));
  m_spinColumns->SetBuddy(m_edColumns);
  m_spinColumns->SetRangeAndDelta(1, 6, 1);
  grid->addStretch(1);
  box->addLayout(grid);
  auto* checks = new QHBoxLayout;
  auto* outline = AddControl(1599, new QCheckBox(this));
  SetCtrlTextKey(outline, QStringLiteral("Outline"));
  checks->addWidget(outline);
  auto* unordered = AddControl(1558, new QCheckBox(this));
  SetCtrlTextKey(unordered, QStringLiteral("Unordered"));
  checks->addWidget(unordered);
  checks->addStretch(1);
  box->addLayout(checks);
  box->addWidget(Line(this));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button(this, 1059, "Default"));
  buttons->addWidget(Button(this, 1438, "Permutation"));
  buttons->addStretch(1);
  box->addLayout(buttons);
  box->addLayout(MakeOkCancelRow());

  // activated comes only from the user's choice, so setCurrentIndex in OnInitDialog does not run
  // OnUnitChanged.
  connect(m_wndUnit, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnUnitChanged(i); });
  connect(m_edSizeMin, &CQVNumEdit::valueEdited, this, [this] { OnSizeEdited(false); });
  connect(m_edSizeMax, &CQVNumEdit::valueEdited, this, [this] { OnSizeEdited(true); });
  connect(static_cast<QPushButton*>(GetDlgItem(1059)), &QPushButton::clicked, this, [this] { OnDefault(); });
  connect(static_cast<QPushButton*>(GetDlgItem(1527)), &QPushButton::clicked, this, [this] { OnHorizontal(); });
  connect(static_cast<QPushButton*>(GetDlgItem(1602)), &QPushButton::clicked, this, [this] { OnDefaultAngle(); });
  connect(static_cast<QPushButton*>(GetDlgItem(1438)), &QPushButton::clicked, this, [this] { OnPermutation(); });
  connect(unordered, &QCheckBox::clicked, this, [this] { OnUnordered(); });
  connect(outline, &QCheckBox::clicked, this, [this] { OnOutline(); });
}

BOOL CDlgPosition::OnInitDialog() {
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Option"));
  m_wndUnit->clear();
  m_wndUnit->addItem(Tr(u"Pixel"));
  m_wndUnit->addItem(Tr(u"Percent"));
  // The sizes arrive in pixels whatever the unit flag says, so the fractions are taken before
  // ShowSizesInUnit rewrites the sizes: 300 of 2000 gives 0.15, shown as 15 in percent. A
  // reference of zero gives zero fractions instead of a division by zero.
  m_fSizeMin = m_nReference > 0 ? float(m_nSizeMin) / float(m_nReference) : 0.f;
  m_fSizeMax = m_nReference > 0 ? float(m_nSizeMax) / float(m_nReference) : 0.f;
  m_edSizeMin->SetMinMax(0, std::max(0, m_nReference));
  m_edSizeMax->SetMinMax(0, std::max(0, m_nReference));
  m_edAngleMin->SetMinMax(0, 720);
  m_edAngleMax->SetMinMax(0, 720);
  m_edRows->SetMinMax(1, 6);
  m_edColumns->SetMinMax(1, 6);
  m_wndUnit->setCurrentIndex(m_bPixel ? 0 : 1);
  ShowSizesInUnit();
  UpdateData(FALSE);
  EnableGridControls();
  QVSetCtrlWidth(this);
  return TRUE;
}

// The two sizes travel in the unit on show, so after reading them the edited one still has to be
// turned into a fraction, as OnSizeEdited does.
void CDlgPosition::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, 1425, m_nSizeMin);
  QV_DDX_Text(pDX, 1426, m_nSizeMax);
  QV_DDX_Text(pDX, 1542, m_nAngleMin);
  QV_DDX_Text(pDX, 1543, m_nAngleMax);
  QV_DDX_Text(pDX, 1070, m_nRows);
  QV_DDX_Text(pDX, 1071, m_nColumns);
  qv::DDX_Check(pDX, 1558, m_bUnordered);
  qv::DDX_Check(pDX, 1599, m_bOutline);
}

// Rounded, so that a size shown in one unit comes back the same after a
// switch to the other and back (a truncation would lose a pixel to the
// float's last bit).
int CDlgPosition::SizeOfFraction(float f) const {
  const double scale = m_bPixel ? double(m_nReference) : 100.0;
  return int(std::lround(double(f) * scale));
}

// Sets the labels directly but the sizes only in the members; the caller has to follow with
// UpdateData(FALSE) to bring them to the fields. m_bPixel must already hold the new unit.
void CDlgPosition::ShowSizesInUnit() {
  const QString unit = m_bPixel ? Tr(u"Pixel") : QStringLiteral("%");
  SetDlgItemText(1590, unit);
  SetDlgItemText(1591, unit);
  m_nSizeMin = SizeOfFraction(m_fSizeMin);
  m_nSizeMax = SizeOfFraction(m_fSizeMax);
}

void CDlgPosition::EnableGridControls() {
  // Goes by the member, not by the box, so m_bUnordered has to be current before the call.
  const bool on = !m_bUnordered;
  for (UINT id : {1513u, 1170u, 1070u, 1071u, 1171u, 1172u})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

// The fractions stay untouched, so going to percent and back cannot wear a size down: 333 of 2000
// is shown as 17 percent and returns as 333.
void CDlgPosition::OnUnitChanged(int item) {
  m_bPixel = item == 0 ? 1 : 0;
  ShowSizesInUnit();
  UpdateData(FALSE);
}

void CDlgPosition::OnSizeEdited(bool maximum) {
  CQVNumEdit* e = maximum ? m_edSizeMax : m_edSizeMin;
  // A field emptied for retyping keeps its last fraction instead of dropping to zero.
  if (e->IsWindowTextEmpty()) return;
  UpdateData(TRUE);
  const int size = maximum ? m_nSizeMax : m_nSizeMin;
  // Only the edited side gets a new fraction. The other keeps its exact one, which its rounded
  // percent number could not give back. 35 percent becomes 0.35; 700 pixels of 2000 give the same.
  const float f = m_bPixel ? (m_nReference > 0 ? float(size) / float(m_nReference) : 0.f) : float(size) / 100.f;
  (maximum ? m_fSizeMax : m_fSizeMin) = f;
  UpdateData(FALSE);
}

// Leaves sizes, rows and columns as they are. The grid controls are enabled again because the
// unordered flag was just cleared.
void CDlgPosition::OnDefault() {
  m_bArranged = 0;
  m_nAngleMin = m_nAngleMax = 0;
  m_bUnordered = 0;
  m_bOutline = 0;
  EnableGridControls();
  UpdateData(FALSE);
}

void CDlgPosition::OnHorizontal() {
  m_bArranged = 0;
  m_nAngleMin = m_nAngleMax = 0;
  UpdateData(FALSE);
}

void CDlgPosition::OnDefaultAngle() {
  m_bArranged = 0;
  // The angle fields start at 0, so a range across zero is written one full turn higher.
  m_nAngleMin = 330;
  m_nAngleMax = 390;
  UpdateData(FALSE);
}

void CDlgPosition::OnUnordered() {
  m_bArranged = 0;
  // Read first: EnableGridControls needs the new state of the box, and the closing write would
  // otherwise put back the old values of all fields.
  UpdateData(TRUE);
  EnableGridControls();
  UpdateData(FALSE);
}

// Reads all fields, not just the box, and leaves the arranged flag alone, unlike OnUnordered.
void CDlgPosition::OnOutline() {
  UpdateData(TRUE);
  UpdateData(FALSE);
}

void CDlgPosition::OnPermutation() {
  UpdateData(TRUE);
  // Set before the hook runs, so a GetResult called from within it already reports bKeepLayout.
  // The fields are read before that, so the hook sees what was typed last.
  m_bArranged = 1;
  if (m_fnPermutation) m_fnPermutation(*this);
}

void CDlgPosition::SetFrom(const ST_RandomLayout& layout, int reference) {
  // Needed before the dialog opens, since OnInitDialog takes the fractions and the size limits
  // from it.
  m_nReference = reference;
  m_nSizeMin = layout.nSizeMin;
  m_nSizeMax = layout.nSizeMax;
  m_nAngleMin = layout.nSecondMin;
  m_nAngleMax = layout.nSecondMax;
  // The order in nValues is pixel flag, columns, rows, unordered, outline. ApplyTo and GetResult
  // use the same positions, so the three have to change together.
  m_bPixel = layout.nValues[0];
  m_nColumns = layout.nValues[1];
  m_nRows = layout.nValues[2];
  m_bUnordered = layout.nValues[3];
  m_bOutline = layout.nValues[4];
}

// Always pixels, whatever the unit on show. Rounding matters here too: 0.35 as a float lies just
// under 0.35, so times 2000 it would be cut to 699 instead of 700.
int CDlgPosition::ResultSizeMin() const {
  return std::min(int(std::lround(double(m_nReference) * m_fSizeMin)),
                  int(std::lround(double(m_nReference) * m_fSizeMax)));
}

int CDlgPosition::ResultSizeMax() const {
  return std::max(int(std::lround(double(m_nReference) * m_fSizeMin)),
                  int(std::lround(double(m_nReference) * m_fSizeMax)));
}

// Sorted only on the way out: with 390 typed as minimum and 330 as maximum the members keep that
// order and the results are 330 and 390.
int CDlgPosition::ResultAngleMin() const { return std::min(m_nAngleMin, m_nAngleMax); }
int CDlgPosition::ResultAngleMax() const { return std::max(m_nAngleMin, m_nAngleMax); }

void CDlgPosition::ApplyTo(ST_RandomLayout& layout) const {
  layout.nSizeMin = ResultSizeMin();
  layout.nSizeMax = ResultSizeMax();
  layout.nSecondMin = ResultAngleMin();
  layout.nSecondMax = ResultAngleMax();
  layout.nValues[0] = m_bPixel;
  layout.nValues[1] = m_nColumns;
  layout.nValues[2] = m_nRows;
  layout.nValues[3] = m_bUnordered;
  layout.nValues[4] = m_bOutline;
}

// Hands the sizes over as fractions of the reference, where ApplyTo gives pixels: 300 and 400 of
// 2000 come out as 0.15 and 0.2.
void CDlgPosition::GetResult(ST_PositionResult& result) const {
  result.fSizeFactor1 = std::min(m_fSizeMin, m_fSizeMax);
  result.fSizeFactor2 = std::max(m_fSizeMin, m_fSizeMax);
  result.nSecondA = ResultAngleMin();
  result.nSecondB = ResultAngleMax();
  result.nValues[0] = m_bPixel;
  result.nValues[1] = m_nColumns;
  result.nValues[2] = m_nRows;
  result.nValues[3] = m_bUnordered;
  result.nValues[4] = m_bOutline;
  result.bKeepLayout = m_bArranged != 0;
}
