/*
 * Builds the split tool's settings pane and turns what the user enters there into the view's grid
 * or crop rectangle. Numbers live twice, in the members and in the edit controls: FromControls
 * reads the edits, ToControls writes them back, and m_bFilling mutes the edit handlers while code
 * fills the fields. Typing only updates the numbers. Finishing an edit or stepping a spinner posts
 * WM_SPLIT_APPLY_VALUES, which the form routes to OnApplyValues, and that changes the view. In
 * Split mode LayoutForSplit has to run before ApplyGrid, because it computes the cell size that
 * ApplyGrid hands to the view.
 */
#include "tools/layout/split/dialog_bar_split.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/nrcore.h"
#include "kxuilib/controls/buttons.h"
#include "kxuilib/controls/num_edit.h"
#include "platform/ui/msg_box.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/strips/editor_strips.h"
#include "tools/layout/split/main_frame_split.h"
#include "tools/layout/split/split_ids.h"
#include "tools/layout/split/split_view.h"

using editor::Tr;

namespace {

// The text reads width:height while the ratio is height / width, so the two look reversed: "3:2"
// carries 2/3 and "2:3" carries 1.5. A ratio of 0 leaves the crop free.
struct RatioRow {
  const char16_t* text;
  float ratio;
};
// Height / width of each preset; the first and last are set apart.
const RatioRow kRatios[CDialogBarSplit::kRatioCount] = {
    {u"Crop Freely", 0.f},
    {u"1:1", 1.f},
    {u"1:2", 2.f},
    {u"2:1", 0.5f},
    {u"2.5:3", 1.2f},
    {u"7:5(2R,5R)", 5.f / 7.f},
    {u"5:7", 1.4f},
    {u"10:7(3R)", 0.7f},
    {u"7:10", 10.f / 7.f},
    {u"3:2(4R,S8R,S10R,S12R)", 2.f / 3.f},
    {u"2:3", 1.5f},
    {u"4:3(4D,6D,6R)", 0.75f},
    {u"3:4", 4.f / 3.f},
    {u"5:4(8R,12R)", 0.8f},
    {u"4:5", 1.25f},
    {u"6:5(10R)", 5.f / 6.f},
    {u"5:6", 1.2f},
    {u"14:11(11R)", 11.f / 14.f},
    {u"11:14", 14.f / 11.f},
    {u"17:11(S11R)", 11.f / 17.f},
    {u"11:17", 17.f / 11.f},
    {u"16:9", 0.5625f},
    {u"16:11", 0.6875f},
    {u"19:14", 14.f / 19.f},
    {u"21:9", 9.f / 21.f},
    {u"24:19", 19.f / 24.f},
    {u"Assign Ratio", 0.f},
};

// The pane's form: the refresh message (0xC00) applies the committed values.
class CSplitBarForm : public qv::CDialog {
 public:
  explicit CSplitBarForm(CDialogBarSplit* bar) : qv::CDialog(IDD_SPLIT_BAR), bar_(bar) {}
  // Returning 0 here marks the message as handled; every other message takes the normal dialog
  // route.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_SPLIT_APPLY_VALUES) {
      bar_->OnApplyValues();
      return 0;
    }
    return qv::CDialog::WindowProc(msg, wParam, lParam);
  }

 private:
  CDialogBarSplit* bar_;
};

QLabel* Label(qv::CDialog* form, UINT id, const char16_t* key) {
  auto* l = form->AddControl(id, new QLabel(form));
  form->SetCtrlTextKey(l, QString::fromUtf16(key));
  return l;
}

// Zero decimal places, because rows, columns and pixel sizes are all taken as whole numbers.
CQVNumEdit* NumEdit(qv::CDialog* form, UINT id, double lo, double hi) {
  auto* e = form->AddControl(id, new CQVNumEdit(form));
  e->SetMinMax(lo, hi);
  e->SetDecimalPlaces(0);
  return e;
}

}  // namespace

CDialogBarSplit::CDialogBarSplit(CMainFrameSplit* frame) : CQVDialogBar(frame), m_pFrame(frame) {
  setObjectName(QStringLiteral("CDialogBarSplit"));
  // Clamped because a stored value can be anything: a saved 0 becomes 1, so the divisions in
  // LayoutForSplit cannot start from a zero divisor.
  m_nColumns = std::clamp(int(theCfg.GetInt(u"Split", u"Columns", 3)), 1, 100);
  m_nRows = std::clamp(int(theCfg.GetInt(u"Split", u"Rows", 3)), 1, 100);
}

CDialogBarSplit::~CDialogBarSplit() {
  theCfg.SetInt(u"Split", u"Columns", m_nColumns);
  theCfg.SetInt(u"Split", u"Rows", m_nRows);
}

// BuildForm needs m_pForm, and the calls after the base Create need the controls, so this order is
// fixed. If the base Create fails, the form has been built but not filled.
bool CDialogBarSplit::Create(const QString& caption) {
  m_pForm = new CSplitBarForm(this);
  BuildForm();
  if (!CQVDialogBar::Create(caption, m_pFrame, m_pForm, ID_SPLIT_SETTINGS_BAR, Qt::RightDockWidgetArea)) return false;
  // What OnInitDialog does: texts, the ranges, Split shown and its grid laid.
  FillControls();
  GetButton(IDC_SPLIT_SPLIT_MODE)->setChecked(true);
  SetBmpBTStyle(GetButton(IDC_SPLIT_RESET), IDB_SPLIT_RESET);
  SetBmpBTStyle(GetButton(IDC_SPLIT_TO_COMBINE), IDB_SPLIT_TO_COMBINE);
  SetBmpBTStyle(GetButton(IDC_SPLIT_CROP), IDB_SPLIT_CROP);
  SetBmpFlatBTStyle(GetButton(IDC_SPLIT_GRID_2), IDB_SPLIT_GRID_2);
  SetBmpFlatBTStyle(GetButton(IDC_SPLIT_GRID_3), IDB_SPLIT_GRID_3);
  SetBmpFlatBTStyle(GetButton(IDC_SPLIT_GRID_4), IDB_SPLIT_GRID_4);
  ShowModeControls(true);
  // Puts the saved rows and columns into the edits first, because LayoutForSplit begins by reading
  // the edits back into the members.
  ToControls();
  LayoutForSplit();
  // With no picture size set yet the cells come out as 0, and ApplyGrid raises them to 1.
  ApplyGrid();
  return true;
}

// Creates both modes' controls in one form, each set under its own group widget, so that
// ShowModeControls can swap modes by hiding one parent. Handlers are connected with the form as
// context object, which ends the connections when the form is destroyed.
void CDialogBarSplit::BuildForm() {
  qv::CDialog* f = m_pForm;
  auto* box = new QVBoxLayout(f);
  auto* modes = new QHBoxLayout;
  box->addLayout(modes);
  auto* group = new QButtonGroup(f);
  group->setExclusive(true);
  for (UINT id : {IDC_SPLIT_CROP_MODE, IDC_SPLIT_SPLIT_MODE}) {
    auto* b = f->AddControl(id, new QPushButton(f));
    b->setCheckable(true);
    group->addButton(b);
    modes->addWidget(b);
  }
  f->SetCtrlTextKey(GetButton(IDC_SPLIT_CROP_MODE), QStringLiteral("Crop"));
  f->SetCtrlTextKey(GetButton(IDC_SPLIT_SPLIT_MODE), QStringLiteral("Split"));

  // Split.
  m_pSplitGroup = new QWidget(f);
  auto* sg = new QGridLayout(m_pSplitGroup);
  sg->setContentsMargins(0, 0, 0, 0);
  auto* grids = new QHBoxLayout;
  int n = 2;
  for (UINT id : {IDC_SPLIT_GRID_2, IDC_SPLIT_GRID_3, IDC_SPLIT_GRID_4}) {
    auto* b = f->AddControl(id, new CQVFlatButton(m_pSplitGroup));
    // The first arg() replaces both %1 markers and the second fills %2, so n = 2 gives "2 × 2".
    b->setToolTip(QStringLiteral("%1 %2 %1").arg(n).arg(QChar(0x00D7)));
    grids->addWidget(b);
    ++n;
  }
  grids->addStretch();
  sg->addLayout(grids, 0, 0, 1, 2);
  struct EditRow {
    UINT label, edit;
    const char16_t* key;
    double lo, hi;
  };
  const EditRow splitRows[] = {{IDC_SPLIT_ROWS_LABEL, IDC_SPLIT_ROWS, u"Rows", 1, 100},
                               {IDC_SPLIT_COLUMNS_LABEL, IDC_SPLIT_COLUMNS, u"Columns", 1, 100},
                               {IDC_SPLIT_PIECE_WIDTH_LABEL, IDC_SPLIT_PIECE_WIDTH, u"Width", 0, 1e6},
                               {IDC_SPLIT_PIECE_HEIGHT_LABEL, IDC_SPLIT_PIECE_HEIGHT, u"Height", 0, 1e6}};
  int row = 1;
  for (const EditRow& r : splitRows) {
    QLabel* l = Label(f, r.label, r.key);
    // The helper creates the label as a child of the form; moving it under the group makes it show
    // and hide with the Split controls.
    l->setParent(m_pSplitGroup);
    CQVNumEdit* e = NumEdit(f, r.edit, r.lo, r.hi);
    e->setParent(m_pSplitGroup);
    sg->addWidget(l, row, 0);
    sg->addWidget(e, row, 1);
    ++row;
  }
  for (auto [spinId, editId] : {std::pair<UINT, UINT>{IDC_SPLIT_ROWS_SPIN, IDC_SPLIT_ROWS},
                                std::pair<UINT, UINT>{IDC_SPLIT_COLUMNS_SPIN, IDC_SPLIT_COLUMNS}}) {
    auto* spin = f->AddControl(spinId, new CQVNumSpinCtrl(m_pSplitGroup));
    spin->SetBuddy(GetNumEdit(editId));
    spin->SetRangeAndDelta(1, 100, 1, 0);
    // A step counts as a finished edit: the numbers are recomputed and the apply message is posted
    // at once, whereas typed digits wait for editingFinished.
    QObject::connect(spin, &CQVNumSpinCtrl::valueStepped, f, [this] {
      OnRowsOrColumnsEdited();
      PostApply();
    });
  }
  auto* toCombine = f->AddControl(IDC_SPLIT_TO_COMBINE, new QPushButton(m_pSplitGroup));
  f->SetCtrlTextKey(toCombine, QStringLiteral("Export to combine"));
  sg->addWidget(toCombine, row, 0, 1, 2);
  box->addWidget(m_pSplitGroup);

  // Crop.
  m_pCropGroup = new QWidget(f);
  auto* cg = new QGridLayout(m_pCropGroup);
  cg->setContentsMargins(0, 0, 0, 0);
  QLabel* ratioLabel = Label(f, IDC_SPLIT_RATIO_LABEL, u"Aspect Ratio");
  ratioLabel->setParent(m_pCropGroup);
  m_pRatio = f->AddControl(IDC_SPLIT_RATIO, new QComboBox(m_pCropGroup));
  cg->addWidget(ratioLabel, 0, 0);
  cg->addWidget(m_pRatio, 0, 1);
  const EditRow cropRows[] = {{IDC_SPLIT_CROP_WIDTH_LABEL, IDC_SPLIT_CROP_WIDTH, u"Width", 0, 1e6},
                              {IDC_SPLIT_CROP_HEIGHT_LABEL, IDC_SPLIT_CROP_HEIGHT, u"Height", 0, 1e6}};
  row = 1;
  for (const EditRow& r : cropRows) {
    QLabel* l = Label(f, r.label, r.key);
    l->setParent(m_pCropGroup);
    CQVNumEdit* e = NumEdit(f, r.edit, r.lo, r.hi);
    e->setParent(m_pCropGroup);
    cg->addWidget(l, row, 0);
    cg->addWidget(e, row, 1);
    ++row;
  }
  auto* crop = f->AddControl(IDC_SPLIT_CROP, new QPushButton(m_pCropGroup));
  f->SetCtrlTextKey(crop, QStringLiteral("Crop"));
  auto* reset = f->AddControl(IDC_SPLIT_RESET, new QPushButton(m_pCropGroup));
  f->SetCtrlTextKey(reset, QStringLiteral("Reset image"));
  cg->addWidget(crop, row++, 0, 1, 2);
  cg->addWidget(reset, row, 0, 1, 2);
  box->addWidget(m_pCropGroup);
  box->addStretch();

  // The form's own commands; every other id goes to the window.
  f->OnCommand(IDC_SPLIT_CROP_MODE, [this] { OnCrop(); });
  f->OnCommand(IDC_SPLIT_SPLIT_MODE, [this] { OnSplit(); });
  f->OnCommand(IDC_SPLIT_GRID_2, [this] { OnQuickGrid(2); });
  f->OnCommand(IDC_SPLIT_GRID_3, [this] { OnQuickGrid(3); });
  f->OnCommand(IDC_SPLIT_GRID_4, [this] { OnQuickGrid(4); });
  f->OnCommand(IDC_SPLIT_TO_COMBINE, [this] { m_pFrame->ExportToCombine(); });
  f->OnCommand(IDC_SPLIT_CROP, [this] {
    // The view can be null, so it is fetched and tested on each click rather than captured when
    // the form is built.
    if (CSplitView* v = m_pFrame->GetView()) v->CropToHandles();
  });
  f->OnCommand(IDC_SPLIT_RESET, [this] { OnResetImage(); });
  // The activated signal comes only from a user's choice, so setCurrentIndex in FillControls does
  // not run OnRatioChanged or open the ratio dialog.
  QObject::connect(m_pRatio, qOverload<int>(&QComboBox::activated), f, [this](int i) { OnRatioChanged(i); });

  // Typing changes the numbers at once; Enter or leaving the edit applies them.
  for (UINT id : {IDC_SPLIT_ROWS, IDC_SPLIT_COLUMNS})
    QObject::connect(GetNumEdit(id), &CQVNumEdit::valueEdited, f, [this] { OnRowsOrColumnsEdited(); });
  for (UINT id : {IDC_SPLIT_PIECE_WIDTH, IDC_SPLIT_PIECE_HEIGHT})
    QObject::connect(GetNumEdit(id), &CQVNumEdit::valueEdited, f, [this] { OnPieceSizeEdited(); });
  QObject::connect(GetNumEdit(IDC_SPLIT_CROP_WIDTH), &CQVNumEdit::valueEdited, f, [this] { OnCropWidthEdited(); });
  QObject::connect(GetNumEdit(IDC_SPLIT_CROP_HEIGHT), &CQVNumEdit::valueEdited, f, [this] { OnCropHeightEdited(); });
  for (UINT id : {IDC_SPLIT_ROWS, IDC_SPLIT_COLUMNS, IDC_SPLIT_PIECE_WIDTH, IDC_SPLIT_PIECE_HEIGHT, IDC_SPLIT_CROP_WIDTH,
                  IDC_SPLIT_CROP_HEIGHT})
    QObject::connect(GetNumEdit(id), &QLineEdit::editingFinished, f, [this] { PostApply(); });
}

// Gives null before the form exists, and also when the control with this id is of another type,
// since the cast is dynamic.
CQVNumEdit* CDialogBarSplit::GetNumEdit(UINT id) const {
  return m_pForm ? dynamic_cast<CQVNumEdit*>(m_pForm->GetDlgItem(id)) : nullptr;
}
CQVNumSpinCtrl* CDialogBarSplit::GetSpin(UINT id) const {
  return m_pForm ? dynamic_cast<CQVNumSpinCtrl*>(m_pForm->GetDlgItem(id)) : nullptr;
}
QAbstractButton* CDialogBarSplit::GetButton(UINT id) const {
  return m_pForm ? dynamic_cast<QAbstractButton*>(m_pForm->GetDlgItem(id)) : nullptr;
}

// Posts to the form instead of calling OnApplyValues directly; CSplitBarForm::WindowProc picks the
// message up. Does nothing while there is no form.
void CDialogBarSplit::PostApply() {
  if (m_pForm) m_pForm->PostMessage(WM_SPLIT_APPLY_VALUES);
}

// Entries out of range count as free (0). The last entry is worked out from the assigned size, not
// the table: 6 by 4 gives 4 / 6, about 0.67, and an unset width gives 0 instead of a division by
// zero.
float CDialogBarSplit::RatioOfEntry(int entry) const {
  if (entry < 0 || entry >= kRatioCount) return 0.f;
  if (entry == kRatioCount - 1)
    return m_nAssignWidth > 0 ? float(m_nAssignHeight) / float(m_nAssignWidth) : 0.f;
  return kRatios[entry].ratio;
}

void CDialogBarSplit::FillControls() {
  if (!m_pRatio) return;
  // Remembered because clear() drops the selection. On the first fill the index is -1, which
  // becomes entry 0 below.
  const int selected = m_pRatio->currentIndex();
  m_bFilling = true;
  m_pRatio->clear();
  for (int i = 0; i < kRatioCount; ++i) {
    QString text = QString::fromUtf16(kRatios[i].text);
    if (i == 0) text = Tr(kRatios[i].text);
    if (i == kRatioCount - 1) {
      text = Tr(kRatios[i].text);
      if (m_nAssignWidth > 0) text += QStringLiteral(" %1:%2").arg(m_nAssignWidth).arg(m_nAssignHeight);
    }
    m_pRatio->addItem(text);
  }
  m_pRatio->setCurrentIndex(selected < 0 ? 0 : selected);
  m_bFilling = false;
  if (m_pForm) m_pForm->RetranslateTexts();
}

// Writes all six numbers to the edits, which must already exist. The flag is a plain bool, not a
// counter: it is false on return, so a caller that still needs the handlers muted has to set it
// again.
void CDialogBarSplit::ToControls() {
  m_bFilling = true;
  GetNumEdit(IDC_SPLIT_ROWS)->SetValue(m_nRows);
  GetNumEdit(IDC_SPLIT_COLUMNS)->SetValue(m_nColumns);
  GetNumEdit(IDC_SPLIT_PIECE_WIDTH)->SetValue(m_nPieceWidth);
  GetNumEdit(IDC_SPLIT_PIECE_HEIGHT)->SetValue(m_nPieceHeight);
  GetNumEdit(IDC_SPLIT_CROP_WIDTH)->SetValue(m_nCropWidth);
  GetNumEdit(IDC_SPLIT_CROP_HEIGHT)->SetValue(m_nCropHeight);
  m_bFilling = false;
}

// Copies the edits into the members. An empty field keeps the member's old value, so clearing a
// number in order to retype it loses nothing. The piece size is not read, because LayoutForSplit
// derives it from rows and columns.
void CDialogBarSplit::FromControls() {
  auto take = [this](UINT id, auto& member) {
    CQVNumEdit* e = GetNumEdit(id);
    // Negative input is raised to 0 before the cast, since converting a negative double to
    // unsigned is undefined.
    if (e && !e->IsWindowTextEmpty()) member = std::remove_reference_t<decltype(member)>(std::max(0.0, e->GetValue()));
  };
  take(IDC_SPLIT_ROWS, m_nRows);
  take(IDC_SPLIT_COLUMNS, m_nColumns);
  take(IDC_SPLIT_CROP_WIDTH, m_nCropWidth);
  take(IDC_SPLIT_CROP_HEIGHT, m_nCropHeight);
  // An entered 0 becomes 1 here, which keeps the divisions in LayoutForSplit valid.
  m_nRows = std::clamp(m_nRows, 1, 100);
  m_nColumns = std::clamp(m_nColumns, 1, 100);
}

void CDialogBarSplit::ShowModeControls(bool split) {
  if (m_pSplitGroup) m_pSplitGroup->setVisible(split);
  if (m_pCropGroup) m_pCropGroup->setVisible(!split);
}

// Derives the piece size from the picture size, rows and columns, replacing any size typed by
// hand. It changes only numbers and controls; ApplyGrid passes the result to the view.
void CDialogBarSplit::LayoutForSplit() {
  FromControls();
  ShowModeControls(true);
  // Whole pixels for display, exact cells for the grid: a width of 1000 in 3 columns shows 333,
  // while the float keeps 333.33 so the lines do not drift by the lost remainder.
  m_nPieceWidth = unsigned(m_nPictureWidth / m_nColumns);
  m_nPieceHeight = unsigned(m_nPictureHeight / m_nRows);
  m_fPieceWidth = float(m_nPictureWidth) / float(m_nColumns);
  m_fPieceHeight = float(m_nPictureHeight) / float(m_nRows);
  ToControls();
}

// Hides the grid and switches the view's tool type, but leaves the picture size and the piece size
// members as they are.
void CDialogBarSplit::LayoutForCrop() {
  FromControls();
  ShowModeControls(false);
  if (CSplitView* v = m_pFrame->GetView()) {
    v->m_fGridWidth = float(std::max(1u, m_nPieceWidth));
    v->m_fGridHeight = float(std::max(1u, m_nPieceHeight));
    v->m_bShowGrid = false;
    v->m_nToolType = 14;
    v->RequestRecompose();
  }
}

// Hands the cell size to the view and clears the crop rectangle and outline, so nothing from Crop
// mode stays behind under the grid. Each side is at least 1, even when no piece size is known.
void CDialogBarSplit::ApplyGrid() {
  CSplitView* v = m_pFrame->GetView();
  if (!v) return;
  const float w = m_fPieceWidth != 0.f ? m_fPieceWidth : float(m_nPieceWidth);
  const float h = m_fPieceWidth != 0.f ? m_fPieceHeight : float(m_nPieceHeight);
  v->m_fGridWidth = std::max(1.f, w);
  v->m_fGridHeight = std::max(1.f, h);
  v->m_bShowGrid = true;
  v->m_nToolType = 0;
  v->SetHandleRect(0, 0, 0, 0);
  v->GetCanvas().GetOutline().clear();
  v->RequestRecompose();
}

// Checks the button itself because the method can also be called from outside the pane.
// m_bSplitMode decides which branch OnApplyValues takes later.
void CDialogBarSplit::OnSplit() {
  GetButton(IDC_SPLIT_SPLIT_MODE)->setChecked(true);
  m_bSplitMode = 1;
  LayoutForSplit();
  ApplyGrid();
  if (CSplitView* v = m_pFrame->GetView()) v->UpdatePreview(true);
  m_pFrame->setWindowTitle(Tr(u"Split"));
}

void CDialogBarSplit::OnCrop() {
  GetButton(IDC_SPLIT_CROP_MODE)->setChecked(true);
  m_bSplitMode = 0;
  LayoutForCrop();
  m_pFrame->setWindowTitle(Tr(u"Crop"));
}

void CDialogBarSplit::OnQuickGrid(int n) {
  if (m_nRows == n && m_nColumns == n) return;
  m_nRows = m_nColumns = n;
  // The edits must hold n before LayoutForSplit runs; its FromControls call would otherwise read
  // the old rows and columns back over the new ones.
  ToControls();
  LayoutForSplit();
  ApplyGrid();
  if (CSplitView* v = m_pFrame->GetView()) v->UpdatePreview(true);
}

void CDialogBarSplit::OnApplyValues() {
  CSplitView* v = m_pFrame->GetView();
  if (!v) return;
  if (m_bSplitMode) {
    ApplyGrid();
  } else {
    const CKXRectF b = v->GetHandleBounds();
    // Typed sizes only resize a rectangle that already exists, and its top left corner stays put:
    // one at 50,40 measuring 200 by 100 with 300 by 200 typed becomes 300 by 200 at 50,40. A zero
    // on either side changes nothing.
    if (b.w > 0 && b.h > 0 && m_nCropWidth > 0 && m_nCropHeight > 0) {
      v->SetHandleRect(b.x, b.y, float(m_nCropWidth), float(m_nCropHeight));
      v->RequestOverlay();
    }
  }
  v->UpdatePreview(true);
}

void CDialogBarSplit::OnRowsOrColumnsEdited() {
  if (m_bFilling) return;
  LayoutForSplit();
}

// Takes a piece size typed by hand, setting the whole and the exact size together so that
// ApplyGrid uses the new one. Rows and columns stay as they are, and the next LayoutForSplit
// computes the size afresh.
void CDialogBarSplit::OnPieceSizeEdited() {
  if (m_bFilling) return;
  CQVNumEdit* w = GetNumEdit(IDC_SPLIT_PIECE_WIDTH);
  CQVNumEdit* h = GetNumEdit(IDC_SPLIT_PIECE_HEIGHT);
  if (w->IsWindowTextEmpty() || h->IsWindowTextEmpty()) return;
  // A piece below a pixel would make no grid and no export.
  const int pw = int(w->GetValue()), ph = int(h->GetValue());
  if (pw < 1 || ph < 1) return;
  m_nPieceWidth = unsigned(pw);
  m_nPieceHeight = unsigned(ph);
  m_fPieceWidth = float(pw);
  m_fPieceHeight = float(ph);
}

void CDialogBarSplit::OnCropWidthEdited() {
  if (m_bFilling) return;
  CQVNumEdit* e = GetNumEdit(IDC_SPLIT_CROP_WIDTH);
  if (e->IsWindowTextEmpty()) return;
  m_nCropWidth = unsigned(std::max(0.0, e->GetValue()));
  if (m_fRatio == 0.f) return;
  m_nCropHeight = unsigned(std::lround(double(m_nCropWidth) * double(m_fRatio)));
  // Muted so that writing the height cannot run OnCropHeightEdited and recompute the width being
  // typed.
  m_bFilling = true;
  GetNumEdit(IDC_SPLIT_CROP_HEIGHT)->SetValue(m_nCropHeight);
  m_bFilling = false;
}

void CDialogBarSplit::OnCropHeightEdited() {
  if (m_bFilling) return;
  CQVNumEdit* e = GetNumEdit(IDC_SPLIT_CROP_HEIGHT);
  if (e->IsWindowTextEmpty()) return;
  m_nCropHeight = unsigned(std::max(0.0, e->GetValue()));
  // Besides leaving a free crop alone, this return protects the division below. With a ratio of
  // 1.5, height 300 gives width 200.
  if (m_fRatio == 0.f) return;
  m_nCropWidth = unsigned(std::lround(double(m_nCropHeight) / double(m_fRatio)));
  m_bFilling = true;
  GetNumEdit(IDC_SPLIT_CROP_WIDTH)->SetValue(m_nCropWidth);
  m_bFilling = false;
}

void CDialogBarSplit::OnRatioChanged(int entry) {
  if (entry < 0 || entry >= kRatioCount) return;
  CSplitView* v = m_pFrame->GetView();
  if (entry < kRatioCount - 1) {
    m_fRatio = kRatios[entry].ratio;
    if (v) v->SetHandleRatio(m_fRatio);
  } else {
    CDlgEditorRatio dlg;
    dlg.m_nWidth = unsigned(m_nAssignWidth);
    dlg.m_nHeight = unsigned(m_nAssignHeight);
    // The width must not be 0 because it is the divisor of the new ratio. Otherwise the assigned
    // size and m_fRatio keep their values.
    if (dlg.DoModal() == qv::IDOK && dlg.m_nWidth != 0) {
      m_nAssignWidth = int(dlg.m_nWidth);
      m_nAssignHeight = int(dlg.m_nHeight);
      m_pRatio->setItemText(entry, Tr(u"Assign Ratio") + QStringLiteral(" %1:%2").arg(m_nAssignWidth).arg(m_nAssignHeight));
      m_pRatio->setCurrentIndex(entry);
      m_fRatio = float(m_nAssignHeight) / float(m_nAssignWidth);
      if (v) v->SetHandleRatio(m_fRatio);
    }
  }
  if (m_fRatio != 0.f) {
    // Typed values are read first, then the height is recomputed from the width, with fractions
    // dropped: width 100 at 5/7 gives 71.
    FromControls();
    m_nCropHeight = unsigned(double(m_nCropWidth) * double(m_fRatio));
    ToControls();
  }
  if (v) v->RequestOverlay();
}

// Shows the size coming from the view as it is. The muted handlers cannot bend it to the ratio
// while it is being written.
void CDialogBarSplit::ShowCropSize(unsigned w, unsigned h) {
  m_nCropWidth = w;
  m_nCropHeight = h;
  m_bFilling = true;
  GetNumEdit(IDC_SPLIT_CROP_WIDTH)->SetValue(w);
  GetNumEdit(IDC_SPLIT_CROP_HEIGHT)->SetValue(h);
  m_bFilling = false;
}

void CDialogBarSplit::OnResetImage() {
  CSplitView* v = m_pFrame->GetView();
  // With no layers there is nothing to reset, so the question is not asked.
  if (!v || !v->HasLayers()) return;
  if (qv::UiMessageBox(m_pFrame, Tr(u"Are you want to reset image ?"), QString(), qv::MB_YESNO) != qv::IDYES) return;
  // A picture from another tool has no file to go back to.
  if (!v->m_strCurrentPath.IsEmpty()) m_pFrame->OpenPicture(v->m_strCurrentPath.c_str(), true);
}
