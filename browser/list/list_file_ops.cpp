// The list's file operations: new folder, rename, delete to the trash,
// copy, cut and paste, drops and drags, the selection commands and Hide.
#include <QCursor>
#include <QDateTime>

#include "browser/browser_toolbar.h"
#include "browser/list/list_ids.h"
#include "browser/list/pic_detail_wnd.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "foundation/pathfunc.h"
#include "kxuilib/lists/clipboard_files.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/notices/popup_notify.h"
#include "kxuilib/notices/progress.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/shell/shell_browser.h"

namespace {

QString Q(const WCHAR* s) { return QString::fromUtf16(s ? s : u""); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }
TStringW Tr(const WCHAR* key) { return W(ShowsTr(key)); }

// Adds a slash only where the folder does not end in one: /p and /p/ joined with a.jpg both give
// /p/a.jpg. An empty folder gives /a.jpg.
TStringW JoinPath(const TStringW& folder, const WCHAR* name) {
  TStringW p = folder;
  if (p.IsEmpty() || p.c_str()[p.GetLength() - 1] != u'/') p += u"/";
  p += name;
  return p;
}

// The text must be shorter than kMaxPathChars so that its terminator fits too. On false the buffer
// is left untouched, and callers must not go on with it.
bool CopyToPathBuffer(const TStringW& text, WCHAR* buffer) {
  if (text.GetLength() >= kMaxPathChars) return false;
  StrCopyW(buffer, text.c_str());
  return true;
}

}  // namespace

// ---- the progress of copies

void CQuorvaneShowsShellCB::SetRange(int count) { GetProgressCtrl()->SetRange(0, count); }
// Bytes are counted in thousands to fit the control's int range: 5,000,000,000 bytes become
// 5,000,000 steps. SetPos64 has to divide by the same number, or the position would not match the
// range.
void CQuorvaneShowsShellCB::SetRange64(LONGLONG bytes) {
  GetProgressCtrl()->SetRange(0, static_cast<int>(bytes / 1000));
}
void CQuorvaneShowsShellCB::SetPos(int index) { GetProgressCtrl()->SetPos(index); }
void CQuorvaneShowsShellCB::SetPos64(LONGLONG bytes) { GetProgressCtrl()->SetPos(static_cast<int>(bytes / 1000)); }
void CQuorvaneShowsShellCB::Show(bool show) {
  CDlgProgress* dlg = GetProgressCtrl();
  if (show) {
    // The stop flag is handed over before the window is shown, so a stop pressed at once already
    // has somewhere to go. The start time is set only on showing; hiding leaves it alone.
    dlg->SetStopFlag(m_pCancel);
    if (theShowsApp) theShowsApp->m_nBatchStartTime = QDateTime::currentSecsSinceEpoch();
  }
  const TStringW busy = Tr(u"Copy");
  dlg->ShowBusy(show, busy.c_str());
}
void CQuorvaneShowsShellCB::SetText(LPCWSTR text) { GetProgressCtrl()->SetText(text); }
void CQuorvaneShowsShellCB::Wait() { WaitProgressEvent(); }
void CQuorvaneShowsShellCB::Finish() { GetProgressCtrl()->SendMessage(WM_PROGRESS_END, 0, 0); }

// ---- shared pieces

void CPictureListView::ShowNotice(const QString& text, int kind, const QPoint* at) {
  // Without a given place the notice appears at the mouse pointer.
  QPoint pos = at ? *at : QCursor::pos();
  PopupNotifyWnd(text, kind, theShowsApp ? theShowsApp->m_hIcon : QIcon(), &pos);
}

void CPictureListView::ShowSelectionNotice() { ShowNotice(ShowsTr(u"Please select a picture file"), 2); }

// True means the notice was shown and the calling command must end. A selection or a suitable
// hovered file is enough to go on.
bool CPictureListView::NeedSelectionNotice(bool anyFile) {
  if (GetSelectedCount() == 0 && !IsHoverItemFile(anyFile)) {
    ShowSelectionNotice();
    return true;
  }
  return false;
}

// Copies or moves the set through the shell browser and returns how many items its last result
// counts as done. An empty set returns 0 without reaching the shell browser.
int CPictureListView::TransferFiles(const TStringSet& sources, const WCHAR* target, bool move, bool renameOnCollision) {
  if (!sources.GetCount()) return 0;
  GetShellBrowser().CopyShellItem(target, nullptr, &sources, nullptr, move, renameOnCollision);
  return GetShellBrowser().GetLastResult().nDone;
}

// OnDelete, OnPaste and DropFiles end with this: they can change which items the list holds, and
// the selected count and the status text have to follow.
void CPictureListView::RecountSelection() {
  ResetSelectedCount();
  if (gpMainFrame) gpMainFrame->UpdateStatusText();
}

// ---- New Folder

void CPictureListView::OnNewFolder() {
  if (IsOperateDisabled(true)) return;
  WCHAR name[kMaxPathChars];
  if (!CopyToPathBuffer(Tr(u"New Folder"), name)) return;
  const TStringW title = Tr(u"New folder name"), prompt = Tr(u"Please input");
  if (!GetInputText(name, kMaxPathChars, title.c_str(), prompt.c_str(), this)) return;
  const QString typed = Q(name).trimmed();
  // A slash would put the folder somewhere else, and the two dot names already stand for existing
  // folders, so these are refused along with a blank name.
  if (typed.isEmpty() || typed.contains(QLatin1Char('/')) || typed == QLatin1String(".") || typed == QLatin1String("..")) {
    MyMessageBox(ShowsTr(u"Fail to create this folder"), this, QVMB_ERROR);
    return;
  }
  WCHAR path[kMaxPathChars];
  // The name fitted its own buffer, but joined to the current folder it may be too long, so the
  // length is tested again.
  if (!CopyToPathBuffer(JoinPath(GetCurrentFolder(), name), path)) {
    MyMessageBox(ShowsTr(u"Fail to create this folder"), this, QVMB_ERROR);
    return;
  }
  // This may change path in place, which is why the new item further down takes its name from path
  // and not from what was typed.
  MakeUniqueFolderName(path, nullptr, u'~');
  if (!CreateFolder(path)) {
    MyMessageBox(ShowsTr(u"Fail to create this folder"), this, QVMB_ERROR);
    return;
  }
  if (IsDeviceMode()) {
    Refresh(0);
  } else {
    // The list's mutex is taken before the shell browser's. Code that needs both must keep this
    // order, or two threads could wait for each other. Both are let go before the layout below.
    std::lock_guard<ListMutex> lk(GetListMutex());
    std::lock_guard<std::recursive_mutex> lk2(GetShellBrowser().GetMutex());
    AddFolderItem(GetFileNamePtr(path), QVLS_NEW);
  }
  if (IsSplashVisible()) HideSplash();
  // The new folder is taken to be the last folder item, hence the count less one.
  EnsureVisible(GetFolderCount() - 1, true);
  Recalclayout();
  viewport()->update();
}

// ---- Rename

void CPictureListView::OnRename() {
  if (IsOperateDisabled(true)) return;
  const int first = GetNextSelectItem(-1);
  if (first >= 0 && GetSelectedCount() >= 2) {
    const int second = GetNextSelectItem(first);
    // Folders stand before files, so looking at the first two selected items is enough. With a
    // folder first, the code falls through and renames that folder alone: folder 1 with files 4
    // and 5 selected renames only folder 1.
    if (!IsFolderItem(first) && second >= 0 && !IsFolderItem(second)) {
      // Two files or more: the batch rename (the batch side's).
      if (gpMainFrame) gpMainFrame->RunCommand(ID_BATCH_RENAME);
      return;
    }
  }
  const int index = first >= 0 ? first : GetHoverItem(false, true);
  // A special item stands for no file or folder, so there is nothing to rename.
  if (index < 0 || (GetItemState(index) & QVLS_SPECIAL)) {
    ShowSelectionNotice();
    return;
  }
  QV_PIC_LIST_ITEM item;
  if (!GetItem(index, &item)) return;
  const TStringW text = IsFolderItem(index) ? TStringW(GetListFolderItem(index)->m_strName) : TStringW(GetListFile(index)->m_strName);
  WCHAR buffer[kMaxPathChars];
  if (!CopyToPathBuffer(text, buffer)) return;
  const TStringW oldPath = JoinPath(GetCurrentFolder(), text.c_str());
  QString ext;
  // The extension is set aside so that the user edits only the title, and it is put back
  // afterwards: for photo.jpg, typing tour gives tour.jpg. A folder keeps its whole name in the
  // box, dots included.
  if (!IsFolder(oldPath.c_str())) {
    const QString name = Q(text.c_str());
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot + 1 < name.size()) ext = name.mid(dot + 1);
    GetFileTitleNoExt(oldPath.c_str(), buffer);
  }
  const TStringW title = Tr(u"Rename"), prompt = Tr(u"Please input");
  if (!GetInputText(buffer, kMaxPathChars, title.c_str(), prompt.c_str(), this) || !buffer[0]) return;
  QString typed = Q(buffer);
  if (!ext.isEmpty()) typed += QLatin1Char('.') + ext;
  const TStringW newName = W(typed);
  const TStringW newPath = JoinPath(GetCurrentFolder(), newName.c_str());
  // An unchanged name ends here quietly, before a move of the file onto itself could be tried.
  if (newPath == oldPath) return;
  auto fail = [&] {
    MyMessageBox(QStringLiteral("%1 \r\n\"%2\"").arg(ShowsTr(u"Fail to rename"), typed), this, QVMB_ERROR);
  };
  // A name must stay a name: no folder part, and fit a path buffer.
  if (typed.contains(QLatin1Char('/')) || typed == QLatin1String("..") || newPath.GetLength() >= kMaxPathChars) {
    fail();
    return;
  }
  bool ok;
  // The rename on disk comes before any change to the list or the cache, so a failure leaves both
  // as they were.
  if (GetShellBrowser().IsShellItem(index)) ok = GetShellBrowser().RenameShellItem(index, newName.c_str());
  else ok = FileMove(oldPath.c_str(), newPath.c_str());
  if (!ok) {
    fail();
    return;
  }
  const bool folder = IsFolderItem(index);
  // The item must carry its new name before OnHoverItem and UpdateItemIcon run on it below. The
  // cache entry is moved by its old and new paths, and the detail panel is compared with the old
  // name, which it still shows.
  GetShellBrowser().SetItemName(index, newName.c_str());
  gThumbnailCache.RenameCache(oldPath.c_str(), newPath.c_str(), folder);
  // The detail panel showing this file shows it under its new name.
  if (!folder && gpDetailWnd && gpDetailWnd->GetItemName() == Q(text.c_str())) OnHoverItem(index);
  UpdateItemIcon(index, false);
  viewport()->update();
}

// ---- Delete

void CPictureListView::OnDelete() {
  if (IsOperateDisabled(true)) return;
  const int first = GetHoverItem(true, true);
  if (first < 0) {
    const TStringW text = Tr(u"Please select picture files");
    ShowMsgOK(text.c_str(), nullptr, this);
  } else {
    QV_PIC_LIST_ITEM item;
    GetItem(first, &item);
    // The name is quoted only when nothing is selected and the hovered item is meant. Otherwise
    // this stays empty and the question is shown without a second line.
    const TStringW second = GetSelectedCount() == 0 ? TStringW(u"\"") + item.strText.c_str() + u"\"" : TStringW();
    QString question = ShowsTr(u"Are you sure to delete the file(s) ?");
    if (GetSelectedCount() > 1)
      question += QStringLiteral("\n%1 : %2").arg(ShowsTr(u"File Count")).arg(GetSelectedCount());
    // The targets run upwards from the first item; the removal further down walks them backwards
    // and relies on that order.
    std::vector<int> targets{first};
    for (int i = GetNextSelectItem(first); i >= 0; i = GetNextSelectItem(i)) targets.push_back(i);
    const bool device = IsDeviceMode();
    bool deleted = false;
    if (device) {
      // Devices have no trash: asked twice, then gone for good.
      const TStringW q = W(question);
      if (ShowMsgYesNo(q.c_str(), second.IsEmpty() ? nullptr : second.c_str(), this)) {
        const TStringW again = W(ShowsTr(u"This operation can not be rolled back") + QStringLiteral("!\n") +
                                 ShowsTr(u"Please confirm again"));
        if (ShowMsgYesNo(again.c_str(), nullptr, this)) {
          std::vector<CShellCopyItem> items;
          for (int i : targets) {
            const TStringW p = GetItemFullFileName(i);
            if (!p.IsEmpty()) items.push_back(CShellCopyItem(p, u""));
          }
          // No item is taken off the list by hand here: the refresh reads the device folder again.
          GetShellBrowser().DeleteShellFile(items);
          Refresh(0);
          deleted = true;
        }
      }
    } else {
      // This line is added only in the trash branch, as device files cannot be brought back.
      question += QStringLiteral("\n(") + ShowsTr(u"The file can be retrieved from the Trash") + QStringLiteral(")");
      const TStringW q = W(question);
      if (ShowMsgYesNo(q.c_str(), second.IsEmpty() ? nullptr : second.c_str(), this)) {
        std::vector<TStringW> paths;
        for (int i : targets) {
          const TStringW p = GetItemFullFileName(i);
          if (!p.IsEmpty()) paths.push_back(p);
        }
        CCopyResult result;
        DeleteItems(paths, true, &result);
        // Only what is gone leaves the list, from the end so indexes hold.
        for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
          // The path is asked for again by index, which still holds because only higher items have
          // been removed: with targets 2, 5 and 7, taking out 7 and then 5 leaves item 2 in its
          // place.
          const TStringW p = GetItemFullFileName(*it);
          const bool folder = IsFolderItem(*it);
          // The disk decides, not the result: an item that is still there stays in the list, even
          // when others of the same delete went.
          const bool gone = folder ? !IsFolder(p.c_str()) : !IsFile(p.c_str());
          if (!gone) continue;
          // A file's entry goes with the folder's below.
          if (folder) gThumbnailCache.RemoveCache(p.c_str(), true);
          DeleteItem(*it, false, false);
        }
        // A partial failure is told after the items that did go have left the list. A result with
        // no counted failures brings no message.
        if (!result.Succeeded() && result.nFailed > 0)
          MyMessageBox(result.Describe(ShowsTr(u"deleted")), this, QVMB_ERROR);
        Recalclayout();
        viewport()->update();
        deleted = true;
      }
    }
    if (deleted) {
      UpdateCtrlState();
      if (gpDetailWnd) gpDetailWnd->ShowItemInfo(nullptr);
    }
  }
  // This is the removal that the file case above counts on. It runs after a declined question too.
  gThumbnailCache.RemoveCache(GetCurrentFolder().c_str(), true);
  RecountSelection();
}

// ---- Copy, Cut and Paste

void CPictureListView::OnCopy() {
  if (IsOperateDisabled(true) || NeedSelectionNotice(true)) return;
  // Remembered so that OnPaste can tell whether it is pasting into the folder the items came from.
  m_strClipFolder = GetCurrentFolder();
  // All three sets are emptied so that one Copy or Cut is pending at a time; otherwise OnPaste,
  // which looks at the device map first and the cut set next, could act on older items.
  m_setCut.RemoveAll();
  m_setCopy.RemoveAll();
  m_mapDevice.RemoveAll();
  auto add = [this](int i) {
    const TStringW p = GetItemFullFileName(i);
    if (p.IsEmpty()) return;
    // Shell items of a device are kept with their shell record, which the copy needs later; the
    // rest are kept by path.
    if (CQVListFile* f = GetListFile(i); IsDeviceMode() && f && f->IsShellItem()) m_mapDevice.Insert(p, f->m_shell);
    else m_setCopy.Insert(p);
  };
  if (GetSelectedCount() == 0) {
    add(GetHoverItem(false, true));
  } else {
    for (int i = GetNextSelectItem(-1); i >= 0; i = GetNextSelectItem(i)) add(i);
    // Only a selection is also put on the clipboard. A single hovered item is kept in the sets
    // alone, for OnPaste in this list.
    if (m_setCopy.GetCount()) CopyFilesToClipboard(m_setCopy, true);
  }
  UpdateItemCopyCutState();
  Recalclayout();
  UpdateCtrlState();
}

void CPictureListView::OnCut() {
  if (IsOperateDisabled(true) || NeedSelectionNotice(true)) return;
  // A cut ends in a move that takes the files out of this folder, so a folder that cannot be
  // written refuses it now and not at the paste.
  if (!m_bFolderWritable) {
    MyMessageBox(ShowsTr(u"This Folder is read-only"), this, QVMB_ERROR);
    return;
  }
  m_strClipFolder = GetCurrentFolder();
  m_setCut.RemoveAll();
  m_setCopy.RemoveAll();
  m_mapDevice.RemoveAll();
  auto add = [this](int i) {
    const TStringW p = GetItemFullFileName(i);
    // Device items are cut by path as well. The device map stays empty, so OnPaste takes its move
    // branch for them.
    if (!p.IsEmpty()) m_setCut.Insert(p);
  };
  if (GetSelectedCount() == 0) {
    add(GetHoverItem(false, true));
  } else {
    for (int i = GetNextSelectItem(-1); i >= 0; i = GetNextSelectItem(i)) add(i);
    // The flag is the reverse of the one in OnCopy and marks these files as cut.
    if (m_setCut.GetCount()) CopyFilesToClipboard(m_setCut, false);
  }
  UpdateItemCopyCutState();
  Recalclayout();
  UpdateCtrlState();
  setFocus();
}

void CPictureListView::OnPaste() {
  if (IsOperateDisabled(true)) return;
  if (!m_bFolderWritable) {
    MyMessageBox(ShowsTr(u"This Folder is read-only"), this, QVMB_ERROR);
    return;
  }
  gQVListView_SortType = QVLS_SORT_NONE;
  // Pasting into the folder of origin meets the items' own names, so this answer is passed on as
  // the wish to rename on collision.
  const bool sameFolder = m_strClipFolder == GetCurrentFolder();
  const TStringW here = GetCurrentFolder();
  if (m_mapDevice.GetCount()) {
    // Items from the device map are copied, not moved, as OnCopy is what fills it.
    GetShellBrowser().CopyShellItem(here.c_str(), nullptr, nullptr, &m_mapDevice, false, sameFolder);
    m_mapDevice.RemoveAll();
    UpdateItemCopyCutState();
    UpdateFolder(here.c_str(), QVUF_KEEP_POSITION);
  } else {
    const bool move = m_setCut.GetCount() > 0;
    // A copy of the set is needed: both members are emptied after the transfer, while the first
    // moved path is still read below.
    TStringSet sources = move ? m_setCut : m_setCopy;
    if (sources.GetCount()) {
      TransferFiles(sources, here.c_str(), move, sameFolder);
      m_setCut.RemoveAll();
      m_setCopy.RemoveAll();
      m_mapDevice.RemoveAll();
      UpdateItemCopyCutState();
      if (move) {
        // The set is not empty here, so it has a first key. That one path stands for all the moved
        // files when the icon of the folder they left is renewed; if that answers false, its cache
        // entry is dropped.
        const TStringW firstMoved = TStringSet::Key(sources.GetFirst());
        if (!UpdateSubFolderIcon(firstMoved.c_str(), true)) gThumbnailCache.RemoveCache(firstMoved.c_str(), true);
      }
      if (IsDeviceMode()) Refresh(0);
      else UpdateFolder(here.c_str(), QVUF_KEEP_POSITION);
    }
  }
  gThumbnailCache.RemoveCache(here.c_str(), true);
  UpdateCtrlState();
  RecountSelection();
}

// ---- drops and drags

void CPictureListView::OnDropFiles(const TStringList& paths, int itemIndex) { DropFiles(paths, itemIndex); }

void CPictureListView::DropFiles(const TStringList& paths, int itemIndex) {
  if (m_bOnlineMode) return;
  if (!m_bFolderWritable) {
    MyMessageBox(ShowsTr(u"This Folder is read-only"), this, QVMB_ERROR);
    return;
  }
  const TStringW here = GetCurrentFolder();
  // The folder is written to a buffer of fixed size, so both loops pass over paths of
  // kMaxPathChars or more before they call this.
  auto folderOf = [](const TStringW& p) {
    WCHAR f[kMaxPathChars];
    GetFileFolder(p.c_str(), f);
    return TStringW(f);
  };
  TStringSet taken;
  if (IsFolderItem(itemIndex)) {
    const TStringW dest = GetItemFullFileName(itemIndex);
    // Decides between move and copy for the whole drop. With /p open, /p/a.jpg dropped on /p/sub
    // is moved; if /q/b.jpg comes along, both are copied.
    bool allHere = true;
    for (TListIter it = paths.GetFirst(); it != paths.End(); it = it->pNext) {
      const TStringW& p = TStringList::GetAt(it);
      if (p.GetLength() >= kMaxPathChars) continue;
      // Folders pass whatever their name is, while files must match the list's search filter.
      if (!IsFolder(p.c_str()) && !MatchWildcardList(GetSearchFilter().c_str(), GetFileNamePtr(p.c_str()))) continue;
      // Files already in the target, and the target dropped on itself, are left out. The test
      // stands before allHere is changed, so what is left out has no say in move or copy.
      if (folderOf(p) == dest || p == dest) continue;
      if (!(folderOf(p) == here)) allHere = false;
      taken.Insert(p);
    }
    if (taken.GetCount()) TransferFiles(taken, dest.c_str(), allHere, true);
    if (IsDeviceMode()) {
      Refresh(0);
    } else {
      UpdateItemIcon(itemIndex, true);
      UpdateFolder(here.c_str(), QVUF_KEEP_POSITION);
    }
  } else {
    for (TListIter it = paths.GetFirst(); it != paths.End(); it = it->pNext) {
      const TStringW& p = TStringList::GetAt(it);
      if (p.GetLength() >= kMaxPathChars) continue;
      // The folder's own files dropped on it stay where they are.
      if (folderOf(p) == here) continue;
      if (!MatchWildcardList(GetSearchFilter().c_str(), GetFileNamePtr(p.c_str()))) continue;
      taken.Insert(p);
    }
    if (taken.GetCount()) {
      // Files dropped beside the folder items are copied, not moved, and renamed where a name is
      // taken.
      TransferFiles(taken, here.c_str(), false, true);
      if (IsDeviceMode()) Refresh(0);
      else UpdateFolder(here.c_str(), QVUF_KEEP_POSITION);
    }
  }
  RecountSelection();
}

bool CPictureListView::BeginDrag() {
  m_setDrag.RemoveAll();
  const int pressed = GetHoverIndex();
  if (pressed < 0 || (GetItemState(pressed) & QVLS_SPECIAL)) return false;
  // Pressing a selected item drags the whole selection. Pressing an unselected one drags it alone
  // and leaves the selection as it is.
  if (GetItemState(pressed) & QVLS_SELECTED) {
    for (int i = GetNextSelectItem(-1); i >= 0; i = GetNextSelectItem(i)) {
      const TStringW p = GetItemFullFileName(i);
      if (!p.IsEmpty()) m_setDrag.Insert(p);
    }
  } else {
    const TStringW p = GetItemFullFileName(pressed);
    if (!p.IsEmpty()) m_setDrag.Insert(p);
  }
  // Device files are plain paths here: the same drag serves them.
  if (m_setDrag.GetCount()) DragDropFileList(m_setDrag, !IsDeviceMode() || m_bFolderWritable, this);
  // The answer is false whether or not a drag took place, so a caller cannot tell from it that one
  // ran.
  return false;
}

// ---- selection

void CPictureListView::OnSelectAll() {
  if (IsOperateDisabled(true)) return;
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    // Repeated calls switch between everything and files only. With 2 folders and 3 files, a call
    // with the toggle set selects items 0 to 4; the next keeps 2 to 4 and clears the folders.
    // Without files the toggle is forced on, or the call would select nothing.
    if (GetFileCount() == 0) m_bSelectAllToggle = true;
    const int folders = GetFolderCount(), count = GetItemCount();
    for (int i = 0; i < count; ++i) {
      if (GetItemState(i) & QVLS_SPECIAL) continue;
      const bool on = m_bSelectAllToggle || i >= folders;
      // The second argument holds the bits to set and the third the bits to clear, so an item left
      // out loses an earlier selection.
      SetItemState(i, on ? DWORD(QVLS_SELECTED) : 0u, on ? 0u : DWORD(QVLS_SELECTED));
    }
  }
  // The count is taken anew once the loop has set all the states, before UpdateCtrlState runs.
  ResetSelectedCount();
  RecalclayoutIcon(true);
  viewport()->update();
  UpdateCtrlState();
  m_bSelectAllToggle = !m_bSelectAllToggle;
}

void CPictureListView::OnDeselect() {
  if (IsOperateDisabled(true)) return;
  // Works in two steps: the first call clears the selection, and a call with nothing selected
  // gives up the pending Copy or Cut.
  if (GetSelectedCount() == 0) {
    // Nothing chosen: a pending Copy or Cut is given up (device items stay).
    m_setCut.RemoveAll();
    m_setCopy.RemoveAll();
    UpdateItemCopyCutState();
  } else {
    Deselect();
  }
  RecalclayoutIcon(true);
  UpdateCtrlState();
  // After this, Select All begins with the files only, as long as the list has any.
  m_bSelectAllToggle = false;
}

void CPictureListView::OnInvertSelection() {
  if (IsOperateDisabled(true)) return;
  const int count = GetItemCount();
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    for (int i = 0; i < count; ++i) {
      const DWORD s = GetItemState(i);
      if (s & QVLS_SPECIAL) continue;
      // The selected bit is set or cleared according to the state read just before, so each item
      // is turned over once.
      SetItemState(i, (s & QVLS_SELECTED) ? 0u : DWORD(QVLS_SELECTED), (s & QVLS_SELECTED) ? DWORD(QVLS_SELECTED) : 0u);
    }
  }
  ResetSelectedCount();
  RecalclayoutIcon(true);
  viewport()->update();
  UpdateCtrlState();
}

// Takes items off the list only: no file operation is called, and the files stay on the disk. The
// selection goes first, the hovered item counts when there is none.
void CPictureListView::OnHide() {
  std::vector<int> targets;
  for (int i = GetNextSelectItem(-1); i >= 0; i = GetNextSelectItem(i)) targets.push_back(i);
  if (targets.empty()) {
    const int hover = GetHoverItem(false, true);
    if (hover >= 0) targets.push_back(hover);
  }
  bool removed = false;
  // Walking backwards keeps the remaining indexes right. DeleteItem must stand left of the or: on
  // the right it would no longer be called once one removal had succeeded.
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) removed = DeleteItem(*it, false, false) || removed;
  if (removed) {
    ResetSelectedCount();
    Recalclayout();
    viewport()->update();
  } else if (GetSelectedCount() == 0 && !IsHoverItemFile(true)) {
    ShowSelectionNotice();
  }
}
