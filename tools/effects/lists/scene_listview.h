// CQVSceneListView: the page tool's lists of page layouts (templates,
// scenes, free scenes under Data/Page), filtered by their number of photo
// slots. A chosen layout (downloaded first when it is not here yet) opens in
// the page tool through IPageFrame; without a page tool nothing opens.
#pragma once

#include "kxuilib/lists/res_listview.h"

class IPageFrame;

enum : UINT {
  ID_SCENE_SLOT_1 = 33145,  // ... ID_SCENE_SLOT_9 = 33153
  ID_SCENE_SLOT_9 = 33153,
  ID_SCENE_SHOW_ALL = 33154,
  ID_SCENE_MORE = 33156,
  IDR_MENU_SCENE_SORT = 535,
  kSceneButtonCustom = 7008,
};

// The number of photo slots of a layout: the children of its description's
// "Slots" element (title.xml beside it); 0 when that cannot be read.
int GetTemplateSlotCount(const WCHAR* layoutPath);

class CQVSceneListView : public CQVResListView {
 public:
  enum { SCENE_FREE = 0, SCENE_SCENE = 1, SCENE_TEMPLATE = 2 };
  explicit CQVSceneListView(QWidget* parent = nullptr);
  // Its workers call the hooks below; they end before the members go.
  ~CQVSceneListView() override { StopThreads(); }

  int OnCreate() override;
  void ShowSortMenu() override;
  // A right click beside the items offers the slot filter.
  void OnContextMenu(const QPoint& globalPos) override;
  bool LoadFileList(const WCHAR* folder) override;
  bool OnUserPageFileFound(const WCHAR* path) override;
  void OnResDownloadProgress(int index, int percent) override;
  void ShowResContent(int index, bool available) override;
  bool OnToolBarItemClicked(UINT id) override;
  // Opens a random layout from before the first "R_" one, then adds the
  // pictures named on the command line.
  void SelectRandomScene();
  // The page tool that is the main window, or null. Tests may set their own.
  IPageFrame* PageTool() const;
  void SetPageToolForTest(IPageFrame* tool) { m_pTestTool = tool; }
  // "Custom" waits for the page tool; its tool tip says why while there is none.
  void UpdateCustomButton();

  int m_nSlotFilter = 0;  // 0 all, 1..9 exactly that many slots, 10 ten or more
  int m_nOpenCount = 0;   // items opened since the page tool chose this list's tab
  int m_nSceneKind = SCENE_FREE;

 private:
  bool IsFreeSceneFolder() const;
  IPageFrame* m_pTestTool = nullptr;
};
