/*
 * Puts three scene lists behind the tabs of an outlook bar and leaves a folder unread until its
 * tab is activated. OnCreate reads the remembered tab, builds the lists and opens one of them;
 * later switches arrive through OnBeforeTabActivate and end in ActivatePage. The tab in use is
 * compared with the remembered one and written back when the bar is destroyed. A slide-out freezes
 * painting, and onSlidOut thaws it.
 */
#include "tools/layout/page/page_method_bar.h"

#include <algorithm>

#include "kxuilib/lists/pic_listview.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/menu.h"
#include "platform/ui/toolbar_images.h"
#include "tools/editor/editor_text.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/dialogs/page_settings.h"
#include "tools/effects/lists/scene_listview.h"

using editor::Tr;

namespace {

constexpr UINT IDB_PAGE_METHOD_TABS = 309;
// Both tables are indexed by tab number, so their order has to follow the TAB_ enum, as does kinds
// in OnCreate.
const char16_t* const kTabTexts[] = {u"Template Page", u"Scene Page", u"Free Scene Page"};
const char16_t* const kTabFolders[] = {u"Data/Page/Template", u"Data/Page/Scene", u"Data/Page/FreeScene"};

}  // namespace

CPageMethodBar::CPageMethodBar(qv::CFrameWnd* frame) : qv::COutlookBar(frame), m_pFrame(frame) {
  setObjectName(QStringLiteral("CPageMethodBar"));
  // No menu of its own: a right click belongs to the lists.
  setContextMenuPolicy(Qt::PreventContextMenu);
  // Undoes the setUpdatesEnabled(false) of BeginSlideOutLocked before the bar is hidden; otherwise
  // it would come back without painting.
  onSlidOut = [this] {
    setUpdatesEnabled(true);
    if (m_pFrame) m_pFrame->ShowControlBar(this, FALSE, FALSE, FALSE);
  };
}

CPageMethodBar::~CPageMethodBar() { SaveLastPage(); }

const char16_t* CPageMethodBar::TabFolder(int tab) { return tab >= 0 && tab < TAB_COUNT ? kTabFolders[tab] : u""; }

CQVSceneListView* CPageMethodBar::GetList(int tab) const {
  switch (tab) {
    case TAB_TEMPLATE: return m_pTemplateList;
    case TAB_SCENE: return m_pSceneList;
    case TAB_FREE_SCENE: return m_pFreeList;
    default: return nullptr;
  }
}

int CPageMethodBar::OnCreate() {
  m_nLastPage = LoadLastPageTab();
  qv::CToolBarImages images;
  images.SetImageSize(QSize(128, 128));
  images.SetTransparentColor(QColor(255, 0, 255));
  images.Load(IDB_PAGE_METHOD_TABS);
  m_pFreeList = new CQVSceneListView;
  m_pSceneList = new CQVSceneListView;
  m_pTemplateList = new CQVSceneListView;
  const int kinds[] = {CQVSceneListView::SCENE_TEMPLATE, CQVSceneListView::SCENE_SCENE, CQVSceneListView::SCENE_FREE};
  for (int tab = 0; tab < TAB_COUNT; ++tab) {
    CQVSceneListView* list = GetList(tab);
    list->m_nSceneKind = kinds[tab];
    list->setObjectName(QStringLiteral("PageLayoutList%1").arg(tab));
    list->Create(nullptr, UINT(tab));
    AddTab(list, Tr(kTabTexts[tab]), images.GetIcon(tab));
  }
  // Any other stored value, such as 0 or -1, opens the template list directly without asking for a
  // tab switch.
  if (m_nLastPage == TAB_SCENE || m_nLastPage == TAB_FREE_SCENE)
    SetActiveTab(m_nLastPage);
  else
    ActivatePage(TAB_TEMPLATE);
  m_bCreated = true;
  return 0;
}

bool CPageMethodBar::OnBeforeTabActivate(int index) {
  ActivatePage(index);
  return true;
}

void CPageMethodBar::ActivatePage(int tab) {
  m_nActiveTab = tab;
  CQVSceneListView* list = GetList(tab);
  if (!list) return;
  // GetList gave null for a tab outside 0..2, so the folder index is in range here.
  if (!list->IsUpdated()) list->UpdateResFolder(kTabFolders[tab], -1);
  list->m_nOpenCount = 0;
}

void CPageMethodBar::SaveLastPage() {
  if (!m_bCreated) return;
  const int tab = GetActiveTab();
  // Nothing is written when no tab is active or the tab equals the stored one; after a write
  // m_nLastPage follows, so a second call does nothing.
  if (tab < 0 || tab == m_nLastPage) return;
  m_nLastPage = tab;
  SaveLastPageTab(tab);
}

void CPageMethodBar::TranslateMenu() {
  for (int tab = 0; tab < std::min(int(TAB_COUNT), GetTabCount()); ++tab) SetTabText(tab, Tr(kTabTexts[tab]));
  if (qv::CContextMenuManager* m = qv::GetContextMenuManager())
    if (QMenu* sort = m->GetMenuById(IDR_MENU_SCENE_SORT)) {
      // The label number comes from the distance to the first id, so the nine ids must be
      // consecutive: ID_SCENE_SLOT_1 becomes "1 Slot".
      for (UINT id = ID_SCENE_SLOT_1; id <= ID_SCENE_SLOT_9; ++id)
        qv::SetMenuItemText(sort, id, QString::number(id - ID_SCENE_SLOT_1 + 1) + QStringLiteral(" ") + Tr(u"Slot"));
      qv::SetMenuItemText(sort, ID_SCENE_MORE, Tr(u"More"));
      qv::SetMenuItemText(sort, ID_SCENE_SHOW_ALL, Tr(u"Show All"));
    }
  update();
}

void CPageMethodBar::ChangeSkin() {
  for (CQVSceneListView* list : {m_pFreeList, m_pSceneList, m_pTemplateList})
    if (list) {
      ApplyPaneListBackground(list);
      list->repaint();
    }
}

void CPageMethodBar::StopAll() {
  for (CQVSceneListView* list : {m_pFreeList, m_pSceneList, m_pTemplateList})
    if (list) list->StopAll();
}

void CPageMethodBar::BeginSlideOutLocked() {
  // Updates are switched off only when a slide is really started, since onSlidOut is what switches
  // them on again.
  if (IsSlidingOut() || isHidden()) return;
  setUpdatesEnabled(false);
  BeginSlideOut();
}
