#include "kximage/core/rotate.h"

#include <cmath>
#include <cstring>

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"

namespace kx {

bool RotateInto(const CxImage& srcIn, CxImage& dst, float angle, RGBQUAD fill, bool bSmooth, bool bKeepSize,
                CxImage* progress) {
  if (!srcIn.IsValid()) return false;
  CxImage conv;
  const CxImage* src = &srcIn;
  const bool wantAlpha = fill.rgbReserved != 255 || srcIn.AlphaIsValid();
  if (srcIn.GetBpp() != 32 && (wantAlpha || srcIn.GetBpp() < 24)) {
    if (!conv.Copy(srcIn, true, false, true, false)) return false;
    if (wantAlpha ? !conv.Convert24To32() : !conv.IncreaseBpp(24)) return false;
    src = &conv;
  }
  const long w = src->GetWidth(), h = src->GetHeight();
  const int bpp = src->GetBpp(), ch = bpp / 8;
  // Clockwise as seen equals counter-clockwise in bottom-up coordinates.
  const double rad = -angle * M_PI / 180.0;
  const double ca = std::cos(rad), sa = std::sin(rad);
  long nw = w, nh = h;
  if (!bKeepSize) {
    nw = static_cast<long>(std::ceil(std::fabs(w * ca) + std::fabs(h * sa) - 1e-6));
    nh = static_cast<long>(std::ceil(std::fabs(w * sa) + std::fabs(h * ca) - 1e-6));
    nw = std::max(1L, nw);
    nh = std::max(1L, nh);
  }
  if (!dst.Create(nw, nh, bpp, srcIn.GetType())) return false;
  const double cx = w / 2.0, cy = h / 2.0, ncx = nw / 2.0, ncy = nh / 2.0;
  const BYTE f[4] = {fill.rgbBlue, fill.rgbGreen, fill.rgbRed, fill.rgbReserved};
  CxImage& prog = progress ? *progress : dst;
  return ForEachLine(prog, nh, [&](long y) {
    BYTE* d = dst.GetBits(y);
    double dy = y + 0.5 - ncy;
    for (long x = 0; x < nw; ++x, d += ch) {
      double dx = x + 0.5 - ncx;
      // Inverse map: destination centre back into the source.
      double sx = dx * ca + dy * sa + cx - 0.5;
      double sy = -dx * sa + dy * ca + cy - 0.5;
      if (!bSmooth) {
        long ix = static_cast<long>(std::floor(sx + 0.5)), iy = static_cast<long>(std::floor(sy + 0.5));
        if (ix < 0 || iy < 0 || ix >= w || iy >= h) std::memcpy(d, f, ch);
        else std::memcpy(d, src->GetBits(iy) + ix * ch, ch);
        continue;
      }
      long x0 = static_cast<long>(std::floor(sx)), y0 = static_cast<long>(std::floor(sy));
      if (x0 < -1 || y0 < -1 || x0 >= w || y0 >= h) {
        std::memcpy(d, f, ch);
        continue;
      }
      int fx = static_cast<int>((sx - x0) * 256), fy = static_cast<int>((sy - y0) * 256);
      const BYTE* p[4];
      long xs[2] = {x0, x0 + 1}, ys[2] = {y0, y0 + 1};
      for (int k = 0; k < 4; ++k) {
        long px = xs[k & 1], py = ys[k >> 1];
        p[k] = (px < 0 || py < 0 || px >= w || py >= h) ? f : src->GetBits(py) + px * ch;
      }
      int w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
      for (int c = 0; c < ch; ++c)
        d[c] = static_cast<BYTE>((p[0][c] * w00 + p[1][c] * w10 + p[2][c] * w01 + p[3][c] * w11 + 32768) >> 16);
    }
  });
}

}  // namespace kx
