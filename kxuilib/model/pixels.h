// Row access for the model's 32-bit BGRA pictures, y counted from the top.
#pragma once

#include "kximage/ximage.h"

namespace kxm {

inline BYTE* RowTop(CxImage& img, long y) { return img.GetBits(DWORD(long(img.GetHeight()) - 1 - y)); }
inline const BYTE* RowTop(const CxImage& img, long y) {
  return img.GetBits(DWORD(long(img.GetHeight()) - 1 - y));
}
inline BYTE Div255(int v) { return BYTE((v + 127) / 255); }

// Straight-alpha "over" of one BGRA source pixel with extra opacity a (0..255).
inline void BlendOver(BYTE* d, const BYTE* s, int a) {
  int sa = (s[3] * a + 127) / 255;
  if (sa == 0) return;
  if (sa == 255 || d[3] == 0) {
    d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = BYTE(sa);
    return;
  }
  int da = d[3];
  int oa = sa * 255 + da * (255 - sa);  // out alpha x 255
  for (int c = 0; c < 3; ++c) d[c] = BYTE((s[c] * sa * 255 + d[c] * da * (255 - sa) + oa / 2) / oa);
  d[3] = BYTE((oa + 127) / 255);
}

}  // namespace kxm
