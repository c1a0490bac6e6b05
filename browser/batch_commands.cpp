// The Batch menu's commands: each checks there is something to work on,
// shows its options, asks before pictures change and starts the engine.
#include <QCursor>
#include <QDir>

#include "browser/batch_dialogs.h"
#include "browser/batch_engine.h"
#include "browser/batch_rename.h"
#include "browser/list/list_ids.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "kxuilib/notices/popup_notify.h"
#include "platform/ui/msg_box.h"

namespace {

bool CheckBatchSelection(CPictureListView* list) {
  if (list->GetNextSelectItem(-1) >= 0 || list->IsHoverItemFile(true)) return true;
  const QPoint at = QCursor::pos();
  PopupNotifyWnd(ShowsTr(u"Please select a picture file"), 2, theShowsApp ? theShowsApp->m_hIcon : QIcon(), &at);
  return false;
}

bool ConfirmFiles(QWidget* parent, const char16_t* what) {
  const QString text = QStringLiteral("%1!\n%2").arg(ShowsTr(what), ShowsTr(u"Do you want to continue ?"));
  return qv::UiMessageBox(parent, text, ShowsTr(u"Batch"), qv::MB_YESNO | qv::MB_ICONWARNING) != qv::IDNO;
}

bool ConfirmModifyFiles(QWidget* parent) { return ConfirmFiles(parent, u"This operation will modify your files"); }
bool ConfirmRenameFiles(QWidget* parent) { return ConfirmFiles(parent, u"This operation will rename your files"); }

// Keeps a run from reading its own output folder when it is a selected
// sub-folder of the current one.
void DeselectOutputFolderItem(CPictureListView* list, const QString& output) {
  const QString current = QDir::cleanPath(QString::fromStdU16String(list->GetCurrentFolder().c_str()));
  const QString out = QDir::cleanPath(output);
  if (out != current && !out.startsWith(current + QLatin1Char('/'))) return;
  for (int i = 0; i < list->GetFolderCount(); ++i) {
    if (QDir::cleanPath(QString::fromStdU16String(list->GetItemFullFileName(i).c_str())) == out &&
        list->GetItemState(i) & QVLS_SELECTED) {
      list->SelectItem(i, false);
      return;
    }
  }
}

}  // namespace

void CPictureListView::RegisterBatchCommands() {
  gBatchRenameMethod.LoadSetting();
  auto frame = [] { return static_cast<QWidget*>(gpMainFrame); };
  auto word = [this, frame](const char* command) {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this) || !ConfirmModifyFiles(frame())) return;
    m_pBatch->StartBatchTask(QString::fromLatin1(command), QString());
  };
  OnCommand(ID_BATCH_GRAY, [word] { word("GrayScale"); });
  OnCommand(ID_BATCH_AUTO_LEVEL, [word] { word("AutoLevel"); });
  OnCommand(ID_BATCH_AUTO_CONTRAST, [word] { word("AutoControst"); });
  OnCommand(ID_BATCH_ROTATE, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    CDlgBatchRotate dlg(frame());
    if (dlg.DoModal() != qv::IDOK || !ConfirmModifyFiles(frame())) return;
    m_pBatch->StartBatchTask(dlg.m_strCommand, dlg.m_strExtra);
  });
  OnCommand(ID_BATCH_CONVERT, [this, frame] {
    if (IsOperateDisabled(true) || !CheckBatchSelection(this)) return;
    const QString current = QDir::cleanPath(QString::fromStdU16String(GetCurrentFolder().c_str()));
    CDlgBatchConvert dlg(m_pBatch->m_convert, m_pBatch->m_strOutputFolder, current, frame());
    if (dlg.DoModal() != qv::IDOK) return;
    const bool intoOther =
        m_pBatch->m_convert.nOutputType == 0 && QDir::cleanPath(m_pBatch->m_strOutputFolder) != current;
    if (!intoOther && !ConfirmModifyFiles(frame())) return;
    DeselectOutputFolderItem(this, m_pBatch->m_strOutputFolder);
    m_pBatch->m_convert.nCount = 0;
    m_pBatch->m_convert.nSizeBefore = m_pBatch->m_convert.nSizeAfter = 0;
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchConvertFile);
  });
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
    if (dlg.m_nTransfer == 1 && !ConfirmRenameFiles(frame())) return;
    m_pBatch->m_strOutputFolder = dlg.m_strFolder;
    m_pBatch->m_nOrganizeKind = dlg.m_nKind;
    m_pBatch->m_nOrganizeTransfer = dlg.m_nTransfer;
    DeselectOutputFolderItem(this, dlg.m_strFolder);
    m_pBatch->StartBatchWithCallback(&CBatchEngine::OnBatchOrganizeFile);
  });
}
