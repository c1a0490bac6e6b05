/*
 * Lets the user edit a text layer's wording, font, style and effects, with each change sent to the
 * canvas at once. Both pages work on one shared CWordArtInfo, reached through Current(): a handler
 * writes its field there and then asks the sheet to apply the record. The sheet passes it to a
 * callback if one is set, otherwise to the target view. The pages reach the sheet through
 * m_pOwner, which is set in the sheet's OnInitDialog; before that, edits do not reach the canvas.
 * A worker draws the style gallery's pictures and has to be stopped before the pages are
 * destroyed.
 */
#include "tools/editor/dialogs/text_sheet.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

#include "core/nrcore.h"
#include "platform/ui/toolbar_images.h"
#include "platform/ui/ui_text.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {
// A reference to the application's own record, not a copy: what one page writes the other page
// sees, and the values outlive the sheet.
CWordArtInfo& Current() { return theToolsApp.m_wordArt; }
QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
// The alpha of the colour is dropped, as a COLORREF has no place for it.
COLORREF Ref(const QColor& c) { return RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue())); }
}  // namespace

// The result is negative because LOGFONT takes a negative height as character height without the
// internal leading. At 96 dpi 12 points give -16; 10 points give -13.33, which the cast cuts to
// -13.
int PointsToFontHeight(double points, int dpi) {
  if (points == 0 || dpi == 0) return 0;
  return int(dpi * points / -72.0);
}

// Handles the negative heights that PointsToFontHeight makes; zero and positive heights give 0, as
// does an unknown dpi.
int FontHeightToPoints(int height, int dpi) {
  if (height >= 0 || dpi == 0) return 0;
  // MulDiv(72, -height * 100, dpi * 100): the exact quotient rounded half away from zero.
  const long long num = 72LL * (-height * 100LL), den = dpi * 100LL;
  // Both values are positive here, so adding half the divisor rounds halves up. At 96 dpi -13 is
  // 9.75 points and gives 10 again, and -14 is exactly 10.5 and gives 11.
  return int((num + den / 2) / den);
}

// Whole sizes lose their decimals and others keep both: 12 is shown as "12", 10.5 as "10.50".
QString FormatFontSize(double points) {
  QString s = QString::asprintf("%.2f", points);
  const int at = s.indexOf(QStringLiteral(".00"), 1);
  if (at > 0) s.truncate(at);
  return s;
}

// Maps 0..255 to 0..100, rounded to the nearest. Several alphas share a percent, so the way back
// can differ: 100 gives 39 percent, and 39 percent gives 99.
int AlphaToPercent(int alpha) { return int(alpha / 2.55 + 0.5); }
// The other direction: 25 percent is 63.75 and gives 64, and 100 percent gives 255. Values above
// 100 go past a byte, so callers cap the result.
int PercentToAlpha(int percent) { return int(percent * 2.55 + 0.5); }

// ---------------------------------------------------------------- sheet

CTextPropSheet::CTextPropSheet() : qv::CPropertySheet(QStringLiteral("Text Options")) {
  setObjectName(QStringLiteral("CTextPropSheet"));
  // The pages are members of the sheet, handed over by address, so they live as long as it does.
  AddPage(&m_pageMain, QStringLiteral("Text"));
  AddPage(&m_pageAdvanced, QStringLiteral("Advanced"));
}

BOOL CTextPropSheet::OnInitDialog() {
  qv::CPropertySheet::OnInitDialog();
  // Changes reach the canvas as they are made, which leaves an Apply button nothing to do.
  if (QWidget* apply = GetDlgItem(qv::ID_APPLY_NOW)) apply->hide();
  // Until these are set, the pages' handlers may store values in the shared record but do not
  // touch the canvas.
  m_pageMain.m_pOwner = this;
  m_pageAdvanced.m_pOwner = this;
  return TRUE;
}

void CTextPropSheet::OnOK() {
  // The worker is stopped on OK, on Cancel and in done, and one close can pass through more than
  // one of them, so stopping has to bear being repeated.
  m_pageMain.StopThumbnailThread();
  qv::CPropertySheet::OnOK();
}

void CTextPropSheet::OnCancel() {
  m_pageMain.StopThumbnailThread();
  qv::CPropertySheet::OnCancel();
}

void CTextPropSheet::done(int r) {
  // The gallery's worker ends before the pages can go.
  m_pageMain.StopThumbnailThread();
  qv::CPropertySheet::done(r);
}

// A view set in m_pView wins. Otherwise the active view is looked up at each call, so the target
// can change while the sheet is open.
CPicEditView* CTextPropSheet::TargetView() const { return m_pView ? m_pView : GetActiveEditView(); }

// False means that nothing was updated, for instance because no view is open; OnTextChanged then
// tries AddToActiveTool.
bool CTextPropSheet::ApplyToActiveTool() {
  // A callback replaces the view altogether: its answer is final, even when it is false.
  if (m_fnApplyText) return m_fnApplyText(Current());
  CPicEditView* v = TargetView();
  if (!v) return false;
  // With tool type 15 the frame's OnToolPoint runs before the layer is updated, but not when the
  // sheet is tied to a view of its own.
  if (v->m_nToolType == 15 && !m_pView)
    if (CMainFrame* f = GetEditorMainFrame()) f->OnToolPoint();
  return v->UpdateTextLayer(Current(), m_bNewLayer);
}

// Same order as ApplyToActiveTool: the callback first, then the view, and false without either.
bool CTextPropSheet::AddToActiveTool() {
  if (m_fnAddText) return m_fnAddText(Current());
  CPicEditView* v = TargetView();
  return v && v->AddTextLayer(Current());
}

// ---------------------------------------------------------------- text page

CDlgTextFuncMain::CDlgTextFuncMain() : CQVPropertyPage(214) {
  // The queued connection brings the picture over to the page's thread, where widgets and QPixmap
  // may be used; that is why the worker sends a QImage.
  connect(&m_thumbs, &CWordArtThumbnailer::thumbnailReady, this, [this](int i, QImage pic) {
    // A queued picture can arrive before the gallery exists or after it was refilled with fewer
    // rows, so the index is checked on arrival.
    if (m_wndGallery && i >= 0 && i < m_wndGallery->count())
      m_wndGallery->item(i)->setIcon(QIcon(QPixmap::fromImage(pic)));
  }, Qt::QueuedConnection);
}

// Covers a page destroyed without its sheet having been closed through OK, Cancel or done.
CDlgTextFuncMain::~CDlgTextFuncMain() { m_thumbs.Stop(); }

void CDlgTextFuncMain::CreateControls() {
  auto* box = new QVBoxLayout(this);
  m_wndText = AddControl(IDC_TEXT, new QPlainTextEdit(this));
  m_wndText->setFixedHeight(64);
  // Tab moves on to the next control instead of entering a tab character in the text.
  m_wndText->setTabChangesFocus(true);
  box->addWidget(m_wndText);
  auto* row = new QHBoxLayout;
  auto* date = AddControl(IDC_DATE, new QPushButton(this));
  SetCtrlTextKey(date, QStringLiteral("Date"));
  auto* month = AddControl(IDC_MONTH, new QPushButton(this));
  SetCtrlTextKey(month, QStringLiteral("Month"));
  // Return belongs to the sheet's OK, not to these.
  date->setAutoDefault(false);
  month->setAutoDefault(false);
  row->addWidget(date);
  row->addWidget(month);
  row->addStretch(1);
  box->addLayout(row);
  auto* g = new QGridLayout;
  auto* fl = AddControl(IDC_FONT_LABEL, new QLabel(this));
  SetCtrlTextKey(fl, QStringLiteral("Font"));
  m_wndFont = AddControl(IDC_FONT, new QFontComboBox(this));
  m_wndFont->setWritingSystem(QFontDatabase::Any);
  g->addWidget(fl, 0, 0);
  g->addWidget(m_wndFont, 0, 1, 1, 4);
  auto* sl = AddControl(IDC_SIZE_LABEL, new QLabel(this));
  SetCtrlTextKey(sl, QStringLiteral("Font Size"));
  m_wndSize = AddControl(IDC_SIZE, new QComboBox(this));
  m_wndSize->setEditable(true);
  for (const char* s : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
    m_wndSize->addItem(QString::fromLatin1(s));
  g->addWidget(sl, 1, 0);
  g->addWidget(m_wndSize, 1, 1);
  struct B {
    UINT id, picture;
    const char* text;
  } buttons[] = {
      {IDC_BOLD, IDB_TEXT_BOLD, "B"}, {IDC_ITALIC, IDB_TEXT_ITALIC, "I"}, {IDC_UNDERLINE, IDB_TEXT_UNDERLINE, "U"}};
  // The label and the size list take columns 0 and 1 of this row.
  int col = 2;
  for (const B& b : buttons) {
    auto* t = AddControl(b.id, new QToolButton(this));
    const QIcon icon = qv::LoadIconResource(b.picture);
    // The letter only stands in when the picture is missing.
    if (icon.isNull()) t->setText(QString::fromLatin1(b.text));
    t->setIcon(icon);
    t->setCheckable(true);
    g->addWidget(t, 1, col++);
  }
  box->addLayout(g);
  m_wndGallery = AddControl(IDC_GALLERY, new QListWidget(this));
  m_wndGallery->setViewMode(QListView::IconMode);
  m_wndGallery->setResizeMode(QListView::Adjust);
  // Icon mode by itself lets the user drag items about; the gallery's order has to stay that of
  // m_styles.
  m_wndGallery->setMovement(QListView::Static);
  m_wndGallery->setMinimumSize(450, 220);
  box->addWidget(m_wndGallery, 1);

  connect(m_wndText, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });
  connect(date, &QPushButton::clicked, this, [this] { OnInsertDate(); });
  connect(month, &QPushButton::clicked, this, [this] { OnInsertMonth(); });
  connect(m_wndFont, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnFontChange(); });
  connect(m_wndSize, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { OnSizeText(m_wndSize->itemText(i)); });
  // Picking from the list changes the edit text as well. Texts found in the list are left to
  // activated above, so that a pick is not applied twice.
  connect(m_wndSize, &QComboBox::editTextChanged, this, [this](const QString& t) {
    if (m_wndSize->findText(t) < 0) OnSizeText(t);
  });
  // clicked and not toggled, so that setChecked in OnInitDialog does not flip the stored style.
  connect(static_cast<QToolButton*>(GetDlgItem(IDC_BOLD)), &QToolButton::clicked, this, [this] { OnBold(); });
  connect(static_cast<QToolButton*>(GetDlgItem(IDC_ITALIC)), &QToolButton::clicked, this, [this] { OnItalic(); });
  connect(static_cast<QToolButton*>(GetDlgItem(IDC_UNDERLINE)), &QToolButton::clicked, this, [this] { OnUnderline(); });
  connect(m_wndGallery, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { OnWordArtClick(m_wndGallery->row(item)); });
  // Return on a style takes it too (and then closes the sheet with OK).
  connect(m_wndGallery, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { OnWordArtClick(m_wndGallery->row(item)); });
}

BOOL CDlgTextFuncMain::OnInitDialog() {
  CQVPropertyPage::OnInitDialog();
  SetCaptionKey(QStringLiteral("Text"));
  const CWordArtInfo& w = Current();
  m_wndFont->setCurrentFont(QFont(Q(TStringW(w.m_lfFont.lfFaceName))));
  const int dpi = NRCore_GetScreenDpi();
  double size = w.m_lfFont.lfHeight;
  // A negative height is turned into points, -16 at 96 dpi into 12, and m_bPoints is set, without
  // which OnSizeText ignores input. Zero or a positive height is shown as it is.
  if (size < 0 && dpi != 0) {
    size = FontHeightToPoints(w.m_lfFont.lfHeight, dpi);
    m_bPoints = 1;
  }
  {
    // Otherwise OnSizeText would write the rounded size back. At 144 dpi a height of -25 is 12.5
    // points, shown as 13, and would return as -26 although the user changed nothing.
    const QSignalBlocker block(m_wndSize);
    m_wndSize->setEditText(FormatFontSize(size));
  }
  static_cast<QToolButton*>(GetDlgItem(IDC_BOLD))->setChecked(w.m_lfFont.lfWeight >= 700);
  static_cast<QToolButton*>(GetDlgItem(IDC_ITALIC))->setChecked(w.m_lfFont.lfItalic != 0);
  static_cast<QToolButton*>(GetDlgItem(IDC_UNDERLINE))->setChecked(w.m_lfFont.lfUnderline != 0);
  {
    // Filling the box is not an edit: without the block, OnTextChanged could store the prompt as
    // the text and put it on the canvas.
    const QSignalBlocker block(m_wndText);
    // The prompt has to be the same string that InsertPlaceholder compares with, or a tag would be
    // appended to it instead of replacing it.
    m_wndText->setPlainText(m_bNewText ? qv::UiTr(u"Enter your own content here") : Q(w.m_strText));
  }
  // The user types first.
  m_wndText->setFocus();
  QVSetCtrlWidth(this);
  SetupGallery();
  return TRUE;
}

BOOL CDlgTextFuncMain::OnSetActive() { return CQVPropertyPage::OnSetActive(); }

void CDlgTextFuncMain::SetupGallery() {
  // The list may not have its final width before the sheet shows: at least its minimum.
  const int side = std::max(m_wndGallery->viewport()->width(), m_wndGallery->minimumWidth()) / 9;
  m_nThumbWidth = m_nThumbHeight = side;
  m_wndGallery->setIconSize(QSize(side, side));
  // A tenth of the side is left as a gap. With a width of 450 the side is 50 and the cell 55, so
  // eight cells fit across.
  m_wndGallery->setGridSize(QSize(side + side / 10, side + side / 10));
  LoadWordArtFile(WordArtFilePath().c_str());
  m_wndGallery->setUpdatesEnabled(false);
  m_wndGallery->clear();
  // Every row starts with a white square of the final size, and the worker's pictures replace them
  // one by one.
  QPixmap blank(side, side);
  blank.fill(Qt::white);
  // Row i has to show style i: the thumbnail handler and OnWordArtClick both use the row number as
  // an index into m_styles.
  for (size_t i = 0; i < m_styles.size(); ++i) {
    auto* item = new QListWidgetItem(QIcon(blank), QString(), m_wndGallery);
    item->setToolTip(Q(m_styles[i].m_strName));
  }
  m_wndGallery->setUpdatesEnabled(true);
  // Comes last, when every row exists and m_styles is complete for the worker.
  m_thumbs.Start(m_styles, side, side);
}

// The leading :: picks the free function, whose name this method hides. The whole list is
// replaced, so the gallery has to be refilled afterwards, as SetupGallery does.
void CDlgTextFuncMain::LoadWordArtFile(const WCHAR* path) { m_styles = ::LoadWordArtFile(path); }

void CDlgTextFuncMain::OnTextChanged() {
  // Without an owner neither the flag nor the shared text changes.
  if (!m_pOwner) return;
  m_bTextChanged = 1;
  const QString text = m_wndText->toPlainText();
  // The text stays in a named variable because utf16() points into it.
  Current().m_strText = TStringW(reinterpret_cast<const WCHAR*>(text.utf16()));
  // Updates the layer if there is one to update; if that fails, the typed text becomes a new
  // layer.
  if (!m_pOwner->ApplyToActiveTool()) m_pOwner->AddToActiveTool();
}

// An untouched prompt is replaced by the tag; otherwise the tag goes to the end of the text, not
// to the cursor. setPlainText fires textChanged, so OnTextChanged stores and applies the result.
void CDlgTextFuncMain::InsertPlaceholder(const QString& tag) {
  const QString now = m_wndText->toPlainText();
  m_wndText->setPlainText(now == qv::UiTr(u"Enter your own content here") ? tag : now + tag);
}

void CDlgTextFuncMain::OnFontChange() {
  // lfFaceName holds 32 characters including the terminating zero, which leaves 31 for the name.
  const QString face = m_wndFont->currentFont().family().left(31);
  Current().SetFaceName(reinterpret_cast<const WCHAR*>(face.utf16()));
  if (m_pOwner) m_pOwner->ApplyToActiveTool();
}

void CDlgTextFuncMain::OnSizeText(const QString& text) {
  bool ok = false;
  const double n = text.trimmed().toDouble(&ok);
  const int dpi = NRCore_GetScreenDpi();
  // Runs while the user is still typing, so an empty, unreadable or zero size is passed over and
  // the last good height stays. A readable one is applied at once: 10.5 at 96 dpi gives -14.
  if (!ok || !m_bPoints || n == 0 || dpi == 0) return;
  Current().m_lfFont.lfHeight = PointsToFontHeight(n, dpi);
  if (m_pOwner) m_pOwner->ApplyToActiveTool();
}

void CDlgTextFuncMain::OnBold() {
  LOGFONTW& f = Current().m_lfFont;
  // Works from the stored weight, not from the button: 400 becomes 700, and any other weight goes
  // back to 400.
  f.lfWeight = f.lfWeight == 400 ? 700 : 400;
  if (m_pOwner) m_pOwner->ApplyToActiveTool();
}

void CDlgTextFuncMain::OnItalic() {
  // The stored flag is flipped and the button flips itself; they agree because OnInitDialog set
  // the button from this same field.
  Current().m_lfFont.lfItalic = !Current().m_lfFont.lfItalic;
  if (m_pOwner) m_pOwner->ApplyToActiveTool();
}

void CDlgTextFuncMain::OnUnderline() {
  Current().m_lfFont.lfUnderline = !Current().m_lfFont.lfUnderline;
  if (m_pOwner) m_pOwner->ApplyToActiveTool();
}

void CDlgTextFuncMain::OnWordArtClick(int index) {
  if (index < 0 || index >= int(m_styles.size())) return;
  CWordArtInfo& w = Current();
  // A style brings its own text, name and font. The user's are copied first, since the assignment
  // below overwrites the whole record, and are then put back, so a click changes the colours,
  // outlines, shadow and effect. Running it twice for a row gives the same record.
  const TStringW text = w.m_strText, name = w.m_strName;
  const LOGFONTW font = w.m_lfFont;
  w = m_styles[size_t(index)];
  w.m_strText = text;
  w.m_strName = name;
  w.m_lfFont = font;
  if (m_pOwner) m_pOwner->ApplyToActiveTool();
}

// ---------------------------------------------------------------- advanced page

namespace {
using Adv = CDlgTextFuncAdvanced;
// Position in the effect list to the code kept in m_nTextEffect: the first entry, No Outline, is
// code 4, and Text Glow, the fourth, is code 0. The order must match the texts added in
// CreateControls.
constexpr int kEffectOfEntry[5] = {4, 1, 2, 0, 3};
constexpr UINT kOutline1[] = {Adv::IDC_OUTLINE1_COLOR,       Adv::IDC_OUTLINE1_THICKNESS_SPIN,
                              Adv::IDC_OUTLINE1_ALPHA_SPIN,  Adv::IDC_OUTLINE1_THICKNESS,
                              Adv::IDC_OUTLINE1_ALPHA,       Adv::IDC_OUTLINE1_COLOR_LABEL,
                              Adv::IDC_OUTLINE1_ALPHA_LABEL, Adv::IDC_OUTLINE1_THICKNESS_LABEL};
constexpr UINT kOutline2[] = {Adv::IDC_OUTLINE2_COLOR,       Adv::IDC_OUTLINE2_THICKNESS_SPIN,
                              Adv::IDC_OUTLINE2_ALPHA_SPIN,  Adv::IDC_OUTLINE2_THICKNESS,
                              Adv::IDC_OUTLINE2_ALPHA,       Adv::IDC_OUTLINE2_COLOR_LABEL,
                              Adv::IDC_OUTLINE2_ALPHA_LABEL, Adv::IDC_OUTLINE2_THICKNESS_LABEL};
// The IDC_SHADOW check box is left out on purpose of this set: once disabled, it could not be used
// to turn the shadow on again.
constexpr UINT kShadow[] = {Adv::IDC_SHADOW_COLOR,
                            Adv::IDC_SHADOW_THICKNESS_SPIN,
                            Adv::IDC_SHADOW_ALPHA_SPIN,
                            Adv::IDC_SHADOW_X_SPIN,
                            Adv::IDC_SHADOW_Y_SPIN,
                            Adv::IDC_SHADOW_THICKNESS,
                            Adv::IDC_SHADOW_ALPHA,
                            Adv::IDC_SHADOW_X,
                            Adv::IDC_SHADOW_Y,
                            Adv::IDC_SHADOW_GROUP,
                            Adv::IDC_SHADOW_THICKNESS_LABEL,
                            Adv::IDC_SHADOW_ALPHA_LABEL,
                            Adv::IDC_SHADOW_COLOR_LABEL,
                            Adv::IDC_SHADOW_X_LABEL,
                            Adv::IDC_SHADOW_Y_LABEL};
// spinLo and spinHi bound the arrows, and hi bounds typing, whose lower limit is 0 for every row.
// A thickness can therefore be typed as 0, though the arrows stop at 1.
struct EditRow {
  UINT edit, spin;
  int spinLo, spinHi;
  int hi;
};
// CreateControls takes these rows by position, so a new row belongs at the end.
constexpr EditRow kEdits[] = {{Adv::IDC_OUTLINE1_THICKNESS, Adv::IDC_OUTLINE1_THICKNESS_SPIN, 1, 1000, 999},
                              {Adv::IDC_OUTLINE1_ALPHA, Adv::IDC_OUTLINE1_ALPHA_SPIN, 0, 100, 100},
                              {Adv::IDC_OUTLINE2_THICKNESS, Adv::IDC_OUTLINE2_THICKNESS_SPIN, 1, 1000, 999},
                              {Adv::IDC_OUTLINE2_ALPHA, Adv::IDC_OUTLINE2_ALPHA_SPIN, 0, 100, 100},
                              {Adv::IDC_SHADOW_THICKNESS, Adv::IDC_SHADOW_THICKNESS_SPIN, 1, 1000, 999},
                              {Adv::IDC_SHADOW_ALPHA, Adv::IDC_SHADOW_ALPHA_SPIN, 0, 100, 100},
                              {Adv::IDC_SHADOW_X, Adv::IDC_SHADOW_X_SPIN, 0, 1000, 999},
                              {Adv::IDC_SHADOW_Y, Adv::IDC_SHADOW_Y_SPIN, 0, 1000, 999}};
}  // namespace

// Code 0 gives entry 3. A code without an entry gives -1, which leaves the combo box with nothing
// selected.
int CDlgTextFuncAdvanced::EntryOfEffect(int code) {
  for (int i = 0; i < 5; ++i)
    if (kEffectOfEntry[i] == code) return i;
  return -1;
}

int CDlgTextFuncAdvanced::EffectOfEntry(int entry) { return entry >= 0 && entry < 5 ? kEffectOfEntry[entry] : -1; }

void CDlgTextFuncAdvanced::CreateControls() {
  auto* box = new QVBoxLayout(this);
  auto label = [this](UINT id, const char* key) {
    auto* l = AddControl(id, new QLabel(this));
    SetCtrlTextKey(l, QString::fromLatin1(key));
    return l;
  };
  auto color = [this](UINT id, COLORREF automatic) {
    auto* b = AddControl(id, new qv::CColorButton(this));
    b->EnableAutomaticButton(QStringLiteral("Automatic"), automatic);
    b->EnableOtherButton(QStringLiteral("Other"));
    // The button reports its automatic choice as a marker value; the real colour is put in its
    // place here, so that OnColor stores a colour in every case.
    connect(b, &qv::CColorButton::colorChosen, this, [this, id, b](unsigned c) {
      OnColor(id, c == qv::kColorAutomatic ? b->GetAutomaticColor() : COLORREF(c));
    });
    return b;
  };
  auto edit = [this](const EditRow& r) {
    auto* e = AddControl(r.edit, new CQVNumEdit(this));
    e->SetMinMax(0, r.hi);
    e->setFixedWidth(72);
    auto* s = AddControl(r.spin, new CQVNumSpinCtrl(this));
    s->SetBuddy(e);
    s->SetRangeAndDelta(r.spinLo, r.spinHi, 1);
    const UINT id = r.edit;
    auto h = [this, e, id] {
      // A field just cleared for retyping is left alone. OnEdit ends by writing the numbers back,
      // which would fill the field under the user's hands.
      if (!e->IsWindowTextEmpty()) OnEdit(id);
    };
    connect(e, &CQVNumEdit::valueEdited, this, h);
    connect(s, &CQVNumSpinCtrl::valueStepped, this, h);
    return e;
  };
  auto* top = new QGridLayout;
  top->addWidget(label(IDC_TEXT_EFFECT_LABEL, "Text Effect"), 0, 0);
  auto* list = AddControl(IDC_TEXT_EFFECT, new QComboBox(this));
  for (const char16_t* t : {u"No Outline", u"Single Outline", u"Double Outline", u"Text Glow", u"Gradient Outline"})
    list->addItem(qv::UiTr(t));
  // activated comes from the user's choice alone, so FromSettings can set the current entry
  // without applying anything.
  connect(list, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnTextEffectChange(i); });
  top->addWidget(list, 0, 1, 1, 3);
  top->addWidget(label(IDC_TEXT_COLOR_LABEL, "Text Color"), 1, 0);
  top->addWidget(color(IDC_TEXT_COLOR, 0xFFFFFF), 1, 1);
  auto* grad = AddControl(IDC_GRADIENT, new QCheckBox(this));
  SetCtrlTextKey(grad, QStringLiteral("Gradient Text"));
  connect(grad, &QCheckBox::clicked, this, [this] { OnGradient(); });
  top->addWidget(grad, 1, 2);
  top->addWidget(label(IDC_GRADIENT_COLOR_LABEL, "Color"), 1, 3);
  top->addWidget(color(IDC_GRADIENT_COLOR, 0x808080), 1, 4);
  box->addLayout(top);
  auto* outline = AddControl(IDC_OUTLINE_GROUP, new QGroupBox(this));
  SetCtrlTextKey(outline, QStringLiteral("Outline"));
  // The controls are created as children of the page, and adding them to this layout moves them
  // into the group box.
  auto* og = new QGridLayout(outline);
  og->addWidget(label(IDC_OUTLINE1_COLOR_LABEL, "Outline Color1"), 0, 0);
  og->addWidget(color(IDC_OUTLINE1_COLOR, 0), 0, 1);
  og->addWidget(label(IDC_OUTLINE1_THICKNESS_LABEL, "Thickness1"), 0, 2);
  og->addWidget(edit(kEdits[0]), 0, 3);
  og->addWidget(label(IDC_OUTLINE1_ALPHA_LABEL, "Alpha1"), 0, 4);
  og->addWidget(edit(kEdits[1]), 0, 5);
  og->addWidget(label(IDC_OUTLINE2_COLOR_LABEL, "Outline Color2"), 1, 0);
  og->addWidget(color(IDC_OUTLINE2_COLOR, 0), 1, 1);
  og->addWidget(label(IDC_OUTLINE2_THICKNESS_LABEL, "Thickness2"), 1, 2);
  og->addWidget(edit(kEdits[2]), 1, 3);
  og->addWidget(label(IDC_OUTLINE2_ALPHA_LABEL, "Alpha2"), 1, 4);
  og->addWidget(edit(kEdits[3]), 1, 5);
  box->addWidget(outline);
  auto* shadowOn = AddControl(IDC_SHADOW, new QCheckBox(this));
  SetCtrlTextKey(shadowOn, QStringLiteral("Enable Shadow"));
  connect(shadowOn, &QCheckBox::clicked, this, [this] { OnShadow(); });
  box->addWidget(shadowOn);
  auto* shadow = AddControl(IDC_SHADOW_GROUP, new QGroupBox(this));
  SetCtrlTextKey(shadow, QStringLiteral("Shadow"));
  auto* sg = new QGridLayout(shadow);
  sg->addWidget(label(IDC_SHADOW_COLOR_LABEL, "Shadow Color"), 0, 0);
  sg->addWidget(color(IDC_SHADOW_COLOR, 0x808080), 0, 1);
  sg->addWidget(label(IDC_SHADOW_THICKNESS_LABEL, "Thickness"), 0, 2);
  sg->addWidget(edit(kEdits[4]), 0, 3);
  sg->addWidget(label(IDC_SHADOW_ALPHA_LABEL, "Alpha"), 0, 4);
  sg->addWidget(edit(kEdits[5]), 0, 5);
  auto* x = AddControl(IDC_SHADOW_X_LABEL, new QLabel(QStringLiteral("X"), this));
  sg->addWidget(x, 1, 2);
  sg->addWidget(edit(kEdits[6]), 1, 3);
  auto* y = AddControl(IDC_SHADOW_Y_LABEL, new QLabel(QStringLiteral("Y"), this));
  sg->addWidget(y, 1, 4);
  sg->addWidget(edit(kEdits[7]), 1, 5);
  box->addWidget(shadow);
  box->addStretch(1);
}

BOOL CDlgTextFuncAdvanced::OnInitDialog() {
  CQVPropertyPage::OnInitDialog();
  SetCaptionKey(QStringLiteral("Advanced"));
  FromSettings();
  QVSetCtrlWidth(this);
  return TRUE;
}

// The record may have changed while the other page was in front, for instance through a click on a
// gallery style, so the controls are filled anew at each visit.
BOOL CDlgTextFuncAdvanced::OnSetActive() {
  FromSettings();
  return CQVPropertyPage::OnSetActive();
}

void CDlgTextFuncAdvanced::FromSettings() {
  const CWordArtInfo& w = Current();
  const int entry = EntryOfEffect(w.m_nTextEffect);
  static_cast<QComboBox*>(GetDlgItem(IDC_TEXT_EFFECT))->setCurrentIndex(entry);
  EnableGroups(w.m_nTextEffect);
  struct {
    UINT id;
    QColor c;
  } colors[] = {{IDC_TEXT_COLOR, w.m_crText},
                {IDC_OUTLINE1_COLOR, w.m_crOutline1},
                {IDC_OUTLINE2_COLOR, w.m_crOutline2},
                {IDC_SHADOW_COLOR, w.m_crShadow},
                {IDC_GRADIENT_COLOR, w.m_crGradient}};
  for (const auto& c : colors) static_cast<qv::CColorButton*>(GetDlgItem(c.id))->SetColor(Ref(c.c));
  m_nOutlineThickness1 = w.m_nOutlineThickness1;
  m_nOutlineThickness2 = w.m_nOutlineThickness2;
  // The members hold percent for the fields, while the record keeps 0..255.
  m_nOutlineAlpha1 = AlphaToPercent(w.m_nOutlineAlpha1);
  m_nOutlineAlpha2 = AlphaToPercent(w.m_nOutlineAlpha2);
  m_nShadowThickness = w.m_nShadowThickness;
  m_nShadowAlpha = AlphaToPercent(int(w.m_nShadowAlpha));
  m_nShadowX = w.m_nShadowX;
  m_nShadowY = w.m_nShadowY;
  m_bGradient = w.m_bTextGradient ? 1 : 0;
  m_bShadow = w.m_bEnableShadow ? 1 : 0;
  for (UINT id : {IDC_GRADIENT_COLOR, IDC_GRADIENT_COLOR_LABEL}) GetDlgItem(id)->setEnabled(m_bGradient);
  for (UINT id : kShadow) GetDlgItem(id)->setEnabled(m_bShadow);
  // Has to follow the assignments above, since it copies the members into the fields and check
  // boxes.
  UpdateData(FALSE);
}

// Code 4 disables both outline rows, codes 2, 3 and 6 enable both, and 0, 1 and 5 enable the first
// alone. A code outside 0..6 leaves the controls as they were.
void CDlgTextFuncAdvanced::EnableGroups(int code) {
  if (code < 0 || code > 6) return;
  const bool one = code != 4, two = code == 2 || code == 3 || code == 6;
  for (UINT id : kOutline1) GetDlgItem(id)->setEnabled(one);
  for (UINT id : kOutline2) GetDlgItem(id)->setEnabled(two);
}

void CDlgTextFuncAdvanced::DoDataExchange(CDataExchange* pDX) {
  QV_DDX_Text(pDX, IDC_OUTLINE1_THICKNESS, m_nOutlineThickness1);
  QV_DDX_Text(pDX, IDC_OUTLINE1_ALPHA, m_nOutlineAlpha1);
  QV_DDX_Text(pDX, IDC_OUTLINE2_THICKNESS, m_nOutlineThickness2);
  QV_DDX_Text(pDX, IDC_OUTLINE2_ALPHA, m_nOutlineAlpha2);
  QV_DDX_Text(pDX, IDC_SHADOW_THICKNESS, m_nShadowThickness);
  QV_DDX_Text(pDX, IDC_SHADOW_ALPHA, m_nShadowAlpha);
  QV_DDX_Text(pDX, IDC_SHADOW_X, m_nShadowX);
  QV_DDX_Text(pDX, IDC_SHADOW_Y, m_nShadowY);
  qv::DDX_Check(pDX, IDC_GRADIENT, m_bGradient);
  qv::DDX_Check(pDX, IDC_SHADOW, m_bShadow);
}

void CDlgTextFuncAdvanced::Apply() {
  if (m_pOwner) m_pOwner->ApplyToActiveTool();
}

void CDlgTextFuncAdvanced::OnTextEffectChange(int entry) {
  // Picking the fifth entry, Gradient Outline, gives code 3, which enables both outline rows. An
  // unknown entry leaves the effect unchanged, and the record is applied as it stands.
  const int code = EffectOfEntry(entry);
  if (code >= 0) {
    Current().m_nTextEffect = code;
    EnableGroups(code);
  }
  Apply();
}

void CDlgTextFuncAdvanced::OnGradient() {
  // Reads every field of the page into the members, but only the check box goes on to the record.
  UpdateData(TRUE);
  Current().m_bTextGradient = BYTE(m_bGradient ? 1 : 0);
  Apply();
  UpdateData(FALSE);
  for (UINT id : {IDC_GRADIENT_COLOR, IDC_GRADIENT_COLOR_LABEL}) GetDlgItem(id)->setEnabled(m_bGradient);
}

void CDlgTextFuncAdvanced::OnShadow() {
  UpdateData(TRUE);
  Current().m_bEnableShadow = BYTE(m_bShadow ? 1 : 0);
  Apply();
  UpdateData(FALSE);
  // Follows the box just clicked; the members and the record agree by now.
  for (UINT id : kShadow) GetDlgItem(id)->setEnabled(m_bShadow);
}

void CDlgTextFuncAdvanced::OnColor(UINT id, COLORREF c) {
  // Stored fully opaque: the transparency of outlines and shadow has fields of its own, set in
  // OnEdit.
  const QColor q(GetRValue(c), GetGValue(c), GetBValue(c), 255);
  CWordArtInfo& w = Current();
  switch (id) {
    case IDC_TEXT_COLOR: w.m_crText = q; break;
    case IDC_OUTLINE1_COLOR: w.m_crOutline1 = q; break;
    case IDC_OUTLINE2_COLOR: w.m_crOutline2 = q; break;
    case IDC_SHADOW_COLOR: w.m_crShadow = q; break;
    case IDC_GRADIENT_COLOR: w.m_crGradient = q; break;
    // An id that is not a colour button changes nothing and applies nothing.
    default: return;
  }
  Apply();
}

void CDlgTextFuncAdvanced::OnEdit(UINT id) {
  // All fields are read, but the switch stores just the edited one. Storing all would shift
  // untouched alphas through the percent rounding: 100 is shown as 39 and would come back as 99.
  UpdateData(TRUE);
  CWordArtInfo& w = Current();
  switch (id) {
    case IDC_OUTLINE1_THICKNESS: w.m_nOutlineThickness1 = m_nOutlineThickness1; break;
    // The cap keeps the cast from wrapping: 101 percent would be 258, which as a byte is 2.
    case IDC_OUTLINE1_ALPHA: w.m_nOutlineAlpha1 = BYTE(std::min(255, PercentToAlpha(m_nOutlineAlpha1))); break;
    case IDC_OUTLINE2_THICKNESS: w.m_nOutlineThickness2 = m_nOutlineThickness2; break;
    case IDC_OUTLINE2_ALPHA: w.m_nOutlineAlpha2 = BYTE(std::min(255, PercentToAlpha(m_nOutlineAlpha2))); break;
    case IDC_SHADOW_THICKNESS: w.m_nShadowThickness = m_nShadowThickness; break;
    case IDC_SHADOW_ALPHA: w.m_nShadowAlpha = uint32_t(std::min(255, PercentToAlpha(m_nShadowAlpha))); break;
    case IDC_SHADOW_X: w.m_nShadowX = m_nShadowX; break;
    case IDC_SHADOW_Y: w.m_nShadowY = m_nShadowY; break;
    default: return;
  }
  Apply();
  // Shows the numbers as they were read, so field and member agree after each edit.
  UpdateData(FALSE);
}
