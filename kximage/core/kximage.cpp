// CKXImage geometry helpers.
#include "kximage/kximage.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"
#include "kximage/core/rotate.h"

namespace {

// Shrinking uses Lanczos-3 (as ImageMagick and libvips do); enlarging bilinear.
int ZoomFilter(const CxImage& img, long w, long h) {
  // One shrinking side is enough to choose 3: 100x100 to 200x50 gets it although the width grows.
  return (w < static_cast<long>(img.GetWidth()) || h < static_cast<long>(img.GetHeight())) ? 3 : 1;
}

}  // namespace

bool CKXImage::Zoom(long w, long h, CxImage* iDst) { return ZoomMode(w, h, ZoomFilter(*this, w, h), iDst); }

bool CKXImage::ZoomFast(long w, long h, CxImage* iDst) { return ZoomMode(w, h, 1, iDst); }

bool CKXImage::ZoomMode(long w, long h, int mode, CxImage* iDst) {
  if (!IsValid() || w <= 0 || h <= 0) return false;
  if (w == static_cast<long>(GetWidth()) && h == static_cast<long>(GetHeight()))
    return iDst ? iDst->Copy(*this) : true;
  return Resample(w, h, mode, iDst);
}

bool CKXImage::ResampleInFrame(long w, long h, bool bOnlyShrink, CxImage* iDst) {
  if (!IsValid() || w <= 0 || h <= 0) return false;
  // The smaller ratio makes both sides fit: 400x300 into 100x100 gives s = 0.25 and 100x75.
  // Rounding could pass the frame or reach 0 on a very thin picture, hence the limits below.
  double s = std::min(static_cast<double>(w) / GetWidth(), static_cast<double>(h) / GetHeight());
  if (bOnlyShrink && s >= 1.0) return iDst ? iDst->Copy(*this) : true;
  long nw = std::max(1L, std::lround(GetWidth() * s)), nh = std::max(1L, std::lround(GetHeight() * s));
  nw = std::min(nw, w);
  nh = std::min(nh, h);
  return Zoom(nw, nh, iDst);
}

bool CKXImage::ResampleIncFrame(long w, long h, bool bQuality, CxImage* iDst) {
  if (!IsValid() || w <= 0 || h <= 0) return false;
  double s = std::max(static_cast<double>(w) / GetWidth(), static_cast<double>(h) / GetHeight());
  // The larger ratio makes the result cover the frame: 400x300 over 100x100 gives 134x100. The
  // 1e-6 keeps floating-point noise from adding a pixel, so 100.0000000001 stays 100 instead of
  // becoming 101.
  long nw = std::max(w, static_cast<long>(std::ceil(GetWidth() * s - 1e-6)));
  long nh = std::max(h, static_cast<long>(std::ceil(GetHeight() * s - 1e-6)));
  if (nw == static_cast<long>(GetWidth()) && nh == static_cast<long>(GetHeight())) return iDst ? iDst->Copy(*this) : true;
  int mode = bQuality ? (s < 1 ? 3 : 2) : 1;
  return Resample(nw, nh, mode, iDst);
}

bool CKXImage::CropZoomIncFrame(long w, long h, CxImage* iDst) {
  CKXImage tmp;
  if (!IsValid() || !tmp.Copy(*this) || !tmp.ResampleIncFrame(w, h, true)) return false;
  // Neither offset is negative, because ResampleIncFrame makes the picture at least w by h. From
  // 134x100 to 100x100, l is 17 and columns 17 to 116 stay.
  long l = (static_cast<long>(tmp.GetWidth()) - w) / 2, b = (static_cast<long>(tmp.GetHeight()) - h) / 2;
  // The target is named explicitly: with a null iDst, Crop would put the result into tmp, which is
  // gone on return.
  return tmp.Crop(l, b + h, l + w, b, iDst ? iDst : this);
}

bool CKXImage::CropZoomIncFrame(const RECT& rect, long w, long h, CxImage* iDst) {
  CKXImage tmp;
  if (!IsValid() || w <= 0 || h <= 0 || !Crop(rect, &tmp)) return false;
  return tmp.CropZoomIncFrame(w, h, iDst ? iDst : this);
}

bool CKXImage::CropMax(long w, long h, CxImage* iDst) {
  if (!IsValid() || w <= 0 || h <= 0) return false;
  const long W = GetWidth(), H = GetHeight();
  // Compare W/H with w/h without rounding.
  long nw = W, nh = H;
  // A picture wider than the asked shape loses columns, otherwise rows: 1000x500 cut to 1:1 keeps
  // 500x500 from l = 250. Working in double also keeps the products from overflowing a long.
  if (static_cast<double>(W) * h > static_cast<double>(H) * w)
    nw = std::max(1L, static_cast<long>(static_cast<double>(H) * w / h));
  else
    nh = std::max(1L, static_cast<long>(static_cast<double>(W) * h / w));
  if (nw == W && nh == H) return iDst ? iDst->Copy(*this) : true;
  long l = (W - nw) / 2, b = (H - nh) / 2;
  return Crop(l, b + nh, l + nw, b, iDst);
}

bool CKXImage::CropImage(long w, long h, long row, long col, CxImage* iDst) {
  if (!IsValid() || w <= 0 || h <= 0 || row < 0 || col < 0) return false;
  long H = GetHeight();
  long left = col * w, topDown = row * h;
  // A tile must start inside the picture but may run past its edge; Crop's clipping then makes it
  // smaller. At width 250 and w = 100, column 2 starts at 200 and has 50 columns.
  if (left >= static_cast<long>(GetWidth()) || topDown >= H) return false;
  // Rows counted from the top here: turn into bottom-up.
  return Crop(left, H - topDown, left + w, H - topDown - h, iDst ? iDst : this);
}

bool CKXImage::CropFullImage(long w, long h, CxImage* iDst) {
  if (!IsValid() || w <= 0 || h <= 0) return false;
  // Whole tiles are counted from the top left, and the remainder at the right and bottom is
  // dropped: 250x130 with 100x50 tiles keeps 200x100.
  long cols = GetWidth() / w, rows = GetHeight() / h;
  if (cols == 0 || rows == 0) return false;
  long H = GetHeight();
  return Crop(0, H, cols * w, H - rows * h, iDst ? iDst : this);
}

bool CKXImage::ExpandKX(long left, long top, long right, long bottom, RGBQUAD fill, CxImage* iDst) {
  if (!IsValid()) return false;
  // A transparent fill needs somewhere to keep its alpha.
  if (fill.rgbReserved != 255 && !AlphaIsValid() && !Convert24To32()) return false;
  // Expand counts its bottom margin in storage rows: the top margin sits at the high rows.
  return Expand(left, top, right, bottom, fill, iDst);
}

bool CKXImage::AutoExpand(long w, long h) {
  if (!IsValid()) return false;
  const long W = GetWidth(), H = GetHeight();
  if (w > 0 && h > 0) {
    // The right and top margins take what the halved difference leaves, so the total is exact for
    // odd differences too: W = 100 and w = 161 give l = -30, a left margin of 30 and a right one
    // of 31.
    long l = (W - w) / 2, b = (H - h) / 2;
    // Negative margins crop, positive ones pad (transparent).
    return ExpandKX(-l, -(H - h - b), -(W - w - l), -b, RGBQUAD{0, 0, 0, 0});
  }
  // Trim: transparent border, or a border of the corner's colour.
  const bool alpha = AlphaIsValid();
  RGBQUAD corner = GetPixelColor(0, 0, false);
  auto empty = [&](long x, long y) {
    if (alpha) return AlphaGet(x, y) == 0;
    RGBQUAD c = GetPixelColor(x, y, false);
    return c.rgbRed == corner.rgbRed && c.rgbGreen == corner.rgbGreen && c.rgbBlue == corner.rgbBlue;
  };
  // The bounds start inside out, so the first pixel that isn't empty sets all four. If r is still
  // -1 afterwards, the whole picture is border and it is left unchanged.
  long l = W, r = -1, b = H, t = -1;
  for (long y = 0; y < H; ++y)
    for (long x = 0; x < W; ++x)
      if (!empty(x, y)) {
        l = std::min(l, x);
        r = std::max(r, x);
        b = std::min(b, y);
        t = std::max(t, y);
      }
  if (r < 0) return false;
  if (l == 0 && b == 0 && r == W - 1 && t == H - 1) return true;
  // Crop leaves out its right and top edges, so the last kept column and row are passed plus one.
  return Crop(l, t + 1, r + 1, b);
}

bool CKXImage::Rotate(float angle, CxImage* iDst) {
  if (!IsValid()) return false;
  double a = std::fmod(static_cast<double>(angle), 360.0);
  if (a < 0) a += 360;
  if (std::fabs(a) < 1e-6) return iDst ? iDst->Copy(*this) : true;
  if (std::fabs(a - 90) < 1e-6) return RotateRight(iDst);
  if (std::fabs(a - 180) < 1e-6) return Rotate180(iDst);
  if (std::fabs(a - 270) < 1e-6) return RotateLeft(iDst);
  return Rotate2(static_cast<float>(a), iDst, RGBQUAD{0, 0, 0, 0}, true, false);
}

bool CKXImage::Rotate2(float angle, CxImage* iDst, RGBQUAD bkg, bool bSmooth, bool bKeepSize) {
  if (!IsValid()) return false;
  CxImage tmp;
  if (!kx::RotateInto(*this, tmp, angle, bkg, bSmooth, bKeepSize, this)) return false;
  bool ok = Finish(tmp, iDst);
  CxImage* d = iDst ? iDst : this;
  d->AlphaDelete();
  d->ClearTransColor();
  return ok;
}

bool CKXImage::Perspective(CxImage* dst, const CxImage* src, const POINT pts[4]) {
  if (!dst || !src || !pts || !dst->IsValid() || !src->IsValid()) return false;
  CxImage conv;
  const CxImage* s = src;
  if (src->GetBpp() != 32) {
    if (!conv.Copy(*src, true, false, true, false) || !conv.Convert24To32()) return false;
    s = &conv;
  }
  if (dst->GetBpp() != 32 && !dst->Convert24To32()) return false;
  // Homography from the unit square to the quadrilateral, then inverted per pixel.
  const double x0 = pts[0].x, y0 = pts[0].y, x1 = pts[1].x, y1 = pts[1].y, x2 = pts[2].x, y2 = pts[2].y,
               x3 = pts[3].x, y3 = pts[3].y;
  // The unit square's corners (0,0), (1,0), (1,1), (0,1) go to pts 0 to 3, so the points run top
  // left, top right, bottom right, bottom left of the source. For a parallelogram sx and sy are 0,
  // which makes g and hh 0 and the mapping affine.
  double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  double g = 0, hh = 0, den = dx1 * dy2 - dx2 * dy1;
  // den is the cross product of the two edges that meet at pts[2]; it is 0 when points 1, 2 and 3
  // lie on one line.
  if (std::fabs(den) < 1e-12) return false;
  g = (sx * dy2 - dx2 * sy) / den;
  hh = (dx1 * sy - sx * dy1) / den;
  double a = x1 - x0 + g * x1, b = x3 - x0 + hh * x3, c = x0;
  double d = y1 - y0 + g * y1, e = y3 - y0 + hh * y3, f = y0;
  // Inverse of [[a b c][d e f][g h 1]].
  double A = e - f * hh, B = c * hh - b, C = b * f - c * e;
  double D = f * g - d, E = a - c * g, F = c * d - a * f;
  double G = d * hh - e * g, Hh = b * g - a * hh, I = a * e - b * d;
  const long sw = s->GetWidth(), sh = s->GetHeight(), W = dst->GetWidth(), H = dst->GetHeight();
  // The quadrilateral is given top-down; source (u, v) with v from the top.
  return kx::ForEachLine(*dst, H, [&](long y) {
    BYTE* row = dst->GetBits(y);
    // Storage row 0 is the lowest while the points count from the top, and 0.5 aims at the pixel's
    // centre. With H = 100, y = 0 gives 99.5.
    double py = H - 1 - y + 0.5;
    for (long x = 0; x < W; ++x) {
      double px = x + 0.5;
      double wz = G * px + Hh * py + I;
      if (std::fabs(wz) < 1e-12) continue;
      double u = (A * px + B * py + C) / wz, v = (D * px + E * py + F) / wz;
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      long ix = std::min(sw - 1, static_cast<long>(u * sw));
      long iy = std::min(sh - 1, static_cast<long>(v * sh));
      std::memcpy(row + x * 4, s->GetBits(sh - 1 - iy) + ix * 4, 4);
    }
  });
}

bool CKXImage::FloodFillKX(long x, long y, RGBQUAD color, BYTE tolerance, BYTE opacity, bool bSelect, BYTE nSelectLevel) {
  if (!IsInside(x, y)) return false;
  const long W = GetWidth(), H = GetHeight();
  RGBQUAD seed = GetPixelColor(x, y, true);
  std::vector<BYTE> seen(static_cast<size_t>(W) * H, 0);
  // Pixels are compared with the seed and not with their neighbour, so a gradient can't creep past
  // the tolerance: a seed value of 100 with tolerance 10 accepts 90 to 110 however far the region
  // spreads.
  auto near = [&](long px, long py) {
    RGBQUAD c = GetPixelColor(px, py, true);
    return std::abs(c.rgbRed - seed.rgbRed) <= tolerance && std::abs(c.rgbGreen - seed.rgbGreen) <= tolerance &&
           std::abs(c.rgbBlue - seed.rgbBlue) <= tolerance && std::abs(c.rgbReserved - seed.rgbReserved) <= tolerance;
  };
  std::vector<POINT> stack{POINT{static_cast<LONG>(x), static_cast<LONG>(y)}};
  seen[static_cast<size_t>(y) * W + x] = 1;
  while (!stack.empty()) {
    POINT p = stack.back();
    stack.pop_back();
    const long dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      long nx = p.x + dx[k], ny = p.y + dy[k];
      if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
      BYTE& s = seen[static_cast<size_t>(ny) * W + nx];
      if (s || !near(nx, ny)) continue;
      // Marking on push, not on pop, means a pixel enters the stack at most once. When the stack
      // is empty, the same array is the finished region.
      s = 1;
      stack.push_back(POINT{static_cast<LONG>(nx), static_cast<LONG>(ny)});
    }
  }
  if (bSelect) {
    if (!SelectionCreate()) return false;
    for (long py = 0; py < H; ++py)
      for (long px = 0; px < W; ++px)
        if (seen[static_cast<size_t>(py) * W + px]) pSelection[static_cast<size_t>(py) * W + px] = nSelectLevel;
    return SelectionRebuildBox();
  }
  // The selection limits what is painted, not how the region spreads: it can pass through
  // unselected pixels.
  const bool hasSel = SelectionIsValid();
  for (long py = 0; py < H; ++py)
    for (long px = 0; px < W; ++px) {
      if (!seen[static_cast<size_t>(py) * W + px]) continue;
      if (hasSel && !SelectionIsInside(px, py)) continue;
      RGBQUAD o = GetPixelColor(px, py, true);
      // Opacity 128 with colour 200 over 100 gives (200 * 128 + 100 * 127) / 255 = 150. The alpha
      // takes the larger of the two values, so painting doesn't lower it.
      unsigned a = opacity;
      RGBQUAD n{static_cast<BYTE>((color.rgbBlue * a + o.rgbBlue * (255 - a)) / 255),
                static_cast<BYTE>((color.rgbGreen * a + o.rgbGreen * (255 - a)) / 255),
                static_cast<BYTE>((color.rgbRed * a + o.rgbRed * (255 - a)) / 255),
                static_cast<BYTE>(std::max<unsigned>(o.rgbReserved, color.rgbReserved * a / 255))};
      SetPixelColor(px, py, n, true);
    }
  return true;
}

bool CKXImage::ChangeBackground(RGBQUAD color) {
  if (!IsValid()) return false;
  if (!AlphaIsValid()) return true;
  const long W = GetWidth(), H = GetHeight();
  for (long y = 0; y < H; ++y)
    for (long x = 0; x < W; ++x) {
      RGBQUAD c = GetPixelColor(x, y, true);
      unsigned a = c.rgbReserved;
      // Adding 127 rounds to the nearest value: 100 at alpha 127 over black is 12827 / 255 = 50,
      // where plain division gives 49. The result is opaque because the background is now mixed
      // in.
      RGBQUAD n{static_cast<BYTE>((c.rgbBlue * a + color.rgbBlue * (255 - a) + 127) / 255),
                static_cast<BYTE>((c.rgbGreen * a + color.rgbGreen * (255 - a) + 127) / 255),
                static_cast<BYTE>((c.rgbRed * a + color.rgbRed * (255 - a) + 127) / 255), 255};
      SetPixelColor(x, y, n, true);
    }
  return true;
}

RECT CKXImage::CalcFitWindowSize(SIZE size, RECT rc, bool bOnlyShrink) {
  long W = rc.right - rc.left, H = rc.bottom - rc.top;
  RECT out = rc;
  // Empty or inverted input gives an empty rectangle at rc's top left, and the divisions below
  // never see a 0.
  if (size.cx <= 0 || size.cy <= 0 || W <= 0 || H <= 0) return RECT{rc.left, rc.top, rc.left, rc.top};
  double s = std::min(static_cast<double>(W) / size.cx, static_cast<double>(H) / size.cy);
  if (bOnlyShrink && s > 1) s = 1;
  // A 200x100 picture in a 100x100 window gets s = 0.5 and becomes 100x50, with 25 free rows above
  // and below it.
  long w = std::max(1L, static_cast<long>(size.cx * s + 0.5)), h = std::max(1L, static_cast<long>(size.cy * s + 0.5));
  w = std::min(w, W);
  h = std::min(h, H);
  out.left = rc.left + (W - w) / 2;
  out.top = rc.top + (H - h) / 2;
  out.right = out.left + w;
  out.bottom = out.top + h;
  return out;
}
