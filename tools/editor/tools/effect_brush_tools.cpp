/*
 * Changes the layer around the pointer, one step per press or held move. Round brushes lay a
 * circle as the canvas outline and filter the layer's pixels inside it; the others blend a square
 * from a source picture. That source is a changed copy of the layer kept in the view's m_imgBrush,
 * or for the clone stamp the layer itself at an offset. EffectBrushStep serves both tools and
 * makes the copy at the press, so moves depend on a press having come first.
 */
#include "tools/editor/tools/effect_brush_tools.h"

#include <vector>

#include "kximage/graphicscombine.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/brush_tools.h"
#include "tools/editor/tools/tool_helpers.h"

using namespace edittools;

namespace {
// The copy brushes paint from the layer as it is now, changed once.
void PrepareEffectBrush(CToolContext& ctx) {
  CPicEditView& v = ctx.view;
  // Emptied first, so a kind without a case below leaves no valid picture and EffectBrushStep
  // blends nothing from it.
  v.m_imgBrush.Destroy();
  CLayerInfo* l = ctx.canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  // The backup is preferred when there is one. Kind 15 copies it unchanged and so brings back the
  // pixels it holds.
  const CKXImage& src = l->BackupPicture().IsValid() ? l->BackupPicture() : l->Image();
  switch (v.m_nBrushKind) {
    case 4: v.m_imgBrush.Copy(src); v.m_imgBrush.EffectMosaic(v.m_nMosaicCell); break;
    case 13: v.m_imgBrush.Copy(src); v.m_imgBrush.EffectGrayScale(); break;
    case 14: v.m_imgBrush.Copy(src); v.m_imgBrush.GaussianBlur(8); break;
    case 15: v.m_imgBrush.Copy(src); break;
    default: return;
  }
  if (v.m_imgBrush.GetBpp() == 24) v.m_imgBrush.IncreaseBpp(32);
}
}  // namespace

namespace edittools {

void ApplyCircleEffect(CToolContext& ctx, CLayerInfo* l) {
  CQVCanvas& cv = ctx.canvas;
  CKXImage& img = l->Image();
  const CKXPointF at = l->GetReal();
  const long W = long(img.GetWidth()), H = long(img.GetHeight());
  const int cw = cv.GetWidth(), ch = cv.GetHeight();
  std::vector<POINT> pts;
  size_t outside = 0;
  for (const CKXPointF& p : cv.GetOutline()) {
    if (p.x < 0 || p.y < 0 || p.x > cw || p.y > ch) ++outside;
    // Points are clamped to the layer's pixels, while outside counts those off the canvas. The
    // effect is skipped only when every point is off the canvas, so a circle over the edge still
    // works on its inner part.
    pts.push_back(POINT{LONG(std::clamp(long(p.x - at.x), 0L, W - 1)), LONG(std::clamp(long(H - 1 - (p.y - at.y)), 0L, H - 1))});
  }
  img.SelectionClear(0);
  if (!pts.empty() && outside < pts.size()) {
    img.SelectionAddPolygonKX(pts.data(), long(pts.size()), 255);
    // Each kernel sums to the divisor passed with it, 200 - 8 = 192 and 200 + 8 = 208, so a flat
    // colour keeps its value and only differences between neighbours are changed slightly.
    static const long kSharpen[9] = {-1, -1, -1, -1, 200, -1, -1, -1, -1};
    static const long kBlur[9] = {1, 1, 1, 1, 200, 1, 1, 1, 1};
    switch (ctx.view.m_nBrushKind) {
      case 5: img.RedEyeRemove(0.8f); break;
      case 9: img.EffectBrightnessContrast(1, 0); break;
      case 10: img.EffectBrightnessContrast(-1, 0); break;
      case 11: img.Filter(kSharpen, 3, 192, 0); break;
      case 12: img.Filter(kBlur, 3, 208, 0); break;
      default: break;
    }
  }
  // Dropped even when no effect ran, or the pixel selection would go on limiting later work on
  // this image.
  img.SelectionDelete();
}

void EffectBrushStep(CToolContext& ctx, QPoint point, bool press, POINT offset) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  const POINT c = cv.GetCorrectPoint(POINT{point.x(), point.y()});
  const POINT canvas = cv.ClientToCanvas(c);
  CQVCanvasLock lock(cv);
  CLayerInfo* l = press ? StartPaintPress(cv, v.IsHistoryOn()) : cv.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  const int k = v.m_nBrushKind;
  const bool circle = k == 5 || (k >= 9 && k <= 12);
  // The copy is made once per press, so going over a spot again blends from the same source. The
  // circle effects rework the live pixels and build up with each pass.
  if (press && !circle) PrepareEffectBrush(ctx);
  const POINT px = LayerPixel(l, canvas);
  if (circle) {
    v.m_bPolygon = false;
    cv.SelectionCircle(float(canvas.x), float(canvas.y), float(v.m_nBrushSize / 2));
    ApplyCircleEffect(ctx, l);
    // The circle served only as a mask; left in place it would stand as the canvas selection.
    cv.GetOutline().clear();
  } else {
    // The blended square is centred on the pointer, as the brush cursor shows it.
    const long s = v.m_nBrushSize, x0 = px.x - s / 2, y0 = px.y - s / 2;
    if (k == 16)
      CGraphicsCombine::CombineBlended(&l->Image(), x0, y0, s, s, &l->Image(), x0 - offset.x, y0 + offset.y, 100, 0, 48);
    else if (v.m_imgBrush.IsValid())
      CGraphicsCombine::CombineBlended(&l->Image(), x0, y0, s, s, &v.m_imgBrush, x0, y0, 100, 0, 48);
  }
  // Two pixels are added around the half brush: size 20 gives r 12 and an area 25 pixels square.
  const long r = v.m_nBrushSize / 2 + 2;
  RecomposeArea(cv, l, px.x - r, px.y - r, px.x + r + 1, px.y + r + 1);
}

}  // namespace edittools

// ---------------------------------------------------------------- effect brushes

bool CEffectBrushTool::Press(CToolContext& ctx, QPoint point) {
  if (!ctx.view.ConfirmConvertToImageLayer()) return false;
  EffectBrushStep(ctx, point, true);
  return true;
}

void CEffectBrushTool::Move(CToolContext& ctx, QPoint point) {
  // The red-eye remover and the effect window's repair and remove brushes
  // work per click.
  const int t = m_nNumber;
  const bool drags = t == 22 || t == 27 || (t >= 31 && t <= 38);
  if (drags && (ctx.flags & MK_LBUTTON) && ctx.view.m_bButtonHeld) EffectBrushStep(ctx, point, false);
}

void CEffectBrushTool::Release(CToolContext& ctx, QPoint) { KeepPaintedLayer(ctx); }

// ---------------------------------------------------------------- clone stamp

bool CCloneStampTool::Press(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  CQVCanvas& cv = ctx.canvas;
  if (!v.ConfirmConvertToImageLayer()) return false;
  const POINT c = cv.GetCorrectPoint(POINT{point.x(), point.y()});
  if (m_nState == 1) {
    // The first click only picks the source.
    v.m_bDragging = 1;
    v.m_bOutlineClosed = false;
    // Kept in client pixels, as is the first paint click, so their difference needs only the zoom
    // taken out.
    m_ptSource = c;
    v.m_ptPress = cv.ClientToCanvas(c);
    m_nState = 2;
    return true;
  }
  // The first paint click fixes the offset for all later strokes, then goes on to paint at once.
  // At zoom 2, a click 60 client pixels from the source gives an offset of 30.
  if (m_nState == 2) {
    v.RequestOverlay();
    v.m_bDragging = 0;
    v.ClearToolState();
    m_nState = 3;
    const float z = v.GetZoom();
    m_ptOffset = POINT{LONG((c.x - m_ptSource.x) / z), LONG((c.y - m_ptSource.y) / z)};
    // At a small zoom the cursor would vanish, so it keeps at least 2 pixels a side.
    const int d = std::max(2, int(v.m_nBrushSize * z));
    v.CreateStampCursor(d, d, int(m_ptOffset.x * z), int(m_ptOffset.y * z));
  }
  EffectBrushStep(ctx, point, true, m_ptOffset);
  return true;
}

void CCloneStampTool::Move(CToolContext& ctx, QPoint point) {
  CPicEditView& v = ctx.view;
  // Dragging is on only between picking the source and the first paint click.
  v.m_bDragging = m_nState == 2;
  if (m_nState == 3 && (ctx.flags & MK_LBUTTON) && v.m_bButtonHeld) EffectBrushStep(ctx, point, false, m_ptOffset);
  v.RequestOverlay();
}

void CCloneStampTool::Release(CToolContext& ctx, QPoint) { KeepPaintedLayer(ctx); }
