// CDlgSplitExport: "Export" (dialog 624): the output folder, the file type,
// the quality of JPEG and WEBP pieces and whether the folder opens after the
// export. The folder persists in section "Split" ("OutDir"), after OK and
// Cancel alike.
#pragma once

#include <QString>

#include "kxuilib/base/qv_dialog.h"
#include "platform/win/wintypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
namespace qv {
class CBrowseEdit;
}

class CDlgSplitExport : public CQVDialog {
 public:
  explicit CDlgSplitExport(QWidget* parent = nullptr);
  ~CDlgSplitExport() override;

  QString m_strSourcePath;  // the current picture's file, set by the caller
  QString m_strOutDir;
  int m_nQuality = 0;       // 0: the library's own
  DWORD m_nTypeCode = 0;    // 0: the source's own format
  int m_bOpenFolder = 1;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  // An empty (or relative) folder is refused with a message.
  void OnOK() override;
  void OnTypeChanged(int entry);
  void OnSliderMoved(int pos);
  void OnQualityTyped();

  qv::CBrowseEdit* GetFolderEdit() const { return m_pFolder; }
  QComboBox* GetTypeList() const { return m_pType; }
  QSlider* GetSlider() const { return m_pSlider; }

 private:
  void EnableQuality(bool on);
  qv::CBrowseEdit* m_pFolder = nullptr;
  QCheckBox* m_pOpen = nullptr;
  QComboBox* m_pType = nullptr;
  QSlider* m_pSlider = nullptr;
  QLineEdit* m_pQualityEdit = nullptr;
  QLabel* m_pQualityText = nullptr;
};
