// CPageMethodBar: the page tool's left pane, an outlook bar over the three
// layout lists (templates, scenes, free scenes). A list reads its folder the
// first time its tab is shown; the last tab is remembered in "Page"/"LastPage".
// The page tool's "hide" command slides the bar out in ten steps.
#pragma once

#include "platform/ui/outlook_bar.h"

class CQVSceneListView;

namespace qv {
class CFrameWnd;
}

class CPageMethodBar : public qv::COutlookBar {
 public:
  enum { TAB_TEMPLATE = 0, TAB_SCENE = 1, TAB_FREE_SCENE = 2, TAB_COUNT = 3 };
  explicit CPageMethodBar(qv::CFrameWnd* frame);
  // The tab in use is written to "Page"/"LastPage" when it changed.
  ~CPageMethodBar() override;

  int OnCreate() override;
  bool OnBeforeTabActivate(int index) override;
  // The tab's list reads its folder once; its open count starts again.
  void ActivatePage(int tab);
  void TranslateMenu();
  void ChangeSkin();
  // Stops the three lists' downloads and loaders.
  void StopAll();
  void SaveLastPage();

  // Data/Page/<folder> of a tab, "" outside 0..2.
  static const char16_t* TabFolder(int tab);
  CQVSceneListView* GetList(int tab) const;
  // The list of the layout tab last activated (null before any).
  CQVSceneListView* GetActiveList() const { return GetList(m_nActiveTab); }
  int GetActiveLayoutTab() const { return m_nActiveTab; }
  int GetLastPage() const { return m_nLastPage; }

  // The slide-out of the outlook bar locks the bar's updates while it runs.
  void BeginSlideOutLocked();
  void ShowBack() { SlideBack(); }

 private:
  qv::CFrameWnd* m_pFrame;
  CQVSceneListView* m_pFreeList = nullptr;
  CQVSceneListView* m_pSceneList = nullptr;
  CQVSceneListView* m_pTemplateList = nullptr;
  int m_nActiveTab = 0;
  int m_nLastPage = -1;
  bool m_bCreated = false;
};
