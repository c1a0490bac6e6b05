// Per-pixel selection: one byte a pixel, rows bottom-up like the picture.
#include <cmath>
#include <cstring>

#include "kximage/core/dib.h"
#include "kximage/core/raster.h"
#include "kximage/ximage.h"

// Makes sure a plane exists. One already there is kept with its contents, so the adding methods
// can call this first and build on earlier selections. A new plane is all zero, meaning nothing
// selected, which matches the empty box.
bool CxImage::SelectionCreate() {
  if (!IsValid()) return false;
  if (pSelection) return true;
  size_t n = static_cast<size_t>(head.biWidth) * head.biHeight;
  pSelection = static_cast<BYTE*>(std::calloc(1, n));
  info.rSelectionBox = RECT{0, 0, 0, 0};
  return pSelection != nullptr;
}

bool CxImage::SelectionDelete() {
  std::free(pSelection);
  pSelection = nullptr;
  info.rSelectionBox = RECT{0, 0, 0, 0};
  return true;
}

bool CxImage::SelectionClear(BYTE level) {
  if (!SelectionCreate()) return false;
  std::memset(pSelection, level, static_cast<size_t>(head.biWidth) * head.biHeight);
  // Boxes use bottom-up rows: bottom is the first row inside, top is one past the last. The whole
  // picture is therefore top = height, bottom = 0.
  if (level) info.rSelectionBox = RECT{0, head.biHeight, head.biWidth, 0};
  else info.rSelectionBox = RECT{0, 0, 0, 0};
  return true;
}

// Scans the whole plane for the tightest box round the non-zero bytes, however weak. Right and top
// are exclusive: a single pixel at (3, 5) gives left 3, top 6, right 4, bottom 5. If r is still
// -1, nothing was selected and the box is emptied.
bool CxImage::SelectionRebuildBox() {
  if (!pSelection) return false;
  const long w = head.biWidth, h = head.biHeight;
  long l = w, r = -1, b = h, t = -1;
  for (long y = 0; y < h; ++y) {
    const BYTE* row = pSelection + static_cast<size_t>(y) * w;
    for (long x = 0; x < w; ++x)
      if (row[x]) {
        l = std::min(l, x);
        r = std::max(r, x);
        b = std::min(b, y);
        t = std::max(t, y);
      }
  }
  if (r < 0) info.rSelectionBox = RECT{0, 0, 0, 0};
  else info.rSelectionBox = RECT{static_cast<LONG>(l), static_cast<LONG>(t + 1), static_cast<LONG>(r + 1), static_cast<LONG>(b)};
  return true;
}

// Writes level over what was there rather than merging, so level 0 cuts the rectangle out of the
// selection. That can shrink the box, hence the full rebuild.
bool CxImage::SelectionAddRect(RECT r, BYTE level) {
  if (!SelectionCreate()) return false;
  RECT c = kx::ClipRect(*this, r.left, r.top, r.right, r.bottom);
  for (long y = c.bottom; y < c.top; ++y)
    if (c.right > c.left) std::memset(pSelection + static_cast<size_t>(y) * head.biWidth + c.left, level, c.right - c.left);
  return SelectionRebuildBox();
}

// A pixel belongs to the ellipse when its centre does. For a box from 0 to 4 both ways, pixel (0,
// 0) gives 0.5625 + 0.5625 = 1.125 and stays out, while (1, 0) gives 0.0625 + 0.5625 = 0.625 and
// is set.
bool CxImage::SelectionAddEllipse(RECT r, BYTE level) {
  if (!SelectionCreate()) return false;
  RECT n = RECT{std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right), std::min(r.top, r.bottom)};
  double cx = (n.left + n.right) / 2.0, cy = (n.bottom + n.top) / 2.0;
  double rx = (n.right - n.left) / 2.0, ry = (n.top - n.bottom) / 2.0;
  // A box without width or height selects nothing, and would divide by zero below.
  if (rx <= 0 || ry <= 0) return SelectionRebuildBox();
  RECT c = kx::ClipRect(*this, n.left, n.top, n.right, n.bottom);
  for (long y = c.bottom; y < c.top; ++y) {
    double dy = (y + 0.5 - cy) / ry;
    for (long x = c.left; x < c.right; ++x) {
      double dx = (x + 0.5 - cx) / rx;
      if (dx * dx + dy * dy <= 1.0) pSelection[static_cast<size_t>(y) * head.biWidth + x] = level;
    }
  }
  return SelectionRebuildBox();
}

bool CxImage::SelectionAddPolygon(const POINT* points, long npoints, BYTE level) {
  if (!points || npoints < 3 || !SelectionCreate()) return false;
  std::vector<kx::PointF> pts(npoints);
  for (long i = 0; i < npoints; ++i) pts[i] = kx::PointF{static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
  // Spans arrive as x0 up to but not including x1, and each is overwritten with level.
  kx::FillPolygon(pts, head.biWidth, head.biHeight, [&](long y, long x0, long x1) {
    std::memset(pSelection + static_cast<size_t>(y) * head.biWidth + x0, level, x1 - x0);
  });
  return SelectionRebuildBox();
}

bool CxImage::SelectionAddPixel(long x, long y, BYTE level) {
  if (!IsInside(x, y) || !SelectionCreate()) return false;
  pSelection[static_cast<size_t>(y) * head.biWidth + x] = level;
  RECT& b = info.rSelectionBox;
  // An empty box has to be replaced, not widened: taking the minimum with its left of 0 would
  // stretch it to the picture's edge.
  if (b.right <= b.left) b = RECT{static_cast<LONG>(x), static_cast<LONG>(y + 1), static_cast<LONG>(x + 1), static_cast<LONG>(y)};
  else b = RECT{static_cast<LONG>(std::min<long>(b.left, x)), static_cast<LONG>(std::max<long>(b.top, y + 1)), static_cast<LONG>(std::max<long>(b.right, x + 1)), static_cast<LONG>(std::min<long>(b.bottom, y))};
  return true;
}

// Partial weights turn round too: 100 becomes 155. Without a plane there is nothing to invert and
// the call fails.
bool CxImage::SelectionInvert() {
  if (!pSelection) return false;
  size_t n = static_cast<size_t>(head.biWidth) * head.biHeight;
  for (size_t i = 0; i < n; ++i) pSelection[i] = static_cast<BYTE>(255 - pSelection[i]);
  return SelectionRebuildBox();
}

bool CxImage::SelectionFlip() {
  if (!pSelection) return false;
  kx::FlipPlane(pSelection, head.biWidth, head.biHeight);
  return SelectionRebuildBox();
}

bool CxImage::SelectionMirror() {
  if (!pSelection) return false;
  kx::MirrorPlane(pSelection, head.biWidth, head.biHeight);
  return SelectionRebuildBox();
}

// Without a plane every pixel inside the picture counts as fully selected, so callers need no
// separate case for "no selection". Outside the picture the answer is 0 either way.
BYTE CxImage::SelectionGet(long x, long y) const {
  if (!IsInside(x, y)) return 0;
  if (!pSelection) return 255;
  return pSelection[static_cast<size_t>(y) * head.biWidth + x];
}

bool CxImage::SelectionIsInside(long x, long y) const { return SelectionGet(x, y) != 0; }

// Returns the outline of one region, the first met from the bottom row up; holes and separate
// regions are not traced. Points are pixel corners, so they run to w and h inclusive: a single
// pixel at (2, 3) gives (2,3), (3,3), (3,4), (2,4). Level 0 makes every pixel count, which
// outlines the whole picture.
bool CxImage::GetSelectionPolygon(std::vector<POINT>& points, BYTE level) const {
  points.clear();
  if (!pSelection) return false;
  const long w = head.biWidth, h = head.biHeight;
  auto in = [&](long x, long y) {
    return x >= 0 && y >= 0 && x < w && y < h && pSelection[static_cast<size_t>(y) * w + x] >= level && level > 0
               ? true
               : (level == 0 && x >= 0 && y >= 0 && x < w && y < h);
  };
  // First pixel of the region (lowest row, leftmost), then trace the pixel
  // corners around it with the region on the left of the walk.
  long sx = -1, sy = -1;
  for (long y = 0; y < h && sx < 0; ++y)
    for (long x = 0; x < w; ++x)
      if (in(x, y)) {
        sx = x;
        sy = y;
        break;
      }
  if (sx < 0) return false;
  // Corner coordinates; direction 0 right, 1 up, 2 left, 3 down.
  long cx = sx, cy = sy;
  int dir = 0;
  const long dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
  // Each corner can be left in four directions at most, which bounds the length of the walk.
  long guard = 4L * (w + 1) * (h + 1);
  do {
    if (points.empty() || points.back().x != cx || points.back().y != cy) points.push_back(POINT{static_cast<LONG>(cx), static_cast<LONG>(cy)});
    // Pixels ahead-left and ahead-right of the edge we stand on.
    auto pixLeft = [&](int d) {
      switch (d) {
        case 0: return in(cx, cy);
        case 1: return in(cx - 1, cy);
        case 2: return in(cx - 1, cy - 1);
        default: return in(cx, cy - 1);
      }
    };
    auto pixRight = [&](int d) {
      switch (d) {
        case 0: return in(cx, cy - 1);
        case 1: return in(cx, cy);
        case 2: return in(cx - 1, cy);
        default: return in(cx - 1, cy - 1);
      }
    };
    // Testing the right side first joins pixels that touch only at a corner into one outline. If
    // neither test holds, the walk goes straight on.
    if (pixRight(dir)) dir = (dir + 3) & 3;        // turn right
    else if (!pixLeft(dir)) dir = (dir + 1) & 3;   // turn left
    cx += dx[dir];
    cy += dy[dir];
  } while ((cx != sx || cy != sy) && --guard > 0);
  // Keep only the corners.
  std::vector<POINT> out;
  size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const POINT& a = points[(i + n - 1) % n];
    const POINT& b = points[i];
    const POINT& c = points[(i + 1) % n];
    // The cross product of the steps before and after b is zero on a straight run, so (1,0)
    // between (0,0) and (2,0) is dropped. Indices wrap round, so the first and last points are
    // judged as well.
    if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) != 0) out.push_back(b);
  }
  points.swap(out);
  return points.size() >= 3;
}

bool CxImage::SetSelectionColor(RGBQUAD c) {
  if (!pSelection || !IsValid()) return false;
  const long w = head.biWidth, h = head.biHeight;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const int s = pSelection[size_t(y) * w + x];
      if (!s) continue;
      RGBQUAD o = GetPixelColor(x, y, true);
      // The selection byte is the weight of the new colour: with s = 51, new 200 over old 100
      // gives (200 * 51 + 100 * 204) / 255 = 120.
      RGBQUAD n{BYTE((c.rgbBlue * s + o.rgbBlue * (255 - s)) / 255), BYTE((c.rgbGreen * s + o.rgbGreen * (255 - s)) / 255),
                BYTE((c.rgbRed * s + o.rgbRed * (255 - s)) / 255), o.rgbReserved};
      SetPixelColor(x, y, n, false);
    }
  return true;
}

bool CxImage::SetSelectionAlpha(BYTE level) {
  if (!pSelection || !IsValid()) return false;
  // A new alpha plane starts opaque, so pixels outside the selection stay visible.
  if (!AlphaIsValid() && !AlphaCreate()) return false;
  const long w = head.biWidth, h = head.biHeight;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const int s = pSelection[size_t(y) * w + x];
      if (!s) continue;
      const int a = GetPixelColor(x, y, true).rgbReserved;
      // Blends from the old alpha towards level: level 0 at weight 128 over alpha 255 leaves 127.
      AlphaSet(x, y, BYTE((level * s + a * (255 - s)) / 255));
    }
  return true;
}
