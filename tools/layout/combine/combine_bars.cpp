/*
 * Runs the two side panels that set up a photo collage, one for its grid, cell and canvas sizes,
 * the other for opacity, outline, rounding and shadow. Each form keeps its own copy of the
 * settings. Input changes that copy, often through CCombineRules; Show then writes it back to the
 * controls, and CopyToAdvanced or CopyToBasic carries it to the other form. Last comes a hook that
 * rebuilds or restyles the collage, which typing in a number field doesn't call. The pane classes
 * at the end put each form into a docked bar.
 */
#include "tools/layout/combine/combine_bars.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

#include "kxuilib/controls/buttons.h"
#include "kxuilib/controls/num_edit.h"
#include "platform/ui/color_button.h"
#include "tools/editor/editor_text.h"

using editor::Tr;

namespace {

QWidget* ItemOf(const CQVDialog* d, UINT id) { return d->GetDlgItem(id); }

// Controls are found again by these numbers, in Item, GetDlgItem and the OnCommand bindings, so
// two controls on one form must not share one.
enum : UINT {
  IDC_CANVAS_LABEL = 1593,
  IDC_ROWS_LABEL = 1513,
  IDC_COLUMNS_LABEL = 1170,
  IDC_ROWS = 1070,
  IDC_ROWS_MINUS = 1441,
  IDC_ROWS_PLUS = 1440,
  IDC_COLUMNS = 1071,
  IDC_COLUMNS_MINUS = 1447,
  IDC_COLUMNS_PLUS = 1446,
  IDC_GRID2 = 1418,
  IDC_GRID3 = 1572,
  IDC_GRID4 = 1573,
  IDC_WATERFALL_LANDSCAPE = 1574,
  IDC_WATERFALL_PORTRAIT = 1575,
  IDC_CANVAS_KIND = 1161,
  IDC_FIXED_SIZE = 1436,
  IDC_REFERENCE = 1437,
  IDC_WIDTH_LABEL = 1118,
  IDC_HEIGHT_LABEL = 1119,
  IDC_CELL_WIDTH = 1073,
  IDC_CELL_HEIGHT = 1072,
  IDC_ROTATE90 = 1594,
  IDC_OUTER_LABEL = 1168,
  IDC_OUTER = 1069,
  IDC_OUTER_SLIDER = 1560,
  // advanced
  IDC_OPACITY_LABEL = 1109,
  IDC_OPACITY = 1057,
  IDC_OPACITY_SLIDER = 1061,
  IDC_THICKNESS_LABEL = 1548,
  IDC_THICKNESS = 1550,
  IDC_THICKNESS_SLIDER = 1562,
  IDC_COLOR_LABEL = 1547,
  IDC_COLOR = 1549,
  IDC_ROUNDED_RECT = 1569,
  IDC_ROUND_LABEL = 1554,
  IDC_ROUND = 1552,
  IDC_ROUND_SLIDER = 1563,
  IDC_SHADOW = 1527,
};

// Picture numbers for SetBmpBTStyle, a separate set from the control numbers above.
enum : UINT { IDB_PLUS = 562, IDB_MINUS = 563, IDB_GRID2 = 719, IDB_GRID3 = 720, IDB_GRID4 = 721,
              IDB_WATERFALL_LANDSCAPE = 722, IDB_WATERFALL_PORTRAIT = 723 };

// The margin's number field, its slider and nMaxOuter all take this one limit, so they can't
// disagree.
constexpr int kLargestOuter = 200;

// A text's position is the kind that GetCanvasKind returns and that is compared with the
// COMBINE_KIND_ constants, so the order here has to match them.
const char16_t* const kKindTexts[] = {u"Set the reference size", u"Set to first photo size", u"Set to big photo size",
                                      u"Set to small photo size", u"Fixed size canvas",      u"Waterfall,Landscape",
                                      u"Waterfall,Portrait"};
// The position is also the index into kCombineFixedSizes. The custom entry has no size of its own
// there and has to come last, because ApplyFixedCanvasSize treats each index below
// kCombineFixedCustom as a table row.
const char16_t* const kFixedTexts[] = {u"1280 × 720",   u"1600 × 900",  u"1920 × 1080",  u"A4,Landscape",
                                       u"A4,Portrait",  u"B5,Landscape", u"B5,Portrait", u"Custom canvas size"};

// A null key leaves the label without a text; the canvas label uses this, since UpdateLabel
// composes its text from the current size.
QLabel* Label(CQVDialog* d, UINT id, const char* key) {
  auto* l = d->AddControl(id, new QLabel(d));
  if (key) d->SetCtrlTextKey(l, QString::fromLatin1(key));
  return l;
}

CQVNumEdit* Number(CQVDialog* d, UINT id, double most) {
  auto* e = d->AddControl(id, new CQVNumEdit(d));
  e->SetDecimalPlaces(0);
  e->SetMinMax(0, most);
  e->setFixedWidth(72);
  return e;
}

QSlider* Slider(CQVDialog* d, UINT id, int most) {
  auto* s = d->AddControl(id, new QSlider(Qt::Horizontal, d));
  s->setRange(0, most);
  return s;
}

// The cast is unchecked, so the id looked up must belong to a CQVNumEdit. The callers test Empty
// first, because a blank field is not the same as a typed 0.
int Value(QWidget* w) { return int(static_cast<CQVNumEdit*>(w)->GetValue()); }
bool Empty(QWidget* w) { return static_cast<CQVNumEdit*>(w)->IsWindowTextEmpty(); }
void SetValue(QWidget* w, int v) {
  auto* e = static_cast<CQVNumEdit*>(w);
  const QString text = QString::number(v);
  // QLineEdit::setText moves the cursor to the end. Show runs after each keystroke, so writing an
  // unchanged text would make the cursor jump while the user edits in the middle of a number.
  if (e->text() != text) e->setText(text);
}

}  // namespace

// The two branches meet without a jump: a quarter of 1883 is 470 in whole numbers, and 1884 gives
// 471. A work area of 1920 gives 480.
int CombineBarWidth(int workAreaWidth) { return workAreaWidth < 1884 ? 470 : workAreaWidth / 4; }

// ================================================================ basic bar

CCombineBasicForm::CCombineBasicForm() : CQVDialog(555) {
  setObjectName(QStringLiteral("CDialogBarCombine"));
  m_set.RecomputeCellBudget();
  ReadCombineSettings(m_set);
}

// Settings are stored when the form goes away. What was changed on the advanced form is in this
// copy already, because its handlers end in CopyToBasic.
CCombineBasicForm::~CCombineBasicForm() { WriteCombineSettings(m_set); }

void CCombineBasicForm::CreateControls() {
  auto* grid = new QGridLayout(this);
  m_label = Label(this, IDC_CANVAS_LABEL, nullptr);
  grid->addWidget(m_label, 0, 0, 1, 6);
  // Makes a button that repeats while held. The form is its owner, and the form's WindowProc
  // handles the WM_LONGPRESS_ messages.
  auto pm = [this](UINT id, UINT pic) {
    auto* b = AddControl(id, new CQVLongPressButton(this));
    SetBmpBTStyle(b, pic);
    b->SetOwner(this, id);
    b->setFixedSize(28, 28);
    return b;
  };
  grid->addWidget(Label(this, IDC_ROWS_LABEL, "Rows"), 1, 0);
  grid->addWidget(pm(IDC_ROWS_MINUS, IDB_MINUS), 1, 1);
  grid->addWidget(Number(this, IDC_ROWS, 100000), 1, 2);
  grid->addWidget(pm(IDC_ROWS_PLUS, IDB_PLUS), 1, 3);
  grid->addWidget(Label(this, IDC_COLUMNS_LABEL, "Columns"), 2, 0);
  grid->addWidget(pm(IDC_COLUMNS_MINUS, IDB_MINUS), 2, 1);
  grid->addWidget(Number(this, IDC_COLUMNS, 100000), 2, 2);
  grid->addWidget(pm(IDC_COLUMNS_PLUS, IDB_PLUS), 2, 3);
  auto* arrangements = new QHBoxLayout;
  const std::pair<UINT, UINT> flat[] = {{IDC_GRID2, IDB_GRID2},
                                        {IDC_GRID3, IDB_GRID3},
                                        {IDC_GRID4, IDB_GRID4},
                                        {IDC_WATERFALL_LANDSCAPE, IDB_WATERFALL_LANDSCAPE},
                                        {IDC_WATERFALL_PORTRAIT, IDB_WATERFALL_PORTRAIT}};
  for (const auto& f : flat) {
    auto* b = AddControl(f.first, new CQVFlatButton(this));
    SetBmpBTStyle(b, f.second);
    b->setFixedSize(40, 40);
    arrangements->addWidget(b);
  }
  arrangements->addStretch();
  grid->addLayout(arrangements, 3, 0, 1, 6);
  m_kind = AddControl(IDC_CANVAS_KIND, new QComboBox(this));
  grid->addWidget(m_kind, 4, 0, 1, 6);
  m_fixed = AddControl(IDC_FIXED_SIZE, new QComboBox(this));
  m_ref = AddControl(IDC_REFERENCE, new QComboBox(this));
  // Both combo boxes sit in the same grid cell; ApplyCanvasKind shows at most one of them.
  grid->addWidget(m_fixed, 5, 0, 1, 6);
  grid->addWidget(m_ref, 5, 0, 1, 6);
  grid->addWidget(Label(this, IDC_WIDTH_LABEL, "Cell width"), 6, 0);
  // 1e9 still fits an int, which Value casts to.
  grid->addWidget(Number(this, IDC_CELL_WIDTH, 1e9), 6, 2);
  grid->addWidget(Label(this, IDC_HEIGHT_LABEL, "Cell height"), 7, 0);
  grid->addWidget(Number(this, IDC_CELL_HEIGHT, 1e9), 7, 2);
  auto* rotate = AddControl(IDC_ROTATE90, new QPushButton(this));
  SetCtrlTextKey(rotate, QStringLiteral("Rotate 90°"));
  grid->addWidget(rotate, 6, 3, 2, 3);
  grid->addWidget(Label(this, IDC_OUTER_LABEL, "Outer Margin"), 8, 0);
  grid->addWidget(Number(this, IDC_OUTER, kLargestOuter), 8, 2);
  m_outerSlider = Slider(this, IDC_OUTER_SLIDER, kLargestOuter);
  grid->addWidget(m_outerSlider, 9, 0, 1, 6);
  grid->setRowStretch(10, 1);

  for (UINT id : {IDC_ROWS_MINUS, IDC_ROWS_PLUS, IDC_COLUMNS_MINUS, IDC_COLUMNS_PLUS})
    OnCommand(id, [this, id] { OnPlusMinus(id); });
  OnCommand(IDC_GRID2, [this] { OnGridButton(2); });
  OnCommand(IDC_GRID3, [this] { OnGridButton(3); });
  OnCommand(IDC_GRID4, [this] { OnGridButton(4); });
  OnCommand(IDC_WATERFALL_LANDSCAPE, [this] { OnWaterfallButton(true); });
  OnCommand(IDC_WATERFALL_PORTRAIT, [this] { OnWaterfallButton(false); });
  OnCommand(IDC_ROTATE90, [this] { OnRotate90(); });
  // activated comes from a choice by the user, not from setCurrentIndex. Code that selects an
  // entry itself therefore has to call the apply step too.
  connect(m_kind, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnCanvasKindChanged(); });
  connect(m_fixed, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnFixedSizeChanged(); });
  connect(m_ref, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnReferenceChanged(); });
  // textEdited is likewise sent for typing and not for setText, so filling the fields doesn't come
  // back as input.
  for (UINT id : {IDC_OUTER, IDC_ROWS, IDC_COLUMNS, IDC_CELL_WIDTH, IDC_CELL_HEIGHT})
    connect(static_cast<CQVNumEdit*>(Item(id)), &QLineEdit::textEdited, this, [this, id] { OnEdit(id); });
  // Waits for the release, so that a drag rebuilds the collage once instead of at each position.
  connect(m_outerSlider, &QSlider::sliderReleased, this, [this] { OnOuterSliderReleased(); });
}

void CCombineBasicForm::FillKindCombo() {
  // The index is read before clear and put back after, so a change of language keeps the choice.
  // An empty box reports -1, which becomes 0.
  const int keep = std::max(0, m_kind->currentIndex());
  m_kind->clear();
  for (const char16_t* t : kKindTexts) m_kind->addItem(Tr(t));
  m_kind->setCurrentIndex(keep);
}

void CCombineBasicForm::FillFixedCombo() {
  const int keep = std::max(0, m_fixed->currentIndex());
  m_fixed->clear();
  // The first three entries are bare pixel sizes and are shown as they are; the entries from A4 on
  // have words and go through Tr.
  for (int i = 0; i < 8; ++i) m_fixed->addItem(i < 3 ? QString::fromUtf16(kFixedTexts[i]) : Tr(kFixedTexts[i]));
  m_fixed->setCurrentIndex(keep);
}

// With numbers set, the entries show the width alone, as the waterfall kinds use them; otherwise
// width and height. The choice is kept by position, so it survives a switch between the two forms.
void CCombineBasicForm::FillReferenceCombo(bool numbers) {
  const int keep = std::max(0, m_ref->currentIndex());
  m_ref->clear();
  for (const ST_CombineSize& s : kCombineReferenceSizes)
    m_ref->addItem(numbers ? QString::number(s.w) : QStringLiteral("%1×%2").arg(s.w).arg(s.h));
  m_ref->setCurrentIndex(keep);
}

BOOL CCombineBasicForm::OnInitDialog() {
  // The base call has to come first: the lines after it use the combo boxes without a check.
  CQVDialog::OnInitDialog();
  FillKindCombo();
  FillFixedCombo();
  FillReferenceCombo(false);
  m_kind->setCurrentIndex(0);
  m_set.nMaxRound = m_set.LargestRound();
  m_set.nMaxOuter = kLargestOuter;
  m_outerSlider->setRange(0, kLargestOuter);
  m_fixed->setVisible(m_set.bFixedCanvas != 0);
  m_fixed->setCurrentIndex(0);
  m_ref->setCurrentIndex(0);
  UpdateLabel();
  Show();
  return TRUE;
}

void CCombineBasicForm::RetranslateTexts() {
  CQVDialog::RetranslateTexts();
  // The texts may be asked for before the controls exist. The reference box is left out, as it
  // holds numbers and no words.
  if (!m_kind) return;
  FillKindCombo();
  FillFixedCombo();
  UpdateLabel();
}

// Has to run after a change of size and before Show, because Show just repeats the stored string
// and doesn't work it out again.
void CCombineBasicForm::UpdateLabel() {
  m_strCanvasLabel = Tr(u"Canvas size") + QStringLiteral(" %1×%2").arg(m_set.LabelWidth()).arg(m_set.LabelHeight());
  if (m_label) m_label->setText(m_strCanvasLabel);
}

void CCombineBasicForm::Show() {
  if (!m_kind) return;
  // OnEdit returns at once while this flag is set, so values written here can't be taken for
  // typing.
  m_bShowing = true;
  SetValue(Item(IDC_ROWS), m_set.nRows);
  SetValue(Item(IDC_COLUMNS), m_set.nColumns);
  SetValue(Item(IDC_CELL_WIDTH), m_set.nCellWidth);
  SetValue(Item(IDC_CELL_HEIGHT), m_set.nCellHeight);
  SetValue(Item(IDC_OUTER), m_set.nOuter);
  m_outerSlider->setValue(m_set.nOuter);
  if (m_label) m_label->setText(m_strCanvasLabel);
  m_bShowing = false;
}

void CCombineBasicForm::Read() {
  if (!m_kind) return;
  const std::pair<UINT, int ST_CombineSettings::*> fields[] = {{IDC_ROWS, &ST_CombineSettings::nRows},
                                                                {IDC_COLUMNS, &ST_CombineSettings::nColumns},
                                                                {IDC_CELL_WIDTH, &ST_CombineSettings::nCellWidth},
                                                                {IDC_CELL_HEIGHT, &ST_CombineSettings::nCellHeight},
                                                                {IDC_OUTER, &ST_CombineSettings::nOuter}};
  // A blank field keeps the setting it had instead of turning it into 0.
  for (const auto& f : fields)
    if (!Empty(Item(f.first))) m_set.*(f.second) = Value(Item(f.first));
}

void CCombineBasicForm::CopyToAdvanced() {
  if (!m_pAdvanced) return;
  m_set.CopyStoredTo(m_pAdvanced->m_set);
  // The range goes before Show, because a slider cuts a value to its present range. If the limit
  // rises from 50 to 100 and the round is 80, showing first would leave the slider at 50.
  m_pAdvanced->SetRoundRange(m_set.LargestRound());
  m_pAdvanced->Show();
}

// Gives 0, the first kind, before the control exists and when nothing is selected.
int CCombineBasicForm::GetCanvasKind() const { return m_kind ? std::max(0, m_kind->currentIndex()) : 0; }
int CCombineBasicForm::GetFixedIndex() const { return m_fixed ? std::max(0, m_fixed->currentIndex()) : 0; }
int CCombineBasicForm::GetReferenceIndex() const { return m_ref ? std::max(0, m_ref->currentIndex()) : 0; }
// Changes the selection and nothing else: the settings follow once ApplyCanvasKind runs.
void CCombineBasicForm::SelectCanvasKind(int kind) {
  if (m_kind) m_kind->setCurrentIndex(kind);
}
void CCombineBasicForm::SelectFixedIndex(int index) {
  if (m_fixed) m_fixed->setCurrentIndex(index);
}
void CCombineBasicForm::SelectReferenceIndex(int index) {
  if (m_ref) m_ref->setCurrentIndex(index);
}

void CCombineBasicForm::Rebuild() {
  if (m_hooks.rebuildLayout) m_hooks.rebuildLayout();
}

// Brings the enabled and visible controls, then the settings, in line with the selected kind. It
// neither refreshes the fields nor rebuilds the collage; the callers do that.
void CCombineBasicForm::ApplyCanvasKind() {
  const int k = GetCanvasKind();
  const bool waterfall = k == COMBINE_KIND_WATERFALL_LANDSCAPE || k == COMBINE_KIND_WATERFALL_PORTRAIT;
  Item(IDC_ROTATE90)->setEnabled(!waterfall);
  // A landscape waterfall closes the width field and a portrait one the height field; the other
  // kinds leave both open.
  const bool widthOn = k != COMBINE_KIND_WATERFALL_LANDSCAPE, heightOn = k != COMBINE_KIND_WATERFALL_PORTRAIT;
  Item(IDC_WIDTH_LABEL)->setEnabled(widthOn);
  Item(IDC_CELL_WIDTH)->setEnabled(widthOn);
  Item(IDC_HEIGHT_LABEL)->setEnabled(heightOn);
  Item(IDC_CELL_HEIGHT)->setEnabled(heightOn);
  // Refilled before the rules run, since they are given the index selected in this box.
  if (k == COMBINE_KIND_REFERENCE || waterfall) FillReferenceCombo(waterfall);
  m_ref->setVisible(k == COMBINE_KIND_REFERENCE || waterfall);
  m_fixed->setVisible(k == COMBINE_KIND_FIXED);
  CCombineRules(m_set).ApplyCanvasKind(k, GetFixedIndex(), GetReferenceIndex(), m_hooks.pageSize);
  if (k != COMBINE_KIND_FIXED) m_set.RecomputeCellBudget();
  // The largest round is asked for after the rules, which may have changed the cells.
  if (m_pAdvanced) m_pAdvanced->SetRoundRange(m_set.LargestRound());
}

// Fits the grid to a fixed canvas and does nothing for other kinds, so handlers can call it
// without checking. withDialog decides whether the custom entry may ask the user; without it the
// canvas size already stored is used again.
void CCombineBasicForm::ApplyFixedCanvasSize(bool withDialog) {
  if (!m_set.bFixedCanvas) return;
  const int index = GetFixedIndex();
  int w = m_set.nCanvasWidth, h = m_set.nCanvasHeight;
  if (index < kCombineFixedCustom) {
    w = kCombineFixedSizes[index].w;
    h = kCombineFixedSizes[index].h;
  } else if (withDialog) {
    // The dialog starts from the stored size and changes w and h. A missing hook or a cancelled
    // dialog returns here, before the settings are touched.
    if (!m_hooks.canvasSizeDialog || !m_hooks.canvasSizeDialog(w, h)) return;
    m_set.nCanvasWidth = w;
    m_set.nCanvasHeight = h;
  }
  CCombineRules r(m_set);
  r.ApplyFixedSize(w, h);
  // Comes after the new size, as smaller cells may allow less rounding than before.
  r.ClampRoundToCells();
}

// The order matters: settings first, then the label and fields made from them, then the other
// form, and the rebuild last, when both copies agree.
void CCombineBasicForm::OnCanvasKindChanged() {
  ApplyCanvasKind();
  UpdateLabel();
  Show();
  CopyToAdvanced();
  Rebuild();
}

void CCombineBasicForm::OnFixedSizeChanged() {
  ApplyFixedCanvasSize(true);
  UpdateLabel();
  Show();
  CopyToAdvanced();
  Rebuild();
}

void CCombineBasicForm::OnReferenceChanged() {
  // The rules object works on m_set itself, so the steps below already see its result.
  CCombineRules r(m_set);
  r.ApplyReferenceSize(GetReferenceIndex());
  r.ClampRoundToCells();
  m_set.RecomputeCellBudget();
  UpdateLabel();
  Show();
  CopyToAdvanced();
  Rebuild();
}

void CCombineBasicForm::OnEdit(UINT id) {
  // A field is blank for a moment when the user deletes a number to type another; the setting
  // waits until there is a digit.
  if (m_bShowing || Empty(Item(id))) return;
  const int typed = Value(Item(id));
  CCombineRules r(m_set);
  switch (id) {
    case IDC_OUTER:
      r.EditOuter(typed);
      break;
    case IDC_ROWS:
      r.EditRows(typed);
      // A fixed canvas has to be divided anew for the new number of rows. No dialog here, or it
      // would open on a keystroke.
      ApplyFixedCanvasSize(false);
      break;
    case IDC_COLUMNS:
      r.EditColumns(typed);
      ApplyFixedCanvasSize(false);
      break;
    case IDC_CELL_WIDTH:
      r.EditCellWidth(typed);
      break;
    case IDC_CELL_HEIGHT:
      r.EditCellHeight(typed);
      break;
    default:
      return;
  }
  UpdateLabel();
  Show();
  CopyToAdvanced();
}

void CCombineBasicForm::OnOuterSliderReleased() {
  CCombineRules(m_set).EditOuter(m_outerSlider->value());
  UpdateLabel();
  Show();
  CopyToAdvanced();
  Rebuild();
}

void CCombineBasicForm::OnPlusMinus(UINT id) {
  CCombineRules r(m_set);
  switch (id) {
    case IDC_ROWS_MINUS: r.RowsMinus(); break;
    case IDC_ROWS_PLUS: r.RowsPlus(); break;
    case IDC_COLUMNS_MINUS: r.ColumnsMinus(); break;
    case IDC_COLUMNS_PLUS: r.ColumnsPlus(); break;
    default: return;
  }
  ApplyFixedCanvasSize(false);
  UpdateLabel();
  Show();
  CopyToAdvanced();
  // While a button is held, WM_LONGPRESS_START has cleared bLiveLayout, so the repeats just update
  // the numbers.
  if (m_set.bLiveLayout) Rebuild();
}

// Sets an equal number of rows and columns, so 3 gives 9 cells. A waterfall kind is left for the
// reference kind first.
void CCombineBasicForm::OnGridButton(int n) {
  const int k = GetCanvasKind();
  if (k == COMBINE_KIND_WATERFALL_LANDSCAPE || k == COMBINE_KIND_WATERFALL_PORTRAIT)
    SelectCanvasKind(COMBINE_KIND_REFERENCE);
  m_set.nRows = m_set.nColumns = n;
  ApplyFixedCanvasSize(false);
  CCombineRules(m_set).ApplyReferenceSize(GetReferenceIndex());
  ApplyCanvasKind();
  // With a fixed canvas of custom size, the call above used the stored size and this one may open
  // the dialog. For other kinds both return at once.
  ApplyFixedCanvasSize(true);
  UpdateLabel();
  Show();
  CopyToAdvanced();
  Rebuild();
}

void CCombineBasicForm::OnWaterfallButton(bool landscape) {
  SelectCanvasKind(landscape ? COMBINE_KIND_WATERFALL_LANDSCAPE : COMBINE_KIND_WATERFALL_PORTRAIT);
  // Reads the kind from the combo box, so it has to follow the selection above.
  ApplyCanvasKind();
  OnFixedSizeChanged();
  OnCanvasKindChanged();
}

void CCombineBasicForm::OnRotate90() {
  CCombineRules(m_set).Rotate90();
  UpdateLabel();
  Show();
  CopyToAdvanced();
  Rebuild();
}

void CCombineBasicForm::OnCustomCanvasSize() {
  SelectCanvasKind(COMBINE_KIND_FIXED);
  SelectFixedIndex(kCombineFixedCustom);
  // Has to come before OnFixedSizeChanged, which applies a size, and opens the dialog for a custom
  // one, just when bFixedCanvas is set.
  ApplyCanvasKind();
  OnFixedSizeChanged();
}

LRESULT CCombineBasicForm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The rebuild that the repeated steps left out is done on this message.
    case WM_LONGPRESS_REFRESH:
      Rebuild();
      return 0;
    case WM_LONGPRESS_START:
      // While a button repeats, the collage waits for its release.
      Show();
      m_set.bLiveLayout = 0;
      return 0;
    case WM_LONGPRESS_END:
      Show();
      // Turns rebuilding on again for later clicks; it doesn't rebuild by itself.
      m_set.bLiveLayout = 1;
      return 0;
    default:
      return CQVDialog::WindowProc(msg, wParam, lParam);
  }
}

// ================================================================ advanced bar

CCombineAdvancedForm::CCombineAdvancedForm() : CQVDialog(619) {
  setObjectName(QStringLiteral("CDialogBarCombineAdvanced"));
  m_set.RecomputeCellBudget();
  ReadCombineSettings(m_set);
}

void CCombineAdvancedForm::CreateControls() {
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label(this, IDC_OPACITY_LABEL, "Opacity"), 0, 0);
  grid->addWidget(Number(this, IDC_OPACITY, 100), 0, 1);
  m_opacity = Slider(this, IDC_OPACITY_SLIDER, 100);
  grid->addWidget(m_opacity, 1, 0, 1, 3);
  grid->addWidget(Label(this, IDC_THICKNESS_LABEL, "Outline Thickness"), 2, 0);
  grid->addWidget(Number(this, IDC_THICKNESS, 100000), 2, 1);
  // The slider ends at 100 while the field takes up to 100000. A typed 250 stays in the field and
  // in the settings, with the slider standing at 100.
  m_thickness = Slider(this, IDC_THICKNESS_SLIDER, 100);
  grid->addWidget(m_thickness, 3, 0, 1, 3);
  grid->addWidget(Label(this, IDC_COLOR_LABEL, "Outline Color"), 4, 0);
  m_color = AddControl(IDC_COLOR, new qv::CColorButton(this));
  m_color->EnableAutomaticButton(QStringLiteral("Automatic"), RGB(0, 0, 0));
  m_color->EnableOtherButton(QStringLiteral("Other"));
  m_color->SetFirstColors({}, 14);
  m_color->SetColor(m_crInitial);
  grid->addWidget(m_color, 4, 1);
  auto* rounded = AddControl(IDC_ROUNDED_RECT, new QPushButton(this));
  SetCtrlTextKey(rounded, QStringLiteral("Rounded rectangle"));
  grid->addWidget(rounded, 5, 0, 1, 2);
  grid->addWidget(Label(this, IDC_ROUND_LABEL, "Round"), 6, 0);
  grid->addWidget(Number(this, IDC_ROUND, 1e9), 6, 1);
  // The range is empty until SetRoundRange gives it the limit that follows from the cells.
  m_round = Slider(this, IDC_ROUND_SLIDER, 0);
  grid->addWidget(m_round, 7, 0, 1, 3);
  auto* shadow = AddControl(IDC_SHADOW, new QPushButton(this));
  SetCtrlTextKey(shadow, QStringLiteral("Shadow"));
  grid->addWidget(shadow, 8, 0, 1, 2);
  grid->setRowStretch(9, 1);

  for (UINT id : {IDC_OPACITY, IDC_THICKNESS, IDC_ROUND})
    connect(static_cast<CQVNumEdit*>(GetDlgItem(id)), &QLineEdit::textEdited, this, [this, id] { OnEdit(id); });
  const std::pair<UINT, QSlider*> sliders[] = {
      {IDC_OPACITY_SLIDER, m_opacity}, {IDC_THICKNESS_SLIDER, m_thickness}, {IDC_ROUND_SLIDER, m_round}};
  for (const auto& s : sliders) {
    const UINT id = s.first;
    connect(s.second, &QSlider::sliderReleased, this, [this, id] { OnSliderReleased(id); });
  }
  connect(m_color, &qv::CColorButton::colorChosen, this, [this](unsigned int) { OnColor(); });
  OnCommand(IDC_ROUNDED_RECT, [this] { OnRoundedRectangle(); });
  OnCommand(IDC_SHADOW, [this] { OnShadow(); });
}

BOOL CCombineAdvancedForm::OnInitDialog() {
  CQVDialog::OnInitDialog();
  m_set.nMaxRound = m_set.LargestRound();
  m_set.nMaxOuter = kLargestOuter;
  // Without an outline there is nothing to colour, so the button is closed at thickness 0. The
  // edit and slider handlers repeat this.
  m_color->setEnabled(m_set.nThickness != 0);
  SetRoundRange(m_set.nMaxRound);
  // Show returns early until this is set, so it has to stand before the call, and after the range
  // that the round slider needs.
  m_bInitialised = true;
  Show();
  return TRUE;
}

void CCombineAdvancedForm::SetRoundRange(int most) {
  m_set.nMaxRound = most;
  // A negative limit becomes an empty range for the slider, while nMaxRound keeps the value as
  // given.
  if (m_round) m_round->setRange(0, std::max(0, most));
}

void CCombineAdvancedForm::Show() {
  // The basic form may call this through CopyToAdvanced before the controls here exist.
  if (!m_bInitialised) return;
  m_bShowing = true;
  SetValue(ItemOf(this, IDC_OPACITY), m_set.nOpacity);
  SetValue(ItemOf(this, IDC_THICKNESS), m_set.nThickness);
  SetValue(ItemOf(this, IDC_ROUND), m_set.nRound);
  m_opacity->setValue(m_set.nOpacity);
  m_thickness->setValue(m_set.nThickness);
  m_round->setValue(m_set.nRound);
  m_bShowing = false;
}

void CCombineAdvancedForm::Read() {
  if (!Empty(ItemOf(this, IDC_OPACITY))) m_set.nOpacity = Value(ItemOf(this, IDC_OPACITY));
  if (!Empty(ItemOf(this, IDC_THICKNESS))) m_set.nThickness = Value(ItemOf(this, IDC_THICKNESS));
  if (!Empty(ItemOf(this, IDC_ROUND))) m_set.nRound = Value(ItemOf(this, IDC_ROUND));
}

void CCombineAdvancedForm::CopyToBasic() {
  if (!m_pBasic) return;
  m_set.CopyStoredTo(m_pBasic->m_set);
  // Refreshes the basic form's fields; its canvas label is shown as last composed.
  m_pBasic->Show();
}

// The button may hold a marker for "automatic" instead of a colour; it is replaced by the
// automatic colour, so callers get one they can draw with. Before the button exists the initial
// colour is returned.
COLORREF CCombineAdvancedForm::GetOutlineColor() const {
  if (!m_color) return m_crInitial;
  const COLORREF c = m_color->GetColor();
  return c == qv::kColorAutomatic ? m_color->GetAutomaticColor() : c;
}

void CCombineAdvancedForm::OnEdit(UINT id) {
  if (m_bShowing || Empty(ItemOf(this, id))) return;
  const int typed = Value(ItemOf(this, id));
  CCombineRules r(m_set);
  if (id == IDC_OPACITY) r.EditOpacity(typed);
  if (id == IDC_THICKNESS) {
    r.EditThickness(typed);
    m_color->setEnabled(m_set.nThickness != 0);
  }
  if (id == IDC_ROUND) r.EditRound(typed);
  Show();
  CopyToBasic();
}

void CCombineAdvancedForm::Restyle() {
  // Prefers the restyle hook and falls back to a full layout; with neither set nothing happens.
  if (m_hooks.restyle)
    m_hooks.restyle();
  else if (m_hooks.rebuildLayout)
    m_hooks.rebuildLayout();
}

// The values go into the settings without CCombineRules, held in bounds by the slider ranges: 0 to
// 100 for opacity and thickness, 0 to the current limit for the round.
void CCombineAdvancedForm::OnSliderReleased(UINT id) {
  if (id == IDC_OPACITY_SLIDER) m_set.nOpacity = m_opacity->value();
  if (id == IDC_THICKNESS_SLIDER) {
    m_set.nThickness = m_thickness->value();
    m_color->setEnabled(m_set.nThickness != 0);
  }
  if (id == IDC_ROUND_SLIDER) m_set.nRound = m_round->value();
  Show();
  CopyToBasic();
  Restyle();
}

void CCombineAdvancedForm::OnColor() {
  // The chosen colour stays in the button, where GetOutlineColor reads it, so nothing is lost by
  // leaving early when no outline is drawn.
  if (m_set.nThickness == 0) return;
  CopyToBasic();
  Restyle();
}

void CCombineAdvancedForm::OnRoundedRectangle() {
  CCombineRules(m_set).RoundedRectangle();
  Show();
  CopyToBasic();
  Restyle();
}

void CCombineAdvancedForm::OnShadow() {
  // Without the hook, or when the dialog is cancelled, the collage stays as it is.
  if (!m_hooks.shadowDialog || !m_hooks.shadowDialog()) return;
  CopyToBasic();
  Restyle();
}

LRESULT CCombineAdvancedForm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LONGPRESS_REFRESH) {
    // The copy goes first, so that the basic form's settings are up to date when the hook runs.
    CopyToBasic();
    Restyle();
    return 0;
  }
  return CQVDialog::WindowProc(msg, wParam, lParam);
}

// ================================================================ panes

CDialogBarCombine::CDialogBarCombine() : m_form(new CCombineBasicForm) {}

bool CDialogBarCombine::Create(qv::CFrameWnd* frame, int width) {
  if (!CQVDialogBar::Create(Tr(u"Basic"), frame, m_form, 31017, Qt::RightDockWidgetArea)) return false;
  // Both bars are created with the number 31017; the object name is what tells them apart.
  setObjectName(QStringLiteral("CombineBasicBar"));
  SetPaneWidth(width);
  return true;
}

CDialogBarCombineAdvanced::CDialogBarCombineAdvanced() : m_form(new CCombineAdvancedForm) {}

bool CDialogBarCombineAdvanced::Create(qv::CFrameWnd* frame, int width) {
  // Name and width are set once the base class has created the bar; on failure both are skipped.
  if (!CQVDialogBar::Create(Tr(u"Advanced"), frame, m_form, 31017, Qt::RightDockWidgetArea)) return false;
  setObjectName(QStringLiteral("CombineAdvancedBar"));
  SetPaneWidth(width);
  return true;
}
