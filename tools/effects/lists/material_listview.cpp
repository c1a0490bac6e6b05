/*
 * Lists material pictures, both local files and those of a server list, and adds a double-clicked
 * one to the document of the running tool. A free function renews the local copy of the server
 * list, judging by the file's age whether to ask the server. Items found by a search and items
 * read from the list both get the add button state. A double click tries the editor, then a page
 * frame, then an effect host, and the first match takes the picture. Adding files copies them to
 * the list's local folder and then refreshes it.
 */
#include "tools/effects/lists/material_listview.h"

#include <QApplication>

#include "foundation/convert.h"
#include "foundation/pathfunc.h"
#include "kxuilib/model/qvcanvas.h"
#include "platform/ui/ui_text.h"
#include "platform/win/text.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/effects/dialogs/effect_host.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tool_frames.h"

namespace {

const WCHAR kMaterialRoot[] = u"Data/Material";

void NativeSeparators(TStringW& s) {
  // Writes straight into the string's buffer; one character replaces another, so the length stays
  // right.
  for (int i = 0; i < s.GetLength(); ++i)
    if (s.m_pBuffer[i] == u'\\') s.m_pBuffer[i] = u'/';
}

bool HasLayer(CPicEditView* v) { return v && v->GetCanvas().LayerListCount() > 0; }

}  // namespace

// Gives 0 when the local file is recent enough and also after a successful download, so 0 does not
// say that a new list has arrived; otherwise it returns the status. localPath comes back to the
// caller with forward slashes.
int RefreshMaterialFileList(CDownloadResFileList& server, int hours, TStringW& localPath) {
  NativeSeparators(localPath);
  if (!IsFileOlderThan(localPath.c_str(), hours)) return 0;
  WCHAR folder[kMaxPathChars] = {0};
  // The folder has to exist before the download can write its file there.
  if (GetFileFolder(localPath.c_str(), folder) > 0 && !IsFolder(folder)) CreateFolderPath(folder);
  int status = 0;
  if (server.DownloadFromServer(u"Data/Material/FileList.xml", localPath.c_str(), nullptr, nullptr, &status) == 0) return 0;
  // The server has no list: look again only after the interval.
  if (status == 404 && IsFile(localPath.c_str())) TouchFile(localPath.c_str(), true);
  return status;
}

CQVMaterialListView::CQVMaterialListView(QWidget* parent) : CQVResListView(parent) {
  setObjectName(QStringLiteral("CQVMaterialListView"));
  m_bShowFileName = false;
  m_nServerDate = theToolsApp.m_query.GetSrvLatestUpdate(u"QuorvaneRes");
}

int CQVMaterialListView::OnCreate() {
  if (CQVResListView::OnCreate() == -1) return -1;
  RemoveButton(kResButtonRefresh);
  RemoveButton(kResButtonOpenFolder);
  AddButton(reinterpret_cast<LPCWSTR>(qv::UiTr(QStringLiteral("Add")).utf16()), kMaterialButtonAdd,
            GetKXUILibRes(u"Add"), GetKXUILibModule());
  m_nOptions |= 0x100;
  RecalclayoutTagSize();
  return 0;
}

bool CQVMaterialListView::LoadFileList(const WCHAR* folder) {
  const bool ok = CQVResListView::LoadFileList(folder);
  {
    // Every material shows its add button, the server's ones too.
    std::lock_guard<ListMutex> lk(GetListMutex());
    for (auto& f : GetListFolder()->m_files) f->m_nState |= QVLS_ADD_BUTTON;
  }
  // Called after the block above has released the list lock.
  update();
  return ok;
}

// Marks files found by a search; LoadFileList marks the ones from the list.
bool CQVMaterialListView::OnFileSearched(const WCHAR*, DWORD& flags) {
  flags |= QVLS_ADD_BUTTON;
  return true;
}

void CQVMaterialListView::RecalclayoutTagSize() {
  CQVPicListView::RecalclayoutTagSize(32, GetKXUILibRes(u"Add64"), GetKXUILibModule());
}

// Works on a copy, so the caller's string keeps its separators. "data\material" counts as the
// root, but "Data/Material/" with a slash at the end does not.
bool CQVMaterialListView::IsRoot(const WCHAR* folder) {
  if (!folder) return false;
  TStringW f(folder);
  NativeSeparators(f);
  return StrCmpNoCaseW(f.c_str(), kMaterialRoot) == 0;
}

bool CQVMaterialListView::OnToolBarItemClicked(UINT id) {
  if (id != kMaterialButtonAdd) return CQVResListView::OnToolBarItemClicked(id);
  AddMaterialFiles();
  return true;
}

bool CQVMaterialListView::OnItemDBClicked(int index) {
  // Folder rows come before file rows: with 3 folders, rows 0 to 2 return false and row 3 is the
  // first file.
  if (index < GetFolderCount()) return false;
  const TStringW path = GetResItemFileName(index);
  if (auto* editor = theToolsApp.MainToolAs<CMainFrame>()) {
    CPicEditView* v = GetActiveEditView();
    // True although nothing is added: the double click counts as handled when no document is open.
    if (!HasLayer(v)) return true;
    if (v->m_nToolType == 15) editor->OnToolPoint();
    v->AddMaterialLayer(path.c_str());
    v->setFocus();
  } else if (auto* page = theToolsApp.MainToolAs<IPageFrame>()) {
    page->AddMaterialPicture(path.c_str());
  } else if (CEffectHost* host = GetEffectHost(); host && host->GetEffectHostKind() == EFFECT_HOST_EFFECT) {
    // The effect tool's view is a canvas view of the editor's kind.
    auto* v = dynamic_cast<CPicEditView*>(host->GetEffectView());
    // HasLayer accepts null, so this also covers a host view that is not a CPicEditView.
    if (!HasLayer(v)) return true;
    v->AddMaterialLayer(path.c_str());
    v->m_nToolType = 3;
    v->DeleteMyCursor();
    v->setFocus();
  }
  return true;
}

bool CQVMaterialListView::AddMaterialFiles() {
  // The filter is a chain of label and pattern pairs split by bars, with a double bar at the end.
  // Only the words are translated; the bars and patterns must stay as they are.
  TStringW filter = qv::UiTr(QStringLiteral("All Supported Picture Files")).toStdU16String().c_str();
  filter += u"|*.png;*.webp;|PNG ";
  filter += qv::UiTr(QStringLiteral("Files")).toStdU16String().c_str();
  filter += u" (*.png)|*.png|WebP ";
  filter += qv::UiTr(QStringLiteral("Files")).toStdU16String().c_str();
  filter += u" (*.webp)|*.webp|";
  filter += qv::UiTr(QStringLiteral("All Files")).toStdU16String().c_str();
  filter += u" (*.*)|*.*||";
  QStringList paths;
  if (!ShowOpenFileDialog(nullptr, QString(), filter.c_str(), QString(), true, &paths)) return false;
  const TStringW folder = GetLocalFolder();
  for (const QString& p : paths) {
    const TStringW src(reinterpret_cast<const WCHAR*>(p.utf16()));
    TStringW dst = folder;
    dst += u"/";
    dst += GetFileNamePtr(src.c_str());
    FileCopy(src.c_str(), dst.c_str());
  }
  // One refresh after the loop takes in all the copied files.
  RefreshLocal();
  return true;
}
