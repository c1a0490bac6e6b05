/*
 * Builds the options dialog and moves its settings between the controls, the application's
 * m_setting record and the stored configuration. CSheetOption holds three pages and adds them in
 * the order of their icons. A page creates its controls in CreateControls, gives them captions by
 * id in OnInitDialog, and swaps values between controls and members in DoDataExchange. LoadSetting
 * brings the settings to the page; SaveSetting carries them back to the record and writes them
 * out. Edits that wait for saving enable the Apply button, while commands such as clearing the
 * thumbnail cache act at once.
 */
#include "browser/options_sheet.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "foundation/cfg.h"
#include "foundation/pathfunc.h"
#include "foundation/process.h"
#include "foundation/regpath.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/desktop/file_manager_actions.h"
#include "platform/ui/color_button.h"
#include "platform/ui/ddx.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/skin.h"
#include "platform/ui/toolbar_images.h"

namespace {

// A null pointer gives an empty string instead of being read as text.
QString Q(const WCHAR* s) { return QString::fromUtf16(s ? s : u""); }
// Both sides use 16-bit units, so the cast changes the pointer type and not the text. The pointer
// belongs to s and must not be kept beyond it.
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }
const WCHAR kCheckNewVersionPath[] = u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion";
const WCHAR kContextMenuHandler[] = u"QuorvaneShell";

}  // namespace

// Music list -------------------------------------------------------------------

void CMusicListBox::OnClickButton(int index) {
  if (onChanged) onChanged();
  // Buttons other than kNew keep the base class's behaviour. For kNew, the chosen files go into
  // the box and reach the stored list when SaveSetting runs.
  if (index != kNew) return CCustomEditListBox::OnClickButton(index);
  QFileDialog dialog(this, ShowsTr(u"Music List"));
  // Several files can be picked in one go; the loop below adds one entry per file. Cancelling adds
  // none.
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters({ShowsTr(u"All Supported Music Files") + QStringLiteral(" (*.mp3 *.wma *.ogg)"),
                         QStringLiteral("MP3 Files (*.mp3)"), QStringLiteral("WMA Files (*.wma)"),
                         QStringLiteral("Ogg Files (*.ogg)"), ShowsTr(u"All Files") + QStringLiteral(" (*)")});
  if (qv::RunModal(&dialog) != QDialog::Accepted) return;
  for (const QString& f : dialog.selectedFiles()) AddItem(f);
}

// Browse page ------------------------------------------------------------------

CPageBrowse::CPageBrowse() : COptionsPage(IDD) {}

// Asks the skin on each call, so the result follows the list background in force at that moment.
DWORD CPageBrowse::AutomaticColor() { return qv::CColorButton::FromQColor(qv::GetGlobalColors().clrListBk); }

// Must run before OnInitDialog, which uses m_color and m_music and finds the other controls by id.
// A control that needs a caption also needs a row in the table there.
void CPageBrowse::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* checks = new QHBoxLayout;
  for (UINT id : {IDC_LOOP, IDC_SWITCH_ANI, IDC_FOLDER_THUMB}) checks->addWidget(AddControl(id, new QCheckBox(this)));
  checks->addStretch(1);
  top->addLayout(checks);
  auto* bk = AddControl(IDC_BK_GROUP, new QGroupBox(this));
  auto* bkRow = new QHBoxLayout(bk);
  m_color = AddControl(IDC_BK_COLOR, new qv::CColorButton(this));
  bkRow->addWidget(m_color);
  bkRow->addStretch(1);
  top->addWidget(bk);
  auto* grid = new QGridLayout;
  grid->addWidget(AddControl(IDC_SPEED_LABEL, new QLabel(this)), 0, 0);
  auto* speedRow = new QHBoxLayout;
  auto* speed = AddControl(IDC_SPEED, new QLineEdit(this));
  speed->setMaximumWidth(80);
  speedRow->addWidget(speed);
  speedRow->addWidget(AddControl(IDC_SPEED_UNIT, new QLabel(QStringLiteral("S"), this)));
  for (UINT id : {IDC_SPEED_DOWN, IDC_SPEED_UP}) {
    auto* step = AddControl(id, new QPushButton(id == IDC_SPEED_UP ? QStringLiteral("+") : QStringLiteral("-"), this));
    step->setFixedWidth(32);
    speedRow->addWidget(step);
  }
  speedRow->addStretch(1);
  grid->addLayout(speedRow, 0, 1);
  grid->addWidget(AddControl(IDC_VOLUME_LABEL, new QLabel(this)), 1, 0);
  auto* volumeRow = new QHBoxLayout;
  m_volume = AddControl(IDC_VOLUME, new QSlider(Qt::Horizontal, this));
  // The slider works directly in percent, so its value is shown and stored without conversion.
  m_volume->setRange(0, 100);
  volumeRow->addWidget(m_volume, 1);
  volumeRow->addWidget(AddControl(IDC_VOLUME_VALUE, new QLabel(this)));
  grid->addLayout(volumeRow, 1, 1);
  top->addLayout(grid);
  top->addWidget(AddControl(IDC_PLAY_MUSIC, new QCheckBox(this)));
  m_music = AddControl(IDC_MUSIC_LIST, new CMusicListBox(this));
  // The box has no part in the data exchange, so this callback is how its own buttons enable
  // Apply.
  m_music->onChanged = [this] { EnableApplyButton(true); };
  top->addWidget(m_music, 1);
  auto* musicRow = new QHBoxLayout;
  musicRow->addWidget(AddControl(IDC_MUSIC_ADD, new QPushButton(this)));
  musicRow->addWidget(AddControl(IDC_MUSIC_CLEAR, new QPushButton(this)));
  musicRow->addStretch(1);
  musicRow->addWidget(AddControl(IDC_DEFAULT, new QPushButton(this)));
  top->addLayout(musicRow);

  for (UINT id : {IDC_LOOP, IDC_SWITCH_ANI})
    QObject::connect(static_cast<QCheckBox*>(GetDlgItem(id)), &QCheckBox::clicked, this, [this] { EnableApplyButton(true); });
  // Kept apart from the loop above because SaveSetting needs to know about this click: it
  // refreshes the picture list when the flag is set.
  QObject::connect(static_cast<QCheckBox*>(GetDlgItem(IDC_FOLDER_THUMB)), &QCheckBox::clicked, this, [this] {
    m_bFolderThumbClicked = true;
    EnableApplyButton(true);
  });
  QObject::connect(static_cast<QCheckBox*>(GetDlgItem(IDC_PLAY_MUSIC)), &QCheckBox::clicked, this, [this] {
    m_bMusicClicked = true;
    EnableApplyButton(true);
  });
  QObject::connect(m_color, &qv::CColorButton::colorChosen, this, [this] {
    m_bColorClicked = true;
    EnableApplyButton(true);
  });
  // textEdited reports typing but not text set by code, so UpdateData(FALSE) does not pass through
  // here. That is why the step buttons below enable Apply themselves.
  QObject::connect(speed, &QLineEdit::textEdited, this, [this] { EnableApplyButton(true); });
  // valueChanged also fires when code moves the slider, which is why LoadSetting blocks the signal
  // while it sets the value.
  QObject::connect(m_volume, &QSlider::valueChanged, this, [this](int v) {
    m_nVolume = v;
    ShowVolume();
    EnableApplyButton(true);
  });
  OnCommand(IDC_SPEED_UP, [this] {
    // Takes over the typed text before stepping. If the member holds 5 and the user has typed 12,
    // this gives 13; without the call the field would jump to 6.
    UpdateData(TRUE);
    ++m_nSpeed;
    UpdateData(FALSE);
    EnableApplyButton(true);
  });
  OnCommand(IDC_SPEED_DOWN, [this] {
    UpdateData(TRUE);
    // Stops at 1, the lower limit that DoDataExchange checks: 2 becomes 1, and 1 stays 1.
    m_nSpeed = std::max(1, m_nSpeed - 1);
    UpdateData(FALSE);
    EnableApplyButton(true);
  });
  // Takes the same path as the list's own New button, so the file dialog and the onChanged call
  // are shared.
  OnCommand(IDC_MUSIC_ADD, [this] { m_music->OnClickButton(CCustomEditListBox::kNew); });
  OnCommand(IDC_MUSIC_CLEAR, [this] {
    // Empties the box but not the stored list, which SaveSetting rebuilds. This does not go
    // through OnClickButton, so Apply is enabled by hand.
    m_music->RemoveAll();
    EnableApplyButton(true);
  });
  OnCommand(IDC_DEFAULT, [this] { RestoreDefaults(); });
}

// Captions are set as text keys by id before the base class runs. The table must name ids that
// CreateControls has added.
BOOL CPageBrowse::OnInitDialog() {
  const struct {
    UINT id;
    const WCHAR* text;
  } texts[] = {{IDC_LOOP, u"Loop"},           {IDC_SWITCH_ANI, u"Switch Animate"}, {IDC_FOLDER_THUMB, u"Folder thumbnail"},
               {IDC_BK_GROUP, u"Background Color"}, {IDC_SPEED_LABEL, u"Play Speed"}, {IDC_VOLUME_LABEL, u"Volume"},
               {IDC_PLAY_MUSIC, u"Play Music"}, {IDC_MUSIC_ADD, u"Add"},        {IDC_MUSIC_CLEAR, u"Clear"},
               {IDC_DEFAULT, u"Default"}};
  for (const auto& t : texts) SetCtrlTextKey(GetDlgItem(t.id), Q(t.text));
  m_color->EnableAutomaticButton(QStringLiteral("Automatic"), 0xFFFFFF);
  m_color->EnableOtherButton(QStringLiteral("Other"));
  m_color->SetColor(qv::kColorAutomatic);
  m_music->SetCaption(ShowsTr(u"Music List"));
  return CQVPropertyPage::OnInitDialog();
}

// Covers the check boxes and the speed. Colour, volume and music are read from and written to
// their controls directly in LoadSetting and SaveSetting, so UpdateData does not move them.
void CPageBrowse::DoDataExchange(CDataExchange* pDX) {
  qv::DDX_Check(pDX, IDC_LOOP, m_bLoop);
  qv::DDX_Check(pDX, IDC_SWITCH_ANI, m_bSwitchAni);
  qv::DDX_Check(pDX, IDC_FOLDER_THUMB, m_bFolderThumb);
  qv::DDX_Check(pDX, IDC_PLAY_MUSIC, m_bPlayMusic);
  qv::DDX_Text(pDX, IDC_SPEED, m_nSpeed);
  // Speeds outside 1 to 1000 fail this check.
  qv::DDV_MinMaxInt(pDX, m_nSpeed, 1, 1000);
}

void CPageBrowse::ShowVolume() {
  // The percent sign after %1 has no digit behind it, so arg() leaves it alone: a volume of 50
  // shows as 50%.
  if (auto* l = qobject_cast<QLabel*>(GetDlgItem(IDC_VOLUME_VALUE))) l->setText(QStringLiteral("%1%").arg(m_nVolume));
}

void CPageBrowse::LoadSetting(bool bDefault) {
  // A reference to the application's own record, so loading the defaults replaces the values in
  // memory right away and not just on the page.
  ST_BrowseSetting& b = theShowsApp->m_setting.browse;
  // The default record has no music; the list box keeps what it shows.
  if (bDefault) b = ST_BrowseSetting();
  // 0xFFFFFFFF in the record stands for no chosen colour; the button then gets the skin's colour
  // in its place.
  m_color->SetColor(b.clrBackground == 0xFFFFFFFF ? AutomaticColor() : b.clrBackground);
  m_nSpeed = b.iPlaySpeedTime;
  m_bLoop = b.bLoop;
  m_bSwitchAni = b.bSwitchAni;
  m_bFolderThumb = b.bFolderThumb;
  m_bPlayMusic = b.bPlayMusic;
  m_nVolume = b.iVolume;
  // Keeps the slider's handler from enabling Apply while settings are merely being loaded. The
  // handler also updates the percent label, so ShowVolume has to be called by hand below.
  const QSignalBlocker quiet(m_volume);
  m_volume->setValue(m_nVolume);
  ShowVolume();
  for (TListIter it = b.lstMusic.GetFirst(); it != b.lstMusic.End(); it = it->pNext)
    m_music->AddItem(Q(TStringList::GetAt(it).c_str()));
}

// Relies on the members already holding the control values for the check boxes and the speed;
// colour, volume and music are fetched from their controls here.
void CPageBrowse::SaveSetting() {
  ST_BrowseSetting& b = theShowsApp->m_setting.browse;
  // The automatic choice is resolved before storing, so the record receives an actual colour and
  // not the button's marker.
  b.clrBackground = m_color->GetColor() == qv::kColorAutomatic ? AutomaticColor() : m_color->GetColor();
  b.iPlaySpeedTime = m_nSpeed;
  b.bLoop = m_bLoop != 0;
  b.bSwitchAni = m_bSwitchAni != 0;
  b.bFolderThumb = m_bFolderThumb != 0;
  b.bPlayMusic = m_bPlayMusic != 0;
  b.iVolume = m_volume->value();
  // Rebuilt from scratch, so the stored order is the order GetItems returns, and entries removed
  // from the box disappear here too.
  b.lstMusic.RemoveAll();
  for (const QString& f : m_music->GetItems()) b.lstMusic.AddTail(W(f));
  theShowsApp->SaveBrowseSettings();
  // The flag records a click and not a difference: ticking the box on and off again still
  // refreshes. The pointer is tested because the list may not exist.
  if (m_bFolderThumbClicked && gpPictureList) gpPictureList->Refresh(0);
}

// System page ------------------------------------------------------------------

CPageSystem::CPageSystem() : COptionsPage(IDD) {}

// Looks the entry up by handler name at the moment of the call; no setting remembers it.
bool CPageSystem::ContextMenuInstalled() { return qv::desktop::AnyFileManagerActionExists(kContextMenuHandler); }

// Same division of work as on the Browse page: captions and tool tips follow in OnInitDialog,
// which needs these controls to exist.
void CPageSystem::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* defaultRow = new QHBoxLayout;
  defaultRow->addWidget(AddControl(IDC_CHECK_DEFAULT, new QCheckBox(this)), 1);
  top->addLayout(defaultRow);
  top->addWidget(AddControl(IDC_MAKE_DEFAULT, new QPushButton(this)), 0, Qt::AlignLeft);
  top->addWidget(AddControl(IDC_CONTEXT_MENU, new QCheckBox(this)));
  auto* updateRow = new QHBoxLayout;
  updateRow->addWidget(AddControl(IDC_CHECK_UPDATE, new QCheckBox(this)), 1);
  updateRow->addWidget(AddControl(IDC_CHECK_NOW, new QPushButton(this)));
  top->addLayout(updateRow);
  auto* group = AddControl(IDC_FOLDER_GROUP, new QGroupBox(this));
  auto* grid = new QGridLayout(group);
  grid->addWidget(AddControl(IDC_THUMB_LABEL, new QLabel(this)), 0, 0);
  auto* thumb = AddControl(IDC_THUMB, new qv::CBrowseEdit(this));
  // Both path fields browse for a folder and not for a file.
  thumb->SetMode(qv::CBrowseEdit::kFolder);
  grid->addWidget(thumb, 0, 1);
  grid->addWidget(AddControl(IDC_WALLPAPER_LABEL, new QLabel(this)), 1, 0);
  auto* wallpaper = AddControl(IDC_WALLPAPER, new qv::CBrowseEdit(this));
  wallpaper->SetMode(qv::CBrowseEdit::kFolder);
  grid->addWidget(wallpaper, 1, 1);
  grid->addWidget(AddControl(IDC_CLEAR_CACHE, new QPushButton(this)), 2, 1, Qt::AlignLeft);
  top->addWidget(group);
  top->addStretch(1);
  top->addLayout(DefaultRow(IDC_DEFAULT));

  for (UINT id : {IDC_CHECK_DEFAULT, IDC_CONTEXT_MENU})
    QObject::connect(static_cast<QCheckBox*>(GetDlgItem(id)), &QCheckBox::clicked, this, [this] { EnableApplyButton(true); });
  for (auto* edit : {static_cast<QLineEdit*>(thumb), static_cast<QLineEdit*>(wallpaper)})
    QObject::connect(edit, &QLineEdit::textEdited, this, [this] { EnableApplyButton(true); });
  // This button and the two after it act immediately and do not wait for Apply. The first two
  // lambdas capture nothing because they talk to the application object alone.
  OnCommand(IDC_MAKE_DEFAULT, [] { theShowsApp->RunInstallerInstall(); });
  OnCommand(IDC_CHECK_NOW, [] { theShowsApp->m_query.CheckUpdate(true); });
  OnCommand(IDC_CLEAR_CACHE, [this] { OnClearThumbnailCache(); });
  OnCommand(IDC_DEFAULT, [this] { RestoreDefaults(); });
}

BOOL CPageSystem::OnInitDialog() {
  const struct {
    UINT id;
    const WCHAR* text;
  } texts[] = {{IDC_CHECK_DEFAULT, u"Always check to see if Quorvane Shows is the default viewer"},
               {IDC_MAKE_DEFAULT, u"Make Quorvane Shows default system viewer"},
               {IDC_CONTEXT_MENU, u"Add to system context menu"},
               {IDC_CHECK_UPDATE, u"Check new version on startup"},
               {IDC_CHECK_NOW, u"Check new version"},
               {IDC_FOLDER_GROUP, u"Folder"},
               {IDC_THUMB_LABEL, u"Thumbnail"},
               {IDC_WALLPAPER_LABEL, u"Wallpaper"},
               {IDC_CLEAR_CACHE, u"Clear thumbnail cache"},
               {IDC_DEFAULT, u"Default"}};
  for (const auto& t : texts) SetCtrlTextKey(GetDlgItem(t.id), Q(t.text));
  // The browse buttons are actions inside the edit fields, so they have no id of their own and are
  // reached through the field.
  for (UINT id : {IDC_THUMB, IDC_WALLPAPER})
    static_cast<qv::CBrowseEdit*>(GetDlgItem(id))->GetBrowseAction()->setToolTip(ShowsTr(u"Change"));
  return CQVPropertyPage::OnInitDialog();
}

void CPageSystem::DoDataExchange(CDataExchange* pDX) {
  qv::DDX_Check(pDX, IDC_CHECK_DEFAULT, m_bCheckDefault);
  qv::DDX_Check(pDX, IDC_CHECK_UPDATE, m_bCheckUpdate);
  qv::DDX_Check(pDX, IDC_CONTEXT_MENU, m_bContextMenu);
  qv::DDX_Text(pDX, IDC_THUMB, m_strThumb);
  qv::DDX_Text(pDX, IDC_WALLPAPER, m_strWallpaper);
}

// Without bDefault, both switches are read again from the configuration and the registry, so the
// page shows stored values and not what the record last held. With bDefault, both become true
// without any reading.
void CPageSystem::LoadSetting(bool bDefault) {
  ST_ShowsSetting& s = theShowsApp->m_setting;
  if (bDefault) {
    s.bCheckDefault = true;
    s.bCheckNewVersion = true;
  } else {
    s.bCheckDefault = theCfg.GetInt(u"System", u"iCheckDefaultOnStartup", 1) != 0;
    RegGetBoolByPath(kCheckNewVersionPath, s.bCheckNewVersion, true);
  }
  m_bCheckDefault = s.bCheckDefault;
  m_bCheckUpdate = s.bCheckNewVersion;
  // bDefault is passed on, so one call serves both the folder in use and the default one.
  m_strThumb = Q(GetQVFolder(QV_FOLDER_THUMBNAIL, bDefault, false, true).c_str());
  m_strWallpaper = Q(GetQVFolder(QV_FOLDER_WALLPAPER, bDefault, false, true).c_str());
  // What the file managers hold now, defaults or not.
  m_bContextMenu = m_bContextMenuOld = ContextMenuInstalled() ? 1 : 0;
}

// The startup check for the default viewer goes to the configuration, the version check to the
// registry. Both must use the same keys as LoadSetting.
void CPageSystem::SaveSetting() {
  ST_ShowsSetting& s = theShowsApp->m_setting;
  s.bCheckDefault = m_bCheckDefault != 0;
  s.bCheckNewVersion = m_bCheckUpdate != 0;
  theCfg.SetInt(u"System", u"iCheckDefaultOnStartup", s.bCheckDefault ? 1 : 0);
  RegSetBoolByPath(kCheckNewVersionPath, s.bCheckNewVersion);
  // Trimming makes a path of nothing but blanks count as empty.
  const QString thumb = m_strThumb.trimmed(), wallpaper = m_strWallpaper.trimmed();
  // An empty field is passed as a null pointer, not as an empty path. The temporary from W() lives
  // until the call ends, so its c_str() stays valid for the callee.
  SetQVFolder(thumb.isEmpty() ? nullptr : W(thumb).c_str(), QV_FOLDER_THUMBNAIL);
  SetQVFolder(wallpaper.isEmpty() ? nullptr : W(wallpaper).c_str(), QV_FOLDER_WALLPAPER);
  // Gets the wanted state together with the one found by LoadSetting, so the two can be compared.
  // For example, 1 and 0 mean that the user has just ticked the box.
  ApplyFileManagerMenu(m_bContextMenu, m_bContextMenuOld, theShowsApp->m_strProgramFolder, kContextMenuHandler,
                       ShowsTr(u"Fail to change the system context menu !"));
}

// Runs straight from the button, and either outcome is reported to the user.
void CPageSystem::OnClearThumbnailCache() {
  // The cache empties its own files; whatever else the folder holds stays.
  if (gThumbnailCache.ClearAll())
    qv::UiMessageBox(this, ShowsTr(u"Thumbnail is emptied"), QString(), qv::MB_OK);
  else
    qv::UiMessageBox(this, ShowsTr(u"Fail to empty the thumbnail cache"), QString(), qv::MB_OK | qv::MB_ICONERROR);
}

// Control page -----------------------------------------------------------------

CPageControl::CPageControl() : COptionsPage(IDD) {}

// The order of the radio buttons carries meaning: next comes first and zoom second, matching the
// values 0 and 1 of m_nWheel.
void CPageControl::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* group = AddControl(IDC_WHEEL_GROUP, new QGroupBox(this));
  auto* col = new QVBoxLayout(group);
  auto* next = AddControl(IDC_WHEEL_NEXT, new QRadioButton(this));
  auto* zoom = AddControl(IDC_WHEEL_ZOOM, new QRadioButton(this));
  col->addWidget(next);
  col->addWidget(zoom);
  top->addWidget(group);
  top->addStretch(1);
  top->addLayout(DefaultRow(IDC_DEFAULT));
  for (QRadioButton* r : {next, zoom}) QObject::connect(r, &QRadioButton::clicked, this, [this] { EnableApplyButton(true); });
  OnCommand(IDC_DEFAULT, [this] { RestoreDefaults(); });
}

BOOL CPageControl::OnInitDialog() {
  SetCtrlTextKey(GetDlgItem(IDC_WHEEL_GROUP), QStringLiteral("Mouse Wheel"));
  SetCtrlTextKey(GetDlgItem(IDC_DEFAULT), QStringLiteral("Default"));
  BOOL r = CQVPropertyPage::OnInitDialog();
  // These captions join two translated words, so they are set as finished text and not through a
  // single text key. Setting the property by name avoids a cast to the button type.
  GetDlgItem(IDC_WHEEL_NEXT)->setProperty("text", ShowsTr(u"Next") + QStringLiteral(" , ") + ShowsTr(u"Previous"));
  GetDlgItem(IDC_WHEEL_ZOOM)->setProperty("text", ShowsTr(u"Zoom In") + QStringLiteral(" , ") + ShowsTr(u"Zoom Out"));
  return r;
}

// The group is named by its first button, and the member receives the position in the group: 0 for
// IDC_WHEEL_NEXT, 1 for IDC_WHEEL_ZOOM.
void CPageControl::DoDataExchange(CDataExchange* pDX) { qv::DDX_Radio(pDX, IDC_WHEEL_NEXT, m_nWheel); }

void CPageControl::LoadSetting(bool bDefault) {
  ST_ShowsSetting& s = theShowsApp->m_setting;
  // The default is next/previous. The value is written back to the record, so a default load
  // changes the setting in memory too.
  const bool zoom = bDefault ? false : s.bMouseWheelZoom;
  s.bMouseWheelZoom = zoom;
  m_nWheel = zoom ? 1 : 0;
}

void CPageControl::SaveSetting() {
  // Comparing with 1 means that a value other than 1 is stored as next/previous.
  theShowsApp->m_setting.bMouseWheelZoom = m_nWheel == 1;
  theCfg.SetInt(u"Control", u"iMouseWheelZoom", m_nWheel == 1 ? 1 : 0);
}

// Sheet ------------------------------------------------------------------------

CSheetOption::CSheetOption(const QString& title, QWidget* parent) : qv::CPropertySheet(QStringLiteral("Option"), parent) {
  (void)title;
  // One strip supplies the page icons. Its positions 0, 1 and 2 belong to Browse, System and
  // Control, so a page inserted between them needs its icon at the matching place.
  qv::CToolBarImages icons;
  icons.SetImageSize(QSize(48, 48));
  icons.Load(250);
  SetNavigationWidth(150);
  EnablePageHeader(50);
  AddPage(&m_pageBrowse, QStringLiteral("Browse"), icons.GetIcon(0));
  AddPage(&m_pageSystem, QStringLiteral("System"), icons.GetIcon(1));
  AddPage(&m_pageControl, QStringLiteral("Control"), icons.GetIcon(2));
}

BOOL CSheetOption::OnInitDialog() {
  BOOL r = qv::CPropertySheet::OnInitDialog();
  // Centred once its size is known.
  adjustSize();
  // Centres on the top-level window that holds the parent, not on the parent widget itself. With
  // that window's centre at (800, 500) and a sheet of 600 by 400, the corner goes to (500, 300).
  // Without a parent the position is left alone.
  if (parentWidget()) {
    QRect owner = parentWidget()->window()->geometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
  return r;
}
