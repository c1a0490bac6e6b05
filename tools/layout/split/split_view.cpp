/*
 * Turns mouse input on the canvas into a crop rectangle and keeps the preview, the stored margins
 * and the status panes in step with it. In Crop mode a press starts the rectangle, each move
 * updates the read-outs, and the release calls UpdatePreview, which saves m_margins and shows the
 * cut without changing the canvas; CropToHandles changes it. In Split mode the mouse handlers pass
 * events to CLayeredViewWnd, and the preview shows the grid's whole cells. The margins outlive the
 * rectangle, so an export can apply them to other pictures.
 */
#include "tools/layout/split/split_view.h"

#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>
#include <cstdlib>

#include "kximage/kximage.h"
#include "kxuilib/controls/picture_ctrls.h"
#include "kxuilib/notices/popup_notify.h"
#include "tools/layout/split/dialog_bar_split.h"
#include "tools/layout/split/main_frame_split.h"
#include "tools/layout/split/split_bars.h"
#include "tools/layout/split/split_ids.h"
#include "tools/editor/editor_text.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tool_status_bar.h"

using editor::Tr;

CSplitView::CSplitView(CMainFrameSplit* frame, QWidget* parent) : CPicEditView(parent), m_pFrame(frame) {
  setObjectName(QStringLiteral("CSplitView"));
}

bool CSplitView::HasLayers() { return m_canvas.GetLayeredManage().GetCount() > 0 && m_canvas.GetWidth() > 0; }

QRect CSplitView::GetCropRect() const {
  const CKXRectF b = GetHandleBounds();
  // Less than one whole pixel in either direction counts as no rectangle.
  if (int(b.w) < 1 || int(b.h) < 1) return QRect();
  const int left = int(b.x), top = int(b.y);
  // A QRect made from two points includes both, hence the - 1: x = 10 with width 50 ends at 59,
  // and width() is 50 again.
  return QRect(QPoint(left, top), QPoint(int(left + b.w) - 1, int(top + b.h) - 1));
}

bool CSplitView::LoadPicture(const WCHAR* path) {
  if (!path || !*path) return false;
  // Read in full first: a file that does not load leaves the view as it is.
  CKXImage pic;
  if (!pic.LoadFile(path) || !pic.IsValid()) return false;
  // Rotated before the canvas is made, so that TakePictureSize finds the canvas already built from
  // the turned picture.
  pic.RotateExif(0);
  if (!CreateCanvasFromImage(pic)) return false;
  if (m_pFrame) m_pFrame->TakePictureSize();
  RequestRecompose();
  m_bLayersChanged = 1;
  return true;
}

bool CSplitView::SetImage(const CKXImage& picture) {
  if (!picture.IsValid() || !CreateCanvasFromImage(picture)) return false;
  if (m_pFrame) m_pFrame->TakePictureSize();
  RequestRecompose();
  return true;
}

void CSplitView::ShowCropNotice() {
  const QPoint at = QCursor::pos();
  PopupNotifyWnd(u"Please select the area you want to crop", 2, theToolsApp.m_hIcon, &at);
}

void CSplitView::SetPreview(const CxImage& picture) {
  // Without a frame or preview pane nothing is shown, but UpdatePreview still stores margins and
  // returns its result.
  if (!m_pFrame || !m_pFrame->GetPreviewBar()) return;
  CKXPreviewWnd* p = m_pFrame->GetPreviewBar()->GetPreview();
  p->SetImage(picture.ToQImage());
  p->update();
}

void CSplitView::TakeMargins(const QRect& r, int w, int h) {
  // An empty picture would divide by zero; the previous margins are kept instead.
  if (w <= 0 || h <= 0) return;
  const float W = float(w), H = float(h);
  m_margins.left = float(r.left()) / W;
  // left() + width() is the exclusive edge, which QRect::right() is not. A rectangle from 100 to
  // 600 on a width of 1000 gives left 0.1 and right 0.4, the form CropRectFromMargins reads.
  m_margins.right = 1.f - float(r.left() + r.width()) / W;
  m_margins.top = float(r.top()) / H;
  m_margins.bottom = 1.f - float(r.top() + r.height()) / H;
}

bool CSplitView::UpdatePreview(bool notify) {
  if (!HasLayers()) return false;
  CLayerInfo* layer = m_canvas.GetCanvasLayer();
  QRect r = GetCropRect();
  if (r.isEmpty()) {
    // Only Crop mode with notify set stops here. Otherwise a missing rectangle falls through to
    // the grid preview.
    if (notify && !IsSplitMode()) {
      ShowCropNotice();
      return false;
    }
    if (!layer) return true;
    CKXImage whole;
    CKXImage& pic = layer->Image();
    // If no whole cells can be cut, the preview shows the full picture.
    if (!pic.CropFullImage(long(m_fGridWidth), long(m_fGridHeight), &whole)) whole.Copy(pic);
    SetPreview(whole);
    return true;
  }
  // The bar's size is the rectangle's, or the one typed and applied.
  CDialogBarSplit* bar = m_pFrame ? m_pFrame->GetSettingsBar() : nullptr;
  // Only the size is replaced; the top left corner stays where it was drawn. Both figures must be
  // above 0, or the drawn size is used.
  if (bar && bar->m_nCropWidth > 0 && bar->m_nCropHeight > 0) r.setSize(QSize(int(bar->m_nCropWidth), int(bar->m_nCropHeight)));
  const int W = m_canvas.GetWidth(), H = m_canvas.GetHeight();
  // Taken before clipping, so a typed size may pass the edge: left 900 with width 200 on 1000
  // gives a right share of -0.1, which CropRectFromMargins clamps to the picture's edge.
  TakeMargins(r, W, H);
  if (!layer) return true;
  CKXImage cut;
  // CropTopDown changes the image it is given, so it works on a copy and the layer stays whole.
  cut.Copy(layer->Image());
  if (!split::CropTopDown(cut, RECT{r.left(), r.top(), std::min(W, r.left() + r.width()), std::min(H, r.top() + r.height())}))
    return false;
  SetPreview(cut);
  return true;
}

BOOL CSplitView::CropToHandles() {
  if (!HasLayers()) return FALSE;
  const QRect r = GetCropRect();
  if (r.isEmpty()) {
    ShowCropNotice();
    return FALSE;
  }
  // Read before the cut, because the margins are shares of the old size and the canvas is smaller
  // afterwards.
  const int W = m_canvas.GetWidth(), H = m_canvas.GetHeight();
  const int right = std::min(W, r.left() + r.width()), bottom = std::min(H, r.top() + r.height());
  // The canvas's crop step keeps the size too, so one Undo gives the picture back whole.
  {
    // The lock ends with this block, before the frame, the scroll bars and the repaint are dealt
    // with.
    CQVCanvasLock lock(m_canvas);
    if (!m_canvas.CropCanvas(std::max(0, r.left()), std::max(0, r.top()), right, bottom)) return FALSE;
  }
  TakeMargins(QRect(QPoint(r.left(), r.top()), QPoint(right - 1, bottom - 1)), W, H);
  if (m_pFrame) m_pFrame->TakePictureSize();
  GetScrollBar(true)->setValue(0);
  GetScrollBar(false)->setValue(0);
  SetViewRect();
  m_canvas.NotifyChanged();
  m_bLayersChanged = 1;
  RequestRecompose();
  if (CLayerInfo* l = m_canvas.GetCanvasLayer()) SetPreview(l->Image());
  // The rectangle was in the old picture's coordinates, so it is dropped once the cut is done.
  // m_margins keeps its place for the export.
  SetHandleRect(0, 0, 0, 0);
  m_canvas.GetOutline().clear();
  OnUpdateZoomUI();
  return TRUE;
}

void CSplitView::UpdateCropStatus(bool buttonDown, QPoint client) {
  // The status panes are written only while this tool's frame is the application's main window.
  if (!m_pFrame || theToolsApp.m_pMainWnd != m_pFrame) return;
  const POINT c = m_canvas.ClientToCanvas(POINT{client.x(), client.y()});
  // Outside the picture the position pane is emptied.
  const bool inside = c.x >= 0 && c.y >= 0 && c.x < m_canvas.GetWidth() && c.y < m_canvas.GetHeight();
  m_pFrame->SetStatusText(ID_TOOL_STATUS_XY, inside ? QStringLiteral("X:Y=%1:%2").arg(c.x).arg(c.y) : QString());
  const CKXRectF b = GetHandleBounds();
  const bool rect = int(b.w) >= 1 && int(b.h) >= 1;
  // While the rectangle is drawn, its corner replaces the cursor position just written. A 500 x
  // 300 rectangle at (100, 60) reads "100:60 ===>600:360 (W=500,H=300,W/H=1.667)".
  if (buttonDown && rect) {
    const int x0 = int(b.x), y0 = int(b.y);
    const int x1 = int(x0 + b.w), y1 = int(y0 + b.h);
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const double ratio = dy == 0 ? 0.0 : double(dx) / dy;
    const int mx = std::min(x0, x1), my = std::min(y0, y1);
    m_pFrame->SetStatusText(ID_TOOL_STATUS_XY, QStringLiteral("X:Y=%1:%2").arg(x0).arg(y0));
    m_pFrame->SetStatusText(ID_TOOL_STATUS_OTHER, QString::asprintf("%d:%d ===>%d:%d (W=%d,H=%d,W/H=%0.3f)", mx, my,
                                                                    mx + dx, my + dy, dx, dy, ratio));
  } else if (!rect) {
    // Cleared only when there is no rectangle; with one present and the button up, the last text
    // stays.
    m_pFrame->SetStatusText(ID_TOOL_STATUS_OTHER, QString());
  }
}

int CSplitView::OnOpenFile(const WCHAR* path) {
  // A file dropped on the view becomes the window's picture, as Open makes it.
  return m_pFrame && m_pFrame->OpenPicture(path, true) ? 1 : 0;
}

void CSplitView::OnUpdateZoomUI() {
  if (m_pFrame) m_pFrame->UpdateZoomSlider();
}

void CSplitView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || IsSplitMode()) {
    // Split mode: a drag scrolls (the base's pan), it never draws.
    CLayeredViewWnd::mousePressEvent(e);
    return;
  }
  // Tool and layer are set before the base class gets the press, so it handles this same event
  // with them.
  m_nToolType = 14;
  m_canvas.SetCurrentLayer(0);
  RequestOverlay();
  CPicEditView::mousePressEvent(e);
}

void CSplitView::mouseMoveEvent(QMouseEvent* e) {
  if (IsSplitMode()) {
    CLayeredViewWnd::mouseMoveEvent(e);
    return;
  }
  // The base class goes first, so the status text and the bar below read the rectangle as this
  // move left it.
  CPicEditView::mouseMoveEvent(e);
  const bool down = e->buttons() & Qt::LeftButton;
  UpdateCropStatus(down, e->pos());
  const QRect r = GetCropRect();
  if (down && !r.isEmpty() && m_pFrame) {
    const CKXRectF b = GetHandleBounds();
    m_pFrame->GetSettingsBar()->ShowCropSize(unsigned(b.w), unsigned(b.h));
  }
}

void CSplitView::mouseReleaseEvent(QMouseEvent* e) {
  // The same test as in mousePressEvent, so a left button release goes to the class that took the
  // press as long as the mode has not changed.
  if (e->button() != Qt::LeftButton || IsSplitMode()) {
    CLayeredViewWnd::mouseReleaseEvent(e);
    return;
  }
  CPicEditView::mouseReleaseEvent(e);
  if (!GetCropRect().isEmpty()) {
    // The button is already up, but true is passed so that the final rectangle is written to the
    // status panes.
    UpdateCropStatus(true, e->pos());
    UpdatePreview(true);
  }
}
