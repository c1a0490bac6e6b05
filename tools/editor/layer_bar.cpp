/*
 * Creates the layer list and makes it fill the pane.
 */
#include "tools/editor/layer_bar.h"

int CLayerBar::OnCreate() {
  m_pList = new CQVLayerListView;
  if (!m_pList->Create(this, 1)) {
    delete m_pList;
    m_pList = nullptr;
    return -1;
  }
  setWidget(m_pList);
  return 0;
}
