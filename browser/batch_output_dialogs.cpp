/*
 * Builds the optimisation report and the multi-size output dialog, and keeps the size list in the
 * settings. The report only shows the totals it was given. The multi-size dialog loads the stored
 * list into m_list; Add, Save and Remove change m_list, store it at once, rebuild the rows and
 * refresh the controls, so cancelling does not undo them. A row carries its entry's key, which
 * ties the view back to the list. OnOK checks the folder and the list, then leaves the result in
 * m_list, m_nFileType and m_strOutputFolder for the caller.
 */
#include "browser/batch_output_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "browser/batch_dialogs.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "foundation/convert.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/msg_box.h"

namespace {

// The slider's position is an index into this array: position 0 is automatic, position 5 is 80.
// SliderIndexForValue gets the same array for the way back.
const int kQualities[] = {0, 40, 50, 60, 70, 80, 90, 100};
constexpr int kQualityCount = sizeof(kQualities) / sizeof(kQualities[0]);
const WCHAR kMultiSection[] = u"BatchMultiSize";

QString QualityText(int q) { return q <= 0 ? ShowsTr(u"Automatic") : QString::number(q); }

QString ByteSize(int64_t n) {
  WCHAR text[64] = {0};
  FormatByteSize(n, text, 64, false);
  return QString::fromUtf16(text);
}

}  // namespace

QString OptimizeReportLine(int64_t before, int64_t after) {
  const int64_t d = before - after;
  const int64_t ad = d < 0 ? -d : d;
  // Both sides are cut to whole kilobytes before dividing, so small totals give coarse figures:
  // 3000 bytes down to 1000 saves 2000, which counts as 1 KB of 2 KB and prints 50.00. With before
  // at 0, p stays 0 and nothing is divided.
  float p = 0;
  if (before >= 1024)
    p = static_cast<float>(ad / 1024) * 100.0f / static_cast<float>(before / 1024);
  else if (before > 0)
    p = static_cast<float>(ad) * 100.0f / static_cast<float>(before);
  const QString percent = QString::number(p, 'f', 2);
  // ad has no sign, so the minus signs come from the second format; equal sizes take this one.
  if (d >= 0) return QStringLiteral("%1 %2 , %3%").arg(ShowsTr(u"Reduce file size"), ByteSize(ad), percent);
  return QStringLiteral("%1 -%2 , -%3%").arg(ShowsTr(u"Reduce file size"), ByteSize(ad), percent);
}

CDlgOptimizeReport::CDlgOptimizeReport(const ST_BatchConvertParam& totals, QWidget* parent)
    : CQVDialog(IDD, parent), m_totals(totals) {}

void CDlgOptimizeReport::CreateControls() {
  setObjectName(QStringLiteral("302"));
  SetCaptionKey(QStringLiteral("Optimization Report"));
  auto* box = new QVBoxLayout(this);
  box->addWidget(AddControl(1496, new QLabel(QStringLiteral("%1: %2").arg(ShowsTr(u"Before Optimization"),
                                                                          ByteSize(m_totals.nSizeBefore)))));
  box->addWidget(AddControl(1497, new QLabel(QStringLiteral("%1: %2").arg(ShowsTr(u"After Optimization"),
                                                                          ByteSize(m_totals.nSizeAfter)))));
  auto* bar = AddControl(1495, new QProgressBar);
  // Counting in kilobytes lets totals of up to about 2 TB fit the bar's int range; larger ones are
  // capped.
  const int64_t kbBefore = m_totals.nSizeBefore / 1024, kbAfter = m_totals.nSizeAfter / 1024;
  bar->setRange(0, static_cast<int>(std::min<int64_t>(kbBefore, INT32_MAX)));
  // When the outputs grew, the value stops at the maximum and the bar is full, because
  // QProgressBar ignores a value outside its range.
  bar->setValue(static_cast<int>(std::min<int64_t>(std::min(kbAfter, kbBefore), INT32_MAX)));
  bar->setTextVisible(false);
  box->addWidget(bar);
  box->addWidget(AddControl(1498, new QLabel(OptimizeReportLine(m_totals.nSizeBefore, m_totals.nSizeAfter))));
  box->addWidget(AddControl(1505, new QLabel(QStringLiteral("%1 %2").arg(ShowsTr(u"File Count")).arg(m_totals.nCount))));
  box->addLayout(MakeOkCancelRow(false));
  setMinimumWidth(360);
}

// ---- Multi-size output

MultiSizeList LoadMultiSizeList() {
  MultiSizeList list;
  // Room for 100 entries of 12 bytes, the limit that StoreMultiSizeList and OnAdd keep too. The
  // three must change together.
  uint8_t buf[1200];
  const int n = theCfg.GetBinary(kMultiSection, u"SizeList", buf, sizeof(buf));
  // A length that is not a multiple of 12 drops the whole value, so no entry is read in part.
  if (n > 0 && n % 12 == 0) {
    for (int i = 0; i < n; i += 12) {
      int32_t v[3];
      std::memcpy(v, buf + i, 12);  // little-endian, as the machine
      // The key is rebuilt from width and height instead of being stored; two entries of one size
      // collapse into the later one.
      list[MultiSizeKey(v[0], v[1])] = ST_MultiSizeEntry{v[0], v[1], v[2]};
    }
  }
  if (list.empty())
    for (int s : {3840, 1920, 1024}) list[MultiSizeKey(s, s)] = ST_MultiSizeEntry{s, s, 0};
  return list;
}

void StoreMultiSizeList(const MultiSizeList& list) {
  if (list.empty()) {
    // Deleting the value makes the next load bring back the defaults, so an emptied list does not
    // last beyond this dialog.
    theCfg.Delete(kMultiSection, u"SizeList");
    return;
  }
  std::vector<int32_t> v;
  for (const auto& kv : list) {
    // An entry takes three ints, so 300 of them are 100 entries or 1200 bytes. The map is in
    // ascending order, so the largest widths would be the ones left out.
    if (v.size() >= 300) break;
    v.insert(v.end(), {kv.second.nWidth, kv.second.nHeight, kv.second.nQuality});
  }
  theCfg.SetBinary(kMultiSection, u"SizeList", v.data(), static_cast<int32_t>(v.size() * 4));
}

CDlgBatchMultiSizeOutput::CDlgBatchMultiSizeOutput(const QString& currentFolder, QWidget* parent)
    : CQVDialog(IDD, parent), m_strCurrent(currentFolder) {}

void CDlgBatchMultiSizeOutput::CreateControls() {
  setObjectName(QStringLiteral("407"));
  SetCaptionKey(QStringLiteral("Multi-Size Output"));
  m_pRows = AddControl(1627, new QTreeWidget);
  m_pRows->setRootIsDecorated(false);
  m_pRows->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pRows->setHeaderLabels({ShowsTr(u"Width"), ShowsTr(u"Height"), ShowsTr(u"Quality")});
  m_pRows->header()->setSectionResizeMode(QHeaderView::Stretch);
  m_pRows->setMinimumHeight(150);
  m_pWidth = AddControl(1628, new QSpinBox);
  m_pHeight = AddControl(1629, new QSpinBox);
  for (QSpinBox* b : {m_pWidth, m_pHeight}) b->setRange(0, 30000);
  m_pQuality = AddControl(1070, new QSpinBox);
  m_pQuality->setRange(0, 100);
  m_pQualitySlider = AddControl(1424, new QSlider(Qt::Horizontal));
  m_pQualitySlider->setRange(0, kQualityCount - 1);
  m_pQualityLabel = AddControl(1446, new QLabel(QualityText(0)));
  m_pFileType = AddControl(1501, new QComboBox);
  m_pFileType->addItems({QStringLiteral("JPG"), QStringLiteral("WebP"), QStringLiteral("PNG"), QStringLiteral("BMP"),
                         QStringLiteral("GIF")});
  m_pFolder = AddControl(1499, new qv::CBrowseEdit);
  m_pFolder->SetMode(qv::CBrowseEdit::kFolder);

  auto* sizes = AddControl(1632, new QGroupBox(ShowsTr(u"Limit the maximum resolution")));
  auto* grid = new QGridLayout(sizes);
  grid->addWidget(m_pRows, 0, 0, 1, 4);
  grid->addWidget(new QLabel(ShowsTr(u"Width")), 1, 0);
  grid->addWidget(m_pWidth, 1, 1);
  grid->addWidget(new QLabel(ShowsTr(u"Height")), 1, 2);
  grid->addWidget(m_pHeight, 1, 3);
  grid->addWidget(new QLabel(ShowsTr(u"Quality")), 2, 0);
  auto* q = new QHBoxLayout;
  q->addWidget(m_pQualitySlider, 1);
  q->addWidget(m_pQualityLabel);
  q->addWidget(m_pQuality);
  grid->addLayout(q, 2, 1, 1, 3);
  auto* rowButtons = new QHBoxLayout;
  rowButtons->addStretch(1);
  rowButtons->addWidget(AddControl(1468, new QPushButton(ShowsTr(u"Add"))));
  rowButtons->addWidget(AddControl(1470, new QPushButton(ShowsTr(u"Save"))));
  rowButtons->addWidget(AddControl(1460, new QPushButton(ShowsTr(u"Remove"))));
  grid->addLayout(rowButtons, 3, 0, 1, 4);
  auto* format = AddControl(1633, new QGroupBox(ShowsTr(u"Output Format")));
  auto* f = new QGridLayout(format);
  f->addWidget(new QLabel(ShowsTr(u"File Type")), 0, 0);
  f->addWidget(m_pFileType, 0, 1);
  f->addWidget(new QLabel(ShowsTr(u"Output Folder")), 1, 0);
  f->addWidget(m_pFolder, 1, 1);
  auto* box = new QVBoxLayout(this);
  box->addWidget(sizes);
  box->addWidget(format);
  box->addLayout(MakeOkCancelRow());
  // The button exists only once MakeOkCancelRow has run, so its text is changed after that.
  if (QWidget* ok = GetDlgItem(qv::IDOK)) SetCtrlTextKey(ok, QStringLiteral("Convert"));

  OnCommand(1468, [this] { OnAdd(); });
  OnCommand(1470, [this] { OnSave(); });
  OnCommand(1460, [this] { OnRemove(); });
  connect(m_pRows, &QTreeWidget::itemSelectionChanged, this, [this] { OnRowChanged(); });
  // The slider drives the spin box but not the other way round: a value typed there, such as 85,
  // stays as it is, and the spin box is what Add and Save read.
  connect(m_pQualitySlider, &QSlider::valueChanged, this, [this](int i) {
    m_pQuality->setValue(kQualities[i]);
    m_pQualityLabel->setText(QualityText(kQualities[i]));
  });
  // The activated signal comes only from a choice by the user, so setting the index in
  // OnInitDialog writes nothing back to the settings.
  connect(m_pFileType, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    m_nFileType = i;
    theCfg.SetInt(kMultiSection, u"FileType", i);
  });
  connect(m_pFolder, &qv::CBrowseEdit::browsed, this, [this](const QString& path) {
    const QFileInfo fi(path);
    if (fi.isDir() && !fi.isWritable())
      qv::UiMessageBox(this, ShowsTr(u"Folder is readonly"), windowTitle(), qv::MB_OK | qv::MB_ICONWARNING);
  });
}

BOOL CDlgBatchMultiSizeOutput::OnInitDialog() {
  CQVDialog::OnInitDialog();
  const int ft = theCfg.GetInt(kMultiSection, u"FileType", 0);
  // A stored type outside the combo box's five entries falls back to JPG, which keeps the index
  // valid.
  m_nFileType = ft >= 0 && ft <= 4 ? ft : 0;
  m_pFileType->setCurrentIndex(m_nFileType);
  m_list = LoadMultiSizeList();
  FillRows();
  // With /pics as the current folder and English texts, the proposal is "/pics/Quorvane_Multi-Size
  // Output". It need not exist yet, as OnOK accepts a missing folder.
  m_pFolder->setText(QDir::cleanPath(m_strCurrent) + QStringLiteral("/Quorvane_") + ShowsTr(u"Multi-Size Output"));
  OnRowChanged();
  return TRUE;
}

void CDlgBatchMultiSizeOutput::FillRows() {
  // Without the blocker, clearing the rows could fire itemSelectionChanged and run OnRowChanged in
  // the middle of the rebuild. The callers run it themselves afterwards.
  const QSignalBlocker block(m_pRows);
  m_pRows->clear();
  auto text = [](int v) { return v <= 0 ? ShowsTr(u"Automatic") : QString::number(v); };
  for (const auto& kv : m_list) {
    auto* row = new QTreeWidgetItem(
        m_pRows, {text(kv.second.nWidth), text(kv.second.nHeight), text(kv.second.nQuality)});
    // The shown text cannot identify the entry, since 0 reads as "Automatic", so the row holds the
    // map key itself.
    row->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(kv.first));
  }
}

void CDlgBatchMultiSizeOutput::OnRowChanged() {
  QTreeWidgetItem* row = m_pRows->currentItem();
  // A row can be current without being selected, so both are checked.
  const bool selected = row && row->isSelected();
  GetDlgItem(1470)->setEnabled(selected);
  GetDlgItem(1460)->setEnabled(selected);
  if (!selected) return;
  const auto it = m_list.find(row->data(0, Qt::UserRole).toULongLong());
  if (it == m_list.end()) return;
  m_pWidth->setValue(it->second.nWidth);
  m_pHeight->setValue(it->second.nHeight);
  m_pQuality->setValue(it->second.nQuality);
  // Without the blocker, moving the slider would run its handler and put a step's value into the
  // spin box, losing a stored quality such as 85. The label is therefore set by hand below.
  const QSignalBlocker b(m_pQualitySlider);
  m_pQualitySlider->setValue(SliderIndexForValue(kQualities, kQualityCount, it->second.nQuality));
  m_pQualityLabel->setText(QualityText(kQualities[m_pQualitySlider->value()]));
}

void CDlgBatchMultiSizeOutput::OnAdd() {
  const int w = m_pWidth->value(), h = m_pHeight->value();
  const uint64_t key = MultiSizeKey(w, h);
  // The key holds only width and height, so a size already listed is ignored even when its quality
  // differs; OnSave is the way to change the quality.
  if (m_list.count(key) || m_list.size() >= 100) return;
  m_list[key] = ST_MultiSizeEntry{w, h, m_pQuality->value()};
  StoreMultiSizeList(m_list);
  FillRows();
  OnRowChanged();
}

void CDlgBatchMultiSizeOutput::OnSave() {
  QTreeWidgetItem* row = m_pRows->currentItem();
  if (!row || !row->isSelected()) return;
  const uint64_t key = row->data(0, Qt::UserRole).toULongLong();
  const auto it = m_list.find(key);
  if (it == m_list.end()) return;
  // Read from the controls before the erase, which invalidates the iterator.
  const ST_MultiSizeEntry e{m_pWidth->value(), m_pHeight->value(), m_pQuality->value()};
  // A new size that another entry already has replaces that one.
  m_list.erase(it);
  // The list can shrink here but not grow, so the limit of 100 needs no check: saving 1920 x 1920
  // as 1024 x 1024 when both exist leaves one entry fewer.
  m_list[MultiSizeKey(e.nWidth, e.nHeight)] = e;
  StoreMultiSizeList(m_list);
  FillRows();
  OnRowChanged();
}

void CDlgBatchMultiSizeOutput::OnRemove() {
  QTreeWidgetItem* row = m_pRows->currentItem();
  if (!row || !row->isSelected()) return;
  if (qv::UiMessageBox(this, ShowsTr(u"Do you want to delete ?"), windowTitle(), qv::MB_YESNO | qv::MB_ICONQUESTION) !=
      qv::IDYES)
    return;
  m_list.erase(row->data(0, Qt::UserRole).toULongLong());
  StoreMultiSizeList(m_list);
  FillRows();
  OnRowChanged();
}

void CDlgBatchMultiSizeOutput::OnOK() {
  const QString folder = QDir::cleanPath(m_pFolder->text().trimmed());
  const QFileInfo fi(folder);
  // The path of an existing file is refused, while a folder that does not exist yet passes. An
  // empty list is refused as well, since there would be no size to write.
  if (m_pFolder->text().trimmed().isEmpty() || !QDir::isAbsolutePath(folder) || (fi.exists() && !fi.isDir()) ||
      m_list.empty()) {
    qv::UiMessageBox(this, ShowsTr(u"Invalid Value"), windowTitle(), qv::MB_OK | qv::MB_ICONWARNING);
    return;
  }
  m_strOutputFolder = folder;
  m_nFileType = std::max(0, m_pFileType->currentIndex());
  // The base class runs last, when the results are already in place.
  CQVDialog::OnOK();
}
