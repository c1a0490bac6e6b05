// Small layout helpers shared by the picture's own files.
#pragma once

#include <algorithm>
#include <string>

#include "kximage/ximage.h"

namespace kx {

// Bytes of one row: 4-byte aligned.
inline DWORD Stride(DWORD width, DWORD bpp) { return ((width * bpp + 31) / 32) * 4; }

inline BYTE GetIndex(const BYTE* row, long x, WORD bpp) {
  if (bpp == 8) return row[x];
  if (bpp == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void SetIndex(BYTE* row, long x, WORD bpp, BYTE i) {
  if (bpp == 8) {
    row[x] = i;
  } else if (bpp == 4) {
    BYTE& b = row[x >> 1];
    if (x & 1) b = static_cast<BYTE>((b & 0xF0) | (i & 0x0F));
    else b = static_cast<BYTE>((b & 0x0F) | ((i & 0x0F) << 4));
  } else {
    BYTE& b = row[x >> 3];
    BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
    b = (i & 1) ? (b | m) : (b & ~m);
  }
}

inline BYTE Gray(BYTE r, BYTE g, BYTE b) { return static_cast<BYTE>((r * 77 + g * 150 + b * 29) >> 8); }

// A rectangle with rows counted from the bottom, normalised and clipped:
// left <= x < right, bottom <= y < top.
inline RECT ClipRect(const CxImage& img, long left, long top, long right, long bottom) {
  RECT r;
  r.left = std::max(0L, std::min(left, right));
  r.right = std::min<long>(img.GetWidth(), std::max(left, right));
  r.bottom = std::max(0L, std::min(top, bottom));
  r.top = std::min<long>(img.GetHeight(), std::max(top, bottom));
  return r;
}

// Byte planes (alpha, selection): w * h, rows bottom-up.
inline void FlipPlane(BYTE* p, long w, long h) {
  for (long y = 0; y < h / 2; ++y) std::swap_ranges(p + y * w, p + (y + 1) * w, p + (h - 1 - y) * w);
}
inline void MirrorPlane(BYTE* p, long w, long h) {
  for (long y = 0; y < h; ++y) std::reverse(p + y * w, p + (y + 1) * w);
}

// Rows [fromTop, toTop) counted from the top, grey (opaque at 32 bits; the
// palette entry nearest grey below 24): what a damaged file did not give.
inline void FillRowsGrey(CxImage& img, long fromTop, long toTop) {
  const long w = img.GetWidth(), h = img.GetHeight();
  const WORD bpp = img.GetBpp();
  const BYTE index = bpp <= 8 ? img.GetNearestIndex(RGBQUAD{128, 128, 128, 0}) : 0;
  for (long t = std::max(0L, fromTop); t < std::min(h, toTop); ++t) {
    BYTE* row = img.GetBits(static_cast<DWORD>(h - 1 - t));
    if (bpp >= 24) {
      const int n = bpp / 8;
      for (long x = 0; x < w; ++x) {
        std::fill(row + x * n, row + x * n + 3, BYTE(128));
        if (n == 4) row[x * 4 + 3] = 255;
      }
    } else {
      for (long x = 0; x < w; ++x) SetIndex(row, x, bpp, index);
    }
  }
}

inline BYTE ClampByte(long v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace kx
