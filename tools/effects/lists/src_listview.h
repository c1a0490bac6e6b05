// CQVSrcListView: the thumbnail strip of a layout tool's source pictures
// (pages of the page and combine tools, frames of the GIF maker). It holds no
// data: every answer comes from the tool that is the main window at that
// moment (ISourcePagesTool) and every action goes to it. CSrcImageListBar is
// the docking pane that hosts it.
#pragma once

#include "kxuilib/base/docking_control_bar.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/plv_toolbar.h"

class ISourcePagesTool;

enum : UINT {
  ID_SRC_ADD_PICTURE = 7008,
  ID_SRC_CLEAR_ALL = 7009,
  ID_SRC_ADD_SHADOW = 7015,
  ID_SRC_ADD_OUTLINE = 7016,
  ID_SRC_CLEAR_FRAME = 7017,
  ID_SRC_RANDOM = 7018,
};

class CQVSrcListView : public CQVPicListView, public CQVPLVToolBar {
 public:
  explicit CQVSrcListView(QWidget* parent = nullptr);
  // Its workers call the hooks below; they end before the members go.
  ~CQVSrcListView() override { StopThreads(); }

  int OnCreate() override;
  bool GetItem(int index, QV_PIC_LIST_ITEM* item) override;
  int GetItemCount() override;
  bool SetItemState(int, DWORD, DWORD) override { return false; }
  DWORD GetItemState(int index) override;
  bool OnItemClicked(int index, UINT keyFlags) override;
  bool OnItemDBClicked(int index) override;
  bool ItemCloseBTClicked(int index) override;
  bool ItemExchange(int a, int b) override;
  bool OnToolBarItemClicked(UINT id) override;
  void TranslateToolbar();

  // The tool the list answers for; null when the main window is none of the
  // three. Tests may set their own.
  ISourcePagesTool* Tool() const;
  void SetToolForTest(ISourcePagesTool* tool) { m_pTestTool = tool; }

 private:
  void PostUpdate();
  void ClearAllPages(ISourcePagesTool* t);
  void RandomPermutation(ISourcePagesTool* t);
  ISourcePagesTool* m_pTestTool = nullptr;
};

class CSrcImageListBar : public CQVDockingControlBar {
 public:
  explicit CSrcImageListBar(QWidget* parent = nullptr);
  // The embedded list is created as a visible child with id 1.
  int OnCreate() override;
  CQVSrcListView& List() { return m_list; }

 private:
  CQVSrcListView m_list;
};
