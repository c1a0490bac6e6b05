// The effect-brush strip and the paint strip of the editor's context bar.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

#include "kxuilib/controls/num_edit.h"
#include "kxuilib/controls/pickers.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/strips/editor_strips.h"
#include "tools/editor/strips/strip_controls.h"
#include "tools/editor/tool_settings.h"

using editor::Tr;

namespace editorstrips {
// Returns a pointer into the editor frame's own settings, so writing through it changes the stored
// values directly. It is null when there is no editor frame; both strips test for that and then
// keep working from their own members.
ST_EditorToolSettings* Settings() {
  CMainFrame* f = GetEditorMainFrame();
  return f ? &f->m_toolSettings : nullptr;
}
}  // namespace editorstrips

using editorstrips::ByteToPercent;
using editorstrips::PercentToByte;
using editorstrips::Settings;

namespace {
using editorstrips::Label;
using editorstrips::NumEdit;
using editorstrips::Row;
using editorstrips::Spin;
// Each effect mode remembers its own size. The clamp keeps the index inside 0..11, so a mode of 15
// reads and writes slot 11.
int* EffectSize(ST_EditorToolSettings* s, int mode) { return &s->m_nEffectSizes[std::clamp(mode, 0, 11)]; }
}  // namespace

// ---------------------------------------------------------------- effect brushes

void CDlgEditorPen::CreateControls() {
  QHBoxLayout* row = Row(this);
  Label(this, 1182, QStringLiteral("Pen size"), row);
  m_pSizeEdit = NumEdit(this, 1057, m_nSizeMin, m_nSizeMax, row);
  m_pSizeSlider = AddControl(1183, new QSlider(Qt::Horizontal, this));
  m_pSizeSlider->setFixedWidth(140);
  row->addWidget(m_pSizeSlider);
  m_pMosaicLabel = Label(this, 1564, QStringLiteral("Mosaic size"), row);
  m_pMosaicEdit = NumEdit(this, 1058, 1, 100, row);
  m_pMosaicSlider = AddControl(1184, new QSlider(Qt::Horizontal, this));
  m_pMosaicSlider->setFixedWidth(140);
  m_pMosaicSlider->setRange(1, 100);
  row->addWidget(m_pMosaicSlider);
  row->addStretch(1);
  // Letting go of a slider takes the value; typing alone waits for it.
  auto release = [this](QSlider* slider, int& member, CQVNumEdit* edit) {
    // Both fields are read first, so a number typed but not yet applied survives releasing the
    // other slider. With 40 typed as pen size and the mosaic slider let go at 12, both 40 and 12
    // are applied. An empty field keeps the last value.
    if (!m_pSizeEdit->IsWindowTextEmpty()) m_nSize = int(m_pSizeEdit->GetValue());
    if (!m_pMosaicEdit->IsWindowTextEmpty()) m_nMosaicSize = int(m_pMosaicEdit->GetValue());
    // Must follow the two reads above: the released slider's own field still holds the old number
    // and would otherwise overwrite the new one.
    member = slider->value();
    (void)edit;
    WriteControls();
    ApplySettings();
  };
  QObject::connect(m_pSizeSlider, &QSlider::sliderReleased, this, [=] { release(m_pSizeSlider, m_nSize, m_pSizeEdit); });
  QObject::connect(m_pMosaicSlider, &QSlider::sliderReleased, this,
                   [=] { release(m_pMosaicSlider, m_nMosaicSize, m_pMosaicEdit); });
  // The range has to be set before the stored size is loaded, because a QSlider clamps to its
  // current range and starts out at 0..99; a size of 150 would show as 99.
  SetSizeRange(m_nSizeMax);
  LoadFromSettings();
  TranslateTexts();
}

// Moving a slider from code does not emit sliderReleased, so this never leads back into
// ApplySettings.
void CDlgEditorPen::WriteControls() {
  m_pSizeEdit->SetValue(m_nSize);
  m_pSizeSlider->setValue(m_nSize);
  m_pMosaicEdit->SetValue(m_nMosaicSize);
  m_pMosaicSlider->setValue(m_nMosaicSize);
}

void CDlgEditorPen::LoadFromSettings() {
  ST_EditorToolSettings* s = Settings();
  if (s) {
    m_nMosaicSize = s->m_nMosaicCell;
    m_nSize = *EffectSize(s, m_nMode);
  }
  // The mosaic controls are shown for mode 0 alone, but the cell size is loaded and stored in
  // every mode.
  const bool mosaic = m_nMode == 0;
  m_pMosaicLabel->setVisible(mosaic);
  m_pMosaicEdit->setVisible(mosaic);
  m_pMosaicSlider->setVisible(mosaic);
  WriteControls();
}

// A maximum below 3 is raised to 3, so the range cannot turn upside down: SetSizeRange(1) gives
// 3..3. The slider position is clamped to the new range, while m_nSize itself stays unchanged.
void CDlgEditorPen::SetSizeRange(int maximum) {
  m_nSizeMin = 3;
  m_nSizeMax = std::max(3, maximum);
  m_pSizeEdit->SetMinMax(m_nSizeMin, m_nSizeMax);
  m_pSizeSlider->setRange(m_nSizeMin, m_nSizeMax);
  m_pSizeSlider->setValue(m_nSize);
}

void CDlgEditorPen::TranslateTexts() {
  SetCaptionKey(QStringLiteral("Pen size"));
  RetranslateTexts();
}

void CDlgEditorPen::ApplySettings() {
  if (ST_EditorToolSettings* s = Settings()) {
    s->m_nMosaicCell = m_nMosaicSize;
    *EffectSize(s, m_nMode) = m_nSize;
  }
  // The settings and the view are updated independently, so a size chosen with no document open is
  // still remembered.
  if (CPicEditView* v = GetActiveEditView()) {
    v->m_nMosaicCell = m_nMosaicSize;
    // Effect brushes vary in size alone here: the view's current kind is passed back, with tip 0,
    // full opacity and automatic spacing. The cursor is prepared afterwards because it is made
    // from the current brush.
    v->SetBrush(v->m_nBrushKind, m_nSize, 0, 255, 1, 0);
    v->PrepareBrushImage();
  }
}

// ---------------------------------------------------------------- paint

namespace {
struct Family {
  int command;
  const char* text;
  int cells;
  int set;  // brush file of CPicEditView::GetBrushTip
  const char* file;
};
// The Default family of the Pen and the Eraser is the hard set.
Family FamilyOf(int command, int mode) {
  // An unknown command falls back to Default and comes back as 32929, so callers should keep the
  // returned command, not the one they passed in.
  switch (command) {
    case 32930: return {32930, "Nature", 16, 2, "Nature.webp"};
    case 32931: return {32931, "Animals", 16, 3, "Animals.webp"};
    case 32956: return {32956, "Track", 8, 4, "Kisses.webp"};
    default: return mode == 0 ? Family{32929, "Default", 8, 0, "Default.webp"} : Family{32929, "Default", 8, 1, "pen.webp"};
  }
}

// Picker cells of 24 x 24 drawn from the tips themselves.
QPixmap TipCells(int set, int cells) {
  QPixmap strip(24 * cells, 24);
  strip.fill(Qt::white);
  QPainter p(&strip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < cells; ++i) {
    const CKXImage* tip = CPicEditView::GetBrushTip(set, i);
    // A missing tip leaves its cell white instead of closing the gap, so the cell number still
    // equals the tip index.
    if (!tip) continue;
    // In ARGB32 each pixel is one QRgb with unmultiplied colour, so the loop can replace the
    // colour and keep the alpha. Alpha 128 over white comes out near grey 137.
    QImage t = tip->ToQImage().convertToFormat(QImage::Format_ARGB32);
    // Coverage drawn dark on the white cell.
    for (int y = 0; y < t.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(t.scanLine(y));
      for (int x = 0; x < t.width(); ++x) line[x] = qRgba(20, 20, 20, qAlpha(line[x]));
    }
    // One pixel of margin on each side: cell 2 starts at x = 48 and its picture covers 49 to 70.
    p.drawImage(QRect(24 * i + 1, 1, 22, 22), t);
  }
  return strip;
}

// Any mode other than 1 or 2 gets the brush record. Null settings pass through as null, so callers
// need a single test.
ST_PaintSettings* RecordOf(ST_EditorToolSettings* s, int mode) {
  if (!s) return nullptr;
  return mode == 1 ? &s->m_pen : mode == 2 ? &s->m_eraser : &s->m_brush;
}
}  // namespace

void CDlgEditorPaint::CreateControls() {
  QHBoxLayout* row = Row(this);
  m_pFamilyButton = AddControl(1149, new QToolButton(this));
  m_pFamilyButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(m_pFamilyButton);
  for (int cmd : {32929, 32930, 32931, 32956}) {
    // The temporary QString lives until the end of this whole statement, which keeps the utf16()
    // pointer valid during the Tr call. Mode 0 is enough here since the family names are the same
    // in all modes.
    QAction* a = menu->addAction(Tr(reinterpret_cast<const WCHAR*>(QString::fromLatin1(FamilyOf(cmd, 0).text).utf16())));
    QObject::connect(a, &QAction::triggered, this, [this, cmd] { ChooseFamily(cmd); });
  }
  m_pFamilyButton->setMenu(menu);
  row->addWidget(m_pFamilyButton);
  m_pPicker = AddControl(1434, new CImageListPicker(this));
  row->addWidget(m_pPicker);
  // The activated signal comes from a user's choice, not from a selection set in code, so
  // SetCurSel does not re-enter ChooseTexture.
  QObject::connect(m_pPicker, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { ChooseTexture(i); });
  Label(this, 1109, QStringLiteral("Opacity"), row);
  m_pOpacityEdit = NumEdit(this, 1058, 0, 100, row);
  Spin(this, 1467, m_pOpacityEdit, 0, 100);
  Label(this, 1182, QStringLiteral("Brush size"), row);
  m_pSizeEdit = NumEdit(this, 1057, 1, 300, row);
  Spin(this, 1460, m_pSizeEdit, 1, 300);
  m_pStepLabel = Label(this, 1514, QStringLiteral("Step"), row);
  m_pStepEdit = NumEdit(this, 1425, 0, 300, row);
  m_pStepSpin = Spin(this, 1515, m_pStepEdit, 0, 300);
  m_pAutoStep = AddControl(1516, new QCheckBox(this));
  SetCtrlTextKey(m_pAutoStep, QStringLiteral("Automatic step"));
  row->addWidget(m_pAutoStep);
  m_pTransparent = AddControl(1558, new QCheckBox(this));
  SetCtrlTextKey(m_pTransparent, QStringLiteral("Transparent background"));
  row->addWidget(m_pTransparent);
  row->addStretch(1);
  auto edited = [this](CQVNumEdit* e) {
    // An emptied field is taken as typing in progress: nothing is applied or written back until it
    // holds a number again.
    if (e->IsWindowTextEmpty()) return;
    ReadControls();
    ApplySettings();
    WriteControls();
  };
  for (CQVNumEdit* e : {m_pOpacityEdit, m_pSizeEdit, m_pStepEdit}) {
    QObject::connect(e, &CQVNumEdit::textEdited, this, [=] { edited(e); });
  }
  // Finds the spin controls made above, so this loop has to stay after the last Spin call.
  for (auto* s : findChildren<CQVNumSpinCtrl*>())
    QObject::connect(s, &CQVNumSpinCtrl::valueStepped, this, [=] { edited(s->GetBuddy()); });
  // setChecked does not emit clicked, so the WriteControls call in the handler cannot trigger it
  // again. That call also switches the step controls on or off to match the box.
  QObject::connect(m_pAutoStep, &QCheckBox::clicked, this, [this] {
    ReadControls();
    ApplySettings();
    WriteControls();
  });
  QObject::connect(m_pTransparent, &QCheckBox::clicked, this, [this] {
    ReadControls();
    ApplySettings();
    WriteControls();
  });
  // The fallback family LoadFromSettings uses when there is no settings record.
  m_nFamily = 32929;
  LoadFromSettings();
  TranslateTexts();
}

// Depends on m_nMode, which selects the tip set of the Default family. It refreshes the strip's
// picker and button but leaves the view's brush alone until ApplySettings runs.
void CDlgEditorPaint::SetFamily(int command) {
  const Family f = FamilyOf(command, m_nMode);
  m_nFamily = f.command;
  m_strTexture = QString::fromLatin1(f.file);
  m_pPicker->SetImageStrip(TipCells(f.set, f.cells), 24);
  m_pFamilyButton->setText(Tr(reinterpret_cast<const WCHAR*>(QString::fromLatin1(f.text).utf16())));
}

void CDlgEditorPaint::ReadControls() {
  if (!m_pOpacityEdit->IsWindowTextEmpty()) m_nOpacity = int(m_pOpacityEdit->GetValue());
  if (!m_pSizeEdit->IsWindowTextEmpty()) m_nSize = int(m_pSizeEdit->GetValue());
  if (!m_pStepEdit->IsWindowTextEmpty()) m_nStep = int(m_pStepEdit->GetValue());
  m_bAutoStep = m_pAutoStep->isChecked();
  m_bTransparent = m_pTransparent->isChecked();
}

void CDlgEditorPaint::WriteControls() {
  m_pOpacityEdit->SetValue(m_nOpacity);
  m_pSizeEdit->SetValue(m_nSize);
  m_pStepEdit->SetValue(m_nStep);
  m_pAutoStep->setChecked(m_bAutoStep);
  m_pTransparent->setChecked(m_bTransparent);
  // A manual step counts while the automatic one is off; the number stays in its field while
  // disabled.
  const bool manual = !m_bAutoStep;
  m_pStepLabel->setEnabled(manual);
  m_pStepEdit->setEnabled(manual);
  m_pStepSpin->setEnabled(manual);
}

void CDlgEditorPaint::LoadFromSettings() {
  m_pTransparent->hide();
  if (ST_PaintSettings* r = RecordOf(Settings(), m_nMode)) {
    // The family goes first because it replaces the picker's pictures, and the stored index refers
    // to a cell of that new strip.
    SetFamily(r->m_nTipCommand);
    m_pPicker->SetCurSel(r->m_nTipIndex);
    // Records hold opacity as 0..255 while the strip works in percent; ApplySettings converts
    // back.
    m_nOpacity = ByteToPercent(r->m_nOpacity);
    m_nSize = r->m_nSize;
    m_bAutoStep = r->m_bAutoSpacing;
    m_nStep = r->m_nSpacing;
    if (m_nMode == 2) m_bTransparent = r->m_bEraserMode;
  } else {
    SetFamily(m_nFamily);
  }
  m_pTransparent->setVisible(m_nMode == 2);
  WriteControls();
}

void CDlgEditorPaint::ChooseFamily(int command) {
  SetFamily(command);
  ApplySettings();
}

void CDlgEditorPaint::ChooseTexture(int cell) {
  m_pPicker->SetCurSel(cell);
  // The hard tips of the Pen and the Eraser come in four sizes.
  if (m_nMode != 0 && m_nFamily == 32929) {
    static const int kSizes[4] = {3, 10, 30, 50};
    // The sizes repeat every four cells, so the eight cells make two rounds: cell 6 gives 6 % 4 =
    // 2, a size of 30. This replaces whatever size was typed before.
    m_nSize = kSizes[cell % 4];
    WriteControls();
  }
  ApplySettings();
}

void CDlgEditorPaint::ApplySettings() {
  // With nothing selected the picker's negative index becomes tip 0.
  const int tip = std::max(0, m_pPicker->GetCurSel());
  if (ST_PaintSettings* r = RecordOf(Settings(), m_nMode)) {
    r->m_nTipCommand = m_nFamily;
    r->m_nTipIndex = tip;
    r->m_nOpacity = PercentToByte(m_nOpacity);
    r->m_nSize = m_nSize;
    r->m_bAutoSpacing = m_bAutoStep;
    r->m_nSpacing = m_nStep;
    if (m_nMode == 2) r->m_bEraserMode = m_bTransparent;
  }
  if (CPicEditView* v = GetActiveEditView()) {
    // The tip set is not a SetBrush argument, so it is assigned separately. FamilyOf is used
    // because the set depends on the mode: Default is set 0 for the Brush and set 1 for the Pen
    // and Eraser.
    v->m_nBrushSet = FamilyOf(m_nFamily, m_nMode).set;
    // Modes 0, 1 and 2 become brush kinds 1, 2 and 3, keeping clear of 0, the view's initial kind.
    v->SetBrush(m_nMode + 1, m_nSize, tip, PercentToByte(m_nOpacity), m_bAutoStep, m_nStep);
    if (m_nMode == 2) v->m_bBrushTransparent = m_bTransparent;
  }
}

void CDlgEditorPaint::TranslateTexts() {
  static const char* const kSize[3] = {"Brush size", "Pen size", "Eraser size"};
  static const char* const kName[3] = {"Brush", "Pen", "Eraser"};
  // Keeps the index inside the two three-entry tables for any mode value.
  const int m = std::clamp(m_nMode, 0, 2);
  // The label was created as "Brush size" for all modes, so its key is swapped here by control id
  // before RetranslateTexts runs.
  SetCtrlTextKey(GetDlgItem(1182), QString::fromLatin1(kSize[m]));
  SetCaptionKey(QString::fromLatin1(kName[m]));
  RetranslateTexts();
}
