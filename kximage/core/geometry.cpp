// Flips, right-angle turns, crops, margins, resampling and free rotation.
#include <cmath>
#include <cstring>

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"
#include "kximage/core/resample.h"
#include "kximage/core/rotate.h"
#include "kximage/core/raster.h"
#include "kximage/ximage.h"

namespace {

// Copies plane rows (alpha or selection) through a pixel mapping.
template <class Map>
BYTE* MapPlane(const BYTE* src, long sw, long dw, long dh, Map map) {
  // A null source plane gives a null result, so pictures without alpha or selection pass straight
  // through. Planes hold one byte per pixel with no row padding, hence the y * width + x indexing.
  if (!src) return nullptr;
  BYTE* d = static_cast<BYTE*>(std::malloc(static_cast<size_t>(dw) * dh));
  if (!d) return nullptr;
  for (long y = 0; y < dh; ++y)
    for (long x = 0; x < dw; ++x) {
      long sx, sy;
      map(x, y, sx, sy);
      d[static_cast<size_t>(y) * dw + x] = src[static_cast<size_t>(sy) * sw + sx];
    }
  return d;
}

}  // namespace

bool CxImage::Flip(bool bFlipSelection, bool bFlipAlpha) try {
  if (!IsValid()) return false;
  const DWORD stride = info.dwEffWidth;
  std::vector<BYTE> tmp(stride);
  // Each row trades places with its mirror row, so half the height is enough: with 5 rows, 0 swaps
  // with 4, 1 with 3, and row 2 stays. The full height would swap every pair back.
  for (long y = 0; y < head.biHeight / 2; ++y) {
    BYTE* a = GetBits(y);
    BYTE* b = GetBits(head.biHeight - 1 - y);
    std::memcpy(tmp.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, tmp.data(), stride);
  }
  // At 32 bits the alpha is the fourth byte of each pixel, so the whole-row copies above have
  // moved it together with the colours.
  if (head.biBitCount == 32 && !bFlipAlpha) {
    // The alpha stays where it was: swap it back.
    for (long y = 0; y < head.biHeight / 2; ++y) {
      BYTE* a = GetBits(y);
      BYTE* b = GetBits(head.biHeight - 1 - y);
      for (long x = 0; x < head.biWidth; ++x) std::swap(a[x * 4 + 3], b[x * 4 + 3]);
    }
  }
  if (bFlipAlpha) AlphaFlip();
  if (bFlipSelection) SelectionFlip();
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Mirror(bool bMirrorSelection, bool bMirrorAlpha) try {
  if (!IsValid()) return false;
  const long w = head.biWidth;
  const WORD bpp = head.biBitCount;
  kx::ForEachRow(*this, [&](long y, const BYTE*) {
    BYTE* r = GetBits(y);
    if (bpp >= 24) {
      const int c = bpp / 8;
      for (long a = 0, b = w - 1; a < b; ++a, --b)
        for (int k = 0; k < c; ++k) {
          // Channel 3 exists only at 32 bits; skipping it leaves the alpha in place while the
          // colours around it move.
          if (k == 3 && !bMirrorAlpha) continue;
          std::swap(r[a * c + k], r[b * c + k]);
        }
    } else {
      for (long a = 0, b = w - 1; a < b; ++a, --b) {
        // Both indices are read before either is written. Below 8 bits neighbouring pixels share a
        // byte, so the values are exchanged through GetIndex and SetIndex instead of swapping
        // bytes.
        BYTE ia = kx::GetIndex(r, a, bpp), ib = kx::GetIndex(r, b, bpp);
        kx::SetIndex(r, a, bpp, ib);
        kx::SetIndex(r, b, bpp, ia);
      }
    }
  });
  // ForEachRow leaves the progress at 100 after a full run; this puts it back to 0.
  SetProgress(0);
  if (bMirrorAlpha) AlphaMirror();
  if (bMirrorSelection) SelectionMirror();
  return true;
} catch (...) {
  return CallFailed(this);
}

namespace {
// Right-angle turn; kind 1 clockwise (right), 2 half turn, 3 counter-clockwise.
bool Turn(CxImage& self, int kind, CxImage& out, BYTE*& alphaOut, BYTE*& selOut, const BYTE* alpha, const BYTE* sel) {
  // The turned alpha and selection come back as separate malloc'ed planes, which the caller must
  // attach to a picture. `out` must not be `self`, since `self` is still being read while `out` is
  // written.
  const long w = self.GetWidth(), h = self.GetHeight();
  const WORD bpp = self.GetBpp();
  long nw = kind == 2 ? w : h, nh = kind == 2 ? h : w;
  if (!out.Create(nw, nh, bpp, self.GetType())) return false;
  out.SetPalette(self.GetPalette(), self.GetNumColors());
  // Source pixel of a destination pixel, bottom-up coordinates.
  auto map = [&](long x, long y, long& sx, long& sy) {
    // With w = 3 and h = 2 the result is 2 wide and 3 high. Its bottom-left pixel (0, 0) reads
    // source (2, 0), the bottom-right one; its top row, y = 2, reads source column 0.
    if (kind == 1) {  // clockwise as seen: the left column becomes the top row
      sx = w - 1 - y;
      sy = x;
    } else if (kind == 3) {
      sx = y;
      sy = h - 1 - x;
    } else {
      sx = w - 1 - x;
      sy = h - 1 - y;
    }
  };
  const int c = bpp / 8;
  if (bpp >= 8) {
    // Tiles keep both the rows read and the rows written in cache.
    const long T = 64;
    const long tilesX = (nw + T - 1) / T;
    // Each job is one band of up to 64 destination rows, so no two threads write into the same
    // row. The count rounds up: 130 rows make 3 bands, the last holding rows 128 and 129.
    kx::ForEachLine(self, (nh + T - 1) / T, [&](long ty) {
      for (long tx = 0; tx < tilesX; ++tx)
        for (long y = ty * T; y < std::min(nh, ty * T + T); ++y) {
          BYTE* d = out.GetBits(y);
          for (long x = tx * T; x < std::min(nw, tx * T + T); ++x) {
            long sx, sy;
            map(x, y, sx, sy);
            const BYTE* s = self.GetBits(sy) + sx * c;
            BYTE* p = d + x * c;
            p[0] = s[0];
            if (c > 1) {
              p[1] = s[1];
              p[2] = s[2];
              if (c == 4) p[3] = s[3];
            }
          }
        }
    });
  } else {
    // Packed pixels change their position within a byte when turned, so they go one by one. A job
    // is a whole destination row, because two threads setting pixels in one shared byte could lose
    // each other's writes.
    kx::ForEachLine(self, nh, [&](long y) {
      BYTE* d = out.GetBits(y);
      for (long x = 0; x < nw; ++x) {
        long sx, sy;
        map(x, y, sx, sy);
        kx::SetIndex(d, x, bpp, kx::GetIndex(self.GetBits(sy), sx, bpp));
      }
    });
  }
  alphaOut = MapPlane(alpha, w, nw, nh, map);
  selOut = MapPlane(sel, w, nw, nh, map);
  return true;
}
}  // namespace

// The turn goes into a temporary picture that is passed to Finish last, so this picture stays
// intact as the source while the turn runs. The selection's box is rebuilt because the old one
// described the unturned positions.
#define KX_TURN(name, kind)                                                               \
  bool CxImage::name(CxImage* iDst) {                                                     \
    if (!IsValid()) return false;                                                         \
    CxImage tmp;                                                                          \
    BYTE *a = nullptr, *s = nullptr;                                                      \
    if (!Turn(*this, kind, tmp, a, s, pAlpha, pSelection)) return false;                 \
    tmp.pAlpha = a;                                                                       \
    tmp.pSelection = s;                                                                   \
    if (s) tmp.SelectionRebuildBox();                                                     \
    return Finish(tmp, iDst);                                                             \
  }
KX_TURN(RotateRight, 1)
KX_TURN(Rotate180, 2)
KX_TURN(RotateLeft, 3)
#undef KX_TURN

bool CxImage::Crop(long left, long top, long right, long bottom, CxImage* iDst) try {
  if (!IsValid()) return false;
  // The clipped rectangle is bottom-up: top is the larger y. Left and bottom are included, right
  // and top are not, so left 10 and right 30 give 20 columns, 10 to 29.
  RECT r = kx::ClipRect(*this, left, top, right, bottom);
  long nw = r.right - r.left, nh = r.top - r.bottom;
  if (nw <= 0 || nh <= 0) return false;
  CxImage tmp;
  if (!tmp.Create(nw, nh, head.biBitCount, GetType())) return false;
  tmp.SetPalette(GetPalette(), GetNumColors());
  const WORD bpp = head.biBitCount;
  for (long y = 0; y < nh; ++y) {
    const BYTE* s = GetBits(y + r.bottom);
    BYTE* d = tmp.GetBits(y);
    if (bpp >= 24) std::memcpy(d, s + r.left * (bpp / 8), static_cast<size_t>(nw) * (bpp / 8));
    else
      for (long x = 0; x < nw; ++x) kx::SetIndex(d, x, bpp, kx::GetIndex(s, x + r.left, bpp));
  }
  auto map = [&](long x, long y, long& sx, long& sy) {
    sx = x + r.left;
    sy = y + r.bottom;
  };
  tmp.pAlpha = MapPlane(pAlpha, head.biWidth, nw, nh, map);
  tmp.pSelection = MapPlane(pSelection, head.biWidth, nw, nh, map);
  if (tmp.pSelection) tmp.SelectionRebuildBox();
  return Finish(tmp, iDst);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Crop(const RECT& rect, CxImage* iDst) { return Crop(rect.left, rect.top, rect.right, rect.bottom, iDst); }

bool CxImage::Expand(long left, long top, long right, long bottom, RGBQUAD canvascolor, CxImage* iDst) try {
  if (!IsValid()) return false;
  const long w = head.biWidth, h = head.biHeight;
  // Margins past any picture size would overflow the new size.
  for (long m : {left, top, right, bottom})
    if (m < -65535 || m > 65535) return false;
  long nw = w + left + right, nh = h + top + bottom;
  if (nw <= 0 || nh <= 0) return false;
  CxImage tmp;
  if (!tmp.Create(nw, nh, head.biBitCount, GetType())) return false;
  tmp.SetPalette(GetPalette(), GetNumColors());
  tmp.SetRectColor(0, 0, nw, nh, canvascolor, true);
  if (pAlpha) {
    tmp.AlphaCreate();
    tmp.AlphaSet(canvascolor.rgbReserved);
  }
  const WORD bpp = head.biBitCount;
  // Source rows y land at y + bottom; columns x at x + left.
  const long x0 = std::max(0L, -left), x1 = std::min(w, nw - left);
  // The x0 < x1 test covers a window that misses the source: w = 100, left = -150, right = 100
  // gives x0 = 150 and x1 = 100. Without it the copy length would be negative and, as size_t,
  // huge.
  for (long y = std::max(0L, -bottom); y < h && y + bottom < nh && x0 < x1; ++y) {
    const BYTE* s = GetBits(y);
    BYTE* d = tmp.GetBits(y + bottom);
    if (bpp >= 24) {
      std::memcpy(d + (x0 + left) * (bpp / 8), s + x0 * (bpp / 8), static_cast<size_t>(x1 - x0) * (bpp / 8));
    } else {
      for (long x = x0; x < x1; ++x) kx::SetIndex(d, x + left, bpp, kx::GetIndex(s, x, bpp));
    }
    if (pAlpha)
      std::memcpy(tmp.pAlpha + static_cast<size_t>(y + bottom) * nw + x0 + left, pAlpha + static_cast<size_t>(y) * w + x0,
                  static_cast<size_t>(x1 - x0));
  }
  return Finish(tmp, iDst);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Resample(long newx, long newy, int mode, CxImage* iDst) try {
  if (!IsValid() || newx <= 0 || newy <= 0) return false;
  const CxImage* src = this;
  CxImage conv;
  // Palette indices can't be averaged: the entry halfway between 3 and 5 need not hold the colour
  // between theirs.
  if (head.biBitCount < 24) {
    // Indexed pictures resample in colour; an alpha plane rides along as 32 bits.
    if (!conv.Copy(*this, true, false, true, false)) return false;
    if (pAlpha ? !conv.Convert24To32() : !conv.IncreaseBpp(24)) return false;
    src = &conv;
  } else if (pAlpha && head.biBitCount == 24) {
    if (!conv.Copy(*this, true, false, true, false) || !conv.Convert24To32()) return false;
    src = &conv;
  }
  CxImage tmp;
  if (!kx::ResampleTo(*src, tmp, newx, newy, mode, this)) return false;
  // The selection picks one source pixel instead of being filtered, so no new levels appear. From
  // 3 rows to 6, row 5 reads 5 * 3 / 6 = 2. If the allocation fails, the resampled picture is
  // still delivered, without a selection.
  if (pSelection) {
    tmp.pSelection = static_cast<BYTE*>(std::malloc(static_cast<size_t>(newx) * newy));
    if (tmp.pSelection) {
      for (long y = 0; y < newy; ++y)
        for (long x = 0; x < newx; ++x)
          tmp.pSelection[static_cast<size_t>(y) * newx + x] =
              pSelection[static_cast<size_t>(y * head.biHeight / newy) * head.biWidth + x * head.biWidth / newx];
      tmp.SelectionRebuildBox();
    }
  }
  bool ok = Finish(tmp, iDst);
  (iDst ? iDst : this)->info.nBkgndIndex = head.biBitCount >= 24 ? info.nBkgndIndex : -1;
  return ok;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::RotaryZoom(float angle, float zoomx, float zoomy, CxImage* iDst) try {
  // Written as !(zoom > 0) so that NaN is refused too; a test for zoom <= 0 would let it through.
  if (!IsValid() || !(zoomx > 0) || !(zoomy > 0)) return false;
  CxImage* out = iDst ? iDst : this;
  if (out != this && !out->Copy(*this)) return false;
  // fmod keeps the sign, so negative angles are lifted into the range from 0 to 360: -90 becomes
  // 270 and ends up in RotateLeft.
  double a = std::fmod(static_cast<double>(angle), 360.0);
  if (a < 0) a += 360;
  bool ok = true;
  if (std::fabs(a - 90) < 1e-6) ok = out->RotateRight();
  else if (std::fabs(a - 180) < 1e-6) ok = out->Rotate180();
  else if (std::fabs(a - 270) < 1e-6) ok = out->RotateLeft();
  else if (a > 1e-6) {
    CxImage tmp;
    ok = kx::RotateInto(*out, tmp, static_cast<float>(a), RGBQUAD{0, 0, 0, 0}, true, false) && out->Finish(tmp, nullptr);
  }
  if (!ok) return false;
  if (zoomx != 1.0f || zoomy != 1.0f) {
    // The zoom applies to the size after the turn. A 3-pixel side at zoom 0.1 rounds to 0 and is
    // raised to 1, because Resample refuses sizes below 1.
    long nw = std::max(1L, std::lround(out->GetWidth() * zoomx));
    long nh = std::max(1L, std::lround(out->GetHeight() * zoomy));
    ok = out->Resample(nw, nh, 2);
  }
  return ok;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::CropPolygon(const POINT* points, long npoints, CxImage* iDst) try {
  if (!IsValid() || !points || npoints < 3) return false;
  long l = points[0].x, r = points[0].x, b = points[0].y, t = points[0].y;
  for (long i = 1; i < npoints; ++i) {
    l = std::min<long>(l, points[i].x);
    r = std::max<long>(r, points[i].x);
    b = std::min<long>(b, points[i].y);
    t = std::max<long>(t, points[i].y);
  }
  CxImage box;
  if (!Crop(l, t, r, b, &box)) return false;
  if (box.GetBpp() != 32 && !box.Convert24To32()) return false;
  // Outside the polygon the alpha is 0.
  RECT c = kx::ClipRect(*this, l, t, r, b);
  std::vector<kx::PointF> pts(npoints);
  for (long i = 0; i < npoints; ++i)
    pts[i] = kx::PointF{static_cast<double>(points[i].x - c.left), static_cast<double>(points[i].y - c.bottom)};
  std::vector<BYTE> inside(static_cast<size_t>(box.GetWidth()) * box.GetHeight(), 0);
  const long bw = box.GetWidth();
  kx::FillPolygon(pts, bw, box.GetHeight(), [&](long y, long x0, long x1) {
    std::memset(&inside[static_cast<size_t>(y) * bw + x0], 1, x1 - x0);
  });
  for (long y = 0; y < static_cast<long>(box.GetHeight()); ++y)
    for (long x = 0; x < bw; ++x)
      if (!inside[static_cast<size_t>(y) * bw + x]) box.AlphaSet(x, y, 0);
  box.SelectionDelete();
  CxImage* d = iDst ? iDst : this;
  return d->Transfer(box) && d->IsValid();
} catch (...) {
  return CallFailed(this);
}
