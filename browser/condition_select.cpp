/*
 * Selects or deselects the files of a list by name pattern, file size and picture size. The dialog
 * loads the last used conditions into its controls, and OK reads them back, saves them and applies
 * them to the list. ApplyConditionSelect walks the file items and asks Passes about each one.
 * Throughout, a bound of 0 or less means no bound.
 */
#include "browser/condition_select.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "foundation/pathfunc.h"
#include "kxuilib/lists/list_items.h"

namespace {
const WCHAR kSection[] = u"ConditionSelect";
}

// Missing entries give the same values as a new structure: the name test on with "*.*", the rest
// off. bDeselect is neither loaded nor saved, so each new dialog starts out selecting.
void ST_ConditionSelect::Load() {
  bName = theCfg.GetInt(kSection, u"FileName", 1) != 0;
  strPattern = QString::fromStdU16String(theCfg.GetString(kSection, u"FileNamePattern", u"*.*").c_str());
  bFileSize = theCfg.GetInt(kSection, u"FileSize", 0) != 0;
  nMinK = theCfg.GetInt(kSection, u"FileSizeMinK", 0);
  nMaxK = theCfg.GetInt(kSection, u"FileSizeMaxK", 0);
  bPictureSize = theCfg.GetInt(kSection, u"PictureSize", 0) != 0;
  nMinW = theCfg.GetInt(kSection, u"WidthMin", 0);
  nMaxW = theCfg.GetInt(kSection, u"WidthMax", 0);
  nMinH = theCfg.GetInt(kSection, u"HeightMin", 0);
  nMaxH = theCfg.GetInt(kSection, u"HeightMax", 0);
}

void ST_ConditionSelect::Save() const {
  theCfg.SetInt(kSection, u"FileName", bName ? 1 : 0);
  theCfg.SetString(kSection, u"FileNamePattern", strPattern.toStdU16String().c_str());
  theCfg.SetInt(kSection, u"FileSize", bFileSize ? 1 : 0);
  theCfg.SetInt(kSection, u"FileSizeMinK", nMinK);
  theCfg.SetInt(kSection, u"FileSizeMaxK", nMaxK);
  theCfg.SetInt(kSection, u"PictureSize", bPictureSize ? 1 : 0);
  theCfg.SetInt(kSection, u"WidthMin", nMinW);
  theCfg.SetInt(kSection, u"WidthMax", nMaxW);
  theCfg.SetInt(kSection, u"HeightMin", nMinH);
  theCfg.SetInt(kSection, u"HeightMax", nMaxH);
}

// Tests that are on must all pass, and an empty pattern lets every name through. An unknown width
// or height comes in as 0, which fails any minimum but meets any maximum.
bool ST_ConditionSelect::Passes(const QString& name, int64_t bytes, int width, int height) const {
  if (bName && !strPattern.isEmpty() &&
      !MatchWildcardList(strPattern.toStdU16String().c_str(), name.toStdU16String().c_str()))
    return false;
  if (bFileSize) {
    // Whole KB, rounded down, with both bounds inclusive: 11,263 bytes count as 10 KB and pass a
    // maximum of 10, while 11,264 bytes count as 11 and fail.
    const int64_t k = bytes / 1024;
    if ((nMinK > 0 && k < nMinK) || (nMaxK > 0 && k > nMaxK)) return false;
  }
  if (bPictureSize) {
    if ((nMinW > 0 && width < nMinW) || (nMaxW > 0 && width > nMaxW)) return false;
    if ((nMinH > 0 && height < nMinH) || (nMaxH > 0 && height > nMaxH)) return false;
  }
  return true;
}

// Adds to or takes from the present selection: a file that fails the conditions is skipped and
// keeps its state. The result counts real changes, so files already in the wanted state are not in
// it.
int ApplyConditionSelect(CPictureListView* list, const ST_ConditionSelect& c) {
  int changed = 0, first = -1;
  const int folders = list->GetFolderCount(), count = list->GetItemCount();
  // Folders come first in the list, so starting at their count leaves them out.
  for (int i = folders; i < count; ++i) {
    CQVListFile* f = list->GetListFile(i);
    if (!f) continue;
    int32_t w = 0, h = 0, bpp = 0;
    // The size is looked up only when it is tested, since the fallback has to open the file.
    if (c.bPictureSize && !f->GetImageInfo(&w, &h, &bpp)) {
      // Not drawn yet: the file's header says.
      const QSize s = QImageReader(QString::fromStdU16String(list->GetItemFullFileName(i).c_str())).size();
      // An unreadable picture gives a size of -1 by -1, which becomes the 0 that Passes takes as
      // unknown.
      w = std::max(0, s.width());
      h = std::max(0, s.height());
    }
    if (!c.Passes(QString::fromStdU16String(f->m_strName.c_str()), f->m_nSize, w, h)) continue;
    const bool selected = (list->GetItemState(i) & QVLS_SELECTED) != 0;
    if (selected == !c.bDeselect) continue;
    list->SelectItem(i, !c.bDeselect);
    ++changed;
  }
  // The search starts behind the index given, so this finds the first selected file after the
  // folders. It may be one that was selected before, even when nothing changed.
  if (!c.bDeselect) first = list->GetNextSelectItem(folders - 1);
  if (first >= 0) list->EnsureVisible(first, false);
  // Done once after the loop instead of for each item.
  list->RecountSelection();
  list->viewport()->update();
  return changed;
}

CDlgConditionSelect::CDlgConditionSelect(CPictureListView* list, QWidget* parent)
    : CQVDialog(IDD, parent), m_pList(list) {}

void CDlgConditionSelect::CreateControls() {
  setObjectName(QStringLiteral("297"));
  SetCaptionKey(QStringLiteral("Condition Select"));
  m_pName = AddControl(1475, new QCheckBox(ShowsTr(u"File Name")));
  m_pPattern = AddControl(1465, new QLineEdit);
  m_pFileSize = AddControl(1467, new QCheckBox(ShowsTr(u"File Size")));
  m_pPictureSize = AddControl(1469, new QCheckBox(ShowsTr(u"Picture Size")));
  m_pDeselect = AddControl(1476, new QCheckBox(ShowsTr(u"Deselect")));
  // The order of the six fields matters: 0 and 1 are the KB bounds, 2 and 3 the width, 4 and 5 the
  // height, the minimum first in each pair. EnableEdits and ExchangeValues rely on it.
  const UINT ids[6] = {1070, 1071, 1072, 1073, 1074, 1075};
  for (int i = 0; i < 6; ++i) {
    m_pNum[i] = AddControl(ids[i], new QLineEdit);
    m_pNum[i]->setMaximumWidth(90);
  }
  auto* g = new QGridLayout;
  g->addWidget(m_pName, 0, 0);
  g->addWidget(m_pPattern, 0, 1, 1, 4);
  g->addWidget(m_pFileSize, 1, 0);
  g->addWidget(AddControl(1474, new QLabel(ShowsTr(u"File Size"))), 2, 0);
  g->addWidget(new QLabel(QStringLiteral(">=")), 2, 1);
  g->addWidget(m_pNum[0], 2, 2);
  g->addWidget(new QLabel(QStringLiteral("KB  <=")), 2, 3);
  g->addWidget(m_pNum[1], 2, 4);
  g->addWidget(new QLabel(QStringLiteral("KB")), 2, 5);
  g->addWidget(m_pPictureSize, 3, 0);
  g->addWidget(AddControl(1471, new QLabel(ShowsTr(u"Width"))), 4, 0);
  g->addWidget(new QLabel(QStringLiteral(">=")), 4, 1);
  g->addWidget(m_pNum[2], 4, 2);
  g->addWidget(new QLabel(QStringLiteral("<=")), 4, 3);
  g->addWidget(m_pNum[3], 4, 4);
  g->addWidget(AddControl(1472, new QLabel(ShowsTr(u"Height"))), 5, 0);
  g->addWidget(new QLabel(QStringLiteral(">=")), 5, 1);
  g->addWidget(m_pNum[4], 5, 2);
  g->addWidget(new QLabel(QStringLiteral("<=")), 5, 3);
  g->addWidget(m_pNum[5], 5, 4);
  g->addWidget(m_pDeselect, 6, 0);
  auto* box = new QVBoxLayout(this);
  box->addLayout(g);
  box->addLayout(MakeOkCancelRow());
  for (QCheckBox* c : {m_pName, m_pFileSize, m_pPictureSize})
    connect(c, &QCheckBox::toggled, this, [this] { EnableEdits(); });
}

// Greys out the fields of a test that is off; their contents stay.
void CDlgConditionSelect::EnableEdits() {
  m_pPattern->setEnabled(m_pName->isChecked());
  for (int i = 0; i < 2; ++i) m_pNum[i]->setEnabled(m_pFileSize->isChecked());
  for (int i = 2; i < 6; ++i) m_pNum[i]->setEnabled(m_pPictureSize->isChecked());
}

// Copies between the controls and m_cond, to the members when toMembers is true. Disabled fields
// are read as well, so switching a test off does not lose its bounds for the next time.
void CDlgConditionSelect::ExchangeValues(bool toMembers) {
  int* nums[6] = {&m_cond.nMinK, &m_cond.nMaxK, &m_cond.nMinW, &m_cond.nMaxW, &m_cond.nMinH, &m_cond.nMaxH};
  if (toMembers) {
    m_cond.bName = m_pName->isChecked();
    m_cond.strPattern = m_pPattern->text();
    m_cond.bFileSize = m_pFileSize->isChecked();
    m_cond.bPictureSize = m_pPictureSize->isChecked();
    m_cond.bDeselect = m_pDeselect->isChecked();
    // Text that is not a number is no bound.
    for (int i = 0; i < 6; ++i) *nums[i] = m_pNum[i]->text().trimmed().toInt();
    return;
  }
  m_pName->setChecked(m_cond.bName);
  m_pPattern->setText(m_cond.strPattern);
  m_pFileSize->setChecked(m_cond.bFileSize);
  m_pPictureSize->setChecked(m_cond.bPictureSize);
  m_pDeselect->setChecked(m_cond.bDeselect);
  // A bound of 0 or less is shown as an empty field, which reads back as 0.
  for (int i = 0; i < 6; ++i) m_pNum[i]->setText(*nums[i] > 0 ? QString::number(*nums[i]) : QString());
}

// The controls must exist and m_cond must be loaded before the values are shown.
BOOL CDlgConditionSelect::OnInitDialog() {
  CQVDialog::OnInitDialog();
  m_cond.Load();
  ExchangeValues(false);
  // Needed although the check boxes are connected: toggled is sent only on a change, so a box that
  // was off and stays off would leave its fields enabled.
  EnableEdits();
  return TRUE;
}

// The conditions are saved before they are applied, and saved even when there is no list. Only OK
// does this, so leaving the dialog another way keeps the stored ones.
void CDlgConditionSelect::OnOK() {
  ExchangeValues(true);
  m_cond.Save();
  if (m_pList) ApplyConditionSelect(m_pList, m_cond);
  CQVDialog::OnOK();
}
