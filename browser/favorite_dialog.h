// CDlgAddFavorite: names a folder as a favourite and picks its icon; it can
// also remove the favourite selected in the folder tree.
#pragma once

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/shell/favorite_folder.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;
namespace qv {
class CBrowseEdit;
}

class CDlgAddFavorite : public CQVDialog {
 public:
  enum { IDD = 281 };
  explicit CDlgAddFavorite(QWidget* parent = nullptr);
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnRemove();

  // Filled before the dialog runs, read after OK.
  ST_FavFolder m_record;
  int m_nIcon = 0;

 private:
  void UpdateOk();
  QLineEdit* m_pName = nullptr;
  qv::CBrowseEdit* m_pPath = nullptr;
  QComboBox* m_pIcons = nullptr;
  QLabel* m_pDevice = nullptr;
  QPushButton* m_pRemove = nullptr;
};

// The folder bar's add (folder proposed) and edit (the tree's favourite item).
bool RunAddFavorite(const WCHAR* folder, QWidget* parent);
bool RunEditFavorite(QTreeWidgetItem* item, QWidget* parent);
