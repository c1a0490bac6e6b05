// Drawing layers into a composed canvas picture (32-bit BGRA, rows bottom-up).
#pragma once

#include "kxuilib/model/layeredmanage.h"

namespace kxm {

// pic drawn with its top-left at real (canvas pixels), scaled to w x h and
// turned by angle (radians, counter-clockwise) about its centre, with opacity.
void DrawPicture(CxImage& dst, const CxImage& pic, CKXPointF real, int w, int h, float angle, int opacity);
// The layer's shadow, then the layer; nothing for a hidden layer. offset
// moves both (dst showing only a part of the canvas).
void DrawLayer(CxImage& dst, CLayerInfo& l, CKXPointF offset = CKXPointF(0, 0));
// Canvas pixels the layer and its shadow may touch, one pixel of filtering
// spill included.
RECT LayerPixelBounds(const CLayerInfo& l);
// dst becomes w x h, transparent, then every visible layer in order.
bool ComposeLayers(CxImage& dst, const CLayeredManage& mgr, int w, int h);
// The picture of a lone layer that covers a w x h canvas as it is (upright,
// unscaled, at 0,0, fully opaque, no shadow, 32 bits); null otherwise. Its
// composition differs from it only where pixels are fully clear.
const CxImage* LoneLayerPicture(const CLayeredManage& mgr, int w, int h);

}  // namespace kxm
