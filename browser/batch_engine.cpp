#include "browser/batch_engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <unistd.h>

#include "browser/batch_rename.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "foundation/pathfunc.h"
#include "kximage/kximage.h"
#include "kxuilib/controls/watermark_frame.h"
#include "kxuilib/lists/exif_info.h"
#include "kxuilib/shell/shell_browser.h"
#include "kxuilib/notices/progress.h"

namespace {

std::u16string W(const QString& s) { return s.toStdU16String(); }

const char* const kExt[] = {"jpg", "webp", "png", "bmp", "gif"};
const DWORD kType[] = {CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_WEBP, CXIMAGE_FORMAT_PNG, CXIMAGE_FORMAT_BMP,
                       CXIMAGE_FORMAT_GIF};

// The first free "title~N.ext" beside path when path is taken.
QString UniquePath(const QString& path) {
  if (!QFileInfo::exists(path)) return path;
  const QFileInfo fi(path);
  const QString title = fi.completeBaseName(), suffix = fi.suffix(), dir = fi.absolutePath();
  for (int n = 1;; ++n) {
    const QString p = dir + QLatin1Char('/') + title + QStringLiteral("~%1").arg(n) +
                      (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    if (!QFileInfo::exists(p)) return p;
  }
}

}  // namespace

CBatchEngine::CBatchEngine(CPictureListView* list) : m_pList(list) {}

CBatchEngine::~CBatchEngine() { Stop(); }

void CBatchEngine::Stop() {
  m_runner.Stop();
  if (m_pWaitLoop) m_pWaitLoop->quit();
}

bool CBatchEngine::WaitFinished(int timeoutMs) {
  if (!m_bDone.load()) {
    // The run's end arrives as a call on this thread and ends the loop.
    QEventLoop wait;
    QTimer::singleShot(timeoutMs, &wait, &QEventLoop::quit);
    m_pWaitLoop = &wait;
    if (!m_bDone.load()) wait.exec();
    m_pWaitLoop = nullptr;
    if (!m_bDone.load()) return false;
  }
  QCoreApplication::processEvents();
  return true;
}

void CBatchEngine::StartBatchTask(const QString& command, const QString& extra) {
  Stop();
  m_strCommand = command;
  m_strExtra = extra;
  m_callback = nullptr;
  StartWorker();
}

void CBatchEngine::StartBatchWithCallback(BatchFileCallback callback) {
  Stop();
  m_callback = callback;
  StartWorker();
}

// The selection is read here, on the list's thread; the worker only walks
// the paths it was given.
void CBatchEngine::StartWorker() {
  m_items.clear();
  m_strCurFolder = QDir::cleanPath(QString::fromStdU16String(m_pList->GetCurrentFolder().c_str()));
  m_strFilter = QString::fromStdU16String(CQVPicListView::GetPictureFilter());
  const int folders = m_pList->GetFolderCount();
  for (int i = m_pList->GetNextSelectItem(-1); i >= 0; i = m_pList->GetNextSelectItem(i))
    m_items.push_back({i, QString::fromStdU16String(m_pList->GetItemFullFileName(i).c_str()), i < folders});
  if (m_items.empty()) {
    const int hover = m_pList->GetHoverItem(false, true);
    if (hover >= 0)
      m_items.push_back({hover, QString::fromStdU16String(m_pList->GetItemFullFileName(hover).c_str()),
                         hover < folders});
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result = ST_BatchResult();
  }
  m_bStop = false;
  m_bDone = false;
  m_pList->SetBatchRunning(true);
  CDlgProgress* progress = theShowsApp ? theShowsApp->m_pProgress : nullptr;
  if (progress) {
    progress->SetStopFlag(&m_bStop);
    progress->ShowBusy(true, ShowsTr(u"Batch task is running").toStdU16String().c_str());
  }
  m_runner.Start([this](qvwork::CWorkRun& run) {
    run.SetStopHook([this] { m_bStop = true; });
    WorkerProc();
    run.Deliver([this] {
      if (m_pWaitLoop) m_pWaitLoop->quit();
    });
  });
}

bool CBatchEngine::IsPicture(const QString& path) const {
  const QString name = QFileInfo(path).fileName();
  return MatchWildcardList(m_strFilter.toStdU16String().c_str(), name.toStdU16String().c_str());
}

// Pictures below folder at every depth, sorted, leaving out the run's own
// output folder (a run never reads what it writes).
void CBatchEngine::CollectFolder(const QString& folder, QStringList& files) {
  QDir dir(folder);
  const QString out = QDir::cleanPath(m_strOutputFolder);
  for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                               QDir::Name | QDir::DirsLast)) {
    if (m_bStop.load()) return;
    if (fi.isDir()) {
      if (fi.isSymLink()) continue;
      if (!out.isEmpty() && QDir::cleanPath(fi.absoluteFilePath()) == out) continue;
      CollectFolder(fi.absoluteFilePath(), files);
    } else if (fi.size() > 0 && IsPicture(fi.fileName())) {
      files << fi.absoluteFilePath();
    }
  }
}

int CBatchEngine::CountFiles() {
  int total = 0;
  for (const Item& item : m_items) {
    if (m_bStop.load()) break;
    if (item.folder) {
      QStringList files;
      CollectFolder(item.path, files);
      total += files.size();
    } else {
      ++total;
    }
  }
  return total;
}

void CBatchEngine::WorkerProc() {
  CDlgProgress* progress = theShowsApp ? theShowsApp->m_pProgress : nullptr;
  WaitProgressEvent();
  if (theShowsApp) theShowsApp->m_nBatchStartTime = QDateTime::currentSecsSinceEpoch();
  const int total = CountFiles();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result.nTotal = total;
  }
  if (progress) progress->SetRange(0, std::max(1, total));
  for (const Item& item : m_items) {
    if (m_bStop.load()) break;
    ProcessItem(item);
  }
  const bool stopped = m_bStop.load();
  if (!stopped) {
    if (progress) progress->SetPos(total);
    if (m_callback) (this->*m_callback)(-1, QString());
  }
  int succeeded;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result.bStopped = stopped;
    succeeded = m_result.nSucceeded;
  }
  CPictureListView* list = m_pList;
  QMetaObject::invokeMethod(
      list,
      [list] {
        list->SetBatchRunning(false);
        list->ClearImageCache(-1);
      },
      Qt::QueuedConnection);
  if (gpMainFrame) gpMainFrame->PostMessage(WM_QV_BATCH_FINISHED, static_cast<WPARAM>(succeeded), 0);
  m_callback = nullptr;
  m_bStop = true;
  m_bDone = true;
}

void CBatchEngine::ProcessItem(const Item& item) {
  m_bUpdateIcon = true;
  m_bDeselect = true;
  if (item.folder) {
    QStringList files;
    CollectFolder(item.path, files);
    for (const QString& f : files) {
      if (m_bStop.load()) break;
      ProcessFile(-1, f);
    }
  } else {
    ProcessFile(item.index, item.path);
  }
  const int index = item.index;
  const bool deselect = m_bDeselect, update = m_bUpdateIcon;
  CPictureListView* list = m_pList;
  QMetaObject::invokeMethod(
      list,
      [list, index, deselect, update] {
        // The list refuses changes to its items while a run goes.
        if (index < 0 || index >= list->GetItemCount()) return;
        if (deselect) list->SelectItem(index, false);
        if (update) list->UpdateItemIcon(index, true);
        list->viewport()->update();
      },
      Qt::QueuedConnection);
}

bool CBatchEngine::ProcessFile(int index, const QString& path) {
  if (!IsPicture(path)) return false;
  CDlgProgress* progress = theShowsApp ? theShowsApp->m_pProgress : nullptr;
  int processed;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    processed = m_result.nProcessed;
  }
  if (progress) {
    progress->SetPos(processed);
    progress->SetText(QFileInfo(path).fileName().toStdU16String().c_str());
  }
  m_strReason.clear();
  m_bSkipped = false;
  const bool ok = m_callback ? (this->*m_callback)(index, path) : RunBatchProcessor(m_strCommand, path, path, m_strExtra);
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_result.nProcessed;
  if (m_bSkipped) {
    ++m_result.nSkipped;
  } else if (ok) {
    ++m_result.nSucceeded;
  } else {
    if (m_result.nFailed++ == 0) {
      m_result.strFirstFailed = path;
      m_result.strFirstReason = m_strReason.isEmpty() ? ShowsTr(u"failed") : m_strReason;
    }
  }
  return ok;
}

// Each value is an argument of its own: a path with blanks or quotes stays
// one path, and nothing goes through a shell.
bool CBatchEngine::RunBatchProcessor(const QString& command, const QString& input, const QString& output,
                                     const QString& extra) {
  QString program = m_strBatchProgram;
  if (program.isEmpty()) {
    const QString folder = theShowsApp && !theShowsApp->m_strProgramFolder.IsEmpty()
                               ? QString::fromStdU16String(theShowsApp->m_strProgramFolder.c_str())
                               : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    program = QDir::cleanPath(folder + QStringLiteral("/QVBatchX64"));
  }
  QStringList args{command, input, output};
  args << extra.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QProcess proc;
  proc.setProgram(program);
  proc.setArguments(args);
  proc.setWorkingDirectory(QFileInfo(program).absolutePath());
  proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc.setStandardOutputFile(QProcess::nullDevice());
  proc.start();
  if (!proc.waitForStarted(-1)) {
    m_strReason = ShowsTr(u"the batch processor did not start");
    return false;
  }
  proc.waitForFinished(-1);
  if (proc.exitStatus() != QProcess::NormalExit) {
    m_strReason = ShowsTr(u"the batch processor crashed");
    return false;
  }
  if (proc.exitCode() != 0) {
    m_strReason = ShowsTr(u"the batch processor's exit code %1").arg(proc.exitCode());
    return false;
  }
  return true;
}

bool CBatchEngine::SaveConvertedPicture(const QString& input, const QString& output, ST_BatchConvertParam& param) {
  CKXImage pic;
  if (!pic.LoadFile(W(input).c_str())) {
    m_strReason = ShowsTr(u"not loaded");
    return false;
  }
  if (param.bLimit) pic.ResampleInFrame(param.nMaxWidth, param.nMaxHeight, true);
  if (param.bRemoveMetadata) pic.DestoryMetadata();
  const int ft = (param.nFileType >= 0 && param.nFileType <= 4) ? param.nFileType : 0;
  if (ft == 0 || ft == 1) {
    int q = param.nQuality;
    if (q <= 0) {
      const int m = static_cast<int>(std::max(pic.GetWidth(), pic.GetHeight()));
      q = m >= 2560 ? 90 : m >= 1600 ? 80 : m >= 800 ? 70 : 60;
      const int own = pic.GetJpegQuality();
      if (own > 0) q = std::min(q, own);
    }
    if (q < 100) pic.SetJpegQuality(static_cast<BYTE>(q));
  }
  const QString folder = QFileInfo(output).absolutePath();
  if (!QDir().mkpath(folder)) {
    m_strReason = ShowsTr(u"the output folder cannot be made");
    return false;
  }
  // The picture library writes beside the target and puts the file in its
  // place only once complete: a failed save leaves whatever was there.
  if (!pic.SaveFile(W(output).c_str(), kType[ft])) {
    m_strReason = ShowsTr(u"not saved");
    return false;
  }
  param.nSizeBefore += QFileInfo(input).size();
  param.nSizeAfter += QFileInfo(output).size();
  ++param.nCount;
  return true;
}

QString CBatchEngine::SubPath(const QString& inputFolder) const {
  const QString in = QDir::cleanPath(inputFolder);
  if (in.startsWith(m_strCurFolder + QLatin1Char('/'))) return in.mid(m_strCurFolder.size());
  return QString();
}

bool CBatchEngine::OnBatchConvertFile(int index, const QString& path) {
  (void)index;
  if (path.isEmpty()) {
    if (!m_strOutputFolder.isEmpty()) {
      CPictureListView* list = m_pList;
      const std::u16string out = W(m_strOutputFolder);
      // The list shows a new output folder and refreshes an existing one.
      QMetaObject::invokeMethod(
          list,
          [list, out] {
            if (!list->UpdateSubFolderIcon(out.c_str(), true)) list->Refresh(0);
          },
          Qt::QueuedConnection);
    }
    return true;
  }
  m_bUpdateIcon = false;
  const int ft = (m_convert.nFileType >= 0 && m_convert.nFileType <= 4) ? m_convert.nFileType : 0;
  const QString output = ConvertOutputPath(path, ft);
  return !output.isEmpty() && SaveConvertedPicture(path, output, m_convert);
}

// Beside the input ("Overwrite original file") or below the output folder
// with its sub-path; empty, with the reason, when that would be the input.
QString CBatchEngine::ConvertOutputPath(const QString& path, int ft) {
  const QFileInfo fi(path);
  const QString title = fi.completeBaseName();
  QString output;
  if (m_convert.nOutputType == 1) {
    output = fi.absolutePath() + QLatin1Char('/') + title + QLatin1Char('.') + kExt[ft];
    // Only the input itself is written over (the user chose and confirmed
    // that); another file of that name is kept.
    if (QDir::cleanPath(output) != QDir::cleanPath(fi.absoluteFilePath())) output = UniquePath(output);
    return output;
  }
  output = QDir::cleanPath(m_strOutputFolder + SubPath(fi.absolutePath())) + QLatin1Char('/') + title +
           QLatin1Char('.') + kExt[ft];
  if (QDir::cleanPath(output) == QDir::cleanPath(fi.absoluteFilePath())) {
    m_strReason = ShowsTr(u"the output is the input");
    return QString();
  }
  return UniquePath(output);
}

ST_BatchResult CBatchEngine::GetResult() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_result;
}

QString CBatchEngine::FailureSummary() const {
  const ST_BatchResult r = GetResult();
  QString text;
  if (r.nSkipped > 0) text += QStringLiteral("\n%1 : %2").arg(ShowsTr(u"Skipped files")).arg(r.nSkipped);
  if (r.nFailed > 0)
    text += QStringLiteral("\n%1 : %2\n%3 : %4")
                .arg(ShowsTr(u"Failed files"), QString::number(r.nFailed), r.strFirstFailed, r.strFirstReason);
  return text;
}

// Renames one selected file by the rename pattern; files inside selected
// folders are left as they are and reported as skipped.
bool CBatchEngine::OnBatchRenameFile(int index, const QString& path) {
  if (path.isEmpty()) return true;
  if (index < 0) {
    m_bSkipped = true;
    return false;
  }
  m_bUpdateIcon = false;
  const QString name = QFileInfo(path).fileName();
  if (gBatchRenameMethod.m_setGiven.contains(name)) {
    // Already renamed in this run (a name it gave earlier).
    m_bSkipped = true;
    return false;
  }
  QString target;
  if (!gBatchRenameMethod.BuildNewName(path, target, &m_strReason)) return false;
  if (target == path) {
    gBatchRenameMethod.m_setGiven.insert(name);
    return true;
  }
  target = UniquePath(target);
  // link + unlink: never replaces a file that appeared meanwhile.
  if (::link(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
    if (!QFile::rename(path, target)) {
      m_strReason = ShowsTr(u"not renamed");
      return false;
    }
  } else {
    ::unlink(QFile::encodeName(path).constData());
  }
  const QString newName = QFileInfo(target).fileName();
  gBatchRenameMethod.m_setGiven.insert(newName);
  CPictureListView* list = m_pList;
  QMetaObject::invokeMethod(
      list, [list, index, newName] { 
        list->GetShellBrowser().SetItemName(index, newName.toStdU16String().c_str());
        list->viewport()->update();
       },
      Qt::QueuedConnection);
  return true;
}

// Copies or moves a picture into a folder of its shooting month or of its
// size below the output folder; a taken name gets "~1" and so on.
bool CBatchEngine::OnBatchOrganizeFile(int index, const QString& path) {
  (void)index;
  if (path.isEmpty()) {
    PostListRefresh();
    return true;
  }
  m_bUpdateIcon = false;
  QString dest = QDir::cleanPath(m_strOutputFolder);
  if (m_nOrganizeKind == 1) {
    CKXImage pic;
    if (!pic.LoadFile(W(path).c_str())) {
      m_strReason = ShowsTr(u"not loaded");
      return false;
    }
    dest += QStringLiteral("/%1x%2").arg(pic.GetWidth()).arg(pic.GetHeight());
  } else {
    int64_t when = 0;
    if (!GetPhotoDateEx(W(path).c_str(), when)) {
      m_strReason = ShowsTr(u"no shooting date");
      return false;
    }
    dest += QDateTime::fromSecsSinceEpoch(when, Qt::UTC).toString(QStringLiteral("/yyyy/MM"));
  }
  if (!QDir().mkpath(dest)) {
    m_strReason = ShowsTr(u"the output folder cannot be made");
    return false;
  }
  const QString target = UniquePath(dest + QLatin1Char('/') + QFileInfo(path).fileName());
  if (m_nOrganizeTransfer == 1) {
    if (QFile::rename(path, target)) return true;
    // Another file system: copy, and remove the original only once the copy is whole.
    if (QFile::copy(path, target) && QFileInfo(target).size() == QFileInfo(path).size()) {
      if (QFile::remove(path)) return true;
      QFile::remove(target);
    } else {
      QFile::remove(target);
    }
    m_strReason = ShowsTr(u"not moved");
    return false;
  }
  if (!QFile::copy(path, target)) {
    QFile::remove(target);
    m_strReason = ShowsTr(u"not copied");
    return false;
  }
  return true;
}

// The list reads its folder again (new files of the run).
void CBatchEngine::PostListRefresh() {
  CPictureListView* list = m_pList;
  QMetaObject::invokeMethod(list, [list] { list->Refresh(0); }, Qt::QueuedConnection);
}

// The list shows a new output folder and refreshes an existing one; then
// the current folder is read again for new files.
void CBatchEngine::RefreshOutputFolder(bool showNew) {
  CPictureListView* list = m_pList;
  const std::u16string out = W(m_strOutputFolder);
  QMetaObject::invokeMethod(
      list,
      [list, out, showNew] {
        if (!out.empty() && list->UpdateSubFolderIcon(out.c_str(), true)) return;
        if (showNew || !out.empty()) list->Refresh(0);
      },
      Qt::QueuedConnection);
}

// Optimise: convert into JPEG or WebP; a test run writes each file to one
// temporary file, measures it and deletes it, and keeps the items selected.
bool CBatchEngine::OnBatchOptimizeFile(int index, const QString& path) {
  (void)index;
  if (path.isEmpty()) {
    if (m_fnOptimizeReport) {
      // Shown on the list's thread; the worker waits for it unless the run
      // is being stopped (the window thread then waits for the worker).
      auto closed = std::make_shared<std::atomic<bool>>(false);
      const ST_BatchConvertParam totals = m_convert;
      auto report = m_fnOptimizeReport;
      QMetaObject::invokeMethod(
          m_pList,
          [report, totals, closed] {
            report(totals);
            *closed = true;
          },
          Qt::QueuedConnection);
      while (!closed->load() && !m_bStop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!m_convert.bTest) RefreshOutputFolder(false);
    return true;
  }
  m_bUpdateIcon = false;
  const int ft = m_convert.nFileType == 1 ? 1 : 0;
  const QFileInfo fi(path);
  if (m_convert.bTest) {
    m_bDeselect = false;
    const QString temp = QDir::tempPath() + QStringLiteral("/_QVOptimized_%1.%2").arg(QCoreApplication::applicationPid()).arg(kExt[ft]);
    ST_BatchConvertParam param = m_convert;
    param.nFileType = ft;
    const bool ok = SaveConvertedPicture(path, temp, param);
    QFile::remove(temp);
    m_convert.nCount = param.nCount;
    m_convert.nSizeBefore = param.nSizeBefore;
    m_convert.nSizeAfter = param.nSizeAfter;
    return ok;
  }
  const QString output = ConvertOutputPath(path, ft);
  if (output.isEmpty()) return false;
  ST_BatchConvertParam param = m_convert;
  param.nFileType = ft;
  const bool ok = SaveConvertedPicture(path, output, param);
  m_convert.nCount = param.nCount;
  m_convert.nSizeBefore = param.nSizeBefore;
  m_convert.nSizeAfter = param.nSizeAfter;
  return ok;
}

// Multi-size output: one fitted copy per size entry, each in a folder named
// by the size; files from selected sub-folders keep their sub-path below it,
// so equal names from different folders never meet.
bool CBatchEngine::OnBatchMultiSizeFile(int index, const QString& path) {
  (void)index;
  if (path.isEmpty()) {
    RefreshOutputFolder(true);
    return true;
  }
  m_bUpdateIcon = false;
  const int ft = (m_nMultiSizeFileType >= 0 && m_nMultiSizeFileType <= 4) ? m_nMultiSizeFileType : 0;
  const QFileInfo fi(path);
  const QString sub = SubPath(fi.absolutePath());
  bool all = !m_multiSize.empty();
  QString reason;
  for (const auto& kv : m_multiSize) {
    const ST_MultiSizeEntry& e = kv.second;
    ST_BatchConvertParam param;
    param.nFileType = ft;
    param.bRemoveMetadata = true;
    // 0 is automatic: no bound in that direction.
    param.bLimit = e.nWidth > 0 || e.nHeight > 0;
    param.nMaxWidth = e.nWidth > 0 ? e.nWidth : 1 << 30;
    param.nMaxHeight = e.nHeight > 0 ? e.nHeight : 1 << 30;
    param.nQuality = e.nQuality;
    const QString sizeFolder =
        param.bLimit ? QStringLiteral("%1x%2").arg(e.nWidth).arg(e.nHeight) : QStringLiteral("_x_");
    const QString output = UniquePath(QDir::cleanPath(m_strOutputFolder + QLatin1Char('/') + sizeFolder + sub) +
                                      QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('.') + kExt[ft]);
    if (!SaveConvertedPicture(path, output, param)) {
      all = false;
      if (reason.isEmpty()) reason = m_strReason;
    }
  }
  if (!all) m_strReason = reason.isEmpty() ? ShowsTr(u"no size to write") : reason;
  return all;
}

// Save as: the picture in the chosen format beside itself; a taken name
// gets "~1", so no file is ever replaced.
bool CBatchEngine::OnBatchSaveAsFile(int index, const QString& path) {
  (void)index;
  if (path.isEmpty()) {
    PostListRefresh();
    return true;
  }
  m_bUpdateIcon = false;
  static const struct {
    const char* name;
    DWORD type;
  } kTypes[] = {{"JPG", CXIMAGE_FORMAT_JPG}, {"WebP", CXIMAGE_FORMAT_WEBP}, {"PNG", CXIMAGE_FORMAT_PNG}, {"BMP", CXIMAGE_FORMAT_BMP}};
  DWORD type = 0;
  for (const auto& t : kTypes)
    if (m_strSaveAsExt.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) type = t.type;
  if (!type) {
    m_strReason = ShowsTr(u"not saved");
    return false;
  }
  CKXImage pic;
  if (!pic.LoadFile(W(path).c_str())) {
    m_strReason = ShowsTr(u"not loaded");
    return false;
  }
  const QFileInfo fi(path);
  const QString output =
      UniquePath(fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('.') + m_strSaveAsExt.toLower());
  if (!pic.SaveFile(W(output).c_str(), type)) {
    m_strReason = ShowsTr(u"not saved");
    return false;
  }
  return true;
}

// Colour: brightness/contrast and hue/saturation in place.
bool CBatchEngine::OnBatchColorFile(int index, const QString& path) {
  (void)index;
  if (path.isEmpty()) return true;
  const DWORD type = CxImage::GetTypeFromFileName(W(path).c_str());
  CKXImage pic;
  if (!pic.LoadFile(W(path).c_str())) {
    m_strReason = ShowsTr(u"not loaded");
    return false;
  }
  if (m_nBrightness || m_nContrast) pic.EffectBrightnessContrast(m_nBrightness, m_nContrast);
  if (m_nSaturation || m_nHue) pic.EffectHueSaturation(m_nHue, m_nSaturation);
  if (!pic.SaveFile(W(path).c_str(), type)) {
    m_strReason = ShowsTr(u"not saved");
    return false;
  }
  return true;
}

// Watermark: the editor's text drawn onto the picture, in place.
bool CBatchEngine::OnBatchWatermarkFile(int index, const QString& path) {
  (void)index;
  if (path.isEmpty()) return true;
  CKXImage pic;
  if (!pic.LoadFile(W(path).c_str())) {
    m_strReason = ShowsTr(u"not loaded");
    return false;
  }
  if (!GenerateWaterMarkFile(pic, m_strWatermark)) {
    m_strReason = ShowsTr(u"the watermark cannot be drawn");
    return false;
  }
  if (!pic.Save(W(path).c_str(), 0)) {
    m_strReason = ShowsTr(u"not saved");
    return false;
  }
  return true;
}

// Cosmetology through the batch processor, the ticked steps as a mask.
bool CBatchEngine::OnBatchCosmetFile(int index, const QString& path) {
  (void)index;
  if (path.isEmpty()) return true;
  const int mask = (m_bSkinSanding ? 1 : 0) | (m_bAdjustLight ? 2 : 0) | (m_bFaceLift ? 4 : 0) | (m_bEyeEnlarge ? 8 : 0);
  return RunBatchProcessor(QStringLiteral("AutoCosmet"), path, path, QString::number(mask));
}
