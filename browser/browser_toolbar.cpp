/*
 * Builds the two-row bar and turns its buttons into calls on the picture list, the folder pane or
 * the main frame. Create has to run before the bar is of use: it makes the widgets from kButtons,
 * lays them out, binds the commands and gives the address bar its list. Back and Forward move the
 * index in CFolderHistory first and then send that folder to the list through Navigate. The
 * address bar goes the other way round, asking the list first and following only if the list
 * accepts. The list's state decides which file buttons are enabled, and many handlers end by
 * handing the keyboard focus back to it.
 */
#include "browser/browser_toolbar.h"

#include <QCursor>
#include <utility>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "browser/condition_select.h"
#include "browser/main_frame.h"
#include "browser/pane_view.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "kxuilib/controls/buttons.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/menu.h"

// Set by the constructor, whereas gpAddressBar stays null until Create has made the address bar.
// The destructor clears both, so users have to test them for null.
CBrowserToolBar* gpToolBar = nullptr;
CQuorvaneShowsShellBreadcrumb* gpAddressBar = nullptr;

// Address bar ------------------------------------------------------------------

CQuorvaneShowsShellBreadcrumb::CQuorvaneShowsShellBreadcrumb(QWidget* parent) : CBrowserShellBreadcrumb(parent) {}

// Navigates the list when a crumb is chosen. With SetChanging on, or with no list yet, only the
// base handler runs, so code can move the crumbs to match the list without starting a second
// navigation.
void CQuorvaneShowsShellBreadcrumb::OnSelectionChanged(const QString& path) {
  if (m_bChanging || !m_pList) return CBrowserShellBreadcrumb::OnSelectionChanged(path);
  if (m_pList->IsOperateDisabled(true)) return;
  // Brings the path to one spelling before it is compared or shown: on Windows "D:\Pics\..\Art\"
  // becomes "D:/Art".
  const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
  const std::u16string p = clean.toStdU16String();
  // The base handler runs only after the list took the folder, and it gets the cleaned path. p is
  // a named local because GoToFolder receives a bare pointer into it.
  if (m_pList->GoToFolder(reinterpret_cast<const WCHAR*>(p.c_str()), 0)) CBrowserShellBreadcrumb::OnSelectionChanged(clean);
}

// History ----------------------------------------------------------------------

void CFolderHistory::Grow(int capacity) {
  // Resizes the store to capacity, never below 2, and keeps the oldest entries if it has to cut.
  // The entries move to a new vector, so a reference obtained from At does not survive this call.
  if (capacity < 2) capacity = 2;
  std::vector<TStringW> next(capacity);
  for (int i = 0; i < std::min(capacity, m_nCount); ++i) next[i] = m_entries[i];
  m_entries.swap(next);
  if (m_nCount > capacity) m_nCount = capacity;
}

// Visiting the folder that is already current changes nothing, which lets a Back or Forward step
// report its folder again without cutting off the forward part.
bool CFolderHistory::Add(const TStringW& path) {
  if (m_nCurrent >= 0 && m_nCurrent < m_nCount && m_entries[m_nCurrent] == path) return false;
  ++m_nCurrent;
  // The room has to exist before the write below. With 2 entries in a store of 2, the index
  // becomes 2 and the store grows to 4.
  if (m_nCurrent >= GetCapacity()) Grow(2 * m_nCount);
  // The index landed on an older entry, so that one is overwritten and the count cut right behind
  // it. With A, B, C, D and B current, adding X gives A, B, X; D stays in the store but is out of
  // reach.
  if (m_nCurrent < m_nCount) {
    m_entries[m_nCurrent] = path;
    m_nCount = m_nCurrent + 1;
  } else {
    if (m_nCount >= GetCapacity()) Grow(2 * m_nCount);
    m_entries[m_nCount++] = path;
  }
  return true;
}

// Stops at the oldest entry and returns it again instead of going below index 0, so an empty
// result means only that the history, or the entry itself, is empty.
TStringW CFolderHistory::Back() {
  if (m_nCount == 0) return TStringW();
  m_nCurrent = std::max(m_nCurrent - 1, 0);
  return m_entries[m_nCurrent];
}

// The mirror of Back: at the newest entry it stays there and returns that entry again.
TStringW CFolderHistory::Forward() {
  if (m_nCount == 0) return TStringW();
  m_nCurrent = std::min(m_nCurrent + 1, m_nCount - 1);
  return m_entries[m_nCurrent];
}

// Tool bar ---------------------------------------------------------------------

namespace {

// One button of the bar. A bitmap of 0 means that no picture is loaded, and second puts the button
// in the row that can be hidden.
struct ButtonRow {
  UINT id;
  UINT bitmap;
  bool second;
};
// In the order of the bar's buttons.
const ButtonRow kButtons[] = {
    {CBrowserToolBar::IDC_BACK, 291, false},       {CBrowserToolBar::IDC_FORWARD, 292, false},
    {CBrowserToolBar::IDC_PARENT, 173, false},     {CBrowserToolBar::IDC_TREE, 212, false},
    {CBrowserToolBar::IDC_MORE, 170, false},       {CBrowserToolBar::IDC_HIDE, 169, true},
    {CBrowserToolBar::IDC_REFRESH, 210, false},    {CBrowserToolBar::IDC_SELECT_ALL, 368, true},
    {CBrowserToolBar::IDC_CONDITION, 298, true},   {CBrowserToolBar::IDC_DESELECT, 201, true},
    {CBrowserToolBar::IDC_DELETE, 202, true},      {CBrowserToolBar::IDC_CUT, 366, true},
    {CBrowserToolBar::IDC_COPY, 365, true},        {CBrowserToolBar::IDC_PASTE, 171, true},
    {CBrowserToolBar::IDC_PRINT, 401, true},       {CBrowserToolBar::IDC_EXPORT, 367, true},
    {CBrowserToolBar::IDC_TEST, 0, true},          {CBrowserToolBar::IDC_MODE, 272, false},
    {CBrowserToolBar::IDC_NEW_FOLDER, 295, true},  {CBrowserToolBar::IDC_RENAME, 296, true},
};

// Puts the translated keys in place of the "%s" marks from left to right, each key taking the
// first mark still left. "%s (%s,%s) ( CTRL + D )" with Deselect, Cut and Copy reads "Deselect
// (Cut,Copy) ( CTRL + D )" in English. There must be a mark for every key.
QString Fmt(const WCHAR* format, std::initializer_list<const WCHAR*> keys) {
  QString out = QString::fromUtf16(format);
  for (const WCHAR* k : keys) out.replace(out.indexOf(QStringLiteral("%s")), 2, ShowsTr(k));
  return out;
}

}  // namespace

CBrowserToolBar::CBrowserToolBar(QWidget* parent) : CQVDialogBar(parent) { gpToolBar = this; }

// Clears a global only if it still points to this bar or its address bar, so destroying an old bar
// does not take the pointers away from a newer one.
CBrowserToolBar::~CBrowserToolBar() {
  if (gpToolBar == this) gpToolBar = nullptr;
  if (gpAddressBar == m_pAddress) gpAddressBar = nullptr;
}

// Null both for an id without a control and for a control that is not a flat button, such as the
// address bar; callers test the result.
CQVFlatButton* CBrowserToolBar::GetButton(UINT id) const { return dynamic_cast<CQVFlatButton*>(GetDlgItem(id)); }

bool CBrowserToolBar::Create(qv::CFrameWnd* frame, CPictureListView* list) {
  m_pList = list;
  auto* form = new qv::CDialog(IDD);
  auto* top = new QVBoxLayout(form);
  top->setContentsMargins(4, 2, 4, 2);
  top->setSpacing(2);
  auto* row1 = new QHBoxLayout;
  auto* row2w = new QWidget(form);
  auto* row2 = new QHBoxLayout(row2w);
  row2->setContentsMargins(0, 0, 0, 0);
  m_pRow2 = row2w;
  // Buttons are created in the order of kButtons but placed in the order of the id lists below.
  // This map joins the two, so an id used in a list must have a row in the table.
  std::map<UINT, CQVFlatButton*> made;
  for (const ButtonRow& b : kButtons) {
    auto* button = form->AddControl(b.id, new CQVFlatButton(b.second ? row2w : form));
    if (b.bitmap) button->SetFrames(LoadButtonStrip(b.bitmap));
    button->SetFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    made[b.id] = button;
  }
  m_pAddress = form->AddControl(IDC_ADDRESS, new CQuorvaneShowsShellBreadcrumb(form));
  m_pAddress->SetList(list);
  // Long paths squeeze their crumbs rather than widen the window.
  m_pAddress->setMinimumWidth(120);
  gpAddressBar = m_pAddress;
  for (UINT id : {IDC_TREE, IDC_BACK, IDC_FORWARD, IDC_PARENT}) row1->addWidget(made[id]);
  // The stretch of 1 gives the address bar all the width the buttons leave over.
  row1->addWidget(m_pAddress, 1);
  for (UINT id : {IDC_REFRESH, IDC_MODE, IDC_MORE}) row1->addWidget(made[id]);
  auto separator = [row2w] {
    auto* s = new QFrame(row2w);
    s->setFrameShape(QFrame::VLine);
    return s;
  };
  for (UINT id : {IDC_SELECT_ALL, IDC_DESELECT, IDC_CONDITION, IDC_DELETE}) row2->addWidget(made[id]);
  row2->addWidget(separator());
  for (UINT id : {IDC_CUT, IDC_COPY, IDC_PASTE}) row2->addWidget(made[id]);
  row2->addWidget(separator());
  for (UINT id : {IDC_NEW_FOLDER, IDC_RENAME, IDC_PRINT, IDC_EXPORT, IDC_TEST}) row2->addWidget(made[id]);
  row2->addStretch(1);
  row2->addWidget(made[IDC_HIDE]);
  top->addLayout(row1);
  top->addWidget(row2w);
  // The starting state: Hide appears only while the second row is open, and Paste stays disabled
  // until UpdateButtons finds something to paste.
  made[IDC_TEST]->hide();
  made[IDC_HIDE]->hide();
  made[IDC_PASTE]->setEnabled(false);
  row2w->hide();

  form->OnCommand(IDC_BACK, [this] { OnBack(); });
  form->OnCommand(IDC_FORWARD, [this] { OnForward(); });
  form->OnCommand(IDC_PARENT, [this] { OnParent(); });
  form->OnCommand(IDC_REFRESH, [this] {
    if (m_pList) m_pList->Refresh(0);
    FocusList();
  });
  form->OnCommand(IDC_MORE, [this] { ExpandRow(); });
  form->OnCommand(IDC_HIDE, [this] { CollapseRow(); });
  // The button is switched to the state the pane is about to have, since visible was read before
  // the animation starts.
  form->OnCommand(IDC_TREE, [this] {
    const bool visible = gpPaneView && gpPaneView->isVisible();
    SetTreeButton(!visible);
    if (gpPaneView) gpPaneView->ShowPaneAnimated(!visible);
    FocusList();
  });
  form->OnCommand(IDC_MODE, [this] {
    if (!m_pList) return;
    if (m_pList->m_bOnlineMode) {
      MyMessageBox(ShowsTr(u"Only available to local folder"), this, QVMB_INFO);
      return;
    }
    m_pList->SetPenetrateMode(!m_pList->IsPenetrateMode());
    // The new mode takes effect by updating the same folder. The path is copied first, so the
    // pointer passed on does not depend on the list's own string during the update.
    m_pList->UpdateFolder(TStringW(m_pList->GetCurrentFolder()).c_str(), 0);
    UpdateModeButton();
    FocusList();
  });
  form->OnCommand(IDC_SELECT_ALL, [this] {
    if (!m_pList || m_pList->IsOperateDisabled(true)) return;
    m_pList->SelectAll();
    FocusList();
  });
  form->OnCommand(IDC_CONDITION, [this] {
    if (!m_pList || m_pList->IsOperateDisabled(true)) return;
    CDlgConditionSelect dlg(m_pList, this);
    dlg.DoModal();
    FocusList();
  });
  form->OnCommand(IDC_DESELECT, [this] {
    if (!m_pList || m_pList->IsOperateDisabled(true)) return;
    m_pList->Deselect();
    FocusList();
  });
  form->OnCommand(IDC_PRINT, [this] {
    if (gpMainFrame) gpMainFrame->ExecuteCommand(ID_PRINT);
    FocusList();
  });
  form->OnCommand(IDC_EXPORT, [this] {
    if (!m_pList) return;
    // Export needs a selected file or one under the mouse. With neither, a notice appears at the
    // cursor and no menu is built.
    if (m_pList->GetNextSelectItem(-1) < 0 && !m_pList->IsHoverItemFile(true)) {
      QPoint at = QCursor::pos();
      PopupNotifyWnd(ShowsTr(u"Please select a picture file"), 2, theShowsApp->m_hIcon, &at);
      return;
    }
    QWidget* b = GetDlgItem(IDC_EXPORT);
    // The menu is filled anew before each showing, then opened at the button's lower left corner.
    m_pList->BuildExportMenu(false);
    qv::GetContextMenuManager()->ShowPopupMenu(IDR_EXPORT_MENU, b->mapToGlobal(QPoint(0, b->height())), gpMainFrame);
  });
  // Anything else the bar's buttons run (the list's file operations) goes
  // through the frame, where the list answers first.
  form->onUnhandledCommand = [](UINT id) {
    if (gpMainFrame) gpMainFrame->ExecuteCommand(id);
  };
  form->setMouseTracking(true);
  form->installEventFilter(this);
  if (!CQVDialogBar::Create(ShowsTr(u"Tool Bar"), frame, form, 118, Qt::TopDockWidgetArea)) return false;
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setAllowedAreas(Qt::TopDockWidgetArea);
  // An empty widget as title bar takes the place of the one Qt would draw; with no dock features
  // set, the bar cannot be moved, floated or closed by the user.
  setTitleBarWidget(new QWidget(this));
  TranslateUI();
  EnableHistoryButtons();
  // Comes after TranslateUI, because the button texts set there count in the height measured here.
  FitRows();
  // The second row may fold by itself unless the setting asks for it to stay; without an
  // application object it may.
  m_bAutoCollapse = !(theShowsApp && theShowsApp->m_setting.bShowMore);
  return true;
}

void CBrowserToolBar::FocusList() {
  if (m_pList) m_pList->setFocus();
}

// The picture and the tip show what a click will do: while the pane is visible the tip offers to
// hide it.
void CBrowserToolBar::SetTreeButton(bool paneVisible) {
  if (CQVFlatButton* b = GetButton(IDC_TREE)) {
    b->SetFrames(LoadButtonStrip(paneVisible ? 212 : 214));
    b->setToolTip(ShowsTr(paneVisible ? u"Hide Directory Tree" : u"Display Directory Tree"));
  }
}

// Can be run again after a change of language. It also sets the state-dependent texts of the mode
// and tree buttons and renames the entries of the edit menu; ids without a control are passed
// over.
void CBrowserToolBar::TranslateUI() {
  setWindowTitle(ShowsTr(u"Tool Bar"));
  UpdateModeButton();
  const struct {
    UINT id;
    QString tip;
  } tips[] = {
      {IDC_BACK, Fmt(u"%s ( ALT + Left )", {u"Go Back"})},
      {IDC_FORWARD, Fmt(u"%s ( ALT + Right )", {u"Go Forward"})},
      {IDC_PARENT, Fmt(u"%s ( ALT + Up )", {u"Parent Folder"})},
      {IDC_REFRESH, Fmt(u"%s ( F5 )", {u"Refresh"})},
      {IDC_MORE, ShowsTr(u"More")},
      {IDC_HIDE, ShowsTr(u"Hide")},
      {IDC_SELECT_ALL, Fmt(u"%s ( CTRL + A )", {u"Select All"})},
      {IDC_DESELECT, Fmt(u"%s (%s,%s) ( CTRL + D )", {u"Deselect", u"Cut", u"Copy"})},
      {IDC_CONDITION, ShowsTr(u"Condition Select")},
      {IDC_DELETE, Fmt(u"%s ( Delete )", {u"Delete"})},
      {IDC_CUT, Fmt(u"%s ( CTRL + X )", {u"Cut"})},
      {IDC_COPY, Fmt(u"%s ( CTRL + C )", {u"Copy"})},
      {IDC_PASTE, Fmt(u"%s ( CTRL + V )", {u"Paste"})},
      {IDC_NEW_FOLDER, ShowsTr(u"New Folder")},
      {IDC_RENAME, Fmt(u"%s ( F2 )", {u"Rename"})},
  };
  for (const auto& t : tips)
    if (QWidget* w = GetDlgItem(t.id)) w->setToolTip(t.tip);
  // Without a pane the button takes the look it has for a visible one.
  SetTreeButton(!gpPaneView || gpPaneView->IsFolderPageVisible());
  if (auto* b = GetButton(IDC_EXPORT)) {
    b->setText(ShowsTr(u"Export"));
    b->setToolTip(ShowsTr(u"Export"));
  }
  TranslateToolsMenu();
}

void CBrowserToolBar::TranslateToolsMenu() {
  QMenu* menu = qv::GetContextMenuManager()->GetMenuById(IDR_EDIT_MENU);
  if (!menu) return;
  const struct {
    UINT id;
    const WCHAR* key;
  } items[] = {{32924, u"Edit"},   {32926, u"Page"},     {33042, u"Effect"}, {32925, u"Cosmetology"},
               {33117, u"Erase"},  {33102, u"Cutout"},   {33044, u"Split"},  {33062, u"Resize"},
               {33047, u"Crop"},   {33046, u"Combine"},  {32947, u"Rename"}, {33105, u"File Information"},
               {32910, u"Copy to Wallpaper Folder"},     {32911, u"Open Wallpaper Folder"},
               {32913, u"Open Control Panel"}};
  for (const auto& i : items) qv::SetMenuItemText(menu, i.id, ShowsTr(i.key));
  for (const auto& i : {std::make_pair(32909u, u"Automatic"), std::make_pair(33037u, u"Center"),
                        std::make_pair(33036u, u"Tile"), std::make_pair(33038u, u"Stretch"),
                        std::make_pair(33039u, u"Keep Aspect")})
    qv::SetMenuItemText(menu, i.first, ShowsTr(i.second));
  const QString open = ShowsTr(u"Open Folder");
  qv::SetMenuItemText(menu, ID_OPEN_FOLDER_SYSTEM, open + QStringLiteral(" - ") + ShowsTr(u"File Manager"));
  qv::SetMenuItemText(menu, 33075, open + QStringLiteral(" - Quorvane"));
  // The two popups, in their order: Wallpaper, then Open Folder.
  int popup = 0;
  for (QAction* a : menu->actions())
    if (a->menu()) a->setText(popup++ == 0 ? ShowsTr(u"Wallpaper") : open);
}

// Opening the row by command also switches automatic folding off; a caller that wants it on has to
// set the flag again afterwards, as eventFilter does.
void CBrowserToolBar::ExpandRow() {
  m_bAutoCollapse = false;
  m_bExpanded = true;
  if (auto* b = GetButton(IDC_MORE)) b->hide();
  if (auto* b = GetButton(IDC_HIDE)) b->show();
  m_pRow2->show();
  FitRows();
  update();
  FocusList();
}

// Undoes ExpandRow and switches automatic folding back on. FitRows has to follow the hiding, or
// the dock would keep the height of two rows.
void CBrowserToolBar::CollapseRow() {
  m_bAutoCollapse = true;
  m_bExpanded = false;
  if (auto* b = GetButton(IDC_HIDE)) b->hide();
  if (auto* b = GetButton(IDC_MORE)) {
    b->SetFrames(LoadButtonStrip(170));
    b->show();
  }
  m_pRow2->hide();
  FitRows();
  FocusList();
}

void CBrowserToolBar::FitRows() {
  // The dock is as tall as the rows shown: one, or both.
  if (QWidget* form = GetForm()) {
    // Showing or hiding a row only marks the layout as out of date. Activating it first makes
    // sizeHint count the rows visible now.
    form->layout()->activate();
    setFixedHeight(form->sizeHint().height());
  }
}

// Opens the second row when the mouse moves over the left three quarters of the bar, measured by
// the list's width: with a list 1200 pixels wide, any x below 900 does it. The event is still
// passed on to the base class.
bool CBrowserToolBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetForm() && event->type() == QEvent::MouseMove && !m_bExpanded && m_pList) {
    auto* m = static_cast<QMouseEvent*>(event);
    if (m->pos().x() < m_pList->GetClientSize().width() * 3 / 4) {
      ExpandRow();
      // Set after ExpandRow, which clears it: a row opened by hovering may fold by itself again.
      m_bAutoCollapse = true;
    }
  }
  return CQVDialogBar::eventFilter(watched, event);
}

void CBrowserToolBar::AddToHistory(const WCHAR* path) {
  if (!path) return;
  m_history.Add(TStringW(path));
  EnableHistoryButtons();
}

void CBrowserToolBar::EnableHistoryButtons() {
  if (QWidget* b = GetDlgItem(IDC_BACK)) b->setEnabled(m_history.CanBack());
  if (QWidget* b = GetDlgItem(IDC_FORWARD)) b->setEnabled(m_history.CanForward());
}

// Expects the history index to be on path already. IsNavigating is true only during the GoToFolder
// call, so code run by it can tell a history step from a new visit. An empty path, as from an
// empty history, does nothing.
void CBrowserToolBar::Navigate(const TStringW& path) {
  if (path.IsEmpty() || !m_pList) return;
  m_bNavigating = true;
  m_pList->GoToFolder(path.c_str(), 0);
  m_bNavigating = false;
  EnableHistoryButtons();
  FocusList();
}

void CBrowserToolBar::OnBack() {
  // The check comes before Back, because Back moves the index at once; a refused step must leave
  // the history as it was.
  if (m_pList && m_pList->IsOperateDisabled(true)) return;
  Navigate(m_history.Back());
}

void CBrowserToolBar::OnForward() {
  if (m_pList && m_pList->IsOperateDisabled(true)) return;
  if (m_history.GetCount() == 0) return;
  Navigate(m_history.Forward());
}

void CBrowserToolBar::OnParent() {
  if (!m_pList || m_pList->IsOperateDisabled(true)) return;
  FocusList();
  // Selecting the parent crumb navigates, as a click on it does.
  m_pAddress->SelectParent();
}

// Sends the id through the form's own command route, so shortcuts and clicks share one handler.
// False before the form exists or when the form does not take the command.
bool CBrowserToolBar::RunButton(UINT id) {
  qv::CDialog* form = GetForm();
  return form && form->OnCmdMsg(id, nullptr);
}

// Matches the file buttons to the current folder and does nothing until the list is ready. Cut
// needs both its attribute bit and a writable folder, Copy needs only its bit, and Paste also
// needs a pending copy or cut.
void CBrowserToolBar::UpdateButtons() {
  if (!m_pList || !m_pList->IsReady()) return;
  const DWORD a = m_pList->GetFolderAttr(m_pList->GetCurrentFolder().c_str());
  if (QWidget* b = GetDlgItem(IDC_PASTE)) b->setEnabled(!(a & 0x400) && m_pList->HasPendingCopyCut());
  if (QWidget* b = GetDlgItem(IDC_COPY)) b->setEnabled((a & 0x200) != 0);
  if (QWidget* b = GetDlgItem(IDC_CUT)) b->setEnabled((a & 0x100) && m_pList->m_bFolderWritable);
  if (QWidget* b = GetDlgItem(IDC_NEW_FOLDER)) b->setEnabled(m_pList->m_bFolderWritable);
  if (QWidget* b = GetDlgItem(IDC_RENAME)) b->setEnabled(m_pList->m_bFolderWritable);
  if (QWidget* b = GetDlgItem(IDC_MODE)) b->setVisible(!m_pList->m_bOnlineMode && !m_pList->IsDeviceMode());
}

void CBrowserToolBar::UpdateModeButton() {
  auto* b = GetButton(IDC_MODE);
  if (!b) return;
  const bool on = m_pList && m_pList->IsPenetrateMode();
  // The text names the mode a click leads to, not the one that is on.
  const QString text = ShowsTr(on ? u"Common mode" : u"Penetrate Folder");
  b->setText(text);
  b->setToolTip(text);
  b->SetFrames(LoadButtonStrip(on ? 295 : 272));
}
