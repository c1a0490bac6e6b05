#include "tools/layout/common/layer_clipboard.h"

#include "core/dialog_util.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "kxuilib/view/layered_view_wnd.h"

using coreui::Tr;

bool CopyLayerToClipboard(CLayeredViewWnd* view) {
  if (!view) return false;
  CKXImage copy;
  {
    // A copy under the lock: the render workers may replace the picture.
    CQVCanvasLock lock(view->GetCanvas());
    CKXImage* pic = view->GetCanvas().GetLayeredManage().GetLayerCurrentImage();
    if (!pic || !pic->IsValid() || !copy.Copy(*pic)) return false;
  }
  if (CopyPictureToClipboard(copy)) return true;
  MyMessageBox(Tr(u"Unable to set clipboard data"), view, QVMB_ERROR);
  return false;
}
