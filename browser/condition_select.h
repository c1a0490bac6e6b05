// CDlgConditionSelect: selects (or deselects) the list's files whose name,
// file size and picture size meet the chosen bounds; remembered between runs.
#pragma once

#include <QString>

#include "kxuilib/base/qv_dialog.h"

class CPictureListView;
class QCheckBox;
class QLineEdit;

struct ST_ConditionSelect {
  bool bName = true;
  QString strPattern = QStringLiteral("*.*");
  bool bFileSize = false;
  int nMinK = 0, nMaxK = 0;
  bool bPictureSize = false;
  int nMinW = 0, nMaxW = 0, nMinH = 0, nMaxH = 0;
  bool bDeselect = false;

  void Load();
  void Save() const;
  // Whether a file of this name, size in bytes and picture size (0 when
  // unknown) passes every test that is on.
  bool Passes(const QString& name, int64_t bytes, int width, int height) const;
};

// Applies the conditions to every file item of list; the number changed.
int ApplyConditionSelect(CPictureListView* list, const ST_ConditionSelect& c);

class CDlgConditionSelect : public CQVDialog {
 public:
  enum { IDD = 297 };
  explicit CDlgConditionSelect(CPictureListView* list, QWidget* parent = nullptr);
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  ST_ConditionSelect m_cond;

 private:
  void ExchangeValues(bool toMembers);
  void EnableEdits();
  CPictureListView* m_pList;
  QCheckBox* m_pName = nullptr;
  QCheckBox* m_pFileSize = nullptr;
  QCheckBox* m_pPictureSize = nullptr;
  QCheckBox* m_pDeselect = nullptr;
  QLineEdit* m_pPattern = nullptr;
  QLineEdit* m_pNum[6] = {};
};
