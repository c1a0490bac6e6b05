/*
 * Fills a pane with a title, a preview and a two-column table of facts about one file, one list
 * record or a selection. Each Show method gathers its values, calls Begin to wipe what the pane
 * showed before, and then adds rows through AddFact, which drops empty values. The helpers at the
 * top rely on that: they return empty text for something unknown, and no row appears. Row order is
 * simply the order of the AddFact calls.
 */
#include "kxuilib/lists/file_info_bar.h"

#include <sys/stat.h>

#include <QHeaderView>
#include <QLabel>
#include <QMimeDatabase>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/convert.h"
#include "foundation/pathfunc.h"
#include "kximage/kximage.h"
#include "kxuilib/controls/image_static.h"
#include "kxuilib/lists/exif_info.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/lists/time_text.h"
#include "platform/ui/ui_text.h"
#include "platform/win/text.h"

namespace {

QString Size(int64_t bytes) {
  WCHAR buf[64];
  FormatByteSize(bytes, buf, 64, true);
  return qv::QStr(buf);
}

// A time of 0 means unknown and gives empty text, so its row is left out.
QString Time(int64_t t) { return t ? qv::QStr(TimeToStr(t).c_str()) : QString(); }

QString FolderOf(const WCHAR* path) {
  WCHAR folder[kMaxPathChars];
  return GetFileFolder(path, folder) > 0 ? qv::QStr(folder) : QString();
}

// Adds up bytes in first and files in second. The 20001st file is still added, and then the result
// turns to 1 to end the walk.
int WalkCount(const WCHAR*, int64_t size, void* user) {
  auto* total = static_cast<std::pair<int64_t, int>*>(user);
  total->first += size > 0 ? size : 0;
  // A very large tree is counted only so far.
  return ++total->second > 20000 ? 1 : 0;
}

}  // namespace

CPicFileInfoBar::CPicFileInfoBar(QWidget* parent) : CQVDockingControlBar(parent) {
  setObjectName("FileInfoBar");
  setWindowTitle(qv::UiTr(QStringLiteral("File Information")));
  body_ = new QWidget(this);
  auto* box = new QVBoxLayout(body_);
  box->setContentsMargins(6, 6, 6, 6);
  title_ = new QLabel(body_);
  title_->setWordWrap(true);
  QFont f = title_->font();
  f.setBold(true);
  title_->setFont(f);
  preview_ = new CKXImageStatic(body_);
  preview_->setMinimumHeight(140);
  facts_ = new QTreeWidget(body_);
  facts_->setColumnCount(2);
  facts_->setHeaderHidden(true);
  facts_->setRootIsDecorated(false);
  facts_->setSelectionMode(QAbstractItemView::NoSelection);
  facts_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  facts_->setWordWrap(true);
  box->addWidget(title_);
  box->addWidget(preview_, 2);
  box->addWidget(facts_, 3);
  setWidget(body_);
  // Comes last because it uses the title, preview and table created above.
  ClearInfo();
}

// Has to run before the first AddFact or SetImage of a new subject, since it removes the rows and
// the picture.
void CPicFileInfoBar::Begin(const QString& title) {
  facts_->clear();
  title_->setText(title);
  preview_->ClearImage();
}

void CPicFileInfoBar::AddFact(const QString& label, const QString& value) {
  if (value.isEmpty()) return;
  // Labels arrive in English and are translated here, so callers pass them untranslated. The
  // tooltip repeats the whole value for when the column is too narrow.
  auto* it = new QTreeWidgetItem(facts_, QStringList{qv::UiTr(label), value});
  it->setToolTip(1, value);
}

QString CPicFileInfoBar::GetFact(const QString& label) const {
  // The table holds translated labels, so the English key is translated the same way before
  // comparing. The first matching row wins.
  const QString key = qv::UiTr(label);
  for (int i = 0; i < facts_->topLevelItemCount(); ++i)
    if (facts_->topLevelItem(i)->text(0) == key) return facts_->topLevelItem(i)->text(1);
  return QString();
}

QStringList CPicFileInfoBar::GetLabels() const {
  QStringList out;
  for (int i = 0; i < facts_->topLevelItemCount(); ++i) out << facts_->topLevelItem(i)->text(0);
  return out;
}

QString CPicFileInfoBar::GetTitle() const { return title_->text(); }

void CPicFileInfoBar::ClearInfo() { Begin(QString()); }

bool CPicFileInfoBar::ShowFileInfoBar(const WCHAR* path, const WCHAR* shownPath) {
  // Only the title and the folder row use the shown path; size, type, preview and times are read
  // from the real one.
  const WCHAR* shown = shownPath && *shownPath ? shownPath : path;
  struct stat st;
  if (!path || !*path || stat(qv::ToUtf8(path).c_str(), &st) != 0) {
    Begin(qv::QStr(GetFileNamePtr(shown)));
    AddFact(QStringLiteral("Error"), qv::UiTr(QStringLiteral("The file cannot be read")));
    return false;
  }
  Begin(qv::QStr(GetFileNamePtr(shown)));
  AddFact(QStringLiteral("Folder"), FolderOf(shown));
  AddFact(QStringLiteral("Size"), Size(st.st_size));
  AddFact(QStringLiteral("Type"), QMimeDatabase().mimeTypeForFile(qv::QStr(path)).comment());
  CKXImage thumb;
  // Receives the size of the full picture, so the dimensions row does not give that of the
  // preview, which is loaded at 256.
  SIZE full{0, 0};
  if (thumb.LoadThumbnail(path, 256, &full)) {
    preview_->SetImage(&thumb);
    AddFact(QStringLiteral("Dimensions"), QString("%1 x %2").arg(full.cx).arg(full.cy));
    AddFact(QStringLiteral("Bit depth"), QString::number(thumb.GetBpp()));
  }
  AddFact(QStringLiteral("Modified"), Time(st.st_mtim.tv_sec));
  // The creation time comes in two 32-bit halves, which are joined into one 64-bit value before
  // conversion.
  FILETIME created;
  if (GetFileTimes(path, nullptr, &created, nullptr))
    AddFact(QStringLiteral("Created"),
            Time(FileTimeToTime64((static_cast<int64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime)));
  ST_ExifFacts exif;
  if (ReadExifFacts(path, exif))
    for (const auto& e : exif.items) AddFact(e.first, e.second);
  return true;
}

bool CPicFileInfoBar::ShowListFile(const CQVListFile* record, const WCHAR* folder) {
  if (!record) {
    ClearInfo();
    return false;
  }
  TStringW path(folder);
  // An empty folder adds no slash, which would otherwise turn the name into a path from the root.
  if (!path.IsEmpty()) path += u"/";
  path += record->m_strName;
  Begin(qv::QStr(record->GetDisplayText()));
  AddFact(QStringLiteral("Folder"), qv::QStr(folder));
  AddFact(QStringLiteral("Size"), Size(record->m_nSize));
  // The preview is the image the record already holds; without a valid one it stays empty, and
  // nothing is decoded for it.
  if (record->m_pImage && record->m_pImage->IsValid()) preview_->SetImage(record->m_pImage);
  if (record->m_info.nWidth > 0)
    AddFact(QStringLiteral("Dimensions"), QString("%1 x %2").arg(record->m_info.nWidth).arg(record->m_info.nHeight));
  AddFact(QStringLiteral("Modified"), Time(record->m_nModifyTime));
  AddFact(QStringLiteral("Created"), Time(record->m_nCreateTime));
  ST_ExifFacts exif;
  if (ReadExifFacts(path.c_str(), exif))
    for (const auto& e : exif.items) AddFact(e.first, e.second);
  return true;
}

void CPicFileInfoBar::ShowMultiItemInfo(const TStringList& paths) {
  int files = 0, folders = 0;
  // One pair serves all the folders and is not reset between them, so the file limit in WalkCount
  // covers the selection as a whole.
  std::pair<int64_t, int> total{0, 0};
  for (const TStringW& p : paths) {
    if (IsFolder(p.c_str())) {
      ++folders;
      int stop = 0;
      WalkFolder(p.c_str(), WalkCount, &total, true, &stop, false);
    } else if (IsFile(p.c_str())) {
      ++files;
      int64_t s = GetFileSizeByPath(p.c_str());
      total.first += s > 0 ? s : 0;
    }
  }
  Begin(QString("%1 %2").arg(files + folders).arg(qv::UiTr(QStringLiteral("items selected"))));
  AddFact(QStringLiteral("Files"), QString::number(files));
  // Without folders the row is dropped, while the files row above shows even a 0.
  AddFact(QStringLiteral("Folders"), folders ? QString::number(folders) : QString());
  AddFact(QStringLiteral("Total size"), Size(total.first));
}
