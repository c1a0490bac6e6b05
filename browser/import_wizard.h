// The import wizard CPropImport: where pictures come from (a device or a
// folder) and where they go (a destination, kept as a favourite, sorted into
// date folders, the sources deleted after). It only collects the choices;
// the application's import command copies.
#pragma once

#include <QString>

#include "foundation/tmap.h"
#include "foundation/tstring.h"
#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/shell/shell_item.h"

class CKXImageStatic;
class CPropImport;
class QCheckBox;
class QComboBox;
class QListWidget;
class QRadioButton;
namespace qv {
class CBrowseEdit;
}

class CPageImportSrc : public CQVPropertyPage {
 public:
  enum { IDD = 329 };
  explicit CPageImportSrc(CPropImport* sheet) : CQVPropertyPage(IDD), m_pSheet(sheet) {}
  ~CPageImportSrc() override;
  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void RefreshDevices();
  void UpdateButtons();
  void OnImportRule();

  TStringW m_strPreferDevice;
  TMap<TStringW, CShellCopyItem> m_devices;

 private:
  void ShowSource(bool device);
  CPropImport* m_pSheet;
  QRadioButton* m_pDevice = nullptr;
  QRadioButton* m_pFolder = nullptr;
  QListWidget* m_pList = nullptr;
  qv::CBrowseEdit* m_pEdit = nullptr;
  CKXImageStatic* m_pBanner = nullptr;
};

class CPageImportDes : public CQVPropertyPage {
 public:
  enum { IDD = 369 };
  explicit CPageImportDes(CPropImport* sheet);
  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;
  void UpdateDestination();
  // The destination the wizard proposes for the source chosen.
  QString ProposeDestination();

  int m_bAddFavorite = 1, m_bOrganize = 0, m_bDeleteAfter = 0, m_nFileNameType = 0;

 private:
  void OnDeleteToggled(bool on);
  CPropImport* m_pSheet;
  int m_nLoadedAddFavorite = 1, m_nLoadedOrganize = 0, m_nLoadedFileNameType = 0;
  qv::CBrowseEdit* m_pEdit = nullptr;
  QComboBox* m_pFavorites = nullptr;
  QComboBox* m_pFNType = nullptr;
  QCheckBox* m_pAddFavorite = nullptr;
  QCheckBox* m_pOrganize = nullptr;
  QCheckBox* m_pDelete = nullptr;
  CKXImageStatic* m_pBanner = nullptr;
};

class CPropImport : public qv::CPropertySheet {
 public:
  explicit CPropImport(const QString& caption, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;

  CPageImportSrc m_pageSrc;
  CPageImportDes m_pageDes;
  TStringW m_strSourcePath;
  TStringW m_strDesFolder;
  TStringW m_strSourceName;
  CShellCopyItem m_deviceItem;
  // The file-name type for the import: the chosen one when organising, else -1.
  int GetFileNameType() const { return m_pageDes.m_bOrganize ? m_pageDes.m_nFileNameType : -1; }
};
