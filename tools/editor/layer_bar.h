// CLayerBar: the docking pane of the editor that shows the layers of the
// active document in a layer list view, sized to the pane.
#pragma once

#include "platform/ui/dock_pane.h"
#include "tools/effects/lists/layer_listview.h"

class CLayerBar : public qv::CDockablePane {
 public:
  explicit CLayerBar(QWidget* parent = nullptr) : qv::CDockablePane(parent) {}
  CQVLayerListView* GetList() const { return m_pList; }
  int OnCreate() override;

 private:
  CQVLayerListView* m_pList = nullptr;
};
