/*
 * Fills the list of page layouts, narrows it by slot count and opens the chosen one in the page
 * tool. A folder load gives the records their titles and then drops those that do not match
 * m_nSlotFilter; the sort menu's commands set that filter and load the folder again.
 * ShowResContent opens a layout through the IPageFrame that PageTool finds at that moment, and
 * does nothing without one. The file records are changed under the list mutex.
 */
#include "tools/effects/lists/scene_listview.h"

#include <QApplication>
#include <QCursor>
#include <QToolButton>

#include <algorithm>
#include <chrono>

#include "foundation/convert.h"
#include "foundation/pathfunc.h"
#include "kximage/kximage.h"
#include "platform/slimxml/slimxml.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_text.h"
#include "platform/win/text.h"
#include "tools/editor/wizard_page.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tool_frames.h"

namespace {

const WCHAR kFreeSceneFolder[] = u"Data/Page/FreeScene";

// The folder as the lists compare it: "\" and "/" alike.
TStringW Slashed(const TStringW& s) {
  // Works on a copy, so the caller's folder keeps its own separators.
  TStringW out(s);
  for (int i = 0; i < out.GetLength(); ++i)
    if (out.m_pBuffer[i] == u'\\') out.m_pBuffer[i] = u'/';
  return out;
}

void AddSortMenu() {
  qv::CContextMenuManager* m = qv::GetContextMenuManager();
  // OnCreate and ShowSortMenu both come here, so a menu that is already registered is left as it
  // is. The bare ids run with the slot count: 33146 is 2 slots and 33153 is 9, and the command
  // handler gets the count back by subtracting 33144.
  if (!m || m->GetMenuById(IDR_MENU_SCENE_SORT)) return;
  m->AddMenu(QStringLiteral("Sort"), IDR_MENU_SCENE_SORT,
             {{ID_SCENE_SHOW_ALL, u"Show All"}, {ID_SCENE_MORE, u"More"}, {33153, u"9 Slot"}, {33152, u"8 Slot"},
              {33151, u"7 Slot"}, {33150, u"6 Slot"}, {33149, u"5 Slot"}, {33148, u"4 Slot"}, {33147, u"3 Slot"},
              {33146, u"2 Slot"}, {ID_SCENE_SLOT_1, u"1 Slot"}});
}

// What a layout is called in the list: its title with spaces, without the
// "R_" mark that keeps it out of the random first choice.
TStringW DisplayTitle(const TStringW& name) {
  // A file titled "R_Red_Hearts" is shown as "Red Hearts". The mark is skipped before the
  // underscores are replaced, since afterwards it would no longer be recognised.
  WCHAR title[kMaxPathChars] = {0};
  GetFileTitleNoExt(name.c_str(), title);
  TStringW out(title[0] == u'R' && title[1] == u'_' ? title + 2 : title);
  out.Replace(u"_", u" ");
  return out;
}

}  // namespace

int GetTemplateSlotCount(const WCHAR* layoutPath) {
  WCHAR folder[kMaxPathChars] = {0}, title[kMaxPathChars] = {0};
  if (!layoutPath || !*layoutPath) return 0;
  GetFileFolder(layoutPath, folder);
  GetFileTitleNoExt(layoutPath, title);
  TStringW xml(folder);
  xml += u"/";
  xml += title;
  xml += u".xml";
  slim::XmlDocument doc;
  if (!doc.loadFromFile(xml.c_str())) return 0;
  const slim::XmlNode* root = doc.getRootElement();
  // A description with another root element counts as unreadable and gives 0, like a missing file.
  if (!root || StrCmpW(root->getName(), u"Slots") != 0) return 0;
  // Only element children are slots; text or comments between them do not raise the count.
  int n = 0;
  for (const slim::XmlNode* c = root->getFirstChild(); c; c = c->getNextSibling())
    if (c->getType() == slim::ELEMENT) ++n;
  return n;
}

CQVSceneListView::CQVSceneListView(QWidget* parent) : CQVResListView(parent) {
  setObjectName(QStringLiteral("CQVSceneListView"));
  const QColor g = QApplication::palette().color(QPalette::Window);
  QPalette p = palette();
  // The list's background lies halfway between the window colour and middle grey: a channel of 240
  // becomes (240 + 128) / 2 = 184.
  p.setColor(QPalette::Base, QColor((g.red() + 128) / 2, (g.green() + 128) / 2, (g.blue() + 128) / 2));
  setPalette(p);
  m_strPreviewPattern = u"_Preview_*";
  m_nServerDate = theToolsApp.m_query.GetSrvLatestUpdate(u"QuorvaneRes");
  // The filter is applied while a folder is loaded, so each of these commands stores the new
  // filter first and then loads the current folder again. The folder goes in as a copy,
  // independent of the list's own string during the reload.
  OnCommand(ID_SCENE_SHOW_ALL, [this] {
    m_nSlotFilter = 0;
    UpdateResFolder(TStringW(GetResFolder()).c_str(), -1);
  });
  OnCommand(ID_SCENE_MORE, [this] {
    m_nSlotFilter = 10;
    UpdateResFolder(TStringW(GetResFolder()).c_str(), -1);
  });
  OnCommandRange(ID_SCENE_SLOT_1, ID_SCENE_SLOT_9, [this](UINT id) {
    // 33145 gives 1 and 33153 gives 9. The update handler below uses the same offset, so both must
    // change together with the ids.
    m_nSlotFilter = int(id) - 33144;
    UpdateResFolder(TStringW(GetResFolder()).c_str(), -1);
  });
  OnUpdate(ID_SCENE_SHOW_ALL, [this](qv::CCmdUI* ui) { ui->SetCheck(m_nSlotFilter == 0); });
  OnUpdate(ID_SCENE_MORE, [this](qv::CCmdUI* ui) { ui->SetCheck(m_nSlotFilter >= 10); });
  OnUpdateRange(ID_SCENE_SLOT_1, ID_SCENE_SLOT_9,
                [this](qv::CCmdUI* ui) { ui->SetCheck(m_nSlotFilter == int(ui->m_nID) - 33144); });
}

bool CQVSceneListView::IsFreeSceneFolder() const { return Slashed(GetResFolder()) == TStringW(kFreeSceneFolder); }

int CQVSceneListView::OnCreate() {
  // The folder and m_nSceneKind must be set before this runs, because they decide here which
  // buttons the list gets.
  if (CQVResListView::OnCreate() == -1) return -1;
  RemoveButton(kResButtonOpenFolder);
  if (IsFreeSceneFolder()) RemoveButton(kResButtonRefresh);
  if (m_nSceneKind != SCENE_FREE) {
    // The translated text is a temporary that lives until the end of this statement, so its
    // pointer is good for this call but must not be kept in a variable.
    AddButton(reinterpret_cast<LPCWSTR>(qv::UiTr(QStringLiteral("Custom")).utf16()), kSceneButtonCustom,
              GetKXUILibRes(u"Add"), GetKXUILibModule());
    UpdateCustomButton();
  }
  AddSortMenu();
  return 0;
}

IPageFrame* CQVSceneListView::PageTool() const {
  return m_pTestTool ? m_pTestTool : theToolsApp.MainToolAs<IPageFrame>();
}

void CQVSceneListView::UpdateCustomButton() {
  // Lists of free scenes never get this button, so there is nothing to update for them.
  if (!HasButton(kSceneButtonCustom)) return;
  // A new layout is made in the editor and opened by the page tool: both must be in the build.
  const bool page = m_pTestTool || theToolsApp.IsToolAvailable(ToolKind::Page);
  const bool editor = theToolsApp.IsToolAvailable(ToolKind::Editor);
  // When both tools are missing, the tool tip names the page tool, because that case is tested
  // first.
  EnableButton(kSceneButtonCustom, page && editor);
  if (QToolButton* b = GetButton(kSceneButtonCustom))
    b->setToolTip(page && editor ? qv::UiTr(QStringLiteral("Custom"))
                  : !page       ? qv::UiTr(QStringLiteral("The page design tool is not installed"))
                                : qv::UiTr(QStringLiteral("The image editor is not installed")));
}

void CQVSceneListView::ShowSortMenu() {
  AddSortMenu();
  if (qv::CContextMenuManager* m = qv::GetContextMenuManager())
    m->ShowPopupMenu(IDR_MENU_SCENE_SORT, QCursor::pos(), this, false, false);
}

void CQVSceneListView::OnContextMenu(const QPoint&) {
  if (!IsFreeSceneFolder()) ShowSortMenu();
}

bool CQVSceneListView::LoadFileList(const WCHAR* folder) {
  // The base class reads the records; the titles and the filter below work on what it found. Each
  // block holds the list mutex only for its own pass, and it is released before SortItems runs.
  if (!CQVResListView::LoadFileList(folder)) return false;
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    for (auto& f : GetListFolder()->m_files)
      if (f->m_strText.IsEmpty()) f->m_strText = DisplayTitle(f->m_strName);
  }
  // Free scenes are never filtered, whatever filter was left set.
  if (IsFreeSceneFolder() || m_nSlotFilter <= 0) return true;
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    auto& files = GetListFolder()->m_files;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [this](const std::shared_ptr<CQVListFile>& f) {
                                 // With filter 4 only records of exactly 4 slots stay; with 10
                                 // everything above 9 stays. A layout whose count could not be
                                 // read has 0 and is dropped by either test, so it shows only
                                 // under "Show All".
                                 if (f->m_strName.IsEmpty()) return true;
                                 return m_nSlotFilter >= 10 ? f->m_nSlotCount <= 9 : f->m_nSlotCount != m_nSlotFilter;
                               }),
                files.end());
  }
  // Numbers the remaining records again and lays them out.
  SortItems();
  return true;
}

bool CQVSceneListView::OnUserPageFileFound(const WCHAR* path) {
  CQVListFile* r = AppendFileRecord(GetFileNamePtr(path), 0, 0);
  // A record that could not be appended is passed over without reporting a failure.
  if (!r) return true;
  r->m_nDate = GetFileDateNumber(path);
  // LoadFileList filters by this count, so it has to be stored with the record.
  r->m_nSlotCount = GetTemplateSlotCount(path);
  r->m_nFlag = 0;
  m_bFileFound = 1;
  return true;
}

void CQVSceneListView::OnResDownloadProgress(int, int percent) {
  if (IPageFrame* page = PageTool())
    page->SetSceneLoadingProgress(reinterpret_cast<const WCHAR*>(qv::UiTr(QStringLiteral("Downloading...")).utf16()),
                                  percent);
}

void CQVSceneListView::ShowResContent(int index, bool available) {
  IPageFrame* page = PageTool();
  if (!page || !page->IsMethodPageShown(this)) return;
  page->ResetPagesForScene(m_nSceneKind);
  // The pages are already reset here. m_nOpenCount stays as it was, so the layout still counts as
  // the first one when it arrives.
  if (!available) {
    page->ShowSceneLoading(0);
    return;
  }
  const TStringW path = GetResItemFileName(index);
  page->BeginSceneOpen(path.c_str());
  // The first item opened, or any item while the pages are not of the free kind, replaces the
  // whole layout.
  if (m_nOpenCount == 0 || page->GetPagesSceneKind() != SCENE_FREE) {
    page->OpenSceneTemplate(path.c_str());
  } else {
    // A later free scene only changes the background picture.
    CKXImage pic;
    if (pic.LoadFile(path.c_str()) && pic.IsValid()) page->FitCanvasToScene(pic);
  }
  page->HideSceneLoading();
  page->ShowFramesPane(page->GetPagesSceneKind() == SCENE_FREE);
  setFocus();
  ++m_nOpenCount;
}

void CQVSceneListView::SelectRandomScene() {
  // n ends as the number of files before the first "R_" one, or as all files when none has the
  // mark. Item indexes count the folders first, hence the offset.
  int n = 0;
  const int files = GetFileCount(), first = GetFolderCount();
  for (; n < files; ++n) {
    CQVListFile* f = GetListFile(first + n);
    if (f && f->m_strName.GetLength() >= 2 && f->m_strName.c_str()[0] == u'R' && f->m_strName.c_str()[1] == u'_') break;
  }
  if (n > 0) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // With 2 folders, 5 candidates and a clock reading of 12 ms, this picks 2 + 12 % 5 = item 4. n
    // is above 0 here, so the remainder is defined.
    const int r = first + int(uint32_t(ms.count()) % uint32_t(n));
    OnItemClicked(r, 0);
    SetItemState(r, QVLS_SELECTED, 0);
    EnsureVisible(r, true);
  }
  // The pictures named on the command line become pages even without a layout to choose.
  if (theToolsApp.PendingPictures())
    if (IPageFrame* page = PageTool()) page->AddPictureFiles(theToolsApp.TakePendingPictures());
}

bool CQVSceneListView::OnToolBarItemClicked(UINT id) {
  if (id != kSceneButtonCustom) return CQVResListView::OnToolBarItemClicked(id);
  // Free scenes have no wizard; the click counts as handled.
  if (m_nSceneKind == SCENE_FREE) return true;
  CDlgWizardPage dlg;
  dlg.m_nType = m_nSceneKind;
  dlg.m_nStep = 1;
  dlg.m_nStepsDone = 0;
  // The page tool is looked up only after the dialog has closed with OK.
  if (dlg.DoModal() == qv::IDOK)
    if (IPageFrame* page = PageTool()) page->ShowEditorWizard(m_nSceneKind);
  return true;
}
