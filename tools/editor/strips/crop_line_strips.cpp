// The crop strip with its ratio dialog, the line and gradient strips, and
// the context bar that shows one strip at a time.
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>

#include <algorithm>
#include <cmath>

#include "kxuilib/controls/num_edit.h"
#include "kxuilib/controls/pickers.h"
#include "platform/ui/color_button.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/strips/editor_strips.h"
#include "tools/editor/strips/strip_controls.h"
#include "tools/editor/tool_settings.h"

using editor::Tr;
using editor::W;
using editorstrips::ByteToPercent;
using editorstrips::PercentToByte;
using editorstrips::Settings;

namespace {
using editorstrips::Label;
using editorstrips::NumEdit;
using editorstrips::Row;
using editorstrips::Spin;

// Runs the crop, line and gradient strips and switches the context bar between all six strips.
// ShowStrip is the way in: it turns a tool number into a strip, refreshes that strip and hands it
// to Show. Line values go to the frame's tool settings, the crop size to the active view's handle
// rectangle, and the crop ratio and gradient colour to both. Settings and view can each be
// missing, so the handlers test them for null. CreateControls has to run before the load and fill
// methods, which use the control pointers it sets.
struct RatioRow {
  const char* label;
  // Multiplies a width into a height, so "4:3" is stored as 0.75 and a width of 800 gives 600.
  // Zero means no fixed ratio.
  float ratio;
};
// Height over width; the last entry's ratio comes from the ratio dialog.
const RatioRow kRatios[CDlgEditorCrop::kEntries] = {
    {"Crop Freely", 0.f},   {"1:1", 1.f},           {"1:2", 2.f},           {"2:1", 0.5f},
    {"2.5:3", 1.2f},        {"7:5(2R,5R)", 5.f / 7}, {"5:7", 1.4f},         {"10:7(3R)", 0.7f},
    {"7:10", 10.f / 7},     {"3:2(4R,S8R,S10R,S12R)", 2.f / 3},             {"2:3", 1.5f},
    {"4:3(4D,6D,6R)", 0.75f}, {"3:4", 4.f / 3},     {"5:4(8R,12R)", 0.8f},  {"4:5", 1.25f},
    {"6:5(10R)", 5.f / 6},  {"5:6", 1.2f},          {"14:11(11R)", 11.f / 14}, {"11:14", 14.f / 11},
    {"17:11(S11R)", 11.f / 17}, {"11:17", 17.f / 11}, {"16:9", 0.5625f},    {"16:11", 0.6875f},
    {"19:14", 14.f / 19},   {"21:9", 9.f / 21},     {"24:19", 19.f / 24},   {"Assign Ratio", 0.f},
};
}  // namespace

// ---------------------------------------------------------------- crop

float CDlgEditorCrop::RatioOf(int entry) { return entry >= 0 && entry < kEntries ? kRatios[entry].ratio : 0.f; }

// Wires the fields and the list to their handlers, then fills the list last because FillControls
// needs m_pRatio. Qt sends activated only for the user's own choice, so selecting an entry from
// code does not come back through OnRatioChosen.
void CDlgEditorCrop::CreateControls() {
  QHBoxLayout* row = Row(this);
  Label(this, 1118, QStringLiteral("Width"), row);
  m_pWidthEdit = NumEdit(this, 1057, 0, 99999, row, 64);
  Label(this, 1119, QStringLiteral("Height"), row);
  m_pHeightEdit = NumEdit(this, 1069, 0, 99999, row, 64);
  Label(this, 1430, QStringLiteral("Aspect Ratio"), row);
  m_pRatio = AddControl(1428, new CQVComboBox(this));
  row->addWidget(m_pRatio);
  auto* ok = AddControl(qv::IDOK, new QPushButton(this));
  SetCtrlTextKey(ok, QStringLiteral("Ok"));
  auto* cancel = AddControl(qv::IDCANCEL, new QPushButton(this));
  SetCtrlTextKey(cancel, QStringLiteral("Cancel"));
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addStretch(1);
  QObject::connect(m_pWidthEdit, &CQVNumEdit::textEdited, this, [this] { OnWidthEdited(); });
  QObject::connect(m_pHeightEdit, &CQVNumEdit::textEdited, this, [this] { OnHeightEdited(); });
  QObject::connect(m_pRatio, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnRatioChosen(i); });
  FillControls();
}

// Rebuilds the list from kRatios, so an entry's position is its index in that table. ShowStrip
// calls this each time the crop strip comes up; the rebuild also removes the numbers OnRatioChosen
// appended to the last entry.
void CDlgEditorCrop::FillControls() {
  m_pRatio->clear();
  for (int i = 0; i < kEntries; ++i) {
    const QString label = QString::fromLatin1(kRatios[i].label);
    // Only the first and last entries hold words to translate; the others are plain ratios and
    // print sizes.
    m_pRatio->AddString(i == 0 || i == kEntries - 1 ? Tr(W(label)) : label);
  }
  m_pRatio->SetCurSel(0);
  RetranslateTexts();
}

// Sets the members along with the fields, because OnCrop and PushToView work from the members and
// not from the text.
void CDlgEditorCrop::ShowSize(unsigned w, unsigned h) {
  m_nWidth = w;
  m_nHeight = h;
  m_pWidthEdit->SetValue(w);
  m_pHeightEdit->SetValue(h);
}

void CDlgEditorCrop::PushToView() {
  if (CPicEditView* v = GetActiveEditView()) {
    // Keeps the rectangle's top left corner, so a typed size grows or shrinks it to the right and
    // down.
    const CKXRectF b = v->GetHandleBounds();
    v->SetHandleRect(b.x, b.y, float(m_nWidth), float(m_nHeight));
    v->RequestRepaint();
  }
}

// Takes the typed width, derives the height from it when a ratio is set, and moves the view's
// rectangle. With ratio 0.5625 a width of 1920 gives a height of 1080.
void CDlgEditorCrop::OnWidthEdited() {
  // An emptied field is usually a number about to be retyped, so the last size stays in force
  // until a digit arrives.
  if (m_pWidthEdit->IsWindowTextEmpty()) return;
  m_nWidth = unsigned(m_pWidthEdit->GetValue());
  // Without a ratio the height is the one in its own field; with a ratio the next step replaces
  // it.
  if (!m_pHeightEdit->IsWindowTextEmpty()) m_nHeight = unsigned(m_pHeightEdit->GetValue());
  ST_EditorToolSettings* s = Settings();
  if (s && s->m_fHandleRatio != 0.f) m_nHeight = unsigned(std::lround(m_nWidth * double(s->m_fHandleRatio)));
  m_pHeightEdit->SetValue(m_nHeight);
  PushToView();
}

// Mirror of OnWidthEdited: the ratio is height over width, so here it divides. With ratio 0.5625 a
// height of 1080 gives a width of 1920.
void CDlgEditorCrop::OnHeightEdited() {
  if (m_pHeightEdit->IsWindowTextEmpty()) return;
  m_nHeight = unsigned(m_pHeightEdit->GetValue());
  if (!m_pWidthEdit->IsWindowTextEmpty()) m_nWidth = unsigned(m_pWidthEdit->GetValue());
  ST_EditorToolSettings* s = Settings();
  // The test for zero also guards the division, since zero stands for free cropping.
  if (s && s->m_fHandleRatio != 0.f) m_nWidth = unsigned(std::lround(m_nHeight / double(s->m_fHandleRatio)));
  m_pWidthEdit->SetValue(m_nWidth);
  PushToView();
}

// Stores the chosen ratio in both the view and the settings: the view gets it for its handles, and
// the settings hold it for the two edit handlers. The last entry asks for its numbers first.
// Nothing happens unless view, settings and a valid entry are all there.
void CDlgEditorCrop::OnRatioChosen(int entry) {
  CPicEditView* v = GetActiveEditView();
  ST_EditorToolSettings* s = Settings();
  if (!v || !s || entry < 0 || entry >= kEntries) return;
  if (entry < kEntries - 1) {
    v->SetHandleRatio(kRatios[entry].ratio);
    s->m_fHandleRatio = kRatios[entry].ratio;
  } else {
    // Starts from the numbers assigned last time, so the dialog opens with them.
    unsigned w = m_nAssignedWidth, h = m_nAssignedHeight;
    bool ok;
    if (askRatio) {
      ok = askRatio(w, h);
    } else {
      CDlgEditorRatio dlg;
      dlg.m_nWidth = w;
      dlg.m_nHeight = h;
      ok = dlg.DoModal() == qv::IDOK;
      w = dlg.m_nWidth;
      h = dlg.m_nHeight;
    }
    // A cancelled dialog or a zero width leaves the earlier ratio in place; the width is the
    // divisor below.
    if (ok && w != 0) {
      m_nAssignedWidth = w;
      m_nAssignedHeight = h;
      // Shows the numbers in the list itself. Answering 4 and 3 makes the entry end in "4:3" and
      // sets the ratio to 0.75.
      m_pRatio->setItemText(entry, Tr(u"Assign Ratio") + QStringLiteral(" %1:%2").arg(w).arg(h));
      const float r = float(h) / float(w);
      v->SetHandleRatio(r);
      s->m_fHandleRatio = r;
    }
    // Changing the ratio keeps the entry selected even when the dialog was cancelled.
    m_pRatio->SetCurSel(entry);
  }
  // The width leads and the height follows: 800 wide at ratio 0.75 becomes 800 x 600. A free ratio
  // leaves both numbers alone.
  if (s->m_fHandleRatio != 0.f) {
    m_nHeight = unsigned(m_nWidth * s->m_fHandleRatio);
    ShowSize(m_nWidth, m_nHeight);
  }
  PushToView();
}

// Lends the typed size to the view for one crop, so the result has the numbers in the fields even
// if the handles differ.
void CDlgEditorCrop::OnCrop() {
  CPicEditView* v = GetActiveEditView();
  if (!v) return;
  // The typed size decides; the handle rectangle only gives the place.
  v->m_nCropWidth = int(m_nWidth);
  v->m_nCropHeight = int(m_nHeight);
  v->CropToHandles();
  // Puts both back to -1 after the crop, so this typed size does not carry over to a later one.
  v->m_nCropWidth = v->m_nCropHeight = -1;
  v->RequestRepaint();
}

void CDlgEditorCrop::OnCancelCrop() {
  if (CPicEditView* v = GetActiveEditView()) {
    v->ClearOutline();
    v->RequestRepaint();
  }
}

void CDlgEditorRatio::CreateControls() {
  SetCaptionKey(QStringLiteral("Assign Ratio"));
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  box->addLayout(row);
  Label(this, 1431, QStringLiteral("Width:Height"), row);
  NumEdit(this, 1057, 0, 99999, row);
  Label(this, 1432, QStringLiteral(":"), row);
  NumEdit(this, 1069, 0, 99999, row);
  box->addLayout(MakeOkCancelRow());
}

// The exchange works on ints, so the unsigned members are copied out and back around it. The floor
// of 0 matters because a negative number would turn into a huge unsigned one.
void CDlgEditorRatio::DoDataExchange(CDataExchange* pDX) {
  int w = int(m_nWidth), h = int(m_nHeight);
  QV_DDX_Text(pDX, 1057, w);
  QV_DDX_Text(pDX, 1069, h);
  m_nWidth = unsigned(std::max(0, w));
  m_nHeight = unsigned(std::max(0, h));
}

// ---------------------------------------------------------------- line

namespace {
// Cells of the style (dashes) and arrow lists, 24 x 24 each.
QIcon LineCell(int kind, int i) {
  // Kind 0 draws a dash sample, any other kind an arrow sample; i must be 0 to 2 because it
  // indexes the three pen styles.
  QPixmap pm(24, 24);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (kind == 0) {
    static const Qt::PenStyle styles[3] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
    p.setPen(QPen(Qt::black, 2, styles[i]));
    p.drawLine(2, 12, 22, 12);
  } else {
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(3, 12, 21, 12);
    p.setBrush(Qt::black);
    // The heads add up: cell 0 is a bare line, cell 1 has a head on the right, cell 2 has one on
    // both ends.
    if (i >= 1) p.drawPolygon(QPolygon({QPoint(22, 12), QPoint(15, 7), QPoint(15, 17)}));
    if (i >= 2) p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(9, 7), QPoint(9, 17)}));
  }
  return QIcon(pm);
}
}  // namespace

// Fills both lists from LineCell and sends every kind of change, whether chosen, typed or stepped,
// to the one method Apply. Loading comes last because it writes into the controls made above.
void CDlgEditorLine::CreateControls() {
  QHBoxLayout* row = Row(this);
  m_pStyle = AddControl(1211, new CQVComboBox(this));
  m_pArrow = AddControl(1214, new CQVComboBox(this));
  // An entry's position, not its text, is what Apply stores, so the order here must match LineCell
  // and the stored dash and arrow numbers.
  for (int i = 0; i < 3; ++i) {
    m_pStyle->addItem(LineCell(0, i), QString::number(i + 1));
    m_pArrow->addItem(LineCell(1, i), QString::number(i + 1));
  }
  m_pStyle->setIconSize(QSize(24, 24));
  m_pArrow->setIconSize(QSize(24, 24));
  row->addWidget(m_pStyle);
  row->addWidget(m_pArrow);
  Label(this, 1414, QStringLiteral("Border"), row);
  m_pBorderEdit = NumEdit(this, 1057, 1, 999, row);
  CQVNumSpinCtrl* bs = Spin(this, 1212, m_pBorderEdit, 1, 999);
  Label(this, 1427, QStringLiteral("Alpha"), row);
  m_pAlphaEdit = NumEdit(this, 1088, 0, 100, row);
  CQVNumSpinCtrl* as = Spin(this, 1216, m_pAlphaEdit, 0, 100);
  row->addStretch(1);
  for (CQVComboBox* c : {m_pStyle, m_pArrow})
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), this, [this] { Apply(); });
  for (CQVNumEdit* e : {m_pBorderEdit, m_pAlphaEdit}) QObject::connect(e, &CQVNumEdit::textEdited, this, [this] { Apply(); });
  for (CQVNumSpinCtrl* s : {bs, as}) QObject::connect(s, &CQVNumSpinCtrl::valueStepped, this, [this] { Apply(); });
  TranslateTexts();
  LoadFromSettings();
}

void CDlgEditorLine::LoadFromSettings() {
  ST_EditorToolSettings* s = Settings();
  if (!s) return;
  // A stored number outside the three cells is pulled to the nearest one, so the list always has a
  // selection.
  m_pStyle->SetCurSel(std::clamp(s->m_nLineDash, 0, 2));
  m_pArrow->SetCurSel(std::clamp(s->m_nLineArrow, 0, 2));
  m_nBorder = s->m_nLineWidth;
  // The strip shows percent and the settings hold 0 to 255: a stored 127 is shown as 50, and 50 is
  // stored as 127 again.
  m_nAlpha = ByteToPercent(s->m_nLineAlpha);
  m_pBorderEdit->SetValue(m_nBorder);
  m_pAlphaEdit->SetValue(m_nAlpha);
}

// Copies all four values at once, whichever control changed. An empty field keeps its member's
// last number, so clearing it to retype does not store a zero.
void CDlgEditorLine::Apply() {
  ST_EditorToolSettings* s = Settings();
  if (!m_pBorderEdit->IsWindowTextEmpty()) m_nBorder = int(m_pBorderEdit->GetValue());
  if (!m_pAlphaEdit->IsWindowTextEmpty()) m_nAlpha = int(m_pAlphaEdit->GetValue());
  if (!s) return;
  // A list without a selection reports -1, which is stored as the first style.
  s->m_nLineDash = std::max(0, m_pStyle->GetCurSel());
  s->m_nLineArrow = std::max(0, m_pArrow->GetCurSel());
  s->m_nLineWidth = m_nBorder;
  s->m_nLineAlpha = PercentToByte(m_nAlpha);
}

void CDlgEditorLine::TranslateTexts() {
  SetCaptionKey(QStringLiteral("Line Option"));
  RetranslateTexts();
}

// ---------------------------------------------------------------- gradient

void CDlgEditorGradients::CreateControls() {
  QHBoxLayout* row = Row(this);
  Label(this, 1108, QStringLiteral("Color"), row);
  m_pColor = AddControl(1059, new qv::CColorButton(this));
  m_pColor->EnableAutomaticButton(QStringLiteral("Automatic"), RGB(255, 255, 255));
  m_pColor->EnableOtherButton(QStringLiteral("Other"));
  m_pColor->SetColor(RGB(255, 255, 255));
  m_pColor->SetFirstColors({}, 14);
  row->addWidget(m_pColor);
  row->addStretch(1);
  // The settings and the active view each hold their own end colour, so both are written; either
  // may be missing without stopping the other.
  QObject::connect(m_pColor, &qv::CColorButton::colorChosen, this, [this] {
    const QColor c = m_pColor->GetShownColor();
    // The gradient's end stays opaque whatever was chosen.
    if (ST_EditorToolSettings* s = Settings()) s->m_clrGradientEnd = RGBQUAD{BYTE(c.blue()), BYTE(c.green()), BYTE(c.red()), 255};
    if (CPicEditView* v = GetActiveEditView()) v->m_clrGradientEnd = RGBQUAD{BYTE(c.blue()), BYTE(c.green()), BYTE(c.red()), 255};
  });
  TranslateTexts();
}

void CDlgEditorGradients::TranslateTexts() { RetranslateTexts(); }

// ---------------------------------------------------------------- bar

CDlgEditorContextBar::~CDlgEditorContextBar() = default;

// Makes all six strips up front, hidden, so switching tools only changes which one is visible.
// Adding a strip to the stack makes the bar its Qt parent, and the bar then deletes it.
void CDlgEditorContextBar::CreateControls() {
  auto* stack = new QStackedLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  m_pPen = new CDlgEditorPen;
  m_pPaint = new CDlgEditorPaint;
  m_pCrop = new CDlgEditorCrop;
  m_pLine = new CDlgEditorLine;
  m_pGradient = new CDlgEditorGradients;
  m_pShape = new CDlgEditorShape;
  for (CQVDialog* d : std::initializer_list<CQVDialog*>{m_pPen, m_pPaint, m_pShape, m_pCrop, m_pLine, m_pGradient}) {
    d->Create(this, true);
    stack->addWidget(d);
    d->hide();
  }
}

void CDlgEditorContextBar::Show(QWidget* strip) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_pPen, m_pPaint, m_pShape, m_pCrop, m_pLine, m_pGradient})
    if (w != strip) w->hide();
  if (auto* stack = qobject_cast<QStackedLayout*>(layout())) stack->setCurrentWidget(strip);
  // Qt's setCurrentWidget does nothing for a page that is already current, as the pen strip is
  // right after CreateControls, so the hidden strip needs its own show.
  strip->show();
  m_pShown = strip;
}

// Refreshes a strip before showing it, so values changed while it was hidden appear at once. A
// tool without a strip returns false and leaves the present one up.
bool CDlgEditorContextBar::ShowStrip(int tool) {
  // The six strips are made together, so one null test tells whether CreateControls has run.
  if (!m_pPen) return false;
  switch (tool) {
    case 1:
      m_pShape->LoadFromSettings();
      m_pShape->TranslateTexts();
      Show(m_pShape);
      return true;
    case 14:
      // Sets the texts as well, so no TranslateTexts call follows as it does for the other strips.
      m_pCrop->FillControls();
      Show(m_pCrop);
      return true;
    case 17:
      m_pLine->LoadFromSettings();
      m_pLine->TranslateTexts();
      Show(m_pLine);
      return true;
    case 18: case 19: case 23:
      // One strip serves three tools: 18 becomes mode 0, 19 mode 1 and 23 mode 2, set before the
      // values are loaded.
      m_pPaint->m_nMode = tool == 18 ? 0 : tool == 19 ? 1 : 2;
      m_pPaint->LoadFromSettings();
      m_pPaint->TranslateTexts();
      Show(m_pPaint);
      return true;
    case 21:
      m_pGradient->TranslateTexts();
      Show(m_pGradient);
      return true;
    case 22:
      // The History brush keeps whatever strip was up.
      return m_pShown != nullptr;
    default: break;
  }
  // Pairs of tool number and pen strip mode; tool 35 is mode 0 and tool 39 is mode 9.
  static const int kModes[][2] = {{35, 0}, {27, 1}, {31, 2}, {32, 3}, {33, 4}, {34, 5},
                                  {36, 6}, {38, 7}, {20, 8}, {39, 9}, {40, 10}, {41, 11}};
  for (const auto& m : kModes) {
    if (m[0] != tool) continue;
    m_pPen->m_nMode = m[1];
    m_pPen->LoadFromSettings();
    ST_EditorToolSettings* s = Settings();
    // The shorter side of the open picture, or the last one stored when there is no picture, or
    // 200 without settings.
    int side = s ? s->m_nMinPictureSide : 200;
    if (CPicEditView* v = GetActiveEditView())
      if (v->GetCanvas().GetWidth() > 0) side = std::min(v->GetCanvas().GetWidth(), v->GetCanvas().GetHeight());
    if (s) s->m_nMinPictureSide = side;
    // Modes 9 to 11 may be as large as half the shorter side: a 1200 x 800 picture allows 400. The
    // others stop at 100.
    m_pPen->SetSizeRange(m[1] >= 9 ? side / 2 : 100);
    m_pPen->TranslateTexts();
    Show(m_pPen);
    return true;
  }
  return false;
}

// Walks from the frame to its dock and on to the dock's widget; a missing or different object at
// any step gives null.
CDlgEditorContextBar* GetEditorContextBar() {
  CMainFrame* f = GetEditorMainFrame();
  QWidget* bar = f ? f->GetContextBar() : nullptr;
  auto* dock = qobject_cast<QDockWidget*>(bar);
  return dock ? dynamic_cast<CDlgEditorContextBar*>(dock->widget()) : nullptr;
}
