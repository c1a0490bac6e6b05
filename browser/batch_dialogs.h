// The option dialogs of the batch commands: Convert and Rotate.
#pragma once

#include <QString>

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/image_static.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
struct ST_BatchConvertParam;
namespace qv {
class CBrowseEdit;
}

// The slider position that shows value: the first entry not below it, the
// last when value is above all.
int SliderIndexForValue(const int* table, int count, int value);

class CDlgBatchConvert : public CQVDialog {
 public:
  enum { IDD = 406 };
  // param and outputFolder are read at opening and written on OK;
  // currentFolder gives the default output folder.
  CDlgBatchConvert(ST_BatchConvertParam& param, QString& outputFolder, const QString& currentFolder,
                   QWidget* parent = nullptr);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  QString DefaultOutputFolder() const;

 protected:
  // Optimise shares the layout: JPEG and WebP only, its own sizes, "Remove
  // EXIF Data", the schemes and Test.
  CDlgBatchConvert(UINT idd, bool optimize, ST_BatchConvertParam& param, QString& outputFolder,
                   const QString& currentFolder, QWidget* parent);
  // OK and Test: checks, stores and ends; false keeps the dialog open.
  bool TakeValues(bool test);
  void ApplyScheme(int scheme);
  const bool m_bOptimize;

 private:
  void ShowByState();
  const int* Sizes() const;
  int SizeCount() const;
  const WCHAR* Section() const;
  ST_BatchConvertParam& m_param;
  QString& m_strOutput;
  QString m_strCurrent;
  QComboBox* m_pFileType = nullptr;
  QCheckBox* m_pLimit = nullptr;
  QSpinBox* m_pWidth = nullptr;
  QSpinBox* m_pHeight = nullptr;
  QSlider* m_pSize = nullptr;
  QLabel* m_pSizeLabel = nullptr;
  QSpinBox* m_pQuality = nullptr;
  QSlider* m_pQualitySlider = nullptr;
  QLabel* m_pQualityLabel = nullptr;
  QRadioButton* m_pOverwrite = nullptr;
  QRadioButton* m_pToFolder = nullptr;
  qv::CBrowseEdit* m_pFolder = nullptr;
  QCheckBox* m_pRemoveExif = nullptr;
  QComboBox* m_pScheme = nullptr;
};

class CDlgOptimize : public CDlgBatchConvert {
 public:
  enum { IDD = 279 };
  CDlgOptimize(ST_BatchConvertParam& param, QString& outputFolder, const QString& currentFolder,
               QWidget* parent = nullptr)
      : CDlgBatchConvert(IDD, true, param, outputFolder, currentFolder, parent) {}
  // Test: measures without keeping outputs (ends with OK, param.bTest set).
  void OnTest() { TakeValues(true); }
  void SelectScheme(int scheme) { ApplyScheme(scheme); }
};

// Rotate: the five turns, previewed on the sample; gives the batch
// processor's word and values. OK waits for a choice.
class CDlgBatchRotate : public CQVDialog {
 public:
  enum { IDD = 300 };
  explicit CDlgBatchRotate(const QString& sample = QString(), QWidget* parent = nullptr);
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // As a click on the turn's button does (0 left, 1 right, 2 half, 3 flip
  // horizontal, 4 flip vertical).
  void Choose(int turn);
  const CKXImage& GetPreview() const;
  QString m_strCommand;
  QString m_strExtra;

 private:
  QString m_strSample;
  CKXImageStatic* m_pPreview = nullptr;
  QRadioButton* m_pTurn[5] = {};
};

// Rename: the pattern, its date and number formats, and a preview of the
// name one picture would get; everything goes into gBatchRenameMethod.
class CDlgBatchRename : public CQVDialog {
 public:
  enum { IDD = 255 };
  explicit CDlgBatchRename(QWidget* parent = nullptr);
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void StoreSettings();
  void UpdatePreview();
  void OnAddVariable();
  void OnMore();
  static QStringList Presets();

  int m_nStartNumber = 1;

 private:
  QComboBox* m_pPattern = nullptr;
  QComboBox* m_pVariable = nullptr;
  QLineEdit* m_pRemove = nullptr;
  QCheckBox* m_pIgnore = nullptr;
  QRadioButton* m_pPhotoDate = nullptr;
  QRadioButton* m_pFileDate = nullptr;
  QRadioButton* m_pCurrentDate = nullptr;
  QComboBox* m_pDate = nullptr;
  QComboBox* m_pTime = nullptr;
  QComboBox* m_pDelimiter = nullptr;
  QSpinBox* m_pStart = nullptr;
  QComboBox* m_pNumberFormat = nullptr;
  QLabel* m_pPreview = nullptr;
  QWidget* m_pLower = nullptr;
  QPushButton* m_pMore = nullptr;
};

// Organize: by shooting date or by resolution, copy or move, into a folder.
class CDlgOrganize : public CQVDialog {
 public:
  enum { IDD = 306 };
  CDlgOrganize(const QString& currentFolder, QWidget* parent = nullptr);
  void CreateControls() override;
  // Ends with OK: kind 0 date, 1 resolution.
  void Choose(int kind);
  QString m_strFolder;
  int m_nKind = 0;
  int m_nTransfer = 0;

 private:
  qv::CBrowseEdit* m_pFolder = nullptr;
  QComboBox* m_pTransfer = nullptr;
};
