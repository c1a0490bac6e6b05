// The arithmetic of the page view's free layout, apart from any widget: the
// draws, the grid cell of the n-th picture, the fit to the drawn sizes and
// the position on the canvas. The view's AddFreePictureLayer uses these.
#pragma once

#include <functional>
#include <string>

#include "kxuilib/model/kxgeom.h"

// A whole number drawn uniformly from [a, b]; a when b is not above a.
// Signed: an angle range of -30..30 draws like 330..390.
int DrawInRange(int a, int b);
// Tests replace the draw (null restores it); the previous one is returned.
typedef std::function<int(int a, int b)> RangeDraw;
RangeDraw SetRangeDraw(RangeDraw draw);

// Whole degrees to the layer's radians (a quarter turn is 90 degrees).
float DegreesToRadians(int degrees);

// What the free layout knows of the canvas and the view.
struct ST_FreeCanvas {
  int W = 0, H = 0;               // canvas pixels
  float s = 1.f;                  // zoom
  float left = 0.f, top = 0.f;    // canvas rectangle's corner, client
  int columns = 3, rows = 2;      // below 1 count as 1
  bool unordered = false;
};

struct ST_FreeCell {
  int column = 0, row = 0;
  int cw = 0, ch = 0;  // the cell in client pixels
};

// The cell of the n-th free picture (n counts from 1, the canvas layer not
// counted): k = n mod (columns x rows).
ST_FreeCell FreeLayoutCell(const ST_FreeCanvas& c, int n);
// The factor a w x h picture is reduced by for the drawn sizes a (wide
// pictures) or b (others); not above 1 keeps the size. Sizes below 1 count as 1.
double FreeLayoutFit(int w, int h, int a, int b);
// The client position of a pw x ph picture in its cell (ordered) or at
// random (unordered); draw gives the random parts. Signed bounds: a picture
// wider than the canvas lies at 10 x zoom from the left.
CKXPointF FreeLayoutPosition(const ST_FreeCanvas& c, const ST_FreeCell& cell, int pw, int ph);

// The slot description beside a picture: its folder, its title without the
// extension (all of it without a dot) and ".xml".
std::u16string SlotFileOf(const std::u16string& picture);
