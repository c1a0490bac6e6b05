// CGraphicsCombine: laying pictures over pictures, photo frames and the
// brush stamps of the painting tools. Positions count rows from the bottom:
// (x, y) is where the source's first (bottom) row and column land.
#pragma once

#include "kximage/ximage.h"

enum FrameType { FrameTypeZoom = 0, FrameTypeFourCorner = 1, FrameTypeSurround = 2 };

class CGraphicsCombine {
 public:
  // src over dst by src's alpha (and opacity).
  static bool CombineImage(CxImage* dst, const CxImage* src, long x, long y, BYTE opacity = 255);
  // src copied over dst, alpha included, without blending.
  static bool CombineImageNoBlended(CxImage* dst, const CxImage* src, long x, long y);
  // src over dst weighted by the grey level of mask (src's size).
  static bool CombineImageMask(CxImage* dst, const CxImage* src, const CxImage* mask, long x, long y, BYTE opacity = 255);
  // A photo frame laid over img in place: 0 the frame stretched over the
  // picture, 1 its four quarters in the corners, 2 corners with stretched
  // sides; zoom scales the pieces. Honours img's escape flag and progress.
  static bool CombineFrame(CxImage* img, const CxImage* frame, float zoom, int type);

  // Brush stamps: the tip (its alpha, or its grey when it has none) scaled
  // to w x h and centred on (x, y); x1, y1 is the stroke's end, giving the
  // direction of a directed tip.
  static bool CombineBrush(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, BYTE opacity,
                           RGBQUAD color, long x1, long y1);
  // As CombineBrush with a hard tip (no soft edge).
  static bool CombinePen(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, BYTE opacity,
                         RGBQUAD color, long x1, long y1);
  // Marks for the cut-out: the colour painted opaque where the tip covers.
  static bool CombineCutout(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, BYTE opacity,
                            RGBQUAD color, long x1, long y1);
  // mode 0 lowers the alpha under the tip; 1 paints the colour instead.
  static bool CombineEraser(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, BYTE opacity,
                            RGBQUAD color, long x1, long y1, int mode);
  // Raises the alpha under the tip back towards opaque.
  static bool CombineRemoveAlpha(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, BYTE opacity,
                                 long x1, long y1);
  // Clone: the w x h area of src at (sx, sy) over dst at (x, y), at
  // percent opacity, with a soft round edge of feather pixels (mode 1: square).
  static bool CombineBlended(CxImage* dst, long x, long y, long w, long h, const CxImage* src, long sx, long sy,
                             int percent, int mode, int feather);
};
