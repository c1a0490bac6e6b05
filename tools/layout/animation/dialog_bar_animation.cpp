/*
 * Shows the animation's playback, timing, transition and output size settings and carries the
 * user's choices into the tool's frame list. Create hands a Form to the base bar; the form calls
 * back into BuildControls, which makes and connects the controls, and InitControls, which fills
 * them, so the handlers rely on both having run. Handlers of the settings stop playback, store the
 * new value in the bar's fields or the frame list, and call ModifiedRule. Exchange moves delay,
 * size and ratio between fields and controls, and m_bFilling tells the number handlers to ignore
 * changes the bar makes itself.
 */
#include "tools/layout/animation/dialog_bar_animation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "foundation/pathfunc.h"
#include "kxuilib/controls/num_edit.h"
#include "foundation/sysfunc.h"
#include "platform/ui/toolbar_images.h"
#include "platform/ui/color_button.h"
#include "tools/editor/editor_text.h"
#include "tools/layout/animation/animation_ids.h"
#include "tools/layout/animation/frame_builder.h"
#include "tools/layout/animation/main_frame_animation.h"

using editor::Tr;

namespace {

// A COLORREF holds red in its lowest byte while RGBQUAD starts with blue, so the bytes change
// places: RGB(255, 128, 0) becomes blue 0, green 128, red 255.
RGBQUAD ToQuad(COLORREF c, BYTE alpha) {
  return RGBQUAD{BYTE((c >> 16) & 0xFF), BYTE((c >> 8) & 0xFF), BYTE(c & 0xFF), alpha};
}

// Transition code of a list entry and direction (0 left, 1 right, 2 down, 3 up).
int TransitionCode(int entry, int direction, int current) {
  // The sum works because the four direction codes of a transition follow one another in the order
  // left, right, down, up. Slide with direction 2 gives TRANSITION_SLIDE_LEFT + 2, the downward
  // slide.
  switch (entry) {
    case CDialogBarAnimation::TR_NONE: return TRANSITION_NONE;
    case CDialogBarAnimation::TR_ERASE: return TRANSITION_ERASE_LEFT + direction;
    case CDialogBarAnimation::TR_ERASE_COLOR: return TRANSITION_COLOR_LEFT + direction;
    case CDialogBarAnimation::TR_GRADIENT: return TRANSITION_GRADIENT;
    case CDialogBarAnimation::TR_MOSAIC: return TRANSITION_MOSAIC;
    case CDialogBarAnimation::TR_SLIDE: return TRANSITION_SLIDE_LEFT + direction;
    default: return current;  // Random keeps the code it had
  }
}

}  // namespace

// The bar's form: its controls carry their ids as object names.
class CDialogBarAnimation::Form : public CQVDialog {
 public:
  Form(CDialogBarAnimation* bar, QSize hint) : CQVDialog(IDD_ANIMATION_OPTIONS), m_pBar(bar), m_hint(hint) {}
  // The bar docks at this size.
  QSize sizeHint() const override { return m_hint; }
  // The controls are made here, ahead of OnInitDialog, since InitControls uses the pointers that
  // BuildControls sets.
  void CreateControls() override { m_pBar->BuildControls(this); }
  BOOL OnInitDialog() override {
    CQVDialog::OnInitDialog();
    m_pBar->InitControls();
    return TRUE;
  }

 private:
  CDialogBarAnimation* m_pBar;
  QSize m_hint;
};

CDialogBarAnimation::CDialogBarAnimation(CMainFrameAnimation* tool, QWidget* parent)
    : CQVDialogBar(parent), m_pTool(tool) {
  setObjectName(QStringLiteral("CDialogBarAnimation"));
}

bool CDialogBarAnimation::Create(int width) {
  auto* form = new Form(this, QSize(width, 400));
  if (!CQVDialogBar::Create(Tr(u"Animation"), m_pTool, form, ID_ANIMATION_OPTIONS_BAR, Qt::RightDockWidgetArea))
    return false;
  // The width can be set only once the bar is docked in the tool window, so this follows the base
  // Create.
  m_pTool->resizeDocks({this}, {width}, Qt::Horizontal);
  return true;
}

int CDialogBarAnimation::SecondsToHundredths(double seconds) {
  // Rounding matters because 0.29 * 100.0 falls just below 29 in a double and a plain cast would
  // give 28. Negative input becomes 0.
  return std::max(0, static_cast<int>(std::lround(seconds * 100.0)));
}

// Buttons, labels and lists are made without text here; TranslateTexts supplies it, so that a
// change of language needs no new controls.
void CDialogBarAnimation::BuildControls(qv::CDialog* form) {
  auto* box = new QVBoxLayout(form);
  auto* top = new QHBoxLayout;
  m_btnPlay = form->AddControl(IDC_ANIM_PLAY, new QPushButton(form));
  m_btnStop = form->AddControl(IDC_ANIM_STOP, new QPushButton(form));
  m_btnStop->setEnabled(false);
  top->addWidget(m_btnPlay);
  top->addWidget(m_btnStop);
  top->addStretch(1);
  box->addLayout(top);

  auto* frameGroup = new QGroupBox(form);
  auto* fg = new QGridLayout(frameGroup);
  m_comboScope = form->AddControl(IDC_ANIM_SCOPE, new QComboBox(form));
  m_editDelay = form->AddControl(IDC_ANIM_DELAY, new CQVNumEdit(form));
  // The spin controls go into no layout; InitControls attaches each one to its edit field with
  // SetBuddy.
  m_spinDelay = form->AddControl(IDC_ANIM_DELAY_SPIN, new CQVNumSpinCtrl(form));
  auto* seconds = form->AddControl(IDC_ANIM_SECONDS, new QLabel(form));
  m_comboTransition = form->AddControl(IDC_ANIM_TRANSITION, new QComboBox(form));
  m_comboDirection = form->AddControl(IDC_ANIM_DIRECTION, new QComboBox(form));
  m_btnTransitionColor = form->AddControl(IDC_ANIM_TRANSITION_COLOR, new qv::CColorButton(form));
  m_editDelay->setFixedWidth(80);
  auto* delayRow = new QHBoxLayout;
  delayRow->addWidget(m_editDelay);
  delayRow->addWidget(seconds);
  delayRow->addStretch(1);
  fg->addWidget(m_comboScope, 0, 0);
  fg->addLayout(delayRow, 0, 1, 1, 2);
  auto* trRow = new QHBoxLayout;
  trRow->addWidget(m_comboTransition);
  trRow->addWidget(m_comboDirection);
  trRow->addStretch(1);
  fg->addLayout(trRow, 1, 1, 1, 2);
  fg->addWidget(m_btnTransitionColor, 2, 1, Qt::AlignLeft);
  box->addWidget(frameGroup);

  auto* outGroup = new QGroupBox(form);
  auto* og = new QGridLayout(outGroup);
  m_comboFit = form->AddControl(IDC_ANIM_FIT, new QComboBox(form));
  m_btnFillColor = form->AddControl(IDC_ANIM_FILL_COLOR, new qv::CColorButton(form));
  m_comboSize = form->AddControl(IDC_ANIM_SIZE, new QComboBox(form));
  auto* widthLabel = form->AddControl(IDC_ANIM_WIDTH_LABEL, new QLabel(form));
  m_editWidth = form->AddControl(IDC_ANIM_WIDTH, new CQVNumEdit(form));
  m_spinWidth = form->AddControl(IDC_ANIM_WIDTH_SPIN, new CQVNumSpinCtrl(form));
  auto* heightLabel = form->AddControl(IDC_ANIM_HEIGHT_LABEL, new QLabel(form));
  m_editHeight = form->AddControl(IDC_ANIM_HEIGHT, new CQVNumEdit(form));
  m_spinHeight = form->AddControl(IDC_ANIM_HEIGHT_SPIN, new CQVNumSpinCtrl(form));
  m_checkKeepRatio = form->AddControl(IDC_ANIM_KEEP_RATIO, new QCheckBox(form));
  m_editWidth->setFixedWidth(80);
  m_editHeight->setFixedWidth(80);
  og->addWidget(m_comboFit, 0, 0);
  og->addWidget(m_btnFillColor, 0, 1, Qt::AlignLeft);
  og->addWidget(m_comboSize, 1, 0, 1, 2);
  og->addWidget(widthLabel, 2, 0, 1, 2);
  og->addWidget(m_editWidth, 3, 0, Qt::AlignLeft);
  og->addWidget(heightLabel, 4, 0, 1, 2);
  og->addWidget(m_editHeight, 5, 0, Qt::AlignLeft);
  og->addWidget(m_checkKeepRatio, 6, 0, 1, 2);
  og->setColumnStretch(1, 1);
  box->addWidget(outGroup);
  box->addStretch(1);

  // The form is the context of the connections, so Qt drops them when the form is destroyed and no
  // handler runs for a control that is gone.
  QObject::connect(m_btnPlay, &QPushButton::clicked, form, [this] { OnPlay(); });
  QObject::connect(m_btnStop, &QPushButton::clicked, form, [this] { OnStop(); });
  QObject::connect(m_checkKeepRatio, &QCheckBox::clicked, form, [this] { OnKeepRatio(); });
  QObject::connect(m_btnFillColor, &qv::CColorButton::colorChosen, form, [this] { OnFillColor(); });
  QObject::connect(m_btnTransitionColor, &qv::CColorButton::colorChosen, form, [this] { OnTransitionColor(); });
  // Typing and stepping end in the same handler, so both follow the same rules for range, ratio
  // and playback.
  QObject::connect(m_editDelay, &CQVNumEdit::valueEdited, form, [this] { OnDelayChanged(); });
  QObject::connect(m_spinDelay, &CQVNumSpinCtrl::valueStepped, form, [this] { OnDelayChanged(); });
  QObject::connect(m_editWidth, &CQVNumEdit::valueEdited, form, [this] { OnWidthChanged(); });
  QObject::connect(m_spinWidth, &CQVNumSpinCtrl::valueStepped, form, [this] { OnWidthChanged(); });
  QObject::connect(m_editHeight, &CQVNumEdit::valueEdited, form, [this] { OnHeightChanged(); });
  QObject::connect(m_spinHeight, &CQVNumSpinCtrl::valueStepped, form, [this] { OnHeightChanged(); });
  auto onPick = [this, form](QComboBox* list, void (CDialogBarAnimation::*handler)()) {
    // QComboBox::activated fires for a choice by the user and not for setCurrentIndex, so filling
    // the lists or resetting the direction does not run a handler.
    QObject::connect(list, QOverload<int>::of(&QComboBox::activated), form, [this, handler] { (this->*handler)(); });
  };
  onPick(m_comboScope, &CDialogBarAnimation::OnScopeChanged);
  onPick(m_comboFit, &CDialogBarAnimation::OnFitChanged);
  onPick(m_comboSize, &CDialogBarAnimation::ApplySizePreset);
  onPick(m_comboTransition, &CDialogBarAnimation::OnTransitionChanged);
  onPick(m_comboDirection, &CDialogBarAnimation::OnDirectionChanged);
}

void CDialogBarAnimation::FillList(QComboBox* list, std::initializer_list<const char16_t*> items, int selected) {
  // The index is read before clear, which would lose it. A list that already has entries keeps its
  // choice when the texts are set again, and selected counts just for the first filling.
  const int keep = list->count() ? list->currentIndex() : selected;
  list->clear();
  for (const char16_t* item : items) list->addItem(Tr(item));
  list->setCurrentIndex(keep);
}

void CDialogBarAnimation::TranslateTexts() {
  m_btnPlay->setText(Tr(u"Play"));
  m_btnStop->setText(Tr(u"Stop"));
  if (auto* f = GetForm()) {
    f->SetDlgItemText(IDC_ANIM_SECONDS, Tr(u"sec."));
    f->SetDlgItemText(IDC_ANIM_WIDTH_LABEL, Tr(u"Width"));
    f->SetDlgItemText(IDC_ANIM_HEIGHT_LABEL, Tr(u"Height"));
  }
  m_checkKeepRatio->setText(Tr(u"Keep Ratio"));
  m_bFilling = true;
  // The handlers compare list positions with the SCOPE_, FIT_, SIZE_ and TR_ values, so the order
  // of the texts must match those values.
  FillList(m_comboScope, {u"Set all frames", u"Set current frame"}, SCOPE_CURRENT);
  FillList(m_comboFit, {u"Center", u"Stretch"}, FIT_STRETCH);
  FillList(m_comboSize, {u"Custom size", u"Set to first photo size", u"Set to big photo size", u"Set to small photo size"},
           SIZE_FIRST);
  FillList(m_comboTransition, {u"None", u"Erase", u"Erase Color", u"Gradient", u"Mosaic", u"Slide", u"Random"}, TR_NONE);
  FillList(m_comboDirection, {u"Left", u"Right", u"Down", u"Up"}, 0);
  m_bFilling = false;
}

void CDialogBarAnimation::InitControls() {
  m_btnPlay->setIcon(qv::LoadIconResource(IDB_ANIMATION_PLAY));
  m_btnStop->setIcon(qv::LoadIconResource(IDB_ANIMATION_STOP));
  TranslateTexts();
  // The direction list starts hidden because the first transition is None, which has no direction;
  // OnTransitionChanged shows it when needed.
  m_comboDirection->hide();
  m_spinDelay->SetBuddy(m_editDelay);
  m_spinDelay->SetRangeAndDelta(0, 99, 0.1, 1);
  for (CQVNumSpinCtrl* spin : {m_spinWidth, m_spinHeight}) {
    spin->SetBuddy(spin == m_spinWidth ? m_editWidth : m_editHeight);
    // The lower end of 2 is the same minimum that the width and height handlers enforce on typed
    // values.
    spin->SetRangeAndDelta(2, 6000, 1, 0);
  }
  m_btnFillColor->EnableAutomaticButton(QStringLiteral("Automatic"), RGB(255, 255, 255));
  m_btnFillColor->EnableOtherButton(QStringLiteral("Other"));
  m_btnFillColor->SetFirstColors({}, 14);
  m_btnFillColor->SetColor(m_crFill);
  m_btnTransitionColor->EnableAutomaticButton(QStringLiteral("Automatic"), RGB(0, 0, 0));
  m_btnTransitionColor->EnableOtherButton(QStringLiteral("Other"));
  m_btnTransitionColor->SetFirstColors({}, 14);
  m_btnTransitionColor->SetColor(RGB(0, 0, 0));
  // Both colour buttons start hidden to match the first choices, Stretch and None. OnFitChanged
  // and OnTransitionChanged show them later.
  m_btnFillColor->hide();
  m_btnTransitionColor->hide();
  Exchange(false);
}

// The fields into the controls (save false) or back.
void CDialogBarAnimation::Exchange(bool save) {
  if (save) {
    // An empty field is skipped, so the value last read stays in force while the user clears the
    // text to type a new one.
    if (!m_editDelay->IsWindowTextEmpty()) m_dDelaySeconds = m_editDelay->GetValue();
    if (!m_editWidth->IsWindowTextEmpty()) m_nWidth = static_cast<int>(std::lround(m_editWidth->GetValue()));
    if (!m_editHeight->IsWindowTextEmpty()) m_nHeight = static_cast<int>(std::lround(m_editHeight->GetValue()));
    m_bKeepRatio = m_checkKeepRatio->isChecked() ? 1 : 0;
    return;
  }
  // The flag is up while the values are written, so a field that reports the new value as an edit
  // does not stop playback or mark a change.
  m_bFilling = true;
  m_editDelay->SetValue(m_dDelaySeconds);
  m_editWidth->SetValue(m_nWidth);
  m_editHeight->SetValue(m_nHeight);
  m_checkKeepRatio->setChecked(m_bKeepRatio != 0);
  m_bFilling = false;
}

void CDialogBarAnimation::ShowStopped() {
  // Just the buttons change here; stopping the playback itself is the work of StopPlayback.
  m_btnPlay->setEnabled(true);
  m_btnStop->setEnabled(false);
}

void CDialogBarAnimation::StopPlayback() { m_pTool->StopPlayback(); }

void CDialogBarAnimation::ModifiedRule() { m_pTool->ApplyModifiedRule(); }

void CDialogBarAnimation::ApplyTransition() {
  CAnimationFrameList& list = m_pTool->Frames();
  if (m_comboScope->currentIndex() != SCOPE_ALL) {
    // With no current frame GetFrame gives null, and the choice then stays in the list's
    // m_nTransition alone.
    if (ST_AnimationFrame* f = list.GetFrame(list.m_nCurrent)) f->nTransition = list.m_nTransition;
    return;
  }
  // GetFrame takes the list lock anew for each index, hence the null check even inside the counted
  // range.
  for (int i = 0, n = list.GetCount(); i < n; ++i)
    if (ST_AnimationFrame* f = list.GetFrame(i)) f->nTransition = list.m_nTransition;
}

void CDialogBarAnimation::ApplyDelay() {
  CAnimationFrameList& list = m_pTool->Frames();
  // The wide scope also reaches the output frames through SetFrameDelayAll, while the other branch
  // changes the current user frame alone. m_nDelay is in hundredths of a second.
  if (m_comboScope->currentIndex() == SCOPE_ALL)
    list.SetFrameDelayAll(DWORD(m_nDelay));
  else
    list.SetCurrentFrameDelay(DWORD(m_nDelay));
}

void CDialogBarAnimation::OnPlay() {
  if (m_pTool->Frames().GetCount() < 1) return;
  // The buttons switch before playback starts, so a ShowStopped that comes while StartPlayback
  // runs is not undone afterwards.
  m_btnPlay->setEnabled(false);
  m_btnStop->setEnabled(true);
  m_pTool->StartPlayback();
}

void CDialogBarAnimation::OnStop() { StopPlayback(); }

void CDialogBarAnimation::OnDelayChanged() {
  if (m_bFilling || m_editDelay->IsWindowTextEmpty()) return;
  StopPlayback();
  ModifiedRule();
  // The field has to be read before the conversion; 0.5 seconds then becomes a delay of 50.
  Exchange(true);
  m_nDelay = SecondsToHundredths(m_dDelaySeconds);
  ApplyDelay();
}

void CDialogBarAnimation::OnScopeChanged() {
  StopPlayback();
  Exchange(true);
  m_nDelay = SecondsToHundredths(m_dDelaySeconds);
  // Writing the fields back refills an edit that was left empty with the value still in force. The
  // delay shown is then applied at once to the new scope, whereas the transition waits for its own
  // list to be used.
  Exchange(false);
  ApplyDelay();
  ModifiedRule();
}

void CDialogBarAnimation::OnFitChanged() {
  StopPlayback();
  // A list without a selection reports -1, which is taken as the first entry, Center.
  const int fit = std::max(0, m_comboFit->currentIndex());
  m_pTool->Frames().m_nFitMode = fit;
  m_btnFillColor->setVisible(fit == FIT_CENTER);
  ModifiedRule();
}

void CDialogBarAnimation::OnWidthChanged() {
  if (m_bFilling || m_editWidth->IsWindowTextEmpty()) return;
  StopPlayback();
  Exchange(true);
  // With a ratio of 1.5, a width of 300 gives a height of 200. A width of 2 gives 1.33, rounded to
  // 1, which the next line raises to 2. The check on m_fRatio keeps the division away from zero.
  if (m_bKeepRatio && m_fRatio > 0.f) m_nHeight = static_cast<int>(RoundDecimal(float(m_nWidth) / m_fRatio, 0));
  m_nHeight = std::max(m_nHeight, 2);
  m_nWidth = std::max(m_nWidth, 2);
  m_pTool->Frames().m_nOutHeight = m_nHeight;
  m_pTool->Frames().m_nOutWidth = m_nWidth;
  // The other field shows its computed value through Exchange, whose flag keeps OnHeightChanged
  // from answering and computing the width back.
  Exchange(false);
  ModifiedRule();
}

void CDialogBarAnimation::OnHeightChanged() {
  if (m_bFilling || m_editHeight->IsWindowTextEmpty()) return;
  StopPlayback();
  Exchange(true);
  // This is the reverse of the width rule: a height of 200 at ratio 1.5 gives a width of 300.
  // m_fRatio is left alone, so rounding in one edit does not add up over the next ones.
  if (m_bKeepRatio) m_nWidth = static_cast<int>(RoundDecimal(float(m_nHeight) * m_fRatio, 0));
  m_nHeight = std::max(m_nHeight, 2);
  m_nWidth = std::max(m_nWidth, 2);
  Exchange(false);
  m_pTool->Frames().m_nOutHeight = m_nHeight;
  m_pTool->Frames().m_nOutWidth = m_nWidth;
  ModifiedRule();
}

void CDialogBarAnimation::ApplySizePreset() {
  StopPlayback();
  CAnimationFrameList& list = m_pTool->Frames();
  if (list.GetCount() > 0) {
    switch (m_comboSize->currentIndex()) {
      case SIZE_FIRST: list.GetFirstFrameSize(m_nWidth, m_nHeight); break;
      case SIZE_LARGEST: list.GetLargestFrameSize(m_nWidth, m_nHeight); break;
      case SIZE_SMALLEST: list.GetSmallestFrameSize(m_nWidth, m_nHeight); break;
      // Custom size keeps the present numbers, as does any preset while there are no frames.
      // Either way the steps below still turn Keep Ratio on and take the ratio from those numbers.
      default: break;
    }
  }
  m_bKeepRatio = 1;
  Exchange(false);
  list.m_nOutWidth = m_nWidth;
  list.m_nOutHeight = m_nHeight;
  // A size of 600 x 400 gives 1.5, which later width and height edits use. A height of 0 falls
  // back to 1 instead of dividing by it.
  m_fRatio = m_nHeight > 0 ? float(m_nWidth) / float(m_nHeight) : 1.f;
  ModifiedRule();
}

void CDialogBarAnimation::OnKeepRatio() {
  // The ratio of the sizes as last read; the box itself is read with the next size change.
  m_fRatio = m_nHeight > 0 ? float(m_nWidth) / float(m_nHeight) : 1.f;
}

void CDialogBarAnimation::OnFillColor() {
  StopPlayback();
  const COLORREF c = m_btnFillColor->GetColor();
  // The automatic choice comes back as a marker and not as a colour, so it is replaced by the same
  // white that InitControls gave the button.
  m_crFill = c == qv::kColorAutomatic ? RGB(255, 255, 255) : c;
  m_pTool->Frames().m_fillColor = ToQuad(m_crFill, 0);
  ModifiedRule();
}

void CDialogBarAnimation::OnTransitionColor() {
  StopPlayback();
  COLORREF c = m_btnTransitionColor->GetColor();
  if (c == qv::kColorAutomatic) c = m_btnTransitionColor->GetAutomaticColor();
  // The transition colour is stored with alpha 255, while the fill colour carries 0.
  m_pTool->Frames().m_transitionColor = ToQuad(c, 255);
  ModifiedRule();
}

void CDialogBarAnimation::OnTransitionChanged() {
  StopPlayback();
  CAnimationFrameList& list = m_pTool->Frames();
  list.m_bRandom = false;
  // A new transition starts at the left direction, which matches the 0 passed to TransitionCode
  // below.
  m_comboDirection->setCurrentIndex(0);
  const int entry = m_comboTransition->currentIndex();
  // The present code goes in because Random returns it unchanged: code 7 stays 7, and m_bRandom
  // alone records the choice.
  list.m_nTransition = TransitionCode(entry, 0, list.m_nTransition);
  if (entry == TR_RANDOM) list.m_bRandom = true;
  m_comboDirection->setVisible(entry == TR_ERASE || entry == TR_ERASE_COLOR || entry == TR_SLIDE);
  m_btnTransitionColor->setVisible(entry == TR_ERASE_COLOR || entry == TR_GRADIENT);
  ApplyTransition();
  ModifiedRule();
}

void CDialogBarAnimation::OnDirectionChanged() {
  StopPlayback();
  CAnimationFrameList& list = m_pTool->Frames();
  const int entry = m_comboTransition->currentIndex();
  // Transitions without a direction keep their code. Erase with Up, entry 3, gives
  // TRANSITION_ERASE_LEFT + 3.
  if (entry == TR_ERASE || entry == TR_ERASE_COLOR || entry == TR_SLIDE)
    list.m_nTransition = TransitionCode(entry, std::max(0, m_comboDirection->currentIndex()), list.m_nTransition);
  ApplyTransition();
  ModifiedRule();
}

void CDialogBarAnimation::ShowFrameDelay() {
  CKXImage* pic = m_pTool->Frames().GetCurrentPicture();
  if (!pic) return;
  m_nDelay = int(pic->GetFrameDelay());
  // Dividing by 100.0 keeps the fraction: a delay of 25 shows as 0.25, where whole-number division
  // would show 0. The value goes only to the display, so no frame is changed and playback goes on.
  m_dDelaySeconds = m_nDelay / 100.0;
  Exchange(false);
}
