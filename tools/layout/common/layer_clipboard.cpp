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
  // Layers are kept with alpha; an opaque one goes out as a plain picture,
  // without the private block.
  if (copy.AlphaIsValid() && !copy.SelectionIsValid() && !copy.IsTransparent()) {
    bool opaque = true;
    for (long y = 0; opaque && y < long(copy.GetHeight()); ++y)
      for (long x = 0; opaque && x < long(copy.GetWidth()); ++x) opaque = copy.AlphaGet(x, y) == 255;
    if (opaque) copy.Convert32To24();
  }
  if (CopyPictureToClipboard(copy)) return true;
  MyMessageBox(Tr(u"Unable to set clipboard data"), view, QVMB_ERROR);
  return false;
}
