/*
 * Runs an import of pictures from the choice of source to the closing summary. The source page
 * writes the path, name and device item into the sheet, the destination page reads them to propose
 * a folder and writes back the one chosen, and ImportCommand turns the sheet into a job once the
 * modal wizard has finished. An empty device item means that the source is a folder; the delete
 * questions and the job both rely on this. The copy runs on a worker while the window thread waits
 * in a local event loop, and one atomic flag carries a stop to it.
 */
#include "browser/import_wizard.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEventLoop>
#include <QTime>

#include <atomic>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QVBoxLayout>

#include "browser/folder_tree.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "foundation/convert.h"
#include "kxuilib/notices/progress.h"
#include "kxuilib/controls/image_static.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/lists/work_runner.h"
#include "kxuilib/shell/import_engine.h"
#include "kxuilib/shell/shell_browser.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/msg_box.h"

namespace {

QString Q(const TStringW& s) { return QString::fromStdU16String(s.c_str()); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }
// cleanPath drops a trailing slash first, so "/a/b/" gives "b". The root "/" gives an empty name,
// which ProposeDestination has to replace.
QString LastComponent(const QString& path) { return QFileInfo(QDir::cleanPath(path)).fileName(); }

const WCHAR kSection[] = u"ImportRule";

CKXImageStatic* Banner(UINT id) {
  auto* b = new CKXImageStatic;
  b->setFixedHeight(56);
  b->ShowPNGPic(id);
  return b;
}

}  // namespace

// ---- source

CPageImportSrc::~CPageImportSrc() {
  // The listener is registered in OnInitDialog, so a page that was never built has nothing to
  // unregister.
  if (IsBuilt()) UnregisterDeviceListener(GetSafeHwnd());
}

void CPageImportSrc::CreateControls() {
  setObjectName(QStringLiteral("329"));
  m_pBanner = AddControl(1646, Banner(399));
  m_pDevice = AddControl(1639, new QRadioButton(ShowsTr(u"Device")));
  m_pFolder = AddControl(1640, new QRadioButton(ShowsTr(u"Folder")));
  m_pList = AddControl(1484, new QListWidget);
  m_pEdit = AddControl(1070, new qv::CBrowseEdit);
  m_pEdit->SetMode(qv::CBrowseEdit::kFolder);
  m_pEdit->SetBrowseTitle(QStringLiteral("Change"));
  auto* rule = AddControl(1461, new QPushButton(ShowsTr(u"Import Rule")));
  auto* box = new QVBoxLayout(this);
  box->addWidget(m_pBanner);
  box->addWidget(AddControl(1644, new QLabel(ShowsTr(u"Please select the import source"))));
  auto* radios = new QHBoxLayout;
  radios->addWidget(m_pDevice);
  radios->addWidget(m_pFolder);
  radios->addStretch(1);
  box->addLayout(radios);
  box->addWidget(m_pList, 1);
  box->addWidget(m_pEdit);
  box->addStretch(0);
  auto* row = new QHBoxLayout;
  row->addWidget(rule);
  row->addStretch(1);
  box->addLayout(row);

  QObject::connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing the list reports row -1, which must not switch the source to the device.
    if (row >= 0) m_pDevice->setChecked(true);
  });
  QObject::connect(m_pEdit, &QLineEdit::textChanged, this, [this] {
    // setChecked does not raise clicked, so ShowSource does not run here and the edit stays
    // visible while the user types.
    if (!m_pFolder->isChecked() && m_pFolder->isEnabled()) m_pFolder->setChecked(true);
    UpdateButtons();
  });
  QObject::connect(m_pFolder, &QRadioButton::clicked, this, [this] { ShowSource(false); });
  QObject::connect(m_pDevice, &QRadioButton::clicked, this, [this] { ShowSource(true); });
  OnCommand(1461, [this] { OnImportRule(); });
}

BOOL CPageImportSrc::OnInitDialog() {
  CQVPropertyPage::OnInitDialog();
  RegisterDeviceListener(GetSafeHwnd());
  RefreshDevices();
  return TRUE;
}

void CPageImportSrc::ShowSource(bool device) {
  m_pList->setVisible(device);
  m_pEdit->setVisible(!device);
  UpdateButtons();
}

// Rebuilds the map and the list together, because OnWizardNext looks the row's text up as a key of
// the map. Each run also chooses the source anew: a device when one is found, otherwise the
// folder.
void CPageImportSrc::RefreshDevices() {
  m_pList->clear();
  m_devices.RemoveAll();
  if (gpPictureList) gpPictureList->GetShellBrowser().EnumUSBDevice(m_devices);
  int prefer = -1;
  for (TMapIter it = m_devices.GetFirst(); it != m_devices.End(); it.Next()) {
    const TStringW& name = TMap<TStringW, CShellCopyItem>::Key(it);
    // count() is read before the row is added, so it is the index this device is about to get.
    if (name == m_strPreferDevice) prefer = m_pList->count();
    m_pList->addItem(Q(name));
  }
  const bool any = m_pList->count() > 0;
  if (!any) {
    // This placeholder is not a key of the map, so OnWizardNext could not take it for a device
    // even if it were the current row.
    m_pList->addItem(ShowsTr(u"None"));
    m_pList->setEnabled(false);
    m_pDevice->setEnabled(false);
    m_pDevice->setChecked(false);
    // Radio buttons with one parent exclude each other, so checking the folder also unchecks the
    // device.
    m_pFolder->setChecked(true);
  } else {
    m_pList->setEnabled(true);
    m_pDevice->setEnabled(true);
    m_pDevice->setChecked(true);
    const QSignalBlocker b(m_pList);
    // Without a preferred device, or when it is not connected, the first row is taken.
    m_pList->setCurrentRow(prefer >= 0 ? prefer : 0);
  }
  m_pList->setVisible(any);
  m_pEdit->setVisible(!any);
  UpdateButtons();
}

void CPageImportSrc::UpdateButtons() {
  // The edit's textChanged and a device refresh can both end up here, so the page must cope with
  // having no sheet.
  if (!GetSheet()) return;
  bool next = true;
  // A folder must exist before Next is offered; empty text is no folder. For a device Next stays
  // on, and OnWizardNext checks the row itself.
  if (m_pFolder->isChecked()) next = QFileInfo(m_pEdit->text().trimmed()).isDir();
  GetSheet()->SetWizardButtons(next ? qv::PSWIZB_NEXT : 0);
}

void CPageImportSrc::OnImportRule() {
  if (!gpPictureList) return;
  if (gNRCore.ShowDlgImportRule(&gpPictureList->m_importRule, this)) gpPictureList->m_importRule.Save(theCfg);
}

BOOL CPageImportSrc::OnSetActive() {
  UpdateButtons();
  return CQVPropertyPage::OnSetActive();
}

LRESULT CPageImportSrc::OnWizardNext() {
  if (m_pFolder->isChecked()) {
    const QString folder = QDir::cleanPath(m_pEdit->text().trimmed());
    m_pSheet->m_strSourcePath = W(folder);
    // The user may have come back from the next page after choosing a device. Its item must go, or
    // the import would still read from the device.
    m_pSheet->m_deviceItem.Empty();
    m_pSheet->m_strSourceName = W(LastComponent(folder));
  } else {
    QListWidgetItem* item = m_pList->currentItem();
    // -1 keeps the wizard on this page; the sheet's fields are untouched at this point.
    if (!item) return -1;
    const TStringW name = W(item->text());
    const TMapIter it = m_devices.Find(name);
    if (it == m_devices.End()) return -1;
    m_pSheet->m_deviceItem = TMap<TStringW, CShellCopyItem>::Value(it);
    // A device has no folder path here, so its name stands in for one. ProposeDestination derives
    // the folder name from it, and ImportCommand takes the real path from the device item.
    m_pSheet->m_strSourcePath = name;
    m_pSheet->m_strSourceName = name;
  }
  return CQVPropertyPage::OnWizardNext();
}

LRESULT CPageImportSrc::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DEVICECHANGE) {
    RefreshDevices();
    return TRUE;
  }
  return CQVPropertyPage::WindowProc(msg, wParam, lParam);
}

// ---- destination

CPageImportDes::CPageImportDes(CPropImport* sheet) : CQVPropertyPage(IDD), m_pSheet(sheet) {
  // The loaded values are kept beside the current ones so that OnWizardFinish writes only the
  // settings that changed.
  m_nLoadedAddFavorite = m_bAddFavorite = theCfg.GetInt(kSection, u"AddFavorite", 1) ? 1 : 0;
  m_nLoadedOrganize = m_bOrganize = theCfg.GetInt(kSection, u"Organize", 0) ? 1 : 0;
  m_nLoadedFileNameType = m_nFileNameType = theCfg.GetInt(kSection, u"FileNameType", 0);
}

void CPageImportDes::CreateControls() {
  setObjectName(QStringLiteral("369"));
  m_pBanner = AddControl(1646, Banner(400));
  m_pEdit = AddControl(1070, new qv::CBrowseEdit);
  m_pEdit->SetMode(qv::CBrowseEdit::kFolder);
  m_pEdit->SetBrowseTitle(QStringLiteral("Change"));
  m_pFavorites = AddControl(1487, new QComboBox);
  m_pFavorites->setEditable(true);
  m_pFNType = AddControl(1643, new QComboBox);
  m_pAddFavorite = AddControl(1613, new QCheckBox(ShowsTr(u"Add Favorite")));
  m_pOrganize = AddControl(1614, new QCheckBox(ShowsTr(u"Organize by photo date")));
  m_pDelete = AddControl(1615, new QCheckBox(ShowsTr(u"Delete after imported")));
  auto* box = new QVBoxLayout(this);
  box->addWidget(m_pBanner);
  box->addWidget(AddControl(1645, new QLabel(ShowsTr(u"Please select the destination folder"))));
  box->addWidget(m_pEdit);
  auto* grid = new QGridLayout;
  grid->addWidget(m_pAddFavorite, 0, 0);
  grid->addWidget(m_pFavorites, 0, 1);
  grid->addWidget(m_pOrganize, 1, 0);
  grid->addWidget(m_pFNType, 1, 1);
  grid->addWidget(m_pDelete, 2, 0);
  grid->setColumnStretch(1, 1);
  box->addLayout(grid);
  box->addStretch(1);

  QObject::connect(m_pEdit, &QLineEdit::textChanged, this, [this] { UpdateDestination(); });
  // A folder chosen by browsing gets the source's name as a sub-folder.
  QObject::connect(m_pEdit, &qv::CBrowseEdit::browsed, this, [this](const QString& path) {
    if (m_pSheet->m_strSourceName.IsEmpty()) return;
    // With "/photos" browsed and a source named "DCIM" the edit becomes "/photos/DCIM". The test
    // for a slash keeps the root from getting two.
    QString t = path;
    if (!t.endsWith(QLatin1Char('/'))) t += QLatin1Char('/');
    m_pEdit->setText(t + Q(m_pSheet->m_strSourceName));
  });
  // activated comes only from a choice by the user, so the text that UpdateDestination puts into
  // this box does not come back here and change the path.
  QObject::connect(m_pFavorites, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    const QString path = m_pFavorites->itemData(i).toString();
    if (!path.isEmpty()) m_pEdit->setText(path);
  });
  QObject::connect(m_pOrganize, &QCheckBox::toggled, this, [this](bool on) { m_pFNType->setVisible(on); });
  QObject::connect(m_pFNType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
    // -1 means no current entry. Unlike the check boxes, a new type is stored at once, so it is
    // kept even when the wizard is cancelled.
    if (i < 0 || i == m_nFileNameType) return;
    m_nFileNameType = i;
    theCfg.SetInt(kSection, u"FileNameType", i);
  });
  QObject::connect(m_pDelete, &QCheckBox::toggled, this, [this](bool on) { OnDeleteToggled(on); });
}

BOOL CPageImportDes::OnInitDialog() {
  CQVPropertyPage::OnInitDialog();
  {
    // The first addItem makes entry 0 current. Unblocked, that signal would overwrite the stored
    // type with 0 in memory and in the configuration before it is selected below.
    const QSignalBlocker b(m_pFNType);
    for (int i = 0; szFNTypeList[i]; ++i) m_pFNType->addItem(QString::fromStdU16String(szFNTypeList[i]));
    // A stored type beyond the list is its last entry.
    m_nFileNameType = std::clamp(m_nFileNameType, 0, GetFNTypeCount() - 1);
    m_pFNType->setCurrentIndex(m_nFileNameType);
  }
  if (gpFolderTree) {
    CFavoriteFolder& favs = gpFolderTree->GetFavorites();
    for (int i = 0; i < favs.GetCount(); ++i)
      m_pFavorites->addItem(Q(favs.GetAt(i)->strName), Q(favs.GetAt(i)->strPath));
  }
  // The delete choice is not read from the configuration like the other two: it starts off in each
  // wizard.
  m_pAddFavorite->setChecked(m_bAddFavorite != 0);
  m_pOrganize->setChecked(m_bOrganize != 0);
  {
    const QSignalBlocker b(m_pDelete);
    m_pDelete->setChecked(false);
  }
  // toggled fires only on a change. When organising is off the box was already unchecked, so the
  // type list has to be hidden here.
  m_pFNType->setVisible(m_bOrganize != 0);
  return TRUE;
}

// Tries the last part of the source path, then the volume's name, then the date. For the root of
// an unnamed volume the result is like "2024-05-01 Import", and the favourite is unticked because
// such a name is good for one import only.
QString CPageImportDes::ProposeDestination() {
  const QString source = Q(m_pSheet->m_strSourcePath);
  QString name = LastComponent(source);
  if (name.isEmpty()) name = QStorageInfo(source).name();
  if (name.isEmpty()) {
    name = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + ShowsTr(u"Import");
    m_pAddFavorite->setChecked(false);
  }
  // Device and volume names may hold characters that a path cannot take or would split at: "A/B"
  // becomes "A_B".
  for (QChar c : {'/', '\\', ':', '*', '?', '"', '<', '>', '|'}) name.replace(c, QLatin1Char('_'));
  // A favourite that already has this name wins, so the pictures go to its folder instead of a new
  // one.
  if (gpFolderTree)
    if (const WCHAR* fav = gpFolderTree->GetFavorites().FindPathByName(W(name).c_str())) return QString::fromUtf16(fav);
  return QDir::cleanPath(Q(GetQVFolder(5, false, false, false)) + QLatin1Char('/') + name);
}

BOOL CPageImportDes::OnSetActive() {
  // Runs each time the page comes forward, since the source may have changed; a destination typed
  // earlier is replaced by the new proposal.
  m_pEdit->setText(ProposeDestination());
  // setText raises no textChanged when the text is the same, and the wizard buttons must be set
  // for this page in either case.
  UpdateDestination();
  return CQVPropertyPage::OnSetActive();
}

void CPageImportDes::UpdateDestination() {
  const QString text = m_pEdit->text().trimmed();
  // The favourite's name follows the path, so each edit of the path replaces a name typed before
  // it.
  m_pFavorites->setEditText(LastComponent(text));
  if (GetSheet())
    GetSheet()->SetWizardButtons(text.isEmpty() ? qv::PSWIZB_BACK : qv::PSWIZB_BACK | qv::PSWIZB_FINISH);
}

// Deleting needs one confirmation for a folder and a second one for a device. A No to either
// unticks the box again, so the box and m_bDeleteAfter agree.
void CPageImportDes::OnDeleteToggled(bool on) {
  if (!on) {
    m_bDeleteAfter = 0;
    return;
  }
  bool keep = qv::UiMessageBox(this, ShowsTr(u"Are you sure to delete the file(s) ?"), ShowsTr(u"Import"),
                               qv::MB_YESNO | qv::MB_ICONINFORMATION) == qv::IDYES;
  if (keep && !m_pSheet->m_deviceItem.IsEmpty()) {
    const QString again = ShowsTr(u"This operation can not be rolled back") + QStringLiteral("!\n") +
                          ShowsTr(u"Please confirm again");
    keep = qv::UiMessageBox(this, again, ShowsTr(u"Import"), qv::MB_YESNO | qv::MB_ICONWARNING) == qv::IDYES;
  }
  if (!keep) {
    // Without the blocker, unticking would call this method again from inside itself.
    const QSignalBlocker b(m_pDelete);
    m_pDelete->setChecked(false);
  }
  m_bDeleteAfter = keep ? 1 : 0;
}

BOOL CPageImportDes::OnWizardFinish() {
  m_bAddFavorite = m_pAddFavorite->isChecked() ? 1 : 0;
  m_bOrganize = m_pOrganize->isChecked() ? 1 : 0;
  m_bDeleteAfter = m_pDelete->isChecked() ? 1 : 0;
  m_nFileNameType = std::max(0, m_pFNType->currentIndex());
  const QString dest = QDir::cleanPath(m_pEdit->text().trimmed());
  QString favName = m_pFavorites->currentText().trimmed();
  if (favName.isEmpty()) favName = LastComponent(dest);
  // The order matters: a relative path is refused before mkpath could create it below the working
  // directory. mkpath also makes missing parents and succeeds when the folder is already there.
  if (dest.isEmpty() || !QDir::isAbsolutePath(dest) || !QDir().mkpath(dest) || !QFileInfo(dest).isDir()) {
    qv::UiMessageBox(this, ShowsTr(u"Fail to create this folder"), ShowsTr(u"Import"), qv::MB_OK | qv::MB_ICONWARNING);
    // FALSE keeps the wizard open, so the user can correct the path.
    return FALSE;
  }
  m_pSheet->m_strDesFolder = W(dest);
  if (m_bAddFavorite) {
    CThumbFolder::CreateQuorvaneThumbFolder(W(dest).c_str());
    if (gpFolderTree) {
      gpFolderTree->GetFavorites().UpdateKey(W(dest).c_str(), W(favName).c_str(), m_pSheet->m_strSourceName.c_str(), -1,
                                             QDateTime::currentSecsSinceEpoch(), true);
      gpFolderTree->ReloadFavorite();
    }
  }
  if (m_bAddFavorite != m_nLoadedAddFavorite) theCfg.SetInt(kSection, u"AddFavorite", m_bAddFavorite);
  if (m_bOrganize != m_nLoadedOrganize) theCfg.SetInt(kSection, u"Organize", m_bOrganize);
  return CQVPropertyPage::OnWizardFinish();
}

// ---- sheet

CPropImport::CPropImport(const QString& caption, QWidget* parent)
    : qv::CPropertySheet(caption, parent), m_pageSrc(this), m_pageDes(this) {
  // The pages are members declared ahead of the sheet's strings and device item. Their
  // constructors may therefore only keep the sheet pointer and must not read those fields through
  // it.
  SetWizardMode();
  SetNavigationWidth(100);
  SetNavigationIconSize(24);
  // The page list is narrow: short names; each page shows its full title.
  AddPage(&m_pageSrc, QStringLiteral("Source"));
  AddPage(&m_pageDes, QStringLiteral("Destination"));
}

BOOL CPropImport::OnInitDialog() {
  qv::CPropertySheet::OnInitDialog();
  if (theShowsApp) setWindowIcon(theShowsApp->m_hIcon);
  setMinimumSize(560, 400);
  return TRUE;
}

// ---- the import command

namespace {
QWidget* ImportOwner() { return gpMainFrame; }
}  // namespace

void CQuorvaneShowsApp::BackupReminder() {
  // Several device events come together: one question for them.
  const int64_t start = QDateTime::currentSecsSinceEpoch();
  // With the last reminder at second 100, an event at 102 is dropped and one at 103 goes on.
  if (start - m_nLastBackupReminder <= 2 || !gpPictureList || !gpFolderTree) return;
  TMap<TStringW, CShellCopyItem> devices;
  gpPictureList->GetShellBrowser().EnumUSBDevice(devices);
  CFavoriteFolder& favourites = gpFolderTree->GetFavorites();
  for (TMapIter it = devices.GetFirst(); it != devices.End(); it.Next()) {
    const TStringW& key = TMap<TStringW, CShellCopyItem>::Key(it);
    const ST_FavFolder* fav = favourites.GetFavFolderByDevice(key.c_str());
    if (!fav) continue;
    // Whole days count: 6 days and 23 hours is 6 and stays quiet, 7 full days asks. A time of 0
    // means no backup is recorded; that asks too, but without the line about the last one.
    const int64_t days = fav->nLastBackup ? (start - fav->nLastBackup) / 86400 : 0;
    if (fav->nLastBackup && days <= 6) continue;
    QString text = ShowsTr(u"Do you need to backup your photos?");
    if (fav->nLastBackup)
      text += QStringLiteral("\n%1:%2 %3").arg(ShowsTr(u"Last backup time")).arg(days).arg(ShowsTr(u"days ago"));
    if (qv::UiMessageBox(ImportOwner(), text, Q(key), qv::MB_YESNO) == qv::IDYES) ImportCommand(nullptr);
    // One question per run, even when several connected devices are due.
    break;
  }
  // Read again rather than taken from start, so the pause counts from the answer and not from when
  // the question appeared.
  m_nLastBackupReminder = QDateTime::currentSecsSinceEpoch();
}

// Runs the wizard, the copy and the summary in one call and returns only when all are done.
// Messages are still served during the wait, so state of the application may change between its
// steps.
void CQuorvaneShowsApp::ImportCommand(const WCHAR* deviceName) {
  CPictureListView* list = gpPictureList;
  if (!list || list->IsOperateDisabled(true)) return;
  CPropImport wizard(ShowsTr(u"Import"), ImportOwner());
  wizard.setObjectName(QStringLiteral("CPropImport"));
  // Must be set before DoModal, because the source page compares it with the device names while it
  // fills its list.
  if (deviceName) wizard.m_pageSrc.m_strPreferDevice = deviceName;
  if (wizard.DoModal() != static_cast<int>(qv::ID_WIZFINISH)) return;

  ST_ImportJob job;
  const bool device = !wizard.m_deviceItem.IsEmpty();
  job.strSource = device ? wizard.m_deviceItem.m_strPath : wizard.m_strSourcePath;
  job.bDevice = device;
  job.strDestination = wizard.m_strDesFolder;
  job.rule = list->m_importRule;
  job.bDeleteAfter = wizard.m_pageDes.m_bDeleteAfter != 0;
  job.nFileNameType = wizard.GetFileNameType();
  // Lives on this stack frame while the progress dialog, the stop hook and the job point to it, so
  // none of them may use it after this method returns.
  std::atomic<bool> cancel{false};
  job.pCancel = &cancel;
  CDlgProgress* progress = m_pProgress;
  if (progress) {
    progress->SetStopFlag(&cancel);
    progress->ShowBusy(true, ShowsTr(u"Import").toStdU16String().c_str());
  }
  job.fnProgress = [progress](int done, int total, const QString& name) {
    if (!progress) return;
    // A total of 0 would give an empty range, so the upper end is at least 1.
    progress->SetRange(0, std::max(1, total));
    progress->SetPos(done);
    progress->SetText(name.toStdU16String().c_str());
  };
  m_nBatchStartTime = QDateTime::currentSecsSinceEpoch();
  // Written by the worker and read here only after the wait loop has ended, so it needs no lock.
  ST_ImportResult result;
  {
    // The copy runs on a worker; the window thread keeps painting and serving
    // the progress dialog's Stop until the copy's end arrives.
    QEventLoop wait;
    // Declared after the loop and so destroyed before it: the worker's lambda refers to the loop,
    // the job and the result, which all outlive the runner.
    qvwork::CWorkRunner runner;
    runner.Start([&](qvwork::CWorkRun& run) {
      run.SetStopHook([&cancel] { cancel = true; });
      RunImport(job, &result);
      run.Deliver([&wait] { wait.quit(); });
    });
    wait.exec();
  }
  if (progress) {
    progress->ShowBusy(false, nullptr);
    // The dialog outlives this call and the flag does not, so the pointer has to be taken back
    // before any return below.
    progress->SetStopFlag(nullptr);
  }
  if (result.bCancelled) return;
  if (result.nImported > 0 || result.nSkipped > 0) {
    const QString dest = Q(job.strDestination);
    // OnWizardFinish has already cleaned the destination, so only the list's own folder needs
    // cleaning for the comparison to hold.
    if (QDir::cleanPath(Q(list->GetCurrentFolder())) == dest)
      list->Refresh(0);
    else
      list->GoToFolder(job.strDestination.c_str(), 0);
    const int64_t elapsed = QDateTime::currentSecsSinceEpoch() - m_nBatchStartTime;
    // 3725 seconds are shown as 01:02:05. QTime wraps at midnight, so a full day would start again
    // from zero.
    const QString caption = QStringLiteral("%1 : %2").arg(
        ShowsTr(u"Elapsed Time"), QTime(0, 0).addSecs(static_cast<int>(elapsed)).toString(QStringLiteral("HH:mm:ss")));
    QStringList parts;
    if (result.nSkipped) parts << QStringLiteral("%1 (%2)").arg(ShowsTr(u"Skip Exist Files")).arg(result.nSkipped);
    // The file name and the reason go in through a single arg() call, so a "%1" inside either of
    // them is not taken for a place marker.
    if (result.nFailed)
      parts << QStringLiteral("%1 (%2)\n%3 : %4")
                   .arg(ShowsTr(u"Failed Files"))
                   .arg(result.nFailed)
                   .arg(result.strFirstFailed, result.strReason);
    QString imported = QStringLiteral("%1 (%2) %3").arg(ShowsTr(u"Import")).arg(result.nImported).arg(ShowsTr(u"files"));
    if (result.nBytes > 0) {
      WCHAR size[64] = {0};
      FormatByteSize(result.nBytes, size, 64, false);
      imported += QStringLiteral(" , ") + QString::fromUtf16(size);
    }
    parts << imported;
    if (job.bDeleteAfter) parts << QStringLiteral("%1 (%2) %3").arg(ShowsTr(u"Delete")).arg(result.nDeleted).arg(ShowsTr(u"files"));
    qv::UiMessageBox(ImportOwner(), parts.join(QStringLiteral("\n\n")), caption, qv::MB_OK | qv::MB_ICONINFORMATION);
  } else {
    // Only a device gets the hint, since it may hide its files until access is allowed on it; a
    // folder gets the caption with no text.
    qv::UiMessageBox(ImportOwner(), device ? ShowsTr(u"Maybe you need to allow this device to access files") : QString(),
                     ShowsTr(u"No files found"), qv::MB_OK | qv::MB_ICONINFORMATION);
  }
}
