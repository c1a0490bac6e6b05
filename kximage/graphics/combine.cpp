// Laying pictures over pictures, photo frames and brush stamps.
#include "kximage/graphicscombine.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"
#include "kximage/kximage.h"

namespace {

// dst pixel := src over dst with weight a (0..255); alpha kept as "over".
inline void Over(BYTE* d, int dch, const RGBQUAD& s, unsigned a) {
  // Weight 0 would give back the same bytes, so leaving early changes nothing.
  if (!a) return;
  // Adding 127 before the division rounds to the nearest level: source 200 over 100 at weight 128
  // is (25600 + 12700 + 127) / 255 = 150.
  d[0] = static_cast<BYTE>((s.rgbBlue * a + d[0] * (255 - a) + 127) / 255);
  d[1] = static_cast<BYTE>((s.rgbGreen * a + d[1] * (255 - a) + 127) / 255);
  d[2] = static_cast<BYTE>((s.rgbRed * a + d[2] * (255 - a) + 127) / 255);
  // Stays within 0..255 as long as a does: 128 over 128 gives 128 + 63 = 191.
  if (dch == 4) d[3] = static_cast<BYTE>(a + d[3] * (255 - a) / 255);
}

// A picture at 24 or 32 bits to draw into.
bool Drawable(CxImage* dst) {
  if (!dst || !dst->IsValid()) return false;
  // This may change the picture in place, so callers read GetBpp() and row pointers only after it
  // has returned true.
  return dst->GetBpp() >= 24 || dst->IncreaseBpp(24);
}

// Per-row blend of src (with an optional weight picture) at (x, y) into dst.
template <class Weight>
bool Blend(CxImage* dst, const CxImage* src, long x, long y, Weight weight) {
  if (!Drawable(dst) || !src || !src->IsValid()) return false;
  const long dw = dst->GetWidth(), dh = dst->GetHeight(), sw = src->GetWidth(), sh = src->GetHeight();
  const int dch = dst->GetBpp() / 8;
  // The loop covers just the overlap of both pictures. With y = -3, sh = 10 and dh = 5 it runs
  // over rows 0 to 4 of dst and reads rows 3 to 7 of src.
  long y0 = std::max(0L, y), y1 = std::min(dh, y + sh);
  long x0 = std::max(0L, x), x1 = std::min(dw, x + sw);
  // No overlap is a success with nothing to draw, not an error.
  if (x1 <= x0 || y1 <= y0) return true;
  // The lambda writes only to its own row dy, so no row depends on the result of another.
  return kx::ForEachRow(*dst, y0, y1, [&](long dy, const BYTE* sel) {
    BYTE* d = dst->GetBits(dy);
    long sy = dy - y;
    for (long dx = x0; dx < x1; ++dx) {
      long sx = dx - x;
      RGBQUAD c = src->GetPixelColor(sx, sy, true);
      unsigned a = weight(sx, sy, c);
      // sel is indexed by the dst column, not the src column, and a null sel means full weight.
      if (sel) a = a * sel[dx] / 255;
      Over(d + dx * dch, dch, c, a);
    }
  });
}

}  // namespace

bool CGraphicsCombine::CombineImage(CxImage* dst, const CxImage* src, long x, long y, BYTE opacity) {
  // Settled once for the whole picture. A null src gets through here and is refused inside Blend.
  const bool alpha = src && src->AlphaIsValid();
  return Blend(dst, src, x, y, [&](long, long, const RGBQUAD& c) {
    // Without alpha the opacity alone decides; alpha 128 at opacity 128 gives 64.
    unsigned a = alpha ? c.rgbReserved : 255;
    return a * opacity / 255;
  });
}

bool CGraphicsCombine::CombineImageNoBlended(CxImage* dst, const CxImage* src, long x, long y) {
  if (!Drawable(dst) || !src || !src->IsValid()) return false;
  const long dw = dst->GetWidth(), dh = dst->GetHeight(), sw = src->GetWidth(), sh = src->GetHeight();
  // A plain copy of the overlapping pixels: no weight is worked out, so what was in dst there is
  // replaced.
  for (long dy = std::max(0L, y); dy < std::min(dh, y + sh); ++dy)
    for (long dx = std::max(0L, x); dx < std::min(dw, x + sw); ++dx)
      dst->SetPixelColor(dx, dy, src->GetPixelColor(dx - x, dy - y, true), true);
  return true;
}

bool CGraphicsCombine::CombineImageMask(CxImage* dst, const CxImage* src, const CxImage* mask, long x, long y,
                                        BYTE opacity) {
  // The mask is read with src coordinates, so both must have the same size. src is tested here
  // because its size is read before Blend can check it.
  if (!mask || !mask->IsValid() || !src || mask->GetWidth() != src->GetWidth() || mask->GetHeight() != src->GetHeight())
    return false;
  // The mask's grey replaces the source's own alpha as the weight: grey 128 at opacity 255 lays
  // the pixel at 128.
  return Blend(dst, src, x, y, [&](long sx, long sy, const RGBQUAD&) {
    RGBQUAD m = mask->GetPixelColor(sx, sy, false);
    return static_cast<unsigned>(kx::Gray(m.rgbRed, m.rgbGreen, m.rgbBlue)) * opacity / 255;
  });
}

bool CGraphicsCombine::CombineFrame(CxImage* img, const CxImage* frame, float zoom, int type) {
  if (!img || !img->IsValid() || !frame || !frame->IsValid()) return false;
  // Written as a negation so that NaN falls back to 1 as well as zero and negative values.
  if (!(zoom > 0)) zoom = 1;
  const long W = img->GetWidth(), H = img->GetHeight(), fw = frame->GetWidth(), fh = frame->GetHeight();
  // Works on a copy, so the conversion to 32 bits leaves the caller's frame as it was.
  CKXImage f(*frame);
  if (f.GetBpp() != 32 && !f.Convert24To32()) return false;
  img->SetProgress(0);
  // Scales one piece to w by h and lays it with its lower-left corner at (x, y). Returning false
  // ends the && chains below; pieces already laid stay in the picture.
  auto lay = [&](CKXImage& piece, long w, long h, long x, long y) {
    if (img->GetEscape()) return false;
    // An empty piece counts as done, as when the two corners fill the whole width and no edge is
    // left between them.
    if (w <= 0 || h <= 0) return true;
    CKXImage z;
    if (!piece.Zoom(w, h, &z)) return false;
    return CombineImage(img, &z, x, y);
  };
  bool ok = true;
  if (type == FrameTypeZoom) {
    // The whole frame is stretched to the picture, so zoom has no effect for this type.
    ok = lay(f, W, H, 0, 0);
  } else {
    // Corner pieces: quarters of the frame (type 1) or thirds (type 2), scaled by zoom.
    const long cw = type == FrameTypeFourCorner ? fw / 2 : fw / 3, ch = type == FrameTypeFourCorner ? fh / 2 : fh / 3;
    // A surround frame 300 wide has corners of 100, which zoom 0.5 turns into 50. The lower limit
    // of 1 keeps a tiny zoom from rounding a corner away.
    long zw = std::max(1L, std::lround(cw * zoom)), zh = std::max(1L, std::lround(ch * zoom));
    // Opposite corners may meet but not overlap. Width and height are limited separately, so a
    // corner can lose its proportions here.
    zw = std::min(zw, W / 2);
    zh = std::min(zh, H / 2);
    // A picture one pixel wide or high has no room for two corners, since its half is 0.
    if (zw < 1 || zh < 1) return false;
    // The arguments run left, bottom, right, top, with b the lower row number; Crop gets them in
    // another order.
    auto piece = [&](long l, long b, long r, long t) {
      CKXImage p;
      f.Crop(l, t, r, b, &p);
      return p;
    };
    // Bottom-up rows: the frame's top corners are its high rows.
    CKXImage bl = piece(0, 0, cw, ch), br = piece(fw - cw, 0, fw, ch);
    CKXImage tl = piece(0, fh - ch, cw, fh), tr = piece(fw - cw, fh - ch, fw, fh);
    if (type == FrameTypeSurround) {
      CKXImage top = piece(cw, fh - ch, fw - cw, fh), bottom = piece(cw, 0, fw - cw, ch);
      CKXImage left = piece(0, ch, cw, fh - ch), right = piece(fw - cw, ch, fw, fh - ch);
      // Edges fill what the corners leave: with W = 400 and zw = 50 the top strip is 300 wide and
      // starts at x = 50.
      ok = lay(top, W - 2 * zw, zh, zw, H - zh) && lay(bottom, W - 2 * zw, zh, zw, 0) &&
           lay(left, zw, H - 2 * zh, 0, zh) && lay(right, zw, H - 2 * zh, W - zw, zh);
      img->SetProgress(50);
    }
    ok = ok && lay(bl, zw, zh, 0, 0) && lay(br, zw, zh, W - zw, 0) && lay(tl, zw, zh, 0, H - zh) &&
         lay(tr, zw, zh, W - zw, H - zh);
  }
  img->SetProgress(100);
  // The escape flag is read again because a stop can come after the last piece has been laid.
  return ok && !img->GetEscape();
}

namespace {

// The tip's weight (0..255) at dst pixel (px, py) for a stamp centred on (x, y).
struct Tip {
  CKXImage z;
  bool alpha = false;
  long x0 = 0, y0 = 0;
  bool Make(const CxImage* brush, long x, long y, long w, long h) {
    if (!brush || !brush->IsValid() || w <= 0 || h <= 0) return false;
    // The brush is scaled in the tip's own copy, so the caller's brush can be used again at any
    // size.
    if (!z.Copy(*brush) || !z.Zoom(w, h)) return false;
    alpha = z.AlphaIsValid();
    // With x = 10, a width of 5 covers 8 to 12; a width of 4 covers 8 to 11, with the extra pixel
    // on the low side.
    x0 = x - w / 2;
    y0 = y - h / 2;
    return true;
  }
  unsigned At(long px, long py) const {
    long tx = px - x0, ty = py - y0;
    if (!z.IsInside(tx, ty)) return 0;
    RGBQUAD c = z.GetPixelColor(tx, ty, true);
    // A brush without alpha works by brightness: its light parts mark and its black parts don't.
    return alpha ? c.rgbReserved : kx::Gray(c.rgbRed, c.rgbGreen, c.rgbBlue);
  }
};

// Shared loop of the brush tools: it clips the tip to the picture, scales its weight by the
// selection and hands op the address of each pixel with a weight above 0. Opacity is left to op.
template <class Op>
bool Stamp(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, Op op) {
  if (!Drawable(dst)) return false;
  Tip tip;
  if (!tip.Make(brush, x, y, w, h)) return false;
  const long W = dst->GetWidth(), H = dst->GetHeight();
  const int ch = dst->GetBpp() / 8;
  for (long py = std::max(0L, tip.y0); py < std::min(H, tip.y0 + h); ++py) {
    BYTE* row = dst->GetBits(py);
    for (long px = std::max(0L, tip.x0); px < std::min(W, tip.x0 + w); ++px) {
      unsigned a = tip.At(px, py);
      if (dst->SelectionIsValid()) a = a * dst->SelectionGet(px, py) / 255;
      if (a) op(row + px * ch, ch, a, px, py);
    }
  }
  return true;
}

}  // namespace

bool CGraphicsCombine::CombineBrush(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, BYTE opacity,
                                    RGBQUAD color, long, long) {
  return Stamp(dst, x, y, w, h, brush, [&](BYTE* p, int ch, unsigned a, long, long) { Over(p, ch, color, a * opacity / 255); });
}

bool CGraphicsCombine::CombinePen(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, BYTE opacity,
                                  RGBQUAD color, long, long) {
  return Stamp(dst, x, y, w, h, brush, [&](BYTE* p, int ch, unsigned a, long, long) {
    // Gives a hard edge: tip weight 127 draws nothing, while 128 and 255 both draw at the full
    // opacity.
    if (a >= 128) Over(p, ch, color, opacity);
  });
}

bool CGraphicsCombine::CombineCutout(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, BYTE opacity,
                                     RGBQUAD color, long, long) {
  return Stamp(dst, x, y, w, h, brush, [&](BYTE* p, int ch, unsigned a, long, long) {
    // The threshold is on tip times opacity, so an opacity below 64 draws nothing, and at 64 only
    // tip weight 255 passes. Pixels that pass take the colour unmixed.
    if (a * opacity / 255 < 64) return;
    p[0] = color.rgbBlue;
    p[1] = color.rgbGreen;
    p[2] = color.rgbRed;
    if (ch == 4) p[3] = 255;
  });
}

bool CGraphicsCombine::CombineEraser(CxImage* dst, long x, long y, long w, long h, const CxImage* brush, BYTE opacity,
                                     RGBQUAD color, long x1, long y1, int mode) {
  // Mode 1 paints with color instead of making pixels transparent.
  if (mode == 1) return CombineBrush(dst, x, y, w, h, brush, opacity, color, x1, y1);
  // Erasing lowers the alpha byte, so the picture must have one before Stamp reads its depth. A
  // null or invalid dst is left for Stamp to refuse.
  if (dst && dst->IsValid() && dst->GetBpp() != 32 && !dst->Convert24To32()) return false;
  return Stamp(dst, x, y, w, h, brush, [&](BYTE* p, int ch, unsigned a, long, long) {
    // The colour bytes stay, which lets CombineRemoveAlpha bring the pixel back. Alpha 200 under a
    // full tip at opacity 128 becomes 99.
    if (ch == 4) p[3] = static_cast<BYTE>(p[3] * (255 - a * opacity / 255) / 255);
  });
}

bool CGraphicsCombine::CombineRemoveAlpha(CxImage* dst, long x, long y, long w, long h, const CxImage* brush,
                                          BYTE opacity, long, long) {
  if (!dst || !dst->IsValid() || dst->GetBpp() != 32) return false;
  return Stamp(dst, x, y, w, h, brush, [&](BYTE* p, int, unsigned a, long, long) {
    unsigned k = a * opacity / 255;
    // Moves alpha towards 255, the reverse of the eraser: alpha 100 with k = 128 becomes 177.
    p[3] = static_cast<BYTE>(p[3] + (255 - p[3]) * k / 255);
  });
}

// Here (x, y) is the low corner of the stamped area, not its centre as in Stamp.
bool CGraphicsCombine::CombineBlended(CxImage* dst, long x, long y, long w, long h, const CxImage* src, long sx, long sy,
                                      int percent, int mode, int feather) {
  if (!Drawable(dst) || !src || !src->IsValid() || w <= 0 || h <= 0) return false;
  percent = std::max(0, std::min(percent, 100));
  const long W = dst->GetWidth(), H = dst->GetHeight();
  const int ch = dst->GetBpp() / 8;
  // r is the radius of the largest circle that fits: 100 by 60 gives 30, so a long area is not
  // filled to its ends in the round mode.
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(cx, cy);
  // The source area is read first so that dst may be src; only the
  // stamped square is copied, not the whole picture.
  std::vector<RGBQUAD> area(size_t(w) * size_t(h));
  // Marks the cells that were really read. Without it, places beyond the source's border would be
  // painted with the zero colour that area starts with.
  std::vector<char> inside(size_t(w) * size_t(h), 0);
  for (long j = 0; j < h; ++j)
    for (long i = 0; i < w; ++i)
      if (src->IsInside(sx + i, sy + j)) {
        area[size_t(j) * w + i] = src->GetPixelColor(sx + i, sy + j, true);
        inside[size_t(j) * w + i] = 1;
      }
  for (long j = 0; j < h; ++j)
    for (long i = 0; i < w; ++i) {
      long dx = x + i, dy = y + j;
      if (dx < 0 || dy < 0 || dx >= W || dy >= H || !inside[size_t(j) * w + i]) continue;
      double edge;
      // Distance from the pixel's centre to the nearest side; the other mode measures to the
      // circle. Inside is positive in both.
      if (mode == 1) edge = std::min(std::min(i + 0.5, w - i - 0.5), std::min(j + 0.5, h - j - 0.5));
      else edge = r - std::hypot(i + 0.5 - cx, j + 0.5 - cy);
      if (edge <= 0) continue;
      // With feather 10, a pixel 2.5 from the edge gets f = 0.25, and at 80 percent its weight is
      // 51.
      double f = feather > 0 ? std::min(1.0, edge / feather) : 1.0;
      unsigned a = static_cast<unsigned>(255 * f * percent / 100.0);
      if (dst->SelectionIsValid()) a = a * dst->SelectionGet(dx, dy) / 255;
      Over(dst->GetBits(dy) + dx * ch, ch, area[size_t(j) * w + i], a);
    }
  return true;
}
