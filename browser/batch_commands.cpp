// The Batch menu's commands: each checks there is something to work on,
// shows its options, asks before pictures change and starts the engine.
#include <QCoreApplication>
#include <QCursor>
#include <QDir>

#include <QFileInfo>

#include "browser/batch_commands.h"
#include "browser/batch_dialogs.h"
#include "browser/batch_effect_dialogs.h"
#include "browser/batch_output_dialogs.h"
#include "browser/viewer/pic_full_wnd.h"
#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "kxuilib/controls/watermark_frame.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "browser/batch_engine.h"
#include "browser/batch_rename.h"
#include "browser/list/list_ids.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "kxuilib/notices/popup_notify.h"
#include "platform/ui/msg_box.h"

namespace {

// Any selected item will do, a folder included, since the search starts before index 0; with
// nothing selected, the file under the pointer counts. On failure the user has already been told
// by a notice at the pointer, so callers just return.
bool CheckBatchSelection(CPictureListView* list) {
  if (list->GetNextSelectItem(-1) >= 0 || list->IsHoverItemFile(true)) return true;
  const QPoint at = QCursor::pos();
  PopupNotifyWnd(ShowsTr(u"Please select a picture file"), 2, theShowsApp ? theShowsApp->m_hIcon : QIcon(), &at);
  return false;
}

// The sentence goes through ShowsTr here, so callers pass the untranslated text, without the
// exclamation mark that is added along with the question on the second line.
bool ConfirmFiles(QWidget* parent, const char16_t* what) {
  const QString text = QStringLiteral("%1!\n%2").arg(ShowsTr(what), ShowsTr(u"Do you want to continue ?"));
  return qv::UiMessageBox(parent, text, ShowsTr(u"Batch"), qv::MB_YESNO | qv::MB_ICONWARNING) != qv::IDNO;
}

bool ConfirmModifyFiles(QWidget* parent) { return ConfirmFiles(parent, u"This operation will modify your files"); }
bool ConfirmRenameFiles(QWidget* parent) { return ConfirmFiles(parent, u"This operation will rename your files"); }

// Keeps a run from reading its own output folder when it is a selected
// sub-folder of the current one.
void DeselectOutputFolderItem(CPictureListView* list, const QString& output) {
  // Both paths are cleaned first, so a trailing slash or a ".." in either one cannot spoil the
  // comparisons below.
  const QString current = QDir::cleanPath(QString::fromStdU16String(list->GetCurrentFolder().c_str()));
  const QString out = QDir::cleanPath(output);
  // The added slash makes this a test on whole folder names: with /pics open, /pics/out passes but
  // /pics2 does not.
  if (out != current && !out.startsWith(current + QLatin1Char('/'))) return;
  // Folders take the indexes from 0 to GetFolderCount() - 1 and files follow them, so this loop
  // looks at folders only.
  for (int i = 0; i < list->GetFolderCount(); ++i) {
    if (QDir::cleanPath(QString::fromStdU16String(list->GetItemFullFileName(i).c_str())) == out &&
        list->GetItemState(i) & QVLS_SELECTED) {
      list->SelectItem(i, false);
      return;
    }
  }
}

// Right after a start: when the run writes into a folder inside the current
// one, a notice points at that folder's item.
void ShowOutputFolderNotice(CPictureListView* list, const QString& output) {
  // The same inside-the-current-folder test as in DeselectOutputFolderItem; an output folder
  // elsewhere has no item here to point at.
  const QString current = QDir::cleanPath(QString::fromStdU16String(list->GetCurrentFolder().c_str()));
  const QString out = QDir::cleanPath(output);
  if (out != current && !out.startsWith(current + QLatin1Char('/'))) return;
  const QString name = QFileInfo(out).fileName();
  for (int i = 0; i < list->GetFolderCount(); ++i) {
    if (QFileInfo(QString::fromStdU16String(list->GetItemFullFileName(i).c_str())).fileName() != name) continue;
    // Scroll first, then ask for the rectangle: scrolling moves the item, and the notice would
    // otherwise point at its former place.
    list->EnsureVisible(i, true);
    const QRect r = list->GetItemRect(i);
    // The item's rectangle is in viewport coordinates, while the notice is placed in screen
    // coordinates, like the pointer position in CheckBatchSelection.
    const QPoint at = list->viewport()->mapToGlobal(r.bottomLeft());
    PopupNotifyWnd(QStringLiteral("%1\r\n\"%2\"").arg(ShowsTr(u"Output Folder"), name), 5,
                   theShowsApp ? theShowsApp->m_hIcon : QIcon(), &at);
    return;
  }
}

// The picture dialogs preview on: the first selected file, else the one
// under the pointer; empty when neither is a file.
QString SamplePicture(CPictureListView* list) {
  // Starting from the last folder's index skips selected folders: with 3 folders the search begins
  // after index 2, so the first possible hit is file 3.
  int i = list->GetNextSelectItem(list->GetFolderCount() - 1);
  if (i < 0) i = list->GetHoverItem(false, true);
  // This catches a hovered folder and also "nothing found": -1 is below the folder count even when
  // that count is 0.
  if (i < list->GetFolderCount()) return QString();
  const QString path = QString::fromStdU16String(list->GetItemFullFileName(i).c_str());
  return QFileInfo(path).isFile() ? path : QString();
}

// For dialogs that need some picture to preview on: the sample in the data folder stands in when
// neither the selection nor the pointer gives a file.
QString SampleOrDefault(CPictureListView* list) {
  const QString s = SamplePicture(list);
  return s.isEmpty() ? BatchDataFile(u"Sample/Sample.webp") : s;
}

}  // namespace

// A file in the user's data folder wins over the one in the program's Data folder. The second path
// is returned without checking that it exists, so callers must cope with a missing file.
QString BatchDataFile(const char16_t* relative) {
  const QString user = QString::fromStdU16String(GetQVDataFolder(relative).c_str());
  if (QFileInfo(user).isFile()) return user;
  // Falls back to the executable's own folder when there is no application object or it has no
  // program folder set.
  const QString folder = theShowsApp && !theShowsApp->m_strProgramFolder.IsEmpty()
                             ? QString::fromStdU16String(theShowsApp->m_strProgramFolder.c_str())
                             : QCoreApplication::applicationDirPath();
  return QDir::cleanPath(folder + QStringLiteral("/Data/") + QString::fromStdU16String(relative));
}

// Loads the rename and import settings, then ties the menu ids to handlers. A handler returns at
// the first refusal, so a cancelled dialog never leads to the question about changing files.
// Whatever a run needs must be in m_pBatch before the StartBatch call.
void CPictureListView::RegisterBatchCommands() {
  gBatchRenameMethod.LoadSetting();
  m_importRule.Load(theCfg);
  // A function rather than a stored pointer, so gpMainFrame is read when a command runs, not when
  // the commands are registered.
  auto frame = [] { return static_cast<QWidget*>(gpMainFrame); };
  // Shared by the commands without options: they have no dialog, so the question follows the
  // selection check directly and the extra text stays empty.
  auto word = [this, frame](const char* command) {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this) || !ConfirmModifyFiles(frame())) return;
    m_pBatch->StartBatchTask(QString::fromLatin1(command), QString());
  };
  OnCommand(ID_BATCH_GRAY, [word] { word("GrayScale"); });
  OnCommand(ID_BATCH_AUTO_LEVEL, [word] { word("AutoLevel"); });
  OnCommand(ID_BATCH_AUTO_CONTRAST, [word] { word("AutoControst"); });
  OnCommand(ID_BATCH_ROTATE, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    CDlgBatchRotate dlg(SampleOrDefault(this), frame());
    if (dlg.DoModal() != qv::IDOK || !ConfirmModifyFiles(frame())) return;
    m_pBatch->StartBatchTask(dlg.m_strCommand, dlg.m_strExtra);
  });
  OnCommand(ID_BATCH_CONVERT, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    const QString current = QDir::cleanPath(QString::fromStdU16String(GetCurrentFolder().c_str()));
    CDlgBatchConvert dlg(m_pBatch->m_convert, m_pBatch->m_strOutputFolder, current, frame());
    if (dlg.DoModal() != qv::IDOK) return;
    // Only output type 0 writes to the output folder. With /pics open, type 0 into /pics/out
    // starts without a question; type 0 into /pics itself, or any other type, asks first.
    const bool intoOther =
        m_pBatch->m_convert.nOutputType == 0 && QDir::cleanPath(m_pBatch->m_strOutputFolder) != current;
    if (!intoOther && !ConfirmModifyFiles(frame())) return;
    DeselectOutputFolderItem(this, m_pBatch->m_strOutputFolder);
    // m_convert outlives the run and is shared with the optimize command, so without this reset
    // the totals would carry over from the run before.
    m_pBatch->m_convert.nCount = 0;
    m_pBatch->m_convert.nSizeBefore = m_pBatch->m_convert.nSizeAfter = 0;
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchConvertFile);
    if (m_pBatch->m_convert.nOutputType == 0) ShowOutputFolderNotice(this, m_pBatch->m_strOutputFolder);
  });
  OnCommand(ID_BATCH_OPTIMIZE, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    const QString current = QDir::cleanPath(QString::fromStdU16String(GetCurrentFolder().c_str()));
    CDlgOptimize dlg(m_pBatch->m_convert, m_pBatch->m_strOutputFolder, current, frame());
    if (dlg.DoModal() != qv::IDOK) return;
    // A test run skips the question, the deselection and the output folder notice.
    const bool test = m_pBatch->m_convert.bTest;
    const bool intoOther =
        m_pBatch->m_convert.nOutputType == 0 && QDir::cleanPath(m_pBatch->m_strOutputFolder) != current;
    if (!test && !intoOther && !ConfirmModifyFiles(frame())) return;
    if (!test) DeselectOutputFolderItem(this, m_pBatch->m_strOutputFolder);
    m_pBatch->m_convert.nCount = 0;
    m_pBatch->m_convert.nSizeBefore = m_pBatch->m_convert.nSizeAfter = 0;
    // Set before the start, so it is in place whenever the engine reports. It captures only the
    // frame getter, because this handler's locals may be gone by then.
    m_pBatch->m_fnOptimizeReport = [frame](const ST_BatchConvertParam& totals) {
      CDlgOptimizeReport report(totals, frame());
      report.DoModal();
    };
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchOptimizeFile);
    if (!test && m_pBatch->m_convert.nOutputType == 0) ShowOutputFolderNotice(this, m_pBatch->m_strOutputFolder);
  });
  OnCommand(ID_BATCH_MULTI_SIZE, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    const QString current = QDir::cleanPath(QString::fromStdU16String(GetCurrentFolder().c_str()));
    CDlgBatchMultiSizeOutput dlg(current, frame());
    if (dlg.DoModal() != qv::IDOK) return;
    if (dlg.m_strOutputFolder == current && !ConfirmModifyFiles(frame())) return;
    // Copied only after the dialog and the question, so backing out leaves the engine as it was.
    // The output folder is the same member that convert, optimize and organize use, so a choice
    // made here shows up in their next run or dialog.
    m_pBatch->m_strOutputFolder = dlg.m_strOutputFolder;
    m_pBatch->m_multiSize = dlg.m_list;
    m_pBatch->m_nMultiSizeFileType = dlg.m_nFileType;
    DeselectOutputFolderItem(this, dlg.m_strOutputFolder);
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchMultiSizeFile);
    ShowOutputFolderNotice(this, dlg.m_strOutputFolder);
  });
  OnCommand(ID_BATCH_COLOR, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    CDlgBatchColor dlg(SampleOrDefault(this), frame());
    if (dlg.DoModal() != qv::IDOK) return;
    const int* v = dlg.m_nValue;
    // Four zeros change nothing, so the files are neither asked about nor rewritten.
    if (!v[0] && !v[1] && !v[2] && !v[3]) return;
    if (!ConfirmModifyFiles(frame())) return;
    m_pBatch->m_nBrightness = v[0];
    m_pBatch->m_nContrast = v[1];
    m_pBatch->m_nSaturation = v[2];
    m_pBatch->m_nHue = v[3];
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchColorFile);
  });
  OnCommand(ID_BATCH_COSMET, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    CDlgBatchCosmet dlg(frame());
    if (dlg.DoModal() != qv::IDOK || !ConfirmModifyFiles(frame())) return;
    m_pBatch->m_bFaceLift = dlg.m_bFaceLift;
    m_pBatch->m_bEyeEnlarge = dlg.m_bEyeEnlarge;
    m_pBatch->m_bSkinSanding = dlg.m_bSkinSanding;
    m_pBatch->m_bAdjustLight = dlg.m_bAdjustLight;
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchCosmetFile);
  });
  OnCommand(ID_BATCH_BG_REPLACE, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    CDlgAutoBGReplace dlg(frame());
    if (dlg.DoModal() != qv::IDOK || !ConfirmModifyFiles(frame())) return;
    m_pBatch->StartBatchTask(QStringLiteral("AutoPhotoBG"), dlg.BatchValues());
  });
  OnCommand(ID_BATCH_WATERMARK, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    ST_QVShowFrameParam param;
    // Uses SamplePicture without the default, so the frame gets an empty path when no file is
    // selected or hovered.
    param.strSample = SamplePicture(this);
    // The definition travels both ways: the last one used goes in, and the edited one is stored
    // only after the dialog is accepted and the question answered, so a refusal drops the edits.
    param.strDefinition = m_pBatch->m_strWatermark;
    if (!QVShowFrame(0, frame(), &param) || !ConfirmModifyFiles(frame())) return;
    m_pBatch->m_strWatermark = param.strDefinition;
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchWatermarkFile);
  });
  OnCommand(ID_SAVE_AS, [this, frame] { SaveAsCommand(frame()); });
  OnCommand(ID_BATCH_RENAME, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    CDlgBatchRename dlg(frame());
    if (dlg.DoModal() != qv::IDOK || !ConfirmRenameFiles(frame())) return;
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchRenameFile);
  });
  OnCommand(ID_BATCH_ORGANIZE, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    CDlgOrganize dlg(QString::fromStdU16String(GetCurrentFolder().c_str()), frame());
    if (dlg.DoModal() != qv::IDOK) return;
    // Only transfer kind 1 asks first; the others start straight after the dialog.
    if (dlg.m_nTransfer == 1 && !ConfirmRenameFiles(frame())) return;
    m_pBatch->m_strOutputFolder = dlg.m_strFolder;
    m_pBatch->m_nOrganizeKind = dlg.m_nKind;
    m_pBatch->m_nOrganizeTransfer = dlg.m_nTransfer;
    DeselectOutputFolderItem(this, dlg.m_strFolder);
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchOrganizeFile);
    ShowOutputFolderNotice(this, dlg.m_strFolder);
  });
}

// Save as: the viewer's picture when the viewer is up, else the selected
// files, each beside itself in the chosen format (never replacing a file).
void CPictureListView::SaveAsCommand(QWidget* owner) {
  // The viewer route saves one picture at once, while the list route hands over to the batch
  // engine. Both share the format dialog and the remembered format.
  if (IsOperateDisabled(true)) return;
  TStringList items;
  for (const char16_t* t : {u"JPG", u"WebP", u"PNG", u"BMP"}) items.AddTail(TStringW(t));
  TStringW choice = theCfg.GetString(nullptr, u"SaveAsExt", u"JPG");
  const QString saveAs = ShowsTr(u"Save as");
  // A viewer that exists but is hidden does not count; a visible one wins even when files are
  // selected in the list.
  const bool viewer = gpPicFullWnd && gpPicFullWnd->isVisible();
  QString title;
  if (viewer) {
    title = QStringLiteral("\"%1\" %2").arg(QFileInfo(QString::fromStdU16String(gpPicFullWnd->GetCurrentPath().c_str())).fileName(), saveAs);
  } else {
    if (!CheckBatchSelection(this)) return;
    QStringList files;
    // Collects selected files only. With 3 folders and items 1, 4 and 7 selected, the search
    // starts after index 2 and yields 4 and 7. The result serves the title and the empty check; it
    // is not passed to the engine.
    const int folders = GetFolderCount();
    for (int i = GetNextSelectItem(folders - 1); i >= 0; i = GetNextSelectItem(i))
      files << QString::fromStdU16String(GetItemFullFileName(i).c_str());
    if (files.isEmpty()) {
      const int hover = GetHoverItem(false, true);
      if (hover >= folders) files << QString::fromStdU16String(GetItemFullFileName(hover).c_str());
    }
    // Reached when only folders are selected: CheckBatchSelection accepts them, but there is no
    // file to save.
    if (files.isEmpty()) return;
    // One file is titled by its name, several by their number: three files give "3 (Files)" in
    // quotes, followed by the save-as text.
    title = files.size() == 1 ? QStringLiteral("\"%1\" %2").arg(QFileInfo(files.first()).fileName(), saveAs)
                              : QStringLiteral("\"%1 (%2)\" %3").arg(files.size()).arg(ShowsTr(u"Files"), saveAs);
  }
  // choice is both the preselected format and the answer; a negative result leaves the remembered
  // format untouched.
  if (ShowDlgSelectItem(items, choice, title, QStringLiteral(":/bitmap/Pic128.png"), owner) < 0) return;
  // Stored before anything is saved, so the format is remembered even if the save then fails.
  theCfg.SetString(nullptr, u"SaveAsExt", choice.c_str());
  m_pBatch->m_strSaveAsExt = QString::fromStdU16String(choice.c_str());
  if (viewer) {
    TStringW target;
    if (!gpPicFullWnd->SaveCurrentAs(choice.c_str(), &target)) ShowFailtoSaveFile(gpPicFullWnd->GetCurrentPath().c_str(), owner);
    return;
  }
  m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchSaveAsFile);
}
