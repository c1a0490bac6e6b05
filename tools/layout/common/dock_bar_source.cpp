/*
 * Builds a pane with a folder tree above a picture list and links the two, so that choosing a
 * folder fills the list. OnCreate must succeed before AdjustLayout has a splitter to divide.
 */
#include "tools/layout/common/dock_bar_source.h"

#include <QResizeEvent>
#include <QSplitter>

#include <algorithm>

void CCombineShellTree::OnSelChanged(QTreeWidgetItem* item) {
  // The signal goes out even when the tree is busy or has no list.
  emit folderSelected(item);
  if (m_bBusy || !GetTargetList()) return;
  const TStringW path = GetItemPath(item);
  if (!path.IsEmpty()) GetTargetList()->UpdateFolder(path.c_str(), 0);
}

CDockBarSource::CDockBarSource(ISourcePictureTarget* target, QWidget* parent)
    : CQVDockingControlBar(parent), m_wndList(target) {
  setObjectName(QStringLiteral("CDockBarSource"));
}

int CDockBarSource::OnCreate() {
  if (CQVDockingControlBar::OnCreate() == -1) return -1;
  m_pSplitter = new QSplitter(Qt::Vertical, this);
  m_pSplitter->setObjectName(QStringLiteral("0xE900"));
  m_pSplitter->setChildrenCollapsible(true);
  m_wndTree.setParent(m_pSplitter);
  m_wndTree.setObjectName(QStringLiteral("CCombineShellTree"));
  m_pSplitter->addWidget(&m_wndTree);
  if (!m_wndList.Create(m_pSplitter, 1)) return -1;
  m_pSplitter->addWidget(&m_wndList);
  m_wndList.ChangeIconSize(1, false);
  // Tree and list are linked before the start folder is selected, so the list is already there for
  // it.
  m_wndTree.SetTargetList(&m_wndList);
  m_wndList.SetShellTree(&m_wndTree);
  m_wndTree.InitStyle(false);
  if (QTreeWidgetItem* start = m_wndTree.GetStartItem()) m_wndTree.setCurrentItem(start);
  setWidget(m_pSplitter);
  return 0;
}

void CDockBarSource::resizeEvent(QResizeEvent* e) {
  CQVDockingControlBar::resizeEvent(e);
  AdjustLayout();
}

void CDockBarSource::AdjustLayout() {
  if (!m_pSplitter) return;
  const int h = m_pSplitter->height();
  // Only a new height resets the split, so a width change keeps a dragged divider. A height of 300
  // gives the tree 100.
  if (h != m_nLastHeight && h > 0) {
    m_nLastHeight = h;
    const int tree = std::max(0, h / 3);
    m_pSplitter->setSizes({tree, std::max(0, h - tree - m_pSplitter->handleWidth())});
  }
  m_wndList.PostMessage(QVLM_UPDATE_VIEW, 0, 0);
}
