// CMainFrameSplit::ExportPieces: the export dialog, then every row of the
// file list written as pieces (Split) or as one cropped picture (Crop).
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "kximage/kximage.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "tools/editor/editor_text.h"
#include "tools/effects/dialogs/dlg_save_changes.h"
#include "tools/layout/split/dialog_bar_split.h"
#include "tools/layout/split/dlg_split_export.h"
#include "tools/layout/split/main_frame_split.h"
#include "tools/layout/split/split_bars.h"
#include "tools/layout/split/split_view.h"
#include "tools/shell/file_filters.h"

using editor::Q;
using editor::Tr;
using editor::W;

namespace {
// Gives title_yyyy-MM-dd_HH_mm_ss.ext in the output folder. The time uses underscores because
// Windows allows no colon in a file name.
QString StampedName(const QString& outDir, const QString& title, const QString& ext) {
  return outDir + QLatin1Char('/') + title + QLatin1Char('_') +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss")) + QLatin1Char('.') + ext;
}
}  // namespace

// Cuts pic in place and writes it as one file. False does not always mean an entry in the report:
// a cancelled question leaves the row with neither a written nor a failed file, which ExportPieces
// counts as not exported.
bool CMainFrameSplit::ExportCropRow(CKXImage& pic, const QString& path, bool current, const QString& outDir,
                                    DWORD type, const QString& ext, int quality, int rowCount,
                                    split::ST_WriteReport* report) {
  const int w = int(pic.GetWidth()), h = int(pic.GetHeight());
  // The current picture was cut in the view already; the others by the margins.
  const RECT r = current ? RECT{0, 0, w, h} : split::CropRectFromMargins(w, h, m_pView->m_margins);
  if (!split::CropTopDown(pic, r)) {
    report->Fail(path, Tr(u"The crop lies outside the picture"));
    return false;
  }
  const QString title = split::ExportTitle(path);
  QString target = outDir + QLatin1Char('/') + title + QLatin1Char('.') + ext;
  // Asks only while asking is on and the file exists. If the user ticks "don't ask", later rows
  // skip the question and follow m_bRenameOnExisting: stamped names when it is set, otherwise the
  // same path is written.
  if (m_bAskOnExisting && QFileInfo::exists(target)) {
    int choice = 0;
    bool dontAsk = false;
    if (!ShowDlgSaveChanges(this, &choice, &dontAsk)) return false;
    if (dontAsk) m_bAskOnExisting = 0;
    if (choice == 1) {
      // A single row lets the user type the name, while several rows get a time stamp so the
      // export is not stopped for each one.
      if (rowCount == 1) {
        const TStringW filter(W(ext + QStringLiteral(" |*.") + ext + QStringLiteral("|| ")));
        QString chosen;
        if (!ShowSaveFileDialog(this, Tr(u"Save"), filter.c_str(), outDir, QFileInfo(target).fileName(), 1, &chosen))
          return false;
        // Only the name is taken from the choice; folder and extension stay those of the export.
        // With ext png, "a.b.jpg" becomes "a.b.png".
        target = outDir + QLatin1Char('/') + QFileInfo(chosen).completeBaseName() + QLatin1Char('.') + ext;
      } else {
        target = StampedName(outDir, title, ext);
      }
      m_bRenameOnExisting = 1;
    }
  } else if (m_bRenameOnExisting && QFileInfo::exists(target)) {
    target = StampedName(outDir, title, ext);
  }
  QString reason;
  if (!split::WritePictureFile(pic, target, type, quality, &reason)) {
    report->Fail(target, reason);
    return false;
  }
  report->written << target;
  // The report collects the files of each row, but m_exportedFiles only those of the shown
  // picture, which are the ones OnEmail attaches.
  if (current) m_exportedFiles << target;
  return true;
}

// Shows one message for the whole export: the number of failures with the first one's reason, then
// the number of pictures that did not load with the first path. Nothing appears when both counts
// are zero.
void CMainFrameSplit::ShowExportFailures(const split::ST_WriteReport& report, int skipped, const QString& firstSkipped) {
  if (report.failed.isEmpty() && skipped == 0) return;
  QString text;
  if (!report.failed.isEmpty())
    text = Tr(u"%d files could not be written.").replace(QStringLiteral("%d"), QString::number(report.failed.size())) +
           QLatin1Char('\n') + report.failed.first() + QStringLiteral(": ") + report.firstReason;
  if (skipped > 0) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += Tr(u"%d pictures could not be loaded.").replace(QStringLiteral("%d"), QString::number(skipped)) +
            QLatin1Char('\n') + firstSkipped;
  }
  MyMessageBox(text, this, QVMB_INFO);
}

// Asks for the settings, then writes the list row by row and merges the row reports. The result
// speaks for the shown picture alone: other rows may fail and it is still true, but it is false if
// the shown picture is not among the rows.
bool CMainFrameSplit::ExportPieces() {
  if (!HasLayers()) return false;
  if (m_pListBar->GetCount() == 0) m_pListBar->AddFile(Q(m_pView->m_strCurrentPath.c_str()));
  // Cleared before the dialog, so after a cancel OnEmail finds no files and starts a new export.
  m_exportedFiles.clear();
  m_lastExport = split::ST_WriteReport();
  CDlgSplitExport dlg(this);
  const QString currentPath = Q(m_pView->m_strCurrentPath.c_str());
  dlg.m_strSourcePath = currentPath;
  if (dlg.DoModal() != qv::IDOK) return false;
  const QString outDir = dlg.m_strOutDir;
  const bool splitMode = m_pView->IsSplitMode();
  CDialogBarSplit* bar = m_pSettingsBar;
  CQVCanvas& canvas = m_pView->GetCanvas();
  const bool uniform = split::IsUniformGrid(canvas.GetWidth(), canvas.GetHeight(), bar->m_nRows, bar->m_nColumns,
                                            m_pView->m_fGridWidth, m_pView->m_fGridHeight);
  const int threads = split::PieceWriterThreads();
  const QStringList rows = m_pListBar->GetPaths();
  split::ST_WriteReport report;
  int skipped = 0;
  QString firstSkipped;
  bool currentOk = false, currentSeen = false;
  // Crop writes straight into the output folder, so it is made once here. Split makes a folder for
  // each picture below, and mkpath creates missing parents with it.
  if (!splitMode && !QDir().mkpath(outDir)) report.Fail(outDir, Tr(u"The folder could not be made"));
  for (const QString& path : rows) {
    const bool current = path == currentPath;
    CKXImage pic;
    if (current) {
      // The shown picture comes from the canvas, so its edits are exported; the other rows are
      // read from their files.
      pic.Copy(canvas.GetImageCanvas());
    } else if (!pic.LoadFile(W(path))) {
      pic.Destroy();
    }
    if (!pic.IsValid()) {
      if (skipped++ == 0) firstSkipped = path;
      continue;
    }
    DWORD type = 0;
    QString ext;
    // Resolved for each row, because type code 0 keeps the source's own format and the list may
    // mix formats.
    split::ResolveExportType(path, dlg.m_nTypeCode, &type, &ext);
    split::ST_WriteReport row;
    if (splitMode) {
      const split::ST_PieceGrid g = split::GridForPicture(int(pic.GetWidth()), int(pic.GetHeight()), uniform, bar->m_nRows,
                                                          bar->m_nColumns, m_pView->m_fGridWidth, m_pView->m_fGridHeight);
      const QString title = split::ExportTitle(path);
      const QString folder = outDir + QLatin1Char('/') + split::GridFolderName(title, g.rows, g.columns);
      if (!QDir().mkpath(folder)) {
        row.Fail(folder, Tr(u"The folder could not be made"));
      } else {
        split::WritePieces(pic, g, folder, title, ext, type, dlg.m_nQuality, threads, &row);
        if (current) m_exportedFiles << row.written;
      }
    } else if (QFileInfo(outDir).isDir()) {
      // Skipped when the output folder is missing, so its failure is reported once and not again
      // for each row.
      ExportCropRow(pic, path, current, outDir, type, ext, dlg.m_nQuality, int(rows.size()), &row);
    }
    if (current) {
      // If the shown picture is listed twice, both rows must succeed: true followed by a failed
      // row gives false. A row with no written file counts as failed too.
      currentOk = (currentSeen ? currentOk : true) && row.failed.isEmpty() && !row.written.isEmpty();
      currentSeen = true;
    }
    report.Merge(row);
  }
  m_lastExport = report;
  // Closing asks again until the shown picture's files are really there: an
  // export that failed to write them counts as none.
  m_bExported = currentOk ? 1 : 0;
  ShowExportFailures(report, skipped, firstSkipped);
  // One written file is enough to open the folder, even if other rows failed.
  if (dlg.m_bOpenFolder && !report.written.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(outDir));
  return currentOk;
}
