/*
 * Lets the user give a folder a name and an icon and stores the result among the folder tree's
 * favourites. RunAddFavorite and RunEditFavorite fill the dialog's public record, run it modally
 * and, after OK, write the record to the favourites and reload them. Deleting is different: the
 * dialog itself removes the tree's current favourite and then closes as cancelled. Both entry
 * points return false when gpFolderTree is null.
 */
#include "browser/favorite_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/folder_tree.h"
#include "browser/quorvane_shows_app.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/msg_box.h"

namespace {
QString Q(const TStringW& s) { return QString::fromStdU16String(s.c_str()); }
}  // namespace

CDlgAddFavorite::CDlgAddFavorite(QWidget* parent) : CQVDialog(IDD, parent) {}

void CDlgAddFavorite::CreateControls() {
  setObjectName(QStringLiteral("281"));
  SetCaptionKey(QStringLiteral("Add Favorite"));
  m_pName = AddControl(1070, new QLineEdit);
  m_pPath = AddControl(1452, new qv::CBrowseEdit);
  m_pPath->SetMode(qv::CBrowseEdit::kFolder);
  m_pPath->setMinimumWidth(340);
  m_pIcons = AddControl(1453, new QComboBox);
  // Items are added in icon order, so the combo's index is the icon number that OnInitDialog sets
  // and OnOK reads back.
  for (int i = 0; i < kFavoriteIconCount; ++i) m_pIcons->addItem(CQVShellTree::GetFavoriteIcon(i), QString());
  m_pDevice = AddControl(1451, new QLabel);
  m_pRemove = AddControl(1460, new QPushButton(ShowsTr(u"Delete")));
  auto* form = new QFormLayout;
  form->addRow(AddControl(1447, new QLabel(ShowsTr(u"Name"))), m_pName);
  form->addRow(QString(), m_pPath);
  form->addRow(QString(), m_pIcons);
  form->addRow(AddControl(1449, new QLabel(ShowsTr(u"Device"))), m_pDevice);
  auto* box = new QVBoxLayout(this);
  box->addLayout(form);
  QBoxLayout* buttons = MakeOkCancelRow();
  buttons->insertWidget(0, m_pRemove);
  box->addLayout(buttons);
  // The name follows what is typed as the path.
  connect(m_pPath, &QLineEdit::textEdited, this, [this](const QString& t) {
    // cleanPath drops a trailing slash first: "/data/Pics/" gives "Pics", where fileName alone
    // would give an empty name.
    m_pName->setText(QFileInfo(QDir::cleanPath(t)).fileName());
    UpdateOk();
  });
  connect(m_pPath, &qv::CBrowseEdit::browsed, this, [this](const QString& t) {
    m_pName->setText(QFileInfo(QDir::cleanPath(t)).fileName());
    UpdateOk();
  });
  // textChanged fires for setText as well as for typing.
  connect(m_pName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(m_pRemove, &QPushButton::clicked, this, [this] { OnRemove(); });
}

void CDlgAddFavorite::UpdateOk() {
  if (QWidget* ok = GetDlgItem(qv::IDOK))
    ok->setEnabled(!m_pName->text().trimmed().isEmpty() && !m_pPath->text().trimmed().isEmpty());
}

// Empty record fields leave their controls as built, and an icon number out of range shows icon 0.
// setText on the path does not emit textEdited, so a stored name is not replaced by the folder's
// own.
BOOL CDlgAddFavorite::OnInitDialog() {
  CQVDialog::OnInitDialog();
  m_pIcons->setCurrentIndex(m_nIcon >= 0 && m_nIcon < kFavoriteIconCount ? m_nIcon : 0);
  if (!m_record.strName.IsEmpty()) m_pName->setText(Q(m_record.strName));
  if (!m_record.strDevice.IsEmpty()) m_pDevice->setText(Q(m_record.strDevice));
  if (!m_record.strPath.IsEmpty()) m_pPath->setText(Q(m_record.strPath));
  // Judged by the tree's current item and not by m_record, because that item is what OnRemove
  // deletes.
  m_pRemove->setEnabled(gpFolderTree && gpFolderTree->IsFavoriteItem(gpFolderTree->currentItem()));
  UpdateOk();
  return TRUE;
}

void CDlgAddFavorite::OnOK() {
  const int icon = m_pIcons->currentIndex();
  m_nIcon = icon >= 0 && icon < kFavoriteIconCount ? icon : 0;
  const QString path = QDir::cleanPath(m_pPath->text().trimmed());
  m_record.strName = m_pName->text().trimmed().toStdU16String().c_str();
  m_record.strPath = path.toStdU16String().c_str();
  m_record.nIcon = m_nIcon;
  // The order matters: a relative path such as "Pics" is refused before mkpath could create it
  // below the working directory. mkpath also succeeds for a folder that exists. On failure the
  // dialog stays open with m_record already overwritten, which the callers read only after IDOK.
  if (!QDir::isAbsolutePath(path) || !QDir().mkpath(path) || !QFileInfo(path).isDir()) {
    qv::UiMessageBox(this, QStringLiteral("%1 !\r\n%2").arg(ShowsTr(u"Fail to create this folder"), path),
                     ShowsTr(u"Error"), qv::MB_OK | qv::MB_ICONWARNING);
    return;
  }
  CQVDialog::OnOK();
}

void CDlgAddFavorite::OnRemove() {
  QTreeWidgetItem* item = gpFolderTree ? gpFolderTree->currentItem() : nullptr;
  if (!item || !gpFolderTree->IsFavoriteItem(item)) return;
  const QString text = QStringLiteral("\"%1\"\r\n%2 ?").arg(item->text(0), ShowsTr(u"Do you want to remove it from favorites"));
  if (qv::UiMessageBox(this, text, ShowsTr(u"This operation willn't delete your files"),
                       qv::MB_YESNO | qv::MB_ICONWARNING) != qv::IDYES)
    return;
  // The tree item goes only if its record was removed, so the tree and the favourites keep
  // agreeing.
  if (gpFolderTree->GetFavorites().Remove(gpFolderTree->GetFavoriteRecord(item))) delete item;
  OnCancel();
}

bool RunAddFavorite(const WCHAR* folder, QWidget* parent) {
  if (!gpFolderTree) return false;
  CDlgAddFavorite dlg(parent);
  if (folder && *folder) {
    dlg.m_record.strPath = folder;
    // For "/" the name comes out empty, and OK stays disabled until one is typed.
    dlg.m_record.strName = QFileInfo(QDir::cleanPath(QString::fromStdU16String(folder))).fileName().toStdU16String().c_str();
  }
  if (dlg.DoModal() != qv::IDOK) return false;
  ST_FavFolder* rec = gpFolderTree->GetFavorites().Add(dlg.m_record.strPath.c_str(), dlg.m_record.strName.c_str(),
                                                       nullptr, dlg.m_nIcon, 0);
  if (!rec) return false;
  // An existing favourite of the path was updated: its item is rebuilt.
  gpFolderTree->ReloadFavorite();
  return true;
}

bool RunEditFavorite(QTreeWidgetItem* item, QWidget* parent) {
  if (!gpFolderTree || !item || !gpFolderTree->IsFavoriteItem(item)) return false;
  ST_FavFolder* old = gpFolderTree->GetFavoriteRecord(item);
  if (!old) return false;
  CDlgAddFavorite dlg(parent);
  dlg.m_record = *old;
  dlg.m_nIcon = old->nIcon;
  if (dlg.DoModal() != qv::IDOK) return false;
  // Looked up again: the dialog may have removed it.
  if (!gpFolderTree->GetFavorites().GetFavFolder(old->strPath.c_str())) return false;
  const ST_FavFolder copy = dlg.m_record;
  // Removed before the add, so a changed path does not leave the old favourite behind. The device
  // and last import come from the copy taken when the dialog opened.
  gpFolderTree->GetFavorites().Remove(old);
  gpFolderTree->GetFavorites().Add(copy.strPath.c_str(), copy.strName.c_str(),
                                   copy.strDevice.IsEmpty() ? nullptr : copy.strDevice.c_str(), dlg.m_nIcon, copy.nLastImport);
  gpFolderTree->ReloadFavorite();
  return true;
}
