// The export menu: copy or move the current pictures to the last target, a
// favourite, a sub-folder of the listed folder or a chosen folder.
#include <QMenu>

#include "browser/folder_tree.h"
#include "browser/list/list_ids.h"
#include "browser/list/pic_detail_wnd.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "foundation/pathfunc.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/shell/favorite_folder.h"
#include "platform/ui/menu.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msg_box.h"

namespace {

QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

// The default target of the menu. It is empty when there is no folder tree or no such entry, and
// LastOperate then does nothing.
TStringW FirstFixedFolder() {
  if (!gpFolderTree) return TStringW();
  QTreeWidgetItem* item = gpFolderTree->GetFixedItem(1);
  return item ? gpFolderTree->GetItemPath(item) : TStringW();
}

// "/a/b/" gives "b". The loop leaves at least one character, so "/" has no last part and is
// returned whole instead of as an empty name.
TStringW LastComponent(const TStringW& path) {
  QString p = Q(path);
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  const int slash = std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
  const QString last = p.mid(slash + 1);
  return W(last.isEmpty() ? p : last);
}

QAction* AddCommand(QMenu* menu, QAction* before, UINT id, const QString& text) {
  auto* a = new QAction(text, menu);
  a->setData(id);
  // A null before appends the action at the end of the menu.
  menu->insertAction(before, a);
  return a;
}

// Removes first+1 .. last (stopping at the first missing), then the separator
// at position 1; then favourites and the list's folders go in from position 1.
void FillFolderSubMenu(QMenu* menu, UINT first, UINT last, CPictureListView* list) {
  if (!menu) return;
  for (UINT id = first + 1; id <= last; ++id) {
    QAction* a = qv::FindMenuItem(menu, id);
    // The last fill gave out its ids without gaps, so the first missing one ends the old entries.
    if (!a) break;
    menu->removeAction(a);
    // removeAction only takes the action out of the menu; it has to be deleted separately.
    delete a;
  }
  if (menu->actions().size() > 1 && menu->actions().at(1)->isSeparator()) {
    QAction* sep = menu->actions().at(1);
    menu->removeAction(sep);
    delete sep;
  }
  // Every new entry goes in front of this one action, so they end up in the order they are added.
  QAction* before = menu->actions().size() > 1 ? menu->actions().at(1) : nullptr;
  // ResolveFolderCommand relies on this numbering: favourites first, then folders, with the
  // separator taking no id. With 3 favourites the first folder is first+4. Entries beyond last are
  // left out.
  UINT id = first + 1;
  if (gpFolderTree) {
    CFavoriteFolder& favourites = gpFolderTree->GetFavorites();
    for (int i = 0; i < favourites.GetCount() && id <= last; ++i, ++id)
      AddCommand(menu, before, id, Q(favourites.GetAt(i)->strName));
  }
  QAction* sep = new QAction(menu);
  sep->setSeparator(true);
  menu->insertAction(before, sep);
  std::lock_guard<CQVPicListView::ListMutex> lk(list->GetListMutex());
  for (int i = 0; i < list->GetFolderCount() && id <= last; ++i, ++id)
    AddCommand(menu, before, id, Q(TStringW(list->GetListFolderItem(i)->GetDisplayText())));
}

}  // namespace

void CPictureListView::SetLastOperation(const WCHAR* verb, const WCHAR* displayName) {
  // The verb is kept untranslated and goes through ShowsTr only for the menu text, so it can be
  // passed in again on each rebuild.
  m_strLastVerb = verb ? verb : u"";
  m_strLastDisplay = displayName ? displayName : u"";
  if (QMenu* menu = qv::GetContextMenuManager()->GetMenuById(IDR_EXPORT_MENU))
    qv::SetMenuItemText(menu, ID_LAST_OPERATE,
                        QStringLiteral("%1 %2").arg(ShowsTr(m_strLastVerb.c_str()), Q(m_strLastDisplay)));
}

void CPictureListView::BuildExportMenu(bool favouriteMode) {
  QMenu* menu = qv::GetContextMenuManager()->GetMenuById(IDR_EXPORT_MENU);
  if (!menu) return;
  // The menu object is reused, so entries from the last build go first; otherwise they would pile
  // up, or stay after a change of mode.
  for (UINT id : {ID_LIST_COPY_PICTURE, ID_LIST_COPY, ID_LIST_PRINT, ID_EXPORT_EMAIL, ID_EXPORT_ADD_FAVORITE})
    if (QAction* a = qv::FindMenuItem(menu, id)) {
      menu->removeAction(a);
      delete a;
    }
  qv::SetMenuItemText(menu, ID_LIST_COPY_FILE_NAME, ShowsTr(u"Copy file name"));
  // Looks at the menu as it is now, so the inserts at 5, 6 and 7 must run in that order. A
  // position past the end gives null, which appends.
  auto at = [menu](int pos) { return pos < menu->actions().size() ? menu->actions().at(pos) : nullptr; };
  if (favouriteMode) {
    AddCommand(menu, at(5), ID_EXPORT_ADD_FAVORITE, ShowsTr(u"Add Favorite"));
  } else {
    const bool viewer = theShowsApp && theShowsApp->m_pViewerFrame && theShowsApp->m_pViewerFrame->isVisible();
    AddCommand(menu, at(5), viewer ? ID_LIST_COPY : ID_LIST_COPY_PICTURE, ShowsTr(u"Copy to clipboard"));
    AddCommand(menu, at(6), ID_LIST_PRINT, ShowsTr(u"Print"));
    AddCommand(menu, at(7), ID_EXPORT_EMAIL, ShowsTr(u"EMail"));
  }
  if (!m_bFolderWritable && m_nLastKind == 1) {
    // A move out of a folder that is not writable cannot be repeated, so the last operation
    // becomes a copy to the same target.
    m_nLastKind = 0;
    SetLastOperation(u"Copy to", m_strLastDisplay.c_str());
  }
  const TStringW fixed = FirstFixedFolder();
  if (!m_strLastVerb.IsEmpty() && !m_strLastDisplay.IsEmpty()) {
    SetLastOperation(m_strLastVerb.c_str(), m_strLastDisplay.c_str());
  } else {
    SetLastOperation(u"Copy to", LastComponent(fixed).c_str());
    m_strLastTarget = fixed;
    m_nLastKind = 0;
  }
  qv::SetMenuItemText(menu, ID_SAVE_AS, ShowsTr(u"Save as"));
  qv::SetMenuItemText(menu, ID_COPY_TO_FIRST, Q(LastComponent(fixed)));
  qv::SetMenuItemText(menu, ID_MOVE_TO_FIRST, Q(LastComponent(fixed)));
  qv::SetMenuItemText(menu, ID_COPY_SELECT_FOLDER, ShowsTr(u"Select Folder"));
  qv::SetMenuItemText(menu, ID_MOVE_SELECT_FOLDER, ShowsTr(u"Select Folder"));
  // The two sub-menus are found by position, so they must stay at 1 and 2; the entries added above
  // go in behind them.
  qv::SetMenuItemTextByPos(menu, 1, ShowsTr(u"Copy to"));
  qv::SetMenuItemTextByPos(menu, 2, ShowsTr(u"Move to"));
  FillFolderSubMenu(qv::GetSubMenu(menu, 1), ID_COPY_TO_FIRST, ID_COPY_TO_LAST, this);
  FillFolderSubMenu(qv::GetSubMenu(menu, 2), ID_MOVE_TO_FIRST, ID_MOVE_TO_LAST, this);
}

namespace {

// The target of a favourite or sub-folder command: false when the index no
// longer names one (the menu was made for another folder).
bool ResolveFolderCommand(CPictureListView* list, int i, TStringW* target, TStringW* display) {
  int favourites = 0;
  if (gpFolderTree) {
    CFavoriteFolder& store = gpFolderTree->GetFavorites();
    favourites = store.GetCount();
    if (i >= 0 && i < favourites) {
      *target = store.GetAt(i)->strPath;
      *display = store.GetAt(i)->strName;
      return true;
    }
  }
  // With 3 favourites, index 4 is folder 1, the second one. A negative index, or one past the
  // folders, is refused below.
  const int j = i - favourites;
  // Held over the range check and the reads, so the folder list cannot change between them.
  std::lock_guard<CQVPicListView::ListMutex> lk(list->GetListMutex());
  if (j < 0 || j >= list->GetFolderCount()) return false;
  const TStringW name = list->GetListFolderItem(j)->m_strName;
  *target = list->GetCurrentFolder() + u"/" + name.c_str();
  *display = list->GetListFolderItem(j)->GetDisplayText();
  return true;
}

}  // namespace

// Records the target as the last operation and then runs it, so a direct command and the menu's
// repeat entry share the same path. The first id is the fixed folder; first+1 becomes index 0.
void CPictureListView::OnCopyToFolderCommand(UINT id) {
  TStringW target, display;
  if (id == ID_COPY_TO_FIRST) {
    target = FirstFixedFolder();
    display = LastComponent(target);
  } else if (!ResolveFolderCommand(this, static_cast<int>(id) - (ID_COPY_TO_FIRST + 1), &target, &display)) {
    return;
  }
  m_nLastKind = 0;
  m_strLastTarget = target;
  SetLastOperation(u"Copy to", display.c_str());
  LastOperate();
}

void CPictureListView::OnMoveToFolderCommand(UINT id) {
  const QString question = QStringLiteral("%1!\n%2").arg(ShowsTr(u"This operation will move your files"),
                                                          ShowsTr(u"Do you want to continue ?"));
  if (qv::UiMessageBox(this, question, QString(), qv::MB_YESNO | qv::MB_ICONWARNING) != qv::IDYES) return;
  TStringW target, display;
  if (id == ID_MOVE_TO_FIRST) {
    target = FirstFixedFolder();
    display = LastComponent(target);
  } else if (!ResolveFolderCommand(this, static_cast<int>(id) - (ID_MOVE_TO_FIRST + 1), &target, &display)) {
    return;
  }
  // 1 stands for a move, 0 for a copy; LastOperate and BuildExportMenu test this value.
  m_nLastKind = 1;
  m_strLastTarget = target;
  SetLastOperation(u"Move to", display.c_str());
  LastOperate();
}

void CPictureListView::OnSelectFolderCommand(bool move) {
  WCHAR buffer[kMaxPathChars] = {0};
  // A cancelled choice returns before anything is recorded, so the last operation stays as it was.
  if (!SelectFolder(buffer, kMaxPathChars, gpMainFrame, GetCurrentFolder().c_str())) return;
  m_nLastKind = move ? 1 : 0;
  m_strLastTarget = buffer;
  SetLastOperation(move ? u"Move to" : u"Copy to", LastComponent(m_strLastTarget).c_str());
  LastOperate();
}

// Carries out the remembered operation on the selection. The checks come before any item is
// touched, so a refusal leaves list and selection unchanged.
void CPictureListView::LastOperate() {
  if (IsOperateDisabled(true)) return;
  if (m_strLastTarget.IsEmpty()) {
    m_strLastTarget = FirstFixedFolder();
    m_nLastKind = 0;
  }
  // A local copy keeps one target for the whole run, even if the member changes while a message
  // box is open.
  const TStringW target = m_strLastTarget;
  if (target.IsEmpty()) return;
  if (!IsFolder(target.c_str())) {
    const QString q = QStringLiteral("%1\n%2").arg(Q(target), ShowsTr(u"Do you want to create"));
    if (qv::UiMessageBox(gpMainFrame, q, ShowsTr(u"This folder isn't exist"), qv::MB_YESNO | qv::MB_ICONQUESTION) !=
        qv::IDYES)
      return;
    if (!CreateFolderPath(target.c_str())) {
      MyMessageBox(ShowsTr(u"Fail to create this folder"), this, QVMB_ERROR);
      return;
    }
  }
  if (target == GetCurrentFolder()) return;
  const bool move = m_nLastKind == 1;
  if (move && !m_bFolderWritable) {
    MyMessageBox(ShowsTr(u"This Folder is read-only"), this, QVMB_ERROR);
    return;
  }
  // Folders first, then files, in list order; the item under the pointer without a selection.
  std::vector<int> items;
  TStringSet sources;
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    // The indices are collected before anything else, because the loop below clears the selection
    // that this walk depends on.
    for (int i = GetNextSelectItem(-1); i >= 0; i = GetNextSelectItem(i)) items.push_back(i);
    if (items.empty()) {
      const int hover = GetHoverItem(false, true);
      if (hover >= 0) items.push_back(hover);
    }
    for (int i : items) {
      const TStringW p = GetItemFullFileName(i);
      if (!p.IsEmpty()) sources.Insert(p);
      // A copy drops the selection. A move keeps it, so items that could not be moved are still
      // selected afterwards.
      if (!move && (GetItemState(i) & QVLS_SELECTED)) SetItemState(i, 0, QVLS_SELECTED);
    }
  }
  ResetSelectedCount();
  if (!sources.GetCount()) return;
  const int arrived = TransferFiles(sources, target.c_str(), move, true);
  UpdateSubFolderIcon(target.c_str(), true);
  if (arrived > 0) {
    const QString text = QStringLiteral("%1 %2\r\n%3 %4")
                             .arg(arrived)
                             .arg(ShowsTr(u"Files(Folders)"), ShowsTr(move ? u"Move to" : u"Copy to"), Q(target));
    QPoint at = gpMainFrame ? gpMainFrame->mapToGlobal(QPoint(0, gpMainFrame->height())) : QPoint();
    ShowNotice(text, 1, gpMainFrame ? &at : nullptr);
  }
  if (move) {
    // Only what really went leaves the list.
    bool removed = false;
    // Goes from the highest index down, because deleting a row shifts those after it: with 2, 5
    // and 7, removing 7 first leaves 2 and 5 valid.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      const TStringW p = GetItemFullFileName(*it);
      const bool gone = IsFolderItem(*it) ? !IsFolder(p.c_str()) : !IsFile(p.c_str());
      // DeleteItem stands on the left of the "or" so that it still runs once removed is true.
      if (gone) removed = DeleteItem(*it, false, false) || removed;
    }
    if (removed) {
      ResetSelectedCount();
      Recalclayout();
    }
    UpdateCtrlState();
    if (gpDetailWnd) gpDetailWnd->ShowItemInfo(nullptr);
  }
  viewport()->update();
  PostMessage(QVLM_UPDATE_VIEW, 0, 0);
}
