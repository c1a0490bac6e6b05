// CAnimationView: the GIF maker's canvas. It shows the current frame and
// plays the built frames; it offers no tool handles and no layer menu.
#pragma once

#include "tools/editor/pic_edit_view.h"

class CMainFrameAnimation;

class CAnimationView : public CPicEditView {
 public:
  explicit CAnimationView(CMainFrameAnimation* tool, QWidget* parent = nullptr);

  bool HasLayer() { return GetCanvas().LayerListCount() > 0; }

  void DrawToolOverlay(QPainter&) override {}
  void UpdateToolCursor() override {}
  // Asks, then removes the current frame.
  int OnDeleteLayer() override;
  void OnLayerContextMenu(QPoint) override {}
  // A dropped picture file becomes frames.
  int OnOpenFile(const WCHAR* path) override;
  void InitCombineCanvas() override {}
  void OnUpdateZoomUI() override;
  void OnUpdateStatusBar() override {}
  void OnUpdateListViewUI() override {}
  void OnUpdateLayerListViewUI() override {}

 protected:
  void contextMenuEvent(QContextMenuEvent*) override {}

 private:
  CMainFrameAnimation* m_pTool;
};
