#pragma once
#include "kximage/ximage.h"
namespace kx {
// Clockwise (as seen) by degrees around the centre, into dst (24 or 32 bits;
// 32 when the fill is not opaque). bKeepSize keeps the source size.
bool RotateInto(const CxImage& src, CxImage& dst, float angle, RGBQUAD fill, bool bSmooth, bool bKeepSize,
                CxImage* progress = nullptr);
}  // namespace kx
