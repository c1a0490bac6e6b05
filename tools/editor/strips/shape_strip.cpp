// The shape strip of the editor's context bar.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

#include "core/qvfolder.h"
#include "kxuilib/controls/num_edit.h"
#include "kxuilib/controls/pickers.h"
#include "kxuilib/shapes/shapeinfo.h"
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
// Runs the shape strip: picking a library and a shape, and setting its border, rounding, fill,
// colour and alpha. The shape in the frame's tool settings is the shared state. A change goes from
// the controls through ReadControls into that shape, then ApplyShapeInfo sends a copy to the
// active canvas, and WriteControls brings the strip back in step. LoadFromSettings runs the other
// way, from the stored shape to the controls. Colour, dash style, library and cell are stored by
// their own handlers and not by ReadControls.
struct Library {
  int command;
  const char* menu;
  // Text used for both the menu entry and the button's caption.
  const char* shown;
  // Index into gpSP and the value kept in the shape's m_nLibrary.
  int library;
};
// The order here is the order of the menu; the command numbers need not be sorted because lookups
// scan the whole table.
const Library kLibraries[] = {
    {33350, "Default", "Default", SHAPE_LIB_DEFAULT},       {33353, "Arrows", "Arrows", SHAPE_LIB_ARROWS},
    {33351, "Nature", "Nature", SHAPE_LIB_NATURE},          {33357, "Science", "Science", SHAPE_LIB_SCIENCE},
    {33358, "Dialog Balloon", "Dialog Balloon", SHAPE_LIB_DIALOG_BALLOON},
    {33354, "Flowchart", "Flow Chart", SHAPE_LIB_FLOWCHART}, {33355, "Music", "Music", SHAPE_LIB_MUSIC},
    {33356, "Symbols", "Symbols", SHAPE_LIB_SYMBOLS},
};
// Colours offered before the standard ones (the last two are the same).
const COLORREF kShapeColors[16] = {RGB(87, 193, 237),  RGB(173, 161, 249), RGB(250, 207, 164), RGB(114, 218, 253),
                                   RGB(130, 179, 247), RGB(113, 208, 181), RGB(184, 193, 243), RGB(187, 202, 118),
                                   RGB(128, 128, 128), RGB(192, 128, 255), RGB(255, 102, 51),  RGB(0, 175, 255),
                                   RGB(192, 192, 192), RGB(128, 255, 128), RGB(255, 128, 255), RGB(255, 128, 255)};
QString Text(const char* s) { return Tr(W(QString::fromLatin1(s))); }
}  // namespace

int CDlgEditorShape::LibraryOfCommand(int command) {
  for (const Library& l : kLibraries)
    if (l.command == command) return l.library;
  // An unknown command falls back to the Default library instead of failing.
  return SHAPE_LIB_DEFAULT;
}

QPixmap CDlgEditorShape::LibraryStrip(int library) {
  // Keeps the number inside gpSP, which it indexes further down.
  library = std::clamp(library, 0, SHAPE_LIB_COUNT - 1);
  CKXImage strip;
  // The Default library's strip is a file of the suite's data.
  if (library == SHAPE_LIB_DEFAULT) {
    const TStringW path = GetQVDataFolder(u"Data/Editor/Shapes/Default.bmp");
    // If the file cannot be loaded, the Default library's strip is drawn from its shapes like the
    // others.
    if (strip.Load(path.c_str())) return QPixmap::fromImage(strip.ToQImage());
  }
  // A strip that cannot be drawn gives a null pixmap, so callers must expect one.
  if (!gpSP[library].DrawPickerStrip(strip)) return QPixmap();
  return QPixmap::fromImage(strip.ToQImage());
}

// Builds the row from left to right and connects each control to the settings and the selected
// layer. The library and the stored values are loaded at the end, when all the controls they touch
// exist.
void CDlgEditorShape::CreateControls() {
  QHBoxLayout* row = editorstrips::Row(this, 5);
  m_pLibrary = AddControl(1149, new QToolButton(this));
  m_pLibrary->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(m_pLibrary);
  for (const Library& l : kLibraries) {
    QAction* a = menu->addAction(Text(l.shown));
    const int cmd = l.command;
    // The command is captured by value because the handler runs long after the loop has ended.
    QObject::connect(a, &QAction::triggered, this, [this, cmd] {
      LoadShapeLibrary(cmd);
      ApplyShapeInfo();
    });
  }
  m_pLibrary->setMenu(menu);
  row->addWidget(m_pLibrary);
  m_pPicker = AddControl(1434, new CImageListPicker(this));
  row->addWidget(m_pPicker);
  QObject::connect(m_pPicker, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { ChooseShape(i); });
  m_pStyle = AddControl(1517, new CQVComboBox(this));
  for (int i = 0; i < 3; ++i) {
    QPixmap pm(24, 24);
    pm.fill(Qt::white);
    QPainter g(&pm);
    static const Qt::PenStyle styles[3] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
    g.setPen(QPen(Qt::black, 2, styles[i]));
    g.drawRect(4, 4, 16, 16);
    g.end();
    m_pStyle->addItem(QIcon(pm), QString::number(i + 1));
  }
  m_pStyle->setIconSize(QSize(24, 24));
  row->addWidget(m_pStyle);
  auto label = [&](UINT id, const char* key) { return editorstrips::Label(this, id, QString::fromLatin1(key), row); };
  // Makes a number field with its spin buttons and gives both the same limits and the same
  // sequence: read, apply, write back.
  auto edit = [&](UINT id, UINT spinId, int lo, int hi, CQVNumSpinCtrl** spinOut) {
    CQVNumEdit* e = editorstrips::NumEdit(this, id, lo, hi, row);
    CQVNumSpinCtrl* s = editorstrips::Spin(this, spinId, e, lo, hi);
    if (spinOut) *spinOut = s;
    QObject::connect(e, &CQVNumEdit::textEdited, this, [this, e] {
      // ReadControls keeps the old number for an empty field and WriteControls would print it
      // again, so without this return the field could not be cleared for typing.
      if (e->IsWindowTextEmpty()) return;
      ReadControls();
      ApplyShapeInfo();
      WriteControls();
    });
    QObject::connect(s, &CQVNumSpinCtrl::valueStepped, this, [this] {
      ReadControls();
      ApplyShapeInfo();
      WriteControls();
    });
    return e;
  };
  label(1414, "Border");
  m_pBorderEdit = edit(1057, 1212, 0, 999, nullptr);
  m_pRoundLabel = label(1554, "Round");
  m_pRoundEdit = edit(1552, 1553, 0, 999, &m_pRoundSpin);
  m_pRegular = AddControl(1663, new QCheckBox(this));
  SetCtrlTextKey(m_pRegular, QStringLiteral("Regular"));
  row->addWidget(m_pRegular);
  m_pFill = AddControl(1422, new QCheckBox(this));
  SetCtrlTextKey(m_pFill, QStringLiteral("Fill"));
  row->addWidget(m_pFill);
  label(1415, "Color");
  m_pColor = AddControl(1213, new qv::CColorButton(this));
  m_pColor->EnableAutomaticButton(QStringLiteral("Automatic"), RGB(0, 0, 0));
  m_pColor->EnableOtherButton(QStringLiteral("Other"));
  m_pColor->SetColor(RGB(0, 0, 0));
  row->addWidget(m_pColor);
  label(1427, "Alpha");
  m_pAlphaEdit = edit(1088, 1216, 0, 100, nullptr);
  row->addStretch(1);
  m_pColor->SetFirstColors(std::vector<COLORREF>(std::begin(kShapeColors), std::end(kShapeColors)), 14);
  // ReadControls does not cover the colour, so it is stored here before the shape is applied.
  QObject::connect(m_pColor, &qv::CColorButton::colorChosen, this, [this](unsigned c) {
    if (ST_EditorToolSettings* s = Settings()) s->m_shape.m_crSecond = c;
    ApplyShapeInfo();
  });
  QObject::connect(m_pFill, &QCheckBox::clicked, this, [this] {
    ReadControls();
    ApplyShapeInfo();
    // Needed after a click on Fill because WriteControls also enables or greys the colour and
    // alpha controls.
    WriteControls();
  });
  QObject::connect(m_pRegular, &QCheckBox::clicked, this, [this] {
    ReadControls();
    ApplyShapeInfo();
  });
  QObject::connect(m_pStyle, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    if (ST_EditorToolSettings* s = Settings()) s->m_shape.m_nDashStyle = i;
    ApplyShapeInfo();
  });
  // The picker must have its cells before LoadFromSettings selects one by index.
  LoadShapeLibrary(33350);
  TranslateTexts();
  LoadFromSettings();
}

void CDlgEditorShape::ShowShapeControls(int index) {
  // Cell 1 shows the rounding controls, cells 6 and 7 the Regular box; the other cells show
  // neither.
  const bool round = index == 1, regular = index == 6 || index == 7;
  m_pRoundLabel->setVisible(round);
  m_pRoundEdit->setVisible(round);
  m_pRoundSpin->setVisible(round);
  m_pRegular->setVisible(regular);
}

// Switches the button text, the stored library and the picker's cells together, and ends on the
// first cell. It does not touch the layer; the menu handler calls ApplyShapeInfo for that.
void CDlgEditorShape::LoadShapeLibrary(int command) {
  ST_EditorToolSettings* s = Settings();
  m_nCommand = command;
  const int lib = LibraryOfCommand(command);
  for (const Library& l : kLibraries)
    if (l.command == command) m_pLibrary->setText(Text(l.shown));
  if (s) {
    s->m_shape.m_nLibrary = lib;
    // Science shapes are outlines: they need a border.
    if (lib == SHAPE_LIB_SCIENCE && s->m_shape.m_nBorderWidth == 0) s->m_shape.m_nBorderWidth = 1;
  }
  m_pPicker->SetImageStrip(LibraryStrip(lib), 24);
  m_pPicker->SetCurSel(0);
}

void CDlgEditorShape::LoadFromSettings() {
  ST_EditorToolSettings* s = Settings();
  if (!s) return;
  const CShapeInfo& i = s->m_shape;
  m_nBorder = i.m_nBorderWidth;
  m_nRound = i.m_nRound;
  m_bFill = i.m_bFill;
  m_bRegular = i.m_bRegular;
  m_nAlpha = ByteToPercent(i.m_nAlpha);
  m_pColor->SetColor(i.m_crSecond);
  m_pStyle->SetCurSel(std::clamp(i.m_nDashStyle, 0, 2));
  for (const Library& l : kLibraries)
    // Loaded again when the libraries came after the strip was made.
    if (l.library == i.m_nLibrary && (l.command != m_nCommand || m_pPicker->count() == 0)) LoadShapeLibrary(l.command);
  // Comes after the loop because loading a library moves the picker back to cell 0.
  m_pPicker->SetCurSel(i.m_nIndex);
  // The rounding reaches at most half the shorter side.
  const int most = std::max(0, std::min(i.m_nWidth, i.m_nHeight) / 2);
  // The field and its spin buttons need the same limit: a 100 x 60 shape allows rounding up to 30,
  // a shape without a size only 0.
  m_pRoundEdit->SetMinMax(0, most);
  m_pRoundSpin->SetRangeAndDelta(0, most, 1);
  ShowShapeControls(i.m_nIndex);
  WriteControls();
}

// Copies the controls into the members and then into the stored shape. An empty field keeps its
// former number, and without settings only the members change.
void CDlgEditorShape::ReadControls() {
  if (!m_pBorderEdit->IsWindowTextEmpty()) m_nBorder = int(m_pBorderEdit->GetValue());
  if (!m_pRoundEdit->IsWindowTextEmpty()) m_nRound = int(m_pRoundEdit->GetValue());
  if (!m_pAlphaEdit->IsWindowTextEmpty()) m_nAlpha = int(m_pAlphaEdit->GetValue());
  m_bFill = m_pFill->isChecked();
  m_bRegular = m_pRegular->isChecked();
  if (ST_EditorToolSettings* s = Settings()) {
    s->m_shape.m_nBorderWidth = m_nBorder;
    s->m_shape.m_nRound = m_nRound;
    // Percent becomes 0 to 255, rounded down: 50 is stored as 127.
    s->m_shape.m_nAlpha = PercentToByte(m_nAlpha);
    s->m_shape.m_bFill = m_bFill;
    s->m_shape.m_bRegular = m_bRegular;
  }
}

void CDlgEditorShape::WriteControls() {
  m_pBorderEdit->SetValue(m_nBorder);
  m_pRoundEdit->SetValue(m_nRound);
  m_pAlphaEdit->SetValue(m_nAlpha);
  m_pFill->setChecked(m_bFill);
  m_pRegular->setChecked(m_bRegular);
  // The colour button, the alpha field with its spin buttons, and both labels can be used only
  // while Fill is ticked.
  for (UINT id : {1213u, 1415u, 1427u, 1088u, 1216u})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(m_bFill);
}

// Stores the cell, adapts the controls and applies the shape. All of it is stored before the tool
// may change, so a strip reloaded by that change finds the new cell.
void CDlgEditorShape::ChooseShape(int cell) {
  ST_EditorToolSettings* s = Settings();
  m_pPicker->SetCurSel(cell);
  // Cells 6 and 7 start out ticked as Regular and every other cell unticked, whatever the user had
  // set before.
  m_bRegular = cell == 6 || cell == 7;
  if (s) {
    s->m_shape.m_nIndex = cell;
    s->m_shape.m_bRegular = m_bRegular;
  }
  ShowShapeControls(cell);
  WriteControls();
  ApplyShapeInfo();
  // With no shape layer selected the choice starts the Shape tool.
  CPicEditView* v = GetActiveEditView();
  CMainFrame* f = GetEditorMainFrame();
  // Tool 1 is the one ShowStrip answers with this strip, so a view already on it is left alone.
  if (v && f && v->GetCanvas().GetCurrentLayerKind() != LAYER_SHAPE && v->m_nToolType != 1) f->SelectTool(32849);
}

void CDlgEditorShape::ApplyShapeInfo() {
  ST_EditorToolSettings* s = Settings();
  CPicEditView* v = GetActiveEditView();
  if (!s || !v) return;
  // Works on a copy, so the view's foreground colour goes to the layer without being written into
  // the settings.
  CShapeInfo info = s->m_shape;
  info.m_crFirst = RGB(v->m_clrFore.rgbRed, v->m_clrFore.rgbGreen, v->m_clrFore.rgbBlue);
  // Redraws only when the canvas reports that it took the shape.
  if (v->GetCanvas().UpdateLayerShape(info, 0)) {
    v->GetCanvas().NotifyChanged();
    v->RequestRecompose();
  }
}

void CDlgEditorShape::TranslateTexts() {
  SetCaptionKey(QStringLiteral("Shape Option"));
  RetranslateTexts();
}
