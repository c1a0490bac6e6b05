// The options sheet: "System" (autostart, update check, file-manager menu,
// user data folder, resetting the data) and "Capture" (the two hot keys, the
// output folder, automatic saving). In capture-only mode it shows the Capture
// page alone and stays above the capture window.
#pragma once

#include "kxuilib/base/options_page.h"

namespace qv {
class CBrowseEdit;
class CHotKeyCtrl;
}  // namespace qv

class CPageGeneral : public COptionsPage {
 public:
  enum : UINT {
    IDD = 637,
    IDC_AUTOSTART = 1558,
    IDC_CONTEXT_MENU = 1416,
    IDC_CHECK_UPDATE = 1559,
    IDC_CHECK_NOW = 1455,
    IDC_RESET_DATA = 1657,
    IDC_FOLDER_GROUP = 1600,
    IDC_USER_DATA_LABEL = 1612,
    IDC_USER_DATA = 1613,
    IDC_DEFAULT = 1059,
  };
  CPageGeneral();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void LoadSetting(bool bDefault) override;
  void SaveSetting() override;

  // The autostart entry this program writes: its own path with "/start".
  static bool AutostartIsOurs();

  int m_bAutoStartRun = 0;
  int m_bAutoStartRunOld = 0;
  int m_bCheckUpdate = 0;
  int m_bContextMenu = 0;
  int m_bContextMenuOld = 0;
  QString m_strUserData;

 private:
  void OnDefault();
  qv::CBrowseEdit* m_folder = nullptr;
};

class CPageCapture : public COptionsPage {
 public:
  enum : UINT {
    IDD = 639,
    IDC_HOTKEY = 1607,
    IDC_SAVE_HOTKEY = 1608,
    IDC_HOTKEY_LABEL = 1609,
    IDC_SAVE_HOTKEY_LABEL = 1610,
    IDC_FOLDER_LABEL = 1611,
    IDC_FOLDER = 1425,
    IDC_AUTOSAVE = 1558,
    IDC_DEFAULT = 1059,
  };
  CPageCapture();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void LoadSetting(bool bDefault) override;
  void SaveSetting() override;
  BOOL OnSetActive() override;

  int m_bAutoSave = 1;
  QString m_strFolder;

 private:
  qv::CHotKeyCtrl* m_hotkey = nullptr;
  qv::CHotKeyCtrl* m_saveHotkey = nullptr;
  qv::CBrowseEdit* m_folder = nullptr;
  DWORD m_nHotkey = 0;
  DWORD m_nSaveHotkey = 0;
};

class CSheetOption : public qv::CPropertySheet {
 public:
  CSheetOption(const QString& captionKey, QWidget* parent, bool captureOnly);

  BOOL OnInitDialog() override;
  bool IsCaptureOnly() const { return m_bCaptureOnly; }

  CPageGeneral m_pageGeneral;
  CPageCapture m_pageCapture;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool m_bCaptureOnly;
};
