// The optimisation report and the multi-size output dialog.
#pragma once

#include <QString>

#include "browser/batch_engine.h"
#include "kxuilib/base/qv_dialog.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QSlider;
class QSpinBox;
class QTreeWidget;
namespace qv {
class CBrowseEdit;
}

// The report's saving line: "Reduce file size <bytes> , <p>%" (a minus sign
// before both when the outputs grew). p comes from whole kilobytes, or from
// the bytes when less than a kilobyte went in; 0 when nothing was measured.
QString OptimizeReportLine(int64_t before, int64_t after);

class CDlgOptimizeReport : public CQVDialog {
 public:
  enum { IDD = 302 };
  explicit CDlgOptimizeReport(const ST_BatchConvertParam& totals, QWidget* parent = nullptr);
  void CreateControls() override;

 private:
  ST_BatchConvertParam m_totals;
};

// The size list in the settings ("BatchMultiSize" "SizeList", 12 bytes an
// entry); the three defaults when it is missing or malformed.
MultiSizeList LoadMultiSizeList();
void StoreMultiSizeList(const MultiSizeList& list);

class CDlgBatchMultiSizeOutput : public CQVDialog {
 public:
  enum { IDD = 407 };
  CDlgBatchMultiSizeOutput(const QString& currentFolder, QWidget* parent = nullptr);
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnAdd();
  void OnSave();
  void OnRemove();

  MultiSizeList m_list;
  int m_nFileType = 0;
  QString m_strOutputFolder;

 private:
  void FillRows();
  void OnRowChanged();
  QString m_strCurrent;
  QTreeWidget* m_pRows = nullptr;
  QSpinBox* m_pWidth = nullptr;
  QSpinBox* m_pHeight = nullptr;
  QSpinBox* m_pQuality = nullptr;
  QSlider* m_pQualitySlider = nullptr;
  QLabel* m_pQualityLabel = nullptr;
  QComboBox* m_pFileType = nullptr;
  qv::CBrowseEdit* m_pFolder = nullptr;
};
