// The core's dialogs on the frameless base: language list, import rule, item
// chooser, resize and the watched-folder frame. Controls keep their object
// names; texts pass through gMultiLanguage where the programs translate them.
#pragma once

#include <QString>

#include "core/importrule.h"
#include "core/rzdialog.h"
#include "foundation/tlist.h"
#include "foundation/tstring.h"

class QCheckBox;
class QComboBox;
class QCommandLinkButton;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTableWidgetItem;

class CDlgLangList : public RZDialog {
  Q_OBJECT
 public:
  explicit CDlgLangList(QWidget* parent = nullptr);
  void SetMailLink(const QString& text);

 public slots:
  void on_pbtEnglish_clicked();
  void on_pbtDefault_clicked();
  void on_pbtOpenLangFolder_clicked();
  void on_pbtOK_clicked();
  void on_tableWidgetLang_itemSelectionChanged();
  void on_tableWidgetLang_itemDoubleClicked(QTableWidgetItem* item);
  void on_pbtCmdLinkEmail_clicked() {}

 public:
  QString m_strMailLink;
  QPushButton* pbtDefault;
  QPushButton* pbtEnglish;
  QPushButton* pbtOpenLangFolder;
  QLabel* label;
  QTableWidget* tableWidgetLang;
  QPushButton* pbtOK;
  QCommandLinkButton* pbtCmdLinkEmail;
};

class CDlgImportRule : public RZDialog {
  Q_OBJECT
 public:
  // Edits a copy of the record; Apply writes it back into the caller's.
  CDlgImportRule(QNR_QV_IMPORT_RULE* rule, QWidget* parent = nullptr);

 public slots:
  void on_btApply_clicked();
  void on_btDefault_clicked();

 public:
  void Fill();

  QNR_QV_IMPORT_RULE* m_pRule;
  QNR_QV_IMPORT_RULE m_edit;
  QCheckBox* cbIncVideo;
  QLineEdit* editVideoFiles;
  QCheckBox* cbSkipExistFiles;
  QCheckBox* cbSkipSmallFiles;
  QCheckBox* cbIpmortFolderFilter;
  QLineEdit* editImportFolders;
  QCheckBox* cbKeepFolderTree;
  QLineEdit* editSmallFileSizeK;
  QPushButton* btDefault;
  QPushButton* btApply;
};

class CDlgSelectItem : public RZDialog {
  Q_OBJECT
 public:
  CDlgSelectItem(TStringList* items, TStringW* selection, const QString& title, const QString& picture,
                 QWidget* parent = nullptr);

 public slots:
  void on_pbtOK_clicked();

 public:
  TStringList* m_pItems;
  TStringW* m_pSelection;
  int m_nChosen = -1;
  QPushButton* pbtOK;
  QComboBox* cbItems;
  QLabel* label;
};

class CDlgEditorResize : public RZDialog {
  Q_OBJECT
 public:
  explicit CDlgEditorResize(QWidget* parent = nullptr);
  void InitValue();
  void GetValue();
  void ChangeLanguage();

 public slots:
  void on_spin_width_valueChanged(double v);
  void on_spin_height_valueChanged(double v);
  void on_spin_DPI_valueChanged(double v);
  void on_check_preserve_stateChanged(int state);
  void on_combo_pixels_currentIndexChanged(int index);
  void on_combo_DPI_currentIndexChanged(int index);

 public:
  static constexpr double kInchCm = 2.539999918;
  // A value in size unit `from` as size unit `to` (0 pixels, 1 cm, 2 inches).
  double ConvertSize(double v, int from, int to) const;
  void SetRanges();

  int sizeUnit = 0;
  int resolutionUnit = 0;
  int baseWidth = 0;
  int baseHeight = 0;
  double widthValue = 0;
  double heightValue = 0;
  bool preserveAspect = false;
  float aspectRatio = 1.0f;
  int maxPixels = 20000;
  double resolution = 72.0;
  bool m_bCoupling = false;  // a box is being set by the other's coupling
  QDialogButtonBox* buttonBox;
  QLabel* label_width;
  QDoubleSpinBox* spin_width;
  QLabel* label_height;
  QDoubleSpinBox* spin_height;
  QComboBox* combo_pixels;
  QCheckBox* check_preserve;
  QLabel* label_DPI;
  QDoubleSpinBox* spin_DPI;
  QComboBox* combo_DPI;
};

class QDlgFSWatch : public RZDialog {
  Q_OBJECT
 public:
  explicit QDlgFSWatch(QWidget* parent = nullptr);

 public slots:
  // Frames for a derived dialog: the base gives the buttons no effect.
  virtual void on_pbtAdd_clicked() {}
  virtual void on_pbtRemove_clicked() {}
  virtual void on_pbtClear_clicked() {}

 public:
  QTableView* tableView;
  QPushButton* pbtAdd;
  QPushButton* pbtRemove;
  QPushButton* pbtClear;
};
