/*
 * Ties the canvas to the GIF maker's window by passing its delete, file-drop and zoom events on to
 * the tool, and does nothing when there is no tool.
 */
#include "tools/layout/animation/animation_view.h"

#include "platform/ui/dialog.h"
#include "platform/ui/msg_box.h"
#include "tools/editor/editor_text.h"
#include "tools/layout/animation/main_frame_animation.h"

using editor::Tr;

CAnimationView::CAnimationView(CMainFrameAnimation* tool, QWidget* parent) : CPicEditView(parent), m_pTool(tool) {
  setObjectName(QStringLiteral("CAnimationView"));
  m_nToolType = 3;  // the pointer: a press moves nothing on a one-layer canvas
}

int CAnimationView::OnDeleteLayer() {
  if (!m_pTool || !HasLayer()) return 0;
  if (qv::UiMessageBox(this, Tr(u"Are you sure to delete the layer ?"), QString(), qv::MB_YESNO) != qv::IDYES) return 0;
  m_pTool->DeleteCurrentFrame();
  return 1;
}

int CAnimationView::OnOpenFile(const WCHAR* path) {
  if (!m_pTool || !path || !*path) return 0;
  // Reports success when at least one frame count comes back, so a file that yielded nothing
  // counts as not opened.
  return m_pTool->AddPictureFiles({path}, false) > 0 ? 1 : 0;
}

void CAnimationView::OnUpdateZoomUI() {
  if (m_pTool) m_pTool->UpdateZoomSlider();
}
