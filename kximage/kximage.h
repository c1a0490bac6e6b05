// CKXImage: the suite's picture class, CxImage with geometry helpers,
// fitting, transparency helpers and (in effects/) the effect operations.
#pragma once

#include "kximage/ximage.h"

class CKXImage : public CxImage {
 public:
  CKXImage() = default;
  CKXImage(const CxImage& src) : CxImage(src) {}
  CKXImage(const CKXImage& src) = default;
  CKXImage& operator=(const CKXImage& src) = default;
  ~CKXImage() override = default;

  // Exactly w x h, filtered (bicubic when shrinking, bilinear when enlarging);
  // into iDst or in place.
  bool Zoom(long w, long h, CxImage* iDst = nullptr);
  // Exactly w x h, bilinear without prefiltering.
  bool ZoomFast(long w, long h, CxImage* iDst = nullptr);
  // Exactly w x h with the given filter (0 nearest, 1 bilinear, 2 bicubic, 3 Lanczos).
  bool ZoomMode(long w, long h, int mode, CxImage* iDst = nullptr);
  // Proportions kept, fitted inside w x h; bOnlyShrink leaves smaller pictures alone.
  bool ResampleInFrame(long w, long h, bool bOnlyShrink = false, CxImage* iDst = nullptr);
  // Proportions kept, covering w x h (the caller crops); bQuality picks Lanczos.
  bool ResampleIncFrame(long w, long h, bool bQuality = true, CxImage* iDst = nullptr);
  // Covers w x h and crops the centre to exactly w x h.
  bool CropZoomIncFrame(long w, long h, CxImage* iDst = nullptr);
  // The rectangle (rows from the bottom) cut out first, then as above.
  bool CropZoomIncFrame(const RECT& rect, long w, long h, CxImage* iDst = nullptr);
  // The largest centred part with the proportions of w x h, not scaled.
  bool CropMax(long w, long h, CxImage* iDst = nullptr);
  // Piece (row from the top, column from the left) of a grid of w x h cells;
  // pieces at the edge are cut to the picture.
  bool CropImage(long w, long h, long row, long col, CxImage* iDst);
  // The part covered by whole w x h cells, from the top left.
  bool CropFullImage(long w, long h, CxImage* iDst = nullptr);
  // Margins added (negative ones crop); top is the margin above the picture.
  bool ExpandKX(long left, long top, long right, long bottom, RGBQUAD fill, CxImage* iDst = nullptr);
  // w, h = 0: trims the uniform (or transparent) border; otherwise crops or
  // pads around the centre to exactly w x h (transparent where padded).
  bool AutoExpand(long w = 0, long h = 0);
  // Clockwise by degrees; multiples of 90 are exact, others bilinear with a
  // transparent surround (the picture becomes 32 bits).
  bool Rotate(float angle, CxImage* iDst = nullptr);
  // Clockwise by degrees; bkg fills the uncovered area, bSmooth bilinear,
  // bKeepSize keeps the size (corners cut) instead of growing.
  bool Rotate2(float angle, CxImage* iDst = nullptr, RGBQUAD bkg = RGBQUAD{0, 0, 0, 0},
               bool bSmooth = true, bool bKeepSize = false);
  // dst (already created) receives src mapped onto the quadrilateral pts
  // (top-left, top-right, bottom-right, bottom-left, in dst's coordinates).
  static bool Perspective(CxImage* dst, const CxImage* src, const POINT pts[4]);
  // Fills the area connected to (x, y) within tolerance; bSelect adds it to
  // the selection with nSelectLevel instead of painting.
  bool FloodFillKX(long x, long y, RGBQUAD color, BYTE tolerance = 0, BYTE opacity = 255,
                   bool bSelect = false, BYTE nSelectLevel = 255);
  // Selection shapes that replace the covered pixels' level.
  bool SelectionAddRectKX(RECT r, BYTE level = 255) { return SelectionAddRect(r, level); }
  bool SelectionAddPolygonKX(const POINT* points, long npoints, BYTE level = 255) {
    return SelectionAddPolygon(points, npoints, level);
  }
  // Lays the picture over color: the result is opaque.
  bool ChangeBackground(RGBQUAD color);
  // size fitted and centred into rcWindow; bOnlyShrink keeps smaller sizes.
  static RECT CalcFitWindowSize(SIZE size, RECT rcWindow, bool bOnlyShrink = false);

  // ---- effect, adjustment, beauty and transition operations ----
  // Declared here by the effects part of the library, in effects/*.cpp.
#include "kximage/effects/kximage_effects.inc"
};
