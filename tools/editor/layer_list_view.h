// CQVLayerListView: the layer pane's list, one thumbnail per layer of the
// active document (the canvas layer first), the current one selected. It keeps
// only thumbnails; every answer comes from the active view when asked.
// CLayerBar: the docking pane that holds it.
#pragma once

#include <QImage>

#include <vector>

#include "kxuilib/lists/pic_listview.h"
#include "platform/ui/dock_pane.h"

class QMenu;

class CQVLayerListView : public CQVPicListView {
 public:
  explicit CQVLayerListView(QWidget* parent = nullptr);

  // Thumbnails made again from the active view's layers, then redrawn.
  void RefreshLayers();
  // The layer index of a list item (-1 for none).
  int LayerOfItem(int item) const;
  int m_nCurIndex = -1;  // the layer last clicked or last reported current

  // Context-menu commands and their states.
  bool IsCommandEnabled(UINT id);
  bool IsCommandChecked(UINT id);
  void RunCommand(UINT id);
  // The menu for the layer under item (-1: none).
  QMenu* BuildContextMenu(int item);

  int OnCreate() override;
  bool GetItem(int index, QV_PIC_LIST_ITEM* item) override;
  int GetItemCount() override;
  bool SetItemState(int, DWORD, DWORD) override { return false; }
  DWORD GetItemState(int index) override;
  bool OnItemClicked(int index, UINT keyFlags) override;
  bool OnItemRightClicked(int) override { return true; }

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  // Makes layer index current (a click, or the item under the menu).
  void ChooseLayer(int layer);
  std::vector<QImage> m_thumbs;  // by layer index
};

class CLayerBar : public qv::CDockablePane {
 public:
  explicit CLayerBar(QWidget* parent = nullptr) : qv::CDockablePane(parent) {}
  CQVLayerListView* GetList() const { return m_pList; }
  int OnCreate() override;

 private:
  CQVLayerListView* m_pList = nullptr;
};
