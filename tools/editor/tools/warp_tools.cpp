/*
 * Pushes, grows or shrinks the current layer's pixels under the brush. Number 39 is a stroke:
 * Press copies the picture into m_data and starts a warper, then Move and Release go through Step,
 * which pastes each changed region back. The other numbers do all their work in Press. A set
 * m_pWarper is the sign of a stroke under way, and Step does nothing without it.
 */
#include "tools/editor/tools/warp_tools.h"

#include <cstring>

#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/brush_tools.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

namespace {
// Turns a client point into a pixel of the layer, with rows counted from the bottom. Without
// scrolling, at height 100 and zoom 2, a point 40 below the top gives row 80, and the top edge
// gives 100, clamped to 99. The picture must be at least one pixel wide and high for the clamp to
// be valid.
POINT WarpPixel(const CQVCanvas& c, const CLayerInfo* l, POINT client, float zoom) {
  const POINT s = c.GetScrollOffset();
  const CKXPointF lc = l->GetLeftTopFromHit();
  const long W = long(l->Image().GetWidth()), H = long(l->Image().GetHeight());
  long x = long((s.x + (client.x - lc.x)) / zoom);
  long y = long(H - (s.y + (client.y - lc.y)) / zoom);
  return POINT{LONG(std::clamp(x, 0L, W - 1)), LONG(std::clamp(y, 0L, H - 1))};
}
}  // namespace

bool CWarpTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  if (!v.ConfirmConvertToImageLayer()) return false;
  const POINT c = cv.GetCorrectPoint(POINT{point.x(), point.y()});
  CQVCanvasLock lock(cv);
  if (m_nNumber == 39) {
    CLayerInfo* l = StartPaintPress(cv, v.IsHistoryOn());
    // The old warper goes before the early returns, so a press that fails leaves nothing for Step
    // to continue.
    m_pWarper.reset();
    if (!l) return true;
    CKXImage& img = l->Image();
    // This must come before the sizes are read, since it changes both the bytes per pixel and the
    // row length.
    if (img.GetBpp() < 24) img.IncreaseBpp(24);
    const int bpp = img.GetBpp() / 8, h = int(img.GetHeight()), stride = int(img.GetEffWidth());
    if (!m_data.Resize(int(img.GetWidth()), h, bpp, stride)) return true;
    std::memcpy(m_data.pixels.data(), img.GetBits(), size_t(stride) * h);
    m_pWarper = std::make_unique<ImageWarper::Warper>(m_data);
    m_pWarper->BeginWarp(WarpPixel(cv, l, c, v.GetZoom()), v.m_nBrushSize, 0);
    return true;
  }
  CLayerInfo* l = StartPaintPress(cv, v.IsHistoryOn());
  if (!l) return true;
  const POINT s = cv.GetScrollOffset();
  const CKXPointF lc = l->GetLeftTopFromHit();
  const float z = v.GetZoom();
  // Unlike in WarpPixel, the point isn't clamped, so one beside the picture can still be told
  // apart.
  const float x = (s.x + (c.x - lc.x)) / z, y = l->Image().GetHeight() - (s.y + (c.y - lc.y)) / z;
  if (x < 0 || y < 0 || x > l->Image().GetWidth() || y > l->Image().GetHeight()) {
    // A click beside the picture leaves no step behind.
    if (v.IsHistoryOn()) cv.GetHistory().RemoveLast();
    return true;
  }
  if (m_nNumber == 40) l->Image().WarperGrow(x, y, v.m_nBrushSize);
  else l->Image().WarperShrink(x, y, v.m_nBrushSize);
  if (v.m_bBackup) l->Backup();
  Recompose(cv, l);
  return true;
}

void CWarpTool::Move(CToolContext& ctx, QPoint point) {
  if (m_nNumber == 39 && (ctx.flags & MK_LBUTTON) && ctx.view.m_bButtonHeld) Step(ctx, point, false);
}

void CWarpTool::Release(CToolContext& ctx, QPoint point) {
  if (m_nNumber == 39) Step(ctx, point, true);
}

void CWarpTool::PasteRegion(CToolContext& ctx, CLayerInfo* l, const ImageWarper::Region* r) {
  if (!r || r->width <= 0 || r->height <= 0) return;
  CKXImage& img = l->Image();
  // The region's rows go straight back into the picture (same row order).
  const int bpp = img.GetBpp() / 8;
  for (int row = 0; row < r->height; ++row) {
    // The column offset is in bytes: at 24 bits, x = 10 starts 30 bytes into the row. Only the
    // region's width is copied, so any padding in its stride is left out.
    BYTE* dst = img.GetBits(DWORD(r->y + row)) + size_t(r->x) * bpp;
    std::memcpy(dst, r->pixels.data() + size_t(row) * r->stride, size_t(r->width) * bpp);
  }
  RecomposeArea(ctx.canvas, l, r->x, r->y, r->x + r->width, r->y + r->height);
}

void CWarpTool::Step(CToolContext& ctx, QPoint point, bool release) {
  if (!m_pWarper) return;
  CQVCanvas& cv = ctx.canvas;
  const POINT c = cv.GetCorrectPoint(POINT{point.x(), point.y()});
  CQVCanvasLock lock(cv);
  CLayerInfo* l = cv.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  const ImageWarper::Region* r = m_pWarper->UpdateWarp(WarpPixel(cv, l, c, ctx.view.GetZoom()));
  // The last region is pasted before Backup so that the backup includes it. The warper is dropped
  // at the end because r came from it.
  if (release) {
    m_pWarper->EndWarp(r);
    PasteRegion(ctx, l, r);
    if (ctx.view.m_bBackup) l->Backup();
    m_pWarper.reset();
    return;
  }
  PasteRegion(ctx, l, r);
}
