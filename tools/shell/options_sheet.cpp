/*
 * Lets the user edit the suite's settings on a sheet with a general and a capture page. On both
 * pages LoadSetting fills the members from the stored settings, DoDataExchange carries them to the
 * controls and back, and SaveSetting writes them out, so a new setting with a control needs a
 * place in all three. For the autostart entry and the file manager's menu the general page also
 * keeps the state found at loading, which SaveSetting compares or passes on. In its capture-only
 * form the sheet shows just the second page.
 */
#include "tools/shell/options_sheet.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "foundation/pathfunc.h"
#include "foundation/process.h"
#include "foundation/regpath.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/file_manager_actions.h"
#include "platform/ui/ddx.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/toolbar_images.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {

QString Q(const WCHAR* s) { return QString::fromUtf16(s ? s : u""); }
QString Tr(const WCHAR* s) { return Q(gMultiLanguage.TranslateString(s)); }
// Points into the string's own buffer, so the string must stay alive and unchanged while the
// pointer is used; with a temporary it ends with the full expression.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

const WCHAR kAutostartName[] = u"Quorvane";
const WCHAR kContextMenuHandler[] = u"QuorvaneShell";
const WCHAR kCheckNewVersionPath[] = u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion";

// The folder is joined without a separator and therefore has to end in one.
std::u16string ProgramPath() { return std::u16string(theToolsApp.m_strProgramFolder.c_str()) + u"QuorvaneToolsX64"; }

// Icons of the sheet: a strip of 64-pixel pictures.
QIcon SheetIcon(UINT bitmap, int index) {
  qv::CToolBarImages images;
  images.SetImageSize(QSize(64, 64));
  images.SetTransparentColor(QColor(255, 0, 255));
  images.Load(bitmap);
  return images.GetIcon(index);
}

}  // namespace

// System page ------------------------------------------------------------------

CPageGeneral::CPageGeneral() : COptionsPage(IDD) {}

// An entry counts only if its command is exactly this program's path and /start and it is not
// hidden. An entry of the same name that points to another folder reads as off, and ticking the
// box then writes over it.
bool CPageGeneral::AutostartIsOurs() {
  qv::desktop::DesktopEntry entry;
  if (!qv::desktop::ReadAutostartEntry(kAutostartName, &entry)) return false;
  return entry.exec == std::vector<std::u16string>{ProgramPath(), u"/start"} && !entry.hidden;
}

void CPageGeneral::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* autostart = AddControl(IDC_AUTOSTART, new QCheckBox(this));
  auto* context = AddControl(IDC_CONTEXT_MENU, new QCheckBox(this));
  auto* update = AddControl(IDC_CHECK_UPDATE, new QCheckBox(this));
  top->addWidget(autostart);
  top->addWidget(context);
  auto* updateRow = new QHBoxLayout;
  updateRow->addWidget(update, 1);
  updateRow->addWidget(AddControl(IDC_CHECK_NOW, new QPushButton(this)));
  top->addLayout(updateRow);
  auto* group = AddControl(IDC_FOLDER_GROUP, new QGroupBox(this));
  auto* grid = new QGridLayout(group);
  grid->addWidget(AddControl(IDC_USER_DATA_LABEL, new QLabel(this)), 0, 0);
  m_folder = AddControl(IDC_USER_DATA, new qv::CBrowseEdit(this));
  m_folder->SetMode(qv::CBrowseEdit::kFolder);
  grid->addWidget(m_folder, 0, 1);
  grid->addWidget(AddControl(IDC_RESET_DATA, new QPushButton(this)), 1, 1, Qt::AlignLeft);
  top->addWidget(group);
  top->addStretch(1);
  top->addLayout(DefaultRow(IDC_DEFAULT));

  // clicked comes from the user and not from setChecked, so filling the boxes from the members
  // does not enable Apply.
  QObject::connect(autostart, &QCheckBox::clicked, this, [this] { EnableApplyButton(true); });
  QObject::connect(context, &QCheckBox::clicked, this, [this] { EnableApplyButton(true); });
  OnCommand(IDC_CHECK_NOW, [] { theToolsApp.m_query.CheckUpdate(true); });
  OnCommand(IDC_RESET_DATA, [this] {
    CheckDataFolder(true);
    MyMessageBox(Tr(u"Finished"), this, QVMB_INFO);
  });
  OnCommand(IDC_DEFAULT, [this] { OnDefault(); });
}

BOOL CPageGeneral::OnInitDialog() {
  const struct {
    UINT id;
    const WCHAR* text;
  } texts[] = {{IDC_DEFAULT, u"Default"},          {IDC_AUTOSTART, u"start automatically when reboot"},
               {IDC_FOLDER_GROUP, u"Folder"},      {IDC_USER_DATA_LABEL, u"User Data"},
               {IDC_CHECK_NOW, u"Check new version"}, {IDC_RESET_DATA, u"Reset Data"},
               {IDC_CHECK_UPDATE, u"Check new version on startup"},
               {IDC_CONTEXT_MENU, u"Add to system context menu"}};
  // The control texts go in as untranslated keys; the tooltip below sits on an action, not on a
  // numbered control, and is translated here.
  for (const auto& t : texts) SetCtrlTextKey(GetDlgItem(t.id), Q(t.text));
  m_folder->GetBrowseAction()->setToolTip(Tr(u"Change"));
  return CQVPropertyPage::OnInitDialog();
}

// Serves both directions, as pDX says. The folder check works on the member, so it has to follow
// the DDX_Text that fills it.
void CPageGeneral::DoDataExchange(CDataExchange* pDX) {
  qv::DDX_Check(pDX, IDC_AUTOSTART, m_bAutoStartRun);
  qv::DDX_Check(pDX, IDC_CHECK_UPDATE, m_bCheckUpdate);
  qv::DDX_Check(pDX, IDC_CONTEXT_MENU, m_bContextMenu);
  qv::DDX_Text(pDX, IDC_USER_DATA, m_strUserData);
  qv::DDV_AbsoluteFolder(pDX, m_strUserData);
}

void CPageGeneral::LoadSetting(bool bDefault) {
  CQuorvaneToolsApp& app = theToolsApp;
  if (bDefault) {
    // Found off: saving writes the entry whatever was there.
    m_bAutoStartRun = 1;
    m_bAutoStartRunOld = 0;
  } else {
    // Both start from the entry as it is now, so saving without a change of the box leaves the
    // entry alone.
    m_bAutoStartRun = m_bAutoStartRunOld = AutostartIsOurs() ? 1 : 0;
  }
  // A setting apart from the checkbox, which stands for the desktop's autostart entry; SaveSetting
  // writes this flag back from the application object.
  app.m_bAutoStart = theCfg.GetInt(u"General", u"iAutoStart", 1) != 0;
  if (bDefault) {
    m_bCheckUpdate = 1;
  } else {
    RegGetBoolByPath(kCheckNewVersionPath, app.m_bCheckNewVersion, true);
    m_bCheckUpdate = app.m_bCheckNewVersion ? 1 : 0;
  }
  // Taken from the system even when the defaults are asked for, so the box then shows the present
  // state and not a fixed value.
  m_bContextMenu = m_bContextMenuOld = qv::desktop::AnyFileManagerActionExists(kContextMenuHandler) ? 1 : 0;
  m_strUserData = Q(GetQVFolder(QV_FOLDER_USERDATA, bDefault, false, true).c_str());
}

void CPageGeneral::SaveSetting() {
  CQuorvaneToolsApp& app = theToolsApp;
  app.m_bCheckNewVersion = m_bCheckUpdate != 0;
  theCfg.SetInt(u"General", u"iAutoStart", app.m_bAutoStart ? 1 : 0);
  RegSetBoolByPath(kCheckNewVersionPath, app.m_bCheckNewVersion);

  // Acts on the difference: 0 found and 1 wanted writes the entry, 1 found and 0 wanted removes
  // it, and equal values leave it untouched.
  if (m_bAutoStartRun != m_bAutoStartRunOld) {
    if (m_bAutoStartRun) {
      qv::desktop::DesktopEntry entry;
      entry.name = kAutostartName;
      // Must stay the same list that AutostartIsOurs compares, or the box would show off at the
      // next load.
      entry.exec = {ProgramPath(), u"/start"};
      entry.icon = u"QuorvaneShowsX64";
      qv::desktop::WriteAutostartEntry(kAutostartName, entry);
    } else {
      qv::desktop::RemoveAutostartEntry(kAutostartName);
    }
    // The new state becomes the found one, so a second Apply without a change does not write
    // again.
    m_bAutoStartRunOld = m_bAutoStartRun;
  }

  ApplyFileManagerMenu(m_bContextMenu, m_bContextMenuOld, theToolsApp.m_strProgramFolder, kContextMenuHandler,
                       Tr(u"Fail to change the system context menu !"));

  QString folderText = m_strUserData.trimmed();
  // A blank or all-space text is passed as null, not as an empty path.
  SetQVFolder(folderText.isEmpty() ? nullptr : W(folderText), QV_FOLDER_USERDATA);
}

void CPageGeneral::OnDefault() {
  // A refused question returns before a flag is touched.
  if (!QueryDefault()) return;
  theToolsApp.m_bAutoStart = true;
  theToolsApp.m_bCheckNewVersion = true;
  StoreDefaults();
}

// Capture page ----------------------------------------------------------------

CPageCapture::CPageCapture() : COptionsPage(IDD) {}

void CPageCapture::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(AddControl(IDC_HOTKEY_LABEL, new QLabel(this)), 0, 0);
  m_hotkey = AddControl(IDC_HOTKEY, new qv::CHotKeyCtrl(this));
  grid->addWidget(m_hotkey, 0, 1);
  grid->addWidget(AddControl(IDC_SAVE_HOTKEY_LABEL, new QLabel(this)), 1, 0);
  m_saveHotkey = AddControl(IDC_SAVE_HOTKEY, new qv::CHotKeyCtrl(this));
  grid->addWidget(m_saveHotkey, 1, 1);
  grid->addWidget(AddControl(IDC_FOLDER_LABEL, new QLabel(this)), 2, 0);
  m_folder = AddControl(IDC_FOLDER, new qv::CBrowseEdit(this));
  m_folder->SetMode(qv::CBrowseEdit::kFolder);
  grid->addWidget(m_folder, 2, 1);
  grid->setColumnStretch(1, 1);
  top->addLayout(grid);
  auto* autoSave = AddControl(IDC_AUTOSAVE, new QCheckBox(this));
  top->addWidget(autoSave);
  top->addStretch(1);
  top->addLayout(DefaultRow(IDC_DEFAULT));

  auto changed = [this] { EnableApplyButton(true); };
  QObject::connect(m_hotkey, &qv::CHotKeyCtrl::hotKeyChanged, this, changed);
  QObject::connect(m_saveHotkey, &qv::CHotKeyCtrl::hotKeyChanged, this, changed);
  // textEdited reports typing only; a folder picked by browsing arrives through browsed, so Apply
  // needs both connections.
  QObject::connect(m_folder, &QLineEdit::textEdited, this, changed);
  QObject::connect(m_folder, &qv::CBrowseEdit::browsed, this, changed);
  QObject::connect(autoSave, &QCheckBox::clicked, this, changed);
  OnCommand(IDC_DEFAULT, [this] { RestoreDefaults(); });
}

BOOL CPageCapture::OnInitDialog() {
  const struct {
    UINT id;
    const WCHAR* text;
  } texts[] = {{IDC_HOTKEY_LABEL, u"Run HotKey"}, {IDC_SAVE_HOTKEY_LABEL, u"Save HotKey"},
               {IDC_FOLDER_LABEL, u"Output Folder"}, {IDC_DEFAULT, u"Default"}, {IDC_AUTOSAVE, u"Auto Save"}};
  for (const auto& t : texts) SetCtrlTextKey(GetDlgItem(t.id), Q(t.text));
  m_folder->GetBrowseAction()->setToolTip(Tr(u"Change"));
  return CQVPropertyPage::OnInitDialog();
}

BOOL CPageCapture::OnSetActive() {
  // Ready to take the capture key.
  if (m_hotkey) m_hotkey->setFocus();
  return CQVPropertyPage::OnSetActive();
}

void CPageCapture::DoDataExchange(CDataExchange* pDX) {
  qv::DDX_Check(pDX, IDC_AUTOSAVE, m_bAutoSave);
  qv::DDX_Text(pDX, IDC_FOLDER, m_strFolder);
  qv::DDV_AbsoluteFolder(pDX, m_strFolder);
  // The controls hold the key in the low byte and the modifiers above it.
  if (pDX->m_bSaveAndValidate) {
    m_nHotkey = m_hotkey->GetHotKeyValue();
    m_nSaveHotkey = m_saveHotkey->GetHotKeyValue();
  } else {
    // Bits 0-7 are the key and bits 16-23 the modifiers: 0x00020041 goes in as key 0x41 and
    // modifiers 0x02.
    m_hotkey->SetHotKey(m_nHotkey & 0xFF, (m_nHotkey >> 16) & 0xFF);
    m_saveHotkey->SetHotKey(m_nSaveHotkey & 0xFF, (m_nSaveHotkey >> 16) & 0xFF);
  }
}

void CPageCapture::LoadSetting(bool bDefault) {
  ST_CaptureSetting& c = theToolsApp.m_capture;
  // Resets the application's own m_capture, not a copy, so the defaults stand there before
  // SaveSetting runs.
  if (bDefault) c.SetDefaults();
  m_nHotkey = static_cast<DWORD>(c.Hotkey);
  m_nSaveHotkey = static_cast<DWORD>(c.SaveHotkey);
  m_strFolder = Q(c.SaveFolder.c_str());
  m_bAutoSave = c.AutoSave ? 1 : 0;
}

void CPageCapture::SaveSetting() {
  ST_CaptureSetting& c = theToolsApp.m_capture;
  // Keeps only the key and modifier bytes and clears the rest: 0x01024541 is stored as 0x00020041.
  c.Hotkey = static_cast<int>((m_nHotkey & 0xFF) | (((m_nHotkey >> 16) & 0xFF) << 16));
  c.SaveHotkey = static_cast<int>((m_nSaveHotkey & 0xFF) | (((m_nSaveHotkey >> 16) & 0xFF) << 16));
  c.AutoSave = m_bAutoSave ? 1 : 0;
  c.SaveFolder = TStringW(W(m_strFolder));
  // Comes last, when the fields above hold the page's values.
  c.Save();
}

// The sheet --------------------------------------------------------------------

CSheetOption::CSheetOption(const QString& captionKey, QWidget* parent, bool captureOnly)
    : qv::CPropertySheet(captionKey, parent), m_bCaptureOnly(captureOnly) {
  const UINT icons = captureOnly ? 730 : 368;
  SetNavigationWidth(150);
  EnablePageHeader(70);
  if (!captureOnly) AddPage(&m_pageGeneral, QStringLiteral("System"), SheetIcon(icons, 0));
  // The capture-only strip has the Capture picture first, while in the full strip it follows the
  // one for System.
  AddPage(&m_pageCapture, QStringLiteral("Capture"), SheetIcon(icons, captureOnly ? 0 : 1));
  // Index 1, the Capture page, when both pages are there.
  SetStartPage(captureOnly ? 0 : 1);
  if (captureOnly) setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

BOOL CSheetOption::OnInitDialog() {
  // The base class goes first; the resize after it only enlarges the sheet, to at least 680 by
  // 420, or 520 by 420 with the Capture page alone.
  BOOL r = qv::CPropertySheet::OnInitDialog();
  // Room for the pages' folder paths beside the page list.
  resize(std::max(width(), m_bCaptureOnly ? 520 : 680), std::max(height(), 420));
  if (QWidget* p = parentWidget()) {
    QRect pr = p->frameGeometry();
    // Needs the final size, so it follows the resize: a 680 by 420 sheet over a parent centred at
    // (800,500) moves to (461,291). Without a parent the position is left alone.
    move(pr.center() - rect().center());
  }
  return r;
}

void CSheetOption::showEvent(QShowEvent* e) {
  qv::CPropertySheet::showEvent(e);
  // The stay-on-top flag does not settle the order among several such windows, so the sheet is
  // also raised when shown.
  if (m_bCaptureOnly) raise();
}
