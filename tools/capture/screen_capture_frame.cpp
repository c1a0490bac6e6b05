/*
 * Runs a screen capture from its toolbar: button commands set the view's tool, pen, colour and
 * font, and the finished selection goes to the clipboard, a file, the editor or the split tool.
 * The constructor makes the view and registers the commands; CreateToolbar adds the toolbar later,
 * so methods that may run earlier test its pointers for null. Pen widths are remembered apart for
 * shapes and mosaic and copied into the view, while the colour button reports by a posted message
 * that WindowProc stores there. EndCapture and OnClose hide the frame without destroying it, and
 * ResetCapture readies it for the next capture.
 */
#include "tools/capture/screen_capture_frame.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "core/dialog_util.h"

using coreui::Tr;
#include "core/shellthumb.h"
#include "foundation/pathfunc.h"
#include "kximage/kximage.h"
#include "kxuilib/notices/popup_notify.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msg_box.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/sc_pen_options.h"
#include "tools/shell/start_page.h"

namespace {

// Serves as a file name, so the time is parted by underscores: Windows allows no colon there.
QString Now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss")); }

QString QT(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
TStringW TW(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

}  // namespace

// The capture frame stays on top of other windows; without the same hint this dialog could end up
// behind it.
CSCColorDialog::CSCColorDialog(const QColor& initial, QWidget* parent) : QColorDialog(initial, parent) {
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setOption(QColorDialog::DontUseNativeDialog);
}

CSCToolbarColorPicker::CSCToolbarColorPicker(QWidget* owner, QWidget* parent) : QToolButton(parent), m_owner(owner) {
  setObjectName(QString::number(ID_SC_COLOR));
  setFixedSize(32, 32);
  SetColor(RGB(255, 0, 0));
}

// Setting the same colour again posts nothing. The message is posted, not sent, so the view's
// colour changes only when the owner handles it.
void CSCToolbarColorPicker::SetColor(COLORREF color) {
  if (color == m_color) return;
  m_color = color;
  update();
  if (qv::CWnd* w = qv::CWnd::FromWidget(m_owner)) w->PostMessage(WM_SC_COLOR, 0, static_cast<LPARAM>(color));
}

void CSCToolbarColorPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(QColor(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)));
  p.drawRect(ColorRect().adjusted(0, 0, -1, -1));
}

void CSCToolbarColorPicker::mouseReleaseEvent(QMouseEvent* e) {
  // Opens on release, and only inside the colour field less 2 pixels on each side; letting go
  // elsewhere cancels the click.
  if (e->button() != Qt::LeftButton || !ColorRect().adjusted(2, 2, -2, -2).contains(e->pos())) return;
  CSCColorDialog* dlg = makeDialog ? makeDialog(m_color) : nullptr;
  if (!dlg) return;
  // The dialog may be deleted while its modal loop runs; the guard then turns null and is tested
  // before each use.
  QPointer<CSCColorDialog> guard(dlg);
  const int r = qv::RunModal(dlg);
  CScreenCaptureFrame* frame = dynamic_cast<CScreenCaptureFrame*>(m_owner);
  // EndCapture sets m_bClosing before it rejects this dialog. The choice is then dropped, and the
  // flag is cleared below for the next capture.
  const bool closing = frame && frame->m_bClosing;
  if (guard && r == QDialog::Accepted && !closing) {
    const QColor c = guard->currentColor();
    SetColor(RGB(c.red(), c.green(), c.blue()));
  }
  if (guard) guard->deleteLater();
  if (frame) frame->m_bClosing = false;
}

CScreenCaptureFrame::CScreenCaptureFrame() {
  setObjectName(QStringLiteral("ScreenCaptureFrame"));
  // Never shown (frameless); it names the window for the window manager.
  setWindowTitle(Tr(u"Screen Capture"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The view freezes the screen as the frame is made.
  m_pView = new CScreenCaptureWnd(this);
  // A quarter of a percent of the screen's width, rounded down, at least 2: 1920 gives 4.8 and so
  // 4, while 640 gives 1 and is raised to 2. The view must exist by now, as it knows the width.
  m_nShapeWidth = std::max(2, static_cast<int>(m_pView->m_nScreenWidth * 0.0025));
  RegisterCommands();
}

CScreenCaptureFrame::~CScreenCaptureFrame() = default;

bool CScreenCaptureFrame::CreateCaptureFrame() {
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  // Leaves a tenth free on each side: a work area of 1920 × 1040 gives a window of 1536 × 832.
  work.adjust(work.width() / 10, work.height() / 10, -work.width() / 10, -work.height() / 10);
  setGeometry(work);
  if (!Create()) {
    qv::UiMessageBox(nullptr, QStringLiteral("Fail to CPicFullScreenFrame::Create !"), QString(), qv::MB_ICONERROR);
    return false;
  }
  return true;
}

int CScreenCaptureFrame::OnCreate() {
  setWindowIcon(theToolsApp.m_hIcon);
  setCentralWidget(m_pView);
  SetActiveView(m_pView);
  EnableFullScreenMode(ID_SC_FULL_SCREEN);
  // Both are watched, so Escape and Ctrl+Z work whichever of the two has the focus.
  m_pView->installEventFilter(this);
  installEventFilter(this);
  return 0;
}

// Works once; later calls return at the top. The toolbar is a child of the view and lies over the
// frozen picture.
void CScreenCaptureFrame::CreateToolbar() {
  if (m_pToolbar) return;
  m_pToolbar = new CSCToolbar(m_pView);
  m_pToolbar->setObjectName(QString::number(IDR_SC_TOOLBAR));
  m_pToolbar->setIconSize(QSize(32, 32));
  m_pToolbar->setAutoFillBackground(true);
  // A 0 is a separator and has no picture in the strip; the other ids must keep the order in which
  // the strip was drawn.
  const std::vector<UINT> ids = {ID_SC_CROP,   0,           ID_SC_RECTANGLE, ID_SC_CIRCLE,    ID_SC_LINE,  ID_SC_PEN,
                                 ID_SC_TEXT,   ID_SC_MOSAIC, 0,              ID_SC_PEN_WIDTH, ID_SC_FONT,  ID_SC_FONT_SIZE,
                                 ID_SC_COLOR,  ID_SC_EDITOR, ID_SC_SPLIT,    0,               ID_SC_UNDO,  ID_SC_RELOAD,
                                 0,            ID_SC_OPTION, ID_SC_SAVE,     ID_SC_CLOSE,     ID_SC_COMPLETE};
  m_pToolbar->qv::CToolBar::LoadToolBar(this, IDR_SC_TOOLBAR, ids, IDB_SC_TOOLBAR, 0, QSize(32, 32));

  m_pColor = new CSCToolbarColorPicker(this);
  // The running dialog is kept in m_pColorDialog so that EndCapture can reject it.
  m_pColor->makeDialog = [this](COLORREF c) {
    m_pColorDialog = new CSCColorDialog(QColor(GetRValue(c), GetGValue(c), GetBValue(c)), this);
    return m_pColorDialog.data();
  };
  m_pToolbar->ReplaceButton(ID_SC_COLOR, m_pColor);

  m_pFontBox = new QFontComboBox;
  m_pFontBox->setObjectName(QString::number(ID_SC_FONT));
  m_pFontBox->setFixedWidth(144);
  m_pFontBox->setCurrentFont(QFont(QString::fromUtf16(m_pView->m_textInfo.m_lfFont.lfFaceName)));
  m_pFontBox->setEditText(QString::fromUtf16(m_pView->m_textInfo.m_lfFont.lfFaceName));
  connect(m_pFontBox, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
    // Cut to leave room for the terminating null in the fixed lfFaceName array.
    const QString face = m_pFontBox->currentText().left(LF_FACESIZE - 1);
    m_pView->m_textInfo.SetFaceName(reinterpret_cast<const WCHAR*>(face.utf16()));
    m_pView->SetDirty();
    m_pView->setFocus();
  });
  m_pToolbar->ReplaceButton(ID_SC_FONT, m_pFontBox);

  m_pSizeBox = new QComboBox;
  m_pSizeBox->setObjectName(QString::number(ID_SC_FONT_SIZE));
  m_pSizeBox->setEditable(true);
  m_pSizeBox->setFixedWidth(100);
  for (int s : QFontDatabase::standardSizes()) m_pSizeBox->addItem(QString::number(s));
  m_pSizeBox->setEditText(QStringLiteral("36"));
  connect(m_pSizeBox, QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { OnFontSize(m_pSizeBox->currentText(), true); });
  // This signal also comes when the box loses the focus, so it must not pull the focus to the view
  // as a pick from the list does.
  connect(m_pSizeBox->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { OnFontSize(m_pSizeBox->currentText(), false); });
  m_pToolbar->ReplaceButton(ID_SC_FONT_SIZE, m_pSizeBox);

  m_pPenBox = new QLineEdit;
  m_pPenBox->setObjectName(QString::number(ID_SC_PEN_WIDTH));
  // 60 pixels at 96 dpi, so 90 at 144.
  m_pPenBox->setFixedWidth(qRound(60 * logicalDpiX() / 96.0));
  m_pPenBox->setReadOnly(true);
  m_pPenOptions = new CDlgSCPenOptions(this);
  m_pPenOptions->onReleased = [this](int pos) { OnPenSize(pos); };
  // The box is read-only; a press on it is caught in eventFilter, which opens the pen options.
  m_pPenBox->installEventFilter(this);
  m_pToolbar->ReplaceButton(ID_SC_PEN_WIDTH, m_pPenBox);
  ShowPenWidth();

  m_pToolbar->SetToolBarBtnText(m_pToolbar->CommandToIndex(ID_SC_COMPLETE), Tr(u"Complete"), true, true);
  // The first tool needs none of these; SelectTool shows the ones that fit the chosen tool.
  for (UINT id : {ID_SC_PEN_WIDTH, ID_SC_FONT, ID_SC_FONT_SIZE, ID_SC_COLOR}) m_pToolbar->ShowButtons(id, id, false);
  m_pToolbar->hide();
  m_pToolbar->adjustSize();
  m_pView->SetToolbar(m_pToolbar);
}

void CScreenCaptureFrame::ShowPenWidth() {
  if (m_pPenBox) m_pPenBox->setText(QString::number(m_pView->m_nPenWidth));
}

// The size also goes to the variable of the current tool's group, so switching between mosaic and
// a shape brings back the width last used for each.
void CScreenCaptureFrame::OnPenSize(int position) {
  m_pView->m_nPenWidth = position;
  if (m_pView->m_nTool == SC_TOOL_MOSAIC) {
    m_nMosaicSize = position;
    m_pView->SetMosaicCursor(position);
  } else {
    m_nShapeWidth = position;
  }
  ShowPenWidth();
}

// Text that is no number, or is 0, leaves the font height as it was. The conversion takes a point
// and not a comma: "10.5" is accepted, "10,5" is not.
void CScreenCaptureFrame::OnFontSize(const QString& text, bool focusView) {
  bool ok = false;
  const double size = text.trimmed().toDouble(&ok);
  if (!ok || size == 0) return;
  m_pView->m_textInfo.m_lfFont.lfHeight = CScreenCaptureWnd::FontHeightForSize(m_pView->GetScreenDpiY(), size);
  m_pView->SetDirty();
  if (focusView) m_pView->setFocus();
}

// Writes what the boxes show into the view's text settings; ResetCapture calls it after the view's
// own reset so that the two agree.
void CScreenCaptureFrame::ApplyTextBoxes() {
  if (m_pFontBox && !m_pFontBox->currentText().isEmpty()) {
    const QString face = m_pFontBox->currentText().left(LF_FACESIZE - 1);
    m_pView->m_textInfo.SetFaceName(reinterpret_cast<const WCHAR*>(face.utf16()));
  }
  if (m_pSizeBox) OnFontSize(m_pSizeBox->currentText(), false);
}

void CScreenCaptureFrame::SelectTool(UINT id) {
  CScreenCaptureWnd* v = m_pView;
  CSCToolbar* t = m_pToolbar;
  // Tools can be selected before the toolbar exists; the view's settings then change alone.
  auto show = [t](UINT a, bool on) {
    if (t) t->ShowButtons(a, a, on);
  };
  switch (id) {
    case ID_SC_CROP:
      for (UINT b : {ID_SC_PEN_WIDTH, ID_SC_COLOR, ID_SC_FONT, ID_SC_FONT_SIZE}) show(b, false);
      v->m_nTool = SC_TOOL_SELECT;
      v->CommitText();
      v->m_bCaretOn = 0;
      break;
    case ID_SC_RECTANGLE:
    case ID_SC_CIRCLE:
    case ID_SC_LINE:
    case ID_SC_PEN:
      show(ID_SC_PEN_WIDTH, true), show(ID_SC_COLOR, true), show(ID_SC_FONT, false), show(ID_SC_FONT_SIZE, false);
      v->m_nPenWidth = m_nShapeWidth;
      ShowPenWidth();
      // Relies on the four ids following each other in the order of the SC_TOOL_ numbers: the pen
      // is 3 after the rectangle, which gives 1 + 3 = SC_TOOL_PEN.
      v->m_nTool = SC_TOOL_RECTANGLE + static_cast<int>(id - ID_SC_RECTANGLE);
      v->CommitText();
      v->m_bCaretOn = 0;
      break;
    case ID_SC_MOSAIC:
      show(ID_SC_PEN_WIDTH, true), show(ID_SC_COLOR, false), show(ID_SC_FONT, false), show(ID_SC_FONT_SIZE, false);
      // The same field holds the block size while the mosaic is active, and the cursor is made to
      // that size.
      v->m_nPenWidth = m_nMosaicSize;
      v->m_nTool = SC_TOOL_MOSAIC;
      v->SetMosaicCursor(m_nMosaicSize);
      ShowPenWidth();
      break;
    case ID_SC_TEXT:
      show(ID_SC_PEN_WIDTH, false), show(ID_SC_COLOR, true), show(ID_SC_FONT, true), show(ID_SC_FONT_SIZE, true);
      v->m_nTool = SC_TOOL_TEXT;
      v->m_bCaretOn = 1;
      break;
    default:
      return;
  }
  // Showing and hiding buttons changes the toolbar's width, so it is resized before the view
  // places it.
  if (t) t->adjustSize();
  v->PlaceToolbar();
  v->SetDirty();
  v->setFocus();
}

void CScreenCaptureFrame::RegisterCommands() {
  for (UINT id : {ID_SC_CROP, ID_SC_RECTANGLE, ID_SC_CIRCLE, ID_SC_LINE, ID_SC_PEN, ID_SC_MOSAIC, ID_SC_TEXT})
    OnCommand(id, [this, id] { SelectTool(id); });
  // Compares the id's distance from ID_SC_CROP with the tool number, so these ids too must run in
  // step with the SC_TOOL_ numbers.
  OnUpdateRange(ID_SC_CROP, ID_SC_PEN, [this](qv::CCmdUI* ui) {
    ui->SetCheck(m_pView->m_nTool == static_cast<int>(ui->m_nID - ID_SC_CROP) ? 1 : 0);
  });
  OnCommand(ID_SC_UNDO, [this] { m_pView->Undo(); });
  OnCommand(ID_SC_RELOAD, [this] { m_pView->Reload(); });
  OnUpdate(ID_SC_UNDO, [this](qv::CCmdUI* ui) { ui->Enable(m_pView->m_history.GetCount() > 0); });
  OnUpdate(ID_SC_RELOAD, [this](qv::CCmdUI* ui) { ui->Enable(m_pView->m_history.GetCount() > 0); });
  OnCommand(ID_SC_COMPLETE, [this] { OnComplete(); });
  OnCommand(ID_SC_SAVE, [this] { OnSave(false); });
  OnCommand(ID_SC_CLOSE, [this] { EndCapture(); });
  OnCommand(ID_SC_OPTION, [] {
    if (theToolsApp.m_pStartPage) theToolsApp.m_pStartPage->ShowOptions(true);
  });
  // The hand-offs work once their tool is in the build.
  OnCommand(ID_SC_EDITOR, [this] { OnEditor(); });
  OnUpdate(ID_SC_EDITOR, [](qv::CCmdUI* ui) { ui->Enable(theToolsApp.IsToolAvailable(ToolKind::Editor)); });
  OnCommand(ID_SC_SPLIT, [this] { OnSplit(); });
  OnUpdate(ID_SC_SPLIT, [](qv::CCmdUI* ui) { ui->Enable(theToolsApp.IsToolAvailable(ToolKind::Split)); });
  OnCommand(ID_SC_FULL_SCREEN, [this] { ShowFullScreen(); });
  // Nothing to do here: the widgets that replaced these buttons do the work themselves.
  for (UINT id : {ID_SC_COLOR, ID_SC_PEN_WIDTH, ID_SC_FONT, ID_SC_FONT_SIZE}) OnCommand(id, [] {});
}

// Undo stands apart because its tip names the shortcut. For an id outside the table the text is
// left as it came in, and the result is still TRUE.
BOOL CScreenCaptureFrame::GetToolbarButtonToolTipText(UINT id, QString& text) {
  static const std::pair<UINT, const WCHAR*> kTips[] = {
      {ID_SC_CROP, u"Crop"},       {ID_SC_RECTANGLE, u"Rectangle"}, {ID_SC_CIRCLE, u"Circle"},
      {ID_SC_LINE, u"Line"},       {ID_SC_PEN, u"Pen"},             {ID_SC_COMPLETE, u"Copy to clipboard"},
      {ID_SC_EDITOR, u"Editor"},   {ID_SC_CLOSE, u"Close"},         {ID_SC_TEXT, u"Text"},
      {ID_SC_COLOR, u"Color"},     {ID_SC_MOSAIC, u"Mosaic"},       {ID_SC_SPLIT, u"Split"},
      {ID_SC_SAVE, u"Save"},       {ID_SC_RELOAD, u"Reload"}};
  if (id == ID_SC_UNDO) {
    text = Tr(u"Undo") + QStringLiteral("(Ctrl+Z)");
    return TRUE;
  }
  for (const auto& t : kTips)
    if (t.first == id) {
      text = Tr(t.second);
      return TRUE;
    }
  return TRUE;
}

void CScreenCaptureFrame::TranslateMenuBar() {
  // Complete is the one button with a caption; the tips are translated each time they are asked
  // for.
  if (m_pToolbar) m_pToolbar->SetToolBarBtnText(m_pToolbar->CommandToIndex(ID_SC_COMPLETE), Tr(u"Complete"), true, true);
}

void CScreenCaptureFrame::ResetCapture() {
  m_pView->ResetCapture();
  ApplyTextBoxes();
  if (m_pToolbar) {
    for (UINT id : {ID_SC_PEN_WIDTH, ID_SC_FONT, ID_SC_FONT_SIZE, ID_SC_COLOR}) m_pToolbar->ShowButtons(id, id, false);
    m_pToolbar->hide();
  }
  // The colour stays what the button shows.
  if (m_pColor) {
    // RGBQUAD runs blue, green, red, while COLORREF has red in its low byte, so the parts are
    // picked one by one: pure red becomes {0, 0, 255, 0}.
    const COLORREF c = m_pColor->GetColor();
    m_pView->m_color = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
}

bool CScreenCaptureFrame::WriteSelection(const QString& path) {
  CKXImage img;
  if (!img.CreateFromHBITMAP(m_pView->GetSelectionBitmap(false))) return false;
  return img.SaveFile(reinterpret_cast<const WCHAR*>(path.utf16()), 0);
}

// Outside save mode the selection goes to the clipboard. In save mode it is written to the set
// folder under the current time, or OnSave asks for a name when AutoSave is off.
void CScreenCaptureFrame::OnComplete() {
  const ST_CaptureSetting& s = theToolsApp.m_capture;
  if (m_bSaveMode && !s.AutoSave) return OnSave(true);
  if (m_bSaveMode) {
    const QString folder = QT(s.SaveFolder);
    // The folder is made when missing; a failed write keeps the capture open.
    const bool haveFolder = IsFolder(s.SaveFolder.c_str()) || CreateFolderPath(s.SaveFolder.c_str());
    const QString path = QDir(folder).filePath(Now() + QStringLiteral(".png"));
    if (!haveFolder || !WriteSelection(path)) {
      qv::UiMessageBox(this, Tr(u"Fail to save %s").replace(QStringLiteral("%s"), path), QString(),
                       qv::MB_ICONERROR | qv::MB_TOPMOST);
      return;
    }
    PopupNotifyWnd(Tr(u"Save to") + QLatin1Char(' ') + path, 2, theToolsApp.m_hIcon);
  } else {
    m_pView->GetSelectionBitmap(true);
    PopupNotifyWnd(Tr(u"Copy to clipboard"), 2, theToolsApp.m_hIcon);
  }
  EndCapture();
}

void CScreenCaptureFrame::OnSave(bool fromComplete) {
  TStringW filter = GetSavePictureFilter();
  QString path;
  if (!ShowSaveFileDialog(this, Tr(u"Save"), filter.c_str(), QT(theToolsApp.m_capture.SaveFolder), Now(), 2, &path)) {
    // Cancelling after Complete ends the capture; cancelling after the Save button returns to it.
    // A failed write keeps the capture open either way.
    if (fromComplete) EndCapture();
    return;
  }
  if (!WriteSelection(path)) {
    qv::UiMessageBox(this, Tr(u"Fail to save %s").replace(QStringLiteral("%s"), path), QString(),
                     qv::MB_ICONERROR | qv::MB_TOPMOST);
    return;
  }
  // The chosen folder is stored, so the next dialog starts there and AutoSave writes there too.
  theToolsApp.m_capture.SaveFolder = TW(QFileInfo(path).absolutePath());
  theToolsApp.m_capture.Save();
  OpenFolderAndSelectFile(reinterpret_cast<const WCHAR*>(path.utf16()));
  EndCapture();
}

void CScreenCaptureFrame::OnEditor() {
  // Taken before the editor opens and this frame is hidden; the local copy is what gets handed
  // over.
  QImage picture = m_pView->GetSelectionBitmap(false);
  theToolsApp.OpenEditor();
  if (!theToolsApp.m_pEditorFrame) return;  // the editor did not open: the capture stays
  // OnClose reads this flag and then does not make the start page the main window.
  m_bOpenedEditor = 1;
  hide();
  CKXImage img;
  img.CreateFromHBITMAP(picture);
  theToolsApp.m_pEditorFrame->SetOpenMode(TOOL_OPEN_MODE_PLAIN);
  // When the editor does not take the picture, the frame is shown again with its selection and
  // drawings.
  if (!theToolsApp.m_pEditorFrame->NewDocumentFromImage(img)) {
    show();
    return;
  }
  EndCapture();
}

void CScreenCaptureFrame::OnSplit() {
  QImage picture = m_pView->GetSelectionBitmap(false);
  theToolsApp.OpenSplitTool();
  // As with the editor, the frame stays up when the split tool did not open.
  if (!theToolsApp.m_pSplitFrame) return;
  m_bOpenedSplit = 1;
  hide();
  CKXImage img;
  img.CreateFromHBITMAP(picture);
  theToolsApp.m_pSplitFrame->SetOpenMode(SPLIT_OPEN_ALONE);
  if (!theToolsApp.m_pSplitFrame->OpenImage(img)) {
    show();  // the picture did not get there: nothing is lost
    return;
  }
  EndCapture();
}

// The colour dialog may still be in its modal loop inside mouseReleaseEvent. Rejecting it ends
// that loop, and m_bClosing tells the code after the loop to drop the colour.
void CScreenCaptureFrame::EndCapture() {
  if (m_pColorDialog) {
    m_bClosing = true;
    m_pColorDialog->reject();
  }
  if (m_pPenOptions) m_pPenOptions->hide();
  OnClose();
}

void CScreenCaptureFrame::OnClose() {
  // Not destroyed: hidden until the next capture. Being activated made it
  // the main window; hidden, it is not one.
  if (theToolsApp.m_pMainWnd == this) theToolsApp.m_pMainWnd = nullptr;
  theToolsApp.RegisterCaptureHotKeys();
  const bool both = theToolsApp.m_pEditorFrame && theToolsApp.m_pSplitFrame;
  // The start page becomes the main window only if nothing was handed over, no other main window
  // is set, and the editor and split frames do not both exist.
  if (!m_bOpenedEditor && !m_bOpenedSplit && !theToolsApp.m_pMainWnd && !both && theToolsApp.m_pStartPage)
    theToolsApp.SetMainWnd(theToolsApp.m_pStartPage);
  // Without a notification area a page left hidden could never be reached
  // again: the program would run on with no window at all.
  CMainFrameStartPage* page = theToolsApp.m_pStartPage;
  if (page && theToolsApp.m_pMainWnd == page && !page->isVisible() && !page->IsInNotificationArea() &&
      page->m_bShowAfterCapture)
    page->ShowPage(SW_SHOW);
  hide();
}

// Works in two steps: the first press clears the selection, and a press without a selection ends
// the capture.
void CScreenCaptureFrame::OnEscape() {
  if (m_pView->HasSelection()) {
    m_pView->ClearSelection();
    return;
  }
  CMainFrameStartPage* page = theToolsApp.m_pStartPage;
  if (page) {
    // Done before EndCapture, whose OnClose would otherwise find this frame as the main window and
    // clear it.
    if (!theToolsApp.m_pMainWnd || theToolsApp.m_pMainWnd == this) theToolsApp.SetMainWnd(page);
    if (page->m_bShowAfterCapture) {
      page->ShowPage(SW_SHOW);
      page->raise();
    }
  }
  EndCapture();
}

bool CScreenCaptureFrame::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_pPenBox && e->type() == QEvent::MouseButtonPress) {
    m_pPenOptions->onReleased = [this](int pos) { OnPenSize(pos); };
    m_pPenOptions->Popup(m_pPenBox, m_pView->m_nPenWidth);
    // The press ends here, so the box does not handle it as well.
    return true;
  }
  if (e->type() == QEvent::KeyPress && (watched == m_pView || watched == this)) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Tests only the Ctrl bit, so Ctrl+Shift+Z undoes too.
    if (k->key() == Qt::Key_Z && (k->modifiers() & Qt::ControlModifier)) {
      m_pView->Undo();
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      OnEscape();
      return true;
    }
  }
  return qv::CFrameWnd::eventFilter(watched, e);
}

void CScreenCaptureFrame::showEvent(QShowEvent* e) {
  qv::CFrameWnd::showEvent(e);
  // Keys (Escape, Ctrl+Z, text) go to the view from the start.
  activateWindow();
  m_pView->setFocus();
}

LRESULT CScreenCaptureFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SC_COLOR) {
    // The colour travels in lParam as CSCToolbarColorPicker::SetColor packed it.
    const COLORREF c = static_cast<COLORREF>(lParam);
    m_pView->m_color = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    m_pView->SetDirty();
    return 0;
  }
  return qv::CFrameWnd::WindowProc(msg, wParam, lParam);
}
