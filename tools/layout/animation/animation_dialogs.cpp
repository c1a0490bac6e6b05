#include "tools/layout/animation/animation_dialogs.h"

#include "kximage/kximage.h"
#include "platform/ui/dialog.h"
#include "tools/layout/animation/animation_view.h"
#include "tools/layout/dialogs/dlg_page_layer_rotate.h"
#include "tools/layout/dialogs/dlg_page_open_size.h"

namespace {

// The frame turned by degrees in its own pixels, grown to hold the turn.
bool TurnFrame(const CKXImage& frame, int degrees, CKXImage& out) {
  if (!out.Copy(frame) || !out.IsValid()) return false;
  if (degrees == 0) return true;
  out.Rotate2(float(degrees), nullptr, RGBQUAD{0, 0, 0, 0}, true, false);
  out.AutoExpand(0);
  return out.IsValid();
}

}  // namespace

void RunPictureSizeDialog(QWidget* parent, int& size, bool& noAsk) {
  CDlgPageOpenSize dlg(parent);
  dlg.m_nSize = size;
  dlg.m_bNoAsk = noAsk ? 1 : 0;
  dlg.DoModal();
  size = dlg.m_nSize;
  noAsk = dlg.m_bNoAsk != 0;
}

bool RunFrameRotateDialog(QWidget* parent, CAnimationView* view, const CKXImage& frame, CKXImage& turned) {
  CDlgPageLayerRotate dlg;
  dlg.setParent(parent, dlg.windowFlags());
  dlg.m_pView = view;
  // The view shows the frame as it would be turned; Cancel is the caller's.
  dlg.m_bRestoreOnCancel = false;
  dlg.m_fnRotateLayer = [view, &frame](int degrees) {
    CKXImage preview;
    if (view && TurnFrame(frame, degrees, preview) && view->CreateCanvasFromImage(preview)) view->RequestRecompose();
  };
  if (dlg.DoModal() != qv::IDOK) return false;
  return TurnFrame(frame, dlg.m_nAngle, turned);
}
