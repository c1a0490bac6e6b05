/*
 * Builds five frameless dialogs in code: each constructor places its controls at fixed positions,
 * names them and lets Qt connect slots by those names. The results leave in different ways. The
 * language list hands a name to gMultiLanguage, the import rule and the item chooser write through
 * the caller's pointers on confirmation, and the resize dialog has public fields that the caller
 * fills before InitValue and reads after GetValue. In the resize dialog, sizes, units and
 * resolution drive one another through change slots, and m_bCoupling stops the echo.
 */
#include "core/coredialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>

#include "core/dialog_util.h"
#include "core/nrcore.h"
#include "foundation/pathfunc.h"
#include "foundation/sysfunc.h"

using namespace coreui;

namespace {

// The folder name is appended with no separator, so the module path has to end in one.
QString LanguageFolder() {
  CModulePathStr folder;
  return Q(folder.c_str()) + "Language";
}

}  // namespace

// ---- Language list

CDlgLangList::CDlgLangList(QWidget* parent) : RZDialog(parent) {
  auto tr = [](const char* s) { return QCoreApplication::translate("CDlgLangList", s); };
  if (objectName().isEmpty()) setObjectName("CDlgLangList");
  setWindowModality(Qt::ApplicationModal);
  setModal(true);
  resize(733, 569);
  setWindowTitle(tr("Dialog"));
  pbtDefault = Make<QPushButton>(this, "pbtDefault", 520, 53, 161, 31);
  pbtDefault->setIcon(QIcon(":/res/Icon/Default.png"));
  pbtDefault->setText(tr("Default"));
  pbtEnglish = Make<QPushButton>(this, "pbtEnglish", 520, 120, 161, 31);
  pbtEnglish->setIcon(QIcon(":/res/Icon/English.png"));
  pbtEnglish->setText(tr("English"));
  pbtOpenLangFolder = Make<QPushButton>(this, "pbtOpenLangFolder", 490, 300, 221, 31);
  pbtOpenLangFolder->setIcon(QIcon(":/res/Icon/FolderLang.png"));
  pbtOpenLangFolder->setText(tr("Open Language Folder"));
  label = Make<QLabel>(this, "label", 560, 200, 70, 70);
  label->setPixmap(QPixmap(":/res/Icon/MultiLanguage64.png"));
  label->setScaledContents(true);
  tableWidgetLang = Make<QTableWidget>(this, "tableWidgetLang", 20, 50, 451, 481);
  tableWidgetLang->setColumnCount(2);
  tableWidgetLang->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tableWidgetLang->setSelectionMode(QAbstractItemView::SingleSelection);
  tableWidgetLang->setSelectionBehavior(QAbstractItemView::SelectRows);
  tableWidgetLang->setShowGrid(false);
  tableWidgetLang->verticalHeader()->setVisible(false);
  tableWidgetLang->setHorizontalHeaderLabels({tr("English Name"), tr("Local Name")});
  tableWidgetLang->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  tableWidgetLang->horizontalHeader()->setFixedHeight(30);
  tableWidgetLang->verticalScrollBar()->setStyleSheet("QScrollBar{width: 22px;}");
  pbtOK = Make<QPushButton>(this, "pbtOK", 520, 500, 161, 31);
  pbtOK->setIcon(QIcon(":/res/Icon/OK.png"));
  pbtOK->setText(tr("OK"));
  pbtOK->setAutoFillBackground(false);
  pbtOK->setEnabled(false);
  pbtCmdLinkEmail = Make<QCommandLinkButton>(this, "pbtCmdLinkEmail", 20, 530, 251, 41);

  TStringList titles;
  std::u16string pattern = (LanguageFolder() + "/*.txt").toStdU16String();
  gMultiLanguage.Lib().ListLanguageFiles(pattern.c_str(), titles);
  // The rows have to exist first, as setItem ignores a row beyond the count.
  tableWidgetLang->setRowCount(titles.GetCount());
  int row = 0;
  for (const TStringW& title : titles) {
    // A title without a names record is shown as it stands in both columns, and is then what
    // on_pbtOK_clicked passes to SelectLanguage.
    const ST_LangNames* names = gMultiLanguage.Lib().FindLanguage(title.c_str());
    QString english = names ? Q(names->strEnglish.c_str()) : Q(title.c_str());
    QString local = names ? Q(names->strLocal.c_str()) : Q(title.c_str());
    tableWidgetLang->setItem(row, 0, new QTableWidgetItem(english));
    tableWidgetLang->setItem(row, 1, new QTableWidgetItem(local));
    ++row;
  }
  // English has no file of its own and counts too.
  m_pTitleBar->setText(Tr(u"Supports %1 Languages").arg(row + 1));
  // Comes last because it finds the controls by object name, so they must exist and be named.
  // Connecting this late also keeps the slots silent while the table is filled.
  QMetaObject::connectSlotsByName(this);
}

void CDlgLangList::SetMailLink(const QString& text) {
  m_strMailLink = text;
  pbtCmdLinkEmail->setText(text);
}

void CDlgLangList::on_pbtEnglish_clicked() {
  gMultiLanguage.SelectLanguage(u"English");
  accept();
}

void CDlgLangList::on_pbtDefault_clicked() {
  gMultiLanguage.SelectLanguage(u"Auto");
  accept();
}

void CDlgLangList::on_pbtOpenLangFolder_clicked() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(LanguageFolder()));
}

// Selection is by whole rows, so both cells come back; the first gives the row, and the name is
// read from column 0, the English one. With nothing selected the dialog stays open.
void CDlgLangList::on_pbtOK_clicked() {
  QList<QTableWidgetItem*> selected = tableWidgetLang->selectedItems();
  if (selected.isEmpty()) return;
  QTableWidgetItem* first = tableWidgetLang->item(selected.first()->row(), 0);
  if (!first) return;
  std::u16string name = first->text().toStdU16String();
  gMultiLanguage.SelectLanguage(name.c_str());
  accept();
}

void CDlgLangList::on_tableWidgetLang_itemSelectionChanged() { pbtOK->setEnabled(true); }

void CDlgLangList::on_tableWidgetLang_itemDoubleClicked(QTableWidgetItem*) { on_pbtOK_clicked(); }

// ---- Import rule

CDlgImportRule::CDlgImportRule(QNR_QV_IMPORT_RULE* rule, QWidget* parent)
    : RZDialog(parent), m_pRule(rule), m_edit(rule ? *rule : DefaultImportRuleOption) {
  auto tr = [](const char* s) { return QCoreApplication::translate("CDlgImportRule", s); };
  setIcon(":/res/Icon/Cfg128.png");
  if (objectName().isEmpty()) setObjectName("CDlgImportRule");
  resize(775, 424);
  setWindowTitle(tr("Dialog"));
  cbIncVideo = Make<QCheckBox>(this, "cbIncVideo", 20, 70, 361, 16);
  editVideoFiles = Make<QLineEdit>(this, "editVideoFiles", 390, 70, 371, 21);
  cbSkipExistFiles = Make<QCheckBox>(this, "cbSkipExistFiles", 20, 310, 331, 16);
  cbSkipSmallFiles = Make<QCheckBox>(this, "cbSkipSmallFiles", 20, 250, 341, 16);
  cbIpmortFolderFilter = Make<QCheckBox>(this, "cbIpmortFolderFilter", 20, 130, 361, 16);
  editImportFolders = Make<QLineEdit>(this, "editImportFolders", 390, 129, 371, 21);
  cbKeepFolderTree = Make<QCheckBox>(this, "cbKeepFolderTree", 20, 190, 331, 16);
  editSmallFileSizeK = Make<QLineEdit>(this, "editSmallFileSizeK", 390, 250, 61, 21);
  Make<QLabel>(this, "labelKB", 460, 250, 31, 20)->setText(tr("KB"));
  Make<QLabel>(this, "label", 370, 250, 16, 20)->setText(tr("<"));
  btDefault = Make<QPushButton>(this, "btDefault", 150, 370, 141, 31);
  btApply = Make<QPushButton>(this, "btApply", 480, 370, 141, 31);
  QMetaObject::connectSlotsByName(this);
  // m_edit holds the caller's rule or, for a null rule, the defaults; the controls must exist
  // before Fill writes it into them.
  Fill();
}

// Copies m_edit to the controls, replacing whatever was typed. A field added to the rule needs a
// line here and its counterpart in on_btApply_clicked.
void CDlgImportRule::Fill() {
  // Its title bar names it as the button that opens it does.
  m_pTitleBar->setText(Tr(u"Import Rule"));
  btApply->setText(Tr(u"Apply"));
  btDefault->setText(Tr(u"Default"));
  cbIncVideo->setText(Tr(u"Include Video Files"));
  cbIpmortFolderFilter->setText(QString("%1 (%2)").arg(Tr(u"Import only these folders"), Tr(u"Device")));
  cbKeepFolderTree->setText(QString("%1 (%2)").arg(Tr(u"Keep the directory tree"), Tr(u"Folder")));
  cbSkipExistFiles->setText(Tr(u"Skip exist files"));
  cbSkipSmallFiles->setText(Tr(u"Skip small files"));
  cbIncVideo->setChecked(m_edit.includeVideo);
  editVideoFiles->setText(Q(m_edit.videoFiles.c_str()));
  cbIpmortFolderFilter->setChecked(m_edit.importFolderFilter);
  editImportFolders->setText(Q(m_edit.importFolders.c_str()));
  cbSkipExistFiles->setChecked(m_edit.skipExistFiles);
  cbSkipSmallFiles->setChecked(m_edit.skipSmallFiles);
  editSmallFileSizeK->setText(QString::number(m_edit.smallFileSizeKB));
  cbKeepFolderTree->setChecked(m_edit.keepFolderTree);
}

// The reverse of Fill: gathers the controls into m_edit, then hands the record back in one
// assignment. Without Apply the caller's record stays as it was.
void CDlgImportRule::on_btApply_clicked() {
  m_edit.includeVideo = cbIncVideo->checkState() == Qt::Checked;
  m_edit.videoFiles = T(editVideoFiles->text());
  m_edit.importFolderFilter = cbIpmortFolderFilter->checkState() == Qt::Checked;
  m_edit.importFolders = T(editImportFolders->text());
  m_edit.skipExistFiles = cbSkipExistFiles->checkState() == Qt::Checked;
  m_edit.skipSmallFiles = cbSkipSmallFiles->checkState() == Qt::Checked;
  m_edit.smallFileSizeKB = editSmallFileSizeK->text().toInt(nullptr, 10);  // not a number: 0
  m_edit.keepFolderTree = cbKeepFolderTree->checkState() == Qt::Checked;
  if (m_pRule) *m_pRule = m_edit;
  accept();
}

// Resets the working copy and the controls; the caller's rule changes only when Apply is pressed.
void CDlgImportRule::on_btDefault_clicked() {
  m_edit = DefaultImportRuleOption;
  Fill();
}

// ---- Item chooser

CDlgSelectItem::CDlgSelectItem(TStringList* items, TStringW* selection, const QString& title,
                               const QString& picture, QWidget* parent)
    : RZDialog(parent), m_pItems(items), m_pSelection(selection) {
  auto tr = [](const char* s) { return QCoreApplication::translate("CDlgSelectItem", s); };
  m_pTitleBar->setText(title.isEmpty() ? Tr(u"Please select") : title);
  m_pTitleBar->setIcon(gNRCore.m_strIconPath);
  if (objectName().isEmpty()) setObjectName("CDlgSelectItem");
  resize(446, 111);
  setWindowTitle(tr("Dialog"));
  pbtOK = Make<QPushButton>(this, "pbtOK", 330, 60, 91, 21);
  cbItems = Make<QComboBox>(this, "cbItems", 100, 61, 211, 21);
  label = Make<QLabel>(this, "label", 20, 40, 61, 61);
  pbtOK->setText(Tr(u"OK"));
  QMetaObject::connectSlotsByName(this);
  // A picture starting with ':' is a full resource path; another name is looked up among the
  // icons, so Cfg128.png becomes :/res/Icon/Cfg128.png. If nothing loads, the label stays blank.
  QPixmap pm(picture.startsWith(':') ? picture : ":/res/Icon/" + picture);
  if (!pm.isNull()) label->setPixmap(pm.scaledToHeight(label->height(), Qt::FastTransformation));
  int i = 0;
  const WCHAR* current = selection ? selection->c_str() : u"";
  if (items) {
    for (const TStringW& item : *items) {
      cbItems->addItem(Q(item.c_str()));
      // The first item is the fallback and a later match replaces it: for items A, B, C and the
      // selection C the index is set to 0, then to 2. Without a match it stays 0.
      if (i == 0 || StrCmpW(item.c_str(), current) == 0) cbItems->setCurrentIndex(i);
      ++i;
    }
  }
}

void CDlgSelectItem::on_pbtOK_clicked() {
  m_nChosen = cbItems->currentIndex();
  if (m_pSelection) *m_pSelection = T(cbItems->currentText());
  accept();
}

// Returns the chosen index and puts the item's text into selection. Closing without OK gives -1
// and leaves selection alone; OK on an empty list also gives -1 but empties selection.
int ShowDlgSelectItem(TStringList& items, TStringW& selection, const QString& title, const QString& picture,
                      QWidget* owner) {
  CDlgSelectItem dlg(&items, &selection, title, picture);
  dlg.DoModal(owner);
  return dlg.m_nChosen;
}

// ---- Resize

CDlgEditorResize::CDlgEditorResize(QWidget* parent) : RZDialog(parent) {
  auto tr = [](const char* s) { return QCoreApplication::translate("CDlgEditorResize", s); };
  if (objectName().isEmpty()) setObjectName("CDlgEditorResize");
  setWindowModality(Qt::ApplicationModal);
  resize(518, 320);
  buttonBox = Make<QDialogButtonBox>(this, "buttonBox", 350, 40, 151, 241);
  buttonBox->setOrientation(Qt::Vertical);
  buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  label_width = Make<QLabel>(this, "label_width", 20, 40, 151, 16);
  spin_width = Make<QDoubleSpinBox>(this, "spin_width", 20, 70, 131, 31);
  label_height = Make<QLabel>(this, "label_height", 20, 120, 151, 16);
  spin_height = Make<QDoubleSpinBox>(this, "spin_height", 20, 150, 131, 31);
  combo_pixels = Make<QComboBox>(this, "combo_pixels", 190, 110, 131, 31);
  check_preserve = Make<QCheckBox>(this, "check_preserve", 20, 200, 231, 19);
  label_DPI = Make<QLabel>(this, "label_DPI", 20, 240, 211, 16);
  spin_DPI = Make<QDoubleSpinBox>(this, "spin_DPI", 20, 270, 81, 31);
  combo_DPI = Make<QComboBox>(this, "combo_DPI", 190, 270, 131, 31);
  setWindowTitle(tr("Resize"));
  setIcon(gNRCore.m_strIconPath);
  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
  // A new spin box stops at 99.99 and would clamp larger sizes, so the ranges are set before any
  // value.
  spin_width->setRange(0, maxPixels);
  spin_width->setDecimals(0);
  spin_height->setRange(0, maxPixels);
  spin_height->setDecimals(0);
  spin_DPI->setRange(0, 20000);
  // The slots are connected by now, and adding items to an empty combo box selects the first one.
  // That puts the starting resolution of 72 into spin_DPI and runs SetRanges.
  ChangeLanguage();
  combo_pixels->setCurrentIndex(0);
  combo_DPI->setCurrentIndex(0);
}

// Refilling the unit lists has an effect beyond the texts: clear reports index -1, which the slots
// ignore, and addItems then selects entry 0, so size and resolution go back to pixels and pixels
// per inch.
void CDlgEditorResize::ChangeLanguage() {
  label_width->setText(Tr(u"Width"));
  label_height->setText(Tr(u"Height"));
  label_DPI->setText(Tr(u"Resolution"));
  check_preserve->setText(Tr(u"Preserve aspect ratio"));
  combo_pixels->clear();
  combo_pixels->addItems({Tr(u"pixels"), Tr(u"cm"), Tr(u"inches")});
  combo_DPI->clear();
  combo_DPI->addItems({Tr(u"pixels/inch"), Tr(u"pixels/cm")});
  buttonBox->button(QDialogButtonBox::Ok)->setText(Tr(u"Ok"));
  buttonBox->button(QDialogButtonBox::Cancel)->setText(Tr(u"Cancel"));
  setWindowTitle(Tr(u"Resize"));
  // The frameless dialog's title is its own title bar.
  m_pTitleBar->setText(windowTitle());
}

// The caller sets the fields first. widthValue and heightValue must be in the current sizeUnit, as
// they go into the boxes unconverted, and baseHeight must not be zero, as it is the divisor.
void CDlgEditorResize::InitValue() {
  // The casts keep the fraction: 1600 by 1200 gives 1.333, where integer division would give 1.
  aspectRatio = static_cast<float>(baseWidth) / static_cast<float>(baseHeight);
  m_bCoupling = true;  // the caller's size is shown as given
  spin_width->setValue(widthValue);
  spin_height->setValue(heightValue);
  m_bCoupling = false;
  spin_DPI->setValue(resolution);
  check_preserve->setChecked(preserveAspect);
}

// Has to be called before the two fields are read, since typing changes only the boxes. The values
// are in the unit given by sizeUnit; resolution needs no such step, as its slot stores each
// change.
void CDlgEditorResize::GetValue() {
  widthValue = spin_width->value();
  heightValue = spin_height->value();
}

// While the ratio is kept, a typed width sets the height: at 1.333, a width of 800 gives a height
// of 600. Pixels are rounded to whole numbers, cm and inches to two decimals.
void CDlgEditorResize::on_spin_width_valueChanged(double v) {
  if (m_bCoupling || !preserveAspect) return;
  // The typed box stays as typed: the coupled box is set without coupling back.
  m_bCoupling = true;
  spin_height->setValue(RoundDecimal(v / aspectRatio, sizeUnit == 0 ? 0 : 2));
  m_bCoupling = false;
}

void CDlgEditorResize::on_spin_height_valueChanged(double v) {
  if (m_bCoupling || !preserveAspect) return;
  m_bCoupling = true;
  spin_width->setValue(RoundDecimal(aspectRatio * v, sizeUnit == 0 ? 0 : 2));
  m_bCoupling = false;
}

void CDlgEditorResize::on_spin_DPI_valueChanged(double v) { resolution = v; }

void CDlgEditorResize::on_check_preserve_stateChanged(int state) {
  preserveAspect = state != Qt::Unchecked;
  baseWidth = static_cast<int>(widthValue);
  baseHeight = static_cast<int>(heightValue);
  aspectRatio = static_cast<float>(baseWidth) / static_cast<float>(baseHeight);
}

// Keeps the density and changes its unit: 72 pixels per inch divided by 2.54 is 28.35 pixels per
// cm. Both branches test the old unit, so choosing the one already in use converts nothing and
// just refreshes the box and the ranges.
void CDlgEditorResize::on_combo_DPI_currentIndexChanged(int index) {
  if (index == 0 && resolutionUnit == 1) {
    resolutionUnit = 0;
    resolution *= kInchCm;
  } else if (index == 1 && resolutionUnit != 1) {
    resolutionUnit = 1;
    resolution /= kInchCm;
  } else if (index != 0 && index != 1) {
    return;
  }
  spin_DPI->setValue(resolution);
  SetRanges();
}

// Goes through inches, so each unit needs just one step in and one out. At 72 pixels per inch, 720
// pixels are 10 inches, which are 25.4 cm.
double CDlgEditorResize::ConvertSize(double v, int from, int to) const {
  double r = resolution;
  // Pixels per inch, whatever unit the resolution box shows.
  double ppi = resolutionUnit == 1 ? r * kInchCm : r;
  auto toInches = [&](double x, int unit) {
    return unit == 0 ? x / ppi : unit == 1 ? x / kInchCm : x;
  };
  // Unknown units or a resolution of zero return the value unchanged. The check has to precede the
  // first call of toInches, which divides by ppi.
  if (from == to || from < 0 || from > 2 || to < 0 || to > 2 || ppi <= 0) return v;
  double inches = toInches(v, from);
  return to == 0 ? inches * ppi : to == 1 ? inches * kInchCm : inches;
}

// The limit is maxPixels in the current unit: 20000 pixels at 72 per inch allow 277.78 inches or
// 705.56 cm. A new range or fewer decimals can alter a box's value and emit a change, so coupling
// is off meanwhile.
void CDlgEditorResize::SetRanges() {
  int decimals = sizeUnit == 0 ? 0 : 2;
  double max = ConvertSize(maxPixels, 0, sizeUnit);
  m_bCoupling = true;
  for (QDoubleSpinBox* box : {spin_width, spin_height}) {
    box->setDecimals(decimals);
    box->setRange(0, max);
  }
  m_bCoupling = false;
}

// The order matters. The values are converted while the boxes still hold the old unit, sizeUnit is
// switched next because SetRanges reads it, and the results are written last. With the cm range
// set first, 720 pixels at 72 per inch would be clamped to 705.56 before being converted.
void CDlgEditorResize::on_combo_pixels_currentIndexChanged(int index) {
  if (index < 0 || index > 2) return;
  double w = ConvertSize(spin_width->value(), sizeUnit, index);
  double h = ConvertSize(spin_height->value(), sizeUnit, index);
  sizeUnit = index;
  SetRanges();
  m_bCoupling = true;  // converted values, not typed ones
  spin_width->setValue(w);
  spin_height->setValue(h);
  m_bCoupling = false;
}

// ---- Watched folders

QDlgFSWatch::QDlgFSWatch(QWidget* parent) : RZDialog(parent) {
  auto tr = [](const char* s) { return QCoreApplication::translate("QDlgFSWatch", s); };
  if (objectName().isEmpty()) setObjectName("QDlgFSWatch");
  resize(461, 377);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
  setSizePolicy(policy);
  setWindowTitle(tr("Dialog"));
  tableView = Make<QTableView>(this, "tableView", 10, 40, 311, 321);
  pbtAdd = Make<QPushButton>(this, "pbtAdd", 340, 50, 91, 21);
  pbtAdd->setText(tr("Add"));
  pbtRemove = Make<QPushButton>(this, "pbtRemove", 340, 90, 91, 21);
  pbtRemove->setText(tr("Remove"));
  pbtClear = Make<QPushButton>(this, "pbtClear", 340, 340, 91, 21);
  pbtClear->setText(tr("Clear"));
  // Inside this constructor the object is still a plain QDlgFSWatch, so the slots known to this
  // class are connected. The button slots are virtual, so a click reaches a derived dialog's
  // override.
  QMetaObject::connectSlotsByName(this);
}
